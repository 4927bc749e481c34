// The front end's start-up and reload of the suite settings, and the texts of its status line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kFrontEndTitle = "Tarnivex 32  (8.0)";

// Start-up: the suite configuration, the configured machine with its data files, the material
// "Default" with its library, an empty last-file list, then the background receive.
Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive);
// The same, for the front end: what the start settled of a receive (or any step) that a death
// cut off in the program folder and the job folder is told through `tellInNotice` once the
// background receive listens (never a box that waits for an answer before it listens), the
// receive's by the names of its programs.
Status LoadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive,
                    const std::function<void(const std::vector<std::string>&)>& tellInNotice);

// The current machine's material "Default" with its tool library and turret, as start-up loads
// it; also the front end's step of a machine change.
void LoadDefaultMaterial(Suite& suite, Ui& ui);

// After a launched program: the first three steps of LoadSettings again; only when the
// program chose another machine is the last-file list emptied and the background receive
// reopened.
Status ReloadSettings(Suite& suite, Ui& ui, const std::function<void()>& openBackgroundReceive);

struct StatusTexts {
    std::string Left;   // a blank and the job directory
    std::string Right;  // the machine's description and a blank
};
StatusTexts StatusLineTexts(const Suite& suite);

}  // namespace tarnivex
