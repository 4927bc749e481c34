#include "common/files/edit_dialog.h"

#include <cmath>

#include "common/last_file.h"
#include "common/limits.h"
#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "common/files/editor_launch.h"
#include "common/files/text_tools.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr EditActionRow kEditActions[] = {
    {EditAction::EditProgram, "Edit Program", EditSelection::One, ".prg", false, "No Program Selected !", ""},
    {EditAction::NewProgram, "Edit New Program", EditSelection::None, ".prg", false, "", ""},
    {EditAction::ViewSetupSheet, "View Setup Sheet", EditSelection::One, ".inf", true, "No Job Selected !", ""},
    {EditAction::ViewReport, "View Nest Report", EditSelection::One, ".rpt", true, "No Job Selected !", ""},
    {EditAction::Renumber, "Renumber Program", EditSelection::Several, ".prg", false, "No Programs Selected !",
     "Renumber "},
    {EditAction::StripNumbers, "Strip Numbers", EditSelection::Several, ".prg", false, "No Programs Selected !",
     "Stip Line Numbers From "},
    {EditAction::RemoveSpaces, "Remove Spaces", EditSelection::Several, ".prg", false, "No Programs Selected !",
     "Remove Spaces From "},
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The whole-number part of a box's value, kept within what an int holds.
double WholePart(const std::string& text) {
    const double value = LeadingNumber(text);
    return std::isfinite(value) ? std::trunc(value) : -1;
}

}  // namespace

const EditActionRow& RowOf(EditAction action) {
    for (const EditActionRow& row : kEditActions)
        if (row.Action == action) return row;
    return kEditActions[0];  // not reached: every action has its row
}

std::optional<EditAction> EditActionOfMode(int mode) {
    for (const EditActionRow& row : kEditActions)
        if (static_cast<int>(row.Action) == mode) return row.Action;
    return std::nullopt;
}

std::string EditCaption(const Suite& suite, EditAction action) {
    if (action == EditAction::ViewReport && suite.Variant == ProgramVariant::Tarnirvs) return "View Time Study";
    return RowOf(action).Caption;
}

std::string EditModeCaption(const Suite& suite, int editMode) {
    const auto action = EditActionOfMode(editMode);
    return action ? EditCaption(suite, *action) : std::string();
}

Renumbering ReadRenumbering(const std::string& startText, const std::string& incrementText) {
    Renumbering numbering;
    const double start = WholePart(startText);
    const double increment = WholePart(incrementText);
    // Block numbers are 16-bit values: a start or step beyond them numbers nothing sensibly.
    numbering.Valid = start >= 0 && start <= kLargestBlockNumber && increment >= 1 && increment <= kLargestBlockNumber;
    if (!numbering.Valid) return numbering;
    numbering.Start = static_cast<int>(start);
    numbering.Increment = static_cast<int>(increment);
    const std::string typed = TrimBlanks(startText);
    numbering.Width = !typed.empty() && typed[0] == '0' ? static_cast<int>(typed.size()) : 0;
    return numbering;
}

bool EditFile(Ui& ui, const Suite& suite, const std::string& file, const KeepOpener& keep) {
    return OpenInEditor(ui, suite.ProgramDirectory, file, false, false, {}, keep);
}

ChoiceCheck<EditField> CheckEditChoice(const Suite& suite, const EditChoice& choice) {
    const EditActionRow& row = RowOf(choice.Action);
    switch (row.List) {
        case EditSelection::None:
            // The name becomes a program of the job directory: one plain name, nothing that leaves
            // it; refused with the rule it breaks, as a copy of a program is.
            if (std::string why = TypedNameRefusal("Invalid File Name !", choice.NewName, false); !why.empty())
                return Refusal<EditField>{why, EditField::NameBox};
            break;
        case EditSelection::One: {
            if (choice.Names.empty() || choice.Names.front().empty())
                return Refusal<EditField>{row.NoneSelected, EditField::List};
            // A set-up sheet or report that was never written has nothing to show; an empty one
            // made for the editor would only look like a lost report.
            const std::string& name = choice.Names.front();
            if (row.Views && !FileExists(suite.JobDirectory + name + row.Extension))
                return Refusal<EditField>{"Nothing To View !\n\nThere is no " + Quoted(name + row.Extension) +
                                              " in job directory " + Quoted(suite.JobDirectoryName) + ".",
                                          EditField::List};
            break;
        }
        case EditSelection::Several:
            if (choice.Names.empty()) return Refusal<EditField>{row.NoneSelected, EditField::List};
            if (choice.Action == EditAction::Renumber && !ReadRenumbering(choice.Start, choice.Increment).Valid)
                return Refusal<EditField>{"Invalid Specification !", EditField::StartBox};
            break;
    }
    return std::nullopt;
}

void RunEditChoice(const Suite& suite, Ui& ui, const EditChoice& choice, const KeepOpener& keep) {
    const EditActionRow& row = RowOf(choice.Action);
    if (row.List != EditSelection::Several) {
        const std::string name = row.List == EditSelection::None ? choice.NewName : choice.Names.front();
        EditFile(ui, suite, suite.JobDirectory + name + row.Extension, keep);
        SaveLastFile(suite, suite.JobDirectoryName, name);
        return;
    }
    const std::vector<std::string>& names = choice.Names;
    const std::string verb = row.Verb;
    // One program: the question names the one that will be changed.
    const std::string question = names.size() == 1 ? verb + Quoted(names.front()) + " ?"
                                                    : verb + std::to_string(names.size()) + " Programs ?";
    if (!AskYesNo(ui, question)) return;
    const Renumbering numbering = ReadRenumbering(choice.Start, choice.Increment);
    BusyPointer busy(ui);
    for (const std::string& name : names) {
        const std::string file = suite.JobDirectory + name + row.Extension;
        // A program whose numbering is refused keeps its content; the others are still done.
        switch (choice.Action) {
            case EditAction::Renumber:
                (void)RenumberProgram(ui, file, numbering.Start, numbering.Increment, numbering.Width);
                break;
            case EditAction::StripNumbers: (void)RemoveBlockNumbers(file); break;
            default: (void)RemoveSpacesFromFile(file); break;
        }
    }
}

}  // namespace tarnivex
