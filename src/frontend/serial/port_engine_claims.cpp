// A dialog's claim of the next whole program on the port: asked on the window's thread, booked
// and answered on the port's.
#include "frontend/serial/port_engine.h"

#include "platform/files.h"

namespace tarnivex {

void PortEngine::UpdateClaim() {
    std::optional<std::string> start;
    {
        std::lock_guard lock(mutex_);
        const bool ours = book_.Waiting() && framer_.OpenTag() == book_.Tag();
        start = book_.Look(ours, framer_.UnitOpen() || framer_.Continuing());
    }
    if (!start) return;
    if (!start->empty() && line_.IsOpen()) line_.Write(*start);
    thread_.Notify();
}

void PortEngine::ClaimUnanswered() {
    std::lock_guard lock(mutex_);
    (void)book_.Failed(thread_.Unanswered());
}

std::uint64_t PortEngine::Claim(const ClaimRequest& request) {
    std::uint64_t tag = 0;
    const bool answered = thread_.Call([&] {
        {
            std::lock_guard lock(mutex_);
            tag = book_.Open(request);
        }
        // The name goes on disk with the data: a front end that dies keeps both together.
        spool_.NoteName(request.Name);
        Deliver();
        framer_.SetSettings(request.Framing);
        wanted_ = Reading(request.Options);
        ApplyMode();
        framer_.Tag(tag);
        UpdateClaim();
        if (!line_.IsOpen()) {
            std::lock_guard lock(mutex_);
            (void)book_.Failed(failure_.empty() ? "the port is not open" : failure_);
        }
    }, "to take the claim of the next program");
    if (!answered) {
        // The claim is there, failed: the dialog tells why.
        {
            std::lock_guard lock(mutex_);
            tag = book_.Open(request);
        }
        ClaimUnanswered();
    }
    return tag;
}

std::uint64_t PortEngine::OpenClaim() {
    std::lock_guard lock(mutex_);
    return book_.Tag();
}

ClaimStatus PortEngine::Progress(std::uint64_t claim) {
    std::lock_guard lock(mutex_);
    return book_.Progress(claim);
}

void PortEngine::AbortClaim(std::uint64_t claim) {
    const bool answered = thread_.Call([&] {
        {
            std::lock_guard lock(mutex_);
            if (!book_.Waiting(claim)) return;
        }
        Deliver();
        if (framer_.OpenTag() == claim) {
            framer_.Cut(clock_.Now());
            abortedRest_ = framer_.Continuing() ? framer_.OpenUnit() : 0;
            HandleSpans();
        }
        framer_.Tag(0);
        {
            std::lock_guard lock(mutex_);
            book_.Abort();
        }
        thread_.Notify();
    }, "to abort the claim");
    if (!answered) ClaimUnanswered();
}

void PortEngine::EndClaim(std::uint64_t claim) {
    const bool answered = thread_.Call([&] {
        if (claimEnded_) {
            ClaimStatus status;
            {
                std::lock_guard lock(mutex_);
                status = book_.Progress(claim);
            }
            claimEnded_(claim, status);
        }
        {
            std::lock_guard lock(mutex_);
            bool wasOpen = false;
            if (!book_.End(claim, wasOpen)) return;
            if (wasOpen) framer_.Tag(0);
        }
        spool_.ClearName();
        framer_.SetSettings(modeFraming_);
        wanted_ = Reading(modeOptions_);
        ApplyMode();
    }, "to end the claim");
    if (!answered) {
        // The dialog is done with it all the same: the port's own mode waits for its thread.
        std::lock_guard lock(mutex_);
        bool wasOpen = false;
        (void)book_.End(claim, wasOpen);
    }
}

}  // namespace tarnivex
