#include "frontend/forms/front_end.h"

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "common/suite_config.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/news_form.h"
#include "frontend/forms/receive_form.h"
#include "frontend/forms/send_form.h"
#include "frontend/receive/front_end_receive.h"
#include "platform/files.h"
#include "platform/qt/qt_ui.h"
#include "platform/ui.h"

namespace tarnivex {

// ---- Window ------------------------------------------------------------------------------

FrontEnd::FrontEnd(Suite& suite, Ui& ui, QWidget* parent) : QMainWindow(parent), suite_(suite), ui_(ui) {
    setObjectName("FrontEnd");
    FormRows<FrontEnd> rows(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    rows.Add(MenuLine, layout, nullptr)->setFrameShape(QFrame::HLine);
    MenuLine->setFrameShadow(QFrame::Sunken);

    // The received-programs frame: as wide as the window, with a margin about it.
    auto* frameRow = new QHBoxLayout;
    frameRow->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(frameRow);
    rows.Add(ReceiveFrame, frameRow, nullptr, 1);
    auto* frameLayout = new QVBoxLayout(ReceiveFrame);
    rows.Add(ReceiveLabel, frameLayout, "Programs Received");
    rows.Add(ReceiveList, frameLayout, nullptr)->setSelectionMode(QAbstractItemView::NoSelection);
    // A log line is read whole: never cut with "...", scrolled sideways when the window is narrow.
    ReceiveList->setTextElideMode(Qt::ElideNone);
    ReceiveList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ReceiveList->installEventFilter(this);
    rows.Add(ReceiveButton, frameLayout, "Clear Receive List").On(&QPushButton::clicked, &FrontEnd::ReceiveButton_Click);
    ReceiveFrame->hide();
    layout->addStretch(1);
    rows.Add(StatusBar, layout, nullptr);
    setCentralWidget(central);

    // What the background receive tells goes to the notice, never into a box of its own.
    News = new NewsForm(this);
    Receiver = new BackgroundReceiver(suite_, this);
    Receiver->SetNewsHandler([this](const std::vector<std::string>& texts) { News->Add(texts); });
    Receiver->SetListHandler([this](const ReceivePanel& panel) {
        ReceiveList->ShowLines(panel.Lines);
        ReceiveFrame->setVisible(panel.FrameVisible);
        // The newest line is the one to read.
        ReceiveList->scrollToBottom();
    });
    // A program received adds its line; the rows before it are kept.
    Receiver->SetLinesHandler([this](const std::vector<std::string>& lines) {
        ReceiveList->AddLines(lines);
        ReceiveFrame->setVisible(true);
        ReceiveList->scrollToBottom();
    });
    Receiver->SetStateHandler([this] { ShowStatus(); });

    BuildMenus();
    ApplyMenus();
    resize(640, 420);
}

FrontEnd::~FrontEnd() {
    delete receiveForm_;
    delete sendForm_;
    Form_Unload();
}

void FrontEnd::BuildMenus() {
    // Handlers by control name; a control array's handler receives the index.
    const std::map<std::string, std::function<void(int)>> handlers = {
        {"MachineItem", [this](int) { MachineItem_Click(); }},
        {"DirectoryItem", [this](int i) { DirectoryItem_Click(i); }},
        {"SearchItem", [this](int) { SearchItem_Click(); }},
        {"FileItem", [this](int i) { FileItem_Click(i); }},
        {"RestoreItem", [this](int) { RestoreItem_Click(); }},
        {"ExternalItem", [this](int i) { ExternalItem_Click(i); }},
        {"RainerItem", [this](int i) { RainerItem_Click(i); }},
        {"ExitItem", [this](int) { ExitItem_Click(); }},
        {"DrawingPackage", [this](int) { DrawingPackage_Click(); }},
        {"NestingPackage", [this](int) { NestingPackage_Click(); }},
        {"CreateProgram", [this](int) { CreateProgram_Click(); }},
        {"EditItem", [this](int i) { EditItem_Click(i); }},
        {"StripItem", [this](int i) { StripItem_Click(i); }},
        {"ViewItem", [this](int i) { ViewItem_Click(i); }},
        {"CommsItem", [this](int i) { CommsItem_Click(i); }},
        {"ExecItem", [this](int i) { ExecItem_Click(i); }},
        {"ReverseEngineering", [this](int) { ReverseEngineering_Click(); }},
        {"ToolLibrary", [this](int) { ToolLibrary_Click(); }},
        {"MaterialDatabase", [this](int) { MaterialDatabase_Click(); }},
        {"ProfileSettings", [this](int) { ProfileSettings_Click(); }},
        {"StockManager", [this](int) { StockManager_Click(); }},
        {"ShapeManager", [this](int) { ShapeManager_Click(); }},
        {"DataFileGeneral", [this](int i) { DataFileGeneral_Click(i); }},
        {"DataFileMachine", [this](int i) { DataFileMachine_Click(i); }},
        {"DataFileDrawing", [this](int i) { DataFileDrawing_Click(i); }},
        {"DataFileProgram", [this](int i) { DataFileProgram_Click(i); }},
        {"DataFileComms", [this](int i) { DataFileComms_Click(i); }},
        {"DataFileManuals", [this](int i) { DataFileManuals_Click(i); }},
        {"RestoreDefaults", [this](int) { RestoreDefaults_Click(); }},
        {"ExportSystem", [this](int i) { ExportSystem_Click(i); }},
        {"Manuals", [this](int) { Manuals_Click(); }},
    };

    std::map<std::string, QMenu*> menus;
    for (const auto& def : FrontEndMenuDefinitions()) {
        QMenu* parent = def.Parent.empty() ? nullptr : menus.at(def.Parent);
        const QString caption = ToQString(def.Caption);
        QAction* action = nullptr;
        switch (def.Kind) {
            case MenuKind::Menu: {
                auto* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
                menus[def.Key] = menu;
                action = menu->menuAction();
                break;
            }
            case MenuKind::Separator: action = parent->addSeparator(); break;
            case MenuKind::Item: {
                action = parent ? parent->addAction(caption) : menuBar()->addAction(caption);
                const auto bracket = def.Key.find('(');
                const std::string base = def.Key.substr(0, bracket);
                const int index = bracket == std::string::npos ? 0 : std::stoi(def.Key.substr(bracket + 1));
                const auto handler = handlers.at(base);
                // Queued, so that a handler that waits (a launched program) never runs inside
                // the menu's own event handling.
                connect(action, &QAction::triggered, this, [handler, index] { handler(index); },
                        Qt::QueuedConnection);
                break;
            }
        }
        action->setObjectName(ToQString(def.Key));
        actions_[def.Key] = action;
    }
}

QAction* FrontEnd::MenuAction(const std::string& key) const {
    const auto it = actions_.find(key);
    return it == actions_.end() ? nullptr : it->second;
}

void FrontEnd::ApplyMenus() {
    for (const auto& [key, action] : actions_) {
        const MenuState& state = menus_.Item(key);
        action->setVisible(state.Visible);
        action->setEnabled(state.Enabled);
    }
}

void FrontEnd::ShowStatus() {
    // A job directory chosen is where the receive files programs without a header from now on.
    Receiver->Receive.FollowSuite();
    const StatusTexts texts = StatusLineTexts(suite_);
    // Between the job directory and the machine: whether the background receive listens.
    StatusBar->SetTexts({texts.Left, Receiver->Receive.StatusText(), texts.Right});
}

Status FrontEnd::Form_Load() {
    DialogBusy = 0;
    setWindowTitle(ToQString(kFrontEndTitle));
    Status status = LoadSettings(suite_, ui_, [this] { OpenBackgroundReceive(); },
                                 [this](const std::vector<std::string>& texts) { News->Add(texts); });
    if (!status) return status;
    ShowMenus(menus_, suite_);
    ShowStatus();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
    return status;
}

void FrontEnd::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // Every port closes now: a transfer under way ends failed and says so, a program coming in
    // is kept aside and told.
    Receiver->Port.CloseForEnd();
    Receiver->Receive.CloseBackgroundReceive();
    // A receive dialog closed after this gives back no port.
    Receiver->Receive.BackgroundActive = false;
}

void FrontEnd::closeEvent(QCloseEvent* event) {
    Form_Unload();
    // The program ends here once all is told, not when its last window goes: a box still to
    // come (a dialog's, the receive's) would be dropped, or a nested loop keep it from ending.
    QApplication::setQuitOnLastWindowClosed(false);
    event->accept();
    EndWhenTold();
}

void FrontEnd::EndWhenTold() {
    // A dialog whose transfer the close ended gives its port back and shows its box first; a
    // box up is read first. What the close told joins the notice, and the program ends once
    // the notice has been read and closed, whichever way the window was closed.
    if (Receiver->Port.Taken() || QApplication::activeModalWidget()) {
        QTimer::singleShot(50, this, &FrontEnd::EndWhenTold);
        return;
    }
    Receiver->TellNow();
    if (!News->Empty()) {
        if (!News->isVisible()) News->show();
        QTimer::singleShot(50, this, &FrontEnd::EndWhenTold);
        return;
    }
    if (EndProgram) EndProgram(0);
}

void FrontEnd::OpenBackgroundReceive() { Receiver->Receive.OpenBackgroundReceive(); }

ReceiveForm* FrontEnd::ReceiveDialog() const { return receiveForm_ && !receiveForm_->Unloaded() ? receiveForm_.data() : nullptr; }

void FrontEnd::ShowReceiveForm(CommsDialog mode) {
    if (CommsDialogOpen(Comms.CommsMode)) {
        RaiseCommsDialog();
        return;
    }
    if (receiveForm_) receiveForm_->deleteLater();
    Comms.CommsMode = mode;
    auto* form = new ReceiveForm(suite_, ui_, Receiver->Port, Comms, DialogBusy, this);
    form->setWindowFlag(Qt::Window);
    receiveForm_ = form;
    form->Form_Load();
    if (mode == CommsDialog::ReceiveExecutive) {
        form->setModal(true);
        form->exec();
    } else {
        form->show();
    }
}

void FrontEnd::Fail(const Status& status) {
    const int code = ReportStartupFailure(ui_, status);
    hide();
    QCoreApplication::exit(code);
}

void FrontEnd::ReloadAfterLaunch() {
    Status status = ReloadSettings(suite_, ui_, [this] { OpenBackgroundReceive(); });
    if (!status) {
        Fail(status);
        return;
    }
    ShowMenus(menus_, suite_);
    ApplyMenus();
    ShowStatus();
}

void FrontEnd::Launch(LaunchEntry entry) {
    LaunchHooks hooks;
    hooks.MenusChanged = [this] { ApplyMenus(); };
    hooks.Reload = [this] { ReloadAfterLaunch(); };
    LaunchProgram(suite_, ui_, menus_, LaunchDefinitionFor(entry, suite_), hooks);
}

// ---- Menu handlers -----------------------------------------------------------------------

// The file-management entries (machine, directories, search, files, restore) are in
// front_end_dialogs.cpp, the Rainer floppy entries in front_end_rainer.cpp, the edit dialog's
// and the set-up entries in front_end_setup.cpp, import and export in front_end_external.cpp.

void FrontEnd::ExitItem_Click() {
    // As the window's close: nothing the close has to tell is dropped by the end.
    close();
}

void FrontEnd::DrawingPackage_Click() { Launch(LaunchEntry::DrawingPackage); }
void FrontEnd::NestingPackage_Click() { Launch(LaunchEntry::NestingPackage); }
void FrontEnd::CreateProgram_Click() { Launch(LaunchEntry::CreateProgram); }
void FrontEnd::ReverseEngineering_Click() { Launch(LaunchEntry::ReverseEngineering); }
void FrontEnd::ToolLibrary_Click() { Launch(LaunchEntry::ToolLibrary); }
void FrontEnd::MaterialDatabase_Click() { Launch(LaunchEntry::MaterialDatabase); }
void FrontEnd::ProfileSettings_Click() { Launch(LaunchEntry::ProfileSettings); }
void FrontEnd::StockManager_Click() { Launch(LaunchEntry::StockManager); }
void FrontEnd::ShapeManager_Click() { Launch(LaunchEntry::ShapeManager); }

void FrontEnd::CommsItem_Click(int index) {
    const bool westinghouse = suite_.WestinghouseControl;
    if (index == 2)
        ShowReceiveForm(westinghouse ? CommsDialog::ReceiveWestinghouseProgram : CommsDialog::ReceiveProgram);
    else if (index == 1)
        ShowSendForm(westinghouse ? CommsDialog::SendWestinghousePrograms : CommsDialog::SendPrograms);
}
void FrontEnd::ExecItem_Click(int index) {
    if (index == 2) ShowReceiveForm(CommsDialog::ReceiveExecutive);
    else if (index == 1) ShowSendForm(CommsDialog::SendExecutive);
}
// ---- Received-programs panel -------------------------------------------------------------

void FrontEnd::ReceiveButton_Click() {
    Receiver->Receive.ClearReceiveList();
    ReceiveList->clear();
    ReceiveFrame->hide();
}

void FrontEnd::ReceiveList_GotFocus() {
    // The list is for reading only.
    ReceiveList->clearSelection();
    ReceiveList->setCurrentRow(-1);
    if (ReceiveButton->isVisible()) ReceiveButton->setFocus();
}

bool FrontEnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ReceiveList && event->type() == QEvent::FocusIn) ReceiveList_GotFocus();
    // Filled before it had a size (at the start), the list scrolls once its size is known.
    if (watched == ReceiveList && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        QTimer::singleShot(0, ReceiveList, [list = ReceiveList] { list->scrollToBottom(); });
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarnivex
