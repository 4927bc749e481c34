// A user's file whose name looks like a step's note (a "~" in it, ending in ".jnl") is the
// user's: no program's start asks about it, refuses anything over it, or removes it.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

TEST(UsersNoteNames, NoStartAsksAboutAUsersFileNamedLikeANote) {
    test::TempDir dir;
    test::SuiteTree tree(dir);
    tree.Standard();
    const std::map<std::string, std::string> users = {
        {tree.DataFile("Backup~1.jnl"), "the user's backup"},
        {tree.DataFile("Shift~Log.JNL"), ""},
        {tree.DataFile("PUNCH1~Shift.jnl"), "the first shift's notes"},
    };
    for (const auto& [path, bytes] : users) ASSERT_TRUE(ReplaceFile(path, bytes));
    for (const ProgramVariant variant : {ProgramVariant::Tarnivex32, ProgramVariant::Tarnitol, ProgramVariant::Tarnirvs}) {
        test::ScriptedUi ui;  // any box would fail the test
        Suite s;
        s.Variant = variant;
        s.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(StartSuite(s, ui));
        EXPECT_TRUE(ui.Texts().empty()) << ui.Texts().front();
        for (const auto& [path, bytes] : users) EXPECT_EQ(ReadFileBytes(path).value_or("gone"), bytes) << path;
    }
    // The suite's own note, damaged, is still named.
    const std::string note = StepNotePath(tree.DataFile("PUNCH1.mch"));
    ASSERT_TRUE(ReplaceFile(note, "TARNIVEX STEP 2\r\ncut"));
    test::ScriptedUi asked;
    asked.Answer(MessageAnswer::No);
    Suite s;
    s.StartDirectory = tree.ProgramDirectory();
    ASSERT_TRUE(StartSuite(s, asked));
    ASSERT_EQ(asked.Texts().size(), 1u);
    EXPECT_NE(asked.Texts().front().find(PathAsListed(note)), std::string::npos) << asked.Texts().front();
    EXPECT_EQ(asked.Texts().front().find(kLeftoverMark), std::string::npos) << "named as a list shows it";
}

}  // namespace
}  // namespace tarnivex
