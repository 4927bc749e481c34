// Multipart drawings: a part call record (500) names a part drawing, and the placement records
// (510) after it set copies of that part on a grid, one tool at a time. Exploding such a drawing
// replaces those records by the placed entities, so that the later passes see one flat drawing.
// The post processor explodes its own working drawing with the same code; where its copy
// differs, the running program (Suite::Variant) decides.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "platform/status.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// Appends to `output` the copies that one placement record sets of the prepared part drawing at
// `partDrawing`, in serpentine grid order; on return rows with `reverse` set the part runs
// backwards. The part is read once and held for the placement. A "Z" placement leaves out the
// entities that one of `placedByOthers` (the tools of the call's other placements) takes, so
// that no entity is placed twice. Fails when the part cannot be read or the copies would take
// the output past its last record number.
Status PlacePartCopies(PassOutput& output, const DrawingEntity& placement, bool reverse,
                       const std::string& partDrawing,
                       const std::vector<StationRecord>& placedByOthers = {});

// True when a part entity's tool is the placement's: letter "Z" takes every tooled entity,
// otherwise letter, trimmed description, station type, dimensions and, at a fixed station,
// station angle must agree. The part tool's description is left-aligned on the way.
bool PartToolMatches(StationRecord& partTool, const StationRecord& placementTool,
                     ProgramVariant variant);

// How a program's copy of the explode pass differs, and what it hands back.
struct MultipartExplosion {
    // Splits the double rectangles of the prepared part; the program generator's own by default,
    // the post processor passes its procedure.
    std::function<Status(HitsRun& run, const std::string& partDrawing)> SplitDoubleRectangles;
    // Tools the prepared part by its library tooling first, when given: the post processor's
    // placements by tool name the tools that tooling gives (the modify pass named them so).
    std::function<Status(HitsRun& run, const std::string& partDrawing)> AssociativeTooling;
    // The trimmed name and the full path (without ".drw") of the last part call.
    std::string PartName;
    std::string PartPath;
};

// Explodes the multipart drawing at `drawingPath` (header Tag 500 or more; otherwise nothing is
// written). Every part is prepared as "Progpart.drw" with its side files in ProgramDirectory.
// The drawing is replaced only when its new form is complete, header last. On any failure, a
// part that is missing or whose name is refused included, "Single Part Missing or Moved!" is
// shown and the failure returned, marked as shown; the drawing is then as it was.
Status ExplodeMultiparts(HitsRun& run, const std::string& drawingPath);
Status ExplodeMultiparts(HitsRun& run, const std::string& drawingPath,
                         MultipartExplosion& explosion);

// The modify pass over the main working drawing of a multipart (header Tag 500 or more;
// otherwise nothing is written). Each part call's part is prepared as "Progpart.drw" (library
// tooling first) and its tools collected; a call with a template placement ("Z" or "U") gets
// one placement, a copy of the template, for each tool of its part that none of its placements
// names, in the order the part first uses them:
//   - just before its last "P" placement when it has one;
//   - else just after its last named placement, the cutting tool (when the part uses it) last;
//   - else at its first template placement, the cutting tool last.
// Template placements and placements with a blank tool letter are not written; every other
// placement stays where it is, unchanged. A call's placements are the placement records with its
// call number (Spare) between it and the next part call of that number; calls without a
// template, and placements of no call, are copied as they are. On a machine that punches and
// profiles, SplitCallsByTool and MoveProfilesLast follow. Each pass shows its own bar, but the
// drawing is written once, by the last pass, as the passes one after the other would have left
// it (the records past each pass's count included). On any failure (a missing part or a refused
// part name included) the multipart message is shown, the failure returned marked as shown, and
// no later pass runs; the drawing is then the complete output of the pass before the one that
// failed (as it was, when that is the modify pass).
Status ModifyMultiparts(HitsRun& run, const std::string& drawingPath);

struct ModifyOptions {
    // A call whose part drawing has the bytes and turn of a part already prepared in the pass
    // takes that preparation's outcome instead of preparing the part again. Off only in tests,
    // which compare the two.
    bool ReusePreparedParts = true;
};
Status ModifyMultiparts(HitsRun& run, const std::string& drawingPath, const ModifyOptions& options);
// Gives every placement record a copy of its part call before it, both numbered 1, 2, ... in
// drawing order, the copy carrying the placement's tool; placements of no part call are dropped.
// More than 32767 placements is a failure. MoveProfilesLast follows.
Status SplitCallsByTool(HitsRun& run, const std::string& drawingPath);
// Moves every record tooled "P" behind all others, each group in its order.
Status MoveProfilesLast(HitsRun& run, const std::string& drawingPath);

// The folder path (without ".drw") of the part that a part call's text names, below the
// machine's job folder; empty when the name is refused (not a relative path of plain names).
std::string PartPathOf(const Suite& settings, const std::string& callText);

}  // namespace tarnivex
