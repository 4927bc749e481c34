/*
 * Sends a program or an executive in an exchange that the control leads: it sends codes, each is
 * answered, and a DC2, nine echoed characters and a CR open the data. A program is encoded and
 * goes out in blocks of 256 bytes, each asked for by the control; an executive goes out as raw
 * bytes in segments of 64 KiB. Open checks settings and file, OnPort runs the exchange on the
 * port's thread, and Finish drains the line and tells the outcome. All steps share one failure
 * text: once it is set, nothing more is written and the loops end.
 */
#include "frontend/send_westinghouse.h"

#include <algorithm>

#include "common/suite.h"
#include "common/text_format.h"
#include "frontend/serial/timed_wait.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr int kOutputLimit = 64;  // characters let wait in the output queue
constexpr std::int16_t kBlock = 256;
// A segment is 256 blocks of 256 bytes, so its end always falls on a block's end.
constexpr std::int32_t kSegment = 65536;
// Data bytes between two passes of the window's events: often enough for Abort to be seen at
// once, rarely enough not to cost more than the bytes.
constexpr std::int64_t kEventEvery = 256;

constexpr std::string_view kBelCrLf{"\a\r\n"};
constexpr std::string_view kCrCrLf{"\r\r\n"};
// The explicit length 2 keeps the zero byte, which a view made from the bare literal would drop.
constexpr std::string_view kDataMark{"\xAA\0", 2};
constexpr char kEndMark = '\xA5';  // "%" with the eighth bit
constexpr char kFill = '\xA0';     // space with the eighth bit

// The control's character set: those sent with the eighth bit set, and those sent as they are.
constexpr std::string_view kHighBit = " )*,/12478=CEFIJLOQRTWX@";
// Together the two sets give every byte sent an even number of one bits: "1" is 0x31 with three
// ones and goes out as 0xB1, while "A" is 0x41 with two and stays. A character in neither set has
// no code.
constexpr std::string_view kPlain = "+-.03569:ABDGHKMNPSUVYZ\\\n";

struct EncodingTable {
    WestinghouseBytes code[256];
};

// Built at compile time. Lower case is folded first, so "a" (97) is looked up as "A" (65). An
// entry left at count 0 means that the character is not sent; "%" is one of these, so program text
// can never produce the end mark.
constexpr EncodingTable MakeTable() {
    EncodingTable t{};
    for (int c = 0; c < 256; ++c) {
        const int u = c >= 'a' && c <= 'z' ? c - 32 : c;
        WestinghouseBytes& e = t.code[c];
        // CR becomes a single zero byte, while LF is in the plain set and goes out as it is.
        if (u == '\r') {
            e.bytes[0] = 0;
            e.count = 1;
        } else if (u == '(') {
            e.bytes[0] = 0;
            e.bytes[1] = '(';
            e.count = 2;
        } else if (kHighBit.find(static_cast<char>(u)) != std::string_view::npos) {
            e.bytes[0] = static_cast<unsigned char>(u + 128);
            e.count = 1;
        } else if (u != 0 && kPlain.find(static_cast<char>(u)) != std::string_view::npos) {
            e.bytes[0] = static_cast<unsigned char>(u);
            e.count = 1;
        }
    }
    return t;
}

constexpr EncodingTable kTable = MakeTable();

// "10", "0.2": seconds to a tenth.
std::string SecondsText(std::chrono::milliseconds t) {
    // Whole tenths, cut and not rounded: 10000 ms gives 100 tenths and "10", 250 ms gives 2 tenths
    // and "0.2".
    const auto tenths = t.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

}  // namespace

// The unsigned argument keeps the index within 0 to 255; a plain char above 127 could be negative.
WestinghouseBytes EncodeWestinghouse(unsigned char c) { return kTable.code[c]; }

// The first cause is kept, because later failures usually follow from it. A text here is also the
// stop signal that Put, ReadChar and both exchanges test.
void WestinghouseSend::Fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
}

// All waiting on the line goes through here, so a lost line is noticed wherever the send happens
// to be. The message needs c_, which Open sets.
bool WestinghouseSend::Line(int milliseconds) {
    s_.Comms().Pump(milliseconds);
    const std::string cause = s_.Comms().Failure();
    if (cause.empty()) return true;
    Fail("Port COM" + std::to_string(c_->Port) + " Failed During The Send !\n\n" + cause);
    return false;
}

void WestinghouseSend::Events() {
    ui_->ProcessEvents();
    sinceEvents_ = 0;
}

void WestinghouseSend::EventsWhenDue() {
    if (++sinceEvents_ >= kEventEvery) Events();
}

// Blocks on the line (no window events) while more than `most` characters wait in the queue,
// for a bounded time; then the line counts as failed.
bool WestinghouseSend::WaitForQueue(int most) {
    if (s_.Comms().OutBufferCount() <= most) return true;
    // The deadline is set once and does not move when characters leave, so it bounds the whole
    // wait and not the wait for each character.
    const auto deadline = s_.Clock.Now() + s_.OutputTimeOut;
    while (s_.Comms().OutBufferCount() > most) {
        const int limit = s_.Clock.MillisecondsTo(deadline);
        if (limit == 0) {
            Fail("Port COM" + std::to_string(c_->Port) + " Failed During The Send !\n\nthe line took no character for " +
                 SecondsText(s_.OutputTimeOut) + " seconds");
            return false;
        }
        if (!Line(limit)) return false;
    }
    return true;
}

void WestinghouseSend::Pause(std::int32_t milliseconds) {
    const int interval = WaitInterval(milliseconds);
    // Without a pause the queue is not drained either. A character delay of 0 therefore lets up to
    // 64 characters queue, while any delay makes each one leave before the next is written.
    if (interval == 0) return;
    // The pause follows what went before on the line, not in the queue.
    if (!WaitForQueue(0)) return;
    // The result of Line is not needed here: a failure is kept in failure_, which Put checks after
    // the pause.
    s_.Clock.Pause(interval, [this](int limit) {
        ui_->ProcessEvents();
        Line(limit);
    });
}

bool WestinghouseSend::Put(char c) {
    // Waiting until at most 63 are queued leaves room for this one within the limit of 64. An
    // abort is not tested here; the reading and the main loops see it.
    if (!failure_.empty() || !WaitForQueue(kOutputLimit - 1)) return false;
    s_.Comms().Write(std::string(1, c));
    Pause(c_->CharacterDelay);
    // The pause may have failed after the write, so false does not prove that the character stayed
    // behind.
    return failure_.empty();
}

void WestinghouseSend::SendStringPaced(std::string_view text) {
    for (const char c : text) {
        if (!Put(c)) return;
        // Answers to the control are not data and must not use up a block, so callers clear
        // DataMode before sending them.
        if (!s_.DataMode) continue;
        if (!s_.ExecutiveMode) {
            ++s_.BlockCount;
        } else {
            // In an executive's data a BEL goes out twice but counts once: the bytes "A", BEL, "B"
            // put four characters on the line and add three to both counts.
            if (c == '\a' && !Put(c)) return;
            ++s_.BlockCount;
            ++s_.TotalCount;
        }
    }
}

// Waits without a time limit for the control's next character. An empty result means aborted or
// failed, never a received zero byte, which comes back as a string of length 1.
std::string WestinghouseSend::ReadChar() {
    for (;;) {
        Events();
        if (s_.Aborted || !failure_.empty()) return {};
        // What came with the character is kept for the next read: a control that sends its
        // command and the characters after it in one piece loses none of them.
        if (next_ < input_.size()) return std::string(1, input_[next_++]);
        if (s_.Comms().InBufferCount() > 0) {
            input_ = s_.Comms().ReadAll();
            next_ = 0;
            continue;
        }
        if (!Line(kUntilActivity)) return {};
    }
}

// Reads and sends back `count` characters; false when aborted or failed first.
bool WestinghouseSend::Echo(int count) {
    // Each character is answered before the next is read, so the control may wait for its echo. A
    // write that fails shows at the next read or in the caller's loop.
    for (int i = 0; i < count; ++i) {
        const std::string c = ReadChar();
        if (c.empty()) return false;
        SendStringPaced(c);
    }
    return true;
}

std::optional<std::string> WestinghouseSend::Open(const Suite& suite, const SendJob& job, std::string& bytes) {
    if (!s_.Settings) {
        Tell(*ui_, s_.Settings.Failure().Cause, true);
        return std::nullopt;
    }
    // Points into the session, so the session's settings must stay unchanged until the send is
    // over.
    c_ = &*s_.Settings;
    // The file is checked before the port opens, so a bad one never leaves the control waiting.
    auto text = ReadFileBytes(job.Path);
    if (!text) {
        Tell(*ui_, "Cannot Read Program " + job.Path + " !", true);
        return std::nullopt;
    }
    if (text->empty() || job.Size <= 0) {
        Tell(*ui_, "Program " + job.Name + " Is Empty !", true);
        return std::nullopt;
    }
    bytes = std::move(*text);
    const auto device = SendDevice(*ui_, suite, *c_);
    // SendDevice has already told the operator why there is no device.
    if (!device) return std::nullopt;
    BeginSendProgress(s_, *ui_, job.Name, job.Size);
    s_.Display.ForceVisible = false;
    s_.Shown = s_.Display;
    ui_->ProcessEvents();
    return device;
}

SerialOptions WestinghouseSend::Options() const {
    SerialOptions options;
    options.lineSettings = c_->LineSettings;
    options.handshake = 0;
    options.dtr = false;
    options.rts = false;
    options.receiveThreshold = 0;
    options.discardNulls = false;
    return options;
}

SendOutcome WestinghouseSend::OnPort(const Suite& suite, const std::string& device, bool executive,
                                     const std::function<SendOutcome()>& exchange) {
    return RunSendOnPort(s_, *ui_, suite, device, Options(), true, [&](Ui& jobUi) {
        // The members talk through ui_, which must be the job's Ui while they run on the port's
        // thread. The window's is put back before returning.
        Ui* window = ui_;
        ui_ = &jobUi;
        SendOutcome outcome = SendOutcome::Failed;
        if (const Status set = s_.Comms().Configure(Options()); !set) {
            EndSendProgress(s_, *ui_);
            // A line that has gone away and settings that were refused both end here; the line's
            // own failure text tells them apart.
            const std::string lost = s_.Comms().Failure();
            Tell(*ui_,
                 lost.empty() ? "Cannot Open Port COM" + std::to_string(c_->Port) + "\n\n" + set.Text()
                              : "Port COM" + std::to_string(c_->Port) + " Failed During The Send !\n\n" + lost,
                 true);
        } else {
            s_.Comms().SetEventHandler(nullptr);  // the state stays 0: the line's events are not used
            s_.SendState = 0;
            // Whatever an earlier send left behind, aborted ones included, is cleared: an old
            // count would cut the first block short, and an old command code would change the
            // answer to the first CR.
            s_.ExecutiveMode = executive;
            s_.DataMode = false;
            s_.BlockCount = 0;
            s_.TotalCount = 0;
            s_.CommandCode = 0;
            input_.clear();
            next_ = 0;
            failure_.clear();
            sinceEvents_ = 0;
            outcome = exchange();
        }
        ui_ = window;
        return outcome;
    });
}

// The end of an exchange: the line let out (unless aborted), the port closed, the progress
// cleared, and the outcome told.
SendOutcome WestinghouseSend::Finish(const SendJob& job, bool complete) {
    int left = 0;
    if (!s_.Aborted && failure_.empty()) {
        const int held = s_.Comms().OutBufferCount();
        // The allowance is the time the held bytes need plus the drain time-out. At 9600 bits per
        // second and 10 bits a character, 64 characters add about 67 ms to the default 30 seconds.
        const auto deadline = s_.Clock.Now() + LineTime(c_->LineSettings, held) + s_.DrainTimeOut;
        while (!s_.Aborted && s_.Comms().OutBufferCount() > 0) {
            const int limit = s_.Clock.MillisecondsTo(deadline);
            if (limit == 0) break;
            ui_->ProcessEvents();
            if (!Line(limit)) break;
        }
        left = s_.Comms().OutBufferCount();
    }
    // Read once, so that the discard and the outcome agree even if the window sets Aborted in
    // between.
    const bool aborted = s_.Aborted;
    s_.DataMode = false;
    if (aborted || left > 0 || !failure_.empty()) s_.Comms().DiscardOutput();
    EndSendProgress(s_, *ui_);
    // The order decides what is told: a failed line comes before an abort, then characters still
    // held, and last a transfer that the control ended early.
    if (!failure_.empty()) {
        Tell(*ui_, failure_, true);
        return SendOutcome::Failed;
    }
    if (aborted) return SendOutcome::Aborted;
    if (left > 0) {
        Tell(*ui_,
             "Program " + job.Name + " Was Not Sent Whole !\n\nCOM" + std::to_string(c_->Port) + " still held " +
                 std::to_string(left) + " characters " + SecondsText(s_.DrainTimeOut) +
                 " seconds after the last should have left; the control did not take them.",
             true);
        return SendOutcome::Failed;
    }
    if (!complete) {
        Tell(*ui_, "Program " + job.Name + " Was Not Sent Whole !\n\nThe control ended the transfer before the end of the file.",
             true);
        return SendOutcome::Failed;
    }
    return SendOutcome::Sent;
}

SendOutcome WestinghouseSend::Program(const Suite& suite, const SendJob& job) {
    std::string text;
    const auto device = Open(suite, job, text);
    if (!device) return SendOutcome::Failed;
    // The text is held by reference; it lives in this frame until OnPort returns the outcome.
    return OnPort(suite, *device, false, [&] { return ProgramExchange(job, text); });
}

// Each pass of the loop does one thing: it answers one control code, or sends one piece of data.
// Data mode opens on the CR after a DC2 and closes when the block is full, so the control must ask
// for each block.
SendOutcome WestinghouseSend::ProgramExchange(const SendJob& job, const std::string& text) {

    bool first = true;
    bool endReached = false;
    std::size_t at = 0;
    // The second byte of a "(" whose first byte closed a block: it opens the next one. Every
    // block is then exactly 256 bytes and the count never passes the block's end.
    std::string carried;
    for (;;) {
        if (s_.DataMode) EventsWhenDue();
        else Events();
        if (s_.Aborted || !failure_.empty()) break;
        // DataMode is cleared before the answer, or BEL CR LF would count towards the next block.
        // The same pass then goes on to wait for the control's next code.
        if (s_.BlockCount >= kBlock) {
            s_.BlockCount = 0;
            s_.DataMode = false;
            Pause(c_->BlockPause);
            SendStringPaced(kBelCrLf);
        }
        if (!s_.DataMode) {
            const std::string got = ReadChar();
            if (got.empty()) break;
            bool end = false;
            switch (got[0]) {
                case '\r':
                    SendStringPaced(kCrCrLf);
                    // The meaning of a CR depends on the code before it: after DC2 it opens a
                    // block, after DC4 it gets BEL CR LF, and after SUB it ends the exchange.
                    if (s_.CommandCode == 18) s_.DataMode = true;
                    else if (s_.CommandCode == 20) SendStringPaced(kBelCrLf);
                    else if (s_.CommandCode == 26) end = true;
                    s_.CommandCode = 13;
                    break;
                case '\x12':  // DC2: nine characters echoed, then CR opens a block
                    SendStringPaced("^R");
                    if (!Echo(9)) end = true;
                    s_.CommandCode = 18;
                    break;
                case '\x14':  // DC4
                    SendStringPaced("^T");
                    if (!Echo(1)) end = true;
                    s_.CommandCode = 20;
                    break;
                case '\x18':  // CAN
                    // Before the first answered code a CAN is ignored. Later it ends the exchange
                    // once one more character has come, and Finish reports the program as
                    // incomplete if its end had not gone out.
                    if (s_.CommandCode > 0) {
                        if (!ReadChar().empty()) SendStringPaced("^[");
                        end = true;
                    }
                    break;
                case '\x1a':  // SUB
                    SendStringPaced("^X");
                    s_.CommandCode = 26;
                    break;
                case '\x1b':  // ESC
                    if (s_.CommandCode > 0) {
                        if (ReadChar().empty()) {
                            end = true;
                            break;
                        }
                        SendStringPaced("^[ ^X");
                        SendStringPaced(kBelCrLf);
                        s_.CommandCode = 27;
                        // Ends the exchange only when the closing block has gone; otherwise the
                        // loop waits for the next code.
                        end = endReached;
                    }
                    break;
                default:
                    break;  // outside the protocol: no answer
            }
            if (end) break;
            continue;
        }
        // The mark goes out once, ahead of the first block's text, and counts as data: that block
        // has room for 254 encoded bytes.
        if (first) {
            first = false;
            ShowLabel(job.Name);
            SendStringPaced(kDataMark);
            CountSendProgress(s_, *ui_);
            continue;
        }
        // Comes before the test for the end of the text, so a "(" that is the last character still
        // gets its second byte ahead of the end mark.
        if (!carried.empty()) {
            SendStringPaced(carried);
            carried.clear();
            continue;
        }
        // The mark and the fill complete the block: with 100 bytes already in it, the mark makes
        // 101 and 155 fills follow. The fill must also stop on a failure, since a refused
        // character no longer raises the count.
        if (at >= text.size()) {
            endReached = true;
            SendStringPaced(std::string_view(&kEndMark, 1));
            while (s_.BlockCount < kBlock && failure_.empty()) SendStringPaced(std::string_view(&kFill, 1));
            CountSendProgress(s_, *ui_);
            continue;
        }
        const WestinghouseBytes e = EncodeWestinghouse(static_cast<unsigned char>(text[at++]));
        if (e.count > 0) {
            const char lead = static_cast<char>(e.bytes[0]);
            SendStringPaced(std::string_view(&lead, 1));
            if (e.count == 2) {
                const char second = static_cast<char>(e.bytes[1]);
                // If the first byte was number 256, the second waits for the next block; sent now,
                // it would be number 257.
                if (s_.BlockCount >= kBlock) carried.assign(1, second);
                else SendStringPaced(std::string_view(&second, 1));
            }
        }
        // Counts characters of the file and not bytes sent, so characters without a code move the
        // bar too.
        CountSendProgress(s_, *ui_);
    }
    return Finish(job, endReached);
}

void WestinghouseSend::ShowLabel(const std::string& name) {
    s_.Display.SendLabel = name;
    s_.Display.LabelVisible = true;
    s_.Display.FloodBarVisible = true;
    ui_->ShowProgress(name);
    ui_->ProcessEvents();
}

SendOutcome WestinghouseSend::Executive(const Suite& suite, const SendJob& job) {
    std::string bytes;
    const auto device = Open(suite, job, bytes);
    if (!device) return SendOutcome::Failed;
    return OnPort(suite, *device, true, [&] { return ExecutiveExchange(job, bytes); });
}

SendOutcome WestinghouseSend::ExecutiveExchange(const SendJob& job, const std::string& bytes) {
    // The header, bytes 1 to 256, stays behind. The file's length is what the file holds.
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), 0x7fffffff));
    // The last byte taken, counted from 1. The first pass raises it to 257 and sends bytes[256],
    // so a file of 1000 bytes sends 744.
    s_.RecordNumber = 256;
    bool first = true;
    bool closed = false;
    for (;;) {
        if (s_.DataMode) EventsWhenDue();
        else Events();
        if (s_.Aborted || !failure_.empty()) break;
        // At or past the end: a file no longer than its header has nothing to send.
        if (s_.RecordNumber >= size) s_.DataMode = false;
        // Between blocks there is only a pause; the control is asked again at the end of a
        // segment. The count rises by one a pass, so equality cannot be missed.
        if (s_.BlockCount == kBlock) {
            s_.BlockCount = 0;
            Pause(c_->BlockPause);
        }
        if (s_.TotalCount == kSegment) {
            s_.TotalCount = 0;
            // Must come before the answer: in data mode the BEL would be doubled and all three
            // characters counted into the next segment.
            s_.DataMode = false;
            Pause(c_->SegmentPause);
            SendStringPaced(kBelCrLf);
        }
        if (!s_.DataMode) {
            const std::string got = ReadChar();
            if (got.empty()) break;
            // Unsigned, so that the message below shows 200 for such a byte and not -56.
            const auto code = static_cast<unsigned char>(got[0]);
            bool end = false;
            switch (code) {
                case 13:
                    SendStringPaced(kCrCrLf);
                    // At the end of the file this still sets DataMode, but the test at the top of
                    // the next pass clears it again before a byte is read.
                    if (s_.CommandCode == 18) s_.DataMode = true;
                    else if (s_.CommandCode == 26) SendStringPaced(kBelCrLf);
                    s_.CommandCode = 13;
                    break;
                case 18:
                    SendStringPaced("^R");
                    if (!Echo(9)) end = true;
                    s_.CommandCode = 18;
                    break;
                case 24:
                    SendStringPaced("^X");
                    SendStringPaced(kBelCrLf);
                    // Unlike in a program send, a CAN is answered here and the exchange goes on.
                    s_.CommandCode = 24;
                    break;
                case 26:
                    SendStringPaced("^Z");
                    s_.CommandCode = 26;
                    break;
                case 27:
                    if (s_.CommandCode > 0) {
                        // Set first, so that each break below, taken when a read is aborted or
                        // fails, also leaves the loop. The characters read in between are only
                        // waited for, not compared.
                        end = true;
                        SendStringPaced("\xD7");
                        if (ReadChar().empty()) break;
                        SendStringPaced("\xD7");
                        if (ReadChar().empty()) break;
                        SendStringPaced(" ");
                        SendStringPaced(kBelCrLf);
                        if (ReadChar().empty()) break;
                        SendStringPaced("^Z");
                        if (ReadChar().empty()) break;
                        SendStringPaced(kCrCrLf);
                        SendStringPaced(kBelCrLf);
                        // Sending returns no result, so failure_ shows whether the last answers
                        // were accepted.
                        closed = failure_.empty();
                    }
                    break;
                default: {
                    Message m;
                    m.title = "Tarnicom";
                    m.icon = MessageIcon::Exclamation;
                    m.text = "Westinghouse Has Sent \"" + IntegerText(static_cast<std::int16_t>(code)) +
                             "\" Unexpectedly \n\nContact Tarnivex";
                    ui_->ShowMessage(m);
                    break;
                }
            }
            if (end) break;
            continue;
        }
        if (first) {
            first = false;
            ShowLabel(job.Name);
        }
        // Raised before use because it counts from 1. It stays within the file, since DataMode is
        // cleared as soon as it reaches the size.
        ++s_.RecordNumber;
        SendStringPaced(std::string_view(&bytes[static_cast<std::size_t>(s_.RecordNumber - 1)], 1));
        CountSendProgress(s_, *ui_);
    }
    s_.ExecutiveMode = false;
    // Whole means both that the closing exchange ran to its end and that the last byte of the file
    // had been taken.
    return Finish(job, closed && s_.RecordNumber >= size);
}

SendOutcome SendWestinghouseProgram(SendSession& session, Ui& ui, const Suite& suite, const SendJob& job) {
    return WestinghouseSend(session, ui).Program(suite, job);
}

SendOutcome SendExecutive(SendSession& session, Ui& ui, const Suite& suite, const SendJob& job) {
    return WestinghouseSend(session, ui).Executive(suite, job);
}

}  // namespace tarnivex
