// The post run's explosion road: when the post definition does not keep multiparts as
// subroutines, every placement of the working drawing is replaced by the placed part's elements
// (the tool-hit generator's explode pass, with the post's own double-rectangle pass) and the
// exploded drawing is prepared again.
#pragma once

#include <string>

#include "common/suite.h"
#include "platform/status.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

class Ui;
struct PostRun;

// Rewrites every double rectangle of the drawing into its four nibbling strokes, which take the
// rectangle's Tag and Tag2; every rectangle's corner code is settled and repositions and sheet
// manipulations get their clamp positions afresh. The drawing is replaced only when complete.
Status SplitDoubleRect(HitsRun& run, const std::string& drawingPath);

// Explodes "Progmain.drw" and runs the passes the exploded drawing needs. A part that is missing
// or moved has been reported by the explosion: the run stops without a second message.
void ExplodeWorkingDrawing(const Suite& suite, Ui& ui, PostRun& run);

}  // namespace tarnivex
