/*
 * Gives one transfer at a time a serial line and takes it back. Take picks the holder's open line
 * or else opens the spare, and GiveBack ends either case, also when Take fails halfway.
 */
#include "frontend/port_owner.h"

namespace tarnivex {

bool PortOwner::Collecting(int port) { return !taken_ && holder_ && holder_->Collecting(port); }

void PortOwner::Serve(int milliseconds) {
    if (holder_) holder_->Serve(milliseconds);
}

Status PortOwner::Take(int port, const std::string& device, const SerialOptions& options) {
    // A line still out is given back first, its unsent output dropped.
    if (taken_) GiveBack(false);
    SerialLine* held = holder_ ? holder_->Lend(port) : nullptr;
    if (held && held->IsOpen()) {
        taken_ = held;
        lent_ = true;
        const Status set = held->Configure(options);
        if (!set) GiveBack(false);
        return set;
    }
    // A holder whose line is down (lost, tried again later) lends the port all the same.
    lent_ = held != nullptr;
    // With the holder's line down the spare is used, yet lent_ stays true so that GiveBack still
    // calls TakeBack.
    taken_ = &spare_;
    const Status opened = spare_.Open(device, options);
    if (!opened) GiveBack(false);
    return opened;
}

Status PortOwner::Configure(const SerialOptions& options) {
    if (!taken_) return Status::Failure("", "no transfer has the line");
    return taken_->Configure(options);
}

std::string PortOwner::Overheard(const std::string& characters, const std::function<bool(char)>& request) {
    if (!lent_ || !holder_) return characters;
    return holder_->Overheard(characters, request);
}

void PortOwner::GiveBack(bool complete, const std::string& after, bool cut) {
    if (!taken_) return;
    SerialLine* line = taken_;
    const bool lent = lent_;
    // Cleared before the holder is called, so that it already finds no line taken.
    taken_ = nullptr;
    lent_ = false;
    line->SetEventHandler(nullptr);
    if (line == &spare_) {
        if (complete) spare_.Close();
        else spare_.CloseDiscarding();
    } else if (!complete && line->IsOpen()) {
        line->DiscardOutput();
    }
    // Comes after the spare is closed, which may have been on the holder's own port.
    if (lent && holder_) holder_->TakeBack(after, cut);
}

}  // namespace tarnivex
