/*
 * Turns a tool record into the texts and selections of an editor form, and the form's input back
 * into a record. ToolEditorShapeFor supplies the shape's configuration, which drives the other
 * steps: LoadToolEditor fills the form, StationRuleForAngles reacts to station clicks,
 * BuildEditedTool checks the input and SaveEditedTool stores the result. Station selections are
 * flags by position in the list from ToolEditorStations, so the same list has to serve loading,
 * clicking and building. Sizes are held in millimetres and converted only where text is shown or
 * read.
 */
#include "tooling/tool_editor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "common/angles.h"
#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "tooling/expression.h"
#include "tooling/library_files.h"
#include "tooling/tool_editor_shapes.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {
namespace {

// ReadTypedSize returns absolute values, so zero is the only size this has to refuse.
bool NotZero(const TypedSizes& s) { return s[0] != 0.0; }
// Both corner radii must fit into the width.
bool RadiusFits(const TypedSizes& s) { return s[0] != 0.0 && s[1] != 0.0 && s[1] * 2 < s[0]; }

// A shape with one size stores it in both leading fields: 20 gives 20, 20, 0, 0.
std::array<double, 4> Twice(const TypedSizes& s) { return {s[0], s[0], 0.0, 0.0}; }
// The radius goes to field 4, the field the "Corner Radius :" box shows again on Edit.
std::array<double, 4> TwiceWithRadius(const TypedSizes& s) { return {s[0], s[0], 0.0, s[1]}; }

// Shared by the diameter and router editors. Both keep the letter 'A' and the stored name
// "Diameter", so their records cannot be told apart by letter or name. HasAngles stays false,
// which makes BuildEditedTool store a single angle of 0.
ToolEditorShape Round(const char* form, const char* designed) {
    ToolEditorShape s;
    s.FormName = form;
    s.Letter = 'A';
    s.ShapeName = "Diameter";
    s.DesignedCaption = designed;
    s.AddCaption = std::string("Add ") + designed;
    s.EditCaption = std::string("Edit ") + designed;
    s.Boxes = {{"Diameter :", 1}};
    s.DimensionMessage = "Invalid Tool Dimension !";
    s.DimensionsValid = NotZero;
    s.Dims = Twice;
    s.DefaultToolsFixUp = true;
    return s;
}

const ToolEditorShape& ToolA() {
    // Built on first use and kept until the program ends, so the pointer ToolEditorShapeFor hands
    // out stays valid.
    static const ToolEditorShape s = Round("ToolA", "Diameter");
    return s;
}

// The router editor is the diameter editor under router captions, on file "A".
const ToolEditorShape& ToolR() {
    static const ToolEditorShape s = Round("ToolR", "Router");
    return s;
}

const ToolEditorShape& ToolB() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t;
        t.FormName = "ToolB";
        t.Letter = 'B';
        t.ShapeName = "Square";
        t.DesignedCaption = "Square";
        t.AddCaption = "Add Square";
        t.EditCaption = "Edit Square";
        t.Boxes = {{"Tool Width :", 1}};
        t.HasAngles = true;
        t.DefaultAngles = {"0", "45"};
        t.DimensionMessage = "Invalid Tool Dimension !";
        t.DimensionsValid = NotZero;
        t.Dims = Twice;
        t.DefaultToolsFixUp = true;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolC() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t;
        t.FormName = "ToolC";
        t.Letter = 'C';
        t.ShapeName = "Rad-Square";
        t.DesignedCaption = "Radiused Square";
        t.AddCaption = "Add Radiused Square";
        t.EditCaption = "Edit Radiused Square";
        t.Boxes = {{"Tool Width :", 1}, {"Corner Radius :", 4}};
        t.IndexedBoxes = true;
        t.HasAngles = true;
        t.DefaultAngles = {"0", "45"};
        t.DimensionMessage = "Invalid Tool Dimension(s) !";
        t.DimensionsValid = RadiusFits;
        t.Dims = TwiceWithRadius;
        t.DefaultToolsFixUp = false;
        return t;
    }();
    return s;
}

const ToolEditorShape& ToolS() {
    static const ToolEditorShape s = [] {
        ToolEditorShape t;
        t.FormName = "ToolS";
        t.Letter = 'S';
        t.DesignedCaption = "Special";
        t.AddCaption = "Add Special";
        t.EditCaption = "Edit Special";
        t.DimFrameCaption = "Tool Name";
        // Field 0 is no record field: LoadToolEditor has to skip its dimension loop for this
        // shape, since ShownField - 1 would be out of range. DimensionsValid and Dims also stay
        // null here, so test SpecialTool before calling them.
        t.Boxes = {{"", 0}};
        t.HasAngles = true;
        t.DefaultAngles = {"0"};
        t.Insertion = ToolInsertionRule::Name;
        t.SpecialTool = true;
        return t;
    }();
    return s;
}

bool IsIndexStation(std::int16_t typeClass) { return IsStation20To39(typeClass); }

const StationType& TypeOf(const StationState& stations, const StationListEntry& entry) {
    // The clamp keeps a wrong index inside the table; it then yields entry 0 or 64 instead of
    // reading outside.
    const auto i = static_cast<std::size_t>(std::clamp<int>(entry.TypeIndex, 0, 64));
    return stations.StationTypes[i];
}

}  // namespace

const ToolEditorShape* ToolEditorShapeFor(int toolShapeNumber) {
    switch (toolShapeNumber) {
        case 1: return &ToolA();
        case 2: return &ToolB();
        case 3: return &ToolC();
        case kSpecialShape: return &ToolS();
        case kRouterShape: return &ToolR();
        default: return ToolEditorShapeDToM(toolShapeNumber);
    }
}

std::vector<StationListEntry> ToolEditorStations(const StationState& stations) {
    std::vector<StationListEntry> entries;
    // Element 0 holds the count and the type indices follow from element 1, so the count is
    // limited to 64 before it steers the loop.
    const int count = std::clamp<int>(stations.PunchTypeList[0], 0, 64);
    for (int i = 1; i <= count; ++i) {
        const std::int16_t k = stations.PunchTypeList[static_cast<std::size_t>(i)];
        if (k < 0 || k > 64) continue;
        const StationType& type = stations.StationTypes[static_cast<std::size_t>(k)];
        const std::string name = TrimBlanks(type.Name);
        // Punching stations only.
        if (name.empty() || type.TypeClass <= 9) continue;
        // The type's index travels with the name because skipped types make list positions differ
        // from PunchTypeList positions.
        entries.push_back({name, k});
    }
    return entries;
}

std::array<double, 2> SpecialToolSizes(const std::string& toolBase, const std::string& name) {
    const std::array<double, 2> missing{12.0, 12.0};
    const std::int16_t number = FindSpecialTool(toolBase, name);
    if (number <= 0) return missing;
    DrawingFile drawing;
    DrawingHeader header;
    // The index number is the end of the drawing's file name: number 7 opens toolBase + "7". The
    // header is read only after a successful open.
    if (!drawing.Open(toolBase + IntegerText(number), DrawingFile::Mode::Read) || !drawing.ReadHeader(header))
        return missing;
    const double x = HeaderFields(header).SheetX();
    const double y = HeaderFields(header).SheetY();
    // Tested before rounding, so a damaged header gives the 12 by 12 default and no infinite or
    // undefined size reaches a record.
    if (!IsFinite(x) || !IsFinite(y)) return missing;
    return {RoundHalfEven(x, 2), RoundHalfEven(y, 2)};
}

double ReadTypedSize(const std::string& text, bool inchDisplay) {
    double value = std::fabs(EvaluateExpression(text).value_or(0.0));
    // Converted before rounding, so the 3 decimals apply to millimetres: 0.33 inch becomes 8.382.
    if (inchDisplay) value *= 25.4;
    return RoundHalfEven(value, 3);
}

std::string ShownLength(float millimetres, bool inchDisplay) {
    const double mm = static_cast<double>(millimetres);
    // Rounding also removes the noise of the stored float: 12.7 is held as about 12.6999998 and
    // shows as 12.7, or as 0.5 in inches.
    const double shown = inchDisplay ? RoundHalfEven(mm / 25.4, 4) : RoundHalfEven(mm, 3);
    return WithLeadingZero(FormatDecimal(shown, -1));
}

std::string ShownAngle(float degrees) { return WithLeadingZero(FormatDecimal(degrees, -1)); }

// Edit mode takes its values from the record, Add mode from the window's state. The stations come
// after the record because preselection compares the two, and the angles come last because they
// depend on the selected stations.
Result<ToolEditorLoad> LoadToolEditor(const ToolEditorShape& shape, const Suite& suite,
                                      const ToolLibraryState& state) {
    ToolEditorLoad load;
    load.EditMode = state.EditRecord >= 1;
    load.DimTexts.assign(shape.Boxes.size(), std::string());
    if (load.EditMode) {
        const std::string path = suite.Material.ToolBase + shape.Letter;
        const auto records = LoadToolFile(path);
        if (!records) return records.Failure();
        load.EditRecord = state.EditRecord;
        // The tool the list showed, wherever another program's step has moved it since.
        if (state.EditTool.RecordNumber > 0) {
            const auto found = FindChosenTools(path, *records, {state.EditTool}, "Changed");
            if (!found) return found.Failure();
            // One tool was asked for, so the first result is its present record number, which may
            // differ from the number the list showed.
            load.EditRecord = *found->begin();
        }
        const auto n = static_cast<std::size_t>(load.EditRecord);
        // A record beyond the end reads as zeros and blanks.
        load.ToolRec = n <= records->size() ? (*records)[n - 1] : DecodeToolRecord(std::string_view());
        load.Caption = shape.EditCaption;
        if (shape.SpecialTool) load.SpecialToolName = TrimBlanks(load.ToolRec.ShapeName);
        for (std::size_t b = 0; b < shape.Boxes.size() && !shape.SpecialTool; ++b) {
            const DimensionBox& box = shape.Boxes[b];
            const float stored = load.ToolRec.Dims[static_cast<std::size_t>(box.ShownField - 1)];
            load.DimTexts[b] = ShownLength(box.ShownWithoutSign ? std::fabs(stored) : stored, suite.InchDisplay);
            // The key width's sign is where the keyway keeps "Rounded :".
            if (box.ShownWithoutSign && shape.KeyRound) load.KeyRound = stored < 0;
        }
        load.SettingsIndex = load.ToolRec.SettingsIndex;
    } else {
        load.Caption = shape.AddCaption;
        load.SettingsIndex = 1;
        if (shape.SpecialTool) load.SpecialToolName = state.SpecialToolName;
    }
    if (shape.SpecialTool) {
        // Relies on the special shape having exactly one box, which shows the name instead of a
        // size.
        load.DimTexts[0] = load.SpecialToolName;
        load.SpecialSizes = SpecialToolSizes(suite.Material.ToolBase, load.SpecialToolName);
    }

    load.Stations = ToolEditorStations(suite.Stations);
    load.Selected.assign(load.Stations.size(), false);
    bool angleMark = false;
    for (std::size_t p = 0; p < load.Stations.size(); ++p) {
        const StationType& type = TypeOf(suite.Stations, load.Stations[p]);
        if (load.EditMode) {
            for (const StationPair& s : load.ToolRec.Stations) {
                // Stations are matched by type number, not by list position; a station of the
                // record that the machine's list lacks is simply not selected.
                if (s.TypeNumber != type.Number) continue;
                load.Selected[p] = true;
                if (shape.HasAngles && !IsIndexStation(type.TypeClass)) angleMark = true;
            }
        } else if (!shape.SpecialTool && p < state.StnLidx.size() && state.StnLidx[p]) {
            // StnLidx goes by list position, as BuildEditedTool filled it.
            load.Selected[p] = true;
        }
    }
    // A sole station needs no choice. The exception is editing a shape with angles, where the
    // selection stays as the record has it.
    if (load.Stations.size() == 1 && (!shape.HasAngles || !load.EditMode)) load.Selected[0] = true;

    if (shape.HasAngles) {
        if (!load.EditMode) {
            // The flag starts out true, so Add mode clears it first and sets it again only for a
            // selected station outside the index classes.
            load.AngFrameEnabled = false;
            for (std::size_t p = 0; p < load.Stations.size(); ++p)
                if (load.Selected[p] && !IsIndexStation(TypeOf(suite.Stations, load.Stations[p]).TypeClass))
                    load.AngFrameEnabled = true;
        } else if (angleMark) {
            load.AngFrameEnabled = true;
            // Unused slots stay blank, and BuildEditedTool skips blank boxes, so they do not turn
            // into angles of 0.
            for (std::size_t j = 0; j < 6; ++j)
                if (load.ToolRec.Angles[j] != kNoAngle) load.AngleTexts[j] = ShownAngle(load.ToolRec.Angles[j]);
        }
    }
    load.ParamPanelVisible = suite.PostParameterSwitch;
    return load;
}

AngleFrameState StationRuleForAngles(const ToolEditorShape& shape, const std::vector<StationListEntry>& entries,
                                     const std::vector<bool>& selected, const StationState& stations,
                                     const std::array<std::string, 6>& angleTexts) {
    AngleFrameState frame;
    // Both lengths are checked, so a selection shorter than the list counts the remaining entries
    // as not selected.
    for (std::size_t p = 0; p < entries.size() && p < selected.size(); ++p) {
        const std::int16_t c = TypeOf(stations, entries[p]).TypeClass;
        if (selected[p] && c >= 10 && c <= 19) frame.Enabled = true;
    }
    if (!frame.Enabled) return frame;  // every box emptied
    frame.AngleTexts = angleTexts;
    // Only the first box decides. With defaults 0 and 45, an empty first box fills boxes 1 and 2,
    // even over a typed second angle, and leaves boxes 3 to 6 as they were.
    if (TrimBlanks(angleTexts[0]).empty())
        for (std::size_t j = 0; j < shape.DefaultAngles.size() && j < 6; ++j) frame.AngleTexts[j] = shape.DefaultAngles[j];
    return frame;
}

// Checks run in a fixed order: name or dimensions, then stations. A refusal at the first step
// leaves stnLidx unchanged; the refusal for no station comes after it has been updated. Tool is
// set only at the end, so a refused verdict carries no record.
ToolEditorVerdict BuildEditedTool(const ToolEditorShape& shape, const ToolEditorInput& input,
                                  const std::vector<StationListEntry>& entries, const StationState& stations,
                                  bool inchDisplay, std::array<bool, kStationListLimit>& stnLidx) {
    ToolEditorVerdict verdict;
    ToolRecord tool;
    // Gives the station and angle slots that are not filled below a defined content.
    ClearToolShapeRecord(tool);

    if (shape.SpecialTool) {
        // The name, which the drawing package gave the tool, is the tool's description in the
        // drawings and in the comments of the programs made from them.
        if (!IsNcText(input.SpecialToolName)) {
            verdict.Refusal = NcTextRefusal("Invalid Tool Name !");
            return verdict;
        }
        // Nothing typed: the sizes come from the tool's drawing.
        tool.Dims[0] = static_cast<float>(RoundHalfEven(input.SpecialSizes[0], 2));
        tool.Dims[1] = static_cast<float>(RoundHalfEven(input.SpecialSizes[1], 2));
    } else {
        TypedSizes sizes;
        // One size is stored per box even when a text is missing, because TypedSizes reads with
        // at(), which throws beyond the end.
        for (std::size_t b = 0; b < shape.Boxes.size(); ++b)
            sizes.Sizes.push_back(
                ReadTypedSize(b < input.DimTexts.size() ? input.DimTexts[b] : std::string(), inchDisplay));
        sizes.KeyRound = shape.KeyRound && input.KeyRound;
        // Computed before the test because HasToolSize judges the finished record. A radiused
        // square of width 20 and radius 2 gives 20, 20, 0, 2 and passes; radius 10 is refused, as
        // twice 10 is not below 20.
        const std::array<double, 4> dims = shape.Dims(sizes);
        for (std::size_t i = 0; i < 4; ++i) tool.Dims[i] = static_cast<float>(dims[i]);
        // A first size that a shape file does not keep would vanish at the next rebuild.
        if (!shape.DimensionsValid(sizes) || !HasToolSize(tool)) {
            verdict.Refusal = shape.DimensionMessage;
            return verdict;
        }
    }

    // The special-tool editor leaves the other editors' remembered selection alone.
    std::array<bool, kStationListLimit> scratch{};
    std::array<bool, kStationListLimit>& remembered = shape.SpecialTool ? scratch : stnLidx;
    int k = 0;
    bool angleMark = false;
    for (std::size_t p = 0; p < entries.size() && p < remembered.size(); ++p) {
        const bool chosen = p < input.Selected.size() && input.Selected[p];
        // Set before the stop at six stations, so the sixth is remembered too. Entries after it
        // are not reached and keep their earlier flags.
        remembered[p] = chosen;
        if (chosen) {
            const StationType& type = TypeOf(stations, entries[p]);
            tool.Stations[static_cast<std::size_t>(k++)] = {type.Number, type.TypeClass};
            // Classes 20 to 29 count here although StationRuleForAngles enables the frame only for
            // 10 to 19. With only such stations selected the boxes arrive empty, and the tool gets
            // the single angle 0.
            if (shape.HasAngles && type.TypeClass >= 10 && type.TypeClass <= 29) angleMark = true;
        }
        if (k == 6) break;
    }
    if (k == 0) {
        verdict.Refusal = "Station Type Must Be Selected !";
        return verdict;
    }

    if (!shape.HasAngles) {
        tool.Angles[0] = 0.0f;
    } else if (angleMark) {
        std::vector<double> angles(1);  // SortVariants sorts from element 1
        for (const std::string& raw : input.AngleTexts) {
            const std::string text = TrimBlanks(raw);
            if (text.empty()) continue;
            // + 0.0 turns a negative zero into the zero the record stores.
            const double v = NormaliseAngle(RoundHalfEven(EvaluateExpression(text).value_or(0.0), 3)) + 0.0;
            // The search skips the placeholder in element 0; otherwise a typed 0 would match it
            // and be lost. Comparing the rounded values makes 45 and 45.0 share one slot.
            if (std::find(angles.begin() + 1, angles.end(), v) == angles.end()) angles.push_back(v);
        }
        const int n = static_cast<int>(angles.size()) - 1;
        // No angle typed still stores one angle, 0.
        if (n == 0) {
            tool.Angles[0] = 0.0f;
        } else {
            SortVariants(angles, n);
            // Elements 1 to n move to slots 0 to n - 1; six input boxes mean n cannot exceed the
            // six slots.
            for (int j = 1; j <= n; ++j) tool.Angles[static_cast<std::size_t>(j - 1)] = static_cast<float>(angles[static_cast<std::size_t>(j)]);
        }
    }

    tool.ShapeCode = std::string(1, shape.Letter);
    // Special tools carry their own name, which SpecialToolsToAdd later compares with the index;
    // other shapes carry the fixed shape name.
    tool.ShapeName = FixedName(shape.SpecialTool ? input.SpecialToolName : shape.ShapeName);
    tool.DefaultRole = 0;
    // Settings numbers start at 1, so zero or a negative input becomes 1.
    tool.SettingsIndex = std::max<std::int32_t>(input.SettingsIndex, 1);
    verdict.Tool = tool;
    return verdict;
}

// Expects the record from an accepted verdict, as nothing is checked again here. The shape decides
// the sort rule and whether the default tools are renumbered.
Result<int> SaveEditedTool(const ToolEditorShape& shape, Suite& suite, const ToolRecord& tool, const ChosenTool* edited) {
    return InsertOrReplaceTool(suite.Material.ToolBase, shape.Letter, tool, edited, shape.Insertion,
                               shape.DefaultToolsFixUp, suite.Material.DefaultTools);
}

}  // namespace tarnivex
