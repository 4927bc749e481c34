/*
 * Collects the decomposition of one element in the run's memory, opens it for the element loop and
 * can save the last one to a file. WriteShapeDrawing sets up a pass output over the run's shape
 * records and hands it to a writer, which appends through the record and lead functions here. The
 * profile writers show the order to keep: end adjustments, lead-in, body, lead-out.
 * SaveShapeDrawing depends on the flag and records that WriteShapeDrawing leaves in the run.
 */
#include "program/post/shapes/shape_drawing.h"

#include <string>
#include <utility>

#include "common/tool_records.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"
#include "platform/ui.h"
#include "program/job/work_files.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {

BindContext PostBinding(const Suite& suite) {
    return BindContext{suite.DirectionOption, suite.Material.DefaultNibbleIncrement,
                       ProgramVariant::Brevlon};
}

void WriteShapeDrawing(PostContext& c, const std::function<void(PassOutput&)>& write) {
    SilentUi quiet;
    HitsRun hits(c.suite, quiet);
    // Set before the writer runs, because the record and lead functions bind with out.Run.Bind.
    hits.Bind = PostBinding(c.suite);
    CheckToolsAgainstSequence(hits, c.run);
    PostRun& run = c.run;
    // The pass output appends to this same vector, so it is emptied first; otherwise the loop
    // would post the previous element's records again.
    run.ShapeRecords.clear();
    PassOutput out(hits, run.ShapeRecords);
    out.SourceRecord = c.record;
    write(out);
    // The pass output names the record alone; the element may itself stand in a work drawing.
    run.Warnings.Append(std::move(hits.Warnings), c.stream.empty() ? "" : " of " + std::string(c.stream));
    run.ShapeDrawingWritten = true;
    run.ShapeStreamOpen = true;
    run.ShapeStreamRecord = 0;
}

// Does its work from the records in memory, so it must come after the last decomposition. A writer
// that appended nothing still sets the flag, and a file without records is then created.
void SaveShapeDrawing(const PostContext& c) {
    if (!c.run.ShapeDrawingWritten) return;
    const std::string path = WorkFiles(c.suite.ProgramDirectory).In(kPostShapeDrawingName);
    DrawingFile file;
    bool ok = file.Open(path, DrawingFile::Mode::Create);
    for (std::size_t i = 0; ok && i < c.run.ShapeRecords.size(); ++i) {
        ok = file.Write(static_cast<std::int32_t>(i) + 1, c.run.ShapeRecords[i]);
    }
    // The first failed step stops the ones after it, so Close is tried only when the open and
    // every write succeeded, and its own failure also ends the run.
    if (!ok || !file.Close()) AbortNotWritten(path, file.Failure());
}

DrawingEntity ShapeRecord(const DrawingEntity& shape, std::int16_t code, const char* name) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    e.EntityName = FixedName(name);
    e.Tag = shape.Tag;
    e.Tag2 = shape.Tag2;
    CopyStationRecord(shape.Tool, e.Tool);
    return e;
}

void WriteShapeRecord(PassOutput& out, DrawingEntity& record) {
    BindEntity(record, out.Run.Bind);
    AppendOutputRecord(out, record);
}

namespace {

// A kind that names no lead builds a record of code 0, which would end the drawing: false.
bool BuildShapeLead(PassOutput& out, int which, const DrawingEntity& element, DrawingEntity& record) {
    const EntityLead& lead = which == kLeadIn ? element.LeadIn : element.LeadOut;
    if (lead.Kind == 0) return false;
    BuildLeadRecord(which, element, record, out.Run.Bind);
    return record.EntityCode != 0;
}

}  // namespace

// The record is appended without WriteShapeRecord because BuildLeadRecord is already given the
// binding. False tells the caller that no lead stands in the drawing.
bool WriteLeadRecord(PassOutput& out, int which, const DrawingEntity& element) {
    DrawingEntity record;
    if (!BuildShapeLead(out, which, element, record)) return false;
    AppendOutputRecord(out, record);
    return true;
}

void GiveEndAction(DrawingEntity& record, const DrawingEntity& shape) { CopyEndAction(shape.EndAction, record.EndAction); }

namespace {

// Changes the caller's element: the end adjustments go into it first, so that the lead-in, the
// body and the lead-out are all built from the same adjusted points.
void ProfileToShape(PassOutput& out, DrawingEntity& element) {
    ApplyEndAdjustments(element, out.Run.Bind);
    WriteLeadRecord(out, kLeadIn, element);
    DrawingEntity body;
    CopyEntity(element, body);
    // The body is a full copy, so its leads and end action are cleared here; left in place they
    // would be carried a second time beside the separate lead records.
    ClearLead(body.LeadIn);
    ClearLead(body.LeadOut);
    ClearEndAction(body.EndAction);
    DrawingEntity leadOut;
    // Built before the body is written but appended after it: whether a lead-out exists decides if
    // the body must take the end action.
    const bool withLeadOut = BuildShapeLead(out, kLeadOut, element, leadOut);
    if (!withLeadOut) GiveEndAction(body, element);
    WriteShapeRecord(out, body);
    if (withLeadOut) AppendOutputRecord(out, leadOut);
}

}  // namespace

void LineToShape(PassOutput& out, DrawingEntity& element) { ProfileToShape(out, element); }
void ArcToShape(PassOutput& out, DrawingEntity& element) { ProfileToShape(out, element); }

}  // namespace tarnivex
