// A note of this version turned into one of the forms before, as those versions wrote it: for
// the tests of what the suite still reads.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tarnivex::test {

// The body of a note of this version as the version before wrote it: the same step, its files
// named by their paths. The oldest form still read leaves out the computer, the phase and the
// token as well.
inline std::string OlderForm(const std::string& note, bool oldest) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) at = note.find('\n', at) + 1;
    for (; at < note.size();) {
        const auto end = note.find('\n', at);
        lines.push_back(note.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> out;
    std::size_t i = 0;
    const auto take = [&](std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) out.push_back(lines[i++]);
    };
    const auto text = [&](const std::string& t) {
        out.push_back(std::to_string(t.size()));
        out.push_back(t);
    };
    take(2);  // the step
    if (oldest) i += 2;
    else take(2);  // the computer
    take(2);  // the process and its start
    if (oldest) i += 2;
    else take(2);  // the phase and the token
    const std::size_t copies = std::stoul(lines[i]);
    std::vector<std::string> folders;
    take(1);
    for (std::size_t k = 0; k < copies; ++k) {
        // Named as the versions before named their notes: without the mark.
        const std::string copy = JoinPath(ParentPath(lines[i + 1]), BaseName(lines[i + 1]).substr(1));
        folders.push_back(ParentPath(copy));
        text(copy);
        i += 2;
    }
    ++i;  // which copy this one is
    const std::size_t files = std::stoul(lines[i]);
    take(1);
    for (std::size_t f = 0; f < files; ++f) {
        take(1);  // the change
        const std::string folder = folders[std::stoul(lines[i++])];
        for (int name = 0; name < 3; ++name) {
            const std::string named = lines[i + 1];
            i += 2;
            text(named.empty() ? named : JoinPath(folder, named));
        }
        take(2);  // what it held before, what it holds after
    }
    take(1);  // END
    std::string body;
    for (const std::string& line : out) body += line + "\n";
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016" PRIx64, h);
    return std::string(oldest ? "TARNIVEX STEP 3" : "TARNIVEX STEP 4") + "\n" + std::to_string(body.size()) + "\n" + sum +
           "\n" + body;
}

}  // namespace tarnivex::test
