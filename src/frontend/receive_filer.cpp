#include "frontend/receive_filer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/limits.h"
#include "common/files/text_tools.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/serial/received_data.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The name kept-aside data go under: the program's own when a header named one.
std::string KeptBase(const std::string& bytes) {
    const ReceivedProgram program = MakeReceivedProgram(bytes, false);
    return AcceptableReceivedName(program.Name.Value) ? program.Name.Value : std::string("Received");
}

// Beside the spool: a program was coming in when the receive closed, and what the control
// sends after it is its rest. Holds the name its first part was kept aside under, then the
// folder it went to.
constexpr const char* kCutNoteFile = "Receive.cut";

// What a kill left: the spools of the ports, the spans taken out of them, the dialog's work file.
bool IsWorkFileOfAReceive(const std::string& name) {
    const std::string upper = ToUpper(name);
    if (upper == ToUpper(kCommsTempFile)) return true;
    return upper.rfind("RECEIVE", 0) == 0 && upper.size() >= 11 && upper.compare(upper.size() - 4, 4, ".TMP") == 0;
}

// "<stem> n <kind>.tmp": a unit's own file, of that kind (spool.h).
bool IsUnitFileOf(const std::string& name, const char* kind) {
    const std::string suffix = " " + ToUpper(kind) + ".TMP";
    const std::string upper = ToUpper(name);
    return upper.size() > suffix.size() && upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The order the work files of a receive came in: a spool's units by their number, the spool's
// own bytes (what came after them) last.
std::pair<int, std::string> CameOrder(const std::string& name) {
    const std::string upper = ToUpper(name);
    const std::size_t space = upper.find(' ');
    std::size_t at = space;
    while (at != std::string::npos) {
        const std::size_t end = upper.find_first_not_of("0123456789", at + 1);
        if (end != std::string::npos && end > at + 1 && end - at - 1 < 9 && (upper[end] == ' ' || upper[end] == '.'))
            return {std::stoi(upper.substr(at + 1, end - at - 1)), upper.substr(0, at)};
        at = upper.find(' ', at + 1);
    }
    return {1 << 30, upper};
}

// A file written whole under the name as given: the caller has found its letter case.
Status WriteAsSpelled(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    if (file.OpenAsSpelled(path) && file.Write(bytes) && file.Commit()) return Status::Success();
    return file.Failure();
}

}  // namespace

std::string PortWaitingText() {
    return "The Background Receive Is Waiting For The Port: It Tries The Port Again Every " +
           std::to_string(kPortRetryMs / 1000) + " Seconds And Listens As Soon As It Opens.";
}

bool InUseByAReceive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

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

namespace {

// A rest is told by what ended it: its own end mark is no quiet line.
std::string RestWhy(const PortUnit& unit, std::int64_t size) {
    std::string ended;
    switch (unit.span.End) {
        case SpanEnd::Mark: ended = "Up To Its End Of Program"; break;
        case SpanEnd::Header:
        case SpanEnd::Program: ended = "Before The Next Program Began"; break;
        case SpanEnd::GoAhead: ended = "Before The Go-Ahead Of A Waiting Send"; break;
        case SpanEnd::Lost: ended = "Before The Line Was Lost (" + unit.cause + ")"; break;
        case SpanEnd::Closed: ended = "Before The Port Was Closed"; break;
        default: return ContinuationWhy(size, unit.framing.QuietMs());
    }
    return std::to_string(size) + " Characters Came After A Transfer Was Cut Off, " + ended +
           ", With No Program Header Before Them: They Continue That Transfer.";
}

}  // namespace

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
    if (span.Kind == SpanKind::Rest) return {IncompleteHeadline(port), RestWhy(unit, size)};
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

bool ReceiveFiler::Place::SamePort(int other) const {
    if (other < 1 || port < 1 || !suite) return false;
    if (other == port) return true;
    const std::string a = suite->Devices.PortDevice(other);
    return !a.empty() && a == suite->Devices.PortDevice(port);
}

ReceiveFiler::ReceiveFiler(PortThreading threading)
    : stepped_(threading == PortThreading::Stepped), names_(NamesFrom(cases_)) {}

ReceiveFiler::~ReceiveFiler() { Stop(); }

void ReceiveFiler::Stop() {
    {
        std::lock_guard lock(mutex_);
        // What still waits is on disk: the next start keeps it aside.
        stop_ = true;
        queue_.clear();
    }
    handedOver_.notify_all();
    if (filer_.joinable()) filer_.join();
}

void ReceiveFiler::SetWoken(std::function<void()> woken) {
    // The filer may be waking the window right now.
    std::lock_guard lock(mutex_);
    wake_ = std::move(woken);
}

void ReceiveFiler::SetPlace(Place place, bool reopened) {
    std::lock_guard lock(mutex_);
    current_ = std::move(place);
    if (reopened) ++placeCount_;
}

void ReceiveFiler::StartFiler() {
    // Started with the first thing handed over: a receive that never gets anything (a second
    // front end whose port is taken) runs no thread.
    if (stepped_ || filer_.joinable() || stop_) return;
    filer_ = std::thread([this] { FilerLoop(); });
}

void ReceiveFiler::Hand(Handed handed) {
    std::lock_guard lock(mutex_);
    StartFiler();
    queue_.push_back(std::move(handed));
    handedOver_.notify_all();
}

void ReceiveFiler::Take(PortUnit unit) { Hand({std::move(unit), {}}); }

void ReceiveFiler::LineFailed(int port, const std::string& cause, bool transfer) {
    Hand({std::nullopt, {port, cause, transfer}});
}

void ReceiveFiler::WaitForNews(int milliseconds) {
    if (stepped_) {
        Step();
        return;
    }
    if (milliseconds <= 0) return;
    std::unique_lock lock(mutex_);
    filed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !news_.Empty(); });
}

void ReceiveFiler::WaitUntilFiled() {
    if (stepped_) {
        Step();
        return;
    }
    std::unique_lock lock(mutex_);
    filed_.wait(lock, [this] { return queue_.empty() && !filing_; });
}

int ReceiveFiler::Step() {
    int filed = 0;
    std::unique_lock lock(mutex_);
    while (!queue_.empty() && !filing_) {
        FileNext(lock);
        ++filed;
    }
    return filed;
}

ReceiveFiler::News ReceiveFiler::TakeNews() {
    News news;
    std::lock_guard lock(mutex_);
    std::swap(news, news_);
    woken_ = false;
    return news;
}

void ReceiveFiler::FilerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOver_.wait(lock, [this] { return stop_ || (!queue_.empty() && !filing_); });
        if (stop_) return;
        FileNext(lock);
        if (!news_.Empty() && !woken_ && wake_) {
            woken_ = true;
            wake_();
        }
    }
}

void ReceiveFiler::Settle() {
    if (placeSeen_ != placeCount_) {
        placeSeen_ = placeCount_;
        cases_ = FolderCase();
        names_ = NewProgramNames(NamesFrom(cases_));
    }
    place_ = current_;
}

void ReceiveFiler::FileNext(std::unique_lock<std::mutex>& lock) {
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
        // Stepped, the engine has handed both over in the same turn.
        if (!stepped_) handedOver_.wait_for(lock, std::chrono::seconds(5), [&] { return stop_ || failure() != nullptr; });
        const Failure* f = failure();
        lostWithTheLine = f && !f->transfer;
    }
    Settle();
    lock.unlock();
    File(handed, lostWithTheLine);
    lock.lock();
    filing_ = false;
    if (queue_.empty() || !news_.Empty()) filed_.notify_all();
    handedOver_.notify_all();
}

void ReceiveFiler::AsFiler(const std::function<void()>& work) {
    {
        std::unique_lock lock(mutex_);
        filed_.wait(lock, [this] { return !filing_; });
        filing_ = true;
        Settle();
    }
    work();
    {
        std::lock_guard lock(mutex_);
        filing_ = false;
    }
    filed_.notify_all();
    handedOver_.notify_all();
}

std::string ReceiveFiler::WaitingText() const { return PortWaitingText(); }

void ReceiveFiler::Tell(const std::string& text) {
    // Shown once the window has its turn.
    std::lock_guard lock(mutex_);
    news_.messages.push_back(text);
}

void ReceiveFiler::File(const Handed& handed, bool lostWithTheLine) {
    if (!handed.unit) {
        LineLost(handed.failure);
        return;
    }
    const PortUnit& unit = *handed.unit;
    if (lostWithTheLine && !told_.exchange(true)) {
        // One message: what was kept, and that the receive waits for the port.
        const Suite& suite = *place_.suite;
        const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
        KeptAsideWhy why = WhyKeptAside(unit, place_.PortName(), size);
        const std::string device = suite.Devices.PortDevice(place_.port);
        why.Why += "\n\nPort " + place_.PortName() + " (" + device + ") Failed, " + WaitingText();
        std::string folder;
        const std::string base = KeptName(unit, folder);
        const std::string kept = KeepAsideFile(unit.file, folder, suite.ProgramDirectory, base);
        Tell(KeptAsideText(why.Headline, why.Why, kept));
        LogKeptAside(kept);
        return;
    }
    HandleUnit(unit);
}

void ReceiveFiler::LineLost(const Failure& f) {
    if (!place_.SamePort(f.port)) return;
    {
        std::lock_guard lock(mutex_);
        ++news_.portsLost;
    }
    // A transfer that had the port told it; a second drop is told again, once.
    if (!f.transfer && !told_.exchange(true)) {
        const std::string device = place_.suite->Devices.PortDevice(place_.port);
        Tell("Port " + place_.PortName() + " (" + device + ") Failed !\n\n" + f.cause + "\n\n" + WaitingText());
    }
}

void ReceiveFiler::HandleUnit(const PortUnit& unit) {
    if (unit.file.empty() || !FileExists(unit.file)) {
        // Nothing of it is on disk: the loss is told, never passed over.
        const std::string why = !unit.error.empty() ? unit.error
                                                    : "The File Of The " + std::to_string(unit.span.Size()) +
                                                          " Characters Received Is Missing (" + unit.file + ")";
        Tell("Cannot Write The Data Received On COM" + std::to_string(unit.port) + " !\n\n" + why +
             "\n\nNothing Of It Could Be Kept.");
        return;
    }
    if (place_.SamePort(unit.port) && noted_) {
        // After a start that found a transfer cut, the unit the port began for its rest (a
        // dialog may take others first); without one, the first unit: its rest, or nothing of it.
        if (noted_->unit == 0 || unit.span.Unit == noted_->unit) {
            if (unit.span.Kind == SpanKind::Rest) cut_[unit.port] = {unit.span.Unit, noted_->base, noted_->folder};
            noted_.reset();
        } else if (unit.span.Unit > noted_->unit) {
            noted_.reset();
        }
    }
    if (unit.span.Kind == SpanKind::Program && unit.error.empty()) StoreReceivedProgram(unit);
    else KeepUnit(unit);
}

std::string ReceiveFiler::LogLine(const std::string& name, const std::string& directory,
                                       const std::string& description) const {
    const Suite& suite = *place_.suite;
    return name + " in " + directory + (suite.MachineCount < 2 ? std::string() : " for " + description);
}

void ReceiveFiler::AddToLog(const std::string& line) {
    const std::string programDirectory = place_.suite->ProgramDirectory;
    const std::string path = programDirectory + kReceiveLogFile;
    {
        // "Clear Receive List" waits for the line being added, never the other way round.
        std::lock_guard logLock(logMutex_);
        std::string log;
        if (FileSize(path) > 3) {
            const auto old = ReadFileBytes(path);
            if (old) log = *old;
            if (!log.empty() && log.back() != '\n') log += "\r\n";
        }
        const bool anew = log.empty();
        log += line + "\r\n";
        if (Status s = ReplaceFile(path, log); !s) {
            Tell("Cannot Write The Receive Log !\n\n" + s.Text());
            return;
        }
        // The window gets the one line, never the whole log again: a long list must cost no more
        // per program than a short one. A log started anew is the whole panel.
        const std::string shown = TrimBlanks(line);
        std::lock_guard lock(mutex_);
        if (anew) {
            news_.panel = ReceivePanel{true, shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown}};
            news_.added.clear();
        } else if (!shown.empty()) {
            news_.added.push_back(shown);
        }
    }
}

// The panel lists what was kept aside beside the programs, so that it is found.
void ReceiveFiler::LogKeptAside(const std::string& kept) {
    const std::string& description = place_.suite->MachineDescription;
    if (!kept.empty()) AddToLog(LogLine(BaseName(kept), BaseName(ParentPath(kept)), description) + " (Kept Aside)");
}

std::string ReceiveFiler::KeptName(const PortUnit& unit, std::string& folder) {
    folder = place_.suite->JobDirectory;
    if (unit.span.Kind == SpanKind::Rest) {
        // The two parts of a transfer go under one name, side by side.
        const auto it = cut_.find(unit.port);
        const Cut* cut = it != cut_.end() && it->second.unit == unit.span.Unit ? &it->second : nullptr;
        if (cut && DirectoryExists(cut->folder)) folder = cut->folder;
        const std::string base = !unit.name.empty() ? unit.name : cut ? cut->base : std::string();
        if (!base.empty()) return base + " Rest";
        return KeptBase(ReadFileBytes(unit.file).value_or(""));
    }
    const std::string base = !unit.name.empty() ? unit.name : KeptBase(ReadFileBytes(unit.file).value_or(""));
    // A program that did not end: what the control sends after it is its rest.
    if (unit.span.Kind == SpanKind::Incomplete) cut_[unit.port] = {unit.span.Unit, base, folder};
    return base;
}

void ReceiveFiler::KeepUnit(const PortUnit& unit) {
    const Suite& suite = *place_.suite;
    const std::string port = "COM" + std::to_string(unit.port);
    const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
    const KeptAsideWhy why = WhyKeptAside(unit, port, size, !place_.SamePort(unit.port));
    std::string folder;
    const std::string base = KeptName(unit, folder);
    const std::string kept = KeepAsideFile(unit.file, folder, suite.ProgramDirectory, base);
    Tell(KeptAsideText(why.Headline, why.Why, kept));
    LogKeptAside(kept);
}

std::string ReceiveFiler::KeepWholeForTheNextStart(const std::string& file) {
    if (IsUnitFileOf(BaseName(file), kWholeUnit) && FileExists(file)) return file;
    const std::string programDirectory = place_.suite->ProgramDirectory;
    const auto kept = [&](int n) { return programDirectory + "Receive " + std::to_string(n) + " " + kWholeUnit + ".tmp"; };
    const std::optional<int> free = FirstFreeNumber(1, 99999, [&](int n) { return PathExists(kept(n)); });
    if (!free) return {};
    return RenameFile(file, kept(*free)) ? kept(*free) : std::string();
}

std::string ReceiveFiler::StoreReceivedProgram(const PortUnit& unit) {
    const Suite& suite = *place_.suite;
    const auto read = ReadFileBytes(unit.file);
    if (!read) {
        Tell("Cannot Read File " + unit.file + " !\n\n" + read.Failure().Text() + "\n\nThe Program Received Is Not Stored.");
        return {};
    }
    const std::string& dropped = unit.framing.Dropped;
    const std::size_t kept = static_cast<std::size_t>(
        std::count_if(read->begin(), read->end(), [&dropped](char c) { return dropped.find(c) == std::string::npos; }));
    if (kept < 2) {
        RemoveFile(unit.file);
        return {};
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
        // A whole program that found no place keeps a program's name of its own in its folder;
        // failing that it stays as it came, header and all, and the next start stores it under
        // its own name.
        std::string keptAt;
        if (!path.empty() && DirectoryExists(path)) {
            const std::string kept = path + NewProgramName(path) + ".prg";
            if (WriteAsSpelled(kept, received.Text)) {
                RemoveFile(unit.file);
                keptAt = kept;
            }
        }
        bool later = false;
        if (keptAt.empty()) {
            keptAt = KeepWholeForTheNextStart(unit.file);
            later = !keptAt.empty();
        }
        Tell("Received Program Not Stored !\n\n" + why + "\n\n" +
             (keptAt.empty() ? std::string("The Received Data Could Not Be Kept.")
                             : "Received Data Kept As " + keptAt +
                                   (later ? std::string("\n\nIt Is Stored When The Front End Starts Again.") : std::string())));
    };
    if (path.empty()) {
        notStored("No Job Directory " + Quoted(directory) + " For " + machine);
        return {};
    }
    const std::string folder = path.substr(0, path.size() - 1);
    if (!DirectoryExists(folder) && !MakeDirectory(folder)) {
        notStored("Cannot Create Directory " + folder + " (" + std::strerror(errno) + ")");
        return {};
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
        return {};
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
    return name;
}


ReceivePanel ReceiveFiler::ReadPanel(const std::string& programDirectory) {
    std::lock_guard logLock(logMutex_);
    // The log as read holds every line told of so far.
    {
        std::lock_guard lock(mutex_);
        news_.panel.reset();
        news_.added.clear();
    }
    return tarnivex::FillReceiveList(programDirectory);
}

ReceivePanel ReceiveFiler::ClearLog(const std::string& programDirectory) {
    std::lock_guard logLock(logMutex_);
    {
        std::lock_guard lock(mutex_);
        news_.panel.reset();
        news_.added.clear();
    }
    return tarnivex::ClearReceiveList(programDirectory);
}

void ReceiveFiler::NoteCut(int port, std::uint64_t unit) {
    AsFiler([&] {
        const auto it = cut_.find(port);
        std::optional<Cut> cut;
        if (it != cut_.end() && it->second.unit == unit) cut = it->second;
        else if (noted_) cut = noted_;  // noted before and nothing of its rest came since
        if (!cut) return;
        if (const Status noted = ReplaceFile(place_.suite->ProgramDirectory + kCutNoteFile, cut->base + "\r\n" + cut->folder + "\r\n");
            !noted)
            Tell("Cannot Write The Receive's Note !\n\n" + noted.Text());
    });
}

bool ReceiveFiler::TakeCutNote() {
    bool noted = false;
    AsFiler([&] {
        // The port opens afresh: a transfer recorded before is continued only through the note.
        cut_.erase(place_.port);
        const std::string cutNote = place_.suite->ProgramDirectory + kCutNoteFile;
        if (!FileExists(cutNote)) return;
        const std::vector<std::string> lines = SplitProgramLines(ReadFileBytes(cutNote).value_or(""));
        Cut cut;
        if (!lines.empty() && AcceptableReceivedName(TrimBlanks(lines[0]))) cut.base = TrimBlanks(lines[0]);
        if (lines.size() > 1) cut.folder = lines[1];
        noted_ = cut;
        noted = true;
        RemoveFile(cutNote);
    });
    return noted;
}

void ReceiveFiler::ContinuedAs(std::uint64_t unit) {
    AsFiler([&] {
        if (noted_) noted_->unit = unit;
    });
}

bool ReceiveFiler::KeepWhatAKilledReceiveLeft(const std::string& endMark, const std::string& dropList) {
    bool some = false;
    AsFiler([&] { some = KeepWhatAKilledReceiveLeftNow(endMark, dropList); });
    return some;
}

bool ReceiveFiler::KeepWhatAKilledReceiveLeftNow(const std::string& endMark, const std::string& dropList) {
    const Suite& suite = *place_.suite;
    std::vector<std::string> kept;
    std::vector<std::string> stored;
    std::vector<std::string> notes;
    std::vector<std::string> live;  // the name notes of receives going on in another front end
    std::vector<std::string> works;
    for (const DirEntry& entry : ListDirectory(suite.ProgramDirectory)) {
        if (entry.isDirectory) continue;
        const std::string upper = ToUpper(entry.name);
        if (upper.rfind("RECEIVE", 0) == 0 && upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".NAM") == 0) {
            notes.push_back(JoinPath(suite.ProgramDirectory, entry.name));
            continue;
        }
        if (IsWorkFileOfAReceive(entry.name)) works.push_back(entry.name);
    }
    // In the order they came: a later program of the same name replaces the earlier one.
    std::stable_sort(works.begin(), works.end(),
                     [](const std::string& a, const std::string& b) { return CameOrder(a) < CameOrder(b); });
    bool cut = false;
    for (const std::string& name : works) {
        const std::string work = JoinPath(suite.ProgramDirectory, name);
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
        if (OnlyLeader(*bytes, endMark, dropList)) {
            RemoveFile(work);
            continue;
        }
        if (IsUnitFileOf(name, kWholeUnit)) {
            // A whole program that waited to be filed: stored as any other.
            PortUnit unit;
            unit.span.Kind = SpanKind::Program;
            unit.span.End = endMark.empty() ? SpanEnd::TimeOut : SpanEnd::Mark;
            unit.file = work;
            unit.port = place_.port;
            unit.framing.EndMark = endMark;
            unit.framing.Dropped = dropList;
            const std::string as = StoreReceivedProgram(unit);
            if (!as.empty()) stored.push_back(as);
            continue;
        }
        // The name typed in the dialog that was receiving into it, else the header's.
        const std::string stem = work.size() > 4 ? work.substr(0, work.size() - 4) : work;
        std::string base;
        if (const auto typed = ReadFileBytes(stem + ".nam"); typed && AcceptableReceivedName(TrimBlanks(*typed)))
            base = TrimBlanks(*typed);
        if (base.empty()) base = KeptBase(*bytes);
        const std::string where = KeepAsideFile(work, suite.JobDirectory, suite.ProgramDirectory, base);
        LogKeptAside(where);
        kept.push_back(where.empty() ? "The Data Received In " + work + " Could Not Be Kept."
                                     : "The Data Received Was Kept As " + where);
        cut = true;
        // The background's own transfer, cut: what the control goes on sending is its rest,
        // under its name, beside it.
        const std::string upper = ToUpper(name);
        if ((upper == "RECEIVE.TMP" || upper == "RECEIVE COM" + std::to_string(place_.port) + ".TMP") && !where.empty())
            noted_ = Cut{0, base, suite.JobDirectory};
    }
    for (const std::string& note : notes)
        if (std::find(live.begin(), live.end(), ToUpper(note)) == live.end()) RemoveFile(note);
    if (!stored.empty()) {
        // One short message, however many there were.
        const std::size_t named = std::min<std::size_t>(stored.size(), 3);
        std::string list;
        for (std::size_t i = 0; i < named; ++i) list += (i == 0 ? "" : ", ") + Quoted(stored[i]);
        if (stored.size() > named) list += " And " + std::to_string(stored.size() - named) + " More";
        Tell("Received Programs Stored !\n\n" + std::to_string(stored.size()) +
             (stored.size() == 1 ? " Program" : " Programs") +
             " Received Whole Before The Front End Ended " + (stored.size() == 1 ? "Was" : "Were") +
             " Stored At This Start: " + list + ".");
    }
    if (kept.empty()) return false;
    std::string text = "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was Stored.\n";
    const std::size_t shown = kept.size() > 4 ? 3 : kept.size();
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + kept[i];
    if (shown < kept.size()) text += "\nAnd " + std::to_string(kept.size() - shown) + " More, Kept Aside In " + suite.JobDirectory;
    Tell(text);
    // The control may still be sending the rest of it: that is no program of its own.
    return cut;
}

}  // namespace tarnivex
