// The turret station tool chooser ("Tooling"): picks a library tool defined for the station type
// of a turret station (shape, size, station entry, angle) and hands it back in the program's
// ChosenToolEntity.Tool; it writes no file. The model holds the lists and runs the handlers;
// the Qt form mirrors it. Selecting an entry by code raises the list's Click at once, guarded as
// in the default-tools dialog.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/suite.h"
#include "common/tool_records.h"
#include "platform/ui.h"
#include "tooling/choice_list.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

// How the sizes of a list entry are written: the list of the first display rounds millimetres
// to 3 decimals and inches to 4; after a shape choice millimetres show as stored and inches
// rounded to 3.
enum class ChooserNumberForm { FirstDisplay, ShapeChoice };

// The size text of a tool of a shape letter ("10x3w2", "20r2", a special tool's name).
std::string ChooserSizeText(char letter, const ToolRecord& tool, bool inch, ChooserNumberForm form);

class TurretToolChooser {
public:
    TurretToolChooser(Suite& suite, ToolLibraryState& state, Ui& ui);

    // Form_Load: takes the station type from state.ChosenToolEntity and clears the entity.
    void Load();
    // Form_GotFocus: fills and shows the controls; the form calls it once per showing.
    void FirstFocus();

    // A selection set by the user or by code, with the list's Click handler run at once.
    void SelectShape(int index);
    void SelectSize(int index);
    void SelectStation(int index);
    void SelectAngle(int index);  // the angle list has no handler

    // InptOk_Click: true when the dialog unloads with the tool handed back; false after a
    // refusal, shown to the user, with the dialog left as it was.
    bool Ok();
    // InptCncl_Click and every other way of closing: the entity stays cleared.
    void Cancel() { unloaded_ = true; }
    bool Unloaded() const { return unloaded_; }

    static constexpr const char* kCaption = "Tooling";
    std::array<ChoicePrompt, 4> Prompt;  // Prompt(1) to Prompt(4)
    ChoiceList ShapeList;
    ChoiceList SizeList;
    ChoiceList StnList;
    ChoiceList AngList;
    bool ButtonPanelVisible = false;

    std::array<char, 14> ShapeLetters{};
    std::int16_t TurretStationType = 0;
    std::array<StationPair, 6> StationChoices{};
    int LastShapeIndex = -1;
    int LastSizeIndex = -1;
    int LastStationIndex = -1;

private:
    void ShapeList_Click();
    void SizeList_Click();
    void StnList_Click();
    void ScanSizes(char letter, ChooserNumberForm form);
    char SelectedLetter() const;
    // The selected size's record, read again from its shape file.
    ToolRecord SelectedTool();

    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
    bool unloaded_ = false;
};

}  // namespace tarnivex
