// The background receive lends its port to a dialog's transfer on the same device: only for
// the transfer itself, so that a control sending while a dialog is merely open, or while its
// result box is up, is heard.
#pragma once

#include <functional>
#include <string>

namespace tarnivex {

class PortLender {
public:
    virtual ~PortLender() = default;
    // A program is coming in on serial port `port` (it has begun and the line has not been quiet
    // since): it is the background receive's to file, and a transfer waits for its end before it
    // borrows the port, so that it takes the next whole program, never the tail of this one.
    virtual bool Collecting(int port) = 0;
    // Lets the background receive take what its line brings, waiting for it up to the
    // milliseconds.
    virtual void Serve(int milliseconds) = 0;
    // A transfer is about to open serial port `port`. When it is the background receive's, the
    // background receive closes it first (what it was collecting is kept aside and told) and
    // says so (true).
    virtual bool Lend(int port) = 0;
    // Characters that came on the lent port while a send waited for its start. A program among
    // them (one that began before, or that begins with the suite's header) is the background
    // receive's to file; of the rest, those that `request` calls the control's go-ahead are
    // returned, the others taken as received.
    virtual std::string Overheard(const std::string& characters, const std::function<bool(char)>& request) = 0;
    // The transfer has closed the port again: the background receive opens it at once, before
    // the transfer shows any message, and takes `after` (what came after the transfer's end) as
    // just received. `cut`: the control may still be sending what the transfer did not take,
    // so that what comes before the line is quiet continues it and is no program.
    virtual void TakeBack(const std::string& after, bool cut) = 0;
};

}  // namespace tarnivex
