// Passes of families that have not landed yet. Each leaves its drawing as it was, so that
// nothing is lost meanwhile. A family that lands deletes its definition here.
#include "program/hits/passes.h"

namespace tarnivex {

Status ModifyMultiparts(HitsRun&, const std::string&) { return Status::Success(); }

}  // namespace tarnivex
