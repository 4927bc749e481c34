// The background receive lends its port to a dialog's transfer on the same device: only for
// the transfer itself, so that a control sending while a dialog is merely open, or while its
// result box is up, is heard.
#pragma once

#include <string>

namespace tarnivex {

class PortLender {
public:
    virtual ~PortLender() = default;
    // A transfer is about to open serial port `port`. When it is the background receive's, the
    // background receive closes it first (what it was collecting is kept aside and told).
    virtual void Lend(int port) = 0;
    // The transfer has closed the port again: the background receive opens it at once, before
    // the transfer shows any message, and takes `after` (what came after the transfer's end) as
    // just received. `cut`: the control may still be sending what the transfer did not take,
    // so that what comes before the line is quiet continues it and is no program.
    virtual void TakeBack(const std::string& after, bool cut) = 0;
};

}  // namespace tarnivex
