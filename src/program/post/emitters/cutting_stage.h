// The settings files of a run in the registers: the cutting stages of the material
// ("MtrlStg.0" to "MtrlStg.3"), the profile settings of a contour ("PrflStg.<n>") and the
// punching settings of a tool ("PnchStg.<n>"). A file is read only when its settings change;
// while the stage subroutines are written (P(9) = 100) each stage's blocks are written too.
#pragma once

#include <cstdint>
#include <string>

#include "program/post/emitters/emitters.h"

namespace tarnivex {

// Loads "MtrlStg." + stage when that file exists.
void ReadMaterialStage(PostContext& c, const std::string& stage);

// Loads the settings of `letter` ("Z", "Y", "X", "W" the material stages, "P" a profile, any
// other a punching tool) with the settings number, unless they are the ones loaded last
// (P(6) then 0). A profile's number of 0 or less becomes the number loaded last. A missing file
// is passed over. A line without a comma or an index outside its register bank stops the run
// naming the file and the line.
void CuttingStageSettings(PostContext& c, std::int32_t& number, const std::string& letter);

}  // namespace tarnivex
