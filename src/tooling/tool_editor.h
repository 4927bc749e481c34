// The tool shape editors' rules, one form class configured per shape: what the form shows when it
// loads, the station rule for its angle frame, and how OK reads the typed texts, tests them,
// collects the stations and angles, builds the record and writes it at its sorted place. The
// form only mirrors these results.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tool_records.h"
#include "platform/status.h"
#include "tooling/tool_library.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

// One dimension box: its prompt, and the record field (1 to 4) an Edit load shows in it.
struct DimensionBox {
    std::string Prompt;
    int ShownField = 1;
    bool ShownWithoutSign = false;  // the keyway's key width, whose sign is the "Rounded :" box
};

// What OK has read from the boxes: the typed sizes in millimetres, box by box, and the
// keyway's "Rounded :" check box.
struct TypedSizes {
    std::vector<double> Sizes;
    bool KeyRound = false;
    double operator[](std::size_t box) const { return Sizes.at(box); }
};

// What a form of the family is for one shape.
struct ToolEditorShape {
    std::string FormName;  // "ToolA"
    char Letter = 'A';     // shape file and ShapeCode
    std::string ShapeName; // as the record stores it, unpadded
    std::string DesignedCaption;
    std::string AddCaption;
    std::string EditCaption;
    std::string DimFrameCaption = "Tool Dimensions";
    std::vector<DimensionBox> Boxes;
    bool IndexedBoxes = false;  // DimBox(1), DimBox(2), ...; else one box without index
    bool HasAngles = false;     // AngFrame with six AngBox
    std::vector<std::string> DefaultAngles;
    std::string DimensionMessage;
    // The shape's dimension test on the typed sizes in millimetres: true accepts.
    bool (*DimensionsValid)(const TypedSizes& typed) = nullptr;
    // Dims(1) to Dims(4) from the typed sizes.
    std::array<double, 4> (*Dims)(const TypedSizes& typed) = nullptr;
    ToolInsertionRule Insertion = ToolInsertionRule::FirstDimension;
    bool DefaultToolsFixUp = false;
    bool KeyRound = false;  // the keyway's check box "Rounded :  " below the third box
    // The special-tool editor: a name box nobody types into, sizes from the tool's drawing, no
    // dimension test, no remembered station selection, the file in name order.
    bool SpecialTool = false;
};

// The editor of a tool shape number (1 to 13, 14 special, 21 router); nullptr where none is
// built.
const ToolEditorShape* ToolEditorShapeFor(int toolShapeNumber);

// One entry of the station list: the name shown and the station type's index (StnMap).
struct StationListEntry {
    std::string Name;
    std::int16_t TypeIndex = 0;
};
// The machine's punching station types with a name, in the order of PunchTypeList.
std::vector<StationListEntry> ToolEditorStations(const StationState& stations);

// The two sizes of a special tool: Params(1) and Params(2) of its drawing's header (the drawing
// numbered by the tool's entry in index toolBase + "lkp"), each rounded to 2 decimals; 12 and 12
// when the index has no such name or the drawing is missing, damaged or holds no finite size.
std::array<double, 2> SpecialToolSizes(const std::string& toolBase, const std::string& name);

// A typed size in millimetres: the expression's absolute value (no value reads 0), times 25.4
// in inches, rounded to 3 decimals.
double ReadTypedSize(const std::string& text, bool inchDisplay);
// A stored length as a box shows it: inches rounded to 4 decimals, or millimetres rounded to 3,
// in the shortest plain decimal form ("12.7", "0.5", "45").
std::string ShownLength(float millimetres, bool inchDisplay);
// A stored angle as an angle box shows it.
std::string ShownAngle(float degrees);

// What the form shows after its load step.
struct ToolEditorLoad {
    bool EditMode = false;
    std::string Caption;
    std::vector<std::string> DimTexts;  // one per box
    std::vector<StationListEntry> Stations;
    std::vector<bool> Selected;         // one per entry
    bool AngFrameEnabled = true;        // the frame's designed state is enabled
    std::array<std::string, 6> AngleTexts;
    bool KeyRound = false;              // unchecked when adding; an Edit load takes the sign
    std::int32_t SettingsIndex = 1;
    ToolRecord ToolRec;                 // the record read in Edit mode
    int EditRecord = 0;                 // where it is now in Edit mode
    bool ParamPanelVisible = false;
    // The special-tool editor: the tool's name (the window's in Add mode, the record's in Edit
    // mode) and its two sizes.
    std::string SpecialToolName;
    std::array<double, 2> SpecialSizes{12.0, 12.0};
};
// The load step: Edit mode when state.EditRecord is 1 or more (the tool the edit list showed,
// state.EditTool, found where it is now as FindChosenTools finds it, else that record of the
// shape file, is read; a file that cannot be read fails, naming it, and so does a tool that is no
// longer there as listed), Add mode otherwise (StnLidx preselects).
Result<ToolEditorLoad> LoadToolEditor(const ToolEditorShape& shape, const Suite& suite,
                                      const ToolLibraryState& state);

// The station rule of a click on the list: the frame is switched on when a selected entry's
// class lies from 10 to 19, and then an empty first box gets the default angles; otherwise the
// frame is off and all boxes are emptied.
struct AngleFrameState {
    bool Enabled = false;
    std::array<std::string, 6> AngleTexts;
};
AngleFrameState StationRuleForAngles(const ToolEditorShape& shape, const std::vector<StationListEntry>& entries,
                                     const std::vector<bool>& selected, const StationState& stations,
                                     const std::array<std::string, 6>& angleTexts);

// What OK reads from the form.
struct ToolEditorInput {
    std::vector<std::string> DimTexts;
    std::vector<bool> Selected;  // one per entry of the station list
    std::array<std::string, 6> AngleTexts;
    bool KeyRound = false;
    std::int32_t SettingsIndex = 1;
    std::string SpecialToolName;  // the special-tool editor's name and sizes
    std::array<double, 2> SpecialSizes{12.0, 12.0};
};
// The record OK builds, or the message that refuses it.
struct ToolEditorVerdict {
    std::optional<ToolRecord> Tool;
    std::string Refusal;
};
// OK up to the record: the dimension test (with the first size inside what a shape file keeps),
// the stations (at most six; StnLidx remembers the selection of the entries looked at once the
// dimensions passed), the angles, the record.
ToolEditorVerdict BuildEditedTool(const ToolEditorShape& shape, const ToolEditorInput& input,
                                  const std::vector<StationListEntry>& entries, const StationState& stations,
                                  bool inchDisplay, std::array<bool, kStationListLimit>& stnLidx);

// Writes the record at its sorted place in the shape file (replacing the tool the editor read,
// `edited`, found where it is now, as FindChosenTools finds it; nullptr adds) and, for the shapes
// that have it, renumbers the default tools; the result is the tool's new record number. On
// failure both files are as they were.
Result<int> SaveEditedTool(const ToolEditorShape& shape, Suite& suite, const ToolRecord& tool, const ChosenTool* edited);

}  // namespace tarnivex
