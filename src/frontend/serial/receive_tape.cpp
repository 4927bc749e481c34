#include "frontend/serial/receive_tape.h"

#include <utility>

#include "common/files/text_tools.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"

namespace tarnivex {

TapeStart::TapeStart(std::string endMark, std::string dropped)
    : mark_(std::move(endMark)), dropped_(std::move(dropped)) {}

void TapeStart::RefuseNoise(std::string named, bool sevenBit) {
    refuseNoise_ = true;
    named_ = std::move(named);
    sevenBit_ = sevenBit;
}

void TapeStart::Reset() {
    held_.clear();
    begun_ = false;
    opened_ = false;
    reading_ = HeaderReading(modeThree_);
    lineOther_ = false;
    crs_ = 0;
}

void TapeStart::Take(char c) {
    held_ += c;
    if (held_.size() <= mark_.size()) return;
    Classify(held_[0], false);
    held_.erase(0, 1);
}

bool TapeStart::Begun() const { return begun_ || (lineOther_ && !LineIsHeader()); }

bool TapeStart::BeginsAnother(char code, bool lineCut) {
    // What is held back for a mark can be none once a code comes: it is read first.
    for (const char c : held_) Classify(c, false);
    held_.clear();
    if (lineCut) return !reading_.ContinuesAfterLine(code);
    return !reading_.LineHasCode() && !reading_.Continues(code);
}

bool TapeStart::IsLeader(char c) const {
    // Dropped characters never reach the stored program; blanks, line ends and tape control
    // bytes are leader.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || IsTapeControl(c) || dropped_.find(c) != std::string::npos;
}

bool TapeStart::HoldsAnything() const {
    if (Begun() || HeaderSeen() || lineOther_) return true;
    for (const char c : held_)
        if (!IsLeader(c)) return true;
    return false;
}

bool TapeStart::MarkEndsProgram() {
    const bool ends = Begun();
    for (const char c : held_) Classify(c, true);
    held_.clear();
    if (!ends) opened_ = true;
    return ends;
}

void TapeStart::RestartAtMark() {
    Reset();
    for (const char c : mark_) Classify(c, true);
    opened_ = true;
}

void TapeStart::EndLine() {
    if (lineOther_ && !LineIsHeader()) begun_ = true;
    reading_.EndLine();
    lineOther_ = false;
}

void TapeStart::Classify(char c, bool mark) {
    // Line ends as the program's lines are read: CR LF, CR CR LF, a lone CR, a lone LF.
    if (c == '\r') {
        if (crs_ == 0) {
            EndLine();
            crs_ = 1;
        } else if (crs_ == 1) {
            crs_ = 2;
        } else {
            EndLine();  // the CR before was a lone one
        }
        return;
    }
    if (c == '\n') {
        if (crs_ == 0) EndLine();
        crs_ = 0;
        return;
    }
    if (crs_ == 2) EndLine();
    crs_ = 0;
    if (mark) return;
    if (IsLeader(c)) {
        // Blanks before a code or in a value are the header's to read; dropped characters never
        // reach the stored program.
        if (dropped_.find(c) == std::string::npos) reading_.Put(c);
        return;
    }
    if (refuseNoise_ && !IsNcTextCharacter(c, named_, sevenBit_)) return;
    reading_.Put(c);
    if (!LineIsHeader()) lineOther_ = true;
}

}  // namespace tarnivex
