/*
 * Turns the drawing that the reverse processor wrote into one with the user's sheet, clamps,
 * material and tools. CompleteDrawing is the entry: it takes the drawing's name from the request
 * file, fills the header from the suite and the box texts, then copies the records one by one,
 * with HandlingOf deciding what happens to the tool and side of each. Tool references are resolved
 * against the state's StationTable, so the tools must be chosen before the call. The copy is
 * committed before the work files are removed, so a failure on the way leaves the input for
 * another try.
 */
#include "reverse/completion.h"

#include <algorithm>

#include "common/angles.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/job/reverse_files.h"
#include "tooling/expression.h"

namespace tarnivex::reverse {
namespace {

// What happens to a record on its way into the new drawing: Tooled takes its tool from the station
// table, SidedAndTooled does so too and may have its Side negated, Untooled gets its tool record
// cleared, and Drop is not written at all.
enum class Handling { Drop, Tooled, SidedAndTooled, Untooled };

// Shapes are tested first, so the switch sees only the other codes. A code that is not listed
// falls to Drop, so a new entity kind vanishes from completed drawings until it gets a case here.
Handling HandlingOf(std::int16_t code) {
    if (IsShape(code)) return Handling::Tooled;
    switch (code) {
        case kCodePunch: case kCodeGridPattern: case kCodeArcProfile: case kCodeArcPattern:
            return Handling::Tooled;
        case kCodeLineProfile: case kCodeLinearPattern:
            return Handling::SidedAndTooled;
        case kCodeMove: case kCodeDwell: case kCodePartChute: case kCodeStop: case kCodeReposition:
        case kCodeSheetManipulation:
            return Handling::Untooled;
        default:
            return Handling::Drop;
    }
}

// The entity takes the tool chosen for its tool reference; a reference without a chosen tool,
// or outside the table, leaves it without a tool. Only an indexed station keeps the
// processor's index angle.
void ApplyTool(const ReverseState& state, StationRecord& tool) {
    const std::int16_t k = tool.Station.TypeNumber;
    if (k < 0 || k >= static_cast<std::int16_t>(kStationTableSize) ||
        state.StationTable[static_cast<std::size_t>(k)].Defined == 0) {
        ClearStationRecord(tool);
        return;
    }
    // Read before the copy below overwrites the record that holds it.
    const float angle = tool.Angle;
    CopyStationRecord(state.StationTable[static_cast<std::size_t>(k)], tool);
    // The class tested is that of the record after the copy. With any other class the angle
    // becomes 0, so the angle from the table does not survive either way.
    tool.Angle = IsStation20To99(tool.Station.TypeClass) ? angle : 0.0f;
}

// On an inch display a text of 48 gives 48 * 25.4 = 1219.2, so the limits in ReadSheetAndClamps
// always work on millimetres.
double BoxValue(const Suite& suite, const std::string& text) {
    const double value = EvaluateExpression(text, ExpressionGrammar::WithoutFunctions).value_or(0.0);
    return suite.InchDisplay ? value * 25.4 : value;
}

// Line 1 of the request up to its first comma, trimmed, plus ".drw".
Result<std::string> DrawingName(const std::string& request) {
    const std::string found = ResolveExisting(request);
    const auto lines = ReadTextLines(found.empty() ? request : found);
    if (!lines) return lines.Failure();
    const std::string first = lines->empty() ? std::string() : (*lines)[0];
    // Without a comma, find returns npos and the whole line is taken. A line "PART7 ,2" gives
    // "PART7.drw". No directory is put in front, so a path has to stand in the line itself.
    const std::string stem = TrimBlanks(first.substr(0, first.find(',')));
    if (stem.empty()) return Status::Failure(request, "names no drawing");
    return stem + ".drw";
}

// The names are appended to the directory as it stands, so it must end in a separator.
void RemoveWorkFiles(const std::string& directory) {
    for (const char* name : {"Reverse.rnd", "Reverse.pth", "Reverse.sht", "Reverse.trt"}) {
        if (FileExists(directory + name)) RemoveFile(directory + name);
    }
    // Work files of the name an older completion built its drawing under.
    for (const DirEntry& entry : ListDirectory(directory)) {
        if (entry.isDirectory) continue;
        // Compared in upper case and without the extension, so neither the case nor the kind of
        // the file matters.
        if (ToUpper(StripExtension(entry.name)) == "RVRSMAIN") RemoveFile(directory + entry.name);
    }
}

}  // namespace

SheetAndClamps ReadSheetAndClamps(const Suite& suite, const std::array<std::string, 5>& sheetTexts) {
    SheetAndClamps s;
    s.SheetX = BoxValue(suite, sheetTexts[1]);
    s.SheetY = BoxValue(suite, sheetTexts[2]);
    s.FirstClamp = BoxValue(suite, sheetTexts[3]);
    s.SecondClamp = BoxValue(suite, sheetTexts[4]);
    // The limit applies after the conversion: 0.3 on an inch display is 7.62 and gives way to the
    // machine's size, while 0.5 is 12.7 and stays.
    if (s.SheetX <= 10) s.SheetX = suite.SpecValue[7];
    if (s.SheetY <= 10) s.SheetY = suite.SpecValue[8];
    const ClampRange& first = suite.ClampPositions[1];
    // The second clamp is held to the range of the last clamp. The count is forced into 1 to 4
    // before it serves as an index: 0 uses entry 1, 3 uses entry 3.
    const ClampRange& last = suite.ClampPositions[static_cast<std::size_t>(std::clamp<int>(suite.ClampCount, 1, 4))];
    // The tests against 0 matter where a range itself reaches down to 0, because 0 is the value
    // for clamps that are not set.
    const bool valid = s.FirstClamp >= first.MinPosition && s.FirstClamp <= first.MaxPosition &&
                       s.SecondClamp >= last.MinPosition && s.SecondClamp <= last.MaxPosition &&
                       s.FirstClamp > 0 && s.SecondClamp > 0;
    if (!valid) s.FirstClamp = s.SecondClamp = 0;
    return s;
}

Status CompleteDrawing(const Suite& suite, const ReverseState& state, const std::array<std::string, 5>& sheetTexts) {
    const std::string& directory = suite.ProgramDirectory;
    const auto name = DrawingName(directory + std::string(kReversePathsName));
    if (!name) return name.Failure();

    DrawingFile in;
    if (!in.Open(*name, DrawingFile::Mode::Read)) return in.Failure();
    DrawingHeader header;
    if (!in.ReadHeader(header)) return in.Failure();

    const SheetAndClamps sheet = ReadSheetAndClamps(suite, sheetTexts);
    header.Text = suite.Material.MaterialName;
    // Pads a short name with blanks to the fixed width of the field and cuts a longer one.
    header.Text.resize(DrawingEntity::kTextWidth, ' ');
    const HeaderFields fields(header);
    fields.SheetX() = static_cast<float>(sheet.SheetX);
    fields.SheetY() = static_cast<float>(sheet.SheetY);
    fields.Thickness() = suite.Material.MaterialThickness;
    fields.NibbleIncrement() = suite.Material.DefaultNibbleIncrement;
    fields.Clamp(1) = static_cast<float>(sheet.FirstClamp);
    fields.Clamp(2) = static_cast<float>(sheet.SecondClamp);
    // A header below the current form with EndsInside 0 and Side 1 is first brought to EndsInside
    // 1 and Side 0, because the comparison below looks at EndsInside alone.
    if (header.Tag < kHeaderCurrentForm && header.EndsInside == 0 && header.Side == 1) {
        header.EndsInside = 1;
        header.Side = 0;
    }
    // Decided before EndsInside is overwritten. With EndsInside 1 and a DirectionOption of 0, the
    // header changes to 0 and a line profile with Side 1 is written with Side -1.
    const bool negate = header.EndsInside != suite.DirectionOption;
    if (negate) header.EndsInside = suite.DirectionOption;

    // The new drawing goes beside the old one and replaces it only when whole.
    AtomicFile replacement;
    if (!replacement.Open(in.Path(), Durability::Synced)) return replacement.Failure();
    DrawingFile out;
    if (!out.Open(replacement)) return out.Failure();
    std::int32_t counter = 1;
    // Takes record 1 for the header, so the entities start at 2. Its record count is known only
    // after the loop.
    if (!out.Write(1, header)) return out.Failure();
    DrawingEntity entity;
    for (std::int32_t r = 2; r <= in.LastRecord(); ++r) {
        if (!in.Read(r, entity)) return in.Failure();
        const Handling handling = HandlingOf(entity.EntityCode);
        // The counter stays put for a dropped record, so the output has no gaps: a header and four
        // entities, one of them dropped, end with a RecordCount of 4.
        if (handling == Handling::Drop) continue;
        if (handling == Handling::SidedAndTooled && negate) entity.Side = static_cast<std::int16_t>(-entity.Side);
        if (handling == Handling::Untooled) {
            ClearStationRecord(entity.Tool);
        } else {
            ApplyTool(state, entity.Tool);
        }
        if (!out.Write(++counter, entity)) return out.Failure();
    }
    header.RecordCount = counter;
    if (!out.Write(1, header)) return out.Failure();
    if (!out.Close()) return out.Failure();
    // Both drawings are closed before the commit, which puts the new file in the place of the one
    // read here.
    in.Close();
    if (!replacement.Commit()) return replacement.Failure();

    // Comes last because the request file is among them, and another try after a failure has to
    // read it again.
    RemoveWorkFiles(directory);
    return Status::Success();
}

}  // namespace tarnivex::reverse
