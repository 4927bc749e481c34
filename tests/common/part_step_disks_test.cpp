// A part's step on disks that have no room left or cannot be written: deletes that free room
// need none, and a source that can take no lock file is read as it is.
#include "common/part_steps.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures/forked_child.h"
#include "fixtures/own_disk.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;

// A child's check: false, said on standard error, where `what` does not hold.
bool Check(bool holds, const std::string& what) {
    if (!holds) std::fprintf(stderr, "%s\n", what.c_str());
    return holds;
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(folder)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Delete File(s) of a part on a disk with nothing or one page left: the part goes whole, and
// nothing of the step (a note, a kept copy, the folder's lock file) is left beside what remains.
TEST(PartStepDisks, ADeleteRunsOnAFullDisk) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting a small disk needs root's rights, which the tests have";
    for (const std::size_t left : {std::size_t{0}, std::size_t{4096}}) {
        for (const std::vector<std::string>& files :
             {std::vector<std::string>{"PLATE.drw"}, std::vector<std::string>{"PLATE.drw", "PLATE.bmp", "PLATE.prg"}}) {
            SCOPED_TRACE(std::to_string(left) + " bytes left, " + std::to_string(files.size()) + " files");
            TempDir dir;
            const std::string disk = dir / "Disk";
            ForkedChild child([&] {
                if (!test::OwnMountTable() || !test::MountMemoryDisk(disk, 256 * 1024)) return 10;
                const std::string job = disk + "/Job";
                if (!Check(MakeDirectory(job), "no job folder")) return 11;
                for (const std::string& name : files)
                    if (!Check(Put(job + "/" + name, std::string(9000, 'x')), name)) return 12;
                if (!Check(Put(job + "/KEYPLATE.drw", std::string(9000, 'x')), "KEYPLATE.drw")) return 12;
                if (!test::FillDisk(disk, left)) return 13;
                test::ScriptedUi ui;
                const PartStepEnd end = MakePartStep(ui, "Delete PLATE", {job}, [&]() -> Result<PartStep> {
                    PartStep step;
                    for (const std::string& name : files) step.Drops.push_back(job + "/" + name);
                    return step;
                });
                if (!Check(static_cast<bool>(end), "refused: " + end.Failure.Text())) return 14;
                const std::vector<std::string> now = Names(job);
                return Check(now == std::vector<std::string>{"KEYPLATE.drw"}, "left: " + std::to_string(now.size()) + " names")
                           ? 0
                           : 15;
            });
            EXPECT_EQ(child.Wait(), ProcessEnd{});
        }
    }
}

// An import from a stick that is full or read-only: the source is read where it is, with no
// lock file left in it, and the part lands whole in the job folder. A step that would change
// the read-only stick is refused with the disk's own reason.
TEST(PartStepDisks, AFullOrReadOnlySourceIsReadWithoutALockFileLeftInIt) {
    ASSERT_EQ(::geteuid(), 0u) << "mounting a small disk needs root's rights, which the tests have";
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        TempDir dir;
        ASSERT_TRUE(MakeDirectory(dir / "Job"));
        const std::string stick = dir / "Stick";
        const std::string job = dir / "Job";
        ForkedChild child([&] {
            if (!test::OwnMountTable() || !test::MountMemoryDisk(stick, 64 * 1024)) return 10;
            if (!Check(Put(stick + "/PLATE.drw", "drawing"), "no drawing")) return 11;
            if (readOnly ? !test::MakeReadOnly(stick) : !test::FillDisk(stick, 0)) return 12;
            const std::vector<std::string> before = Names(stick);
            test::ScriptedUi ui;
            const PartStepEnd end = MakePartStep(ui, "Import PLATE", {stick, job}, [&]() -> Result<PartStep> {
                const auto drawing = ReadFileBytes(stick + "/PLATE.drw");
                if (!drawing) return Status::Failure(stick + "/PLATE.drw", "cannot be read");
                PartStep step;
                step.Files.push_back({job + "/PLATE.drw", *drawing});
                return step;
            });
            if (!Check(static_cast<bool>(end), "refused: " + end.Failure.Text())) return 13;
            const auto imported = ReadFileBytes(job + "/PLATE.drw");
            if (!Check(imported && *imported == "drawing", "not imported")) return 14;
            if (!Check(Names(stick) == before, "the stick holds more than before")) return 15;
            if (!readOnly) return 0;
            const PartStepEnd refused = MakePartStep(ui, "Copy File As KEYPLATE", {stick}, [&]() -> Result<PartStep> {
                PartStep step;
                step.Files.push_back({stick + "/KEYPLATE.drw", "drawing"});
                return step;
            });
            return Check(!refused && refused.Failure.SystemError == EROFS, "refused as: " + refused.Failure.Text()) ? 0 : 16;
        });
        EXPECT_EQ(child.Wait(), ProcessEnd{});
    }
}

}  // namespace
}  // namespace tarnivex
