// The send dialog: NC programs of the machine's job directories (and files browsed for
// elsewhere) collected into a select list and sent one after another to the control, or one
// controller executive. It takes the serial port from the background receive while it is open
// when both use one device, and gives it back when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "frontend/receive/receive_dialog.h"
#include "frontend/send_program.h"
#include "frontend/send_select.h"
#include "platform/serial_termios.h"
#include "platform/ui.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace tarnivex {

class BackgroundReceive;
class SendForm;
class StatusStrip;

// The dialog's view of the user: message boxes and events go to the program's Ui; the send
// progress goes to the dialog's own send frame.
// The line under a waiting send's program: its port and what starts it, e.g. "COM3 Waits For
// DC1" (Force starts any).
std::string WaitingForStartText(const CommsSettings& settings);

class SendFormUi : public Ui {
public:
    SendFormUi(Ui& inner, SendForm& form) : inner_(inner), form_(form) {}
    MessageAnswer ShowMessage(const Message& message) override { return inner_.ShowMessage(message); }
    void ShowProgress(const std::string& caption) override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    void ProcessEvents() override;
    void WaitForEvents(int milliseconds) override;
    void Beep() override { inner_.Beep(); }
    void SetBusyPointer(bool busy) override { inner_.SetBusyPointer(busy); }

private:
    Ui& inner_;
    SendForm& form_;
};

class SendForm : public QDialog {
    Q_OBJECT
public:
    // The communications state's open dialog says whether programs or an executive are sent.
    SendForm(Suite& suite, Ui& ui, PortOwner& port, CommsDialogState& comms, std::int16_t& dialogBusy,
             QWidget* parent = nullptr);
    ~SendForm() override;
    const TwipScale& Scale() const { return scale_; }

    // Layout by mode, lists, settings; the background port released when it is this dialog's.
    void Form_Load();
    void Form_GotFocus();
    // False (the dialog stays) while a send runs, between two files too.
    bool Form_Unload();
    bool Unloaded() const { return unloaded_; }

    // The window shrunk to the progress of a send, moved down by `down` twips (and right in
    // the program modes).
    void SendingLayout(int down);
    // The send frame follows the session's display.
    void ShowSendDisplay();
    // The select list and the total from `Selection`.
    void ShowSelection();
    void ShowSendStatus();

    QGroupBox* ProgramFrame = nullptr;
    QLabel* ProgDirLabel = nullptr;
    QComboBox* ProgDirList = nullptr;
    QListWidget* ProgramList = nullptr;
    QListWidget* SelectList = nullptr;
    QPushButton* SelectAdd = nullptr;
    QPushButton* SelectRmv = nullptr;
    QLabel* SizeLabel[3] = {};     // 1 the program's size, 2 the total
    QLineEdit* SizeBox[3] = {};
    QPushButton* ProgramSearch = nullptr;
    QPushButton* ProgramBrowse = nullptr;
    QPushButton* ProgramOk = nullptr;
    QPushButton* ProgramCncl = nullptr;
    StatusStrip* StatusBar = nullptr;

    QGroupBox* ExecutiveFrame = nullptr;
    QGroupBox* DirectoryFrame = nullptr;
    QGroupBox* ListFrame = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QLabel* ExecDirLabel = nullptr;
    QComboBox* ExecDirList = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* ExecutiveList = nullptr;
    QPushButton* ExecutiveSearch = nullptr;
    QPushButton* ExecutiveOk = nullptr;
    QPushButton* ExecutiveCncl = nullptr;

    QGroupBox* SendFrame = nullptr;
    QLabel* SendLabel = nullptr;
    QLabel* WaitLabel = nullptr;   // while a send waits: its port and what starts it
    QProgressBar* FloodBar = nullptr;
    QPushButton* SendFrc = nullptr;
    QPushButton* SendAbrt = nullptr;

    SendSelection Selection;

    SendSession& Session() { return session_; }
    bool ExecutiveMode() const { return executiveMode_; }
    bool Sending() const { return sending_; }
    // What the last send gave, one outcome per file.
    const std::vector<SendOutcome>& Outcomes() const { return outcomes_; }
    const std::string& Description() const { return description_; }

public slots:
    void ProgDirList_Click();
    void ExecDirList_Click();
    void ProgramList_Click();
    void ProgramList_DblClick();
    void ProgramList_GotFocus();
    void SelectAdd_Click();
    void SelectRmv_Click();
    void SelectList_Click();
    void SelectList_GotFocus();
    void SelectList_DblClick();
    void ProgramSearch_Click();
    void ExecutiveSearch_Click();
    void ProgramBrowse_Click();
    void ProgramOk_Click();
    void ExecutiveOk_Click();
    void ExecutiveList_DblClick();
    void ProgramCncl_Click();
    void ExecutiveCncl_Click();
    void SendFrc_Click();
    void SendAbrt_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void ProgramLayout();
    void ExecutiveLayout();
    // Step 2 of loading and changing the directory: a drive that is not ready gives the first
    // job directory of the group.
    void NotReadyFallback();
    // Steps 1 to 3 of a directory change in one of the two directory lists; false when nothing
    // is to be refilled.
    bool ChangeDirectory(QComboBox* list);
    void FillDirectories(QComboBox* list);
    void FillPrograms(QListWidget* list, const std::string& current, int selection);
    void ShowProgramSize();
    void Unload();

    Suite& suite_;
    Ui& ui_;
    SendFormUi formUi_;
    CommsDialogState& comms_;
    std::int16_t& DialogBusy;
    SendSession session_;
    std::string description_;
    std::vector<SendOutcome> outcomes_;
    bool executiveMode_ = false;
    bool sending_ = false;
    bool unloaded_ = false;
    TwipScale scale_;
};

}  // namespace tarnivex
