/*
 * Runs the choice of one default tool as a chain of three lists, where the shape decides the sizes
 * and the size decides the stations. Load sets the role and must come first, FirstFocus then fills
 * the lists, and the click handlers refill whatever depends on a changed entry. Ok hands the final
 * choice over for writing. The lists are tied together by position and number: ShapeLetters and
 * StationChoices run parallel to their lists, and a size's item data is the 1-based place of its
 * record in listed_.
 */
#include "tooling/default_tools_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <initializer_list>

#include "common/limits.h"
#include "common/text_format.h"
#include "tooling/shape_file_choice.h"
#include "tooling/tool_library.h"
#include "tooling/tool_list_rows.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {
namespace {

bool AnyIndexStation(const ToolRecord& tool) {
    return std::any_of(tool.Stations.begin(), tool.Stations.end(),
                       [](const StationPair& s) { return IsStation20To39(s.TypeClass); });
}

// Exact comparisons of the stored Singles.
bool AnyAngle(const ToolRecord& tool, float angle) {
    return std::find(tool.Angles.begin(), tool.Angles.end(), angle) != tool.Angles.end();
}

std::string SizeText(char letter, const ToolRecord& tool, bool inch) {
    std::string text = ToolListLength(tool.Dims[0], inch);
    if (letter == 'D') text += "x" + ToolListLength(tool.Dims[1], inch);
    return text;
}

}  // namespace

std::string DefaultToolCaption(int role) {
    switch (role) {
        case kXShearing: return "X Shearing Tool";
        case kYShearing: return "Y Shearing Tool";
        case kClearing: return "Clearing Tool";
        case kNibbling: return "Nibbling Tool";
        default: return "";
    }
}

bool DefaultToolShapeValid(int role, const std::string& shapeCode) {
    switch (role) {
        case kXShearing:
        case kYShearing: return shapeCode == "B" || shapeCode == "D";
        case kClearing: return shapeCode == "B";
        case kNibbling: return shapeCode == "A";
        default: return false;
    }
}

// Shearing along Y needs the tool at 90 degrees, but a square looks the same after a quarter turn,
// so for "B" an angle of 0 serves too. A tool with a station of class 20 to 39 qualifies whatever
// its stored angles are.
bool DefaultToolCandidate(int role, char letter, const ToolRecord& tool) {
    switch (role) {
        case kXShearing:
        case kClearing: return AnyIndexStation(tool) || AnyAngle(tool, 0.0f);
        case kYShearing:
            return AnyIndexStation(tool) || AnyAngle(tool, 90.0f) || (letter == 'B' && AnyAngle(tool, 0.0f));
        default: return true;
    }
}

// Leaves out the index-station test of DefaultToolCandidate on purpose of the listing: a tool
// offered only for its index station, say with the single angle 45, gets false here, and
// ListStations then shows just its stations of class 20 to 39.
bool DefaultToolStationFlag(int role, char letter, const ToolRecord& tool) {
    switch (role) {
        case kXShearing:
        case kClearing: return AnyAngle(tool, 0.0f);
        case kYShearing:
            return letter == 'D' ? AnyAngle(tool, 90.0f) : AnyAngle(tool, 0.0f) || AnyAngle(tool, 90.0f);
        default: return true;
    }
}

DefaultToolsDialog::DefaultToolsDialog(Suite& suite, ToolLibraryState& state, Ui& ui)
    : suite_(suite), state_(state), ui_(ui) {
    Prompt[0].Caption = "Tool Shape :";
    Prompt[1].Caption = "Tool Size :";
    Prompt[2].Caption = "Station :";
}

// Needs the role from Load: role_ starts at 0, which would index before the first record.
DefaultToolRecord& DefaultToolsDialog::Entry() {
    return suite_.Material.DefaultTools[static_cast<std::size_t>(role_ - 1)];
}

void DefaultToolsDialog::Load() {
    // Keeps the slot within the four roles, as Entry subtracts 1 from it to index the table.
    role_ = std::clamp<int>(state_.DefaultToolSlot, kXShearing, kNibbling);
    unloaded_ = false;
    // As designed: every control hidden until the first focus.
    for (ChoicePrompt& p : Prompt) {
        p.Visible = false;
        p.Enabled = true;
    }
    for (ChoiceList* list : {&ShapeList, &SizeList, &StnList}) {
        list->Clear();
        list->Visible = false;
        list->Enabled = true;
    }
    ButtonPanelVisible = false;
    CurrentValid = false;
    DefaultToolRecord& entry = Entry();
    bool defined = true;
    if (entry.ToolNumber <= 0) {
        entry.ToolNumber = 0;
        entry.ShapeCode = " ";
        defined = false;
    }
    Caption = DefaultToolCaption(role_);
    const bool valid = DefaultToolShapeValid(role_, entry.ShapeCode);
    if (!valid) {
        entry.ToolNumber = 0;
        entry.ShapeCode = " ";
    }
    CurrentValid = defined && valid;
}

void DefaultToolsDialog::FirstFocus() {
    // Silences the click handlers while the lists are built; FillRoleLists does their work itself.
    state_.FillingLists = true;
    ShapeList.Clear();
    switch (role_) {
        case kXShearing:
        case kYShearing:
            ShapeList.Add("Square");
            ShapeLetters[0] = 'B';
            ShapeList.Add("Rectangle");
            ShapeLetters[1] = 'D';
            break;
        case kClearing:
            ShapeList.Add("Square");
            ShapeLetters[0] = 'B';
            break;
        default:
            ShapeList.Add(state_.RouterMachine ? "Router" : "Diameter");
            ShapeLetters[0] = 'A';
            break;
    }
    const std::string& code = Entry().ShapeCode;
    // A cleared entry passes a blank, which opens the shearing roles on "Rectangle" and the others
    // on their one shape.
    FillRoleLists(code.empty() ? ' ' : code[0]);
    state_.FillingLists = false;
    LastShapeIndex = ShapeList.Selected;
    LastSizeIndex = SizeList.Selected;
    LastStationIndex = StnList.Selected;
    ButtonPanelVisible = true;
}

char DefaultToolsDialog::SelectedLetter() const {
    return ShapeList.Selected >= 0 ? ShapeLetters[static_cast<std::size_t>(ShapeList.Selected)] : ' ';
}

// Both callers set FillingLists first. SelectShape would otherwise enter ShapeList_Click, which
// calls this method again before LastShapeIndex has caught up.
void DefaultToolsDialog::FillRoleLists(char letter) {
    Prompt[0].Visible = true;
    const bool shearing = role_ == kXShearing || role_ == kYShearing;
    SelectShape(shearing && letter != 'B' ? 1 : 0);
    ShapeList.Visible = true;
    SizeList.Clear();
    StnList.Clear();

    // Taken from the list and not from `letter`, which may be a blank.
    const char fileLetter = SelectedLetter();
    listed_ = ReadShapeFileForDefaults(suite_.Material.ToolBase + fileLetter, ui_, true);
    const std::vector<ToolRecord>& records = listed_;
    const DefaultToolRecord& entry = Entry();
    bool sizeChosen = false;
    for (std::size_t i = 0; i < records.size() && i < kMostListEntries; ++i) {
        const ToolRecord& tool = records[i];
        if (!HasToolSize(tool) || !DefaultToolCandidate(role_, fileLetter, tool)) continue;
        // Counts skipped records too: if record 1 does not fit, the first entry shown carries 2.
        // SelectedData gives 0 for no selection, so 0 stays free.
        const int n = static_cast<int>(i) + 1;
        SizeList.Add(SizeText(fileLetter, tool, suite_.InchDisplay), n);
        // The stored number belongs to the stored shape's file, so it counts only while
        // CurrentValid holds; ShapeList_Click clears that.
        if (n == entry.ToolNumber && CurrentValid) {
            SelectSize(SizeList.Count() - 1);
            sizeChosen = true;
        }
    }
    if (SizeList.Count() == 1) {
        SelectSize(0);
        sizeChosen = true;
    }
    Prompt[1].Visible = true;
    SizeList.Visible = true;

    if (sizeChosen) {
        const ToolRecord& tool = records[static_cast<std::size_t>(SizeList.SelectedData() - 1)];
        ListStations(tool, DefaultToolStationFlag(role_, fileLetter, tool), true);
    } else {
        // Without a size there are no stations to offer: the list is shown but disabled until
        // ListStations enables it.
        Prompt[2].Visible = true;
        Prompt[2].Enabled = false;
        StnList.Visible = true;
        StnList.Enabled = false;
    }
}

void DefaultToolsDialog::ListStations(const ToolRecord& tool, bool flag, bool preselect) {
    StnList.Clear();
    for (const StationPair& station : tool.Stations) {
        // A station of class 20 to 39 is listed regardless of the flag; another needs the flag and
        // a type number above 0.
        if (!IsStation20To39(station.TypeClass) && !(station.TypeNumber > 0 && flag)) continue;
        // Stored before Add, while Count is still the index the new entry will get.
        StationChoices[static_cast<std::size_t>(StnList.Count())] = station;
        StnList.Add(StationTypeName(suite_.Stations, station.TypeNumber));
        if (preselect && station.TypeNumber == Entry().Station.TypeNumber) SelectStation(StnList.Count() - 1);
    }
    Prompt[2].Visible = true;
    Prompt[2].Enabled = true;
    StnList.Visible = true;
    StnList.Enabled = true;
}

void DefaultToolsDialog::SelectShape(int index) {
    if (ShapeList.Choose(index)) ShapeList_Click();
}

void DefaultToolsDialog::SelectSize(int index) {
    if (SizeList.Choose(index)) SizeList_Click();
}

void DefaultToolsDialog::SelectStation(int index) {
    StnList.Choose(index);
}

void DefaultToolsDialog::ShapeList_Click() {
    // Choosing the entry already handled must not refill the lists, as that would drop the size
    // and station chosen since.
    if (state_.FillingLists || ShapeList.Selected == LastShapeIndex) return;
    state_.FillingLists = true;
    CurrentValid = false;
    FillRoleLists(SelectedLetter());
    state_.FillingLists = false;
    LastShapeIndex = ShapeList.Selected;
    LastSizeIndex = SizeList.Selected;
    LastStationIndex = StnList.Selected;
}

void DefaultToolsDialog::SizeList_Click() {
    if (state_.FillingLists || SizeList.Selected == LastSizeIndex) return;
    // The old stations belong to the previous size.
    StnList.Clear();
    state_.FillingLists = true;
    const char letter = SelectedLetter();
    const int n = SizeList.SelectedData();
    // The tool as the list shows it: Ok finds it in the file as it is then.
    const ToolRecord tool = n >= 1 && n <= static_cast<int>(listed_.size()) ? listed_[static_cast<std::size_t>(n - 1)]
                                                                           : ToolRecord{};
    ListStations(tool, DefaultToolStationFlag(role_, letter, tool), false);
    state_.FillingLists = false;
    LastSizeIndex = SizeList.Selected;
    LastStationIndex = StnList.Selected;
    // A lone station needs no choice by the user.
    if (StnList.Count() == 1) SelectStation(0);
}

bool DefaultToolsDialog::Ok() {
    if (ShapeList.Selected < 0) {
        Tell(ui_, "Tool Type Must Be Selected !", true);
        return false;
    }
    const char letter = SelectedLetter();
    // Settled before the station is looked at, because a newly selected size rebuilds the station
    // list.
    if (SizeList.Count() == 1) SelectSize(0);
    if (SizeList.Selected < 0) {
        Tell(ui_, "Tool Size Must Be Selected !", true);
        return false;
    }
    const int n = SizeList.SelectedData();
    if (StnList.Count() == 1) SelectStation(0);
    if (StnList.Selected < 0) {
        Tell(ui_, "Station Type Must Be Selected !", true);
        return false;
    }
    const StationPair station = StationChoices[static_cast<std::size_t>(StnList.Selected)];
    // The role marks of the previous and the chosen tool, then the role's record; a previous
    // default beyond the end of its file is left alone, so the file keeps its size.
    const ChosenTool chosen{n, n >= 1 && n <= static_cast<int>(listed_.size()) ? listed_[static_cast<std::size_t>(n - 1)]
                                                                            : ToolRecord{},
                            SizeList.Selected >= 0 ? SizeList.Items[static_cast<std::size_t>(SizeList.Selected)] : ""};
    // The record and the row text go along with the number, so the tool is identified as the user
    // saw it. On failure the dialog stays open with its selections.
    if (Status written = SetDefaultTool(suite_.Material.ToolBase, letter, chosen, role_, station,
                                        suite_.Material.DefaultTools);
        !written) {
        Tell(ui_, written.Text());
        return false;
    }
    unloaded_ = true;
    return true;
}

}  // namespace tarnivex
