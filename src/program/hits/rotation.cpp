/*
 * Applies one angle to each record of a drawing held in memory, then swaps the rewritten file in
 * as a whole. RotateDrawing and RotatePartDrawing both go through RewriteTurned and differ only in
 * the function they hand it for a single record. That function turns the points first, then the
 * direction angle, then settles what becomes of the tool, and binds the record last, so the
 * binding works on the turned values. Part records also consult the shape library, which is why
 * their path needs the suite and a warning list.
 */
#include "program/hits/rotation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "common/angles.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "platform/atomic_file.h"
#include "program/hits/shape_library.h"

namespace tarnivex {

namespace {

// The turns that map a tool's outline onto itself, by its letter; null for letters that have
// no such set ("A", "U", "P" and letters not in the table).
const std::initializer_list<float>* SymmetrySet(const std::string& letter) {
    // Callers look up the absolute angle without reducing it to one turn, so 0 and 360 are both
    // listed.
    static const std::initializer_list<float> quarter{0, 90, 180, 270, 360};
    static const std::initializer_list<float> half{0, 180, 360};
    static const std::initializer_list<float> whole{0, 360};
    if (letter.size() != 1) return nullptr;
    switch (letter[0]) {
    case 'B': case 'C': case 'M': return &quarter;
    case 'D': case 'E': case 'F': case 'H': case 'J': return &half;
    case 'G': case 'I': case 'K': case 'L': case 'S': return &whole;
    default: return nullptr;
    }
}

// The comparison is exact: 90 matches, 90.001 does not. The whole numbers in the lists are held
// exactly as floats, so widening them to double loses nothing.
bool IsOneOf(double value, std::initializer_list<float> values) {
    return std::any_of(values.begin(), values.end(), [value](float v) { return value == v; });
}

bool IsProfileOrShape(std::int16_t code) {
    return code == kCodeLineProfile || code == kCodeArcProfile || IsShape(code);
}

// The records whose angle turns with the drawing: the six shapes, moves, profiles and patterns,
// and in a part drawing its special shapes too.
bool TurnsItsAngle(std::int16_t code, bool specialShapesToo) {
    // Special shapes are the one family on which the two callers differ: tooling records pass
    // false, part records pass true.
    if (IsShape(code)) return true;
    if (FamilyOf(code) == EntityFamily::Special) return specialShapesToo;
    switch (code) {
    case kCodeMove:
    case kCodeLineProfile:
    case kCodeArcProfile:
    case kCodeLinearPattern:
    case kCodeGridPattern:
    case kCodeArcPattern: return true;
    default: return false;
    }
}

// The turn is worked out in double about the origin and rounded to float only when stored.
void TurnPoints(DrawingEntity& record, double angle) {
    for (Point& p : record.Points) {
        double x = p.X, y = p.Y;
        RotatePoint(0, 0, x, y, angle);
        p.X = static_cast<float>(x);
        p.Y = static_cast<float>(y);
    }
}

// Only leads of kind 1 or -1 have their angle turned; leads of other kinds keep theirs.
void TurnCuttingLeads(DrawingEntity& record, double angle) {
    for (EntityLead* lead : {&record.LeadIn, &record.LeadOut})
        if (std::abs(lead->Kind) == 1) lead->Angle = AddAngles(lead->Angle, angle);
}

// The station rule shared by both turns.
void TurnStationTool(DrawingEntity& record, double angle, const std::initializer_list<float>& set,
                     ProgramVariant variant) {
    // In a fixed station the tool cannot follow. A "D" tool turned by 180 keeps its station
    // because 180 is in the half set; turned by 90 it loses it, while a "B" tool keeps it at 90.
    // Moves and patterns keep their station whatever the angle, since only profiles and shapes are
    // cleared.
    if (IsIndexableStation(record.Tool.Station.TypeClass, variant))
        record.Tool.Angle = AddAngles(record.Tool.Angle, angle);
    else if (!IsOneOf(std::fabs(angle), set) && IsProfileOrShape(record.EntityCode))
        ClearStationRecord(record.Tool);
}

// Reads every record on the file, lets `turn` change records 1 .. RecordCount and writes the
// file anew through a replacement.
Status RewriteTurned(const std::string& path, const std::function<void(DrawingEntity&)>& turn) {
    DrawingFile in;
    DrawingHeader header;
    if (!in.Open(path, DrawingFile::Mode::Read) || !in.ReadHeader(header)) return in.Failure();
    // The whole file is held in memory, record n at index n - 1, so the source can be closed
    // before its replacement is written.
    std::vector<DrawingEntity> records(static_cast<std::size_t>(in.RecordsOnFile()));
    for (std::int32_t n = 1; n <= in.RecordsOnFile(); ++n) {
        if (!in.Read(n, records[static_cast<std::size_t>(n - 1)])) return in.Failure();
    }
    in.Close();
    // Record 1 is turned even when the header counts fewer than one record; the second test in the
    // loop guards against a count larger than the file.
    const std::int32_t last = std::max<std::int32_t>(header.RecordCount, 1);
    for (std::int32_t n = 1; n <= last && n <= static_cast<std::int32_t>(records.size()); ++n)
        turn(records[static_cast<std::size_t>(n - 1)]);

    AtomicFile replacement;
    DrawingFile out;
    if (!replacement.Open(path, Durability::WorkFile)) return replacement.Failure();
    if (!out.Open(replacement)) return out.Failure();
    // All records go back, including those past the header's count that were not turned, so the
    // file keeps its length and numbering.
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!out.Write(static_cast<std::int32_t>(k + 1), records[k])) return out.Failure();
    }
    // Closing is checked before the commit, so a failure that shows up only on closing still stops
    // the replacement.
    if (!out.Close()) return out.Failure();
    if (!replacement.Commit()) return replacement.Failure();
    return Status::Success();
}

}  // namespace

bool IsIndexableStation(std::int16_t typeClass, ProgramVariant variant) {
    return variant == ProgramVariant::Brevlon ? typeClass >= 20 : IsStation20To99(typeClass);
}

// Only the base is normalised; the angle is compared as given. Base 45 with step 90 tries 45, 135,
// 225, 315 and 405 upwards, then -45 downwards. The sums build up in float, so a match must be
// exact to the bit.
bool IsAngleInSeries(float angle, float base, float step) {
    base = NormaliseAngle(base);
    step = std::fabs(step);
    // A step of 0 means one direction only, so it becomes a full turn. Steps under 0.1 are raised
    // to it, which keeps both loops short and sure to end.
    if (step == 0.0f) step = 360.0f;
    if (step < 0.1f) step = 0.1f;
    bool found = base == angle;
    for (float v = base; v < 360.0f && !found;) {
        v = v + step;
        found = v == angle;
    }
    for (float v = base; v >= 0.0f && !found;) {
        v = v - step;
        found = v == angle;
    }
    return found;
}

void RotateToolingRecord(DrawingEntity& record, double angle, ProgramVariant variant,
                         const BindContext& context) {
    TurnPoints(record, angle);
    if (TurnsItsAngle(record.EntityCode, false))
        AngleOf(record) = AddAngles(AngleOf(record), angle);
    // "P" tooling has no outline to match, so its cutting leads turn instead. Letters without a
    // symmetry set, "U" among them, leave the tool as it is here.
    if (record.Tool.Defined != 0) {
        if (record.Tool.ShapeCode == "P")
            TurnCuttingLeads(record, angle);
        else if (const auto* set = SymmetrySet(record.Tool.ShapeCode))
            TurnStationTool(record, angle, *set, variant);
    }
    BindEntity(record, context);
}

Status RotateDrawing(const std::string& drawingFile, double angle, ProgramVariant variant,
                     const BindContext& context) {
    return RewriteTurned(drawingFile, [&](DrawingEntity& record) {
        RotateToolingRecord(record, angle, variant, context);
    });
}

void RotatePartRecord(const Suite& suite, DrawingEntity& record, double angle,
                      const BindContext& context, WarningList& warnings) {
    TurnPoints(record, angle);
    if (TurnsItsAngle(record.EntityCode, true))
        AngleOf(record) = AddAngles(AngleOf(record), angle);
    if (record.Tool.Defined != 0) {
        if (record.Tool.ShapeCode == "U") {
            std::string warning;
            const std::string index =
                FindLibraryShape(suite, record, kRequestToolingIndex, suite.Material.MaterialName,
                                 suite.Material.ToolLibraryName, &warning);
            if (!warning.empty()) warnings.push_back(warning);
            const ToolingOption option =
                FindToolingOption(ReadToolingIndex(index), record.Tool.Station.TypeNumber);
            // The record's angle has already been turned above, so the option is judged by the
            // final direction. With option angle 0 and step 90, a shape at 0 turned by 90 passes;
            // turned by 45 it does not.
            const bool allowed = IsAngleInSeries(AngleOf(record), option.Angle, option.AngleStep);
            if (suite.Punching && !allowed) {
                // The option does not allow the new direction, but the tool still stays if the
                // turn maps the shape onto itself. Entity codes not named in the switch keep their
                // tool.
                const double turn = std::fabs(angle);
                bool keep = true;
                switch (record.EntityCode) {
                case kCodeSingleD: keep = IsOneOf(turn, {0, 360, 720}); break;
                case kCodeDoubleD:
                case kCodeObround: keep = IsOneOf(turn, {0, 180, 360, 540, 720}); break;
                case kCodeRadRect:
                case kCodeRectangle:
                    // A square turns by any quarter; a rad-rect keeps its sizes where a
                    // rectangle does.
                    keep = RectangleFields(record).Length() == RectangleFields(record).Width()
                               ? IsOneOf(turn, {0, 90, 180, 270, 360, 450, 540, 630, 720})
                               : IsOneOf(turn, {0, 180, 360, 540, 720});
                    break;
                case kCodeSpecial:
                case kCodeLibraryShape: keep = false; break;
                default: break;
                }
                // Both tools lose their stations together, as the refusal concerns the shape as a
                // whole.
                if (!keep) {
                    ClearStationRecord(record.Tool);
                    ClearStationRecord(record.Tool2);
                }
            }
        } else if (record.Tool.ShapeCode == "P") {
            TurnCuttingLeads(record, angle);
        } else if (const auto* set = SymmetrySet(record.Tool.ShapeCode)) {
            TurnStationTool(record, angle, *set, suite.Variant);
        }
    }
    BindEntity(record, context);
}

Status RotatePartDrawing(const Suite& suite, const std::string& path, double angle,
                         const BindContext& context, WarningList& warnings) {
    return RewriteTurned(path, [&](DrawingEntity& record) {
        RotatePartRecord(suite, record, angle, context, warnings);
    });
}

}  // namespace tarnivex
