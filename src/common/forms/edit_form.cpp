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

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Extension(int mode) {
    if (mode == 3) return ".inf";
    if (mode == 4) return ".rpt";
    return ".prg";
}

// The whole-number part of a box's value, kept within what an int holds.
double WholePart(const std::string& text) {
    const double value = LeadingNumber(text);
    return std::isfinite(value) ? std::trunc(value) : -1;
}

}  // namespace

std::string EditModeCaption(const Suite& suite, int editMode) {
    switch (editMode) {
        case 1: return "Edit Program";
        case 2: return "Edit New Program";
        case 3: return "View Setup Sheet";
        case 4: return suite.Variant == ProgramVariant::Tarnirvs ? "View Time Study" : "View Nest Report";
        case 5: return "Renumber Program";
        case 6: return "Strip Numbers";
        case 7: return "Remove Spaces";
        default: return {};
    }
}

Renumbering ReadRenumbering(const std::string& startText, const std::string& incrementText) {
    Renumbering numbering;
    const double start = WholePart(startText);
    const double increment = WholePart(incrementText);
    // Block numbers are 16-bit values: a start or step beyond them numbers nothing sensibly.
    numbering.Valid = start >= 0 && start <= kLargestBlockNumber && increment >= 1 && increment <= kLargestBlockNumber;
    if (!numbering.Valid) return numbering;
    numbering.Start = static_cast<int>(start);
    numbering.Increment = static_cast<int>(increment);
    const std::string typed = TrimBlanks(startText);
    numbering.Width = !typed.empty() && typed[0] == '0' ? static_cast<int>(typed.size()) : 0;
    return numbering;
}

bool EditFile(Ui& ui, const Suite& suite, const std::string& file) {
    return OpenInEditor(ui, suite.ProgramDirectory, file, false, false, {});
}

EditForm::EditForm(Suite& suite, Ui& ui, int editMode, std::int16_t& dialogBusy, std::function<void()> showStatus,
                   QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), mode_(editMode), DialogBusy(dialogBusy),
      showStatus_(std::move(showStatus)) {
    auto* outer = new QVBoxLayout(this);
    EditFrame = new QGroupBox(this);
    outer->addWidget(EditFrame);
    auto* layout = new QVBoxLayout(EditFrame);

    ListFrame = new QGroupBox(EditFrame);
    auto* listLayout = new QVBoxLayout(ListFrame);
    ListLabel = new QLabel(ListFrame);
    listLayout->addWidget(ListLabel);
    for (int i : {1, 2}) {
        EditList[i] = new QListWidget(ListFrame);
        listLayout->addWidget(EditList[i]);
        connect(EditList[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem*) { EditList_DblClick(i); });
    }
    EditList[2]->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(ListFrame);

    DirectoryFrame = new QGroupBox(EditFrame);
    auto* directoryLayout = new QVBoxLayout(DirectoryFrame);
    DirectoryLabel = new QLabel("Directory", DirectoryFrame);
    DirectoryList = new QComboBox(DirectoryFrame);
    directoryLayout->addWidget(DirectoryLabel);
    directoryLayout->addWidget(DirectoryList);
    connect(DirectoryList, &QComboBox::currentIndexChanged, this, [this](int) { DirectoryList_Click(); });
    layout->addWidget(DirectoryFrame);

    BoxFrame = new QGroupBox(EditFrame);
    auto* boxLayout = new QVBoxLayout(BoxFrame);
    BoxLabel = new QLabel("Program Name", BoxFrame);
    EditBox = new QLineEdit(BoxFrame);
    boxLayout->addWidget(BoxLabel);
    boxLayout->addWidget(EditBox);
    new KeyFilter(EditBox, ui_, -32);
    EditBox->installEventFilter(this);
    layout->addWidget(BoxFrame);

    RenumFrame = new QGroupBox(EditFrame);
    auto* renumLayout = new QHBoxLayout(RenumFrame);
    RenumLabel[1] = new QLabel("Start No.", RenumFrame);
    RenumLabel[2] = new QLabel("Increment", RenumFrame);
    for (int i : {1, 2}) {
        RenumBox[i] = new QLineEdit(RenumFrame);
        new KeyFilter(RenumBox[i], ui_, -1);
        RenumBox[i]->installEventFilter(this);
        renumLayout->addWidget(RenumLabel[i]);
        renumLayout->addWidget(RenumBox[i]);
    }
    layout->addWidget(RenumFrame);

    ButtonFrame = new QGroupBox(EditFrame);
    auto* buttons = new QHBoxLayout(ButtonFrame);
    Search = new QPushButton("Search", ButtonFrame);
    EditOk = new QPushButton("Ok", ButtonFrame);
    EditCncl = new QPushButton("Cancel", ButtonFrame);
    buttons->addWidget(Search);
    buttons->addWidget(EditOk);
    buttons->addWidget(EditCncl);
    EditOk->setDefault(true);
    connect(Search, &QPushButton::clicked, this, &EditForm::Search_Click);
    connect(EditOk, &QPushButton::clicked, this, &EditForm::EditOk_Click);
    connect(EditCncl, &QPushButton::clicked, this, &EditForm::EditCncl_Click);
    layout->addWidget(ButtonFrame);
}

QListWidget* EditForm::ModeList() const {
    if (mode_ == 1 || mode_ == 3 || mode_ == 4) return EditList[1];
    if (mode_ >= 5 && mode_ <= 7) return EditList[2];
    return nullptr;
}

void EditForm::Form_Load() {
    BusyGuard busy(DialogBusy);
    for (QWidget* w : std::initializer_list<QWidget*>{ListFrame, DirectoryFrame, BoxFrame, RenumFrame, Search,
                                                       EditList[1], EditList[2]})
        w->hide();
    if (HasColon(suite_.JobDirectoryName) && !DriveReady(suite_, suite_.JobDirectoryName)) MakeCurrent("");

    const std::string caption = EditModeCaption(suite_, mode_);
    if (caption.empty()) return;
    setWindowTitle(ToQString(caption));
    if (mode_ == 2) {
        BoxLabel->setText("Program Name");
        BoxFrame->show();
        return;
    }
    ListLabel->setText(ToQString(caption));
    ListFrame->show();
    ModeList()->show();
    DirectoryFrame->show();
    Search->show();
    if (mode_ == 5) {
        RenumBox[1]->setText("10");
        RenumBox[2]->setText("2");
        RenumFrame->show();
    }

    std::string directory, name;
    if (ReadLastFile(suite_, directory, name, kLastProgram)) {
        if (directory != suite_.JobDirectoryName) MakeCurrent(directory);
        if (showStatus_) showStatus_();
        FillList(name);
    } else {
        FillList("");
    }
    FillDirectories();
}

void EditForm::Form_GotFocus() {
    EditFrame->setVisible(true);
    if (mode_ == 2) EditBox->setFocus();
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
    mode_ = 0;
    BusyGuard busy(DialogBusy);
    EditList[1]->clear();
    EditList[2]->clear();
    EditBox->clear();
}

void EditForm::MakeCurrent(const std::string& directoryName) {
    if (Status saved = SaveSystemConfig(suite_, directoryName); !saved) ReportStartupFailure(ui_, saved);
}

void EditForm::FillList(const std::string& selected) {
    QListWidget* list = ModeList();
    if (!list) return;
    BusyGuard busy(DialogBusy);
    const int kind = mode_ == 3 || mode_ == 4 ? 0 : 2;
    const std::string pattern = kind == 0 ? "*" + Extension(mode_) : std::string();
    ApplyListFill(list, FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, selected,
                                     selected.empty() ? 0 : 2, kind, pattern));
}

void EditForm::FillDirectories() {
    BusyGuard busy(DialogBusy);
    ApplyListFill(DirectoryList, FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, true, true, 2));
}

void EditForm::DirectoryList_Click() {
    if (DialogBusy != 0 || DirectoryList->currentIndex() < 0) return;
    std::string name = TrimBlanks(FromQString(DirectoryList->currentText()));
    if (HasColon(name) && !DriveReady(suite_, name)) {
        Tell(ui_, "Disc Not Ready !", true);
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
    FillList("");
    if (showStatus_) showStatus_();
    if (ModeList()) ModeList()->setFocus();
}

void EditForm::Search_Click() {
    SearchForm search(suite_, ui_, 2, std::string(), DialogBusy, this);
    search.Form_Load();
    search.exec();
    const SearchResult result = search.Result;
    QListWidget* list = ModeList();
    if (result.Found == 0 || !list) {
        if (list) list->setFocus();
        return;
    }
    if (result.Directory != suite_.JobDirectoryName) {
        MakeCurrent(result.Directory);
        FillDirectories();
        if (showStatus_) showStatus_();
    }
    FillList(result.Name);
    if (mode_ == 1 || mode_ == 3 || mode_ == 4) {
        if (!list->selectedItems().isEmpty()) EditOk_Click();
        return;
    }
    if (list->currentItem()) list->currentItem()->setSelected(true);
    list->setFocus();
}

std::vector<std::string> EditForm::SelectedNames() const {
    std::vector<std::string> names;
    QListWidget* list = ModeList();
    if (!list) return names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) names.push_back(TrimBlanks(FromQString(list->item(i)->text())));
    return names;
}

void EditForm::EditOk_Click() {
    if (mode_ == 2) NewProgram();
    else if (mode_ == 1 || mode_ == 3 || mode_ == 4) OpenOne();
    else if (mode_ >= 5 && mode_ <= 7) RunTool();
}

void EditForm::OpenOne() {
    const auto selected = SelectedNames();
    std::string name = selected.empty() ? std::string() : selected.front();
    if (name.empty()) {
        std::string directory, last;
        if (ReadLastFile(suite_, directory, last, kLastProgram)) {
            if (directory != suite_.JobDirectoryName) MakeCurrent(directory);
            if (showStatus_) showStatus_();
            name = last;
        }
    }
    if (name.empty()) {
        Tell(ui_, mode_ == 1 ? "No Program Selected !" : "No Job Selected !", true);
        ModeList()->setFocus();
        return;
    }
    const std::string file = suite_.JobDirectory + name + Extension(mode_);
    // A set-up sheet or report that was never written has nothing to show; an empty one made
    // for the editor would only look like a lost report.
    if (mode_ != 1 && !FileExists(file)) {
        Tell(ui_, "Nothing To View !\n\nThere is no " + Quoted(name + Extension(mode_)) + " in job directory " +
                      Quoted(suite_.JobDirectoryName) + ".",
             true);
        ModeList()->setFocus();
        return;
    }
    EditFile(ui_, suite_, file);
    SaveLastFile(suite_, suite_.JobDirectoryName, name);
    Close(QDialog::Accepted);
}

void EditForm::NewProgram() {
    const std::string name = TrimBlanks(FromQString(EditBox->text()));
    // The name becomes a file of the job directory: one plain name, nothing that leaves it.
    if (name.empty() || name.size() > 32 || !IsPlainName(name)) {
        Tell(ui_, "Invalid File Name !", true);
        EditBox->setFocus();
        return;
    }
    EditFile(ui_, suite_, suite_.JobDirectory + name + ".prg");
    SaveLastFile(suite_, suite_.JobDirectoryName, name);
    Close(QDialog::Accepted);
}

void EditForm::RunTool() {
    const auto names = SelectedNames();
    if (names.empty()) {
        Tell(ui_, "No Programs Selected !", true);
        ModeList()->setFocus();
        return;
    }
    Renumbering numbering;
    if (mode_ == 5) {
        numbering = ReadRenumbering(FromQString(RenumBox[1]->text()), FromQString(RenumBox[2]->text()));
        if (!numbering.Valid) {
            Tell(ui_, "Invalid Specification !", true);
            RenumBox[1]->setFocus();
            return;
        }
    }
    static const char* const verbs[] = {"Renumber ", "Stip Line Numbers From ", "Remove Spaces From "};
    const std::string verb = verbs[mode_ - 5];
    // One program: the question names the one that will be changed.
    const std::string question = names.size() == 1
                                     ? verb + Quoted(names.front()) + " ?"
                                     : verb + std::to_string(names.size()) + " Programs ?";
    if (AskYesNo(ui_, question)) {
        HourglassOn hourglass;
        for (const std::string& name : names) {
            const std::string file = suite_.JobDirectory + name + ".prg";
            // A program whose numbering is refused keeps its content; the others are still done.
            if (mode_ == 5) (void)RenumberProgram(ui_, file, numbering.Start, numbering.Increment, numbering.Width);
            else if (mode_ == 6) (void)RemoveBlockNumbers(file);
            else (void)RemoveSpacesFromFile(file);
        }
    }
    Close(QDialog::Accepted);
}

void EditForm::EditList_DblClick(int index) {
    if (index == 2 && mode_ == 5) {
        RenumBox[1]->setFocus();
        return;
    }
    if (mode_ != 2 && mode_ != 5) EditOk_Click();
}

void EditForm::Close(int result) {
    Form_Unload();
    done(result);
}

void EditForm::EditCncl_Click() { Close(QDialog::Rejected); }

void EditForm::reject() { EditCncl_Click(); }

}  // namespace tarnivex
