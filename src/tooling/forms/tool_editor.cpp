/*
 * Runs a modal dialog that edits one tool of the library, with its controls chosen by a shape
 * description: dimension boxes, a station list and, for some shapes, a check box and six angle
 * boxes. The constructor only builds the controls; Form_Load has to succeed before the dialog is
 * used, since it fills them and stores the record, stations and settings index that Ok needs. Keys
 * and focus changes in the boxes pass through an event filter, and station selections update the
 * angle boxes. Ok gathers the input, has the tool built and checked, and closes the dialog only
 * after a successful save.
 */
#include "tooling/forms/tool_editor.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/text_format.h"
#include "platform/ui.h"
#include "tooling/tool_list_rows.h"
#include "tooling/tool_settings.h"

namespace tarnivex {
namespace {

constexpr int kDimensionKeys = -6;
constexpr int kAngleKeys = -5;

// The key code a key press stands for in the filters; -1 for keys that carry no character
// (arrows, Delete), which the filters never see.
int KeyAsciiOf(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace) return 8;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return 13;
    const QString text = key.text();
    if (text.isEmpty()) return -1;
    // The cast keeps codes above 127 positive: 0xE9 becomes 233, where a signed char would give
    // -23 and eventFilter would take it for a key without a character.
    const QByteArray latin = text.toLatin1();
    return latin.isEmpty() ? -1 : static_cast<unsigned char>(latin[0]);
}

}  // namespace

ToolEditor::ToolEditor(const ToolEditorShape& shape, Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), shape_(shape), suite_(suite), state_(state), ui_(ui) {
    setObjectName(ToQString(shape.FormName));
    setWindowTitle(ToQString(shape.DesignedCaption));
    setModal(true);
    FormRows<ToolEditor> rows(this);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    rows.Add(DimFrame, left, nullptr)->setTitle(ToQString(shape.DimFrameCaption));
    auto* dims = new QGridLayout(DimFrame);
    // Box b sits in grid row b, prompt in column 0 and entry in column 1. Its place in DimBox is
    // the index that the load texts, the key handlers and the input on Ok all use, so the order
    // must stay that of shape.Boxes.
    for (std::size_t b = 0; b < shape.Boxes.size(); ++b) {
        QLineEdit* box = nullptr;
        rows.Add(box, dims, nullptr, {static_cast<int>(b), 1})->installEventFilter(this);
        DimBox.push_back(box);
        // The special tool's name box has no prompt and is never typed into.
        if (shape.SpecialTool) {
            box->setReadOnly(true);
            continue;
        }
        QLabel* prompt = nullptr;
        rows.Add(prompt, dims, nullptr, {static_cast<int>(b), 0})->setText(ToQString(shape.Boxes[b].Prompt));
        Prompt.push_back(prompt);
    }
    if (shape.KeyRound) rows.Add(KeyRound, dims, "Rounded :  ", {static_cast<int>(shape.Boxes.size()), 1});

    rows.Add(StnFrame, left, "Stations", 1);
    auto* stn = new QVBoxLayout(StnFrame);
    auto stations = rows.Add(StnList, stn, nullptr);
    StnList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Connected only for shapes with angles, since the station selection changes nothing else
    // while the dialog is open; Ok reads the selection straight from the list.
    if (shape.HasAngles) stations.On(&QListWidget::itemSelectionChanged, &ToolEditor::StnList_Click);

    if (shape.HasAngles) {
        rows.Add(AngFrame, top, "Angles");
        auto* angles = new QVBoxLayout(AngFrame);
        for (auto& box : AngBox) rows.Add(box, angles, nullptr)->installEventFilter(this);
        angles->addStretch(1);
    }

    auto* bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    rows.Add(ParamPanel, bottom, nullptr);
    auto* param = new QHBoxLayout(ParamPanel);
    param->setContentsMargins(0, 0, 0, 0);
    // A push button in a QDialog is auto-default unless told otherwise and would take over Enter
    // while focused. Switching that off here and on Cancel leaves Enter to Ok.
    rows.Add(ToolSettings, param, "Settings").On(&QPushButton::clicked, &ToolEditor::ToolSettings_Click)->setAutoDefault(false);
    bottom->addStretch(1);
    rows.Add(ButtonPanel, bottom, nullptr);
    auto* buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    rows.Add(InptOk, buttons, "Ok").On(&QPushButton::clicked, &ToolEditor::InptOk_Click);
    rows.Add(InptCncl, buttons, "Cancel").On(&QPushButton::clicked, &ToolEditor::InptCncl_Click)->setAutoDefault(false);
}

// A failed load is told to the user and returns false before any control is filled, so the caller
// must not go on with the dialog.
bool ToolEditor::Form_Load() {
    auto load = LoadToolEditor(shape_, suite_, state_);
    if (!load) {
        Tell(ui_, load.Failure().Text());
        return false;
    }
    setWindowTitle(ToQString(load->Caption));
    toolRec_ = load->ToolRec;
    state_.EditRecord = static_cast<std::int16_t>(load->EditRecord);
    settingsIndex_ = load->SettingsIndex;
    if (shape_.SpecialTool) {
        state_.SpecialToolName = load->SpecialToolName;
        specialSizes_ = load->SpecialSizes;
    }
    for (std::size_t b = 0; b < DimBox.size(); ++b) DimBox[b]->setText(ToQString(load->DimTexts[b]));
    if (KeyRound) KeyRound->setChecked(load->KeyRound);

    // Entries selected here are no click on the list: an Edit load keeps the stored angles.
    stations_ = load->Stations;
    state_.FillingLists = true;
    StnList->clear();
    for (const StationListEntry& entry : stations_) StnList->addItem(ToQString(entry.Name));
    // List row p stands for stations_[p]. StnList_Click and InptOk_Click pass the selection as
    // flags by row next to stations_, so the list must not be sorted or filtered on its own.
    for (std::size_t p = 0; p < stations_.size(); ++p)
        StnList->item(static_cast<int>(p))->setSelected(load->Selected[p]);
    state_.FillingLists = false;

    if (AngFrame) {
        AngFrame->setEnabled(load->AngFrameEnabled);
        for (std::size_t j = 0; j < 6; ++j) AngBox[j]->setText(ToQString(load->AngleTexts[j]));
    }
    ParamPanel->setVisible(load->ParamPanelVisible);
    InptOk->setDefault(true);
    return true;
}

void ToolEditor::DimBox_GotFocus(int index) {
    if (shape_.SpecialTool) {
        // The name is never typed: the focus moves on, once the focus change itself is done.
        QTimer::singleShot(0, StnList, [list = StnList] { list->setFocus(); });
        return;
    }
    QLineEdit* box = DimBox.at(static_cast<std::size_t>(index));
    // The box is also the timer's context object, so the pending selectAll is dropped if the box
    // is destroyed first.
    if (box->text().isEmpty()) return;
    // After the focus change itself, which would otherwise place the cursor.
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
}

// Runs before the box has taken the key, so the text handed to the filter does not yet hold the
// new character; the length of the marked text goes along with it. A result of 0 makes eventFilter
// swallow the key.
int ToolEditor::DimBox_KeyPress(int index, int keyAscii) {
    QLineEdit* box = DimBox.at(static_cast<std::size_t>(index));
    return FilterKeyAscii(ui_, keyAscii, kDimensionKeys, TrimBlanks(FromQString(box->text())),
                          static_cast<int>(box->selectedText().size()));
}

int ToolEditor::AngBox_KeyPress(int index, int keyAscii) {
    QLineEdit* box = AngBox.at(static_cast<std::size_t>(index));
    return FilterKeyAscii(ui_, keyAscii, kAngleKeys, TrimBlanks(FromQString(box->text())),
                          static_cast<int>(box->selectedText().size()));
}

// Finds which box the event belongs to by its place in DimBox or AngBox. Focus events are only
// observed and still reach the box.
bool ToolEditor::eventFilter(QObject* watched, QEvent* event) {
    const auto dim = std::find(DimBox.begin(), DimBox.end(), watched);
    const auto ang = std::find(AngBox.begin(), AngBox.end(), watched);
    const bool isDim = dim != DimBox.end();
    const bool isAng = AngFrame && ang != AngBox.end();
    if (!isDim && !isAng) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn && isDim) DimBox_GotFocus(static_cast<int>(dim - DimBox.begin()));
    // Keys for the special tool's read-only box skip the filter.
    if (event->type() == QEvent::KeyPress && !(isDim && shape_.SpecialTool)) {
        const int key = KeyAsciiOf(*static_cast<QKeyEvent*>(event));
        if (key >= 0) {
            const int passed = isDim ? DimBox_KeyPress(static_cast<int>(dim - DimBox.begin()), key)
                                     : AngBox_KeyPress(static_cast<int>(ang - AngBox.begin()), key);
            // Returning true ends the event here. Any result other than 0 lets the original key
            // through as typed; the returned code is not put in its place. Enter arrives as 13, so
            // a 0 for it would also keep Enter from reaching the default button.
            if (passed == 0) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Hands the whole selection and the current angle texts to StationRuleForAngles, then applies its
// answer: whether the angle frame is enabled and what each box shows. Selections made by Form_Load
// are ignored through FillingLists.
void ToolEditor::StnList_Click() {
    if (state_.FillingLists || !AngFrame) return;
    std::vector<bool> selected;
    for (int p = 0; p < StnList->count(); ++p) selected.push_back(StnList->item(p)->isSelected());
    std::array<std::string, 6> texts;
    for (std::size_t j = 0; j < 6; ++j) texts[j] = FromQString(AngBox[j]->text());
    const AngleFrameState frame = StationRuleForAngles(shape_, stations_, selected, suite_.Stations, texts);
    AngFrame->setEnabled(frame.Enabled);
    // Only boxes whose text differs are written, because setText moves the cursor and clears the
    // undo history even when the text is the same.
    for (std::size_t j = 0; j < 6; ++j)
        if (FromQString(AngBox[j]->text()) != frame.AngleTexts[j]) AngBox[j]->setText(ToQString(frame.AngleTexts[j]));
}

// Works in two stages, each of which can leave the dialog open with the user's input intact:
// BuildEditedTool may refuse the input, and SaveEditedTool may fail. Only when both succeed is the
// dialog accepted.
void ToolEditor::InptOk_Click() {
    ToolEditorInput input;
    for (QLineEdit* box : DimBox) input.DimTexts.push_back(FromQString(box->text()));
    for (int p = 0; p < StnList->count(); ++p) input.Selected.push_back(StnList->item(p)->isSelected());
    if (AngFrame)
        for (std::size_t j = 0; j < 6; ++j) input.AngleTexts[j] = FromQString(AngBox[j]->text());
    input.KeyRound = KeyRound && KeyRound->isChecked();
    input.SettingsIndex = settingsIndex_;
    input.SpecialToolName = state_.SpecialToolName;
    input.SpecialSizes = specialSizes_;
    const ToolEditorVerdict verdict =
        BuildEditedTool(shape_, input, stations_, suite_.Stations, suite_.InchDisplay, state_.StnLidx);
    if (!verdict.Tool) {
        Tell(ui_, verdict.Refusal, true);
        return;
    }
    // Taken over before the save, so a second Ok after a failed save starts from the index the
    // built tool already carries.
    settingsIndex_ = verdict.Tool->SettingsIndex;
    // The tool as this editor read it: found again under the library's turns, never by its place.
    const ChosenTool edited{state_.EditRecord, toolRec_,
                            ComposeToolListRow(toolRec_, state_.ToolShapeNumber, suite_.InchDisplay,
                                               suite_.Stations.StationTypes)
                                .Size};
    // The size in edited comes from toolRec_ as loaded, not from the boxes, so it still describes
    // the stored tool after the user has changed a dimension. It is passed only for a positive
    // EditRecord: 12 hands over &edited, 0 hands over nullptr.
    const auto saved = SaveEditedTool(shape_, suite_, *verdict.Tool, state_.EditRecord > 0 ? &edited : nullptr);
    if (!saved) {
        // Both files are as they were: the user may try again or cancel.
        Tell(ui_, saved.Failure().Text());
        return;
    }
    accept();
}

void ToolEditor::InptCncl_Click() { reject(); }

// Cancel, Esc and the window's close button all end up here, so AddingTools is cleared on each of
// these ways out. Accepting the dialog does not pass through here and leaves the flag as it is.
void ToolEditor::reject() {
    state_.AddingTools = false;
    QDialog::reject();
}

// The returned index is only held in settingsIndex_ until Ok puts it into the input; cancelling
// the editor drops it. The callback lets the settings run disable and enable this whole dialog.
void ToolEditor::ToolSettings_Click() {
    settingsIndex_ = RunToolSettings(suite_, ui_, kToolSettingsMode, settingsIndex_,
                                     [this](bool enabled) { setEnabled(enabled); });
    // Disabling the dialog takes the focus from its controls, so it is put back on the button the
    // user came from.
    ToolSettings->setFocus();
}

}  // namespace tarnivex
