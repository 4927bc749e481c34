// The filer's steps: a program stored (alone, or the whole programs handed over together as one
// step), what is no whole program kept aside, and the log line of each, every one a step of the
// journal under the locks of the folders it changes.
#include "frontend/receive/receive_filer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/files/text_tools.h"
#include "common/text_format.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "frontend/serial/received_data.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The names of a folder, in capitals.
using FolderNames = std::set<std::string>;

}  // namespace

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
            // A receive's step by its programs, never by the receive's own files.
            Tell(StandingStepText(note, place_.suite->ProgramDirectory));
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
        const Cut cut{unit.span.Unit, stem, ParentPath(kept), true};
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
    // Told as the programs are in place, before their lines go to the log.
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
    WriteNotedLogLine();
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

}  // namespace tarnivex
