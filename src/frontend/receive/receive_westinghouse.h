// Receiving from a Westinghouse control: an echo protocol. The control sends commands, each
// answered in caret notation, and data characters in blocks of 256, each echoed and every block
// acknowledged. NC programs have their characters converted; executives keep their bytes, with
// an escape for code 27, behind a header that counts the blocks.
#pragma once

#include <string>

#include "frontend/receive/receive_session.h"

namespace tarnivex {

class WestinghouseReceive : private ReceiveTransfer {
public:
    WestinghouseReceive(ReceiveSession& session, Ui& ui) : ReceiveTransfer(session, ui) {}

    // One character from the line, the window's events flowing while none is there; "" once
    // the transfer is aborted (by the user or a failed line).
    std::string ReadChar();
    // Sends the text a character at a time, each followed by the character pause once it has
    // left the line. While 64 or more wait in the output queue it blocks on the line without
    // handling events, for at most the session's OutputTimeOut; then the line counts as failed.
    // Data characters of a program are counted in BlockChars.
    void SendString(const std::string& text);

    // One transfer into the work file, as TextReceive::ReceiveProgram, ended by the control's
    // end codes or Abort (there is no time-out). Characters after the end mark (165) are still
    // echoed but not stored.
    Status ReceiveWestinghouseProgram(const std::string& name, const std::string& target);
    // An executive: a 256-byte header holding the number of blocks, then every data byte as
    // received (ESC ESC giving one ESC).
    Status ReceiveExecutive(const std::string& name, const std::string& target);

private:
    // Answers one command character; false when the transfer ends with it (or was aborted).
    bool Command(char code, int& lastCode);
    bool EchoNext();  // reads one character and sends it back; false when aborted

    std::string input_;      // what the line gave, handed out one character at a time
    std::size_t next_ = 0;
};

}  // namespace tarnivex
