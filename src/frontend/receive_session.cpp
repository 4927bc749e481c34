/*
 * Carries one receive from the serial line into a work file, for protocols that supply their own
 * reading loop. The run is bracketed by Begin, which takes the settings, opens the port and
 * creates the file, and Finish, which is called even when Begin returned false. In between, the
 * protocol appends bytes, restarts the time-out and lets Events run. Trouble travels through
 * shared state: Fail records a cause and raises the session's Aborted flag, Events raises Aborted
 * or TimedOut, and Finish turns these into a kept or removed file and a status.
 */
#include "frontend/receive_session.h"

#include <cerrno>

#include "common/suite.h"
#include "frontend/background_receive.h"
#include "frontend/timed_wait.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// Between two passes of the window's events while characters stream in: often enough for
// Abort and the window to stay live, rarely enough not to cost more than the characters.
constexpr std::chrono::milliseconds kEventInterval{2};

// "10", "0.2": seconds to a tenth.
std::string SecondsText(std::chrono::milliseconds t) {
    // Whole tenths, cut and not rounded: 250 ms gives 2 tenths and "0.2", 10000 ms gives 100
    // tenths and "10".
    const auto tenths = t.count() / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

}  // namespace

void LoadReceiveSettings(ReceiveSession& session, const Suite& suite) {
    const std::string path = suite.DataPrefix + "cms";
    // A failed read is stored here without a report; Begin tests it and makes it the transfer's
    // failure.
    session.Settings = suite.WestinghouseControl ? ReadPortSettings(path) : ReadCommsSettings(path);
    session.CommsTempPath = JoinPath(suite.ProgramDirectory, kCommsTempFile);
    session.Devices = suite.Devices;
}

ReceivePortSetup ReceivePortOptions(const CommsSettings& settings, bool westinghouse) {
    ReceivePortSetup setup;
    setup.Options.lineSettings = settings.LineSettings;
    setup.Options.receiveThreshold = 0;  // no receive events: the protocols read for themselves
    if (westinghouse) {
        setup.Options.handshake = 0;
        setup.Options.dtr = false;
        setup.Options.rts = false;
        // NUL bytes must reach the reader in this mode; in the other, the line drops them before
        // the protocol sees them.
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

ReceiveTransfer::~ReceiveTransfer() {
    // Only reached with the transfer unfinished when something was thrown through it.
    if (file_) std::fclose(file_);
    // The body runs before the members are destroyed, so buffer_ still exists while fclose flushes
    // through it.
    if (s_.Comms.IsOpen()) s_.Comms.CloseDiscarding();
}

std::string ReceiveTransfer::Port() const { return "COM" + std::to_string(c_ ? c_->Port : 0); }

void ReceiveTransfer::SetStatusText(const std::string& what, const std::string& name) {
    s_.View.SetStatusText(what + "\n\n" + name);
}

bool ReceiveTransfer::Begin(const std::string& name, bool westinghouse, std::size_t header) {
    if (!s_.Settings) {
        Fail(s_.Settings.Failure());
        return false;
    }
    // Points into the session's settings, which must therefore stay in place until the transfer
    // ends.
    c_ = &*s_.Settings;
    s_.Waiting = true;
    // No time-out runs until the protocol restarts it, so the wait for the first data has no
    // limit.
    s_.TimeOut.Stop();
    lastEvents_ = s_.Clock.Now();
    s_.View.ShowTransferLayout();
    SetStatusText("Waiting To Receive", name);

    // A stale work file is never taken for this transfer's.
    if (FileExists(s_.CommsTempPath)) RemoveFile(s_.CommsTempPath);
    const ReceivePortSetup setup = ReceivePortOptions(*c_, westinghouse);
    const std::string device = s_.Devices.PortDevice(c_->Port);
    s_.Comms.SetEventHandler(nullptr);
    const Status opened =
        device.empty() ? Status::Failure("", "no device is set for the port") : s_.Comms.Open(device, setup.Options);
    if (!opened) {
        Fail(Status::Failure(device, "Cannot Open Port " + Port() + "\n\n" + opened.Text()));
        return false;
    }

    file_ = std::fopen(s_.CommsTempPath.c_str(), "wb");
    if (!file_) {
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Create File " + s_.CommsTempPath, errno));
        return false;
    }
    // Set only once the file is this transfer's own, so Finish never keeps a leftover after an
    // earlier failure in Begin.
    created_ = true;
    header_ = header;
    // The stream uses this memory until fclose: it must not be resized meanwhile, and setvbuf must
    // come before the first write.
    buffer_.resize(1 << 16);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    // Reserves room that WriteAtStart can fill once the contents are known.
    if (header > 0) {
        const std::string zeros(header, '\0');
        Append(zeros.data(), zeros.size());
    }
    return failure_.Ok;
}

// The first cause wins, since later ones are often its consequences. Aborted with failure_ still
// Ok means no error was recorded, as when the user pressed Abort.
void ReceiveTransfer::Fail(tarnivex::Status failure) {
    if (failure_.Ok) failure_ = std::move(failure);
    s_.Aborted = true;
}

void ReceiveTransfer::Append(const char* bytes, std::size_t count) {
    if (!file_ || count == 0) return;
    if (std::fwrite(bytes, 1, count, file_) != count)
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

void ReceiveTransfer::Append(char c) {
    // Byte 0xFF comes back as 255, so it isn't mistaken for EOF.
    if (file_ && std::fputc(static_cast<unsigned char>(c), file_) == EOF)
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

// Overwrites from offset 0 and leaves the position just after these bytes. More bytes than the
// reserved header would run over received data, and so would a later Append.
void ReceiveTransfer::WriteAtStart(const std::string& bytes) {
    if (!file_) return;
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, errno));
}

void ReceiveTransfer::Events() {
    ui_.ProcessEvents();
    if (s_.View.AbortPressed()) s_.Aborted = true;
    lastEvents_ = s_.Clock.Now();
    if (s_.TimeOut.Fired(lastEvents_)) s_.TimedOut = true;
}

// Taking the caller's time saves a second clock reading per character; 1 ms after the last pass
// does nothing, 2 ms runs one.
void ReceiveTransfer::EventsWhenDue(TransferClock::time_point now) {
    if (now - lastEvents_ >= kEventInterval) Events();
}

void ReceiveTransfer::RestartTimeOut(TransferClock::time_point now) {
    s_.TimeOut.Restart(now, c_ ? c_->TimeOutMs : 0);
}

// Needs a successful Begin, as the failure path reads c_ unchecked. False means the failure is
// already recorded.
bool ReceiveTransfer::WaitOnLine(int milliseconds) {
    s_.Comms.Pump(milliseconds);
    const std::string cause = s_.Comms.Failure();
    if (cause.empty()) return true;
    Fail(Status::Failure(s_.Devices.PortDevice(c_->Port), "Port " + Port() + " Failed During The Transfer !\n\n" + cause));
    return false;
}

bool ReceiveTransfer::WaitForQueue(int most) {
    if (s_.Comms.OutBufferCount() <= most) return true;
    // Set once for the whole wait: a queue that shrinks too slowly fails just like one that stands
    // still.
    const auto deadline = s_.Clock.Now() + s_.OutputTimeOut;
    while (s_.Comms.OutBufferCount() > most) {
        const int limit = s_.Clock.MillisecondsTo(deadline);
        if (limit == 0) {
            Fail(Status::Failure(s_.Devices.PortDevice(c_->Port),
                                 "Port " + Port() + " Failed During The Transfer !\n\nthe line took no reply for " +
                                     SecondsText(s_.OutputTimeOut) + " seconds"));
            return false;
        }
        if (!WaitOnLine(limit)) return false;
    }
    return true;
}

void ReceiveTransfer::Pause(std::int32_t milliseconds) {
    const int interval = WaitInterval(milliseconds);
    // The pause is counted from when the output queue is empty, not from when the reply was
    // queued.
    if (interval == 0 || !WaitForQueue(0)) return;
    s_.Clock.Pause(interval, [this](int limit) {
        ui_.ProcessEvents();
        WaitOnLine(limit);
    });
}

Status ReceiveTransfer::Finish() {
    if (file_) {
        // Buffered bytes may reach the disk only here, so a full disk can first show at the close.
        // Closing also comes before the size is read below.
        const bool closed = std::fclose(file_) == 0;
        const int error = errno;
        file_ = nullptr;
        if (!closed) Fail(Status::SystemFailure(s_.CommsTempPath, "Cannot Write File " + s_.CommsTempPath, error));
    }
    if (s_.Comms.IsOpen()) {
        if (!s_.Aborted) {
            // The last replies (the control's end codes answered) leave before the port closes.
            const auto deadline = s_.Clock.Now() + s_.DrainTimeOut;
            while (s_.Comms.OutBufferCount() > 0 && s_.Comms.Failure().empty()) {
                const int limit = s_.Clock.MillisecondsTo(deadline);
                // Running out of time here is no failure; the port is closed with whatever is
                // left.
                if (limit == 0) break;
                s_.Comms.Pump(limit);
            }
            s_.Comms.Close();
        } else {
            s_.Comms.CloseDiscarding();
        }
    }
    s_.TimeOut.Stop();
    const std::int64_t size = FileSize(s_.CommsTempPath);
    // An empty or absent file counts as aborted although no failure is set, so callers must look
    // at Aborted as well as the status.
    if (size <= 0) s_.Aborted = true;
    // A transfer that failed keeps what had arrived, and says where; one the user aborted
    // does not.
    std::string kept;
    // Reserved zeros alone are not worth keeping: with a header of 4, a size of 4 keeps nothing
    // and 5 does.
    if (!failure_.Ok && created_ && size > static_cast<std::int64_t>(header_)) {
        const std::string& work = s_.CommsTempPath;
        // Keeps the trailing slash, "a/b" giving "a/"; without a slash, npos + 1 wraps to 0 and
        // the folder is empty.
        const std::string folder = work.substr(0, work.find_last_of('/') + 1);
        kept = KeepReceivedDataIn(folder, work, s_.KeepDirectory, "Commstmp");
        kept = kept.empty() ? "\n\nThe Data Received Could Not Be Kept." : "\n\nThe Data Received Was Kept As " + kept;
    }
    // Must follow the keeping above, which still needs the work file.
    if (s_.Aborted && FileExists(s_.CommsTempPath)) RemoveFile(s_.CommsTempPath);
    created_ = false;
    if (failure_.Ok) return Status::Success();
    Tell(ui_, failure_.FullCause() + kept, true);
    // Moves the cause out, so failure_ is spent after this.
    return std::move(failure_).MarkShown();
}

}  // namespace tarnivex
