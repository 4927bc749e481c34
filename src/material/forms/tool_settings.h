// The punching-settings editor "Tool Settings": one set of the machine's store, opened by the
// settings manager (add, edit: modal) or by a tool's request (the program's only window). What
// OK decides lives in material/settings_editing.h, the lists in material/press_lists.h.
//
// The simple material program's editor is this form without the press parameters: a layout
// with PressParameters false builds no ram-speed list, switches, press modes or M-codes (their
// members stay null), passes the feed box's keys through FeedKeyMode and selects the feed text
// when the box gets the focus.
#pragma once

#include <array>
#include <cstdint>

#include <QDialog>

#include "common/key_filters.h"
#include "common/suite.h"
#include "material/material_request.h"
#include "material/punch_settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace tarnivex {

template <class Form>
class FormRows;
class Ui;

struct ToolSettingsLayout {
    bool PressParameters = true;  // ram speed, switches, press modes and M-codes
    int FeedKeyMode = kEveryKey;  // the feed box's key filter
};
// The layout of the running program's editor.
ToolSettingsLayout ToolSettingsLayoutOf(ProgramVariant variant);

class ToolSettings : public QDialog {
    Q_OBJECT
public:
    ToolSettings(Suite& suite, MaterialProgramState& state, Ui& ui, const ToolSettingsLayout& layout,
                 QWidget* parent = nullptr);

    // Fills the lists and shows the set that SettingsMode names (tool mode: from the request).
    void Form_Load();
    // Puts a record into the controls; never counts as a change.
    void ShowSettings(const PunchSettings& settings);

    const PunchSettings& EditedSettings() const { return editedSettings_; }
    bool SettingsChanged() const { return settingsChanged_; }

    QWidget* Background = nullptr;
    std::array<QLabel*, 3> Label{};  // 0 description, 1 feed rate, 2 punching speed
    QComboBox* DescriptionCombo = nullptr;
    QCheckBox* NibbleCheck = nullptr;
    QComboBox* PercentCombo = nullptr;  // element 1 of its control array
    QComboBox* RamSpeedList = nullptr;
    QFrame* SwitchFrame = nullptr;
    std::array<QLabel*, 5> SwitchLabel{};      // 0 the heading, 1 to 4 the switches
    std::array<QComboBox*, 5> SwitchList{};    // 1 to 4
    QFrame* PressModeFrame = nullptr;
    std::array<QLabel*, 2> PressModeLabel{};   // "Press Mode", "M-Code"
    std::array<QRadioButton*, 8> PressModeOption{};
    QButtonGroup* PressModeGroup = nullptr;    // ids 0 to 7
    std::array<QComboBox*, 8> MCodeList{};     // 2 to 7
    QPushButton* SettingsOk = nullptr;
    QPushButton* SettingsCncl = nullptr;

public slots:
    void SettingsOk_Click();
    void SettingsCncl_Click();
    void DescriptionCombo_Click(int index);
    void DescriptionCombo_GotFocus();
    // The key after the filter, 0 when it was dropped (with a beep).
    int DescriptionCombo_KeyPress(int keyAscii);
    // Every change handler of the controls.
    void Control_Change();

public:
    // OK, Cancel, Esc and the close box all end here.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildPressControls(FormRows<ToolSettings>& rows, QGridLayout* grid, QVBoxLayout* left);
    void FillLists();
    PunchSettings ReadControls(bool& feedFits) const;
    const SettingsEditorMode& Mode() const { return SettingsEditorModeOf(state_.SettingsMode); }

    Suite& suite_;
    MaterialProgramState& state_;
    Ui& ui_;
    ToolSettingsLayout layout_;
    PunchSettings editedSettings_;
    bool settingsChanged_ = false;
};

// The Qt key event as the key code a typed key gives (Ctrl+letter the control character), 0 for
// a key that types nothing; -1 for a character outside the single-byte texts.
int TypedKeyCode(const class QKeyEvent& event);

}  // namespace tarnivex
