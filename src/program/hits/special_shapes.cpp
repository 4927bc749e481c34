// Associative tooling: a shape replaced by the ready-made tooling of its library size, turned
// by the shape's direction less the direction the tooling was drawn for and moved onto the
// shape's reference point.
//
// The tooling drawing is turned and moved as a working copy held in memory, read once per pass
// (the fixed-name work file the copy once went through is no longer made; a leftover of it is
// still removed).
#include "common/angles.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "program/hits/rotation.h"
#include "program/hits/shape_library.h"
#include "program/hits/split.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// Records that may carry the shape's end action: a move or a tooled profile, shape, hit or
// pattern.
bool TakesEndAction(const DrawingEntity& record) {
    if (record.EntityCode == kCodeMove) return true;
    if (record.Tool.Defined == 0) return false;
    switch (record.EntityCode) {
    case kCodeLineProfile: case kCodeArcProfile: case kCodeCircle: case kCodeSingleD:
    case kCodeDoubleD: case kCodeObround: case kCodeRadRect: case kCodeRectangle: case kCodePunch:
    case kCodeLinearPattern: case kCodeGridPattern: case kCodeArcPattern:
        return true;
    default:
        return false;
    }
}

void MoveBy(Point& p, float dx, float dy) {
    p.X = static_cast<float>(static_cast<double>(p.X) + dx);
    p.Y = static_cast<float>(static_cast<double>(p.Y) + dy);
}

}  // namespace

void SplitSpecialShape(PassOutput& output, DrawingEntity& shape) {
    HitsRun& run = output.Run;
    const Suite& suite = run.Settings;
    ShapeLibraryCache& cache = run.LibraryCache;

    std::string warning;
    const std::string drawing = cache.Find(suite, shape, kRequestOptionDrawing,
                                           suite.Material.MaterialName,
                                           suite.Material.ToolLibraryName, &warning);
    std::string indexPath;
    if (!drawing.empty())
        indexPath = cache.Find(suite, shape, kRequestToolingIndex, suite.Material.MaterialName,
                               suite.Material.ToolLibraryName, &warning);
    const float optionAngle =
        FindToolingOption(cache.Index(indexPath), shape.Tool.Station.TypeNumber).Angle;

    if (!cache.LeftoverRemoved) {
        RemoveFile(WorkFiles(suite.ProgramDirectory).In(kToolingDrawingName));
        cache.LeftoverRemoved = true;
    }

    std::string readError;
    const std::vector<DrawingEntity>* tooling =
        drawing.empty() ? nullptr : cache.ToolingDrawing(drawing, readError);
    if (!tooling) {
        if (!warning.empty()) output.Warn("left untooled: " + warning);
        if (!readError.empty()) output.Warn("left untooled: " + readError);
        ClearStationRecord(shape.Tool);
        ClearStationRecord(shape.Tool2);
        AppendOutputRecord(output, shape);
        return;
    }
    std::vector<DrawingEntity> records = *tooling;
    const auto n = static_cast<std::int32_t>(records.size());  // records 1 .. n
    auto at = [&records](std::int32_t i) -> DrawingEntity& { return records[static_cast<std::size_t>(i - 1)]; };

    const float cx = shape.Points(4).X;
    const float cy = shape.Points(4).Y;
    double rotation = 0;
    const std::int16_t code = shape.EntityCode;
    if ((code >= kCodeSingleD && code <= kCodeRectangle) || code == kCodeSpecial ||
        code == kCodeLibraryShape)
        rotation = NormaliseAngle(static_cast<double>(shape.Params(10)) - optionAngle);
    if (rotation != 0)
        for (DrawingEntity& record : records)
            RotateToolingRecord(record, rotation, suite.Variant, run.Bind);
    if (n < 2) return;

    if (shape.EndAction.Action != kActionNone) {
        for (std::int32_t i = n; i >= 2; --i) {
            if (TakesEndAction(at(i))) {
                CopyEndAction(shape.EndAction, at(i).EndAction);
                BindEntity(at(i), run.Bind);
                break;
            }
        }
    }
    for (std::int32_t i = 2; i <= n; ++i) {
        DrawingEntity& record = at(i);
        if (record.EntityCode == kCodeReposition || record.EntityCode == kCodeSheetManipulation)
            continue;
        for (Point& p : record.Points) MoveBy(p, cx, cy);
        for (Point& p : record.Extent1) MoveBy(p, cx, cy);
        for (Point& p : record.Extent2) MoveBy(p, cx, cy);
        BindEntity(record, run.Bind);
        AppendOutputRecord(output, record);
    }
}

}  // namespace tarnivex
