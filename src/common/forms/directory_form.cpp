#include "common/forms/directory_form.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/job_directories.h"
#include "common/files/program_files.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

DirectoryForm::DirectoryForm(Suite& suite, Ui& ui, int directoryMode, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), mode_(directoryMode), scale_(TwipScale::Of(this)) {
    DirectoryFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(DirectoryFrame);
    ListLabel = new QLabel(ListFrame);
    DirectoryList = new QListWidget(ListFrame);
    BoxFrame = new QGroupBox(DirectoryFrame);
    BoxLabel = new QLabel(BoxFrame);
    DirectoryBox = new QLineEdit(BoxFrame);
    ButtonFrame = new QGroupBox(DirectoryFrame);
    DirectoryOk = new QPushButton(ButtonFrame);
    DirectoryCncl = new QPushButton(ButtonFrame);
    new KeyFilter(DirectoryBox, ui_, -32);
    DirectoryBox->installEventFilter(this);
    connect(DirectoryList, &QListWidget::itemSelectionChanged, this, &DirectoryForm::DirectoryList_Click);
    connect(DirectoryList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { DirectoryList_DblClick(); });
    connect(DirectoryOk, &QPushButton::clicked, this, &DirectoryForm::DirectoryOk_Click);
    connect(DirectoryCncl, &QPushButton::clicked, this, &DirectoryForm::DirectoryCncl_Click);
}

void DirectoryForm::Form_Load() {
    DirectoryOk->setDefault(true);
    struct Layout {
        const char* caption;
        const char* listLabel;  // nullptr: no list
        const char* boxLabel;   // nullptr: no box
        int top, height;
    };
    static const Layout layouts[] = {
        {"Change Directory", "Select Directory", nullptr, 1600, 5135},
        {"Create New Directory", nullptr, "Directory Name", 2000, 2145},
        {"Rename Directory", "Rename Directory", "As", 1400, 5865},
        {"Delete Directory", "Delete Directory", nullptr, 1600, 5135},
    };
    ListFrame->hide();
    BoxFrame->hide();
    if (mode_ < 1 || mode_ > 4) return;
    const Layout& l = layouts[mode_ - 1];
    setWindowTitle(l.caption);
    PlaceWindow(this, scale_, 4200, l.top, 4800, l.height);
    // The list, then the box, then the buttons, each frame below the one shown before it.
    const int listTop = 150;
    const int boxTop = l.listLabel ? listTop + 3720 : listTop;
    const int buttonTop = l.boxLabel ? boxTop + 730 : boxTop;
    PlaceControls(scale_, {
                              {DirectoryFrame, nullptr, 60, -30, 4575, buttonTop + 800},
                              {ListFrame, nullptr, 90, listTop, 4395, 3705},
                              {ListLabel, l.listLabel, 90, 0, 4215, 240},
                              {DirectoryList, nullptr, 90, 240, 4215, 3375},
                              {BoxFrame, nullptr, 90, boxTop, 4395, 700},
                              {BoxLabel, l.boxLabel, 90, 0, 4215, 240},
                              {DirectoryBox, nullptr, 90, 240, 4215, 330},
                              {ButtonFrame, nullptr, 90, buttonTop, 4395, 730},
                              {DirectoryOk, "Ok", 1530, 200, 1335, 420},
                              {DirectoryCncl, "Cancel", 2970, 200, 1335, 420},
                          });
    ListFrame->setVisible(l.listLabel != nullptr);
    BoxFrame->setVisible(l.boxLabel != nullptr);

    if (l.listLabel) {
        const bool change = mode_ == 1;
        ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, change,
                                                       false, change ? 1 : 0));
        if (!change) DirectoryList->setCurrentRow(-1);
    }
}

void DirectoryForm::Form_GotFocus() {
    DirectoryFrame->setVisible(true);
    if (mode_ == 2) DirectoryBox->setFocus();
    else DirectoryList->setFocus();
}

void DirectoryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

bool DirectoryForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DirectoryBox && event->type() == QEvent::FocusIn) DirectoryBox_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void DirectoryForm::DirectoryBox_GotFocus() {
    if (!DirectoryBox->text().isEmpty()) DirectoryBox->selectAll();
}

void DirectoryForm::Form_Unload() {
    mode_ = 0;
    DirectoryList->clear();
    DirectoryBox->clear();
}

std::string DirectoryForm::SelectedName() const {
    const QListWidgetItem* item = DirectoryList->currentItem();
    if (item == nullptr || !item->isSelected()) return {};
    return TrimBlanks(FromQString(item->text()));
}

void DirectoryForm::DirectoryList_Click() {
    if (mode_ != 3) return;
    const std::string name = SelectedName();
    if (!name.empty()) DirectoryBox->setText(ToQString(name));
}

void DirectoryForm::DirectoryList_DblClick() {
    if (mode_ == 1 || mode_ == 4) DirectoryOk_Click();
    else if (mode_ == 3) DirectoryBox->setFocus();
}

void DirectoryForm::DirectoryOk_Click() {
    DirectoryChoice choice;
    choice.Mode = mode_;
    choice.Selected = SelectedName();
    choice.Typed = TrimBlanks(FromQString(DirectoryBox->text()));
    if (const auto refused = CheckDirectoryChoice(suite_, choice)) {
        Tell(ui_, refused->Message, true);
        Focus(refused->Focus);
        return;
    }
    if (const auto stay = RunDirectoryChoice(suite_, ui_, choice)) {
        Focus(*stay);
        return;
    }
    Close();
}

void DirectoryForm::Focus(DirectoryField field) {
    if (field == DirectoryField::Box) DirectoryBox->setFocus();
    else DirectoryList->setFocus();
}

void DirectoryForm::Close() {
    Form_Unload();
    done(QDialog::Accepted);
}

void DirectoryForm::DirectoryCncl_Click() {
    Form_Unload();
    done(QDialog::Rejected);
}

void DirectoryForm::reject() { DirectoryCncl_Click(); }

}  // namespace tarnivex
