// Files replaced together as one step: a group of a shape file and its defaults, and a new
// folder filled with copies.
#include <gtest/gtest.h>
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

using test::KillThere;
using test::Names;
using test::PauseThere;
using test::stopAt;
using test::stopPassed;
using test::stopPoint;
using test::TempDir;

// The pair a crash must never split: a shape file and the default tools pointing into it.
// Its note's name is already a note's, as every caller's will be.
const std::string kGroupNote = StepNotePath("Lib.~step.jnl");

struct Group {
    TempDir dir;
    std::string stem = dir / "Lib.";
    const std::vector<GroupFile> next = {{"A", "shape, new"}, {"dft", "defaults, new"}};
    Group() {
        dir.Write("Lib.A", "shape, old");
        dir.Write("Lib.dft", "defaults, old");
    }
    std::string Pair() const { return dir.Read("Lib.A") + " | " + dir.Read("Lib.dft"); }
    // Replaces the group in a child that is killed at the given point.
    void KilledAt(CommitPoint point, const std::string& file) const {
        stopPoint = point;
        stopAt = file;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return ReplaceGroup(stem, "~step.jnl", next) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
};

const std::string kOldPair = "shape, old | defaults, old";
const std::string kNewPair = "shape, new | defaults, new";

TEST(ReplaceGroup, AKillAtAnyPointLeavesTheOldPairOrOneTheNextStartCompletes) {
    const struct {
        const char* what;
        CommitPoint point;
        std::string file;
        std::string left;      // as the kill leaves the files
        std::string finished;  // after the next start's completion
    } cases[] = {
        {"before the journal stands", CommitPoint::BeforeRename, kGroupNote, kOldPair, kOldPair},
        {"once the journal stands", CommitPoint::AfterRename, kGroupNote, kOldPair, kNewPair},
        {"between the two files", CommitPoint::AfterRename, "Lib.A", "shape, new | defaults, old", kNewPair},
        {"before the journal goes", CommitPoint::AfterRename, "Lib.dft", kNewPair, kNewPair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group group;
        group.KilledAt(c.point, c.file);
        EXPECT_EQ(group.Pair(), c.left);
        ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
        EXPECT_EQ(group.Pair(), c.finished);
        EXPECT_FALSE(PathExists(group.dir / kGroupNote));
        // Done once: a second start finds nothing to do.
        ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
        EXPECT_EQ(group.Pair(), c.finished);
    }
}

TEST(ReplaceGroup, AFileThatWasNotThereBeforeIsMadeByTheCompletion) {
    Group group;
    ASSERT_TRUE(RemoveFile(group.dir / "Lib.A"));
    group.KilledAt(CommitPoint::AfterRename, kGroupNote);
    EXPECT_FALSE(PathExists(group.dir / "Lib.A"));
    ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
    EXPECT_EQ(group.Pair(), kNewPair);
}

// A note whose files changed since is never acted on nor removed: the library made anew after
// the crash, or the old shape file put back after the step's own rename (which is no step "not
// yet done"), or a note that does not read whole. The settlement fails naming the note, however
// often it is asked, and every file stays as it is.
TEST(ReplaceGroup, ANoteWhoseFilesChangedSinceOrThatIsDamagedIsKeptAndNamed) {
    const struct {
        const char* what;
        std::function<void(Group&)> then;
        std::string pair;
    } cases[] = {
        {"the shape file made anew", [](Group& g) { g.dir.Write("Lib.A", "shape, made anew"); },
         "shape, made anew | defaults, old"},
        {"the old shape file put back", [](Group& g) { g.dir.Write("Lib.A", "shape, old"); }, kOldPair},
        {"the note damaged", [](Group& g) { g.dir.Write(kGroupNote, "not a journal"); },
         "shape, new | defaults, old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Group group;
        group.KilledAt(CommitPoint::AfterRename, "Lib.A");
        c.then(group);
        const std::string note = group.dir.Read(kGroupNote);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Status settled = FinishGroupReplace(group.stem, "~step.jnl");
            EXPECT_FALSE(settled);
            EXPECT_EQ(settled.File, group.dir / kGroupNote);
            EXPECT_EQ(group.Pair(), c.pair);
            EXPECT_EQ(group.dir.Read(kGroupNote), note) << "the note stays as it is";
        }
        // Nor does a later step of the group go over it.
        EXPECT_FALSE(ReplaceGroup(group.stem, "~step.jnl", group.next));
        EXPECT_EQ(group.Pair(), c.pair);
    }
}

TEST(ReplaceGroup, TheStepOfAProgramStillRunningIsLeftToIt) {
    Group group;
    stopPoint = CommitPoint::AfterRename;
    stopAt = "Lib.A";
    test::ForkedChild child([&] {
        SetCommitObserver(PauseThere);
        return ReplaceGroup(group.stem, "~step.jnl", group.next) ? 0 : 1;
    });
    ASSERT_TRUE(child.WaitPaused());
    ASSERT_TRUE(FinishGroupReplace(group.stem, "~step.jnl"));
    EXPECT_EQ(group.Pair(), "shape, new | defaults, old");
    EXPECT_TRUE(PathExists(group.dir / kGroupNote));
    child.Resume();
    EXPECT_EQ(child.Wait(), ProcessEnd{});
    EXPECT_EQ(group.Pair(), kNewPair);
    EXPECT_EQ(Names(group.dir.Path()), (std::vector<std::string>{"Lib.A", "Lib.dft"}));
}

// The second file cannot be replaced: the first gets its old content back and the journal goes.
TEST(ReplaceGroup, AFailedReplaceGivesTheFirstFileItsOldContentBack) {
    Group group;
    static std::string blocked;
    blocked = group.dir / "Lib.dft";
    stopPoint = CommitPoint::AfterRename;
    stopAt = "Lib.A";
    SetCommitObserver([](CommitPoint point, const std::string& target) {
        if (point != stopPoint || BaseName(target) != stopAt) return;
        RemoveFile(blocked);
        MakeDirectory(blocked);
        (void)ReplaceFile(blocked + "/inside", "x");
    });
    const Status status = ReplaceGroup(group.stem, "~step.jnl", group.next);
    SetCommitObserver(nullptr);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.File, blocked);
    EXPECT_EQ(group.dir.Read("Lib.A"), "shape, old");
    EXPECT_FALSE(PathExists(group.dir / kGroupNote));
}

// ---- A new folder filled as one step ----

// Three files copied into the new folder "Copy", noted in "Copy~Step.jnl" beside it.
struct FolderCopy {
    TempDir dir;
    std::vector<std::string> sources;
    FolderCopy() {
        for (const std::string name : {"a.mch", "b.pst", "c.trt"})
            sources.push_back(dir.Write("Data/" + name, "factory " + name));
    }
    std::string Folder() const { return dir / "Copy"; }
    std::string Journal() const { return dir / "Copy~Step.jnl"; }
    std::string Note() const { return StepNotePath(Journal()); }
    // The folder's files and contents, "-" without the folder.
    std::string Contents() const {
        if (!DirectoryExists(Folder())) return "-";
        std::string all;
        for (const std::string& name : Names(Folder())) all += name + "=" + dir.Read("Copy/" + name) + ";";
        return all;
    }
    void KilledAt(CommitPoint point, const std::string& file, int passed = 0) const {
        stopPoint = point;
        stopAt = file;
        stopPassed = passed;
        test::ForkedChild child([&] {
            SetCommitObserver(KillThere);
            return CopyIntoNewFolder(sources, Folder(), Journal()) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    }
};

const std::string kWholeCopy = "a.mch=factory a.mch;b.pst=factory b.pst;c.trt=factory c.trt;";

// The folder appears whole or not at all; once the note stands, the next start puts it in place
// with the contents noted, also where a source changed in between.
TEST(CopyIntoNewFolder, AKillAtAnyPointLeavesNoFolderOrOneTheNextStartCompletesWithTheNotedContents) {
    const struct {
        const char* what;
        CommitPoint point;
        std::string file;
        std::string left;  // as the kill leaves the folder ("-": none)
        bool taken;        // the kill leaves the journal that says the step was taken
        bool noted;        // the kill leaves a journal
        int passed;        // such seams passed before the kill
    } cases[] = {
        {"while the first journal is written", CommitPoint::BeforeRename, StepNotePath("Copy~Step.jnl"), "-", false, false, 0},
        {"before the journal stands", CommitPoint::BeforeRename, StepNotePath("Copy~Step.jnl"), "-", false, true, 1},
        {"once the journal stands", CommitPoint::AfterRename, StepNotePath("Copy~Step.jnl"), "-", true, true, 0},
        {"once the folder is in place", CommitPoint::AfterRename, "Copy", kWholeCopy, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FolderCopy copy;
        copy.KilledAt(c.point, c.file, c.passed);
        EXPECT_EQ(copy.Contents(), c.left);
        // Before, the note names only what the step was making.
        EXPECT_EQ(PathExists(copy.Note()), c.noted);
        copy.dir.Write("Data/c.trt", "changed by the user");
        ASSERT_TRUE(FinishFolderCopy(copy.Folder(), copy.Journal()));
        EXPECT_EQ(copy.Contents(), c.taken ? kWholeCopy : "-");
        EXPECT_FALSE(PathExists(copy.Note()));
        // What the dead process made goes with its note; the folder's settlement finds nothing.
        (void)SettleFolder(copy.dir.Path());
        EXPECT_EQ(Names(copy.dir.Path()), c.taken ? (std::vector<std::string>{"Copy", "Data"})
                                                  : std::vector<std::string>{"Data"})
            << "nothing of the step is left";
    }
}

// A folder someone made at the name after the kill, or a note that does not read, is never
// acted on: the settlement fails naming the note, which stays.
TEST(CopyIntoNewFolder, AFolderMadeSinceOrADamagedJournalIsNamedAndKept) {
    FolderCopy copy;
    ASSERT_TRUE(CopyIntoNewFolder(copy.sources, copy.Folder(), copy.Journal()));
    EXPECT_EQ(copy.Contents(), kWholeCopy);
    EXPECT_FALSE(PathExists(copy.Note()));

    FolderCopy made;
    made.KilledAt(CommitPoint::AfterRename, StepNotePath("Copy~Step.jnl"));
    made.dir.Write("Copy/a.mch", "put there since");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Status status = FinishFolderCopy(made.Folder(), made.Journal());
        EXPECT_FALSE(status);
        EXPECT_EQ(status.File, made.Note());
        EXPECT_EQ(made.Contents(), "a.mch=put there since;");
        EXPECT_TRUE(PathExists(made.Note()));
    }

    FolderCopy damaged;
    damaged.KilledAt(CommitPoint::AfterRename, StepNotePath("Copy~Step.jnl"));
    const std::string journal = damaged.dir.Read(StepNotePath("Copy~Step.jnl"));
    damaged.dir.Write(StepNotePath("Copy~Step.jnl"), journal.substr(0, journal.size() / 2));
    const Status status = FinishFolderCopy(damaged.Folder(), damaged.Journal());
    EXPECT_FALSE(status);
    EXPECT_EQ(status.Text(), damaged.Note() + ": is damaged");
    EXPECT_TRUE(PathExists(damaged.Note())) << "a journal that cannot be read is not thrown away";
    EXPECT_EQ(damaged.Contents(), "-");
}

}  // namespace
}  // namespace tarnivex
