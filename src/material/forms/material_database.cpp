/*
 * Builds and drives a window that stays idle with its menus enabled until a menu entry opens a
 * list frame or the material editor. While either is up the menus are disabled, and Ok or Cancel
 * leads back to idle through HideLists and EnableMenu. state_ carries the pending mode and the
 * chosen material from the menu handlers to MaterialOk_Click and the editor, while the finish list
 * keeps its own mode in finishMode_. Form_Load has to run before the window is shown, and
 * closeEvent emits Unloaded, on which the caller's event loop ends.
 */
#include "material/forms/material_database.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/forms/list_frame.h"
#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/list_selection.h"
#include "common/text_format.h"
#include "material/forms/material_settings.h"
#include "material/forms/opening_size.h"
#include "material/material_database.h"
#include "material/material_lists.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

// Refills a list, which owns its items: clear() deletes the old ones and each new item joins
// through its parent argument. Current row and selection are reset first, so a fill.Selected of -1
// leaves nothing chosen. Whether setCurrentRow also selects the row depends on the list's
// selection mode.
void Put(QListWidget* list, const ListFill& fill) {
    list->clear();
    for (const auto& item : fill.Items) new QListWidgetItem(ToQString(item), list);
    list->setCurrentRow(-1);
    list->clearSelection();
    if (fill.Selected >= 0) list->setCurrentRow(fill.Selected);
}

// The chosen entries in list order.
std::vector<std::string> Chosen(const QListWidget* list) {
    std::vector<std::string> chosen;
    // The rows are walked one by one because selectedItems() does not promise row order.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) chosen.push_back(FromQString(list->item(i)->text()));
    return chosen;
}

// The entry at the list's current index, as the one-entry question names it.
std::string CurrentEntry(const QListWidget* list, const std::vector<std::string>& chosen) {
    // In a list with several selections the current row may itself be unselected. With A and C
    // selected and B last clicked off again, B is current but not selected, so the first chosen
    // entry, A, is returned.
    const QListWidgetItem* current = list->currentItem();
    if (current != nullptr && current->isSelected()) return FromQString(current->text());
    return chosen.empty() ? std::string() : chosen.front();
}

}  // namespace

MaterialDatabase::MaterialDatabase(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent)
    : QMainWindow(parent), suite_(suite), state_(state), ui_(ui) {
    setWindowTitle("Material Database");
    FileMenu = menuBar()->addMenu("&File");
    Exit = FileMenu->addAction("E&xit");
    connect(Exit, &QAction::triggered, this, &MaterialDatabase::Exit_Click);
    AddMaterial = menuBar()->addAction("&Add New Material");
    connect(AddMaterial, &QAction::triggered, this, &MaterialDatabase::AddMaterial_Click);
    EditMaterial = menuBar()->addAction("&Edit Material");
    connect(EditMaterial, &QAction::triggered, this, &MaterialDatabase::EditMaterial_Click);
    DeleteMaterial = menuBar()->addAction("Delete Material");
    connect(DeleteMaterial, &QAction::triggered, this, &MaterialDatabase::DeleteMaterial_Click);
    BendAllowances = menuBar()->addAction("Bend Allowances");
    connect(BendAllowances, &QAction::triggered, this, &MaterialDatabase::BendAllowances_Click);
    Finishes = menuBar()->addAction("Finishes");
    connect(Finishes, &QAction::triggered, this, &MaterialDatabase::Finishes_Click);

    FormRows<MaterialDatabase> rows(this);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    // The list frames: their lists one above the other, Ok and Cancel side by side at their foot.
    // Here the buttons come before the lists in the tab order.
    rows.Add(MaterialFrame, column, nullptr);
    auto* materialColumn = new QVBoxLayout(MaterialFrame);
    auto* materialButtons = new QHBoxLayout;
    materialColumn->addLayout(materialButtons);
    rows.Add(MaterialOk, materialButtons, "Ok").On(&QPushButton::clicked, &MaterialDatabase::MaterialOk_Click);
    rows.Add(MaterialCncl, materialButtons, "Cancel").On(&QPushButton::clicked, &MaterialDatabase::MaterialCncl_Click);
    // The button row is already at index 0 of the column, so inserting at 0 and 1 puts both lists
    // above it although they are created later. Slot 0 of MaterialList stays null.
    rows.Insert(MaterialList[1], materialColumn, 0, nullptr)
        .On(&QListWidget::itemDoubleClicked, &MaterialDatabase::MaterialList_DblClick)
        ->setSelectionMode(QAbstractItemView::SingleSelection);
    rows.Insert(MaterialList[2], materialColumn, 1, nullptr)
        .On(&QListWidget::itemDoubleClicked, &MaterialDatabase::MaterialList_DblClick)
        ->setSelectionMode(QAbstractItemView::MultiSelection);

    rows.Add(FinishFrame, column, "Delete Finishes");
    auto* finishColumn = new QVBoxLayout(FinishFrame);
    auto* finishButtons = new QHBoxLayout;
    finishColumn->addLayout(finishButtons);
    rows.Add(FinishOk, finishButtons, "Ok").On(&QPushButton::clicked, &MaterialDatabase::FinishOk_Click);
    rows.Add(FinishCncl, finishButtons, "Cancel").On(&QPushButton::clicked, &MaterialDatabase::FinishCncl_Click);
    rows.Insert(FinishList, finishColumn, 0, nullptr)
        .On(&QListWidget::itemDoubleClicked, &MaterialDatabase::FinishOk_Click)
        ->setSelectionMode(QAbstractItemView::MultiSelection);
    column->addStretch();
    StatusBar = NewStatusLine(central);
    column->addWidget(StatusBar);
    setCentralWidget(central);

    OpenWithRoomFor(*this, {{MaterialFrame, MaterialList[1]}, {MaterialFrame, MaterialList[2]}, {FinishFrame}});
    HideLists();
}

void MaterialDatabase::Form_Load() {
    BendAllowances->setEnabled(BendProgramAvailable(suite_));
    finishMode_ = kNoFinishAction;
    MaterialStatus();
}

void MaterialDatabase::MaterialStatus() {
    StatusBar->clear();
    StatusBar->setText(ToQString(TrimBlanks(suite_.MachineDescription) + " "));
}

// Clears the lists as well as hiding them, so callers copy the chosen entries out first, as
// MaterialOk_Click and FinishOk_Click do.
void MaterialDatabase::HideLists() {
    FinishFrame->hide();
    FinishList->clear();
    MaterialFrame->hide();
    MaterialFrame->setTitle("Material");
    // Starts at 1 because slot 0 holds no widget.
    for (int i = 1; i <= 2; ++i) {
        MaterialList[static_cast<std::size_t>(i)]->hide();
        MaterialList[static_cast<std::size_t>(i)]->clear();
    }
}

// Bend Allowances is set apart from the rest: its entry comes back only when the bend program is
// available at this moment.
void MaterialDatabase::EnableMenu() {
    for (QAction* a : {FileMenu->menuAction(), AddMaterial, EditMaterial, DeleteMaterial, Finishes}) a->setEnabled(true);
    BendAllowances->setEnabled(BendProgramAvailable(suite_));
}

// Keeps a second action from starting while a frame or the editor is up. A path that calls this
// has to reach EnableMenu later, or the menus stay locked.
void MaterialDatabase::DisableMenu() {
    for (QAction* a : {FileMenu->menuAction(), AddMaterial, EditMaterial, DeleteMaterial, BendAllowances, Finishes})
        a->setEnabled(false);
}

void MaterialDatabase::Exit_Click() { close(); }

// The request is removed before Unloaded is emitted, since that signal ends the event loop that
// runs the program. The result of the removal is dropped, so a failure there does not hold the
// window open.
void MaterialDatabase::closeEvent(QCloseEvent* event) {
    // The bend-allowance program's wait runs inside this window's handler: it must end first.
    if (waitingForBends_) {
        event->ignore();
        return;
    }
    // The request this program was started for; one that another program has written since stays.
    (void)RemoveRequestOf(suite_, state_.Requester);
    event->accept();
    emit Unloaded();
}

// exec() blocks until the editor closes, so the editor can live on the stack and callers may
// enable the menus right after. Callers set MaterialMode and CurrentMaterial in state_ beforehand.
void MaterialDatabase::ShowEditor() {
    MaterialSettings editor(suite_, state_, ui_, this);
    editor.Form_Load();
    editor.exec();
}

void MaterialDatabase::AddMaterial_Click() {
    DisableMenu();
    state_.MaterialMode = kAddMaterial;
    state_.CurrentMaterial.clear();
    ShowEditor();
    EnableMenu();
}

// Only opens the frame: the mode stored here is what MaterialOk_Click later switches on to decide
// what Ok does with the selection.
void MaterialDatabase::ShowMaterialList(const ManagerListMode& mode) {
    state_.MaterialMode = mode.Mode;
    DisableMenu();
    QListWidget* list = MaterialList[mode.List];
    Put(list, FillMaterialList(suite_, suite_.MachineStem, "", false, mode.IncludeDefault, mode.SelectionMode));
    // The lists are numbered 1 and 2, so subtracting from 3 gives the other one: 3 - 1 = 2 and 3 -
    // 2 = 1. mode.List must be one of these.
    MaterialList[3 - mode.List]->hide();
    list->show();
    MaterialFrame->setTitle(mode.Caption);
    MaterialFrame->show();
    list->setFocus();
}

void MaterialDatabase::EditMaterial_Click() {
    ShowMaterialList(kEditMaterialList);
}

void MaterialDatabase::DeleteMaterial_Click() {
    ShowMaterialList(kDeleteMaterialList);
}

void MaterialDatabase::BendAllowances_Click() {
    if (!BendProgramAvailable(suite_)) {
        Tell(ui_, kBendTablesUnavailable, true);
        return;
    }
    ShowMaterialList(kMaterialBendsList);
}

void MaterialDatabase::MaterialList_DblClick() { MaterialOk_Click(); }

void MaterialDatabase::MaterialCncl_Click() {
    HideLists();
    EnableMenu();
}

std::string MaterialDatabase::SelectedMaterial() const {
    const auto chosen = MaterialList[1]->selectedItems();
    return chosen.isEmpty() ? std::string() : FromQString(chosen.front()->text());
}

// Serves the three list modes. With nothing selected it tells the user and leaves the frame open
// for another try; otherwise the selection is copied to local variables before HideLists empties
// the lists.
void MaterialDatabase::MaterialOk_Click() {
    switch (state_.MaterialMode) {
        case kEditMaterial:
        case kMaterialBends: {
            const std::string material = SelectedMaterial();
            if (material.empty()) {
                Tell(ui_, kNoMaterialSelected, true);
                MaterialList[1]->setFocus();
                return;
            }
            state_.CurrentMaterial = material;
            HideLists();
            if (state_.MaterialMode == kEditMaterial) {
                ShowEditor();
            } else {
                // Set just around the call: while it is true closeEvent refuses to close, so the
                // window is not torn down under the running wait. The menus stay disabled until
                // EnableMenu below, which keeps a second run from starting.
                waitingForBends_ = true;
                RunBendAllowances(suite_, ui_, material);
                waitingForBends_ = false;
            }
            EnableMenu();
            return;
        }
        case kDeleteMaterials: {
            QListWidget* list = MaterialList[2];
            const std::vector<std::string> chosen = Chosen(list);
            if (chosen.empty()) {
                Tell(ui_, kNoMaterialsSelected, true);
                list->setFocus();
                return;
            }
            ConfirmDeleteMaterials(suite_, ui_, chosen, CurrentEntry(list, chosen));
            HideLists();
            EnableMenu();
            return;
        }
        // Reached when no list mode is pending, for instance after the editor has set MaterialMode
        // to kNoMaterialAction.
        default: EnableMenu(); return;
    }
}

void MaterialDatabase::Finishes_Click() {
    // Checked before the menus are disabled, so this early return leaves the window usable.
    const std::string file = ResolveExisting(suite_.FinishListPath);
    if (file.empty() || !FileExists(file)) {
        Tell(ui_, kNoFinishesToDelete, true);
        return;
    }
    DisableMenu();
    finishMode_ = kDeleteFinishes;
    Put(FinishList, FillFinishList(suite_.FinishListPath, "", false, kSelectFirst));
    // The first finish is chosen, so Ok at once asks to delete it.
    if (FinishList->currentItem() != nullptr) FinishList->currentItem()->setSelected(true);
    FinishFrame->show();
    FinishList->setFocus();
}

void MaterialDatabase::FinishOk_Click() {
    // finishMode_ holds kNoFinishAction from Form_Load until Finishes_Click first sets it, and is
    // not reset afterwards, so this guards an Ok that comes before the list was ever opened.
    if (finishMode_ != kDeleteFinishes) {
        EnableMenu();
        return;
    }
    const std::vector<std::string> chosen = Chosen(FinishList);
    if (chosen.empty()) {
        Tell(ui_, kNoFinishesSelected, true);
        FinishList->setFocus();
        return;
    }
    ConfirmDeleteFinishes(suite_, ui_, chosen, CurrentEntry(FinishList, chosen));
    HideLists();
    EnableMenu();
}

void MaterialDatabase::FinishCncl_Click() {
    HideLists();
    EnableMenu();
}

// Keys arrive here when the focused child has not used them. The two frames are not open together,
// because the menus are disabled while one is up, so the order of the tests does not matter.
void MaterialDatabase::keyPressEvent(QKeyEvent* event) {
    // While a frame is up its Ok is the default button and its Cancel the cancel button.
    const bool material = MaterialFrame->isVisible();
    const bool finish = FinishFrame->isVisible();
    if (material || finish) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            material ? MaterialOk_Click() : FinishOk_Click();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            material ? MaterialCncl_Click() : FinishCncl_Click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace tarnivex
