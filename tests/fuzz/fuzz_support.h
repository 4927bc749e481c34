// Shared pieces of the fuzz harnesses: a work folder per process, input written to files, and a
// fresh copy of the sample installation for the parsers that read a whole suite tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivex {
struct Suite;
}

namespace tarnivex::fuzz {

// This process's folder for work files, made on first use and removed at exit; ends in "/".
const std::string& WorkDir();

// Writes the bytes to the path (parents made), replacing what was there.
void WriteFile(const std::string& path, std::string_view bytes);

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Cuts the input into parts at each "\n#####\n" (the separator of multi-file inputs), at most
// `count` parts; missing parts are empty.
std::vector<std::string> SplitInput(std::string_view input, std::size_t count);

// A fresh installation of data/sample under the work folder (the previous one removed), with
// "Tarnivex.cfg" naming its folders.
struct SampleTree {
    std::string Root;     // ends in "/"
    std::string Program;  // Root + "program/"
    std::string Data;     // Root + "data/"
    std::string Jobs;     // Root + "jobs/"
};
SampleTree FreshSample();

// The suite started once per process on a fresh sample installation (the punching machine).
const Suite& StartedSample();

}  // namespace tarnivex::fuzz
