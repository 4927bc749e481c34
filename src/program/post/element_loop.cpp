/*
 * Posts the elements of a drawing in order, taking each from the main drawing or from one of two
 * work drawings. Open work streams are read to their end before the next main record, the shape
 * stream ahead of the tooling stream. PostElement prepares the tools, detects a tool change and
 * then dispatches on the entity code, stopping the run where an emitter is not available. The
 * current tool, the registers and the stream positions are shared through PostRun.
 */
#include "program/post/element_loop.h"

#include <cmath>

#include "common/angles.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"
#include "program/hits/split.h"
#include "program/job/work_files.h"
#include "program/post/post_abort.h"
#include "program/post/post_numbers.h"
#include "program/post/tool_sequence.h"

namespace tarnivex {

namespace {

// An element that needs an emitter this post processor does not have yet stops the run: a
// part is never posted with a gap in it.
[[noreturn]] void NotAvailable(const std::string& what, const DrawingEntity& e, const std::string& record) {
    AbortPost(what + " (" + TrimBlanks(e.EntityName) + ", code " + std::to_string(e.EntityCode) + ", " + record +
              ") is not available in this post processor yet");
}

void PrepareTool(StationRecord& tool) {
    tool.Angle = NormaliseAngle(tool.Angle);
    // Shape code "A" drops both angles. This runs before ToolChanged, so an offset given on such a
    // tool does not make it count as a different one.
    if (tool.ShapeCode == "A") tool.AngleOffset = tool.Angle = 0;
}

// The names serve only the message of NotAvailable. Any code not listed gets the rectangle names.
const char* ShapeEmitter(std::int16_t code, bool cut) {
    switch (code) {
        case kCodeCircle: return cut ? "ShapeDiameterCut" : "ShapeDiameterPunched";
        case kCodeSingleD: return cut ? "ShapeSingleDCut" : "ShapeSingleDPunched";
        case kCodeDoubleD: return cut ? "ShapeDoubleDCut" : "ShapeDoubleDPunched";
        case kCodeObround: return cut ? "ShapeObroundCut" : "ShapeObroundPunched";
        case kCodeRadRect: return cut ? "ShapeRadRectangleCut" : "ShapeRadRectanglePunched";
        default: return cut ? "ShapeRectangleCut" : "ShapeRectanglePunched";
    }
}

void Dispatch(PostContext& c, DrawingEntity& e, const std::string& record) {
    const bool tool = e.Tool.Defined != 0;
    switch (e.EntityCode) {
        case kCodeMove: CannedMove(c, e); break;
        case kCodeLineProfile:
        case kCodeLinearPattern:
        case kCodeProfile521:
        case kCodeProfile522:
            if (tool) NotAvailable("CannedNibbledLine", e, record);
            break;
        case kCodeArcProfile:
            // Only an arc whose Params(11) is exactly 90 or -90 is turned into a punch. The tool's
            // Defined is read again afterwards because the conversion works on the element itself,
            // and the local flag holds the value from before.
            if (e.Tool.ShapeCode == "M" && e.Side == 1 && std::fabs(e.Params(11)) == 90.0f) {
                CruciformToPunch(e, BindContext{c.suite.DirectionOption, c.suite.Material.DefaultNibbleIncrement});
                if (e.Tool.Defined != 0) CannedPunch(c, e);
            } else if (tool) {
                NotAvailable("CannedNibbledArc", e, record);
            }
            break;
        case kCodeArcPattern:
            if (tool) NotAvailable("CannedNibbledArc", e, record);
            break;
        case kCodeCircle:
        case kCodeSingleD:
        case kCodeDoubleD:
        case kCodeObround:
        case kCodeRadRect:
        case kCodeRectangle:
            if (!tool) break;
            if (e.Tool.ShapeCode == "U") NotAvailable("PostAssociativeTooling", e, record);
            // NotAvailable does not return, so control cannot fall into the next case.
            NotAvailable(ShapeEmitter(e.EntityCode, e.Tool.ShapeCode == "P"), e, record);
        case kCodeLibraryShape:
            if (tool) NotAvailable("PostAssociativeTooling", e, record);
            break;
        case kCodePunch:
            if (tool) CannedPunch(c, e);
            break;
        case kCodeGridPattern:
            if (tool) NotAvailable("CannedGrid", e, record);
            break;
        case kCodeDwell: CannedDwell(c, e); break;
        case kCodePartChute: CannedPartChute(c, e); break;
        case kCodeStop:
        case 322: CannedStop(c, e); break;
        case kCodeReposition: CannedReposition(c, e); break;
        case kCodeSheetManipulation: CannedSheetManipulation(c, e); break;
        case kCodeMultipart: NotAvailable("Multipart layout", e, record);
        case kCodeMultipart2: NotAvailable("Multipart call", e, record);
        default: break;
    }
}

// The next record of an open work-drawing stream; false (and the stream closed) at its record
// of code 0 or when it has no record left.
bool ReadStream(bool& open, std::int32_t& record, DrawingFile& file, const std::string& path, DrawingEntity& e) {
    if (!open) return false;
    // Opening the file does not reset the record number, so it must be 0 when a new stream is to
    // be read from record 1.
    if (record == 0 || !file.IsOpen()) {
        // The emitter has written the stream anew: read it from its first record.
        if (file.IsOpen()) file.Close();
        if (!file.Open(path, DrawingFile::Mode::Read)) AbortPost(file.Error());
    }
    ++record;
    if (record <= file.RecordsOnFile()) {
        if (!file.Read(record, e)) AbortPost(file.Error());
    } else {
        // The cleared entity takes the same way out as a record of code 0. A stream of three
        // records without such an end closes on the fourth call.
        ClearEntity(e);
    }
    if (e.EntityCode != 0) return true;
    open = false;
    file.Close();
    return false;
}

}  // namespace

// Compares the tool with the current one and, on a difference, resets the angle registers. An
// undefined tool is never a change. Dimensions and angle offset must match exactly, blanks around
// the description do not count, and Angle itself is not compared. The current tool is not replaced
// here.
bool ToolChanged(PostRun& run, const StationRecord& tool) {
    if (tool.Defined == 0) return false;
    const StationRecord& current = run.CurrentTool;
    bool same = tool.ShapeCode == current.ShapeCode && TrimBlanks(tool.Description) == TrimBlanks(current.Description) &&
                tool.Station.TypeNumber == current.Station.TypeNumber && tool.AngleOffset == current.AngleOffset;
    for (int k = 1; k <= 4; ++k) same = same && tool.Dims(k) == current.Dims(k);
    if (same) return false;
    RegisterBanks& r = run.Banks;
    run.ToolAngleSupport = IsTwentyOrMore(tool.Station.TypeClass);
    // With angle support only M[12] is overwritten, so it differs from its remembered value unless
    // that is -999 too. Without support, registers 12 and 17 and their remembered values are all
    // set alike and compare equal.
    r.M[12] = -999.0f;
    if (!run.ToolAngleSupport) r.MMemory[12] = r.M[17] = r.MMemory[17] = -999.0f;
    return true;
}

void PostElement(PostContext& c, DrawingEntity& e, const std::string& record) {
    RegisterBanks& r = c.run.Banks;
    PrepareTool(e.Tool);
    PrepareTool(e.Tool2);
    // Called ahead of the condition because it also resets registers; placed behind the || it
    // would be skipped whenever M[0] differs.
    const bool changed = ToolChanged(c.run, e.Tool);
    if (r.M[0] != r.MMemory[0] || changed) ReadToolSequence(c, e.Tool);
    if (e.Tool.SettingsIndex > 0 && e.EntityCode < 500) NotAvailable("Cutting-stage settings", e, record);
    Dispatch(c, e, record);
}

void PostElements(PostContext& c, Ui& ui, DrawingFile& drawing) {
    PostRun& run = c.run;
    const WorkFiles work(c.suite.ProgramDirectory);
    const std::string shapePath = work.In(kPostShapeDrawingName), toolingPath = work.In(kPostToolingDrawingName);
    DrawingFile shape, tooling;
    std::int32_t index = 1;  // the main drawing's record read last
    DrawingEntity e;
    // The index starts at 1, so the first main record posted is record 2, and a count of 5 posts
    // records 2 to 5. An open stream keeps the loop going after the last main record.
    while (index < run.DrawingRecordCount || run.ShapeStreamOpen || run.ToolingStreamOpen) {
        std::string record;
        // A stream that turns out to be at its end returns false, and the same pass moves on to
        // the next source.
        if (ReadStream(run.ShapeStreamOpen, run.ShapeStreamRecord, shape, shapePath, e)) {
            record = "record " + std::to_string(run.ShapeStreamRecord) + " of " + std::string(kPostShapeDrawingName);
        } else if (ReadStream(run.ToolingStreamOpen, run.ToolingStreamRecord, tooling, toolingPath, e)) {
            record = "record " + std::to_string(run.ToolingStreamRecord) + " of " + std::string(kPostToolingDrawingName);
        } else {
            ++index;
            record = "record " + std::to_string(index);
            // This happens when an open stream kept the loop alive but had nothing left. With a
            // count of 5, the index becomes 6 and the cleared entity is skipped below.
            if (index > run.DrawingRecordCount) {
                ClearEntity(e);  // past the last record: nothing to post
            } else if (!drawing.Read(index, e)) {
                AbortPost(drawing.Error());
            }
        }
        // A main record of code 0 still goes through PostElement, so its tool is looked at
        // although nothing is dispatched.
        if (e.EntityCode != 0 || index <= run.DrawingRecordCount) {
            // Cuts off the seven characters of "record ", so "record 12" becomes "Record 12".
            c.where = "Record " + record.substr(7);
            PostElement(c, e, record);
        }
        // Progress follows the main drawing alone: record 50 of 200 shows 25, and stream elements
        // leave the figure where it is.
        if (index <= run.DrawingRecordCount && run.DrawingRecordCount > 0) {
            ui.SetProgress(static_cast<int>(static_cast<double>(index) / run.DrawingRecordCount * 100.0));
        }
        ui.ProcessEvents();
    }
}

}  // namespace tarnivex
