// The shape drawing: the decomposition of one element into plain elements (leads, profiles,
// hits), which the element loop posts in the element's place. Writers go through the pass
// output of the tool-hit frame in its memory form; the loop reads the records from memory, and
// the last decomposition of the run is left in "Shape.drw" of the program directory.
#pragma once

#include <cstdint>
#include <functional>

#include "drawing/bind.h"
#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

// The post processor's binding: the machine's direction option, the nibble increment of the
// material loaded last, and the post's own form of the arithmetic.
BindContext PostBinding(const Suite& suite);

// Recreates the shape drawing with what `write` appends (records from 1, nothing of an earlier
// decomposition kept) and opens it for the loop: its records are posted before the next
// element. Warnings of the writer go to the run's warnings under the element's record.
void WriteShapeDrawing(PostContext& c, const std::function<void(PassOutput&)>& write);

// Leaves the last decomposition of the run in "Shape.drw" in the program directory, the file
// replaced whole; nothing when no element was decomposed. A file that cannot be written stops
// the run with its cause.
void SaveShapeDrawing(const PostContext& c);

// ---- the frame every writer of the shape drawing follows ----------------------------------

// A cleared record with its code and name, the shape's two tags and a copy of its tool.
DrawingEntity ShapeRecord(const DrawingEntity& shape, std::int16_t code, const char* name);

// Binds the record and appends it.
void WriteShapeRecord(PassOutput& out, DrawingEntity& record);

// The lead record of the element (lead records carry the tool and the lead mark, not the tags)
// when the lead's kind is not 0; a lead-out carries the element's end action. True when written.
bool WriteLeadRecord(PassOutput& out, int which, const DrawingEntity& element);

// The element's end action on the one record that carries it: the lead-out when one is written,
// otherwise the last record written.
void GiveEndAction(DrawingEntity& record, const DrawingEntity& shape);

// A profiled line or arc with a lead, split into its lead-in, the element without its leads and
// its lead-out. The element's end adjustments are first taken into its points. The end action
// goes on the lead-out, or on the element when there is no lead-out.
void LineToShape(PassOutput& out, DrawingEntity& element);
void ArcToShape(PassOutput& out, DrawingEntity& element);

}  // namespace tarnivex
