// What every splitting worker of the post shares: the tool class of an element, and the one
// contract by which a worker writes what it derives from its source element.
//
// A worker takes the pass output and its own copy of the source element, and writes only through
// SplitOutput below, which appends to the pass output (PassOutput, AppendOutputRecord); a worker
// that writes nothing removes the element from the drawing. A worker that cannot form its
// elements writes nothing for the element and leaves a warning (PassOutput::Warn), deciding
// before it writes anything, so an element is whole or absent.
#pragma once

#include <cstdint>
#include <string_view>

#include "drawing/entity.h"
#include "program/hits/hits_run.h"

namespace tarnivex {

// The three tool classes of the dispatch, from the element's first tool.
enum class SplitToolClass { None, CuttingHead, PunchingStation };
SplitToolClass ToolClassOf(const DrawingEntity& element);

// What every splitting worker has: the pass output and its copy of the element, which it may
// change.
using PostSplitWorker = void (*)(PassOutput& output, DrawingEntity& copy);

// How a worker's elements take the source's leads: a profile worker keeps them (the lead-in on
// the first element, the lead-out on the last), a cut-path worker writes them as elements of
// their own (through WriteBuilt), a nibbling or pattern worker drops them.
enum class SourceLeads { Keep, AsElements, Drop };

// Where an element stands among those a worker writes for one source.
enum class SplitPlace : unsigned { Middle = 0, First = 1, Last = 2, Only = 3 };

// The worker contract, kept in one place:
//   1. each element starts as a cleared record;
//   2. its code and name are set as a pair (120 "Line Profile", 130 "Arc Profile", 210
//      "Punch", 220 "Linear Pattern", 225 "Grid Pattern", 230 "Arc Pattern");
//   3. Tag and Tag2 are the source's; 4. the tool is a copy of the source's (a worker that
//      turns the tool sets its angle afterwards);
//   5. the leads by the worker's SourceLeads, and the source's end action on the last element
//      written (a worker whose Part names another element gives it with GiveEndAction);
//   6. rounding is the worker's own;  7. the element is bound, then written.
class SplitOutput {
public:
    SplitOutput(PassOutput& output, const DrawingEntity& source, SourceLeads leads)
        : Output(output), Source(source), leads_(leads) {}

    // Items 1 to 4: a cleared record of the code, with its name, the source's tags and tool.
    DrawingEntity Element(std::int16_t code) const;

    // Items 5 and 7 for an element of the worker: the leads and end action its place gives it,
    // then bound and written.
    void Write(DrawingEntity& element, SplitPlace place);
    // Writes an element that is already bound and complete (a lead element of a cut path).
    void WriteBuilt(const DrawingEntity& element);
    // The source's end action, for a worker that places it itself.
    void GiveEndAction(DrawingEntity& element) const;

    // False once a write failed: the pass stops, so later elements are not worth making.
    bool Writing() const { return !Output.Failed(); }

    PassOutput& Output;
    const DrawingEntity& Source;

private:
    SourceLeads leads_;
};

// The name that goes with a code the workers write ("Punch" for 210); empty for other codes.
std::string_view SplitElementName(std::int16_t code);

}  // namespace tarnivex
