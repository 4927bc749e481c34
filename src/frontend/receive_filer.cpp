#include "frontend/receive_filer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/limits.h"
#include "common/files/text_tools.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The name kept-aside data go under: the program's own when a header named one, read as the
// port reads headers (a mode-3 machine's codes too).
std::string KeptBase(const std::string& bytes, const FramerSettings& framing) {
    const ReceivedProgram program = MakeReceivedProgram(bytes, false, framing.Dropped, framing.ModeThreeHeader);
    return AcceptableReceivedName(program.Name.Value) ? program.Name.Value : std::string("Received");
}

// Beside the spool: a program was coming in when the receive closed, and what the control
// sends after it is its rest. Holds the name its first part was kept aside under, then the
// folder it went to.
constexpr const char* kCutNoteFile = "Receive.cut";

// How often the filer looks again at a folder another program holds (milliseconds).
constexpr int kFolderLookMs = 100;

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

// The names of a folder, in capitals.
using FolderNames = std::set<std::string>;

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

namespace {

// The rest ended at its transfer's own end mark (leader after it at most): the transfer is over.
bool EndsAtItsMark(const std::string& bytes, const std::string& endMark, const std::string& dropped) {
    if (endMark.empty()) return false;
    std::size_t end = bytes.size();
    while (end > 0) {
        const char c = bytes[end - 1];
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || dropped.find(c) != std::string::npos) --end;
        else break;
    }
    return end >= endMark.size() && bytes.compare(end - endMark.size(), endMark.size(), endMark) == 0;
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

void FolderCase::Touched(const std::string& folder) {
    const auto it = folders_.find(folder);
    if (it == folders_.end()) return;
    Known& known = it->second;
    struct stat now {};
    if (::stat(folder.c_str(), &now) == 0 && now.st_dev == known.device && now.st_ino == known.inode)
        known.changed = now.st_mtim;
    else
        folders_.erase(it);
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

std::vector<std::string> SettleWhatAStartFinds(const std::vector<std::string>& folders,
                                               const std::string& programDirectory) {
    std::vector<std::string> told;
    std::vector<std::string> stored;  // "NAME" In FOLDER
    std::vector<std::string> keptAside;
    std::set<std::string> seen;  // a step of two folders is found in each
    const auto receives = [&](const NoteSettlement& note) {
        // A receive's step changes a receive's own file in the program folder.
        return std::any_of(note.Files.begin(), note.Files.end(), [&](const StepFile& f) {
            const std::string name = BaseName(f.Target);
            return SameFolder(ParentPath(f.Target), programDirectory) &&
                   (IsWorkFileOfAReceive(name) || EqualsIgnoreCase(name, kReceiveLogNoteFile) ||
                    EqualsIgnoreCase(name, BaseName(DialogTargetPath(JoinPath(programDirectory, kCommsTempFile)))));
        });
    };
    for (const std::string& folder : folders) {
        if (folder.empty() || !DirectoryExists(folder)) continue;
        for (const NoteSettlement& note : SettleFolder(folder).Notes) {
            if (note.What != NoteSettlement::Outcome::Completed || !seen.insert(note.Step + "\n" + note.Note).second) continue;
            if (!receives(note)) {
                told.push_back(SettlementText(note));
                continue;
            }
            // Told by what became of the programs, never by the receive's own files.
            for (const StepFile& f : note.Files) {
                if (f.What != StepFile::Change::Replace) continue;
                const std::string name = BaseName(f.Target);
                const std::string upper = ToUpper(name);
                if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".PRG") == 0 && !IsWorkFileOfAReceive(name))
                    stored.push_back(Quoted(name.substr(0, name.size() - 4)) + " In " + BaseName(ParentPath(f.Target)));
                else if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ToUpper(kKeptAsideExtension)) == 0)
                    keptAside.push_back(f.Target);
            }
        }
    }
    if (!stored.empty()) {
        const std::size_t named = std::min<std::size_t>(stored.size(), 3);
        std::string list;
        for (std::size_t i = 0; i < named; ++i) list += (i == 0 ? "" : ", ") + stored[i];
        if (stored.size() > named) list += " And " + std::to_string(stored.size() - named) + " More";
        told.push_back("Received Programs Stored !\n\n" + std::string(stored.size() == 1 ? "A Program" : "Programs") +
                       " Received Whole, Whose Store Was Cut Off When The Front End Ended, " +
                       (stored.size() == 1 ? "Was" : "Were") + " Stored At This Start: " + list + ".");
    }
    if (!keptAside.empty()) {
        std::string text = "Incomplete Data Received !\n\nWhat Was Being Kept Aside When The Front End Ended Was Kept At This Start:";
        for (const std::string& kept : keptAside) text += "\n" + kept;
        told.push_back(text);
    }
    return told;
}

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
        // What still waits is on disk: the next start files it.
        stop_ = true;
        queue_.clear();
    }
    handedOver_.notify_all();
    if (!filer_.joinable()) return;
    // Every wait of the filer's thread ends with stop_: what is left is the unit being filed,
    // whose steps are the disk's. A thread that never ends would go on over what is freed: the
    // program ends, told why, and its next start completes the step, as after any death.
    {
        std::unique_lock lock(mutex_);
        if (!filed_.wait_for(lock, std::chrono::milliseconds(kFiledWaitMs), [this] { return !filing_; })) {
            std::fprintf(stderr, "Tarnivex: the background receive's filer did not end: still filing %s\n",
                         filingNow_.c_str());
            std::abort();
        }
    }
    filer_.join();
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

bool ReceiveFiler::WaitUntilFiled(int milliseconds) {
    if (stepped_) {
        Step();
        std::lock_guard lock(mutex_);
        return queue_.empty();
    }
    std::unique_lock lock(mutex_);
    // A unit that waits for a folder is looked at once more (at once), so that what is said is
    // as things are now.
    const std::uint64_t from = looks_;
    lookNow_ = true;
    handedOver_.notify_all();
    const auto done = [&] { return (queue_.empty() && !filing_) || (!waitingFor_.empty() && !filing_ && looks_ > from); };
    filed_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), done);
    return queue_.empty() && !filing_;
}

std::string ReceiveFiler::WaitingFor() const {
    std::lock_guard lock(mutex_);
    if (!waitingFor_.empty()) return waitingFor_;
    if (filing_) return "Filing " + filingNow_;
    if (!queue_.empty()) return std::to_string(queue_.size()) + " Received Units Waiting To Be Filed";
    return {};
}

int ReceiveFiler::Step() {
    int filed = 0;
    std::unique_lock lock(mutex_);
    while (!queue_.empty() && !filing_) {
        if (!FileNext(lock)) break;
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
        const bool filed = FileNext(lock);
        if (!news_.Empty() && !woken_ && wake_) {
            woken_ = true;
            wake_();
        }
        // A folder another program holds: looked at again in a while, or at once when stopped.
        if (!filed) {
            lookNow_ = false;
            handedOver_.wait_for(lock, std::chrono::milliseconds(kFolderLookMs), [this] { return stop_ || lookNow_; });
        }
    }
}

void ReceiveFiler::Settle() {
    if (placeSeen_ != placeCount_) {
        placeSeen_ = placeCount_;
        cases_ = FolderCase();
        names_ = NewProgramNames(NamesFrom(cases_));
        leftAs_.clear();
    }
    place_ = current_;
}

namespace {

// A whole program that may be stored in one step with the whole programs handed over with it.
bool Groupable(const std::optional<PortUnit>& unit) {
    return unit && unit->span.Kind == SpanKind::Program && unit->error.empty() && unit->span.End != SpanEnd::Lost;
}

// The most programs one step stores: a burst larger than this is a few steps.
constexpr std::size_t kMostInOneStep = 500;

}  // namespace

bool ReceiveFiler::FileNext(std::unique_lock<std::mutex>& lock) {
    Handed handed = std::move(queue_.front());
    queue_.pop_front();
    filing_ = true;
    ++looks_;
    filingNow_ = handed.unit ? handed.unit->file : "the loss of COM" + std::to_string(handed.failure.port);
    if (Groupable(handed.unit) && !queue_.empty() && Groupable(queue_.front().unit)) {
        // Every whole program handed over by now goes in one step with it.
        std::vector<PortUnit> group{*handed.unit};
        for (std::size_t i = 0; i < queue_.size() && group.size() < kMostInOneStep && Groupable(queue_[i].unit); ++i)
            group.push_back(*queue_[i].unit);
        Settle();
        lock.unlock();
        waits_.clear();
        for (const PortUnit& unit : group) PassNoted(unit);
        const std::size_t stored = StoreTogether(group);
        for (std::size_t i = 0; i < stored; ++i) EndCut(group[i].port);
        lock.lock();
        if (stored > 0) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(stored - 1));
            filing_ = false;
            filingNow_.clear();
            waitingFor_.clear();
            filed_.notify_all();
            handedOver_.notify_all();
            return true;
        }
        if (!waits_.empty()) {
            // Nothing of it was done: it is the next to file, as it was.
            filing_ = false;
            filingNow_.clear();
            waitingFor_ = waits_;
            queue_.push_front(std::move(handed));
            filed_.notify_all();
            handedOver_.notify_all();
            return false;
        }
        // Filed alone below.
    }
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
    waits_.clear();
    const bool filed = File(handed, lostWithTheLine);
    lock.lock();
    filing_ = false;
    filingNow_.clear();
    if (filed) {
        waitingFor_.clear();
    } else {
        // Nothing of it was done: it is the next to file, as it was.
        waitingFor_ = waits_;
        queue_.push_front(std::move(handed));
    }
    filed_.notify_all();
    handedOver_.notify_all();
    return filed;
}

void ReceiveFiler::AsFiler(const std::function<void()>& work) {
    {
        std::unique_lock lock(mutex_);
        filed_.wait(lock, [this] { return !filing_; });
        filing_ = true;
        filingNow_ = "what the front end left";
        Settle();
    }
    work();
    {
        std::lock_guard lock(mutex_);
        filing_ = false;
        filingNow_.clear();
    }
    filed_.notify_all();
    handedOver_.notify_all();
}

std::string ReceiveFiler::WaitingText() const { return PortWaitingText(); }

void ReceiveFiler::Tell(const std::string& text) {
    // Shown once the window has its turn.
    std::lock_guard lock(mutex_);
    news_.messages.push_back(text);
    WakeForNews();
}

void ReceiveFiler::WakeForNews() {
    // From the filer's thread, as soon as there is news: a step of many programs shows each
    // line as it is logged, not once the step's aftermath is done.
    if (stepped_ || woken_ || !wake_ || std::this_thread::get_id() != filer_.get_id()) return;
    woken_ = true;
    wake_();
}

bool ReceiveFiler::File(const Handed& handed, bool lostWithTheLine) {
    if (!handed.unit) {
        LineLost(handed.failure);
        return true;
    }
    const PortUnit& unit = *handed.unit;
    if (lostWithTheLine && !told_) {
        // One message: what was kept, and that the receive waits for the port.
        const Suite& suite = *place_.suite;
        const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
        KeptAsideWhy why = WhyKeptAside(unit, place_.PortName(), size);
        const std::string device = suite.Devices.PortDevice(place_.port);
        why.Why += "\n\nPort " + place_.PortName() + " (" + device + ") Failed, " + WaitingText();
        if (!KeepAside(unit, why)) return false;
        told_ = true;
        return true;
    }
    return HandleUnit(unit);
}

void ReceiveFiler::LineLost(const Failure& f) {
    if (!place_.SamePort(f.port)) return;
    {
        std::lock_guard lock(mutex_);
        ++news_.portsLost;
        WakeForNews();
    }
    // A transfer that had the port told it; a second drop is told again, once.
    if (!f.transfer && !told_.exchange(true)) {
        const std::string device = place_.suite->Devices.PortDevice(place_.port);
        Tell("Port " + place_.PortName() + " (" + device + ") Failed !\n\n" + f.cause + "\n\n" + WaitingText());
    }
}

bool ReceiveFiler::HandleUnit(const PortUnit& unit) {
    if (unit.file.empty() || !FileExists(unit.file)) {
        // Nothing of it is on disk: the loss is told, never passed over.
        const std::string why = !unit.error.empty() ? unit.error
                                                    : "The File Of The " + std::to_string(unit.span.Size()) +
                                                          " Characters Received Is Missing (" + unit.file + ")";
        Tell("Cannot Write The Data Received On COM" + std::to_string(unit.port) + " !\n\n" + why +
             "\n\nNothing Of It Could Be Kept.");
        if (unit.span.Kind != SpanKind::Rest) EndCut(unit.port);
        return true;
    }
    PassNoted(unit);
    if (unit.span.Kind == SpanKind::Program && unit.error.empty()) {
        const std::string stored = StoreReceivedProgram(unit);
        if (stored.empty() && !waits_.empty()) return false;
        EndCut(unit.port);
        return true;
    }
    return KeepUnit(unit);
}

void ReceiveFiler::PassNoted(const PortUnit& unit) {
    if (!place_.SamePort(unit.port) || !noted_) return;
    // After a start that found a transfer cut, the unit the port began for its rest (a dialog
    // may take others first); without one, the first unit: its rest, or nothing of it.
    if (noted_->unit == 0 || unit.span.Unit == noted_->unit) {
        if (unit.span.Kind == SpanKind::Rest) cut_[unit.port] = {unit.span.Unit, noted_->base, noted_->folder};
        noted_.reset();
    } else if (unit.span.Unit > noted_->unit) {
        noted_.reset();
    }
}

std::string ReceiveFiler::LogLine(const std::string& name, const std::string& directory,
                                  const std::string& description) const {
    const Suite& suite = *place_.suite;
    return name + " in " + directory + (suite.MachineCount < 2 ? std::string() : " for " + description);
}

// The panel lists what was kept aside beside the programs, so that it is found.
std::string ReceiveFiler::KeptLogLine(const std::string& kept) const {
    return LogLine(BaseName(kept), BaseName(ParentPath(kept)), place_.suite->MachineDescription) + " (Kept Aside)";
}

void ReceiveFiler::LogShown(const std::string& line, bool anew) {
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
    WakeForNews();
}

void ReceiveFiler::AddNotedLogLine() {
    // "Clear Receive List" waits for the line being added, never the other way round.
    std::lock_guard logLock(logMutex_);
    const std::string note = place_.suite->ProgramDirectory + kReceiveLogNoteFile;
    const auto bytes = ReadFileBytes(note);
    if (!bytes) return;
    if (const auto line = DecodeReceiveLogLine(*bytes)) {
        bool anew = false;
        if (const Status added = AddReceiveLogLine(place_.suite->ProgramDirectory, *line, &anew); !added) {
            // Left noted: the next step, or the next start, writes it.
            Tell("Cannot Write The Receive Log !\n\n" + added.Text());
            return;
        }
        // A step of several programs added a line for each.
        bool first = true;
        for (const std::string& text : SplitProgramLines(line->Bytes)) {
            if (TrimBlanks(text).empty()) continue;
            LogShown(text, anew && first);
            first = false;
        }
    }
    RemoveFile(note);
}

bool ReceiveFiler::LockFolders(FolderLock& lock, const std::vector<std::string>& folders, const std::string& what,
                               const std::string& settle) {
    return LockFolders(lock, folders, what, settle.empty() ? std::vector<std::string>{} : std::vector<std::string>{settle});
}

bool ReceiveFiler::LockFolders(FolderLock& lock, const std::vector<std::string>& folders, const std::string& what,
                               const std::vector<std::string>& settle) {
    // The front end's own windows take these locks too, on their thread, and the filer waits
    // for them as for any other program (FolderLock tells the threads apart). Stepped, the filer
    // may be turned on a window's thread inside that window's step: it waits for that step too.
    for (const std::string& folder : folders) {
        if (HoldsFolderLock(folder)) {
            waits_ = "Waiting For The Front End's Own Step To Finish In " + folder;
            return false;
        }
    }
    // Looked at before the lock is taken, whose own file changes the folder's time: changed
    // since the filer's last step there, the folder is settled under the lock.
    std::vector<bool> changed;
    for (const std::string& folder : settle) {
        struct stat before {};
        bool differs = true;
        if (::stat(folder.c_str(), &before) == 0) {
            const auto it = leftAs_.find(folder);
            differs = it == leftAs_.end() || it->second.tv_sec != before.st_mtim.tv_sec ||
                      it->second.tv_nsec != before.st_mtim.tv_nsec;
        }
        changed.push_back(differs);
    }
    // Named as the background receive, so that a window of this front end waiting for it says so.
    switch (lock.TryTake(folders, ProcessName(CurrentProcess()) + " Background Receive: " + what)) {
        case FolderLock::Outcome::Taken: break;
        case FolderLock::Outcome::HeldByAnother: waits_ = FolderWaitText(lock.Holder(), lock.HeldFolder()); return false;
        default:
            // A lock that cannot be made (a folder that refuses it): the step goes on without it,
            // as in a folder nobody else can write.
            break;
    }
    for (std::size_t i = 0; i < settle.size(); ++i) {
        if (!changed[i]) {
            // Only the lock's file changed it: the names known of it stand.
            cases_.Touched(settle[i] + "/");
            continue;
        }
        const FolderSettlement found = SettleFolder(settle[i]);
        for (const NoteSettlement& note : found.Notes) {
            if (note || toldNotes_.count(note.Note)) continue;
            toldNotes_.insert(note.Note);
            Tell(SettlementText(note));
        }
    }
    return true;
}

void ReceiveFiler::AfterStep(FolderLock& lock, const std::string& folder, const std::string& wrote) {
    lock.Release();
    if (!wrote.empty()) cases_.Wrote(folder + "/", wrote);
    else cases_.Touched(folder + "/");
    struct stat now {};
    if (::stat(folder.c_str(), &now) == 0) leftAs_[folder] = now.st_mtim;
}

void ReceiveFiler::WriteNotedLogLine() {
    // After the job folder is let go and seen as the step left it: whoever waits for the line
    // finds the folder as it is.
    FolderLock lock;
    if (LockFolders(lock, {place_.suite->ProgramDirectory}, "Add To The Receive Log")) AddNotedLogLine();
    // Held by another program: the next step, or the next start, writes it.
    waits_.clear();
}

Status ReceiveFiler::StoreStep(const std::string& path, const std::string& text, const std::string& unitFile,
                               const std::string& logLine, const std::string& what) {
    const std::string programDirectory = place_.suite->ProgramDirectory;
    // A line an earlier step noted and could not write yet goes first: the note is this step's.
    if (!logLine.empty()) AddNotedLogLine();
    FileStep step(what);
    step.ReplaceAsSpelled(path, text);
    if (!logLine.empty())
        step.ReplaceAsSpelled(programDirectory + kReceiveLogNoteFile,
                              EncodeReceiveLogLine(PlanReceiveLogLine(programDirectory, logLine)));
    // Last: a death between leaves the program twice at most, never nowhere.
    if (!unitFile.empty()) step.Delete(unitFile);
    const StepOutcome made = step.Commit();
    // Failed: every file as it was, the unit still there to be kept.
    if (!made) return made.Failure;
    return Status::Success();
}

ReceiveFiler::StepEnd ReceiveFiler::KeepAsideStep(const std::string& file, const KeptPlace& place, std::string& kept,
                                                  std::string& stem) {
    const std::string programDirectory = place_.suite->ProgramDirectory;
    std::vector<std::string> folders;
    for (const std::string& folder : {place.folder, programDirectory})
        if (!folder.empty() && DirectoryExists(folder)) folders.push_back(folder);
    for (std::string folder : folders) {
        if (folder.back() != '/') folder += '/';
        const std::string plain = folder.substr(0, folder.size() - 1);
        FolderLock lock;
        if (!LockFolders(lock, {plain, programDirectory}, "Keep Aside " + BaseName(file), plain)) return StepEnd::Waits;
        FolderNames names;
        for (const std::string& name : cases_.Names(folder)) names.insert(ToUpper(name));
        stem = place.restOf.empty() ? KeptStem(names, IsPlainName(place.base) ? place.base : std::string("Received"))
                                    : RestName(names, place.restOf);
        if (stem.empty()) {
            AfterStep(lock, plain, {});
            continue;
        }
        const std::string target = folder + stem + kKeptAsideExtension;
        AddNotedLogLine();
        FileStep step("Keep Aside " + stem + kKeptAsideExtension);
        step.ReplaceFromAsSpelled(target, file);
        step.ReplaceAsSpelled(programDirectory + kReceiveLogNoteFile,
                              EncodeReceiveLogLine(PlanReceiveLogLine(programDirectory, KeptLogLine(target))));
        step.Delete(file);
        const StepOutcome made = step.Commit();
        AfterStep(lock, plain, made ? stem + kKeptAsideExtension : std::string());
        if (!made) continue;
        WriteNotedLogLine();
        kept = target;
        return StepEnd::Done;
    }
    kept.clear();
    return StepEnd::Failed;
}

ReceiveFiler::KeptPlace ReceiveFiler::KeptPlaceOf(const PortUnit& unit) {
    KeptPlace kept;
    kept.folder = place_.suite->JobDirectory;
    if (unit.span.Kind == SpanKind::Rest) {
        // The two parts of a transfer go under one stem, side by side.
        const auto it = cut_.find(unit.port);
        const Cut* cut = it != cut_.end() && it->second.unit == unit.span.Unit ? &it->second : nullptr;
        if (cut && DirectoryExists(cut->folder)) kept.folder = cut->folder;
        kept.restOf = !unit.name.empty() ? unit.name : cut ? cut->base : std::string();
        if (kept.restOf.empty()) kept.base = KeptBase(ReadFileBytes(unit.file).value_or(""), unit.framing);
        return kept;
    }
    if (!unit.name.empty()) {
        kept.base = unit.name;
        return kept;
    }
    // A program cut off goes where its header points, as it would have gone whole.
    const std::string bytes = ReadFileBytes(unit.file).value_or("");
    kept.base = KeptBase(bytes, unit.framing);
    kept.folder = HeaderFolder(MakeReceivedProgram(bytes, false, unit.framing.Dropped, unit.framing.ModeThreeHeader));
    return kept;
}

bool ReceiveFiler::KeepAside(const PortUnit& unit, KeptAsideWhy why) {
    const KeptPlace where = KeptPlaceOf(unit);
    std::string kept;
    std::string stem;
    if (KeepAsideStep(unit.file, where, kept, stem) == StepEnd::Waits) return false;
    Tell(KeptAsideText(why.Headline, why.Why, kept));
    if (unit.span.Kind == SpanKind::Incomplete && !kept.empty()) {
        // A program that did not end: what the control sends after it is its rest.
        const Cut cut{unit.span.Unit, stem, ParentPath(kept)};
        cut_[unit.port] = cut;
        if (place_.SamePort(unit.port)) NoteOpen(cut);
    } else if (unit.span.Kind == SpanKind::Rest) {
        // Its own end mark, or the next program, ended the transfer; a quiet or a lost line
        // leaves it open for more of it.
        const SpanEnd end = unit.span.End;
        if (end == SpanEnd::Mark || end == SpanEnd::Program || end == SpanEnd::Header || end == SpanEnd::GoAhead)
            EndCut(unit.port);
    } else {
        EndCut(unit.port);
    }
    return true;
}

bool ReceiveFiler::KeepUnit(const PortUnit& unit) {
    const std::string port = "COM" + std::to_string(unit.port);
    const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
    return KeepAside(unit, WhyKeptAside(unit, port, size, !place_.SamePort(unit.port)));
}

void ReceiveFiler::EndCut(int port) {
    cut_.erase(port);
    if (place_.SamePort(port)) NoteOpen(std::nullopt);
}

void ReceiveFiler::NoteOpen(const std::optional<Cut>& open) {
    if (!place_.suite) return;
    const auto same = [](const std::optional<Cut>& a, const std::optional<Cut>& b) {
        return a.has_value() == b.has_value() && (!a || (a->base == b->base && a->folder == b->folder));
    };
    if (notedOnDisk_ && same(*notedOnDisk_, open)) return;
    const std::string path = place_.suite->ProgramDirectory + kCutNoteFile;
    if (!open) {
        if (!FileExists(path) || RemoveFile(path)) notedOnDisk_ = open;
        return;
    }
    if (const Status noted = ReplaceFile(path, open->base + "\r\n" + open->folder + "\r\n"); !noted) {
        Tell("Cannot Write The Receive's Note !\n\n" + noted.Text());
        notedOnDisk_.reset();
        return;
    }
    notedOnDisk_ = open;
}

std::optional<ReceiveFiler::Cut> ReceiveFiler::ReadOpenNote() const {
    const std::string path = place_.suite->ProgramDirectory + kCutNoteFile;
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    const std::vector<std::string> lines = SplitProgramLines(*bytes);
    Cut cut;
    if (!lines.empty() && AcceptableReceivedName(TrimBlanks(lines[0]))) cut.base = TrimBlanks(lines[0]);
    if (lines.size() > 1) cut.folder = lines[1];
    return cut;
}

std::string ReceiveFiler::KeepWholeForTheNextStart(const std::string& file) {
    if (IsUnitFileOf(BaseName(file), kWholeUnit) && FileExists(file)) return file;
    const std::string programDirectory = place_.suite->ProgramDirectory;
    const auto kept = [&](int n) { return programDirectory + "Receive " + std::to_string(n) + " " + kWholeUnit + ".tmp"; };
    const std::optional<int> free = FirstFreeNumber(1, 99999, [&](int n) { return PathExists(kept(n)); });
    if (!free) return {};
    return RenameFile(file, kept(*free)) ? kept(*free) : std::string();
}

ReceiveFiler::Destination ReceiveFiler::DestinationOf(const ReceivedProgram& received) const {
    const Suite& suite = *place_.suite;
    Destination to;
    // A value that is no plain name counts as absent, and is told.
    auto take = [&to](const TransferValue& v, const char* what) {
        if (v.Value.empty() || AcceptableReceivedName(v.Value)) return v.Value;
        to.refused.push_back(std::string(what) + " " + Quoted(v.Value));
        return std::string();
    };
    to.machine = take(received.Machine, "Machine");
    to.directory = take(received.Directory, "Directory");
    to.name = take(received.Name, "Program Name");
    if (to.machine.empty()) to.machine = suite.MachineStem;
    bool found = false;
    for (std::int16_t i = 1; i <= suite.MachineCount && i < static_cast<std::int16_t>(suite.MachineTable.size()); ++i) {
        const MachineEntry& entry = suite.MachineTable[static_cast<std::size_t>(i)];
        if (ToUpper(entry.FileStem) == ToUpper(to.machine)) {
            to.machine = entry.FileStem;
            to.description = entry.Description;
            found = true;
            break;
        }
    }
    if (!found) {
        to.machine = suite.MachineStem;
        to.description = suite.MachineDescription;
    }
    if (to.directory.empty()) to.directory = suite.JobDirectoryName;
    to.path = ProgramDirectoryPath(suite, to.machine, to.directory);
    return to;
}

std::string ReceiveFiler::HeaderFolder(const ReceivedProgram& received) const {
    const Destination to = DestinationOf(received);
    // Made where it is not there yet, as for a whole program of that header.
    if (to.path.empty()) return place_.suite->JobDirectory;
    const std::string folder = to.path.substr(0, to.path.size() - 1);
    if (!DirectoryExists(folder) && !MakeDirectory(folder)) return place_.suite->JobDirectory;
    const std::string spelled = ResolveExisting(folder);
    return (spelled.empty() ? folder : spelled) + "/";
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
    const ReceivedProgram received = MakeReceivedProgram(*read, unit.span.End == SpanEnd::Mark, dropped, unit.framing.ModeThreeHeader);
    const Destination to = DestinationOf(received);
    const std::string& machine = to.machine;
    const std::string& directory = to.directory;
    const std::string& description = to.description;
    const std::vector<std::string>& refused = to.refused;
    std::string name = to.name;
    const std::string& path = to.path;
    const std::string what = "Store Received Program " + (name.empty() ? std::string("Without A Name") : name);
    auto notStored = [&](const std::string& why) {
        // A whole program that found no place keeps a program's name of its own in its folder;
        // failing that it stays as it came, header and all, and the next start stores it under
        // its own name.
        std::string keptAt;
        if (!path.empty() && DirectoryExists(path)) {
            const std::string kept = path + NewProgramName(path) + ".prg";
            if (StoreStep(kept, received.Text, unit.file, {}, what)) keptAt = kept;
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
    FolderLock lock;
    if (path.empty()) {
        if (!LockFolders(lock, {suite.ProgramDirectory}, what)) return {};
        notStored("No Job Directory " + Quoted(directory) + " For " + machine);
        return {};
    }
    const std::string folder = path.substr(0, path.size() - 1);
    if (!DirectoryExists(folder) && !MakeDirectory(folder)) {
        if (!LockFolders(lock, {suite.ProgramDirectory}, what)) return {};
        notStored("Cannot Create Directory " + folder + " (" + std::strerror(errno) + ")");
        return {};
    }
    // The folder as the disk spells it (the header's may differ in letter case); its files are
    // looked up without listing it for each program.
    const std::string spelledFolder = ResolveExisting(folder);
    const std::string plain = spelledFolder.empty() ? folder : spelledFolder;
    const std::string where = plain + "/";
    // The program in place and its unit dropped in one step, under the locks of both folders:
    // a step of another program on the folder (a Move of the part, a post's pair) is never
    // crossed, and a death between is completed at the next start, never stored again.
    if (!LockFolders(lock, {plain, suite.ProgramDirectory}, what, plain)) return {};
    // A program the header names replaces one of that name, as a send would; the user is told.
    const std::string existing = name.empty() ? std::string() : cases_.Find(where, name + ".prg");
    const bool replaces = !existing.empty();
    if (name.empty()) name = names_.Next(where);
    const std::string fileName = replaces ? existing : name + ".prg";

    // The old program stays whole until the new one is complete.
    if (const Status written = StoreStep(where + fileName, received.Text, unit.file, LogLine(name, directory, description), what);
        !written) {
        notStored(written.Text());
        AfterStep(lock, plain, {});
        return {};
    }
    AfterStep(lock, plain, fileName);
    WriteNotedLogLine();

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


std::size_t ReceiveFiler::StoreTogether(const std::vector<PortUnit>& units, std::vector<std::string>* storedAs) {
    const Suite& suite = *place_.suite;
    // What each program is and where it goes; the group ends before one that cannot join it
    // (unreadable, no folder, a name the group stores already), which is filed alone.
    struct One {
        const PortUnit* unit;
        ReceivedProgram received;
        Destination to;
        std::string folder;  // as the disk spells it, no "/" at the end
    };
    std::vector<One> group;
    std::vector<std::string> folders;
    for (const PortUnit& unit : units) {
        if (unit.file.empty() || !unit.error.empty()) break;
        const auto read = ReadFileBytes(unit.file);
        if (!read) break;
        const std::string& dropped = unit.framing.Dropped;
        if (std::count_if(read->begin(), read->end(), [&dropped](char c) { return dropped.find(c) == std::string::npos; }) < 2)
            break;
        One one{&unit, MakeReceivedProgram(*read, unit.span.End == SpanEnd::Mark, dropped, unit.framing.ModeThreeHeader), {}, {}};
        one.to = DestinationOf(one.received);
        if (one.to.path.empty()) break;
        const std::string folder = one.to.path.substr(0, one.to.path.size() - 1);
        if (!DirectoryExists(folder) && !MakeDirectory(folder)) break;
        const std::string spelled = ResolveExisting(folder);
        one.folder = spelled.empty() ? folder : spelled;
        if (std::none_of(folders.begin(), folders.end(), [&](const std::string& f) { return f == one.folder; }))
            folders.push_back(one.folder);
        group.push_back(std::move(one));
    }
    if (group.size() < 2) return 0;
    const std::string what = "Store " + std::to_string(group.size()) + " Received Programs";
    std::vector<std::string> locked = folders;
    locked.push_back(suite.ProgramDirectory);
    FolderLock lock;
    if (!LockFolders(lock, locked, what, folders)) return 0;

    // Their names under the lock, as the folders are now; a name the group holds already ends it.
    struct Named {
        std::string name, fileName;
        bool replaces = false;
    };
    std::vector<Named> named;
    std::set<std::string> targets;
    for (const One& one : group) {
        const std::string where = one.folder + "/";
        Named n{one.to.name, {}, false};
        const std::string existing = n.name.empty() ? std::string() : cases_.Find(where, n.name + ".prg");
        n.replaces = !existing.empty();
        if (!n.name.empty() && !targets.insert(ToUpper(where + n.name + ".prg")).second) break;
        if (n.name.empty()) n.name = names_.Next(where);
        n.fileName = n.replaces ? existing : n.name + ".prg";
        targets.insert(ToUpper(where + n.fileName));
        named.push_back(std::move(n));
    }
    group.resize(named.size());
    if (group.size() < 2) {
        // Too few to gain by a group: filed alone, the names given kept for them.
        AfterStep(lock, folders, {});
        return 0;
    }

    // A line an earlier step noted and could not write yet goes first: the note is this step's.
    AddNotedLogLine();
    // The new contents are written first and synced together by the step (declared before it:
    // the step lets go of them as it ends).
    std::vector<AtomicFile> files(group.size());
    FileStep step(what);
    std::string lines;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const std::string target = group[i].folder + "/" + named[i].fileName;
        if (!files[i].OpenAsSpelled(target) || !files[i].Write(group[i].received.Text)) {
            AfterStep(lock, folders, {});
            return 0;
        }
        step.Adopt(files[i]);
        lines += (i == 0 ? "" : "\r\n") + LogLine(named[i].name, group[i].to.directory, group[i].to.description);
    }
    step.ReplaceAsSpelled(suite.ProgramDirectory + kReceiveLogNoteFile,
                          EncodeReceiveLogLine(PlanReceiveLogLine(suite.ProgramDirectory, lines)));
    // Last: a death between leaves a program twice at most, never nowhere.
    for (const One& one : group) step.Delete(one.unit->file);
    const StepOutcome made = step.Commit();
    std::vector<std::pair<std::string, std::string>> wrote;
    if (made)
        for (std::size_t i = 0; i < group.size(); ++i) wrote.emplace_back(group[i].folder, named[i].fileName);
    AfterStep(lock, folders, wrote);
    // Failed: every file as it was; each is filed alone, and told as it fails.
    if (!made) return 0;
    WriteNotedLogLine();
    for (std::size_t i = 0; i < group.size(); ++i) {
        const One& one = group[i];
        if (storedAs) storedAs->push_back(named[i].name);
        if (named[i].replaces)
            Tell(Quoted(named[i].name) + " In " + one.to.directory +
                 (suite.MachineCount < 2 ? std::string() : " For " + one.to.description) +
                 " Was Replaced By A Received Program !");
        if (!one.to.refused.empty()) {
            std::string text = "Invalid Name In The Received Program Header !\n";
            for (const auto& r : one.to.refused) text += "\n" + r + " Refused";
            text += "\n\nStored As " + Quoted(named[i].name) + " In " + one.to.directory + " For " + one.to.machine;
            Tell(text);
        }
    }
    return group.size();
}

void ReceiveFiler::AfterStep(FolderLock& lock, const std::vector<std::string>& folders,
                             const std::vector<std::pair<std::string, std::string>>& wrote) {
    lock.Release();
    for (const std::string& folder : folders) {
        bool any = false;
        for (const auto& [in, name] : wrote) {
            if (in != folder) continue;
            cases_.Wrote(folder + "/", name);
            any = true;
        }
        if (!any) cases_.Touched(folder + "/");
        struct stat now {};
        if (::stat(folder.c_str(), &now) == 0) leftAs_[folder] = now.st_mtim;
    }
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

void ReceiveFiler::NoteCut(int port, std::uint64_t unit, const std::string& name) {
    AsFiler([&] {
        std::optional<Cut> cut;
        if (unit != 0) {
            const auto it = cut_.find(port);
            if (it != cut_.end() && it->second.unit == unit) cut = it->second;
            // A dialog's transfer: its rests go under the name typed, as while the port stays open.
            else if (!name.empty() && place_.suite) cut = Cut{unit, name, place_.suite->JobDirectory};
            else if (noted_) cut = noted_;  // noted before and nothing of its rest came since
        }
        // Nothing left open: what comes next is framed as its own kind.
        NoteOpen(cut);
    });
}

bool ReceiveFiler::TakeCutNote() {
    bool noted = false;
    AsFiler([&] {
        // The port opens afresh: a transfer recorded before is continued only through the note,
        // which stays until the transfer is over (a death meanwhile finds it).
        cut_.erase(place_.port);
        noted_.reset();
        const std::optional<Cut> open = ReadOpenNote();
        notedOnDisk_ = open;
        if (!open) return;
        noted_ = *open;
        noted_->unit = 0;
        noted = true;
    });
    return noted;
}

void ReceiveFiler::ContinuedAs(std::uint64_t unit) {
    AsFiler([&] {
        if (noted_) noted_->unit = unit;
    });
}

bool ReceiveFiler::KeepWhatAKilledReceiveLeft(const FramerSettings& framing) {
    bool open = false;
    AsFiler([&] { open = KeepWhatAKilledReceiveLeftNow(framing); });
    return open;
}

namespace {

// A port's file ("Receive.tmp", "Receive COM3.tmp"): its stem in capitals, else "".
std::string SpoolStem(const std::string& name) {
    const std::string upper = ToUpper(name);
    if (upper == "RECEIVE.TMP") return "RECEIVE";
    if (upper.rfind("RECEIVE COM", 0) == 0 && upper.size() > 15 && upper.compare(upper.size() - 4, 4, ".TMP") == 0 &&
        AllDigits(upper.substr(11, upper.size() - 15)))
        return upper.substr(0, upper.size() - 4);
    return {};
}

}  // namespace

// What a death left of one receive's unit, to be filed in the order it came.
struct ReceiveFiler::LeftUnit {
    std::string name;
    std::string stem;  // in capitals: the port's file it came out of
    int number = 0;
    bool whole = false;
    bool rest = false;
};

void ReceiveFiler::StoreWhatADialogLeft(std::vector<LeftUnit>& units, const std::set<std::string>& live,
                                        std::vector<std::string>& stored) {
    const std::string programDirectory = place_.suite->ProgramDirectory;
    const std::string work = JoinPath(programDirectory, kCommsTempFile);
    const std::string notePath = DialogTargetPath(work);
    // A dialog of another front end is receiving: its files are its own.
    if (live.count(ToUpper(BaseName(work.substr(0, work.size() - 4)))) != 0) return;
    const auto it = std::find_if(units.begin(), units.end(), [](const LeftUnit& u) { return ToUpper(u.name) == ToUpper(kCommsTempFile); });
    const std::optional<DialogTarget> target = ReadDialogTarget(work);
    if (it == units.end()) {
        // Nothing came whole before the death (what came is in the port's file), or the store
        // was completed as its note was settled.
        if (FileExists(notePath)) RemoveFile(notePath);
        return;
    }
    // Without the note (a death before the dialog noted where it goes), it is kept aside as cut.
    if (!target) return;
    const std::string what = "Store Received Program " + target->Name;
    const std::string folder = target->Folder.substr(0, target->Folder.size() - 1);
    if (!DirectoryExists(folder)) {
        Tell("Received Program Not Stored !\n\n\"" + target->Name + "\": No Job Directory " + folder + "\n\nIts Data Stay In " + work + ".");
        units.erase(it);
        return;
    }
    const auto bytes = ReadFileBytes(work);
    FolderLock lock;
    if (!bytes || !LockFolders(lock, {folder, programDirectory}, what, folder)) {
        const std::string why = bytes ? waits_ : bytes.Failure().Text();
        waits_.clear();
        Tell("Received Program Not Stored !\n\n\"" + target->Name + "\": " + why + "\n\nIts Data Stay In " + work +
             " And Are Stored When The Front End Starts Again.");
        units.erase(it);
        return;
    }
    // Stored as the dialog would have stored it, the work file and its note dropped with it, and
    // logged as the dialog logs it.
    AddNotedLogLine();
    const std::string machine = BaseName(ParentPath(folder));
    std::string description;
    for (std::int16_t i = 1; i <= place_.suite->MachineCount && i < static_cast<std::int16_t>(place_.suite->MachineTable.size()); ++i)
        if (ToUpper(place_.suite->MachineTable[static_cast<std::size_t>(i)].FileStem) == ToUpper(machine))
            description = place_.suite->MachineTable[static_cast<std::size_t>(i)].Description;
    FileStep step(what);
    step.ReplaceAsSpelled(target->Folder + target->Name + ".prg", MakeReceivedProgram(*bytes, target->EndsAtMark, target->Dropped, target->ModeThree).Text);
    step.ReplaceAsSpelled(programDirectory + kReceiveLogNoteFile,
                          EncodeReceiveLogLine(PlanReceiveLogLine(
                              programDirectory, LogLine(target->Name, BaseName(folder),
                                                        description.empty() ? place_.suite->MachineDescription : description))));
    step.Delete(work);
    step.Delete(notePath);
    const StepOutcome made = step.Commit();
    AfterStep(lock, folder, made ? target->Name + ".prg" : std::string());
    if (made) WriteNotedLogLine();
    if (!made) {
        Tell("Received Program Not Stored !\n\n" + made.Failure.Text() + "\n\nIts Data Stay In " + work +
             " And Are Stored When The Front End Starts Again.");
    } else {
        stored.push_back(target->Name);
    }
    units.erase(it);
}

bool ReceiveFiler::KeepWhatAKilledReceiveLeftNow(const FramerSettings& framing) {
    const Suite& suite = *place_.suite;
    const std::string& programDirectory = suite.ProgramDirectory;
    const std::string holder = "Keep What A Receive Left";
    // A store or a keep that a death cut off is completed first (or named, and nothing of it
    // acted on): a program that was stored is never stored or told again.
    for (const NoteSettlement& note : SettleFolder(programDirectory).Notes) {
        if (note || toldNotes_.count(note.Note)) continue;
        toldNotes_.insert(note.Note);
        Tell(SettlementText(note));
    }
    {
        FolderLock lock;
        if (LockFolders(lock, {programDirectory}, holder)) AddNotedLogLine();
        waits_.clear();
    }

    std::vector<std::string> stored;
    std::vector<std::string> notes;  // the notes beside the port's files: names typed, rests
    std::set<std::string> live;      // the stems of receives going on in another front end
    std::vector<std::string> spools;
    std::vector<LeftUnit> units;
    std::map<std::string, int> last;  // the last unit number of each port's file
    for (const DirEntry& entry : ListDirectory(programDirectory)) {
        if (entry.isDirectory) continue;
        const std::string upper = ToUpper(entry.name);
        if (upper.rfind("RECEIVE", 0) == 0 && upper.size() > 4 &&
            (upper.compare(upper.size() - 4, 4, ".NAM") == 0 || upper.compare(upper.size() - 4, 4, ".RST") == 0)) {
            notes.push_back(JoinPath(programDirectory, entry.name));
            continue;
        }
        if (!IsWorkFileOfAReceive(entry.name)) continue;
        const std::string work = JoinPath(programDirectory, entry.name);
        if (InUseByAReceive(work)) {
            // Another front end's receive, going on: its notes stay with it.
            live.insert(upper.substr(0, upper.size() - 4));
            continue;
        }
        if (!SpoolStem(entry.name).empty()) {
            spools.push_back(entry.name);
            continue;
        }
        const auto [number, stem] = CameOrder(entry.name);
        units.push_back({entry.name, stem, number, IsUnitFileOf(entry.name, kWholeUnit), IsUnitFileOf(entry.name, kRestUnit)});
        if (number < (1 << 30)) last[stem] = std::max(last[stem], number);
    }
    // In the order they came: a later program of the same name replaces the earlier one. The
    // port's files last: what they hold came after their units.
    std::stable_sort(units.begin(), units.end(), [](const LeftUnit& a, const LeftUnit& b) {
        return std::make_pair(a.number, a.stem) < std::make_pair(b.number, b.stem);
    });
    StoreWhatADialogLeft(units, live, stored);
    std::map<std::string, std::string> typed;  // the name a dialog typed, by its port's file
    std::map<std::string, std::string> rests;  // the port's file holds a rest: its transfer's typed name
    for (const std::string& note : notes) {
        const std::string name = BaseName(note);
        const std::string stem = ToUpper(name.substr(0, name.size() - 4));
        if (live.count(stem)) continue;
        const auto text = ReadFileBytes(note);
        const std::string value = text ? TrimBlanks(*text) : std::string();
        const bool rest = ToUpper(name.substr(name.size() - 4)) == ".RST";
        if (rest) rests[stem] = AcceptableReceivedName(value) ? value : std::string();
        else if (AcceptableReceivedName(value)) typed[stem] = value;
    }
    // The background's port: its own file, and the one a dialog used on the same port.
    const auto background = [&](const std::string& stem) {
        return stem == "RECEIVE" || stem == "RECEIVE COM" + std::to_string(place_.port);
    };
    // The transfer each port's file was in, as it goes: the background's as the filer last
    // noted it.
    const std::optional<Cut> noted = ReadOpenNote();
    std::optional<Cut> left = noted;  // the background's
    std::map<std::string, std::optional<Cut>> open;
    const auto openOf = [&](const std::string& stem) -> std::optional<Cut>& {
        if (!open.count(stem)) open[stem] = background(stem) ? noted : std::nullopt;
        return open[stem];
    };

    std::vector<std::string> kept;
    bool later = false;  // a folder another program holds: what follows goes to the filer's turn
    // One unit: stored, kept aside, or (after one that must wait) handed to the filer's turn.
    const auto unitOf = [&](const LeftUnit& one) {
        PortUnit unit;
        unit.file = JoinPath(programDirectory, one.name);
        unit.port = background(one.stem) ? place_.port : 0;
        unit.framing = framing;
        unit.span.Kind = one.whole ? SpanKind::Program : one.rest ? SpanKind::Rest : SpanKind::Incomplete;
        unit.span.End = one.whole ? (framing.EndMark.empty() ? SpanEnd::TimeOut : SpanEnd::Mark) : SpanEnd::Closed;
        return unit;
    };
    // The whole programs from `list[from]` on stored as one step: how many were.
    const auto fileWhole = [&](const std::vector<LeftUnit>& list, std::size_t from) -> std::size_t {
        if (later) return 0;
        std::vector<PortUnit> whole;
        for (std::size_t i = from; i < list.size() && list[i].whole && whole.size() < kMostInOneStep; ++i)
            whole.push_back(unitOf(list[i]));
        if (whole.size() < 2) return 0;
        const std::size_t n = StoreTogether(whole, &stored);
        waits_.clear();
        for (std::size_t i = from; i < from + n; ++i) {
            std::optional<Cut>& was = openOf(list[i].stem);
            was.reset();
            if (background(list[i].stem)) left = was;
        }
        return n;
    };
    const auto file = [&](const LeftUnit& one, bool tail) {
        const std::string work = JoinPath(programDirectory, one.name);
        std::optional<Cut>& was = openOf(one.stem);
        const PortUnit unit = unitOf(one);
        const auto handOn = [&] {
            // What follows is filed in the filer's turn, the transfer it may continue noted.
            if (!later && background(one.stem)) left = was;
            waits_.clear();
            later = true;
            Hand({unit, {}});
        };
        if (later) {
            Hand({unit, {}});
            return;
        }
        if (one.whole) {
            // A whole program that waited to be filed: stored as any other.
            const std::string as = StoreReceivedProgram(unit);
            if (as.empty() && !waits_.empty()) return handOn();
            if (!as.empty()) stored.push_back(as);
            was.reset();
            if (background(one.stem)) left = was;
            return;
        }
        const auto bytes = ReadFileBytes(work);
        if (!bytes) {
            // Left where it is, for whoever can read it.
            Tell("Cannot Read File " + work + " !\n\n" + bytes.Failure().Text() +
                 "\n\nIt May Hold Data Of A Receive That Was Cut Off When The Front End Ended.");
            return;
        }
        if (OnlyLeader(*bytes, framing.EndMark, framing.Dropped)) {
            RemoveFile(work);
            return;
        }
        KeptPlace where;
        where.folder = suite.JobDirectory;
        const bool restOfIt = one.rest && was;
        if (restOfIt) {
            // What the control sent after the transfer it continues: beside it, under its stem.
            if (DirectoryExists(was->folder)) where.folder = was->folder;
            where.restOf = was->base;
        } else {
            // The name typed in the dialog that was receiving into it, else the header's.
            const auto it = typed.find(one.stem);
            if (it != typed.end() && tail) {
                where.base = it->second;
            } else {
                where.base = KeptBase(*bytes, framing);
                where.folder = HeaderFolder(MakeReceivedProgram(*bytes, false, framing.Dropped, framing.ModeThreeHeader));
            }
        }
        std::string at;
        std::string stem;
        if (KeepAsideStep(work, where, at, stem) == StepEnd::Waits) return handOn();
        kept.push_back(at.empty() ? "The Data Received In " + work + " Could Not Be Kept." : "The Data Received Was Kept As " + at);
        if (restOfIt) {
            // Its own end mark ended the transfer; else what the control goes on sending is more of it.
            if (EndsAtItsMark(*bytes, framing.EndMark, framing.Dropped)) was.reset();
        } else if (!at.empty()) {
            // Cut by the death, or before it: what the control goes on sending is its rest.
            was = Cut{0, stem, ParentPath(at)};
        } else {
            was.reset();
        }
        if (background(one.stem)) left = was;
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (const std::size_t n = fileWhole(units, i); n > 0) {
            i += n - 1;
            continue;
        }
        const LeftUnit& one = units[i];
        const bool tail = std::none_of(units.begin() + static_cast<std::ptrdiff_t>(i) + 1, units.end(),
                                       [&](const LeftUnit& u) { return u.stem == one.stem; }) &&
                          std::none_of(spools.begin(), spools.end(), [&](const std::string& s) { return SpoolStem(s) == one.stem; });
        file(one, tail);
    }
    // Each port's file is framed as the line framed it, from where it began (the rest of the
    // transfer its units left open, or a unit of its own), and made one file per unit in one
    // step: a death meanwhile leaves the port's file or its units, never both.
    // Where the port's thread was when the front end ended: in the rest of a transfer or not.
    std::set<std::string> stems;
    for (const std::string& name : spools) stems.insert(SpoolStem(name));
    for (const auto& [stem, name] : rests) stems.insert(stem);
    for (const std::string& stem : stems) {
        std::optional<Cut>& was = openOf(stem);
        if (const auto rest = rests.find(stem); rest != rests.end()) {
            // A dialog's transfer is named as typed; the background's as the filer kept it.
            if (!rest->second.empty()) was = Cut{0, rest->second, suite.JobDirectory};
            else if (!was) was = Cut{0, std::string(), suite.JobDirectory};
        } else {
            was.reset();
        }
        if (background(stem)) left = was;
    }
    for (const std::string& name : spools) {
        const std::string spool = JoinPath(programDirectory, name);
        const std::string stem = SpoolStem(name);
        if (later) break;  // filed at the next start, after what waits
        const auto bytes = ReadFileBytes(spool);
        if (!bytes) {
            Tell("Cannot Read File " + spool + " !\n\n" + bytes.Failure().Text() +
                 "\n\nIt May Hold Data Of A Receive That Was Cut Off When The Front End Ended.");
            continue;
        }
        if (OnlyLeader(*bytes, framing.EndMark, framing.Dropped)) {
            RemoveFile(spool);
            continue;
        }
        Framer framer(framing);
        const TransferClock::time_point at{};
        if (openOf(stem)) framer.Continue(at);
        framer.Put(*bytes, at);
        framer.Close(SpanEnd::Closed);
        const std::string spelled = name.substr(0, name.size() - 4);
        FileStep step("Frame " + name);
        std::vector<LeftUnit> made;
        for (const Span& span : framer.TakeSpans()) {
            if (span.Kind == SpanKind::Leader || span.Kind == SpanKind::GoAhead) continue;
            const bool whole = span.Kind == SpanKind::Program;
            const bool rest = span.Kind == SpanKind::Rest;
            const int number = ++last[stem];
            const std::string unitName =
                spelled + " " + std::to_string(number) +
                (whole ? std::string(" ") + kWholeUnit : rest ? std::string(" ") + kRestUnit : std::string()) + ".tmp";
            step.ReplaceAsSpelled(JoinPath(programDirectory, unitName),
                                  bytes->substr(static_cast<std::size_t>(span.Begin), static_cast<std::size_t>(span.Size())));
            made.push_back({unitName, stem, number, whole, rest});
        }
        step.Delete(spool);
        {
            FolderLock lock;
            if (!LockFolders(lock, {programDirectory}, holder)) {
                // Another program is in the folder: the file stays for the next start.
                Tell("Incomplete Data Received !\n\n" + waits_ + ": " + spool +
                     " Is Left As It Is And Filed When The Front End Starts Again.");
                waits_.clear();
                continue;
            }
            if (const StepOutcome split = step.Commit(); !split) {
                Tell("Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: " + split.Failure.Text() +
                     "\n\nIts Data Stay In " + spool + ".");
                continue;
            }
        }
        for (std::size_t i = 0; i < made.size(); ++i) {
            if (const std::size_t n = fileWhole(made, i); n > 0) {
                i += n - 1;
                continue;
            }
            file(made[i], i + 1 == made.size());
        }
    }
    for (const std::string& note : notes) {
        const std::string name = ToUpper(BaseName(note));
        if (!live.count(name.substr(0, name.size() - 4))) RemoveFile(note);
    }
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
    if (!kept.empty()) {
        std::string text =
            "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was Stored.\n";
        const std::size_t shown = kept.size() > 4 ? 3 : kept.size();
        for (std::size_t i = 0; i < shown; ++i) text += "\n" + kept[i];
        if (shown < kept.size()) text += "\nAnd " + std::to_string(kept.size() - shown) + " More, Kept Aside In " + suite.JobDirectory;
        Tell(text);
    }
    // The background's transfer left open: the control may still be sending the rest of it,
    // which is no program of its own.
    NoteOpen(left);
    return left.has_value();
}

}  // namespace tarnivex
