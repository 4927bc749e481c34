#include "frontend/receive_text.h"

#include "frontend/receive_tape.h"

namespace tarnivex {

Status TextReceive::ReceiveProgram(const std::string& name, const std::string& /*target*/) {
    s_.ExecutiveMode = false;
    std::int64_t written = 0;
    LineEndConverter lineEnds;
    bool lineEnded = true;  // the last piece written was a line end (or nothing was written)
    std::string output;

    auto write = [&](int pieces) {
        if (output.empty()) return;
        Append(output.data(), output.size());
        lineEnded = output.size() >= 2 && output.compare(output.size() - 2, 2, "\r\n") == 0;
        output.clear();
        written += pieces;
        ShowCount(written);
    };
    // The time-out ends the transfer; when the settings name an end of program, one that did
    // not come leaves the data incomplete.
    auto timedOut = [&] {
        write(lineEnds.Flush(output));
        if (!c_->EndOfProgram.empty()) EndedWithoutMark();
        return Finish();
    };

    if (!Begin(name, false)) return Finish();
    const std::string& drop = c_->DropOnReceive;
    const std::string& endOfProgram = c_->EndOfProgram;
    TapeStart start(endOfProgram, drop);
    EndMarkMatcher endMark(endOfProgram);
    // Noise before the suite's header: the tape begins at the header (the store sets the noise
    // aside).
    const std::string named = NamedCodes(*c_);
    const bool sevenBit = SevenBitLine(c_->LineSettings);
    start.RefuseNoise(named, sevenBit);
    bool noise = false;
    if (!c_->StartCharacter.empty()) s_.Comms().Write(c_->StartCharacter);

    for (;;) {
        // Before the first data the timer is stopped: only data or Abort end this wait.
        for (;;) {
            Flush();
            Events();
            if (s_.TimedOut) return timedOut();
            if (s_.Aborted) {
                After(lineEnds.TakePending());
                return Finish();
            }
            if (s_.Comms().InBufferCount() >= 1) break;
            WaitOnLine(s_.TimeOut.Running() ? s_.Clock.MillisecondsTo(s_.TimeOut.Deadline()) : kUntilActivity);
        }
        if (s_.Waiting) {
            SetStatusText("Receiving", name);
            s_.Waiting = false;
            ShowCount(written);
        }
        RestartTimeOut();
        const std::string data = s_.Comms().ReadAll();  // NUL already discarded by the line
        for (std::size_t i = 0; i < data.size(); ++i) {
            const char c = data[i];
            const auto now = s_.Clock.Now();
            RestartTimeOut(now);
            const bool dropped = drop.find(c) != std::string::npos;
            if (!dropped && !IsNcTextCharacter(c, named, sevenBit)) noise = true;
            if (c == '\x17' && noise) {
                start.Reset();
                endMark.Clear();
                noise = false;
            }
            const bool marked = endMark.Put(c);
            start.Take(c);
            // A mark before any block of the program opens the tape: it is written and the
            // program goes on.
            const bool ends = marked && start.MarkEndsProgram();

            EventsWhenDue(now);
            if (s_.TimedOut) {
                After(data.substr(i));
                return timedOut();
            }
            if (s_.Aborted) {
                // What was not taken goes on to the background receive.
                After(lineEnds.TakePending() + data.substr(i));
                return Finish();
            }
            // CR, LF, CR LF, LF CR and CR CR LF each make one CR LF; a dropped CR still pairs
            // with the LF after it.
            write(lineEnds.Put(c, dropped, output));
            if (ends) {
                // The line of the end mark ends with a line end, as the program sent had it;
                // what came after the mark goes to the background receive.
                write(lineEnds.Flush(output));
                if (!lineEnded) {
                    output = "\r\n";
                    write(1);
                }
                After(data.substr(i + 1));
                return Finish();
            }
        }
    }
}

}  // namespace tarnivex
