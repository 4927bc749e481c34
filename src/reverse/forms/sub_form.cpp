/*
 * Lets the user pick files from the subroutine directory for the action held in state_.SubMode,
 * with a new name where that action needs one. The mode's row decides which list shows, whether
 * the name box appears and how tall the window is. Form_Load sets up the list and the layout, and
 * SubOk_Click gathers the choice, has it checked and runs it. Ok, Cancel and closing the window
 * all leave through done, which resets the mode.
 */
#include "reverse/forms/sub_form.h"

#include <vector>

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "common/forms/dialog_support.h"
#include "common/forms/file_list_box.h"
#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/key_filters.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "reverse/sub_routines.h"

namespace tarnivex::reverse {

// SubMode must be set before construction, because the position of the buttons is fixed here from
// the mode's row.
SubForm::SubForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), state_(state), scale_(TwipScale::Of(this)) {
    setObjectName("SubForm");
    setModal(true);
    // The name box, where the mode has one, between the list and the buttons.
    const SubModeRow* mode = Mode();
    // With a name box the buttons start at 4600, below the box, which ends at 3870 + 650 = 4520.
    // Without one they move up to 3870, into the place of the hidden box.
    buttons_ = mode != nullptr && mode->NewName ? 4600 : 3870;
    rows_.Add(SubFrame, this, nullptr, {60, -30, 4575, buttons_ + 800});
    rows_.Add(ListFrame, SubFrame, nullptr, {90, 150, 4395, 3705});
    rows_.Add(ListLabel, ListFrame, nullptr, {90, 0, 4215, 240});
    // Both lists share one rectangle: list 1 takes a single file, list 2 several. Form_Load shows
    // the one that suits the mode.
    for (int i : {1, 2}) {
        rows_.Add(SubList[i], ListFrame, nullptr, {90, 240, 4215, 3375})
            .On(&QListWidget::itemSelectionChanged, [this, i] { SubList_Click(i); })
            .On(&QListWidget::itemDoubleClicked, [this, i](QListWidgetItem*) { SubList_DblClick(i); })
            ->hide();
    }
    SubList[1]->setSelectionMode(QAbstractItemView::SingleSelection);
    SubList[2]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rows_.Add(BoxFrame, SubFrame, nullptr, {90, 3870, 4395, 650});
    rows_.Add(BoxLabel, BoxFrame, "As", {90, 0, 4215, 240});
    rows_.Add(SubBox, BoxFrame, nullptr, {90, 240, 4215, 360});
    // What is typed stays: Ok refuses a name with the rule it breaks.
    new KeyFilter(SubBox, ui_, kCheckedNameKeys);
    SubBox->installEventFilter(this);
    rows_.Add(ButtonFrame, SubFrame, nullptr, {90, buttons_, 4395, 730});
    rows_.Add(SubOk, ButtonFrame, "Ok", {1530, 200, 1335, 420}).On(&QPushButton::clicked, &SubForm::SubOk_Click)
        ->setDefault(true);
    rows_.Add(SubCncl, ButtonFrame, "Cancel", {2970, 200, 1335, 420}).On(&QPushButton::clicked, &SubForm::SubCncl_Click)
        ->setAutoDefault(false);
    SubFrame->hide();
    ListFrame->hide();
    BoxFrame->hide();
}

const SubModeRow* SubForm::Mode() const { return SubModeOf(state_.SubMode); }

FileListBox* SubForm::ShownList() const {
    const SubModeRow* mode = Mode();
    return mode != nullptr && mode->Several ? SubList[2] : SubList[1];
}

void SubForm::Form_Load() {
    BusyGuard busy(state_.FormLoading);
    if (const SubModeRow* mode = Mode()) {
        setWindowTitle(mode->Caption);
        ListLabel->setText(mode->Caption);
        ListFrame->show();
        FileListBox* list = ShownList();
        list->show();
        list->SetPath(suite_.RevSubsDirectory);
        list->SetPattern("*.*");
        list->clearSelection();
        if (mode->NewName) BoxFrame->show();
    }
    rows_.Place(scale_);
    SizeWindow(this, scale_, 4800, buttons_ + 1265);
}

void SubForm::Form_GotFocus() {
    SubFrame->setVisible(true);
    if (Mode() != nullptr) ShownList()->setFocus();
}

// Resets SubMode before refreshing the lists, so a selection change during the refresh no longer
// finds the old mode.
void SubForm::Form_Unload() {
    unloaded_ = true;
    state_.SubMode = kNoSubAction;
    BusyGuard busy(state_.FormLoading);
    for (int i : {1, 2}) SubList[i]->Refresh();
}

// Offers the picked file's name as a start for the new one. Losing the selection leaves the typed
// text alone.
void SubForm::SubList_Click(int index) {
    const SubModeRow* mode = Mode();
    if (index != 1 || mode == nullptr || !mode->NewName) return;
    const std::string name = SelectedName();
    if (!name.empty()) SubBox->setText(ToQString(name));
}

void SubForm::SubList_DblClick(int) {
    const SubModeRow* mode = Mode();
    if (mode == nullptr) return;
    if (mode->NewName) SubBox->setFocus();
    else SubOk_Click();
}

void SubForm::SubBox_GotFocus() {
    if (!SubBox->text().isEmpty()) QTimer::singleShot(0, SubBox, [this] { SubBox->selectAll(); });
}

// The current item can be unselected, so both are tested; an empty answer means that no file is
// chosen.
std::string SubForm::SelectedName() const {
    const QListWidgetItem* item = SubList[1]->currentItem();
    return item != nullptr && item->isSelected() ? TrimBlanks(FromQString(item->text())) : std::string();
}

void SubForm::SubOk_Click() {
    const SubModeRow* mode = Mode();
    if (mode == nullptr) {
        done(QDialog::Rejected);
        return;
    }
    SubChoice choice;
    choice.Mode = mode->Mode;
    // Several names are gathered in list order, not in the order they were clicked. A single
    // choice adds at most one name, and CheckSubChoice judges an empty list.
    if (mode->Several) {
        for (int i = 0; i < SubList[2]->count(); ++i)
            if (SubList[2]->item(i)->isSelected()) choice.Names.push_back(FromQString(SubList[2]->item(i)->text()));
    } else if (const std::string name = SelectedName(); !name.empty()) {
        choice.Names.push_back(name);
    }
    choice.NewName = TrimBlanks(FromQString(SubBox->text()));
    if (const auto refused = CheckSubChoice(choice)) {
        Tell(ui_, refused->Message, true);
        if (refused->Focus == SubField::NameBox) SubBox->setFocus();
        else ShownList()->setFocus();
        return;
    }
    RunSubChoice(suite_, ui_, choice);
    done(QDialog::Accepted);
}

// The callback holds the Ui object and not this dialog, so the Ui must outlive the opener being
// watched.
void SubForm::EditSubRoutine(const std::string& path) {
    // An opener that fails late is still told, after the dialog has gone.
    OpenSubRoutineInEditor(ui_, suite_.ProgramDirectory, path,
                           [&ui = ui_](LateOpener opener) { KeepWatching(ui, std::move(opener)); });
}

void SubForm::SubCncl_Click() { done(QDialog::Rejected); }

void SubForm::reject() { SubCncl_Click(); }

// The way out for every button and for closing. unloaded_ keeps Form_Unload from running twice if
// done is called again.
void SubForm::done(int result) {
    if (!unloaded_) Form_Unload();
    QDialog::done(result);
}

void SubForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool SubForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SubBox && event->type() == QEvent::FocusIn) SubBox_GotFocus();
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
