#include "program/post/shapes/tooling_insertion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/limits.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "program/hits/library_tooling.h"
#include "program/hits/tool_list.h"
#include "program/job/work_files.h"
#include "program/post/shapes/shape_drawing.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {

namespace {

bool StaysPut(const DrawingEntity& record) {
    return record.EntityCode == kCodeReposition || record.EntityCode == kCodeSheetManipulation;
}

std::string NotHeldText(const std::string& drawing, const StationRecord& tool, const std::string& sequenceFile) {
    return "left untooled: its tooling " + drawing + " uses the tool " + ToolText(tool) + ", which " + sequenceFile +
           " gives no station";
}

}  // namespace

bool PostsWithItsTool(const DrawingEntity& e) {
    if (e.Tool.Defined == 0) return false;
    switch (e.EntityCode) {
        case kCodeLineProfile:
        case kCodeLinearPattern:
        case kCodeProfile521:
        case kCodeProfile522:
        case kCodeArcProfile:
        case kCodeArcPattern:
        case kCodePunch:
        case kCodeGridPattern: return true;
        default: return IsShape(e.EntityCode) && e.Tool.ShapeCode != "U";
    }
}

const StationRecord* ToolNotHeld(const std::vector<DrawingEntity>& records, std::size_t from,
                                 const std::function<bool(const StationRecord&)>& held) {
    if (!held) return nullptr;
    for (std::size_t i = from; i < records.size(); ++i) {
        const DrawingEntity& record = records[i];
        if (!PostsWithItsTool(record)) continue;
        if (!held(record.Tool)) return &record.Tool;
        if (record.Tool2.Defined != 0 && record.Tool2.Station.TypeClass > 9 && !held(record.Tool2)) return &record.Tool2;
    }
    return nullptr;
}

bool PostsLibraryTooling(const DrawingEntity& e) {
    if (e.Tool.Defined == 0) return false;
    if (e.EntityCode == kCodeLibraryShape) return true;
    return IsShape(e.EntityCode) && e.Tool.ShapeCode == "U";
}

void InsertPITooling(PassOutput& output, DrawingEntity& element) {
    HitsRun& run = output.Run;
    const Suite& suite = run.Settings;
    const auto tooling = ToolingForSplit(output, element);
    if (!tooling) return;
    // A tooling drawing has its cruciforms punched and is turned once per turn in a pass, however
    // many shapes take it so; the key's first character keeps these apart from the turned
    // drawings of the generator's splitter, whose cruciforms stay arcs.
    const double turn = LibraryToolingTurn(element, tooling->OptionAngle);
    std::string key = "\x01" + tooling->Drawing;
    key.append(reinterpret_cast<const char*>(&turn), sizeof turn);
    auto ready = run.TurnedTooling.find(key);
    if (ready == run.TurnedTooling.end()) {
        if (run.TurnedTooling.size() >= kMostTurnedToolings) run.TurnedTooling.clear();
        std::vector<DrawingEntity> drawn = *tooling->Records;
        PunchLibraryCruciforms(drawn, run.Bind);
        TurnLibraryTooling(drawn, turn, suite.Variant, run.Bind);
        ready = run.TurnedTooling.emplace(std::move(key), std::move(drawn)).first;
    }
    // The working copy keeps the storage of its texts from shape to shape.
    std::vector<DrawingEntity>& records = run.ToolingCopy;
    records.resize(ready->second.size());
    std::copy(ready->second.begin(), ready->second.end(), records.begin());
    if (records.size() < 2) return;
    if (const StationRecord* tool = ToolNotHeld(records, 1, run.ToolHeld)) {
        output.Warn(NotHeldText(tooling->Drawing, *tool, run.SequenceFile));
        ClearStationRecord(element.Tool);
        ClearStationRecord(element.Tool2);
        AppendOutputRecord(output, element);
        return;
    }
    GiveEndActionToLastTaker(records, element, run.Bind);
    for (std::size_t i = 1; i < records.size(); ++i) {
        DrawingEntity& record = records[i];
        record.Tag2 = element.Tag2;
        if (StaysPut(record)) continue;
        MoveOntoShape(record, element);
        BindEntity(record, run.Bind);
        AppendOutputRecord(output, record);
    }
}

void PostAssociativeTooling(PostContext& c, const DrawingEntity& element) {
    PostRun& run = c.run;
    const std::string stream = WorkFiles(c.suite.ProgramDirectory).In(kPostToolingDrawingName);
    const LibraryTooling tooling = FindLibraryTooling(run.ToolingLibrary, c.suite, element);
    RemoveFile(stream);  // no earlier insertion is left
    if (!tooling.Records) {
        // The message names the drawing; the line after it, the record and the cause.
        if (!tooling.ReadFailure) AbortPost("Cannot Read File : " + tooling.Drawing, tooling.ReadFailure);
        return;
    }
    std::vector<DrawingEntity> records = *tooling.Records;
    for (const DrawingEntity& record : records) {
        if (PostsLibraryTooling(record)) AbortPost("Library tooling within library tooling : " + tooling.Drawing);
    }
    const BindContext bind = PostBinding(c.suite);
    PunchLibraryCruciforms(records, bind);
    TurnLibraryTooling(records, LibraryToolingTurn(element, tooling.OptionAngle), c.suite.Variant, bind);
    const auto held = [&run](const StationRecord& tool) { return SequenceHoldsTool(run, tool); };
    if (const StationRecord* tool = ToolNotHeld(records, 0, held)) {
        run.Warnings.push_back(c.Where() + ": " + NotHeldText(tooling.Drawing, *tool, run.Files.SequenceFile));
        return;
    }
    if (records.size() > 1) {
        for (DrawingEntity& record : records) {
            if (!StaysPut(record)) MoveOntoShape(record, element);
            if (&record == &records.back() && record.EndAction.Action == kActionNone)
                CopyEndAction(element.EndAction, record.EndAction);
            if (!StaysPut(record)) BindEntity(record, bind);
        }
    }
    DrawingFile file;
    bool written = file.Open(stream, DrawingFile::Mode::Create);
    for (std::size_t i = 0; written && i < records.size(); ++i)
        written = file.Write(static_cast<std::int32_t>(i + 1), records[i]);
    if (!file.Close() || !written) AbortNotWritten(stream, file.Failure());
    // The loop reads from the first element: a drawing's header has entity code 0, which would
    // end the stream before any tooling was posted.
    run.ToolingStreamOpen = true;
    run.ToolingStreamRecord = 1;
}

}  // namespace tarnivex
