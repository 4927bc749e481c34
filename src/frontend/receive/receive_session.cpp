/*
 * Carries one receive transfer from taking the serial port to deciding what becomes of the bytes
 * that came, and turns the suite's settings into port options. Begin needs the session loaded by
 * LoadReceiveSettings; it points c_ at those settings and takes the lease that RunOnPort then
 * works through. RunOnPort creates the work file, runs the protocol and leaves size_, header_ and
 * created_ behind, from which Finish tells a whole transfer, a cut one and an empty one apart.
 * Trouble on the way goes through Fail, which records a cause in failure_ and raises the session's
 * Aborted, so an abort by the user is an Aborted with failure_ still Ok.
 */
#include "frontend/receive/receive_session.h"

#include <cerrno>

#include "common/suite.h"
#include "frontend/receive/background_receive.h"
#include "frontend/serial/port_job.h"
#include "frontend/serial/timed_wait.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// Between two passes of the window's requests while characters stream in: often enough for
// Abort to be seen at once, rarely enough not to cost more than the characters.
constexpr std::chrono::milliseconds kEventInterval{2};

}  // namespace

void LoadReceiveSettings(ReceiveSession& session, const Suite& suite) {
    const std::string path = suite.DataPrefix + "cms";
    session.Settings = suite.WestinghouseControl ? ReadPortSettings(path) : ReadCommsSettings(path);
    session.CommsTempPath = JoinPath(suite.ProgramDirectory, kCommsTempFile);
    session.Devices = suite.Devices;
    session.ModeThreeHeader = suite.IntermotionMode == kIntermotion3;
}

// Westinghouse lines run without handshake, with DTR and RTS low, and keep their null characters,
// read one at a time; the others take the handshake of the settings, raise both signals and drop
// nulls.
ReceivePortSetup ReceivePortOptions(const CommsSettings& settings, bool westinghouse) {
    ReceivePortSetup setup;
    setup.Options.lineSettings = settings.LineSettings;
    setup.Options.receiveThreshold = 0;  // no receive events: the protocols read for themselves
    if (westinghouse) {
        setup.Options.handshake = 0;
        setup.Options.dtr = false;
        setup.Options.rts = false;
        setup.Options.discardNulls = false;
        setup.InputLen = 1;
    } else {
        setup.Options.handshake = settings.Handshake;
        setup.Options.dtr = true;
        setup.Options.rts = true;
        setup.Options.discardNulls = true;
        setup.InputLen = 0;
    }
    return setup;
}

std::string KeepClaimedUnit(const ReceiveSession& session, const PortUnit& unit, const std::string& name) {
    const std::string& work = session.CommsTempPath;
    // The folder keeps its closing slash. For a path without one, npos + 1 wraps to 0 and the
    // folder is empty.
    const std::string programFolder = work.substr(0, work.find_last_of('/') + 1);
    const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
    KeptAsideWhy why = WhyKeptAside(unit, "COM" + std::to_string(unit.port), size, true);
    const std::string kept = KeepAsideFile(unit.file, session.KeepDirectory, programFolder, name);
    return KeptAsideText(why.Headline, why.Why, kept);
}

ReceiveTransfer::~ReceiveTransfer() {
    // Only reached with the transfer unfinished when something was thrown through it.
    if (file_) std::fclose(file_);
}

// Before Begin has accepted the settings there is no port number, and the name is "COM0".
std::string ReceiveTransfer::Port() const { return "COM" + std::to_string(c_ ? c_->Port : 0); }

void ReceiveTransfer::SetStatusText(const std::string& what, const std::string& name) {
    View().SetStatusText(what + "\n\n" + name);
}

// Aborted is not cleared here, as the dialog owns it. A false return still needs Finish, which
// gives the port back and shows the failure.
bool ReceiveTransfer::Begin(const std::string& name, bool westinghouse) {
    name_ = name;
    shown_ = 0;
    size_ = -1;
    lineLost_ = false;
    messages_.clear();
    s_.PortErrors = TextCheck();
    s_.NoiseText.clear();
    s_.EndedAtMark = false;
    if (!s_.Settings) {
        Fail(s_.Settings.Failure());
        return false;
    }
    // Points into the session, so the settings must not be loaded again while the transfer runs.
    c_ = &*s_.Settings;
    s_.Waiting = true;
    s_.Declined = false;
    s_.TimeOut.Stop();
    lastEvents_ = s_.Clock.Now();

    // A stale work file is never taken for this transfer's.
    if (FileExists(s_.CommsTempPath)) RemoveFile(s_.CommsTempPath);
    // The port is read from before any question: what the control sends meanwhile is framed
    // like anything else, never left on the line to be thrown away when the port opens.
    const ReceivePortSetup setup = ReceivePortOptions(*c_, westinghouse);
    const auto device = s_.Devices.TransferDevice(c_->Port);
    FramerSettings framing = FramingOf(*c_);
    if (s_.ModeThreeHeader) UseModeThreeHeader(framing);
    const Status opened = device ? lease_.Take(c_->Port, *device, setup.Options, framing, s_.Clock,
                                               ParentPath(s_.CommsTempPath), westinghouse)
                                 : device.Failure();
    // The question is put only when the port was taken. A refusal records no failure, so Finish
    // ends it without a message.
    if (opened && s_.Confirm && !s_.Confirm()) {
        s_.Declined = true;
        return false;
    }
    // The question may have stood open for long; the interval between event passes counts from its
    // answer.
    lastEvents_ = s_.Clock.Now();
    s_.View.ShowTransferLayout();
    SetStatusText("Waiting To Receive", name);
    if (!opened) {
        Fail(Status::Failure(device ? *device : "", "Cannot Open Port " + Port() + "\n\n" + opened.Text()));
        return false;
    }
    return true;
}

void ReceiveTransfer::RunOnPort(std::size_t header, const std::function<void()>& protocol) {
    JobUi jobUi(lease_.Engine());
    JobView jobView;
    const ReceivePortSetup setup = ReceivePortOptions(*c_, true);
    // The job's messages wait in messages_ until Finish has given the port back.
    messages_ = RunJob(
        lease_.Engine(), ui_, jobUi, true,
        [&](SerialLine& line) {
            // Line(), Act() and View() now lead to the job's own objects, which is what lets the
            // protocol's helpers run on the port's thread.
            line_ = &line;
            act_ = &jobUi;
            view_ = &jobView;
            if (const Status set = line.Configure(setup.Options); !set) {
                Fail(Status::Failure(s_.Devices.PortDevice(c_->Port), "Cannot Open Port " + Port() + "\n\n" + set.Text()));
            } else {
                line.SetEventHandler(nullptr);
                // The state before the protocol, set against the one at the end so that PortErrors
                // covers this transfer.
                linesAtStart_ = line.Lines();
                file_ = std::fopen(s_.CommsTempPath.c_str(), "wb");
                if (!file_) {
                    Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Create File " + s_.CommsTempPath, errno));
                } else {
                    created_ = true;
                    header_ = header;
                    buffer_.resize(1 << 16);
                    // setvbuf must come before the first write, and the buffer must outlive the
                    // stream; hence a member, not a local.
                    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
                    if (header > 0) {
                        // Holds the place of the header, which WriteAtStart can fill once its
                        // contents are known.
                        const std::string zeros(header, '\0');
                        Append(zeros.data(), zeros.size());
                    }
                    // Writing the zeros may already have failed; the protocol is then not started.
                    if (failure_.Ok) protocol();
                }
            }
            if (file_) {
                // Buffered bytes may reach the disk only here, so a full disk can show up as a
                // failed close. errno is saved before another call can change it.
                const bool closed = std::fclose(file_) == 0;
                const int error = errno;
                file_ = nullptr;
                if (!closed) Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, error));
            }
            if (line.IsOpen()) {
                AddLineErrors(linesAtStart_, line.Lines(), s_.PortErrors);
                if (!s_.Aborted) {
                    // The last replies (the control's end codes answered) leave before the line goes back.
                    const auto deadline = s_.Clock.Now() + s_.DrainTimeOut;
                    // One deadline covers the whole wait: characters that trickle out do not
                    // extend it, and a line that fails ends it early.
                    while (line.OutBufferCount() > 0 && line.Failure().empty()) {
                        const int limit = s_.Clock.MillisecondsTo(deadline);
                        if (limit == 0) break;
                        line.Pump(limit);
                    }
                }
            }
            // Measured after the close, when the buffered bytes are in the file.
            size_ = FileSize(s_.CommsTempPath);
            // A transfer cut with data come: what the control goes on sending is its rest.
            const bool came = created_ && size_ > static_cast<std::int64_t>(header_);
            if (came && (s_.Aborted || !failure_.Ok)) lease_.Engine().Continue();
            s_.TimeOut.Stop();
            // jobUi and jobView end with this call, so the pointers go back to the window's
            // objects first.
            line_ = nullptr;
            act_ = &ui_;
            view_ = &s_.View;
        },
        [&] { jobView.Follow(s_.View); });
}

void ReceiveTransfer::Fail(tarnivex::Status failure) {
    // The first failure is kept, as later ones tend to follow from it.
    if (failure_.Ok) failure_ = std::move(failure);
    s_.Aborted = true;
}

void ReceiveTransfer::Append(const char* bytes, std::size_t count) {
    if (!file_ || count == 0) return;
    if (std::fwrite(bytes, 1, count, file_) != count)
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

void ReceiveTransfer::Append(char c) {
    // A received 0xFF comes back from fputc as 255, which is distinct from EOF.
    if (file_ && std::fputc(static_cast<unsigned char>(c), file_) == EOF)
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

void ReceiveTransfer::Flush() {
    if (file_ && std::fflush(file_) != 0)
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

// The file position stays behind the bytes written, so this belongs after the last Append: a later
// one would overwrite data instead of adding to the end.
void ReceiveTransfer::WriteAtStart(const std::string& bytes) {
    if (!file_) return;
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

void ReceiveTransfer::Events() {
    Act().ProcessEvents();
    if (View().AbortPressed()) s_.Aborted = true;
    lastEvents_ = s_.Clock.Now();
    // Judged after the events were handled, with the time they took included. TimedOut is only
    // raised here, not lowered.
    if (s_.TimeOut.Fired(lastEvents_)) s_.TimedOut = true;
}

void ReceiveTransfer::EventsWhenDue(TransferClock::time_point now) {
    // With the last pass at 100 ms, a character at 101 ms is let by and one at 102 ms brings the
    // next pass.
    if (now - lastEvents_ >= kEventInterval) Events();
}

void ReceiveTransfer::RestartTimeOut(TransferClock::time_point now) {
    s_.TimeOut.Restart(now, c_ ? c_->TimeOutMs : 0);
}

void ReceiveTransfer::ShowCount(std::int64_t count) {
    shown_ = count;
    View().ShowCount(std::to_string(count));
}

bool ReceiveTransfer::WaitOnLine(int milliseconds) {
    Line().Pump(milliseconds);
    const std::string cause = Line().Failure();
    if (cause.empty()) return true;
    // Asked before Fail, which changes failure_: the line counts as lost only if its failure is
    // the one kept.
    if (failure_.Ok) {
        lineLost_ = true;
        lineCause_ = cause;
    }
    Fail(Status::Failure(s_.Devices.PortDevice(c_->Port), "Port " + Port() + " Failed During The Transfer !\n\n" + cause));
    return false;
}

bool ReceiveTransfer::WaitForQueue(int most) {
    if (Line().OutBufferCount() <= most) return true;
    const auto deadline = s_.Clock.Now() + s_.OutputTimeOut;
    // The deadline is fixed before the loop, so a line that moves too slowly runs out of time like
    // one that stands still.
    while (Line().OutBufferCount() > most) {
        const int limit = s_.Clock.MillisecondsTo(deadline);
        if (limit == 0) {
            const std::string cause = "the line took no reply for " +
                                      SecondsText(static_cast<std::int32_t>(s_.OutputTimeOut.count())) + " seconds";
            if (failure_.Ok) {
                lineLost_ = true;
                lineCause_ = cause;
            }
            Fail(Status::Failure(s_.Devices.PortDevice(c_->Port), "Port " + Port() + " Failed During The Transfer !\n\n" + cause));
            return false;
        }
        if (!WaitOnLine(limit)) return false;
    }
    return true;
}

void ReceiveTransfer::Pause(std::int32_t milliseconds) {
    const int interval = WaitInterval(milliseconds);
    // An interval of 0 returns at once, without waiting for the queue either.
    if (interval == 0 || !WaitForQueue(0)) return;
    s_.Clock.Pause(interval, [this](int limit) {
        Act().ProcessEvents();
        // The result can be ignored: on a lost line WaitOnLine has already raised Aborted.
        WaitOnLine(limit);
    });
}

Status ReceiveTransfer::Finish() {
    // Taken first, because Aborted is also set further down for transfers the user did not abort.
    const bool userAbort = s_.Aborted && failure_.Ok;
    // The background receive has its port back before any message goes up.
    lease_.Complete(!s_.Aborted);
    lease_.Release();
    ShowJobMessages(ui_, messages_);
    messages_.clear();

    const std::int64_t size = size_;
    // The cast keeps the comparison signed: a size of -1 (no file measured) stays below a header
    // of 0 instead of turning into a huge number. With a 512-byte header, 512 bytes are nothing
    // received and 513 are data.
    bool came = created_ && size > static_cast<std::int64_t>(header_);
    // Leader alone (line ends, blanks, a tape's opening mark) is nothing received.
    if (came && header_ == 0 && size < (1 << 20)) {
        const auto text = ReadFileBytes(s_.CommsTempPath);
        if (text && OnlyLeader(*text, c_ ? c_->EndOfProgram : std::string(), c_ ? c_->DropOnReceive : std::string()))
            came = false;
    }
    const bool cut = came && (!failure_.Ok || userAbort);
    created_ = false;

    // An executive that ended whole is stored even without a block: its header says so.
    const bool wholeExecutive = header_ > 0 && size >= static_cast<std::int64_t>(header_) && failure_.Ok && !userAbort;
    if (!came && wholeExecutive) return Status::Success();
    if (!came) {
        // Set even when Success is returned, so that the caller does not look for a program to
        // store.
        s_.Aborted = true;
        if (FileExists(s_.CommsTempPath)) RemoveFile(s_.CommsTempPath);
        if (failure_.Ok) return Status::Success();
        Tell(ui_, failure_.FullCause(), true);
        return std::move(failure_).MarkShown();
    }
    if (!cut) return Status::Success();

    // Data that are no whole program: kept aside, never stored over a program, never lost.
    s_.Aborted = true;
    const std::string& work = s_.CommsTempPath;
    const std::string programFolder = work.substr(0, work.find_last_of('/') + 1);
    // Where nothing else takes it, the work file itself is the copy kept.
    std::string kept = KeepAsideFile(work, s_.KeepDirectory, programFolder, name_);
    if (kept.empty() && FileExists(work)) kept = work;
    std::string text;
    if (userAbort) {
        // What is kept is counted: the data bytes, the executive's header left out.
        const std::int64_t characters = size - static_cast<std::int64_t>(header_);
        text = KeptAsideText(IncompleteHeadline(Port()), AbortedWhy(characters), kept);
    } else if (lineLost_) {
        text = KeptAsideText(IncompleteHeadline(Port()), LineLostWhy(lineCause_), kept);
    } else {
        text = KeptAsideText(failure_.FullCause(), "No Program Was Stored.", kept);
    }
    Tell(ui_, text, true);
    // An abort by the user has no failure yet; one is made so that the cut data do not come back
    // as a success.
    if (failure_.Ok) failure_ = Status::Failure(kept, text);
    return std::move(failure_).MarkShown();
}

}  // namespace tarnivex
