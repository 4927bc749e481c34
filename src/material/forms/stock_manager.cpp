/*
 * Keeps a machine's sheet stock list through two frames in one main window: a list frame to choose
 * items and a definition frame to enter one. StockMode carries the action from the menu click to
 * the Ok handlers, which branch on it, and EnableMenu ends the action by resetting it. Adding goes
 * straight to the definition frame; editing goes through the list, where the chosen row picks an
 * entry of StockItems, and then to the same frame; deleting needs the list alone. Form_Load has to
 * succeed first, as it starts the suite and makes sure the list file exists.
 */
#include "material/forms/stock_manager.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/forms/list_fill.h"
#include "common/forms/list_frame.h"
#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/key_filters.h"
#include "common/list_selection.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "material/forms/opening_size.h"
#include "material/forms/tool_settings.h"
#include "material/material_lists.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

// Suggestions for the two size boxes, which are editable and so accept other sizes too.
const char* const kStandardX[] = {"4000", "3000", "2500", "2000", "1500", "1250", "1000", "750", "500"};
const char* const kStandardY[] = {"2000", "1500", "1250", "1000", "750", "500"};

std::string Trimmed(const QLineEdit* edit) { return TrimBlanks(FromQString(edit->text())); }

}  // namespace

StockManager::StockManager(Suite& suite, Ui& ui, QWidget* parent) : QMainWindow(parent), suite_(suite), ui_(ui) {
    setWindowTitle("Stock Manager");
    FileMenu = menuBar()->addMenu("&File");
    Exit = FileMenu->addAction("E&xit");
    connect(Exit, &QAction::triggered, this, &StockManager::Exit_Click);
    AddStock = menuBar()->addAction("&Add New Stock");
    connect(AddStock, &QAction::triggered, this, &StockManager::AddStock_Click);
    EditStock = menuBar()->addAction("&Edit Stock");
    connect(EditStock, &QAction::triggered, this, &StockManager::EditStock_Click);
    DeleteStock = menuBar()->addAction("Delete Stock");
    connect(DeleteStock, &QAction::triggered, this, &StockManager::DeleteStock_Click);

    FormRows<StockManager> rows(this);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);

    rows.Add(DefineFrame, column, "Add New Stock Item");
    auto* define = new QGridLayout(DefineFrame);
    rows.Add(MaterialLabel, define, "Material", {0, 0});
    // The filter lets Enter and Escape work as Ok and Cancel while this list has the focus;
    // eventFilter does nothing else for it.
    rows.Add(MaterialList, define, nullptr, {0, 1, 1, 2})->installEventFilter(this);
    rows.Add(DescriptionLabel, define, "Sheet Description", {1, 0});
    rows.Add(DescriptionBox, define, nullptr, {1, 1, 1, 2})->installEventFilter(this);

    rows.Add(SizeFrame, define, "Sheet Size", {2, 0, 1, 3});
    auto* sizes = new QGridLayout(SizeFrame);
    for (int i = 1; i <= 2; ++i) {
        const auto k = static_cast<std::size_t>(i);
        rows.Add(SizeLabel[k], sizes, i == 1 ? "X : " : "Y : ", {i - 1, 0});
        rows.Add(SizeCombo[k], sizes, nullptr, {i - 1, 1})->setEditable(true);
        // Without this, pressing Enter on a typed size could add it to the drop-down list.
        SizeCombo[k]->setInsertPolicy(QComboBox::NoInsert);
        SizeCombo[k]->installEventFilter(this);
        // In an editable combo box the typing happens in its inner line edit, so the filter goes
        // on both objects; eventFilter treats them as one box.
        SizeCombo[k]->lineEdit()->installEventFilter(this);
    }
    rows.Add(GrainFrame, define, "Grain Direction", {3, 0, 1, 2});
    auto* grains = new QHBoxLayout(GrainFrame);
    // Both options share the group box as parent, which makes Qt keep them exclusive: checking one
    // unchecks the other.
    for (int i = 1; i <= 2; ++i) rows.Add(GrainOption[static_cast<std::size_t>(i)], grains, i == 1 ? "X :" : "Y :");
    rows.Add(QuantFrame, define, "Quantity", {3, 2});
    auto* quantity = new QHBoxLayout(QuantFrame);
    rows.Add(QuantBox, quantity, nullptr)->installEventFilter(this);
    rows.Add(DefOk, define, "Ok", {4, 1}).On(&QPushButton::clicked, &StockManager::DefOk_Click);
    rows.Add(DefCncl, define, "Cancel", {4, 2}).On(&QPushButton::clicked, &StockManager::DefCncl_Click);

    // The list frame: its lists one above the other, Ok and Cancel side by side at its foot.
    rows.Add(ListFrame, column, "Sheet Stock");
    auto* frame = new QVBoxLayout(ListFrame);
    rows.Add(StockList[1], frame, nullptr).On(&QListWidget::itemDoubleClicked, &StockManager::StockList_DblClick)
        ->setSelectionMode(QAbstractItemView::SingleSelection);
    rows.Add(StockList[2], frame, nullptr).On(&QListWidget::itemDoubleClicked, &StockManager::StockList_DblClick)
        ->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* buttons = new QHBoxLayout;
    frame->addLayout(buttons);
    rows.Add(ListOk, buttons, "Ok").On(&QPushButton::clicked, &StockManager::ListOk_Click);
    rows.Add(ListCncl, buttons, "Cancel").On(&QPushButton::clicked, &StockManager::ListCncl_Click);
    column->addStretch();

    StatusBar = NewStatusLine(central);
    column->addWidget(StatusBar);
    setCentralWidget(central);

    // The definition frame and the list frame with each of its lists are measured as three states.
    // The hiding comes afterwards because the call restores what was shown before.
    OpenWithRoomFor(*this, {{DefineFrame}, {ListFrame, StockList[1]}, {ListFrame, StockList[2]}});
    DefineFrame->hide();
    HideStockList();
}

// Fails only when the suite does not start or a new list file cannot be written. A list with a
// fault is told to the user, but the window still opens.
Status StockManager::Form_Load() {
    if (Status started = StartSuite(suite_, ui_); !started) return started;
    if (!FileExists(ListPath())) {
        // A new list consists of its end line alone.
        if (Status made = WriteTextLines(ListPath(), {kStockListEnd}); !made)
            return Status::Failure(ListPath(), "Cannot Write File").Because(made);
    }
    // A list that cannot be used shows no items, and no change is written into it.
    if (Status fault = StockListFault(ListPath()); !fault) Tell(ui_, SkippedFileText(fault), true);
    StockStatus();
    return Status::Success();
}

void StockManager::StockStatus() {
    StatusBar->clear();
    StatusBar->setText(ToQString(" " + TrimBlanks(suite_.MachineDescription)));
}

void StockManager::HideStockList() {
    ListFrame->hide();
    ListFrame->setTitle("Sheet Stock");
    for (int i = 1; i <= 2; ++i) {
        StockList[static_cast<std::size_t>(i)]->hide();
        StockList[static_cast<std::size_t>(i)]->clear();
    }
}

void StockManager::EnableMenu() {
    // Each action ends here, so code that still needs StockMode has to read it before calling
    // EnableMenu.
    StockMode = kNoStockAction;
    for (QAction* a : {FileMenu->menuAction(), AddStock, EditStock, DeleteStock}) a->setEnabled(true);
}

void StockManager::DisableMenu() {
    for (QAction* a : {FileMenu->menuAction(), AddStock, EditStock, DeleteStock}) a->setEnabled(false);
}

void StockManager::ClearDefinition() {
    DescriptionBox->clear();
    // The materials are filled in again each time the form is opened. The index of -1 set next
    // leaves none chosen, so a new item does not silently take the first material.
    ApplyListFill(MaterialList, FillMaterialList(suite_, suite_.MachineStem, "", true, true, kSelectNone));
    MaterialList->setCurrentIndex(-1);
    for (int i = 1; i <= 2; ++i) {
        QComboBox* box = SizeCombo[static_cast<std::size_t>(i)];
        // Emptied first, or the standard lengths would pile up with each opening of the form.
        box->clear();
        if (i == 1) for (const char* length : kStandardX) box->addItem(length);
        else for (const char* length : kStandardY) box->addItem(length);
        // Comes after the items, because adding the first one to an empty combo box makes it
        // current and would leave 4000 or 2000 in the box.
        box->setEditText("0");
    }
    GrainOption[1]->setChecked(true);
    QuantBox->setText("0");
}

void StockManager::ShowStockItem(const StockItem& item) {
    ClearDefinition();
    // An item without a positive number shows just the cleared form.
    if (item.Id <= 0) return;
    DescriptionBox->setText(ToQString(item.Description));
    // A material that is no longer listed shows none, so that Ok asks for one.
    MaterialList->setCurrentIndex(MaterialList->findText(ToQString(item.Material), Qt::MatchFixedString));
    SizeCombo[1]->setEditText(ToQString(FormatDecimal(item.SizeX, -1)));
    SizeCombo[2]->setEditText(ToQString(FormatDecimal(item.SizeY, -1)));
    // A grain without an option of its own keeps the X option.
    if (item.Grain == 2) GrainOption[2]->setChecked(true);
    QuantBox->setText(ToQString(LongText(item.Quantity)));
    // Remembers the item as it was shown. DefOk_Click passes both values to the check, and the
    // description to EditStockItem, after the user may have changed the text in the box.
    EditId = item.Id;
    EditDescription = item.Description;
}

void StockManager::ShowDefinition() {
    DefineFrame->show();
}

void StockManager::Exit_Click() { close(); }

void StockManager::AddStock_Click() {
    DisableMenu();
    // This mode later makes DefOk_Click add an item instead of replacing one.
    StockMode = kAddStock;
    ClearDefinition();
    ShowDefinition();
    MaterialList->setFocus();
}

void StockManager::ShowList(const ManagerListMode& mode) {
    DisableMenu();
    StockMode = mode.Mode;
    QListWidget* list = StockList[mode.List];
    // Reads the stock file anew each time, so the list shows what is stored now, including changes
    // made by another window.
    const StockListFill fill = FillStockList(ListPath(), 0, mode.IncludeDefault, mode.SelectionMode);
    list->clear();
    for (const StockListEntry& e : fill.Entries) {
        auto* item = new QListWidgetItem(ToQString(e.Text), list);
        // Keeps the item's number with its row; ListOk_Click takes it from there when deleting.
        item->setData(Qt::UserRole, static_cast<int>(e.ItemData));
    }
    list->setCurrentRow(-1);
    list->clearSelection();
    // A negative Selected means that no row is chosen beforehand.
    if (fill.Selected >= 0) list->setCurrentRow(fill.Selected);
    // Hides the list not in use: for list 1 that is 3 - 1 = 2, for list 2 it is 1.
    StockList[3 - mode.List]->hide();
    list->show();
    ListFrame->setTitle(mode.Caption);
    ListFrame->show();
    list->setFocus();
}

void StockManager::EditStock_Click() {
    // ListOk_Click uses the row of the edit list as an index into StockItems, so the rows must
    // stay in the order of these items and the items must be read before the list is shown.
    StockItems.clear();
    StockItemCount = ReadStockItems(ListPath(), 0, StockItems);
    ShowList(kEditStockList);
}

void StockManager::DeleteStock_Click() { ShowList(kDeleteStockList); }

void StockManager::StockList_DblClick() { ListOk_Click(); }

void StockManager::ListCncl_Click() {
    HideStockList();
    EnableMenu();
}

// Changes neither StockMode nor the frames, so the user can correct the entry in the focused
// control and press Ok again.
void StockManager::Refuse(const std::string& text, QWidget* focus) {
    Tell(ui_, text, true);
    focus->setFocus();
}

void StockManager::ListOk_Click() {
    if (StockMode == kEditStock) {
        QListWidget* list = StockList[1];
        // currentRow can name a row that is not selected, so an empty selection is turned into -1
        // first. The test against StockItemCount then keeps the index inside StockItems.
        const int row = list->selectedItems().isEmpty() ? -1 : list->currentRow();
        if (row < 0 || row >= StockItemCount) {
            Refuse(kNoStockItemSelected, list);
            return;
        }
        // The edit is only half done here: StockMode stays kEditStock and the menu stays disabled
        // until the definition frame's Ok or Cancel.
        ShowStockItem(StockItems[static_cast<std::size_t>(row)]);
        HideStockList();
        ShowDefinition();
        QuantBox->setFocus();
        return;
    }
    // Only edit and delete have a list, so in any other mode Ok does nothing.
    if (StockMode != kDeleteStock) return;
    QListWidget* list = StockList[2];
    std::vector<StockListEntry> chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            chosen.push_back({FromQString(list->item(i)->text()), static_cast<std::int16_t>(list->item(i)->data(Qt::UserRole).toInt())});
    // An empty choice is passed on as well, since this method has no test of its own for it. On
    // false the list stays up with its selection and the menu stays disabled.
    if (!ConfirmDeleteStockItems(ListPath(), ui_, chosen)) {
        list->setFocus();
        return;
    }
    HideStockList();
    EnableMenu();
}

// Collects the fields as typed, sizes and quantity still as text; judging them is left to
// CheckStockDefinition. With no material chosen, Material stays as StockDefinition initialises it.
StockDefinition StockManager::Definition() const {
    StockDefinition d;
    if (MaterialList->currentIndex() >= 0) d.Material = FromQString(MaterialList->currentText());
    d.SizeX = FromQString(SizeCombo[1]->lineEdit()->text());
    d.SizeY = FromQString(SizeCombo[2]->lineEdit()->text());
    d.Grain = GrainOption[1]->isChecked() ? 1 : GrainOption[2]->isChecked() ? 2 : 0;
    d.Quantity = FromQString(QuantBox->text());
    const QString description = DescriptionBox->text();
    d.Description = FromQString(description);
    // Tested on the QString, where the full character codes are still at hand: "é" is 233 and
    // passes, "ł" is 322 and sets the flag.
    d.DescriptionOutsideTexts = std::any_of(description.begin(), description.end(), [](QChar c) { return c.unicode() > 255; });
    return d;
}

void StockManager::DefOk_Click() {
    // The last argument says whether this is an edit and of which item; the remembered number and
    // description are passed when adding too, with the flag false.
    const StockDefinitionCheck check = CheckStockDefinition(suite_, Definition(), {StockMode == kEditStock, EditId, EditDescription});
    // A description built by the check is shown even when the entry is then refused, so the user
    // sees the text the message is about.
    if (check.DescriptionBuilt) DescriptionBox->setText(ToQString(check.Item.Description));
    if (!check.Message.empty()) {
        // The casts give the branches one common type, which the conditional operator needs for
        // unrelated pointer types.
        QWidget* field = check.Field == StockField::Material ? static_cast<QWidget*>(MaterialList)
                         : check.Field == StockField::SizeX  ? static_cast<QWidget*>(SizeCombo[1])
                                                             : static_cast<QWidget*>(DescriptionBox);
        Refuse(check.Message, field);
        return;
    }
    // From here on the form is closed whether or not the save succeeds; a failure is told and the
    // menu comes back.
    DefineFrame->hide();
    StockItem item = check.Item;
    // A new item takes its number when it is saved: another window may have added one since.
    // An edit replaces the item only as the list showed it: another window may have deleted it
    // since and given its number to another item.
    const Status saved =
        StockMode == kEditStock ? EditStockItem(ListPath(), item, EditDescription) : AddStockItem(ListPath(), item);
    if (!saved) Tell(ui_, saved.Text());
    // Has to follow the save, because it resets StockMode, which chooses between edit and add
    // above.
    EnableMenu();
}

void StockManager::DefCncl_Click() {
    DefineFrame->hide();
    SizeCombo[1]->setEditText("0");
    SizeCombo[2]->setEditText("0");
    EnableMenu();
}

// Finds the line edit behind the watched object, then handles Enter and Escape for the whole
// frame, then the focus, then the typed characters. For the material list `edit` stays null, so
// only the Enter and Escape part applies to it. Returning true keeps the event from the control.
bool StockManager::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit* edit = nullptr;
    // Marks the two size boxes, the only ones whose typed characters are filtered; the description
    // and quantity boxes just get their text selected on focus.
    bool size = false;
    if (watched == DescriptionBox || watched == QuantBox) edit = static_cast<QLineEdit*>(watched);
    for (int i = 1; i <= 2; ++i) {
        QComboBox* box = SizeCombo[static_cast<std::size_t>(i)];
        if (watched == box || watched == box->lineEdit()) {
            edit = box->lineEdit();
            size = true;
        }
    }
    // Stands before the size filter, so Enter and Escape never reach the number check. The
    // visibility test limits them to the time the form is up.
    if (event->type() == QEvent::KeyPress && DefineFrame->isVisible()) {
        // Ok is the frame's default button and Cancel its cancel button, whichever box has the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DefOk_Click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            DefCncl_Click();
            return true;
        }
    }
    if (edit == nullptr) return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // After the line edit's own focus handling, which would undo the selection.
        if (!edit->text().isEmpty()) QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    } else if (size && event->type() == QEvent::KeyPress) {
        const int code = TypedKeyCode(*static_cast<QKeyEvent*>(event));
        // A code of 0 is passed on to the control unfiltered, while a negative one is refused with
        // a beep.
        if (code == 0) return QMainWindow::eventFilter(watched, event);
        if (code < 0) {
            ui_.Beep();
            return true;
        }
        // A result of 0 from FilterKeyAscii means the key is refused, and the comparison turns
        // that into true, which swallows it. The length of the selection goes along because typing
        // replaces the selected text.
        return FilterKeyAscii(ui_, code, kDecimalKeys, Trimmed(edit), static_cast<int>(edit->selectedText().size())) == 0;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Receives keys that the focused control left unhandled, such as Enter on a grain option, which
// has no event filter.
void StockManager::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if (DefineFrame->isVisible() && (enter || escape)) {
        // With a push button focused, Enter presses that button, so Enter on Cancel discards the
        // entry instead of saving it.
        if (enter && qobject_cast<QPushButton*>(focusWidget()) != nullptr) static_cast<QPushButton*>(focusWidget())->click();
        else if (enter) DefOk_Click();
        else DefCncl_Click();
        return;
    }
    // Tested second, though the order does not matter: ListOk_Click hides the list frame before it
    // shows the definition frame, and the disabled menu keeps another action from starting.
    if (ListFrame->isVisible() && (enter || escape)) {
        if (enter) ListOk_Click();
        else ListCncl_Click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace tarnivex
