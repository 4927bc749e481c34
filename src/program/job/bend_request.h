// The start request of the bend-allowance program, "Bends.cfg" in the program directory: the
// material programs write it before they start Tarnibnd, Tarnibnd reads it. Lines 1 to 3 are
// free-format items (texts in double quotes, numbers bare in their general text, 0.5 as ".5"),
// line 4 is "******":
//   1  machine number, "machine description", "machine file stem"
//   2  "material name", thickness in mm
//   3  show flag (1 from the writers; another value ends Tarnibnd without a window)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "program/job/job_files.h"

namespace tarnivex {

inline constexpr std::string_view kBendRequestName = "Bends.cfg";

struct BendRequest {
    std::int16_t MachineNumber = 0;
    std::string MachineDescription;
    std::string MachineStem;
    std::string Material;  // trimmed by the writer and by the reader
    float Thickness = 0;
    std::int16_t ShowFlag = 1;
    bool operator==(const BendRequest&) const = default;
};

// The four lines. A text that holds a double quote cannot be read back: BendRequestFits says so.
std::vector<std::string> BendRequestLines(const BendRequest& request);
bool BendRequestFits(const BendRequest& request);
// Writes the file anew under its own spelling (CR LF, through a temporary file); a leftover whose
// name differs only in letter case is removed first, so that one request remains. Refuses,
// writing nothing, a request that does not fit.
Status WriteBendRequest(const std::string& path, const BendRequest& request);
// Reads the three lines: missing items read as 0 or empty; a whole number outside 16 bits, and
// a thickness beyond the Single range, read as 0. kJobFileEndsEarly when it has fewer than
// three lines (what it has is read all the same).
JobFileRead<BendRequest> ReadBendRequest(const std::string& path);

}  // namespace tarnivex
