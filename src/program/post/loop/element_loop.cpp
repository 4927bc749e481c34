#include "program/post/loop/element_loop.h"

#include <string_view>

#include "common/angles.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"
#include "program/hits/split.h"
#include "program/hits/tool_list.h"
#include "program/job/work_files.h"
#include "program/post/emitters/cutting_stage.h"
#include "program/post/emitters/tool_sequence.h"
#include "program/post/loop/multipart_subroutines.h"
#include "program/post/paths/grid_emitters.h"
#include "program/post/paths/path_emitters.h"
#include "program/post/shapes/canned_shapes.h"
#include "program/post/shapes/shape_drawing.h"
#include "program/post/shapes/tooling_insertion.h"
#include "program/post/state/drawing_records.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

void PrepareTool(StationRecord& tool) {
    tool.Angle = NormaliseAngle(tool.Angle);
    if (tool.ShapeCode == "A") tool.AngleOffset = tool.Angle = 0;
}

void Dispatch(PostContext& c, DrawingEntity& e) {
    const bool tool = e.Tool.Defined != 0;
    switch (e.EntityCode) {
        case kCodeMove: CannedMove(c, e); break;
        case kCodeLineProfile:
        case kCodeLinearPattern:
        case kCodeProfile521:
        case kCodeProfile522:
            if (tool) CannedNibbledLine(c, e);
            break;
        case kCodeArcProfile:
            if (IsCruciformArc(e)) {
                CruciformToPunch(e, PostBinding(c.suite));
                if (e.Tool.Defined != 0) CannedPunch(c, e);
            } else if (tool) {
                CannedNibbledArc(c, e);
            }
            break;
        case kCodeArcPattern:
            if (tool) CannedNibbledArc(c, e);
            break;
        case kCodeLibraryShape:
            if (tool) PostAssociativeTooling(c, e);
            break;
        case kCodePunch:
            if (tool) CannedPunch(c, e);
            break;
        case kCodeGridPattern:
            if (tool) CannedGrid(c, e);
            break;
        case kCodeDwell: CannedDwell(c, e); break;
        case kCodePartChute: CannedPartChute(c, e); break;
        case kCodeStop:
        case 322: CannedStop(c, e); break;
        case kCodeReposition: CannedReposition(c, e); break;
        case kCodeSheetManipulation: CannedSheetManipulation(c, e); break;
        case kCodeMultipart: MultipartLayout(c, e); break;
        case kCodeMultipart2: MultipartCall(c, e); break;
        default:
            // The six shapes: by their canned shape word, or by their library tooling.
            if (!IsShape(e.EntityCode) || !tool) break;
            if (e.Tool.ShapeCode == "U")
                PostAssociativeTooling(c, e);
            else
                PostCannedShape(c, e);
            break;
    }
}

// The next record of an open work-drawing stream; false (and the stream closed) at its record
// of code 0 or when it has no record left.
bool ReadStream(bool& open, std::int32_t& record, DrawingFile& file, const std::string& path, DrawingEntity& e) {
    if (!open) return false;
    if (record == 0 || !file.IsOpen()) {
        // The emitter has written the stream anew: read it from its first record.
        if (file.IsOpen()) file.Close();
        if (!file.Open(path, DrawingFile::Mode::Read)) AbortNotRead(path, file.Failure());
    }
    ++record;
    if (record <= file.RecordsOnFile()) {
        if (!file.Read(record, e)) AbortNotRead(path, file.Failure());
    } else {
        ClearEntity(e);
    }
    if (e.EntityCode != 0) return true;
    open = false;
    file.Close();
    return false;
}

// The next record of the shape drawing, read from memory; false (and the drawing closed) at its
// record of code 0 or past its last record.
bool ReadShapeStream(PostRun& run, DrawingEntity& e) {
    if (!run.ShapeStreamOpen) return false;
    ++run.ShapeStreamRecord;
    const auto k = static_cast<std::size_t>(run.ShapeStreamRecord);
    if (k <= run.ShapeRecords.size() && run.ShapeRecords[k - 1].EntityCode != 0) {
        e = run.ShapeRecords[k - 1];
        return true;
    }
    run.ShapeStreamOpen = false;
    return false;
}

}  // namespace

namespace {

// Equal once the blanks around both are dropped (without copying the texts).
bool SameTrimmed(std::string_view a, std::string_view b) {
    auto trim = [](std::string_view t) {
        const auto first = t.find_first_not_of(' ');
        if (first == std::string_view::npos) return std::string_view{};
        return t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    return trim(a) == trim(b);
}

}  // namespace

bool ToolChanged(PostRun& run, const StationRecord& tool, bool* sameTexts) {
    if (sameTexts) *sameTexts = false;
    if (tool.Defined == 0) return false;
    const StationRecord& current = run.CurrentTool;
    // Numbers first; texts that are equal as they stand need no trimming.
    bool same = tool.Station.TypeNumber == current.Station.TypeNumber && tool.AngleOffset == current.AngleOffset;
    for (int k = 1; k <= 4; ++k) same = same && tool.Dims(k) == current.Dims(k);
    if (same && SameText(tool.ShapeCode, current.ShapeCode)) {
        if (SameText(tool.Description, current.Description)) {
            if (sameTexts) *sameTexts = true;
            return false;
        }
        same = SameTrimmed(tool.Description, current.Description);
    } else {
        same = false;
    }
    if (same) return false;
    RegisterBanks& r = run.Banks;
    run.ToolAngleSupport = IsTwentyOrMore(tool.Station.TypeClass);
    r.M[12] = -999.0f;
    if (!run.ToolAngleSupport) r.MMemory[12] = r.M[17] = r.MMemory[17] = -999.0f;
    return true;
}

void PostElement(PostContext& c, DrawingEntity& e) {
    RegisterBanks& r = c.run.Banks;
    PrepareTool(e.Tool);
    PrepareTool(e.Tool2);
    bool sameTexts = false;
    const bool changed = ToolChanged(c.run, e.Tool, &sameTexts);
    if (r.M[0] != r.MMemory[0] || changed) ReadToolSequence(c, e.Tool, sameTexts);
    // A tool the turret dialog gave no station would be posted at station 0, which the machine
    // takes for a real one.
    if (!c.run.CurrentToolInSequence && PostsWithItsTool(e)) {
        AbortPost(c.Where() + ": the tool " + ToolText(e.Tool) + " has no station: it is not in " +
                  c.run.Files.SequenceFile);
    }
    if (e.Tool.SettingsIndex > 0 && e.EntityCode < 500) CuttingStageSettings(c, e.Tool.SettingsIndex, e.Tool.ShapeCode);
    Dispatch(c, e);
}

namespace {

// The next record of a subroutine body that belongs to it, from the work drawings first, then
// from the part drawing; false when the part drawing has no further record that belongs.
// `current` is the element posted last.
bool ReadBodyElement(PostContext& c, DrawingFile& tooling, const std::string& toolingPath, const DrawingEntity& current,
                     DrawingEntity& e) {
    PostRun& run = c.run;
    MultipartPosting& m = run.Multiparts;
    DrawingEntity next;
    for (;;) {
        bool fromPart = false;
        if (ReadShapeStream(run, next)) {
            c.record = run.ShapeStreamRecord;
            c.stream = kPostShapeDrawingName;
        } else if (ReadStream(run.ToolingStreamOpen, run.ToolingStreamRecord, tooling, toolingPath, next)) {
            c.record = run.ToolingStreamRecord;
            c.stream = kPostToolingDrawingName;
        } else {
            fromPart = true;
            ++m.BodyRecord;
            c.record = m.BodyRecord;
            c.stream = kPartDrawingName;
            // Past the part drawing's last record: an empty record, which ends the body (also when
            // the header counts more records than the file holds).
            if (m.BodyRecord > m.PartDrawing.RecordsOnFile()) {
                m.LastBelonged = false;
                return false;
            }
            if (!m.PartDrawing.Read(m.BodyRecord, next)) AbortNotRead(m.PartDrawing.Path(), m.PartDrawing.Failure());
        }
        m.LastBelonged = BodyRecordBelongs(c, next, current, fromPart);
        if (m.LastBelonged) {
            CopyEntity(next, e);
            return true;
        }
        if (fromPart && m.BodyRecord >= m.BodyRecordCount) return false;
    }
}

}  // namespace

void PostElements(PostContext& c, Ui& ui, DrawingFile& drawing) {
    PostRun& run = c.run;
    const WorkFiles work(c.suite.ProgramDirectory);
    const std::string toolingPath = work.In(kPostToolingDrawingName);
    DrawingFile tooling;
    std::int32_t index = 1;  // the main drawing's record read last
    DrawingEntity e;
    DrawingRecords records(drawing);
    auto readMain = [&] {
        ++index;
        c.record = index;
        c.stream = {};
        if (index > run.DrawingRecordCount) {
            ClearEntity(e);  // past the last record: nothing to post
        } else if (!records.Read(index, e)) {
            AbortNotRead(drawing.Path(), drawing.Failure());
        }
    };
    while (index < run.DrawingRecordCount || c.post.subroutineOutput || run.ShapeStreamOpen || run.ToolingStreamOpen) {
        if (c.post.subroutineOutput) {
            if (!ReadBodyElement(c, tooling, toolingPath, e, e)) {
                EndMultipartBody(c);
                if (index + 1 > run.DrawingRecordCount) break;
                readMain();  // the streams are not looked at: the body has read them to their end
            }
        } else if (ReadShapeStream(run, e)) {
            c.record = run.ShapeStreamRecord;
            c.stream = kPostShapeDrawingName;
        } else if (ReadStream(run.ToolingStreamOpen, run.ToolingStreamRecord, tooling, toolingPath, e)) {
            c.record = run.ToolingStreamRecord;
            c.stream = kPostToolingDrawingName;
        } else {
            readMain();
        }
        if (e.EntityCode != 0 || (c.stream.empty() && index <= run.DrawingRecordCount)) PostElement(c, e);
        if (index <= run.DrawingRecordCount && run.DrawingRecordCount > 0) {
            ui.SetProgress(static_cast<int>(static_cast<double>(index) / run.DrawingRecordCount * 100.0));
        }
        ui.ProcessEvents();
    }
    SaveShapeDrawing(c);
}

}  // namespace tarnivex
