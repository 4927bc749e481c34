/*
 * Routes picks in a four-row dialog to its model and copies the model's prompts, lists and button
 * visibility back to the widgets.
 */
#include "tooling/forms/turret_tool_form.h"

namespace tarnivex {

TrtTol::TrtTol(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : ChoiceRowsDialog("TrtTol", 4, parent), Model(suite, state, ui) {
    setWindowTitle(TurretToolChooser::kCaption);
}

void TrtTol::Form_Load() {
    Model.Load();
    // Must follow Load, or the rows would show the model's state from before it.
    Mirror();
}

void TrtTol::ListChosen(int row, int index) {
    // Row numbers must match those in Mirror; any row other than 0 to 2 selects an angle.
    switch (row) {
        case 0: Model.SelectShape(index); break;
        case 1: Model.SelectSize(index); break;
        case 2: Model.SelectStation(index); break;
        default: Model.SelectAngle(index); break;
    }
}

void TrtTol::Mirror() {
    MirrorRow(0, Model.Prompt[0], Model.ShapeList);
    MirrorRow(1, Model.Prompt[1], Model.SizeList);
    MirrorRow(2, Model.Prompt[2], Model.StnList);
    MirrorRow(3, Model.Prompt[3], Model.AngList);
    MirrorButtons(Model.ButtonPanelVisible);
}

}  // namespace tarnivex
