#include "program/generator/forms/name_form.h"

#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/forms/twip_layout.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/ui.h"
#include "program/generator/forms/header_form.h"
#include "program/generator/forms/turret_form.h"
#include "program/generator/job_dialog.h"

namespace tarnivex {

NameForm::NameForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui), scale_(TwipScale::Of(this)) {
    setWindowTitle("Create CNC Program");
    NameFrame = new QGroupBox(this);
    ListFrame = new QGroupBox(NameFrame);
    ListLabel = new QLabel(ListFrame);
    NameList = new QListWidget(ListFrame);
    DirectoryFrame = new QGroupBox(NameFrame);
    DirectoryLabel = new QLabel(DirectoryFrame);
    DirectoryList = new QComboBox(DirectoryFrame);
    ButtonFrame = new QGroupBox(NameFrame);
    Search = new QPushButton(ButtonFrame);
    NameOk = new QPushButton(ButtonFrame);
    NameCncl = new QPushButton(ButtonFrame);
    PreviewFrame = new QGroupBox(this);
    PreviewLabel[1] = new QLabel(PreviewFrame);
    PreviewLabel[2] = new QLabel(PreviewFrame);
    PreviewBox = new QLabel(PreviewFrame);
    PreviewBox->setAlignment(Qt::AlignCenter);
    PreviewBox->setAutoFillBackground(true);
    NameOk->setDefault(true);
    NameOk->setAutoDefault(true);

    // The preview frame keeps its own arrangement beside the lists, which loading lays out.
    PlaceControls(scale_, {
                              {PreviewFrame, nullptr, 4700, -30, 6300, 5450},
                              {PreviewLabel[1], "Filename", 120, 150, 6060, 300},
                              {PreviewLabel[2], "(size)", 120, 450, 6060, 300},
                              {PreviewBox, nullptr, 120, 800, 6060, 4500},
                          });

    connect(DirectoryList, &QComboBox::currentIndexChanged, this, [this](int) { DirectoryList_Click(); });
    connect(NameList, &QListWidget::itemSelectionChanged, this, &NameForm::NameList_Click);
    connect(NameList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { NameList_DblClick(); });
    connect(NameOk, &QPushButton::clicked, this, &NameForm::NameOk_Click);
    connect(NameCncl, &QPushButton::clicked, this, &NameForm::NameCncl_Click);
    connect(Search, &QPushButton::clicked, this, &NameForm::Search_Click);
}

void NameForm::Form_Load() {
    eventGuard_ = -1;
    generator_.ProgramName.clear();
    PlaceWindow(this, scale_, 4200, 1400, 11175, 5865);
    PlaceControls(scale_, {
                              {NameFrame, nullptr, 60, -30, 4575, 5450},
                              {ListFrame, nullptr, 90, 150, 4395, 3705},
                              {ListLabel, "Create Program", 90, 0, 4215, 240},
                              {NameList, nullptr, 90, 240, 4215, 3375},
                              {DirectoryFrame, nullptr, 90, 3870, 4395, 650},
                              {DirectoryLabel, "Directory List", 90, 0, 4215, 240},
                              {DirectoryList, nullptr, 90, 240, 4215, 360},
                              {ButtonFrame, nullptr, 90, 4600, 4395, 730},
                              {Search, "Search", 90, 200, 1335, 420},
                              {NameOk, "Ok", 1530, 200, 1335, 420},
                              {NameCncl, "Cancel", 2970, 200, 1335, 420},
                          });
    ClearPreview();

    std::string directory, name;
    if (ReadLastFile(suite_, directory, name, kLastDrawing)) {
        if (Status saved = SaveSystemConfig(suite_, directory); !saved) ReportStartupFailure(ui_, saved);
        FillNames(name);
    } else {
        FillNames("");
    }
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
    eventGuard_ = 0;
}

void NameForm::Form_GotFocus() {
    NameFrame->setVisible(true);
    PreviewFrame->setVisible(true);
    NameList->setFocus();
}

void NameForm::Form_Unload() { NameList->clear(); }

void NameForm::FillNames(const std::string& select) {
    ApplyListFill(NameList, FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, select,
                                         select.empty() ? 0 : 2, 1, ""));
}

void NameForm::ClearPreview() {
    PreviewLabel[1]->setText("");
    PreviewLabel[2]->setText("");
    PreviewBox->setPixmap(QPixmap());
    const std::uint32_t c = generator_.PreviewColour;
    QPalette palette = PreviewBox->palette();
    palette.setColor(QPalette::Window, QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                              static_cast<int>((c >> 16) & 0xFF)));
    PreviewBox->setPalette(palette);
}

void NameForm::DirectoryList_Click() {
    if (eventGuard_ != 0) return;
    if (Status saved = SaveSystemConfig(suite_, TrimBlanks(FromQString(DirectoryList->currentText()))); !saved) {
        ReportStartupFailure(ui_, saved);
    }
    FillNames("");
    ClearPreview();
    if (NameList->isVisible()) NameList->setFocus();
}

void NameForm::NameList_Click() {
    const QListWidgetItem* item = NameList->currentItem();
    if (item == nullptr || !item->isSelected()) {
        ClearPreview();
        return;
    }
    const DrawingPreview preview = PreviewOf(suite_, FromQString(item->text()));
    if (!preview.Shown) {
        ClearPreview();
        return;
    }
    PreviewLabel[1]->setText(ToQString(preview.Name));
    PreviewLabel[2]->setText(ToQString(preview.Size));
    QPixmap picture;
    if (!preview.BitmapPath.empty() && picture.load(ToQString(preview.BitmapPath))) {
        PreviewBox->setPixmap(picture);
        return;
    }
    ClearPreview();
    PreviewLabel[1]->setText(ToQString(preview.Name));
    PreviewLabel[2]->setText(ToQString(preview.Size));
}

void NameForm::NameList_DblClick() { NameOk_Click(); }

void NameForm::NameOk_Click() {
    const QListWidgetItem* item = NameList->currentItem();
    const std::string selected = item != nullptr && item->isSelected() ? FromQString(item->text()) : std::string();
    if (!AcceptJob(suite_, generator_, ui_, selected)) {
        NameList->setFocus();
        return;
    }
    accept();
}

void NameForm::NameCncl_Click() {
    generator_.ProgramName.clear();
    generator_.Cancel = true;
    done(QDialog::Rejected);
}

void NameForm::Search_Click() {
    SearchForm search(suite_, ui_, 1, std::string(), eventGuard_, this);
    search.Form_Load();
    search.exec();
    const std::string pick = TakeSearchPick(suite_, ui_, search.Result);
    if (!pick.empty()) {
        // The list shows the pick's job directory, so that a refused Ok leaves a dialog that
        // agrees with itself.
        eventGuard_ = -1;
        ApplyListFill(DirectoryList,
                      FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
        eventGuard_ = 0;
        FillNames(pick);
        const QListWidgetItem* item = NameList->currentItem();
        if (item != nullptr && item->isSelected()) {
            NameOk_Click();
            return;
        }
    }
    NameList->setFocus();
}

void NameForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void NameForm::keyPressEvent(QKeyEvent* event) {
    // Esc is the Cancel button; closing through the window frame sets no flag.
    if (event->key() == Qt::Key_Escape) {
        NameCncl_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NameForm::done(int result) {
    // Only Ok accepts a job: a name left by a refused Ok (a missing drawing, an overwrite
    // answered No) must not start one when the window is closed through its frame.
    if (result != QDialog::Accepted) generator_.ProgramName.clear();
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}

void QtGeneratorDialogs::ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) {
    NameForm form(suite, generator, ui);
    form.Form_Load();
    form.exec();
}

Status QtGeneratorDialogs::ShowTurretDialog(Suite& suite, Generator& generator, Ui& ui) {
    return ShowTurretForm(suite, generator, ui);
}

Status QtGeneratorDialogs::ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui) {
    return ShowHeaderForm(suite, generator, ui);
}

}  // namespace tarnivex
