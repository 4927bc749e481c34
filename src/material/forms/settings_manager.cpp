/*
 * Runs a main window whose menu either opens the settings editor at once (add) or brings up a list
 * frame whose Ok acts on the selection (edit, delete). The shared state_ ties the steps together:
 * SettingsMode is set when an action starts and SettingsOk_Click branches on it, while the name
 * and index for the editor are stored there before ShowEditor. The menu is disabled when an action
 * starts and enabled again when it ends. Closing the window removes the request and then emits
 * Unloaded.
 */
#include "material/forms/settings_manager.h"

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
#include "common/text_format.h"
#include "material/forms/opening_size.h"
#include "material/forms/tool_settings.h"
#include "material/punch_settings.h"
#include "material/settings_editing.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

SettingsManager::SettingsManager(Suite& suite, MaterialProgramState& state, Ui& ui, QWidget* parent)
    : QMainWindow(parent), suite_(suite), state_(state), ui_(ui) {
    setWindowTitle("Tool Settings");
    FileMenu = menuBar()->addMenu("&File");
    Exit = FileMenu->addAction("E&xit");
    connect(Exit, &QAction::triggered, this, &SettingsManager::Exit_Click);
    AddSettings = menuBar()->addAction("&Add New Settings");
    connect(AddSettings, &QAction::triggered, this, &SettingsManager::AddSettings_Click);
    EditSettings = menuBar()->addAction("&Edit Settings");
    connect(EditSettings, &QAction::triggered, this, &SettingsManager::EditSettings_Click);
    DeleteSettings = menuBar()->addAction("Delete Settings");
    connect(DeleteSettings, &QAction::triggered, this, &SettingsManager::DeleteSettings_Click);

    FormRows<SettingsManager> rows(this);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    // The list frame: its lists one above the other, Ok and Cancel side by side at its foot.
    rows.Add(ListFrame, column, "Settings");
    auto* frame = new QVBoxLayout(ListFrame);
    rows.Add(SettingsList[1], frame, nullptr).On(&QListWidget::itemDoubleClicked, &SettingsManager::SettingsList_DblClick)
        ->setSelectionMode(QAbstractItemView::SingleSelection);
    // Deleting takes several sets at once, while list 1 allows one because the editor works on a
    // single set.
    rows.Add(SettingsList[2], frame, nullptr).On(&QListWidget::itemDoubleClicked, &SettingsManager::SettingsList_DblClick)
        ->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* buttons = new QHBoxLayout;
    frame->addLayout(buttons);
    rows.Add(SettingsOk, buttons, "Ok").On(&QPushButton::clicked, &SettingsManager::SettingsOk_Click);
    rows.Add(SettingsCncl, buttons, "Cancel").On(&QPushButton::clicked, &SettingsManager::SettingsCncl_Click);
    column->addStretch();
    StatusBar = NewStatusLine(central);
    column->addWidget(StatusBar);
    setCentralWidget(central);

    // Needs the finished layout, and comes before HideLists because it puts every control back as
    // it found it; HideLists then makes the starting state with no frame up.
    OpenWithRoomFor(*this, {{ListFrame, SettingsList[1]}, {ListFrame, SettingsList[2]}});
    HideLists();
}

void SettingsManager::Form_Load() { SettingsStatus(); }

void SettingsManager::SettingsStatus() {
    StatusBar->clear();
    StatusBar->setText(ToQString(TrimBlanks(suite_.MachineDescription) + " "));
}

void SettingsManager::HideLists() {
    ListFrame->setTitle("Settings");
    ListFrame->hide();
    // Element 0 of the array is never created and stays null, so loops over the lists start at 1.
    for (int i = 1; i <= 2; ++i) {
        SettingsList[static_cast<std::size_t>(i)]->hide();
        SettingsList[static_cast<std::size_t>(i)]->clear();
    }
}

void SettingsManager::EnableMenu() {
    // A QMenu is switched through its menuAction, its entry in the menu bar; the other three are
    // plain actions there.
    for (QAction* a : {FileMenu->menuAction(), AddSettings, EditSettings, DeleteSettings}) a->setEnabled(true);
}

void SettingsManager::DisableMenu() {
    for (QAction* a : {FileMenu->menuAction(), AddSettings, EditSettings, DeleteSettings}) a->setEnabled(false);
}

// Goes through closeEvent, so the menu entry and the close box end the same way.
void SettingsManager::Exit_Click() { close(); }

// The window closes whatever RemoveRequestOf returns, and Unloaded is emitted last, when the
// request has been dealt with.
void SettingsManager::closeEvent(QCloseEvent* event) {
    // The request this program was started for; one that another program has written since stays.
    (void)RemoveRequestOf(suite_, state_.Requester);
    event->accept();
    emit Unloaded();
}

// exec returns only when the editor is closed, so the EnableMenu that callers run afterwards waits
// for it. Form_Load has to come before exec for the same reason.
void SettingsManager::ShowEditor() {
    ToolSettings editor(suite_, state_, ui_, ToolSettingsLayoutOf(suite_.Variant), this);
    editor.Form_Load();
    editor.exec();
}

void SettingsManager::AddSettings_Click() {
    DisableMenu();
    // Set before ShowEditor, which hands state_ to the editor; the empty name and index 0 keep an
    // earlier edit's choice from being carried into the new set.
    state_.SettingsMode = kAddSettings;
    state_.CurrentSettingsName.clear();
    state_.CurrentSettingsIndex = 0;
    ShowEditor();
    EnableMenu();
}

void SettingsManager::ShowList(const ManagerListMode& mode) {
    state_.SettingsMode = mode.Mode;
    DisableMenu();
    QListWidget* list = SettingsList[mode.List];
    // The namespace is spelled out because inside this class SettingsList means the member array,
    // not the type.
    const tarnivex::SettingsList fill =
        FillSettingsList(suite_, suite_.MachineStem, 0, false, mode.IncludeDefault, mode.SelectionMode, true);
    list->clear();
    for (const auto& e : fill.Entries) {
        auto* item = new QListWidgetItem(ToQString(e.Text), list);
        // The entry's number travels with its row, so SettingsOk_Click reads it back from the item
        // and needs no second lookup.
        item->setData(Qt::UserRole, static_cast<int>(e.ItemData));
    }
    // Starts from no current row and no selection; a negative fill.Selected leaves it so, and Ok
    // then asks for a choice.
    list->setCurrentRow(-1);
    list->clearSelection();
    if (fill.Selected >= 0) list->setCurrentRow(fill.Selected);
    // Picks the other list: 3 - 1 is 2 and 3 - 2 is 1. Both share the frame, so the one not in use
    // has to be hidden.
    SettingsList[3 - mode.List]->hide();
    list->show();
    ListFrame->setTitle(mode.Caption);
    ListFrame->show();
    list->setFocus();
}

void SettingsManager::EditSettings_Click() {
    ShowList(kEditSettingsList);
}

void SettingsManager::DeleteSettings_Click() {
    ShowList(kDeleteSettingsList);
}

void SettingsManager::SettingsList_DblClick() { SettingsOk_Click(); }

void SettingsManager::SettingsCncl_Click() {
    HideLists();
    EnableMenu();
}

void SettingsManager::SettingsOk_Click() {
    switch (state_.SettingsMode) {
        case kEditSettings: {
            QListWidget* list = SettingsList[1];
            // The selection counts here, not the current row, since a list can have a current row
            // that is not selected.
            const auto chosen = list->selectedItems();
            if (chosen.isEmpty()) {
                // The frame stays up and the menu stays disabled, so the user can still choose a
                // set or cancel.
                Tell(ui_, kNoSettingsSelected, true);
                list->setFocus();
                return;
            }
            // Number and name are copied before HideLists, which clears the list and deletes the
            // items that `chosen` points to.
            state_.CurrentSettingsIndex = chosen.front()->data(Qt::UserRole).toInt();
            state_.CurrentSettingsName = FromQString(chosen.front()->text());
            HideLists();
            ShowEditor();
            EnableMenu();
            return;
        }
        case kDeleteSettings: {
            QListWidget* list = SettingsList[2];
            std::vector<SettingsListEntry> chosen;
            // Walks the rows from the top, so the sets are collected in list order and the first
            // is the topmost selected one.
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->isSelected())
                    chosen.push_back({FromQString(list->item(i)->text()), list->item(i)->data(Qt::UserRole).toInt()});
            if (chosen.empty()) {
                Tell(ui_, kNoSettingsSelected, true);
                list->setFocus();
                return;
            }
            // One set: the question names the chosen one, never another entry the cursor rests on.
            ConfirmDeleteSettings(suite_, ui_, chosen, chosen.front().Text);
            // The frame closes and the menu returns whatever the outcome of the question.
            HideLists();
            EnableMenu();
            return;
        }
        default: EnableMenu(); return;
    }
}

void SettingsManager::keyPressEvent(QKeyEvent* event) {
    // While the frame is up its Ok is the default button and its Cancel the cancel button.
    if (ListFrame->isVisible()) {
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
        // tested.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            SettingsOk_Click();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            SettingsCncl_Click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace tarnivex
