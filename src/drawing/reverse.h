// Turns a line or arc entity round so that it runs from its end to its start, with its tool
// side, leads and tool angle following, then binds it again.
#pragma once

#include "drawing/bind.h"

namespace tarnivex {

void ReverseLineEntity(DrawingEntity& entity, const BindContext& context);
void ReverseArcEntity(DrawingEntity& entity, const BindContext& context);

}  // namespace tarnivex
