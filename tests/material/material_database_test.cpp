/*
 * Checks what deleting materials and finishes, and running the bend program, leave on disk and
 * show to the user. A test puts files into the machine's folders, queues replies with `ui.Answer`,
 * calls the function and then compares the file names or bytes left and the texts the scripted UI
 * kept. Replies are queued before the call that asks for them, one for each message box. The bend
 * tests start a real process through a link in the program folder and read the log it leaves
 * there.
 */
#include "material/material_database.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/scripted_ui.h"
#include "material/material_file.h"
#include "material_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

using Names = std::vector<std::string>;

class MaterialDatabaseTest : public ::testing::Test {
protected:
    MaterialDatabaseTest() {
        Suite& s = machine.suite;
        s.FinishListPath = s.DataDirectory + "Material/Finish.lst";
        s.MachineNumber = 2;
        s.MachineDescription = "Punch One 30 Station Turret";
    }
    // The content "x" is no valid material, which is enough here because the deletions go by file
    // name. A failed ASSERT leaves only this helper, not the test that called it.
    void Put(const Names& files) const {
        for (const auto& f : files) ASSERT_TRUE(ReplaceFile(machine.MaterialFile(f), "x"));
    }
    // Folders are listed as well as files. The tests compare the list in order, so they also rely
    // on the order in which `ListDirectory` returns the names.
    Names Left() const {
        Names names;
        for (const auto& e : ListDirectory(machine.suite.MaterialDirectory)) names.push_back(e.name);
        return names;
    }
    // `create_symlink` throws if the name is taken, so call this once in a test and not after
    // putting a file there.
    void InstallBends() const { std::filesystem::create_symlink(FAKE_BENDS_PATH, machine.ProgramFile("Tarnibnd")); }
    std::string BendsLog() const { return ReadFileBytes(machine.ProgramFile("FakeBends.log")).value_or(""); }

    MaterialMachine machine;
    ScriptedUi ui;
};

// Names match whatever their case but only as a whole: "PUNCH" takes "Punch.mtl" and "punch.BND"
// but neither "Punch.stg" nor "Punchy.mtl".
TEST_F(MaterialDatabaseTest, DeletingAMaterialTakesItsTableAndNoOtherFileOfItsName) {
    Put({"Punch.mtl", "punch.BND", "Punch.stg", "Stock.mtl", "Stock.lst", "Copper.mtl", "Copper.txt", "Copper.mtl.bak",
         "Punchy.mtl"});
    ASSERT_TRUE(MakeDirectories(machine.MaterialFile("Copper.bnd")));  // a folder is no table
    struct Case {
        const char* name;
        std::string material;
        Names gone;
    } cases[] = {
        {"Punch keeps the settings store", "PUNCH", {"Punch.mtl", "punch.BND"}},
        {"Stock keeps the stock list", "Stock", {"Stock.mtl"}},
        {"Copper keeps its other files", " Copper ", {"Copper.mtl"}},
        {"a name without files", "Iron", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and run in order, so the list is taken afresh for each. What
        // an earlier case deleted is then not expected again.
        const Names before = Left();
        // Having nothing to delete is a success too: "Iron" has no files and still reports Ok.
        EXPECT_TRUE(DeleteMaterialFiles(machine.suite, c.material).Ok);
        Names expected;
        for (const auto& n : before)
            if (std::find(c.gone.begin(), c.gone.end(), n) == c.gone.end()) expected.push_back(n);
        EXPECT_EQ(Left(), expected);
    }
    EXPECT_EQ(Left(), (Names{"Copper.bnd", "Copper.mtl.bak", "Copper.txt", "Punch.stg", "Punchy.mtl", "Stock.lst"}));
}

TEST_F(MaterialDatabaseTest, DeleteQuestionsAndReportsForOneAndSeveral) {
    Put({"Brass.mtl", "Brass.bnd", "Steel.mtl", "Zinc.mtl"});
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(ConfirmDeleteMaterials(machine.suite, ui, {"Brass", "Steel"}, "Steel"));
    EXPECT_EQ(ui.Texts(), Names{"Delete 2 Materials ?"});
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    // After No all four files are still there, including the table of Brass.
    EXPECT_EQ(Left().size(), 4u);

    // Two replies, in the order they are used: Yes to the question, then Ok to the report that
    // follows the deletion.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteMaterials(machine.suite, ui, {"Brass", "Steel"}, "Steel"));
    // The report counts materials, not files: Brass has two files and Steel one, so three files go
    // but the text says 2.
    EXPECT_EQ(ui.Texts().back(), "2 Materials Deleted !");
    EXPECT_EQ(Left(), Names{"Zinc.mtl"});

    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteMaterials(machine.suite, ui, {"Zinc"}, "Zinc"));
    // The texts pile up over the whole test, so the list starts with the question that was
    // refused. A single material is quoted by name, several are only counted.
    EXPECT_EQ(ui.Texts(), (Names{"Delete 2 Materials ?", "Delete 2 Materials ?", "2 Materials Deleted !", "Delete \"Zinc\" ?",
                                 "1 Material Deleted !"}));
    EXPECT_TRUE(Left().empty());
}

// Entries are matched by exact spelling, unlike the material files: deleting "Zinc" leaves "zinc",
// which then needs a deletion of its own.
TEST_F(MaterialDatabaseTest, DeletingFinishesOneAfterTheOther) {
    ASSERT_TRUE(ReplaceFile(machine.suite.FinishListPath, "Zinc\r\nPainted\r\nzinc\r\nAnodised\r\n******\r\n"));
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(ConfirmDeleteFinishes(machine.suite, ui, {"Zinc"}, "Zinc"));
    EXPECT_EQ(ui.Texts(), Names{"Delete \"Zinc\" ?"});
    // A refused question leaves the list byte for byte as it was, unsorted and with both
    // spellings.
    EXPECT_EQ(ReadFileBytes(machine.suite.FinishListPath).value_or(""), "Zinc\r\nPainted\r\nzinc\r\nAnodised\r\n******\r\n");

    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteFinishes(machine.suite, ui, {"Zinc", "Anodised"}, "Zinc"));
    EXPECT_EQ(ui.Texts().at(1), "Delete 2 Finishes ?");
    EXPECT_EQ(ui.Texts().back(), "2 Finishes Deleted !");
    // The second spelling stays; the rewrite sorts.
    EXPECT_EQ(ReadFileBytes(machine.suite.FinishListPath).value_or(""), "Painted\r\nzinc\r\n******\r\n");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteFinishes(machine.suite, ui, {"zinc"}, "zinc"));
    EXPECT_EQ(ui.Texts().back(), "1 Finish Deleted !");
}

TEST_F(MaterialDatabaseTest, TheBendProgramSeesItsRequestWhichIsGoneAfterwards) {
    ASSERT_TRUE(WriteTextLines(machine.MaterialFile("Brass.mtl"), MaterialFileLines([] {
                                   MaterialRecord r;
                                   r.Description = "Brass";
                                   r.Thickness = 0.5f;
                                   return r;
                               }(), ProgramVariant::Kalvonis)));
    // No program is in the folder yet, so the run ends with one beeping message and returns false.
    EXPECT_FALSE(BendProgramAvailable(machine.suite));
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(RunBendAllowances(machine.suite, ui, "Brass"));
    EXPECT_EQ(ui.Texts(), Names{"Bend Allowance Tables are Unavailable !"});
    EXPECT_TRUE(ui.messages[0].beep);

    InstallBends();
    EXPECT_TRUE(BendProgramAvailable(machine.suite));
    std::vector<bool> running;
    // The leftover differs in case from "Bends.cfg". The log below shows none of its text, and the
    // final check finds no request file.
    ASSERT_TRUE(ReplaceFile(machine.ProgramFile("bends.CFG"), "left over"));  // replaced, then deleted
    // The callback is called with true at the start and false at the end. The blanks around the
    // name are dropped, as the log shows "Brass".
    EXPECT_TRUE(RunBendAllowances(machine.suite, ui, " Brass ", [&](bool on) {
        running.push_back(on);
        // Started only once the request is complete.
        if (on) {
            EXPECT_TRUE(FileExists(machine.ProgramFile("Bends.cfg")));
        }
    }));
    // The log repeats the request as the program read it: machine number, description and
    // "PUNCH1", then the material with its thickness, then 1 and the end line. The thickness 0.5
    // is written as .5, without the leading zero.
    EXPECT_EQ(BendsLog(),
              "start\n"
              "request 2,\"Punch One 30 Station Turret\",\"PUNCH1\"\n"
              "request \"Brass\",.5\n"
              "request 1\n"
              "request ******\n"
              "end\n");
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(FileExists(machine.ProgramFile("Bends.cfg")));
    // The one message is from the run without a program; a run that succeeds shows none.
    EXPECT_EQ(ui.messages.size(), 1u);
    // While it runs events keep flowing.
    EXPECT_GT(ui.eventPasses, 0);
}

TEST_F(MaterialDatabaseTest, AMaterialWithoutAFileTakesTheDefaultThickness) {
    ASSERT_TRUE(WriteTextLines(machine.MaterialFile("Default.mtl"), DefaultMaterialLines(ProgramVariant::Kalvonis)));
    // The request keeps the name asked for, "Iron", and takes only the thickness 1.5 from the
    // default material.
    const BendRequest request = MaterialBendRequest(machine.suite, "Iron");
    EXPECT_EQ(request, (BendRequest{2, "Punch One 30 Station Turret", "PUNCH1", "Iron", 1.5f, 1}));
}

TEST_F(MaterialDatabaseTest, AFailedStartIsShownWithItsCause) {
    // An executable "Tarnibnd" that the system cannot run.
    ASSERT_TRUE(ReplaceFile(machine.ProgramFile("Tarnibnd"), std::string("\x7f" "ELF garbage", 12)));
    // The file needs its execute permission to count as available, so that the failure comes from
    // the start itself. In the literal above, the break after \x7f keeps the E, a hex digit, out
    // of the escape.
    ASSERT_EQ(chmod(machine.ProgramFile("Tarnibnd").c_str(), 0755), 0);
    ASSERT_TRUE(BendProgramAvailable(machine.suite));
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(RunBendAllowances(machine.suite, ui, "Brass"));
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string text = ui.messages[0].text;
    // `rfind` with position 0 can match only at the start, so this tests the prefix. The next
    // check wants more text after it, which is the cause.
    EXPECT_EQ(text.rfind("Tarnibnd.exe Could Not Be Started !\n\n", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Tarnibnd.exe Could Not Be Started !\n\n").size());
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_FALSE(FileExists(machine.ProgramFile("Bends.cfg")));
}

}  // namespace
}  // namespace tarnivex::test
