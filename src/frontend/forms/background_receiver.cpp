#include "frontend/forms/background_receiver.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace tarnivex {

BackgroundReceiver::BackgroundReceiver(Suite& suite, QObject* parent)
    : QObject(parent), Receive(suite, RcvComms), Port(TransferComms, &Receive) {
    due_ = new QTimer(this);
    due_->setSingleShot(true);
    connect(due_, &QTimer::timeout, this, [this] { Receive.Service(0); });
    BackgroundReceive::Hooks hooks;
    hooks.ListChanged = [this](const ReceivePanel& panel) {
        if (listHandler_) listHandler_(panel);
    };
    hooks.PortChanged = [this] {
        if (stateHandler_) stateHandler_();
    };
    hooks.WakeAfter = [this](int milliseconds) {
        if (milliseconds < 0) due_->stop();
        else due_->start(milliseconds);
    };
    hooks.MessagesPending = [this] {
        // Never inside the receive's turn.
        if (scheduled_) return;
        scheduled_ = true;
        QTimer::singleShot(0, this, &BackgroundReceiver::ShowMessages);
    };
    // Called on the receive's filer thread: the turn is queued to this window's.
    hooks.Woken = [this] {
        QMetaObject::invokeMethod(this, [this] { Receive.Service(0); }, Qt::QueuedConnection);
    };
    Receive.SetHooks(std::move(hooks));
    Receive.SetLinesAdded([this](const std::vector<std::string>& lines) {
        if (linesHandler_) linesHandler_(lines);
        else if (listHandler_) Receive.FillReceiveList();
    });
}

BackgroundReceiver::~BackgroundReceiver() {
    // Every engine's thread has ended before the hooks go: none calls them any more.
    Port.GiveBack(false);
    Port.CloseForEnd();
    Receive.CloseBackgroundReceive();
    Receive.SetHooks({});
    Receive.SetLinesAdded({});
}

void BackgroundReceiver::ShowMessages() {
    scheduled_ = false;
    if (Receive.PendingMessages.empty()) return;
    // A menu open is the user's hand at work: a window coming up now could close it or take
    // what is typed into it. The news waits until it has closed.
    if (QApplication::activePopupWidget()) {
        scheduled_ = true;
        QTimer::singleShot(200, this, &BackgroundReceiver::ShowMessages);
        return;
    }
    TellNow();
}

void BackgroundReceiver::TellNow() {
    std::vector<std::string> texts;
    texts.swap(Receive.PendingMessages);
    if (!texts.empty() && newsHandler_) newsHandler_(texts);
}

}  // namespace tarnivex
