// The editors of the rectangle, rad-rect, obround, single-D, double-D, cannon-D, hexagon,
// keyway, louvre and cruciform tools: configurations of the one editor class.
#pragma once

#include "tooling/tool_editor.h"

namespace tarnivex {

// The editor of tool shape number 4 (rectangle) to 13 (cruciform); nullptr for other numbers.
const ToolEditorShape* ToolEditorShapeDToM(int toolShapeNumber);

}  // namespace tarnivex
