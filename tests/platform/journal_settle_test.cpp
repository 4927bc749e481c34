// Settling a folder: what a note that cannot be settled says and its remedy, any disk, a folder
// however it is spelled, and a second computer on the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/forked_child.h"
#include "older_note.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "journal_test_support.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::DiskWithoutLinks;
using test::EndedProcess;
using test::ForkedChild;
using test::Killed;
using test::Put;
using test::TempDir;

// ---- Settling a folder ----

// What a settlement that cannot act says: the note, the step, each file's state, what the step
// left beside them (by what it holds, never by its marked name, which no list shows) and what
// the user can do; its remedy keeps every file and removes only the
// note and what the step left, and never a note that changed since it was read.
TEST(SettleFolder, ANoteThatCannotBeSettledIsToldAndItsRemedyKeepsEveryFile) {
    const Killed killed;
    ASSERT_TRUE(ReplaceFile(killed.dir / "Lib/Shop.D", "shapes, old"));  // put back after the rename
    const FolderSettlement settled = SettleFolder(killed.dir / "Lib");
    ASSERT_FALSE(settled);
    const NoteSettlement& n = *settled.FirstUnsettled();
    EXPECT_EQ(n.Step, "Replace Shop.D Shop.dft");
    const std::string text = SettlementText(n);
    std::string waiting;
    for (const std::string& leftover : n.Leftovers)
        if (leftover.find(std::string("Shop.dft") + kLeftoverMark + "new") != std::string::npos) waiting = leftover;
    ASSERT_FALSE(waiting.empty());
    EXPECT_EQ(text,
              "A step that was cut off (Replace Shop.D Shop.dft) left a note that cannot be settled:\n" +
                  PathAsListed(killed.note) + ": notes a step whose files have changed since\n" + killed.dir / "Lib/Shop.D" +
                  " : holds what it held before; the step's new content is gone\n" + killed.dir / "Lib/Shop.dft" +
                  " : holds what it held before; the step's new content waits beside it\nLeft beside them by the step:\n"
                  "the old content kept aside beside " + killed.dir / "Lib/Shop.D" + "\nthe new content that waits beside " +
                  killed.dir / "Lib/Shop.dft" + "\na second name of " + killed.dir / "Lib/Shop.dft" +
                  ", kept while the step runs\nKeep the files you want, then let the note "
                  "be removed with what the step left beside them, as told above: every file stays as it is then.");

    ASSERT_TRUE(ReplaceFile(killed.note, *ReadFileBytes(killed.note) + " "));
    const Status refused = ClearNote(n);
    EXPECT_FALSE(refused) << "a note changed since it was read is not removed";
    EXPECT_EQ(refused.Text(), PathAsListed(killed.note) + ": has changed since it was read: settle it again");
    EXPECT_TRUE(PathExists(killed.note));
    ASSERT_TRUE(ReplaceFile(killed.note, n.NoteBytes));
    ASSERT_TRUE(ClearNote(n));
    EXPECT_EQ(killed.Pair(), "shapes, old | defaults, old");
    EXPECT_EQ(test::FilesBelow(killed.dir.Path(), true),
              (test::Tree{{"Lib/", ""}, {"Lib/Shop.D", "shapes, old"}, {"Lib/Shop.dft", "defaults, old"}}));
}

// Only what a note names is ever removed. Files and a folder of the user's whose names look like
// what a step leaves (as the suite named its leftovers before they carried a mark), and marked
// leftovers that no note names, stay through every settlement, beside a note that is damaged and
// its remedy, and beside an unrelated step; they are the user's in every listing and copy.
TEST(SettleFolder, OnlyWhatANoteNamesIsEverRemoved) {
    TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    const std::string mark(1, kLeftoverMark);
    const std::vector<std::string> users = {"PLATE.prg.old2019-backup", "ORDERS.new2020-sheet1",
                                            "Archive.old3071-2024Q1/PLAN.drw", "Archive.old3071-2024Q1/Notes.txt",
                                            "PLATE.prg.new" + dead + "-abcdef", "PLATE.prg.tmp" + dead + "-abcdef"};
    const std::vector<std::string> unnamed = {"PLATE.prg" + mark + "new" + dead + "-abcdef",
                                              "PLATE.prg" + mark + "tmp" + dead + "-abcdef"};
    for (const std::string& name : users) dir.Write("Job/" + name, "the user's");
    for (const std::string& name : unnamed) dir.Write("Job/" + name, "no note names it");
    Put(dir.Path(), "Job/PLATE.drw", "drawing");
    for (const std::string& name : users) {
        EXPECT_FALSE(IsJournalFile(BaseName(name))) << name << " is listed, copied and exported as the user's";
    }
    const test::Tree before = test::FilesBelow(dir / "Job", true);

    FolderSettlement settled = SettleFolder(dir / "Job");
    EXPECT_TRUE(settled);
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), before);

    // Beside a damaged note, whose remedy removes the note alone.
    dir.Write(StepNotePath("Job/~Part.jnl"), "damaged");
    settled = SettleFolder(dir / "Job");
    ASSERT_EQ(settled.Notes.size(), 1u);
    EXPECT_TRUE(settled.Notes[0].Leftovers.empty());
    ASSERT_TRUE(ClearNote(settled.Notes[0]));
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), before);

    // During an unrelated step, and after it.
    FileStep copy("Copy File As PLATE", dir / "Job/~Part.jnl");
    copy.ReplaceFrom(dir / "Job/COPY.drw", dir / "Job/PLATE.drw");
    ASSERT_TRUE(copy.Commit());
    test::Tree after = before;
    after.emplace("COPY.drw", "drawing");
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), after);
}

// Beside a note that reads and is kept, a damaged one's remedy leaves what the other still
// names: that note's waiting new content stays for its own settlement.
TEST(SettleFolder, ADamagedNotesRemedyLeavesWhatAnotherNoteNames) {
    const Killed killed;
    ASSERT_TRUE(ReplaceFile(killed.dir / "Lib/Shop.D", "made anew"));
    ASSERT_TRUE(ReplaceFile(StepNotePath(killed.dir / "Lib/~Other.jnl"), "damaged"));
    const FolderSettlement settled = SettleFolder(killed.dir / "Lib");
    ASSERT_EQ(settled.Notes.size(), 2u);
    const NoteSettlement& group = settled.Notes[1];
    const NoteSettlement& damaged = settled.Notes[0];
    ASSERT_EQ(damaged.Why, NoteSettlement::Reason::Damaged);
    ASSERT_EQ(group.Why, NoteSettlement::Reason::ChangedSince);
    ASSERT_EQ(group.Files.size(), 2u);
    const std::string waiting = group.Files[1].Staged;
    ASSERT_FALSE(waiting.empty());
    EXPECT_TRUE(damaged.Leftovers.empty());
    ASSERT_TRUE(ClearNote(damaged));
    EXPECT_TRUE(PathExists(waiting));
    EXPECT_EQ(SettleNote(killed.note).Files[1].Staged, waiting);
}

// ---- Any disk ----

// Where a disk refuses links, the journal keeps its copies by copying: a replaced file's old
// content is a copy of its own beside it while the step runs, a delete puts the file aside, a
// note goes in place without a link, and a kill is completed as anywhere else. A first save's
// file is made there too.
TEST(AnyDisk, WhereADiskMakesNoLinksTheJournalKeepsCopies) {
    TempDir dir;
    Put(dir.Path(), "Fat/PLATE.drw", "old drawing");
    Put(dir.Path(), "Fat/PLATE.prg", "old program");
    Put(dir.Path(), "Fat/PLATE.bmp", "preview");
    Put(dir.Path(), "Disk/a", "a");
    const DiskWithoutLinks fat(dir / "Fat");
    EXPECT_EQ(LinkFile(dir / "Fat/PLATE.drw", dir / "Fat/second"), EPERM);
    EXPECT_EQ(LinkFile(dir / "Disk/a", dir / "Disk/b"), 0) << "other folders as their disk is";

    // Paused at its first rename: the old drawing is kept as a copy, the drawing a file of its own.
    ForkedChild step([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "PLATE.drw") ForkedChild::Pause();
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLATE.drw") std::raise(SIGKILL);
        });
        FileStep made("Copy File As PLATE", dir / "Fat/~Part.jnl");
        made.Replace(dir / "Fat/PLATE.drw", "new drawing");
        made.Replace(dir / "Fat/PLATE.prg", "new program");
        made.Delete(dir / "Fat/PLATE.bmp");
        return made.Commit() ? 0 : 1;
    });
    ASSERT_TRUE(step.WaitPaused());
    std::string kept;
    for (const DirEntry& e : ListDirectory(dir / "Fat"))
        if (e.name.rfind(std::string("PLATE.drw") + kLeftoverMark + "old", 0) == 0) kept = dir / ("Fat/" + e.name);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadFileBytes(kept).value_or(""), "old drawing");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "Fat/PLATE.drw").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << "a copy, not a second name";
    step.Resume();
    EXPECT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));

    const FolderSettlement settled = SettleFolder(dir / "Fat");
    ASSERT_TRUE(settled) << SettlementText(*settled.FirstUnsettled());
    EXPECT_EQ(test::FilesBelow(dir / "Fat", true),
              (test::Tree{{"PLATE.drw", "new drawing"}, {"PLATE.prg", "new program"}}));

    RewriteLock turn;
    EXPECT_TRUE(TakeRewriteTurn(turn, dir / "Fat/Stock.lst", std::string_view("first list")));
    EXPECT_EQ(dir.Read("Fat/Stock.lst"), "first list");
}

// ---- One folder, however it is spelled ----

// A job root that a second installation names through a symbolic link: one folder, one lock,
// one note. A settler that comes through the other spelling settles the note a killed step left,
// and a process that holds the folder through one spelling holds it through the other.
TEST(OneFolder, ASecondSpellingMeetsTheSameLockAndSettlesTheSameNote) {
    TempDir dir;
    Put(dir.Path(), "Jobs/PLATE.prg", "old program");
    Put(dir.Path(), "Jobs/PLATE.rpt", "old report");
    // The second installation names the job root through a link; the folder itself is "Jobs".
    ASSERT_TRUE(MakeDirectory(dir / "Second"));
    ASSERT_EQ(::symlink(dir.Path().c_str(), (dir / "Second/Root").c_str()), 0);
    const std::string second = dir / "Second/Root/Jobs";
    ForkedChild killed([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLATE.prg") std::raise(SIGKILL);
        });
        return ReplaceGroup(dir / "Jobs/PLATE.", "~Jobcopy.jnl", {{"prg", "new program"}, {"rpt", "new report"}}) ? 0 : 1;
    });
    ASSERT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_EQ(dir.Read("Jobs/PLATE.prg"), "new program");

    // In a child that an alarm ends: a settler that waited on itself would hang the test.
    ForkedChild settler([&] {
        ::alarm(60);
        FolderLock lock;
        if (lock.TryTake({second}, "Tarnivex32: Start") != FolderLock::Outcome::Taken) return 2;
        const FolderSettlement settled = SettleFolder(second);
        if (!settled || settled.PutInPlace().size() != 1 || BaseName(settled.PutInPlace()[0]) != "PLATE.rpt") return 3;
        return 0;
    });
    EXPECT_EQ(settler.Wait(), ProcessEnd{}) << "the settler through the link settles, never waits on itself";
    EXPECT_EQ(dir.Read("Jobs/PLATE.prg") + " | " + dir.Read("Jobs/PLATE.rpt"), "new program | new report");
    EXPECT_EQ(test::FilesBelow(dir / "Jobs", true),
              (test::Tree{{"PLATE.prg", "new program"}, {"PLATE.rpt", "new report"}}));

    // Held through one spelling, the folder is held through the other: once, by this process.
    {
        FolderLock first, again;
        ASSERT_EQ(first.TryTake({dir / "Jobs"}, "Tarnivex32: Copy"), FolderLock::Outcome::Taken);
        EXPECT_TRUE(HoldsFolderLock(second + "/"));
        EXPECT_EQ(again.TryTake({second, dir / "Jobs/"}, "Tarnivex32: Settle"), FolderLock::Outcome::Taken);
        first.Release();
        EXPECT_TRUE(HoldsFolderLock(dir / "Jobs")) << "held while one holder is left";
        ForkedChild other([&] {
            FolderLock lock;
            return lock.TryTake({second}, "Tarnirvs") == FolderLock::Outcome::HeldByAnother ? 0 : 1;
        });
        EXPECT_EQ(other.Wait(), ProcessEnd{}) << "another program meets the lock through either spelling";
    }
    EXPECT_FALSE(HoldsFolderLock(second));
    EXPECT_FALSE(PathExists(dir / ("Jobs/" + std::string(kFolderLockName))));
}


// ---- A second computer on the same files ----

// A program that names itself as `computer` names (a process number that means nothing here, as
// another computer's does) and posts PLATE holding the job folder, pausing after the program's
// rename; `die` kills it there instead.
int PostElsewhere(const std::string& job, const std::string& computer, int process, bool die) {
    SetOwnIdentity(ProcessIdentity{computer, process, 0, {}});
    FolderLock lock;
    if (lock.TryTake({job}, "Tarnivex32: Post PLATE") != FolderLock::Outcome::Taken) return 2;
    static bool kill;
    kill = die;
    SetCommitObserver([](CommitPoint point, const std::string& target) {
        if (point != CommitPoint::AfterRename || BaseName(target) != "PLATE.prg") return;
        if (kill) std::raise(SIGKILL);
        ForkedChild::Pause();
    });
    return ReplaceGroup(job + "/PLATE.", "~Jobcopy.jnl", {{"prg", "new program"}, {"rpt", "new report"}}) ? 0 : 1;
}

// A step that a process of another computer makes, or one of this computer whose number means
// nothing here (another process table): never taken for dead while it runs, its note told as
// under way there and its lock waited for, named with its computer. Once it has ended, its note
// is settled at once, where the disk carries locks between computers as this one does.
TEST(SecondComputer, AStepOfAnotherComputerIsNeverTakenForDead) {
    const std::string here = OwnIdentity().Computer;
    for (const std::string& computer : {std::string("WS2"), here}) {
        SCOPED_TRACE(computer);
        const bool elsewhere = computer != here;
        TempDir dir;
        Put(dir.Path(), "Job/PLATE.prg", "old program");
        Put(dir.Path(), "Job/PLATE.rpt", "old report");
        const std::string job = dir / "Job";
        const int process = EndedProcess();
        {
            ForkedChild post([&] { return PostElsewhere(job, computer, process, false); });
            ASSERT_TRUE(post.WaitPaused());
            const test::Tree during = test::FilesBelow(dir.Path(), true);
            const FolderSettlement settled = SettleFolder(job);
            ASSERT_EQ(settled.Notes.size(), 1u);
            const NoteSettlement& n = settled.Notes[0];
            EXPECT_EQ(n.What, NoteSettlement::Outcome::UnderWay) << SettlementText(n);
            EXPECT_EQ(n.Process, process);
            EXPECT_EQ(n.Computer, computer);
            if (elsewhere) {
                EXPECT_NE(SettlementText(n).find("process " + std::to_string(process) + " on WS2 is still making"), std::string::npos)
                    << SettlementText(n);
            }
            EXPECT_EQ(test::FilesBelow(dir.Path(), true), during) << "nothing of a step under way is touched";

            // Its lock is waited for; another computer's holder is named as its lock says (a
            // process number of this computer that runs nowhere here is one a killed holder
            // may have left: it is not named).
            FolderLock lock;
            EXPECT_EQ(lock.TryTake({job}, "Tarnivex32: Copy"), FolderLock::Outcome::HeldByAnother);
            if (elsewhere) {
                ASSERT_TRUE(lock.Holder()) << "the holder is named";
                EXPECT_EQ(lock.Holder()->Process, process);
                EXPECT_EQ(lock.Holder()->Computer, computer);
                EXPECT_EQ(FolderWaitText(lock.Holder(), lock.HeldFolder()),
                          "Waiting For Tarnivex32: Post PLATE (process " + std::to_string(process) +
                              " on WS2) To Finish In " + job);
            }

            post.Resume();
            EXPECT_EQ(post.Wait(), ProcessEnd{});
            EXPECT_EQ(dir.Read("Job/PLATE.prg") + " | " + dir.Read("Job/PLATE.rpt"), "new program | new report");
        }
        {
            Put(dir.Path(), "Job/PLATE.prg", "old program");
            Put(dir.Path(), "Job/PLATE.rpt", "old report");
            ForkedChild post([&] { return PostElsewhere(job, computer, process, true); });
            ASSERT_EQ(post.Wait(), (ProcessEnd{0, SIGKILL}));
            const FolderSettlement settled = SettleFolder(job);
            ASSERT_EQ(settled.Notes.size(), 1u);
            // Its maker holds nothing on a disk whose locks reach every computer: gone.
            EXPECT_EQ(settled.Notes[0].What, NoteSettlement::Outcome::Completed) << SettlementText(settled.Notes[0]);
            EXPECT_EQ(test::FilesBelow(job, true), (test::Tree{{"PLATE.prg", "new program"}, {"PLATE.rpt", "new report"}}));
        }
    }
}

// Locks and notes that the version before wrote, naming no computer, are this computer's: a lock
// names its holder while it runs, and a note is settled as that version settled it.
TEST(SecondComputer, LocksAndNotesOfTheVersionBeforeStillRead) {
    TempDir dir;
    ForkedChild holder([] {
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitPaused());
    dir.Write("~Folder.lck", std::to_string(holder.Pid()) + "\n" + std::to_string(ProcessStartTime(holder.Pid())) +
                                 "\nTarnitol: Delete Tool\n");
    const auto owner = ReadLockOwner(dir / "~Folder.lck");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Process, holder.Pid());
    EXPECT_TRUE(owner->OnThisComputer());
    EXPECT_EQ(owner->Note, "Tarnitol: Delete Tool");
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    EXPECT_FALSE(ReadLockOwner(dir / "~Folder.lck")) << "one that has ended holds nothing";

    // The note of the version before that: the step's files named by their paths, without the
    // computer, the phase and the token, under the name without the mark.
    const Killed killed;
    const std::string older = killed.dir / "Lib/~Shop.journal.jnl";
    ASSERT_TRUE(ReplaceFile(older, test::OlderForm(*ReadFileBytes(killed.note), true)));
    ASSERT_TRUE(RemoveFile(killed.note));
    const NoteSettlement settled = SettleNote(older);
    EXPECT_EQ(settled.What, NoteSettlement::Outcome::Completed) << SettlementText(settled);
    EXPECT_EQ(killed.Pair(), "shapes, new | defaults, new");
    EXPECT_EQ(test::FilesBelow(killed.dir / "Lib", true),
              (test::Tree{{"Shop.D", "shapes, new"}, {"Shop.dft", "defaults, new"}}));
}

}  // namespace
}  // namespace tarnivex
