// The receive dialog: the name and job directory of a program or executive to receive from the
// machine's control, the transfer through the control family's protocol, and the storing of
// what came. It takes the serial port from the background receive when both use one device.
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "frontend/receive/receive_dialog.h"
#include "frontend/receive/receive_session.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnivex {

class Ui;

class ReceiveForm : public QDialog, public TransferView {
    Q_OBJECT
public:
    ReceiveForm(Suite& suite, Ui& ui, PortOwner& port, CommsDialogState& comms,
                std::int16_t& dialogBusy, QWidget* parent = nullptr);
    ~ReceiveForm() override;
    const TwipScale& Scale() const { return scale_; }

    // Work file, directory, caption by mode, lists, settings; the background port released
    // when it is this dialog's.
    void Form_Load();
    void Form_GotFocus();
    // False (the dialog stays) while a transfer holds the port.
    bool Form_Unload();
    bool Unloaded() const { return unloaded_; }

    // TransferView
    void ShowTransferLayout() override;
    void SetStatusText(const std::string& text) override;
    void ShowCount(const std::string& text) override;
    bool AbortPressed() override { return abortPressed_; }

    QGroupBox* ReceiveFrame = nullptr;
    QLabel* ReceiveLabel[3] = {};  // 1 the name's heading, 2 the transfer status
    QComboBox* ReceiveCombo = nullptr;
    QGroupBox* DirectoryFrame = nullptr;
    QLabel* DirectoryLabel = nullptr;
    QComboBox* DirectoryList = nullptr;
    QLineEdit* ReceiveChars = nullptr;
    QPushButton* ReceiveOk = nullptr;
    QPushButton* ReceiveCncl = nullptr;
    QPushButton* ReceiveAbrt = nullptr;

    ReceiveSession& Session() { return session_; }

public slots:
    void ReceiveCombo_GotFocus();
    void DirectoryList_Click();
    void ReceiveOk_Click();
    void ReceiveCncl_Click();
    void ReceiveAbrt_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void ChoiceLayout();
    void FillNames();

    Suite& suite_;
    Ui& ui_;
    CommsDialogState& comms_;
    std::int16_t& DialogBusy;
    ReceiveSession session_;
    bool abortPressed_ = false;
    bool inTransfer_ = false;
    bool unloaded_ = false;
    TwipScale scale_;
};

}  // namespace tarnivex
