/*
 * Keeps a running total of clamp movement and writes the resulting positions into the records, so
 * they must arrive in output order after InitClampZones.
 */
#include "program/hits/clamp_zones.h"

#include "drawing/entity_fields.h"

namespace tarnivex {

void InitClampZones(ClampZones& zones, const Suite& settings) {
    zones.Clamp1 = settings.SpecValue[10];
    zones.Clamp2 = settings.SpecValue[11];
    zones.Shift = 0;
}

void AddClampZone(ClampZones& zones, std::int32_t /*recordNumber*/, DrawingEntity& entity) {
    const PointEntityFields point(entity);
    if (entity.EntityCode == kCodeReposition)
        zones.Shift -= point.MoveDistance();
    else if (entity.EntityCode == kCodeSheetManipulation)
        zones.Shift = 0;
    else
        return;
    // With Clamp1 at 200, moves of 50 then 30 record 150 then 120; narrowing only here keeps float
    // rounding out of the running Shift.
    point.Clamp1() = static_cast<float>(zones.Clamp1 + zones.Shift);
    point.Clamp2() = static_cast<float>(zones.Clamp2 + zones.Shift);
}

}  // namespace tarnivex
