// The front end's main window: the menu bar that launches the suite's programs and opens its
// dialogs, the panel of received programs and the status line. The rules live in the
// front-end procedures; this window applies them.
#pragma once

#include "common/forms/status_strip.h"
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>

#include "common/suite.h"
#include "common/files/edit_dialog.h"
#include "frontend/front_end_menus.h"
#include "frontend/front_end_settings.h"
#include "frontend/launch_program.h"
#include "frontend/forms/receive_lines.h"
#include "frontend/receive/receive_dialog.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

class BackgroundReceiver;
class NewsForm;
class ReceiveForm;
class SendForm;
class Ui;

class FrontEnd : public QMainWindow {
    Q_OBJECT
public:
    FrontEnd(Suite& suite, Ui& ui, QWidget* parent = nullptr);
    ~FrontEnd() override;

    // Title, settings, menus, status line. A failed start-up comes back to the caller, which
    // reports it and ends the program.
    Status Form_Load();
    // Closes the background receive.
    void Form_Unload();

    // Copies the menu state onto the menu bar.
    void ApplyMenus();
    void ShowStatus();
    // Reads the settings again after a launched program, then menus and status line.
    void ReloadAfterLaunch();

    const FrontEndMenus& Menus() const { return menus_; }
    // The menu bar entry of a key of FrontEndMenuDefinitions().
    QAction* MenuAction(const std::string& key) const;

    QFrame* MenuLine = nullptr;
    QGroupBox* ReceiveFrame = nullptr;
    QLabel* ReceiveLabel = nullptr;
    ReceiveLines* ReceiveList = nullptr;
    QPushButton* ReceiveButton = nullptr;
    StatusStrip* StatusBar = nullptr;

    // The background receive (its line is RcvComms) and the communications dialogs' state.
    BackgroundReceiver* Receiver = nullptr;
    // What the background receive has to tell, gathered; it never takes the focus.
    NewsForm* News = nullptr;
    CommsDialogState Comms;
    // The receive dialog while it is open, else null.
    ReceiveForm* ReceiveDialog() const;
    // The send dialog while it is open, else null.
    SendForm* SendDialog() const;
    // Ends the program with the code, once the window has closed and told what it had to.
    std::function<void(int code)> EndProgram = [](int code) { QCoreApplication::exit(code); };

public slots:
    void MachineItem_Click();
    void DirectoryItem_Click(int index);
    void SearchItem_Click();
    void FileItem_Click(int index);
    void RestoreItem_Click();
    void ExternalItem_Click(int index);
    void RainerItem_Click(int index);
    void ExitItem_Click();
    void DrawingPackage_Click();
    void NestingPackage_Click();
    void CreateProgram_Click();
    void EditItem_Click(int index);
    void StripItem_Click(int index);
    void ViewItem_Click(int index);
    void CommsItem_Click(int index);
    void ExecItem_Click(int index);
    void ReverseEngineering_Click();
    void ToolLibrary_Click();
    void MaterialDatabase_Click();
    void ProfileSettings_Click();
    void StockManager_Click();
    void ShapeManager_Click();
    void DataFileGeneral_Click(int index);
    void DataFileMachine_Click(int index);
    void DataFileDrawing_Click(int index);
    void DataFileProgram_Click(int index);
    void DataFileComms_Click(int index);
    void DataFileManuals_Click(int index);
    void RestoreDefaults_Click();
    void ExportSystem_Click(int index);
    void Manuals_Click();
    void ReceiveButton_Click();
    void ReceiveList_GotFocus();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void Launch(LaunchEntry entry);
    void OpenBackgroundReceive();
    // A program's receive not modally, the executive's modally; an open communications dialog
    // is shown again.
    void ShowReceiveForm(CommsDialog mode);
    // Any send, not modally; an open communications dialog is shown again.
    void ShowSendForm(CommsDialog mode);
    // The open send or receive dialog brought to the front; false when none is open.
    bool RaiseCommsDialog();
    // The edit dialog for one action, modally.
    void ShowEditForm(EditAction action);
    // A data file of the set-up menu in the text editor, the window hidden until it ends.
    void EditDataFile(const std::string& key);
    // Reopens the background receive when "Tarnivex.cms" is no longer `before`.
    void ApplyBackgroundSettings(const std::optional<std::string>& before);
    void Fail(const Status& status);
    // Ends the program once the close's transfers have ended, its boxes have been read and the
    // notice of what the background told has been closed.
    void EndWhenTold();

    Suite& suite_;
    Ui& ui_;
    FrontEndMenus menus_;
    std::int16_t DialogBusy = 0;
    std::map<std::string, QAction*> actions_;
    bool unloaded_ = false;
    QPointer<ReceiveForm> receiveForm_;
    QPointer<SendForm> sendForm_;
};

}  // namespace tarnivex
