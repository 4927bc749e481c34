// Where every byte the controls sent ended, checked against the ledger.
#include "random_schedule_runner.h"

namespace tarnivex::random_schedule {

// Compares what a finished run left on disk and on the lines with the schedule's ledger, reporting
// each mismatch through Problem and carrying on. The job directory is read once, and each file the
// ledger accounts for is taken out of the copy `left`. Dialog results come before the places,
// because the files expected of an aborted program depend on whether its dialog stored it. Places
// with a known name are settled first, then CheckNewPrograms and CheckKeptAside take the numbered
// files. Whatever remains after both is unexpected. Sends and the program folder are checked last,
// independently of `left`.
void Runner::Check() {
    // Each control sent its items whole, in order.
    for (int port = 1; port <= 2; ++port) {
        std::string queued;
        // Built from the Play steps in step order, so an item sent twice, left out or out of turn
        // makes the logs differ.
        for (const Step& step : s_.steps)
            if (step.kind == Step::Kind::Play && step.port == port)
                queued += s_.items[static_cast<std::size_t>(step.item)].Bytes();
        if (players_[port]->Log() != queued)
            Problem("COM" + std::to_string(port) + "'s control did not send all its items");
    }

    std::map<std::string, std::string> files;  // the job directory's
    // A file that cannot be read still gets an entry, so it shows up with wrong contents rather
    // than as missing.
    for (const DirEntry& entry : ListDirectory(f_.suite.JobDirectory))
        if (!entry.isDirectory)
            files[entry.name] = ReadFileBytes(f_.suite.JobDirectory + entry.name).value_or("<unreadable>");
    std::map<std::string, std::string> left = files;  // not accounted for yet
    const auto take = [&](const std::string& name, const std::string& want, const std::string& from) {
        const auto it = left.find(name);
        if (it == left.end()) {
            Problem(name + " is missing (" + from + "): \"" + Visible(want) + "\"");
            return;
        }
        if (it->second != want)
            Problem(name + " (" + from + ") holds \"" + Visible(it->second) + "\", not \"" + Visible(want) + "\"");
        // Taken out even when its contents are wrong, so one bad file is not reported again as
        // unexpected.
        left.erase(it);
    };

    // Dialogs: stored or not, as their items ask.
    std::map<int, bool> cutStored;
    for (const DialogPlan& plan : s_.dialogs) {
        if (!plan.result) {
            Problem("dialog " + plan.name + " never ran");
            continue;
        }
        // An empty `stored` sets no expectation: an Abort in mid-program may fall either side of
        // the store.
        if (plan.stored && plan.result->Stored != *plan.stored)
            Problem("dialog " + plan.name + (plan.result->Stored ? " stored a program" : " stored nothing") + ": \"" +
                    Visible(plan.result->Message) + "\"");
        // Keyed by the index in `places`, which the loop over the places looks up again.
        if (plan.place >= 0) cutStored[plan.place] = plan.result->Stored;
        if (plan.result->Stored && plan.result->Message != "\"" + plan.name + "\" Received !")
            Problem("dialog " + plan.name + " said \"" + Visible(plan.result->Message) + "\"");
    }

    std::vector<const Place*> newPrograms;
    std::vector<const Place*> received;
    for (std::size_t i = 0; i < s_.places.size(); ++i) {
        const Place& p = s_.places[i];
        switch (p.kind) {
            case Place::Kind::Named: take(p.name + ".prg", p.text, p.from); break;
            case Place::Kind::KeptNamed: take(p.name, p.text, p.from); break;
            case Place::Kind::NewProgram: newPrograms.push_back(&p); break;
            case Place::Kind::KeptReceived: received.push_back(&p); break;
            case Place::Kind::CutByAbort: {
                // A dialog without a result has no entry here and reads as not stored, so the two
                // kept parts are expected.
                if (cutStored[static_cast<int>(i)]) {
                    take(p.name + ".prg", p.text, p.from + ", stored whole");
                    break;
                }
                const std::string first = p.name + ".rcv";
                const std::string rest = p.name + " Rest.rcv";
                // Looked up with count first, because left[first] on a missing name would add an
                // empty file to the map.
                const bool both = left.count(first) && left.count(rest);
                const std::string together = both ? left[first] + left[rest] : std::string();
                // The abort must have split the bytes with something on each side: 100 bytes as 40
                // and 60 pass, as 0 and 100 they do not.
                if (!both || left[first].empty() || left[rest].empty() || together != p.raw)
                    Problem(first + " and " + rest + " (" + p.from + ") hold \"" +
                            Visible(left.count(first) ? left[first] : "<missing>") + "\" and \"" +
                            Visible(left.count(rest) ? left[rest] : "<missing>") + "\", not together \"" +
                            Visible(p.raw) + "\"");
                left.erase(first);
                left.erase(rest);
                break;
            }
        }
    }

    CheckNewPrograms(left, newPrograms);
    CheckKeptAside(left, received);
    for (const auto& [name, bytes] : left) Problem("unexpected file " + name + ": \"" + Visible(bytes) + "\"");

    CheckSends();
    CheckProgramFolder();
}

// New programs: "New Program 1" to "New Program n", each holding one program, numbered in
// the order they came on their port.
void Runner::CheckNewPrograms(std::map<std::string, std::string>& left, const std::vector<const Place*>& newPrograms) {
    // Ordered by number, not by file name, where "New Program 10" would sort before "New Program
    // 2".
    std::map<int, std::string> numbered;
    for (auto it = left.begin(); it != left.end();) {
        const std::string& name = it->first;
        const std::string prefix = "New Program ";
        // The length test asks for at least one character between the prefix and ".prg".
        const bool newProgram = name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 4 &&
                                name.compare(name.size() - 4, 4, ".prg") == 0;
        if (newProgram) {
            // atoi stops at the dot, so "12.prg" gives 12.
            numbered[std::atoi(name.substr(prefix.size()).c_str())] = it->second;
            // `name` refers into the erased entry and must not be used after this.
            it = left.erase(it);
        } else {
            ++it;
        }
    }
    // The first free numbers, none skipped.
    if (!numbered.empty() && numbered.rbegin()->first != static_cast<int>(numbered.size()))
        Problem("the new programs are numbered up to " + std::to_string(numbered.rbegin()->first) + ", for " +
                std::to_string(numbered.size()) + " programs");
    std::map<int, int> lastOnPort;
    for (const Place* p : newPrograms) {
        // 0 can mean not found, as the numbering starts at 1.
        int found = 0;
        for (const auto& [n, text] : numbered)
            if (text == p->text) found = n;
        if (found == 0) {
            Problem("no new program holds " + p->from + ": \"" + Visible(p->text) + "\"");
            continue;
        }
        // Order holds for each port alone: COM1 may have 1 and 3 while COM2 has 2. A port's first
        // program is compared with 0.
        if (found <= lastOnPort[p->port])
            Problem("New Program " + std::to_string(found) + " came after New Program " +
                    std::to_string(lastOnPort[p->port]) + " on COM" + std::to_string(p->port));
        lastOnPort[p->port] = found;
        // Claimed once, so one file cannot answer for two programs, and what is left over below
        // was sent by nobody.
        numbered.erase(found);
    }
    for (const auto& [n, text] : numbered)
        Problem("New Program " + std::to_string(n) + " holds what nobody sent as a program: \"" + Visible(text) + "\"");
}

// Kept by the background: "Received.rcv", "Received 2.rcv", ... one for each.
void Runner::CheckKeptAside(std::map<std::string, std::string>& left, const std::vector<const Place*>& received) {
    std::vector<std::string> keptNames;
    // Just as many names as the ledger expects; a file numbered higher stays in `left` and is
    // reported as unexpected by Check.
    for (std::size_t n = 1; n <= received.size(); ++n)
        keptNames.push_back(n == 1 ? std::string("Received.rcv") : "Received " + std::to_string(n) + ".rcv");
    // Which number each one got does not matter, but two with equal bytes must be there twice.
    std::multiset<std::string> keptWant;
    for (const Place* p : received) keptWant.insert(p->text);
    std::multiset<std::string> keptGot;
    for (const std::string& name : keptNames) {
        const auto it = left.find(name);
        // A missing file needs no message here: it leaves the two sets unequal.
        if (it == left.end()) continue;
        keptGot.insert(it->second);
        left.erase(it);
    }
    if (keptGot != keptWant) {
        std::string text = "the background kept aside";
        for (const auto& k : keptGot) text += " \"" + Visible(k) + "\"";
        text += "; it should have kept";
        for (const auto& k : keptWant) text += " \"" + Visible(k) + "\"";
        Problem(text);
    }
}

// Sends: each went, and the control received each program with its end, in order.
void Runner::CheckSends() {
    for (int port = 1; port <= 2; ++port) {
        std::string want;
        for (const SendPlan& plan : s_.sends) {
            if (plan.port != port) continue;
            // An outcome never set differs from any expected one, so a send that did not finish is
            // reported too.
            if (plan.outcome != plan.expected)
                Problem("send " + plan.name + (plan.outcome == SendOutcome::Sent ? " went" : " did not go"));
            // A send that failed or was aborted adds nothing, so any byte of it on the line shows
            // as a mismatch.
            if (plan.expected == SendOutcome::Sent) want += plan.program + "%";
        }
        std::string wire = f_.ReceivedOn(port);
        // The programs sent hold no DC1 of their own, so dropping it here takes nothing from them.
        if (s_.startCharacter) wire.erase(std::remove(wire.begin(), wire.end(), kDc1), wire.end());
        if (wire != want)
            Problem("COM" + std::to_string(port) + "'s control received \"" + Visible(wire) + "\", not \"" +
                    Visible(want) + "\"");
    }
}

// Nothing left behind in the program folder: no spool, no unit, no work file, no name note.
void Runner::CheckProgramFolder() {
    for (const DirEntry& entry : ListDirectory(f_.tree.ProgramDirectory())) {
        const std::string upper = ToUpper(entry.name);
        const auto ends = [&upper](const std::string& tail) {
            // The length is tested first, since the unsigned subtraction would wrap round for a
            // name shorter than the tail.
            return upper.size() >= tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (ends(".TMP") || ends(".NAM") || ends(".RCV") || upper == "COMMSTMP.PRG")
            Problem("left in the program folder: " + entry.name);
    }
}

}  // namespace tarnivex::random_schedule
