// The sub-routine library's procedures on a fixture folder, with scripted message boxes.
#include "reverse/sub_routines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/file_size_limit.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using reverse::CopySubRoutine;

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : ListDirectory(folder)) out.push_back(e.name);
    return out;
}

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
    dir.Write("subs/BIG", std::string(4096, 'x'));
    ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    {
        FileSizeLimit limit(1024);
        EXPECT_FALSE(CopySubRoutine(ui, dir / "subs/", "BIG", "NEW", true));
    }
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0].rfind("Unable To Copy \"" + (dir / "subs/BIG") + "\" !\n\n", 0), 0u) << ui.Texts()[0];
    EXPECT_EQ(FilesIn(dir / "subs"), std::vector<std::string>{"BIG"});
    EXPECT_EQ(dir.Read("subs/BIG").size(), 4096u);
}

TEST(SubRoutineCopy, AMissingOldFileIsNamedAndNothingIsMade) {
    TempDir dir;
    dir.Write("subs/KEEP", "k");
    ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(CopySubRoutine(ui, dir / "subs/", "GONE", "NEW", false));
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0].rfind("Unable To Copy \"" + (dir / "subs/GONE") + "\" !", 0), 0u);
    EXPECT_EQ(FilesIn(dir / "subs"), std::vector<std::string>{"KEEP"});
}

TEST(SubRoutineTexts, QuestionsAndNoticesByCount) {
    EXPECT_EQ(reverse::DeleteSubRoutinesQuestion({"O1000 "}), "Delete \"O1000 \" ?");
    EXPECT_EQ(reverse::DeleteSubRoutinesQuestion({"a", "b", "c"}), "Delete 3 Sub-Routines ?");
    EXPECT_EQ(reverse::DeletedSubRoutinesNotice(0), "No Sub-Routines Deleted !");
    EXPECT_EQ(reverse::DeletedSubRoutinesNotice(1), "1 Sub-Routine Deleted !");
    EXPECT_EQ(reverse::DeletedSubRoutinesNotice(4), "4 Sub-Routines Deleted !");
}

}  // namespace
}  // namespace tarnivex::test
