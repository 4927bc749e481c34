// The material editor "Material Settings": one material of the current machine, opened by the
// material database window (add, edit: modal) or by a request of mode 2 (the program's only
// window). What OK decides lives in material/material_editing.h, the press lists in
// material/press_lists.h, the list fillers in material/material_lists.h.
//
// The simple material program's editor is this form without the press parameters: its layout
// builds no type list, ram-speed list, press modes, M-codes or switches (their members stay
// null), passes the feed box's keys through FeedKeyMode and adds the "Bends" button, which
// starts the bend-allowance program on the material shown (material/editor_bends.h).
#pragma once

#include <array>

#include <QDialog>

#include "common/key_filters.h"
#include "common/suite.h"
#include "material/material_editing.h"
#include "material/material_file.h"
#include "material/material_request.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;

namespace tarnivex {

template <class Form>
class FormRows;
class Ui;
class UpDown;

struct MaterialSettingsLayout {
    bool PressParameters = true;  // type, ram speed, press modes, M-codes and switches
    bool BendsButton = false;
    int FeedKeyMode = kEveryKey;  // the feed box's key filter
};
// The layout of the running program's editor.
MaterialSettingsLayout MaterialSettingsLayoutOf(ProgramVariant variant);

class MaterialSettings : public QDialog {
    Q_OBJECT
public:
    MaterialSettings(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent = nullptr);

    // Fills the lists and shows the material that MaterialMode names.
    void Form_Load();
    const MaterialRecord& Record() const { return record_; }
    // True while the bend-allowance program runs: OK, Cancel and "Bends" are disabled and a
    // close of the window is ignored.
    bool WaitingForBends() const { return waitingForBends_; }

    QWidget* Background = nullptr;
    // 0 description, 1 finish, 2 to 4 thickness, weight, tensile strength, 5 tool library,
    // 6 and 7 the nibble increments, 8 feed rate.
    std::array<QLabel*, 9> Label{};
    QComboBox* DescriptionCombo = nullptr;
    QLineEdit* DescriptionBox = nullptr;
    QComboBox* MaterialTypeList = nullptr;
    QComboBox* FinishCombo = nullptr;
    std::array<QLabel*, 4> MaterialLabel{};   // 1 thickness, 2 weight, 3 tensile strength
    std::array<QLineEdit*, 4> MaterialBox{};  // 1 to 3
    std::array<UpDown*, 4> MUpDown{};         // 1 to 3
    QComboBox* ToolLibrary = nullptr;
    std::array<QLineEdit*, 3> NibbleBox{};    // 1 maximum, 2 default
    std::array<UpDown*, 3> NUpDown{};         // 1, 2
    QComboBox* PercentCombo = nullptr;        // element 1 of its control array
    QComboBox* RamSpeedList = nullptr;
    std::array<QRadioButton*, 8> PressModeOption{};  // 1 to 7
    QButtonGroup* PressModeGroup = nullptr;
    std::array<QComboBox*, 8> MCodeList{};    // 2 to 7
    std::array<QCheckBox*, 5> SwitchCheck{};  // 1 to 4
    QPushButton* BendsButton = nullptr;
    QPushButton* MaterialOk = nullptr;
    QPushButton* MaterialCncl = nullptr;

public slots:
    void MaterialOk_Click();
    void MaterialCncl_Click();
    void BendsButton_Click();
    // One click of MUpDown `index` (1 to 3) or NUpDown `index` (1, 2).
    void MUpDown_UpClick(int index);
    void MUpDown_DownClick(int index);
    void NUpDown_UpClick(int index);
    void NUpDown_DownClick(int index);

public:
    // OK, Cancel, Esc and the close box all end here (the unload).
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildPressControls(FormRows<MaterialSettings>& rows, QGridLayout* grid, QGridLayout* left, int& row);
    void FillLists();
    // The material's record; a damaged file is told and the defaults come instead.
    MaterialRecord OpenRecord(const std::string& name);
    void ShowRecord();
    MaterialControls ReadControls() const;
    void Step(QLineEdit* box, MaterialNumberBox which, bool up);
    QLineEdit* NumberBox(MaterialNumberBox which) const;
    const MaterialEditorMode& Mode() const { return MaterialEditorModeOf(state_.MaterialMode); }

    Suite& suite_;
    MaterialProgramState& state_;
    Ui& ui_;
    MaterialSettingsLayout layout_;
    MaterialRecord record_;
    bool waitingForBends_ = false;
};

}  // namespace tarnivex
