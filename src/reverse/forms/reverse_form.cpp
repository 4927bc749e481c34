/*
 * Builds the main window and leads the user from a chosen NC program to a finished drawing.
 * ReverseEngineer_Click shows the program choice, ProgOk_Click runs the processor, ShowPage puts
 * the result in page_ on the tooling page, and RvsOk_Click completes the drawing. Commands that
 * open a dialog or a page disable the menus until it ends, so they do not overlap. While code
 * fills the lists it sets the state's FormLoading to -1, and the list handlers then return at
 * once. The four tool columns are separate lists that SyncToolRows keeps on one row.
 */
#include "reverse/forms/reverse_form.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/file_lists.h"
#include "common/forms/directory_form.h"
#include "common/forms/edit_form.h"
#include "common/forms/form_rows.h"
#include "common/forms/file_form.h"
#include "common/forms/list_fill.h"
#include "common/forms/machine_form.h"
#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "common/forms/search_form.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "material/material_load.h"
#include "platform/ui.h"
#include "reverse/completion.h"
#include "reverse/forms/engine_form.h"
#include "reverse/forms/external_form.h"
#include "reverse/forms/review_form.h"
#include "reverse/forms/rvs_tol.h"
#include "reverse/forms/sub_form.h"
#include "reverse/import_files.h"
#include "reverse/tooling_rows.h"

namespace tarnivex::reverse {
// ---- Window --------------------------------------------------------------------------------

ReverseForm::ReverseForm(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QMainWindow(parent), suite_(suite), ui_(ui), state_(state) {
    setObjectName("ReverseForm");
    setWindowTitle("Reverse Engineering");

    // A menu command: its item and the handler it runs.
    const auto item = [this](QMenu* menu, const char* caption, auto handler) {
        // The handler may be a lambda or a member function of the form; connect accepts both with
        // the form as receiver.
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    FileMenu = menuBar()->addMenu("&File");
    // The item arrays count from 1, as the click handlers do, and slot 0 stays unused. The caption
    // arrays count from 0, hence the i - 1 in the loops below.
    MachineItem[1] = item(FileMenu, "Select &Machine", [this] { MachineItem_Click(1); });
    MachineItem[2] = item(FileMenu, "Select &Reverse", [this] { MachineItem_Click(2); });
    FileMenu->addSeparator();
    const char* directoryCaptions[] = {"Change &Directory", "Create Directory", "Rename Directory", "Delete Directory"};
    for (int i = 1; i <= 4; ++i)
        DirectoryItem[i] = item(FileMenu, directoryCaptions[i - 1], [this, i] { DirectoryItem_Click(i); });
    FileMenu->addSeparator();
    SearchItem = item(FileMenu, "File &Search", &ReverseForm::SearchItem_Click);
    FileMenu->addSeparator();
    const char* fileCaptions[] = {"Delete File(s)", "Rename File As ...", "Copy File As ...", "Move File(s) To ...",
                                  "Copy File(s) To ..."};
    for (int i = 1; i <= 5; ++i) FileItem[i] = item(FileMenu, fileCaptions[i - 1], [this, i] { FileItem_Click(i); });
    FileMenu->addSeparator();
    ImportItem[1] = item(FileMenu, "Import Program(s)", [this] { ImportItem_Click(1); });
    ImportItem[2] = item(FileMenu, "Import Sub-Routine(s)", [this] { ImportItem_Click(2); });
    FileMenu->addSeparator();
    const char* subCaptions[] = {"Delete Sub-Routine(s)", "Rename Sub-Routine", "Copy Sub-Routine"};
    for (int i = 1; i <= 3; ++i) SubItem[i] = item(FileMenu, subCaptions[i - 1], [this, i] { SubItem_Click(i); });
    FileMenu->addSeparator();
    Exit = item(FileMenu, "E&xit", &ReverseForm::Exit_Click);
    EditMenu = menuBar()->addMenu("&Edit");
    EditItem[1] = item(EditMenu, "Edit &Program", [this] { EditItem_Click(1); });
    EditItem[2] = item(EditMenu, "Edit Sub-Routine", [this] { EditItem_Click(2); });
    // An action directly on the menu bar, without a menu under it, so a click on it starts the
    // work at once.
    ReverseEngineer = menuBar()->addAction("&Reverse");
    connect(ReverseEngineer, &QAction::triggered, this, &ReverseForm::ReverseEngineer_Click);

    FormRows<ReverseForm> rows(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    StatusBar = new StatusStrip(central);
    StatusBar->setObjectName("StatusBar");

    // Program choice.
    rows.Add(ProgFrame, layout, nullptr);
    auto* progLayout = new QVBoxLayout(ProgFrame);
    rows.Add(DirectoryList, progLayout, nullptr).On(&QComboBox::currentIndexChanged, [this](int) { DirectoryList_Click(); });
    rows.Add(ProgList, progLayout, nullptr)
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { ProgList_DblClick(); });
    auto* progButtons = new QHBoxLayout();
    progLayout->addLayout(progButtons);
    rows.Add(ProgOk, progButtons, "Ok").On(&QPushButton::clicked, &ReverseForm::ProgOk_Click);
    rows.Add(ProgCncl, progButtons, "Cancel").On(&QPushButton::clicked, &ReverseForm::ProgCncl_Click);
    rows.Add(Search, progButtons, "Search").On(&QPushButton::clicked, &ReverseForm::Search_Click);
    ProgFrame->hide();

    // Tooling page.
    rows.Add(RvsBck, layout, nullptr);
    auto* page = new QVBoxLayout(RvsBck);
    auto* sheetRow = new QHBoxLayout();
    page->addLayout(sheetRow);
    QGroupBox* sheetFrame = nullptr;
    QGroupBox* clampFrame = nullptr;
    rows.Add(sheetFrame, sheetRow, " X       SHEET       Y ");
    rows.Add(clampFrame, sheetRow, " Left     CLAMPS    Right ");
    auto* sheetLayout = new QHBoxLayout(sheetFrame);
    auto* clampLayout = new QHBoxLayout(clampFrame);
    // Boxes 1 and 2 are the sheet's X and Y, 3 and 4 the left and right clamp. ReadSheetAndClamps
    // reads the texts by the same numbers, so the order must not change. The event filter selects
    // a box's text when it gets the focus.
    for (int i = 1; i <= 4; ++i) rows.Add(ShtBox[i], i <= 2 ? sheetLayout : clampLayout, nullptr)->installEventFilter(this);
    // Each heading stands over its column, wherever the layout puts the column; the columns
    // show the rows that the shared bar counts on.
    auto* headings = new QWidget(RvsBck);
    headings->setFixedHeight(headings->fontMetrics().height() + 2);
    page->addWidget(headings);
    auto* columns = new QHBoxLayout();
    page->addLayout(columns);
    const char* const heads[] = {"STATION", "TYPE", "SIZE", "ANGLE"};
    for (int i = 1; i <= 4; ++i) {
        // The headings are in no layout; eventFilter gives them their place whenever a column or
        // the heading row moves or changes size.
        TrtHead[i] = new QLabel(heads[i - 1], headings);
        auto list = rows.Add(TrtList[i], columns, nullptr)
                        .On(&QListWidget::currentRowChanged, [this, i](int) { TrtList_Click(i); })
                        .On(&QListWidget::itemDoubleClicked, [this, i](QListWidgetItem*) { TrtList_DblClick(i); });
        columns->setStretchFactor(TrtList[i], i == 2 || i == 3 ? 2 : 1);
        // The columns have no bars of their own, because TrtBar scrolls all four together.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FixRowsShown(TrtList[i], kVisibleToolRows);
        // Two filters are needed: the list itself receives the move and resize events that place
        // the headings, while its viewport receives the mouse events.
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }
    TrtBar = new QScrollBar(Qt::Vertical, RvsBck);
    // Nothing to scroll until ShowPage sets the range for the rows it has filled in.
    TrtBar->setRange(0, 0);
    columns->addWidget(TrtBar);
    connect(TrtBar, &QScrollBar::valueChanged, this, &ReverseForm::TrtBar_Change);
    headings->installEventFilter(this);
    auto* bottom = new QHBoxLayout();
    page->addLayout(bottom);
    QGroupBox* materialPanel = nullptr;
    rows.Add(materialPanel, bottom, "Material");
    rows.Add(MaterialList, new QHBoxLayout(materialPanel), nullptr)
        .On(&QComboBox::currentIndexChanged, [this](int) { MaterialList_Click(); });
    rows.Add(ViewPanel, bottom, "Filename");
    rows.Add(ViewProgram, new QHBoxLayout(ViewPanel), "View Program").On(&QPushButton::clicked, &ReverseForm::ViewProgram_Click);
    rows.Add(RvsOk, bottom, "Ok").On(&QPushButton::clicked, &ReverseForm::RvsOk_Click);
    rows.Add(RvsCncl, bottom, "Cancel").On(&QPushButton::clicked, &ReverseForm::RvsCncl_Click);
    // First in the row, last in the Tab order.
    SelectTool = new QPushButton("Select Tool", RvsBck);
    bottom->insertWidget(0, SelectTool);
    connect(SelectTool, &QPushButton::clicked, this, &ReverseForm::SelectTool_Click);
    RvsBck->hide();
    layout->addStretch(1);
    // The status line stands at the foot of the window, under whatever the window shows.
    layout->addWidget(StatusBar);
    setCentralWidget(central);
    resize(640, 520);
}

Status ReverseForm::Form_Load() {
    // Must come first and succeed: the menu items and the status line below are set from the suite
    // and state after this setup.
    if (Status st = LoadReverseSetup(suite_, ui_, state_); !st) return st;
    // Choosing makes sense only among at least two, so with a single machine or processor the item
    // stays disabled.
    MachineItem[1]->setEnabled(suite_.MachineCount > 1);
    MachineItem[2]->setEnabled(suite_.ReverseCount > 1);
    ShowStatusBar();
    return Status::Success();
}

void ReverseForm::ShowStatusBar() {
    const StatusTexts texts = ReverseStatusTexts(suite_, state_);
    StatusBar->SetTexts({texts.Left, texts.Centre, texts.Right});
}

// Each command that calls this has to reach EnableReverseMenus on every way out, or the window is
// left without usable menus. Only the way through Fail needs no enabling, since the program ends
// there.
void ReverseForm::DisableReverseMenus() {
    FileMenu->menuAction()->setEnabled(false);
    EditMenu->menuAction()->setEnabled(false);
    ReverseEngineer->setEnabled(false);
}

void ReverseForm::EnableReverseMenus() {
    FileMenu->menuAction()->setEnabled(true);
    EditMenu->menuAction()->setEnabled(true);
    ReverseEngineer->setEnabled(true);
}

// QCoreApplication::exit only asks the event loop to end and then returns, so a caller must return
// right after this call and do no more work.
void ReverseForm::Fail(const Status& status) {
    const int code = ReportStartupFailure(ui_, status);
    hide();
    QCoreApplication::exit(code);
}

// ---- Menus ---------------------------------------------------------------------------------

void ReverseForm::MachineItem_Click(int index) {
    if (index < 1 || index > 2) return;
    DisableReverseMenus();
    if (index == 1) {
        MachineForm form(suite_, ui_, {}, this);
        form.Form_Load();
        form.exec();
        // Failure returns a Status, which tests false when something failed. The menus are then
        // left disabled, as the program is about to exit.
        if (!form.Failure()) {
            Fail(form.Failure());
            return;
        }
    } else {
        // Has no failure to ask for afterwards: EngineForm reports a choice it could not save in
        // the dialog itself and stays open.
        EngineForm form(suite_, ui_, state_, this);
        form.Form_Load();
        form.exec();
    }
    ShowStatusBar();
    EnableReverseMenus();
}

void ReverseForm::DirectoryItem_Click(int index) {
    if (index < 1 || index > 4) return;
    DisableReverseMenus();
    // The mode is set in the state only while the dialog runs and is put back right after exec.
    state_.DirectoryMode = static_cast<std::int16_t>(index);
    DirectoryForm form(suite_, ui_, index, this);
    form.Form_Load();
    form.exec();
    state_.DirectoryMode = kNoDirectoryAction;
    ShowStatusBar();
    EnableReverseMenus();
}

void ReverseForm::SearchItem_Click() {
    DisableReverseMenus();
    state_.SearchMode = kSearchBoth;
    SearchForm form(suite_, ui_, state_.SearchMode, std::string(), state_.FormLoading, this);
    form.Form_Load();
    form.exec();
    state_.SearchMode = kNoSearch;
    // A reference into the form, valid because the form lives until the end of this function.
    const SearchResult& result = form.Result;
    if (result.Found != 0) {
        // The configuration is written only when the search ended in another directory than the
        // current one. If saving fails, the user is told and the work goes on.
        if (result.Directory != suite_.JobDirectoryName) {
            if (Status saved = SaveSystemConfig(suite_, result.Directory); !saved) Tell(ui_, saved.Text(), true);
            SettleJobFolder(suite_, ui_);
            ShowStatusBar();
        }
        // Records the found file as the last one used, in the directory that is current after the
        // change above.
        SaveLastFile(suite_, suite_.JobDirectoryName, result.Name);
    }
    EnableReverseMenus();
}

void ReverseForm::FileItem_Click(int index) {
    // An index without a file action ends here, before the menus are disabled.
    const auto action = FileActionOfItem(index);
    if (!action) return;
    DisableReverseMenus();
    state_.FileMode = static_cast<std::int16_t>(index);
    FileForm form(suite_, ui_, *action, state_.FormLoading, this);
    form.Form_Load();
    form.exec();
    state_.FileMode = 0;
    EnableReverseMenus();
}

void ReverseForm::ImportItem_Click(int index) {
    if (index < 1 || index > 2) return;
    DisableReverseMenus();
    // Set before the form is loaded, since Form_Load picks captions and patterns by it. The form
    // sets it back to 0 when it closes, so nothing is reset here.
    state_.ExternalMode = index == 1 ? ImportPrograms : ImportSubRoutines;
    ExternalForm form(suite_, ui_, state_, this);
    form.Form_Load();
    form.exec();
    EnableReverseMenus();
}

void ReverseForm::SubItem_Click(int index) {
    if (index < 1 || index > 3) return;
    DisableReverseMenus();
    state_.SubMode = static_cast<std::int16_t>(index);
    SubForm form(suite_, ui_, state_, this);
    form.Form_Load();
    form.exec();
    EnableReverseMenus();
}

void ReverseForm::EditItem_Click(int index) {
    // Sub-routines are edited through the sub-routine dialog in its edit mode, programs through
    // the program editor further down.
    if (index == 2) {
        DisableReverseMenus();
        state_.SubMode = kEditSubRoutine;
        SubForm form(suite_, ui_, state_, this);
        form.Form_Load();
        form.exec();
        EnableReverseMenus();
        return;
    }
    if (index != 1) return;
    DisableReverseMenus();
    state_.EditMode = EditAction::EditProgram;
    // The callback lets the editor refresh this window's status line while its dialog is still
    // open.
    EditForm form(suite_, ui_, *state_.EditMode, state_.FormLoading, [this] { ShowStatusBar(); }, this);
    form.Form_Load();
    form.exec();
    state_.EditMode.reset();
    EnableReverseMenus();
}

void ReverseForm::Exit_Click() { QCoreApplication::quit(); }

// ---- Program choice --------------------------------------------------------------------------

void ReverseForm::FillProgList(const std::string& selected, int selection) {
    // Callers pass a selection of 2 together with the name to be selected, and 0 together with an
    // empty name.
    const ListFill fill = FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, selected, selection,
                                       kLastProgram, std::string());
    ApplyListFill(ProgList, fill);
}

void ReverseForm::ReverseEngineer_Click() {
    DisableReverseMenus();
    // Keeps DirectoryList_Click quiet while the lists are filled; otherwise the fill would count
    // as a choice, save the configuration and fill the program list again.
    state_.FormLoading = -1;
    // A job directory name with a colon is replaced by an empty one before the last file is looked
    // up.
    if (HasColon(suite_.JobDirectoryName)) {
        if (Status saved = SaveSystemConfig(suite_, std::string()); !saved) Tell(ui_, saved.Text(), true);
        ShowStatusBar();
    }
    std::string directory, name;
    // With a last file on record, its directory becomes the job directory and its name is selected
    // in the list. Without one, the list shows the current directory and is given no name to
    // select.
    if (ReadLastFile(suite_, directory, name, kLastProgram)) {
        if (Status saved = SaveSystemConfig(suite_, directory); !saved) Tell(ui_, saved.Text(), true);
        SettleJobFolder(suite_, ui_);
        ShowStatusBar();
        FillProgList(name, 2);
    } else {
        FillProgList(std::string(), 0);
    }
    // Filled after the last file may have changed the job directory, so that the list is built for
    // the directory now in force.
    ApplyListFill(DirectoryList,
                  FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
    state_.FormLoading = 0;
    // The menus remain disabled from here on. ProgCncl_Click enables them, or else the run that
    // ProgOk_Click starts and the tooling page after it.
    ProgFrame->show();
    ProgList->setFocus();
}

void ReverseForm::ProgOk_Click() {
    const QListWidgetItem* item = ProgList->currentItem();
    // The current item need not be a selected one. In that case the name is empty, and
    // ChooseReverseProgram decides what follows.
    const std::string selected = item != nullptr && item->isSelected() ? FromQString(item->text()) : std::string();
    bool directoryChanged = false;
    const std::string name = ChooseReverseProgram(suite_, ui_, selected, directoryChanged);
    // An empty name means that no program was settled on, so the choice stays open.
    if (name.empty()) {
        ProgList->setFocus();
        return;
    }
    if (directoryChanged) ShowStatusBar();
    ProgFrame->hide();
    // The window is disabled while the processor runs; enabling it again enables its menus too,
    // which stay disabled for the rest of the run.
    const ReverseOutcome outcome = ReverseRun(suite_, ui_, state_, name, page_, [this](bool on) {
        setEnabled(on);
        if (on) DisableReverseMenus();
    });
    // Only a loaded result has a page to show. Any other outcome ends the command here; after a
    // loaded one the menus wait for RvsOk_Click or RvsCncl_Click.
    if (outcome != ReverseOutcome::Loaded) {
        EnableReverseMenus();
        return;
    }
    ShowPage();
}

void ReverseForm::ProgList_DblClick() { ProgOk_Click(); }

void ReverseForm::DirectoryList_Click() {
    // Only a choice by the user may change the job directory, not a fill of the list.
    if (state_.FormLoading != 0) return;
    if (Status saved = SaveSystemConfig(suite_, TrimBlanks(FromQString(DirectoryList->currentText()))); !saved)
        Tell(ui_, saved.Text(), true);
    FillProgList(std::string(), 0);
    ShowStatusBar();
    // setFocus is meant for the list only while the program choice is on screen.
    if (ProgList->isVisible()) ProgList->setFocus();
}

void ReverseForm::Search_Click() {
    state_.SearchMode = kSearchPrograms;
    SearchForm form(suite_, ui_, state_.SearchMode, std::string(), state_.FormLoading, this);
    form.Form_Load();
    form.exec();
    state_.SearchMode = kNoSearch;
    const SearchResult result = form.Result;
    if (result.Found == 0) {
        ProgList->setFocus();
        return;
    }
    if (result.Directory != suite_.JobDirectoryName) {
        if (Status saved = SaveSystemConfig(suite_, result.Directory); !saved) Tell(ui_, saved.Text(), true);
        ShowStatusBar();
    }
    // The found name is selected in the refilled list. If that worked, the search counts as the
    // choice and goes straight on as Ok does; if not, the user chooses from the list.
    FillProgList(result.Name, 2);
    const QListWidgetItem* item = ProgList->currentItem();
    if (item != nullptr && item->isSelected()) ProgOk_Click();
}

void ReverseForm::ProgCncl_Click() {
    ProgFrame->hide();
    EnableReverseMenus();
}

// ---- Tooling page ------------------------------------------------------------------------------

void ReverseForm::ShowPage() {
    for (int i = 1; i <= 4; ++i) ShtBox[i]->setText(ToQString(page_.SheetTexts[static_cast<std::size_t>(i)]));
    // Rows are added to one list after another, so a sync in between would ask for rows that the
    // other lists do not have yet.
    state_.FormLoading = -1;
    for (int i = 1; i <= 4; ++i) TrtList[i]->clear();
    // Each tool adds one item to all four lists, so the same row number means the same tool in
    // every column. SyncToolRows and SelectTool_Click depend on this.
    for (const ToolRowTexts& row : page_.Rows) {
        TrtList[1]->addItem(ToQString(row.Station));
        TrtList[2]->addItem(ToQString(row.Shape));
        TrtList[3]->addItem(ToQString(row.Size));
        TrtList[4]->addItem(ToQString(row.Angle));
    }
    // The range has to be set before the value, because a scroll bar forces its value into the
    // current range.
    TrtBar->setRange(0, page_.ScrollMaximum);
    TrtBar->setValue(0);
    for (int i = 1; i <= 4; ++i) TrtList[i]->setCurrentRow(0);
    // Cleared before the materials are filled in, so a selection made by that fill can run
    // MaterialList_Click and load the material.
    state_.FormLoading = 0;
    ApplyListFill(MaterialList, page_.Materials);
    ViewPanel->setTitle(ToQString(page_.ProgramName));
    RvsBck->show();
}

void ReverseForm::MaterialList_Click() {
    // The index is -1 when the list has no selection, for instance after it was emptied.
    if (state_.FormLoading != 0 || MaterialList->currentIndex() < 0) return;
    const std::string name = TrimBlanks(FromQString(MaterialList->currentText()));
    // CompleteDrawing later writes the material held in the suite into the drawing's header, so a
    // choice here takes effect without further steps.
    suite_.Material.MaterialName = name;
    LoadMaterialAndLibrary(suite_, ui_, name);
}

void ReverseForm::ViewProgram_Click() {
    // One review window at most: a click while it is open only brings it to the front.
    // WA_DeleteOnClose deletes it on closing, and the next click then builds a new one.
    if (ReviewWindow.isNull()) {
        ReviewWindow = new Review(suite_, state_, this);
        ReviewWindow->setAttribute(Qt::WA_DeleteOnClose);
        ReviewWindow->Form_Load();
    }
    ReviewWindow->show();
    ReviewWindow->raise();
    ReviewWindow->activateWindow();
}

void ReverseForm::CloseReview() {
    if (!ReviewWindow.isNull()) ReviewWindow->close();
}

void ReverseForm::RvsOk_Click() {
    // Slot 0 stays empty, because the boxes and ReadSheetAndClamps count from 1.
    std::array<std::string, 5> texts;
    for (int i = 1; i <= 4; ++i) texts[static_cast<std::size_t>(i)] = FromQString(ShtBox[i]->text());
    if (Status done = CompleteDrawing(suite_, state_, texts); !done) {
        // Nothing was replaced or removed: the page stays for another try or "Cancel".
        Tell(ui_, done.Text() + "\n\n" + kReverseAborted, true);
        return;
    }
    // The page and the review window go before the message, so the user does not see a finished
    // page behind it. The menus come back only after the message is answered.
    RvsBck->hide();
    CloseReview();
    Tell(ui_, "Reverse Engineering Complete !");
    EnableReverseMenus();
}

// Touches no files: the processor's drawing and its exchange files stay as they are.
void ReverseForm::RvsCncl_Click() {
    RvsBck->hide();
    CloseReview();
    EnableReverseMenus();
}

void ReverseForm::SyncToolRows(int index) {
    if (index < 1 || index > 4) return;
    const int row = TrtList[index]->currentRow();
    // The earlier value is put back rather than 0, so a call made during a load does not end the
    // loading state too soon.
    const std::int16_t before = state_.FormLoading;
    state_.FormLoading = -1;  // the other lists follow without answering in turn
    for (int i = 1; i <= 4; ++i) TrtList[i]->setCurrentRow(row);
    state_.FormLoading = before;
    // The item at the upper left corner of the first list is the top visible row. If row 7 is on
    // top while the bar stands at 5, the bar moves to 7 and TrtBar_Change brings all four lists
    // there. An empty list gives an invalid index and the value 0.
    const QModelIndex top = TrtList[1]->indexAt(QPoint(1, 1));
    TrtBar->setValue(top.isValid() ? top.row() : 0);
    // From here on the arrow keys work on the first list, whichever column was clicked.
    TrtList[1]->setFocus();
}

void ReverseForm::TrtList_Click(int index) {
    if (state_.FormLoading != 0) return;
    SyncToolRows(index);
}

// Needed besides TrtList_Click, because a press on the row that is already current raises no
// currentRowChanged, and the columns must still be lined up.
void ReverseForm::TrtList_MouseDown(int index) { SyncToolRows(index); }

void ReverseForm::TrtList_MouseMove(int index, Qt::MouseButtons buttons) {
    // Only a drag with a button held moves the selection; plain movement over the list is ignored.
    if (buttons != Qt::NoButton) SyncToolRows(index);
}

void ReverseForm::TrtList_DblClick(int index) {
    // First the sync, since SelectTool_Click takes its row from the first list and not from the
    // one clicked.
    SyncToolRows(index);
    SelectTool_Click();
}

void ReverseForm::SelectTool_Click() {
    const int row = TrtList[1]->currentRow();
    // Without rows there is nothing to give a tool to.
    if (row < 0 || row >= state_.RowCount) return;
    RvsTol dialog(suite_, ui_, state_, this);
    dialog.Form_Load();
    dialog.exec();
    ToolRowTexts texts;
    // The choice is entered in the state, which RvsOk_Click hands to CompleteDrawing. Only when it
    // was applied are the row's texts renewed; the station in column 1 stays the same.
    if (ApplyToolChoice(state_, state_.ToolChoice.Tool, row, suite_.InchDisplay, texts)) {
        TrtList[2]->item(row)->setText(ToQString(texts.Shape));
        TrtList[3]->item(row)->setText(ToQString(texts.Size));
        TrtList[4]->item(row)->setText(ToQString(texts.Angle));
    }
    TrtList[1]->setFocus();
    // With the tool chosen, Ok becomes the default button of the page.
    RvsOk->setDefault(true);
}

void ReverseForm::TrtBar_Change(int value) {
    for (int i = 1; i <= 4; ++i) {
        // item gives null for a value without a row, as in an empty list, and such a list is left
        // alone.
        if (QListWidgetItem* item = TrtList[i]->item(value)) TrtList[i]->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

// Sees only the keys that the widget with the focus did not use itself. Enter and Escape act as Ok
// and Cancel of whichever part is visible, with the program choice asked first.
void ReverseForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if (ProgFrame->isVisible() && (enter || escape)) {
        enter ? ProgOk_Click() : ProgCncl_Click();
        return;
    }
    if (RvsBck->isVisible() && (enter || escape)) {
        enter ? RvsOk_Click() : RvsCncl_Click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool ReverseForm::eventFilter(QObject* watched, QEvent* event) {
    // The search starts at begin() + 1 because slot 0 holds no list. A move or resize of a single
    // column places all four headings anew.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        (watched == TrtHead[1]->parentWidget() ||
         std::find(TrtList.begin() + 1, TrtList.end(), watched) != TrtList.end())) {
        for (int i = 1; i <= 4; ++i) {
            QWidget* row = TrtHead[i]->parentWidget();
            // The list and the heading row are measured from the same parent, so the difference is
            // the place inside the row: a list at x 170 and a row at x 11 put the heading at 159.
            TrtHead[i]->setGeometry(TrtList[i]->x() - row->x(), 0, TrtList[i]->width(), row->height());
        }
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
        for (int i = 1; i <= 4; ++i) {
            if (watched != TrtList[i]->viewport()) continue;
            // The list takes the row under the pointer first; the others follow it then.
            const auto buttons = static_cast<QMouseEvent*>(event)->buttons();
            const bool press = event->type() == QEvent::MouseButtonPress;
            // The buttons and the kind of event are copied into the lambda, because the event no
            // longer exists when the timer fires. With the form as context, the call is dropped if
            // the form is gone by then.
            QTimer::singleShot(0, this, [this, i, buttons, press] {
                press ? TrtList_MouseDown(i) : TrtList_MouseMove(i, buttons);
            });
        }
    }
    if (event->type() == QEvent::FocusIn) {
        for (int i = 1; i <= 4; ++i) {
            QLineEdit* box = ShtBox[i];
            // Selected after the focus change is complete, so that typing replaces the old value
            // and a mouse press does not undo the selection.
            if (watched == box && !box->text().isEmpty()) QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
    }
    // The events are only watched here; handing them to the base class lets the widgets receive
    // them as usual.
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
