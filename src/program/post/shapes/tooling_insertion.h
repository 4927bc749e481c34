// Library tooling in the post processor: a shape tooled "U" (or a custom shape, 175) is replaced
// by the shape library's tooling drawing for it, with its cruciform arcs made punches, turned by
// the shape's direction less the tooling option's and moved onto the shape. The preparation
// passes write the tooling into the drawing (InsertPITooling); the element loop posts it as the
// tooling stream "AssTool.drw" (PostAssociativeTooling).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

// The pass worker. Records 2 to n of the tooling take the element's Tag2 and, but repositions
// and sheet manipulations (left out), are moved onto the element; the last record that may
// carry an end action takes the element's. Without tooling the element is written with both
// tools cleared; a tooling drawing without records removes it.
void InsertPITooling(PassOutput& output, DrawingEntity& element);

// The element loop's insertion. Records 1 to n, the header too, are moved onto the element but
// repositions and sheet manipulations, which stay as they are; the last record takes the
// element's end action when it has none. The stream is written to "AssTool.drw" and opened for
// the loop from its first element (record 2); without tooling nothing is posted and "AssTool.drw" is gone. Tooling that holds a
// shape tooled "U" or a custom shape would need a second stream: the run stops, naming it.
void PostAssociativeTooling(PostContext& c, const DrawingEntity& element);

// An element that the loop posts through PostAssociativeTooling.
bool PostsLibraryTooling(const DrawingEntity& element);

// An element that the loop posts with its own tool (a profile, pattern, hit or shape).
bool PostsWithItsTool(const DrawingEntity& element);

// The first tool of records[from..] that would be posted and that `held` says the job's tool
// sequence gives no station (a punching second tool too, as the generator lists it); else null.
// Tooling that uses such a tool leaves its shape untooled: the generator could not tool it.
const StationRecord* ToolNotHeld(const std::vector<DrawingEntity>& records, std::size_t from,
                                 const std::function<bool(const StationRecord&)>& held);

}  // namespace tarnivex
