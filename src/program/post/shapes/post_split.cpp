#include "program/post/shapes/post_split.h"

#include <string>

#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"
#include "program/hits/split.h"
#include "program/post/shapes/pattern_rewriting.h"
#include "program/post/shapes/post_dshapes.h"
#include "program/post/shapes/post_obround.h"
#include "program/post/shapes/post_radrect.h"
#include "program/post/shapes/post_rectangles.h"
#include "program/post/shapes/tooling_insertion.h"

namespace tarnivex {

namespace {

// A worker by the name its Part gives it; no function yet where the worker comes with a later
// issue.
struct NamedWorker {
    const char* name;
    PostSplitWorker worker;
};

// The shape rows of the dispatch: one worker for each tool class.
struct ShapeRow {
    std::int16_t code;
    const char* shape;
    NamedWorker none, cuttingHead, punching;
};

constexpr ShapeRow kShapeRows[] = {
    {kCodeSingleD, "single-D", {"SingleDProfile", SingleDProfile}, {"SingleDCutPath", SingleDCutPath}, {"SingleDNibble", SingleDNibble}},
    {kCodeDoubleD, "double-D", {"DoubleDProfile", DoubleDProfile}, {"DoubleDCutPath", DoubleDCutPath}, {"DoubleDNibble", DoubleDNibble}},
    {kCodeObround, "obround", {"ObroundProfile", ObroundProfile}, {"ObroundCutPath", ObroundCutPath}, {"ObroundNibble", ObroundNibble}},
    {kCodeRadRect, "rad-rect", {"SplitRadRect", SplitRadRect}, {"SplitRadRect", SplitRadRect}, {"SplitRadRect", SplitRadRect}},
    {kCodeRectangle, "rectangle", {"SplitRectangle", SplitRectangle}, {"SplitRectangle", SplitRectangle}, {"SplitRectangle", SplitRectangle}},
};

constexpr NamedWorker kLibraryTooling{"InsertPITooling", InsertPITooling};

// A worker that is not built yet leaves the element in the drawing as it was, and says so: the
// element loop then posts it by its own emitter or stops on it, never loses it silently.
void RunWorker(PassOutput& output, DrawingEntity& copy, const NamedWorker& w, const char* what) {
    if (w.worker) {
        w.worker(output, copy);
        return;
    }
    output.Warn(std::string(w.name) + " is not available in this post processor yet, so the " + what +
                " is left as it is");
    AppendOutputRecord(output, copy);
}

// A lead of the record as an element of its own; false for a kind that names no lead, which
// would make a record of code 0 (the end of a work drawing, and a tool change with no element).
bool BuildLead(int which, const DrawingEntity& record, DrawingEntity& lead, const BindContext& bind) {
    if ((which == kLeadIn ? record.LeadIn : record.LeadOut).Kind == 0) return false;
    BuildLeadRecord(which, record, lead, bind);
    return lead.EntityCode != 0;
}

// A profile cut by a cutting head keeps its geometry and its leads become elements of their own,
// built from the caller's record (whose ends are already adjusted); the profile written is the
// copy. The end action ends up on the last element written.
void CutPath(PassOutput& output, const DrawingEntity& caller, DrawingEntity& copy) {
    const BindContext& bind = output.Run.Bind;
    DrawingEntity lead;
    if (BuildLead(kLeadIn, caller, lead, bind)) AppendOutputRecord(output, lead);
    ClearLead(copy.LeadIn);
    ClearLead(copy.LeadOut);
    const bool leadOut = BuildLead(kLeadOut, caller, lead, bind);
    if (leadOut) ClearEndAction(copy.EndAction);
    AppendOutputRecord(output, copy);
    if (leadOut) AppendOutputRecord(output, lead);
}

void AsArcProfile(DrawingEntity& e) {
    e.EntityCode = kCodeArcProfile;
    e.EntityName = FixedName("Arc Profile");
}

void SplitShape(PassOutput& output, DrawingEntity& copy, const ShapeRow& row) {
    switch (ToolClassOf(copy)) {
        case SplitToolClass::None: RunWorker(output, copy, row.none, row.shape); return;
        case SplitToolClass::CuttingHead: RunWorker(output, copy, row.cuttingHead, row.shape); return;
        case SplitToolClass::PunchingStation: RunWorker(output, copy, row.punching, row.shape); return;
    }
}

}  // namespace

void PostSplitEntity(PassOutput& output, DrawingEntity& element) {
    const std::int16_t code = element.EntityCode;
    // Library tooling takes the element itself: nothing here reads it afterwards, and a copy
    // for each of many shapes costs more than the rest of the look-up.
    if (code < kCodeMultipart && element.Tool.ShapeCode == "U" && element.Tool.Defined != 0) {
        RunWorker(output, element, kLibraryTooling, "library-tooled element");
        return;
    }
    if (code == kCodeLibraryShape) {
        RunWorker(output, element, kLibraryTooling, "library shape");
        return;
    }
    if (code < kCodeLineProfile || code > kCodeSheetManipulation) return;
    DrawingEntity copy;
    CopyEntity(element, copy);

    const BindContext& bind = output.Run.Bind;
    const SplitToolClass tool = ToolClassOf(element);
    switch (code) {
        case kCodeLineProfile:
            if (tool == SplitToolClass::None) {
                AppendOutputRecord(output, copy);
            } else if (tool == SplitToolClass::PunchingStation) {
                copy.EntityCode = kCodeLinearPattern;
                copy.EntityName = FixedName("Linear Pattern");
                BindEntity(copy, bind);
                AppendOutputRecord(output, copy);
            } else {
                ApplyEndAdjustments(element, bind);
                CutPath(output, element, copy);
            }
            return;
        case kCodeArcProfile:
            if (tool == SplitToolClass::None) {
                AppendOutputRecord(output, copy);
            } else if (tool == SplitToolClass::PunchingStation) {
                if (IsCruciformArc(copy)) {
                    CruciformToPunch(copy, bind);
                    copy.Tag = 0;  // the punch keeps neither tag
                    copy.Tag2 = 0;
                    AppendOutputRecord(output, copy);
                } else {
                    ApplyEndAdjustments(copy, bind);
                    ArcToHits(output, copy);
                }
            } else {
                ApplyEndAdjustments(element, bind);
                CutPath(output, element, copy);
            }
            return;
        case kCodeCircle:
            if (tool == SplitToolClass::PunchingStation) {
                CircleToHits(output, copy);
                return;
            }
            AsArcProfile(copy);
            if (tool == SplitToolClass::None) {
                AppendOutputRecord(output, copy);  // leads and end action stay in it, not re-bound
            } else {
                // An arc's bound start angle and sweep, which its end adjustment takes as its own:
                // the circle's are left over from the shape and would start it at 0 with no sweep.
                const ArcFields arc(copy);
                arc.WorkStartAngle() = arc.StartAngle();
                arc.WorkSweep() = arc.Sweep();
                CutPath(output, element, copy);
            }
            return;
        case kCodePunch:
        case kCodeDwell:
        case kCodePartChute:
        case kCodeStop:
        case kCodeReposition:
        case kCodeSheetManipulation: AppendOutputRecord(output, copy); return;
        case kCodeLinearPattern: LinearPatternToHits(output, copy); return;
        case kCodeGridPattern: GridToLines(output, copy); return;
        case kCodeArcPattern: ArcToHits(output, copy); return;
        default: break;
    }
    for (const ShapeRow& row : kShapeRows) {
        if (row.code == code) {
            SplitShape(output, copy, row);
            return;
        }
    }
    // Every other code from 120 to 355 (the special shapes 171 to 174 and 322 among them) has
    // nothing to post: it leaves the drawing.
}

}  // namespace tarnivex
