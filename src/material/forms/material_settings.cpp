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

std::vector<PressListEntry> Entries(const QComboBox* box) {
    std::vector<PressListEntry> entries;
    for (int i = 0; i < box->count(); ++i)
        entries.push_back({FromQString(box->itemText(i)), static_cast<std::int16_t>(box->itemData(i).toInt())});
    return entries;
}

void Fill(QComboBox* box, const std::vector<PressListEntry>& entries) {
    box->clear();
    for (const auto& e : entries) box->addItem(ToQString(e.Text), QVariant(static_cast<int>(e.ItemData)));
}

void Apply(QComboBox* box, const std::vector<std::string>& items, int selected) {
    box->clear();
    for (const auto& item : items) box->addItem(ToQString(item));
    box->setCurrentIndex(selected);
}

QComboBox* EditableCombo(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    return box;
}

// The key filter mode of a watched box, 0 for none.
struct FilteredBox {
    QWidget* Widget;
    QLineEdit* Edit;
    int Mode;
};

}  // namespace

MaterialSettingsLayout MaterialSettingsLayoutOf(ProgramVariant variant) {
    if (variant == ProgramVariant::Persolde) return {false, true, -1};
    return {};
}

MaterialSettings::MaterialSettings(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), state_(state), ui_(ui), layout_(MaterialSettingsLayoutOf(suite.Variant)) {
    setWindowTitle("Material Settings");
    BuildControls();
}

void MaterialSettings::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    Background = new QWidget(this);
    Background->setFocusPolicy(Qt::StrongFocus);
    outer->addWidget(Background);
    auto* grid = new QGridLayout(Background);

    // Widgets are made in their tab order.
    auto* left = new QGridLayout;
    int row = 0;
    auto label = [&](std::size_t n, const char* text) { return Label[n] = new QLabel(text, Background); };
    left->addWidget(label(0, "Material Description"), row++, 0, 1, 3);
    DescriptionCombo = EditableCombo(Background);
    DescriptionBox = new QLineEdit(Background);
    DescriptionBox->setReadOnly(true);
    DescriptionBox->setFocusPolicy(Qt::ClickFocus);  // no tab stop
    DescriptionBox->hide();
    left->addWidget(DescriptionCombo, row, 0, 1, 3);
    left->addWidget(DescriptionBox, row++, 0, 1, 3);
    if (layout_.PressParameters) {
        MaterialTypeList = new QComboBox(Background);
        left->addWidget(new QLabel("Material Type : ", Background), row, 0);
        left->addWidget(MaterialTypeList, row++, 1, 1, 2);
    }
    left->addWidget(label(1, "Finish"), row++, 0, 1, 3);
    FinishCombo = EditableCombo(Background);
    left->addWidget(FinishCombo, row++, 0, 1, 3);
    const char* materialCaptions[4] = {"", "Material Thickness (mm) : ", "Material Weight (kg/m2) : ",
                                       "Tensile Strength (N/mm2) : "};
    for (int k = 1; k <= 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        MaterialLabel[i] = label(i + 1, materialCaptions[k]);
        MaterialBox[i] = new QLineEdit(Background);
        MUpDown[i] = new UpDown(Background);
        left->addWidget(MaterialLabel[i], row, 0);
        left->addWidget(MaterialBox[i], row, 1);
        left->addWidget(MUpDown[i], row++, 2);
        connect(MUpDown[i], &UpDown::UpClick, this, [this, k] { MUpDown_UpClick(k); });
        connect(MUpDown[i], &UpDown::DownClick, this, [this, k] { MUpDown_DownClick(k); });
    }
    left->addWidget(label(5, "Tool Library"), row++, 0, 1, 3);
    ToolLibrary = new QComboBox(Background);
    left->addWidget(ToolLibrary, row++, 0, 1, 3);
    const char* nibbleCaptions[3] = {"", "Maximum Nibble Increment : ", "Default Nibble Increment : "};
    for (int k = 1; k <= 2; ++k) {
        const auto i = static_cast<std::size_t>(k);
        NibbleBox[i] = new QLineEdit(Background);
        NUpDown[i] = new UpDown(Background);
        left->addWidget(label(i + 5, nibbleCaptions[k]), row, 0);
        left->addWidget(NibbleBox[i], row, 1);
        left->addWidget(NUpDown[i], row++, 2);
        connect(NUpDown[i], &UpDown::UpClick, this, [this, k] { NUpDown_UpClick(k); });
        connect(NUpDown[i], &UpDown::DownClick, this, [this, k] { NUpDown_DownClick(k); });
    }
    PercentCombo = EditableCombo(Background);
    left->addWidget(label(8, "Default Feed Rate (%) : "), row, 0);
    left->addWidget(PercentCombo, row++, 1, 1, 2);
    grid->addLayout(left, 0, 0);
    if (layout_.PressParameters) BuildPressControls(grid, left, row);

    auto* buttons = new QHBoxLayout;
    if (layout_.BendsButton) {
        BendsButton = new QPushButton("Bends", Background);
        BendsButton->setAutoDefault(false);
        buttons->addWidget(BendsButton);
        connect(BendsButton, &QPushButton::clicked, this, &MaterialSettings::BendsButton_Click);
    }
    MaterialOk = new QPushButton("Ok", Background);
    MaterialCncl = new QPushButton("Cancel", Background);
    MaterialOk->setDefault(true);
    MaterialOk->setAutoDefault(true);
    buttons->addStretch();
    buttons->addWidget(MaterialOk);
    buttons->addWidget(MaterialCncl);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 0, 1, 2);

    std::vector<QWidget*> watched{DescriptionCombo, DescriptionCombo->lineEdit(), DescriptionBox, FinishCombo,
                                  FinishCombo->lineEdit(), MaterialBox[1], MaterialBox[2], MaterialBox[3],
                                  NibbleBox[1], NibbleBox[2]};
    if (layout_.FeedKeyMode != 0) {
        watched.push_back(PercentCombo);
        watched.push_back(PercentCombo->lineEdit());
    }
    for (QWidget* w : watched) w->installEventFilter(this);
    connect(MaterialOk, &QPushButton::clicked, this, &MaterialSettings::MaterialOk_Click);
    connect(MaterialCncl, &QPushButton::clicked, this, &MaterialSettings::MaterialCncl_Click);
}

void MaterialSettings::BuildPressControls(QGridLayout* grid, QGridLayout* left, int& row) {
    RamSpeedList = new QComboBox(Background);
    left->addWidget(new QLabel("Default Punching Speed : ", Background), row, 0);
    left->addWidget(RamSpeedList, row++, 1, 1, 2);

    auto* right = new QVBoxLayout;
    auto* modeFrame = new QFrame(Background);
    modeFrame->setFrameShape(QFrame::Box);
    auto* modes = new QGridLayout(modeFrame);
    modes->addWidget(new QLabel("Default Press Mode", modeFrame), 0, 0);
    modes->addWidget(new QLabel("M-Code", modeFrame), 0, 1);
    PressModeGroup = new QButtonGroup(this);
    const auto names = PressFunctionCaptions(kEditor);
    for (int n = 1; n <= 7; ++n) {
        const auto i = static_cast<std::size_t>(n);
        PressModeOption[i] = new QRadioButton(ToQString(names[i]), modeFrame);
        PressModeGroup->addButton(PressModeOption[i], n);
        modes->addWidget(PressModeOption[i], n, 0);
        if (n >= kFirstMCodeFunction) {
            MCodeList[i] = new QComboBox(modeFrame);
            modes->addWidget(MCodeList[i], n, 1);
        }
    }
    right->addWidget(modeFrame);
    auto* switchFrame = new QFrame(Background);
    switchFrame->setFrameShape(QFrame::Box);
    auto* switches = new QVBoxLayout(switchFrame);
    switches->addWidget(new QLabel("Default Switch Status", switchFrame));
    const auto captions = SwitchCaptions(kEditor);
    for (int k = 1; k <= kSwitchCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        SwitchCheck[i] = new QCheckBox(ToQString(captions[i]), switchFrame);
        SwitchCheck[i]->setLayoutDirection(Qt::RightToLeft);  // the caption stands before the box
        switches->addWidget(SwitchCheck[i]);
    }
    right->addWidget(switchFrame);
    right->addStretch();
    grid->addLayout(right, 0, 1);
}

void MaterialSettings::FillLists() {
    if (layout_.PressParameters) {
        MaterialTypeList->clear();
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

void MaterialSettings::Form_Load() {
    if (BendsButton) BendsButton->setEnabled(BendProgramAvailable(suite_));
    MaterialLabel[2]->setText(ToQString(std::string("Material Weight (kg/m") + kSuperscriptTwo + ") : "));
    MaterialLabel[3]->setText(ToQString(std::string("Tensile Strength (N/mm") + kSuperscriptTwo + ") : "));
    FillLists();
    const std::string& stem = suite_.MachineStem;
    const MaterialEditorMode& mode = Mode();
    if (mode.NewMaterial) {
        const ListFill names = FillMaterialList(suite_, stem, "", false, false, 0);
        Apply(DescriptionCombo, names.Items, -1);
        DescriptionCombo->setEditText(QString());
        record_ = ReadMaterialRecord(suite_, "Default");
    } else if (mode.RequestMaterial) {
        ReadMaterialRequest(suite_, state_);
        DescriptionBox->setText(ToQString(state_.CurrentMaterial));
        DescriptionCombo->hide();
        DescriptionBox->show();
        record_ = ReadMaterialRecord(suite_, state_.CurrentMaterial);
    } else {
        const ListFill names = FillMaterialList(suite_, stem, state_.CurrentMaterial, true, true, 2);
        Apply(DescriptionCombo, names.Items, names.Selected);
        if (names.Selected < 0) DescriptionCombo->setEditText(ToQString(state_.CurrentMaterial));
        record_ = ReadMaterialRecord(suite_, state_.CurrentMaterial);
    }
    ShowRecord();
}

void MaterialSettings::ShowRecord() {
    if (layout_.PressParameters)
        MaterialTypeList->setCurrentIndex(record_.TypeCode >= 0 && record_.TypeCode < MaterialTypeList->count() ? record_.TypeCode : -1);
    const ListFill finishes = FillFinishList(suite_.FinishListPath, record_.Finish, true, 2);
    Apply(FinishCombo, finishes.Items, finishes.Selected);
    FinishCombo->setEditText(ToQString(record_.Finish));  // a finish the list lacks still shows
    MaterialBox[1]->setText(ToQString(FormatDecimal(record_.Thickness, 2)));
    MaterialBox[2]->setText(ToQString(FormatDecimal(record_.Weight, 2)));
    MaterialBox[3]->setText(ToQString(FormatDecimal(record_.TensileStrength, 2)));
    const ToolLibraryList libraries =
        FillToolLibraryList(suite_.DataDirectory, suite_.MachineStem, record_.ToolLibrary, true, 2, false, "");
    Apply(ToolLibrary, libraries.Items, libraries.Selected);
    NibbleBox[1]->setText(ToQString(FormatDecimal(record_.MaxNibble, 2)));
    NibbleBox[2]->setText(ToQString(FormatDecimal(record_.DefaultNibble, 2)));

    PercentCombo->setCurrentIndex(-1);
    PercentCombo->setEditText(ToQString(FeedRateText(kEditor, record_.DefaultFeed)));
    if (!layout_.PressParameters) return;
    RamSpeedList->setCurrentIndex(ListIndexOfValue(kEditor, record_.RamSpeed, static_cast<std::size_t>(RamSpeedList->count())));
    const int option = PressFunctionOption(kEditor, record_.Function);
    if (option >= 1) PressModeOption[static_cast<std::size_t>(option)]->setChecked(true);
    for (int n = kFirstMCodeFunction; n <= kLastMCodeFunction; ++n) {
        QComboBox* list = MCodeList[static_cast<std::size_t>(n)];
        list->setCurrentIndex(ListIndexOfValue(kEditor, record_.MCode[static_cast<std::size_t>(n - 2)],
                                               static_cast<std::size_t>(list->count())));
    }
    const std::array<std::int16_t, 4> switches = {record_.FullStroke, record_.IgnorePressure, record_.PostPunchDelay,
                                                  record_.AirBlow};
    for (int k = 1; k <= kSwitchCount; ++k)
        SwitchCheck[static_cast<std::size_t>(k)]->setChecked(SwitchTicked(switches[static_cast<std::size_t>(k - 1)]));
}

MaterialControls MaterialSettings::ReadControls() const {
    MaterialControls c;
    c.Description = FromQString(Mode().RequestMaterial ? DescriptionBox->text() : DescriptionCombo->currentText());
    for (std::size_t i = 0; i < kMaterialNumberBoxes; ++i)
        c.Numbers[i] = FromQString(NumberBox(static_cast<MaterialNumberBox>(i))->text());
    c.Finish = FromQString(FinishCombo->currentText());

    MaterialRecord& r = c.Values;
    r = record_;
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
    const tarnivex::MaterialOk ok = ConfirmMaterialOk(suite_, ui_, state_, ReadControls());
    switch (ok.Outcome) {
        case MaterialOkOutcome::Written:
            record_ = ok.Written;
            accept();
            break;
        case MaterialOkOutcome::InvalidNumber: NumberBox(ok.Box)->setFocus(); break;
        case MaterialOkOutcome::InvalidFeed: PercentCombo->setFocus(); break;
        case MaterialOkOutcome::InvalidDescription:
        case MaterialOkOutcome::Declined:
            if (!Mode().RequestMaterial) DescriptionCombo->setFocus();
            break;
        case MaterialOkOutcome::WriteFailed: break;
    }
}

void MaterialSettings::MaterialCncl_Click() { reject(); }

void MaterialSettings::BendsButton_Click() {
    if (!BendsButton || waitingForBends_) return;
    const QString shown = Mode().RequestMaterial ? DescriptionBox->text() : DescriptionCombo->currentText();
    const EditorBendsOutcome outcome =
        RunEditorBends(suite_, ui_, FromQString(shown), FromQString(MaterialBox[1]->text()), [this](bool running) {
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

void MaterialSettings::Step(QLineEdit* box, MaterialNumberBox which, bool up) {
    box->setText(ToQString(StepMaterialValue(FromQString(box->text()), up, StepLimit(suite_, which))));
}

void MaterialSettings::MUpDown_UpClick(int index) {
    if (index >= 1 && index <= 3) Step(MaterialBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index - 1), true);
}
void MaterialSettings::MUpDown_DownClick(int index) {
    if (index >= 1 && index <= 3) Step(MaterialBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index - 1), false);
}
void MaterialSettings::NUpDown_UpClick(int index) {
    if (index >= 1 && index <= 2) Step(NibbleBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index + 2), true);
}
void MaterialSettings::NUpDown_DownClick(int index) {
    if (index >= 1 && index <= 2) Step(NibbleBox[static_cast<std::size_t>(index)], static_cast<MaterialNumberBox>(index + 2), false);
}

void MaterialSettings::done(int result) {
    // The bend-allowance program's wait runs inside this window's handler: it must end first.
    if (waitingForBends_) return;
    // The material database goes on; a request's editor ends the program, which its caller sees
    // through finished().
    if (Mode().FromDatabase) state_.MaterialMode = kNoMaterialAction;
    QDialog::done(result);
}

bool MaterialSettings::eventFilter(QObject* watched, QEvent* event) {
    const std::array<FilteredBox, 9> boxes = {{
        {DescriptionCombo, DescriptionCombo->lineEdit(), -32},
        {DescriptionBox, DescriptionBox, -32},
        {FinishCombo, FinishCombo->lineEdit(), 48},
        {MaterialBox[1], MaterialBox[1], -4},
        {MaterialBox[2], MaterialBox[2], -4},
        {MaterialBox[3], MaterialBox[3], -4},
        {NibbleBox[1], NibbleBox[1], -4},
        {NibbleBox[2], NibbleBox[2], -4},
        {PercentCombo, PercentCombo->lineEdit(), layout_.FeedKeyMode},
    }};
    const FilteredBox* box = nullptr;
    for (const auto& b : boxes)
        if ((watched == b.Widget || watched == b.Edit) && b.Mode != 0) box = &b;
    if (box == nullptr) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        QLineEdit* edit = box->Edit;
        if (edit == DescriptionBox && edit->isReadOnly()) {
            QTimer::singleShot(0, Background, [this] { Background->setFocus(); });
        } else if (!edit->isReadOnly()) {
            // After the line edit's own focus handling, which would undo the selection.
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int code = TypedKeyCode(*static_cast<QKeyEvent*>(event));
        if (code == 0) return QDialog::eventFilter(watched, event);
        if (code < 0) {
            ui_.Beep();
            return true;
        }
        QLineEdit* edit = box->Edit;
        return FilterKeyAscii(ui_, code, box->Mode, TrimBlanks(FromQString(edit->text())),
                              static_cast<int>(edit->selectedText().size())) == 0;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex
