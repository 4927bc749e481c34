// Receiving an NC program from a control that sends plain text: the start character to the
// control, then everything it sends, line ends paired into CR LF and the drop list left out,
// until the end-of-program codes, the time-out or Abort.
#pragma once

#include <string>

#include "frontend/receive_session.h"

namespace tarnivex {

class TextReceive : private ReceiveTransfer {
public:
    TextReceive(ReceiveSession& session, Ui& ui) : ReceiveTransfer(session, ui) {}

    // One transfer into the work file. On return `Aborted` says that nothing usable came (and
    // the work file is gone); a time-out is a normal end that keeps what came. A failure (the
    // settings, the port, the work file, the line lost during the transfer) has been shown and
    // ends the transfer like Abort. `target` is the dialog's, not used here.
    Status ReceiveProgram(const std::string& name, const std::string& target);
};

}  // namespace tarnivex
