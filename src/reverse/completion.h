// The completion of a reverse-engineered drawing: the drawing that the reverse processor left
// beside the NC program gets the sheet, the clamps and the material of the tooling page, the
// machine's side convention and the library tools chosen for its tool references; entity kinds
// that such a drawing does not carry are dropped. The exchange files go afterwards.
#pragma once

#include <array>
#include <string>

#include "common/suite.h"
#include "platform/status.h"
#include "reverse/reverse_state.h"

namespace tarnivex::reverse {

inline constexpr const char* kReverseAborted = "Reverse Engineering Aborted";

// Sheet X, sheet Y, first and second clamp (mm) from the texts of the four sheet boxes ([1] to
// [4]): each an expression (no value counts as 0), times 25.4 on an inch display; a sheet of 10
// or less becomes the machine's; the clamps stay only as a pair inside the machine's limits.
struct SheetAndClamps {
    double SheetX = 0;
    double SheetY = 0;
    double FirstClamp = 0;
    double SecondClamp = 0;
};
SheetAndClamps ReadSheetAndClamps(const Suite& suite, const std::array<std::string, 5>& sheetTexts);

// Rewrites the processor's drawing named by "Reverse.pth". The new drawing replaces the old
// one only when it is complete; then "Reverse.rnd", "Reverse.pth", "Reverse.sht",
// "Reverse.trt" and any "Rvrsmain" work file are removed. On a failure (no request, a missing
// or damaged drawing, a write that failed) nothing is replaced or removed, and the failure
// names the file and the cause.
Status CompleteDrawing(const Suite& suite, const ReverseState& state, const std::array<std::string, 5>& sheetTexts);

}  // namespace tarnivex::reverse
