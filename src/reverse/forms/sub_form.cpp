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
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "reverse/sub_routines.h"

namespace tarnivex::reverse {

namespace {

bool KnownMode(std::int16_t mode) { return mode >= 1 && mode <= 4; }

}  // namespace

SubForm::SubForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), state_(state), scale_(TwipScale::Of(this)) {
    setObjectName("SubForm");
    setModal(true);
    SubFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(SubFrame);
    ListLabel = new QLabel(ListFrame);
    for (int i : {1, 2}) {
        SubList[i] = new FileListBox(ListFrame);
        SubList[i]->hide();
        connect(SubList[i], &QListWidget::itemSelectionChanged, this, [this, i] { SubList_Click(i); });
        connect(SubList[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem*) { SubList_DblClick(i); });
    }
    SubList[1]->setSelectionMode(QAbstractItemView::SingleSelection);
    SubList[2]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BoxFrame = new QGroupBox(SubFrame);
    BoxLabel = new QLabel(BoxFrame);
    SubBox = new QLineEdit(BoxFrame);
    new KeyFilter(SubBox, ui_, -321);
    SubBox->installEventFilter(this);
    ButtonFrame = new QGroupBox(SubFrame);
    SubOk = new QPushButton(ButtonFrame);
    SubCncl = new QPushButton(ButtonFrame);
    SubOk->setDefault(true);
    SubCncl->setAutoDefault(false);
    SubFrame->hide();
    ListFrame->hide();
    BoxFrame->hide();

    connect(SubOk, &QPushButton::clicked, this, &SubForm::SubOk_Click);
    connect(SubCncl, &QPushButton::clicked, this, &SubForm::SubCncl_Click);
}

FileListBox* SubForm::ShownList() const { return state_.SubMode == 1 ? SubList[2] : SubList[1]; }

void SubForm::Form_Load() {
    BusyGuard busy(state_.FormLoading);
    const std::int16_t mode = state_.SubMode;
    int buttons = 3870;
    if (KnownMode(mode)) {
        static const char* const captions[] = {"Delete Sub-Routine(s)", "Rename Sub-Routine", "Copy Sub-Routine",
                                               "Edit Sub-Routine"};
        setWindowTitle(captions[mode - 1]);
        ListLabel->setText(captions[mode - 1]);
        ListFrame->show();
        FileListBox* list = ShownList();
        list->show();
        list->SetPath(suite_.RevSubsDirectory);
        list->SetPattern("*.*");
        list->clearSelection();
        if (mode == 2 || mode == 3) {
            BoxFrame->show();
            buttons = 4600;
        }
    }
    // The name box, where the mode has one, between the list and the buttons.
    PlaceControls(scale_, {
                              {SubFrame, nullptr, 60, -30, 4575, buttons + 800},
                              {ListFrame, nullptr, 90, 150, 4395, 3705},
                              {ListLabel, nullptr, 90, 0, 4215, 240},
                              {SubList[1], nullptr, 90, 240, 4215, 3375},
                              {SubList[2], nullptr, 90, 240, 4215, 3375},
                              {BoxFrame, nullptr, 90, 3870, 4395, 650},
                              {BoxLabel, "As", 90, 0, 4215, 240},
                              {SubBox, nullptr, 90, 240, 4215, 360},
                              {ButtonFrame, nullptr, 90, buttons, 4395, 730},
                              {SubOk, "Ok", 1530, 200, 1335, 420},
                              {SubCncl, "Cancel", 2970, 200, 1335, 420},
                          });
    SizeWindow(this, scale_, 4800, buttons + 1265);
}

void SubForm::Form_GotFocus() {
    SubFrame->setVisible(true);
    if (KnownMode(state_.SubMode)) ShownList()->setFocus();
}

void SubForm::Form_Unload() {
    unloaded_ = true;
    state_.SubMode = 0;
    BusyGuard busy(state_.FormLoading);
    for (int i : {1, 2}) SubList[i]->Refresh();
}

void SubForm::SubList_Click(int index) {
    const std::int16_t mode = state_.SubMode;
    if (index != 1 || (mode != 2 && mode != 3)) return;
    const std::string name = SelectedName();
    if (!name.empty()) SubBox->setText(ToQString(name));
}

void SubForm::SubList_DblClick(int) {
    const std::int16_t mode = state_.SubMode;
    if (mode == 1 || mode == 4) SubOk_Click();
    else if (mode == 2 || mode == 3) SubBox->setFocus();
}

void SubForm::SubBox_GotFocus() {
    if (!SubBox->text().isEmpty()) QTimer::singleShot(0, SubBox, [this] { SubBox->selectAll(); });
}

std::string SubForm::SelectedName() const {
    const QListWidgetItem* item = SubList[1]->currentItem();
    return item != nullptr && item->isSelected() ? TrimBlanks(FromQString(item->text())) : std::string();
}

void SubForm::SubOk_Click() {
    const std::int16_t mode = state_.SubMode;
    if (!KnownMode(mode)) {
        done(QDialog::Rejected);
        return;
    }
    SubChoice choice;
    choice.Mode = mode;
    if (mode == 1) {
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

void SubForm::EditSubRoutine(const std::string& path) { OpenSubRoutineInEditor(ui_, suite_.ProgramDirectory, path); }

void SubForm::SubCncl_Click() { done(QDialog::Rejected); }

void SubForm::reject() { SubCncl_Click(); }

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
