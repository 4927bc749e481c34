// The background receive on the main window's event loop: the serial line's descriptor is
// watched (no timer polls it), its data event runs the receive, a timer wakes it when a silence
// on the line falls due, and the messages that the receive leaves are shown once that event has
// been handled (never while a dialog's transfer has its port). It holds the ports' owner: the
// background's line and the line of a transfer on another port, both waiting in the event loop.
#pragma once

#include <functional>

#include <QObject>

#include "frontend/background_receive.h"
#include "platform/serial_termios.h"

class QSocketNotifier;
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
    // The status line follows the receive's state (listening, lent, off) through this.
    void SetStateHandler(std::function<void()> handler) { stateHandler_ = std::move(handler); }

    TermiosSerialLine RcvComms;
    // The line of a dialog's transfer on a port that the background receive does not hold.
    TermiosSerialLine TransferComms;
    BackgroundReceive Receive;
    PortOwner Port;

private:
    void WatchPort();
    void RcvComms_OnComm();
    void ShowMessages();

    Ui& ui_;
    std::function<void(const ReceivePanel&)> listHandler_;
    std::function<void()> stateHandler_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* due_ = nullptr;
    bool showing_ = false;
    bool scheduled_ = false;
};

}  // namespace tarnivex
