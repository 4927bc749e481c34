#include "common/nc_text.h"

#include <algorithm>

#include "platform/status.h"

namespace tarnivex {

std::string NcTextRefusal(std::string_view message) {
    std::string text;
    text.reserve(message.size() + 1 + kNcTextRule.size());
    text.append(message).append(1, '\n').append(kNcTextRule);
    return text;
}

bool IsNcText(std::string_view text) { return std::none_of(text.begin(), text.end(), IsNcUnsafe); }

bool MakeNcText(std::string& text) {
    bool replaced = false;
    for (char& c : text) {
        if (IsNcUnsafe(c)) {
            c = kNcTextReplacement;
            replaced = true;
        }
    }
    return replaced;
}

std::string NcTextWarning(const std::string& file, std::int64_t line, const std::string& what,
                          std::string_view original) {
    std::string written(original);
    MakeNcText(written);
    return Status::Failure(file, "the " + what + " \"" + VisibleText(original) +
                                     "\" holds \"(\", \")\", \"%\" or control characters: written as \"" + written +
                                     "\"")
        .AtLine(line)
        .Text();
}

}  // namespace tarnivex
