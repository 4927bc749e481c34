/*
 * Runs a chain of four dependent lists, shape, size, station and angle, and builds a station
 * record from the final choice. Each click handler clears the lists below its own, refills the
 * next one from the shape's file and selects a lone entry itself, which may set off the next
 * handler. FillingLists and the Last...Index fields keep handlers from running during a refill or
 * for an unchanged selection. Load must run before FirstFocus, because it takes the station type
 * that the size and station lists are filtered by. Ok checks the chain from the top and fills
 * ChosenToolEntity only when nothing is missing.
 */
#include "tooling/turret_tool_chooser.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "tooling/shape_file_choice.h"
#include "tooling/tool_editor.h"
#include "tooling/tool_list_rows.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {
namespace {

struct ChooserShape {
    const char* Entry;
    // Also ends the path of the shape's file, which is ToolBase followed by this letter.
    char Letter;
};
// The order matters: a row of ShapeList is an index into this table, and StnList_Click recognises
// the round shape by row 0, so 'A' has to stay first. ShapeLetters must have room for every entry.
constexpr std::array<ChooserShape, 14> kShapes{{{"Diameter", 'A'},
                                                {"Square", 'B'},
                                                {"Rad-Square", 'C'},
                                                {"Rectangle", 'D'},
                                                {"Rad-Rect", 'E'},
                                                {"Obround", 'F'},
                                                {"Single-D", 'G'},
                                                {"Double-D", 'H'},
                                                {"Cannon-D", 'I'},
                                                {"Hexagon", 'J'},
                                                {"Keyway", 'K'},
                                                {"Louvre", 'L'},
                                                {"Cruciform", 'M'},
                                                {"Special", 'S'}}};

// One matching station pair is enough for the tool to be offered.
bool FitsStation(const ToolRecord& tool, std::int16_t typeNumber) {
    for (const StationPair& s : tool.Stations)
        if (s.TypeNumber == typeNumber) return true;
    return false;
}

}  // namespace

// Dims counts from 0 here, so d[3] is the fourth dimension, the radius after "r". For example, 'M'
// with 30, 8, 5 and 2 gives "30w5r2"; letters without a case of their own show the first two
// dimensions.
std::string ChooserSizeText(char letter, const ToolRecord& tool, bool inch, ChooserNumberForm form) {
    const auto n = [&](float mm) {
        return form == ChooserNumberForm::FirstDisplay ? ShownLength(mm, inch) : ToolListLength(mm, inch);
    };
    const auto& d = tool.Dims;
    switch (letter) {
        case 'A':
        case 'B':
        case 'J': return n(d[0]);
        case 'C': return n(d[0]) + "r" + n(d[3]);
        case 'E': return n(d[0]) + "x" + n(d[1]) + "r" + n(d[3]);
        // The third dimension may be stored negative; only its size is shown.
        case 'K': return n(d[0]) + "x" + n(d[1]) + "w" + n(std::fabs(d[2]));
        case 'M': return n(d[0]) + "w" + n(d[2]) + "r" + n(d[3]);
        case 'S': return TrimBlanks(tool.ShapeName);
        default: return n(d[0]) + "x" + n(d[1]);
    }
}

TurretToolChooser::TurretToolChooser(Suite& suite, ToolLibraryState& state, Ui& ui)
    : suite_(suite), state_(state), ui_(ui) {
    Prompt[0].Caption = "Tool Shape :";
    Prompt[1].Caption = "Tool Size :";
    Prompt[2].Caption = "Station :";
    Prompt[3].Caption = "Angle :";
}

void TurretToolChooser::Load() {
    unloaded_ = false;
    // Must be read before the next line, since ClearEntity wipes the record that carries it.
    TurretStationType = state_.ChosenToolEntity.Tool.Station.TypeNumber;
    ClearEntity(state_.ChosenToolEntity);
    // As designed: every control hidden until the first focus.
    for (ChoicePrompt& p : Prompt) {
        p.Visible = false;
        p.Enabled = true;
    }
    for (ChoiceList* list : {&ShapeList, &SizeList, &StnList, &AngList}) {
        list->Clear();
        list->Visible = false;
        list->Enabled = true;
    }
    ButtonPanelVisible = false;
    // 0xB0 is the degree sign as a single Latin-1 byte, not UTF-8, so whatever displays the
    // caption has to read it that way.
    Prompt[3].Caption = std::string("Angle") + '\xB0' + " :";
}

void TurretToolChooser::FirstFocus() {
    // While this is set, the click raised by SelectShape(0) returns at once. The sizes are
    // therefore scanned here directly, which lets the first display use its own number form.
    state_.FillingLists = true;
    ShapeList.Clear();
    for (std::size_t i = 0; i < kShapes.size(); ++i) {
        ShapeList.Add(kShapes[i].Entry);
        ShapeLetters[i] = kShapes[i].Letter;
    }
    SelectShape(0);
    SizeList.Clear();
    ScanSizes(SelectedLetter(), ChooserNumberForm::FirstDisplay);
    Prompt[0].Visible = ShapeList.Visible = true;
    Prompt[1].Visible = SizeList.Visible = true;
    Prompt[1].Enabled = SizeList.Enabled = true;
    Prompt[2].Visible = StnList.Visible = true;
    // The station list is shown but stays disabled until a size is picked.
    Prompt[2].Enabled = StnList.Enabled = false;
    state_.FillingLists = false;
    // Remembering the selections makes a second click on the same shape do nothing, so the first
    // display's sizes are not replaced. A lone size is not selected here; Ok does that.
    LastShapeIndex = ShapeList.Selected;
    LastSizeIndex = SizeList.Selected;
    LastStationIndex = StnList.Selected;
    ButtonPanelVisible = true;
}

char TurretToolChooser::SelectedLetter() const {
    return ShapeList.Selected >= 0 ? ShapeLetters[static_cast<std::size_t>(ShapeList.Selected)] : ' ';
}

// Adds to SizeList without clearing it, so callers clear it first.
void TurretToolChooser::ScanSizes(char letter, ChooserNumberForm form) {
    const std::vector<ToolRecord> records = ReadShapeFileForChoice(suite_.Material.ToolBase + letter, ui_);
    // Record numbers are 16-bit: later records cannot be named.
    for (std::size_t i = 0; i < records.size() && i < kMostListEntries; ++i) {
        const ToolRecord& tool = records[i];
        if (!FitsStation(tool, TurretStationType)) continue;
        // A special tool is listed by its name and needs one; the other shapes need a size.
        const bool listed = letter == 'S' ? !TrimBlanks(tool.ShapeName).empty() : HasToolSize(tool);
        // The entry carries its record number, counted from 1, because skipped records shift the
        // rows: if only the third record fits, it is row 0 with data 3.
        if (listed) SizeList.Add(ChooserSizeText(letter, tool, suite_.InchDisplay, form), static_cast<int>(i) + 1);
    }
}

// Reads the file again on each call and finds the record by the number ScanSizes stored, not by
// the list row.
ToolRecord TurretToolChooser::SelectedTool() {
    const std::vector<ToolRecord> records =
        ReadShapeFileForChoice(suite_.Material.ToolBase + SelectedLetter(), ui_);
    const int n = SizeList.SelectedData();
    // A record gone from the file since the list was filled reads as an empty record.
    return n >= 1 && n <= static_cast<int>(records.size()) ? records[static_cast<std::size_t>(n - 1)] : ToolRecord{};
}

void TurretToolChooser::SelectShape(int index) {
    // The handler still ignores the call while lists are being filled or when the index equals the
    // last one handled.
    if (ShapeList.Choose(index)) ShapeList_Click();
}

void TurretToolChooser::SelectSize(int index) {
    if (SizeList.Choose(index)) SizeList_Click();
}

void TurretToolChooser::SelectStation(int index) {
    if (StnList.Choose(index)) StnList_Click();
}

void TurretToolChooser::SelectAngle(int index) {
    AngList.Choose(index);
}

void TurretToolChooser::ShapeList_Click() {
    if (state_.FillingLists || ShapeList.Selected == LastShapeIndex) return;
    SizeList.Clear();
    StnList.Clear();
    AngList.Clear();
    state_.FillingLists = true;
    ScanSizes(SelectedLetter(), ChooserNumberForm::ShapeChoice);
    Prompt[1].Visible = SizeList.Visible = true;
    Prompt[1].Enabled = SizeList.Enabled = true;
    Prompt[2].Visible = StnList.Visible = true;
    Prompt[2].Enabled = StnList.Enabled = false;
    Prompt[3].Visible = AngList.Visible = false;
    state_.FillingLists = false;
    // These are stored before SelectSize(0) below. If the previous shape's LastSizeIndex were
    // still 0, the automatic choice would look unchanged and the stations would never be filled.
    // FillingLists has to be off by then for the same reason.
    LastShapeIndex = ShapeList.Selected;
    LastSizeIndex = SizeList.Selected;
    LastStationIndex = StnList.Selected;
    if (SizeList.Count() == 1) SelectSize(0);
}

void TurretToolChooser::SizeList_Click() {
    if (state_.FillingLists || SizeList.Selected == LastSizeIndex) return;
    StnList.Clear();
    AngList.Clear();
    state_.FillingLists = true;
    const ToolRecord tool = SelectedTool();
    for (const StationPair& station : tool.Stations) {
        if (station.TypeNumber != TurretStationType) continue;
        // The count before Add is the row the new entry will get, so StationChoices and StnList
        // stay in step. Swapping the two lines would shift every pair by one.
        StationChoices[static_cast<std::size_t>(StnList.Count())] = station;
        StnList.Add(StationTypeName(suite_.Stations, station.TypeNumber));
    }
    Prompt[2].Visible = StnList.Visible = true;
    Prompt[2].Enabled = StnList.Enabled = true;
    Prompt[3].Visible = AngList.Visible = false;
    state_.FillingLists = false;
    LastSizeIndex = SizeList.Selected;
    LastStationIndex = StnList.Selected;
    // A lone station is chosen at once, which in turn fills the angles.
    if (StnList.Count() == 1) SelectStation(0);
}

void TurretToolChooser::StnList_Click() {
    if (state_.FillingLists || StnList.Selected == LastStationIndex) return;
    AngList.Clear();
    state_.FillingLists = true;
    const bool indexStation =
        StnList.Selected >= 0 && IsStation20To39(StationChoices[static_cast<std::size_t>(StnList.Selected)].TypeClass);
    // Angles are offered neither for round tools, which are row 0, nor for stations of the 20 to
    // 39 class. Ok tests the same two cases, and the tests must agree, or it would demand an angle
    // that was never listed.
    if (StnList.Selected >= 0 && ShapeList.Selected > 0 && !indexStation) {
        const ToolRecord tool = SelectedTool();
        // Negative entries are skipped and not shown as angles.
        for (const float angle : tool.Angles)
            if (angle >= 0.0f) AngList.Add(ShownAngle(angle));
        Prompt[3].Visible = AngList.Visible = true;
    }
    state_.FillingLists = false;
    LastStationIndex = StnList.Selected;
    if (AngList.Count() == 1) SelectAngle(0);
}

bool TurretToolChooser::Ok() {
    if (ShapeList.Selected < 0) {
        Tell(ui_, "Tool Type Must Be Selected !", true);
        return false;
    }
    const char letter = SelectedLetter();
    // Picks up a lone size that FirstFocus left unselected. The click also fills the stations, and
    // may select one, before they are checked below.
    if (SizeList.Count() == 1) SelectSize(0);
    if (SizeList.Selected < 0) {
        Tell(ui_, "Tool Size Must Be Selected !", true);
        return false;
    }
    if (StnList.Count() == 1) SelectStation(0);
    if (StnList.Selected < 0) {
        Tell(ui_, "Station Type Must Be Selected !", true);
        return false;
    }
    const StationPair station = StationChoices[static_cast<std::size_t>(StnList.Selected)];
    double angle = 0.0;
    // Round tools and stations of the 20 to 39 class skip this and keep angle 0.
    if (!IsStation20To39(station.TypeClass) && letter != 'A') {
        if (AngList.Count() == 1) SelectAngle(0);
        if (AngList.Selected < 0) {
            Tell(ui_, "Tool Angle Must Be Selected !", true);
            return false;
        }
        // The angle is taken from the list's text, so it has the precision shown there, not that
        // of the record.
        angle = LeadingNumber(AngList.SelectedText());
    }
    const ToolRecord tool = SelectedTool();
    DrawingEntity& chosen = state_.ChosenToolEntity;
    // Reached only after all refusals, so a refused Ok leaves the entity as Load cleared it.
    ClearEntity(chosen);
    StationRecord& t = chosen.Tool;
    // AcceptChosenTool refuses a record whose Defined is 0.
    t.Defined = -1;
    // A record without a code gets a blank, which AcceptChosenTool also refuses, so the station
    // keeps its old tool.
    t.ShapeCode = tool.ShapeCode.empty() ? std::string(1, ' ') : tool.ShapeCode.substr(0, 1);
    t.Description = FixedName(tool.ShapeName);
    // Cuts or pads the name with blanks to the fixed width; AcceptChosenTool trims them off again.
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    for (int i = 1; i <= 4; ++i) t.Dims(i) = tool.Dims[static_cast<std::size_t>(i - 1)];
    // The whole pair is copied: the type number is compared with the station's, and the class
    // decides whether "idx" is shown.
    t.Station = station;
    // The chosen angle goes into AngleOffset, the field AcceptChosenTool formats; Angle stays 0.
    t.AngleOffset = static_cast<float>(angle);
    t.Angle = 0.0f;
    unloaded_ = true;
    return true;
}

}  // namespace tarnivex
