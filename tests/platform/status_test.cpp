/*
 * Checks how a Status puts its file, place, cause and system reason into one text, and how it
 * tells an absent file from an unusable one. Tables of hand-made failures cover the combinations,
 * and real reads in a temporary folder show that ReadFileBytes fills in the same fields. The last
 * test covers Result, which carries either a value or such a Status.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

TEST(Status, TextNamesTheFileThePlaceAndTheCause) {
    struct Case {
        const char* what;
        Status status;
        const char* text;
    };
    // Because takes over only the system reason of the lower failure: its "x" and "y" do not reach
    // the text, while EACCES becomes "(Permission denied)".
    const Case cases[] = {
        {"success", Status::Success(), ""},
        {"cause alone", Status::Failure("", "Program Creation Aborted"), "Program Creation Aborted"},
        {"file", Status::Failure("/jobs/a.drw", "not found"), "/jobs/a.drw: not found"},
        {"record", Status::Failure("/jobs/a.drw", "cannot be read").AtRecord(7), "/jobs/a.drw, record 7: cannot be read"},
        {"line", Status::Failure("PUNCH1.cms", "Pause Out Of Range").AtLine(17), "PUNCH1.cms, line 17: Pause Out Of Range"},
        {"system reason", Status::SystemFailure("/jobs/a.drw", "cannot be written", ENOSPC),
         "/jobs/a.drw: cannot be written (No space left on device)"},
        {"own words with the lower reason",
         Status::Failure("Tarnivex.cfg", "Cannot Write File").Because(Status::SystemFailure("x", "y", EACCES)),
         "Tarnivex.cfg: Cannot Write File (Permission denied)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.Text(), c.text) << c.what;
        // The row that must read as true is found by its label "success", so renaming that row
        // breaks this check.
        EXPECT_EQ(static_cast<bool>(c.status), std::string(c.what) == "success") << c.what;
    }
}

TEST(Status, AbsentTellsAMissingFileFromOneThatIsThereButCannotBeUsed) {
    struct Case {
        const char* what;
        Status status;
        bool absent;
    };
    // ENOENT and ENOTDIR count as absent: if a is a file, a/b cannot exist. Because keeps this
    // answer too, so rewording a failure does not lose it.
    const Case cases[] = {
        {"no such file", Status::SystemFailure("a", "cannot be opened", ENOENT), true},
        {"a file where a folder should be", Status::SystemFailure("a/b", "cannot be opened", ENOTDIR), true},
        {"a folder where the file should be", Status::SystemFailure("a", "cannot be read", EISDIR), false},
        {"no right to read it", Status::SystemFailure("a", "cannot be opened", EACCES), false},
        {"cut short, no system reason", Status::Failure("a", "File Is Too Short"), false},
        {"own words keep the lower reason",
         Status::Failure("a", "Cannot Read File").Because(Status::SystemFailure("a", "x", ENOENT)), true},
        {"success", Status::Success(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status.Absent(), c.absent) << c.what;
}

TEST(Status, AReadFailureSaysWhetherTheFileIsAbsentOrUnreadable) {
    const test::TempDir dir;
    const Result<std::string> absent = ReadFileBytes(dir / "none.txt");
    ASSERT_FALSE(absent);
    EXPECT_TRUE(absent.Failure().Absent());
    EXPECT_EQ(absent.Failure().SystemCause, "No such file or directory");

    // Reading a folder as a file fails with EISDIR even for root, whom permission bits would not
    // stop.
    ASSERT_TRUE(MakeDirectory(dir / "folder.txt"));
    const Result<std::string> unreadable = ReadFileBytes(dir / "folder.txt");
    ASSERT_FALSE(unreadable);
    EXPECT_FALSE(unreadable.Failure().Absent());
    EXPECT_EQ(unreadable.Failure().SystemCause, "Is a directory");
    EXPECT_EQ(unreadable.Failure().SystemError, EISDIR);
}

TEST(Result, HoldsAValueOrTheFailure) {
    const Result<int> position = 4;
    ASSERT_TRUE(position);
    EXPECT_EQ(*position, 4);
    // Failure() can be asked of a Result that holds a value too, and then gives a Status whose Ok
    // is true.
    EXPECT_TRUE(position.Failure().Ok);

    // A Status turns into a failed Result by itself, so a function can return either one, and the
    // record number survives the change.
    const Result<int> failed = Status::Failure("Shop.D", "cannot be read").AtRecord(3);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Failure().File, "Shop.D");
    EXPECT_EQ(failed.Failure().Record, 3);
}

}  // namespace
}  // namespace tarnivex
