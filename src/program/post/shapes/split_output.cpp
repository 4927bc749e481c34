/*
 * Carries out the steps by which a splitting worker turns one source element into records of the
 * pass output. A worker asks Element for a prepared record, fills in its geometry, and hands it to
 * Write with its place in the sequence, which decides the leads and end action it receives.
 * Elements that are already bound go through WriteBuilt instead.
 */
#include "program/post/shapes/split_output.h"

#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"

namespace tarnivex {

SplitToolClass ToolClassOf(const DrawingEntity& e) {
    // Tested first, so the type class of an undefined tool is not consulted. Below 10 is a cutting
    // head: 9 still is one, 10 is a punching station.
    if (e.Tool.Defined == 0) return SplitToolClass::None;
    return e.Tool.Station.TypeClass < 10 ? SplitToolClass::CuttingHead : SplitToolClass::PunchingStation;
}

std::string_view SplitElementName(std::int16_t code) {
    switch (code) {
        case kCodeLineProfile: return "Line Profile";
        case kCodeArcProfile: return "Arc Profile";
        case kCodePunch: return "Punch";
        case kCodeLinearPattern: return "Linear Pattern";
        case kCodeGridPattern: return "Grid Pattern";
        case kCodeArcPattern: return "Arc Pattern";
        default: return {};
    }
}

DrawingEntity SplitOutput::Element(std::int16_t code) const {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    e.EntityName = FixedName(SplitElementName(code));
    e.Tag = Source.Tag;
    e.Tag2 = Source.Tag2;
    CopyStationRecord(Source.Tool, e.Tool);
    return e;
}

void SplitOutput::Write(DrawingEntity& element, SplitPlace place) {
    // The place is read as bits: Only (3) holds both First (1) and Last (2), so a single element
    // gets both leads, while Middle (0) gets nothing.
    const auto at = static_cast<unsigned>(place);
    if (leads_ == SourceLeads::Keep) {
        if (at & static_cast<unsigned>(SplitPlace::First)) CopyLead(Source.LeadIn, element.LeadIn);
        if (at & static_cast<unsigned>(SplitPlace::Last)) CopyLead(Source.LeadOut, element.LeadOut);
    }
    // Stands outside the leads test, so the last element takes the end action even when the leads
    // are dropped or written as elements.
    if (at & static_cast<unsigned>(SplitPlace::Last)) GiveEndAction(element);
    // Binding comes after the leads and end action are in place, so that it works on the complete
    // element.
    BindEntity(element, Output.Run.Bind);
    AppendOutputRecord(Output, element);
}

void SplitOutput::WriteBuilt(const DrawingEntity& element) { AppendOutputRecord(Output, element); }

void SplitOutput::GiveEndAction(DrawingEntity& element) const { CopyEndAction(Source.EndAction, element.EndAction); }

}  // namespace tarnivex
