// The suite's program header on the line (`TransferHeader`): up to three lines ahead of a
// program, each opened by its own code and naming the machine's file stem, the job directory
// and the program. The codes are named here and nowhere else.
#pragma once

#include <string>

namespace tarnivex {

inline constexpr char kHeaderMachineCode = 23;
inline constexpr char kHeaderDirectoryCode = 24;
inline constexpr char kHeaderNameCode = 25;
// By line: the machine, the directory, the name.
inline constexpr char kHeaderCodes[3] = {kHeaderMachineCode, kHeaderDirectoryCode, kHeaderNameCode};
inline constexpr const char* kHeaderCodeSet = "\x17\x18\x19";

inline bool IsHeaderCode(char c) {
    return c == kHeaderMachineCode || c == kHeaderDirectoryCode || c == kHeaderNameCode;
}

// The header as a send puts it on the line: each code, its value and the end of block. An empty
// stem leaves the machine's line out.
inline std::string HeaderLines(const std::string& stem, const std::string& directory, const std::string& name,
                               const std::string& endOfBlock) {
    std::string lines;
    if (!stem.empty()) lines += kHeaderMachineCode + stem + endOfBlock;
    return lines + kHeaderDirectoryCode + directory + endOfBlock + kHeaderNameCode + name + endOfBlock;
}

}  // namespace tarnivex
