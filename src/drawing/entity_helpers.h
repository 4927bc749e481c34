// New, copied and reset drawing records and their nested records: a new record always starts
// from the same defaults (texts all blanks, numbers 0) and a copy is always complete.
#pragma once

#include "drawing/entity.h"

namespace tarnivex {

void ClearEntity(DrawingEntity& entity);
void ClearStationRecord(StationRecord& tool);
void ClearLead(EntityLead& lead);
void ClearEndAction(EndAction& action);

// Copies take the source first; texts travel at their full width.
void CopyEntity(const DrawingEntity& source, DrawingEntity& destination);
void CopyStationRecord(const StationRecord& source, StationRecord& destination);
void CopyLead(const EntityLead& source, EntityLead& destination);
void CopyEndAction(const EndAction& source, EndAction& destination);

// Exchanges LeadIn and LeadOut unchanged; sign changes of their kinds are the caller's.
void SwapLeads(DrawingEntity& entity);

}  // namespace tarnivex
