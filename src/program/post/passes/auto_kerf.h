// Auto-kerf: every chain of profile lines and arcs offset sideways by the cutter's kerf, on the
// side each element asks for, with the corners closed again: neighbours extended or trimmed to
// their meeting point, or joined by an arc round the corner. The result is a drawing of its own
// beside the input ("Progmain.krf" for the working drawing), which the post run then posts.
#pragma once

#include <cstdint>
#include <string>

#include "drawing/bind.h"
#include "drawing/entity.h"
#include "platform/status.h"

namespace tarnivex {

class Ui;
struct PostRun;
struct Suite;

// The cutter offset, in millimetres.
inline constexpr double kKerfOffset = 3.175;

// Writes the offset drawing beside `drawingPath` (its last three characters replaced by "krf"),
// replaced whole. The value is true when an arc was left without its offset (its inside radius
// would have vanished); the output is complete all the same. A missing input gives an output of
// its header alone and false, and is not created. A failure is a file that cannot be read or
// written.
Result<bool> AutoKerf(const std::string& drawingPath, const BindContext& bind);

// One profile element moved to its offset, in place: a line sideways, an arc by its radius (the
// arc's ends follow from its binding). Nothing for a side flag of 0. `error` is set for an arc
// whose radius would vanish; it keeps its old radius.
void OffsetLine(DrawingEntity& line, double offset, const BindContext& bind);
void OffsetArc(DrawingEntity& arc, double offset, bool& error, const BindContext& bind);

// Where two offset elements meet: 0 parallel (P = (-999, -999)), 1 on an extension of one of
// them, 2 where they overlap.
struct MeetingPoint {
    double X = -999;
    double Y = -999;
};
std::int16_t IntersectElements(const DrawingEntity& first, const DrawingEntity& second, MeetingPoint& p);

// Moves the start (which = 1) or the end (which = 2) of an offset line or arc to the point.
void WriteKerfLine(DrawingEntity& line, const MeetingPoint& p, int which, const BindContext& bind);
void WriteKerfArc(DrawingEntity& arc, const MeetingPoint& p, int which, const BindContext& bind);

// The arc of the offset's radius round the input corner (cx, cy), from the end of `before` to
// the start of `after`; it carries their tool.
DrawingEntity KerfCornerArc(const DrawingEntity& before, const DrawingEntity& after, double cx, double cy,
                            double radius, const BindContext& bind);

// The auto-kerf step of a post run: "Progmain.krf" made from "Progmain.drw", which it then
// replaces, and copied to "Auto-Kerf.drw" in the job directory under its lock, only while the job
// folder holds the drawing the road read (else the run stops saying so). False after path errors,
// with the kerf message shown: the run ends there and nothing reaches the job. A file that cannot
// be made stops the run with its cause.
bool RunAutoKerf(const Suite& suite, Ui& ui, PostRun& run);

}  // namespace tarnivex
