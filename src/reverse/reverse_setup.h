// Start-up of reverse engineering: the suite, the machine, the material, and the reverse
// processor named by "Reverse.cfg"; the choice of processor; the status line's texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/process.h"
#include "platform/status.h"
#include "reverse/reverse_state.h"

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

inline constexpr const char* kReverseConfigName = "Reverse.cfg";

// The processor number of "Reverse.cfg": its first value, 1 when it is below 1, when the file
// is missing or when it does not begin with a 16-bit number.
std::int16_t ReadReverseConfig(const std::string& programDirectory);
// Replaces "Reverse.cfg" whole with the number as its only line.
Status WriteReverseConfig(const std::string& programDirectory, std::int16_t number);

// ReadSystemConfig, LoadMachine, LoadMaterialAndLibrary with "Default", then SelectReverse with
// the number of "Reverse.cfg". A failure is a start-up failure.
Status LoadReverseSetup(Suite& suite, Ui& ui, ReverseState& state);

// Makes entry n of the reverse-processor list the current processor. Without such an entry the
// number changes and the name and stem keep their values.
void SelectReverse(const Suite& suite, ReverseState& state, std::int16_t n);

// The processors by name, each with its number as item data.
struct ReverseListFill {
    std::vector<std::string> Items;
    std::vector<std::int16_t> ItemData;
    int Selected = -1;  // -1 for none
};

// Selection: 0 none, 1 the first row (when there is one), 2 the current entry's row (none when
// it was left out); any other value none.
ReverseListFill FillReverseList(const Suite& suite, std::int16_t current, bool includeCurrent, int selection);

// The stem names the processor only as one plain name: its file in the program directory, which
// may be there without being a program that can be run. Missing for any other stem.
FoundProgram ReverseProcessor(const Suite& suite, const ReverseState& state);

// The status line: job directory at the left, processor in the middle, machine at the right.
struct StatusTexts {
    std::string Left;
    std::string Centre;
    std::string Right;
};
StatusTexts ReverseStatusTexts(const Suite& suite, const ReverseState& state);

}  // namespace tarnivex::reverse
