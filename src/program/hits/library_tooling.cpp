/*
 * Finds a shape's ready-made tooling and supplies the steps that fit a copy of it to the shape.
 * The records found are const and reached through the cache, so a caller copies them before
 * changing anything. Turning is about the origin and therefore has to come before MoveOntoShape;
 * afterwards it would swing the tooling away from the shape. Steps that start at the second record
 * leave the header alone.
 */
#include "program/hits/library_tooling.h"

#include "common/angles.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "program/job/work_files.h"
#include "program/hits/rotation.h"
#include "program/hits/split.h"

namespace tarnivex {

namespace {

void MoveBy(Point& p, float dx, float dy) {
    p.X = static_cast<float>(static_cast<double>(p.X) + dx);
    p.Y = static_cast<float>(static_cast<double>(p.Y) + dy);
}

}  // namespace

// The index is looked up only once a drawing is found, and both lookups report into the same
// Warning. A path in Drawing with null Records means the drawing could not be read, with the
// reason in ReadFailure.
LibraryTooling FindLibraryTooling(ShapeLibraryCache& cache, const Suite& suite, const DrawingEntity& shape) {
    LibraryTooling found;
    const std::string& material = suite.Material.MaterialName;
    const std::string& library = suite.Material.ToolLibraryName;
    found.Drawing = cache.Find(suite, shape, kRequestOptionDrawing, material, library, &found.Warning);
    std::string indexPath;
    if (!found.Drawing.empty())
        indexPath = cache.Find(suite, shape, kRequestToolingIndex, material, library, &found.Warning);
    found.OptionAngle = FindToolingOption(cache.Index(indexPath), shape.Tool.Station.TypeNumber).Angle;
    if (!found.Drawing.empty()) found.Records = cache.ToolingDrawing(found.Drawing, found.ReadFailure);
    return found;
}

// A shape at 90 degrees whose option was drawn for 30 needs a turn of 60.
double LibraryToolingTurn(const DrawingEntity& shape, float optionAngle) {
    const std::int16_t code = shape.EntityCode;
    // A circle has no turn of its own; the special shapes keep theirs where the shapes do.
    if ((IsShape(code) && code != kCodeCircle) || FamilyOf(code) == EntityFamily::Special)
        return NormaliseAngle(static_cast<double>(ShapeFields(shape).Angle()) - optionAngle);
    return 0;
}

void PunchLibraryCruciforms(std::vector<DrawingEntity>& records, const BindContext& bind) {
    for (std::size_t i = 1; i < records.size(); ++i)
        if (IsCruciformArc(records[i])) CruciformToPunch(records[i], bind);
}

void TurnLibraryTooling(std::vector<DrawingEntity>& records, double turn, ProgramVariant variant,
                        const BindContext& bind) {
    // Only an exact zero is skipped, which leaves the records untouched; the smallest other turn
    // goes through the rotation.
    if (turn == 0) return;
    for (DrawingEntity& record : records) RotateToolingRecord(record, turn, variant, bind);
}

bool TakesEndAction(const DrawingEntity& record) {
    // Tested before the tool, because a move qualifies without one.
    if (record.EntityCode == kCodeMove) return true;
    if (record.Tool.Defined == 0) return false;
    switch (FamilyOf(record.EntityCode)) {
    case EntityFamily::Shape:
    case EntityFamily::Arc:
    case EntityFamily::Punch:
    case EntityFamily::LinearPattern:
    case EntityFamily::GridPattern: return true;
    case EntityFamily::Line: return record.EntityCode == kCodeLineProfile;
    default: return false;
    }
}

void GiveEndActionToLastTaker(std::vector<DrawingEntity>& records, const DrawingEntity& shape,
                              const BindContext& bind) {
    if (shape.EndAction.Action == kActionNone) return;
    // Here i is a record number, one above the index, so the search runs backwards and ends at
    // record 2. With a header, a punch and an untooled line, record 3 is refused and record 2
    // takes the action. An empty list or a lone header skips the loop.
    for (std::size_t i = records.size(); i >= 2; --i) {
        DrawingEntity& record = records[i - 1];
        if (TakesEndAction(record)) {
            CopyEndAction(shape.EndAction, record.EndAction);
            // Binding follows the copy so that it works on the new end action.
            BindEntity(record, bind);
            return;
        }
    }
}

// Each call adds the centre again, so a record is moved once: with the centre at (10, 20), point
// (1, 2) becomes (11, 22).
void MoveOntoShape(DrawingEntity& record, const DrawingEntity& shape) {
    const float cx = ShapeFields(shape).Centre().X;
    const float cy = ShapeFields(shape).Centre().Y;
    for (Point& p : record.Points) MoveBy(p, cx, cy);
    for (Point& p : record.Extent1) MoveBy(p, cx, cy);
    for (Point& p : record.Extent2) MoveBy(p, cx, cy);
}

std::optional<LibraryTooling> ToolingForSplit(PassOutput& output, DrawingEntity& shape) {
    HitsRun& run = output.Run;
    const Suite& suite = run.Settings;
    ShapeLibraryCache& cache = run.LibraryCache;
    const LibraryTooling tooling = FindLibraryTooling(cache, suite, shape);
    // The tooling is worked on in memory; no working copy of an earlier run may be left behind.
    if (!cache.LeftoverRemoved) {
        RemoveFile(WorkFiles(suite.ProgramDirectory).In(kToolingDrawingName));
        cache.LeftoverRemoved = true;
    }
    // Null covers both a missing and an unreadable drawing. The tools are cleared in the caller's
    // shape itself, before it is written, so the caller has nothing more to write for it.
    if (!tooling.Records) {
        if (!tooling.Warning.empty()) output.Warn("left untooled: " + tooling.Warning);
        if (!tooling.ReadFailure) output.Warn("left untooled: " + tooling.ReadFailure.Text());
        ClearStationRecord(shape.Tool);
        ClearStationRecord(shape.Tool2);
        AppendOutputRecord(output, shape);
        return std::nullopt;
    }
    return tooling;
}

}  // namespace tarnivex
