#include "program/hits/double_rectangles.h"

#include <cstdint>
#include <vector>

#include "drawing/drawing_file.h"
#include "program/hits/clamp_zones.h"
#include "program/hits/passes.h"
#include "program/hits/rectangles.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

bool IsRoundTool(const StationRecord& tool) { return tool.ShapeCode == "A"; }

// True when the pass would write the drawing back byte for byte: no rectangle to normalise or
// split, no reposition or sheet manipulation whose clamps it sets, a header count it keeps. A
// drawing that cannot be read is left to the pass, which says why.
bool LeftAsItIs(const std::string& drawingPath) {
    DrawingFile drawing;
    DrawingHeader header;
    if (!drawing.Open(drawingPath, DrawingFile::Mode::Read) || !drawing.ReadHeader(header) ||
        header.RecordCount < 1)
        return false;
    for (std::int32_t r = 2; r <= drawing.LastRecord(); ++r) {
        const char* bytes = drawing.ReadBytes(r);
        if (!bytes) return false;
        const std::int16_t code = EntityView(bytes).EntityCode();
        if (code == kCodeRectangle || code == kCodeReposition || code == kCodeSheetManipulation) return false;
    }
    return true;
}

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
    // The pass shows nothing: a drawing it would not change is not rewritten.
    if (LeftAsItIs(drawingPath)) return Status::Success();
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
