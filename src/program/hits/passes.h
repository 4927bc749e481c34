// The breakdown passes of program creation: whole-file passes over the working drawings that
// turn shapes and profiles into the records the post processor punches and cuts.
//
// A rewriting pass copies the drawing record by record into its pass output, handing the
// entities it acts on to a splitter and setting the clamp positions of repositions as they are
// written, then stores the new RecordCount. The pass output is an atomic file beside the
// drawing (a temporary of its own, never a shared name), so each record is written once and
// the finished output replaces the drawing whole; records of the old drawing past the new count
// are carried over. An in-place pass changes records where they stand. Either way the drawing
// is replaced only when its new form is complete: a pass that fails leaves it as it was and
// says why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "program/hits/hits_run.h"
#include "program/hits/multiparts.h"
#include "program/job/work_files.h"

namespace tarnivex {

// What a rewriting pass writes for one entity: the record unchanged (AppendOutputRecord) or
// what a splitter makes of it. The header is always copied as it is.
using RecordSelector = std::function<void(PassOutput& output, DrawingEntity& entity)>;

// Says from a record's bytes whether a pass may act on it. The records it rules out are copied
// as they were read, never decoded.
using RecordFilter = std::function<bool(const EntityView& record)>;

// Where a rewriting pass differs from the shape passes.
struct RewritingFrame {
    bool ShowProgress = true;              // false: the pass shows its own progress, or none
    bool ClampPositions = true;            // false: repositions are copied back as they are
    // Changes the header that is written when the pass completes (its RecordCount is set).
    std::function<void(DrawingHeader& header)> CompleteHeader;
    // Appends what follows the last record; it may read the drawing again by record number.
    std::function<void(PassOutput& output, DrawingFile& drawing)> AfterLastRecord;
    // Changes a record that the pass read and that stays past the new RecordCount, for a pass
    // that also changes the records it reads where they stand.
    std::function<void(DrawingEntity& entity)> ChangeCarried;
    // Null: every entity goes to the selector. Otherwise only those it lets through; the rest
    // are written unchanged (a reposition still gets its clamp positions).
    RecordFilter MayAct;
};

Status RunRewritingPass(HitsRun& run, const std::string& drawingPath,
                            const std::string& caption, const RecordSelector& select,
                            const RewritingFrame& frame = {});

// What an in-place pass does to one entity; true when it changed the record.
using RecordAction = std::function<bool(DrawingEntity& entity)>;

// The progress maximum is RecordCount + progressExtra.
// With `mayAct`, only the records it lets through are decoded and handed to `act`.
Status RunInPlacePass(HitsRun& run, const std::string& drawingPath,
                          const std::string& caption, std::int32_t progressExtra,
                          const RecordAction& act, const RecordFilter& mayAct = {});

// Shapes (151 to 156, 171, 175) and cut profiles with leads go to SplitEntity.
Status ProcessShapes(HitsRun& run, const std::string& drawingPath);
// Entities tooled "U" (below code 500) are replaced by their library tooling.
Status ProcessAssociativeTooling(HitsRun& run, const std::string& drawingPath);
// Arc profiles that stand for a cruciform hit become punches, in place.
Status ProcessCruciforms(HitsRun& run, const std::string& drawingPath);
// Line entities (120, 521, 522) recorded under another direction option get their side flags
// negated and the header records the machine's option; nothing is written when they agree.
Status RebindFile(HitsRun& run, const std::string& drawingPath);

// On a GE550 control: nibbled arcs cut at the quadrant boundaries.
Status ProcessNibbledArcs(HitsRun& run, const std::string& drawingPath);

// Brings a rectangle (156) to the one form the rectangle splitters take: a CornerCode of 1 to 4
// become -1, with the length and width signs that the mirror code stood for; re-bound then.
void NormaliseRectangle(DrawingEntity& rectangle, const BindContext& context);

// Runs every pass in program-creation order on "Progmain.drw" and "Progsplt.drw" in
// ProgramDirectory; on a machine with a GE550 control also the nibbled-arc pass, after which
// "Progsplt.drw" is copied over "Progmain.drw". A failing pass ends the run and its status is
// returned, marked as shown: unless the pass had shown its own message, its cause, a blank line
// and "Program Creation Aborted" are shown here.
Status RunBreakdownPasses(HitsRun& run);

}  // namespace tarnivex
