/*
 * Holds at most one claim at a time and turns what the line and the framer report into its stage,
 * count and units. Open starts the claim; Look and Came follow the line while it waits, and Took
 * files its spans. Once Finish has marked it done, the outcome stays readable through Progress
 * until End, Forget or a new Open removes it. Only End puts the claim's name into names_, where
 * NameOf still finds it.
 */
#include "frontend/serial/claim_book.h"

#include <algorithm>

namespace tarnivex {

std::int64_t CountReceived(std::string_view bytes, const std::string& dropped) {
    LineEndConverter counter;
    std::string out;
    std::int64_t pieces = 0;
    for (const char c : bytes) {
        pieces += counter.Put(c, dropped.find(c) != std::string::npos, out);
        out.clear();
    }
    // What the control sent, its line ends counted once: the line end that the store adds after
    // an end mark the control ended no line with is none of it.
    return pieces + counter.Flush(out);
}

// Tags are counted up before use, so the first is 1 and 0 stays free to mean "no claim". An
// earlier claim still held is replaced here, and its tag then reads as over.
std::uint64_t ClaimBook::Open(const ClaimRequest& request) {
    claim_.emplace();
    claim_->tag = ++tags_;
    claim_->request = request;
    return claim_->tag;
}

// An empty string means the claim waits but there is nothing to send; nullopt means no claim
// waits.
std::optional<std::string> ClaimBook::Look(bool ours, bool busy) {
    if (!Waiting()) return std::nullopt;
    std::string start;
    if (ours) {
        claim_->stage = ClaimStatus::Stage::Receiving;
    } else {
        // A unit open and not the claim's is a program that began before it.
        claim_->stage = busy ? ClaimStatus::Stage::Behind : ClaimStatus::Stage::Waiting;
        if (!claim_->startSent && !busy) {
            // The control is asked for the program once it is sending none.
            claim_->startSent = true;
            start = claim_->request.StartCharacter;
        }
    }
    return start;
}

// The stage tested is the one the last Look set. The converter lives in the claim, so a line end
// split between two calls is still seen as one.
void ClaimBook::Came(std::string_view bytes, std::size_t from, bool ours) {
    if (!Waiting()) return;
    if (claim_->stage != ClaimStatus::Stage::Behind) claim_->dataCame = true;
    if (!ours) return;
    std::string out;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        claim_->count += claim_->counter.Put(c, claim_->request.Framing.Dropped.find(c) != std::string::npos, out);
        out.clear();
    }
}

bool ClaimBook::QuietAfterLeader(bool tagPending) {
    if (!Waiting() || !claim_->dataCame || claim_->request.Framing.TimeOutMs <= 0 || !tagPending) return false;
    claim_->timedOut = true;
    Finish();
    return true;
}

void ClaimBook::Took(PortUnit unit, std::int64_t count) {
    if (!claim_) return;
    // The larger count wins, so progress never runs backwards: a running 120 stays 120 after a
    // span of 118 and becomes 121 after one of 121.
    claim_->count = std::max(claim_->count, count);
    if (unit.span.End == SpanEnd::TimeOut || unit.span.End == SpanEnd::Quiet) claim_->timedOut = true;
    // Read before the unit is moved from.
    const bool last = unit.span.Last;
    claim_->units.push_back(std::move(unit));
    if (last) Finish();
}

// A claim already done keeps its outcome, yet the answer is still true because the claim is there.
bool ClaimBook::Failed(const std::string& cause) {
    if (!claim_) return false;
    if (!claim_->done) {
        claim_->lineFailure = cause;
        Finish();
    }
    return true;
}

void ClaimBook::Closed(bool closing) {
    if (!Waiting()) return;
    // Closed under a dialog's wait: the port failed it, no operator aborted it.
    if (closing && claim_->units.empty()) claim_->lineFailure = kClosedUnderTransfer;
    else claim_->aborted = claim_->units.empty();
    Finish();
}

void ClaimBook::Abort() {
    if (!Waiting()) return;
    claim_->aborted = claim_->units.empty();
    Finish();
}

// A tag that is not the current claim's changes nothing but `wasOpen`, which is then false.
bool ClaimBook::End(std::uint64_t tag, bool& wasOpen) {
    wasOpen = false;
    if (!claim_ || claim_->tag != tag) return false;
    names_[tag] = claim_->request.Name;
    wasOpen = !claim_->done;
    claim_.reset();
    return true;
}

std::string ClaimBook::NameOf(std::uint64_t tag) const {
    if (tag == 0) return {};
    if (claim_ && claim_->tag == tag) return claim_->request.Name;
    const auto it = names_.find(tag);
    return it != names_.end() ? it->second : std::string();
}

// A tag no longer held reads as done and aborted, so a dialog polling it does not go on waiting.
ClaimStatus ClaimBook::Progress(std::uint64_t tag) const {
    ClaimStatus status;
    if (!claim_ || claim_->tag != tag) {
        status.stage = ClaimStatus::Stage::Done;
        status.Aborted = true;
        return status;
    }
    status.stage = claim_->stage;
    status.Count = claim_->count;
    status.Units = claim_->units;
    status.Aborted = claim_->aborted;
    status.TimedOut = claim_->timedOut;
    status.DataCame = claim_->dataCame;
    status.LineFailure = claim_->lineFailure;
    return status;
}

}  // namespace tarnivex
