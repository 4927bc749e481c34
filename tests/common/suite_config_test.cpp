// The configuration read at a start: its values, the programs installed, the variants, nesting,
// and the failures a start names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/file_lists.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "suite_config_fixture.h"

namespace tarnivex {
namespace {

using test::SuiteTree;
using test::TempDir;

// A value is what follows the first colon, or the whole line when it has none, with spaces cut
// from both ends but not tabs. So "Tab\tkept :\tvalue " gives "\tvalue": the trailing space goes,
// while the tab after the colon stays and counts as part of the value.
TEST(SuiteConfigText, ConfigValueTakesTextAfterFirstColon) {
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"Nesting ? (Yes / No)                         : No", "No"},
        {"", ""},
        {"Label ends with colon :", ""},
        {"Path : C:\\Data\\x", "C:\\Data\\x"},  // a value keeps its own colon
        {"C:\\Tarnivex", "\\Tarnivex"},        // a label's drive colon eats the label
        {"   no colon here   ", "no colon here"},
        {"Tab\tkept :\tvalue ", "\tvalue"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConfigValue(c.line), c.value) << "line: " << c.line;
    EXPECT_TRUE(HasColon("A: [Floppy Disk]"));
    EXPECT_FALSE(HasColon("Job 7"));
    // A number that is not negative gets a leading space where the minus sign would stand, and
    // both forms end in a space. The " 2 " machine lines written elsewhere in these tests have
    // this shape, so reading has to accept the padding.
    EXPECT_EQ(NumberText(12), " 12 ");
    EXPECT_EQ(NumberText(-3), "-3 ");
}

// Halves go to the even neighbour: "2.5" gives 2 while "3.5" gives 4. Reading takes the number at
// the front and drops the rest, so "2abc" is 2, and "&H3" is read as hexadecimal. "0" and "-4" are
// raised to 1 rather than refused.
TEST_F(SuiteConfigTest, MachineNumberLineIsRoundedAndBelowOneSelectsMachineOne) {
    tree.Standard();
    struct Case {
        const char* line;
        int number;
    } cases[] = {{"0", 1}, {"-4", 1}, {" 2 ", 2}, {"2.5", 2}, {"3.5", 4}, {"2abc", 2}, {"  7.4xyz", 7}, {"&H3", 3}};
    for (const Case& c : cases) {
        tree.WriteConfig(c.line, "Tarnivex");
        Suite s = Fresh();
        ASSERT_TRUE(ReadSystemConfig(s)) << c.line;
        EXPECT_EQ(s.MachineNumber, c.number) << "line 4: " << c.line;
    }
    // The upper end is treated differently from the lower one: too large a number is not pulled
    // back into range but fails the read, and the status names the configuration file.
    tree.WriteConfig("40000", "Tarnivex");
    Suite s = Fresh();
    const Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Tarnivex.cfg"), std::string::npos);
}

// A damaged configuration is named, with its line, in every program's start: a folder line of
// junk is not reported by the first file the start misses in it, and a machine line without a
// number does not select machine 1 without a word.
TEST_F(SuiteConfigTest, ADamagedConfigurationIsNamedWithItsLine) {
    tree.Standard();
    const std::string junk = "\x01\x9c\xf3 q\x7f\x02";
    // Line numbers count from 1, as the message shows them. The job root case uses a well-formed
    // path that merely does not exist, so a folder line has to be checked on disk and not just for
    // odd characters.
    const struct {
        const char* what;
        int line;
        std::string text;
        const char* cause;
    } cases[] = {
        {"program folder", 1, junk, "Program Folder Not Found"},
        {"data folder", 2, junk, "Data Folder Not Found"},
        {"job root", 3, tree.DataDirectory() + "no such folder", "Job Folder Not Found"},
        {"machine number", 4, "x2", "Machine Number Is Not A Number"},
        {"no machine number", 4, "", "Machine Number Is Not A Number"},
        {"machine number too large", 4, "40000", "Machine Number Out Of Range"},
    };
    const std::string cfg = tree.ProgramDirectory() + "Tarnivex.cfg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from six good lines and damages just one, so the reported cause
        // can come from that line alone.
        std::vector<std::string> lines = {tree.ProgramDirectory(), tree.DataDirectory(), tree.JobRoot(), " 2 ",
                                          "Tarnivex", "******"};
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        SuiteTree::WriteLines(cfg, lines);
        Suite s = Fresh(ProgramVariant::Brevlon);
        const Status st = StartSuite(s);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.File, cfg);
        EXPECT_EQ(st.Line, c.line);
        // The message is the cause, then the file with its line number, then the closing sentence.
        // The line part belongs to failures tied to one line; a file that cannot be read at all is
        // reported without it.
        EXPECT_EQ(StartupMessage(st), std::string(c.cause) + " :\n\n" + cfg + ", line " + std::to_string(c.line) +
                                          "\n\nThe Program Cannot Continue !");
        EXPECT_EQ(*ReadTextLines(cfg), lines) << "the damaged file is left as it is";
    }
}

TEST_F(SuiteConfigTest, PathsGetTrailingSlashAndDriveQualifiedJobIsEmptied) {
    tree.Standard();
    // The program folder is written with its last slash cut off and spaces around it, and must
    // still come back equal to the full path. The job root is left empty, and the job name carries
    // a drive. The two lines after the job name must have no effect.
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cfg",
                          {"  " + tree.ProgramDirectory().substr(0, tree.ProgramDirectory().size() - 1) + "  ",
                           tree.DataDirectory(), "", " 2 ", "A:\\Jobs", "ignored", "also ignored"});
    Suite s = Fresh();
    ASSERT_TRUE(ReadSystemConfig(s));
    EXPECT_EQ(s.ProgramDirectory, tree.ProgramDirectory());
    EXPECT_EQ(s.DataDirectory, tree.DataDirectory());
    // The slash is added even to an empty line, so an empty job root turns into the file system
    // root instead of staying empty or failing.
    EXPECT_EQ(s.JobRoot, "/");
    EXPECT_EQ(s.MachineNumber, 2);
    EXPECT_EQ(s.JobDirectoryName, "");
    EXPECT_EQ(s.RevSubsDirectory, tree.DataDirectory() + "RevSubs/");
    EXPECT_EQ(s.UndoStem, tree.ProgramDirectory() + "Undo/Restore.");
    EXPECT_EQ(s.MachineCount, 2);
    // The table has one slot more than there are machines: two machines fill slots 1 and 2, next
    // to slot 0. Code that walks the machines therefore starts at 1 and includes MachineCount. The
    // size is asserted first because the lines below index up to slot 2.
    ASSERT_EQ(s.MachineTable.size(), 3u);
    EXPECT_EQ(s.MachineTable[0].Number, 2);
    EXPECT_EQ(s.MachineTable[2].FileStem, "COMBI1");
}

TEST_F(SuiteConfigTest, MissingOrShortConfigurationFailsNamingTheFile) {
    Suite s = Fresh();
    Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.File, tree.ProgramDirectory() + "Tarnivex.cfg");

    // Four lines end the file before the job name. That is an error of its own, with "Short" in
    // the cause, and no default job is assumed.
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cfg", {tree.ProgramDirectory(), tree.DataDirectory(),
                                                                     tree.JobRoot(), " 1 "});
    st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Tarnivex.cfg"), std::string::npos);
    EXPECT_NE(st.Cause.find("Short"), std::string::npos);
}

// Drawing needs both Tarnidrw and Tarniprg, and reverse needs Tarnirvs on top of those. Tarnidrw
// with Tarnirvs but without Tarniprg therefore switches on neither. Reading the configuration also
// creates the folders of whatever is switched on, so the folders must match the flags.
TEST_F(SuiteConfigTest, InstalledProgramsDecideFlagsAndSharedFolders) {
    struct Case {
        std::vector<std::string> programs;
        bool draw;
        bool reverse;
    } cases[] = {
        {{}, false, false},
        {{"Tarnidrw.exe"}, false, false},
        {{"Tarnidrw", "Tarniprg"}, true, false},  // the executables go without ".exe"
        {{"Tarnidrw.exe", "Tarnirvs.exe"}, false, false},
        {{"Tarnidrw.exe", "Tarniprg.exe", "Tarnirvs.exe"}, true, true},
    };
    for (const Case& c : cases) {
        // Each case gets a tree of its own, because programs and folders left by an earlier case
        // would change the flags and the folder checks of the next.
        TempDir local;
        SuiteTree t(local);
        t.WriteConfig();
        t.WriteMachineList({"1, One, PUNCH1, Kalvonis, Brevlon", "******"});
        // The list is present in every case, so a ReverseCount of 0 comes from the missing program
        // and not from a missing list.
        t.WriteLines(t.ProgramDirectory() + "Reverse.lst", {"1, \"Generic\", GEN, Revgen", "******"});
        t.InstallPrograms(c.programs);
        Suite s;
        s.StartDirectory = t.ProgramDirectory();
        ASSERT_TRUE(ReadSystemConfig(s));
        EXPECT_EQ(s.DrawInstalled, c.draw);
        EXPECT_EQ(s.ReverseInstalled, c.reverse);
        EXPECT_EQ(s.ReverseCount, c.reverse ? 1 : 0);
        EXPECT_EQ(std::filesystem::is_directory(t.DataDirectory() + "Blocks"), c.draw);
        EXPECT_EQ(std::filesystem::is_directory(t.DataDirectory() + "Material"), c.draw);
        EXPECT_EQ(std::filesystem::is_directory(t.ProgramDirectory() + "Undo"), c.draw);
        EXPECT_EQ(std::filesystem::is_directory(t.DataDirectory() + "RevSubs"), c.reverse);
        // Reverse entries count from 1 like the machines. The check is guarded because without
        // reverse no entry is read, and slot 1 need not exist.
        if (c.reverse) {
            EXPECT_EQ(s.ReverseTable[1].PostProgram, "Revgen");
        }
    }
}

TEST_F(SuiteConfigTest, MissingReverseListFailsOnlyWhenReverseIsInstalled) {
    tree.Standard();
    Suite s = Fresh();
    EXPECT_TRUE(ReadSystemConfig(s));
    // Adding the program is the one change between the two reads, so the same tree that passed now
    // fails on the list it lacks.
    tree.InstallPrograms({"Tarnirvs.exe"});
    const Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Reverse.lst"), std::string::npos);
}

TEST_F(SuiteConfigTest, MissingDataFolderIsAStartupFailure) {
    tree.Standard();
    std::filesystem::remove_all(tree.DataDirectory() + "Data");
    Suite s = Fresh();
    const Status st = ReadSystemConfig(s);
    EXPECT_FALSE(st);
    EXPECT_NE(st.File.find("Default"), std::string::npos);
}

TEST_F(SuiteConfigTest, ProgramVariantsDifferInUndoStemExportAndManuals) {
    tree.Standard();
    // This variant has to be read first. All three share one tree, and the checks that Acrobat.cfg
    // is absent would fail after the Tarniprg read, which leaves that file behind.
    Suite brevlon = Fresh(ProgramVariant::Brevlon);
    ASSERT_TRUE(ReadSystemConfig(brevlon));
    EXPECT_EQ(brevlon.UndoStem, "");
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Undo"));
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Acrobat.cfg"));
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Manuals.cfg"));
    // Reading writes Export.cfg with these two lines when it is missing.
    EXPECT_EQ(*ReadTextLines(tree.ProgramDirectory() + "Export.cfg"), (std::vector<std::string>{"0", "prg"}));

    // An existing Export.cfg is kept.
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Export.cfg", {"1", "nc"});
    ASSERT_TRUE(ReadSystemConfig(brevlon));
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "Export.cfg")->front(), "1");

    Suite rodexil = Fresh(ProgramVariant::Rodexil);
    ASSERT_TRUE(ReadSystemConfig(rodexil));
    EXPECT_EQ(rodexil.UndoStem, tree.ProgramDirectory() + "Undo/Restore.drw");
    Suite generator = Fresh(ProgramVariant::Tarniprg);
    ASSERT_TRUE(ReadSystemConfig(generator));
    EXPECT_EQ(generator.UndoStem, tree.ProgramDirectory() + "Undo/Restore.");
    EXPECT_TRUE(Exists(tree.ProgramDirectory() + "Acrobat.cfg"));
}

TEST_F(SuiteConfigTest, FrontEndReadsLogoPicture) {
    tree.Standard();
    const std::string picture = dir.Write("logo.bmp", "BM");
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnilogo.cfg", {picture});
    Suite s = Fresh();
    ASSERT_TRUE(ReadSystemConfig(s));
    EXPECT_EQ(s.LogoPicturePath, picture);
    // The same Suite is read again with a picture that does not exist. The path from the first
    // read must be cleared, or the front end would keep pointing at the old logo.
    SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnilogo.cfg", {dir / "gone.bmp"});
    ASSERT_TRUE(ReadSystemConfig(s));
    EXPECT_EQ(s.LogoPicturePath, "");
}

// ---- Nesting ---------------------------------------------------------------------------

TEST_F(SuiteConfigTest, NestingStateFollowsConfigurationPackageAndMachineSwitch) {
    tree.Standard();
    const std::string target = dir.Write("nest/target.dat", "x");
    const std::string nst = tree.DataFile("PUNCH1.nst");
    const std::vector<std::string> defaults = {"Nesting ? (Yes / No)                         : No", "******"};
    // State 0 means no Nesting.cfg, 1 that it is there but nesting stays off, and 2 that nesting
    // is on. Reaching 2 takes the package, an existing target and a switch that does not say no.
    // The switch is compared as a whole value in either case: "no" turns nesting off, but "No
    // thanks" is not equal to "No" and leaves it on.
    struct Case {
        const char* name;
        bool cfg;
        bool package;
        std::string cfgLine;
        const char* nstContent;  // nullptr: no switch file
        int state;
        bool switchWrittenWithDefaults;
    } cases[] = {
        {"no configuration", false, true, target, nullptr, 0, false},
        {"package missing", true, false, target, nullptr, 1, false},
        {"target missing", true, true, dir / "nest/none", nullptr, 1, false},
        {"target line is end", true, true, "******", nullptr, 1, false},
        {"switch file missing", true, true, target, nullptr, 1, true},
        {"switch file empty", true, true, target, "", 1, true},
        {"switch says no", true, true, target, "Nesting ? (Yes / No) : no\r\n******\r\n", 1, false},
        {"switch says yes", true, true, target, "Nesting ? (Yes / No) : Yes\r\n******\r\n", 2, false},
        {"switch says No with words", true, true, target, "Nesting : No thanks\r\n", 2, false},
    };
    for (const Case& c : cases) {
        // Everything a case or the read itself may have created is removed first, including the
        // Nesting folder that state 2 makes, so no case inherits the result of another.
        std::filesystem::remove(tree.ProgramDirectory() + "Nesting.cfg");
        std::filesystem::remove(tree.ProgramDirectory() + "Tarninst.exe");
        std::filesystem::remove(nst);
        std::filesystem::remove_all(tree.ProgramDirectory() + "Nesting");
        if (c.cfg) SuiteTree::WriteLines(tree.ProgramDirectory() + "Nesting.cfg", {c.cfgLine, "******"});
        if (c.package) tree.InstallPrograms({"Tarninst.exe"});
        // An empty string is not a null pointer, so the "switch file empty" case does write a file
        // of no length, while nullptr leaves none.
        if (c.nstContent) dir.Write("data/Data/PUNCH1.nst", c.nstContent);
        Suite s = Fresh();
        ASSERT_TRUE(ReadSystemConfig(s));
        // ReadNestingConfig finds the switch file through this prefix: with "nst" added it is the
        // PUNCH1.nst checked below.
        s.DataPrefix = tree.DataFile("PUNCH1.");
        ASSERT_TRUE(ReadNestingConfig(s)) << c.name;
        EXPECT_EQ(s.NestingState, c.state) << c.name;
        EXPECT_EQ(std::filesystem::is_directory(tree.ProgramDirectory() + "Nesting"), c.state == 2) << c.name;
        // Defaults are written only once package and target have passed. If either is missing, the
        // read stops before the switch, and no file may appear.
        if (c.switchWrittenWithDefaults) {
            EXPECT_EQ(*ReadTextLines(nst), defaults) << c.name;
        } else if (!c.nstContent) {
            EXPECT_FALSE(Exists(nst)) << c.name;
        }
    }
}

// ---- Start-up failure ------------------------------------------------------------------

TEST_F(SuiteConfigTest, StartWithoutMachineListShowsOneMessageNamingIt) {
    // Only the configuration is written, not the standard tree, so the start gets past
    // Tarnivex.cfg and stops at the machine list.
    tree.WriteConfig();
    Suite s = Fresh();
    const Status st = StartSuite(s);
    ASSERT_FALSE(st);
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    EXPECT_NE(ReportStartupFailure(ui, st), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_NE(ui.messages[0].text.find(tree.ProgramDirectory() + "Machine.lst"), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find("Not Found"), std::string::npos);
}

// A start that cannot read a file that is there, or make a folder, says the system's reason
// besides its own words, so that an unreadable file is never taken for a missing one.
TEST_F(SuiteConfigTest, AStartThatCannotReadAFileOrMakeAFolderSaysWhy) {
    // A folder standing where a file belongs exists but cannot be read, and a plain file standing
    // where a folder belongs blocks its creation. Both fail through the system, which supplies the
    // reason text.
    struct Case {
        const char* name;
        std::string path;  // made a folder, or a plain file where a folder belongs
        bool folder;
        const char* cause;
        const char* reason;
    };
    const Case cases[] = {
        {"configuration", tree.ProgramDirectory() + "Tarnivex.cfg", true, "Cannot Read File", "Is a directory"},
        {"machine list", tree.ProgramDirectory() + "Machine.lst", true, "Cannot Read File", "Is a directory"},
        {"machine specification", tree.DataFile("PUNCH1.mch"), true, "Cannot Read File", "Is a directory"},
        {"station types", tree.DataFile("PUNCH1.stn"), true, "Cannot Read File", "Is a directory"},
        {"shared folder", tree.DataDirectory() + "Blocks", false, "Cannot Create Folder", "File exists"},
        {"undo folder", tree.ProgramDirectory() + "Undo", false, "Cannot Create Folder", "File exists"},
        {"machine's tool folder", tree.DataDirectory() + "Tools", false, "Cannot Create Folder", "File exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The standard tree is written again for each case, because the case before it removed one
        // of its files or folders.
        tree.Standard();
        std::filesystem::remove_all(c.path);
        if (c.folder) {
            ASSERT_TRUE(MakeDirectory(c.path));
        }
        else dir.Write(c.path.substr(dir.Path().size()), "in the way");
        Suite s = Fresh();
        const Status st = StartSuite(s);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.File, c.path);
        EXPECT_EQ(st.Cause, c.cause);
        EXPECT_EQ(st.SystemCause, c.reason);
        EXPECT_EQ(StartupMessage(st),
                  std::string(c.cause) + " (" + c.reason + ") :\n\n" + c.path + "\n\nThe Program Cannot Continue !");
        // The obstacle is cleared so that the next start gets as far as its own and is not stopped
        // by this one.
        std::filesystem::remove_all(c.path);
    }
}

// Nesting.cfg names the file that switches nesting on: one that is there but cannot be read
// stops the start with the reason, where an empty one is too short.
TEST_F(SuiteConfigTest, AnUnreadableNestingConfigurationIsNotAShortOne) {
    tree.Standard();
    tree.InstallPrograms({"Tarninst.exe"});
    const std::string cfg = tree.ProgramDirectory() + "Nesting.cfg";
    ASSERT_TRUE(MakeDirectory(cfg));
    Suite s = Fresh();
    // This passes although Nesting.cfg is unreadable, since the file is opened only by
    // ReadNestingConfig. The failure below therefore belongs to that call.
    ASSERT_TRUE(ReadSystemConfig(s));
    Status st = ReadNestingConfig(s);
    EXPECT_EQ(st.Cause, "Cannot Read File");
    EXPECT_EQ(st.SystemCause, "Is a directory");

    // The folder has to go before an empty file can take the same path. Both calls use the same
    // Suite, so the second result must not carry over the first cause.
    std::filesystem::remove(cfg);
    dir.Write("program/Nesting.cfg", "");
    st = ReadNestingConfig(s);
    EXPECT_EQ(st.Cause, "File Is Too Short");
    EXPECT_EQ(st.File, cfg);
}

TEST_F(SuiteConfigTest, StandardTreeStartsOnConfiguredMachine) {
    tree.Standard();
    tree.WriteConfig(" 2 ", "Tarnivex");
    Suite s = Fresh();
    ASSERT_TRUE(StartSuite(s));
    EXPECT_EQ(s.MachineNumber, 2);
    EXPECT_EQ(s.MachineStem, "COMBI1");
    // The job folder is built from the job root, the stem of the selected machine and the job
    // name. Machine 2 has the stem COMBI1, so the same job name under machine 1 would lead to a
    // different folder.
    EXPECT_EQ(s.JobDirectory, tree.JobRoot() + "COMBI1/Tarnivex/");
    EXPECT_TRUE(s.PunchAndProfile);
}

}  // namespace
}  // namespace tarnivex
