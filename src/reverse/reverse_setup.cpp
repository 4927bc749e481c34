/*
 * Keeps the choice of reverse processor: a number read from "Reverse.cfg" is looked up in the
 * suite's reverse table, and the match gives the state its name and program stem. ReverseProcessor
 * later turns that stem into a program in the program directory, while the list and the status
 * line draw on the same table and state. Searches start at index 1, and the table must be filled
 * before a selection can find anything.
 */
#include "reverse/reverse_setup.h"

#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/program_files.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex::reverse {

std::int16_t ReadReverseConfig(const std::string& programDirectory) {
    const auto fields = ReadListFields(ResolveExisting(WithTrailingSlash(programDirectory) + kReverseConfigName));
    if (!fields || fields->empty()) return 1;
    const std::string first = TrimBlanks((*fields)[0]);
    // Steps over one sign and one point so that the first digit can be tested. "x7" stops here
    // with 1, while "-3" passes this scan and becomes 1 through the range test at the end.
    std::size_t i = (!first.empty() && (first[0] == '-' || first[0] == '+')) ? 1 : 0;
    if (i < first.size() && first[i] == '.') ++i;
    if (i >= first.size() || first[i] < '0' || first[i] > '9') return 1;
    const auto n = ToInteger16(LeadingNumber(first));
    return n && *n >= 1 ? *n : 1;
}

Status WriteReverseConfig(const std::string& programDirectory, std::int16_t number) {
    AtomicFile file;
    if (!file.Open(WithTrailingSlash(programDirectory) + kReverseConfigName)) return file.Failure();
    file.Write(NumberText(number) + "\r\n");
    if (!file.Commit()) return file.Failure();
    return Status::Success();
}

Status LoadReverseSetup(Suite& suite, Ui& ui, ReverseState& state) {
    if (Status st = StartSuite(suite, ui); !st) return st;
    // A step on parts that a kill cut short in the job folder is settled, and told, before its
    // files are read.
    if (!suite.JobDirectory.empty()) (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
    LoadMaterialAndLibrary(suite, ui, "Default");
    SelectReverse(suite, state, ReadReverseConfig(suite.ProgramDirectory));
    return Status::Success();
}

void SelectReverse(const Suite& suite, ReverseState& state, std::int16_t n) {
    state.SelectedReverse.Number = n;
    // With duplicate numbers the first entry wins, because the search returns at once.
    for (std::size_t i = 1; i < suite.ReverseTable.size(); ++i) {
        const MachineEntry& entry = suite.ReverseTable[i];
        if (entry.Number != n) continue;
        state.SelectedReverse.Name = TrimBlanks(entry.Description);
        state.SelectedReverse.ProgramStem = ToUpper(TrimBlanks(entry.PostProgram));
        return;
    }
}

ReverseListFill FillReverseList(const Suite& suite, std::int16_t current, bool includeCurrent, int selection) {
    ReverseListFill fill;
    int currentRow = -1;
    for (std::size_t i = 1; i < suite.ReverseTable.size(); ++i) {
        const MachineEntry& entry = suite.ReverseTable[i];
        if (entry.Number == current) {
            if (!includeCurrent) continue;
            // The size before the push is the row this entry is about to take. It differs from the
            // table index: with numbers 1, 2, 3 and current 3, i is 3 but the row is 2.
            currentRow = static_cast<int>(fill.Items.size());
        }
        fill.Items.push_back(TrimBlanks(entry.Description));
        fill.ItemData.push_back(entry.Number);
    }
    if (selection == 1 && !fill.Items.empty()) fill.Selected = 0;
    if (selection == 2) fill.Selected = currentRow;
    return fill;
}

FoundProgram ReverseProcessor(const Suite& suite, const ReverseState& state) {
    const std::string stem = TrimBlanks(state.SelectedReverse.ProgramStem);
    // The stem is joined to a directory below, so it is tested first; the default value returned
    // here means missing.
    if (!IsPlainName(stem)) return {};
    return FindProgram(suite.ProgramDirectory, stem + ".exe");
}

StatusTexts ReverseStatusTexts(const Suite& suite, const ReverseState& state) {
    return {TrimBlanks(suite.JobDirectoryName) + " ", " " + TrimBlanks(state.SelectedReverse.Name) + " ",
            " " + TrimBlanks(suite.MachineDescription)};
}

}  // namespace tarnivex::reverse
