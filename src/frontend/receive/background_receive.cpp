#include "frontend/receive/background_receive.h"

#include <algorithm>

#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/serial/comms_settings.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

BackgroundReceive::BackgroundReceive(Suite& suite, SerialLine& rcvComms, TransferClock& clock, PortThreading threading)
    : RcvComms(rcvComms), suite_(suite), clock_(clock), filer_(threading), engine_(rcvComms, clock, &ownSink_, threading) {
    given_ = std::make_shared<const Suite>(suite_);
    openedUnder_ = MachineOf(suite_);
    filer_.SetPlace({given_, givenPort_}, false);
}

BackgroundReceive::~BackgroundReceive() {
    // What the engine hands over as it closes is on disk; the filer files it, or the next
    // start keeps it aside.
    engine_.Close();
    filer_.Stop();
}

std::string BackgroundReceive::PortName() const { return "COM" + std::to_string(BackgroundPort); }

std::string BackgroundReceive::WaitingText() const { return PortWaitingText(); }

void BackgroundReceive::Tell(const std::string& text) {
    PendingMessages.push_back(text);
    if (hooks_.MessagesPending) hooks_.MessagesPending();
}

void BackgroundReceive::ShowPendingMessages(Ui& ui) {
    std::vector<std::string> messages;
    messages.swap(PendingMessages);
    for (const auto& text : messages) tarnivex::Tell(ui, text);
}

void BackgroundReceive::Changed() {
    if (hooks_.PortChanged) hooks_.PortChanged();
}

std::string BackgroundReceive::StatusText() const {
    if (BackgroundPort < 1) return {};
    if (lent_) return PortName() + " In Use";
    if (engine_.IsOpen()) return "Listening On " + PortName();
    if (retrying_ && BackgroundActive) return "Waiting For " + PortName();
    return "Not Listening";
}

SerialOptions BackgroundReceive::PortOptions() const {
    SerialOptions options;
    options.lineSettings = BackgroundSettings;
    options.handshake = BackgroundHandshake;
    options.dtr = true;
    options.rts = true;
    options.receiveThreshold = 1;
    options.discardNulls = true;
    return options;
}

FramerSettings BackgroundReceive::Framing() const {
    FramerSettings f;
    f.EndMark = BackgroundEndMark;
    f.Dropped = BackgroundDropList;
    f.Named = BackgroundNamedCodes;
    f.SevenBit = SevenBitLine(BackgroundSettings);
    f.TimeOutMs = BackgroundTimeOut;
    if (suite_.IntermotionMode == kIntermotion3) UseModeThreeHeader(f);
    return f;
}

std::string BackgroundReceive::SpoolFor(int port) const {
    return suite_.ProgramDirectory + "Receive COM" + std::to_string(port) + ".tmp";
}

std::string BackgroundReceive::MachineOf(const Suite& suite) {
    return suite.ProgramDirectory + "\n" + suite.MachineStem;
}

void BackgroundReceive::UseSuite(bool reopened) {
    // Another machine is taken up once the receive is told of it (OpenBackgroundReceive): until
    // then what comes goes where it would have gone.
    if (!reopened && MachineOf(suite_) != openedUnder_) return;
    const Suite* now = given_.get();
    if (!reopened && now && givenPort_ == BackgroundPort && now->JobDirectory == suite_.JobDirectory &&
        now->JobDirectoryName == suite_.JobDirectoryName && now->MachineStem == suite_.MachineStem &&
        now->MachineDescription == suite_.MachineDescription && now->MachineCount == suite_.MachineCount &&
        now->ProgramDirectory == suite_.ProgramDirectory)
        return;
    given_ = std::make_shared<const Suite>(suite_);
    givenPort_ = BackgroundPort;
    MovePlace({given_, givenPort_}, reopened);
}

void BackgroundReceive::MovePlace(ReceiveFiler::Place place, bool reopened) {
    const auto move = [&](std::uint64_t coming) {
        std::lock_guard lock(gate_);
        if (!nextPlace_) {
            unitComing_ = coming;
            passed_ = coming == 0;
            nextReopened_ = false;
        }
        // A change asked for while another waits replaces it: what came before both still goes
        // where it began.
        nextPlace_ = std::move(place);
        nextReopened_ = nextReopened_ || reopened;
        TryMovePlace();
    };
    // Asked on the port's thread, so that no unit of its is handed over meanwhile.
    if (engine_.Running()) engine_.Mark(move);
    else move(0);
}

void BackgroundReceive::Hand(HandedOver handed, bool own) {
    if (handed.unit && observer_.Taken) observer_.Taken(*handed.unit);
    if (!handed.unit && observer_.LineFailed) observer_.LineFailed(handed.port, handed.cause, handed.transfer);
    bool waits = false;
    {
        std::lock_guard lock(gate_);
        bool last = false;
        if (nextPlace_ && !passed_ && own && handed.unit) {
            // The background's units up to the one that was coming in go where they began.
            const Span& span = handed.unit->span;
            last = span.Unit == unitComing_ && span.Last;
            passed_ = span.Unit > unitComing_;
        }
        if (!nextPlace_ || !passed_) {
            PassOn(std::move(handed));
            passed_ = passed_ || last;
        } else {
            held_.push_back(std::move(handed));
        }
        TryMovePlace();
        waits = !held_.empty();
    }
    // The window's turn passes it on once the filer is through.
    if (waits && hooks_.Woken) hooks_.Woken();
}

void BackgroundReceive::PassOn(HandedOver handed) {
    if (handed.unit) filer_.Take(std::move(*handed.unit));
    else filer_.LineFailed(handed.port, handed.cause, handed.transfer);
}

void BackgroundReceive::TryMovePlace() {
    if (!nextPlace_ || !passed_) return;
    // Something of the place before is still to be filed.
    if (!filer_.WaitingFor().empty()) return;
    filer_.SetPlace(std::move(*nextPlace_), nextReopened_);
    nextPlace_.reset();
    while (!held_.empty()) {
        PassOn(std::move(held_.front()));
        held_.pop_front();
    }
}

bool BackgroundReceive::PlaceMoving() const {
    std::lock_guard lock(gate_);
    return nextPlace_.has_value();
}

void BackgroundReceive::FollowSuite() { UseSuite(false); }

void BackgroundReceive::TakeSettings(const CommsSettings& settings) {
    BackgroundSettings = settings.LineSettings;
    BackgroundHandshake = settings.Handshake;
    BackgroundEndMark = settings.EndOfProgram;
    BackgroundDropList = settings.DropOnReceive;
    BackgroundNamedCodes = NamedCodes(settings);
    BackgroundTimeOut = settings.TimeOutMs;
}

bool BackgroundReceive::ApplyWithoutReopen() {
    if (!started_ || lent_ || !engine_.Running()) return false;
    const std::string settingsPath = suite_.ProgramDirectory + kBackgroundSettingsFile;
    if (!FileExists(settingsPath)) return false;
    const auto settings = ReadCommsSettings(settingsPath, CommsLines::Lenient);
    if (!settings || settings->Port != BackgroundPort || settings->Port != engine_.Port()) return false;
    const auto mapped = suite_.Devices.TransferDevice(BackgroundPort);
    if (!mapped || *mapped != engine_.Device()) return false;
    TakeSettings(*settings);
    // Another machine on the same port: the line stays open and nothing of it is lost; its
    // framing too is taken up between programs.
    openedUnder_ = MachineOf(suite_);
    // The engine takes them up between programs: a program coming in ends as it began.
    engine_.SetMode(PortOptions(), Framing());
    // In force before the save returns: bytes that come after it are framed by them.
    engine_.Sync();
    UseSuite(true);
    FillReceiveList();
    Changed();
    ArmTimer();
    return true;
}

void BackgroundReceive::OpenBackgroundReceive() {
    // The same port on the same machine stays open: new settings wait for the program coming
    // in, so that nothing of it is lost or told as closed.
    if (ApplyWithoutReopen()) return;
    CloseBackgroundReceive();
    filer_.Untold();
    proving_ = false;
    lent_ = false;
    openedUnder_ = MachineOf(suite_);
    const std::string settingsPath = suite_.ProgramDirectory + kBackgroundSettingsFile;
    BackgroundPort = 0;
    if (FileExists(settingsPath)) {
        const auto settings = ReadCommsSettings(settingsPath, CommsLines::Lenient);
        if (settings) {
            BackgroundPort = settings->Port;
            TakeSettings(*settings);
        } else {
            // A file that cannot be read switches the receive off, and says why.
            Tell("The Background Receive Is Off !\n\n" + settings.Failure().FullCause());
            (void)filer_.FirstToTell();
        }
    }
    BackgroundActive = BackgroundPort >= 1;
    ReceiveTempPath = suite_.ProgramDirectory + kReceiveTempFile;
    ReceiveLogPath = suite_.ProgramDirectory + kReceiveLogFile;
    // The folders are looked at afresh: names freed meanwhile are given again.
    UseSuite(true);
    if (!started_) {
        started_ = true;
        // The control may still be sending the rest of what a killed receive left: that is no
        // program of its own.
        if (filer_.KeepWhatAKilledReceiveLeft(Framing())) continues_ = true;
        Deliver();
    }
    // A transfer cut by the last close, this front end's or one before it: what comes first is
    // its rest, kept aside beside it.
    if (filer_.TakeCutNote()) continues_ = true;
    FillReceiveList();
    // An open port tells the window itself.
    if (!BackgroundActive || !OpenPort(true)) Changed();
    ArmTimer();
}

bool BackgroundReceive::OpenPort(bool tell) {
    if (engine_.IsOpen()) return true;
    const auto mapped = suite_.Devices.TransferDevice(BackgroundPort);
    if (!mapped) {
        // A port the device map cannot name is no device to wait for: off until it is mended.
        if (tell && filer_.FirstToTell()) {
            Tell("Cannot Open Port " + PortName() + " For The Background Receive !\n\n" + mapped.Failure().Text() +
                 "\n\nThe Background Receive Is Off.");
        }
        BackgroundActive = false;
        retrying_ = false;
        return false;
    }
    const Status opened = engine_.Running() ? engine_.Reopen()
                                            : engine_.Open(BackgroundPort, *mapped, PortOptions(), Framing(), ReceiveTempPath);
    if (!opened) {
        if (tell && filer_.FirstToTell()) {
            Tell("Cannot Open Port " + PortName() + " (" + *mapped + ") For The Background Receive !\n\n" + opened.Text() +
                 "\n\n" + WaitingText());
        }
        // Tried again, quietly, until it opens: a port missing at the start as one lost later.
        retrying_ = true;
        retryAt_ = clock_.Now() + std::chrono::milliseconds(kRetryMs);
        return false;
    }
    retrying_ = false;
    if (continues_) {
        continues_ = false;
        // Taken by the port's thread before the control's bytes that follow are framed.
        filer_.ContinuedAs(engine_.Continue());
        engine_.Sync();
    }
    Changed();
    return true;
}

void BackgroundReceive::CloseBackgroundReceive() {
    const bool wasOpen = engine_.IsOpen();
    // Never opened since the start: the note a front end before it left is the start's.
    const bool ran = engine_.Running() || wasOpen;
    engine_.Close();
    {
        // Everything the port brought has been handed over: a change of place waits for the
        // filer alone (an engine opened again counts its units afresh).
        std::lock_guard lock(gate_);
        passed_ = true;
    }
    retrying_ = false;
    proving_ = false;
    // What the engine handed over as it closed is filed and told before the close returns.
    WaitUntilFiled();
    // The control goes on sending what the close cut: whoever opens the port next keeps it
    // beside it.
    if (ran) {
        const std::uint64_t cut = engine_.TakeCutUnit();
        filer_.NoteCut(engine_.Port(), cut, engine_.TakeCutName());
    }
    if (!TrimBlanks(ReceiveTempPath).empty() && FileExists(ReceiveTempPath) && FileSize(ReceiveTempPath) == 0 &&
        !InUseByAReceive(ReceiveTempPath))
        RemoveFile(ReceiveTempPath);
    if (wasOpen) Changed();
}

void BackgroundReceive::SyncEngines() {
    if (engine_.Running()) engine_.Sync();
    for (PortEngine* engine : watched_) engine->Sync();
}

void BackgroundReceive::Service(int milliseconds) {
    // A box shown from here runs the window's events, which call this again: the outer call
    // goes on.
    if (servicing_) return;
    servicing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{servicing_};
    UseSuite(false);
    // A look without a wait still lets a stepped filer take its turn.
    if (milliseconds > 0)
        (waiter_ ? *waiter_ : ThreadWaiter()).Wait(milliseconds, [this](int ms) { filer_.WaitForNews(ms); });
    else
        filer_.WaitForNews(0);
    SyncEngines();
    {
        std::lock_guard lock(gate_);
        TryMovePlace();
    }
    Deliver();
    Retry(clock_.Now());
    Proven(clock_.Now());
    ArmTimer();
}

bool BackgroundReceive::WaitUntilFiled() {
    UseSuite(false);
    bool filed = filer_.WaitUntilFiled();
    bool released = false;
    {
        std::lock_guard lock(gate_);
        released = !held_.empty();
        TryMovePlace();
        released = released && held_.empty();
    }
    // What waited for the change of place is the filer's now.
    if (filed && released) filed = filer_.WaitUntilFiled();
    Deliver();
    return filed;
}

void BackgroundReceive::Deliver() {
    ReceiveFiler::News news = filer_.TakeNews();
    for (std::string& text : news.messages) PendingMessages.push_back(std::move(text));
    if (!news.messages.empty() && hooks_.MessagesPending) hooks_.MessagesPending();
    if (news.panel && hooks_.ListChanged) hooks_.ListChanged(*news.panel);
    ShowAdded(news.added);
    if (news.portsLost > 0) {
        // Lost again before it proved back: still told.
        proving_ = false;
        retrying_ = BackgroundActive;
        retryAt_ = clock_.Now() + std::chrono::milliseconds(kRetryMs);
        Changed();
        ArmTimer();
    }
}

void BackgroundReceive::Retry(TransferClock::time_point now) {
    if (!retrying_ || lent_ || !BackgroundActive || engine_.IsOpen() || now < retryAt_) return;
    if (!OpenPort(false)) return;
    // A device that hangs up again at once opens at every try: its failure is news again only
    // once the port has come back.
    proving_ = true;
    provenAt_ = now + std::chrono::milliseconds(kRetryMs);
    bytesAtReopen_ = engine_.BytesRead();
}

void BackgroundReceive::Proven(TransferClock::time_point now) {
    if (!proving_ || retrying_ || !engine_.IsOpen()) return;
    // Back: it held for a try's time, or brought something.
    if (now < provenAt_ && engine_.BytesRead() == bytesAtReopen_) return;
    proving_ = false;
    filer_.Untold();
}

int BackgroundReceive::MillisecondsToDue() {
    if (!lent_ && retrying_ && BackgroundActive && !engine_.IsOpen()) return clock_.MillisecondsTo(retryAt_);
    return -1;
}

void BackgroundReceive::ArmTimer() {
    if (!hooks_.WakeAfter) return;
    int due = MillisecondsToDue();
    // A change of place waits for the filer: looked at again shortly.
    if (PlaceMoving()) due = due < 0 ? kPlaceLookMs : std::min(due, kPlaceLookMs);
    // The turn that finds a reopened port back.
    if (proving_ && engine_.IsOpen()) {
        const int proven = clock_.MillisecondsTo(provenAt_);
        due = due < 0 ? proven : std::min(due, proven);
    }
    hooks_.WakeAfter(due);
}

PortEngine* BackgroundReceive::HeldEngine(int port) {
    if (!Holds(port)) return nullptr;
    // A transfer asks for a port whose line is lost: it is tried again now, so that the transfer
    // has the engine that knows what the loss cut (what the control sends first is its rest).
    if (retrying_ && !lent_ && !engine_.IsOpen()) {
        retryAt_ = clock_.Now();
        Retry(clock_.Now());
    }
    return engine_.IsOpen() ? &engine_ : nullptr;
}

void BackgroundReceive::Lent(int port, bool lent) {
    if (!Holds(port)) return;
    lent_ = lent;
    // Back from a transfer: a port that is down is tried at once.
    if (!lent && retrying_) retryAt_ = clock_.Now();
    if (!lent) Retry(clock_.Now());
    Changed();
    ArmTimer();
}

void BackgroundReceive::Watch(PortEngine& engine, bool open) {
    watched_.erase(std::remove(watched_.begin(), watched_.end(), &engine), watched_.end());
    if (open) watched_.push_back(&engine);
}

void BackgroundReceive::SetHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    filer_.SetWoken(hooks_.Woken);
}

void BackgroundReceive::Take(PortUnit unit) { Hand({std::move(unit), 0, {}, false}, false); }

void BackgroundReceive::LineFailed(int port, const std::string& cause, bool transfer) {
    Hand({std::nullopt, port, cause, transfer}, false);
}

ReceivePanel BackgroundReceive::ClearReceiveList() { return filer_.ClearLog(suite_.ProgramDirectory); }

void BackgroundReceive::ShowAdded(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    if (linesAdded_) linesAdded_(lines);
    else if (hooks_.ListChanged) FillReceiveList();
}

void BackgroundReceive::FillReceiveList() {
    const ReceivePanel panel = filer_.ReadPanel(suite_.ProgramDirectory);
    if (hooks_.ListChanged) hooks_.ListChanged(panel);
}

bool BackgroundReceive::IsBackgroundPort(int port) const {
    if (port < 1 || BackgroundPort < 1) return false;
    if (port == BackgroundPort) return true;
    const std::string a = suite_.Devices.PortDevice(port);
    return !a.empty() && a == suite_.Devices.PortDevice(BackgroundPort);
}

}  // namespace tarnivex
