/*
 * Runs one edit action on programs picked from a list or on a name typed into a box; the action's
 * row decides which. Form_Load reveals the frames the row needs and must run before the dialog is
 * shown. A new directory, whether from the directory list, the search or the last program, goes
 * through MakeCurrent, and the list fillers read the current one from suite_. Ok gathers the input
 * into an EditChoice, has it checked, runs it and closes. DialogBusy, a flag shared with the
 * caller, keeps a list being filled from passing for a user's click.
 */
#include "common/forms/edit_form.h"

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/key_filters.h"
#include "common/last_file.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/editor_launch.h"
#include "common/files/text_tools.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

EditForm::EditForm(Suite& suite, Ui& ui, EditAction action, std::int16_t& dialogBusy, std::function<void()> showStatus,
                   QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), row_(&RowOf(action)), DialogBusy(dialogBusy),
      showStatus_(std::move(showStatus)) {
    rows_.Add(EditFrame, new QVBoxLayout(this), nullptr);
    auto* layout = new QVBoxLayout(EditFrame);

    rows_.Add(ListFrame, layout, nullptr);
    auto* listLayout = new QVBoxLayout(ListFrame);
    rows_.Add(ListLabel, listLayout, nullptr);
    for (int i : {1, 2}) {
        rows_.Add(EditList[i], listLayout, nullptr)
            .On(&QListWidget::itemDoubleClicked, [this, i](QListWidgetItem*) { EditList_DblClick(i); });
    }
    // List 2 serves the actions on several programs and list 1 those on a single one; ModeList
    // picks between them.
    EditList[2]->setSelectionMode(QAbstractItemView::MultiSelection);

    rows_.Add(DirectoryFrame, layout, nullptr);
    auto* directoryLayout = new QVBoxLayout(DirectoryFrame);
    rows_.Add(DirectoryLabel, directoryLayout, "Directory");
    rows_.Add(DirectoryList, directoryLayout, nullptr)
        .On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(); });

    rows_.Add(BoxFrame, layout, nullptr);
    auto* boxLayout = new QVBoxLayout(BoxFrame);
    rows_.Add(BoxLabel, boxLayout, "Program Name");
    rows_.Add(EditBox, boxLayout, nullptr);
    new KeyFilter(EditBox, ui_, kCheckedNameKeys);
    // Installed after the KeyFilter, so Qt asks the form first; the form only selects the text on
    // focus and lets the keys go on to the KeyFilter.
    EditBox->installEventFilter(this);

    rows_.Add(RenumFrame, layout, nullptr);
    auto* renumLayout = new QHBoxLayout(RenumFrame);
    static const char* const renumCaptions[] = {nullptr, "Start No.", "Increment"};
    for (int i : {1, 2}) {
        rows_.Add(RenumLabel[i], renumLayout, renumCaptions[i]);
        rows_.Add(RenumBox[i], renumLayout, nullptr);
        new KeyFilter(RenumBox[i], ui_, -1);
        RenumBox[i]->installEventFilter(this);
    }

    rows_.Add(ButtonFrame, layout, nullptr);
    auto* buttons = new QHBoxLayout(ButtonFrame);
    rows_.Add(Search, buttons, "Search").On(&QPushButton::clicked, &EditForm::Search_Click);
    rows_.Add(EditOk, buttons, "Ok").On(&QPushButton::clicked, &EditForm::EditOk_Click);
    rows_.Add(EditCncl, buttons, "Cancel").On(&QPushButton::clicked, &EditForm::EditCncl_Click);
    EditOk->setDefault(true);
}

// Once unloaded the form counts as having no list, so ModeList gives nullptr and the methods that
// test it do nothing.
EditSelection EditForm::Lists() const { return row_ == nullptr ? EditSelection::None : row_->List; }

QListWidget* EditForm::ModeList() const {
    switch (Lists()) {
        case EditSelection::One: return EditList[1];
        case EditSelection::Several: return EditList[2];
        case EditSelection::None: break;
    }
    return nullptr;
}

void EditForm::Form_Load() {
    // Filling DirectoryList changes its index, which would run DirectoryList_Click in the middle
    // of loading. The guards in FillList and FillDirectories nest inside this one: each puts back
    // the value it found, so the flag stays at -1 until this guard ends.
    BusyGuard busy(DialogBusy);
    for (QWidget* w : std::initializer_list<QWidget*>{ListFrame, DirectoryFrame, BoxFrame, RenumFrame, Search,
                                                       EditList[1], EditList[2]})
        w->hide();
    // Comes before any fill, because FillList and FillDirectories list from the current job
    // directory and its drive may not be ready.
    if (HasColon(suite_.JobDirectoryName) && !DriveReady(suite_, suite_.JobDirectoryName)) MakeCurrent("");
    if (row_ == nullptr) return;

    const QString caption = ToQString(EditCaption(suite_, row_->Action));
    setWindowTitle(caption);
    // An action without a list needs the name box alone, so no directory is read and the last
    // program is not looked up.
    if (row_->List == EditSelection::None) {
        BoxLabel->setText("Program Name");
        BoxFrame->show();
        return;
    }
    ListLabel->setText(caption);
    ListFrame->show();
    ModeList()->show();
    DirectoryFrame->show();
    Search->show();
    if (row_->Action == EditAction::Renumber) {
        // Proposed values that the user can overtype: start 10 with increment 2 stands for blocks
        // 10, 12, 14.
        RenumBox[1]->setText("10");
        RenumBox[2]->setText("2");
        RenumFrame->show();
    }

    std::string directory, name;
    if (ReadLastFile(suite_, directory, name, kLastProgram)) {
        // The last program's directory has to be current before FillList runs, since the list is
        // read from there and the program's name is to be selected in it.
        if (directory != suite_.JobDirectoryName) MakeCurrent(directory);
        if (showStatus_) showStatus_();
        FillList(name);
    } else {
        FillList("");
    }
    // Comes after the switch to the last program's directory, so that the directory list is filled
    // for the one now current.
    FillDirectories();
}

void EditForm::Form_GotFocus() {
    EditFrame->setVisible(true);
    if (row_ != nullptr && row_->List == EditSelection::None) EditBox->setFocus();
    else if (ModeList()) ModeList()->setFocus();
}

void EditForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool EditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Typing replaces the whole value.
        for (QLineEdit* box : {EditBox, RenumBox[1], RenumBox[2]})
            if (watched == box) box->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

void EditForm::Form_Unload() {
    // From here on EditOk_Click returns at once and ModeList gives nullptr, so a late signal
    // starts no action.
    row_ = nullptr;
    BusyGuard busy(DialogBusy);
    EditList[1]->clear();
    EditList[2]->clear();
    EditBox->clear();
}

void EditForm::MakeCurrent(const std::string& directoryName) {
    // A failed save is only reported and the caller carries on, so the code after a call goes by
    // suite_.JobDirectoryName and not by the name it asked for.
    if (Status saved = SaveSystemConfig(suite_, directoryName); !saved) ReportStartupFailure(ui_, saved);
}

void EditForm::FillList(const std::string& selected) {
    QListWidget* list = ModeList();
    // A list also means that row_ is set, which the lines below rely on.
    if (!list) return;
    BusyGuard busy(DialogBusy);
    // Set-up sheets and reports by their extension; programs with their drawings.
    const int kind = row_->Views ? 0 : 2;
    const std::string pattern = row_->Views ? "*" + std::string(row_->Extension) : std::string();
    ApplyListFill(list, FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, selected,
                                     selected.empty() ? 0 : 2, kind, pattern));
}

void EditForm::FillDirectories() {
    BusyGuard busy(DialogBusy);
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, true, true, 2));
}

void EditForm::DirectoryList_Click() {
    // Goes on only for a user's choice: the flag is set while the lists are filled, and the index
    // is -1 when the combo box has no current entry.
    if (DialogBusy != 0 || DirectoryList->currentIndex() < 0) return;
    std::string name = TrimBlanks(FromQString(DirectoryList->currentText()));
    if (HasColon(name) && !DriveReady(suite_, name)) {
        Tell(ui_, "Disc Not Ready !", true);
        // Asked a second time after the message, so a drive that has become ready meanwhile is
        // accepted; otherwise the current directory stays.
        if (!DriveReady(suite_, name)) name = suite_.JobDirectoryName;
    }
    MakeCurrent(name);
    if (TrimBlanks(FromQString(DirectoryList->currentText())) != suite_.JobDirectoryName) {
        // The name was refused: the list shows the directory that is current now.
        BusyGuard busy(DialogBusy);
        for (int i = 0; i < DirectoryList->count(); ++i) {
            const std::string item = TrimBlanks(FromQString(DirectoryList->itemText(i)));
            if (EqualsIgnoreCase(item, "EXSUBS") || item == "." || item == "..") continue;
            if (item == suite_.JobDirectoryName) {
                DirectoryList->setCurrentIndex(i);
                break;
            }
        }
    }
    // The new directory's programs are listed with none asked for by name.
    FillList("");
    if (showStatus_) showStatus_();
    if (ModeList()) ModeList()->setFocus();
}

void EditForm::Search_Click() {
    SearchForm search(suite_, ui_, kSearchPrograms, std::string(), DialogBusy, this);
    search.Form_Load();
    search.exec();
    const SearchResult result = search.Result;
    QListWidget* list = ModeList();
    // Without a hit the directory, the list and its selection stay as they were.
    if (result.Found == 0 || !list) {
        if (list) list->setFocus();
        return;
    }
    // The directory is switched before FillList, which could not find the program in the old one.
    if (result.Directory != suite_.JobDirectoryName) {
        MakeCurrent(result.Directory);
        FillDirectories();
        if (showStatus_) showStatus_();
    }
    FillList(result.Name);
    if (Lists() == EditSelection::One) {
        // Runs the action on the program found without a further Ok. The test matters: with
        // nothing selected, EditOk_Click would take the last program instead of the one searched
        // for.
        if (!list->selectedItems().isEmpty()) EditOk_Click();
        return;
    }
    // In a multiple selection the current entry need not be selected, so it is selected here; the
    // dialog stays open for more programs to be added.
    if (list->currentItem()) list->currentItem()->setSelected(true);
    list->setFocus();
}

std::vector<std::string> EditForm::SelectedNames() const {
    std::vector<std::string> names;
    QListWidget* list = ModeList();
    if (!list) return names;
    // Names come in the order of the list, not in the order they were clicked.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) names.push_back(TrimBlanks(FromQString(list->item(i)->text())));
    return names;
}

void EditForm::EditOk_Click() {
    if (row_ == nullptr) return;
    EditChoice choice;
    choice.Action = row_->Action;
    choice.Names = SelectedNames();
    choice.NewName = TrimBlanks(FromQString(EditBox->text()));
    choice.Start = FromQString(RenumBox[1]->text());
    choice.Increment = FromQString(RenumBox[2]->text());
    if (row_->List == EditSelection::One) {
        // Nothing chosen: the last program, in its job directory, which becomes the current one.
        if (!choice.Names.empty()) choice.Names.resize(1);
        std::string directory, last;
        // An empty first name counts as nothing chosen. When there is no last program either, the
        // names stay as they are and CheckEditChoice judges them.
        if ((choice.Names.empty() || choice.Names.front().empty()) &&
            ReadLastFile(suite_, directory, last, kLastProgram)) {
            if (directory != suite_.JobDirectoryName) MakeCurrent(directory);
            if (showStatus_) showStatus_();
            choice.Names = {last};
        }
    }
    // A refusal leaves the form loaded, so the user can correct the input at the field that gets
    // the focus.
    if (const auto refused = CheckEditChoice(suite_, choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    // The callback captures the Ui and not the form, because the watch it starts can outlive this
    // dialog; the Ui must outlive the watch.
    Ui& ui = ui_;
    RunEditChoice(suite_, ui_, choice, [&ui](LateOpener opener) { KeepWatching(ui, std::move(opener)); });
    Close(QDialog::Accepted);
}

void EditForm::Focus(EditField field) {
    switch (field) {
        case EditField::List: ModeList()->setFocus(); break;
        case EditField::NameBox: EditBox->setFocus(); break;
        case EditField::StartBox: RenumBox[1]->setFocus(); break;
    }
}

void EditForm::EditList_DblClick(int index) {
    if (row_ != nullptr && row_->Action == EditAction::Renumber) {
        // The numbering is still to be given.
        if (index == 2) RenumBox[1]->setFocus();
        return;
    }
    // The double click stands for Ok and goes through the same checks.
    if (Lists() != EditSelection::None) EditOk_Click();
}

void EditForm::Close(int result) {
    // Unloading comes before done(), so the form has already dropped its action and names when
    // exec() returns.
    Form_Unload();
    done(result);
}

void EditForm::EditCncl_Click() { Close(QDialog::Rejected); }

// Qt sends Escape and the window's close button here, so they unload the form as well. Close uses
// done(), since reject() would lead back here.
void EditForm::reject() { EditCncl_Click(); }

}  // namespace tarnivex
