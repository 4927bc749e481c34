// The simple material program's "Bends" button in its material editor: the bend-allowance
// program started on the material being edited, with the name and thickness the window shows.
#pragma once

#include <functional>
#include <string>

#include "common/suite.h"
#include "program/job/bend_request.h"

namespace tarnivex {

class Ui;

enum class EditorBendsOutcome {
    NoName,              // the description is empty: nothing happens
    Unavailable,         // no bend-allowance program (said, with a beep)
    InvalidDescription,  // not a plain material name (said): nothing written or started
    InvalidThickness,    // a thickness beyond the Single range (said): nothing written or started
    Ended,               // the program ran and has ended
    Failed,              // the request could not be written or the program not started (said)
};

// The request for the shown values: the current machine, the trimmed description and the number
// the thickness text begins with (none gives 0), show flag 1.
BendRequest EditorBendRequest(const Suite& suite, const std::string& description, float thickness);

// "Bends": `description` and `thicknessText` as the window shows them. The name is checked as a
// plain material name before anything is written; then "Bends.cfg" is written, the program run
// while events flow and the request deleted, as the material database does. `running` is called
// with true once the program has started and with false once it has ended. Nothing the editor
// holds is stored or changed.
EditorBendsOutcome RunEditorBends(const Suite& suite, Ui& ui, const std::string& description,
                                  const std::string& thicknessText, const std::function<void(bool)>& running = {});

}  // namespace tarnivex
