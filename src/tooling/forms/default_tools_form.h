// SetDeft: the default-tools dialog, a mirror of its model (tooling/default_tools_dialog.h).
#pragma once

#include "tooling/default_tools_dialog.h"
#include "tooling/forms/choice_rows_dialog.h"

namespace tarnivex {

class SetDeft : public ChoiceRowsDialog {
    Q_OBJECT
public:
    SetDeft(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    // Form_Load: the role is state.DefaultToolSlot.
    void Form_Load();

    DefaultToolsDialog Model;
    QComboBox* ShapeList() const { return Lists[0]; }
    QComboBox* SizeList() const { return Lists[1]; }
    QComboBox* StnList() const { return Lists[2]; }

protected:
    void FirstFocus() override { Model.FirstFocus(); }
    void ListChosen(int row, int index) override;
    bool Ok() override { return Model.Ok(); }
    void Cancel() override { Model.Cancel(); }
    void Mirror() override;
};

}  // namespace tarnivex
