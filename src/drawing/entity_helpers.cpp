/*
 * Resets, copies and swaps drawing records and the records nested in them. ClearEntity hands each
 * nested record to its own clear function, while the copies are plain assignments of the whole
 * struct. SwapLeads is built on CopyLead, and nothing here binds a record again.
 */
#include "drawing/entity_helpers.h"

namespace tarnivex {

void ClearStationRecord(StationRecord& tool) {
    tool.Defined = 0;
    tool.ShapeCode.assign(StationRecord::kShapeCodeWidth, ' ');
    tool.Description.assign(StationRecord::kDescriptionWidth, ' ');
    tool.Dims = {};
    tool.Station = {};
    tool.AngleOffset = 0;
    tool.Angle = 0;
    tool.SettingsIndex = 0;
}

void ClearLead(EntityLead& lead) { lead = EntityLead{}; }

void ClearEndAction(EndAction& action) { action = EndAction{}; }

// The reset goes field by field, so a field added to DrawingEntity keeps its old value until it is
// cleared here too.
void ClearEntity(DrawingEntity& e) {
    e.EntityCode = 0;
    e.EntityName.assign(DrawingEntity::kNameWidth, ' ');
    e.Text.assign(DrawingEntity::kTextWidth, ' ');
    e.Spare = 0;
    e.RecordCount = 0;
    e.Tag = 0;
    e.Tag2 = 0;
    e.Points = {};
    e.Params = {};
    e.Counts = {};
    e.SpareLongs = {};
    e.Side = 0;
    e.EndsInside = 0;
    e.Extent1 = {};
    e.Extent2 = {};
    ClearStationRecord(e.Tool);
    ClearStationRecord(e.Tool2);
    ClearLead(e.LeadIn);
    ClearLead(e.LeadOut);
    ClearEndAction(e.EndAction);
}

void CopyStationRecord(const StationRecord& source, StationRecord& destination) {
    destination = source;
}

void CopyLead(const EntityLead& source, EntityLead& destination) { destination = source; }

void CopyEndAction(const EndAction& source, EndAction& destination) { destination = source; }

void CopyEntity(const DrawingEntity& source, DrawingEntity& destination) {
    if (&source == &destination) return;
    destination = source;
}

void SwapLeads(DrawingEntity& entity) {
    EntityLead held;
    // The lead-in has to be held first, because the next copy overwrites it.
    CopyLead(entity.LeadIn, held);
    CopyLead(entity.LeadOut, entity.LeadIn);
    CopyLead(held, entity.LeadOut);
}

}  // namespace tarnivex
