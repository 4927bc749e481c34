// The default-tools dialog: one showing sets one of the library's four default tools (X
// shearing, Y shearing, clearing, nibbling) to a size of a shape in one of the station types it
// is loaded in. The model holds the lists and runs the handlers; the Qt form mirrors it.
//
// Selecting an entry by code raises the list's Click at once, as a user's choice does; while
// the program's FillingLists is set the handlers do nothing, and the remembered selections keep
// a handler from running for the entry it already handled.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tool_records.h"
#include "platform/ui.h"
#include "tooling/choice_list.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

// The dialog's caption of a role (1 to 4); "" for any other number.
std::string DefaultToolCaption(int role);
// Whether a shape letter may hold the role: "B" or "D" for shearing, "B" for clearing, "A" for
// nibbling.
bool DefaultToolShapeValid(int role, const std::string& shapeCode);

// Whether a shape-file record is offered for a role (besides the size range), and whether its
// stations outside the auto-index classes are listed once it is chosen.
bool DefaultToolCandidate(int role, char shapeLetter, const ToolRecord& tool);
bool DefaultToolStationFlag(int role, char shapeLetter, const ToolRecord& tool);

class DefaultToolsDialog {
public:
    DefaultToolsDialog(Suite& suite, ToolLibraryState& state, Ui& ui);

    // Form_Load: the role is state.DefaultToolSlot. An undefined entry, or one of a shape the
    // role cannot hold, is cleared in memory (Cancel does not undo it).
    void Load();
    // Form_GotFocus: fills and shows the controls; the form calls it once per showing.
    void FirstFocus();

    // A selection set by the user or by code, with the list's Click handler run at once.
    void SelectShape(int index);
    void SelectSize(int index);
    void SelectStation(int index);  // the station list has no handler

    // InptOk_Click: true when the dialog unloads (the choice is written); false after a refusal
    // or a failed write, shown to the user, with the dialog left as it was.
    bool Ok();
    // InptCncl_Click and every other way of closing: nothing is written.
    void Cancel() { unloaded_ = true; }
    bool Unloaded() const { return unloaded_; }

    int Role() const { return role_; }
    std::string Caption;
    std::array<ChoicePrompt, 3> Prompt;  // Prompt(1) to Prompt(3)
    ChoiceList ShapeList;
    ChoiceList SizeList;
    ChoiceList StnList;
    bool ButtonPanelVisible = false;

    std::array<char, 17> ShapeLetters{};
    std::array<StationPair, 7> StationChoices{};
    int LastShapeIndex = -1;
    int LastSizeIndex = -1;
    int LastStationIndex = -1;
    bool CurrentValid = false;

private:
    void ShapeList_Click();
    void SizeList_Click();
    // The role's fill procedure for the shape entry it selects (roles 1 and 2 by the letter).
    void FillRoleLists(char letter);
    void ListStations(const ToolRecord& tool, bool flag, bool preselect);
    char SelectedLetter() const;
    DefaultToolRecord& Entry();

    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
    // The shape file's records as the size list was filled: what the user chooses from.
    std::vector<ToolRecord> listed_;
    int role_ = 0;
    bool unloaded_ = false;
};

}  // namespace tarnivex
