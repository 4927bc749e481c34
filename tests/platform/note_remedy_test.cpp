// The user's remedies for a note that cannot be settled: what the boxes name, and putting the
// old contents back on a disk that gives a file no second name.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

#include "fixtures/forked_child.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;
using test::Tree;

// A folder on a disk that gives no file a second name (a FAT stick), for the life of a test.
struct DiskWithoutLinks {
    explicit DiskWithoutLinks(const std::string& folder) { SetFoldersWithoutLinks({folder}); }
    ~DiskWithoutLinks() { SetFoldersWithoutLinks({}); }
    DiskWithoutLinks(const DiskWithoutLinks&) = delete;
    DiskWithoutLinks& operator=(const DiskWithoutLinks&) = delete;
};

// Every file the step left is named in the box by what it holds, never by its marked name: the
// removal of the note removes nothing it has not named.
void ExpectEveryLeftoverNamed(const NoteSettlement& n) {
    const std::string text = SettlementText(n);
    EXPECT_EQ(text.find(kLeftoverMark), std::string::npos) << text;
    for (const std::string& leftover : n.Leftovers) {
        EXPECT_NE(text.find(LeftoverText(leftover)), std::string::npos) << LeftoverText(leftover) << " in:\n" << text;
    }
}

// A part's drawing deleted and its program replaced on a disk without links, cut off after the
// delete; the program's waiting new content then lost, so that the note cannot be completed.
// The user puts the old contents back, and that is killed while the drawing is copied back (the
// file-size limit stops the copy at a chosen size): the drawing is never left cut; the note is
// named again, with the cut copy, and putting back again leaves the old part whole.
TEST(NoteRemedy, APutBackKilledMidCopyOnADiskWithoutLinksLeavesTheOldContentWhole) {
    TempDir dir;
    const DiskWithoutLinks fat(dir.Path());
    std::string drawing;
    for (int i = 0; drawing.size() < 300000; ++i) drawing += "old drawing line " + std::to_string(i) + "\n";
    dir.Write("Job/A.drw", drawing);
    dir.Write("Job/A.prg", "old program");
    const Tree old = test::FilesBelow(dir / "Job");
    ForkedChild step([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "A.drw") std::raise(SIGKILL);
        });
        FileStep made("Delete A.drw", dir / "Job/~A.jnl");
        made.Delete(dir / "Job/A.drw");
        made.Replace(dir / "Job/A.prg", "new program");
        return made.Commit() ? 0 : 1;
    });
    ASSERT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_FALSE(PathExists(dir / "Job/A.drw"));
    std::string waiting;
    for (const DirEntry& e : ListDirectory(dir / "Job"))
        if (e.name.rfind(std::string("A.prg") + kLeftoverMark + "new", 0) == 0) waiting = dir / ("Job/" + e.name);
    ASSERT_TRUE(RemoveFile(waiting)) << "the program's new content waits";
    const NoteSettlement n = SettleNote(dir / "Job/~A.jnl");
    ASSERT_EQ(n.What, NoteSettlement::Outcome::Unsettled);
    ASSERT_TRUE(CanPutOldBack(n)) << SettlementText(n);
    ExpectEveryLeftoverNamed(n);

    ForkedChild putBack([&] {
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return PutOldBack(n) ? 0 : 1;
    });
    ASSERT_EQ(putBack.Wait(), (ProcessEnd{0, SIGXFSZ})) << "stopped while it copied the drawing back";
    const std::string now = dir.Read("Job/A.drw");
    EXPECT_TRUE(!PathExists(dir / "Job/A.drw") || now == drawing) << "the drawing is cut: " << now.size() << " bytes";

    const NoteSettlement again = SettleNote(dir / "Job/~A.jnl");
    ASSERT_EQ(again.What, NoteSettlement::Outcome::Unsettled) << SettlementText(again);
    ASSERT_TRUE(CanPutOldBack(again)) << SettlementText(again);
    ExpectEveryLeftoverNamed(again);
    ASSERT_TRUE(PutOldBack(again));
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), old) << "the old part whole, nothing of the step left";
}

}  // namespace
}  // namespace tarnivex
