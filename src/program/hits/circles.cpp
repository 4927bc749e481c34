#include "program/hits/circles.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"

namespace tarnivex {

namespace {

bool IsUnitFlag(std::int16_t v) { return v == -1 || v == 1; }

// The post processor's shape drawing takes both tags of the circle into the records made from
// it, the generator's output its kind alone; the post's lead records carry neither.
bool PostForm(const PassOutput& output) { return output.Run.Bind.PostForm(); }

// A new record derived from the circle: cleared, then its kind and tool.
DrawingEntity Derived(const PassOutput& output, const DrawingEntity& circle, std::int16_t code,
                      const char* name) {
    DrawingEntity e = DerivedRecord(circle, code, name);
    if (PostForm(output)) e.Tag2 = circle.Tag2;
    // At the circle's centre: an arc's centre, a punch's hit.
    ArcFields(e).Centre() = CircleFields(circle).Centre();
    return e;
}

// Lead records carry the circle's kind like every record made from it. A kind that names no lead
// builds a record of code 0, which would end the post's shape drawing: nothing is written then.
bool AppendLead(PassOutput& output, int which, const DrawingEntity& circle) {
    DrawingEntity lead;
    BuildLeadRecord(which, circle, lead, output.Run.Bind);
    if (PostForm(output)) {
        if (lead.EntityCode == 0) return false;
    } else {
        lead.Tag = circle.Tag;
    }
    AppendOutputRecord(output, lead);
    return true;
}

void LeaveOut(PassOutput& output, const std::string& why) {
    output.Warn("circle left out: " + why);
}

// The post processor cuts the circle as an "Arc Profile" of the circle's own sweep, its leads
// built from that profile. The profile is bound before its leads are built: an arc lead meets
// the profile at its working start angle, which the binding works out (a circle has none).
// The end action goes on the lead-out, or on the profile when no lead-out is written.
void CutCircleForPost(PassOutput& output, DrawingEntity& circle) {
    DrawingEntity& profile = circle;
    profile.EntityCode = kCodeArcProfile;
    SetEntityName(profile, "Arc Profile");
    BindEntity(profile, output.Run.Bind);
    const DrawingEntity withLeads = profile;
    AppendLead(output, kLeadIn, withLeads);
    DrawingEntity leadOut;
    BuildLeadRecord(kLeadOut, withLeads, leadOut, output.Run.Bind);
    const bool withLeadOut = withLeads.LeadOut.Kind != 0 && leadOut.EntityCode != 0;
    ClearLead(profile.LeadIn);
    ClearLead(profile.LeadOut);
    if (withLeadOut) ClearEndAction(profile.EndAction);
    BindEntity(profile, output.Run.Bind);
    AppendOutputRecord(output, profile);
    if (withLeadOut) AppendOutputRecord(output, leadOut);
}

}  // namespace

float CircleProfileSweep(std::int16_t sideFlag, std::int16_t materialField23,
                         std::int16_t directionOption) {
    if (!IsUnitFlag(sideFlag) || !IsUnitFlag(materialField23)) return 360;
    const int sense = directionOption == 1 ? 1 : -1;
    return sideFlag * sense * materialField23 == -1 ? -360.0f : 360.0f;
}

void SplitCircleShape(PassOutput& output, DrawingEntity& circle) {
    if (circle.Tool.Defined != 0 && circle.Tool.Station.TypeClass >= 10) {
        SplitCircleHits(output, circle);
        return;
    }
    if (PostForm(output)) {
        CutCircleForPost(output, circle);
        return;
    }
    // Cut by the cutting head, or not tooled: one full-circle profile between its leads.
    const DrawingEntity source = circle;
    const bool leadIn = source.LeadIn.Kind != 0;
    const bool leadOut = source.LeadOut.Kind != 0;
    if (leadIn) AppendLead(output, kLeadIn, source);

    DrawingEntity& profile = circle;
    profile.EntityCode = kCodeArcProfile;
    SetEntityName(profile, "Arc Profile");
    ArcFields(profile).Sweep() =
        CircleProfileSweep(source.Side, output.Run.Settings.Material.ProfileValue[23],
                           output.Run.Settings.DirectionOption);
    ClearLead(profile.LeadIn);
    ClearLead(profile.LeadOut);
    if (leadOut) ClearEndAction(profile.EndAction);
    BindEntity(profile, output.Run.Bind);
    AppendOutputRecord(output, profile);

    if (leadOut) AppendLead(output, kLeadOut, source);
}

void SplitCircleHits(PassOutput& output, DrawingEntity& e) {
    const CircleFields circle(e);
    const double pi = bindmath::Arithmetic(output.Run.Bind).Pi();
    const double R = circle.Radius();
    const double p = circle.Pitch();
    const double t = e.Tool.Dims(1) / 2.0;
    const std::int16_t W = e.Side;
    const bool hole = W < 1;
    const std::int16_t turns = e.Tool.ShapeCode == "A" ? 0 : circle.ToolTurns();

    if (hole) {
        const double n = p > 0 ? std::floor(2 * pi * (R - t) / p) + 1 : 1;
        if (R == t || n < 2) {
            DrawingEntity punch = Derived(output, e, kCodePunch, "Punch");
            CopyEndAction(e.EndAction, punch.EndAction);
            BindEntity(punch, output.Run.Bind);
            AppendOutputRecord(output, punch);
            return;
        }
    }

    const double P = hole ? R - t : R + t;
    if (!(p > 0)) {
        LeaveOut(output, "no pitch to nibble it from outside");
        return;
    }
    const double n = std::floor(2 * pi * P / p) + 1;
    if (!(n >= 2)) {
        LeaveOut(output, "its pitch gives fewer than two hits");
        return;
    }
    if (n > kMostHits) {
        LeaveOut(output, "more hits than a record holds");
        return;
    }

    // Everything is counted before anything is written, so a circle is either whole or absent.
    std::vector<DrawingEntity> records;
    records.reserve(1);
    if (hole && circle.ClearInside() != 0) {
        if (!(t > 0)) {
            LeaveOut(output, "a tool of no size cannot clear it");
            return;
        }
        records.push_back(Derived(output, e, kCodePunch, "Punch"));
        for (double r = 1.5 * t; r < P - t / 2; r += 1.5 * t) {
            const double m = std::floor(2 * pi * r / t) + 1;
            if (m > kMostHits) {
                LeaveOut(output, "more hits than a record holds");
                return;
            }
            DrawingEntity ring = Derived(output, e, kCodeArcPattern, "Arc Pattern");
            const ArcFields ringArc(ring);
            ringArc.Radius() = static_cast<float>(r);
            ringArc.Pitch() = static_cast<float>(std::fabs(2 * pi * r / (m - 1)));
            ringArc.StartAngle() = 0;
            ringArc.Sweep() = 360;
            ringArc.AngleStep() = static_cast<float>(360 / (m - 1));
            ringArc.HitCount() = static_cast<std::int16_t>(m);
            ringArc.ToolTurns() = turns;
            records.push_back(std::move(ring));
        }
    }
    DrawingEntity contour = Derived(output, e, kCodeArcProfile, "Arc Profile");
    const ArcFields contourArc(contour);
    contourArc.Radius() = circle.Radius();
    contourArc.Pitch() = circle.Pitch();
    contourArc.StartAngle() = circle.StartAngle();
    contourArc.Sweep() = 360;
    contourArc.AngleStep() = static_cast<float>(360 / (n - 1));
    contourArc.HitCount() = static_cast<std::int16_t>(n);
    contourArc.ToolTurns() = turns;
    contour.Side = W;
    CopyEndAction(e.EndAction, contour.EndAction);
    records.push_back(std::move(contour));

    for (DrawingEntity& record : records) {
        BindEntity(record, output.Run.Bind);
        AppendOutputRecord(output, record);
    }
}

}  // namespace tarnivex
