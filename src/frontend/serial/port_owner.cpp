#include "frontend/serial/port_owner.h"

#include "platform/files.h"

namespace tarnivex {

PortOwner::~PortOwner() {
    GiveBack(false);
    CloseLingering();
}

void PortOwner::CloseLingering() {
    if (!lingering_) return;
    if (holder_) holder_->Watch(*lingering_, false);
    lingering_->Close(false);
    lingering_.reset();
}

void PortOwner::CloseForEnd() {
    if (taken_ && !lent_) taken_->Close(false);
    CloseLingering();
}

Status PortOwner::Take(int port, const std::string& device, const SerialOptions& options, const FramerSettings& framing,
                       TransferClock& clock, const std::string& folder, bool raw) {
    if (taken_) GiveBack(false);
    port_ = port;
    if (holder_) {
        if (PortEngine* held = holder_->HeldEngine(port)) {
            taken_ = held;
            lent_ = true;
            holder_->Lent(port, true);
            if (raw) held->HoldForRawJob();
            return Status::Success();
        }
    }
    // A holder whose line is down and could not be opened again just now lends the port all the
    // same: the transfer opens it for itself meanwhile.
    const bool holders = holder_ && holder_->Holds(port);
    if (holders) holder_->Lent(port, true);
    if (lingering_ && lingering_->Port() == port && lingering_->Device() == device && lingering_->KeepOpen()) {
        // Still open for what the control sent after the last transfer: taken as it is.
        own_ = std::move(lingering_);
        own_->SetMode(options, framing);
        if (raw) own_->HoldForRawJob();
        taken_ = own_.get();
        lent_ = false;
        return Status::Success();
    }
    CloseLingering();
    own_ = std::make_unique<PortEngine>(spare_, clock, holder_ ? holder_->Sink() : nullptr, threading_);
    const std::string spool =
        holder_ ? holder_->SpoolFor(port) : JoinPath(folder, "Receive COM" + std::to_string(port) + ".tmp");
    const Status opened = own_->Open(port, device, options, framing, spool, raw);
    if (!opened) {
        own_.reset();
        if (holders) holder_->Lent(port, false);
        return opened;
    }
    taken_ = own_.get();
    lent_ = false;
    if (holder_) holder_->Watch(*own_, true);
    return opened;
}

void PortOwner::GiveBack(bool complete) {
    if (!taken_) return;
    if (lent_) {
        // The holder's engine goes on with its own options and framing.
        taken_->RestoreMode();
        taken_ = nullptr;
        lent_ = false;
        holder_->Lent(port_, false);
        return;
    }
    if (holder_) {
        // A control still sending has its bytes read for the holder until they end; otherwise
        // the line closes now.
        own_->CloseWhenIdle(complete);
        lingering_ = std::move(own_);
    } else {
        own_->Close(complete);
        own_.reset();
    }
    taken_ = nullptr;
    if (holder_ && holder_->Holds(port_)) holder_->Lent(port_, false);
}

}  // namespace tarnivex
