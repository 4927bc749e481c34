// The element loop of the first pass: the elements of the working drawing in order, each
// after the records of the work drawings that an emitter has filled for it ("Shape.drw",
// then "AssTool.drw"); every element gets its tools prepared and goes to the emitter of its
// entity code.
#pragma once

#include "drawing/drawing_file.h"
#include "program/post/emitters/emitters.h"

namespace tarnivex {

class Ui;

// Posts every element of the open working drawing, with the progress bar and pending events
// after each one.
void PostElements(PostContext& c, Ui& ui, DrawingFile& drawing);

// One element: tool preparation, the tool change when the tool changed, then its emitter.
// The context's record names the element in messages.
void PostElement(PostContext& c, DrawingEntity& e);

// True when the element's tool differs from the current tool; a change resets the remembered
// tool angles. The current tool itself is left to the tool-sequence step. `sameTexts`, when
// given: set when the tool's letter and description were found equal, byte for byte, to the
// current tool's.
bool ToolChanged(PostRun& run, const StationRecord& tool, bool* sameTexts = nullptr);

}  // namespace tarnivex
