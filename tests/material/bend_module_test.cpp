#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/record_io.h"
#include "common/text_format.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/damaged_file.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/suite_tree.h"
#include "material/bend_module.h"
#include "material/material_lists.h"
#include "platform/files.h"
#include "program/job/bend_request.h"

namespace tarnivex {
namespace {

// A record in use, as an older file may hold it: the reserved bytes carry a mark.
BendRecord Die(float radius, float constant = 0, std::array<char, 4> reserved = {}) {
    BendRecord r = NewDieRecord(radius);
    r.PositionConstant = constant;
    r.Allowance[18] = radius / 2;
    r.Reserved = reserved;
    return r;
}

std::string Bytes(const std::vector<BendRecord>& records) {
    std::string bytes;
    for (const auto& r : records) bytes += BendRecordBytes(r);
    return bytes;
}

std::vector<float> Radii(const BendModule& module) {
    std::vector<float> radii;
    for (int i = 0; i < module.DieCount; ++i) radii.push_back(module.BendTable[static_cast<std::size_t>(i)].Radius);
    return radii;
}

// Tarnibnd started on the usual tree for the material "Steel" of machine 1.
class BendModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Standard();
        suite.Variant = ProgramVariant::Tarnibnd;
        suite.StartDirectory = tree.ProgramDirectory();
        Request(1, "Steel", 1);
    }
    void Request(std::int16_t machine, const std::string& material, std::int16_t show) const {
        BendRequest request;
        request.MachineNumber = machine;
        request.MachineDescription = "Punch One";
        request.MachineStem = "PUNCH1";
        request.Material = material;
        request.Thickness = 1.5f;
        request.ShowFlag = show;
        ASSERT_TRUE(WriteBendRequest(RequestPath(), request));
    }
    std::string RequestPath() const { return tree.ProgramDirectory() + "Bends.cfg"; }
    std::string Table(const std::string& stem = "PUNCH1") const { return tree.DataDirectory() + "Material/" + stem + "/Steel.bnd"; }
    std::string File(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }
    // Started, with the table file holding these records beforehand.
    void StartWith(const std::string& bytes) {
        ASSERT_TRUE(MakeDirectories(ParentPath(Table())));
        ASSERT_TRUE(ReplaceFile(Table(), bytes));
        ASSERT_TRUE(BendProgramMain(suite, ui, module).ShowWindow);
    }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
    BendModule module;
};

// Files beside the table whose names look like what a killed rewrite left are the user's: the
// start leaves them, as it leaves what a rewrite of a program still running writes.
TEST_F(BendModuleTest, TheStartLeavesEveryFileBesideTheTable) {
    ASSERT_TRUE(MakeDirectories(ParentPath(Table())));
    ASSERT_TRUE(ReplaceFile(Table(), Bytes({Die(5)})));
    test::ForkedChild gone([] { return 0; });
    const int dead = gone.Pid();
    ASSERT_EQ(gone.Wait(), ProcessEnd{});
    const std::string folder = ParentPath(Table());
    const std::vector<std::string> users = {JoinPath(folder, "Steel.bnd.tmp" + std::to_string(dead) + "-AbC123"),
                                            JoinPath(folder, "Steel.bnd.old2019-backup")};
    for (const std::string& user : users) ASSERT_TRUE(ReplaceFile(user, "the user's"));
    test::ForkedChild start([&] {
        test::ScriptedUi quiet;
        quiet.AllowUnexpected();
        BendModule started;
        return BendProgramMain(suite, quiet, started).ShowWindow ? 0 : 1;
    });
    EXPECT_EQ(start.Wait(), ProcessEnd{});
    for (const std::string& user : users) EXPECT_EQ(ReadFileBytes(user).value_or(""), "the user's") << user;
    EXPECT_EQ(File(Table()), Bytes({Die(5)}));
}

TEST_F(BendModuleTest, FirstStartOnANewMaterialWritesOneDefaultRecord) {
    const BendStart start = BendProgramMain(suite, ui, module);
    EXPECT_TRUE(start.ShowWindow);
    EXPECT_EQ(start.ExitStatus, 0);
    EXPECT_EQ(module.MaterialName, "Steel");
    EXPECT_EQ(module.MaterialThickness, 1.5f);
    EXPECT_EQ(module.BendFilePath, Table());
    EXPECT_EQ(module.DieCount, 1);
    // In use, "0.00 mm" blank-padded to 48 bytes, every number and the reserved bytes 0.
    EXPECT_EQ(File(Table()), std::string("\xff\xff", 2) + "0.00 mm" + std::string(41, ' ') + std::string(160, '\0'));
    EXPECT_TRUE(ui.messages.empty());
}

// The request's machine serves the bend program alone: the machine the user chose (and the job
// directory) stay in the configuration byte for byte.
TEST_F(BendModuleTest, ShowFlagZeroSelectsTheMachineForItselfAndEndsWithoutTouchingTheTableOrTheConfiguration) {
    const std::string config = File(tree.ProgramDirectory() + "Tarnivex.cfg");
    ASSERT_NE(config.find("\r\n 1 \r\n"), std::string::npos) << config;
    Request(2, "Steel", 0);
    const BendStart start = BendProgramMain(suite, ui, module);
    EXPECT_FALSE(start.ShowWindow);
    EXPECT_EQ(start.ExitStatus, 0);
    EXPECT_EQ(suite.MachineStem, "COMBI1");
    EXPECT_EQ(suite.JobDirectory, tree.JobRoot() + "COMBI1/Tarnivex/");
    EXPECT_EQ(File(tree.ProgramDirectory() + "Tarnivex.cfg"), config);
    EXPECT_FALSE(FileExists(Table("COMBI1")));
    EXPECT_TRUE(module.BendTable.empty());
}

TEST_F(BendModuleTest, AnUnreadableRequestOrABadMaterialNameEndsTheProgramTouchingNothing) {
    const std::string config = File(tree.ProgramDirectory() + "Tarnivex.cfg");
    const struct {
        const char* what;
        std::string request;  // "" removes the file; "/" puts a folder in its place
        std::string message;  // how the message begins
    } cases[] = {
        {"missing", "", "Bend Allowance Request Not Found ! :"},
        {"a folder in its place", "/", "Bend Allowance Request Cannot Be Read ! (Is a directory) :"},
        {"two lines", "1,\"Punch One\",\"PUNCH1\"\r\n\"Steel\",1.5\r\n", "Bend Allowance Request Is Incomplete ! :"},
        {"a path", "1,\"Punch One\",\"PUNCH1\"\r\n\"../Steel\",1.5\r\n1\r\n******\r\n",
         "Bend Allowance Request Names An Invalid Material ! :"},
        {"no name", "1,\"Punch One\",\"PUNCH1\"\r\n\"\",1.5\r\n1\r\n******\r\n",
         "Bend Allowance Request Names An Invalid Material ! :"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(RequestPath());
        if (c.request == "/") {
            ASSERT_TRUE(MakeDirectory(RequestPath()));
        } else if (!c.request.empty()) {
            ASSERT_TRUE(Succeeded(ReplaceFile(RequestPath(), c.request)));
        }
        test::ScriptedUi caseUi;
        caseUi.Answer(MessageAnswer::Ok);
        BendModule caseModule;
        const BendStart start = BendProgramMain(suite, caseUi, caseModule);
        EXPECT_FALSE(start.ShowWindow) << c.what;
        EXPECT_NE(start.ExitStatus, 0) << c.what;
        ASSERT_EQ(caseUi.messages.size(), 1u) << c.what;
        EXPECT_EQ(caseUi.messages[0].title, "Tarnivex");
        EXPECT_EQ(caseUi.messages[0].text.rfind(c.message, 0), 0u) << caseUi.messages[0].text;
        EXPECT_NE(caseUi.messages[0].text.find("Bends.cfg"), std::string::npos);
        EXPECT_EQ(File(tree.ProgramDirectory() + "Tarnivex.cfg"), config) << c.what;
        EXPECT_FALSE(DirectoryExists(tree.DataDirectory() + "Material/PUNCH1")) << c.what;
    }
}

TEST_F(BendModuleTest, UnusedRecordsAreDroppedOnLoadAndTheNextSaveCompacts) {
    BendRecord unused = Die(9);
    unused.InUse = 0;
    const std::string before = Bytes({Die(5, 1, {'a', 'b', 'c', 'd'}), unused, Die(2), Die(3)});
    StartWith(before);
    EXPECT_EQ(Radii(module), (std::vector<float>{5, 2, 3}));  // file order, not sorted
    EXPECT_EQ(File(Table()), before);                         // loading writes nothing
    ASSERT_TRUE(SaveBendTable(module));
    // Records 1 to 3 only; the reserved bytes of the older record are written back unchanged.
    EXPECT_EQ(File(Table()), Bytes({Die(5, 1, {'a', 'b', 'c', 'd'}), Die(2), Die(3)}));
}

TEST_F(BendModuleTest, AddedDiesAreSortedAndAnExistingRadiusChangesNothing) {
    ASSERT_TRUE(BendProgramMain(suite, ui, module).ShowWindow);
    for (float radius : {3.0f, 1.0f, 2.0f}) ASSERT_TRUE(AddDie(module, radius));
    EXPECT_EQ(Radii(module), (std::vector<float>{0, 1, 2, 3}));
    const std::string saved = File(Table());
    ASSERT_EQ(saved.size(), 4 * BendRecord::kSize);
    EXPECT_EQ(saved.substr(BendRecord::kSize + 2, 7), "1.00 mm");
    EXPECT_TRUE(FindDie(module, 2.0f));
    EXPECT_FALSE(FindDie(module, 2.0001f));
    ASSERT_TRUE(AddDie(module, 2.0f));
    EXPECT_EQ(module.DieCount, 4);
    EXPECT_EQ(File(Table()), saved);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BendModuleTest, SortWorksWithHalvingGapsAndNeverSwapsEqualRadii) {
    std::vector<BendRecord> table;
    for (float radius : {7.0f, 3.0f, 5.0f, 3.0f, 1.0f, 6.0f, 3.0f}) table.push_back(Die(radius, static_cast<float>(table.size())));
    SortBendTable(table, 7);
    std::vector<std::pair<float, float>> order;  // radius, position before the sort
    for (const auto& r : table) order.emplace_back(r.Radius, r.PositionConstant);
    // Gaps 4, 2, 1: gap 4 swaps 7 with 1 and 5 with the last 3, gap 2 swaps 7 with 5, and the
    // equal radii stay where the gaps left them (not in their first order: the sort is no stable one).
    EXPECT_EQ(order, (std::vector<std::pair<float, float>>{{1, 4}, {3, 1}, {3, 6}, {3, 3}, {5, 2}, {6, 5}, {7, 0}}));
    // Only records 1 .. count are sorted.
    std::vector<BendRecord> part = {Die(2), Die(1), Die(0)};
    SortBendTable(part, 2);
    EXPECT_EQ((std::vector<float>{part[0].Radius, part[1].Radius, part[2].Radius}), (std::vector<float>{1, 2, 0}));
}

TEST_F(BendModuleTest, RemovingTheLastDieLeavesOneUnusedRecordAndTheNextStartTheDefault) {
    StartWith(Bytes({Die(0), Die(2), Die(1), Die(2)}));
    ASSERT_TRUE(RemoveDie(module, 2.0f));  // every record of the radius
    EXPECT_EQ(Radii(module), (std::vector<float>{0, 1}));
    EXPECT_EQ(File(Table()), Bytes({Die(0), Die(1)}));
    ASSERT_TRUE(RemoveDie(module, 0.0f));
    ASSERT_TRUE(RemoveDie(module, 1.0f));
    EXPECT_EQ(module.DieCount, 0);
    EXPECT_EQ(File(Table()), std::string(2, '\0') + std::string(48, ' ') + std::string(160, '\0'));
    EXPECT_FALSE(FindDie(module, 0.0f));

    BendModule next;
    ASSERT_TRUE(BendProgramMain(suite, ui, next).ShowWindow);
    EXPECT_EQ(Radii(next), (std::vector<float>{0}));
    EXPECT_EQ(File(Table()), Bytes({NewDieRecord(0)}));
    // A die added after the last was removed takes the unused record's place.
    ASSERT_TRUE(RemoveDie(next, 0.0f));
    ASSERT_TRUE(AddDie(next, 4.0f));
    EXPECT_EQ(File(Table()), Bytes({NewDieRecord(4)}));
}

TEST_F(BendModuleTest, ATornTableIsReadAsFarAsWholeRecordsGoAndKeptUntilAChange) {
    const std::string torn = Bytes({Die(4)}) + std::string(100, 'x');
    ui.Answer(MessageAnswer::Ok);
    StartWith(torn);
    EXPECT_EQ(Radii(module), (std::vector<float>{4}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, Table() + ", record 2: Incomplete Record Left Out !");
    EXPECT_EQ(File(Table()), torn);
    ASSERT_TRUE(AddDie(module, 1.0f));
    EXPECT_EQ(File(Table()), Bytes({NewDieRecord(1), Die(4)}));

    // Not even one whole record: the default die, in memory only.
    BendModule tooShort;
    tooShort.BendFilePath = Table();
    ASSERT_TRUE(ReplaceFile(Table(), std::string(100, 'x')));
    ui.Answer(MessageAnswer::Ok);
    LoadBendTable(tooShort, ui);
    EXPECT_EQ(Radii(tooShort), (std::vector<float>{0}));
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(File(Table()), std::string(100, 'x'));
}

// A table empty or of zeros was replaced by a one-die table without a word, and one of more dies
// than the table holds was read as its first 32767. Each is now told, naming the file, and kept
// until the user changes the table; one that the table cannot hold is never written over.
TEST_F(BendModuleTest, ADamagedTableIsToldAndKept) {
    const std::string whole = Bytes({Die(1), Die(2, 0.5f), Die(3)});
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        std::filesystem::remove_all(Table());
        ASSERT_TRUE(MakeDirectories(ParentPath(Table())));
        // Repeated as often as it takes to hold more dies than the table can.
        const int times = v.Kind == test::Damage::Repeated ? 32767 / 3 + 1 : 64;
        ASSERT_TRUE(test::PutDamaged(Table(), v.Kind, whole, times));
        const std::string before = v.Kind == test::Damage::Folder ? "" : File(Table());
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        BendModule started;
        ASSERT_TRUE(BendProgramMain(suite, ui, started).ShowWindow);
        ASSERT_EQ(ui.messages.size(), 1u) << Radii(started).size() << " dies shown";
        EXPECT_NE(ui.messages[0].text.find(Table()), std::string::npos) << ui.messages[0].text;
        if (v.Kind == test::Damage::Folder) continue;
        EXPECT_EQ(File(Table()), before);
        if (v.Kind == test::Damage::Repeated) {
            EXPECT_LE(Radii(started).size(), 1u);
            EXPECT_FALSE(AddDie(started, 9.0f));
            EXPECT_EQ(File(Table()), before);
        }
    }
}

TEST_F(BendModuleTest, AFailedWriteLeavesTheOldTableWhole) {
    StartWith(Bytes({Die(1)}));
    {
        test::FileSizeLimit limit(300);
        EXPECT_FALSE(AddDie(module, 2.0f));
    }
    EXPECT_EQ(File(Table()), Bytes({Die(1)}));
    EXPECT_EQ(Radii(module), (std::vector<float>{1, 2}));  // the window keeps the values
    EXPECT_EQ(WriteFailureText(Table(), Status::SystemFailure(Table(), "x", 27)).rfind(Table() + ": Cannot Write File", 0), 0u);
}

// An equation list that cannot be read, or of junk, started the program without a word; a new
// equation then wrote the list anew from what could be read of it. The start now names it, the
// list offers none of it, and it is never written over.
TEST_F(BendModuleTest, AnEquationListThatCannotBeUsedIsNamedAtTheStartAndKept) {
    const std::string equations = tree.DataDirectory() + "Material/Bend.eqn";
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder
        std::string fault;
    } cases[] = {
        {"random bytes", "P1*2\r\n\x91\x03\xfe(\r\n******\r\n",
         equations + ", line 2: Not A List Line: It Holds A Control Character"},
        {"cut short", "P1*2\r\nP2+", equations + ", line 3: List Is Cut Short: It Has No End Line \"******\""},
        {"a folder", "", equations + ": List Cannot Be Read (Is a directory)"},
    };
    ASSERT_TRUE(MakeDirectories(ParentPath(equations)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(equations);
        if (c.bytes.empty()) ASSERT_TRUE(MakeDirectories(equations));
        else ASSERT_TRUE(ReplaceFile(equations, c.bytes));
        test::ScriptedUi caseUi;
        caseUi.Answer(MessageAnswer::Ok);
        BendModule caseModule;
        Suite caseSuite;
        caseSuite.Variant = ProgramVariant::Tarnibnd;
        caseSuite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(BendProgramMain(caseSuite, caseUi, caseModule).ShowWindow);
        EXPECT_EQ(caseUi.Texts(), std::vector<std::string>{"File Skipped :\n\n" + c.fault + "\n\nNothing is read from it, and it is left as it is."});
        EXPECT_TRUE(FillFinishList(equations, "", true, 1).Items.empty());
        EXPECT_EQ(UpdateEquationList(equations, "P1*3", kAddEquation).Text(), c.fault);
        EXPECT_EQ(ReadFileBytes(equations).value_or(""), c.bytes);
    }
}

class EquationListTest : public ::testing::Test {
protected:
    std::string Lines() const { return ReadFileBytes(path).value_or("<missing>"); }
    test::TempDir dir;
    std::string path = dir / "Bend.eqn";
};

TEST_F(EquationListTest, KeepsTheFirstSpellingInTheOrderOfFirstUse) {
    ASSERT_TRUE(UpdateEquationList(path, "", kAddEquation));
    EXPECT_EQ(Lines(), "******\r\n");
    ASSERT_TRUE(UpdateEquationList(path, " p2+1 ", kAddEquation));
    ASSERT_TRUE(UpdateEquationList(path, "P2+1", kAddEquation));
    ASSERT_TRUE(UpdateEquationList(path, "P2+1", kAddEquation));
    ASSERT_TRUE(UpdateEquationList(path, "P1*2", kAddEquation));
    ASSERT_TRUE(UpdateEquationList(path, "A+1", kAddEquation));
    EXPECT_EQ(Lines(), "p2+1\r\nP1*2\r\nA+1\r\n******\r\n");
}

TEST_F(EquationListTest, DeletesOnlyTheExactSpellingAndDropsBlankAndEndLines) {
    ASSERT_TRUE(ReplaceFile(path, "  SIN(P3)\r\n\r\n******\r\np2+1\r\nP1*2  \r\n******\r\n"));
    ASSERT_TRUE(UpdateEquationList(path, "P2+1", kDeleteEquation));
    EXPECT_EQ(Lines(), "SIN(P3)\r\np2+1\r\nP1*2\r\n******\r\n");
    ASSERT_TRUE(UpdateEquationList(path, "P1*2", kDeleteEquation));
    ASSERT_TRUE(UpdateEquationList(path, "SIN(P3)", kDeleteEquation));
    EXPECT_EQ(Lines(), "p2+1\r\n******\r\n");
}

TEST_F(EquationListTest, AFailedWriteLeavesTheOldListWhole) {
    const std::string before = "P1*2\r\n" + std::string(60, '1') + "\r\n******\r\n";
    ASSERT_TRUE(ReplaceFile(path, before));
    {
        test::FileSizeLimit limit(80);
        EXPECT_FALSE(UpdateEquationList(path, "P2+" + std::string(30, '2'), kAddEquation));
    }
    EXPECT_EQ(Lines(), before);
}

TEST_F(EquationListTest, DeletingAsksAboutTheChosenEquationsAndReportsHowManyWent) {
    ASSERT_TRUE(ReplaceFile(path, "P1*2\r\np2+1\r\nSIN(P3)\r\n******\r\n"));
    {
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        EXPECT_FALSE(ConfirmDeleteEquations(path, ui, {}, ""));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No Equations Selected !"}));
        EXPECT_EQ(ui.beeps, 1);
    }
    {
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::No);
        EXPECT_TRUE(ConfirmDeleteEquations(path, ui, {"p2+1"}, "p2+1"));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete \"p2+1\" ?"}));
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    }
    EXPECT_EQ(Lines(), "P1*2\r\np2+1\r\nSIN(P3)\r\n******\r\n");
    {
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        EXPECT_TRUE(ConfirmDeleteEquations(path, ui, {"P1*2", "SIN(P3)"}, "SIN(P3)"));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 2 Equations ?", "2 Equations Deleted !"}));
    }
    EXPECT_EQ(Lines(), "p2+1\r\n******\r\n");
    // A list that cannot be written says so, and counts nothing as deleted.
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(ConfirmDeleteEquations(dir / "missing/Bend.eqn", ui, {"p2+1"}, "p2+1"));
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[1].find("Equations Deleted"), std::string::npos) << ui.Texts()[1];
}

}  // namespace
}  // namespace tarnivex
