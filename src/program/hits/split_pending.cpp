// Splitters and passes of families that have not landed yet. Each leaves its entity (or its
// drawing) as it was, so that nothing is lost meanwhile, and a splitter says so in the run's
// warnings. A family that lands deletes its definition here.
#include "program/hits/passes.h"
#include "program/hits/split.h"

namespace tarnivex {

namespace {
void KeepAsDrawn(PassOutput& output, const DrawingEntity& entity, const char* family) {
    output.Warn(std::string(family) + " left as drawn: no splitter for it yet");
    AppendOutputRecord(output, entity);
}
}  // namespace

void SplitRadRectShape(PassOutput& output, DrawingEntity& shape) {
    KeepAsDrawn(output, shape, "rad-rect");
}

Status ModifyMultiparts(HitsRun&, const std::string&) { return Status::Success(); }
Status ExplodeMultiparts(HitsRun&, const std::string&) { return Status::Success(); }

}  // namespace tarnivex
