#include "program/hits/circles.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/angles.h"
#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"

namespace tarnivex {

namespace {

constexpr double kMostCount = 32767;

bool IsUnitFlag(std::int16_t v) { return v == -1 || v == 1; }

// A new record derived from the circle: cleared, then its kind and tool.
DrawingEntity Derived(const DrawingEntity& circle, std::int16_t code, const char* name) {
    DrawingEntity e = DerivedRecord(circle, code, name);
    e.Points(4) = circle.Points(4);
    return e;
}

// Lead records carry the circle's kind like every record made from it.
void AppendLead(PassOutput& output, int which, const DrawingEntity& circle) {
    DrawingEntity lead;
    BuildLeadRecord(which, circle, lead, output.Run.Bind);
    lead.Tag = circle.Tag;
    AppendOutputRecord(output, lead);
}

void LeaveOut(PassOutput& output, const std::string& why) {
    output.Warn("circle left out: " + why);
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
    // Cut by the cutting head, or not tooled: one full-circle profile between its leads.
    const DrawingEntity source = circle;
    const bool leadIn = source.LeadIn.Kind != 0;
    const bool leadOut = source.LeadOut.Kind != 0;
    if (leadIn) AppendLead(output, kLeadIn, source);

    DrawingEntity& profile = circle;
    profile.EntityCode = kCodeArcProfile;
    profile.EntityName = FixedName("Arc Profile");
    profile.Params(11) = CircleProfileSweep(source.Side, output.Run.Settings.Material.ProfileValue[23],
                                            output.Run.Settings.DirectionOption);
    ClearLead(profile.LeadIn);
    ClearLead(profile.LeadOut);
    if (leadOut) ClearEndAction(profile.EndAction);
    BindEntity(profile, output.Run.Bind);
    AppendOutputRecord(output, profile);

    if (leadOut) AppendLead(output, kLeadOut, source);
}

void SplitCircleHits(PassOutput& output, DrawingEntity& circle) {
    const double R = circle.Params(1);
    const double p = circle.Params(3);
    const double t = circle.Tool.Dims(1) / 2.0;
    const std::int16_t W = circle.Side;
    const bool hole = W < 1;
    const std::int16_t turns = circle.Tool.ShapeCode == "A" ? 0 : circle.Counts(2);

    if (hole) {
        const double n = p > 0 ? std::floor(2 * kSuitePi * (R - t) / p) + 1 : 1;
        if (R == t || n < 2) {
            DrawingEntity punch = Derived(circle, kCodePunch, "Punch");
            CopyEndAction(circle.EndAction, punch.EndAction);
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
    const double n = std::floor(2 * kSuitePi * P / p) + 1;
    if (!(n >= 2)) {
        LeaveOut(output, "its pitch gives fewer than two hits");
        return;
    }
    if (n > kMostCount) {
        LeaveOut(output, "more hits than a record holds");
        return;
    }

    // Everything is counted before anything is written, so a circle is either whole or absent.
    std::vector<DrawingEntity> records;
    if (hole && circle.Counts(3) != 0) {
        if (!(t > 0)) {
            LeaveOut(output, "a tool of no size cannot clear it");
            return;
        }
        records.push_back(Derived(circle, kCodePunch, "Punch"));
        for (double r = 1.5 * t; r < P - t / 2; r += 1.5 * t) {
            const double m = std::floor(2 * kSuitePi * r / t) + 1;
            if (m > kMostCount) {
                LeaveOut(output, "more hits than a record holds");
                return;
            }
            DrawingEntity ring = Derived(circle, kCodeArcPattern, "Arc Pattern");
            ring.Params(1) = static_cast<float>(r);
            ring.Params(3) = static_cast<float>(std::fabs(2 * kSuitePi * r / (m - 1)));
            ring.Params(10) = 0;
            ring.Params(11) = 360;
            ring.Params(12) = static_cast<float>(360 / (m - 1));
            ring.Counts(1) = static_cast<std::int16_t>(m);
            ring.Counts(2) = turns;
            records.push_back(ring);
        }
    }
    DrawingEntity contour = Derived(circle, kCodeArcProfile, "Arc Profile");
    contour.Params(1) = circle.Params(1);
    contour.Params(3) = circle.Params(3);
    contour.Params(10) = circle.Params(10);
    contour.Params(11) = 360;
    contour.Params(12) = static_cast<float>(360 / (n - 1));
    contour.Counts(1) = static_cast<std::int16_t>(n);
    contour.Counts(2) = turns;
    contour.Side = W;
    CopyEndAction(circle.EndAction, contour.EndAction);
    records.push_back(contour);

    for (DrawingEntity& record : records) {
        BindEntity(record, output.Run.Bind);
        AppendOutputRecord(output, record);
    }
}

}  // namespace tarnivex
