/*
 * Exercises the reading of a machine's data files into a Suite and the helpers around it. Many
 * tests write a full set of good files, replace one of them or some of its lines, read again, and
 * check the settings or the failure text. ReadMachineData takes the measurement system, the
 * specification and the post parameter switch; the controller flags and the export settings come
 * from calls of their own. The last tests cover WordValue, which picks the number behind a key
 * letter out of a text and needs no files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/machine_data.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::MachineFiles;
using test::SuiteTree;
using test::TempDir;

class MachineDataTest : public ::testing::Test {
protected:
    MachineDataTest() : tree(dir) {
        s.ProgramDirectory = tree.ProgramDirectory();
        s.DataDirectory = tree.DataDirectory();
        // The prefix ends in a dot, so a file's name is the prefix plus its extension, as in
        // PUNCH1.mch.
        s.DataPrefix = tree.DataFile("PUNCH1.");
        s.ProgramDrive = "/";
    }
    // Reads into the same Suite each time, so a second call also shows whether a setting left by
    // the first is replaced.
    Status Read(const MachineFiles& m) {
        tree.WriteMachineFiles(m);
        return ReadMachineData(s);
    }
    void WriteMch(const std::vector<std::string>& lines) const { SuiteTree::WriteLines(tree.DataFile("PUNCH1.mch"), lines); }
    // dir must stay above tree: members are built in declaration order and tree's constructor
    // takes dir.
    TempDir dir;
    SuiteTree tree;
    Suite s;
};

TEST_F(MachineDataTest, TypeCodeDecidesPunchingAndProfiling) {
    // The table fits a split into tens and units: tens other than 0 mean punching, units other
    // than 0 mean profiling. 15 gives 1 and 5, so both; 20 gives 2 and 0, so punching alone; -5
    // gives 0 and -5, so profiling alone.
    struct Case {
        int code;
        bool punching, profiling;
    } cases[] = {{10, true, false}, {15, true, true}, {5, false, true}, {0, false, false}, {20, true, false},
                 {41, true, true}, {-5, false, true}};
    for (const Case& c : cases) {
        MachineFiles m;
        m.typeCode = c.code;
        ASSERT_TRUE(Read(m)) << c.code;
        EXPECT_EQ(s.MachineTypeCode, c.code);
        EXPECT_EQ(s.Punching, c.punching) << c.code;
        EXPECT_EQ(s.Profiling, c.profiling) << c.code;
        EXPECT_EQ(s.PunchAndProfile, c.punching && c.profiling) << c.code;
    }
}

TEST_F(MachineDataTest, SpecificationLinesLandInTheirSettings) {
    MachineFiles m;
    m.stations = 32;
    m.direction = 2;
    m.clampCount = 2;
    ASSERT_TRUE(Read(m));
    EXPECT_FALSE(s.Imperial);
    EXPECT_EQ(s.TurretStationCount, 32);
    EXPECT_EQ(s.DirectionOption, 2);
    EXPECT_FLOAT_EQ(s.SpecValue[5], 2500.0f);
    EXPECT_FLOAT_EQ(s.SpecValue[7], 6.35f);
    EXPECT_FLOAT_EQ(s.SpecValue[10], -20.0f);
    EXPECT_FLOAT_EQ(s.SpecValue[11], 2520.0f);
    EXPECT_FLOAT_EQ(s.SpecValue[13], 1270.0f);
    EXPECT_FLOAT_EQ(s.SpecValue[23], 200.0f);
    EXPECT_TRUE(s.SpecSwitch);
    EXPECT_EQ(s.ClampCount, 2);
    EXPECT_FLOAT_EQ(s.ClampPositions[1].MinPosition, 100.0f);
    EXPECT_FLOAT_EQ(s.ClampPositions[1].MaxPosition, 1200.0f);
    EXPECT_FLOAT_EQ(s.ClampPositions[2].MinPosition, 200.0f);
    EXPECT_FLOAT_EQ(s.ClampPositions[2].MaxPosition, 1300.0f);
    EXPECT_TRUE(s.PostParameterSwitch);

    m.postParameters = false;
    ASSERT_TRUE(Read(m));
    EXPECT_FALSE(s.PostParameterSwitch);
}

TEST_F(MachineDataTest, MeasurementSystemValue) {
    // The whole value must be the word, with case and outer blanks ignored. The other values here,
    // the empty one included, read as metric without failing.
    struct Case {
        const char* value;
        bool imperial;
    } cases[] = {{"IMPERIAL", true}, {"imperial", true}, {"  Imperial  ", true}, {"Imperial units", false},
                 {"Metric", false}, {"", false}};
    for (const Case& c : cases) {
        tree.WriteMachineFiles(MachineFiles{});
        SuiteTree::WriteLines(tree.DataFile("PUNCH1.msr"), {std::string("Measurement System : ") + c.value, "******"});
        ASSERT_TRUE(ReadMachineData(s));
        EXPECT_EQ(s.Imperial, c.imperial) << c.value;
        EXPECT_EQ(s.InchDisplay, c.imperial) << c.value;
    }
}

TEST_F(MachineDataTest, ImperialLengthsBecomeMillimetresRoundedToThreeDecimals) {
    MachineFiles m;
    m.imperial = true;
    tree.WriteMachineFiles(m);
    std::vector<std::string> lines = SuiteTree::MchLines(m);
    lines[4] = "X Axis Travel : 1";
    // 0.03937 x 25.4 is 0.999998, which becomes 1.0 only through the rounding; unrounded it would
    // lie outside the tolerance of EXPECT_FLOAT_EQ.
    lines[5] = "Y Axis Travel : 0.03937";
    lines[1] = "Machine Type Code : 10.9";  // integers are not converted, only cut
    lines[23] = "Clamp 1 First : 2";
    lines[13] = "Auto Reposition : no";
    WriteMch(lines);
    ASSERT_TRUE(ReadMachineData(s));
    EXPECT_FLOAT_EQ(s.SpecValue[5], 25.4f);
    EXPECT_FLOAT_EQ(s.SpecValue[6], 1.0f);
    EXPECT_EQ(s.MachineTypeCode, 10);
    EXPECT_FLOAT_EQ(s.SpecValue[10], static_cast<float>(-508.0));
    EXPECT_FLOAT_EQ(s.ClampPositions[1].MinPosition, 50.8f);
    EXPECT_FALSE(s.SpecSwitch);
}

TEST_F(MachineDataTest, ShortOrOutOfFormatSpecificationFails) {
    MachineFiles m;
    tree.WriteMachineFiles(m);
    std::vector<std::string> full = SuiteTree::MchLines(m);  // 23 + 4 lines and the end line
    // The file needs 23 fixed lines and two for each clamp. With two clamps that is 27, so 22
    // lines miss a fixed line and 26 miss the second clamp's last line.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"22 lines", std::vector<std::string>(full.begin(), full.begin() + 22)},
        {"second clamp line missing", std::vector<std::string>(full.begin(), full.begin() + 26)},
        {"five clamps", [&] {
             auto l = full;
             l[20] = "Number Of Clamps : 5";
             // Five clamps would need 23 + 10 = 33 lines. Padding to 40 keeps the file from
             // failing merely for being short.
             l.resize(40, "Clamp : 1");
             return l;
         }()},
        {"negative clamps", [&] {
             auto l = full;
             l[20] = "Number Of Clamps : -1";
             return l;
         }()},
        {"stations beyond 16 bits", [&] {
             auto l = full;
             // 40000 is a good number but above 32767, the top of a signed 16-bit integer; it has
             // to fail, not wrap to a negative count.
             l[2] = "Turret Stations : 40000";
             return l;
         }()},
    };
    for (const Case& c : cases) {
        WriteMch(c.lines);
        const Status st = ReadMachineData(s);
        EXPECT_FALSE(st) << c.name;
        EXPECT_EQ(st.File, tree.DataFile("PUNCH1.mch")) << c.name;
    }
    // Exactly 23 + 2 x ClampCount lines are enough; no end line needed.
    WriteMch(std::vector<std::string>(full.begin(), full.begin() + 27));
    EXPECT_TRUE(ReadMachineData(s));
}

// A damaged specification used to read its junk as 0 (a machine that does not punch, a turret
// without stations) and no tool found a station, without the file being named.
TEST_F(MachineDataTest, AValueThatIsNotANumberNamesTheFileAndLine) {
    MachineFiles m;
    tree.WriteMachineFiles(m);
    const std::vector<std::string> full = SuiteTree::MchLines(m);
    struct Case {
        std::size_t index;
        std::string value;
        std::string cause;
    } cases[] = {{1, "O1", "Value Is Not A Number"},
                 {2, "3\x8f\x02", "Not A Specification Line: It Holds A Control Character"},
                 {4, "mm 2500", "Value Is Not A Number"},
                 {22, "two hundred", "Value Is Not A Number"},
                 {24, "x1200", "Value Is Not A Number"}};
    for (const Case& c : cases) {
        std::vector<std::string> lines = full;
        lines[c.index] = "Value : " + c.value;
        WriteMch(lines);
        EXPECT_EQ(ReadMachineData(s).Text(),
                  tree.DataFile("PUNCH1.mch") + ", line " + std::to_string(c.index + 1) + ": " + c.cause)
            << c.value;
    }
    // An empty value reads as 0 and a number is read up to what follows it, as they always
    // were; the description and the switch are texts.
    std::vector<std::string> lines = full;
    lines[11] = "Hit Rate : ";
    lines[4] = "X Axis Travel : 2600 mm";
    lines[13] = "Auto Reposition : maybe";
    WriteMch(lines);
    ASSERT_TRUE(ReadMachineData(s));
    EXPECT_EQ(s.SpecValue[12], 0.0f);
    EXPECT_EQ(s.SpecValue[5], 2600.0f);
}

// A post-parameter file of random bytes named no parameter the post processor knows. Start-up
// reads the switch of line 1 only and refuses that line when it is junk; the reader of the names
// refuses what is wrong in the lines it reads, naming the line.
TEST_F(MachineDataTest, APostParameterFileThatIsNotWhatItsFormatSaysFailsNamingTheLine) {
    tree.WriteMachineFiles(MachineFiles{});
    const std::string prm = tree.DataFile("PUNCH1.prm");
    SuiteTree::WriteLines(prm, {"Post Parameters Available : \x93Y\x05s", "Names", "******"});
    const std::string junkSwitch = prm + ", line 1: Not A Post Parameter Line: It Holds A Control Character";
    EXPECT_EQ(ReadMachineData(s).Text(), junkSwitch);
    EXPECT_EQ(ReadPostParameterLines(prm).Failure().Text(), junkSwitch);
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {{"Post Parameters Available : Yes", "Names", "Feed : M1", "Ram : M2,M3", "******"},
         prm + ", line 4: Not A Post Parameter Name: It Holds A Comma"},
        {{"Post Parameters Available : Yes", "Names", "Feed : M1", std::string("Ram : M\x02"), "******"},
         prm + ", line 4: Not A Post Parameter Line: It Holds A Control Character"},
        {{"Post Parameters Available : Yes", "Names", "Feed : M1"},
         prm + ", line 4: Post Parameter File Is Cut Short: It Has No End Line \"******\""},
    };
    for (const Case& c : cases) {
        SuiteTree::WriteLines(prm, c.lines);
        EXPECT_TRUE(ReadMachineData(s));
        EXPECT_TRUE(s.PostParameterSwitch);
        EXPECT_EQ(ReadPostParameterLines(prm).Failure().Text(), c.text);
    }
    // A name left out ("******" in its place) is no end of the names that follow; only lines 1
    // to 10 are the file's.
    SuiteTree::WriteLines(prm, {"Post Parameters Available : Yes", "Names", "******", "Feed : M1", "5", "6", "7", "8",
                                "9", "10", "******", "\x01 after the names"});
    const auto read = ReadPostParameterLines(prm);
    ASSERT_TRUE(read) << read.Failure().Text();
    EXPECT_EQ(read->size(), 10u);
    EXPECT_EQ((*read)[3], "Feed : M1");
}

TEST(MachineControllerFlags, WordsOfProtocolAndDescription) {
    struct Case {
        const char* name;
        const char* protocol;
        const char* description;
        bool terminal;
        // Intermotion 13 gives 3 and 51 gives 5, so the digit is neither simply the first nor the
        // last; the table fits the larger one. IMotion and Quartz Rhodes both give 6, and for the
        // latter that wins over a digit in the protocol.
        int intermotion;
        int quartz;
        // Raskin also needs the letters RT somewhere, found here inside Start, and case does not
        // matter.
        bool westinghouse, ge550, raskin, zizizo;
        // The description turns it on with 1, and V2 in the protocol raises it to 2; V2 alone does
        // nothing.
        int rainer;
        bool bosch;
    } cases[] = {
        {"plain", "Standard RS232", "Punch One", false, 0, 0, false, false, false, false, 0, false},
        {"terminal", "terminal for tarnivex", "", true, 0, 0, false, false, false, false, 0, false},
        {"terminal alone", "Terminal", "", false, 0, 0, false, false, false, false, 0, false},
        {"intermotion 3", "Intermotion 3", "", false, 3, 0, false, false, false, false, 0, false},
        {"intermotion 13", "Intermotion 13", "", false, 3, 0, false, false, false, false, 0, false},
        {"intermotion 51", "Intermotion 51", "", false, 5, 0, false, false, false, false, 0, false},
        {"digit without intermotion", "Mode 4", "", false, 0, 0, false, false, false, false, 0, false},
        {"imotion", "IMotion", "", false, 6, 0, false, false, false, false, 0, false},
        {"quartz mk1", "Intermotion 2", "Quartz Rhodes MK1", false, 6, 1, false, false, false, false, 0, false},
        {"quartz", "", "quartz rhodes", false, 6, 2, false, false, false, false, 0, false},
        {"westinghouse", "Producer Westinghouse", "", false, 0, 0, true, false, false, false, 0, false},
        {"ge550", "", "Press GE550", false, 0, 0, false, true, false, false, 0, false},
        {"raskin in longer word", "Raskin 85 Start", "", false, 0, 0, false, false, true, false, 0, false},
        {"raskin without RT", "Raskin 85", "", false, 0, 0, false, false, false, false, 0, false},
        {"zizizo", "", "Zizizo 20", false, 0, 0, false, false, false, true, 0, false},
        {"rainer", "Standard", "Rainer Press", false, 0, 0, false, false, false, false, 1, false},
        {"rainer v2", "Floppy (v2)", "Rainer Press", false, 0, 0, false, false, false, false, 2, false},
        {"v2 without rainer", "(V2)", "Press", false, 0, 0, false, false, false, false, 0, false},
        {"bosch", "", "Bosch TC Trumf 500", false, 0, 0, false, false, false, false, 0, true},
        {"bosch without tc", "", "Bosch Trumf", false, 0, 0, false, false, false, false, 0, false},
    };
    for (const Case& c : cases) {
        Suite s;
        // Must be set before the call: SetControllerFlags gets only the protocol as text and takes
        // the description from the Suite.
        s.MachineDescription = c.description;
        s.IntermotionMode = 4;  // set from an earlier machine: must be recomputed
        s.RainerMode = 2;
        SetControllerFlags(s, c.protocol);
        EXPECT_EQ(s.TerminalHeader, c.terminal) << c.name;
        EXPECT_EQ(s.IntermotionMode, c.intermotion) << c.name;
        EXPECT_EQ(s.QuartzRhodesModel, c.quartz) << c.name;
        EXPECT_EQ(s.WestinghouseControl, c.westinghouse) << c.name;
        EXPECT_EQ(s.Ge550Control, c.ge550) << c.name;
        EXPECT_EQ(s.RaskinControl, c.raskin) << c.name;
        EXPECT_EQ(s.ZizizoMachine, c.zizizo) << c.name;
        EXPECT_EQ(s.RainerMode, c.rainer) << c.name;
        EXPECT_EQ(s.BoschTrumpfMachine, c.bosch) << c.name;
    }
}

TEST_F(MachineDataTest, ControllerFlagsReadFromCmsLineOne) {
    tree.WriteMachineFiles(MachineFiles{});
    SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), {"Protocol : Producer Westinghouse", "Port : 1"});
    ASSERT_TRUE(ReadControllerFlags(s));
    EXPECT_TRUE(s.WestinghouseControl);
    std::filesystem::remove(tree.DataFile("PUNCH1.cms"));
    EXPECT_FALSE(ReadControllerFlags(s));
}

TEST_F(MachineDataTest, ExportSettingsAreCopiedOrWrittenOnlyWhenMissing) {
    const std::string xpt = tree.DataFile("PUNCH1.xpt");
    ASSERT_TRUE(CreateExportSettings(s));
    // These defaults are written because neither PUNCH1.xpt nor export.CFG exists yet.
    EXPECT_EQ(*ReadTextLines(xpt), (std::vector<std::string>{"0", "prg", "3", "2", "/", "******"}));

    std::filesystem::remove(xpt);
    SuiteTree::WriteLines(tree.ProgramDirectory() + "export.CFG", {"1", "nc", "0", "0", "/data/", "******"});
    ASSERT_TRUE(CreateExportSettings(s));
    EXPECT_EQ(*ReadFileBytes(xpt), *ReadFileBytes(tree.ProgramDirectory() + "export.CFG"));

    // An existing settings file must stay as it is, even with export.CFG there to copy from.
    SuiteTree::WriteLines(xpt, {"kept"});
    ASSERT_TRUE(CreateExportSettings(s));
    EXPECT_EQ(ReadTextLines(xpt)->front(), "kept");

    std::filesystem::remove(xpt);
    // The target folder does not exist, so the settings cannot be created and the Status has to
    // say so.
    s.DataPrefix = dir / "missing-folder/PUNCH1.";
    const Status st = CreateExportSettings(s);
    EXPECT_FALSE(st);
}

TEST(MachineWordValue, NumberAfterKey) {
    // 0.0 is the result for a missing key as well as for a key without a number, so a caller
    // cannot tell these from a real 0. The R of ROUND has no number behind it, and the search goes
    // on to R5. Blanks inside a number are skipped, so 1 2 .5 reads as 12.5, while * or a trailing
    // letter ends it.
    struct Case {
        const char* text;
        const char* key;
        double value;
    } cases[] = {
        {"G01 X-12.5 Y3", "X", -12.5},
        {"G01 X-12.5 Y3", "Y", 3.0},
        {"G01 X-12.5", "Z", 0.0},
        {"BEND ROUND R5", "R", 5.0},
        {"ROUND ROUND", "R", 0.0},
        {"X 10*2", "X", 10.0},
        {"X (5)", "X", 0.0},
        {"X", "X", 0.0},
        {"XA12", "X", 0.0},
        {"A 1 2 .5", "A", 12.5},
        {"x5 X7", "X", 7.0},  // the key is case-sensitive
        {"T+3.25E", "T", 3.25},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(WordValue(c.text, c.key), c.value) << c.text << " / " << c.key;
}

TEST(MachineWordValue, BendProgramFormReadsWholeNumbers) {
    // This variant drops the fraction, so -12.5 gives -12, and joins digits across blanks, so 4 5
    // gives 45. A later sign ends the number (1-2-3 gives 1), a doubled minus still reads as one,
    // and 99999, above the 16-bit range, gives 0.
    struct Case {
        const char* text;
        const char* key;
        double value;
    } cases[] = {
        {"A -12.5", "A", -12.0},
        {"A + 4 5", "A", 45.0},
        {"A 1-2-3", "A", 1.0},
        {"A--7", "A", -7.0},
        {"A 99999", "A", 0.0},
        {"A x", "A", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WordValue(c.text, c.key, ProgramVariant::Tarnibnd), c.value) << c.text;
}

}  // namespace
}  // namespace tarnivex
