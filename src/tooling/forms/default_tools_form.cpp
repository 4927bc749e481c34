/*
 * Ties three drop-down rows to the default-tools model: a pick in row 0, 1 or 2 goes to the shape,
 * size or station step, and Mirror redraws all three.
 */
#include "tooling/forms/default_tools_form.h"

#include "platform/qt/qt_text.h"

namespace tarnivex {

SetDeft::SetDeft(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : ChoiceRowsDialog("SetDeft", 3, parent), Model(suite, state, ui) {}

void SetDeft::Form_Load() {
    Model.Load();
    setWindowTitle(ToQString(Model.Caption));
    // Fills the widgets before the dialog is shown.
    Mirror();
}

void SetDeft::ListChosen(int row, int index) {
    switch (row) {
        case 0: Model.SelectShape(index); break;
        case 1: Model.SelectSize(index); break;
        default: Model.SelectStation(index); break;
    }
}

void SetDeft::Mirror() {
    MirrorRow(0, Model.Prompt[0], Model.ShapeList);
    MirrorRow(1, Model.Prompt[1], Model.SizeList);
    MirrorRow(2, Model.Prompt[2], Model.StnList);
    MirrorButtons(Model.ButtonPanelVisible);
}

}  // namespace tarnivex
