// How a tool change finds a tool in the job's tool sequence ("Program.seq", read once into the
// run): by its letter, description, four dimensions, station type and angle text ("idx" when
// its station turns the tool itself), among the tool lines that the tool count covers. The
// sequence is what the turret dialog gave stations to: a punching tool it does not list has no
// station, and is never posted as if it had one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"
#include "program/post/state/run_state.h"

namespace tarnivex {

// The tool lines a tool change searches.
std::size_t SequenceSearchCount(const PostRun& run);

// The angle text the tool's line holds: "idx", or its angle offset as a plain number.
std::string SequenceAngleText(const StationRecord& tool);

// Index of the first of the first `count` tool lines that lists the tool (its description given
// without the blanks around it), else -1.
long SequenceLineOf(const PostRun& run, std::size_t count, const StationRecord& tool, std::string_view description,
                    std::string_view angleText);

// Whether the sequence gives the tool a station, taken as the element loop takes it (a round
// tool at angle 0). A cutting head's tool (station class below 10) is in no turret station and
// counts as given one.
bool SequenceHoldsTool(const PostRun& run, const StationRecord& tool);

// Lets the run's passes leave out library tooling that uses a tool the sequence does not hold.
void CheckToolsAgainstSequence(HitsRun& hits, const PostRun& run);

}  // namespace tarnivex
