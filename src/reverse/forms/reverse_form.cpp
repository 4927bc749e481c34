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

    FileMenu = menuBar()->addMenu("&File");
    MachineItem[1] = FileMenu->addAction("Select &Machine");
    MachineItem[2] = FileMenu->addAction("Select &Reverse");
    FileMenu->addSeparator();
    const char* directoryCaptions[] = {"Change &Directory", "Create Directory", "Rename Directory", "Delete Directory"};
    for (int i = 1; i <= 4; ++i) DirectoryItem[i] = FileMenu->addAction(directoryCaptions[i - 1]);
    FileMenu->addSeparator();
    SearchItem = FileMenu->addAction("File &Search");
    FileMenu->addSeparator();
    const char* fileCaptions[] = {"Delete File(s)", "Rename File As ...", "Copy File As ...", "Move File(s) To ...",
                                  "Copy File(s) To ..."};
    for (int i = 1; i <= 5; ++i) FileItem[i] = FileMenu->addAction(fileCaptions[i - 1]);
    FileMenu->addSeparator();
    ImportItem[1] = FileMenu->addAction("Import Program(s)");
    ImportItem[2] = FileMenu->addAction("Import Sub-Routine(s)");
    FileMenu->addSeparator();
    const char* subCaptions[] = {"Delete Sub-Routine(s)", "Rename Sub-Routine", "Copy Sub-Routine"};
    for (int i = 1; i <= 3; ++i) SubItem[i] = FileMenu->addAction(subCaptions[i - 1]);
    FileMenu->addSeparator();
    Exit = FileMenu->addAction("E&xit");
    EditMenu = menuBar()->addMenu("&Edit");
    EditItem[1] = EditMenu->addAction("Edit &Program");
    EditItem[2] = EditMenu->addAction("Edit Sub-Routine");
    ReverseEngineer = menuBar()->addAction("&Reverse");

    for (int i = 1; i <= 2; ++i) connect(MachineItem[i], &QAction::triggered, this, [this, i] { MachineItem_Click(i); });
    for (int i = 1; i <= 4; ++i)
        connect(DirectoryItem[i], &QAction::triggered, this, [this, i] { DirectoryItem_Click(i); });
    connect(SearchItem, &QAction::triggered, this, &ReverseForm::SearchItem_Click);
    for (int i = 1; i <= 5; ++i) connect(FileItem[i], &QAction::triggered, this, [this, i] { FileItem_Click(i); });
    for (int i = 1; i <= 2; ++i) connect(ImportItem[i], &QAction::triggered, this, [this, i] { ImportItem_Click(i); });
    for (int i = 1; i <= 3; ++i) connect(SubItem[i], &QAction::triggered, this, [this, i] { SubItem_Click(i); });
    connect(Exit, &QAction::triggered, this, &ReverseForm::Exit_Click);
    for (int i = 1; i <= 2; ++i) connect(EditItem[i], &QAction::triggered, this, [this, i] { EditItem_Click(i); });
    connect(ReverseEngineer, &QAction::triggered, this, &ReverseForm::ReverseEngineer_Click);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    StatusBar = new StatusStrip(central);
    StatusBar->setObjectName("StatusBar");

    // Program choice.
    ProgFrame = new QGroupBox(central);
    auto* progLayout = new QVBoxLayout(ProgFrame);
    DirectoryList = new QComboBox(ProgFrame);
    ProgList = new QListWidget(ProgFrame);
    progLayout->addWidget(DirectoryList);
    progLayout->addWidget(ProgList);
    auto* progButtons = new QHBoxLayout();
    ProgOk = new QPushButton("Ok", ProgFrame);
    ProgCncl = new QPushButton("Cancel", ProgFrame);
    Search = new QPushButton("Search", ProgFrame);
    progButtons->addWidget(ProgOk);
    progButtons->addWidget(ProgCncl);
    progButtons->addWidget(Search);
    progLayout->addLayout(progButtons);
    layout->addWidget(ProgFrame);
    ProgFrame->hide();

    // Tooling page.
    RvsBck = new QWidget(central);
    auto* page = new QVBoxLayout(RvsBck);
    auto* sheetRow = new QHBoxLayout();
    auto* sheetFrame = new QGroupBox(" X       SHEET       Y ", RvsBck);
    auto* clampFrame = new QGroupBox(" Left     CLAMPS    Right ", RvsBck);
    auto* sheetLayout = new QHBoxLayout(sheetFrame);
    auto* clampLayout = new QHBoxLayout(clampFrame);
    for (int i = 1; i <= 4; ++i) {
        ShtBox[i] = new QLineEdit(i <= 2 ? sheetFrame : clampFrame);
        (i <= 2 ? sheetLayout : clampLayout)->addWidget(ShtBox[i]);
        ShtBox[i]->installEventFilter(this);
    }
    sheetRow->addWidget(sheetFrame);
    sheetRow->addWidget(clampFrame);
    page->addLayout(sheetRow);
    // Each heading stands over its column, wherever the layout puts the column; the columns
    // show the rows that the shared bar counts on.
    auto* headings = new QWidget(RvsBck);
    headings->setFixedHeight(headings->fontMetrics().height() + 2);
    auto* columns = new QHBoxLayout();
    const char* const heads[] = {"STATION", "TYPE", "SIZE", "ANGLE"};
    for (int i = 1; i <= 4; ++i) {
        TrtHead[i] = new QLabel(heads[i - 1], headings);
        TrtList[i] = new QListWidget(RvsBck);
        TrtList[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FixRowsShown(TrtList[i], kVisibleToolRows);
        columns->addWidget(TrtList[i], i == 2 || i == 3 ? 2 : 1);
        TrtList[i]->installEventFilter(this);
        TrtList[i]->viewport()->installEventFilter(this);
    }
    TrtBar = new QScrollBar(Qt::Vertical, RvsBck);
    TrtBar->setRange(0, 0);
    columns->addWidget(TrtBar);
    headings->installEventFilter(this);
    page->addWidget(headings);
    page->addLayout(columns);
    auto* bottom = new QHBoxLayout();
    auto* materialPanel = new QGroupBox("Material", RvsBck);
    auto* materialLayout = new QHBoxLayout(materialPanel);
    MaterialList = new QComboBox(materialPanel);
    materialLayout->addWidget(MaterialList);
    ViewPanel = new QGroupBox("Filename", RvsBck);
    auto* viewLayout = new QHBoxLayout(ViewPanel);
    ViewProgram = new QPushButton("View Program", ViewPanel);
    viewLayout->addWidget(ViewProgram);
    RvsOk = new QPushButton("Ok", RvsBck);
    RvsCncl = new QPushButton("Cancel", RvsBck);
    SelectTool = new QPushButton("Select Tool", RvsBck);
    bottom->addWidget(SelectTool);
    bottom->addWidget(materialPanel);
    bottom->addWidget(ViewPanel);
    bottom->addWidget(RvsOk);
    bottom->addWidget(RvsCncl);
    page->addLayout(bottom);
    layout->addWidget(RvsBck);
    RvsBck->hide();
    layout->addStretch(1);
    // The status line stands at the foot of the window, under whatever the window shows.
    layout->addWidget(StatusBar);
    setCentralWidget(central);

    connect(ProgOk, &QPushButton::clicked, this, &ReverseForm::ProgOk_Click);
    connect(ProgCncl, &QPushButton::clicked, this, &ReverseForm::ProgCncl_Click);
    connect(Search, &QPushButton::clicked, this, &ReverseForm::Search_Click);
    connect(ProgList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { ProgList_DblClick(); });
    connect(DirectoryList, &QComboBox::currentIndexChanged, this, [this](int) { DirectoryList_Click(); });
    connect(MaterialList, &QComboBox::currentIndexChanged, this, [this](int) { MaterialList_Click(); });
    connect(ViewProgram, &QPushButton::clicked, this, &ReverseForm::ViewProgram_Click);
    connect(RvsOk, &QPushButton::clicked, this, &ReverseForm::RvsOk_Click);
    connect(RvsCncl, &QPushButton::clicked, this, &ReverseForm::RvsCncl_Click);
    connect(TrtBar, &QScrollBar::valueChanged, this, &ReverseForm::TrtBar_Change);
    connect(SelectTool, &QPushButton::clicked, this, &ReverseForm::SelectTool_Click);
    for (int i = 1; i <= 4; ++i) {
        connect(TrtList[i], &QListWidget::currentRowChanged, this, [this, i](int) { TrtList_Click(i); });
        connect(TrtList[i], &QListWidget::itemDoubleClicked, this, [this, i](QListWidgetItem*) { TrtList_DblClick(i); });
    }
    resize(640, 520);
}

Status ReverseForm::Form_Load() {
    if (Status st = LoadReverseSetup(suite_, ui_, state_); !st) return st;
    MachineItem[1]->setEnabled(suite_.MachineCount > 1);
    MachineItem[2]->setEnabled(suite_.ReverseCount > 1);
    ShowStatusBar();
    return Status::Success();
}

void ReverseForm::ShowStatusBar() {
    const StatusTexts texts = ReverseStatusTexts(suite_, state_);
    StatusBar->SetTexts({texts.Left, texts.Centre, texts.Right});
}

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
        if (!form.Failure()) {
            Fail(form.Failure());
            return;
        }
    } else {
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
    state_.DirectoryMode = static_cast<std::int16_t>(index);
    DirectoryForm form(suite_, ui_, index, this);
    form.Form_Load();
    form.exec();
    state_.DirectoryMode = 0;
    ShowStatusBar();
    EnableReverseMenus();
}

void ReverseForm::SearchItem_Click() {
    DisableReverseMenus();
    state_.SearchMode = 3;
    SearchForm form(suite_, ui_, state_.SearchMode, std::string(), state_.FormLoading, this);
    form.Form_Load();
    form.exec();
    state_.SearchMode = 0;
    const SearchResult& result = form.Result;
    if (result.Found != 0) {
        if (result.Directory != suite_.JobDirectoryName) {
            if (Status saved = SaveSystemConfig(suite_, result.Directory); !saved) Tell(ui_, saved.Text(), true);
            ShowStatusBar();
        }
        SaveLastFile(suite_, suite_.JobDirectoryName, result.Name);
    }
    EnableReverseMenus();
}

void ReverseForm::FileItem_Click(int index) {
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
    if (index == 2) {
        DisableReverseMenus();
        state_.SubMode = 4;
        SubForm form(suite_, ui_, state_, this);
        form.Form_Load();
        form.exec();
        EnableReverseMenus();
        return;
    }
    if (index != 1) return;
    DisableReverseMenus();
    state_.EditMode = 1;
    EditForm form(suite_, ui_, EditAction::EditProgram, state_.FormLoading, [this] { ShowStatusBar(); }, this);
    form.Form_Load();
    form.exec();
    state_.EditMode = 0;
    EnableReverseMenus();
}

void ReverseForm::Exit_Click() { QCoreApplication::quit(); }

// ---- Program choice --------------------------------------------------------------------------

void ReverseForm::FillProgList(const std::string& selected, int selection) {
    const ListFill fill = FillFileList(suite_, suite_.MachineStem, suite_.JobDirectoryName, selected, selection,
                                       kLastProgram, std::string());
    ApplyListFill(ProgList, fill);
}

void ReverseForm::ReverseEngineer_Click() {
    DisableReverseMenus();
    state_.FormLoading = -1;
    if (HasColon(suite_.JobDirectoryName)) {
        if (Status saved = SaveSystemConfig(suite_, std::string()); !saved) Tell(ui_, saved.Text(), true);
        ShowStatusBar();
    }
    std::string directory, name;
    if (ReadLastFile(suite_, directory, name, kLastProgram)) {
        if (Status saved = SaveSystemConfig(suite_, directory); !saved) Tell(ui_, saved.Text(), true);
        ShowStatusBar();
        FillProgList(name, 2);
    } else {
        FillProgList(std::string(), 0);
    }
    ApplyListFill(DirectoryList,
                  FillDirectoryList(suite_, suite_.MachineStem, suite_.JobDirectoryName, false, true, 2));
    state_.FormLoading = 0;
    ProgFrame->show();
    ProgList->setFocus();
}

void ReverseForm::ProgOk_Click() {
    const QListWidgetItem* item = ProgList->currentItem();
    const std::string selected = item != nullptr && item->isSelected() ? FromQString(item->text()) : std::string();
    bool directoryChanged = false;
    const std::string name = ChooseReverseProgram(suite_, ui_, selected, directoryChanged);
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
    if (outcome != ReverseOutcome::Loaded) {
        EnableReverseMenus();
        return;
    }
    ShowPage();
}

void ReverseForm::ProgList_DblClick() { ProgOk_Click(); }

void ReverseForm::DirectoryList_Click() {
    if (state_.FormLoading != 0) return;
    if (Status saved = SaveSystemConfig(suite_, TrimBlanks(FromQString(DirectoryList->currentText()))); !saved)
        Tell(ui_, saved.Text(), true);
    FillProgList(std::string(), 0);
    ShowStatusBar();
    if (ProgList->isVisible()) ProgList->setFocus();
}

void ReverseForm::Search_Click() {
    state_.SearchMode = 2;
    SearchForm form(suite_, ui_, state_.SearchMode, std::string(), state_.FormLoading, this);
    form.Form_Load();
    form.exec();
    state_.SearchMode = 0;
    const SearchResult result = form.Result;
    if (result.Found == 0) {
        ProgList->setFocus();
        return;
    }
    if (result.Directory != suite_.JobDirectoryName) {
        if (Status saved = SaveSystemConfig(suite_, result.Directory); !saved) Tell(ui_, saved.Text(), true);
        ShowStatusBar();
    }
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
    state_.FormLoading = -1;
    for (int i = 1; i <= 4; ++i) TrtList[i]->clear();
    for (const ToolRowTexts& row : page_.Rows) {
        TrtList[1]->addItem(ToQString(row.Station));
        TrtList[2]->addItem(ToQString(row.Shape));
        TrtList[3]->addItem(ToQString(row.Size));
        TrtList[4]->addItem(ToQString(row.Angle));
    }
    TrtBar->setRange(0, page_.ScrollMaximum);
    TrtBar->setValue(0);
    for (int i = 1; i <= 4; ++i) TrtList[i]->setCurrentRow(0);
    state_.FormLoading = 0;
    ApplyListFill(MaterialList, page_.Materials);
    ViewPanel->setTitle(ToQString(page_.ProgramName));
    RvsBck->show();
}

void ReverseForm::MaterialList_Click() {
    if (state_.FormLoading != 0 || MaterialList->currentIndex() < 0) return;
    const std::string name = TrimBlanks(FromQString(MaterialList->currentText()));
    suite_.Material.MaterialName = name;
    LoadMaterialAndLibrary(suite_, ui_, name);
}

void ReverseForm::ViewProgram_Click() {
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
    std::array<std::string, 5> texts;
    for (int i = 1; i <= 4; ++i) texts[static_cast<std::size_t>(i)] = FromQString(ShtBox[i]->text());
    if (Status done = CompleteDrawing(suite_, state_, texts); !done) {
        // Nothing was replaced or removed: the page stays for another try or "Cancel".
        Tell(ui_, done.Text() + "\n\n" + kReverseAborted, true);
        return;
    }
    RvsBck->hide();
    CloseReview();
    Tell(ui_, "Reverse Engineering Complete !");
    EnableReverseMenus();
}

void ReverseForm::RvsCncl_Click() {
    RvsBck->hide();
    CloseReview();
    EnableReverseMenus();
}

void ReverseForm::SyncToolRows(int index) {
    if (index < 1 || index > 4) return;
    const int row = TrtList[index]->currentRow();
    const std::int16_t before = state_.FormLoading;
    state_.FormLoading = -1;  // the other lists follow without answering in turn
    for (int i = 1; i <= 4; ++i) TrtList[i]->setCurrentRow(row);
    state_.FormLoading = before;
    const QModelIndex top = TrtList[1]->indexAt(QPoint(1, 1));
    TrtBar->setValue(top.isValid() ? top.row() : 0);
    TrtList[1]->setFocus();
}

void ReverseForm::TrtList_Click(int index) {
    if (state_.FormLoading != 0) return;
    SyncToolRows(index);
}

void ReverseForm::TrtList_MouseDown(int index) { SyncToolRows(index); }

void ReverseForm::TrtList_MouseMove(int index, Qt::MouseButtons buttons) {
    if (buttons != Qt::NoButton) SyncToolRows(index);
}

void ReverseForm::TrtList_DblClick(int index) {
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
    if (ApplyToolChoice(state_, state_.ToolChoice.Tool, row, suite_.InchDisplay, texts)) {
        TrtList[2]->item(row)->setText(ToQString(texts.Shape));
        TrtList[3]->item(row)->setText(ToQString(texts.Size));
        TrtList[4]->item(row)->setText(ToQString(texts.Angle));
    }
    TrtList[1]->setFocus();
    RvsOk->setDefault(true);
}

void ReverseForm::TrtBar_Change(int value) {
    for (int i = 1; i <= 4; ++i) {
        if (QListWidgetItem* item = TrtList[i]->item(value)) TrtList[i]->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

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
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        (watched == TrtHead[1]->parentWidget() ||
         std::find(TrtList.begin() + 1, TrtList.end(), watched) != TrtList.end())) {
        for (int i = 1; i <= 4; ++i) {
            QWidget* row = TrtHead[i]->parentWidget();
            TrtHead[i]->setGeometry(TrtList[i]->x() - row->x(), 0, TrtList[i]->width(), row->height());
        }
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
        for (int i = 1; i <= 4; ++i) {
            if (watched != TrtList[i]->viewport()) continue;
            // The list takes the row under the pointer first; the others follow it then.
            const auto buttons = static_cast<QMouseEvent*>(event)->buttons();
            const bool press = event->type() == QEvent::MouseButtonPress;
            QTimer::singleShot(0, this, [this, i, buttons, press] {
                press ? TrtList_MouseDown(i) : TrtList_MouseMove(i, buttons);
            });
        }
    }
    if (event->type() == QEvent::FocusIn) {
        for (int i = 1; i <= 4; ++i) {
            QLineEdit* box = ShtBox[i];
            if (watched == box && !box->text().isEmpty()) QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
