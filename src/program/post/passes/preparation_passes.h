// The post's preparation passes: whole-drawing passes that rewrite its working drawing before
// the element loop. The associative tooling pass and the shapes pass hand the elements they
// select to PostSplitEntity and copy the rest; the grid pass puts turned grids into their plain
// form in place. They run on the tool-hit frame (program/hits/passes.h): the new drawing replaces
// the old one whole or not at all, records past the new RecordCount are carried, and the
// repositions keep the clamp positions they have.
#pragma once

#include <string>

#include "common/suite.h"
#include "platform/status.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

class Ui;
struct PostRun;

// Library-tooled elements (tool letter "U", below code 500) and the special shapes 171 to 175.
Status AssociativeToolingPass(HitsRun& run, const std::string& drawingPath);
// Besides those: the shapes 151 to 156 (a rectangle's corner code settled first, also in the
// drawing's own record) and line and arc profiles tooled "U", or cut ("P") with a lead.
Status ShapesPass(HitsRun& run, const std::string& drawingPath);
// Grids stored turned by 90 degrees take their plain form, in place.
Status TransposeGrids(HitsRun& run, const std::string& drawingPath);

// Where a part drawing's first positioned element starts once its shapes are split: the shapes
// pass runs three times on a copy ("WormTemp.drw" in the program directory, removed afterwards).
// (0, 0) when the drawing does not exist or has no such element.
struct PartStart {
    float X = 0;
    float Y = 0;
};
Result<PartStart> ShapesPassOnCopy(HitsRun& run, const std::string& partDrawingPath);

// A pass's warnings join the run's, but those the run holds already: each pass over the whole
// drawing looks a library shape up again, and one that cannot be tooled is told of once.
void JoinPassWarnings(PostRun& run, WarningList&& pass);

// The preparation steps of a post run on "Progmain.drw". Each pass shows its progress; its
// warnings join the run's; a pass that fails stops the run with its cause (AbortPost).
// The auto-kerf road: library tooling, then shapes.
void PrepareForKerf(const Suite& suite, Ui& ui, PostRun& run);
// A punching machine: library tooling, then cruciform arcs turned into hits.
void PreparePunchingDrawing(const Suite& suite, Ui& ui, PostRun& run);
// After the multiparts are exploded: on a punching machine library tooling and shapes, then on
// every machine grids and cruciforms.
void PrepareExplodedDrawing(const Suite& suite, Ui& ui, PostRun& run);

}  // namespace tarnivex
