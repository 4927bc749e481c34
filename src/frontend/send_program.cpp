#include "frontend/send_program.h"

#include <algorithm>
#include <chrono>

#include "common/suite.h"
#include "common/text_format.h"
#include "common/files/text_tools.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr int kOutputLimit = 64;       // characters the writer lets wait in the output queue
constexpr int kSendingThreshold = 128; // receive events while sending come per this many bytes
// Between two passes of the window's events while the program streams out: often enough for
// Abort and the window to stay live, rarely enough not to cost more than the characters.
constexpr std::chrono::milliseconds kEventInterval{2};

// "30", "0.2": seconds to a tenth.
std::string SecondsText(std::chrono::milliseconds t) {
    const auto tenths = t.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

// One turn of a wait: the window's events, then the line's, blocking on the line up to the
// milliseconds (kUntilActivity: until something happens there).
void Turn(SendSession& s, Ui& ui, int milliseconds) {
    ui.ProcessEvents();
    s.Comms().Pump(milliseconds);
}

void Start(SendSession& s) {
    s.Comms().SetReceiveThreshold(0);
    s.Started = true;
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

// Waits, the window's events flowing, while more than `most` characters wait in the output
// queue; false when the send was aborted or the line failed first.
bool WaitForQueue(SendSession& s, Ui& ui, int most) {
    while (s.Comms().OutBufferCount() > most) {
        ui.ProcessEvents();
        if (s.Aborted || LineFailed(s)) return false;
        s.Comms().Pump(kUntilActivity);
    }
    return true;
}

void RaskinHandshake(SendSession& s, Ui& ui) {
    for (;;) {
        ui.ProcessEvents();
        if (s.Aborted || LineFailed(s)) return;
        if (s.Comms().InBufferCount() > 0 && s.Comms().ReadAll().find('7') != std::string::npos) return;
        s.Comms().Pump(kUntilActivity);
    }
}

SendOutcome Fail(SendSession& s, Ui& ui, const std::string& text) {
    s.SendState = 0;
    GiveBackPort(s, false);
    Tell(ui, text, true);
    return SendOutcome::Failed;
}

// How far a send that did not end got: the characters that had left the port's queue.
std::string GoneOutText(const SendSession& s) {
    const std::int64_t queued = s.Comms().IsOpen() ? s.Comms().OutBufferCount() : 0;
    const std::int64_t out = std::max<std::int64_t>(0, s.Written - queued);
    return std::to_string(out) + (out == 1 ? " Character Had" : " Characters Had") + " Gone Out On The Line.";
}

// The send of a program ended by a line that went away: the port and its cause.
std::string LineLostText(const CommsSettings& c, const SendSession& s, const SendJob& job) {
    return "Port COM" + std::to_string(c.Port) + " Failed During The Send !\n\n" + s.Comms().Failure() + "\n\nProgram " +
           job.Name + " Was Not Sent." + (s.SendState >= 2 ? " " + GoneOutText(s) : std::string());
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

Status TakePort(SendSession& s, int port, const std::string& device, const SerialOptions& options) {
    s.DroppedInput = 0;
    return s.Port.Take(port, device, options);
}

void GiveBackPort(SendSession& s, bool complete) { s.Port.GiveBack(complete, "", s.DroppedInput > 0); }

void SendForce(SendSession& session) { Start(session); }

void SendAbort(SendSession& session) { session.Aborted = true; }

void CommsEvent(SendSession& s, SerialEvent event) {
    switch (s.SendState) {
        case 1: {
            if (!s.Settings) return;
            const CommsSettings& c = *s.Settings;
            if (s.Port.Lent()) {
                // The background receive's port: what the control sends while the send waits
                // may be a program of its own, which is received, never taken for the go-ahead.
                if (s.Comms().InBufferCount() > 0) {
                    const bool any = c.StartMode == kStartAny || (c.StartMode == kStartAuto && c.StartCharacter.empty());
                    const bool character = c.StartMode == kStartAuto && !c.StartCharacter.empty();
                    const std::string requests = s.Port.Overheard(s.Comms().ReadAll(), [&](char ch) {
                        // A line end or blank is the leader around a program, no go-ahead.
                        if (character) return ch == c.StartCharacter[0];
                        return any && ch != '\r' && ch != '\n' && ch != ' ';
                    });
                    if (!requests.empty()) Start(s);
                }
                if ((c.StartMode == kStartCts && event == SerialEvent::Cts) ||
                    (c.StartMode == kStartDsr && event == SerialEvent::Dsr) || c.StartMode == kStartEvent ||
                    c.StartMode == kStartForce)
                    Start(s);
                return;
            }
            switch (c.StartMode) {
                case kStartAuto:
                    if (s.Comms().InBufferCount() > 0) {
                        const std::string got = s.Comms().ReadAll();
                        if (c.StartCharacter.empty() || got.find(c.StartCharacter[0]) != std::string::npos) Start(s);
                    }
                    break;
                case kStartAny:
                    if (s.Comms().InBufferCount() > 0) {
                        s.Comms().ReadAll();
                        Start(s);
                    }
                    break;
                case kStartCts:
                    if (event == SerialEvent::Cts) Start(s);
                    break;
                case kStartDsr:
                    if (event == SerialEvent::Dsr) Start(s);
                    break;
                case kStartEvent:
                case kStartForce:
                    Start(s);
                    break;
                default:
                    break;
            }
            break;
        }
        case 2:
            if (s.Comms().InBufferCount() > 0) s.DroppedInput += static_cast<std::int32_t>(s.Comms().ReadAll().size());
            break;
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

SendOutcome SendProgram(SendSession& s, Ui& ui, const Suite& suite, const SendJob& job) {
    if (!s.Settings) {
        Tell(ui, s.Settings.Failure().Cause, true);
        return SendOutcome::Failed;
    }
    const CommsSettings& c = *s.Settings;
    s.Written = 0;

    // Checked before the port opens, so that a bad file never leaves the control waiting.
    const auto text = ReadFileBytes(job.Path);
    if (!text) return Fail(s, ui, "Cannot Read Program " + job.Path + " !");
    if (text->empty() || job.Size <= 0) return Fail(s, ui, "Program " + job.Name + " Is Empty !");
    const auto mapped = suite.Devices.TransferDevice(c.Port);
    if (!mapped) {
        if (c.Port >= 1) return Fail(s, ui, "Cannot Open Port COM" + std::to_string(c.Port) + "\n\n" + mapped.Failure().Text());
        return Fail(s, ui, "No Serial Port Is Set For This Machine !");
    }
    const std::string device = *mapped;

    // 1. Progress; Force shown and waiting.
    BeginSendProgress(s, ui, job.Name, job.Size);
    s.Display.ForceVisible = true;
    ui.ProcessEvents();

    // A program coming in on the background's port is let end first: the send never cuts it.
    while (s.Port.Collecting(c.Port)) {
        ui.ProcessEvents();
        if (s.Aborted) {
            s.Display.ForceVisible = false;
            return SendOutcome::Aborted;
        }
        s.Port.Serve(50);
    }

    // 2.-4. Wait for the start: XON/XOFF alone is off so that a start character DC1 is seen.
    SerialOptions waiting;
    waiting.lineSettings = c.LineSettings;
    waiting.handshake = c.Handshake == kXonXoff ? std::int16_t{kNoHandshake} : c.Handshake;
    waiting.receiveThreshold = 1;
    waiting.discardNulls = false;
    s.SendState = 1;
    if ((c.Handshake == kRtsCts || c.Handshake == kXonXoffAndRtsCts) && c.StartMode == kStartForce) s.Started = true;
    if (const Status opened = TakePort(s, c.Port, device, waiting); !opened) {
        s.Display.ForceVisible = false;
        return Fail(s, ui, "Cannot Open Port COM" + std::to_string(c.Port) + "\n\n" + opened.Text());
    }
    s.Comms().SetEventHandler([&s](SerialEvent e) { CommsEvent(s, e); });
    for (;;) {
        ui.ProcessEvents();
        if (s.Aborted) {
            s.SendState = 0;
            s.Display.ForceVisible = false;
            GiveBackPort(s, false);
            return SendOutcome::Aborted;
        }
        if (s.Started) break;
        if (LineFailed(s)) {
            s.Display.ForceVisible = false;
            EndSendProgress(s, ui);
            return Fail(s, ui, LineLostText(c, s, job));
        }
        s.Comms().Pump(kUntilActivity);
    }

    // 5. The line set for the transfer with the full handshake, in place.
    SerialOptions sending = waiting;
    sending.handshake = c.Handshake;
    sending.receiveThreshold = kSendingThreshold;
    sending.discardNulls = true;
    s.SendState = 2;
    if (const Status opened = s.Port.Configure(sending); !opened) {
        s.Display.ForceVisible = false;
        return Fail(s, ui, "Cannot Open Port COM" + std::to_string(c.Port) + "\n\n" + opened.Text());
    }

    // 6. Name alone, Force gone, pause, bar shown.
    ShowLabel(s, ui, job.Name);
    s.Display.ForceVisible = false;
    ui.ProcessEvents();
    SendPause(s, ui, c.DelayAfterStart);
    s.Display.FloodBarVisible = true;

    // 7. Header by the controller flags; a control that gets a header gets no leader.
    const std::string& eob = c.EndOfBlock;
    if (suite.TerminalHeader) {
        SendString(s, ui, std::string(1, '\x17') + s.DialogGroup + eob + '\x18' + job.Directory + eob + '\x19' + job.Name + eob);
    } else if (suite.IntermotionMode == kIntermotion3) {
        SendString(s, ui, std::string(1, '\x01') + job.Directory + eob + '\x02' + job.Name + eob);
    } else if (suite.IntermotionMode >= kIntermotion4 && suite.IntermotionMode <= kImotion) {
        SendString(s, ui, std::string(1, '\x18') + job.Directory + eob + '\x19' + job.Name + eob);
    } else {
        SendString(s, ui, c.Leader);
    }

    // 8.
    SendPause(s, ui, c.DelayAfterHeader);
    if (suite.RaskinControl) RaskinHandshake(s, ui);

    // 9. The body: each line end becomes the end of block, whether CR LF, a lone LF (a program
    // edited here), a lone CR or CR CR LF (as old controls write them). Window and line events
    // are handled every few milliseconds rather than per character, which would cost more than
    // the send. Every character read counts for the progress, those of line ends too.
    const std::string& body = *text;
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
            SendString(s, ui, eob);
            SendPause(s, ui, c.DelayAfterBlock);
            if (suite.RaskinControl) RaskinHandshake(s, ui);
        } else if (c.NeverSend.find(ch) == std::string::npos) {
            SendString(s, ui, std::string(1, ch));
        }
        CountSendProgress(s, ui);
    }

    // 10. End of program. The send is complete only once every byte has left the line: a
    // line still holding some well after the last should have gone is a failure, not a send.
    // The pause after the end follows the last byte on the line.
    s.SendState = 3;
    SendString(s, ui, c.EndOfProgram);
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
    const std::string gone = GoneOutText(s);
    s.SendState = 0;
    GiveBackPort(s, !(aborted || left > 0 || failed));
    EndSendProgress(s, ui);
    if (failed) {
        Tell(ui, lost, true);
        return SendOutcome::Failed;
    }
    if (aborted) {
        // Once the program has begun to go out, the control holds part of it: say how much.
        Tell(ui, "Program " + job.Name + " Was Not Sent Whole !\n\nThe Send Was Aborted. " + gone, true);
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

}  // namespace tarnivex
