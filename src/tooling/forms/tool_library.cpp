/*
 * Builds the menu bar from a table of entries and routes the items to handlers that open dialogs,
 * run the tool editor or fill the list panel. The constructor makes the widgets and menus;
 * Form_Load then sets the starting state and must run before the window is used. The handlers and
 * the panels share one ToolLibraryState, in which ToolListMode tells which list is open and
 * EditRecord which record is edited, 0 meaning a new tool. Handlers that show a dialog disable the
 * menus first and enable them afterwards. When a tool list opens, the menus stay disabled until
 * the panel's Ok or Cancel.
 */
#include "tooling/forms/tool_library.h"

#include <algorithm>
#include <functional>
#include <set>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_printer.h"
#include "platform/ui.h"
#include "common/text_format.h"
#include "tooling/forms/default_tools_form.h"
#include "tooling/forms/external_form.h"
#include "tooling/forms/library_form.h"
#include "tooling/forms/standard_turret_panel.h"
#include "tooling/forms/tool_editor.h"
#include "tooling/forms/tool_list_panel.h"
#include "tooling/printouts.h"
#include "tooling/station_codes.h"
#include "tooling/tool_commit.h"
#include "tooling/tool_editor.h"
#include "tooling/tool_list_rows.h"
#include "tooling/tool_settings.h"

namespace tarnivex {

// ---- Window ------------------------------------------------------------------------------

ToolLibrary::ToolLibrary(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : QMainWindow(parent), suite_(suite), state_(state), ui_(ui) {
    // The panel does not know this window: its Ok and Print buttons reach the handlers here only
    // through the callbacks set below, which must be in place before the user can press anything.
    setObjectName("ToolLibrary");
    setWindowTitle("Tool Library");
    FormRows<ToolLibrary> rows(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel in use stands at the top; the room below stays empty.
    rows.AddPanel(ToolPanel, layout, state_, ui_)->EnableMenus = [this] { EnableToolLibraryMenus(); };
    ToolPanel->OkRequested = [this] { ToolOk_Click(); };
    ToolPanel->PrintRequested = [this] {
        // The lambda captures the window, not the shape number, so the list printed is that of the
        // shape current when Print is pressed.
        Print([this](Printer& printer) { return PrintToolList(printer, ui_, suite_, state_.ToolShapeNumber); },
              "Tool List.pdf");
    };
    rows.AddPanel(Turrets, layout, suite_, state_, ui_)->DisableMenus = [this] { DisableToolLibraryMenus(); };
    Turrets->EnableMenus = [this] { EnableToolLibraryMenus(); };
    Turrets->Print = [this](const Printout& printout) { Print(printout, "Turret.pdf"); };
    layout->addStretch(1);
    rows.Add(StatusBar, layout, nullptr);
    setCentralWidget(central);
    AskPdfFile = [this](const std::string& suggestedName) {
        const QString file = QFileDialog::getSaveFileName(this, "Print To A PDF File",
                                                          QDir::home().filePath(ToQString(suggestedName)),
                                                          "PDF Files (*.pdf)");
        return FromQString(file);
    };
    // The menus must exist before the resize below, which takes the larger of 900 and the width
    // the menu bar asks for. An empty bar would give a meaningless width.
    BuildMenus();
    // Room for the tool lists, and for the whole menu bar whatever the font.
    resize(std::max(900, menuBar()->sizeHint().width()), 620);
}

void ToolLibrary::BuildMenus() {
    // Keyed by the menu key without its index. The lookup below uses at(), which throws for a
    // missing name, so a new item in the menu table needs a row here as well.
    const std::map<std::string, std::function<void(int)>> handlers = {
        {"LibraryItem", [this](int i) { LibraryItem_Click(i); }},
        {"DefaultTool", [this](int i) { DefaultTool_Click(i); }},
        {"TurretItem", [this](int i) { TurretItem_Click(i); }},
        {"PrintToolsItem", [this](int) { PrintToolsItem_Click(); }},
        {"ExportItem", [this](int) { ExportItem_Click(); }},
        {"ExitLibrary", [this](int) { ExitLibrary_Click(); }},
        {"ToolShape", [this](int i) { ToolShape_Click(i); }},
        {"AddTool", [this](int) { AddTool_Click(); }},
        {"EditTool", [this](int) { EditTool_Click(); }},
        {"DeleteTool", [this](int) { DeleteTool_Click(); }},
        {"Measurement", [this](int i) { Measurement_Click(i); }},
        {"ToolSettings", [this](int) { ToolSettings_Click(); }},
    };
    std::map<std::string, QMenu*> menus;
    // A menu must stand in the table before its children, because the parent is looked up among
    // the menus made so far and at() throws when it is not there yet. An entry without a parent
    // goes on the menu bar itself; a separator needs a parent.
    for (const ToolMenuEntry& entry : ToolLibraryMenuEntries()) {
        QMenu* parent = entry.Parent.empty() ? nullptr : menus.at(entry.Parent);
        const QString caption = ToQString(entry.Caption);
        QAction* action = nullptr;
        switch (entry.Kind) {
            case ToolMenuKind::Menu: {
                QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
                menus[entry.Key] = menu;
                action = menu->menuAction();
                break;
            }
            case ToolMenuKind::Separator: action = parent->addSeparator(); break;
            case ToolMenuKind::Item: {
                action = parent ? parent->addAction(caption) : menuBar()->addAction(caption);
                // A key such as "ToolShape(3)" splits into the base "ToolShape" and the index 3,
                // stoi stopping at the closing bracket. "ExportItem" has no bracket, so the base
                // is the whole key and the index is 0.
                const auto bracket = entry.Key.find('(');
                const std::string base = entry.Key.substr(0, bracket);
                const int index = bracket == std::string::npos ? 0 : std::stoi(entry.Key.substr(bracket + 1));
                // Qt flips the tick of a checkable action on a click, even when the entry was
                // already ticked. The handlers of these three groups therefore set the ticks of
                // their whole group again.
                if (base == "DefaultTool" || base == "ToolShape" || base == "Measurement") action->setCheckable(true);
                const auto handler = handlers.at(base);
                // Queued: a handler that opens a modal dialog never runs inside the menu's own
                // event handling. The handlers set every tick themselves.
                connect(action, &QAction::triggered, this, [handler, index] { handler(index); }, Qt::QueuedConnection);
                break;
            }
        }
        action->setObjectName(ToQString(entry.Key));
        // Stored under the full key, index included. A menu is stored through its menuAction, so
        // that disabling "ToolShapeMenu" shuts off the menu with all its entries.
        actions_[entry.Key] = action;
    }
}

// The callers in this window use the result without a test, so the keys they pass must be in the
// menu table.
QAction* ToolLibrary::MenuAction(const std::string& key) const {
    const auto it = actions_.find(key);
    return it == actions_.end() ? nullptr : it->second;
}

namespace {
std::string Indexed(const char* key, int index) { return std::string(key) + "(" + std::to_string(index) + ")"; }
// A row of a tool list as the user chose it.
ChosenTool Chosen(const ToolListRow& row) { return {row.RecordNumber, row.Record, TrimBlanks(row.Size)}; }
}  // namespace

// Starts the tooling and, only if that succeeded, sets the first state of the window. Any other
// outcome returns before state_ is touched. RouterMachine comes first because the starting shape
// and the shape menu depend on it, and the station code check comes last because it reads the
// shape number and letter set here.
ToolingStart ToolLibrary::Form_Load() {
    ToolingStart start = StartTooling(suite_, ui_);
    if (start.Outcome != ToolingStartOutcome::Started) return start;
    state_.RouterMachine = start.RouterMachine;
    state_.SpecialToolName.clear();
    state_.EditRecord = 0;
    state_.ToolListMode = kNoList;
    state_.AddingTools = false;
    ClearStnLidx();
    // A routing machine starts on the router shape and cannot leave it, since the shape menu is
    // disabled below. Other machines start on shape 1.
    state_.ToolShapeNumber = state_.RouterMachine ? kRouterShape : 1;
    state_.ToolShapeLetter = 'A';
    MenuAction("ToolShapeMenu")->setEnabled(!state_.RouterMachine);
    ToolPanel->ListLabel->setText(ToQString(DiameterHeading()));
    MenuAction("ToolSettings")->setVisible(suite_.PostParameterSwitch);
    SetMeasurementTicks();
    SetDefaultToolTicks(false);
    ToolStatus();
    CheckCurrentStationCodes();
    return start;
}

void ToolLibrary::ClearStnLidx() { state_.StnLidx.fill(false); }

// Recomputes the status line and the shape ticks from the suite and the state, so it has to be
// called after a change to either that they show. At most one shape is ticked; a TickedShape
// outside 1 to kToolShapeEntries leaves them all unticked.
void ToolLibrary::ToolStatus() {
    const ToolStatusTexts texts = ComputeToolStatus(suite_, state_);
    for (int i = 1; i <= kToolShapeEntries; ++i) MenuAction(Indexed("ToolShape", i))->setChecked(i == texts.TickedShape);
    StatusBar->SetTexts({texts.Left, texts.Centre, texts.Right});
}

void ToolLibrary::DisableToolLibraryMenus() {
    for (const auto key : kSwitchedToolMenus) MenuAction(std::string(key))->setEnabled(false);
}

// The shape menu is set after the loop, so that its own condition has the last word even if the
// loop enabled it.
void ToolLibrary::EnableToolLibraryMenus() {
    for (const auto key : kSwitchedToolMenus) MenuAction(std::string(key))->setEnabled(true);
    // A routing machine works on routers alone.
    MenuAction("ToolShapeMenu")->setEnabled(!state_.RouterMachine);
}

// The menu counts its entries from 1 and the tick array from 0: DefaultTool(1) shows ticks[0] and
// DefaultTool(4) shows ticks[3].
void ToolLibrary::SetDefaultToolTicks(bool afterDialog) {
    const auto ticks = DefaultToolTicks(suite_.Material.DefaultTools, afterDialog);
    for (int i = 1; i <= 4; ++i) MenuAction(Indexed("DefaultTool", i))->setChecked(ticks[static_cast<std::size_t>(i - 1)]);
}

void ToolLibrary::SetMeasurementTicks() {
    MenuAction("Measurement(1)")->setChecked(!suite_.InchDisplay);
    MenuAction("Measurement(2)")->setChecked(suite_.InchDisplay);
}

// Runs for shapes found in the shape table and for the router shape, and does nothing for others.
// A failure is only shown to the user; the caller carries on.
void ToolLibrary::CheckCurrentStationCodes() {
    if (!ToolShapeEntryAt(state_.ToolShapeNumber) && state_.ToolShapeNumber != kRouterShape) return;
    const Status status = CheckStationCodes(suite_.ZizizoMachine, suite_.Material.ToolBase, state_.ToolShapeLetter);
    if (!status) Tell(ui_, status.Text());
}

void ToolLibrary::NotAvailableYet(const std::string& key) {
    Tell(ui_, "\"" + ToolMenuCaption(key) + "\" Is Not Available Yet !");
}

// ---- Menu handlers -----------------------------------------------------------------------

void ToolLibrary::LibraryItem_Click(int index) {
    // Tested before the menus are disabled: a return after that point would leave them disabled.
    if (index < 1 || index > 3) return;
    DisableToolLibraryMenus();
    state_.LibraryMode = static_cast<std::int16_t>(index);
    {
        // The inner block destroys the form before the status line is computed again and the menus
        // come back. The form works on the same suite and state, so the texts shown before it may
        // no longer hold.
        LibraryForm form(suite_, state_, ui_, this);
        form.Form_Load();
        form.exec();
    }
    ToolStatus();
    EnableToolLibraryMenus();
}

void ToolLibrary::DefaultTool_Click(int index) {
    if (index < 1 || index > 4) return;
    DisableToolLibraryMenus();
    // The slot is set before the dialog is made and loaded, as the dialog learns which of the four
    // default tools is meant only from the shared state.
    state_.DefaultToolSlot = static_cast<std::int16_t>(index);
    SetDeft dialog(suite_, state_, ui_, this);
    dialog.Form_Load();
    dialog.exec();
    SetDefaultToolTicks(true);
    EnableToolLibraryMenus();
}

// The menus are not switched here: the panel was given DisableMenus and EnableMenus callbacks in
// the constructor for that.
void ToolLibrary::TurretItem_Click(int index) { Turrets->TurretItem_Click(index); }

// Printing leaves the menus as they are.
void ToolLibrary::PrintToolsItem_Click() { ToolPanel->PrintToolsBttn_Click(); }

// A printer set by UsePrinter is borrowed and takes precedence, so it must outlive its use here.
// The window's own printer is made once and then kept, which is what preserves its settings
// between printouts.
Printer& ToolLibrary::ThePrinter() {
    if (printer_) return *printer_;
    if (!ownPrinter_) ownPrinter_ = std::make_unique<QtPrinter>();
    return *ownPrinter_;
}

// Runs the printout once on the printer and stops there unless the outcome is PdfWanted. In that
// case the same printout runs a second time, on a printer made for the chosen file, so a printout
// must be able to run twice. An empty file name means that the user gave up.
void ToolLibrary::Print(const Printout& printout, const std::string& suggestedName) {
    if (printout(ThePrinter()) != PrintOutcome::PdfWanted || !AskPdfFile) return;
    std::string file = AskPdfFile(suggestedName);
    if (file.empty()) return;
    // "Tools" becomes "Tools.pdf" and "Tools.txt" becomes "Tools.txt.pdf", while "Tools.PDF" stays
    // as it is. The length is tested first because size() - 4 would wrap around for a shorter name
    // and substr would throw.
    if (file.size() < 4 || !EqualsIgnoreCase(file.substr(file.size() - 4), ".pdf")) file += ".pdf";
    QtPrinter pdf(file);
    (void)printout(pdf);
}

void ToolLibrary::ExportItem_Click() {
    DisableToolLibraryMenus();
    {
        tarnitol::ExternalForm form(suite_, state_, ui_, this);
        form.Form_Load();
        form.exec();
    }
    EnableToolLibraryMenus();
}

// close() delivers a close event, so the menu entry and the window frame end the program by the
// same path through closeEvent.
void ToolLibrary::ExitLibrary_Click() { close(); }

void ToolLibrary::closeEvent(QCloseEvent* event) {
    // Every action writes its files when it is confirmed: nothing to ask, nothing to save.
    ended_ = true;
    event->accept();
    // Leaves the application's event loop with code 0, whether or not other windows are open.
    QCoreApplication::exit(0);
}

// Makes another shape current. The letter and the heading change only when the shape table has an
// entry for the index; otherwise the former ones stay. The status line and the station code check
// come last, as they work from the new number and letter.
void ToolLibrary::ToolShape_Click(int index) {
    state_.ToolShapeNumber = static_cast<std::int16_t>(index);
    if (const ToolShapeEntry* entry = ToolShapeEntryAt(index)) {
        state_.ToolShapeLetter = entry->Letter;
        ToolPanel->ListLabel->setText(ToQString(entry->Heading()));
    }
    ClearStnLidx();
    ToolStatus();
    CheckCurrentStationCodes();
}

// Adds tools of the current shape. Shapes 1 to 13 and the router shape run editors in a loop; the
// special shape first needs a drawn tool chosen from the list panel, so this method returns while
// that list is still open.
void ToolLibrary::AddTool_Click() {
    DisableToolLibraryMenus();
    state_.EditRecord = 0;
    state_.ToolListMode = kAddList;
    bool listOpened = false;
    // The flag is what keeps the loop below going. It is cleared by the editor when the user
    // cancels, and by ShowToolEditor when no editor can be shown; without the latter the loop
    // would repeat the same message without end.
    state_.AddingTools = true;
    const int shape = state_.ToolShapeNumber;
    if ((shape >= 1 && shape <= 13) || shape == kRouterShape) {
        // Each OK brings a fresh editor for the next size; Cancel ends the series.
        while (state_.AddingTools) ShowToolEditor(shape, "AddTool");
    } else if (shape == kSpecialShape) {
        listOpened = OpenSpecialAddList();
    }
    // Cleared for the special list too, so its Ok opens one editor and not a series.
    state_.AddingTools = false;
    if (listOpened) return;  // the panel's Ok or Cancel ends the action
    state_.EditRecord = 0;
    state_.ToolListMode = kNoList;
    EnableToolLibraryMenus();
}

// Runs one editor modally. Both early exits clear AddingTools, which ends the loop in
// AddTool_Click. A cancelled editor returns false without a station code check, since only an
// accepted one has saved a tool.
bool ToolLibrary::ShowToolEditor(int shapeNumber, const std::string& key) {
    const ToolEditorShape* shape = ToolEditorShapeFor(shapeNumber);
    if (!shape) {
        NotAvailableYet(key);
        state_.AddingTools = false;
        return false;
    }
    ToolEditor form(*shape, suite_, state_, ui_, this);
    if (!form.Form_Load()) {
        state_.AddingTools = false;
        return false;
    }
    if (form.exec() != QDialog::Accepted) return false;
    CheckCurrentStationCodes();
    return true;
}

// Offers the drawn special tools that can be added. It returns false after telling the user why no
// list opens, and AddTool_Click then resets the mode and the menus. The lists are emptied first,
// so no rows of an earlier list remain behind a failure.
bool ToolLibrary::OpenSpecialAddList() {
    ToolPanel->HideLists();
    ToolPanel->ClearLists();
    const auto names = SpecialToolsToAdd(suite_.Material.ToolBase);
    if (!names) {
        Tell(ui_, names.Failure().Text());
        return false;
    }
    // A drawn tool whose name no record can hold is never offered: the user is told which, and why.
    const std::vector<std::string> tooLong = SpecialToolNamesTooLong(suite_.Material.ToolBase);
    if (!tooLong.empty()) Tell(ui_, SpecialToolNamesTooLongText(tooLong), true);
    // When names were left out for their length, the message above has already explained the empty
    // list; saying that a tool must be drawn first would then be wrong.
    if (names->empty()) {
        if (tooLong.empty()) Tell(ui_, "Tool Must Be Drawn First !", true);
        return false;
    }
    // Only the name is filled in, in the size column, where ToolOk_Click reads it back. The record
    // number is 0 because the tool has no record yet.
    std::vector<ToolListRow> rows;
    for (const std::string& name : *names) rows.push_back({name, "", "", 0, {}});
    std::string heading(4, ' ');
    heading.append("Name").append(118, ' ');
    ToolPanel->ListLabel->setText(ToQString(heading));
    ToolPanel->OpenList(kAddList, "Add Special", std::move(rows));
    return true;
}

// Carries out the open list's action and ends it. Hiding the lists keeps their rows and current
// row, so they can still be read here. OpenModel goes by ToolListMode, which is why the mode is
// reset only at the end.
void ToolLibrary::ToolOk_Click() {
    ToolPanel->HideLists();
    ToolListModel* list = ToolPanel->OpenModel();
    const int row = list ? list->CurrentRow() : -1;
    switch (state_.ToolListMode) {
        case kAddList: {
            ToolPanel->ListLabel->setText(ToQString(NameHeading()));
            state_.SpecialToolName =
                row >= 0 && row < list->RowCount() ? TrimBlanks(list->Rows()[static_cast<std::size_t>(row)].Size) : "";
            // Record 0 makes the editor add a new tool; the name chosen in the list reaches it
            // through SpecialToolName.
            state_.EditRecord = 0;
            if (state_.SpecialToolName.empty()) ui_.Beep();
            else ShowToolEditor(kSpecialShape, "AddTool");
            break;
        }
        case kEditList: {
            // The choice keeps the record as the list showed it along with its number, and is
            // emptied again once the editor has closed.
            state_.EditTool = row >= 0 && row < list->RowCount() ? Chosen(list->Rows()[static_cast<std::size_t>(row)])
                                                               : ChosenTool{};
            state_.EditRecord = static_cast<std::int16_t>(state_.EditTool.RecordNumber);
            // Number 0 would open the editor for a new tool instead of an existing one, so a
            // missing choice gets a beep.
            if (state_.EditRecord <= 0) ui_.Beep();
            else ShowToolEditor(state_.ToolShapeNumber, "EditTool");
            state_.EditTool = ChosenTool{};
            break;
        }
        case kDeleteList: DeleteSelectedTools(); break;
        default: break;
    }
    // Reached after all the cases, including a beep, a cancelled editor or a refused deletion: Ok
    // ends the list whatever came of it.
    state_.EditRecord = 0;
    state_.ToolListMode = kNoList;
    EnableToolLibraryMenus();
}

// Deletes the rows marked in the delete list after one question for them all. With nothing marked
// it beeps and asks nothing, and a No returns before the file is touched. The station codes are
// checked even when the deletion failed.
void ToolLibrary::DeleteSelectedTools() {
    const ToolListModel& list = ToolPanel->DeleteList();
    // The tools as the list showed them: the deletion finds them so in the file, or deletes none.
    std::vector<ChosenTool> chosen;
    for (int row : list.SelectedRows())
        if (row >= 0 && row < list.RowCount()) chosen.push_back(Chosen(list.Rows()[static_cast<std::size_t>(row)]));
    if (chosen.empty()) {
        ui_.Beep();
        return;
    }
    if (!AskYesNo(ui_, DeleteToolsQuestion(static_cast<int>(chosen.size())))) return;
    const Status deleted =
        DeleteTools(suite_.Material.ToolBase, state_.ToolShapeLetter, chosen, suite_.Material.DefaultTools);
    if (!deleted) Tell(ui_, deleted.Text());
    CheckCurrentStationCodes();
}

void ToolLibrary::EditTool_Click() { OpenToolList(true); }
void ToolLibrary::DeleteTool_Click() { OpenToolList(false); }

// Opens the edit or the delete list for the current shape. On success it returns with the menus
// still disabled, and the panel's Ok or Cancel enables them; when no list opens, it has to undo
// the switch itself.
void ToolLibrary::OpenToolList(bool edit) {
    DisableToolLibraryMenus();
    state_.EditRecord = 0;
    ToolPanel->HideLists();
    ToolPanel->ClearLists();
    auto rows = ComposeToolList(state_.ToolShapeNumber, suite_.Material.ToolBase, suite_.InchDisplay,
                                suite_.Stations.StationTypes);
    const auto shape = ToolListShapeOf(state_.ToolShapeNumber);
    // Three things must hold: the tools could be read, there is at least one, and the shape has a
    // list layout. OpenList makes row 0 current, so it must not be given an empty list.
    if (rows && !rows->empty() && shape) {
        ToolPanel->OpenList(edit ? kEditList : kDeleteList, edit ? shape->EditCaption : shape->DeleteCaption,
                            std::move(*rows));
        return;
    }
    state_.EditRecord = 0;
    state_.ToolListMode = kNoList;
    // Rows that were read but are empty, or a shape without a list layout, give a beep; a failed
    // read gives its message.
    if (rows) ui_.Beep();
    else Tell(ui_, rows.Failure().Text());
    EnableToolLibraryMenus();
}

// An index other than 1 or 2 leaves the unit alone, but the ticks are still put right. Tool lists
// take up the new unit when OpenToolList next composes them.
void ToolLibrary::Measurement_Click(int index) {
    if (index == 1) suite_.InchDisplay = false;
    else if (index == 2) suite_.InchDisplay = true;
    SetMeasurementTicks();
    ToolStatus();
}

// The settings manager switches the menus itself through the callback, so they are not switched
// around the call. Afterwards the window takes back activation and focus.
void ToolLibrary::ToolSettings_Click() {
    RunSettingsManager(suite_, ui_, [this](bool enabled) {
        if (enabled) EnableToolLibraryMenus();
        else DisableToolLibraryMenus();
    });
    activateWindow();
    setFocus();
}

}  // namespace tarnivex
