// The reverse run: the machine's reverse processor turns an NC program back into a drawing and
// a list of tools; the run loads the tools, the sheet and a paged copy of the program into the
// state and into the texts of the tooling page. Nothing here shows a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/file_lists.h"
#include "common/suite.h"
#include "reverse/reverse_state.h"

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

inline constexpr int kVisibleToolRows = 21;

// The four columns of a tooling row.
struct ToolRowTexts {
    std::string Station;
    std::string Shape;
    std::string Size;
    std::string Angle;
    bool operator==(const ToolRowTexts&) const = default;
};

// The shape table applied to a tool as the processor gave it: its description becomes the
// shape name (not for "S"), and a letter the table does not know becomes "U". The row's texts.
ToolRowTexts ShapeRow(StationRecord& entry, std::int16_t reference);

// What the tooling page shows after a run.
struct ReversePage {
    std::string ProgramName;
    std::array<std::string, 5> SheetTexts;  // [1] to [4]
    std::vector<ToolRowTexts> Rows;
    int ScrollMaximum = 0;
    ListFill Materials;
};

// After a change of job folder: what a dead process left there is settled, and told.
void SettleJobFolder(const Suite& suite, Ui& ui);

// The program to run on: the selected text of the program list, trimmed; without a selection
// the last NC program remembered, whose job directory becomes the current one
// (`directoryChanged`). None: beep and "No Program Selected !", and "" comes back.
std::string ChooseReverseProgram(Suite& suite, Ui& ui, const std::string& selectedText, bool& directoryChanged);

enum class ReverseOutcome { Declined, Failed, Loaded };

// The run on a program of the current job directory. `setWindowEnabled` is called with false
// before the processor starts and with true after it ended. Declined and Failed leave the page
// and the state's rows as they were; Loaded fills both, and the last-file list.
ReverseOutcome ReverseRun(Suite& suite, Ui& ui, ReverseState& state, const std::string& programName,
                          ReversePage& page, const std::function<void(bool)>& setWindowEnabled = {});

// Copies the NC program into "Reverse.rnd": one 80-character record per non-empty line, each
// trimmed of blanks and tabs. Each file is opened once. The number of records, or why not.
Result<std::int32_t> CopyProgramLines(const std::string& program, const std::string& records);

}  // namespace tarnivex::reverse
