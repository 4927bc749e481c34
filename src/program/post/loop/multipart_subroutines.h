// Multipart drawings posted as subroutines: a layout record (500) names a part and its placement
// grid, the call record (510) after it places the part. The first time a part is met its drawing
// is prepared and, on a punching machine, posted as the body of its subroutine; every later
// placement is a call of that subroutine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/entity.h"

namespace tarnivex {

struct PostContext;

// The layout record: the layout registers, the part's key looked up (or added) in the part
// table, "MULTIPART_LAYOUT".
void MultipartLayout(PostContext& c, const DrawingEntity& layout);
// The call record: a known part is called; a new one is prepared and, on a punching machine,
// its body begins ("MULTIPART_START").
void MultipartCall(PostContext& c, const DrawingEntity& call);

// Whether a record read while a body is written belongs to it. `current` is the element posted
// last; `fromPart` says the record is the part drawing's (not a work drawing's).
bool BodyRecordBelongs(PostContext& c, const DrawingEntity& record, const DrawingEntity& current, bool fromPart);

// The end of a body: "MULTIPART_END", the subroutine file's call line, the call words.
void EndMultipartBody(PostContext& c);

// Prepares the part of the layout record as "Progpart.drw" in the program directory and sets
// the layout registers and the part's first position; `file` receives its path. A part name that
// leaves the machine's drawing root, or a part drawing that is missing, stops the run.
void MultipartPartPass(PostContext& c, DrawingEntity& layout, std::string& file);

// The placement angle as the part key writes it: its shortest decimal form.
std::string ShortestDecimal(float value);

}  // namespace tarnivex
