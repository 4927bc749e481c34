// The names the background receive gives and reads: "New Program n", the letter case of the
// folders it files into, the names of what is kept aside and why, and the names of the work
// files a receive leaves beside its spool.
#include "frontend/receive/receive_names.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "frontend/serial/spool.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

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

// The name kept-aside data go under: the program's own when a header named one, read as the
// port reads headers (a mode-3 machine's codes too).
std::string KeptBase(const std::string& bytes, const FramerSettings& framing) {
    const ReceivedProgram program = MakeReceivedProgram(bytes, false, framing.Dropped, framing.ModeThreeHeader);
    return AcceptableReceivedName(program.Name.Value) ? program.Name.Value : std::string("Received");
}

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

// A port's file ("Receive.tmp", "Receive COM3.tmp"): its stem in capitals, else "".
std::string SpoolStem(const std::string& name) {
    const std::string upper = ToUpper(name);
    if (upper == "RECEIVE.TMP") return "RECEIVE";
    if (upper.rfind("RECEIVE COM", 0) == 0 && upper.size() > 15 && upper.compare(upper.size() - 4, 4, ".TMP") == 0 &&
        AllDigits(upper.substr(11, upper.size() - 15)))
        return upper.substr(0, upper.size() - 4);
    return {};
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

// What a unit of the background receive goes by, the filer's names looked at afresh.
NewProgramNames::Folder NamesFrom(FolderCase& cases) {
    return {[&cases](const std::string& folder) { return cases.Names(folder); },
            [&cases](const std::string& path) {
                const std::size_t slash = path.rfind('/');
                return slash != std::string::npos &&
                       !cases.Find(path.substr(0, slash + 1), path.substr(slash + 1)).empty();
            }};
}

}  // namespace tarnivex
