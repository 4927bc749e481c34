// The background receive on the main window's event loop. Its engines read their lines on
// threads of their own and its filer stores what they hand over; when the filer has something
// to tell, its wake-up is queued to this window's thread, which passes it on. A timer wakes it
// when a try at a lost port is due. The messages that the receive leaves go, once its turn is
// over, to the news handler (the main window's notice), never into a box of their own: no
// message of the background takes the keys of the window the user works in. While a menu is
// open they wait for it to close. It holds the ports' owner: the background's engine and those
// of transfers on other ports.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>

#include "frontend/receive/background_receive.h"
#include "platform/serial_termios.h"

class QTimer;

namespace tarnivex {

class BackgroundReceiver : public QObject {
    Q_OBJECT
public:
    BackgroundReceiver(Suite& suite, QObject* parent = nullptr);
    ~BackgroundReceiver() override;

    // The panel of received programs follows the receive log through this.
    void SetListHandler(std::function<void(const ReceivePanel&)> handler) { listHandler_ = std::move(handler); }
    // Lines added at the log's end come through this, the lines before them unchanged.
    void SetLinesHandler(std::function<void(const std::vector<std::string>&)> handler) {
        linesHandler_ = std::move(handler);
    }
    // The status line follows the receive's state (listening, lent, waiting, off) through this.
    void SetStateHandler(std::function<void()> handler) { stateHandler_ = std::move(handler); }
    // What the receive has to tell goes here, in order, the texts as told.
    void SetNewsHandler(std::function<void(const std::vector<std::string>&)> handler) {
        newsHandler_ = std::move(handler);
    }
    // Hands every message waiting over to the news handler now, a menu open or not (the end).
    void TellNow();

    TermiosSerialLine RcvComms;
    // The line of a dialog's transfer on a port that the background receive does not hold.
    TermiosSerialLine TransferComms;
    BackgroundReceive Receive;
    PortOwner Port;

private:
    void ShowMessages();

    std::function<void(const ReceivePanel&)> listHandler_;
    std::function<void(const std::vector<std::string>&)> linesHandler_;
    std::function<void()> stateHandler_;
    std::function<void(const std::vector<std::string>&)> newsHandler_;
    QTimer* due_ = nullptr;
    bool scheduled_ = false;
};

}  // namespace tarnivex
