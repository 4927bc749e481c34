#include "common/suite_config.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>

#include <unistd.h>

#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/part_steps.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// An existing file of that name in the folder, whatever its letter case, else the name as the
// suite spells it (for creating it).
std::string FileIn(const std::string& dir, const std::string& name) {
    const std::string path = dir + name;
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

std::string WithSlashOrRoot(std::string text) {
    text = TrimBlanks(text);
    if (text.empty()) return "/";
    return WithTrailingSlash(text);
}

Status MakeFolder(const std::string& path) {
    if (DirectoryExists(path)) return Status::Success();
    if (MakeDirectory(path)) return Status::Success();
    return StartupFolderFailure(path, errno);
}

// First line of a text file; nullopt when it cannot be read or has no line.
std::optional<std::string> FirstLine(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines || lines->empty()) return std::nullopt;
    return lines->front();
}

// The first line of a file that must have one: why there is none otherwise.
Result<std::string> NeededFirstLine(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines) return StartupReadFailure(lines.Failure());
    if (lines->empty()) return Status::Failure(path, "File Is Too Short");
    return lines->front();
}

// The journal of the factory copy, beside "Data/Default" while it is being made.
constexpr const char* kDefaultCopyJournal = "Default.jnl";

// A note of the copy of the defaults that cannot be settled (cut, changed, of an older form, or
// naming a copy that is not as it left it) cannot tell what the copy was, and nothing is lost
// with it: the copy in place was made whole, and one that is not there can be made again from
// the files of "Data". It is removed, with what processes that have ended left beside it; the
// text tells the user. "" where there is no such note (one that cannot be read at all, or whose
// process still runs, stays and stops the start as before).
std::string ForgetUnsettledCopyNote(const std::string& journal, const std::string& target) {
    NoteSettlement note = SettleNote(StepNotePath(journal));
    if (note.What == NoteSettlement::Outcome::NoNote && !ResolveExisting(journal).empty()) note = SettleNote(journal);
    if (note.What != NoteSettlement::Outcome::Unsettled || note.Why == NoteSettlement::Reason::Failed) return {};
    if (!ClearNote(note)) return {};
    const bool whole = DirectoryExists(target);
    std::string text = "The note of the first start's copy of the defaults, " + PathAsListed(note.Note) + ", " +
                       note.Failure.Cause + ": it was removed.\n\n";
    if (whole) return text + target + " was made whole before the note was lost, and stays as it is.";
    return text + "The copy of the defaults, " + target + ", was made again from the files of " + ParentPath(target) + ".";
}

// Copies the plain files of "Data/" into "Data/Default" the first time only. The copy is one
// step that a start killed on the way leaves for the next start to complete, with the contents
// the files had when it began; two first starts at once take turns.
Status MakeDefaultDataCopy(Suite& suite) {
    const std::string dataFolder = suite.DataDirectory + "Data";
    const std::string resolvedData = ResolveExisting(dataFolder);
    if (resolvedData.empty()) return StartupFolderFailure(dataFolder + "/Default", ENOENT);
    const std::string journal = JoinPath(resolvedData, kDefaultCopyJournal);
    // An older version named the note without the "~".
    const auto done = [&] {
        return !ResolveExisting(JoinPath(resolvedData, "Default")).empty() && ResolveExisting(StepNotePath(journal)).empty() &&
               ResolveExisting(journal).empty();
    };
    if (done()) return Status::Success();
    RewriteLock turn;
    if (const RewriteTurnEnd taken = TakeRewriteTurn(turn, resolvedData); taken.GaveUp()) return taken.Failure;
    if (done()) return Status::Success();

    // A copy that a start killed on the way noted is settled first: where it made the folder,
    // that is the copy; where it never began, the copy is made now.
    const std::string target = JoinPath(resolvedData, "Default");
    const std::string forgotten = ForgetUnsettledCopyNote(journal, target);
    if (!forgotten.empty()) suite.StartNotes.push_back(forgotten);
    if (done()) return Status::Success();
    std::vector<std::string> sources;
    for (const DirEntry& entry : ListDirectory(resolvedData)) {
        // Notes, leftovers and locks of steps are no data of the installation.
        if (entry.isDirectory || IsJournalFile(entry.name) || EqualsIgnoreCase(entry.name, kDefaultCopyJournal)) continue;
        sources.push_back(JoinPath(resolvedData, entry.name));
    }
    const Status copied = CopyIntoNewFolder(sources, target, journal);
    if (!copied && copied.SystemError == 0) return Status::Failure(copied.File, "File Is Damaged");
    if (!copied) return Status::Failure(copied.File, "Cannot Copy File").Because(copied);
    return Status::Success();
}

void ReadLogoConfig(Suite& suite) {
    suite.LogoPicturePath.clear();
    const std::string cfg = ResolveExisting(suite.ProgramDirectory + "Tarnilogo.cfg");
    if (cfg.empty()) return;
    const auto line = FirstLine(cfg);
    if (!line) return;
    const std::string picture = TrimBlanks(*line);
    if (!picture.empty() && FileExists(picture)) suite.LogoPicturePath = ResolveExisting(picture);
}

bool ManualsInFolder(const std::string& dir) {
    for (const DirEntry& entry : ListDirectory(dir)) {
        const std::string& n = entry.name;
        if (n.size() >= 4 && EqualsIgnoreCase(n.substr(n.size() - 4), ".pdf")) return true;
    }
    return false;
}

// The manuals steps; false on any error, when the caller switches the manuals off.
bool ReadManualConfigSteps(Suite& suite) {
    suite.ManualsAvailable = false;
    suite.PdfReaderPath.clear();

    const std::string acrobat = ResolveExisting(suite.ProgramDirectory + "Acrobat.cfg");
    if (!acrobat.empty()) {
        const auto line = FirstLine(acrobat);
        if (!line) return false;
        const std::string path = TrimBlanks(*line);
        if (path != "******" && path.size() > 6) suite.PdfReaderPath = path;
    } else {
        suite.PdfReaderPath = FindPdfReader();
        if (!WriteTextLines(suite.ProgramDirectory + "Acrobat.cfg", {suite.PdfReaderPath, "******"})) return false;
    }
    if (!suite.PdfReaderPath.empty() && !FileExists(suite.PdfReaderPath)) suite.PdfReaderPath.clear();

    suite.ManualsDirectory = suite.ProgramDirectory + "Manuals/";
    const std::string manuals = ResolveExisting(suite.ProgramDirectory + "Manuals.cfg");
    if (!manuals.empty()) {
        const auto line = FirstLine(manuals);
        if (!line) return false;
        const std::string dir = TrimBlanks(*line);
        if (dir != "******" && dir.size() > 1) suite.ManualsDirectory = WithTrailingSlash(dir);
    } else {
        if (!WriteTextLines(suite.ProgramDirectory + "Manuals.cfg", {suite.ManualsDirectory, "******"})) return false;
    }

    if (!suite.ManualsDirectory.empty()) {
        const std::string folder = TrimBlanks(suite.ManualsDirectory.substr(0, suite.ManualsDirectory.size() - 1));
        if (!DirectoryExists(folder) && !MakeDirectory(folder)) return false;
        if (!ManualsInFolder(suite.ManualsDirectory)) suite.ManualsDirectory.clear();
    }
    suite.ManualsAvailable = !suite.PdfReaderPath.empty() && !suite.ManualsDirectory.empty() &&
                             FileExists(suite.ManualsDirectory + "Frontend.pdf");
    return true;
}

}  // namespace

std::string NumberText(long value) {
    if (value < 0) return "-" + std::to_string(-value) + " ";
    return " " + std::to_string(value) + " ";
}

std::string ConfigValue(const std::string& line) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) return TrimBlanks(line);
    return TrimBlanks(line.substr(colon + 1));
}

bool HasColon(const std::string& text) { return text.find(':') != std::string::npos; }

bool DriveReady(const Suite& suite, const std::string& drive) {
    if (suite.Variant == ProgramVariant::Brevlon && TrimBlanks(drive).empty()) {
        // The post processor's form looks at the root of the drive it runs from.
        return DirectoryExists(suite.ProgramDrive.empty() ? "/" : suite.ProgramDrive);
    }
    return DriveReady(suite.Devices, drive);
}

std::string ProgramDirectoryPath(const Suite& suite, const std::string& group, const std::string& name) {
    const std::string g = TrimBlanks(group);
    const std::string n = TrimBlanks(name);
    if (HasColon(n)) {
        // A drive entry of a directory list: the root of a drive mapped on this machine.
        const std::string folder = suite.Devices.DriveFolder(n.substr(0, 2));
        return folder.empty() ? std::string() : WithTrailingSlash(folder);
    }
    // Typed or stored names: one folder inside the machine's job folder, never the job folder
    // itself or anything beside it.
    if (!IsPlainName(g) || !IsPlainName(n)) return {};
    return suite.JobRoot + g + "/" + n + "/";
}

std::string FindPdfReader() {
    return FindExecutable({"xdg-open", "evince", "okular", "atril", "qpdfview", "zathura", "mupdf", "xpdf"});
}

void ReadManualConfig(Suite& suite) {
    if (!ReadManualConfigSteps(suite)) {
        suite.ManualsAvailable = false;
        suite.PdfReaderPath.clear();
        suite.ManualsDirectory.clear();
    }
}

Status ReadSystemConfig(Suite& suite) {
    std::string start = suite.StartDirectory;
    if (start.empty()) {
        std::error_code ec;
        start = std::filesystem::current_path(ec).string();
    }
    const std::string cfgPath = WithTrailingSlash(start) + "Tarnivex.cfg";
    const std::string cfg = ResolveExisting(cfgPath);
    if (cfg.empty()) return Status::Failure(cfgPath, "File Not Found");
    const auto lines = ReadTextLines(cfg);
    if (!lines) return StartupReadFailure(lines.Failure());
    if (lines->size() < 5) return Status::Failure(cfg, "File Is Too Short");

    suite.ProgramDirectory = WithSlashOrRoot((*lines)[0]);
    suite.DataDirectory = WithSlashOrRoot((*lines)[1]);
    suite.JobRoot = WithSlashOrRoot((*lines)[2]);
    // A damaged configuration is named with its line: a folder of junk would otherwise be
    // reported by the first file the start-up misses in it, and junk for a number would select
    // machine 1 without a word.
    const std::pair<const std::string*, const char*> folders[] = {{&suite.ProgramDirectory, "Program Folder Not Found"},
                                                                  {&suite.DataDirectory, "Data Folder Not Found"},
                                                                  {&suite.JobRoot, "Job Folder Not Found"}};
    for (std::size_t i = 0; i < std::size(folders); ++i) {
        if (!DirectoryExists(*folders[i].first))
            return Status::Failure(cfg, folders[i].second).AtLine(static_cast<std::int64_t>(i) + 1);
    }
    if (!StartsWithNumber((*lines)[3])) return Status::Failure(cfg, "Machine Number Is Not A Number").AtLine(4);
    const double number = NearestWhole(LeadingNumber((*lines)[3]));
    if (number < 1) {
        suite.MachineNumber = 1;
    } else {
        const auto n16 = ToInteger16(number);
        if (!n16) return Status::Failure(cfg, "Machine Number Out Of Range").AtLine(4);
        suite.MachineNumber = *n16;
    }
    suite.JobDirectoryName = TrimBlanks((*lines)[4]);
    if (HasColon(suite.JobDirectoryName)) suite.JobDirectoryName.clear();
    suite.ConfiguredMachineNumber = suite.MachineNumber;
    suite.ConfiguredJobDirectoryName = suite.JobDirectoryName;

    suite.Devices = DeviceMap::Read(suite.ProgramDirectory);
    suite.ProgramDrive = suite.Devices.DriveRootOf(suite.ProgramDirectory);
    suite.RevSubsDirectory = suite.DataDirectory + "RevSubs/";

    suite.DrawInstalled = ProgramExists(suite.ProgramDirectory, "Tarnidrw.exe") &&
                          ProgramExists(suite.ProgramDirectory, "Tarniprg.exe");
    suite.ReverseInstalled = suite.DrawInstalled && ProgramExists(suite.ProgramDirectory, "Tarnirvs.exe");
    if (suite.Variant == ProgramVariant::Tarnivex32) ReadLogoConfig(suite);

    if (auto st = ReadMachineList(suite.ProgramDirectory, suite.MachineTable); !st) return st;
    suite.MachineCount = suite.MachineTable[0].Number;
    if (suite.ReverseInstalled) {
        if (auto st = ReadReverseList(suite.ProgramDirectory, suite.ReverseTable); !st) return st;
        suite.ReverseCount = suite.ReverseTable[0].Number;
    } else {
        suite.ReverseCount = 0;
    }

    if (auto st = MakeDefaultDataCopy(suite); !st) return st;

    const bool brevlon = suite.Variant == ProgramVariant::Brevlon;
    if (suite.DrawInstalled) {
        if (auto st = MakeFolder(suite.DataDirectory + "Blocks"); !st) return st;
        if (auto st = MakeFolder(suite.DataDirectory + "Material"); !st) return st;
        if (suite.ReverseInstalled)
            if (auto st = MakeFolder(suite.DataDirectory + "RevSubs"); !st) return st;
        if (!brevlon)
            if (auto st = MakeFolder(suite.ProgramDirectory + "Undo"); !st) return st;
    }
    if (brevlon) {
        const std::string exportCfg = suite.ProgramDirectory + "Export.cfg";
        if (ResolveExisting(exportCfg).empty()) {
            if (Status done = WriteTextLines(exportCfg, {"0", "prg"}); !done)
                return Status::Failure(exportCfg, "Cannot Write File").Because(done);
        }
        suite.UndoStem.clear();
        return Status::Success();
    }

    switch (suite.Variant) {
    case ProgramVariant::Tarnirvs:
    case ProgramVariant::Rodexil:
    case ProgramVariant::Persolde:
    case ProgramVariant::Tarnishp:
    case ProgramVariant::Tarnistk:
        suite.UndoStem = suite.ProgramDirectory + "Undo/Restore.drw";
        break;
    default:
        suite.UndoStem = suite.ProgramDirectory + "Undo/Restore.";
        break;
    }
    ReadManualConfig(suite);
    return Status::Success();
}

void ChooseJobDirectory(Suite& suite, const std::string& wantedName) {
    std::string name = TrimBlanks(wantedName);
    // Without a machine there is no job folder to choose from (never the job root itself).
    const std::string jobFolder =
        IsPlainName(suite.MachineStem) ? ResolveExisting(suite.JobRoot + suite.MachineStem) : std::string();
    if (HasColon(name)) {
        if (!DriveReady(suite, name)) name.clear();
    } else if (!name.empty()) {
        // Looked up by its exact name, letter case ignored; a name that is not one plain
        // component never names a job directory.
        std::string found;
        if (IsPlainName(name) && !jobFolder.empty()) {
            for (const DirEntry& entry : ListDirectory(jobFolder)) {
                if (entry.name == name) {
                    found = entry.name;
                    break;
                }
                if (found.empty() && EqualsIgnoreCase(entry.name, name)) found = entry.name;
            }
        }
        name = found;
    }
    const std::string upper = ToUpper(name);
    if (upper.empty() || upper == "." || upper == ".." || upper == "EXSUBS") {
        name.clear();
        if (!jobFolder.empty()) {
            for (const DirEntry& entry : ListDirectory(jobFolder)) {
                const std::string u = ToUpper(entry.name);
                if (u == "EXSUBS" || u == ".." || u == ".") continue;
                name = entry.name;
                break;
            }
        }
    }
    suite.JobDirectoryName = name;
    suite.JobDirectory = ProgramDirectoryPath(suite, suite.MachineStem, suite.JobDirectoryName);
}

Status SaveSystemConfig(Suite& suite, const std::string& wantedName) {
    ChooseJobDirectory(suite, wantedName);

    const std::string cfg = FileIn(suite.ProgramDirectory, "Tarnivex.cfg");
    // Read, changed and written by one program at a time.
    RewriteLock lock;
    if (const RewriteTurnEnd taken = TakeRewriteTurn(lock, cfg); taken.GaveUp()) return taken.Failure;
    const auto now = ReadTextLines(cfg);
    std::string machineLine = NumberText(suite.MachineNumber);
    std::string jobLine = suite.JobDirectoryName;
    bool machineWritten = true;
    bool jobWritten = true;
    if (now && now->size() >= 5) {
        // The machine is written when this program selected another one; its job directory
        // when the file still names this program's machine.
        machineWritten = suite.MachineNumber != suite.ConfiguredMachineNumber;
        if (!machineWritten) machineLine = (*now)[3];
        const double read = NearestWhole(LeadingNumber(machineLine));
        const bool fileNamesThisMachine = (read < 1 ? 1 : read) == suite.MachineNumber;
        jobWritten = fileNamesThisMachine && (machineWritten || suite.JobDirectoryName != suite.ConfiguredJobDirectoryName);
        if (!jobWritten) jobLine = (*now)[4];
    }
    const std::vector<std::string> lines = {suite.ProgramDirectory, suite.DataDirectory, suite.JobRoot,
                                            machineLine, jobLine, "******"};
    if (!now || *now != lines) {
        if (Status done = WriteTextLines(cfg, lines); !done)
            return Status::Failure(cfg, "Cannot Write File").Because(done);
    }
    if (machineWritten) suite.ConfiguredMachineNumber = suite.MachineNumber;
    if (jobWritten) suite.ConfiguredJobDirectoryName = suite.JobDirectoryName;
    return Status::Success();
}

Status ReadNestingConfig(Suite& suite) {
    suite.NestingState = 0;
    const std::string nestingCfg = ResolveExisting(suite.ProgramDirectory + "Nesting.cfg");
    if (nestingCfg.empty()) return Status::Success();
    suite.NestingState = 1;
    if (ProgramExists(suite.ProgramDirectory, "Tarninst.exe") && suite.DrawInstalled) {
        const auto line = NeededFirstLine(nestingCfg);
        if (!line) return line.Failure();
        const std::string target = TrimBlanks(*line);
        if (!target.empty() && target != "******" && FileExists(target)) suite.NestingState = 2;
    }
    if (suite.NestingState != 2) return Status::Success();

    static const std::vector<std::string> kDefaultSwitch = {
        "Nesting ? (Yes / No)                         : No", "******"};
    const std::string switchFile = FileIn(suite.DataPrefix, "nst");
    if (!FileExists(switchFile) || FileSize(switchFile) < 1) {
        if (Status done = WriteTextLines(switchFile, kDefaultSwitch); !done) return Status::Failure(switchFile, "Cannot Write File").Because(done);
        suite.NestingState = 1;
    } else {
        const auto line = NeededFirstLine(switchFile);
        if (!line) return line.Failure();
        if (ToUpper(ConfigValue(*line)) == "NO") suite.NestingState = 1;
    }
    if (suite.NestingState == 2) return MakeFolder(suite.ProgramDirectory + "Nesting");
    return Status::Success();
}

std::vector<std::string> SuiteFolders(const Suite& suite) {
    if (suite.DataDirectory.empty()) return {};
    return {suite.DataDirectory + "Data", suite.DataDirectory + "Data/Default", suite.ProgramDirectory};
}

namespace {

// The folders a step of another program may hold: those there that this program may write (no
// step changes one it may not).
std::vector<std::string> LockableOf(const std::vector<std::string>& folders) {
    std::vector<std::string> lockable;
    for (const std::string& folder : folders)
        if (!folder.empty() && DirectoryExists(folder) && ::access(folder.c_str(), W_OK) == 0) lockable.push_back(folder);
    return lockable;
}

std::string SuiteHolder() { return ProcessName(CurrentProcess()) + ": Reading The Suite's Files"; }

// What one look under the folders' locks settled: the steps completed there, the first step
// another program is still making, and whether a note stands (its remedy still to be offered).
struct HeldLook {
    std::vector<NoteSettlement> Completed;
    std::optional<NoteSettlement> UnderWay;
    bool Stands = false;
};

HeldLook SettleEvery(const std::vector<std::string>& folders) {
    HeldLook look;
    for (const std::string& folder : folders) {
        if (folder.empty() || !DirectoryExists(folder)) continue;
        for (NoteSettlement& note : SettleFolder(folder).Notes) {
            if (note.What == NoteSettlement::Outcome::UnderWay && !look.UnderWay) look.UnderWay = note;
            if (note.What == NoteSettlement::Outcome::Unsettled || note.What == NoteSettlement::Outcome::Elsewhere)
                look.Stands = true;
            if (note.What == NoteSettlement::Outcome::Completed) look.Completed.push_back(std::move(note));
        }
    }
    return look;
}

// What was completed, gathered once (a step of two folders has a note in each).
void Gather(HeldLook look, QuietSettlement& found) {
    found.Stands = found.Stands || look.Stands;
    for (NoteSettlement& note : look.Completed) {
        const bool told = std::any_of(found.Completed.begin(), found.Completed.end(), [&](const NoteSettlement& n) {
            return n.Step == note.Step && std::find(n.Notes.begin(), n.Notes.end(), note.Note) != n.Notes.end();
        });
        if (!told) found.Completed.push_back(std::move(note));
    }
}

// The one wait for the suite's folders and their settlement at a start, told at once (`found`
// null: boxes, shown with the locks let go) or quietly (gathered in `found`, no box: the program
// tells it once it may ask). A step another program is making there (a restore of the defaults)
// is waited for, its maker named, before anything is settled or read.
Status TakeSuiteFolders(Suite& suite, Ui& ui, FolderLock& held, QuietSettlement* found) {
    const bool quiet = found != nullptr;
    held.Release();
    if (quiet) {
        found->Texts.insert(found->Texts.end(), suite.StartNotes.begin(), suite.StartNotes.end());
    } else {
        for (const std::string& note : suite.StartNotes) Tell(ui, note);
    }
    suite.StartNotes.clear();
    const std::vector<std::string> folders = SuiteFolders(suite);
    if (folders.empty()) return Status::Success();
    const std::vector<std::string> lockable = LockableOf(folders);
    const std::string holder = SuiteHolder();
    StepUnderWayWait wait;
    for (int round = 0;; ++round) {
        switch (held.Take(lockable, holder, ui)) {
            case FolderLock::Outcome::Taken: break;
            case FolderLock::Outcome::GaveUp:
                return Status::Failure(lockable.empty() ? folders.front() : lockable.front(),
                                       "Another Program Is Changing The Suite's Files");
            default:
                // No lock can be made there: settled, and read, as they are.
                held.Release();
                if (quiet) Gather(SettleEvery(folders), *found);
                else (void)SettleFoldersAndTell(ui, folders);
                return Status::Success();
        }
        // Told: what a dead process left is settled and told, and notes that stand named, with the
        // lock let go; then the folders are taken again for the reads.
        if (!quiet && round == 0) {
            held.Release();
            (void)SettleFoldersAndTell(ui, folders);
            continue;
        }
        // A step that died since is completed under the lock (and told with it let go); one that
        // another program still makes there without these locks is waited for, its maker named:
        // nothing is read beside it.
        HeldLook look = SettleEvery(quiet ? folders : lockable);
        const std::optional<NoteSettlement> underWay = look.UnderWay;
        std::string done;
        if (quiet) {
            Gather(std::move(look), *found);
        } else {
            for (const NoteSettlement& note : look.Completed) done += (done.empty() ? "" : "\n\n") + SettlementText(note);
        }
        if (underWay) {
            held.Release();
            if (!done.empty()) Tell(ui, done);
            if (!wait.Turn(ui, *underWay))
                return Status::Failure(ParentPath(underWay->Note), "Another Program Is Changing The Suite's Files");
            continue;
        }
        wait.Stop();
        if (done.empty()) return Status::Success();
        held.Release();
        Tell(ui, done);
        if (round >= 3) return Status::Success();
    }
}

}  // namespace

Status TakeSuiteFoldersQuietly(Suite& suite, Ui& ui, FolderLock& held, QuietSettlement& found) {
    return TakeSuiteFolders(suite, ui, held, &found);
}

Status SettleSuiteFolders(Suite& suite, Ui& ui, FolderLock& held) { return TakeSuiteFolders(suite, ui, held, nullptr); }

Status StartSuite(Suite& suite) {
    if (auto st = ReadSystemConfig(suite); !st) return st;
    return LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName);
}

Status StartSuite(Suite& suite, Ui& ui) {
    if (auto st = ReadSystemConfig(suite); !st) return st;
    FolderLock held;
    if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) return settled;
    return LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName);
}

std::string StartupMessage(const Status& status) {
    std::string where = status.File;
    if (status.Line > 0) where += ", line " + std::to_string(status.Line);
    if (status.Record > 0) where += ", record " + std::to_string(status.Record);
    return status.FullCause() + " :\n\n" + where + "\n\nThe Program Cannot Continue !";
}

Status StartupReadFailure(const Status& lower) {
    if (lower.Absent()) return Status::Failure(lower.File, "File Not Found");
    return Status::Failure(lower.File, "Cannot Read File").Because(lower);
}

Status StartupFolderFailure(const std::string& folder, int error) {
    return Status::Failure(folder, "Cannot Create Folder").Because(error);
}

int ReportStartupFailure(Ui& ui, const Status& status) {
    Tell(ui, StartupMessage(status), true);
    return 1;
}

int ReportProgramFailure(Ui& ui, const std::string& program, const std::string& cause) {
    return ReportStartupFailure(ui, Status::Failure(program, cause));
}

}  // namespace tarnivex
