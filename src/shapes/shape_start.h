// The shape library program's start: the suite, the preview colour, the machine and the scan
// of its drawings.
#pragma once

#include "common/suite.h"
#include "platform/status.h"
#include "platform/ui.h"
#include "shapes/shape_store.h"

namespace tarnivex {

// Reads the preview colour from "Tarnivex.col" in the program folder: a text (not used), a comma
// and the colour as a whole number (0x00BBGGRR). A missing or short file, or a colour that is
// not a 32-bit whole number, leaves the colour as it was; nothing is reported.
void ReadShapeColours(const Suite& suite, ShapeLibraryState& state);

// The configuration, the preview colour, the configured machine and the used custom shapes.
// A failure is the start-up's (configuration, machine list, the machine's files and folders).
Status StartShapes(Suite& suite, Ui& ui, ShapeLibraryState& state);

// Makes another machine the current one and rescans its drawings.
Status ChangeShapeMachine(Suite& suite, Ui& ui, ShapeLibraryState& state, std::int16_t machineNumber);

}  // namespace tarnivex
