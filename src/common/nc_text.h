// Texts that reach an NC program from outside its post definition: names of drawings, jobs,
// materials and tools, header values, the files the post reads. Most of them stand inside a
// comment, where "(" or ")" would close it or open another (and what follows would be read as
// code), "%" ends the program on the tape and a control character (a line end among them)
// breaks the block. Such characters are refused where a user types or names a text and
// replaced where a text comes from a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/visible_text.h"

namespace tarnivex {

// What stands in the program for a character it cannot carry.
inline constexpr char kNcTextReplacement = '_';

// The second line of a refusal: what a typed name or value may not hold.
inline constexpr std::string_view kNcTextRule = "\"(\", \")\", \"%\" And Control Characters Are Not Allowed.";

// A refusal's message: its own first line, then kNcTextRule on the next.
std::string NcTextRefusal(std::string_view message);

// "(", ")", "%", the control characters below 32 and DEL.
constexpr bool IsNcUnsafe(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127 || c == '(' || c == ')' || c == '%';
}

// True when the text holds none of them.
bool IsNcText(std::string_view text);

// Each of them replaced by kNcTextReplacement, in place. True when one was.
bool MakeNcText(std::string& text);

// The warning for a text from a file that had to be replaced: "<file>, line 3: the <what>
// "<original>" holds ...: written as "<written>"" (line 0: no line).
std::string NcTextWarning(const std::string& file, std::int64_t line, const std::string& what,
                          std::string_view original);

}  // namespace tarnivex
