#include "frontend/forms/rainer_form.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/forms/twip_layout.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/rainer_exchange.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

void ShowHourglass(bool on) {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

}  // namespace

RainerForm::RainerForm(Suite& suite, Ui& ui, int rainerAction, std::int16_t& dialogBusy,
                       std::function<void()> showStatus, QWidget* parent)
    : QDialog(parent), RainerAction(rainerAction), suite_(suite), ui_(ui), DialogBusy(dialogBusy),
      showStatus_(std::move(showStatus)), scale_(TwipScale::Of(this)) {
    setWindowTitle("Rainer Floppy Disk");
    RainFrame = new QGroupBox(this);
    ProgramFrame = new QGroupBox(RainFrame);
    ListLabel = new QLabel(ProgramFrame);
    ProgramList = new QListWidget(ProgramFrame);
    // A click selects or deselects one entry.
    ProgramList->setSelectionMode(QAbstractItemView::MultiSelection);
    DirectoryFrame = new QGroupBox(RainFrame);
    DirectoryLabel = new QLabel(DirectoryFrame);
    DirectoryList = new QComboBox(DirectoryFrame);
    DirectoryList->setEditable(false);
    ButtonFrame = new QGroupBox(RainFrame);
    Search = new QPushButton(ButtonFrame);
    RainOk = new QPushButton(ButtonFrame);
    RainCncl = new QPushButton(ButtonFrame);
    Search->setAutoDefault(false);
    RainCncl->setAutoDefault(false);
    connect(ProgramList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { ProgramList_DblClick(); });
    connect(DirectoryList, &QComboBox::currentIndexChanged, this, [this](int) { DirectoryList_Click(); });
    connect(Search, &QPushButton::clicked, this, &RainerForm::Search_Click);
    connect(RainOk, &QPushButton::clicked, this, &RainerForm::RainOk_Click);
    connect(RainCncl, &QPushButton::clicked, this, &RainerForm::RainCncl_Click);
}

void RainerForm::Form_Load() {
    BusyGuard busy(DialogBusy);
    PlaceWindow(this, scale_, 4200, 1400, 4800, 5865);
    PlaceControls(scale_, {
                              {RainFrame, nullptr, 60, -30, 4575, 5450},
                              {ProgramFrame, nullptr, 90, 150, 4395, 3705},
                              {ListLabel, nullptr, 90, 120, 4215, 240},
                              {ProgramList, nullptr, 90, 360, 4215, 3255},
                              {DirectoryFrame, nullptr, 90, 3870, 4395, 700},
                              {DirectoryLabel, nullptr, 90, 120, 4215, 240},
                              {DirectoryList, nullptr, 90, 360, 4215, 315},
                              {ButtonFrame, nullptr, 90, 4600, 4395, 730},
                              {Search, "Search", 90, 200, 1335, 420},
                              {RainOk, "Ok", 1530, 200, 1335, 420},
                              {RainCncl, "Cancel", 2970, 200, 1335, 420},
                          });
    Search->hide();
    RainOk->setDefault(true);

    if (HasColon(suite_.JobDirectoryName) && !DriveReady(suite_, suite_.JobDirectoryName)) {
        if (Status saved = SaveSystemConfig(suite_, ""); !saved) ReportStartupFailure(ui_, saved);
        if (showStatus_) showStatus_();
    }

    struct Captions {
        const char* window;
        const char* list;
        const char* directory;  // nullptr: no directory frame
    };
    static const Captions captions[] = {
        {"Rainer - Export", "Export Programs", "From Directory"},
        {"Rainer - Import", "Import Programs", "Into Directory"},
        {"Rainer - Delete", "Delete Programs", nullptr},
    };
    if (RainerAction < 1 || RainerAction > 3) return;
    const Captions& c = captions[RainerAction - 1];
    setWindowTitle(c.window);
    ListLabel->setText(c.list);
    DirectoryFrame->setVisible(c.directory != nullptr);
    if (c.directory) DirectoryLabel->setText(c.directory);
    Search->setVisible(RainerAction == 1);

    if (RainerAction == 1) {
        std::string directory;
        std::string name;
        if (ReadLastFile(suite_, directory, name, kLastProgram)) {
            if (Status saved = SaveSystemConfig(suite_, directory); !saved) ReportStartupFailure(ui_, saved);
            if (showStatus_) showStatus_();
            FillPrograms(name, false);
        } else {
            FillPrograms("", false);
        }
    } else {
        FillRainerList(ProgramList);
    }
    // Filled after the last program's directory became the current one, so that the two lists
    // agree.
    if (RainerAction != 3) FillDirectories();
}

void RainerForm::FillPrograms(const std::string& current, bool select) {
    BusyGuard busy(DialogBusy);
    const ListFill fill =
        FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, current, current.empty() ? 0 : 2, 2, "");
    ProgramList->clear();
    for (const auto& item : fill.Items) ProgramList->addItem(ToQString(item));
    ProgramList->setCurrentRow(fill.Selected, select ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    if (!select) ProgramList->clearSelection();
}

void RainerForm::FillDirectories() {
    BusyGuard busy(DialogBusy);
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
}

void RainerForm::FillRainerList(QListWidget* list) {
    list->clear();
    ShowHourglass(true);
    for (const RainerEntry& entry : tarnivex::FillRainerList(suite_)) {
        auto* item = new QListWidgetItem(ToQString(entry.Name), list);
        item->setData(Qt::UserRole, entry.Slot);
    }
    list->setCurrentRow(list->count() > 0 ? 0 : -1, QItemSelectionModel::NoUpdate);
    list->clearSelection();
    ShowHourglass(false);
}

void RainerForm::Form_GotFocus() {
    RainFrame->setVisible(true);
    ProgramList->setFocus();
}

void RainerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

void RainerForm::Form_Unload() {
    RainerAction = 0;
    BusyGuard busy(DialogBusy);
    ProgramList->clear();
}

void RainerForm::RainOk_Click() {
    std::vector<std::string> names;
    std::vector<RainerEntry> entries;
    for (int i = 0; i < ProgramList->count(); ++i) {
        const QListWidgetItem* item = ProgramList->item(i);
        if (!item->isSelected()) continue;
        names.push_back(FromQString(item->text()));
        entries.push_back({names.back(), item->data(Qt::UserRole).toInt()});
    }
    bool closes = true;
    switch (RainerAction) {
        case 1: closes = RainerExport(suite_, ui_, names, ShowHourglass); break;
        case 2: closes = RainerImport(suite_, ui_, entries, ShowHourglass); break;
        case 3: closes = RainerDelete(suite_, ui_, entries, ShowHourglass); break;
        default: break;
    }
    if (closes) Close();
    else ProgramList->setFocus();
}

void RainerForm::ProgramList_DblClick() {
    if (RainerAction >= 1 && RainerAction <= 3) RainOk_Click();
}

void RainerForm::DirectoryList_Click() {
    if (DialogBusy != 0 || DirectoryList->currentIndex() < 0) return;
    if (Status saved = SaveSystemConfig(suite_, TrimBlanks(FromQString(DirectoryList->currentText()))); !saved)
        ReportStartupFailure(ui_, saved);
    if (FromQString(DirectoryList->currentText()) != suite_.JobDirectoryName) {
        // The chosen directory has gone: show the one the configuration fell back to.
        BusyGuard busy(DialogBusy);
        const int found = DirectoryList->findText(ToQString(suite_.JobDirectoryName), Qt::MatchExactly);
        DirectoryList->setCurrentIndex(found >= 0 ? found : 0);
    }
    if (RainerAction == 1) FillPrograms("", false);
    if (showStatus_) showStatus_();
    ProgramList->setFocus();
}

void RainerForm::Search_Click() {
    SearchForm form(suite_, ui_, 2, std::string(), DialogBusy, this);
    form.Form_Load();
    form.exec();
    const SearchResult& result = form.Result;
    if (result.Found != 0) {
        if (result.Directory != suite_.JobDirectoryName) {
            if (Status saved = SaveSystemConfig(suite_, result.Directory); !saved) ReportStartupFailure(ui_, saved);
            FillDirectories();
            if (showStatus_) showStatus_();
        }
        if (RainerAction == 1) FillPrograms(result.Name, true);
    }
    ProgramList->setFocus();
}

void RainerForm::Close() {
    Form_Unload();
    done(QDialog::Accepted);
}

void RainerForm::RainCncl_Click() {
    Form_Unload();
    done(QDialog::Rejected);
}

void RainerForm::reject() { RainCncl_Click(); }

}  // namespace tarnivex
