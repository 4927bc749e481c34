// The first pass writes the NC program (and the subroutine file) as post language, which the
// formatting pass reads again as its definition. A text from outside the definition (S and V
// texts: names, header values, settings texts) is carried through that hand-over with every
// character that the formatting pass would read as language escaped, so that it reaches the
// program as the text it is: a bracketed name, a call, a layout word, a block's end, a column
// group, the marks of the substitute, empty and zero-byte lines. The definition's own text is
// carried as it is, but for the escape character itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnivex {

// Starts an escape: two hexadecimal digits follow, the code of the character it stands for.
// A control character, which no outside text holds (they are replaced where they are read).
inline constexpr char kHandOverEscape = '\x10';

// A character of an outside text that the formatting pass would not write as it is.
constexpr bool IsHandOverMark(char c) {
    switch (c) {
        case '[': case ']': case '{': case '}': case '@': case '*': case '-':
        case '\xE2': case '\xAC': case kHandOverEscape:
            return true;
        default:
            return false;
    }
}

// One character, escaped.
void AppendEscaped(std::string& to, char c);
// An outside text: each mark escaped.
void AppendHandOverText(std::string& to, std::string_view text);
// The definition's own text: only the escape character escaped.
void AppendHandOverDefinition(std::string& to, std::string_view text);

// The escape at line[at]: the character it stands for, and how many characters it takes (an
// escape character without its two digits stands for itself).
char DecodeHandOver(std::string_view line, std::size_t at, std::size_t& taken);

// The line as the program carries it: each escape replaced by its character.
void UnescapeHandOver(std::string& line);
// How many characters the text has once its escapes are replaced.
std::size_t HandOverWidth(std::string_view text);

}  // namespace tarnivex
