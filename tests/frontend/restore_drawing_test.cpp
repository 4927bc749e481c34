#include "frontend/restore_drawing.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/nc_text.h"
#include "common/suite.h"
#include "fixtures/choice_check.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Machine 1 (PUNCH1) in job directory "Tarnivex", the undo copy of a drawing waiting.
class RestoreDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Standard();
        ASSERT_TRUE(MakeDirectories(Job("Tarnivex")));
        ASSERT_TRUE(MakeDirectories(Job("Other")));
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(LoadSettings(suite, ui, nullptr).Ok);
        ASSERT_TRUE(MakeDirectories(ParentPath(suite.UndoStem + "drw")));
        ASSERT_TRUE(ReplaceFile(suite.UndoStem + "drw", "undo drawing"));
    }
    std::string Job(const std::string& name) const { return tree.JobRoot() + "PUNCH1/" + name + "/"; }
    std::vector<std::string> LastFile() const {
        return ReadTextLines(tree.ProgramDirectory() + "Lastfile.lst").value_or(std::vector<std::string>{});
    }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
};

TEST_F(RestoreDrawingTest, TheNameIsCheckedBeforeTheDirectory) {
    struct Case {
        std::string name;
        std::string directory;
        std::string message;  // "" passes
        RestoreField focus;
    };
    const Case cases[] = {
        {"", "", "Invalid Drawing Name !", RestoreField::NameBox},
        {"Auto-Reposition", "Tarnivex", "Invalid Drawing Name !", RestoreField::NameBox},
        {"a/b", "Tarnivex", "Invalid Drawing Name !\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.",
         RestoreField::NameBox},
        {"Teil\xC2\xA9", "Tarnivex", NcTextRefusal("Invalid Drawing Name !"), RestoreField::NameBox},
        {"BRACKET (LEFT)", "Tarnivex", NcTextRefusal("Invalid Drawing Name !"), RestoreField::NameBox},
        {"Bracket", "", "No Directory Selected !", RestoreField::DirectoryList},
        {"Bracket", "Tarnivex", "", RestoreField::NameBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + c.directory);
        test::ExpectChoice(CheckRestoreChoice(c.name, c.directory), c.message, c.focus);
    }
}

TEST_F(RestoreDrawingTest, ADrawingOfThatNameIsReplacedOnlyAfterYesAndItsDirectoryBecomesCurrent) {
    dir.Write("jobs/PUNCH1/Other/Bracket.drw", "old");
    ui.Answer(MessageAnswer::No);
    RestoreEnd end = RestoreChosenDrawing(suite, ui, "Bracket", "Other");
    EXPECT_TRUE(end.Stay);
    EXPECT_EQ(ReadFileBytes(Job("Other") + "Bracket.drw").value_or(""), "old");
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Drawing \"Bracket\"\n\nAlready Exists!  Overwrite it ?"});

    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    end = RestoreChosenDrawing(suite, ui, "Bracket", "Other");
    EXPECT_FALSE(end.Stay);
    EXPECT_TRUE(end.Restored);
    EXPECT_TRUE(end.DirectoryChanged);
    EXPECT_EQ(ReadFileBytes(Job("Other") + "Bracket.drw").value_or(""), "undo drawing");
    EXPECT_EQ(ui.messages.back().text, "Last Modified Drawing Restored As\n\n\"Bracket\"");
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Other", "Bracket", "******"}));

    // Without an undo copy nothing is restored and nothing changes.
    ASSERT_TRUE(RemoveFile(suite.UndoStem + "drw"));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    end = RestoreChosenDrawing(suite, ui, "Plate", "Tarnivex");
    EXPECT_FALSE(end.Restored);
    EXPECT_FALSE(end.DirectoryChanged);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Drawing Restored !"});
    EXPECT_EQ(suite.JobDirectoryName, "Other");
}

}  // namespace
}  // namespace tarnivex
