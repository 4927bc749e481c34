// One owner of the serial ports. The background receive holds its port open from the front
// end's start to its end; a dialog's transfer never opens or closes a port itself, it takes the
// line from the owner and gives it back. On the background's port it gets the background's own
// line, still open and set to the transfer's options in place, so that no byte the control
// sends at the hand-over is dropped; on any other port it gets a line that the owner opens for
// it and closes when it is given back. One transfer at a time has a line.
#pragma once

#include <functional>
#include <string>

#include "platform/serial_line.h"
#include "platform/status.h"

namespace tarnivex {

// What holds a port between transfers: the background receive.
class PortHolder {
public:
    virtual ~PortHolder() = default;
    // A program is coming in on serial port `port` (it has begun and the line has not been quiet
    // since): it is the holder's to file, and a transfer waits for its end before it takes the
    // port, so that it takes the next whole program, never the tail of this one.
    virtual bool Collecting(int port) = 0;
    // Lets the holder take what its line brings, waiting for it up to the milliseconds.
    virtual void Serve(int milliseconds) = 0;
    // A transfer takes serial port `port`. When it is the holder's, the holder stops reading it
    // (what it was collecting is kept aside and told) and hands over its line, still open, with
    // whatever came and was not read yet; nullptr when the port is not the holder's.
    virtual SerialLine* Lend(int port) = 0;
    // Characters that came on the lent line while a send waited for its start. A program among
    // them (one that began before, or that begins with the suite's header) is the holder's to
    // file; of the rest, those that `request` calls the control's go-ahead are returned, the
    // others taken as received.
    virtual std::string Overheard(const std::string& characters, const std::function<bool(char)>& request) = 0;
    // The transfer is over: the line is the holder's again, set back to its own options, before
    // the transfer shows any message. `after` (what came after the transfer's end) and what the
    // line still holds are taken as just received. `cut`: the control may still be sending what
    // the transfer did not take, so that what comes before the line is quiet continues it and
    // is no program.
    virtual void TakeBack(const std::string& after, bool cut) = 0;
};

class PortOwner {
public:
    // `spare`: the line of a transfer on a port that no holder holds.
    explicit PortOwner(SerialLine& spare, PortHolder* holder = nullptr) : spare_(spare), holder_(holder) {}
    PortOwner(const PortOwner&) = delete;
    PortOwner& operator=(const PortOwner&) = delete;

    void SetHolder(PortHolder* holder) { holder_ = holder; }
    PortHolder* Holder() const { return holder_; }

    // The holder is collecting a program on the port (never while a transfer has a line).
    bool Collecting(int port);
    void Serve(int milliseconds);

    // A line for a transfer on serial port `port`, on `device`, set to the options: the holder's
    // when it holds the port, otherwise the spare, opened. The failure names the device.
    Status Take(int port, const std::string& device, const SerialOptions& options);
    // The taken line set to other options in place.
    Status Configure(const SerialOptions& options);
    // The taken line; the spare, closed, while no transfer has one.
    SerialLine& Line() { return taken_ ? *taken_ : spare_; }
    bool Taken() const { return taken_ != nullptr; }
    // The taken line is the holder's.
    bool Lent() const { return lent_; }
    // Characters that came on the holder's line while a send waited for its start (see
    // PortHolder::Overheard); all of them are the send's when the line is not the holder's.
    std::string Overheard(const std::string& characters, const std::function<bool(char)>& request);
    // The transfer is over. `complete`: what it queued is let out (a spare line is closed
    // drained); otherwise it is dropped (an abort or a failure). The holder's line goes back to
    // it with `after` and `cut` (PortHolder::TakeBack); the spare is closed.
    void GiveBack(bool complete, const std::string& after = {}, bool cut = false);

private:
    SerialLine& spare_;
    PortHolder* holder_ = nullptr;
    SerialLine* taken_ = nullptr;
    bool lent_ = false;
};

}  // namespace tarnivex
