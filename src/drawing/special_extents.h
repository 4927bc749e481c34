// Binding of special shapes (171, 175), point entities (311 .. 355) and multipart calls
// (500, 510); BindSpecial, BindPoint and BindMultipart are declared in bind.h.
#pragma once

#include "drawing/entity.h"

namespace tarnivex {

// The angle by which a multipart call's placed points already stand turned. It is kept in
// SpareLongs(2) (the Single's bits), so binding a placement again turns it only by what changed.
float MultipartTurnedAngle(const DrawingEntity& entity);

}  // namespace tarnivex
