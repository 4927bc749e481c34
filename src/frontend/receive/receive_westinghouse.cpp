/*
 * Receives a program or an executive from a control that expects an answer as it sends: commands
 * get fixed replies, and data characters are echoed one at a time. Both receive loops switch on
 * DataMode. While it is off, characters go to Command, which answers them and remembers the last
 * code; ETB, nine characters and CR turn it on, and 256 counted characters turn it off again with
 * an acknowledgement. ReadChar and SendString do all the line traffic, and an empty string from
 * ReadChar ends the transfer wherever it is met.
 */
#include "frontend/receive/receive_westinghouse.h"

#include "common/text_format.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr int kOutputLimit = 64;  // characters let wait in the output queue
// Data characters between two acknowledgements, in both kinds of transfer.
constexpr std::int32_t kBlock = 256;

const std::string kCrReply = "\r\r\n";
const std::string kAcknowledgement = "\a\r\n";
// The carets here are printable text, two characters for each code, while the executive's reply
// below sends the real control bytes.
const std::string kEscReply = "^[ ^X\a\r\n";
// An executive's ESC command: the control's end of the transfer.
const std::string kExecutiveEscReply{'\x1b', '\x20', '\x18', '\a', '\r', '\x1a', '\r', '\a'};

}  // namespace

// Hands out one character from the last chunk read, going back to the line only when that chunk is
// used up. Empty means Abort or a wait that failed; a NUL from the control still comes back as a
// string of length one, so callers must test empty() and not the character.
std::string WestinghouseReceive::ReadChar() {
    EventsWhenDue(s_.Clock.Now());
    for (;;) {
        if (s_.Aborted) return {};
        if (next_ < input_.size()) break;
        if (Line().InBufferCount() >= 1) {
            input_ = Line().ReadAll();
            next_ = 0;
            continue;
        }
        // Nothing to read: what came goes to the disk, the window's events run, then the line
        // is waited on.
        Flush();
        Events();
        // Events may have set Aborted, so it is checked again before the wait.
        if (s_.Aborted || !WaitOnLine(kUntilActivity)) return {};
    }
    const char c = input_[next_++];
    if (!s_.Waiting) RestartTimeOut();
    return std::string(1, c);
}

void WestinghouseReceive::SendString(const std::string& text) {
    for (const char c : text) {
        // A failed line has ended the transfer like Abort: nothing more goes out.
        if (s_.Aborted || !WaitForQueue(kOutputLimit - 1)) return;
        Line().Write(std::string(1, c));
        Pause(c_->CharacterDelay);
        // In a program transfer the echo is what counts the block, so anything sent while DataMode
        // is on counts towards the 256. Replies must therefore go out while it is off.
        if (s_.DataMode && !s_.ExecutiveMode) ++s_.BlockChars;
    }
    if (!s_.Waiting) RestartTimeOut();
}

bool WestinghouseReceive::EchoNext() {
    const std::string c = ReadChar();
    if (c.empty()) return false;
    SendString(c);
    return true;
}

// False ends the transfer. lastCode carries the previous command, because CR means something
// different after DC4, ETB, CAN or SUB.
bool WestinghouseReceive::Command(char code, int& lastCode) {
    switch (code) {
        case '\r':
            SendString(kCrReply);
            if (lastCode == 20) {
                SendString(kAcknowledgement);
            } else if (lastCode == 23) {
                // Set only after the CR reply has gone out; otherwise its three characters would
                // count as data and the block would close early.
                s_.DataMode = true;
            } else if (lastCode == 24 || lastCode == 26) {
                return false;
            }
            lastCode = 13;
            return true;
        case '\x14':  // DC4
            SendString("^T");
            if (!EchoNext()) return false;
            lastCode = 20;
            return true;
        case '\x17':  // ETB: nine characters, then CR opens the block
            SendString("^W");
            for (int i = 0; i < 9; ++i)
                if (!EchoNext()) return false;
            lastCode = 23;
            return true;
        case '\x18':  // CAN
            // Ignored until some other command has been answered, since lastCode is still 0 then.
            if (lastCode == 0) return true;
            // The character after CAN is taken off the line but neither echoed nor interpreted.
            if (ReadChar().empty()) return false;
            SendString("^[");
            if (!s_.ExecutiveMode) return false;
            lastCode = 24;  // the next CR ends the executive
            return true;
        case '\x1a':  // SUB
            SendString("^X");
            lastCode = 26;
            return true;
        case '\x1b':  // ESC
            if (lastCode == 0) return true;
            if (ReadChar().empty()) return false;
            if (s_.ExecutiveMode) {
                SendString(kExecutiveEscReply);
                return false;
            }
            SendString(kEscReply);
            lastCode = 27;
            return true;
        default:
            return true;  // outside the protocol: no answer
    }
}

Status WestinghouseReceive::ReceiveWestinghouseProgram(const std::string& name, const std::string& /*target*/) {
    s_.ExecutiveMode = false;
    s_.DataMode = false;
    s_.BlockChars = 0;
    int lastCode = 0;
    std::int64_t dataCount = 0;
    bool endSeen = false;
    LineEndConverter lineEnds;
    std::string output;
    input_.clear();
    next_ = 0;

    if (!Begin(name, true)) return Finish();
    RunOnPort(0, [&] {
        for (;;) {
            EventsWhenDue(s_.Clock.Now());
            if (s_.Aborted) break;
            if (s_.BlockChars == kBlock) {
                s_.BlockChars = 0;
                // DataMode goes off before the acknowledgement, so that reply is not counted into
                // the next block.
                s_.DataMode = false;
                Pause(c_->BlockPause);
                SendString(kAcknowledgement);
            }
            if (!s_.DataMode) {
                const std::string c = ReadChar();
                if (c.empty() || !Command(c[0], lastCode)) break;
                continue;
            }
            if (s_.Waiting) {
                SetStatusText("Receiving", name);
                s_.Waiting = false;
                ShowCount(dataCount);
            }
            const std::string c = ReadChar();
            if (c.empty()) break;
            SendString(c);
            // The control's characters: 165 the end mark, the high bit set on most of the rest;
            // line ends as every receive stores them.
            const auto code = static_cast<unsigned char>(c[0]);
            char stored = c[0];
            bool dropped = false;
            if (code == 165) {
                // The end mark does not leave the loop: later characters are still echoed and
                // counted, so the block fills up and the control's closing commands can be
                // answered.
                endSeen = true;
            } else if (code == 0 || code == 128) {
                dropped = true;
            } else if (code == 32 || code == 160) {
                stored = ' ';
            } else if (code > 128) {
                // For example, 193 becomes 65, the letter A.
                stored = static_cast<char>(code - 128);
            }
            if (endSeen) continue;
            // The first two data characters of a transfer are never stored.
            if (!dropped && dataCount >= 2) {
                lineEnds.Put(stored, false, output);
                if (!output.empty()) Append(output.data(), output.size());
                output.clear();
            }
            // Dropped characters count too, so a NUL among the first two uses up one of the
            // skipped places.
            ++dataCount;
            ShowCount(dataCount);
        }
        lineEnds.Flush(output);
        if (!output.empty()) Append(output.data(), output.size());
    });
    return Finish();
}

Status WestinghouseReceive::ReceiveExecutive(const std::string& name, const std::string& /*target*/) {
    s_.ExecutiveMode = true;
    s_.DataMode = false;
    s_.BlockChars = 0;
    s_.BlockCount = 0;
    int lastCode = 0;
    input_.clear();
    next_ = 0;

    if (!Begin(name, true)) return Finish();
    RunOnPort(kBlock, [&] {
        for (;;) {
            EventsWhenDue(s_.Clock.Now());
            if (s_.Aborted) break;
            if (s_.BlockChars == kBlock) {
                s_.BlockChars = 0;
                s_.DataMode = false;
                SendString(kAcknowledgement);
                // Only full blocks count: after 600 counted characters the count is 2, with 88 in
                // the open block.
                ++s_.BlockCount;
                ShowCount(s_.BlockCount);
            }
            if (!s_.DataMode) {
                const std::string c = ReadChar();
                if (c.empty() || !Command(c[0], lastCode)) break;
                continue;
            }
            if (s_.Waiting) {
                SetStatusText("Receiving", name);
                s_.Waiting = false;
                ShowCount(s_.BlockCount);
            }
            std::string c = ReadChar();
            if (c.empty()) break;
            SendString(c);
            // SendString does not count in executive mode, so this is the only place the block
            // advances.
            ++s_.BlockChars;  // counted here: an escaped pair counts once
            if (c[0] == '\x1b') {
                c = ReadChar();
                if (c.empty()) break;
                SendString(c);
                if (c[0] != '\x1b') {
                    Message m;
                    m.title = "Tarnicom";
                    m.text = "Error 27 - Contact Tarnivex";
                    Act().ShowMessage(m);
                }
            }
            // For an escaped pair, c now holds the second character, so ESC ESC is stored as a
            // single ESC.
            Append(c[0]);
        }
        // Written last because the number of blocks is known only once the loop has ended.
        WriteAtStart(LongText(s_.BlockCount));
    });
    return Finish();
}

}  // namespace tarnivex
