// Families whose binding has not landed yet: they leave the entity as it is.
#include "drawing/bind.h"

namespace tarnivex {

void BindLine(DrawingEntity&, const BindContext&) {}
void BindArc(DrawingEntity&, const BindContext&) {}
void BindSingleD(DrawingEntity&, const BindContext&) {}
void BindDoubleD(DrawingEntity&, const BindContext&) {}
void BindObround(DrawingEntity&, const BindContext&) {}
void BindRadRect(DrawingEntity&, const BindContext&) {}
void BindRectangle(DrawingEntity&, const BindContext&) {}

}  // namespace tarnivex
