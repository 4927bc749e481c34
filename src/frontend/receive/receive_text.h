// Receiving an NC program from a control that sends plain text: the port's framer takes the
// next whole program for the dialog (the start character goes to the control once no other
// program is coming in), its line ends as they came and its drop-list characters in place, until
// its end mark, the time-out or Abort.
#pragma once

#include <string>

#include "frontend/receive/receive_session.h"

namespace tarnivex {

class TextReceive : private ReceiveTransfer {
public:
    TextReceive(ReceiveSession& session, Ui& ui) : ReceiveTransfer(session, ui) {}

    // One transfer into the work file, as the control sent it. On return `Aborted` says that
    // nothing usable came (and the work file is gone); `EndedAtMark` says whether the end mark
    // closed it (the time-out is a whole program's end only where the settings name no end
    // mark). What came that is no whole program (cut off by Abort, no end mark before the
    // time-out, the line lost, noise) has been kept aside and told, and comes back as a failure
    // already shown. Noise before the program was kept aside too; its message is NoiseText.
    // `target` is the dialog's, not used here.
    Status ReceiveProgram(const std::string& name, const std::string& target);
};

}  // namespace tarnivex
