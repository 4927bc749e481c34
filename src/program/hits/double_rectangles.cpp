#include "program/hits/double_rectangles.h"

#include <vector>

#include "program/hits/clamp_zones.h"
#include "program/hits/passes.h"
#include "program/hits/rectangles.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

bool IsRoundTool(const StationRecord& tool) { return tool.ShapeCode == "A"; }

RectangleNibbling StrokesOf(const DrawingEntity& rectangle) {
    if (rectangle.Side > 0) return RectangleNibbling::OutsideTwoTools;
    if (IsRoundTool(rectangle.Tool) || IsRoundTool(rectangle.Tool2))
        return RectangleNibbling::InsideRoundTwoTools;
    return RectangleNibbling::InsideTwoTools;
}

}  // namespace

bool IsDoubleRectangle(const DrawingEntity& e) {
    return e.EntityCode == kCodeRectangle && e.Tool.Defined != 0 && e.Tool2.Defined != 0 &&
           e.Tool.Station.TypeClass >= 10 && e.Tool2.Station.TypeClass >= 10;
}

Status SplitDoubleRectangles(HitsRun& run, const std::string& drawingPath) {
    return SplitDoubleRectanglesTagged(run, drawingPath, DoubleRectangleTags::Tag);
}

Status SplitDoubleRectanglesTagged(HitsRun& run, const std::string& drawingPath, DoubleRectangleTags tags) {
    // The clamps follow this pass's own output, from the machine's positions.
    ClampZones zones;
    InitClampZones(zones, run.Settings);
    RewritingFrame frame;
    frame.ShowProgress = false;
    frame.ClampPositions = false;
    return RunRewritingPass(run, drawingPath, std::string(),
                            [&](PassOutput& output, DrawingEntity& e) {
        if (e.EntityCode == kCodeRectangle) NormaliseRectangle(e, output.Run.Bind);
        if (IsDoubleRectangle(e)) {
            if (tags == DoubleRectangleTags::Tag) {
                NibbleRectangleSides(output, e, StrokesOf(e), RectangleDirections::Unrounded);
                return;
            }
            std::vector<DrawingEntity> strokes;
            PassOutput made(output.Run, strokes);
            NibbleRectangleSides(made, e, StrokesOf(e), RectangleDirections::Unrounded);
            for (DrawingEntity& stroke : strokes) {
                stroke.Tag2 = e.Tag2;
                AppendOutputRecord(output, stroke);
            }
            return;
        }
        AddClampZone(zones, output.OutputRecordNumber + 1, e);
        AppendOutputRecord(output, e);
    }, frame);
}

}  // namespace tarnivex
