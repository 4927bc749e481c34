#include "frontend/forms/restore_form.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/restore_drawing.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

RestoreForm::RestoreForm(Suite& suite, Ui& ui, std::int16_t& dialogBusy, std::function<void()> showStatus,
                         QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), DialogBusy(dialogBusy), showStatus_(std::move(showStatus)),
      scale_(TwipScale::Of(this)) {
    setWindowTitle("Restore Drawing");
    RestoreLabel[0] = new QLabel(this);
    RestoreLabel[1] = new QLabel(this);
    NameCombo = new QComboBox(this);
    NameCombo->setEditable(true);
    NameCombo->setInsertPolicy(QComboBox::NoInsert);
    DirectoryList = new QComboBox(this);
    RestoreOk = new QPushButton(this);
    RestoreCncl = new QPushButton(this);
    new KeyFilter(NameCombo->lineEdit(), ui_, -32);
    NameCombo->lineEdit()->installEventFilter(this);

    SizeWindow(this, scale_, 5400, 2200);
    PlaceControls(scale_, {
                              {RestoreLabel[0], "As", 120, 240, 1200, 300},
                              {NameCombo, nullptr, 1320, 200, 3900, 360},
                              {RestoreLabel[1], "In Directory", 120, 760, 1200, 300},
                              {DirectoryList, nullptr, 1320, 720, 3900, 360},
                              {RestoreOk, "Ok", 2400, 1400, 1335, 420},
                              {RestoreCncl, "Cancel", 3885, 1400, 1335, 420},
                          });
    RestoreOk->setDefault(true);

    connect(DirectoryList, &QComboBox::currentIndexChanged, this, [this](int) { DirectoryList_Click(); });
    connect(RestoreOk, &QPushButton::clicked, this, &RestoreForm::RestoreOk_Click);
    connect(RestoreCncl, &QPushButton::clicked, this, &RestoreForm::RestoreCncl_Click);
}

void RestoreForm::FillNames(const std::string& directory) {
    BusyGuard busy(DialogBusy);
    ApplyListFill(NameCombo, FillFileList(suite_, suite_.MachineStem, directory, "", 0, 1, ""));
    NameCombo->setCurrentIndex(-1);
}

void RestoreForm::Form_Load() {
    BusyGuard busy(DialogBusy);
    FillNames(suite_.JobDirectoryName);
    NameCombo->setEditText(QString());
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
}

bool RestoreForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NameCombo->lineEdit() && event->type() == QEvent::FocusIn) NameCombo_GotFocus();
    return QDialog::eventFilter(watched, event);
}

void RestoreForm::NameCombo_GotFocus() {
    if (!NameCombo->currentText().isEmpty()) NameCombo->lineEdit()->selectAll();
}

void RestoreForm::DirectoryList_Click() {
    if (DialogBusy != 0) return;
    const QString typed = NameCombo->currentText();
    FillNames(TrimBlanks(FromQString(DirectoryList->currentText())));
    NameCombo->setEditText(typed);
}

void RestoreForm::RestoreOk_Click() {
    const std::string name = TrimBlanks(FromQString(NameCombo->currentText()));
    const std::string directory =
        DirectoryList->currentIndex() < 0 ? std::string() : TrimBlanks(FromQString(DirectoryList->currentText()));
    if (const auto refused = CheckRestoreChoice(name, directory)) {
        Tell(ui_, refused->Message, true);
        if (refused->Focus == RestoreField::NameBox) NameCombo->setFocus();
        else DirectoryList->setFocus();
        return;
    }
    const RestoreEnd end = RestoreChosenDrawing(suite_, ui_, name, directory);
    if (end.Stay) {
        NameCombo->setFocus();
        return;
    }
    if (end.DirectoryChanged && showStatus_) showStatus_();
    done(end.Restored ? QDialog::Accepted : QDialog::Rejected);
}

void RestoreForm::RestoreCncl_Click() { done(QDialog::Rejected); }

void RestoreForm::reject() { RestoreCncl_Click(); }

}  // namespace tarnivex
