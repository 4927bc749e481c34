// The background receive on the main window's event loop: the serial line's descriptor is
// watched (no timer polls it), its data event runs the receive, and the messages that the
// receive leaves are shown once that event has been handled.
#pragma once

#include <functional>

#include <QObject>

#include "frontend/background_receive.h"
#include "platform/serial_termios.h"

class QSocketNotifier;

namespace tarnivex {

class Ui;

class BackgroundReceiver : public QObject {
    Q_OBJECT
public:
    BackgroundReceiver(Suite& suite, Ui& ui, QObject* parent = nullptr);
    ~BackgroundReceiver() override;

    // The panel of received programs follows the receive log through this.
    void SetListHandler(std::function<void(const ReceivePanel&)> handler) { listHandler_ = std::move(handler); }

    TermiosSerialLine RcvComms;
    BackgroundReceive Receive;

private:
    void WatchPort();
    void RcvComms_OnComm();
    void ShowMessages();

    Ui& ui_;
    std::function<void(const ReceivePanel&)> listHandler_;
    QSocketNotifier* notifier_ = nullptr;
    bool showing_ = false;
    bool scheduled_ = false;
};

}  // namespace tarnivex
