// The main window's send entries: the send dialog, shown without blocking the main window.
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/receive_form.h"
#include "frontend/forms/send_form.h"

namespace tarnivex {

// The QPointer turns null when the form is destroyed; a form already unloaded but not yet deleted
// counts as closed too.
SendForm* FrontEnd::SendDialog() const { return sendForm_ && !sendForm_->Unloaded() ? sendForm_.data() : nullptr; }

bool FrontEnd::RaiseCommsDialog() {
    QDialog* open = ReceiveDialog();
    if (open == nullptr) open = SendDialog();
    if (open == nullptr) return false;
    // A dialog that is open but hidden stays hidden, yet the result is still true.
    if (open->isVisible()) {
        open->showNormal();
        open->raise();
        open->activateWindow();
    }
    return true;
}

void FrontEnd::ShowSendForm(CommsDialog mode) {
    if (CommsDialogOpen(Comms.CommsMode)) {
        RaiseCommsDialog();
        return;
    }
    // An earlier form may still exist here; deleteLater leaves its deletion to the event loop, so
    // handlers still running in it can finish.
    if (sendForm_) sendForm_->deleteLater();
    Comms.CommsMode = mode;
    auto* form = new SendForm(suite_, ui_, Receiver->Port, Comms, DialogBusy, this);
    form->setWindowFlag(Qt::Window);
    sendForm_ = form;
    form->Form_Load();
    form->show();
}

}  // namespace tarnivex
