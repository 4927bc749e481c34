/*
 * Builds and runs the dialog that edits one PunchSettings record. The constructor creates the
 * controls but leaves the lists empty, so Form_Load has to follow: it fills the lists, reads the
 * record into editedSettings_ and lets ShowSettings put it on screen. From then on a change in any
 * control reaches Control_Change, which sets settingsChanged_ unless state_.ShowingSettings says
 * that code is filling the controls. Ok collects the values through ReadControls, and the outcome
 * of ConfirmSettingsOk decides whether the dialog closes. Every path that touches the press
 * controls tests layout_.PressParameters first.
 */
#include "material/forms/tool_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/key_filters.h"
#include "common/list_selection.h"
#include "common/text_format.h"
#include "material/press_lists.h"
#include "material/settings_editing.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

constexpr PressEditor kEditor = PressEditor::Settings;

// The value travels as item data beside the text, so that Entries can rebuild the same pairs from
// the box when the controls are read back.
void Fill(QComboBox* box, const std::vector<PressListEntry>& entries) {
    box->clear();
    for (const auto& e : entries) box->addItem(ToQString(e.Text), QVariant(static_cast<int>(e.ItemData)));
}

// The reverse of Fill: ReadListValue gets the box's own pairs together with the current index, so
// no second copy of the list has to be kept in step with the box.
std::vector<PressListEntry> Entries(const QComboBox* box) {
    std::vector<PressListEntry> entries;
    for (int i = 0; i < box->count(); ++i)
        entries.push_back({FromQString(box->itemText(i)), static_cast<std::int16_t>(box->itemData(i).toInt())});
    return entries;
}

// NoInsert keeps Enter from adding the typed text to the list as a new entry, and without a
// completer a half-typed text isn't extended to an existing one. This must run before lineEdit()
// is used, which is null while the box isn't editable.
void Editable(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
}

// Entries hold only their text and value; the store's order and selection come from the filler.
void Apply(QComboBox* box, const SettingsList& list) {
    box->clear();
    for (const auto& e : list.Entries) box->addItem(ToQString(e.Text), QVariant(static_cast<int>(e.ItemData)));
    // Comes after the entries are added, because a QComboBox selects its first item by itself when
    // an empty box is filled. With a negative selection the text is emptied as well, so no entry's
    // name is left standing in the box.
    box->setCurrentIndex(list.Selected);
    if (list.Selected < 0) box->setEditText(QString());
}

}  // namespace

// Persolde gets no press parameters and a feed box filtered by kDigitKeys; any other variant gets
// the struct's defaults, the full form with an unfiltered feed box.
ToolSettingsLayout ToolSettingsLayoutOf(ProgramVariant variant) {
    if (variant == ProgramVariant::Persolde) return {false, kDigitKeys};
    return {};
}

// Zero tells the event filter to leave the key to Qt, so navigation keys, Delete and keys without
// exactly one character of text keep their usual effect. Ctrl+V gives 86 - 65 + 1 = 22, the digit
// 5 gives 53, and the euro sign, code 8364, gives -1.
int TypedKeyCode(const QKeyEvent& event) {
    const int key = event.key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) return 0;
    // The clipboard shortcuts and their kin type control characters, as on the original system.
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
    const QString text = event.text();
    if (text.size() != 1) return 0;
    const int code = text[0].unicode();
    if (code == 127) return 0;  // Delete edits the box; it is no typed character
    return code > 255 ? -1 : code;
}

ToolSettings::ToolSettings(Suite& suite, MaterialProgramState& state, Ui& ui, const ToolSettingsLayout& layout,
                           QWidget* parent)
    : QDialog(parent), suite_(suite), state_(state), ui_(ui), layout_(layout) {
    setWindowTitle("Tool Settings");
    BuildControls();
}

void ToolSettings::BuildControls() {
    FormRows<ToolSettings> rows(this);
    auto* outer = new QVBoxLayout(this);
    rows.Add(Background, outer, nullptr);
    auto* grid = new QGridLayout(Background);

    rows.Add(Label[0], grid, "Settings Description", {0, 0, 1, 2});
    // The combo box has the focus and hands its key and focus events to its line edit directly,
    // past any filter there: both are watched.
    auto description = rows.Add(DescriptionCombo, grid, nullptr, {1, 0, 1, 2});
    // Needed before the event filters are installed further down, since they go on the line edit
    // that setEditable creates.
    Editable(DescriptionCombo);
    description.On(&QComboBox::editTextChanged, &ToolSettings::Control_Change)
        .On(qOverload<int>(&QComboBox::activated), &ToolSettings::DescriptionCombo_Click);

    auto* left = new QVBoxLayout;
    grid->addLayout(left, 2, 0);
    rows.Add(NibbleCheck, left, "Allow Nibbling :").On(&QCheckBox::toggled, &ToolSettings::Control_Change)
        ->setLayoutDirection(Qt::RightToLeft);  // the caption stands before the box
    auto* feedRow = new QHBoxLayout;
    left->addLayout(feedRow);
    rows.Add(Label[1], feedRow, "Feed Rate (%) : ");
    auto percent = rows.Add(PercentCombo, feedRow, nullptr);
    Editable(PercentCombo);
    // Both signals are watched: typing changes only the text, while a pick from the list moves the
    // index. One action may therefore report twice, which does no harm because Control_Change just
    // sets a flag.
    percent.On(&QComboBox::editTextChanged, &ToolSettings::Control_Change)
        .On(qOverload<int>(&QComboBox::currentIndexChanged), &ToolSettings::Control_Change);

    if (layout_.PressParameters) BuildPressControls(rows, grid, left);

    auto* buttons = new QHBoxLayout;
    grid->addLayout(buttons, 4, 0, 1, 2);
    buttons->addStretch();
    rows.Add(SettingsOk, buttons, "Ok").On(&QPushButton::clicked, &ToolSettings::SettingsOk_Click);
    rows.Add(SettingsCncl, buttons, "Cancel").On(&QPushButton::clicked, &ToolSettings::SettingsCncl_Click);
    buttons->addStretch();
    SettingsOk->setDefault(true);
    SettingsOk->setAutoDefault(true);

    // Tab order: the left column top to bottom, each press mode followed by its M-code list,
    // then the buttons.
    std::vector<QWidget*> order{DescriptionCombo, NibbleCheck, PercentCombo};
    if (layout_.PressParameters) {
        order.push_back(RamSpeedList);
        for (int k = 1; k <= kSwitchCount; ++k) order.push_back(SwitchList[static_cast<std::size_t>(k)]);
        for (int n = 0; n <= 7; ++n) {
            order.push_back(PressModeOption[static_cast<std::size_t>(n)]);
            if (n >= kFirstMCodeFunction) order.push_back(MCodeList[static_cast<std::size_t>(n)]);
        }
    }
    order.push_back(SettingsOk);
    order.push_back(SettingsCncl);
    // Chains neighbouring pairs, so a control takes its place in the tab order from its position
    // in the vector. A new control has to be added there as well.
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    DescriptionCombo->installEventFilter(this);
    DescriptionCombo->lineEdit()->installEventFilter(this);
    if (layout_.FeedKeyMode != kEveryKey) {
        PercentCombo->installEventFilter(this);
        PercentCombo->lineEdit()->installEventFilter(this);
    }
}

// Runs only with PressParameters set. The switches go under the feed row in the left column and
// the press modes into the grid cell beside it. Switch k sits in row k and press mode n in row n +
// 1, because row 0 of both inner grids holds the headings.
void ToolSettings::BuildPressControls(FormRows<ToolSettings>& rows, QGridLayout* grid, QVBoxLayout* left) {
    auto* speedRow = new QHBoxLayout;
    left->addLayout(speedRow);
    rows.Add(Label[2], speedRow, "Punching Speed : ");
    rows.Add(RamSpeedList, speedRow, nullptr).On(qOverload<int>(&QComboBox::currentIndexChanged), &ToolSettings::Control_Change);

    rows.Add(SwitchFrame, left, nullptr)->setFrameShape(QFrame::Box);
    auto* switches = new QGridLayout(SwitchFrame);
    const auto captions = SwitchCaptions(kEditor);
    rows.Add(SwitchLabel[0], switches, "Switch Status", {0, 0, 1, 2});
    for (int k = 1; k <= kSwitchCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        rows.Add(SwitchLabel[i], switches, nullptr, {k, 0})->setText(ToQString(captions[i]));
        rows.Add(SwitchList[i], switches, nullptr, {k, 1})
            .On(qOverload<int>(&QComboBox::currentIndexChanged), &ToolSettings::Control_Change);
    }
    left->addStretch();

    rows.Add(PressModeFrame, grid, nullptr, {2, 1})->setFrameShape(QFrame::Box);
    auto* modes = new QGridLayout(PressModeFrame);
    rows.Add(PressModeLabel[0], modes, "Press Mode", {0, 0});
    rows.Add(PressModeLabel[1], modes, "M-Code", {0, 1});
    PressModeGroup = new QButtonGroup(this);
    const auto names = PressFunctionCaptions(kEditor);
    for (int n = 0; n <= 7; ++n) {
        const auto i = static_cast<std::size_t>(n);
        rows.Add(PressModeOption[i], modes, nullptr, {n + 1, 0})->setText(ToQString(names[i]));
        // The button's id equals its index in PressModeOption. ReadControls relies on this when it
        // passes checkedId() on as the option number.
        PressModeGroup->addButton(PressModeOption[i], n);
        if (n >= kFirstMCodeFunction)
            rows.Add(MCodeList[i], modes, nullptr, {n + 1, 1})
                .On(qOverload<int>(&QComboBox::currentIndexChanged), &ToolSettings::Control_Change);
    }
    // Moving the choice toggles two buttons, the old one off and the new one on; counting only the
    // one going on gives a single report. Clearing the choice in ShowSettings gives none.
    connect(PressModeGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) Control_Change();
    });
}

// Has to run before ShowSettings, which looks up list positions against the number of entries in
// each box.
void ToolSettings::FillLists() {
    PercentCombo->clear();
    for (const auto& text : FeedRateEntries(kEditor)) PercentCombo->addItem(ToQString(text));
    if (!layout_.PressParameters) return;
    Fill(RamSpeedList, RamSpeedEntries(kEditor));
    for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n)
        Fill(MCodeList[static_cast<std::size_t>(n)], MCodeEntries(kEditor, n));
    for (int k = 1; k <= kSwitchCount; ++k) Fill(SwitchList[static_cast<std::size_t>(k)], SwitchEntries());
}

void ToolSettings::Form_Load() {
    // Loading a set into the controls is never a change.
    state_.ShowingSettings = true;
    FillLists();
    settingsChanged_ = false;
    const std::string& stem = suite_.MachineStem;
    const SettingsEditorMode& mode = Mode();
    if (mode.NewSettings) {
        // A new set starts with index 0 and kSelectNone for the list, so no stored set is asked
        // for as the current one, while the controls start from the values of set 1.
        Apply(DescriptionCombo, FillSettingsList(suite_, stem, 0, false, false, kSelectNone, true));
        ReadSettings(suite_, 1, editedSettings_);
    } else {
        // The request is read into state_ first, because the list selection and the record read
        // below both depend on state_.CurrentSettingsIndex.
        if (mode.ToolRequest) ReadSettingsRequest(suite_, state_);
        Apply(DescriptionCombo, FillSettingsList(suite_, stem, state_.CurrentSettingsIndex, true, true, kSelectCurrent, true));
        ReadSettings(suite_, state_.CurrentSettingsIndex, editedSettings_);
    }
    state_.ShowingSettings = false;
    ShowSettings(editedSettings_);
    settingsChanged_ = false;
}

// Raises ShowingSettings for its whole run so that the signals fired by the setters aren't taken
// for the user's edits. It ends by setting the flag to false, not to its former value, so a caller
// that still needs the guard must raise it again.
void ToolSettings::ShowSettings(const PunchSettings& settings) {
    state_.ShowingSettings = true;
    NibbleCheck->setChecked(settings.AllowNibbling != 0);
    // The index is dropped first, because a change of index rewrites the edit text. Setting the
    // text afterwards shows a feed rate even when it isn't one of the list's entries.
    PercentCombo->setCurrentIndex(-1);
    PercentCombo->setEditText(ToQString(FeedRateText(kEditor, settings.FeedPercent)));
    if (layout_.PressParameters) {
        RamSpeedList->setCurrentIndex(ListIndexOfValue(kEditor, settings.RamSpeed, static_cast<std::size_t>(RamSpeedList->count())));
        const int option = PressFunctionOption(kEditor, settings.Function);
        if (option >= 0) {
            // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted
            // for that one step and then restored.
            PressModeOption[static_cast<std::size_t>(option)]->setChecked(true);
        } else if (QAbstractButton* checked = PressModeGroup->checkedButton()) {
            // No option for the value: none is set.
            PressModeGroup->setExclusive(false);
            checked->setChecked(false);
            PressModeGroup->setExclusive(true);
        }
        for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n) {
            QComboBox* list = MCodeList[static_cast<std::size_t>(n)];
            // The lists are numbered by press function and the record's array from 0, two lower:
            // function 5 shows settings.MCode[3]. ReadControls must use the same offset. The
            // switches are shifted by one, so list 4 shows settings.Switch[3].
            list->setCurrentIndex(ListIndexOfValue(kEditor, settings.MCode[static_cast<std::size_t>(n - 2)],
                                                   static_cast<std::size_t>(list->count())));
        }
        for (int k = 1; k <= kSwitchCount; ++k)
            SwitchList[static_cast<std::size_t>(k)]->setCurrentIndex(SwitchIndexOfValue(settings.Switch[static_cast<std::size_t>(k - 1)]));
    }
    state_.ShowingSettings = false;
}

// Starts from a copy of editedSettings_, so whatever has no control in this layout keeps its
// loaded value. A feed text that can't be read sets feedFits to false and leaves the old
// FeedPercent in the result; the caller has to look at feedFits before using it. The loaded record
// itself isn't altered.
PunchSettings ToolSettings::ReadControls(bool& feedFits) const {
    PunchSettings s = editedSettings_;
    // A checked box is stored as -1, yet ShowSettings treats any nonzero value as checked.
    s.AllowNibbling = NibbleCheck->isChecked() ? -1 : 0;
    const auto feed = ReadFeedRate(kEditor, FromQString(PercentCombo->currentText()));
    feedFits = feed.has_value();
    if (feed) s.FeedPercent = *feed;
    if (layout_.PressParameters) {
        s.RamSpeed = ReadListValue(Entries(RamSpeedList), RamSpeedList->currentIndex(), s.RamSpeed);
        s.Function = ReadPressFunction(kEditor, PressModeGroup->checkedId(), s.Function);
        for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n) {
            QComboBox* list = MCodeList[static_cast<std::size_t>(n)];
            auto& value = s.MCode[static_cast<std::size_t>(n - 2)];
            value = ReadListValue(Entries(list), list->currentIndex(), value);
        }
        for (int k = 1; k <= kSwitchCount; ++k) {
            QComboBox* list = SwitchList[static_cast<std::size_t>(k)];
            auto& value = s.Switch[static_cast<std::size_t>(k - 1)];
            value = ReadListValue(Entries(list), list->currentIndex(), value);
        }
    }
    return s;
}

void ToolSettings::Control_Change() {
    if (!state_.ShowingSettings) settingsChanged_ = true;
}

void ToolSettings::DescriptionCombo_Click(int index) {
    // Only a tool's editor loads the chosen set; elsewhere the choice only names the set.
    if (!Mode().ToolRequest || index < 0) return;
    // Reached through activated, which fires for the user's picks and not for setCurrentIndex, so
    // filling the list can't start a load.
    state_.CurrentSettingsIndex = DescriptionCombo->itemData(index).toInt();
    state_.CurrentSettingsName = TrimBlanks(FromQString(DescriptionCombo->itemText(index)));
    ReadSettings(suite_, state_.CurrentSettingsIndex, editedSettings_);
    ShowSettings(editedSettings_);
    // The pick has already changed the edit text and so set the flag through Control_Change; it is
    // cleared last because the controls now match the loaded set.
    settingsChanged_ = false;
}

void ToolSettings::DescriptionCombo_GotFocus() { DescriptionCombo->lineEdit()->selectAll(); }

int ToolSettings::DescriptionCombo_KeyPress(int keyAscii) {
    // Nothing typed vanishes: Ok refuses a description with the rule it breaks.
    QLineEdit* edit = DescriptionCombo->lineEdit();
    // The length of the selection is passed along because a typed key replaces the selected text.
    return NameKeyPasses(ui_, keyAscii, kNameKeys, TrimBlanks(FromQString(edit->text())),
                         static_cast<int>(edit->selectedText().size()))
               ? keyAscii
               : 0;
}

void ToolSettings::SettingsOk_Click() {
    SettingsControls controls;
    controls.Description = FromQString(DescriptionCombo->currentText());
    controls.Changed = settingsChanged_;
    controls.Values = ReadControls(controls.FeedFits);
    // The type needs its namespace here: inside the class, plain SettingsOk means the button. Only
    // Stored closes the dialog. The refusals put the focus on the field concerned, and after
    // WriteFailed the dialog stays open with the input intact.
    const tarnivex::SettingsOk ok = ConfirmSettingsOk(suite_, ui_, state_, controls);
    switch (ok.Outcome) {
        case SettingsOkOutcome::Stored: accept(); break;
        case SettingsOkOutcome::InvalidFeed: PercentCombo->setFocus(); break;
        case SettingsOkOutcome::InvalidDescription:
        case SettingsOkOutcome::Declined: DescriptionCombo->setFocus(); break;
        case SettingsOkOutcome::WriteFailed: break;
    }
}

void ToolSettings::SettingsCncl_Click() { reject(); }

void ToolSettings::done(int result) {
    // The settings manager goes on; a tool's editor ends the program, which its caller sees
    // through finished().
    if (Mode().FromManager) state_.SettingsMode = kNoSettingsAction;
    QDialog::done(result);
}

// Returning true swallows a key, and passing the event to QDialog lets it reach the box. Focus
// events are always passed on; they only schedule the selection of the text for when the current
// event is finished.
bool ToolSettings::eventFilter(QObject* watched, QEvent* event) {
    const bool description = watched == DescriptionCombo || watched == DescriptionCombo->lineEdit();
    const bool feed = (watched == PercentCombo || watched == PercentCombo->lineEdit()) && layout_.FeedKeyMode != kEveryKey;
    if (description && event->type() == QEvent::FocusIn) {
        // After the line edit's own focus handling, which would undo the selection.
        QTimer::singleShot(0, this, [this] { DescriptionCombo_GotFocus(); });
    } else if (feed && event->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, this, [this] {
            if (!PercentCombo->lineEdit()->isReadOnly()) PercentCombo->lineEdit()->selectAll();
        });
    } else if ((description || feed) && event->type() == QEvent::KeyPress) {
        const int code = TypedKeyCode(*static_cast<QKeyEvent*>(event));
        if (code == 0) return QDialog::eventFilter(watched, event);
        // A key the filter lets through (Backspace and Enter among them) goes on as usual.
        if (description) return DescriptionCombo_KeyPress(code) == 0;
        // A character beyond 255 is refused here with a beep, before FilterKeyAscii is asked. The
        // description box hands the same -1 to its own key handler instead.
        if (code < 0) {
            ui_.Beep();
            return true;
        }
        QLineEdit* edit = PercentCombo->lineEdit();
        return FilterKeyAscii(ui_, code, layout_.FeedKeyMode, TrimBlanks(FromQString(edit->text())),
                              static_cast<int>(edit->selectedText().size())) == 0;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex
