// A program and its report committed together: a kill at any seam, what a settlement never puts
// over, a step under way, and the order of a step's writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "atomic_file_test_support.h"
#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::EntriesIn;
using test::KillThere;
using test::Names;
using test::PauseThere;
using test::stopAt;
using test::stopPoint;
using test::TempDir;

// A program and its report committed together in a child that is killed at a chosen point.
struct Pair {
    TempDir dir;
    std::string journal = dir / "work/BIG~Copy.jnl";
    std::string note = StepNotePath(journal);
    explicit Pair(bool programBefore = true) {
        if (programBefore) dir.Write("job/BIG.prg", "old program");
        dir.Write("job/BIG.rpt", "old report");
        EXPECT_TRUE(MakeDirectory(dir / "work"));
    }
    std::string Files() const {
        const auto read = [&](const char* name) { return PathExists(dir / name) ? dir.Read(name) : std::string("-"); };
        return read("job/BIG.prg") + " | " + read("job/BIG.rpt");
    }
    int Commit() const {
        AtomicFile program, report;
        if (!program.Open(dir / "job/BIG.prg") || !program.Write("new program")) return 1;
        if (!report.Open(dir / "job/BIG.rpt") || !report.Write("new report")) return 1;
        return AtomicFile::CommitTogether({&program, &report}, journal) ? 0 : 1;
    }
    void KilledAt(CommitPoint point, const std::string& file) const {
        stopPoint = point;
        stopAt = file;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return Commit();
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
};

// The child's end, waited for without reaping it: it stays a zombie until the test reaps it.
void WaitEndedNotReaped(int pid) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

using Held = CommitSettlement::Held;
using Outcome = CommitSettlement::Outcome;

// A kill at any seam of the replacement leaves a step that the settlement completes forward:
// the new pair was whole on the disk before the first rename. Nothing else is left.
TEST(CommitTogether, AKillAtAnySeamIsCompletedForward) {
    const struct {
        const char* what;
        bool programBefore;
        CommitPoint point;
        const char* file;
        std::string left;  // as the kill leaves the pair
    } cases[] = {
        {"before the program's rename", true, CommitPoint::BeforeRename, "BIG.prg", "old program | old report"},
        {"before the program's rename, no program before", false, CommitPoint::BeforeRename, "BIG.prg",
         "- | old report"},
        {"after the program's rename", true, CommitPoint::AfterRename, "BIG.prg", "new program | old report"},
        {"between the renames, no program before", false, CommitPoint::BeforeRename, "BIG.rpt",
         "new program | old report"},
        {"after the report's rename", true, CommitPoint::AfterRename, "BIG.rpt", "new program | new report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair(c.programBefore);
        pair.KilledAt(c.point, c.file);
        EXPECT_EQ(pair.Files(), c.left);
        ASSERT_TRUE(PathExists(pair.note));
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        ASSERT_TRUE(settled) << settled.Failure.Text();
        EXPECT_EQ(settled.What, Outcome::Completed);
        EXPECT_EQ(pair.Files(), "new program | new report");
        EXPECT_EQ(Names(pair.dir / "job"), (std::vector<std::string>{"BIG.prg", "BIG.rpt"}))
            << "no temporary or kept copy is left";
        EXPECT_EQ(EntriesIn(pair.dir / "work"), 0u) << "the journal goes";
        // Done once: a second settlement finds nothing to do.
        EXPECT_EQ(FinishCommitTogether(pair.journal).What, Outcome::NoJournal);
        EXPECT_EQ(pair.Files(), "new program | new report");
    }
}

// The leftovers of a dead step are no undo: the kept-aside old program may go, and the step
// still completes.
TEST(CommitTogether, AKeptAsideOldProgramDeletedMeanwhileChangesNothing) {
    Pair pair;
    pair.KilledAt(CommitPoint::BeforeRename, "BIG.rpt");
    for (const std::string& name : Names(pair.dir / "job")) {
        if (name.rfind(std::string("BIG.prg") + kLeftoverMark + "old", 0) == 0) {
            ASSERT_TRUE(RemoveFile(pair.dir / ("job/" + name)));
        }
    }
    const CommitSettlement settled = FinishCommitTogether(pair.journal);
    ASSERT_TRUE(settled) << settled.Failure.Text();
    EXPECT_EQ(pair.Files(), "new program | new report");
}

// What happened to a pair after its process died decides: a target that is neither what the step
// left nor its new content is never written over, and the kept-aside old program never goes
// back over anything. The settlement leaves every file, says what each holds and keeps the
// journal, however often it is asked.
TEST(CommitTogether, ASettlementNeverPutsAnythingOverAFileChangedSince) {
    // Rewrites of the program as the receive dialog makes them: a new file in its place.
    const auto received = [](const std::string& path, const std::string& bytes) {
        AtomicFile file;
        return file.Open(path) && file.Write(bytes) && file.Commit();
    };
    // The program edited in place: same file, same size.
    const auto editedInPlace = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        if (!f) return false;
        const bool ok = std::fwrite("NEW", 1, 3, f) == 3;
        return std::fclose(f) == 0 && ok;
    };
    const struct {
        const char* what;
        const char* killedBefore;  // the rename the kill comes before
        std::function<bool(Pair&)> then;
        std::string files;            // as left
        std::vector<Held> holds;      // program, report
        std::vector<bool> newContent;  // whether the new content is still there to name
    } cases[] = {
        {"program received twice", "BIG.rpt",
         [&](Pair& p) { return received(p.dir / "job/BIG.prg", "received 1") && received(p.dir / "job/BIG.prg", "received 2"); },
         "received 2 | old report", {Held::Other, Held::Old}, {false, true}},
        {"program received with the new program's size", "BIG.rpt",
         [&](Pair& p) { return received(p.dir / "job/BIG.prg", "received pr"); }, "received pr | old report",
         {Held::Other, Held::Old}, {false, true}},
        {"program edited in place", "BIG.rpt", [&](Pair& p) { return editedInPlace(p.dir / "job/BIG.prg"); },
         "NEW program | old report", {Held::Other, Held::Old}, {false, true}},
        {"program edited in place before its rename", "BIG.prg", [&](Pair& p) { return editedInPlace(p.dir / "job/BIG.prg"); },
         "NEW program | old report", {Held::Other, Held::Old}, {true, true}},
        {"old program deleted before its rename", "BIG.prg", [&](Pair& p) { return RemoveFile(p.dir / "job/BIG.prg"); },
         "- | old report", {Held::Other, Held::Old}, {true, true}},
        {"report replaced", "BIG.rpt", [&](Pair& p) { return received(p.dir / "job/BIG.rpt", "other report"); },
         "new program | other report", {Held::New, Held::Other}, {false, true}},
        {"the new report deleted (the visible leftover)", "BIG.rpt",
         [&](Pair& p) {
             for (const std::string& name : Names(p.dir / "job"))
                 if (name.rfind(std::string("BIG.rpt") + kLeftoverMark + "tmp", 0) == 0) return RemoveFile(p.dir / ("job/" + name));
             return false;
         },
         "new program | old report", {Held::New, Held::Old}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair;
        pair.KilledAt(CommitPoint::BeforeRename, c.killedBefore);
        ASSERT_TRUE(c.then(pair));
        const std::vector<std::string> names = Names(pair.dir / "job");
        for (int attempt = 0; attempt < 2; ++attempt) {
            const CommitSettlement settled = FinishCommitTogether(pair.journal);
            EXPECT_FALSE(settled);
            EXPECT_EQ(settled.What, Outcome::Unsettled);
            EXPECT_EQ(settled.Failure.File, pair.note);
            EXPECT_EQ(pair.Files(), c.files);
            EXPECT_EQ(Names(pair.dir / "job"), names) << "every file stays";
            EXPECT_TRUE(PathExists(pair.note));
            ASSERT_EQ(settled.Targets.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(settled.Targets[i].Holds, c.holds[i]) << i;
                EXPECT_EQ(!settled.Targets[i].NewContent.empty(), c.newContent[i]) << i;
                if (!settled.Targets[i].NewContent.empty()) {
                    EXPECT_EQ(ReadFileBytes(settled.Targets[i].NewContent).value_or(""), i == 0 ? "new program" : "new report");
                }
            }
        }
        // And no later step of the same journal goes over it.
        EXPECT_NE(pair.Commit(), 0);
        EXPECT_EQ(pair.Files(), c.files);
    }
}

// A step under way is left to its process, and no other step writes its journal over it; a
// journal that does not read whole is named and kept, and the files stay as they are.
TEST(CommitTogether, AStepUnderWayIsLeftAndADamagedJournalIsNamed) {
    {
        Pair pair;
        stopPoint = CommitPoint::BeforeRename;
        stopAt = "BIG.rpt";
        test::ForkedChild child([&] {
            SetCommitObserver(PauseThere);
            return pair.Commit();
        });
        ASSERT_TRUE(child.WaitPaused());
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        EXPECT_EQ(settled.What, Outcome::UnderWay);
        EXPECT_EQ(settled.Process, child.Pid());
        EXPECT_EQ(pair.Files(), "new program | old report");
        const std::string noted = pair.dir.Read(StepNotePath("work/BIG~Copy.jnl"));
        EXPECT_NE(pair.Commit(), 0) << "a second step waits for the first";
        EXPECT_EQ(pair.dir.Read(StepNotePath("work/BIG~Copy.jnl")), noted);
        child.Resume();
        EXPECT_EQ(child.Wait(), ProcessEnd{});
        EXPECT_EQ(pair.Files(), "new program | new report");
        EXPECT_EQ(Names(pair.dir / "job"), (std::vector<std::string>{"BIG.prg", "BIG.rpt"}));
        EXPECT_FALSE(PathExists(pair.note));
    }
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    } damages[] = {
        {"cut short", [](const std::string& j) { return j.substr(0, j.size() - 3); }},
        // Half, but never before the line naming the other copy: where half falls depends on the
        // lengths of the computer's name and the process number.
        {"cut in half", [](const std::string& j) {
             const std::size_t named = j.rfind("~Copy.jnl");
             const std::size_t line = named == std::string::npos ? 0 : j.find('\n', named) + 1;
             return j.substr(0, std::max(j.size() / 2, line));
         }},
        {"emptied", [](const std::string&) { return std::string(); }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        {
            // The copy beside the files reads whole: the step is settled from it.
            Pair pair;
            pair.KilledAt(CommitPoint::BeforeRename, "BIG.rpt");
            ASSERT_TRUE(PathExists(pair.dir / StepNotePath("job/BIG~Copy.jnl")));
            pair.dir.Write(StepNotePath("work/BIG~Copy.jnl"), d.damage(pair.dir.Read(StepNotePath("work/BIG~Copy.jnl"))));
            const CommitSettlement settled = FinishCommitTogether(pair.journal);
            if (std::string(d.what) == "emptied") {
                EXPECT_FALSE(settled) << "an empty copy names no other";
            } else {
                EXPECT_EQ(settled.What, Outcome::Completed) << settled.Failure.Text();
                EXPECT_EQ(pair.Files(), "new program | new report");
                EXPECT_FALSE(PathExists(pair.note));
                EXPECT_FALSE(PathExists(pair.dir / StepNotePath("job/BIG~Copy.jnl")));
            }
        }
        Pair pair;
        pair.KilledAt(CommitPoint::BeforeRename, "BIG.rpt");
        pair.dir.Write(StepNotePath("work/BIG~Copy.jnl"), d.damage(pair.dir.Read(StepNotePath("work/BIG~Copy.jnl"))));
        pair.dir.Write(StepNotePath("job/BIG~Copy.jnl"), d.damage(pair.dir.Read(StepNotePath("job/BIG~Copy.jnl"))));
        const std::vector<std::string> names = Names(pair.dir / "job");
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        EXPECT_FALSE(settled);
        EXPECT_EQ(settled.Failure.Text(), pair.note + ": is damaged");
        EXPECT_TRUE(settled.Targets.empty());
        EXPECT_TRUE(PathExists(pair.note));
        EXPECT_EQ(pair.Files(), "new program | old report");
        EXPECT_EQ(Names(pair.dir / "job"), names);
    }
    EXPECT_EQ(FinishCommitTogether(TempDir() / "none.jnl").What, Outcome::NoJournal) << "no journal, nothing to do";
}

// A process that has ended but that its parent has not reaped yet is no longer running: its
// journal is settled.
TEST(CommitTogether, AnEndedProcessNotYetReapedCountsAsEnded) {
    {
        Pair pair;
        stopPoint = CommitPoint::BeforeRename;
        stopAt = "BIG.rpt";
        test::ForkedChild child([&] {
            SetCommitObserver(PauseThere);
            return pair.Commit();
        });
        ASSERT_TRUE(child.WaitPaused());
        ASSERT_EQ(::kill(child.Pid(), SIGKILL), 0);
        WaitEndedNotReaped(child.Pid());
        EXPECT_FALSE(ProcessRuns(child.Pid()));
        const CommitSettlement settled = FinishCommitTogether(pair.journal);
        EXPECT_EQ(settled.What, Outcome::Completed);
        EXPECT_EQ(pair.Files(), "new program | new report");
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
}

// ---- The order of a step's writes ----

// What the seam saw, and whether the step's note stood on the disk at that moment.
struct Seen {
    CommitPoint point;
    std::string target;
    bool noteStands;
};
std::vector<Seen> seen;
std::string watchedNote;

void Record(CommitPoint point, const std::string& target) {
    seen.push_back({point, target, PathExists(watchedNote)});
}

// Every step that replaces several files: its note stands (and its folder is synced) before the
// first file is replaced, and it goes only once every folder it changed has been synced after
// the last rename.
TEST(StepOrder, TheNoteStandsBeforeTheFirstRenameAndGoesOnlyAfterTheFoldersAreSynced) {
    const struct {
        const char* what;
        const char* note;
        std::vector<std::string> targets;
        std::function<bool(TempDir&)> step;
    } cases[] = {
        {"a program and its report", "BIG~Copy.jnl", {"BIG.prg", "BIG.rpt"},
         [](TempDir& dir) {
             AtomicFile program, report;
             return program.Open(dir / "BIG.prg") && program.Write("new program") && report.Open(dir / "BIG.rpt") &&
                    report.Write("new report") &&
                    static_cast<bool>(AtomicFile::CommitTogether({&program, &report}, dir / "BIG~Copy.jnl"));
         }},
        {"a group", "Lib.~step.jnl", {"Lib.A", "Lib.dft"},
         [](TempDir& dir) {
             return static_cast<bool>(
                 ReplaceGroup(dir / "Lib.", "~step.jnl", {{"A", "shape, new"}, {"dft", "defaults, new"}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& target : c.targets) dir.Write(target, "old " + target);
        seen.clear();
        watchedNote = dir / StepNotePath(c.note);
        SetCommitObserver(Record);
        const bool made = c.step(dir);
        SetCommitObserver(nullptr);
        ASSERT_TRUE(made);
        const auto at = [&](CommitPoint point, const std::string& target) {
            for (std::size_t i = 0; i < seen.size(); ++i)
                if (seen[i].point == point && seen[i].target == target) return static_cast<int>(i);
            return -1;
        };
        int lastRename = -1;
        for (const std::string& target : c.targets) {
            const int before = at(CommitPoint::BeforeRename, dir / target);
            ASSERT_GE(before, 0) << target;
            EXPECT_TRUE(seen[static_cast<std::size_t>(before)].noteStands) << "the note stands before " << target << " is replaced";
            lastRename = std::max(lastRename, at(CommitPoint::AfterRename, dir / target));
        }
        int syncedAfter = -1;
        for (std::size_t i = static_cast<std::size_t>(lastRename) + 1; i < seen.size(); ++i) {
            if (seen[i].point != CommitPoint::FolderSynced || seen[i].target + "/" != dir.Path()) continue;
            syncedAfter = static_cast<int>(i);
            EXPECT_TRUE(seen[i].noteStands) << "the note goes only once the folder is synced";
        }
        EXPECT_GT(syncedAfter, lastRename) << "the folder is synced after the last rename";
        EXPECT_FALSE(PathExists(dir / StepNotePath(c.note)));
        for (const std::string& target : c.targets) EXPECT_NE(dir.Read(target), "old " + target) << target;
    }
}

}  // namespace
}  // namespace tarnivex
