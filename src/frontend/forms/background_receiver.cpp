#include "frontend/forms/background_receiver.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/qt/serial_event_wait.h"
#include "platform/ui.h"

namespace tarnivex {

BackgroundReceiver::BackgroundReceiver(Suite& suite, Ui& ui, QObject* parent)
    : QObject(parent), Receive(suite, RcvComms), Port(TransferComms, &Receive), ui_(ui) {
    // A dialog's waits on either line serve the window.
    WaitInEventLoop(RcvComms);
    WaitInEventLoop(TransferComms);
    due_ = new QTimer(this);
    due_->setSingleShot(true);
    connect(due_, &QTimer::timeout, this, [this] { Receive.Service(0); });
    BackgroundReceive::Hooks hooks;
    hooks.ListChanged = [this](const ReceivePanel& panel) {
        if (listHandler_) listHandler_(panel);
    };
    hooks.PortChanged = [this] {
        WatchPort();
        if (stateHandler_) stateHandler_();
    };
    hooks.WakeAfter = [this](int milliseconds) {
        if (milliseconds < 0) due_->stop();
        else due_->start(milliseconds);
    };
    hooks.MessagesPending = [this] {
        // Never inside the data event: a message box's own event loop would run it again.
        if (scheduled_) return;
        scheduled_ = true;
        QTimer::singleShot(0, this, &BackgroundReceiver::ShowMessages);
    };
    Receive.SetHooks(std::move(hooks));
}

BackgroundReceiver::~BackgroundReceiver() {
    Receive.SetHooks({});
    delete notifier_;
}

void BackgroundReceiver::WatchPort() {
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    // While a dialog's transfer has the line, it alone reads it.
    if (RcvComms.Descriptor() < 0 || Receive.Lent()) return;
    notifier_ = new QSocketNotifier(RcvComms.Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &BackgroundReceiver::RcvComms_OnComm);
}

void BackgroundReceiver::RcvComms_OnComm() { Receive.Service(0); }

void BackgroundReceiver::ShowMessages() {
    scheduled_ = false;
    if (showing_) return;  // the box on screen shows the rest when it closes
    // A box now would stop a dialog's transfer; the port's return brings them up.
    if (Receive.Lent()) return;
    // One box at a time: the one up (a dialog's result) is read first.
    if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        scheduled_ = true;
        QTimer::singleShot(200, this, &BackgroundReceiver::ShowMessages);
        return;
    }
    showing_ = true;
    while (!Receive.PendingMessages.empty()) Receive.ShowPendingMessages(ui_);
    showing_ = false;
}

}  // namespace tarnivex
