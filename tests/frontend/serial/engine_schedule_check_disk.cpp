// The oracle's look at the disk: what the background receive filed, and nothing else.
#include "engine_schedule_run.h"

namespace tarnivex::engine_schedule {

// What the background receive filed: each unit it was handed is in one file of the job
// folders (a program as stored under its header's name or a new one, in its header's folder;
// anything else kept aside byte for byte, the rest of a cut transfer beside it), and no file
// there or in the program folder is anything else.
void ScheduleRun::CheckDisk() {
    const std::string root = fe_.tree.JobRoot();
    std::map<std::string, std::string> pool;  // path below the job root -> bytes
    for (const std::string& path : fe_.JobFiles("")) pool[path] = ReadFileBytes(root + path).value_or("<unreadable>");
    for (const std::string& path : startFiles_) pool.erase(path);
    using Folders = std::vector<std::string>;
    // The folder of the file taken, or none. The folders are looked at in their order: programs
    // of the same bytes are many, and one that may lie in either folder must not take the file
    // of a later one that can lie only in the second.
    std::string foundFile;  // the name of the file the last `found` took
    const auto found = [&](const Folders& folders, const std::function<bool(const std::string&)>& named,
                           const std::string& bytes, bool leaderFree = false) -> std::optional<std::string> {
        // A file of the very bytes first: one that differs by leader alone may be another's. Of
        // files alike, the one numbered first: names are given in the order the units came, and
        // a rest goes under the stem of the part it continues.
        const auto number = [](const std::string& file) {
            std::size_t end = file.rfind('.');
            if (end != std::string::npos && end > 0 && file[end - 1] == ')') --end;
            std::size_t begin = end;
            while (begin > 0 && std::isdigit(static_cast<unsigned char>(file[begin - 1]))) --begin;
            return begin < end && end - begin < 9 ? std::stoi(file.substr(begin, end - begin)) : 1;
        };
        for (const bool exact : {true, false})
            for (const std::string& folder : folders) {
                auto best = pool.end();
                for (auto it = pool.lower_bound(folder); it != pool.end() && it->first.rfind(folder, 0) == 0; ++it) {
                    const std::string file = it->first.substr(folder.size());
                    if (file.find('/') != std::string::npos || !named(file)) continue;
                    if (it->second != bytes && (exact || !leaderFree || StripLeader(it->second) != StripLeader(bytes))) continue;
                    if (best == pool.end() || number(file) < number(best->first.substr(folder.size()))) best = it;
                }
                if (best == pool.end()) continue;
                foundFile = best->first.substr(folder.size());
                pool.erase(best);
                return folder;
            }
        return std::nullopt;
    };
    const auto take = [&](const std::string& what, const Folders& folders, const std::function<bool(const std::string&)>& named,
                          const std::string& bytes, bool leaderFree = false) {
        if (const auto folder = found(folders, named, bytes, leaderFree)) return *folder;
        std::string near;
        for (const auto& [path, held] : pool)
            for (const std::string& folder : folders)
                if (path.rfind(folder, 0) == 0) near += " " + path + " (" + std::to_string(held.size()) + " bytes)";
        Fail(what + ": not filed in " + folders.front() + (folders.size() > 1 ? " or " + folders.back() : "") + " as it came; there:" + near);
        return std::string();
    };
    // The transfer the filer notes open, for the background's port and for a dialog's own port,
    // each of which frames its own transfers: the stem its first part was kept under, and where.
    // Its rests go beside it as "<stem> Rest.rcv", "<stem> Rest 2.rcv", ...
    std::array<std::string, 2> keptBases;
    std::array<std::string, 2> keptFolders;
    const auto stemOf = [](const std::string& file) { return file.substr(0, file.size() - 4); };
    // A stem kept aside for `base`: the name itself, numbered, or (where it reads as a rest of
    // another) numbered in brackets.
    const auto keptUnder = [](const std::string& file, const std::string& base) {
        if (NumberedName(file, base, ".rcv", false)) return true;
        const std::string head = base + " (";
        return file.size() > head.size() + 5 && file.compare(0, head.size(), head) == 0 &&
               file.compare(file.size() - 5, 5, ").rcv") == 0;
    };
    // The transfer ended with this rest: its own mark, or the next program, ended it.
    const auto restEnds = [](SpanEnd end) {
        return end == SpanEnd::Mark || end == SpanEnd::Program || end == SpanEnd::Header || end == SpanEnd::GoAhead;
    };
    const auto value = [](const TransferValue& v) { return AcceptableReceivedName(v.Value) ? v.Value : std::string(); };
    // The folders a program may be filed in, by the machines selected in `of`.
    const auto programFolders = [&](const ReceivedProgram& p, const std::vector<const Suite*>& of) {
        Folders folders;
        for (const Suite* suite : of) {
            std::string machine = value(p.Machine);
            bool known = false;
            for (std::int16_t i = 1; i <= suite->MachineCount && i < static_cast<std::int16_t>(suite->MachineTable.size()); ++i)
                if (!machine.empty() && ToUpper(suite->MachineTable[static_cast<std::size_t>(i)].FileStem) == ToUpper(machine)) {
                    machine = suite->MachineTable[static_cast<std::size_t>(i)].FileStem;
                    known = true;
                }
            if (!known) machine = suite->MachineStem;
            const std::string directory = value(p.Directory).empty() ? suite->JobDirectoryName : value(p.Directory);
            const std::string folder = ProgramDirectoryPath(*suite, machine, directory).substr(root.size());
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        return folders;
    };
    // Filed by the machine selected when it came, or (one the filer got to after a change) by
    // the one selected next, or (one coming in at the change) by the one it began under; one a
    // death left, by the next start.
    const auto suitesOf = [&](const Handed& h) {
        std::vector<const Suite*> suites{&suites_[h.suite]};
        if (h.suite + 1 < suites_.size()) suites.push_back(&suites_[h.suite + 1]);
        if (h.began) suites.push_back(&suites_[*h.began]);
        if (h.epoch < static_cast<int>(restarts_.size())) suites.push_back(&suites_[restarts_[static_cast<std::size_t>(h.epoch)]]);
        return suites;
    };
    // A program its header names replaces one of that name in its folder (the user is told):
    // whether one that came later may have been filed over it.
    const auto replacedLater = [&](std::size_t index, const std::string& name, const Folders& folders) {
        for (std::size_t k = index + 1; k < handed_.size(); ++k) {
            const Handed& later = handed_[k];
            if (later.claim != 0 || later.died || later.unit.span.Kind != SpanKind::Program || !later.unit.error.empty() || !later.fileThere)
                continue;
            const ReceivedProgram q = MakeReceivedProgram(later.content, later.unit.span.End == SpanEnd::Mark, framing_.Dropped);
            if (ToUpper(value(q.Name)) != ToUpper(name)) continue;
            for (const std::string& folder : programFolders(q, suitesOf(later)))
                if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return true;
        }
        return false;
    };
    for (std::size_t index = 0; index < handed_.size(); ++index) {
        const Handed& h = handed_[index];
        // A death ends both; what the next start keeps, the background's port continues.
        if (h.died) keptBases[1].clear(), keptFolders[1].clear();
        std::string& keptBase = keptBases[h.spare ? 1 : 0];
        std::string& keptFolder = keptFolders[h.spare ? 1 : 0];
        if (h.claim != 0) {
            // A claim's transfer is its owner's to keep: a rest after it is the background's,
            // under the claim's name, in the folders of the machine selected when it comes; one
            // that comes after the port opened again (Select Machine) goes beside the rests
            // before it, in the folder of the machine the transfer began under.
            keptBase.clear();
            keptFolder.clear();
            if (!h.spare && h.unit.span.Kind == SpanKind::Incomplete && !h.unit.name.empty()) {
                keptBase = h.unit.name;
                keptFolder = suites_[h.suite].JobDirectory.substr(root.size());
            }
            continue;
        }
        const std::vector<const Suite*> suites = suitesOf(h);
        Folders jobFolders;
        for (const Suite* suite : suites)
            if (std::find(jobFolders.begin(), jobFolders.end(), suite->JobDirectory.substr(root.size())) == jobFolders.end())
                jobFolders.push_back(suite->JobDirectory.substr(root.size()));
        const PortUnit& u = h.unit;
        const auto restName = [&](const std::string& file) { return NumberedName(file, keptBase + " Rest", ".rcv", false); };
        if (h.died) {
            // What the port of a front end that died had read: framed at the next start as the
            // line framed it, from the rest of the transfer it was in (if any): each whole
            // program stored as any other, what is no program kept aside, a rest beside its
            // transfer, the tail under the name typed in the dialog receiving it, else its
            // header's name (or "Received").
            if (h.continuing && !h.restOf.empty()) {
                // A dialog's transfer: its rest goes under the name typed.
                keptBase = h.restOf;
                keptFolder = jobFolders.back();
            } else if (!h.continuing) {
                keptBase.clear();
                keptFolder.clear();
            } else if (keptBase.empty()) {
                keptFolder = jobFolders.back();
            }
            if (StripLeader(h.content).empty()) continue;
            if (!h.roomUnlimited) {
                // Read while the disk was full: kept as far as the disk took it, the rest of it
                // never written and taken by the death.
                const std::string own = !u.name.empty() ? u.name : KeptBaseOf(h.content, framing_);
                // A transfer of its own goes where its header points, else to the job folder.
                Folders candidates{keptBase.empty() ? jobFolders.back() : keptFolder};
                if (keptBase.empty() && u.name.empty())
                    candidates.insert(candidates.begin(),
                                      programFolders(MakeReceivedProgram(h.content, false, framing_.Dropped, framing_.ModeThreeHeader),
                                                     {suites.back()}).front());
                const std::string whole = StripLeader(h.content);
                std::string folder;
                auto it = pool.end();
                for (const std::string& candidate : candidates) {
                    folder = candidate;
                    for (it = pool.lower_bound(folder); it != pool.end() && it->first.rfind(folder, 0) == 0; ++it) {
                        const std::string file = it->first.substr(folder.size());
                        const std::string held = StripLeader(it->second);
                        // Named by what reached the disk: the header's name may be in what did not.
                        const bool named = keptUnder(file, own) || keptUnder(file, KeptBaseOf(it->second, framing_)) ||
                                           (!keptBase.empty() && restName(file));
                        if (file.find('/') == std::string::npos && named && !held.empty() && whole.rfind(held, 0) == 0) break;
                    }
                    if (it != pool.end() && it->first.rfind(folder, 0) == 0) break;
                }
                if (it != pool.end() && it->first.rfind(folder, 0) == 0) {
                    const std::string file = it->first.substr(folder.size());
                    if (keptBase.empty() || !restName(file)) keptBase = stemOf(file);
                    pool.erase(it);
                    keptFolder = folder;
                    Count("what a death cut on a full disk kept as far as the disk took it");
                } else {
                    keptBase.clear();
                    keptFolder.clear();
                    Count("what a death cut on a full disk lost with it");
                }
                continue;
            }
            Framer framer(framing_);
            if (h.continuing) framer.Continue({});
            framer.Put(h.content, {});
            framer.Close(SpanEnd::Closed);
            std::vector<Span> spans;
            for (const Span& span : framer.TakeSpans())
                if (span.Kind != SpanKind::Leader && span.Kind != SpanKind::GoAhead) spans.push_back(span);
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const Span& span = spans[i];
                const std::string bytes = h.content.substr(static_cast<std::size_t>(span.Begin), static_cast<std::size_t>(span.Size()));
                const std::string at = "[" + std::to_string(u.span.Begin + span.Begin) + "," + std::to_string(u.span.Begin + span.Finish) + ")";
                if (span.Kind == SpanKind::Program) {
                    keptBase.clear();
                    keptFolder.clear();
                    if (CountReceived(bytes, framing_.Dropped) < 2) continue;
                    const ReceivedProgram p = MakeReceivedProgram(bytes, true, framing_.Dropped);
                    const Folders folders = programFolders(p, suites);
                    const std::string name = value(p.Name);
                    const auto itsName = [&](const std::string& file) {
                        return name.empty() ? NumberedName(file, "New Program", ".prg", true) : file == name + ".prg";
                    };
                    if (!found(folders, itsName, p.Text) && !(!name.empty() && replacedLater(index, name, folders)))
                        take("a whole program a death left " + at, folders, itsName, p.Text);
                    Count("a whole program a death left stored at the next start");
                    continue;
                }
                if (span.Kind == SpanKind::Rest && !keptBase.empty()) {
                    take("the rest a death cut " + at, Folders{keptFolder}, restName, bytes, true);
                    Count("a rest a death cut kept beside its transfer");
                    if (EndsWithMark(bytes)) keptBase.clear(), keptFolder.clear();
                    continue;
                }
                // The tail is the transfer the dialog was receiving: under the name typed.
                const bool typedName = i + 1 == spans.size() && !u.name.empty();
                const std::string own = typedName ? u.name : KeptBaseOf(bytes, framing_);
                // Else where its header points, as the next start would have stored it whole.
                Folders keptIn{jobFolders.back()};
                if (!typedName) {
                    keptIn = programFolders(MakeReceivedProgram(bytes, false, framing_.Dropped, framing_.ModeThreeHeader),
                                            {suites.back()});
                    if (std::find(keptIn.begin(), keptIn.end(), jobFolders.back()) == keptIn.end()) keptIn.push_back(jobFolders.back());
                }
                const std::string folder = take("what a death cut " + at, keptIn,
                                                [&](const std::string& file) { return keptUnder(file, own); }, bytes, true);
                keptBase = folder.empty() ? std::string() : stemOf(foundFile);
                keptFolder = folder;
                Count("a transfer a death cut kept aside at the next start");
            }
            continue;
        }
        const std::string what = std::string(KindName(u.span.Kind)) + "/" + EndName(u.span.End) + " [" +
                                 std::to_string(u.span.Begin) + "," + std::to_string(u.span.Finish) + ")";
        if (u.file.empty() || !h.fileThere) {
            // Nothing of it was on disk: told, not filed. A rest after a transfer so lost has
            // nothing to lie beside and is kept as any other.
            if (u.span.Kind == SpanKind::Incomplete) keptBase.clear(), keptFolder.clear();
            continue;
        }
        if (u.span.Kind == SpanKind::Program && u.error.empty()) {
            if (CountReceived(h.content, framing_.Dropped) < 2) continue;
            const ReceivedProgram p = MakeReceivedProgram(h.content, u.span.End == SpanEnd::Mark, framing_.Dropped);
            // A program the control sent whole is read back by the header it was sent with.
            if (const Schedule::Whole* planned = PlannedWhole(u.span); planned && !planned->name.empty()) {
                const std::string lines = planned->machine.empty() ? "two-line" : "three-line";
                if (value(p.Name) != planned->name || value(p.Directory) != planned->directory || value(p.Machine) != planned->machine)
                    Fail("program " + what + " sent with the " + lines + " header " + planned->machine + "/" + planned->directory + "/" +
                         planned->name + " reads back as " + value(p.Machine) + "/" + value(p.Directory) + "/" + value(p.Name));
                else
                    Count("program read back by its " + lines + " header");
            }
            const Folders folders = programFolders(p, suites);
            const std::string name = value(p.Name);
            const auto itsName = [&](const std::string& file) {
                return name.empty() ? NumberedName(file, "New Program", ".prg", true) : file == name + ".prg";
            };
            if (!found(folders, itsName, p.Text)) {
                if (!name.empty() && replacedLater(index, name, folders)) {
                    Count("program replaced by a later one of its name");
                    continue;
                }
                take("program " + what + (name.empty() ? "" : " " + name), folders, itsName, p.Text);
            }
            Count(name.empty() ? "program filed under a new name" : "program filed under its header's name");
            keptBase.clear();
            keptFolder.clear();
            continue;
        }
        const ReceivedProgram header = MakeReceivedProgram(h.content, false, u.framing.Dropped, u.framing.ModeThreeHeader);
        const std::string own = AcceptableReceivedName(header.Name.Value) ? header.Name.Value : std::string("Received");
        const bool cut = u.span.Kind == SpanKind::Incomplete;
        std::string kept = h.content;
        if (!u.error.empty()) {
            static const std::regex kOnly(R"(Only (\d+) Of The)");
            std::smatch m;
            if (std::regex_search(u.error, m, kOnly)) kept = kept.substr(0, std::stoull(m[1]));
        }
        // A rest lies beside the transfer it continues, whichever machine is selected by then,
        // under its stem (a dialog's claim: the name typed).
        if (u.span.Kind == SpanKind::Rest && (!u.name.empty() || !keptBase.empty())) {
            const std::string stem = !u.name.empty() ? u.name : keptBase;
            const auto itsRest = [&](const std::string& file) { return NumberedName(file, stem + " Rest", ".rcv", false); };
            const Folders folders = keptFolder.empty() ? jobFolders : Folders{keptFolder};
            std::string folder;
            if (const auto there = found(folders, itsRest, kept)) folder = *there;
            else folder = take("the rest " + what, jobFolders, itsRest, kept);
            Count("rest kept beside its transfer");
            if (restEnds(u.span.End) || folder.empty()) {
                keptBase.clear();
                keptFolder.clear();
            } else {
                // Open still: its next rest goes beside it.
                keptBase = stem;
                keptFolder = folder;
            }
            continue;
        }
        const std::string base = !u.name.empty() ? u.name : own;
        // What no dialog named goes where its header points, as it would have gone whole.
        Folders keptIn = jobFolders;
        if (u.name.empty() && u.span.Kind != SpanKind::Rest) {
            keptIn = programFolders(header, suites);
            for (const std::string& f : jobFolders)
                if (std::find(keptIn.begin(), keptIn.end(), f) == keptIn.end()) keptIn.push_back(f);
        }
        const std::string folder = take(std::string(u.span.Kind == SpanKind::Rest ? "the rest " : "kept aside ") + what, keptIn,
                                        [&](const std::string& file) { return keptUnder(file, base); }, kept);
        if (cut && !folder.empty()) {
            keptBase = stemOf(foundFile);
            keptFolder = folder;
        } else {
            keptBase.clear();
            keptFolder.clear();
        }
        Count(u.span.Kind == SpanKind::Rest ? "rest kept beside its transfer" : "kept aside");
    }
    for (const auto& [path, bytes] : pool) Fail("filed though no unit made it: " + path + " \"" + Visible(bytes) + "\"");
    // The program folder holds no byte of it any more: the receive log and the note of a
    // program the close cut are all it left there.
    const std::string programFolder = fe_.tree.ProgramDirectory();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (startProgramFiles_.count(name) || name == kReceiveLogFile || name == "Receive.cut") continue;
        Fail("left in the program folder: " + name + " (" + std::to_string(FileSize(entry.path().string())) + " bytes)");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path(), ec))
        Fail("left on disk: " + entry.path().filename().string() + " (" + std::to_string(FileSize(entry.path().string())) + " bytes)");
}

}  // namespace tarnivex::engine_schedule
