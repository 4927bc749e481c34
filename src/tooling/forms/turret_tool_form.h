// TrtTol: the turret station tool chooser, a mirror of its model
// (tooling/turret_tool_chooser.h).
#pragma once

#include "tooling/forms/choice_rows_dialog.h"
#include "tooling/turret_tool_chooser.h"

namespace tarnivex {

class TrtTol : public ChoiceRowsDialog {
    Q_OBJECT
public:
    TrtTol(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    // Form_Load: the station type comes in state.ChosenToolEntity.Tool.Station.TypeNumber.
    void Form_Load();

    TurretToolChooser Model;
    QComboBox* ShapeList() const { return Lists[0]; }
    QComboBox* SizeList() const { return Lists[1]; }
    QComboBox* StnList() const { return Lists[2]; }
    QComboBox* AngList() const { return Lists[3]; }

protected:
    void FirstFocus() override { Model.FirstFocus(); }
    void ListChosen(int row, int index) override;
    bool Ok() override { return Model.Ok(); }
    void Cancel() override { Model.Cancel(); }
    void Mirror() override;
};

}  // namespace tarnivex
