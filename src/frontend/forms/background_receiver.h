// The background receive on the main window's event loop. Its engines read their lines on
// threads of their own and its filer stores what they hand over; when the filer has something
// to tell, its wake-up is queued to this window's thread, which passes it on. A timer wakes it when a try at a lost
// port is due, and the messages that the receive leaves are shown once its turn is over. It
// holds the ports' owner: the background's engine and those of transfers on other ports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "frontend/background_receive.h"
#include "platform/serial_termios.h"

class QTimer;

namespace tarnivex {

class Ui;

class BackgroundReceiver : public QObject {
    Q_OBJECT
public:
    BackgroundReceiver(Suite& suite, Ui& ui, QObject* parent = nullptr);
    ~BackgroundReceiver() override;

    // The panel of received programs follows the receive log through this.
    void SetListHandler(std::function<void(const ReceivePanel&)> handler) { listHandler_ = std::move(handler); }
    // Lines added at the log's end come through this, the lines before them unchanged.
    void SetLinesHandler(std::function<void(const std::vector<std::string>&)> handler) {
        linesHandler_ = std::move(handler);
    }
    // The status line follows the receive's state (listening, lent, waiting, off) through this.
    void SetStateHandler(std::function<void()> handler) { stateHandler_ = std::move(handler); }

    TermiosSerialLine RcvComms;
    // The line of a dialog's transfer on a port that the background receive does not hold.
    TermiosSerialLine TransferComms;
    BackgroundReceive Receive;
    PortOwner Port;

private:
    void ShowMessages();

    Ui& ui_;
    std::function<void(const ReceivePanel&)> listHandler_;
    std::function<void(const std::vector<std::string>&)> linesHandler_;
    std::function<void()> stateHandler_;
    QTimer* due_ = nullptr;
    bool showing_ = false;
    bool scheduled_ = false;
};

}  // namespace tarnivex
