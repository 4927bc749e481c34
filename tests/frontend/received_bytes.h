// Where the bytes a control sent went: every one of them must end in exactly one place, a
// stored program or data kept aside as ".rcv", nothing lost and nothing twice.
//
// A kept-aside file holds the bytes as they came. A stored program differs from what was sent
// only by what a receive does on purpose, and the comparison allows exactly that:
// - the suite's header lines (each holding its code 23, 24 or 25) are left out;
// - line ends become CR LF (CR, LF, LF CR and CR CR LF each one CR LF), and a program closed
//   by its end mark ends with one;
// - blanks and tabs at either end of a header program's lines, and its empty lines, are left
//   out; so is leader between two programs (line ends and blanks after one end mark).
// Both sides are therefore compared line by line with line ends, blanks at the ends of lines,
// empty lines and header lines set aside; everything else must match byte for byte, in order.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"

namespace tarnivex::test {

// The text as the comparison sees it: its lines, trimmed, without empty and header lines, one
// LF after each.
inline std::string PlacedLines(const std::string& bytes) {
    std::string out;
    std::string line;
    const auto endLine = [&] {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.find_first_of("\x17\x18\x19") == std::string::npos) {
            const std::size_t last = line.find_last_not_of(" \t");
            out += line.substr(first, last - first + 1) + "\n";
        }
        line.clear();
    };
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') endLine();
        else line += c;
    }
    endLine();
    return out;
}

// The files, in the order the bytes came, hold every byte sent once. A missing file fails.
inline ::testing::AssertionResult EveryByteInOnePlace(const std::string& sent, const std::vector<std::string>& files) {
    std::string placed;
    for (const std::string& file : files) {
        const auto bytes = ReadFileBytes(file);
        if (!bytes) return ::testing::AssertionFailure() << file << " is missing";
        placed += *bytes;
    }
    const std::string want = PlacedLines(sent);
    const std::string got = PlacedLines(placed);
    if (want == got) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    return ::testing::AssertionFailure() << "what was stored and kept differs from what was sent at line character "
                                         << at << ":\n  sent:   \"" << want.substr(at, 60) << "\"\n  placed: \""
                                         << got.substr(at, 60) << "\"";
}

}  // namespace tarnivex::test
