// A program's first start on a disk nearly full: it needs no more room than what it leaves
// written, so that a disk with room for the suite's files starts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/last_file.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/forked_child.h"
#include "fixtures/own_disk.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

namespace tarnivex {
namespace {

long long FreeOn(const std::string& folder) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return -1;
    return static_cast<long long>(disk.f_bavail) * static_cast<long long>(disk.f_frsize);
}

// The start of a program as far as it writes: the configuration (the copy of the defaults), the
// suite's folders settled and held while the machine's files are read and made, the last file.
Status FirstStart(const test::SuiteTree& tree) {
    Suite suite;
    suite.Variant = ProgramVariant::Tarnivex32;
    suite.StartDirectory = tree.ProgramDirectory();
    if (Status read = ReadSystemConfig(suite); !read) return read;
    test::ScriptedUi ui;
    FolderLock held;
    if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) return settled;
    if (Status machine = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !machine) return machine;
    held.Release();
    ClearLastFile(suite);
    return Status::Success();
}

// A fresh tree on a memory disk of its own in a child; the first start given `leave` bytes of
// room (none: all the disk has). What the start leaves written goes to `written`.
int StartOnADisk(const test::TempDir& dir, long long leave, long long* written) {
    if (!test::OwnMountTable() || !test::MountMemoryDisk(dir.Path(), 2 * 1024 * 1024)) return 10;
    const test::SuiteTree tree(dir);
    tree.Standard();
    if (leave >= 0 && !test::FillDisk(dir.Path(), static_cast<std::size_t>(leave))) return 11;
    const long long before = FreeOn(dir.Path());
    const Status started = FirstStart(tree);
    if (!started) {
        std::fprintf(stderr, "with %lld bytes of room: %s\n", leave, started.Text().c_str());
        return 12;
    }
    if (written) *written = before - FreeOn(dir.Path());
    return 0;
}

TEST(FirstStartDisk, AFirstStartNeedsNoMoreRoomThanWhatItWrites) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting a small disk needs root's rights, which the tests have";
    // What it writes, on a disk with room enough, told through a pipe as the child's end.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    {
        test::TempDir dir;
        test::ForkedChild roomy([&] {
            long long written = 0;
            const int end = StartOnADisk(dir, -1, &written);
            if (end == 0 && ::write(pipe[1], &written, sizeof written) != sizeof written) return 13;
            return end;
        });
        ASSERT_EQ(roomy.Wait(), ProcessEnd{});
    }
    long long written = 0;
    ASSERT_EQ(::read(pipe[0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_GT(written, 0);

    test::TempDir dir;
    test::ForkedChild tight([&] { return StartOnADisk(dir, written, nullptr); });
    EXPECT_EQ(tight.Wait(), ProcessEnd{}) << "a disk with the " << written << " bytes it writes does not start it";
}

}  // namespace
}  // namespace tarnivex
