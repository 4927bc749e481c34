// The punching-settings sets that the tools of the working drawing name, as the road judges them
// before the program is made: a machine that names no material program exports none at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

// A tool of the working drawing, as the turret dialog shows it ("Diameter 5"), and the set it
// names.
struct ToolSettingsSet {
    std::string Tool;
    std::int32_t Set = 0;
    bool operator==(const ToolSettingsSet&) const = default;
};

// The tools of "Progsplt.drw" that name a set (above 0), each tool and set once, in the order of
// the drawing. Empty without a readable working drawing.
std::vector<ToolSettingsSet> WorkingDrawingSets(const Suite& suite);

// The closing warning of a road whose machine names no material program, when the drawing's
// tools name sets; "" when they name none.
std::string NoMaterialProgramWarning(const Suite& suite);

}  // namespace tarnivex
