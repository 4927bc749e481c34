#include "frontend/receive_text.h"

#include "frontend/receive_tape.h"

namespace tarnivex {

Status TextReceive::ReceiveProgram(const std::string& name, const std::string& /*target*/) {
    s_.ExecutiveMode = false;
    char previous = '\0';
    char current = '\0';
    std::string endBuffer;
    std::int64_t written = 0;
    bool pair = false;  // the last line end written began a pair that its partner completes

    if (!Begin(name, false)) return Finish();
    const std::string& drop = c_->DropOnReceive;
    const std::string& endOfProgram = c_->EndOfProgram;
    TapeStart start(endOfProgram, drop);
    if (!c_->StartCharacter.empty()) s_.Comms.Write(c_->StartCharacter);

    for (;;) {
        // Before the first data the timer is stopped: only data or Abort end this wait.
        for (;;) {
            Events();
            if (s_.TimedOut || s_.Aborted) return Finish();
            if (s_.Comms.InBufferCount() >= 1) break;
            WaitOnLine(s_.TimeOut.Running() ? s_.Clock.MillisecondsTo(s_.TimeOut.Deadline()) : kUntilActivity);
        }
        if (s_.Waiting) {
            SetStatusText("Receiving", name);
            s_.Waiting = false;
            s_.View.ShowCount(std::to_string(written));
        }
        RestartTimeOut();
        const std::string data = s_.Comms.ReadAll();  // NUL already discarded by the line
        for (const char c : data) {
            const auto now = s_.Clock.Now();
            RestartTimeOut(now);
            previous = current;
            current = c;
            char output[2] = {c, '\0'};
            std::size_t length = 1;
            bool dropped = false;
            if (drop.find(c) != std::string::npos) {
                dropped = true;
                length = 0;
            }
            // CR, LF, CR LF and LF CR each make one CR LF; CR CR makes two. A dropped CR still
            // pairs with the LF after it.
            if (c == '\n' || c == '\r') {
                const char partner = c == '\n' ? '\r' : '\n';
                if (previous == partner && pair) {
                    dropped = true;
                    length = 0;
                    pair = false;
                } else {
                    output[0] = '\r';
                    output[1] = '\n';
                    length = 2;
                    pair = true;
                }
            } else {
                pair = false;
            }
            // Matched on the characters as received; a mismatch is not retried as a new start.
            endBuffer += c;
            if (endOfProgram.compare(0, endBuffer.size(), endBuffer) != 0) endBuffer.clear();
            start.Take(c);
            // A mark before any block of the program opens the tape: it is written and the
            // program goes on.
            bool ends = false;
            if (!endBuffer.empty() && endBuffer == endOfProgram) {
                ends = start.MarkEndsProgram();
                if (!ends) endBuffer.clear();
            }

            EventsWhenDue(now);
            if (s_.TimedOut || s_.Aborted) return Finish();
            if (length > 0 && !dropped) {
                Append(output, length);
                ++written;
                s_.View.ShowCount(std::to_string(written));
            }
            if (ends) return Finish();
        }
    }
}

}  // namespace tarnivex
