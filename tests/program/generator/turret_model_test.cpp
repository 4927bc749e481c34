// The turret dialog's rows without the dialog: stations given by the sequence update, the files
// it writes, the clamp check, the column texts, the moves, the station sort and the Ok check.
#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/generator/turret_model.h"
#include "program/job/work_files.h"

namespace tarnivex::test {
namespace {

// Stations 1, 2 and 4 take type 1 (a fixed station), station 3 type 2 (a turning station);
// type 5 is the cutting head.
class TurretRowsTest : public ::testing::Test {
protected:
    // The three directories keep the program's files, the job's files and the preset turrets
    // apart, so a test can tell which copy was read or written. TurretBase is a file name stem
    // that the preset number completes, as in Lib.7, and JobStem takes .drw or .seq.
    void SetUp() override {
        ASSERT_TRUE(MakeDirectories(dir / "prog") && MakeDirectories(dir / "job") && MakeDirectories(dir / "tur"));
        suite.ProgramDirectory = dir / "prog/";
        suite.Punching = true;
        suite.Profiling = true;
        suite.Material.TurretBase = dir / "tur/Lib.";
        generator.JobStem = dir / "job/Part1";
        ASSERT_TRUE(ReplaceFile(generator.JobStem + ".drw", "the job's drawing"));  // the sequence goes beside it
        // The entries are placed at the index equal to their type number, and Tool() relies on
        // that when it looks up TypeClass by type.
        auto& types = suite.Stations.StationTypes;
        types[1] = {1, "Fixed", 15, 0, 0, 3, 3};
        types[2] = {2, "Indexed", 25, 0, 0, 1, 1};
        types[5] = {5, "Plasma", 1, 0, 0, 0, 0};
        // The layout already holds an element at index 0, so pushing stations 1 to 4 in order puts
        // station s at index s. FreeFlags counts on this, and inserting in another order would
        // part StationNumber from the index.
        for (int s = 1; s <= 4; ++s) {
            TurretStation t;
            t.StationNumber = static_cast<std::int16_t>(s);
            // Type 2 has just station 3, so a second tool of that type finds nothing left, which
            // the test with two square tools uses.
            t.TypeNumber = s == 3 ? 2 : 1;
            t.Label = "T" + std::to_string(s);
            t.Free = true;
            suite.Stations.TurretLayout.push_back(t);
        }
    }
    // Tool-list entry `e` (1 to 60; 0 the cutting tool).
    void Tool(int e, const std::string& letter, const std::string& description, float d1, float d2,
              std::int16_t type, float angle = 0, std::int16_t record = 1) {
        // The index is the tool's place in the list, which decides who picks a station first. A
        // test that adds tools by higher index therefore adds them later in the queue.
        ToolListEntry& t = generator.Tools.Entries[static_cast<std::size_t>(e)];
        t.LibraryRecord = e == 0 ? 0 : record;
        t.ShapeCode = letter;
        t.Description = description;
        // Descriptions are padded with blanks to the record's fixed width, as a library record
        // keeps them. The sequence lines expect them without the padding, so matching a saved line
        // has to cope with both forms.
        t.Description.resize(StationRecord::kDescriptionWidth, ' ');
        t.Dims(1) = d1;
        t.Dims(2) = d2;
        t.TypeNumber = type;
        t.TypeClass = suite.Stations.StationTypes[static_cast<std::size_t>(type)].TypeClass;
        t.StationAngle = angle;
        t.UseCount = 1;
    }
    // The type 2 tool stands between two type 1 tools, so list order and station order differ: the
    // third tool ends on station 2 while the second is on 3. The 0.5 and 22.5 values bring
    // fractions into the number formats.
    void ThreeToolsAndPlasma() {
        Tool(0, "P", "PLASMA", 0, 0, 5);
        Tool(1, "A", "ROUND 10", 10, 0, 1);
        Tool(2, "B", "SQUARE 20", 20, 20, 2);
        Tool(3, "D", "OBROUND", 0.5f, 10, 1, 22.5f);
    }
    // An absent or unreadable file yields a marker text instead of an empty string, so a
    // comparison fails with a readable reason.
    std::string Sequence() const { return ReadFileBytes(dir / "prog/Program.seq").value_or("<missing>"); }
    std::vector<bool> FreeFlags() const {
        std::vector<bool> free;
        // Starts at 1 because index 0 of the layout is no station of the turret; flag 0 of the
        // result is station 1.
        for (std::size_t s = 1; s < suite.Stations.TurretLayout.size(); ++s)
            free.push_back(suite.Stations.TurretLayout[s].Free);
        return free;
    }
    static std::string Crlf(const std::vector<std::string>& lines) { return JoinTextLines(lines); }

    TempDir dir;
    Suite suite;
    Generator generator;
    TurretModel model;
};

TEST_F(TurretRowsTest, FirstRunGivesTheLowestFreeStationOfEachTypeInListOrderAndThePLineLast) {
    ThreeToolsAndPlasma();
    // In list order A takes station 1, B the only type 2 station, 3, and D the next type 1
    // station, 2. The cutting tool sits at entry 0 but is written last, with station 0.
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    EXPECT_EQ(model.ToolCount, 4);
    // The first line is the turret's name and number, both unset here. A tool on a turning station
    // has idx in the angle field, the cutting tool has it blank, and fractions below one lose
    // their leading zero.
    EXPECT_EQ(Sequence(), Crlf({", 0 ",
                                "A,ROUND 10, 10 , 0 , 0 , 0 ,0, 1 , 1 ",
                                "B,SQUARE 20, 20 , 20 , 0 , 0 ,idx, 2 , 3 ",
                                "D,OBROUND, .5 , 10 , 0 , 0 ,22.5, 1 , 2 ",
                                "P,PLASMA, 0 , 0 , 0 , 0 ,, 5 , 0 ",
                                "******"}));
    // The update also marks the stations it gives out as taken in the suite's own layout. Stations
    // 1, 2 and 3 are used, so just station 4 remains free.
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(TurretRowsTest, PresetTurretPlacesToolsWhereItHoldsThemWhenTheStationFits) {
    ThreeToolsAndPlasma();
    generator.PresetTurretNumber = 7;
    generator.PresetTurretName = "Standard";
    // B's line names a fixed station, so B takes the first free turning station instead; a
    // station outside the turret is never free.
    ASSERT_TRUE(WriteTextLines(dir / "tur/Lib.7", {" 1 ,B,SQUARE 20,20,20,0,0,idx,2", " 9 ,A,ROUND 10,10,0,0,0,0,1",
                                                   " 4 ,A,ROUND 10,10,0,0,0,0,1", " 2 ,D,OBROUND,.5,10,0,0,22.5,1",
                                                   "******"}));
    // In the preset file the station comes first on the line, whereas a sequence line ends with
    // it. A's line for station 9 is passed over and the search goes on to its line for station 4.
    // Without the preset A would get 1 and D would get 2 only after it, so A's 4 shows that the
    // file was followed.
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    const auto read = ReadProgramSequence(dir / "prog/Program.seq");
    ASSERT_TRUE(read);
    // The size must be asserted, not just expected, because the next lines index into the vector.
    ASSERT_EQ(read.Value.Tools.size(), 4u);
    EXPECT_EQ(read.Value.Tools[0].Station, 4);
    EXPECT_EQ(read.Value.Tools[1].Station, 3);
    EXPECT_EQ(read.Value.Tools[2].Station, 2);
    // Every tool placed: the preset is copied into the program turret, but line 1 stays blank.
    EXPECT_EQ(read.Value.TurretName, "");
    EXPECT_EQ(model.Turret, (ProgramTurret{7, "Standard"}));
}

TEST_F(TurretRowsTest, MissingPresetTurretFileFailsNamingIt) {
    ThreeToolsAndPlasma();
    // No file Lib.3 is written to the turret directory, so a preset that is asked for but absent
    // must stop the update rather than fall back to free stations. The status text has to carry
    // the file's name.
    generator.PresetTurretNumber = 3;
    const Status s = UpdateProgramSequence(suite, generator, model);
    EXPECT_FALSE(s);
    EXPECT_NE(s.Text().find("Lib.3"), std::string::npos) << s.Text();
}

TEST_F(TurretRowsTest, ASavedSequenceThatCannotBeReadSaysWhy) {
    ThreeToolsAndPlasma();
    // A directory under the sequence's name exists but cannot be read as a file. That separates
    // this case from a missing sequence, which is simply a first run, and the system's own reason
    // ends up in the brackets.
    ASSERT_TRUE(MakeDirectory(generator.JobStem + ".seq"));
    EXPECT_EQ(UpdateProgramSequence(suite, generator, model).Text(),
              generator.JobStem + ".seq: Cannot Read The Saved Program Sequence (Is a directory)");
}

TEST_F(TurretRowsTest, RerunKeepsTheSavedOrderTurretAndFreeStationsDropsOldToolsAndAppendsNewOnes) {
    ThreeToolsAndPlasma();
    Tool(4, "C", "CORNER", 4, 0, 1);
    // D's saved station is of another type and A's is free; "X" is no longer used; the saved
    // special tool "S" matches whatever its dimensions; a line short of its fields or with a
    // text for a number finds no tool; the "P" line stays where it stood.
    Tool(5, "S", "HOOK", 3, 3, 1);
    // D cannot keep 3, which is type 2, and takes 1. S then finds its saved 1 gone and takes 2,
    // while A gets its saved 4. C's first line has no station and its second stands after the
    // asterisks, where reading has ended. B's line has the letter O in 2O, so it matches nothing.
    ASSERT_TRUE(WriteTextLines(generator.JobStem + ".seq",
                               {"Big Turret, 12 ", "D,OBROUND,.5,10,0,0,22.5,1, 3 ", "X,GONE,1,1,0,0,0,1, 2 ",
                                "P,PLASMA,0,0,0,0,0,5, 0 ", "S,HOOK,9,9,9,9,0,1, 1 ", "A,ROUND 10,10,0,0,0,0,1, 4 ",
                                "C,CORNER,4,0,0,0,0,1", "B,SQUARE 20,2O,20,0,0,idx,2, 3 ", "******",
                                "C,CORNER,4,0,0,0,0,1, 2 "}));
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    EXPECT_EQ(model.Turret, (ProgramTurret{12, "Big Turret"}));
    // Three punches, the cutting tool, C and S make six; the saved X line adds no row.
    EXPECT_EQ(model.ToolCount, 6);
    // Kept lines follow the saved order, then the unmatched tools follow in list order: B, then C.
    // By then 1, 2 and 4 are taken, so C gets 0. S is written with its present dimensions of 3,
    // not the saved 9, since the tool list and not the saved line supplies the fields.
    EXPECT_EQ(Sequence(), Crlf({"Big Turret, 12 ",
                                "D,OBROUND, .5 , 10 , 0 , 0 ,22.5, 1 , 1 ",
                                "P,PLASMA, 0 , 0 , 0 , 0 ,, 5 , 0 ",
                                "S,HOOK, 3 , 3 , 0 , 0 ,0, 1 , 2 ",
                                "A,ROUND 10, 10 , 0 , 0 , 0 ,0, 1 , 4 ",
                                "B,SQUARE 20, 20 , 20 , 0 , 0 ,idx, 2 , 3 ",
                                "C,CORNER, 4 , 0 , 0 , 0 ,0, 1 , 0 ",
                                "******"}));
}

TEST_F(TurretRowsTest, SavedPLineOnAMachineThatOnlyPunchesFindsNoTool) {
    ThreeToolsAndPlasma();
    // Entry 0 still holds the plasma tool. Switching profiling off is what keeps it out, both when
    // the saved line is matched and when the remaining tools are appended.
    suite.Profiling = false;
    ASSERT_TRUE(WriteTextLines(generator.JobStem + ".seq", {", 0 ", "P,PLASMA,0,0,0,0,0,5, 0 ", "A,ROUND 10,10,0,0,0,0,1, 2 ", "******"}));
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    // A keeps its saved station 2, so D, which comes later, is left with station 1. That is the
    // reverse of what a first run would give.
    EXPECT_EQ(Sequence(), Crlf({", 0 ", "A,ROUND 10, 10 , 0 , 0 , 0 ,0, 1 , 2 ", "B,SQUARE 20, 20 , 20 , 0 , 0 ,idx, 2 , 3 ",
                                "D,OBROUND, .5 , 10 , 0 , 0 ,22.5, 1 , 1 ", "******"}));
}

TEST_F(TurretRowsTest, SavedPLineOfAnotherCuttingToolIsDroppedAndTheToolsPLineComesLast) {
    ThreeToolsAndPlasma();
    // The saved line agrees with the cutting tool in every field but the description, so the
    // description alone has to prevent the match.
    ASSERT_TRUE(WriteTextLines(generator.JobStem + ".seq", {", 0 ", "P,LASER,0,0,0,0,0,5, 0 ", "A,ROUND 10,10,0,0,0,0,1, 2 ", "******"}));
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    const auto read = ReadProgramSequence(dir / "prog/Program.seq");
    // Four lines mean that the LASER line is gone and the cutting tool was written once. It comes
    // after B and D, which were appended, instead of taking the place of the dropped line.
    ASSERT_EQ(read.Value.Tools.size(), 4u);
    EXPECT_EQ(read.Value.Tools.back().ShapeCode, "P");
    EXPECT_EQ(read.Value.Tools.back().Description, "PLASMA");
}

TEST_F(TurretRowsTest, TwoToolsForTheOneStationOfATypeLeaveTheSecondWithoutAndOkRefuses) {
    Tool(1, "B", "SQUARE 20", 20, 20, 2);
    Tool(2, "B", "SQUARE 30", 30, 30, 2);
    // Both tools are of type 2 and only station 3 suits them. The first in the list gets it; the
    // second keeps its line with station 0 and the update still succeeds, so refusing is left to
    // the Ok check.
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    const auto read = ReadProgramSequence(dir / "prog/Program.seq");
    ASSERT_EQ(read.Value.Tools.size(), 2u);
    EXPECT_EQ(read.Value.Tools[0].Station, 3);
    EXPECT_EQ(read.Value.Tools[1].Station, 0);
    // These rows repeat by hand the outcome just read from the file. The 5 passed to
    // LayoutAllocated is the cutting head's type, the one type that may stand on station 0, so the
    // second row of type 2 is refused.
    TurretModel rows;
    rows.ToolCount = 2;
    rows.ToolTypes = {2, 2};
    rows.ToolStations = {3, 0};
    EXPECT_FALSE(LayoutAllocated(rows, 5));
}

TEST_F(TurretRowsTest, ToolTheLibraryLacksKeepsItsRow) {
    // The last argument is the library record, and 0 means that the library has none for this
    // tool. The row must stay, or the list would lose a tool that the job uses.
    Tool(1, "A", "ROUND 10", 10, 0, 1, 0, 0);
    Tool(2, "A", "ROUND 12", 12, 0, 1);
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    EXPECT_EQ(model.ToolCount, 2);
}

TEST_F(TurretRowsTest, OkCheckExemptsTheCuttingToolAndRefusesMissingOrSharedStations) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> types, stations;
        bool allocated;
    };
    // The exemption covers a missing station, not a shared one. One row of type 5 on station 0
    // passes, but two such rows are refused because they have the same station number.
    const Case cases[] = {
        {"all placed", {1, 2, 5}, {1, 3, 0}, true},
        {"a punch without station", {1, 2, 5}, {1, 0, 0}, false},
        {"two rows on one station", {1, 1}, {2, 2}, false},
        {"two cutting rows share station 0", {5, 5}, {0, 0}, false},
        {"no rows", {}, {}, true},
    };
    for (const Case& c : cases) {
        TurretModel rows;
        rows.ToolCount = static_cast<int>(c.types.size());
        rows.ToolTypes = c.types;
        rows.ToolStations = c.stations;
        EXPECT_EQ(LayoutAllocated(rows, 5), c.allocated) << c.name;
    }
}

TEST_F(TurretRowsTest, ColumnTextsFollowTheShapeLetterAndShowInchesOnAnImperialMachine) {
    struct Case {
        const char* shape;
        std::array<float, 4> dims;
        std::array<std::string, 4> metric, imperial;
    };
    // The columns are name, size, angle and station label. The letter picks the size format: x
    // joins the first two dimensions, w marks the third and r the fourth. S puts its own word
    // first and moves the description to the size column, P shows nothing but its name, and an
    // unknown letter such as Z still shows angle and station. In inches 10 / 25.4 = 0.3937 becomes
    // 0.394, and 2.54 becomes 0.1 with trailing zeros dropped. K's negative width is shown without
    // its sign.
    const Case cases[] = {
        {"A", {12.7f, 0, 0, 0}, {"T A", "12.7", "0", "T1"}, {"T A", "0.5", "0", "T1"}},
        {"C", {10, 0, 0, 2}, {"T C", "10r2", "0", "T1"}, {"T C", "0.394r0.079", "0", "T1"}},
        {"F", {10, 5, 0, 0}, {"T F", "10x5", "0", "T1"}, {"T F", "0.394x0.197", "0", "T1"}},
        {"E", {10, 5, 0, 1}, {"T E", "10x5r1", "0", "T1"}, {"T E", "0.394x0.197r0.039", "0", "T1"}},
        {"K", {10, 5, -2.54f, 0}, {"T K", "10x5w2.54", "0", "T1"}, {"T K", "0.394x0.197w0.1", "0", "T1"}},
        {"M", {10, 0, 3, 1}, {"T M", "10w3r1", "0", "T1"}, {"T M", "0.394w0.118r0.039", "0", "T1"}},
        {"S", {10, 0, 0, 0}, {"Special   ", "T S", "0", "T1"}, {"Special   ", "T S", "0", "T1"}},
        {"P", {10, 0, 0, 0}, {"T P", "", "", ""}, {"T P", "", "", ""}},
        {"Z", {10, 0, 0, 0}, {"", "", "0", "T1"}, {"", "", "0", "T1"}},
    };
    for (const Case& c : cases) {
        SequenceTool t;
        t.ShapeCode = c.shape;
        t.Description = std::string("T ") + c.shape;
        t.Dims = c.dims;
        t.AngleText = "0";
        // Station 1 carries the label T1 from SetUp. The last column shows that label and not the
        // number.
        t.Station = 1;
        suite.Imperial = false;
        EXPECT_EQ(ToolColumnTexts(suite, t), c.metric) << c.shape;
        suite.Imperial = true;
        EXPECT_EQ(ToolColumnTexts(suite, t), c.imperial) << c.shape;
        // The key keeps the millimetres.
        EXPECT_EQ(SequenceToolKey(t).find("0.5"), std::string::npos) << c.shape;
    }
    SequenceTool unplaced;
    unplaced.ShapeCode = "A";
    // The turret has stations 1 to 4, so 99 has no label to look up. The column must come out
    // empty instead of reading past the layout.
    unplaced.Station = 99;
    EXPECT_EQ(ToolColumnTexts(suite, unplaced)[3], "");
}

TEST_F(TurretRowsTest, ClampShiftFollowsTheSheetLengthOnAClampCorrectionMachineOnly) {
    suite.QuartzRhodesModel = 1;
    // These points fit half the sheet length beyond 800, taken as negative: 1400 gives -(600 / 2)
    // = -300 and 2000 gives -600. At 2500 the same sum would be -850, but the shift is held at
    // -600.
    EXPECT_EQ(ClampShift(suite, 800), 0);
    EXPECT_EQ(ClampShift(suite, 1400), -300);
    EXPECT_EQ(ClampShift(suite, 2000), -600);
    EXPECT_EQ(ClampShift(suite, 2500), -600);
    // The length of 1400 gave -300 above, so the 0 here comes from the model value alone.
    suite.QuartzRhodesModel = 2;
    EXPECT_EQ(ClampShift(suite, 1400), 0);
}

TEST_F(TurretRowsTest, ClampsAndRepositionsSetTheAutoRepositionBox) {
    // Clamp ranges are stored from index 1, each as lowest and highest position. SpecValue[23] is
    // the least distance between clamps, here 300.
    suite.ClampCount = 3;
    suite.ClampPositions[1] = {100, 600};
    suite.ClampPositions[2] = {500, 1200};
    suite.ClampPositions[3] = {1000, 2000};
    suite.SpecValue[23] = 300;
    suite.SpecSwitch = true;
    struct Case {
        const char* name;
        std::array<float, 4> clamps;
        float sheetX;
        std::int16_t correction;
        bool valid;
    };
    // At least two clamps must count. Positions 500 and 700 are only 200 apart, short of 300. On a
    // 1400 sheet the shift of -300 turns 900 and 1500 into 600 and 1200, exactly the upper limits,
    // which still pass. The same shift turns 350 into 50, below the first range's 100, and without
    // it 900 lies above 600. The machine has three clamps, so a value in the fourth place counts
    // for nothing.
    const Case cases[] = {
        {"two clamps in range and apart", {200, 900, 0, 0}, 2500, 0, true},
        {"three clamps", {200, 900, 1500, 0}, 2500, 0, true},
        {"a clamp below its range", {50, 900, 0, 0}, 2500, 0, false},
        {"clamps closer than the gap", {500, 700, 0, 0}, 2500, 0, false},
        {"one clamp", {200, 0, 0, 0}, 2500, 0, false},
        {"a negative position is no clamp", {200, -5, 1500, 0}, 2500, 0, true},
        {"the fourth position beyond the machine's clamps", {0, 0, 0, 1500}, 2500, 0, false},
        {"corrected into range", {900, 1500, 0, 0}, 1400, 1, true},
        {"corrected out of range", {350, 1500, 0, 0}, 1400, 1, false},
        {"uncorrected out of range", {900, 1500, 0, 0}, 1400, 0, false},
    };
    for (const Case& c : cases) {
        DrawingHeader header;
        header.Params(kHeaderSheetX) = c.sheetX;
        for (int i = 0; i < 4; ++i) header.Params(kHeaderFirstClamp + i) = c.clamps[static_cast<std::size_t>(i)];
        // A value of 1 switches the clamp correction on and 0 leaves the positions as they are in
        // the header.
        suite.QuartzRhodesModel = c.correction;
        EXPECT_EQ(ClampsValid(suite, header), c.valid) << c.name;
    }
    EXPECT_EQ(RepositionBoxFor(suite, false, true), (RepositionBox{0, true}));
    EXPECT_EQ(RepositionBoxFor(suite, false, false), (RepositionBox{1, true}));
    EXPECT_EQ(RepositionBoxFor(suite, true, false), (RepositionBox{0, false}));
    // The other inputs are those that gave {1, true} above, so the first member drops to 0 because
    // of this flag alone, while the second stays true.
    suite.BoschTrumpfMachine = true;
    EXPECT_EQ(RepositionBoxFor(suite, false, false), (RepositionBox{0, true}));
    suite.BoschTrumpfMachine = false;
    // Having no clamps is not what empties the box: with SpecSwitch off the answer is {0, false},
    // and with it on again it is {1, true} although the count is still 0.
    suite.ClampCount = 0;
    suite.SpecSwitch = false;
    EXPECT_EQ(RepositionBoxFor(suite, false, false), (RepositionBox{0, false}));
    suite.SpecSwitch = true;
    EXPECT_EQ(RepositionBoxFor(suite, false, false), (RepositionBox{1, true}));
}

// Builds rows that can be traced after a move. Each row's starting index is written into its key,
// its type and its first text, and its station into the last text, so ExpectRowsTogether can see a
// table that was not moved with the others. The types are identities here, not real station types.
TurretModel Rows(const std::vector<std::int16_t>& stations) {
    TurretModel m;
    m.ToolCount = static_cast<int>(stations.size());
    for (std::size_t k = 0; k < stations.size(); ++k) {
        m.ToolKeys.push_back("key" + std::to_string(k));
        m.ToolTypes.push_back(static_cast<std::int16_t>(k));
        m.ToolStations.push_back(stations[k]);
        m.ToolTexts.push_back({"s" + std::to_string(k), "", "", std::to_string(stations[k])});
    }
    m.Selected = 0;
    return m;
}

// Each row's tables must still describe the same tool.
void ExpectRowsTogether(const TurretModel& m) {
    for (int k = 0; k < m.ToolCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // The type serves as the row's identity, because Rows() set it to the starting index.
        const std::string n = std::to_string(m.ToolTypes[i]);
        EXPECT_EQ(m.ToolKeys[i], "key" + n);
        EXPECT_EQ(m.ToolTexts[i][0], "s" + n);
        EXPECT_EQ(m.ToolTexts[i][3], std::to_string(m.ToolStations[i]));
    }
}

TEST(TurretRowMoves, MovesCarryTheWholeRowAndStopAtTheEnds) {
    TurretModel m = Rows({4, 7, 2});
    // The first row is already selected, so moving up must change neither the rows nor the
    // selection.
    MoveToolUp(m);
    EXPECT_EQ(m.ToolStations, (std::vector<std::int16_t>{4, 7, 2}));
    EXPECT_EQ(m.Selected, 0);
    // The selection goes with the row that moves: station 4 changes places with 7 and index 1 is
    // selected, so the next call moves the same tool on.
    MoveToolDown(m);
    EXPECT_EQ(m.ToolStations, (std::vector<std::int16_t>{7, 4, 2}));
    EXPECT_EQ(m.Selected, 1);
    MoveToolDown(m);
    EXPECT_EQ(m.ToolStations, (std::vector<std::int16_t>{7, 2, 4}));
    MoveToolDown(m);
    EXPECT_EQ(m.ToolStations, (std::vector<std::int16_t>{7, 2, 4}));
    EXPECT_EQ(m.Selected, 2);
    MoveToolUp(m);
    EXPECT_EQ(m.ToolStations, (std::vector<std::int16_t>{7, 4, 2}));
    // Busy must be down again after a run that includes moves which stopped at an end, so the
    // early way out may not leave it set.
    EXPECT_FALSE(m.Busy);
    ExpectRowsTogether(m);
}

TEST(TurretRowMoves, StationSortPutsRowsWithoutAStationFirst) {
    const std::vector<std::vector<std::int16_t>> cases = {
        {9}, {3, 1}, {5, 0, 2, 0, 1}, {20, 19, 18, 17, 16, 15, 14}, {4, 4, 1, 4, 2, 0, 3, 3, 9, 1, 12}};
    for (const auto& stations : cases) {
        TurretModel m = Rows(stations);
        // Selecting the last row makes the return of the selection to row 0 visible wherever there
        // is more than one row.
        m.Selected = static_cast<int>(stations.size()) - 1;
        AutoSortRows(m);
        auto sorted = stations;
        // A plain ascending sort is the reference for the stations. Station 0, meaning none, is
        // the smallest value and therefore comes first without a special rule.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(m.ToolStations, sorted);
        ExpectRowsTogether(m);
        EXPECT_FALSE(m.Busy);
        EXPECT_EQ(m.Selected, 0);
    }
    // Rows already in order do not move, and the selection stays.
    TurretModel ordered = Rows({1, 2, 3});
    // Row 2 is chosen because a reset to 0 would then show; the selection is reset only when rows
    // have moved.
    ordered.Selected = 2;
    AutoSortRows(ordered);
    EXPECT_EQ(ordered.Selected, 2);
    EXPECT_EQ(ordered.ToolKeys, (std::vector<std::string>{"key0", "key1", "key2"}));
}

TEST(TurretRowMoves, EqualStationsKeepTheOrderTheShellSortGives) {
    // Gaps 3, 2, 1 over six rows: rows of equal station change places as the steps make them.
    TurretModel m = Rows({1, 1, 2, 1, 0, 0});
    // Gap 3 swaps key1 with key4 and key2 with key5, giving 0, 4, 5, 3, 1, 2. Gap 2 swaps key0
    // with key5, giving 5, 4, 0, 3, 1, 2, and gap 1 finds nothing to do. A stable sort would give
    // 4, 5, 0, 1, 3, 2, so replacing the algorithm changes the row order and breaks this test.
    AutoSortRows(m);
    EXPECT_EQ(m.ToolStations, (std::vector<std::int16_t>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(m.ToolKeys, (std::vector<std::string>{"key5", "key4", "key0", "key3", "key1", "key2"}));
}

TEST_F(TurretRowsTest, FinalSequenceIsTheRowKeysWithTheirStationsAndTheJobCopyIsTheSame) {
    ThreeToolsAndPlasma();
    ASSERT_TRUE(UpdateProgramSequence(suite, generator, model));
    const auto read = ReadProgramSequence(dir / "prog/Program.seq");
    ASSERT_TRUE(read);
    model.Turret = {3, "Main"};
    // The rows are filled from the file that the update wrote, one entry in each table per line,
    // since a row is spread over parallel tables that must stay the same length.
    for (const SequenceTool& t : read.Value.Tools) {
        model.ToolKeys.push_back(SequenceToolKey(t));
        model.ToolTypes.push_back(t.TypeNumber);
        model.ToolStations.push_back(t.Station);
        model.ToolTexts.push_back(ToolColumnTexts(suite, t));
    }
    // Moves A from station 1 to the free station 4 in the rows only. The file still says 1, so a 4
    // in the result proves that ConfirmTurret writes from the rows.
    model.ToolStations[0] = 4;
    test::ScriptedUi ui;
    ASSERT_TRUE(ConfirmTurret(suite, generator, model, false, true, ui));
    // The final lines are the keys, which are written without padding: 0.5 keeps its leading zero,
    // and the cutting tool's blank angle has become 0.
    const std::string expected = Crlf({"Main, 3 ", "A,ROUND 10,10,0,0,0,0,1, 4 ", "B,SQUARE 20,20,20,0,0,idx,2, 3 ",
                                       "D,OBROUND,0.5,10,0,0,22.5,1, 2 ", "P,PLASMA,0,0,0,0,0,5, 0 ", "******"});
    EXPECT_EQ(Sequence(), expected);
    EXPECT_EQ(ReadFileBytes(generator.JobStem + ".seq").value_or(""), expected);
    EXPECT_TRUE(generator.AutoReposition);
    // A key read back from the final file is the key built from its line.
    const auto final = ReadProgramSequence(dir / "prog/Program.seq");
    // This round trip lets a later run match its saved lines: if a key changed on being read back,
    // the tool would lose its place.
    for (std::size_t k = 0; k < final.Value.Tools.size(); ++k)
        EXPECT_EQ(SequenceToolKey(final.Value.Tools[k]), model.ToolKeys[k]);
}

}  // namespace
}  // namespace tarnivex::test
