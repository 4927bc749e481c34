// What a port's engine hands on, and the book of a dialog's claim on the next whole program:
// where the claim stands, what came of it, and the names of claims already over, whose spans
// may still end later. Plain data: the engine keeps it under its lock and feeds it what the
// line and the framer did.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "platform/serial_line.h"

namespace tarnivex {

// Why a job's line failed when the port was closed under it (the front end ending).
inline constexpr const char* kClosedUnderTransfer = "The port was closed before the transfer ended.";

// A span handed on with its bytes in a file of their own.
struct PortUnit {
    Span span;
    std::string file;          // the bytes as they came ("" for leader and go-aheads)
    int port = 0;
    FramerSettings framing;    // what framed it (the drop list, the time-out)
    std::string name;          // the typed name of the claim that tagged it, else ""
    std::string cause;         // why the line was lost (SpanEnd::Lost)
    std::string error;         // the bytes could not all be put on disk: why
    TextCheck portErrors;      // what the port reported damaged while they came
};

// A dialog's request: the next whole program goes to `WorkFile`.
struct ClaimRequest {
    std::string Name;            // the name typed, kept beside the spool
    std::string WorkFile;
    FramerSettings Framing;      // the machine's settings frame it
    SerialOptions Options;
    std::string StartCharacter;  // sent to the control once no program is coming in
};

struct ClaimStatus {
    enum class Stage {
        Waiting,    // for the program
        Behind,     // another program is coming in: it goes to its own place first
        Receiving,  // the program is coming in
        Done,
    };
    Stage stage = Stage::Waiting;
    std::int64_t Count = 0;       // what came of it, line ends counted once
    std::vector<PortUnit> Units;  // once done: its spans in order (noise, then its program)
    bool Aborted = false;         // taken back before anything came
    bool TimedOut = false;        // the time-out ended it (a unit's end, or leader alone quiet that long)
    bool DataCame = false;        // something came on the line since it was asked for
    std::string LineFailure;      // the line failed before anything came
};

// What the control sent of `bytes`, line ends counted once; `dropped`: characters dropped on
// receive, which count for nothing.
std::int64_t CountReceived(std::string_view bytes, const std::string& dropped);

class ClaimBook {
public:
    // A new claim, waiting; its tag.
    std::uint64_t Open(const ClaimRequest& request);
    // The port opens anew: no claim is there (the names of those over stay).
    void Forget() { claim_.reset(); }
    // A claim is there, over or not (the port is the dialog's until it is ended).
    bool Present() const { return claim_.has_value(); }
    // A claim is there and not over.
    bool Waiting() const { return claim_ && !claim_->done; }
    bool Waiting(std::uint64_t tag) const { return Waiting() && claim_->tag == tag; }
    std::uint64_t Tag() const { return claim_ ? claim_->tag : 0; }
    const ClaimRequest& Request() const { return claim_->request; }

    // The line's state at a turn: `ours`, the open unit is the claim's; `busy`, a program or the
    // rest of a cut one is coming in. The start character to send now (once, when nothing is
    // coming); none when no claim waits.
    std::optional<std::string> Look(bool ours, bool busy);
    // Bytes came; `ours` from `from` on are the claim's unit's.
    void Came(std::string_view bytes, std::size_t from, bool ours);
    // Leader alone, then the line quiet past the time-out while the claim's tag waited: the
    // program asked for came as nothing. True when that ended the claim.
    bool QuietAfterLeader(bool tagPending);
    // A span of the claim's, in its file; `count`, what the control sent of it.
    void Took(PortUnit unit, std::int64_t count);
    // The line was lost, or never opened. True when a claim was there.
    bool Failed(const std::string& cause);
    // The port closed under it: `closing`, the front end closed it (a failure when nothing came),
    // else the transfer ended it (aborted when nothing came).
    void Closed(bool closing);
    // The dialog's Abort: what came of it is the claim's.
    void Abort();
    // The dialog is done with it; its name stays for its spans still to end. True when the claim
    // was there; `wasOpen`: it was not over yet.
    bool End(std::uint64_t tag, bool& wasOpen);
    // The typed name of the claim that tagged a span ("" for none).
    std::string NameOf(std::uint64_t tag) const;
    ClaimStatus Progress(std::uint64_t tag) const;

private:
    struct Claim {
        std::uint64_t tag = 0;
        ClaimStatus::Stage stage = ClaimStatus::Stage::Waiting;
        ClaimRequest request;
        bool startSent = false;
        bool aborted = false;
        bool done = false;
        bool timedOut = false;
        bool dataCame = false;
        std::string lineFailure;
        std::int64_t count = 0;
        LineEndConverter counter;
        std::vector<PortUnit> units;
    };
    void Finish() {
        claim_->done = true;
        claim_->stage = ClaimStatus::Stage::Done;
    }

    std::optional<Claim> claim_;
    std::map<std::uint64_t, std::string> names_;  // tags of claims over: their names
    std::uint64_t tags_ = 0;
};

}  // namespace tarnivex
