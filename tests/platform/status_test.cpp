#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace tarnivex {
namespace {

TEST(Status, TextNamesTheFileThePlaceAndTheCause) {
    struct Case {
        const char* what;
        Status status;
        const char* text;
    };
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
        EXPECT_EQ(static_cast<bool>(c.status), std::string(c.what) == "success") << c.what;
    }
}

TEST(Result, HoldsAValueOrTheFailure) {
    const Result<int> position = 4;
    ASSERT_TRUE(position);
    EXPECT_EQ(*position, 4);
    EXPECT_TRUE(position.Failure().Ok);

    const Result<int> failed = Status::Failure("Shop.D", "cannot be read").AtRecord(3);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Failure().File, "Shop.D");
    EXPECT_EQ(failed.Failure().Record, 3);
}

}  // namespace
}  // namespace tarnivex
