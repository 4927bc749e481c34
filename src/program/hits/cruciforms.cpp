#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "program/hits/split.h"

namespace tarnivex {

// The cruciform tool makes its quarter arc in one hit, bound at its WorkStart. The punch keeps the
// arc's tool and kind, nothing else.
void CruciformToPunch(DrawingEntity& entity, const BindContext& context) {
    DrawingEntity punch;
    ClearEntity(punch);
    punch.EntityCode = kCodePunch;
    SetEntityName(punch, "Punch");
    punch.Tag = entity.Tag;
    PunchFields(punch).Hit() = ArcFields(entity).WorkStart();
    CopyStationRecord(entity.Tool, punch.Tool);
    BindEntity(punch, context);
    CopyEntity(punch, entity);
}

}  // namespace tarnivex
