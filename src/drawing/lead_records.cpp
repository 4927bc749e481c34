#include "drawing/lead_records.h"

#include <cstdlib>
#include <string>

#include "common/angles.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"

namespace tarnivex {

using namespace bindmath;

namespace {

bool IsLineProfile(std::int16_t code) {
    return code == kCodeLineProfile || code == kCodeProfile521 || code == kCodeProfile522;
}

const EntityLead& LeadOf(int which, const DrawingEntity& entity) {
    return which == kLeadIn ? entity.LeadIn : entity.LeadOut;
}

std::string FixedName(const char* name) {
    std::string text = name;
    text.resize(DrawingEntity::kNameWidth, ' ');
    return text;
}

}  // namespace

void BuildLeadRecord(int which, const DrawingEntity& entity, DrawingEntity& record,
                     const BindContext& context) {
    std::int16_t flag = entity.Side;
    if (entity.EntityCode == kCodeArcProfile || entity.EntityCode == kCodeCircle) {
        flag = LeadArcDirection(entity.Side, entity.Params(11), context.DirectionOption);
    }
    ClearEntity(record);
    const int magnitude = std::abs(LeadOf(which, entity).Kind);
    // Kinds above 3 name no lead.
    if (magnitude >= 1 && magnitude <= 3) {
        if (magnitude == 1) {
            const StraightLead lead = LineArcLeadPoints(which, entity, context);
            record.EntityCode = kCodeLineProfile;
            record.EntityName = FixedName("Line Profile");
            record.Points(1) = Point{static_cast<float>(lead.X1), static_cast<float>(lead.Y1)};
            record.Points(3) = Point{static_cast<float>(lead.X2), static_cast<float>(lead.Y2)};
            record.Params(1) = static_cast<float>(lead.Length);
            record.Params(10) = static_cast<float>(lead.Angle);
            record.Side = flag;
        } else {
            const ArcLead lead = LeadArcPoints(which, entity, context);
            record.EntityCode = kCodeArcProfile;
            record.EntityName = FixedName("Arc Profile");
            record.Points(4) =
                Point{static_cast<float>(lead.CentreX), static_cast<float>(lead.CentreY)};
            record.Params(1) = static_cast<float>(lead.Radius);
            record.Params(10) = static_cast<float>(lead.StartAngle);
            record.Params(11) = static_cast<float>(lead.Sweep);
            record.Side = LeadArcDirection(flag, lead.Sweep, context.DirectionOption);
        }
        if (which == kLeadIn) {
            record.Counts(8) = 1;
        } else {
            record.Counts(8) = 2;
            CopyEndAction(entity.EndAction, record.EndAction);
        }
    }
    CopyStationRecord(entity.Tool, record.Tool);
    BindEntity(record, context);
}

void ApplyEndAdjustments(DrawingEntity& entity, const BindContext& context) {
    DrawingEntity& e = entity;
    const Arithmetic m(context);
    // The post processor keeps the moved ends and the shortened length to 6 decimals.
    auto kept = [&m](double v) { return static_cast<float>(m.PostForm() ? m.Round(v, 6) : v); };
    if (e.EntityCode == kCodeArcProfile) {
        const PlanePoint c = AsPlane(e.Points(4));
        if (e.Params(8) != 0) {
            const PlanePoint d = m.Polar(e.Params(1), e.Params(13));
            e.Points(1) = Point{kept(c.X + d.X), kept(c.Y + d.Y)};
        }
        if (e.Params(9) != 0) {
            const PlanePoint d = m.Polar(
                e.Params(1), NormaliseAngle(static_cast<double>(e.Params(14)) + e.Params(13)));
            e.Points(3) = Point{kept(c.X + d.X), kept(c.Y + d.Y)};
        }
        e.Params(8) = 0;
        e.Params(9) = 0;
        e.Params(10) = e.Params(13);
        e.Params(11) = e.Params(14);
    } else if (IsLineProfile(e.EntityCode)) {
        if (e.Params(3) != 0) {
            const PlanePoint d = m.Polar(e.Params(3), e.Params(10));
            e.Points(1) = Point{kept(e.Points(1).X + d.X), kept(e.Points(1).Y + d.Y)};
        }
        if (e.Params(4) != 0) {
            const PlanePoint d = m.Polar(e.Params(4), static_cast<double>(e.Params(10)) + 180);
            e.Points(3) = Point{kept(e.Points(3).X + d.X), kept(e.Points(3).Y + d.Y)};
        }
        e.Params(1) =
            kept(static_cast<double>(e.Params(1)) - (static_cast<double>(e.Params(4)) + e.Params(3)));
        e.Params(3) = 0;
        e.Params(4) = 0;
    }
    BindEntity(entity, context);
}

}  // namespace tarnivex
