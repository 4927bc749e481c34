#include "frontend/send_program.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/suite.h"
#include "common/text_format.h"
#include "common/files/text_tools.h"
#include "frontend/serial/port_job.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr int kOutputLimit = 64;  // characters the writer lets wait in the output queue
// Between two passes of events while the program streams out: often enough for Abort to be
// seen at once, rarely enough not to cost more than the characters.
constexpr std::chrono::milliseconds kEventInterval{2};

// "30", "0.2": seconds to a tenth.
std::string SecondsText(std::chrono::milliseconds t) {
    const auto tenths = t.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

// One turn of a wait: the window's requests, then the line's, blocking on the line up to the
// milliseconds (kUntilActivity: until something happens there).
void Turn(SendSession& s, Ui& ui, int milliseconds) {
    ui.ProcessEvents();
    s.Comms().Pump(milliseconds);
}

void ShowLabel(SendSession& s, Ui& ui, const std::string& text) {
    s.Display.SendLabel = text;
    s.Display.LabelVisible = true;
    ui.ShowProgress(text);
}

void SetPercent(SendSession& s, Ui& ui, int percent) {
    if (percent == s.Display.FloodPercent) return;
    s.Display.FloodPercent = percent;
    ui.SetProgress(percent);
}

// The line has stopped working (hung up, gone, refused a write): nothing waits on it any more.
bool LineFailed(const SendSession& s) { return !s.Comms().Failure().empty(); }

// Waits, the window's requests served, while more than `most` characters wait in the output
// queue; false when the send was aborted or the line failed first.
bool WaitForQueue(SendSession& s, Ui& ui, int most) {
    while (s.Comms().OutBufferCount() > most) {
        ui.ProcessEvents();
        if (s.Aborted || LineFailed(s)) return false;
        s.Comms().Pump(kUntilActivity);
    }
    return true;
}

// A Raskin control's "7" is its go-ahead: taken by the port's framer, never out of a program.
void RaskinHandshake(SendSession& s, Ui& ui) {
    s.Engine->SetGoAhead({GoAheadKind::Character, '7'});
    for (;;) {
        ui.ProcessEvents();
        if (s.Aborted || LineFailed(s) || s.Engine->GoAheadTaken()) break;
        s.Comms().Pump(kUntilActivity);
    }
    s.Engine->SetGoAhead({});
}

// How far a send that did not end got: the characters that had left the port's queue (a port
// closed under the send tells what it dropped).
std::int64_t GoneOut(const SendSession& s) {
    const std::int64_t queued = s.Comms().OutBufferCount();
    return std::max<std::int64_t>(0, s.Written - queued);
}

// What the port was handed and let out of its queue: a device or a cable that still buffers
// may have dropped some of it, so this is no count of what the control received.
std::string GoneOutText(std::int64_t out) {
    return std::to_string(out) + (out == 1 ? " Character Had" : " Characters Had") + " Been Handed To The Port.";
}

// "Was Not Sent." when nothing had gone out; else how far it got.
std::string NotSentText(const std::string& name, std::int64_t out) {
    if (out <= 0) return "Program " + name + " Was Not Sent.";
    return "Program " + name + " Was Not Sent Whole: " + GoneOutText(out);
}

// The send of a program ended by a line that went away: the port and its cause.
std::string LineLostText(const CommsSettings& c, const SendSession& s, const SendJob& job) {
    return "Port COM" + std::to_string(c.Port) + " Failed During The Send !\n\n" + s.Comms().Failure() + "\n\n" +
           NotSentText(job.Name, s.SendState >= 2 ? GoneOut(s) : 0);
}

// The port refused the send's options: it went away (the line looked at once more says so),
// or it cannot take them.
std::string RefusedText(const CommsSettings& c, SendSession& s, const SendJob& job, const Status& set) {
    if (!LineFailed(s) && s.Comms().IsOpen()) s.Comms().Pump(0);
    if (LineFailed(s)) return LineLostText(c, s, job);
    return "Cannot Open Port COM" + std::to_string(c.Port) + "\n\n" + set.Text();
}

// What a waiting send takes as the control's go-ahead: its start character; with none, or
// where any input or any event starts the send, a control code that is no part of a program.
bool XonXoff(const CommsSettings& c) { return (c.Handshake & kXonXoff) != 0; }

GoAheadRule RuleOf(const CommsSettings& c) {
    switch (c.StartMode) {
        case kStartAuto:
            if (!c.StartCharacter.empty()) return {GoAheadKind::Character, c.StartCharacter[0], XonXoff(c)};
            return {GoAheadKind::AnyControl, 0, XonXoff(c)};
        case kStartAny:
        case kStartEvent:
        case kStartForce: return {GoAheadKind::AnyControl, 0, XonXoff(c)};
        default: return {};
    }
}

// The line while the send waits for its start: XON/XOFF alone is off, so that a start
// character DC1 is seen.
SerialOptions WaitingOptions(const CommsSettings& c) {
    SerialOptions waiting;
    waiting.lineSettings = c.LineSettings;
    waiting.handshake = c.Handshake == kXonXoff ? std::int16_t{kNoHandshake} : c.Handshake;
    waiting.receiveThreshold = 1;
    waiting.discardNulls = false;
    return waiting;
}

SerialOptions SendingOptions(const CommsSettings& c) {
    SerialOptions sending = WaitingOptions(c);
    sending.handshake = c.Handshake;
    sending.discardNulls = true;
    return sending;
}

enum class Waited { Started, Aborted, Failed };

// 2.-4. The start: the go-ahead the port's framer takes, a modem line, an event, or Force.
Waited WaitForTheStart(SendSession& s, Ui& ui, const CommsSettings& c) {
    s.SendState = 1;
    if ((c.Handshake == kRtsCts || c.Handshake == kXonXoffAndRtsCts) && c.StartMode == kStartForce) s.Started = true;
    s.Engine->SetGoAhead(RuleOf(c));
    s.Comms().SetEventHandler([&s](SerialEvent e) { CommsEvent(s, e); });
    Waited waited = Waited::Started;
    for (;;) {
        ui.ProcessEvents();
        if (s.Engine->GoAheadTaken()) s.Started = true;
        if (s.Aborted) {
            waited = Waited::Aborted;
            break;
        }
        // A DC3 that came with the go-ahead or after it holds the send until a DC1 (the line
        // takes XON/XOFF itself only once it is set for the transfer).
        if (s.Started && !(s.Engine->GoAheadTaken() && s.Engine->GoAheadHeld())) break;
        if (LineFailed(s)) {
            waited = Waited::Failed;
            break;
        }
        s.Comms().Pump(kUntilActivity);
    }
    s.Engine->SetGoAhead({});
    if (waited != Waited::Started) {
        s.SendState = 0;
        s.Display.ForceVisible = false;
    }
    return waited;
}

// 7. The header by the controller flags; a control that gets a header gets no leader.
void SendHeader(SendSession& s, Ui& ui, const Suite& suite, const SendJob& job, const CommsSettings& c) {
    const std::string& eob = c.EndOfBlock;
    if (suite.TerminalHeader) {
        SendString(s, ui, HeaderLines(s.DialogGroup, job.Directory, job.Name, eob));
    } else if (suite.IntermotionMode == kIntermotion3) {
        SendString(s, ui, ModeThreeHeaderLines(job.Directory, job.Name, eob));
    } else if (suite.IntermotionMode >= kIntermotion4 && suite.IntermotionMode <= kImotion) {
        SendString(s, ui, HeaderLines("", job.Directory, job.Name, eob));
    } else {
        SendString(s, ui, c.Leader);
    }
}

// 9. The body: each line end becomes the end of block, whether CR LF, a lone LF (a program
// edited here), a lone CR or CR CR LF (as old controls write them). The window's requests and
// the line are served every few milliseconds rather than per character, which would cost more
// than the send. Every character read counts for the progress, those of line ends too.
void SendBody(SendSession& s, Ui& ui, const Suite& suite, const CommsSettings& c, const std::string& body) {
    auto lastPass = s.Clock.Now();
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (s.Clock.Now() - lastPass >= kEventInterval) {
            Turn(s, ui, 0);
            lastPass = s.Clock.Now();
        }
        if (s.Aborted || LineFailed(s)) break;
        const char ch = body[i];
        if (ch == '\r' || ch == '\n') {
            if (ch == '\r' && body.compare(i + 1, 1, "\n") == 0) {
                CountSendProgress(s, ui);
                ++i;
            } else if (ch == '\r' && body.compare(i + 1, 2, "\r\n") == 0) {
                CountSendProgress(s, ui);
                CountSendProgress(s, ui);
                i += 2;
            }
            SendString(s, ui, c.EndOfBlock);
            SendPause(s, ui, c.DelayAfterBlock);
            if (suite.RaskinControl) RaskinHandshake(s, ui);
        } else if (c.NeverSend.find(ch) == std::string::npos) {
            SendString(s, ui, std::string(1, ch));
        }
        CountSendProgress(s, ui);
    }
}

// The program holds its own end of program after its text (a program received, a tape written
// whole): only line ends and characters never sent follow the mark on its last line, and program
// text stands before it (a mark that opens the tape is no end). A second mark would reach the
// control as the start of another program.
bool EndsWithItsMark(const std::string& body, const CommsSettings& c) {
    const std::string mark = c.EndOfProgram.substr(0, c.EndOfProgram.find_last_not_of("\r\n") + 1);
    if (mark.empty() || mark.find_first_of(c.NeverSend) != std::string::npos) return false;
    const std::size_t last = body.find_last_not_of(c.NeverSend + "\r\n");
    if (last == std::string::npos || last + 1 < mark.size()) return false;
    const std::size_t at = last + 1 - mark.size();
    if (body.compare(at, mark.size(), mark) != 0) return false;
    const std::size_t text = body.find_first_not_of(c.NeverSend + "\r\n\t " + mark);
    return text < at;
}

// 10. The end of program. The send is complete only once every byte has left the line: a line
// still holding some well after the last should have gone is a failure, not a send. The pause
// after the end follows the last byte on the line.
SendOutcome EndTheSend(SendSession& s, Ui& ui, const CommsSettings& c, const SendJob& job, bool markSent) {
    s.SendState = 3;
    if (!markSent) SendString(s, ui, c.EndOfProgram);
    const int held = s.Comms().OutBufferCount();
    const auto deadline = s.Clock.Now() + LineTime(c.LineSettings, held) + s.DrainTimeOut;
    while (!s.Aborted && !LineFailed(s) && s.Comms().OutBufferCount() > 0) {
        const int limit = s.Clock.MillisecondsTo(deadline);
        if (limit == 0) break;
        Turn(s, ui, limit);
    }
    const int left = s.Comms().OutBufferCount();
    if (left == 0 || s.Aborted) SendPause(s, ui, c.DelayAfterEnd);
    const bool aborted = s.Aborted;
    const bool failed = LineFailed(s);
    const std::string lost = failed ? LineLostText(c, s, job) : std::string();
    const std::int64_t out = GoneOut(s);
    // What a send that did not end still queues never goes out: the port stays the receive's.
    if (aborted || failed || left > 0) s.Comms().DiscardOutput();
    s.SendState = 0;
    EndSendProgress(s, ui);
    if (failed) {
        Tell(ui, lost, true);
        return SendOutcome::Failed;
    }
    if (aborted) {
        // Once the program has begun to go out, the control holds part of it: say how much.
        Tell(ui, "Program " + job.Name + " Was Not Sent Whole !\n\nThe Send Was Aborted. " + GoneOutText(out), true);
        return SendOutcome::Aborted;
    }
    if (left > 0) {
        Tell(ui,
             "Program " + job.Name + " Was Not Sent Whole !\n\nCOM" + std::to_string(c.Port) + " still held " +
                 std::to_string(left) + " characters " + SecondsText(s.DrainTimeOut) +
                 " seconds after the last should have left; the control did not take them.",
             true);
        return SendOutcome::Failed;
    }
    return SendOutcome::Sent;
}

// The send's steps on the port's thread, from the wait for the start to the end of program.
SendOutcome SendOnPort(SendSession& s, Ui& ui, const Suite& suite, const SendJob& job, const std::string& body) {
    const CommsSettings& c = *s.Settings;
    if (const Status set = s.Comms().Configure(WaitingOptions(c)); !set) {
        s.Display.ForceVisible = false;
        EndSendProgress(s, ui);
        Tell(ui, RefusedText(c, s, job, set), true);
        return SendOutcome::Failed;
    }
    switch (WaitForTheStart(s, ui, c)) {
        case Waited::Aborted: return SendOutcome::Aborted;
        case Waited::Failed:
            EndSendProgress(s, ui);
            Tell(ui, LineLostText(c, s, job), true);
            return SendOutcome::Failed;
        case Waited::Started: break;
    }
    // 5. The line set for the transfer with the full handshake, in place.
    s.SendState = 2;
    if (const Status set = s.Comms().Configure(SendingOptions(c)); !set) {
        s.Display.ForceVisible = false;
        EndSendProgress(s, ui);
        Tell(ui, RefusedText(c, s, job, set), true);
        return SendOutcome::Failed;
    }
    // 6. Name alone, Force gone, pause, bar shown.
    ShowLabel(s, ui, job.Name);
    s.Display.ForceVisible = false;
    ui.ProcessEvents();
    SendPause(s, ui, c.DelayAfterStart);
    s.Display.FloodBarVisible = true;
    SendHeader(s, ui, suite, job, c);
    // 8.
    SendPause(s, ui, c.DelayAfterHeader);
    if (suite.RaskinControl) RaskinHandshake(s, ui);
    SendBody(s, ui, suite, c, body);
    return EndTheSend(s, ui, c, job, EndsWithItsMark(body, c));
}

}  // namespace

// The time the bytes take on the line: start bit, data bits, parity bit, stop bits each.
std::chrono::steady_clock::duration LineTime(const std::string& lineSettings, int bytes) {
    using Duration = std::chrono::steady_clock::duration;
    const auto l = ParseLineSettings(lineSettings);
    if (!l || bytes <= 0) return Duration::zero();
    const int bits = 1 + l->dataBits + (l->parity == 'N' ? 0 : 1) + l->stopBits;
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(
        static_cast<double>(bytes) * bits / l->baud));
}

namespace {

// The length of the UTF-8 sequence at `at` (2 to 4 bytes), or 1 where the bytes make none.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (length == 1 || at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

}  // namespace

std::optional<UncarriedCharacter> CharacterTheLineCannotCarry(const std::string& program, const std::string& lineSettings) {
    if (!SevenBitLine(lineSettings)) return std::nullopt;
    int line = 1;
    for (std::size_t i = 0; i < program.size(); ++i) {
        const auto code = static_cast<unsigned char>(program[i]);
        if (code >= 128) return UncarriedCharacter{line, code, program.substr(i, Utf8Length(program, i))};
        // Lines as the send reads them: CR LF, CR CR LF, a lone CR, a lone LF.
        if (code == '\r') {
            if (program.compare(i + 1, 1, "\n") == 0) ++i;
            else if (program.compare(i + 1, 2, "\r\n") == 0) i += 2;
            ++line;
        } else if (code == '\n') {
            ++line;
        }
    }
    return std::nullopt;
}

std::string UncarriedText(const std::string& name, int port, const std::string& lineSettings, const UncarriedCharacter& c) {
    const auto parsed = ParseLineSettings(lineSettings);
    const int bits = parsed ? parsed->dataBits : 7;
    std::string codes;
    for (const char b : c.Bytes) codes += (codes.empty() ? "" : " ") + std::to_string(static_cast<unsigned char>(b));
    std::string what;
    if (c.Bytes == "\xEF\xBB\xBF") {
        what = "A Byte-Order Mark (Bytes " + codes +
               ": An Invisible Mark That Some Editors Put At The Start Of A File To Say It Is UTF-8)";
    } else if (c.Bytes.size() > 1) {
        what = "The Character \"" + c.Bytes + "\" (UTF-8 Bytes " + codes + ")";
    } else {
        // A byte of no UTF-8 character: the letter it is in Latin-1, the text most programs use.
        const std::string latin1 = {static_cast<char>(0xC0 | (c.Code >> 6)), static_cast<char>(0x80 | (c.Code & 0x3F))};
        what = c.Code >= 160 ? "The Character \"" + latin1 + "\" (Code " + codes + ")"
                             : "A Control Character (Code " + codes + ")";
    }
    return "Program " + name + " Cannot Be Sent On COM" + std::to_string(port) + " !\n\nLine " + std::to_string(c.Line) +
           " Holds " + what + ", Which A Line Of " + std::to_string(bits) +
           " Data Bits Cannot Carry: Only Codes Up To 127 Go Out On It.\n\nNothing Was Sent.";
}

void SendForce(SendSession& session) { session.Started = true; }

void SendAbort(SendSession& session) { session.Aborted = true; }

void CommsEvent(SendSession& s, SerialEvent event) {
    switch (s.SendState) {
        case 1: {
            if (!s.Settings) return;
            // Bytes are the framer's: only the modem lines and the line's own events count here.
            if (event == SerialEvent::Receive) return;
            const std::int16_t mode = s.Settings->StartMode;
            if ((mode == kStartCts && event == SerialEvent::Cts) || (mode == kStartDsr && event == SerialEvent::Dsr) ||
                mode == kStartEvent || mode == kStartForce)
                s.Started = true;
            break;
        }
        case 3:
            if (event == SerialEvent::Break) s.Aborted = true;
            break;
        default:
            break;
    }
}

void SendString(SendSession& s, Ui& ui, const std::string& text) {
    for (char c : text) {
        if (s.Aborted || !WaitForQueue(s, ui, kOutputLimit - 1)) return;
        s.Comms().Write(std::string(1, c));
        ++s.Written;
    }
}

void SendPause(SendSession& s, Ui& ui, std::int32_t milliseconds) {
    if (milliseconds < 1 || LineFailed(s)) return;
    // The pause follows what went before on the line, not in the queue.
    if (!s.Aborted && !WaitForQueue(s, ui, 0) && LineFailed(s)) return;
    s.Clock.Pause(std::min(milliseconds, 65535), [&s, &ui](int limit) {
        if (s.Comms().IsOpen()) {
            Turn(s, ui, limit);
        } else {
            ui.ProcessEvents();
            ui.WaitForEvents(limit);
        }
    });
}

void BeginSendProgress(SendSession& s, Ui& ui, const std::string& name, std::int32_t size) {
    SendProgress& p = s.Progress;
    p.Size = size;
    p.Thousands = size > 30000;
    p.Maximum = p.Thousands ? size / 1000 : size;
    p.Value = 0;
    p.Counted = 0;
    ShowLabel(s, ui, name + "\n" + LongText(size) + "\nCharacters");
    s.Display.FloodBarVisible = false;
    SetPercent(s, ui, 0);
}

void CountSendProgress(SendSession& s, Ui& ui) {
    SendProgress& p = s.Progress;
    ++p.Counted;
    if (p.Thousands && p.Counted % 1000 != 0 && p.Counted != p.Size) return;
    if (p.Value >= p.Maximum) return;
    ++p.Value;
    // An empty file has no maximum: nothing to show.
    if (p.Maximum > 0) SetPercent(s, ui, static_cast<int>(static_cast<std::int64_t>(p.Value) * 100 / p.Maximum));
}

void EndSendProgress(SendSession& s, Ui& ui) {
    s.Display.SendLabel.clear();
    s.Display.LabelVisible = false;
    s.Display.FloodBarVisible = false;
    SetPercent(s, ui, 0);
    ui.HideProgress();
}

std::optional<std::string> SendDevice(Ui& ui, const Suite& suite, const CommsSettings& c) {
    const auto mapped = suite.Devices.TransferDevice(c.Port);
    if (mapped) return *mapped;
    if (c.Port >= 1) Tell(ui, "Cannot Open Port COM" + std::to_string(c.Port) + "\n\n" + mapped.Failure().Text(), true);
    else Tell(ui, "No Serial Port Is Set For This Machine !", true);
    return std::nullopt;
}

SendOutcome RunSendOnPort(SendSession& s, Ui& ui, const Suite& suite, const std::string& device,
                          const SerialOptions& options, bool raw, const std::function<SendOutcome(Ui& jobUi)>& steps) {
    const CommsSettings& c = *s.Settings;
    // What the control sends meanwhile is spooled with the program folder's other work files.
    const std::string folder =
        suite.ProgramDirectory.empty() ? std::filesystem::temp_directory_path().string() : suite.ProgramDirectory;
    PortLease lease(s.Port);
    if (const Status opened = lease.Take(c.Port, device, options, FramingOf(c), s.Clock, folder, raw); !opened) {
        s.Display.ForceVisible = false;
        EndSendProgress(s, ui);
        s.Shown = s.Display;
        Tell(ui, "Cannot Open Port COM" + std::to_string(c.Port) + "\n\n" + opened.Text(), true);
        return SendOutcome::Failed;
    }
    JobUi jobUi(lease.Engine());
    SendDisplay snapshot = s.Display;
    jobUi.Snapshot = [&] { snapshot = s.Display; };
    SendOutcome outcome = SendOutcome::Failed;
    const std::vector<Message> messages = RunJob(
        lease.Engine(), ui, jobUi, raw,
        [&](SerialLine& line) {
            s.Line = &line;
            s.Engine = &lease.Engine();
            outcome = steps(jobUi);
            s.Engine = nullptr;
            s.Line = nullptr;
        },
        [&] {
            std::lock_guard lock(jobUi.Lock());
            s.Shown = snapshot;
        });
    // The port goes back before any message goes up. What the send still queued goes out (a
    // send that did not end has dropped it itself).
    lease.Complete(true);
    lease.Release();
    s.Shown = s.Display;
    ShowJobMessages(ui, messages);
    return outcome;
}

SendOutcome SendProgram(SendSession& s, Ui& ui, const Suite& suite, const SendJob& job) {
    if (!s.Settings) {
        Tell(ui, s.Settings.Failure().Cause, true);
        return SendOutcome::Failed;
    }
    const CommsSettings& c = *s.Settings;
    s.Written = 0;
    // Checked before the port opens, so that a bad file never leaves the control waiting.
    const auto text = ReadFileBytes(job.Path);
    if (!text) {
        Tell(ui, "Cannot Read Program " + job.Path + " !", true);
        return SendOutcome::Failed;
    }
    if (text->empty() || job.Size <= 0) {
        Tell(ui, "Program " + job.Name + " Is Empty !", true);
        return SendOutcome::Failed;
    }
    // A character the line cannot carry would reach the control as another: nothing goes out.
    if (const auto uncarried = CharacterTheLineCannotCarry(*text, c.LineSettings)) {
        Tell(ui, UncarriedText(job.Name, c.Port, c.LineSettings, *uncarried), true);
        return SendOutcome::Failed;
    }
    const auto device = SendDevice(ui, suite, c);
    if (!device) return SendOutcome::Failed;
    // 1. Progress; Force shown and waiting.
    BeginSendProgress(s, ui, job.Name, job.Size);
    s.Display.ForceVisible = true;
    s.Shown = s.Display;
    ui.ProcessEvents();
    // The steps read the suite as it is now, whatever the window does meanwhile.
    const Suite flags = suite;
    return RunSendOnPort(s, ui, suite, *device, WaitingOptions(c), false,
                         [&](Ui& jobUi) { return SendOnPort(s, jobUi, flags, job, *text); });
}

}  // namespace tarnivex
