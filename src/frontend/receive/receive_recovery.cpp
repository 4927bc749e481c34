// What receives that died left, settled at the next start: a step cut off completed and told by
// its programs' names, a dialog's program whole in its work file stored where the dialog chose,
// the units and the port's files framed and filed in the order they came.
#include "frontend/receive/receive_filer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "common/files/text_tools.h"
#include "common/text_format.h"
#include "frontend/receive/background_receive.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/spool.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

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

// A receive's step changes a receive's own file in the program folder.
bool AReceivesStep(const NoteSettlement& note, const std::string& programDirectory) {
    return std::any_of(note.Files.begin(), note.Files.end(), [&](const StepFile& f) {
        const std::string name = BaseName(f.Target);
        return SameFolder(ParentPath(f.Target), programDirectory) &&
               (IsWorkFileOfAReceive(name) || EqualsIgnoreCase(name, kReceiveLogNoteFile) ||
                EqualsIgnoreCase(name, BaseName(DialogTargetPath(JoinPath(programDirectory, kCommsTempFile)))));
    });
}

bool EndsWith(const std::string& name, const std::string& extension) {
    const std::string upper = ToUpper(name);
    const std::string tail = ToUpper(extension);
    return upper.size() > tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
}

// A program a receive's step stores: its file in a job folder, never a work file of a receive.
bool StoredProgram(const StepFile& f) {
    const std::string name = BaseName(f.Target);
    return f.What == StepFile::Change::Replace && EndsWith(name, ".prg") && !IsWorkFileOfAReceive(name);
}
bool KeptAside(const StepFile& f) { return f.What == StepFile::Change::Replace && EndsWith(BaseName(f.Target), kKeptAsideExtension); }

// "NAME" In FOLDER
std::string ProgramIn(const std::string& target) {
    const std::string name = BaseName(target);
    return Quoted(name.substr(0, name.size() - 4)) + " In " + BaseName(ParentPath(target));
}

}  // namespace

std::vector<std::string> StartSettlementTexts(const std::vector<NoteSettlement>& completed,
                                             const std::string& programDirectory) {
    std::vector<std::string> told;
    std::vector<std::string> stored;  // "NAME" In FOLDER
    std::vector<std::string> keptAside;
    for (const NoteSettlement& note : completed) {
        if (note.What != NoteSettlement::Outcome::Completed) continue;
        if (!AReceivesStep(note, programDirectory)) {
            told.push_back(SettlementText(note));
            continue;
        }
        // Told by what became of the programs, never by the receive's own files.
        for (const StepFile& f : note.Files) {
            if (StoredProgram(f)) stored.push_back(ProgramIn(f.Target));
            else if (KeptAside(f)) keptAside.push_back(f.Target);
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

std::string StandingStepText(const NoteSettlement& note, const std::string& programDirectory) {
    if (!AReceivesStep(note, programDirectory)) return SettlementText(note);
    // What the step was to store, and which of those files someone changed since.
    std::vector<std::string> programs;
    std::vector<std::string> changed;
    for (const StepFile& f : note.Files) {
        if (!StoredProgram(f) && !KeptAside(f)) continue;
        programs.push_back(StoredProgram(f) ? ProgramIn(f.Target) : f.Target);
        if (f.Now == StepFile::State::ChangedSince) changed.push_back(f.Target);
    }
    std::string what = "A Received Program";
    if (!programs.empty()) {
        what.clear();
        for (std::size_t i = 0; i < programs.size(); ++i) what += (i == 0 ? "" : ", ") + programs[i];
    }
    if (note.What == NoteSettlement::Outcome::UnderWay)
        return "Received Program Being Stored !\n\nAnother Front End Is Storing " + what + ".";
    if (note.What == NoteSettlement::Outcome::Elsewhere)
        return "Received Program Not Stored Here !\n\nThe Store Of " + what + " Was Being Made On " +
               ComputerName(note.Computer) + ", Which May Still Be Making It.";
    std::string why;
    for (std::size_t i = 0; i < changed.size(); ++i) why += (i == 0 ? "" : ", ") + changed[i];
    if (!why.empty()) why += (changed.size() == 1 ? " Has" : " Have") + std::string(" Changed Since");
    else if (note.Why == NoteSettlement::Reason::Failed) why = note.Failure.FullCause();
    else why = "The Receive's Own Files Have Changed Since";
    return "Received Program Not Stored !\n\nThe Store Of " + what +
           ", Cut Off When The Front End Ended, Cannot Be Completed: " + why + ".";
}

std::vector<std::string> SettleWhatAStartFinds(const std::vector<std::string>& folders,
                                               const std::string& programDirectory) {
    std::vector<NoteSettlement> completed;
    std::set<std::string> seen;  // a step of two folders is found in each
    for (const std::string& folder : folders) {
        if (folder.empty() || !DirectoryExists(folder)) continue;
        for (NoteSettlement& note : SettleFolder(folder).Notes)
            if (note.What == NoteSettlement::Outcome::Completed && seen.insert(note.Step + "\n" + note.Note).second)
                completed.push_back(std::move(note));
    }
    return StartSettlementTexts(completed, programDirectory);
}

// What a death left of one receive's unit, to be filed in the order it came.
struct ReceiveFiler::LeftUnit {
    std::string name;
    std::string stem;  // in capitals: the port's file it came out of
    int number = 0;
    bool whole = false;
    bool rest = false;
};

// One start's walk over what receives that died left in the program folder: their units in the
// order they came, then each port's file framed as the line framed it. Its state is what the
// walk learns as it goes: the transfer each port's file was in, what was stored and kept.
struct ReceiveFiler::Recovery {
    Recovery(ReceiveFiler& filer, const FramerSettings& framing)
        : f(filer), suite(*filer.place_.suite), programDirectory(suite.ProgramDirectory), framing(framing) {}

    bool Run();

private:
    // The work files, notes and spools there; units in the order they came.
    void List();
    // The names dialogs typed and the rests the port's files hold, from their notes.
    void ReadNotes();
    // The background's port: its own file, and the one a dialog used on the same port.
    bool Background(const std::string& stem) const {
        return stem == "RECEIVE" || stem == "RECEIVE COM" + std::to_string(f.place_.port);
    }
    // The transfer a port's file was in, as the walk goes: the background's as the filer last
    // noted it.
    std::optional<Cut>& OpenOf(const std::string& stem) {
        if (!open.count(stem)) open[stem] = Background(stem) ? noted : std::nullopt;
        return open[stem];
    }
    // `was` is where the port's file is now; the background's is noted for the next start.
    void Now(const std::string& stem, const std::optional<Cut>& was) {
        if (Background(stem)) left = was;
    }
    PortUnit UnitOf(const LeftUnit& one) const;
    // The whole programs from `list[from]` on stored as one step: how many were.
    std::size_t FileWhole(const std::vector<LeftUnit>& list, std::size_t from);
    // One unit: stored, kept aside, or (after one that must wait) handed to the filer's turn.
    void File(const LeftUnit& one, bool tail);
    // What is no whole program, kept aside: false when it waits for a folder.
    bool KeepLeft(const LeftUnit& one, bool tail, const std::string& work, std::optional<Cut>& was);
    void HandOn(const LeftUnit& one, const PortUnit& unit, const std::optional<Cut>& was);
    void FileAll(const std::vector<LeftUnit>& list, const std::function<bool(std::size_t)>& tail);
    // Where each port's thread was when the front end ended: in the rest of a transfer or not.
    void MarkSpools();
    // A port's file framed into one file per unit in one step, and those filed.
    void FrameSpool(const std::string& name);
    void TellWhatWasDone();

    ReceiveFiler& f;
    const Suite& suite;
    const std::string& programDirectory;
    const FramerSettings& framing;
    const std::string holder = "Keep What A Receive Left";
    std::vector<std::string> stored;
    std::vector<std::string> notes;  // the notes beside the port's files: names typed, rests
    std::set<std::string> live;      // the stems of receives going on in another front end
    std::vector<std::string> spools;
    std::vector<LeftUnit> units;
    std::map<std::string, int> last;  // the last unit number of each port's file
    std::map<std::string, std::string> typed;  // the name a dialog typed, by its port's file
    std::map<std::string, std::string> rests;  // the port's file holds a rest: its transfer's typed name
    std::optional<Cut> noted;
    std::optional<Cut> left;  // the background's
    std::map<std::string, std::optional<Cut>> open;
    std::vector<std::string> kept;
    bool later = false;  // a folder another program holds: what follows goes to the filer's turn
};

bool ReceiveFiler::KeepWhatAKilledReceiveLeft(const FramerSettings& framing) {
    bool open = false;
    AsFiler([&] { open = Recovery(*this, framing).Run(); });
    return open;
}

bool ReceiveFiler::Recovery::Run() {
    // A store or a keep that a death cut off is completed first (or named, and nothing of it
    // acted on): a program that was stored is never stored or told again.
    for (const NoteSettlement& note : SettleFolder(programDirectory).Notes) {
        if (note || f.toldNotes_.count(note.Note)) continue;
        f.toldNotes_.insert(note.Note);
        f.Tell(StandingStepText(note, programDirectory));
    }
    {
        FolderLock lock;
        if (f.LockFolders(lock, {programDirectory}, holder)) f.AddNotedLogLine();
        f.waits_.clear();
    }
    List();
    f.StoreWhatADialogLeft(units, live, stored);
    ReadNotes();
    noted = f.ReadOpenNote();
    left = noted;
    FileAll(units, [this](std::size_t i) {
        const LeftUnit& one = units[i];
        return std::none_of(units.begin() + static_cast<std::ptrdiff_t>(i) + 1, units.end(),
                            [&](const LeftUnit& u) { return u.stem == one.stem; }) &&
               std::none_of(spools.begin(), spools.end(), [&](const std::string& s) { return SpoolStem(s) == one.stem; });
    });
    // Each port's file is framed as the line framed it, from where it began (the rest of the
    // transfer its units left open, or a unit of its own), and made one file per unit in one
    // step: a death meanwhile leaves the port's file or its units, never both.
    MarkSpools();
    for (const std::string& name : spools) {
        if (later) break;  // filed at the next start, after what waits
        FrameSpool(name);
    }
    for (const std::string& note : notes) {
        const std::string name = ToUpper(BaseName(note));
        if (!live.count(name.substr(0, name.size() - 4))) RemoveFile(note);
    }
    TellWhatWasDone();
    // The background's transfer left open: the control may still be sending the rest of it,
    // which is no program of its own. The port is closed until it opens again.
    if (left) left->whileOpen = false;
    f.NoteOpen(left);
    return left.has_value();
}

void ReceiveFiler::Recovery::List() {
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
}

void ReceiveFiler::Recovery::ReadNotes() {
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
}

PortUnit ReceiveFiler::Recovery::UnitOf(const LeftUnit& one) const {
    PortUnit unit;
    unit.file = JoinPath(programDirectory, one.name);
    unit.port = Background(one.stem) ? f.place_.port : 0;
    unit.framing = framing;
    unit.span.Kind = one.whole ? SpanKind::Program : one.rest ? SpanKind::Rest : SpanKind::Incomplete;
    unit.span.End = one.whole ? (framing.EndMark.empty() ? SpanEnd::TimeOut : SpanEnd::Mark) : SpanEnd::Closed;
    return unit;
}

std::size_t ReceiveFiler::Recovery::FileWhole(const std::vector<LeftUnit>& list, std::size_t from) {
    if (later) return 0;
    std::vector<PortUnit> whole;
    for (std::size_t i = from; i < list.size() && list[i].whole && whole.size() < kMostInOneStep; ++i)
        whole.push_back(UnitOf(list[i]));
    if (whole.size() < 2) return 0;
    const std::size_t n = f.StoreTogether(whole, &stored);
    f.waits_.clear();
    for (std::size_t i = from; i < from + n; ++i) {
        std::optional<Cut>& was = OpenOf(list[i].stem);
        was.reset();
        Now(list[i].stem, was);
    }
    return n;
}

void ReceiveFiler::Recovery::FileAll(const std::vector<LeftUnit>& list, const std::function<bool(std::size_t)>& tail) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (const std::size_t n = FileWhole(list, i); n > 0) {
            i += n - 1;
            continue;
        }
        File(list[i], tail(i));
    }
}

void ReceiveFiler::Recovery::HandOn(const LeftUnit& one, const PortUnit& unit, const std::optional<Cut>& was) {
    // What follows is filed in the filer's turn, the transfer it may continue noted.
    if (!later) Now(one.stem, was);
    f.waits_.clear();
    later = true;
    f.Hand({unit, {}});
}

void ReceiveFiler::Recovery::File(const LeftUnit& one, bool tail) {
    const std::string work = JoinPath(programDirectory, one.name);
    std::optional<Cut>& was = OpenOf(one.stem);
    const PortUnit unit = UnitOf(one);
    if (later) {
        f.Hand({unit, {}});
        return;
    }
    if (one.whole) {
        // A whole program that waited to be filed: stored as any other.
        const std::string as = f.StoreReceivedProgram(unit);
        if (as.empty() && !f.waits_.empty()) return HandOn(one, unit, was);
        if (!as.empty()) stored.push_back(as);
        was.reset();
        Now(one.stem, was);
        return;
    }
    if (!KeepLeft(one, tail, work, was)) HandOn(one, unit, was);
}

bool ReceiveFiler::Recovery::KeepLeft(const LeftUnit& one, bool tail, const std::string& work, std::optional<Cut>& was) {
    const auto bytes = ReadFileBytes(work);
    if (!bytes) {
        // Left where it is, for whoever can read it.
        f.Tell("Cannot Read File " + work + " !\n\n" + bytes.Failure().Text() +
               "\n\nIt May Hold Data Of A Receive That Was Cut Off When The Front End Ended.");
        return true;
    }
    if (OnlyLeader(*bytes, framing.EndMark, framing.Dropped)) {
        RemoveFile(work);
        return true;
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
            where.folder = f.HeaderFolder(MakeReceivedProgram(*bytes, false, framing.Dropped, framing.ModeThreeHeader));
        }
    }
    std::string at;
    std::string stem;
    if (f.KeepAsideStep(work, where, at, stem) == StepEnd::Waits) return false;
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
    Now(one.stem, was);
    return true;
}

void ReceiveFiler::Recovery::MarkSpools() {
    std::set<std::string> stems;
    for (const std::string& name : spools) stems.insert(SpoolStem(name));
    for (const auto& [stem, name] : rests) stems.insert(stem);
    // A note the filer wrote while the background's port framed on holds only as long as the
    // port's own note says a rest is coming: the line's quiet ends a transfer with no unit.
    if (noted && noted->whileOpen) stems.insert(SpoolStem(kReceiveTempFile));
    for (const std::string& stem : stems) {
        std::optional<Cut>& was = OpenOf(stem);
        if (const auto rest = rests.find(stem); rest != rests.end()) {
            // A dialog's transfer is named as typed; the background's as the filer kept it.
            if (!rest->second.empty()) was = Cut{0, rest->second, suite.JobDirectory};
            else if (!was) was = Cut{0, std::string(), suite.JobDirectory};
        } else {
            was.reset();
        }
        Now(stem, was);
    }
}

void ReceiveFiler::Recovery::FrameSpool(const std::string& name) {
    const std::string spool = JoinPath(programDirectory, name);
    const std::string stem = SpoolStem(name);
    const auto bytes = ReadFileBytes(spool);
    if (!bytes) {
        f.Tell("Cannot Read File " + spool + " !\n\n" + bytes.Failure().Text() +
               "\n\nIt May Hold Data Of A Receive That Was Cut Off When The Front End Ended.");
        return;
    }
    if (OnlyLeader(*bytes, framing.EndMark, framing.Dropped)) {
        RemoveFile(spool);
        return;
    }
    Framer framer(framing);
    const TransferClock::time_point at{};
    if (OpenOf(stem)) framer.Continue(at);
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
        if (!f.LockFolders(lock, {programDirectory}, holder)) {
            // Another program is in the folder: the file stays for the next start.
            f.Tell("Incomplete Data Received !\n\n" + f.waits_ + ": " + spool +
                   " Is Left As It Is And Filed When The Front End Starts Again.");
            f.waits_.clear();
            return;
        }
        if (const StepOutcome split = step.Commit(); !split) {
            f.Tell("Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: " + split.Failure.Text() +
                   "\n\nIts Data Stay In " + spool + ".");
            return;
        }
    }
    FileAll(made, [&made](std::size_t i) { return i + 1 == made.size(); });
}

void ReceiveFiler::Recovery::TellWhatWasDone() {
    if (!stored.empty()) {
        // One short message, however many there were.
        const std::size_t named = std::min<std::size_t>(stored.size(), 3);
        std::string list;
        for (std::size_t i = 0; i < named; ++i) list += (i == 0 ? "" : ", ") + Quoted(stored[i]);
        if (stored.size() > named) list += " And " + std::to_string(stored.size() - named) + " More";
        f.Tell("Received Programs Stored !\n\n" + std::to_string(stored.size()) +
               (stored.size() == 1 ? " Program" : " Programs") + " Received Whole Before The Front End Ended " +
               (stored.size() == 1 ? "Was" : "Were") + " Stored At This Start: " + list + ".");
    }
    if (!kept.empty()) {
        std::string text =
            "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was Stored.\n";
        const std::size_t shown = kept.size() > 4 ? 3 : kept.size();
        for (std::size_t i = 0; i < shown; ++i) text += "\n" + kept[i];
        if (shown < kept.size()) text += "\nAnd " + std::to_string(kept.size() - shown) + " More, Kept Aside In " + suite.JobDirectory;
        f.Tell(text);
    }
}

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

}  // namespace tarnivex
