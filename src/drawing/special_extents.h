// Binding of special shapes (171, 175), point entities (311 .. 355) and multipart calls
// (500, 510).
#pragma once

#include "drawing/entity.h"

namespace tarnivex {

void BindSpecial(DrawingEntity& entity);    // 171, 175
void BindPoint(DrawingEntity& entity);      // 311 .. 355
void BindMultipart(DrawingEntity& entity);  // 500, 510

// The angle by which a multipart call's placed points already stand turned. It is kept in
// SpareLongs(2) (the Single's bits), so binding a placement again turns it only by what changed.
float MultipartTurnedAngle(const DrawingEntity& entity);

}  // namespace tarnivex
