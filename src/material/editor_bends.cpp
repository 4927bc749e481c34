/*
 * Checks the name and thickness shown in the material editor and runs the bend-allowance program
 * on them. RunEditorBends goes through its checks in a fixed order and leaves at the first that
 * fails, so RunBendRequest is reached only with values that passed. Each early return has its own
 * outcome for the caller.
 */
#include "material/editor_bends.h"

#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "material/material_database.h"
#include "material/material_editing.h"
#include "platform/ui.h"

namespace tarnivex {

BendRequest EditorBendRequest(const Suite& suite, const std::string& description, float thickness) {
    BendRequest request;
    request.MachineNumber = suite.MachineNumber;
    request.MachineDescription = suite.MachineDescription;
    request.MachineStem = suite.MachineStem;
    request.Material = TrimBlanks(description);
    request.Thickness = thickness;
    request.ShowFlag = 1;
    return request;
}

EditorBendsOutcome RunEditorBends(const Suite& suite, Ui& ui, const std::string& description,
                                  const std::string& thicknessText, const std::function<void(bool)>& running) {
    const std::string name = TrimBlanks(description);
    // An empty name returns without a message, ahead of the availability check, so nothing is said
    // even when the program is missing.
    if (name.empty()) return EditorBendsOutcome::NoName;
    if (!BendProgramAvailable(suite)) {
        Tell(ui, kBendTablesUnavailable, true);
        return EditorBendsOutcome::Unavailable;
    }
    // The name reaches the bend-allowance program as a file name.
    if (const std::string why = TypedNameRefusal(kInvalidMaterialDescription, name, true); !why.empty()) {
        Tell(ui, why, true);
        return EditorBendsOutcome::InvalidDescription;
    }
    const std::string thickness = TrimBlanks(thicknessText);
    // This comes before the narrowing to float below, which a number beyond the float range would
    // not survive.
    if (!MaterialBoxValue(thickness)) {
        Tell(ui, InvalidNumberMessage(MaterialNumberBox::Thickness), true);
        return EditorBendsOutcome::InvalidThickness;
    }
    const BendRequest request = EditorBendRequest(suite, name, static_cast<float>(LeadingNumber(thickness)));
    return RunBendRequest(suite, ui, request, running) ? EditorBendsOutcome::Ended : EditorBendsOutcome::Failed;
}

}  // namespace tarnivex
