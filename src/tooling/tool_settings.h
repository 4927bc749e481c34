// The hand-over of a tool's punching settings to the machine's material program: the request
// "Settings.cfg" written, the program run with the calling window disabled while events keep
// flowing, the answer read back and the request deleted.
#pragma once

#include <cstdint>
#include <functional>

#include "common/suite.h"

namespace tarnivex {

class Ui;

inline constexpr std::int16_t kToolSettingsMode = 5;

// Sends `index` (1 when below 1) with `mode` and the current material to the material program
// and gives the index to keep: the one the program confirmed (1 when below 1), or the one sent
// when it cancelled or its answer cannot be read. A program that is missing or cannot be
// started says "Tool Settings are Unavailable !" and leaves the index as it was given. With
// `setWindowEnabled`, the window is disabled while the program runs. No request file is left.
std::int32_t RunToolSettings(Suite& suite, Ui& ui, std::int16_t mode, std::int32_t index,
                             const std::function<void(bool)>& setWindowEnabled);

// The window's Tool Settings entry: the material program in its settings manager (request
// "4"), with the window's menus disabled while it runs and events flowing. A program that is
// missing or cannot be started says "Tool Settings are Unavailable !". The request is deleted
// afterwards in every case.
void RunSettingsManager(Suite& suite, Ui& ui, const std::function<void(bool)>& setMenusEnabled);

}  // namespace tarnivex
