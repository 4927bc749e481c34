#include "frontend/serial/transfer_header.h"

#include <cctype>

#include "platform/files.h"

namespace tarnivex {

void HeaderReading::Put(char c) {
    lineAny_ = true;
    // A header begins with its code at a line's start: on a line before the header's first, a
    // code after a letter or digit is a byte of that line (a comment's, a block's).
    if (lineCode_ == 0 && IsHeaderCode(c, modeThree_) && !(lineBlock_ && last_ == 0)) {
        c = SuiteHeaderCode(c);
        lineCode_ = c;
        lineHeader_ = Continues(c);
        if (lineHeader_) {
            last_ = c;
            lastLine_ = lines_ + 1;
            found_[Index(c)] = true;
            values_[Index(c)].clear();
        } else {
            ended_ = true;
        }
        return;
    }
    if (lineHeader_) {
        values_[Index(lineCode_)] += c;
        return;
    }
    if (std::isalnum(static_cast<unsigned char>(c))) lineBlock_ = true;
}

void HeaderReading::EndLine() {
    if (lineBlock_ && lineCode_ == 0) ended_ = true;
    ++lines_;
    lineCode_ = 0;
    lineHeader_ = false;
    lineBlock_ = false;
    lineAny_ = false;
}

std::string HeaderReading::Value(char code) const { return TrimSpace(values_[Index(code)]); }

}  // namespace tarnivex
