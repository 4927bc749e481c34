// The cause a failed write names when files are replaced together (the post's program and report
// in the job folder), for writes that fail only as they reach the disk.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/file_size_limit.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Files small enough to wait in the stream's buffer met the full disk at the flush that starts
// their writes together; the stream kept only its error flag, and the failure read "cannot be
// written (unknown cause)". Now it names the system's cause ("No space left on device" on a full
// disk; here the file-size limit's "File too large"), and both targets stay as they were.
TEST(CommitCause, AWriteThatFailsAtTheDiskNamesItsCause) {
    test::TempDir dir;
    const std::string program = dir / "PLATE.prg";
    const std::string report = dir / "PLATE.rpt";
    ASSERT_TRUE(ReplaceFile(program, "old"));
    ASSERT_TRUE(ReplaceFile(report, "old"));
    for (const std::size_t size : {std::size_t{100}, std::size_t{3000}}) {
        SCOPED_TRACE(size);
        AtomicFile a, b;
        AtomicFile::Joint joint;
        {
            test::FileSizeLimit full(16);
            ASSERT_TRUE(a.Open(program) && a.Write(std::string(size, 'N')));
            ASSERT_TRUE(b.Open(report) && b.Write(std::string(size, 'R')));
            joint = AtomicFile::CommitTogether({&a, &b}, dir / "journal");
        }
        ASSERT_FALSE(joint);
        EXPECT_EQ(joint.Failure.Text(), program + ": cannot be written (File too large)");
        EXPECT_TRUE(joint.LeftReplaced.empty());
        EXPECT_EQ(ReadFileBytes(program).value_or(""), "old");
        EXPECT_EQ(ReadFileBytes(report).value_or(""), "old");
    }
}

}  // namespace
}  // namespace tarnivex
