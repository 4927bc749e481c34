/*
 * Runs the window that lists, previews, deletes and copies custom shapes on one page and tooling
 * options on the other. The constructor builds and connects the controls, and Form_Load must then
 * fill them before the window is of use. On the tooling page a choice in one list fills the next,
 * from type through compensation, size and material to the tooling rows, and empties the levels
 * below. Qt also signals changes made from code, so fills run under state_.Busy, which the list
 * handlers test first. The buttons check, ask, act, report and then refill their list.
 */
#include "shapes/forms/shape_form.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/machine_list_fill.h"
#include "material/material_lists.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "shapes/shape_actions.h"
#include "shapes/shape_start.h"
#include "shapes/tooling_options.h"
#include "tooling/library_files.h"

namespace tarnivex {
namespace {

// Sets a flag for a scope and puts back what it was: a handler run inside another keeps the
// outer one's busy state.
class BusyFlag {
public:
    // The old value is saved before the body sets the flag. When RefreshShapeList runs inside
    // Form_Load, its own guard saves true and puts back true, so the handlers stay quiet until the
    // outer scope ends.
    explicit BusyFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = was_; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
    bool was_;
};

// A panel is a raised label with its caption centred.
QLabel* Panel(QLabel* panel) {
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

// Fills a box with machines and keeps each machine's number as item data, which the handlers read
// back. Qt selects the first item added to an empty box by itself, so the selection has to be set
// last; -1 leaves the box without one. Clearing and filling send change signals, so a connected
// box is filled under the busy flag.
void PutMachines(QComboBox* box, const ListBoxFill& fill) {
    box->clear();
    for (const ListBoxEntry& e : fill.Entries) box->addItem(ToQString(e.Text), e.ItemData);
    box->setCurrentIndex(fill.Selected);
}

// As PutMachines, for plain names: the text itself is what the handlers pass on. A selection of -1
// matters to the tooling page, because setting row 0 afterwards is then a real change and sends
// its signal.
void PutNames(QComboBox* box, const std::vector<std::string>& names, int selected) {
    box->clear();
    for (const std::string& name : names) box->addItem(ToQString(name));
    box->setCurrentIndex(selected);
}

std::string TextOf(const QComboBox* box) { return FromQString(box->currentText()); }

// The colour of the empty preview boxes, stored as 0x00BBGGRR.
QColor PreviewColour(std::uint32_t value) {
    // The lowest byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff),
                  static_cast<int>((value >> 16) & 0xff));
}

}  // namespace

// Builds both pages but leaves the lists that depend on a machine empty, since no machine data is
// read here. Controls that exist once per page are arrays indexed by the page, and so are the
// machine handlers' arguments. Suite, state and Ui are held by reference, so they must outlive the
// window.
ShapeForm::ShapeForm(Suite& suite, ShapeLibraryState& state, Ui& ui, QWidget* parent)
    : QMainWindow(parent), suite_(suite), state_(state), ui_(ui) {
    setWindowTitle("Shape / Tooling  Management");
    FormRows<ShapeForm> rows(this);
    FileMenu = menuBar()->addMenu("&File");
    Exit = FileMenu->addAction("E&xit");
    connect(Exit, &QAction::triggered, this, &ShapeForm::Exit_Click);

    // Both pages: the machine over the page's lists, the preview in the column beside them.
    FormTab = new QTabWidget(this);
    std::array<QWidget*, 2> pages{};
    std::array<QGridLayout*, 2> grids{};
    constexpr std::array<int, 2> kPreviewRows = {6, 14};  // the rows beside the preview
    for (std::size_t i = 0; i < 2; ++i) {
        pages[i] = new QWidget(FormTab);
        rows.Add(TabFrame[i], new QVBoxLayout(pages[i]), nullptr);
        grids[i] = new QGridLayout(TabFrame[i]);
        Panel(rows.Add(MachinePanel[i], grids[i], "Machine", {0, 0}).Control());
        rows.Add(MachineList[i], grids[i], nullptr, {1, 0})
            .On(&QComboBox::currentIndexChanged, [this, i](int) { MachineList_Click(static_cast<int>(i)); });
        Panel(rows.Add(PreviewPanel[i], grids[i], "", {0, 1}).Control());
        auto box = rows.Add(PreviewBox[i], grids[i], nullptr, {1, 1, kPreviewRows[i], 1});
        box->setMinimumSize(240, 180);
        box->setAlignment(Qt::AlignCenter);
        box->setAutoFillBackground(true);
        box->setFrameShape(QFrame::Box);
        // The label over the picture fills its box.
        auto* over = new QVBoxLayout(PreviewBox[i]);
        over->setContentsMargins(0, 0, 0, 0);
        rows.Add(PreviewLabel[i], over, "No Preview Available")->setAlignment(Qt::AlignCenter);
        // Hidden until ShowPicture finds no picture to show; an empty box with nothing chosen has
        // no caption.
        PreviewLabel[i]->hide();
    }
    FormTab->addTab(pages[0], "Custom Shapes");
    FormTab->addTab(pages[1], "&Associative Tooling");
    // Connected after the pages are added, because adding the first page already changes the
    // current one. Form_Load makes the first call itself.
    connect(FormTab, &QTabWidget::currentChanged, this, &ShapeForm::FormTab_Click);

    // Page 0: the custom shapes.
    QGridLayout* grid0 = grids[0];
    Panel(rows.Add(ShapePanel[0], grid0, "Shapes", {2, 0}).Control());
    // Selecting a row from code counts as a click on it: the busy flag tells them apart.
    rows.Add(ShapeList, grid0, nullptr, {3, 0})
        .On(&QListWidget::currentRowChanged, [this](int) { ShapeList_Click(); })
        ->setSelectionMode(QAbstractItemView::SingleSelection);
    Panel(rows.Add(ShapePanel[1], grid0, "", {4, 0}).Control());
    auto* filters = new QHBoxLayout(ShapePanel[1]);
    // A panel is a label, whose own size knows nothing of what it holds.
    filters->setSizeConstraint(QLayout::SetMinimumSize);
    rows.Add(ShapeSelect, filters, "Select All").On(&QPushButton::clicked, &ShapeForm::ShapeSelect_Click);
    // Checking the box from code sends no clicked signal, so the list is not filled here, before
    // the state is ready.
    rows.Add(ShapeFilter[1], filters, "  Used  ").On(&QCheckBox::clicked, &ShapeForm::ShapeFilter_Click)->setChecked(true);
    rows.Add(ShapeFilter[2], filters, "  Unused  ").On(&QCheckBox::clicked, &ShapeForm::ShapeFilter_Click);
    rows.Add(ShapeFrame[1], grid0, nullptr, {5, 0});
    rows.Add(ShapeButton[1], new QVBoxLayout(ShapeFrame[1]), "Delete Shapes")
        .On(&QPushButton::clicked, [this] { ShapeButton_Click(1); });
    rows.Add(ShapeFrame[2], grid0, nullptr, {6, 0});
    auto* copy = new QVBoxLayout(ShapeFrame[2]);
    Panel(rows.Add(DestinationPanel[0], copy, "Machine").Control());
    rows.Add(DestinationList[0], copy, nullptr);
    rows.Add(ShapeButton[2], copy, "Copy Shapes").On(&QPushButton::clicked, [this] { ShapeButton_Click(2); });

    // Page 1: the associative tooling, its levels top down.
    QGridLayout* grid1 = grids[1];
    Panel(rows.Add(TypePanel[1], grid1, "Shape Type", {2, 0}).Control());
    // The lists are filled before they are connected: a fill is no choice.
    auto type = rows.Add(TypeList[1], grid1, nullptr, {3, 0});
    // The order counts: TypeList_Click takes rows 0 to 5 as shapes with a compensation and row 6
    // as Custom. The texts count too, as they are passed on to the fills and to ShapeLibraryPath.
    const std::array<std::pair<const char*, int>, 7> types = {{{"Circle", 151}, {"Single-D", 152}, {"Double-D", 153},
                                                               {"Obround", 154}, {"Rad-Rect", 155}, {"Rectangle", 156},
                                                               {"Custom", 175}}};
    for (const auto& [text, code] : types) type->addItem(text, code);
    type.On(&QComboBox::currentIndexChanged, [this](int) { TypeList_Click(); });
    Panel(rows.Add(CompPanel[1], grid1, "Compensation", {4, 0}).Control());
    auto comp = rows.Add(CompList[1], grid1, nullptr, {5, 0});
    comp->addItem("Inside", -1);
    comp->addItem("Outside", 1);
    comp.On(&QComboBox::currentIndexChanged, [this](int) { CompList_Click(1); });
    Panel(rows.Add(SizePanel, grid1, "Shape Size / Description", {6, 0}).Control());
    rows.Add(SizeList, grid1, nullptr, {7, 0}).On(&QComboBox::currentIndexChanged, [this](int) { SizeList_Click(); });
    Panel(rows.Add(MaterialPanel, grid1, "Material", {8, 0}).Control());
    rows.Add(MaterialList, grid1, nullptr, {9, 0})
        .On(&QComboBox::currentIndexChanged, [this](int) { MaterialList_Click(); });
    Panel(rows.Add(ToolingPanel[0], grid1, "Tooling", {10, 0}).Control());
    rows.Add(ToolingList, grid1, nullptr, {11, 0})
        .On(&QListWidget::currentRowChanged, [this](int) { ToolingList_Click(); });
    Panel(rows.Add(ToolingPanel[1], grid1, "", {12, 0}).Control());
    auto* toolingFilters = new QHBoxLayout(ToolingPanel[1]);
    toolingFilters->setSizeConstraint(QLayout::SetMinimumSize);
    rows.Add(ToolingSelect, toolingFilters, "Select All").On(&QPushButton::clicked, &ShapeForm::ToolingSelect_Click);
    rows.Add(ToolingFilter[1], toolingFilters, "  Used  ")->setChecked(true);
    rows.Add(ToolingFilter[2], toolingFilters, "  Unused  ");
    rows.Add(ToolingFrame[1], grid1, nullptr, {13, 0});
    rows.Add(ToolingButton[1], new QVBoxLayout(ToolingFrame[1]), "Delete Tooling")
        .On(&QPushButton::clicked, [this] { ToolingButton_Click(1); });
    rows.Add(ToolingFrame[2], grid1, nullptr, {14, 0});
    auto* toolingCopy = new QVBoxLayout(ToolingFrame[2]);
    Panel(rows.Add(DestinationPanel[1], toolingCopy, "Material").Control());
    rows.Add(DestinationList[1], toolingCopy, nullptr);
    rows.Add(ToolingButton[2], toolingCopy, "Copy Tooling").On(&QPushButton::clicked, [this] { ToolingButton_Click(2); });
    setCentralWidget(FormTab);

    // The window opens with the keyboard in the shape list.
    ShapeList->setFocus();
}

// Starts the library, then fills both pages. A failed start returns before any list is touched and
// leaves the report to the caller. The whole fill runs under one busy flag, since setting the
// machine boxes would otherwise run MachineList_Click and change the machine while the window is
// still loading.
Status ShapeForm::Form_Load() {
    if (Status st = StartShapes(suite_, ui_, state_); !st) return st;
    {
        BusyFlag busy(state_.Busy);
        PutMachines(MachineList[0], FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, true, kSelectCurrent));
        PutMachines(DestinationList[0], FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, false, kSelectNone));
        RefreshShapeList();
        SetMaterialCaptions();
        PutMachines(MachineList[1], FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, true, kSelectCurrent));
        TypeList[1]->setCurrentIndex(-1);
        CompList[1]->setCurrentIndex(-1);
        FillDestinationTooling();
        ResetToolingPage();
        DestinationList[1]->setEnabled(true);
        ClearPreview(0);
        FormTab->setCurrentIndex(0);
        // Called directly because page 0 is normally current already, and setting the same page
        // again sends no signal. Without the call the frame of page 1 would stay enabled.
        FormTab_Click(0);
    }
    return Status::Success();
}

void ShapeForm::SetMaterialCaptions() {
    const char* caption = suite_.Profiling ? "Material" : "Tool Library";
    MaterialPanel->setText(caption);
    DestinationPanel[1]->setText(caption);
}

// Offers materials when the suite is profiling and tool libraries when it is not, in step with the
// captions of SetMaterialCaptions. This is the list on opening; MaterialList_Click replaces it
// with the folders of the chosen size.
void ShapeForm::FillDestinationTooling() {
    if (suite_.Profiling) {
        const ListFill fill = FillMaterialList(suite_, suite_.MachineStem, "", false, true, 0);
        PutNames(DestinationList[1], fill.Items, fill.Selected);
    } else {
        const ToolLibraryList fill = FillToolLibraryList(suite_.DataDirectory, suite_.MachineStem, "", false, 0, false, "");
        PutNames(DestinationList[1], fill.Items, fill.Selected);
    }
}

// Takes the tooling page back to no choice, with just the type list left to use. It does not touch
// the destination list: MachineList_Click empties that itself, while Form_Load has just filled it.
// Call it with the busy flag set, as both callers do, or each change here would run a handler.
void ShapeForm::ResetToolingPage() {
    TypeList[1]->setCurrentIndex(-1);
    CompList[1]->setCurrentIndex(-1);
    for (QWidget* w : std::initializer_list<QWidget*>{CompPanel[1], CompList[1], SizePanel, SizeList, MaterialPanel,
                                                     MaterialList, ToolingPanel[0], ToolingList})
        w->setEnabled(false);
    SizeList->clear();
    MaterialList->clear();
    ToolingList->clear();
    ClearPreview(1);
}

void ShapeForm::Exit_Click() { close(); }

// Tells the owner that the window has gone, whether the user closed it or a failed change of
// machine did.
void ShapeForm::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Unloaded();
}

// Changes the machine for both pages, whichever page's box was used. The lists are refilled after
// ChangeShapeMachine has succeeded, because they are read with the suite's machine number and
// stem. The focus is set once the busy scope is over.
void ShapeForm::MachineList_Click(int index) {
    if (state_.Busy) return;
    const int row = MachineList[static_cast<std::size_t>(index)]->currentIndex();
    if (row < 0) return;
    {
        BusyFlag busy(state_.Busy);
        // Both boxes are filled by the same call, so a row means the same machine in each. This
        // has to come before the number is read: if row 2 is picked on page 1, box 0 moves to row
        // 2 first and then gives that machine's number. The busy flag keeps the other box's signal
        // from starting a second change.
        MachineList[static_cast<std::size_t>(1 - index)]->setCurrentIndex(row);
        const auto machine = static_cast<std::int16_t>(MachineList[0]->currentData().toInt());
        if (Status st = ChangeShapeMachine(suite_, ui_, state_, machine); !st) {
            // The machine's files or folders failed it as they would fail a start.
            ReportStartupFailure(ui_, st);
            // The window does not stay open on a machine that could not be set up; the lists still
            // hold the old machine's rows at this point.
            close();
            return;
        }
        PutMachines(DestinationList[0], FillMachineList(suite_.ProgramDirectory, suite_.MachineNumber, false, kSelectNone));
        RefreshShapeList();
        SetMaterialCaptions();
        ResetToolingPage();
        DestinationList[1]->clear();
    }
    FocusOn(FormTab->currentIndex() == 1 ? static_cast<QWidget*>(TypeList[1]) : ShapeList);
}

// Keeps the frame of the current page enabled and the other disabled. Qt reports -1 when no page
// is current, and the test keeps that from becoming an index.
void ShapeForm::FormTab_Click(int page) {
    if (page != 0 && page != 1) return;
    TabFrame[static_cast<std::size_t>(page)]->setEnabled(true);
    TabFrame[static_cast<std::size_t>(1 - page)]->setEnabled(false);
}

// The state with nothing chosen: no name, no picture and no caption, just the preview colour.
// ShowPicture handles the other case, a choice that has no picture.
void ShapeForm::ClearPreview(int index) {
    const auto i = static_cast<std::size_t>(index);
    PreviewPanel[i]->clear();
    PreviewBox[i]->clear();
    QPalette palette = PreviewBox[i]->palette();
    palette.setColor(QPalette::Window, PreviewColour(state_.PreviewColour));
    PreviewBox[i]->setPalette(palette);
    PreviewLabel[i]->hide();
}

// Reads the shapes again by the Used and Unused boxes. All check marks are lost, since every row
// is made new and unchecked. Under the busy flag the row selected at the end does not run
// ShapeList_Click, so the preview stays empty.
void ShapeForm::RefreshShapeList() {
    BusyFlag busy(state_.Busy);
    ClearPreview(0);
    const ListFill fill = FillDirectoryCombo(suite_, ui_, state_, ShapeFilter[1]->isChecked(),
                                             ShapeFilter[2]->isChecked(), "");
    ShapeList->clear();
    for (const std::string& name : fill.Items) {
        // An item made with the list as its parent adds itself and belongs to the list, whose
        // clear() deletes it. Keep no item pointer across a refill.
        auto* item = new QListWidgetItem(ToQString(name), ShapeList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    ShapeList->setCurrentRow(fill.Selected);
}

void ShapeForm::ShapeFilter_Click() {
    RefreshShapeList();
    FocusOn(ShapeList);
}

// Shows the picture at a path in the preview of one page. An empty path, a file that is not there
// and a file that Qt cannot load all leave the pixmap null and end in the same caption.
void ShapeForm::ShowPicture(int index, const std::string& path) {
    const auto i = static_cast<std::size_t>(index);
    QPixmap picture;
    if (!path.empty() && FileExists(path)) picture.load(ToQString(ResolveExisting(path)));
    if (picture.isNull()) {
        // No picture, or one that cannot be read: the empty box says so.
        PreviewBox[i]->clear();
        const QColor back = PreviewColour(state_.PreviewColour);
        QPalette palette = PreviewBox[i]->palette();
        palette.setColor(QPalette::Window, back);
        PreviewBox[i]->setPalette(palette);
        // The caption stays readable on a dark preview colour, black by default.
        QPalette caption = PreviewLabel[i]->palette();
        // Lightness runs from 0 to 255: a black box, 0, gets white text, and a light grey of 192
        // gets black.
        caption.setColor(QPalette::WindowText, back.lightness() < 128 ? Qt::white : Qt::black);
        PreviewLabel[i]->setPalette(caption);
        PreviewLabel[i]->show();
        return;
    }
    PreviewLabel[i]->hide();
    // The picture keeps its proportions within the box: one of 400 by 200 in a box of 240 by 180
    // is scaled by 0.6 to 240 by 120.
    PreviewBox[i]->setPixmap(picture.scaled(PreviewBox[i]->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Shows the current shape's name and picture. The current row decides the preview alone; what the
// buttons work on is decided by the check marks. A list without a current row, as after it is
// emptied, clears the preview.
void ShapeForm::ShapeList_Click() {
    if (state_.Busy) return;
    const QListWidgetItem* current = ShapeList->currentItem();
    if (current == nullptr) {
        ClearPreview(0);
        return;
    }
    const std::string name = FromQString(current->text());
    const std::string path =
        ShapeLibraryPath(suite_, suite_.MachineStem, "Custom", "", name, kShapePreview, "", "", 0);
    PreviewPanel[0]->setText(ToQString(name));
    ShowPicture(0, path);
}

void ShapeForm::ShapeSelect_Click() {
    {
        BusyFlag busy(state_.Busy);
        const int current = ShapeList->currentRow();
        for (int i = 0; i < ShapeList->count(); ++i) ShapeList->item(i)->setCheckState(Qt::Checked);
        ShapeList->setCurrentRow(current);
    }
    FocusOn(ShapeList);
}

// The names to act on, in list order. A row that is current but not checked is not among them.
std::vector<std::string> ShapeForm::CheckedShapes() const {
    std::vector<std::string> names;
    for (int i = 0; i < ShapeList->count(); ++i)
        if (ShapeList->item(i)->checkState() == Qt::Checked) names.push_back(FromQString(ShapeList->item(i)->text()));
    return names;
}

// Button 1 deletes and button 2 copies. A failed check shows its message and puts the focus on the
// field at fault, with nothing done. After a yes the shapes are worked on, the failures are told
// in one message, and the number done is told even when some failed.
void ShapeForm::ShapeButton_Click(int index) {
    const ShapeAction action = ShapeActionOf(index);
    const std::vector<std::string> checked = CheckedShapes();
    const ShapeChoice choice = CheckShapeChoice(action, checked.size(), DestinationList[0]->currentIndex() >= 0);
    if (!choice.Message.empty()) {
        Tell(ui_, choice.Message, true);
        FocusOn(choice.Field == ShapeChoiceField::Destination ? static_cast<QWidget*>(DestinationList[0]) : ShapeList);
        return;
    }
    if (AskYesNo(ui_, choice.Question)) {
        // With no destination selected the item data is empty and the number reads 0.
        const auto machine = static_cast<std::int16_t>(DestinationList[0]->currentData().toInt());
        const ShapeActs acts = ActOnShapes(suite_, ui_, action, checked, machine);
        if (!acts.Failures.empty()) {
            std::string failures;
            // The blank line goes between failures and not before the first: "A" and "B" become
            // "A", an empty line, "B".
            for (const std::string& failure : acts.Failures) failures += (failures.empty() ? "" : "\n\n") + failure;
            Tell(ui_, failures);
        }
        Tell(ui_, ShapesDone(action, acts.Done));
        // Refilled after the work, so the rows match the library again and no check mark is left
        // for a second press.
        RefreshShapeList();
    }
    FocusOn(ShapeList);
}

// Switches a list together with its caption panel, so the two never disagree. Any other control is
// switched by itself.
void ShapeForm::EnableList(QWidget* list, bool enabled) {
    list->setEnabled(enabled);
    if (list == CompList[1]) CompPanel[1]->setEnabled(enabled);
    if (list == SizeList) SizePanel->setEnabled(enabled);
    if (list == MaterialList) MaterialPanel->setEnabled(enabled);
    if (list == ToolingList) ToolingPanel[0]->setEnabled(enabled);
}

// Empties and disables the lists below a level. Compensation clears sizes, materials and tooling;
// Size clears materials and tooling; Material clears tooling alone. The destinations and the
// preview depend on all of them and go each time. The level's own list is left alone, so callers
// may fill it first. Callers hold the busy flag, as emptying a box sends its signal.
void ShapeForm::ResetBelow(Level level) {
    if (level == Level::Compensation) {
        SizeList->clear();
        EnableList(SizeList, false);
    }
    if (level != Level::Material) {
        MaterialList->clear();
        EnableList(MaterialList, false);
    }
    ToolingList->clear();
    EnableList(ToolingList, false);
    DestinationList[1]->clear();
    ClearPreview(1);
}

// Starts the chain of choices. A standard shape opens the compensation list and waits for a choice
// there; Custom goes straight to the sizes. With no row selected both tests are false, so
// compensation is disabled and all below it is emptied.
void ShapeForm::TypeList_Click() {
    if (state_.Busy) return;
    const int row = TypeList[1]->currentIndex();
    const bool standard = row >= 0 && row <= 5;
    const bool custom = row == 6;
    {
        BusyFlag busy(state_.Busy);
        CompList[1]->setCurrentIndex(-1);
        EnableList(CompList[1], standard);
        if (custom) {
            // Custom shapes have no compensation level: their names are the sizes.
            PutNames(SizeList, FillSizeList(suite_, suite_.MachineStem, TextOf(TypeList[1]), ""), -1);
            EnableList(SizeList, true);
            ResetBelow(Level::Size);
        } else {
            ResetBelow(Level::Compensation);
        }
    }
    // A single entry is chosen for the user. This must come after the busy scope, so that
    // SizeList_Click runs and fills the materials; if there is one material too, the chain goes on
    // to the tooling rows.
    if (custom && SizeList->count() == 1) SizeList->setCurrentIndex(0);
    if (standard) FocusOn(CompList[1]);
    if (custom) FocusOn(SizeList);
}

// Fills the sizes for the type and compensation together. A compensation set back to none empties
// all levels below and leaves the focus where it is.
void ShapeForm::CompList_Click(int index) {
    if (state_.Busy || index != 1) return;
    const bool chosen = CompList[1]->currentIndex() >= 0;
    {
        BusyFlag busy(state_.Busy);
        if (!chosen) {
            ResetBelow(Level::Compensation);
        } else {
            PutNames(SizeList,
                     FillSizeList(suite_, suite_.MachineStem, TextOf(TypeList[1]), TextOf(CompList[1])), -1);
            EnableList(SizeList, true);
            ResetBelow(Level::Size);
        }
    }
    if (!chosen) return;
    if (SizeList->count() == 1) SizeList->setCurrentIndex(0);
    FocusOn(SizeList);
}

// Fills the materials, or tool libraries, that have a folder for this size. The chosen row is read
// before the lists change, and with no size the levels below are emptied instead.
void ShapeForm::SizeList_Click() {
    if (state_.Busy) return;
    const bool chosen = SizeList->currentIndex() >= 0;
    {
        BusyFlag busy(state_.Busy);
        if (!chosen) {
            ResetBelow(Level::Size);
        } else {
            PutNames(MaterialList,
                     FillToolingFolderList(suite_, suite_.MachineStem, TextOf(TypeList[1]), TextOf(CompList[1]),
                                           TextOf(SizeList), ""),
                     -1);
            EnableList(MaterialList, true);
            // Material is the level just filled, so this clears the tooling rows and leaves the
            // new entries in place.
            ResetBelow(Level::Material);
        }
    }
    if (!chosen) return;
    if (MaterialList->count() == 1) MaterialList->setCurrentIndex(0);
    FocusOn(MaterialList);
}

// The last step of the chain: fills the tooling rows and the destinations for a copy. The old
// rows, destinations and preview go first, so nothing of the former material is left if the new
// fill gives no rows.
void ShapeForm::MaterialList_Click() {
    if (state_.Busy) return;
    {
        BusyFlag busy(state_.Busy);
        ClearPreview(1);
        ToolingList->clear();
        DestinationList[1]->clear();
        if (SizeList->currentIndex() < 0) {
            EnableList(ToolingList, false);
        } else {
            EnableList(ToolingList, true);
            // The other folders of this size: where options can be copied to.
            PutNames(DestinationList[1],
                     FillToolingFolderList(suite_, suite_.MachineStem, TextOf(TypeList[1]), TextOf(CompList[1]),
                                           TextOf(SizeList), TextOf(MaterialList)),
                     -1);
            PutToolingRows();
        }
    }
    // The enabled state carries the outcome out of the busy scope: a disabled list means that no
    // size was chosen, and there is no row to select.
    if (!ToolingList->isEnabled()) return;
    // Selected after the busy scope and from no current row, so the signal is sent and
    // ToolingList_Click shows the first option's preview.
    if (ToolingList->count() > 0) ToolingList->setCurrentRow(0);
    FocusOn(ToolingList);
}

// Fills the rows and leaves none current. A failure is told unless it has already been shown, and
// the list then stays empty. Callers set the busy flag, or the changes here would run
// ToolingList_Click.
void ShapeForm::PutToolingRows() {
    ToolingList->clear();
    const auto rows = FillToolingList(suite_, ui_, suite_.MachineStem, TextOf(TypeList[1]), TextOf(CompList[1]),
                                      TextOf(SizeList), TextOf(MaterialList));
    if (!rows && !rows.Failure().AlreadyShown) Tell(ui_, rows.Failure().Text());
    if (rows) {
        for (const ToolingRow& row : *rows) {
            auto* item = new QListWidgetItem(ToQString(row.Name), ToolingList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // The option's number travels with its row; the preview and the button actions need it
            // along with the name.
            item->setData(Qt::UserRole, row.Number);
        }
    }
    ToolingList->setCurrentRow(-1);
}

// Refills after a delete or copy. Unlike MaterialList_Click it selects no row, so the preview
// stays empty until one is chosen.
void ShapeForm::RefreshToolingList() {
    BusyFlag busy(state_.Busy);
    ClearPreview(1);
    PutToolingRows();
}

// Shows the current option's name and picture. The path is built from the texts of all the lists
// above, so it fits the row only while those lists still hold the choice the rows were filled for.
void ShapeForm::ToolingList_Click() {
    if (state_.Busy) return;
    const QListWidgetItem* current = ToolingList->currentItem();
    if (current == nullptr) {
        ClearPreview(1);
        return;
    }
    const std::string name = FromQString(current->text());
    const auto number = static_cast<std::int16_t>(current->data(Qt::UserRole).toInt());
    const std::string material = TextOf(MaterialList);
    // Makes the folder's copy of the shape's picture when it has none yet.
    const std::string path = ShapeLibraryPath(suite_, suite_.MachineStem, TextOf(TypeList[1]), TextOf(CompList[1]),
                                              TextOf(SizeList), kShapeOptionPreview, material, material, number);
    PreviewPanel[1]->setText(ToQString(name));
    ShowPicture(1, path);
}

void ShapeForm::ToolingSelect_Click() {
    {
        BusyFlag busy(state_.Busy);
        // The current row is put back under the busy flag, so checking all rows leaves the preview
        // as it is.
        const int current = ToolingList->currentRow();
        for (int i = 0; i < ToolingList->count(); ++i) ToolingList->item(i)->setCheckState(Qt::Checked);
        ToolingList->setCurrentRow(current);
    }
    FocusOn(ToolingList);
}

std::vector<ToolingRow> ShapeForm::CheckedOptions() const {
    // Each as the list shows it, name and number: the step finds it again so in the index.
    std::vector<ToolingRow> chosen;
    for (int i = 0; i < ToolingList->count(); ++i)
        if (const QListWidgetItem* item = ToolingList->item(i); item->checkState() == Qt::Checked)
            chosen.push_back({FromQString(item->text()), static_cast<std::int16_t>(item->data(Qt::UserRole).toInt())});
    return chosen;
}

// The same course as ShapeButton_Click, for the checked options of one folder: check, question,
// work, report, refill.
void ShapeForm::ToolingButton_Click(int index) {
    const ShapeAction action = ShapeActionOf(index);
    const std::vector<ToolingRow> checked = CheckedOptions();
    const ShapeChoice choice = CheckToolingChoice(action, checked.size(), DestinationList[1]->currentIndex() >= 0);
    if (!choice.Message.empty()) {
        Tell(ui_, choice.Message, true);
        FocusOn(choice.Field == ShapeChoiceField::Destination ? static_cast<QWidget*>(DestinationList[1]) : ToolingList);
        return;
    }
    if (AskYesNo(ui_, choice.Question)) {
        // The four texts name the folder the rows came from. They are read before
        // RefreshToolingList, which leaves those lists unchanged.
        const ToolingFolder folder{TextOf(TypeList[1]), TextOf(CompList[1]), TextOf(SizeList), TextOf(MaterialList)};
        const ToolingActs acts = ActOnToolingOptions(suite_, ui_, action, folder, checked, TextOf(DestinationList[1]));
        // The index that failed stays as it was; the options after it are left alone.
        if (!acts.Failure && !acts.Failure.AlreadyShown) Tell(ui_, acts.Failure.Text());
        // Told after a failure as well: the options finished before it stay done and are counted.
        Tell(ui_, ToolingOptionsDone(action, acts.Done));
        RefreshToolingList();
    }
    FocusOn(ToolingList);
}

// Moves the keyboard just to a control that can take it. While the window is still hidden, or when
// the control sits on the page not shown, the call does nothing, so handlers may call it without a
// test of their own.
void ShapeForm::FocusOn(QWidget* control) {
    if (isVisible() && control->isVisible() && control->isEnabled()) control->setFocus();
}

}  // namespace tarnivex
