// One owner of the serial ports. The background receive holds its port open from the front
// end's start to its end, read by its engine; a dialog's transfer never opens or closes that
// port, it takes the engine from the owner for the transfer and gives it back. A transfer on
// any other port gets an engine of its own, opened for it and closed when it is given back;
// what no transfer takes there goes to the same receive as the background's. One transfer at
// a time has a port. Taking a port is a PortLease, which gives it back on every way out.
#pragma once

#include <memory>
#include <string>

#include "frontend/serial/framer.h"
#include "frontend/serial/port_engine.h"
#include "platform/clock.h"
#include "platform/serial_line.h"
#include "platform/status.h"

namespace tarnivex {

// What holds a port between transfers: the background receive.
class PortHolder {
public:
    virtual ~PortHolder() = default;
    // The port is the holder's (its device), whether its line is open now or not.
    virtual bool Holds(int port) const = 0;
    // The holder's engine, open, when it holds the port (a line it lost is tried again for the
    // asking); null otherwise.
    virtual PortEngine* HeldEngine(int port) = 0;
    // A transfer takes the holder's port (true) or gives it back (false).
    virtual void Lent(int port, bool lent) = 0;
    // Where the engines of the transfers' own ports hand what no transfer took.
    virtual ReceiveSink* Sink() = 0;
    // The spool of a transfer's own port.
    virtual std::string SpoolFor(int port) const = 0;
    // An engine of a transfer's own port opens (true) or closes (false): the holder looks at it
    // as it looks at its own.
    virtual void Watch(PortEngine& engine, bool open) = 0;
};

class PortOwner {
public:
    // `spare`: the line of a transfer on a port that no holder holds; `threading`: how the
    // engines of such ports are turned (stepped: by a test, as the holder's is).
    explicit PortOwner(SerialLine& spare, PortHolder* holder = nullptr, PortThreading threading = PortThreading::Own)
        : spare_(spare), holder_(holder), threading_(threading) {}
    ~PortOwner();
    PortOwner(const PortOwner&) = delete;
    PortOwner& operator=(const PortOwner&) = delete;

    void SetHolder(PortHolder* holder) { holder_ = holder; }
    PortHolder* Holder() const { return holder_; }

    // The port for a transfer, on `device`: the holder's engine when it holds the port (set to
    // the options, between programs when they change the line's rate or format), otherwise an
    // engine of its own on the spare line, opened with the options and the framing, its spool
    // in `folder` unless the holder names one. The failure names the device.
    // `raw`: an interactive transfer reads the line itself from the moment it has it.
    Status Take(int port, const std::string& device, const SerialOptions& options, const FramerSettings& framing,
                TransferClock& clock, const std::string& folder, bool raw = false);
    bool Taken() const { return taken_ != nullptr; }
    // The taken port's engine (null while none is taken).
    PortEngine* Engine() const { return taken_; }
    // The taken engine is the holder's.
    bool Lent() const { return lent_; }
    // The transfer is over: the holder's engine goes back to its own mode; an own engine is
    // closed, letting out what it holds when `complete`, else dropping it. With a holder, a
    // control still sending on an own port keeps it open until what it sends has ended, its
    // bytes the holder's (a transfer on the same port meanwhile takes it as it is; one on
    // another port closes it, since the spare line is one).
    void GiveBack(bool complete);

    // The front end ends: the port of a transfer on a port of its own is closed under it (the
    // transfer fails and gives it back as usual), and one left open for what was still coming
    // is closed now, its last bytes handed to the holder.
    void CloseForEnd();

private:
    // Closes the own port left open for what was still coming.
    void CloseLingering();

    SerialLine& spare_;
    PortHolder* holder_ = nullptr;
    PortThreading threading_;
    std::unique_ptr<PortEngine> own_;
    std::unique_ptr<PortEngine> lingering_;  // an own port given back while the control sent
    PortEngine* taken_ = nullptr;
    bool lent_ = false;
    int port_ = 0;
};

// A port taken for one transfer, given back when the lease ends, whatever way it ends.
class PortLease {
public:
    explicit PortLease(PortOwner& owner) : owner_(owner) {}
    ~PortLease() { Release(); }
    PortLease(const PortLease&) = delete;
    PortLease& operator=(const PortLease&) = delete;

    Status Take(int port, const std::string& device, const SerialOptions& options, const FramerSettings& framing,
                TransferClock& clock, const std::string& folder, bool raw = false) {
        const Status taken = owner_.Take(port, device, options, framing, clock, folder, raw);
        held_ = taken.Ok;
        return taken;
    }
    // What the transfer queued goes out before the port is given back (a whole transfer);
    // otherwise it is dropped.
    void Complete(bool complete) { complete_ = complete; }
    // Gives the port back now.
    void Release() {
        if (held_) owner_.GiveBack(complete_);
        held_ = false;
    }
    bool Held() const { return held_; }
    PortEngine& Engine() const { return *owner_.Engine(); }

private:
    PortOwner& owner_;
    bool held_ = false;
    bool complete_ = false;
};

}  // namespace tarnivex
