/*
 * Routes one drawing entity to whatever its tool makes of it and sends the resulting records to
 * the pass output. SplitEntity copies the entity, picks a branch by tool shape, entity code and
 * station class, and works on the copy. Line and arc profiles go out unchanged, as punches or with
 * leads around them; the other shapes go to their own splitters. The helpers name and derive
 * records, and settle which way an outline runs from the signs of its length and width.
 */
#include "program/hits/split.h"

#include <cmath>
#include <string>

#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"

namespace tarnivex {

namespace {

// Class 10 is the border: CollectDrawingTools likewise counts classes 1 to 9 as cutting tools and
// the rest as punching tools.
bool OnPunchingStation(const DrawingEntity& e) { return e.Tool.Station.TypeClass >= 10; }

// A line profile on a punching station: one hit when it holds one, else a pattern along it.
// The pattern's first and last hits are the line's working ends already.
void LineToPunches(PassOutput& output, DrawingEntity& line) {
    const LineFields stroke(line);
    if (stroke.HitCount() == 1) {
        line.EntityCode = kCodePunch;
        SetEntityName(line, "Punch");
        PunchFields(line).Hit() = stroke.WorkStart();
    } else {
        line.EntityCode = kCodeLinearPattern;
        SetEntityName(line, "Line Pattern");
    }
    BindEntity(line, output.Run.Bind);
    AppendOutputRecord(output, line);
}

// A profile cut by the cutting head: lead-in, profile, lead-out, each where the record has it;
// the end action follows the last of them.
void ProfileWithLeads(PassOutput& output, DrawingEntity& entity, DrawingEntity& copy) {
    const BindContext& bind = output.Run.Bind;
    // The adjustment goes into the caller's record, and both leads are built from that record, so
    // it has to come first.
    ApplyEndAdjustments(entity, bind);
    DrawingEntity lead;
    if (entity.LeadIn.Kind != 0) {
        BuildLeadRecord(kLeadIn, entity, lead, bind);
        lead.Tag = entity.Tag;
        AppendOutputRecord(output, lead);
    }
    ClearLead(copy.LeadIn);
    ClearLead(copy.LeadOut);
    // With a lead-out the profile is no longer the last record, so it gives up its end action;
    // without one it keeps it.
    if (entity.LeadOut.Kind != 0) ClearEndAction(copy.EndAction);
    AppendOutputRecord(output, copy);
    if (entity.LeadOut.Kind != 0) {
        BuildLeadRecord(kLeadOut, entity, lead, bind);
        lead.Tag = entity.Tag;
        AppendOutputRecord(output, lead);
    }
}

}  // namespace

void SetEntityName(DrawingEntity& record, std::string_view name) {
    // Cutting before padding gives exactly the field's width for long and short names alike.
    record.EntityName.assign(name.substr(0, DrawingEntity::kNameWidth));
    record.EntityName.resize(DrawingEntity::kNameWidth, ' ');
}

DrawingEntity DerivedRecord(const DrawingEntity& shape, std::int16_t code, const char* name) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    SetEntityName(e, name);
    e.Tag = shape.Tag;
    CopyStationRecord(shape.Tool, e.Tool);
    return e;
}

// The sweep is compared exactly, so 90 and -90 pass while 89.99 goes through SplitArc as an
// ordinary punched arc.
bool IsCruciformArc(const DrawingEntity& arc) {
    return arc.EntityCode == kCodeArcProfile && arc.Tool.ShapeCode == "M" && arc.Side == 1 &&
           std::fabs(ArcFields(arc).Sweep()) == 90.0f;
}

void SplitEntity(PassOutput& output, DrawingEntity& entity) {
    DrawingEntity copy;
    CopyEntity(entity, copy);

    // This test precedes the switch, so a tooled "U" takes library tooling even when its code is
    // that of a line or a circle. Without a defined tool it falls through to the branch of its own
    // code.
    if (entity.EntityCode < kCodeMultipart && entity.Tool.ShapeCode == "U" &&
        entity.Tool.Defined != 0) {
        SplitSpecialShape(output, copy);
        return;
    }
    switch (entity.EntityCode) {
    case kCodeLineProfile:
        if (entity.Tool.Defined == 0)
            AppendOutputRecord(output, copy);
        else if (OnPunchingStation(entity))
            LineToPunches(output, copy);
        else
            ProfileWithLeads(output, entity, copy);
        return;
    case kCodeArcProfile:
        if (entity.Tool.Defined == 0) {
            AppendOutputRecord(output, copy);
        } else if (OnPunchingStation(entity)) {
            if (IsCruciformArc(copy)) {
                CruciformToPunch(copy, output.Run.Bind);
                AppendOutputRecord(output, copy);
            } else {
                SplitArc(output, copy);
            }
        } else {
            ProfileWithLeads(output, entity, copy);
        }
        return;
    case kCodeCircle: SplitCircleShape(output, copy); return;
    case kCodeSingleD: SplitSingleDShape(output, copy); return;
    case kCodeDoubleD: SplitDoubleDShape(output, copy); return;
    case kCodeObround: SplitObroundShape(output, copy); return;
    case kCodeRadRect: SplitRadRectShape(output, copy); return;
    case kCodeRectangle: SplitRectangleShape(output, copy); return;
    case kCodeLibraryShape: SplitSpecialShape(output, copy); return;
    default:
        // An undefined shape without library tooling, and codes no pass hands here, have
        // nothing to machine: they leave the drawing.
        return;
    }
}

int Turning(const PassOutput& output) { return output.Run.Settings.DirectionOption == 1 ? 1 : -1; }

// Equal signs of length and width mean counter-clockwise. For sense 1, length 20 and width -10
// give 10, while length -20 gives -10; sense 0 leaves the width as drawn.
double WidthForSense(double length, double width, std::int16_t sense) {
    if (sense == 0) return width;
    const bool flipped = length < 0;
    if (sense < 0) return flipped ? std::fabs(width) : -std::fabs(width);
    return flipped ? -std::fabs(width) : std::fabs(width);
}

// Example: side 1 under direction option 1 with length 20 and width -10 gives way -1, hence side
// -1; with width 10 it stays 1.
std::int16_t OutlineSide(const PassOutput& output, const DrawingEntity& shape, double length, double width) {
    if (shape.Side < -1 || shape.Side > 1) return 0;
    const int way = (length > 0) == (width > 0) ? 1 : -1;
    return static_cast<std::int16_t>(shape.Side * Turning(output) * way);
}

}  // namespace tarnivex
