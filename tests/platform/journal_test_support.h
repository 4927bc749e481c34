// What the journal's tests share: a file put in place, a process number that runs nowhere here,
// a group killed after its first file, and a folder on a disk without links.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "fixtures/forked_child.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex::test {

inline void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

// A process number that runs nowhere here: a child that has ended and been reaped.
inline int EndedProcess() {
    ForkedChild ended([] { return 0; });
    EXPECT_EQ(ended.Wait(), ProcessEnd{});
    return ended.Pid();
}

// A group in "Lib/" killed after its first file, its note left.
struct Killed {
    TempDir dir;
    std::string note = StepNotePath(dir / "Lib/Shop.journal");
    Killed() {
        Put(dir.Path(), "Lib/Shop.D", "shapes, old");
        Put(dir.Path(), "Lib/Shop.dft", "defaults, old");
        ForkedChild child([&] {
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::AfterRename && BaseName(target) == "Shop.D") std::raise(SIGKILL);
            });
            return ReplaceGroup(dir / "Lib/Shop.", "journal", {{"D", "shapes, new"}, {"dft", "defaults, new"}}) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
        EXPECT_TRUE(PathExists(note));
    }
    std::string Pair() const { return dir.Read("Lib/Shop.D") + " | " + dir.Read("Lib/Shop.dft"); }
};

// A folder on a disk that gives no file a second name (a FAT stick), for the life of a test.
struct DiskWithoutLinks {
    explicit DiskWithoutLinks(const std::string& folder) { SetFoldersWithoutLinks({folder}); }
    ~DiskWithoutLinks() { SetFoldersWithoutLinks({}); }
    DiskWithoutLinks(const DiskWithoutLinks&) = delete;
    DiskWithoutLinks& operator=(const DiskWithoutLinks&) = delete;
};

}  // namespace tarnivex::test
