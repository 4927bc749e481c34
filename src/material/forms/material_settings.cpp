/*
 * Shows one material record in a dialog, lets it be edited and passes the result to
 * ConfirmMaterialOk. The constructor builds the controls that layout_ asks for, Form_Load fills
 * the lists and loads record_, and ShowRecord puts that record into the controls. On Ok,
 * ReadControls starts from a copy of record_ and lays the controls' values over it, so fields it
 * does not set keep their loaded values. Ok and Cancel both close through done(), and eventFilter
 * screens the keys typed into the text boxes. Form_Load has to run before the dialog is shown, as
 * the constructor leaves the lists empty.
 */
#include "material/forms/material_settings.h"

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

#include <vector>

#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/key_filters.h"
#include "common/list_selection.h"
#include "common/text_format.h"
#include "material/forms/tool_settings.h"
#include "material/editor_bends.h"
#include "material/forms/up_down.h"
#include "material/material_database.h"
#include "material/material_lists.h"
#include "material/press_lists.h"
#include "platform/ui.h"
#include "tooling/library_files.h"

namespace tarnivex {
namespace {

constexpr PressEditor kEditor = PressEditor::Material;
const char kSuperscriptTwo = '\xB2';

// The reverse of Fill: rebuilds text and value pairs from the box, so ReadListValue can map a list
// index back to a value without knowing about widgets. Item data went in as int and is narrowed to
// 16 bits here.
std::vector<PressListEntry> Entries(const QComboBox* box) {
    std::vector<PressListEntry> entries;
    for (int i = 0; i < box->count(); ++i)
        entries.push_back({FromQString(box->itemText(i)), static_cast<std::int16_t>(box->itemData(i).toInt())});
    return entries;
}

// An empty combo box makes its first added item current, so entry 0 is chosen until ShowRecord
// sets the index of the record's value.
void Fill(QComboBox* box, const std::vector<PressListEntry>& entries) {
    box->clear();
    for (const auto& e : entries) box->addItem(ToQString(e.Text), QVariant(static_cast<int>(e.ItemData)));
}

// The index is set after the items are in, which overrides Qt's own choice of the first one; -1
// leaves nothing chosen.
void Apply(QComboBox* box, const std::vector<std::string>& items, int selected) {
    box->clear();
    for (const auto& item : items) box->addItem(ToQString(item));
    box->setCurrentIndex(selected);
}

// Typed text stays in the edit field: NoInsert keeps Enter from adding it to the list. The
// completer is removed after setEditable(true), which creates one that would finish a typed name
// with an existing entry.
void Editable(QComboBox* box) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
}

// The key filter mode of a watched box.
struct FilteredBox {
    QWidget* Widget;
    QLineEdit* Edit;
    int Mode;
};

}  // namespace

// The values are positional, so they must stay in step with the field order of
// MaterialSettingsLayout; any other variant gets that struct's defaults.
MaterialSettingsLayout MaterialSettingsLayoutOf(ProgramVariant variant) {
    if (variant == ProgramVariant::Persolde) return {false, true, kDigitKeys};
    return {};
}

// layout_ is settled in the initializer list because BuildControls reads it to decide which
// controls exist. Later code tests layout_ or the pointer before it touches an optional control.
MaterialSettings::MaterialSettings(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), state_(state), ui_(ui), layout_(MaterialSettingsLayoutOf(suite.Variant)) {
    setWindowTitle("Material Settings");
    BuildControls();
}

void MaterialSettings::BuildControls() {
    FormRows<MaterialSettings> rows(this);
    auto* outer = new QVBoxLayout(this);
    rows.Add(Background, outer, nullptr)->setFocusPolicy(Qt::StrongFocus);
    auto* grid = new QGridLayout(Background);

    // Widgets are made in their tab order.
    auto* left = new QGridLayout;
    grid->addLayout(left, 0, 0);
    int row = 0;
    rows.Add(Label[0], left, "Material Description", {row++, 0, 1, 3});
    // The combo box and the read-only box share one grid cell; Form_Load shows the one that fits
    // the mode.
    Editable(rows.Add(DescriptionCombo, left, nullptr, {row, 0, 1, 3}).Control());
    rows.Add(DescriptionBox, left, nullptr, {row++, 0, 1, 3})->setReadOnly(true);
    DescriptionBox->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    DescriptionBox->hide();
    if (layout_.PressParameters) {
        QLabel* typeLabel = nullptr;
        rows.Add(MaterialTypeList, left, nullptr, {row, 1, 1, 2});
        rows.Add(typeLabel, left, "Material Type : ", {row++, 0});
    }
    rows.Add(Label[1], left, "Finish", {row++, 0, 1, 3});
    Editable(rows.Add(FinishCombo, left, nullptr, {row++, 0, 1, 3}).Control());
    const char* materialCaptions[4] = {"", "Material Thickness (mm) : ", "Material Weight (kg/m2) : ",
                                       "Tensile Strength (N/mm2) : "};
    // Label[i + 1] and MaterialLabel[i] are two names for one label: thickness is MaterialLabel[1]
    // and Label[2], tensile strength MaterialLabel[3] and Label[4]. k is captured by value, so
    // each handler keeps its own index.
    for (int k = 1; k <= 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        Label[i + 1] = rows.Add(MaterialLabel[i], left, materialCaptions[k], {row, 0}).Control();
        rows.Add(MaterialBox[i], left, nullptr, {row, 1});
        rows.Add(MUpDown[i], left, nullptr, {row++, 2})
            .On(&UpDown::UpClick, [this, k] { MUpDown_UpClick(k); })
            .On(&UpDown::DownClick, [this, k] { MUpDown_DownClick(k); });
    }
    rows.Add(Label[5], left, "Tool Library", {row++, 0, 1, 3});
    rows.Add(ToolLibrary, left, nullptr, {row++, 0, 1, 3});
    const char* nibbleCaptions[3] = {"", "Maximum Nibble Increment : ", "Default Nibble Increment : "};
    for (int k = 1; k <= 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        rows.Add(NibbleBox[i], left, nullptr, {row, 1});
        rows.Add(NUpDown[i], left, nullptr, {row, 2})
            .On(&UpDown::UpClick, [this, k] { NUpDown_UpClick(k); })
            .On(&UpDown::DownClick, [this, k] { NUpDown_DownClick(k); });
        rows.Add(Label[i + 5], left, nibbleCaptions[k], {row++, 0});
    }
    Editable(rows.Add(PercentCombo, left, nullptr, {row, 1, 1, 2}).Control());
    rows.Add(Label[8], left, "Default Feed Rate (%) : ", {row++, 0});
    if (layout_.PressParameters) BuildPressControls(rows, grid, left, row);

    auto* buttons = new QHBoxLayout;
    grid->addLayout(buttons, 1, 0, 1, 2);
    // Push buttons in a dialog are auto-default in Qt, so Bends would become the default button
    // while it has the focus; switching this off keeps it from replacing Ok.
    if (layout_.BendsButton)
        rows.Add(BendsButton, buttons, "Bends").On(&QPushButton::clicked, &MaterialSettings::BendsButton_Click)
            ->setAutoDefault(false);
    buttons->addStretch();
    rows.Add(MaterialOk, buttons, "Ok").On(&QPushButton::clicked, &MaterialSettings::MaterialOk_Click);
    rows.Add(MaterialCncl, buttons, "Cancel").On(&QPushButton::clicked, &MaterialSettings::MaterialCncl_Click);
    buttons->addStretch();
    MaterialOk->setDefault(true);
    MaterialOk->setAutoDefault(true);

    // A combo box is watched together with its inner line edit, since eventFilter treats either as
    // the same box. The filters go on last, when each control that eventFilter names has been
    // made.
    std::vector<QWidget*> watched{DescriptionCombo, DescriptionCombo->lineEdit(), DescriptionBox, FinishCombo,
                                  FinishCombo->lineEdit(), MaterialBox[1], MaterialBox[2], MaterialBox[3],
                                  NibbleBox[1], NibbleBox[2]};
    if (layout_.FeedKeyMode != kEveryKey) {
        watched.push_back(PercentCombo);
        watched.push_back(PercentCombo->lineEdit());
    }
    for (QWidget* w : watched) w->installEventFilter(this);
}

void MaterialSettings::BuildPressControls(FormRows<MaterialSettings>& rows, QGridLayout* grid, QGridLayout* left,
                                          int& row) {
    QLabel* speedLabel = nullptr;
    rows.Add(RamSpeedList, left, nullptr, {row, 1, 1, 2});
    rows.Add(speedLabel, left, "Default Punching Speed : ", {row++, 0});

    auto* right = new QVBoxLayout;
    grid->addLayout(right, 0, 1);
    QFrame* modeFrame = nullptr;
    rows.Add(modeFrame, right, nullptr)->setFrameShape(QFrame::Box);
    auto* modes = new QGridLayout(modeFrame);
    QLabel* modeHeading = nullptr;
    QLabel* mCodeHeading = nullptr;
    rows.Add(modeHeading, modes, "Default Press Mode", {0, 0});
    rows.Add(mCodeHeading, modes, "M-Code", {0, 1});
    PressModeGroup = new QButtonGroup(this);
    const auto names = PressFunctionCaptions(kEditor);
    // The function number n serves as array index, grid row and button id at once, so checkedId()
    // gives the option straight back to ReadControls. Lists are made for n up to 7, and
    // kLastMCodeFunction must not go beyond that.
    for (int n = 1; n <= 7; ++n) {
        const auto i = static_cast<std::size_t>(n);
        rows.Add(PressModeOption[i], modes, nullptr, {n, 0})->setText(ToQString(names[i]));
        PressModeGroup->addButton(PressModeOption[i], n);
        if (n >= kFirstMCodeFunction) rows.Add(MCodeList[i], modes, nullptr, {n, 1});
    }
    QFrame* switchFrame = nullptr;
    rows.Add(switchFrame, right, nullptr)->setFrameShape(QFrame::Box);
    auto* switches = new QVBoxLayout(switchFrame);
    QLabel* switchHeading = nullptr;
    rows.Add(switchHeading, switches, "Default Switch Status");
    const auto captions = SwitchCaptions(kEditor);
    for (int k = 1; k <= kSwitchCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        rows.Add(SwitchCheck[i], switches, nullptr)->setText(ToQString(captions[i]));
        SwitchCheck[i]->setLayoutDirection(Qt::RightToLeft);  // the caption stands before the box
    }
    right->addStretch();
}

void MaterialSettings::FillLists() {
    if (layout_.PressParameters) {
        MaterialTypeList->clear();
        // The item data is the type code and equals the position. ShowRecord uses the code as an
        // index and ReadControls reads the data, so the two must stay equal.
        MaterialTypeList->addItem("0: Mild Steel", 0);
        MaterialTypeList->addItem("1: Stainless Steel", 1);
        MaterialTypeList->addItem("2: Aluminium", 2);
    }
    PercentCombo->clear();
    for (const auto& text : FeedRateEntries(kEditor)) PercentCombo->addItem(ToQString(text));
    if (!layout_.PressParameters) return;
    Fill(RamSpeedList, RamSpeedEntries(kEditor));
    for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n)
        Fill(MCodeList[static_cast<std::size_t>(n)], MCodeEntries(kEditor, n));
}

// The lists are filled before ShowRecord, which looks up indexes in them. The name field depends
// on the mode: empty for a new material, which starts from the record named Default; fixed text
// for a request; otherwise a list with the current material chosen.
void MaterialSettings::Form_Load() {
    if (BendsButton) BendsButton->setEnabled(BendProgramAvailable(suite_));
    MaterialLabel[2]->setText(ToQString(std::string("Material Weight (kg/m") + kSuperscriptTwo + ") : "));
    MaterialLabel[3]->setText(ToQString(std::string("Tensile Strength (N/mm") + kSuperscriptTwo + ") : "));
    FillLists();
    const std::string& stem = suite_.MachineStem;
    const MaterialEditorMode& mode = Mode();
    if (mode.NewMaterial) {
        const ListFill names = FillMaterialList(suite_, stem, "", false, false, kSelectNone);
        Apply(DescriptionCombo, names.Items, -1);
        DescriptionCombo->setEditText(QString());
        record_ = OpenRecord("Default");
    } else if (mode.RequestMaterial) {
        ReadMaterialRequest(suite_, state_);
        DescriptionBox->setText(ToQString(state_.CurrentMaterial));
        DescriptionCombo->hide();
        DescriptionBox->show();
        record_ = OpenRecord(state_.CurrentMaterial);
    } else {
        const ListFill names = FillMaterialList(suite_, stem, state_.CurrentMaterial, true, true, kSelectCurrent);
        Apply(DescriptionCombo, names.Items, names.Selected);
        if (names.Selected < 0) DescriptionCombo->setEditText(ToQString(state_.CurrentMaterial));
        record_ = OpenRecord(state_.CurrentMaterial);
    }
    ShowRecord();
}

// Gives a record even when loading fails: after a message the variant's defaults are returned,
// carrying the trimmed name that was asked for, so the window still opens for that material.
MaterialRecord MaterialSettings::OpenRecord(const std::string& name) {
    auto record = LoadMaterialRecord(suite_, name);
    if (record) return *record;
    // The window shows the defaults; OK asks before it writes over the damaged file.
    Tell(ui_, record.Failure().Text() + "\n\nThe Default Values Are Shown.", true);
    MaterialRecord defaults = DefaultMaterialRecord(suite_.Variant);
    defaults.Description = TrimBlanks(name);
    return defaults;
}

void MaterialSettings::ShowRecord() {
    // A code outside the list selects nothing, and ReadControls then keeps record_.TypeCode: with
    // three entries a code of 5 shows no type and is read back as 5.
    if (layout_.PressParameters)
        MaterialTypeList->setCurrentIndex(record_.TypeCode >= 0 && record_.TypeCode < MaterialTypeList->count() ? record_.TypeCode : -1);
    const ListFill finishes = FillFinishList(suite_.FinishListPath, record_.Finish, true, kSelectCurrent);
    Apply(FinishCombo, finishes.Items, finishes.Selected);
    FinishCombo->setEditText(ToQString(record_.Finish));  // a finish the list lacks still shows
    MaterialBox[1]->setText(ToQString(FormatDecimal(record_.Thickness, 2)));
    MaterialBox[2]->setText(ToQString(FormatDecimal(record_.Weight, 2)));
    MaterialBox[3]->setText(ToQString(FormatDecimal(record_.TensileStrength, 2)));
    const ToolLibraryList libraries =
        FillToolLibraryList(suite_.DataDirectory, suite_.MachineStem, record_.ToolLibrary, true, kSelectCurrent, false, "");
    Apply(ToolLibrary, libraries.Items, libraries.Selected);
    NibbleBox[1]->setText(ToQString(FormatDecimal(record_.MaxNibble, 2)));
    NibbleBox[2]->setText(ToQString(FormatDecimal(record_.DefaultNibble, 2)));

    PercentCombo->setCurrentIndex(-1);
    PercentCombo->setEditText(ToQString(FeedRateText(kEditor, record_.DefaultFeed)));
    if (!layout_.PressParameters) return;
    RamSpeedList->setCurrentIndex(ListIndexOfValue(kEditor, record_.RamSpeed, static_cast<std::size_t>(RamSpeedList->count())));
    const int option = PressFunctionOption(kEditor, record_.Function);
    // An option below 1 checks no button. checkedId() is then -1, and ReadPressFunction receives
    // the loaded function along with it.
    if (option >= 1) PressModeOption[static_cast<std::size_t>(option)]->setChecked(true);
    // The shift n - 2 puts function 2 at MCode[0] and function 3 at MCode[1]; ReadControls must
    // use the same shift.
    for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n) {
        QComboBox* list = MCodeList[static_cast<std::size_t>(n)];
        list->setCurrentIndex(ListIndexOfValue(kEditor, record_.MCode[static_cast<std::size_t>(n - 2)],
                                               static_cast<std::size_t>(list->count())));
    }
    // The order is that of SwitchCheck[1] to SwitchCheck[4] and has to match the captions in
    // BuildPressControls and the reads in ReadControls; k - 1 turns the check box number into the
    // array position.
    const std::array<std::int16_t, 4> switches = {record_.FullStroke, record_.IgnorePressure, record_.PostPunchDelay,
                                                  record_.AirBlow};
    for (int k = 1; k <= kSwitchCount; ++k)
        SwitchCheck[static_cast<std::size_t>(k)]->setChecked(SwitchTicked(switches[static_cast<std::size_t>(k - 1)]));
}

// Takes no decision and shows no message: number boxes and finish are handed on as text for
// ConfirmMaterialOk, whose outcome names the control at fault. A feed rate that cannot be read is
// flagged by FeedFits, with the loaded value left in place.
MaterialControls MaterialSettings::ReadControls() const {
    MaterialControls c;
    c.Description = FromQString(Mode().RequestMaterial ? DescriptionBox->text() : DescriptionCombo->currentText());
    for (std::size_t i = 0; i < kMaterialNumberBoxes; ++i)
        c.Numbers[i] = FromQString(NumberBox(static_cast<MaterialNumberBox>(i))->text());
    c.Finish = FromQString(FinishCombo->currentText());

    MaterialRecord& r = c.Values;
    r = record_;
    // Unlike the type, an unselected library is stored as an empty name and does not keep the
    // loaded one.
    r.ToolLibrary = ToolLibrary->currentIndex() >= 0 ? TrimBlanks(FromQString(ToolLibrary->currentText())) : std::string();
    const auto feed = ReadFeedRate(kEditor, FromQString(PercentCombo->currentText()));
    c.FeedFits = feed.has_value();
    if (feed) r.DefaultFeed = *feed;
    if (!layout_.PressParameters) {
        r.TypeCode = 0;  // the type is not edited here
        return c;
    }
    r.TypeCode = MaterialTypeList->currentIndex() >= 0 ? static_cast<std::int16_t>(MaterialTypeList->currentData().toInt())
                                                       : record_.TypeCode;
    r.RamSpeed = ReadListValue(Entries(RamSpeedList), RamSpeedList->currentIndex(), r.RamSpeed);
    r.Function = ReadPressFunction(kEditor, PressModeGroup->checkedId(), r.Function);
    for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n) {
        QComboBox* list = MCodeList[static_cast<std::size_t>(n)];
        auto& value = r.MCode[static_cast<std::size_t>(n - 2)];
        value = ReadListValue(Entries(list), list->currentIndex(), value);
    }
    r.FullStroke = SwitchCheckValue(SwitchCheck[1]->isChecked());
    r.IgnorePressure = SwitchCheckValue(SwitchCheck[2]->isChecked());
    r.PostPunchDelay = SwitchCheckValue(SwitchCheck[3]->isChecked());
    r.AirBlow = SwitchCheckValue(SwitchCheck[4]->isChecked());
    return c;
}

// Maps the enum to its line edit, for reading in ReadControls and for the focus after a refused
// number. The return after the switch serves values outside the enum, so a widget comes back on
// every path.
QLineEdit* MaterialSettings::NumberBox(MaterialNumberBox which) const {
    switch (which) {
        case MaterialNumberBox::Thickness: return MaterialBox[1];
        case MaterialNumberBox::Weight: return MaterialBox[2];
        case MaterialNumberBox::TensileStrength: return MaterialBox[3];
        case MaterialNumberBox::MaxNibble: return NibbleBox[1];
        case MaterialNumberBox::DefaultNibble: return NibbleBox[2];
    }
    return MaterialBox[1];
}

void MaterialSettings::MaterialOk_Click() {
    // The type needs its namespace here because the member button MaterialOk hides the name inside
    // the class.
    const tarnivex::MaterialOk ok = ConfirmMaterialOk(suite_, ui_, state_, ReadControls());
    // Ok closes the dialog only after a successful write. Each other outcome leaves it open with
    // the typed values and, where a control needs correcting, moves the focus there.
    switch (ok.Outcome) {
        case MaterialOkOutcome::Written:
            record_ = ok.Written;
            accept();
            break;
        case MaterialOkOutcome::InvalidNumber: NumberBox(ok.Box)->setFocus(); break;
        case MaterialOkOutcome::InvalidFeed: PercentCombo->setFocus(); break;
        case MaterialOkOutcome::InvalidFinish: FinishCombo->setFocus(); break;
        case MaterialOkOutcome::InvalidDescription:
        case MaterialOkOutcome::Declined:
            if (!Mode().RequestMaterial) DescriptionCombo->setFocus();
            break;
        case MaterialOkOutcome::WriteFailed: break;
    }
}

void MaterialSettings::MaterialCncl_Click() { reject(); }

// Works from the name and thickness as they stand in the window, saved or not. The flag check
// stops a second run, since events are still handled while the first one waits.
void MaterialSettings::BendsButton_Click() {
    if (!BendsButton || waitingForBends_) return;
    const QString shown = Mode().RequestMaterial ? DescriptionBox->text() : DescriptionCombo->currentText();
    const EditorBendsOutcome outcome =
        RunEditorBends(suite_, ui_, FromQString(shown), FromQString(MaterialBox[1]->text()), [this](bool running) {
            // While the program runs the three buttons are off and done() refuses to close; both
            // are undone by the call with false.
            waitingForBends_ = running;
            for (QPushButton* button : {MaterialOk, BendsButton, MaterialCncl}) button->setEnabled(!running);
        });
    switch (outcome) {
        case EditorBendsOutcome::NoName: return;
        case EditorBendsOutcome::InvalidDescription:
            if (!Mode().RequestMaterial) DescriptionCombo->setFocus();
            return;
        case EditorBendsOutcome::InvalidThickness: MaterialBox[1]->setFocus(); return;
        default: BendsButton->setFocus(); return;
    }
}

// The box is both source and target: its text is stepped and written back, with the limit chosen
// by which.
void MaterialSettings::Step(QLineEdit* box, MaterialNumberBox which, bool up) {
    box->setText(ToQString(StepMaterialValue(FromQString(box->text()), up, StepLimit(suite_, which))));
}

void MaterialSettings::MUpDown_UpClick(int index) {
    // The cast relies on the enum listing the three material boxes first: index 1 gives value 0
    // for Thickness, and index 3 gives 2 for TensileStrength.
    if (index >= 1 && index <= 3) Step(MaterialBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index - 1), true);
}
void MaterialSettings::MUpDown_DownClick(int index) {
    if (index >= 1 && index <= 3) Step(MaterialBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index - 1), false);
}
void MaterialSettings::NUpDown_UpClick(int index) {
    // The nibble boxes have to follow in the enum, as index 1 gives 3 for MaxNibble and index 2
    // gives 4 for DefaultNibble.
    if (index >= 1 && index <= 2) Step(NibbleBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index + 2), true);
}
void MaterialSettings::NUpDown_DownClick(int index) {
    if (index >= 1 && index <= 2) Step(NibbleBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index + 2), false);
}

// accept() and reject() both end here, so one test keeps Ok, Cancel, Escape and the close button
// from ending the dialog during the wait.
void MaterialSettings::done(int result) {
    // The bend-allowance program's wait runs inside this window's handler: it must end first.
    if (waitingForBends_) return;
    // The material database goes on; a request's editor ends the program, which its caller sees
    // through finished().
    if (Mode().FromDatabase) state_.MaterialMode = kNoMaterialAction;
    QDialog::done(result);
}

// Returning true swallows the event, so a refused key does not reach its box; what is not dealt
// with here goes on to QDialog.
bool MaterialSettings::eventFilter(QObject* watched, QEvent* event) {
    const std::array<FilteredBox, 9> boxes = {{
        {DescriptionCombo, DescriptionCombo->lineEdit(), kNameKeys},
        {DescriptionBox, DescriptionBox, kNameKeys},
        {FinishCombo, FinishCombo->lineEdit(), 48},
        {MaterialBox[1], MaterialBox[1], kDecimalKeys},
        {MaterialBox[2], MaterialBox[2], kDecimalKeys},
        {MaterialBox[3], MaterialBox[3], kDecimalKeys},
        {NibbleBox[1], NibbleBox[1], kDecimalKeys},
        {NibbleBox[2], NibbleBox[2], kDecimalKeys},
        {PercentCombo, PercentCombo->lineEdit(), layout_.FeedKeyMode},
    }};
    const FilteredBox* box = nullptr;
    for (const auto& b : boxes)
        if ((watched == b.Widget || watched == b.Edit) && b.Mode != kEveryKey) box = &b;
    if (box == nullptr) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        QLineEdit* edit = box->Edit;
        if (edit == DescriptionBox && edit->isReadOnly()) {
            // Deferred until the focus change is over, as moving the focus from inside its own
            // event would nest the two. Background as context cancels the call if it is destroyed
            // first.
            QTimer::singleShot(0, Background, [this] { Background->setFocus(); });
        } else if (!edit->isReadOnly()) {
            // After the line edit's own focus handling, which would undo the selection.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int code = TypedKeyCode(*static_cast<QKeyEvent*>(event));
        if (code == 0) return QDialog::eventFilter(watched, event);
        QLineEdit* edit = box->Edit;
        const std::string text = TrimBlanks(FromQString(edit->text()));
        const int selected = static_cast<int>(edit->selectedText().size());
        // The name and the finish are refused at Ok with the rule they break: nothing typed vanishes.
        if (edit == DescriptionCombo->lineEdit() || edit == FinishCombo->lineEdit())
            return !NameKeyPasses(ui_, code, box->Mode, text, selected);
        // Negative codes are refused with a beep here, after the name and finish boxes have had
        // theirs judged by NameKeyPasses.
        if (code < 0) {
            ui_.Beep();
            return true;
        }
        return FilterKeyAscii(ui_, code, box->Mode, text, selected) == 0;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex
