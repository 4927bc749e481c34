// The characters the framer's parts read alike: line ends, blanks and tape control bytes, and
// marks that may open a tape.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

#include "common/files/text_tools.h"

namespace tarnivex::framer_text {

inline bool LineEnd(char c) { return c == '\r' || c == '\n'; }

// Characters that neither begin nor end a line's text: blanks and tape control bytes.
inline bool QuietCharacter(char c) { return c == ' ' || c == '\t' || IsTapeControl(c); }

// A mark that may open a tape as well as end one ("%"): no letter, digit or line end in it. A
// mark such as "M30" plus a line end only ever ends a program.
inline bool TapeMark(const std::string& mark) {
    return !mark.empty() && std::none_of(mark.begin(), mark.end(), [](char c) {
        return c == '\r' || c == '\n' || std::isalnum(static_cast<unsigned char>(c));
    });
}

}  // namespace tarnivex::framer_text
