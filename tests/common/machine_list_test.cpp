/*
 * Checks the way from Machine.lst to a loaded machine: splitting the list text into fields,
 * grouping the fields into entries, and LoadMachine, which looks a number up and sets the
 * machine's paths, folders, settings and job directory. A Suite goes through ReadSystemConfig
 * before LoadMachine, which Started takes care of. A successful load also writes the machine
 * number and the job directory name back to Tarnivex.cfg, while an unknown number leaves that file
 * and the job root untouched. Which files and folders are made depends on the program variant, the
 * drawing package and the machine's type.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MachineFiles;
using test::SuiteTree;
using test::TempDir;

TEST(MachineListFields, SplitsOnCommasAndLineEndsAndUnquotes) {
    // The result is one flat run of fields: a line end separates like a comma, but right after a
    // comma it adds no empty field. Quotes keep commas and blanks, and text after the closing
    // quote is dropped up to the next comma.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> fields;
    } cases[] = {
        {"plain", "1, Punch , PUNCH1\r\n", {"1", "Punch", "PUNCH1"}},
        {"quoted keeps commas and blanks", "\"Punch, big \" ,X\n", {"Punch, big ", "X"}},
        {"line end after comma", "1,\r\nTwo\r\n", {"1", "Two"}},
        {"empty line is an empty field", "1\r\n\r\n2\r\n", {"1", "", "2"}},
        {"last line without line end", "A,B", {"A", "B"}},
        {"leading tabs and blanks", " \t \"Q\"tail, Z", {"Q", "Z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitListFields(c.text), c.fields) << c.name;
}

class MachineListTest : public ::testing::Test {
protected:
    MachineListTest() : tree(dir) {}
    Status Read() { return ReadMachineList(tree.ProgramDirectory(), table); }
    TempDir dir;
    SuiteTree tree;
    std::vector<MachineEntry> table;
};

TEST_F(MachineListTest, ReadsEntriesTrimmedWithCountInElementZero) {
    tree.WriteMachineList({" 1 , \"Punch One\" ,PUNCH1 , Kalvonis,Brevlon ", "2,Combi,COMBI1,Persolde,Brevlon", "******"});
    ASSERT_TRUE(Read());
    ASSERT_EQ(table.size(), 3u);
    // Element 0 holds the count in its Number, so machines start at element 1 and two of them give
    // a table of three.
    EXPECT_EQ(table[0].Number, 2);
    EXPECT_EQ(table[1].Number, 1);
    EXPECT_EQ(table[1].Description, "Punch One");
    EXPECT_EQ(table[1].FileStem, "PUNCH1");
    EXPECT_EQ(table[1].MaterialProgram, "Kalvonis");
    EXPECT_EQ(table[1].PostProgram, "Brevlon");
    EXPECT_EQ(table[2].MaterialProgram, "Persolde");
}

TEST_F(MachineListTest, ListEndsAtMarkerEmptyZeroOrLastField) {
    // An entry's number field ends the list when it is the marker, empty, 0 or negative, and also
    // when it is the last field of the file: the lone 2 is neither a machine nor a failure. A
    // fraction is cut, so 3.9 is machine 3.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int count;
        int lastNumber;
    } cases[] = {
        {"marker first", {"******", "1,A,A,K,B"}, 0, 0},
        {"number 0 hides the rest", {"1,A,A,K,B", "0", "2,B,B,K,B", "******"}, 1, 1},
        {"negative number", {"1,A,A,K,B", "-2,B,B,K,B", "******"}, 1, 1},
        {"empty number field", {"1,A,A,K,B", "", "2,B,B,K,B"}, 1, 1},
        {"fraction takes integer part", {"3.9,A,A,K,B", "******"}, 1, 3},
        {"file ends after a number", {"1,A,A,K,B", "2"}, 1, 1},
    };
    for (const Case& c : cases) {
        tree.WriteMachineList(c.lines);
        ASSERT_TRUE(Read()) << c.name;
        EXPECT_EQ(table[0].Number, c.count) << c.name;
        EXPECT_EQ(table.size(), static_cast<std::size_t>(c.count) + 1) << c.name;
        // With no machines the last element is the count element, so there is no last number to
        // compare.
        if (c.count > 0) {
            EXPECT_EQ(table.back().Number, c.lastNumber) << c.name;
        }
    }
}

TEST_F(MachineListTest, MissingFileOrMissingEndMarkerIsAFailure) {
    Status st = Read();
    EXPECT_FALSE(st);
    EXPECT_EQ(st.File, tree.ProgramDirectory() + "Machine.lst");

    // In turn: a whole entry with no field after it, an entry cut off after three of its five
    // fields, an empty file, and a number above the 16-bit range.
    for (const auto& lines : {std::vector<std::string>{"1,A,A,K,B"}, std::vector<std::string>{"1,A,A"},
                              std::vector<std::string>{}, std::vector<std::string>{"99999,A,A,K,B", "******"}}) {
        tree.WriteMachineList(lines);
        st = Read();
        EXPECT_FALSE(st) << (lines.empty() ? "empty file" : lines[0]);
        EXPECT_NE(st.File.find("Machine.lst"), std::string::npos);
    }
}

TEST_F(MachineListTest, ReverseListHasFourFieldsPerEntry) {
    SuiteTree::WriteLines(tree.ProgramDirectory() + "reverse.LST",
                          {"1, \"Generic Reverse\", GEN, Revgen", "2, Other, OTH, Revoth", "******"});
    // The fourth field goes to PostProgram; MaterialProgram has no field here and must stay empty.
    ASSERT_TRUE(ReadReverseList(tree.ProgramDirectory(), table));
    ASSERT_EQ(table[0].Number, 2);
    EXPECT_EQ(table[1].Description, "Generic Reverse");
    EXPECT_EQ(table[1].FileStem, "GEN");
    EXPECT_EQ(table[1].MaterialProgram, "");
    EXPECT_EQ(table[2].PostProgram, "Revoth");
}

// ---- LoadMachine -------------------------------------------------------------------------

class LoadMachineTest : public ::testing::Test {
protected:
    LoadMachineTest() : tree(dir) {}
    void SetUp() override { tree.Standard(); }
    // Gives a Suite in the state LoadMachine starts from: the variant and start directory are
    // filled in first, then the configuration is read. EXPECT_TRUE is used because the ASSERT
    // macros need a function that returns void.
    Suite Started(ProgramVariant variant = ProgramVariant::Tarnivex32) const {
        Suite s;
        s.Variant = variant;
        s.StartDirectory = tree.ProgramDirectory();
        EXPECT_TRUE(ReadSystemConfig(s));
        return s;
    }
    bool IsDir(const std::string& path) const { return std::filesystem::is_directory(path); }
    std::string ConfigLine(int n) const {
        return ReadTextLines(tree.ProgramDirectory() + "Tarnivex.cfg")->at(static_cast<std::size_t>(n - 1));
    }
    TempDir dir;
    SuiteTree tree;
};

TEST_F(LoadMachineTest, FreshMachineGetsPathsJobFolderAndDefaultJobDirectory) {
    Suite s = Started();
    // The wanted directory does not exist, so the default Tarnivex is made and used in its place.
    ASSERT_TRUE(LoadMachine(s, 1, "Anything"));
    const std::string data = tree.DataDirectory();
    EXPECT_EQ(s.MachineNumber, 1);
    EXPECT_EQ(s.MachineDescription, "Punch One 20 Station");
    EXPECT_EQ(s.MachineStem, "PUNCH1");
    EXPECT_EQ(s.MaterialProgram, "Kalvonis");
    EXPECT_EQ(s.PostProgram, "Brevlon");
    EXPECT_EQ(s.DataPrefix, data + "Data/PUNCH1.");
    EXPECT_EQ(s.MaterialDirectory, data + "Material/PUNCH1/");
    EXPECT_EQ(s.StockListPath, data + "Material/PUNCH1/Stock.lst");
    // The finish list and the bend equations have no machine stem in their paths, so machines
    // share them, unlike the stock list.
    EXPECT_EQ(s.FinishListPath, data + "Material/Finish.lst");
    EXPECT_EQ(s.BendEquationPath, data + "Material/Bend.eqn");
    EXPECT_EQ(s.ShapesDirectory, data + "Shapes/PUNCH1/");
    EXPECT_EQ(s.CustomShapesDirectory, data + "Shapes/PUNCH1/Custom/");
    EXPECT_EQ(s.UndefinedShapesDirectory, data + "Shapes/PUNCH1/Undefined/");

    EXPECT_TRUE(IsDir(tree.JobRoot() + "PUNCH1/Tarnivex"));
    EXPECT_EQ(s.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(s.JobDirectory, tree.JobRoot() + "PUNCH1/Tarnivex/");
    EXPECT_EQ(ConfigLine(4), " 1 ");
    EXPECT_EQ(ConfigLine(5), "Tarnivex");

    EXPECT_EQ(*ReadTextLines(s.StockListPath), std::vector<std::string>{"******"});
    for (const char* folder : {"Tools/PUNCH1", "Turrets/PUNCH1", "Profiles/PUNCH1", "Shapes/PUNCH1/Circle/Inside",
                               "Shapes/PUNCH1/Rectangle/Outside", "Shapes/PUNCH1/Custom", "Shapes/PUNCH1/Undefined"})
        EXPECT_TRUE(IsDir(data + folder)) << folder;
    EXPECT_TRUE(s.Punching);
    EXPECT_FALSE(s.Profiling);
    EXPECT_TRUE(std::filesystem::exists(data + "Data/PUNCH1.xpt"));
}

TEST_F(LoadMachineTest, WantedJobDirectoryFallsBackInOrder) {
    const std::string folder = tree.JobRoot() + "PUNCH1/";
    // The order is the wanted name, Tarnivex, Tarnivex Directory, then the folder that sorts
    // first, as Beta before Zeta. The match ignores case but the name on disk is kept: PARTS gives
    // Parts. A: is not taken as a name and falls to the default, although Alpha would sort first.
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        const char* wanted;
        const char* result;
    } cases[] = {
        {"wanted exists", {"Tarnivex", "Parts"}, "Parts", "Parts"},
        {"wanted differs in case", {"Tarnivex", "Parts"}, "PARTS", "Parts"},
        {"gone, default exists", {"Tarnivex", "Parts"}, "Gone", "Tarnivex"},
        {"older default", {"Tarnivex Directory", "Parts"}, "Gone", "Tarnivex Directory"},
        {"neither default", {"Zeta", "Beta"}, "Gone", "Beta"},
        {"drive-qualified", {"Tarnivex", "Alpha"}, "A:", "Tarnivex"},
        {"empty wanted", {"Gamma", "Delta"}, "", "Delta"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        for (const auto& f : c.folders) std::filesystem::create_directories(folder + f);
        Suite s = Started();
        ASSERT_TRUE(LoadMachine(s, 1, c.wanted)) << c.name;
        EXPECT_EQ(s.JobDirectoryName, c.result) << c.name;
        EXPECT_EQ(ConfigLine(5), c.result) << c.name;
    }
}

TEST_F(LoadMachineTest, EmptyJobFolderGetsDefaultJobDirectory) {
    // Here the machine's job folder exists but is empty, where the fresh-machine test starts
    // without one.
    std::filesystem::create_directories(tree.JobRoot() + "PUNCH1");
    Suite s = Started();
    ASSERT_TRUE(LoadMachine(s, 1, "Tarnivex"));
    EXPECT_TRUE(IsDir(tree.JobRoot() + "PUNCH1/Tarnivex"));
    EXPECT_EQ(s.JobDirectoryName, "Tarnivex");
}

TEST_F(LoadMachineTest, UnknownMachineIsADataErrorAndCreatesNothing) {
    // 0 must not pick element 0 of the table, which holds the count and no machine.
    for (std::int16_t number : {std::int16_t{0}, std::int16_t{3}}) {
        const std::string before = *ReadFileBytes(tree.ProgramDirectory() + "Tarnivex.cfg");
        Suite s = Started();
        const Status st = LoadMachine(s, number, "Tarnivex");
        EXPECT_FALSE(st);
        EXPECT_NE(st.File.find("Machine.lst"), std::string::npos);
        EXPECT_EQ(s.MachineStem, "");
        EXPECT_EQ(s.DataPrefix, "");
        EXPECT_TRUE(std::filesystem::is_empty(tree.JobRoot())) << "nothing made at the job root";
        EXPECT_FALSE(std::filesystem::exists(tree.DataFile(".xpt")));
        EXPECT_EQ(*ReadFileBytes(tree.ProgramDirectory() + "Tarnivex.cfg"), before);
    }
}

TEST_F(LoadMachineTest, StemThatIsNoPlainNameIsADataError) {
    // The stem becomes a folder level below the job root, so ../escape would lead out of it and an
    // empty stem would name the root itself.
    tree.WriteMachineList({"1, Bad, ../escape, Kalvonis, Brevlon", "2, Empty, \"\", Kalvonis, Brevlon", "******"});
    for (std::int16_t number : {std::int16_t{1}, std::int16_t{2}}) {
        Suite s = Started();
        EXPECT_FALSE(LoadMachine(s, number, "Tarnivex"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(tree.JobRoot()));
    EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
}

TEST_F(LoadMachineTest, WithoutDrawingPackageOnlyJobExportNestingFlagsAndConfig) {
    // Must happen before Started: the missing program is what leaves DrawInstalled false.
    std::filesystem::remove(tree.ProgramDirectory() + "Tarnidrw.exe");
    // The specification files are not read without the package.
    std::filesystem::remove(tree.DataFile("PUNCH1.mch"));
    std::filesystem::remove(tree.DataFile("PUNCH1.msr"));
    SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), {"Protocol : Terminal Tarnivex"});
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Nesting.cfg", {dir / "x", "******"});
    Suite s = Started();
    ASSERT_FALSE(s.DrawInstalled);
    // Set by hand so that the check below proves LoadMachine clears it, and not that it was false
    // all along.
    s.PostParameterSwitch = true;
    ASSERT_TRUE(LoadMachine(s, 1, ""));
    EXPECT_FALSE(s.PostParameterSwitch);
    EXPECT_TRUE(s.TerminalHeader);
    EXPECT_EQ(s.NestingState, 1);
    EXPECT_EQ(s.JobDirectoryName, "Tarnivex");
    EXPECT_TRUE(std::filesystem::exists(tree.DataFile("PUNCH1.xpt")));
    // Nesting.cfg still sets the state, yet no nesting file is made for the machine without the
    // package.
    EXPECT_FALSE(std::filesystem::exists(tree.DataFile("PUNCH1.nst")));
    for (const char* folder : {"Material", "Tools", "Turrets", "Profiles", "Shapes"})
        EXPECT_FALSE(std::filesystem::exists(tree.DataDirectory() + folder)) << folder;
    EXPECT_EQ(s.ShapesDirectory, "");
}

TEST_F(LoadMachineTest, ProfilingOnlyMachineGetsShapesButNoToolFolders) {
    MachineFiles laser;
    laser.stem = "LASER1";
    // 5 has no tens and units of 5: profiling without punching, hence shapes but no folders for
    // tools, turrets or profiles.
    laser.typeCode = 5;
    tree.WriteMachineFiles(laser);
    tree.WriteMachineList({"1, Laser, LASER1, Kalvonis, Brevlon", "******"});
    Suite s = Started();
    ASSERT_TRUE(LoadMachine(s, 1, ""));
    EXPECT_TRUE(s.Profiling);
    EXPECT_FALSE(s.Punching);
    for (const char* folder : {"Tools", "Turrets", "Profiles"})
        EXPECT_FALSE(std::filesystem::exists(tree.DataDirectory() + folder)) << folder;
    EXPECT_TRUE(IsDir(tree.DataDirectory() + "Shapes/LASER1/Obround/Outside"));
}

TEST_F(LoadMachineTest, ChangeOfMachineForgetsPreviousSettings) {
    MachineFiles punch;
    punch.imperial = true;
    punch.clampCount = 3;
    punch.protocol = "Intermotion 3";
    tree.WriteMachineFiles(punch);
    tree.WriteMachineList({"1, \"Quartz Rhodes Mk1\", PUNCH1, Kalvonis, Brevlon",
                           "2, \"Combi One\", COMBI1, Kalvonis, Brevlon", "******"});
    Suite s = Started();
    ASSERT_TRUE(LoadMachine(s, 1, ""));
    EXPECT_TRUE(s.Imperial);
    EXPECT_EQ(s.ClampCount, 3);
    EXPECT_EQ(s.QuartzRhodesModel, 1);
    // Shows that element 3 was filled, since the check for 0 after the second load would otherwise
    // prove nothing.
    EXPECT_GT(s.ClampPositions[3].MaxPosition, 0.0f);

    ASSERT_TRUE(LoadMachine(s, 2, ""));
    EXPECT_EQ(s.MachineStem, "COMBI1");
    EXPECT_FALSE(s.Imperial);
    EXPECT_EQ(s.ClampCount, 2);
    // The second machine has two clamps, so its own lines supply elements 1 and 2 only; element 3
    // would keep the first machine's positions if the load did not clear them.
    EXPECT_EQ(s.ClampPositions[3].MinPosition, 0.0f);
    EXPECT_EQ(s.ClampPositions[3].MaxPosition, 0.0f);
    EXPECT_EQ(s.QuartzRhodesModel, 0);
    EXPECT_EQ(s.IntermotionMode, 0);
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "Tarnivex.cfg")->at(3), " 2 ");
}

TEST_F(LoadMachineTest, MissingDataFileStopsTheStartNamingIt) {
    struct Case {
        const char* extension;
    } cases[] = {{"msr"}, {"mch"}, {"prm"}, {"cms"}};
    for (const Case& c : cases) {
        // Restores the file removed in the case before, so that one file at a time is missing.
        tree.WriteMachineFiles(MachineFiles{});
        std::filesystem::remove(tree.DataFile(std::string("PUNCH1.") + c.extension));
        Suite s = Started();
        const Status st = LoadMachine(s, 1, "");
        EXPECT_FALSE(st) << c.extension;
        EXPECT_EQ(st.File, tree.DataFile(std::string("PUNCH1.") + c.extension));
    }
}

// A job directory that went away (deleted while its job ran) is not made again by the post
// processor: it would receive the program without its drawing.
TEST_F(LoadMachineTest, PostProcessorFormUsesOlderDefaultsAndNeverMakesAVanishedJobDirectory) {
    Suite s = Started(ProgramVariant::Brevlon);
    // New Job does not exist, and this variant falls back to Tarnivex Directory, the older
    // default, instead of making it.
    ASSERT_TRUE(LoadMachine(s, 1, "New Job"));
    EXPECT_TRUE(IsDir(tree.JobRoot() + "PUNCH1/Tarnivex Directory"));
    EXPECT_FALSE(IsDir(tree.JobRoot() + "PUNCH1/Tarnivex"));
    EXPECT_FALSE(IsDir(tree.JobRoot() + "PUNCH1/New Job"));
    EXPECT_EQ(s.JobDirectoryName, "Tarnivex Directory");
    // The post processor form makes no export settings, stock list or Profiles folder, though it
    // still makes the Tools folder.
    EXPECT_FALSE(std::filesystem::exists(tree.DataFile("PUNCH1.xpt")));
    EXPECT_FALSE(std::filesystem::exists(s.StockListPath));
    EXPECT_FALSE(std::filesystem::exists(tree.DataDirectory() + "Profiles"));
    EXPECT_TRUE(IsDir(tree.DataDirectory() + "Tools/PUNCH1"));
}

}  // namespace
}  // namespace tarnivex
