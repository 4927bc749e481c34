// The tool shape editor: one form class for the whole family, configured by its shape
// (tooling/tool_editor.h). Shown modally by the tool library window in Add mode (EditRecord 0)
// or Edit mode; its only result is the rewritten shape file and default-tool file. Its rules
// live in the procedures; the form mirrors them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QDialog>

#include "common/suite.h"
#include "tooling/tool_editor.h"
#include "tooling/tool_library_state.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class ToolEditor : public QDialog {
    Q_OBJECT
public:
    ToolEditor(const ToolEditorShape& shape, Suite& suite, ToolLibraryState& state, Ui& ui,
               QWidget* parent = nullptr);

    // The load step. False when the shape file cannot be read: the message has been shown and
    // the form is not to be shown (it counts as cancelled).
    bool Form_Load();

    const ToolEditorShape& Shape() const { return shape_; }
    std::int32_t SettingsIndex() const { return settingsIndex_; }
    const ToolRecord& ToolRec() const { return toolRec_; }
    // StnMap: the station type index of each entry of StnList.
    const std::vector<StationListEntry>& StnMap() const { return stations_; }
    // The special tool's two sizes, from its drawing.
    const std::array<double, 2>& SpecialSizes() const { return specialSizes_; }

    // DimBox[0] is the single box, or DimBox(1) of an indexed form; Prompt likewise (none in
    // the special-tool editor).
    QGroupBox* DimFrame = nullptr;
    std::vector<QLineEdit*> DimBox;
    std::vector<QLabel*> Prompt;
    // The keyway's "Rounded :" box below its third dimension box; null in the other forms.
    QCheckBox* KeyRound = nullptr;
    QGroupBox* StnFrame = nullptr;
    QListWidget* StnList = nullptr;
    // Null in the forms without angles; AngBox[0] is AngBox(1).
    QGroupBox* AngFrame = nullptr;
    std::array<QLineEdit*, 6> AngBox{};
    QWidget* ButtonPanel = nullptr;
    QPushButton* InptOk = nullptr;
    QPushButton* InptCncl = nullptr;
    QWidget* ParamPanel = nullptr;
    QPushButton* ToolSettings = nullptr;

public slots:
    void DimBox_GotFocus(int index);
    void InptOk_Click();
    void InptCncl_Click();
    void ToolSettings_Click();
    void StnList_Click();
    // Key filters: the key code after the filter, 0 when it was dropped.
    int DimBox_KeyPress(int index, int keyAscii);
    int AngBox_KeyPress(int index, int keyAscii);

public:
    // Cancel, Esc and closing by the frame all end the add series.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ToolEditorShape& shape_;
    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
    ToolRecord toolRec_;
    std::int32_t settingsIndex_ = 1;
    std::vector<StationListEntry> stations_;
    std::array<double, 2> specialSizes_{12.0, 12.0};
};

}  // namespace tarnivex
