/*
 * Runs the send dialog, which has three faces in one window: choosing several programs, choosing
 * one executive, and watching the send. Form_Load picks the face from comms_.CommsMode and must
 * run before the dialog is shown; showEvent then reveals the right frame. Selection holds the
 * chosen programs and SelectList mirrors it through ShowSelection. Ok calls SendSelectedPrograms,
 * which works inside the handler and reports through formUi_, so each progress call or wait
 * redraws the window from session_.Shown. While sending_ is set, Form_Unload refuses and the
 * window stays.
 */
#include "frontend/forms/send_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "common/file_lists.h"
#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/forms/twip_layout.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/receive/background_receive.h"
#include "frontend/forms/browsend_form.h"
#include "frontend/forms/front_end.h"
#include "frontend/send_westinghouse.h"
#include "platform/files.h"

namespace tarnivex {

// ---- The dialog's Ui ----------------------------------------------------------------------

void SendFormUi::ShowProgress(const std::string&) { form_.ShowSendDisplay(); }
// The percentage passed in is not used. The bar, label and buttons all follow session_.Shown, so
// that is the one place where the display's state is kept.
void SendFormUi::SetProgress(int) { form_.ShowSendDisplay(); }
void SendFormUi::HideProgress() { form_.ShowSendDisplay(); }
void SendFormUi::ProcessEvents() {
    // The widgets are brought up to date first, so the events handled next paint the new state.
    // Clicks on Force and Abort are delivered in the same call.
    form_.ShowSendDisplay();
    inner_.ProcessEvents();
}
void SendFormUi::WaitForEvents(int milliseconds) {
    form_.ShowSendDisplay();
    inner_.WaitForEvents(milliseconds);
}

// ---- What a waiting send waits for ---------------------------------------------------------

namespace {

// A byte as the operator finds it in the control's manual: its ASCII name, or the character.
std::string ByteName(char c) {
    static const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // char may be signed, so a byte of 128 or more could be negative, pass the test below and
    // index in front of the table. As unsigned, 17 gives DC1, 65 gives "A" in quotes and 200 gives
    // Code 200.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32) return kNames[code];
    if (code == 127) return "DEL";
    if (code > 127) return "Code " + std::to_string(code);
    return "\"" + std::string(1, c) + "\"";
}

}  // namespace

// Builds the line shown in the progress bar's place while a send waits. With port 1 and the CTS
// mode it reads "COM1 Waits For CTS To Change"; a mode without a case of its own reads "COM1 Waits
// For Force".
std::string WaitingForStartText(const CommsSettings& c) {
    const std::string port = "COM" + std::to_string(c.Port);
    const std::string on = port + " Waits For ";
    // Printable text may be a program coming in: only a control code starts a send on a byte.
    const std::string code = "A Control Code (DC1)";
    switch (c.StartMode) {
        // A configured start character is named exactly, so byte 17 on port 1 gives "COM1 Waits
        // For DC1". Without one, the general wording is used.
        case kStartAuto: return on + (c.StartCharacter.empty() ? code : ByteName(c.StartCharacter[0]));
        case kStartAny: return on + code;
        case kStartCts: return on + "CTS To Change";
        case kStartDsr: return on + "DSR To Change";
        case kStartForce:
            // With an RTS/CTS handshake the forced mode has nothing to wait for, so the text says
            // that it starts. With another handshake it shares the event mode's text.
            if (c.Handshake == kRtsCts || c.Handshake == kXonXoffAndRtsCts) return "Starting On " + port;
            [[fallthrough]];
        case kStartEvent: return on + code + " Or Event";
        default: return on + "Force";
    }
}

// ---- Window -------------------------------------------------------------------------------

namespace {

std::string ComboText(const QComboBox* box) { return TrimBlanks(FromQString(box->currentText())); }

// In Qt the current item can be unselected, for instance after its mark was cleared. Both are
// required here, so the result is empty unless a row is really marked.
std::string CurrentName(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? TrimBlanks(FromQString(item->text())) : std::string();
}

bool HasSelection(const QListWidget* list) {
    const QListWidgetItem* item = list->currentItem();
    return item != nullptr && item->isSelected();
}

}  // namespace

SendForm::SendForm(Suite& suite, Ui& ui, PortOwner& port, CommsDialogState& comms,
                   std::int16_t& dialogBusy, QWidget* parent)
    : QDialog(parent),
      suite_(suite),
      ui_(ui),
      formUi_(ui, *this),
      comms_(comms),
      DialogBusy(dialogBusy),
      session_(port),
      scale_(TwipScale::Of(this)) {
    setObjectName("SendForm");

    // The table object lives only in the constructor: positions are applied once, by Place at the
    // end. The three main frames overlap at the window's left edge, so no more than one may be
    // visible.
    FormRows<SendForm> rows(this);
    // Program modes.
    rows.Add(ProgramFrame, this, nullptr, {60, 0, 8685, 4560});
    rows.Add(ProgDirLabel, ProgramFrame, "Directory", {120, 120, 3300, 240});
    rows.Add(ProgDirList, ProgramFrame, nullptr, {120, 360, 3300, 330})
        .On(&QComboBox::currentIndexChanged, [this](int) { ProgDirList_Click(); });
    rows.Add(ProgramList, ProgramFrame, nullptr, {120, 780, 3300, 2700})
        .On(&QListWidget::itemSelectionChanged, &SendForm::ProgramList_Click)
        .On(&QListWidget::itemDoubleClicked, [this] { ProgramList_DblClick(); });
    rows.Add(SelectList, ProgramFrame, nullptr, {5220, 360, 3300, 3120})
        .On(&QListWidget::itemSelectionChanged, &SendForm::SelectList_Click)
        .On(&QListWidget::itemDoubleClicked, [this] { SelectList_DblClick(); });
    // As wide as the room between the lists: the captions' arrows are wide.
    rows.Add(SelectAdd, ProgramFrame, " Add  >>>>>", {3510, 1200, 1620, 420}).On(&QPushButton::clicked, &SendForm::SelectAdd_Click);
    rows.Add(SelectRmv, ProgramFrame, " Remove    <<<<<", {3510, 1800, 1620, 420})
        .On(&QPushButton::clicked, &SendForm::SelectRmv_Click);
    rows.Add(SizeLabel[1], ProgramFrame, "File Size (characters) :", {120, 3600, 1900, 300});
    rows.Add(SizeBox[1], ProgramFrame, nullptr, {2040, 3570, 1380, 300});
    rows.Add(SizeLabel[2], ProgramFrame, "Total Size (characters) :", {5220, 3600, 1900, 300});
    rows.Add(SizeBox[2], ProgramFrame, nullptr, {7140, 3570, 1380, 300});
    for (QLineEdit* box : {SizeBox[1], SizeBox[2]}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
    }
    rows.Add(ProgramSearch, ProgramFrame, "Search", {120, 4020, 1335, 420})
        .On(&QPushButton::clicked, &SendForm::ProgramSearch_Click);
    rows.Add(ProgramBrowse, ProgramFrame, "Browse", {1620, 4020, 1335, 420})
        .On(&QPushButton::clicked, &SendForm::ProgramBrowse_Click);
    rows.Add(ProgramOk, ProgramFrame, "Ok", {5220, 4020, 1335, 420}).On(&QPushButton::clicked, &SendForm::ProgramOk_Click);
    rows.Add(ProgramCncl, ProgramFrame, "Cancel", {7185, 4020, 1335, 420})
        .On(&QPushButton::clicked, &SendForm::ProgramCncl_Click);
    rows.Add(StatusBar, this, nullptr, {60, 4650, 8685, 330});

    // Executive mode.
    rows.Add(ExecutiveFrame, this, nullptr, {60, 0, 4575, 5280});
    rows.Add(DirectoryFrame, ExecutiveFrame, nullptr, {90, 60, 4395, 700});
    rows.Add(ExecDirLabel, DirectoryFrame, "Directory", {90, 30, 4215, 240});
    rows.Add(ExecDirList, DirectoryFrame, nullptr, {90, 270, 4215, 330})
        .On(&QComboBox::currentIndexChanged, [this](int) { ExecDirList_Click(); });
    rows.Add(ListFrame, ExecutiveFrame, nullptr, {90, 800, 4395, 3660});
    rows.Add(ListLabel, ListFrame, "Executive", {90, 30, 4215, 240});
    rows.Add(ExecutiveList, ListFrame, nullptr, {90, 270, 4215, 3300})
        .On(&QListWidget::itemDoubleClicked, [this] { ExecutiveList_DblClick(); });
    rows.Add(ButtonFrame, ExecutiveFrame, nullptr, {90, 4500, 4395, 660});
    rows.Add(ExecutiveSearch, ButtonFrame, "Search", {90, 120, 1335, 420})
        .On(&QPushButton::clicked, &SendForm::ExecutiveSearch_Click);
    rows.Add(ExecutiveOk, ButtonFrame, "Ok", {1530, 120, 1335, 420}).On(&QPushButton::clicked, &SendForm::ExecutiveOk_Click);
    rows.Add(ExecutiveCncl, ButtonFrame, "Cancel", {2970, 120, 1335, 420})
        .On(&QPushButton::clicked, &SendForm::ExecutiveCncl_Click);

    // Sending.
    rows.Add(SendFrame, this, nullptr, {60, -30, 4575, 1845});
    // The send frame is laid out for the small window that SendingLayout sets, 4800 by 2250 twips.
    rows.Add(SendLabel, SendFrame, "Program Name", {180, 200, 4215, 700})->setAlignment(Qt::AlignCenter);
    SendLabel->setWordWrap(true);
    rows.Add(FloodBar, SendFrame, nullptr, {180, 950, 4215, 300})->setRange(0, 100);
    // In the bar's place: the bar shows only once the send has started.
    rows.Add(WaitLabel, SendFrame, "", {180, 950, 4215, 300})->setAlignment(Qt::AlignCenter);
    WaitLabel->setVisible(false);
    rows.Add(SendFrc, SendFrame, "Force", {900, 1350, 1335, 420}).On(&QPushButton::clicked, &SendForm::SendFrc_Click);
    rows.Add(SendAbrt, SendFrame, "Abort", {2400, 1350, 1335, 420}).On(&QPushButton::clicked, &SendForm::SendAbrt_Click);
    rows.Place(scale_);
    // No button takes over Enter by being focused. The default button is chosen by ProgramLayout
    // or ExecutiveLayout alone.
    for (QPushButton* b : {ProgramSearch, ProgramBrowse, ProgramOk, ProgramCncl, ExecutiveSearch, ExecutiveOk, ExecutiveCncl,
                           SendFrc, SendAbrt})
        b->setAutoDefault(false);
    // The lists have no signal for gaining the focus, so eventFilter watches for it and updates
    // the Add and Remove buttons.
    ProgramList->installEventFilter(this);
    SelectList->installEventFilter(this);
}

SendForm::~SendForm() {
    // A window torn down in the middle of a send (the program ends) still gives the port back.
    session_.Aborted = true;
    if (sending_) session_.Port.GiveBack(false);
    sending_ = false;
    if (!unloaded_) Form_Unload();
}

// Replaces a directory on a drive that does not answer by the entry the directory list selects by
// default. Names without a colon are accepted unprobed, and if the list selects nothing the
// directory stays as it was.
void SendForm::NotReadyFallback() {
    const std::string& directory = comms_.DialogDirectory;
    if (!HasColon(directory) || DriveReady(suite_, directory)) return;
    const ListFill fill = FillDirectoryList(suite_, comms_.DialogGroup, "", false, true, 1);
    if (fill.Selected >= 0) comms_.DialogDirectory = fill.Items[static_cast<std::size_t>(fill.Selected)];
}

void SendForm::FillDirectories(QComboBox* list) {
    // Filling the box moves its index, which would run ChangeDirectory as if the user had chosen.
    BusyGuard busy(DialogBusy);
    ApplyListFill(list, FillDirectoryList(suite_, comms_.DialogGroup, comms_.DialogDirectory, true, true, 2));
}

// Callers pass selection 2 together with a name to find, and 1 with an empty name.
void SendForm::FillPrograms(QListWidget* list, const std::string& current, int selection) {
    BusyGuard busy(DialogBusy);
    ApplyListFill(list, FillFileList(suite_, comms_.DialogGroup, comms_.DialogDirectory, current, selection, 2, ""));
}

// Keeps the Add button and the size box in step with the marked row. Filling the list happens
// under DialogBusy, where ProgramList_Click does nothing, so code that refills the list calls this
// itself.
void SendForm::ShowProgramSize() {
    if (!HasSelection(ProgramList)) {
        SelectAdd->setEnabled(false);
        SizeBox[1]->clear();
        return;
    }
    SelectAdd->setEnabled(true);
    // The name is appended directly, so the directory path must already end with its separator.
    const auto length = ProgramLength(ProgramDirectoryPath(suite_, comms_.DialogGroup, comms_.DialogDirectory) +
                                      CurrentName(ProgramList) + ".prg");
    // When the length cannot be read the box is left blank, which differs from a file of size 0.
    SizeBox[1]->setText(ToQString(length ? SizeText(*length) : std::string()));
}

void SendForm::ShowSelection() {
    // An entry added at the end keeps the list's selection, as adding to a list box does.
    const std::vector<std::string> names = Selection.SelectList();
    // The shown rows are kept only if they match the start of the new list. With A, B shown and A,
    // B, C chosen, just C is appended. With A, C chosen, B differs from C, so the list is cleared
    // and filled again. More rows shown than chosen also means a refill.
    bool prefix = SelectList->count() <= static_cast<int>(names.size());
    for (int i = 0; prefix && i < SelectList->count(); ++i)
        prefix = FromQString(SelectList->item(i)->text()) == names[static_cast<std::size_t>(i)];
    if (!prefix) SelectList->clear();
    for (std::size_t i = static_cast<std::size_t>(SelectList->count()); i < names.size(); ++i)
        SelectList->addItem(ToQString(names[i]));
    SizeBox[2]->setText(ToQString(SizeText(Selection.SelectedSize)));
}

void SendForm::ShowSendStatus() {
    StatusBar->SetTexts({" " + comms_.DialogDirectory, "", description_ + " "});
}

void SendForm::ShowSendDisplay() {
    // Reads the session and changes nothing in it, so it can be called at any point of a send, as
    // formUi_ does.
    const SendDisplay& d = session_.Shown;
    SendLabel->setText(ToQString(d.LabelVisible ? d.SendLabel : std::string()));
    SendLabel->setVisible(d.LabelVisible);
    FloodBar->setValue(d.FloodPercent);
    FloodBar->setVisible(d.FloodBarVisible);
    SendFrc->setVisible(d.ForceVisible);
    // Force is offered just while the send waits for its start, so its visibility also decides
    // about the waiting text. The settings are tested before they are dereferenced, as reading
    // them may have failed.
    const bool waiting = d.ForceVisible && session_.Settings;
    WaitLabel->setText(ToQString(waiting ? WaitingForStartText(*session_.Settings) : std::string()));
    WaitLabel->setVisible(waiting);
}

// Both layouts set the two Ok buttons' default state, so Enter never belongs to the button of the
// hidden frame.
void SendForm::ProgramLayout() {
    setWindowTitle("Communications - Send Program");
    PlaceWindow(this, scale_, 3500, 2000, 8805, 5475);
    ProgramOk->setDefault(true);
    ExecutiveOk->setDefault(false);
}

void SendForm::ExecutiveLayout() {
    setWindowTitle("Communications - Send Executive");
    PlaceWindow(this, scale_, 4200, 1400, 4800, 5865);
    ExecutiveOk->setDefault(true);
    ProgramOk->setDefault(false);
}

// Shrinks the window for the send and moves it towards the middle of where it was; `down` is in
// twips. The program window is 8805 wide and the new one 4800, so about half the difference, 2010,
// is added on the left. The executive window is already 4800 wide and moves only down.
void SendForm::SendingLayout(int down) {
    const QRect at = geometry();
    const int right = executiveMode_ ? 0 : scale_.Px(2010);
    setGeometry(at.x() + right, at.y() + scale_.Px(down), scale_.Px(4800), scale_.Px(2250));
    // The shifted position may lie partly off the screen when the window stood near its edge.
    KeepOnScreen(this);
    formUi_.ProcessEvents();
    ShowSendDisplay();
    SendFrame->setVisible(true);
    SendAbrt->setVisible(true);
    ProgramFrame->setVisible(false);
    StatusBar->setVisible(false);
    ExecutiveFrame->setVisible(false);
    // Painted now, because the handler goes straight on into the send and does not return to the
    // event loop until that is over.
    formUi_.ProcessEvents();
}

void SendForm::Form_Load() {
    // The handlers test for a value other than 0, so -1 blocks them like any other while the boxes
    // are filled.
    DialogBusy = -1;
    session_.Started = false;
    session_.Aborted = false;
    session_.SendState = 0;
    // Both copies of the display are reset, so nothing of an earlier send is visible before the
    // new one reports.
    session_.Display = SendDisplay();
    session_.Shown = SendDisplay();
    comms_.DialogGroup = suite_.MachineStem;
    comms_.DialogDirectory = suite_.JobDirectoryName;
    description_ = TrimBlanks(suite_.MachineDescription);
    NotReadyFallback();
    Selection = SendSelection();
    // All frames start hidden, and Form_GotFocus shows the one that fits the mode when the window
    // appears.
    for (QWidget* w : {static_cast<QWidget*>(ProgramFrame), static_cast<QWidget*>(StatusBar),
                       static_cast<QWidget*>(ExecutiveFrame), static_cast<QWidget*>(SendFrame)})
        w->setVisible(false);

    executiveMode_ = comms_.CommsMode == CommsDialog::SendExecutive;
    if (!executiveMode_) {
        ProgramLayout();
        std::string directory, name;
        // The last program's directory has to be in comms_ before either list is filled:
        // FillPrograms looks for the name there, and FillDirectories selects that directory in the
        // box.
        if (ReadLastFile(suite_, directory, name, kLastProgram)) {
            comms_.DialogDirectory = directory;
            FillPrograms(ProgramList, name, 2);
        } else {
            FillPrograms(ProgramList, "", 1);
        }
        FillDirectories(ProgDirList);
        ShowSelection();
        ShowProgramSize();
        // The selection has just been emptied, so there is nothing to remove yet.
        SelectRmv->setEnabled(false);
        ShowSendStatus();
    } else {
        ExecutiveLayout();
        FillPrograms(ExecutiveList, "", 1);
        FillDirectories(ExecDirList);
    }
    DialogBusy = 0;

    const std::string cms = suite_.DataPrefix + "cms";
    // The control type decides which reader is used; both take the same path, made by appending to
    // DataPrefix without a separator. A failed read is not reported here.
    session_.Settings = suite_.WestinghouseControl ? ReadPortSettings(cms) : ReadCommsSettings(cms);
    session_.DialogGroup = comms_.DialogGroup;
}

void SendForm::Form_GotFocus() {
    if (executiveMode_) {
        ExecutiveFrame->setVisible(true);
        ExecutiveList->setFocus();
    } else {
        ProgramFrame->setVisible(true);
        StatusBar->setVisible(true);
        ProgramList->setFocus();
    }
}

// The part shared by both directory boxes. False means that the change was not the user's or that
// nothing is chosen, and the caller must then leave its list alone.
bool SendForm::ChangeDirectory(QComboBox* list) {
    if (DialogBusy != 0 || list->currentIndex() < 0) return false;
    std::string chosen = ComboText(list);
    if (HasColon(chosen) && !DriveReady(suite_, chosen)) {
        Tell(ui_, "Disc Not Ready !", true);
        // The drive is asked a second time because the user may have put the disc in while the
        // message was open. If it is still not ready, the previous directory is kept.
        if (!DriveReady(suite_, chosen)) chosen = comms_.DialogDirectory;
    }
    comms_.DialogDirectory = chosen;
    // The previous directory can be on a drive that has gone as well, so the result is checked
    // once more.
    NotReadyFallback();
    // The box still shows what the user picked. When something else was kept, the box is set to it
    // under the guard, so this handler is not entered again.
    if (ComboText(list) != comms_.DialogDirectory) {
        BusyGuard busy(DialogBusy);
        list->setCurrentIndex(list->findText(ToQString(comms_.DialogDirectory)));
    }
    return true;
}

void SendForm::ProgDirList_Click() {
    if (!ChangeDirectory(ProgDirList)) return;
    FillPrograms(ProgramList, "", 1);
    ShowProgramSize();
    ShowSendStatus();
    // The focus is moved only when the list can take it; the frame may still be hidden.
    if (ProgramList->isVisible()) ProgramList->setFocus();
}

void SendForm::ExecDirList_Click() {
    if (!ChangeDirectory(ExecDirList)) return;
    FillPrograms(ExecutiveList, "", 1);
    ExecutiveList->setFocus();
}

void SendForm::ProgramList_Click() {
    if (DialogBusy != 0) return;
    ShowProgramSize();
}

void SendForm::ProgramList_DblClick() {
    // Brings the Add button and the size up to date for the clicked row before it is added.
    ShowProgramSize();
    SelectAdd_Click();
}

void SendForm::ProgramList_GotFocus() { SelectAdd->setEnabled(HasSelection(ProgramList)); }

void SendForm::SelectAdd_Click() {
    if (!HasSelection(ProgramList)) {
        ui_.Beep();
        return;
    }
    const std::string name = CurrentName(ProgramList);
    // Adding can fail, for example when the file is no longer there. The message is shown then and
    // SelectList stays as it is; otherwise ShowSelection brings the new row and total to the
    // window.
    if (const Status added = AddJobProgram(Selection, suite_, comms_.DialogGroup, comms_.DialogDirectory, name);
        !added) {
        Tell(ui_, MissingProgramText(name, added), true);
        return;
    }
    ShowSelection();
}

void SendForm::SelectRmv_Click() {
    if (!HasSelection(SelectList)) {
        ui_.Beep();
        return;
    }
    // The row number stands for the entry, so SelectList has to keep the same order as Selection.
    // That is why rows are added by ShowSelection and not directly.
    FillSelectList(Selection, SelectList->currentRow());
    ShowSelection();
    // With the last entry gone, the Remove button is switched off and the focus returns to the
    // list where new programs are picked.
    if (Selection.Empty()) {
        SelectRmv->setEnabled(false);
        ProgramList->setFocus();
    } else {
        SelectList->setFocus();
    }
}

void SendForm::SelectList_Click() { SelectRmv->setEnabled(HasSelection(SelectList)); }
void SendForm::SelectList_GotFocus() { SelectRmv->setEnabled(HasSelection(SelectList)); }
void SendForm::SelectList_DblClick() { SelectRmv_Click(); }

void SendForm::ProgramSearch_Click() {
    SearchForm search(suite_, ui_, 22, comms_.DialogGroup, DialogBusy, this);
    search.Form_Load();
    search.exec();
    const SearchResult& result = search.Result;
    if (result.Found != 0) {
        // An empty directory in the result means that the current one stays. Otherwise it is
        // switched before the list is filled, so that the name is looked up in the right place.
        if (!result.Directory.empty() && result.Directory != comms_.DialogDirectory) {
            comms_.DialogDirectory = result.Directory;
            FillDirectories(ProgDirList);
            ShowSendStatus();
        }
        FillPrograms(ProgramList, result.Name, 2);
        ShowProgramSize();
        // A program found by the search goes straight into the selection, provided that the
        // refilled list really contains and marks it.
        if (HasSelection(ProgramList) && SelectAdd->isEnabled()) SelectAdd_Click();
    }
    ProgramList->setFocus();
}

void SendForm::ExecutiveSearch_Click() {
    SearchForm search(suite_, ui_, 22, comms_.DialogGroup, DialogBusy, this);
    search.Form_Load();
    search.exec();
    const SearchResult& result = search.Result;
    if (result.Found != 0) {
        if (!result.Directory.empty() && result.Directory != comms_.DialogDirectory) {
            comms_.DialogDirectory = result.Directory;
            FillDirectories(ExecDirList);
        }
        // The hit is marked but not sent: unlike the program search, this one leaves the decision
        // to Ok.
        FillPrograms(ExecutiveList, result.Name, 2);
    }
    ExecutiveList->setFocus();
}

void SendForm::ProgramBrowse_Click() {
    // The browse window works on the same Selection object and calls back after changes, so the
    // list behind it stays current. Both it and the callback end with this handler.
    BrowsendForm browse(suite_, ui_, Selection, [this] { ShowSelection(); }, DialogBusy, this);
    browse.Form_Load();
    browse.exec();
    ProgramList->setFocus();
}

void SendForm::ProgramOk_Click() {
    // Events are processed during a send, so a second Ok could arrive inside the first one. It
    // stops here.
    if (sending_) return;
    if (Selection.Empty()) {
        Tell(ui_, "No Programs Selected !", true);
        ProgramList->setFocus();
        return;
    }
    // Set before SendingLayout, which already processes events.
    sending_ = true;
    SendingLayout(1462);
    // A copy, so the rows being sent do not change if Selection does while events are handled.
    const std::vector<SelectedProgram> rows = Selection.SelectedPrograms;
    outcomes_ = SendSelectedPrograms(session_, formUi_, suite_, rows,
                                     suite_.WestinghouseControl ? SendProtocol::Westinghouse : SendProtocol::Standard);
    // Cleared before done(), because Form_Unload refuses while it is set and the window would stay
    // open.
    sending_ = false;
    // Accepted says only that the send has ended. How each program fared is kept in outcomes_.
    done(QDialog::Accepted);
}

void SendForm::ExecutiveOk_Click() {
    if (sending_) return;
    if (!HasSelection(ExecutiveList)) {
        Tell(ui_, "No Executive Selected !", true);
        ExecutiveList->setFocus();
        return;
    }
    sending_ = true;
    SendingLayout(1442);
    // The executive does not pass through Selection; its single row is built here. For a name
    // EXEC1 the extension is held without the dot, and the path ends in EXEC1.prg.
    SelectedProgram row;
    row.Directory = comms_.DialogDirectory;
    row.Name = CurrentName(ExecutiveList);
    row.Extension = "prg";
    row.Path = ProgramDirectoryPath(suite_, comms_.DialogGroup, comms_.DialogDirectory) + row.Name + ".prg";
    outcomes_ = SendSelectedPrograms(session_, formUi_, suite_, {row}, SendProtocol::Executive);
    sending_ = false;
    done(QDialog::Accepted);
}

void SendForm::ExecutiveList_DblClick() { ExecutiveOk_Click(); }

void SendForm::ProgramCncl_Click() { done(QDialog::Rejected); }
void SendForm::ExecutiveCncl_Click() { done(QDialog::Rejected); }

// Force and Abort act on the session alone. The running send notices the change, and the window
// closes when it returns to its Ok handler.
void SendForm::SendFrc_Click() { SendForce(session_); }
void SendForm::SendAbrt_Click() { SendAbort(session_); }

bool SendForm::Form_Unload() {
    // Between two files the port is closed, yet the list is not done.
    if (sending_) return false;
    unloaded_ = true;
    // The shared state is released for the next dialog: no mode, not busy. The chosen programs are
    // dropped too, so they do not outlive the dialog.
    comms_.CommsMode = CommsDialog::None;
    DialogBusy = 0;
    Selection = SendSelection();
    for (QWidget* w : {static_cast<QWidget*>(ProgramFrame), static_cast<QWidget*>(StatusBar),
                       static_cast<QWidget*>(ExecutiveFrame), static_cast<QWidget*>(SendFrame)})
        w->setVisible(false);
    session_.Started = false;
    session_.Aborted = false;
    return true;
}

void SendForm::done(int result) {
    // Cancel, Esc and the end of a send all arrive here. During a send the call has no effect, so
    // Esc does not interrupt it; the Abort button does.
    if (!unloaded_ && !Form_Unload()) return;
    QDialog::done(result);
}

void SendForm::closeEvent(QCloseEvent* event) {
    // A successful Form_Unload sets unloaded_, so when the base class goes on to reject() and
    // done(), the clean-up is not repeated.
    if (!unloaded_ && !Form_Unload()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SendForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the window again during a send must not bring the choice frame back over the
    // progress display.
    if (!sending_ && !unloaded_) Form_GotFocus();
}

bool SendForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == ProgramList) ProgramList_GotFocus();
        else if (watched == SelectList) SelectList_GotFocus();
    }
    // The event is passed on in each case: the filter only updates buttons and does not swallow
    // the focus change.
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex
