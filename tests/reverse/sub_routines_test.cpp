// The sub-routine library's procedures on a fixture folder, with scripted message boxes.
#include "reverse/sub_routines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/choice_check.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using reverse::CopySubRoutine;

// Keeps the order in which ListDirectory gives the entries; the tests compare it only with one
// name or none.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : ListDirectory(folder)) out.push_back(e.name);
    return out;
}

// The limits are tried from both sides: 36 characters pass and 37 do not. Dots are allowed inside
// a name, as in "d-e.f_g", but not alone or doubled, and separators, a colon, a wildcard, a tab
// and a byte beyond ASCII are refused.
TEST(SubRoutineName, OneToThirtySixCharactersOfTheNameSetThatStayInTheLibrary) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {{"O1000", true},       {std::string(36, 'x'), true}, {std::string(37, 'x'), false},
                 {"", false},           {" lead", false},             {"a b&(c)+d-e.f_g", true},
                 {".", false},          {"..", false},                {"x..y", false},
                 {"a/b", false},        {"a\\b", false},              {"C:x", false},
                 {"*.nc", false},       {"a\tb", false},              {"caf\xe9", false}};
    for (const Case& c : cases) EXPECT_EQ(reverse::IsSubRoutineName(c.name), c.valid) << c.name;
}

TEST(SubRoutineCopy, ARenameThatCannotCopyKeepsTheOldFileAndSaysWhy) {
    TempDir dir;
    // The file is four times the limit set below, so writing its copy has to fail part-way.
    dir.Write("subs/BIG", std::string(4096, 'x'));
    ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    {
        // The inner block ends the limit's life before the results are read.
        FileSizeLimit limit(1024);
        EXPECT_FALSE(CopySubRoutine(ui, dir / "subs/", "BIG", "NEW", true));
    }
    ASSERT_EQ(ui.Texts().size(), 1u);
    // rfind from position 0 that returns 0 is a test for a prefix. The reason after the empty line
    // is not compared, only printed on failure.
    EXPECT_EQ(ui.Texts()[0].rfind("Unable To Copy \"" + (dir / "subs/BIG") + "\" !\n\n", 0), 0u) << ui.Texts()[0];
    // One name in the folder shows both halves: no partial NEW is left behind, and BIG was not
    // removed although the copy failed.
    EXPECT_EQ(FilesIn(dir / "subs"), std::vector<std::string>{"BIG"});
    EXPECT_EQ(dir.Read("subs/BIG").size(), 4096u);
}

TEST(SubRoutineCopy, AMissingOldFileIsNamedAndNothingIsMade) {
    TempDir dir;
    // KEEP makes the folder exist, so only the old file is missing, and the listing below would
    // show a NEW made by mistake.
    dir.Write("subs/KEEP", "k");
    ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(CopySubRoutine(ui, dir / "subs/", "GONE", "NEW", false));
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0].rfind("Unable To Copy \"" + (dir / "subs/GONE") + "\" !", 0), 0u);
    EXPECT_EQ(FilesIn(dir / "subs"), std::vector<std::string>{"KEEP"});
}

TEST(SubRoutineTexts, QuestionsAndNoticesByCount) {
    // A single name is quoted with its trailing blank as given; from two on, the question gives
    // the count instead of the names.
    EXPECT_EQ(reverse::DeleteSubRoutinesQuestion({"O1000 "}), "Delete \"O1000 \" ?");
    EXPECT_EQ(reverse::DeleteSubRoutinesQuestion({"a", "b", "c"}), "Delete 3 Sub-Routines ?");
    EXPECT_EQ(reverse::DeletedSubRoutinesNotice(0), "No Sub-Routines Deleted !");
    EXPECT_EQ(reverse::DeletedSubRoutinesNotice(1), "1 Sub-Routine Deleted !");
    EXPECT_EQ(reverse::DeletedSubRoutinesNotice(4), "4 Sub-Routines Deleted !");
}

// Mode 1 takes any number of names, but at least one. Modes 2 and 3 check the selection first and
// the new name after it, and mode 4 needs a selection but passes with an empty name. The focus
// goes to the name box only for a bad name; a choice that passes has an empty message and the list
// as its focus.
TEST(SubRoutineDialog, OkChecksTheSelectionThenTheNewName) {
    using reverse::SubChoice;
    using reverse::SubField;
    struct Case {
        SubChoice choice;
        std::string message;  // "" passes
        SubField focus;
    };
    const Case cases[] = {
        {{1, {}, ""}, "No Sub-Routines Selected !", SubField::List},
        {{1, {"O1", "O2"}, ""}, "", SubField::List},
        {{2, {}, "NEW"}, "No Sub-Routine Selected !", SubField::List},
        {{2, {"O1"}, ""}, "Invalid Sub-Routine Name !", SubField::NameBox},
        {{3, {"O1"}, std::string(37, 'x')}, "Invalid Sub-Routine Name !\nA Name Has At Most 36 Characters.",
         SubField::NameBox},
        {{3, {"O1"}, "O1\xE9"},
         "Invalid Sub-Routine Name !\nA Name Holds Only Letters A To Z, Digits, Blanks And \"&\", \"(\", \")\", \"+\", "
         "\"-\", \".\", \"_\".",
         SubField::NameBox},
        {{3, {"O1"}, std::string(36, 'x')}, "", SubField::List},
        {{4, {}, ""}, "No Sub-Routine Selected !", SubField::List},
        {{4, {"O1"}, ""}, "", SubField::List},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice.Mode) + " " + c.choice.NewName);
        test::ExpectChoice(reverse::CheckSubChoice(c.choice), c.message, c.focus);
    }
}

// Each run takes two answers, one for the question and one for the notice after it, so they are
// queued in pairs before the call. The three runs build on each other's files.
TEST(SubRoutineDialog, TheWorkAsksAndSaysWhatItDid) {
    TempDir dir;
    dir.Write("subs/O1", "O1 body");
    dir.Write("subs/O2", "O2 body");
    Suite suite;
    suite.RevSubsDirectory = dir / "subs/";
    ScriptedUi ui;
    ui.Answer(MessageAnswer::No);
    ui.Answer(MessageAnswer::Ok);
    // The No leaves O1 in place for the rename that follows, and the notice still comes.
    reverse::RunSubChoice(suite, ui, {3, {"O1"}, "O3"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    reverse::RunSubChoice(suite, ui, {2, {"O1"}, "O4"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    // O4 exists only if the rename before worked, so the count of 2 in the last notice depends on
    // it.
    reverse::RunSubChoice(suite, ui, {1, {"O2", "O4"}, ""});
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Copy \"O1\"\nAs \"O3\" ?", "Sub-Routine Not Copied !",
                                                    "Rename \"O1\"\nAs \"O4\" ?", "Sub-Routine Renamed !",
                                                    "Delete 2 Sub-Routines ?", "2 Sub-Routines Deleted !"}));
    // An empty folder also shows that the refused copy made no O3 and that the rename left no O1,
    // since neither was in the last delete.
    EXPECT_TRUE(FilesIn(dir / "subs").empty());
}

}  // namespace
}  // namespace tarnivex::test
