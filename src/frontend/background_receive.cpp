#include "frontend/background_receive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/serial/comms_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The name kept-aside data go under: the program's own when a header named one.
std::string KeptBase(const std::string& bytes) {
    const ReceivedProgram program = MakeReceivedProgram(bytes, false);
    return AcceptableReceivedName(program.Name.Value) ? program.Name.Value : std::string("Received");
}

// Beside the spool: a program was coming in when the receive closed, and what the control
// sends after it is its rest. Holds the name it was kept aside under.
constexpr const char* kCutNoteFile = "Receive.cut";

std::string RetryText() {
    return "It Tries The Port Again Every " + std::to_string(BackgroundReceive::kRetryMs / 1000) +
           " Seconds And Listens As Soon As It Opens.";
}

// What a kill left: the spools of the ports, the spans taken out of them, the dialog's work file.
bool IsWorkFileOfAReceive(const std::string& name) {
    const std::string upper = ToUpper(name);
    if (upper == ToUpper(kCommsTempFile)) return true;
    return upper.rfind("RECEIVE", 0) == 0 && upper.size() >= 11 && upper.compare(upper.size() - 4, 4, ".TMP") == 0;
}

// A file written whole under the name as given: the caller has found its letter case.
Status WriteAsSpelled(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    if (file.OpenAsSpelled(path) && file.Write(bytes) && file.Commit()) return Status::Success();
    return file.Failure();
}

// A receive's file that a running front end writes now (it holds its lock): not a killed
// receive's, and not this one's to touch.
bool InUseByAReceive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

std::string NewProgramName(const std::string& directoryPath) {
    const auto name = [](int n) { return TrimBlanks("New Program " + IntegerText(static_cast<std::int16_t>(n))); };
    const std::optional<int> free =
        FirstFreeFileNumber([&](int n) { return FileExists(directoryPath + name(n) + ".prg"); });
    // Every number taken: a name past them, never an existing file.
    return free ? name(*free) : "New Program " + std::to_string(kLargestFileNumber + 1);
}

NewProgramNames::NewProgramNames()
    : folder_{[](const std::string& folder) {
                  std::vector<std::string> names;
                  for (const DirEntry& e : ListDirectory(folder))
                      if (!e.isDirectory) names.push_back(e.name);
                  return names;
              },
              // The exact name only: a miss here must not cost a look at the whole folder.
              [](const std::string& path) {
                  std::error_code error;
                  return std::filesystem::exists(path, error);
              }} {}

std::string NewProgramNames::Next(const std::string& directoryPath) {
    auto [it, added] = known_.try_emplace(directoryPath);
    Known& known = it->second;
    if (added) {
        // Names as the folder spells them: the disk's lookups ignore letter case.
        const std::string prefix = "NEW PROGRAM ";
        for (const std::string& name : folder_.List(directoryPath)) {
            const std::string upper = ToUpper(name);
            if (upper.size() <= prefix.size() + 4 || upper.compare(0, prefix.size(), prefix) != 0 ||
                upper.compare(upper.size() - 4, 4, ".PRG") != 0)
                continue;
            const std::string digits = upper.substr(prefix.size(), upper.size() - prefix.size() - 4);
            if (digits.size() > 9 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos)
                continue;
            known.taken.insert(std::stoi(digits));
        }
    }
    for (int n = known.from; n <= kLargestFileNumber; ++n) {
        if (known.taken.count(n)) continue;
        const std::string name = "New Program " + std::to_string(n);
        if (folder_.Exists(directoryPath + name + ".prg")) {
            known.taken.insert(n);
            continue;
        }
        known.taken.insert(n);
        known.from = n + 1;
        return name;
    }
    return "New Program " + std::to_string(kLargestFileNumber + 1);
}

FolderCase::Known* FolderCase::Look(const std::string& folder) {
    struct stat now {};
    if (::stat(folder.c_str(), &now) != 0) {
        folders_.erase(folder);
        return nullptr;
    }
    Known& known = folders_[folder];
    if (known.device == now.st_dev && known.inode == now.st_ino && known.changed.tv_sec == now.st_mtim.tv_sec &&
        known.changed.tv_nsec == now.st_mtim.tv_nsec)
        return &known;
    // Someone else changed it (or it is new here): its names as they are now. The time is the
    // one from before the listing, so that a change during it is seen next time.
    known = Known{};
    known.device = now.st_dev;
    known.inode = now.st_ino;
    known.changed = now.st_mtim;
    for (const DirEntry& entry : ListDirectory(folder))
        if (!entry.isDirectory) known.byUpper[ToUpper(entry.name)].insert(entry.name);
    return &known;
}

std::string FolderCase::Find(const std::string& folder, const std::string& name) {
    Known* known = Look(folder);
    struct stat st {};
    if (::stat((folder + name).c_str(), &st) == 0) return S_ISREG(st.st_mode) ? name : std::string();
    if (!known) return {};
    const auto it = known->byUpper.find(ToUpper(name));
    if (it == known->byUpper.end()) return {};
    for (const std::string& spelled : it->second)
        if (::stat((folder + spelled).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return spelled;
    return {};
}

std::vector<std::string> FolderCase::Names(const std::string& folder) {
    std::vector<std::string> names;
    if (const Known* known = Look(folder))
        for (const auto& [upper, spellings] : known->byUpper) names.insert(names.end(), spellings.begin(), spellings.end());
    return names;
}

void FolderCase::Wrote(const std::string& folder, const std::string& name) {
    const auto it = folders_.find(folder);
    if (it == folders_.end()) return;
    Known& known = it->second;
    known.byUpper[ToUpper(name)].insert(name);
    // The folder's new time is this write's.
    struct stat now {};
    if (::stat(folder.c_str(), &now) == 0 && now.st_dev == known.device && now.st_ino == known.inode)
        known.changed = now.st_mtim;
    else
        folders_.erase(it);
}

bool AcceptableReceivedName(const std::string& name) { return name.size() <= 32 && IsPlainName(name); }

std::string KeepReceivedData(const Suite& suite, const std::string& source, const std::string& directoryPath,
                             const std::string& stem) {
    return KeepReceivedDataIn(suite.ProgramDirectory, source, directoryPath, stem);
}

std::string KeepReceivedDataIn(const std::string& programDirectory, const std::string& source,
                               const std::string& directoryPath, const std::string& stem) {
    if (!directoryPath.empty() && DirectoryExists(directoryPath)) {
        const std::string kept = directoryPath + NewProgramName(directoryPath) + ".prg";
        if (CopyFileBytes(source, kept)) {
            RemoveFile(source);
            return kept;
        }
    }
    // A rename within the program folder needs no room on the disk.
    const auto kept = [&](int n) { return programDirectory + stem + " " + std::to_string(n) + ".tmp"; };
    const std::optional<int> free = FirstFreeNumber(1, 99999, [&](int n) { return PathExists(kept(n)); });
    if (!free) return {};
    return RenameFile(source, kept(*free)) ? kept(*free) : std::string();
}

KeptAsideWhy WhyKeptAside(const PortUnit& unit, const std::string& port, std::int64_t size, bool dialog) {
    const Span& span = unit.span;
    const std::string none = ": No Program Was Stored.";
    if (!unit.error.empty()) return {"Cannot Write The Data Received On " + port + " !", unit.error + none};
    if (span.Kind == SpanKind::Noise) {
        TextCheck check = unit.portErrors;
        if (const auto bytes = ReadFileBytes(unit.file))
            CheckNcText(*bytes, unit.framing.Named, unit.framing.SevenBit, check);
        if (!span.Last) return {NoiseHeadline(port), NoiseWhy(size, check, span.End == SpanEnd::Header)};
        std::string why = check.Describe();
        if (span.End == SpanEnd::Lost) why += ". " + LineLostWhy(unit.cause);
        else if (span.End == SpanEnd::Closed) why += ". The Port Was Closed Before The Line Was Quiet" + none;
        else why += none;
        return {NotNcTextHeadline(port), why};
    }
    if (span.Kind == SpanKind::Rest) return {IncompleteHeadline(port), ContinuationWhy(size, unit.framing.QuietMs())};
    switch (span.End) {
        case SpanEnd::Quiet: return {IncompleteHeadline(port), NoEndOfProgramWhy(unit.framing.TimeOutMs)};
        case SpanEnd::Header:
            return {IncompleteHeadline(port), "No End Of Program Came Before The Next Program's Header" + none};
        case SpanEnd::Broken:
            return {IncompleteHeadline(port),
                    "Its Last Line Was Cut Off, Then The Next Program Began: No Program Was Stored."};
        case SpanEnd::GoAhead:
            return {IncompleteHeadline(port), "No End Of Program Came Before The Go-Ahead Of A Waiting Send" + none};
        case SpanEnd::Lost: return {IncompleteHeadline(port), LineLostWhy(unit.cause)};
        case SpanEnd::Cut: return {IncompleteHeadline(port), AbortedWhy(size)};
        default:
            return {IncompleteHeadline(port),
                    (dialog ? "The Dialog's Transfer On " + port : std::string("The Background Receive")) +
                        " Was Closed Before The End Of Program Came" + none};
    }
}

namespace {

// What a unit of the background receive goes by, the filer's names looked at afresh.
NewProgramNames::Folder NamesFrom(FolderCase& cases) {
    return {[&cases](const std::string& folder) { return cases.Names(folder); },
            [&cases](const std::string& path) {
                const std::size_t slash = path.rfind('/');
                return slash != std::string::npos &&
                       !cases.Find(path.substr(0, slash + 1), path.substr(slash + 1)).empty();
            }};
}

}  // namespace

bool BackgroundReceive::Place::SamePort(int other) const {
    if (other < 1 || port < 1 || !suite) return false;
    if (other == port) return true;
    const std::string a = suite->Devices.PortDevice(other);
    return !a.empty() && a == suite->Devices.PortDevice(port);
}

BackgroundReceive::BackgroundReceive(Suite& suite, SerialLine& rcvComms, TransferClock& clock)
    : RcvComms(rcvComms), suite_(suite), clock_(clock), engine_(rcvComms, clock, this), names_(NamesFrom(cases_)) {
    current_.suite = std::make_shared<const Suite>(suite_);
}

namespace {
// The receive whose filer this thread is.
thread_local const BackgroundReceive* filerOf = nullptr;
}  // namespace

bool BackgroundReceive::OnFiler() const { return filerOf == this; }

void BackgroundReceive::StartFiler() {
    // Started with the first thing handed over: a receive that never gets anything (a second
    // front end whose port is taken) runs no thread.
    if (filer_.joinable() || stop_) return;
    filer_ = std::thread([this] {
        filerOf = this;
        FilerLoop();
    });
}

BackgroundReceive::~BackgroundReceive() {
    engine_.Close();
    {
        std::lock_guard lock(mutex_);
        // What still waits is on disk: the next start keeps it aside.
        stop_ = true;
        queue_.clear();
    }
    handedOver_.notify_all();
    if (filer_.joinable()) filer_.join();
}

std::string BackgroundReceive::PortName() const {
    return OnFiler() ? place_.PortName() : "COM" + std::to_string(BackgroundPort);
}

std::string BackgroundReceive::WaitingText() const {
    return "The Background Receive Is Waiting For The Port: " + RetryText();
}

void BackgroundReceive::Tell(const std::string& text) {
    if (OnFiler()) {
        // Shown once the window has its turn.
        std::lock_guard lock(mutex_);
        news_.messages.push_back(text);
        return;
    }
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
    return f;
}

std::string BackgroundReceive::SpoolFor(int port) const {
    return suite_.ProgramDirectory + "Receive COM" + std::to_string(port) + ".tmp";
}

void BackgroundReceive::UseSuite(bool reopened) {
    std::lock_guard lock(mutex_);
    const Suite* now = current_.suite.get();
    if (!reopened && now && current_.port == BackgroundPort && now->JobDirectory == suite_.JobDirectory &&
        now->JobDirectoryName == suite_.JobDirectoryName && now->MachineStem == suite_.MachineStem &&
        now->MachineDescription == suite_.MachineDescription && now->MachineCount == suite_.MachineCount &&
        now->ProgramDirectory == suite_.ProgramDirectory)
        return;
    current_.suite = std::make_shared<const Suite>(suite_);
    current_.port = BackgroundPort;
    if (reopened) ++placeCount_;
}

void BackgroundReceive::FollowSuite() { UseSuite(false); }

void BackgroundReceive::OpenBackgroundReceive() {
    closedInProgram_ = false;
    CloseBackgroundReceive();
    // Opened again while the control was sending a program (another machine chosen): what it
    // goes on sending continues that program, never one of its own.
    if (closedInProgram_) continues_ = true;
    closedInProgram_ = false;
    told_ = false;
    lent_ = false;
    const std::string settingsPath = suite_.ProgramDirectory + kBackgroundSettingsFile;
    BackgroundPort = 0;
    if (FileExists(settingsPath)) {
        const auto settings = ReadCommsSettings(settingsPath, CommsLines::Lenient);
        if (settings) {
            BackgroundPort = settings->Port;
            BackgroundSettings = settings->LineSettings;
            BackgroundHandshake = settings->Handshake;
            BackgroundEndMark = settings->EndOfProgram;
            BackgroundDropList = settings->DropOnReceive;
            BackgroundNamedCodes = NamedCodes(*settings);
            BackgroundTimeOut = settings->TimeOutMs;
        } else {
            // A file that cannot be read switches the receive off, and says why.
            Tell("The Background Receive Is Off !\n\n" + settings.Failure().FullCause());
            told_ = true;
        }
    }
    BackgroundActive = BackgroundPort >= 1;
    ReceiveTempPath = suite_.ProgramDirectory + kReceiveTempFile;
    ReceiveLogPath = suite_.ProgramDirectory + kReceiveLogFile;
    // The folders are looked at afresh: names freed meanwhile are given again.
    UseSuite(true);
    if (!started_) {
        started_ = true;
        KeepWhatAKilledReceiveLeft();
    }
    // A program cut by the last close: what comes first is its rest, kept aside beside it.
    const std::string cutNote = suite_.ProgramDirectory + kCutNoteFile;
    if (FileExists(cutNote)) {
        std::string rest = TrimBlanks(ReadFileBytes(cutNote).value_or(""));
        if (!AcceptableReceivedName(rest)) rest.clear();
        {
            std::lock_guard lock(mutex_);
            restName_ = rest;
        }
        continues_ = true;
        RemoveFile(cutNote);
    }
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
        if (tell && !told_.exchange(true)) {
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
        if (tell && !told_.exchange(true)) {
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
        engine_.Continue();
        engine_.Sync();
    }
    Changed();
    return true;
}

void BackgroundReceive::CloseBackgroundReceive() {
    const bool wasOpen = engine_.IsOpen();
    engine_.Close();
    retrying_ = false;
    // What the engine handed over as it closed is filed and told before the close returns.
    WaitUntilFiled();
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
    if (milliseconds > 0) {
        std::unique_lock lock(mutex_);
        filed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !news_.Empty(); });
    }
    SyncEngines();
    Deliver();
    Retry(clock_.Now());
    ArmTimer();
}

void BackgroundReceive::WaitUntilFiled() {
    UseSuite(false);
    {
        std::unique_lock lock(mutex_);
        filed_.wait(lock, [this] { return queue_.empty() && !filing_; });
    }
    Deliver();
}

void BackgroundReceive::Deliver() {
    News news;
    {
        std::lock_guard lock(mutex_);
        std::swap(news, news_);
        woken_ = false;
    }
    for (std::string& text : news.messages) PendingMessages.push_back(std::move(text));
    if (!news.messages.empty() && hooks_.MessagesPending) hooks_.MessagesPending();
    if (news.panel && hooks_.ListChanged) hooks_.ListChanged(*news.panel);
    if (news.portsLost > 0) {
        retrying_ = BackgroundActive;
        retryAt_ = clock_.Now() + std::chrono::milliseconds(kRetryMs);
        Changed();
        ArmTimer();
    }
}

void BackgroundReceive::Retry(TransferClock::time_point now) {
    if (!retrying_ || lent_ || !BackgroundActive || engine_.IsOpen() || now < retryAt_) return;
    if (OpenPort(false)) told_ = false;
}

int BackgroundReceive::MillisecondsToDue() {
    if (!lent_ && retrying_ && BackgroundActive && !engine_.IsOpen()) return clock_.MillisecondsTo(retryAt_);
    return -1;
}

void BackgroundReceive::ArmTimer() {
    if (hooks_.WakeAfter) hooks_.WakeAfter(MillisecondsToDue());
}

PortEngine* BackgroundReceive::HeldEngine(int port) {
    return Holds(port) && engine_.IsOpen() ? &engine_ : nullptr;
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
    // The filer may be waking the window right now.
    std::lock_guard lock(mutex_);
    hooks_ = std::move(hooks);
}

void BackgroundReceive::Take(PortUnit unit) {
    std::lock_guard lock(mutex_);
    StartFiler();
    queue_.push_back({std::move(unit), {}});
    handedOver_.notify_all();
}

void BackgroundReceive::LineFailed(int port, const std::string& cause, bool transfer) {
    std::lock_guard lock(mutex_);
    StartFiler();
    queue_.push_back({std::nullopt, {port, cause, transfer}});
    handedOver_.notify_all();
}

void BackgroundReceive::FilerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOver_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        Handed handed = std::move(queue_.front());
        queue_.pop_front();
        filing_ = true;
        // A line lost on the background's port hands over its last unit, then its failure: one
        // message tells both, so the failure is waited for.
        const auto failure = [this]() -> const Failure* {
            for (const Handed& h : queue_)
                if (!h.unit && current_.SamePort(h.failure.port)) return &h.failure;
            return nullptr;
        };
        bool lostWithTheLine = false;
        if (handed.unit && handed.unit->span.End == SpanEnd::Lost && current_.SamePort(handed.unit->port) && !told_) {
            handedOver_.wait_for(lock, std::chrono::seconds(5), [&] { return stop_ || failure() != nullptr; });
            const Failure* f = failure();
            lostWithTheLine = f && !f->transfer;
        }
        if (placeSeen_ != placeCount_) {
            placeSeen_ = placeCount_;
            cases_ = FolderCase();
            names_ = NewProgramNames(NamesFrom(cases_));
        }
        place_ = current_;
        lock.unlock();
        File(handed, lostWithTheLine);
        lock.lock();
        filing_ = false;
        if (queue_.empty() || !news_.Empty()) filed_.notify_all();
        if (!news_.Empty() && !woken_ && hooks_.Woken) {
            woken_ = true;
            hooks_.Woken();
        }
    }
}

void BackgroundReceive::File(const Handed& handed, bool lostWithTheLine) {
    if (!handed.unit) {
        LineLost(handed.failure);
        return;
    }
    const PortUnit& unit = *handed.unit;
    if (lostWithTheLine && !told_.exchange(true)) {
        // One message: what was kept, and that the receive waits for the port.
        const Suite& suite = *place_.suite;
        const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
        KeptAsideWhy why = WhyKeptAside(unit, PortName(), size);
        const std::string device = suite.Devices.PortDevice(place_.port);
        why.Why += "\n\nPort " + PortName() + " (" + device + ") Failed, " + WaitingText();
        const std::string kept = KeepAsideFile(unit.file, suite.JobDirectory, suite.ProgramDirectory,
                                               unit.name.empty() ? KeptBase(ReadFileBytes(unit.file).value_or(""))
                                                                 : unit.name);
        Tell(KeptAsideText(why.Headline, why.Why, kept));
        LogKeptAside(kept);
        return;
    }
    HandleUnit(unit);
}

void BackgroundReceive::LineLost(const Failure& f) {
    if (!place_.SamePort(f.port)) return;
    {
        std::lock_guard lock(mutex_);
        ++news_.portsLost;
    }
    // A transfer that had the port told it; a second drop is told again, once.
    if (!f.transfer && !told_.exchange(true)) {
        const std::string device = place_.suite->Devices.PortDevice(place_.port);
        Tell("Port " + PortName() + " (" + device + ") Failed !\n\n" + f.cause + "\n\n" + WaitingText());
    }
}

void BackgroundReceive::HandleUnit(const PortUnit& unit) {
    const Suite& suite = *place_.suite;
    if (unit.file.empty() || !FileExists(unit.file)) {
        // Nothing of it is on disk: the loss is told, never passed over.
        const std::string why = !unit.error.empty() ? unit.error
                                                    : "The File Of The " + std::to_string(unit.span.Size()) +
                                                          " Characters Received Is Missing (" + unit.file + ")";
        Tell("Cannot Write The Data Received On COM" + std::to_string(unit.port) + " !\n\n" + why +
             "\n\nNothing Of It Could Be Kept.");
        return;
    }
    if (place_.SamePort(unit.port)) {
        std::string rest;
        {
            std::lock_guard lock(mutex_);
            rest.swap(restName_);
        }
        if (unit.span.Kind == SpanKind::Rest && unit.name.empty() && !rest.empty()) {
            // The rest of the program the last close cut goes under that program's name.
            PortUnit named = unit;
            named.name = rest;
            KeepUnit(named);
            return;
        }
        if (unit.span.Kind == SpanKind::Incomplete && unit.span.End == SpanEnd::Closed) {
            // Cut by the close: the control goes on sending it, and that is no program of its own.
            const std::string base = unit.name.empty() ? KeptBase(ReadFileBytes(unit.file).value_or("")) : unit.name;
            if (const Status noted = ReplaceFile(suite.ProgramDirectory + kCutNoteFile, base); !noted)
                Tell("Cannot Write The Receive's Note !\n\n" + noted.Text());
        }
    }
    if (unit.span.Kind == SpanKind::Program && unit.error.empty()) StoreReceivedProgram(unit);
    else KeepUnit(unit);
}

std::string BackgroundReceive::LogLine(const std::string& name, const std::string& directory,
                                       const std::string& description) const {
    const Suite& suite = OnFiler() ? *place_.suite : suite_;
    return name + " in " + directory + (suite.MachineCount < 2 ? std::string() : " for " + description);
}

void BackgroundReceive::AddToLog(const std::string& line) {
    const std::string programDirectory = OnFiler() ? place_.suite->ProgramDirectory : suite_.ProgramDirectory;
    const std::string path = programDirectory + kReceiveLogFile;
    ReceivePanel panel;
    {
        // "Clear Receive List" waits for the line being added, never the other way round.
        std::lock_guard logLock(logMutex_);
        std::string log;
        if (FileSize(path) > 3) {
            const auto old = ReadFileBytes(path);
            if (old) log = *old;
            if (!log.empty() && log.back() != '\n') log += "\r\n";
        }
        log += line + "\r\n";
        if (Status s = ReplaceFile(path, log); !s) Tell("Cannot Write The Receive Log !\n\n" + s.Text());
        panel = tarnivex::FillReceiveList(programDirectory);
        if (OnFiler()) {
            std::lock_guard lock(mutex_);
            news_.panel = panel;
            return;
        }
    }
    if (hooks_.ListChanged) hooks_.ListChanged(panel);
}

ReceivePanel BackgroundReceive::ClearReceiveList() {
    std::lock_guard logLock(logMutex_);
    {
        std::lock_guard lock(mutex_);
        news_.panel.reset();
    }
    return tarnivex::ClearReceiveList(suite_.ProgramDirectory);
}

// The panel lists what was kept aside beside the programs, so that it is found.
void BackgroundReceive::LogKeptAside(const std::string& kept) {
    const std::string& description = OnFiler() ? place_.suite->MachineDescription : suite_.MachineDescription;
    if (!kept.empty()) AddToLog(LogLine(BaseName(kept), BaseName(ParentPath(kept)), description) + " (Kept Aside)");
}

void BackgroundReceive::KeepUnit(const PortUnit& unit) {
    const Suite& suite = *place_.suite;
    const std::string port = "COM" + std::to_string(unit.port);
    const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
    const KeptAsideWhy why = WhyKeptAside(unit, port, size, !place_.SamePort(unit.port));
    // The two halves of a cut transfer go under one name: the rest beside the program that did
    // not end before it on that port.
    std::string base = unit.name;
    if (unit.span.Kind == SpanKind::Rest) {
        if (base.empty()) base = keptBase_[unit.port];
        if (!base.empty()) base += " Rest";
    }
    if (base.empty()) base = KeptBase(ReadFileBytes(unit.file).value_or(""));
    if (unit.span.Kind == SpanKind::Incomplete) keptBase_[unit.port] = base;
    // A program (or its rest) cut off by closing the port mid-way: what the control still sends
    // is its rest.
    if ((unit.span.Kind == SpanKind::Incomplete || unit.span.Kind == SpanKind::Rest) &&
        unit.span.End == SpanEnd::Closed && place_.SamePort(unit.port))
        closedInProgram_ = true;
    const std::string kept = KeepAsideFile(unit.file, suite.JobDirectory, suite.ProgramDirectory, base);
    Tell(KeptAsideText(why.Headline, why.Why, kept));
    LogKeptAside(kept);
}

void BackgroundReceive::StoreReceivedProgram(const PortUnit& unit) {
    const Suite& suite = *place_.suite;
    const auto read = ReadFileBytes(unit.file);
    if (!read) {
        Tell("Cannot Read File " + unit.file + " !\n\n" + read.Failure().Text() + "\n\nThe Program Received Is Not Stored.");
        return;
    }
    const std::string& dropped = unit.framing.Dropped;
    const std::size_t kept = static_cast<std::size_t>(
        std::count_if(read->begin(), read->end(), [&dropped](char c) { return dropped.find(c) == std::string::npos; }));
    if (kept < 2) {
        RemoveFile(unit.file);
        return;
    }
    const ReceivedProgram received = MakeReceivedProgram(*read, unit.span.End == SpanEnd::Mark, dropped);

    // A value that is no plain name counts as absent, and is told.
    std::vector<std::string> refused;
    auto take = [&refused](const TransferValue& v, const char* what) {
        if (v.Value.empty() || AcceptableReceivedName(v.Value)) return v.Value;
        refused.push_back(std::string(what) + " " + Quoted(v.Value));
        return std::string();
    };
    std::string machine = take(received.Machine, "Machine");
    std::string directory = take(received.Directory, "Directory");
    std::string name = take(received.Name, "Program Name");

    if (machine.empty()) machine = suite.MachineStem;
    std::string description;
    bool found = false;
    for (std::int16_t i = 1; i <= suite.MachineCount && i < static_cast<std::int16_t>(suite.MachineTable.size()); ++i) {
        const MachineEntry& entry = suite.MachineTable[static_cast<std::size_t>(i)];
        if (ToUpper(entry.FileStem) == ToUpper(machine)) {
            machine = entry.FileStem;
            description = entry.Description;
            found = true;
            break;
        }
    }
    if (!found) {
        machine = suite.MachineStem;
        description = suite.MachineDescription;
    }
    if (directory.empty()) directory = suite.JobDirectoryName;

    const std::string path = ProgramDirectoryPath(suite, machine, directory);
    auto notStored = [&](const std::string& why) {
        // A whole program that found no place keeps a program's name of its own.
        const bool rewritten = ReplaceFile(unit.file, received.Text).Ok;
        const std::string keptAt = rewritten ? KeepReceivedData(suite, unit.file, path, "Receive") : std::string();
        Tell("Received Program Not Stored !\n\n" + why + "\n\n" +
             (keptAt.empty() ? std::string("The Received Data Could Not Be Kept.") : "Received Data Kept As " + keptAt));
    };
    if (path.empty()) {
        notStored("No Job Directory " + Quoted(directory) + " For " + machine);
        return;
    }
    const std::string folder = path.substr(0, path.size() - 1);
    if (!DirectoryExists(folder) && !MakeDirectory(folder)) {
        notStored("Cannot Create Directory " + folder + " (" + std::strerror(errno) + ")");
        return;
    }
    // The folder as the disk spells it (the header's may differ in letter case); its files are
    // looked up without listing it for each program.
    const std::string spelledFolder = ResolveExisting(folder);
    const std::string where = (spelledFolder.empty() ? folder : spelledFolder) + "/";
    // A program the header names replaces one of that name, as a send would; the user is told.
    const std::string existing = name.empty() ? std::string() : cases_.Find(where, name + ".prg");
    const bool replaces = !existing.empty();
    if (name.empty()) name = names_.Next(where);
    const std::string fileName = replaces ? existing : name + ".prg";

    // The old program stays whole until the new one is complete.
    if (const Status written = WriteAsSpelled(where + fileName, received.Text); !written) {
        notStored(written.Text());
        return;
    }
    cases_.Wrote(where, fileName);
    RemoveFile(unit.file);
    AddToLog(LogLine(name, directory, description));

    if (replaces)
        Tell(Quoted(name) + " In " + directory + (suite.MachineCount < 2 ? std::string() : " For " + description) +
             " Was Replaced By A Received Program !");
    if (!refused.empty()) {
        std::string text = "Invalid Name In The Received Program Header !\n";
        for (const auto& r : refused) text += "\n" + r + " Refused";
        text += "\n\nStored As " + Quoted(name) + " In " + directory + " For " + machine;
        Tell(text);
    }
}

void BackgroundReceive::FillReceiveList() {
    ReceivePanel panel;
    {
        std::lock_guard logLock(logMutex_);
        panel = tarnivex::FillReceiveList(suite_.ProgramDirectory);
    }
    if (hooks_.ListChanged) hooks_.ListChanged(panel);
}

bool BackgroundReceive::IsBackgroundPort(int port) const {
    if (port < 1 || BackgroundPort < 1) return false;
    if (port == BackgroundPort) return true;
    const std::string a = suite_.Devices.PortDevice(port);
    return !a.empty() && a == suite_.Devices.PortDevice(BackgroundPort);
}

void BackgroundReceive::KeepWhatAKilledReceiveLeft() {
    std::vector<std::string> kept;
    std::vector<std::string> notes;
    std::vector<std::string> live;  // the name notes of receives going on in another front end
    for (const DirEntry& entry : ListDirectory(suite_.ProgramDirectory)) {
        if (entry.isDirectory) continue;
        const std::string upper = ToUpper(entry.name);
        if (upper.rfind("RECEIVE", 0) == 0 && upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".NAM") == 0) {
            notes.push_back(JoinPath(suite_.ProgramDirectory, entry.name));
            continue;
        }
        if (!IsWorkFileOfAReceive(entry.name)) continue;
        const std::string work = JoinPath(suite_.ProgramDirectory, entry.name);
        if (InUseByAReceive(work)) {
            // Another front end's receive, going on: its name note stays with it.
            const std::string stem = work.size() > 4 ? work.substr(0, work.size() - 4) : work;
            live.push_back(ToUpper(stem + ".nam"));
            continue;
        }
        const auto bytes = ReadFileBytes(work);
        if (!bytes) {
            // Left where it is, for whoever can read it.
            Tell("Cannot Read File " + work + " !\n\n" + bytes.Failure().Text() +
                 "\n\nIt May Hold Data Of A Receive That Was Cut Off When The Front End Ended.");
            continue;
        }
        if (OnlyLeader(*bytes, BackgroundEndMark, BackgroundDropList)) {
            RemoveFile(work);
            continue;
        }
        // The name typed in the dialog that was receiving into it, else the header's.
        const std::string stem = work.size() > 4 ? work.substr(0, work.size() - 4) : work;
        std::string base;
        if (const auto typed = ReadFileBytes(stem + ".nam"); typed && AcceptableReceivedName(TrimBlanks(*typed)))
            base = TrimBlanks(*typed);
        if (base.empty()) base = KeptBase(*bytes);
        const std::string where = KeepAsideFile(work, suite_.JobDirectory, suite_.ProgramDirectory, base);
        LogKeptAside(where);
        kept.push_back(where.empty() ? "The Data Received In " + work + " Could Not Be Kept."
                                     : "The Data Received Was Kept As " + where);
    }
    for (const std::string& note : notes)
        if (std::find(live.begin(), live.end(), ToUpper(note)) == live.end()) RemoveFile(note);
    if (kept.empty()) return;
    // The control may still be sending the rest of it: that is no program of its own.
    continues_ = true;
    std::string text = "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was Stored.\n";
    for (const std::string& line : kept) text += "\n" + line;
    Tell(text);
}

}  // namespace tarnivex
