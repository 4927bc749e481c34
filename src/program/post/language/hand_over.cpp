/*
 * Turns single characters into three-character escapes and back, so that text survives being read
 * again as post language. The two appending functions differ only in which characters they escape.
 * Restoring a line and measuring its width both go through DecodeHandOver, so the width agrees
 * with the restored length.
 */
#include "program/post/language/hand_over.h"

namespace tarnivex {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Lowercase digits are refused too: AppendEscaped writes only uppercase ones.
    return -1;
}

}  // namespace

void AppendEscaped(std::string& to, char c) {
    // Unsigned, so that a byte such as 0xE2 gives the indices 14 and 2, never a negative one.
    const auto u = static_cast<unsigned char>(c);
    const char escape[3] = {kHandOverEscape, kHex[u >> 4], kHex[u & 15]};
    to.append(escape, 3);
}

void AppendHandOverText(std::string& to, std::string_view text) {
    for (const char c : text) {
        if (IsHandOverMark(c)) AppendEscaped(to, c);
        else to += c;
    }
}

void AppendHandOverDefinition(std::string& to, std::string_view text) {
    for (const char c : text) {
        if (c == kHandOverEscape) AppendEscaped(to, c);
        else to += c;
    }
}

char DecodeHandOver(std::string_view line, std::size_t at, std::size_t& taken) {
    if (at + 2 < line.size()) {
        const int high = HexValue(line[at + 1]), low = HexValue(line[at + 2]);
        if (high >= 0 && low >= 0) {
            taken = 3;
            return static_cast<char>(high * 16 + low);
        }
    }
    taken = 1;
    return line[at];
}

void UnescapeHandOver(std::string& line) {
    std::size_t at = line.find(kHandOverEscape);
    if (at == std::string::npos) return;
    // Decoded in place: an escape shrinks from three characters to one, so writing never overtakes
    // reading.
    std::size_t to = at;
    while (at < line.size()) {
        if (line[at] == kHandOverEscape) {
            std::size_t taken = 1;
            line[to++] = DecodeHandOver(line, at, taken);
            at += taken;
        } else {
            line[to++] = line[at++];
        }
    }
    line.resize(to);
}

std::size_t HandOverWidth(std::string_view text) {
    std::size_t width = 0;
    // Width grows once per decoded character: an escaped "[" followed by "A" is four bytes but
    // counts 2.
    for (std::size_t at = 0; at < text.size(); ++width) {
        std::size_t taken = 1;
        if (text[at] == kHandOverEscape) (void)DecodeHandOver(text, at, taken);
        at += taken;
    }
    return width;
}

}  // namespace tarnivex
