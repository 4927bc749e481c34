// The turret dialog's station choice, saved turrets and turret view without the dialog: which
// stations a row is offered, what loading a turret does to the rows and the free stations, the
// files that saving writes, and the rows of the view.
#include <gtest/gtest.h>

#include "fixtures/file_size_limit.h"
#include "fixtures/rival_saves.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/generator/turret_choice.h"
#include "tooling/turret_actions.h"

namespace tarnivex::test {
namespace {

// Stations 1, 2, 4 and 5 take type 1 (punch), station 3 type 2 (index); type 7 is the
// cutting head. Rows: a round tool, a square tool, an obround tool, the cutting tool.
class TurretChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MakeDirectories(dir / "tur"));
        suite.Punching = true;
        suite.Material.TurretBase = dir / "tur/Lib.";
        auto& types = suite.Stations.StationTypes;
        types[1] = {1, "Punch             ", 15, 0, 0, 4, 4};
        types[2] = {2, "Index             ", 25, 0, 0, 1, 1};
        types[7] = {7, "Plasma            ", 1, 0, 0, 0, 0};
        for (int s = 1; s <= 5; ++s) {
            TurretStation t;
            t.StationNumber = static_cast<std::int16_t>(s);
            t.TypeNumber = s == 3 ? 2 : 1;
            t.Label = "T" + std::to_string(s);
            t.Free = true;
            suite.Stations.TurretLayout.push_back(t);
        }
        Row("A,ROUND 10,10,0,0,0,0,1", 1, 1);
        Row("B,SQUARE 20,20,20,0,0,idx,2", 2, 3);
        Row("D,OBROUND,0.5,10,0,0,22.5,1", 1, 2);
        Row("P,PLASMA,0,0,0,0,0,7", 7, 0);
        model.Selected = 0;
        SaveFile("0", {"1, , , 0, 0, 0, 0, , 0", "2, , , 0, 0, 0, 0, , 0", "3, , , 0, 0, 0, 0, , 0",
                       "4, , , 0, 0, 0, 0, , 0", "5, , , 0, 0, 0, 0, , 0", "******"});
    }
    void Row(const std::string& key, std::int16_t type, std::int16_t station) {
        model.ToolKeys.push_back(key);
        model.ToolTypes.push_back(type);
        model.ToolStations.push_back(station);
        model.ToolTexts.push_back({"", "", "", StationName(suite, station)});
        ++model.ToolCount;
        if (station > 0) suite.Stations.TurretLayout[static_cast<std::size_t>(station)].Free = false;
    }
    // Drops the cutting tool's row, which can never be saved.
    void PunchRowsOnly() {
        model.ToolKeys.pop_back();
        model.ToolTypes.pop_back();
        model.ToolStations.pop_back();
        model.ToolTexts.pop_back();
        --model.ToolCount;
    }
    void SaveFile(const std::string& extension, const std::vector<std::string>& lines) const {
        ASSERT_TRUE(WriteTextLines(dir / ("tur/Lib." + extension), lines));
    }
    std::vector<std::string> File(const std::string& extension) const {
        return ReadTextLines(dir / ("tur/Lib." + extension)).value_or(std::vector<std::string>{"<missing>"});
    }
    std::vector<bool> FreeFlags() const {
        std::vector<bool> free;
        for (std::size_t s = 1; s < suite.Stations.TurretLayout.size(); ++s)
            free.push_back(suite.Stations.TurretLayout[s].Free);
        return free;
    }
    std::vector<std::string> StationTexts() const {
        std::vector<std::string> texts;
        for (const auto& t : model.ToolTexts) texts.push_back(t[3]);
        return texts;
    }

    TempDir dir;
    Suite suite;
    TurretModel model;
    static constexpr std::int16_t kCutting = 7;
};

TEST_F(TurretChoiceTest, AStationLeftIsOfferedToTheNextToolOfItsTypeAndTheOneTakenIsNot) {
    // Round tool from T1 to T5.
    StationChoice choice = StationChoiceFor(suite, model, kCutting);
    EXPECT_TRUE(choice.Acts);
    EXPECT_TRUE(choice.Opens);
    EXPECT_EQ(choice.TypeName, "Punch");
    EXPECT_EQ(choice.Stations, (std::vector<std::int16_t>{4, 5}));
    GiveSelectedRowStation(suite, model, 5);
    EXPECT_EQ(model.ToolStations[0], 5);
    EXPECT_EQ(model.ToolTexts[0][3], "T5");
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{true, false, false, true, false}));
    // The obround tool, of the same type, is now offered T1 and T4, not T5.
    model.Selected = 2;
    EXPECT_EQ(StationChoiceFor(suite, model, kCutting).Stations, (std::vector<std::int16_t>{1, 4}));
    // The indexed station's tool has no other station of its type.
    model.Selected = 1;
    choice = StationChoiceFor(suite, model, kCutting);
    EXPECT_TRUE(choice.Opens);
    EXPECT_TRUE(choice.Stations.empty());
    EXPECT_EQ(choice.TypeName, "Index");
}

TEST_F(TurretChoiceTest, TheCuttingToolNoRowAndATypeOutsideTheTableAreHandled) {
    model.Selected = 3;
    EXPECT_FALSE(StationChoiceFor(suite, model, kCutting).Acts);
    EXPECT_FALSE(TakeSelectedRowStationAway(suite, model, kCutting));
    model.Selected = -1;
    EXPECT_FALSE(StationChoiceFor(suite, model, kCutting).Acts);
    // No row selected: deselecting does nothing (it used to read row -1).
    const auto stations = model.ToolStations;
    const auto free = FreeFlags();
    EXPECT_FALSE(TakeSelectedRowStationAway(suite, model, kCutting));
    EXPECT_EQ(model.ToolStations, stations);
    EXPECT_EQ(FreeFlags(), free);
    // A row whose type lies outside 0 to 64: the list is made, the view does not open.
    model.ToolTypes[0] = 65;
    model.Selected = 0;
    const StationChoice choice = StationChoiceFor(suite, model, kCutting);
    EXPECT_TRUE(choice.Acts);
    EXPECT_FALSE(choice.Opens);
    model.ToolTypes[0] = -1;
    EXPECT_FALSE(StationChoiceFor(suite, model, kCutting).Opens);
}

TEST_F(TurretChoiceTest, TakingAStationAwayFreesItAndShowsZero) {
    model.Selected = 2;
    EXPECT_TRUE(TakeSelectedRowStationAway(suite, model, kCutting));
    EXPECT_EQ(model.ToolStations[2], 0);
    EXPECT_EQ(model.ToolTexts[2][3], "0");
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{false, true, false, true, true}));
    // Again on the same row: nothing more is freed.
    EXPECT_TRUE(TakeSelectedRowStationAway(suite, model, kCutting));
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{false, true, false, true, true}));
}

// An index cut short or holding a line that is no entry is refused naming the line: listing
// what comes before it would pass the rest off as the whole index.
TEST_F(TurretChoiceTest, SavedTurretsAreTheIndexEntriesAboveZeroAndADamagedIndexIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> index;
        std::vector<ProgramTurret> listed;
        std::int64_t refusedAt;  // 0: read
    };
    const std::vector<Case> cases = {
        {"ended", {"Alpha, 2 ", "Nought, 0 ", "beta,1", "******"}, {{2, "Alpha"}, {1, "beta"}}, 0},
        {"last line without the end line", {"Alpha, 2 ", "Beta, 3 "}, {}, 3},
        {"comma-less line", {"Alpha, 2 ", "Broken", "Beta, 3 ", "******"}, {}, 2},
        {"empty line ends it", {"Alpha, 2 ", "", "Beta, 3 ", "******"}, {{2, "Alpha"}}, 0},
        {"half rounds to even", {"Alpha, 2.5 ", "******"}, {{2, "Alpha"}}, 0},
        {"none", {"******"}, {}, 0},
    };
    for (const Case& c : cases) {
        SaveFile("lkp", c.index);
        const auto listed = SavedTurretEntries(suite);
        if (c.refusedAt > 0) {
            ASSERT_FALSE(listed) << c.what;
            EXPECT_EQ(listed.Failure().File, dir / "tur/Lib.lkp") << c.what;
            EXPECT_EQ(listed.Failure().Line, c.refusedAt) << c.what;
            continue;
        }
        ASSERT_TRUE(listed) << c.what;
        EXPECT_EQ(*listed, c.listed) << c.what;
    }
    ASSERT_TRUE(RemoveFile(dir / "tur/Lib.lkp"));
    const auto none = SavedTurretEntries(suite);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(TurretChoiceTest, LoadingATurretThatHoldsSomeToolsPlacesThemAndTakesTheOthersStationsAway) {
    // The turret holds the round tool in T4 (and once more in T5: the last line counts), the
    // square tool under another angle (not the row's tool), and a tool in T2 the program lacks.
    SaveFile("3", {" 1 ,,,0,0,0,0,,0", " 2 ,A,ROUND 12,12,0,0,0,0,1", " 3 ,B,SQUARE 20,20,20,0,0,0,2",
                   " 4 ,A,ROUND 10,10,0,0,0,0,1", " 5 ,A,ROUND 10,10,0,0,0,0,1", "******"});
    SaveFile("lkp", {"Three, 3 ", "******"});
    ASSERT_TRUE(LoadSavedTurret(suite, model, {3, "Three"}));
    EXPECT_EQ(model.Turret, (ProgramTurret{3, "Three"}));
    EXPECT_EQ(model.ToolStations, (std::vector<std::int16_t>{5, 0, 0, 0}));
    EXPECT_EQ(StationTexts(), (std::vector<std::string>{"T5", "0", "0", "0"}));
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(TurretChoiceTest, AStationFreedForOneRowButTakenByAnEarlierRowStaysTaken) {
    // The turret puts the round tool (row 0) in T2, which the obround tool (row 2) held; the
    // obround tool is not in the turret and frees T2 after row 0 took it.
    SaveFile("4", {" 1 ,,,0,0,0,0,,0", " 2 ,A,ROUND 10,10,0,0,0,0,1", " 3 ,B,SQUARE 20,20,20,0,0,idx,2",
                   "******"});
    SaveFile("lkp", {"Four, 4 ", "******"});
    ASSERT_TRUE(LoadSavedTurret(suite, model, {4, "Four"}));
    EXPECT_EQ(model.ToolStations, (std::vector<std::int16_t>{2, 3, 0, 0}));
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{true, false, false, true, true}));
}

TEST_F(TurretChoiceTest, AMissingOrShortTurretFileOrAStationOutsideTheTableHoldsNoTool) {
    SaveFile("lkp", {"Gone, 9 ", "Five, 5 ", "Six, 6 ", "******"});
    ASSERT_TRUE(LoadSavedTurret(suite, model, {9, "Gone"}));
    EXPECT_EQ(model.ToolStations, (std::vector<std::int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{true, true, true, true, true}));
    // The machine lost station 8; line 9 beyond the station count is not read.
    SaveFile("5", {" 8 ,A,ROUND 10,10,0,0,0,0,1", " 3 ,B,SQUARE 20,20,20,0,0,idx,2", "******"});
    ASSERT_TRUE(LoadSavedTurret(suite, model, {5, "Five"}));
    EXPECT_EQ(model.ToolStations, (std::vector<std::int16_t>{0, 3, 0, 0}));
    EXPECT_EQ(FreeFlags(), (std::vector<bool>{true, true, false, true, true}));
    std::vector<std::string> longFile(5, " 1 ,,,0,0,0,0,,0");
    longFile.push_back(" 1 ,A,ROUND 10,10,0,0,0,0,1");
    longFile.push_back("******");
    SaveFile("6", longFile);
    ASSERT_TRUE(LoadSavedTurret(suite, model, {6, "Six"}));
    EXPECT_EQ(model.ToolStations[0], 0);
}

// The dialog's list of saved turrets was read before another program deleted "Three" (number 3)
// and saved "Other", which took its number: the load put Other's stations under Three's name. Now
// the turret is loaded only while the index lists it as the list showed it; else it is named, and
// the rows keep their stations.
TEST_F(TurretChoiceTest, ATurretTheIndexNoLongerListsAsTheListShowedItIsNotLoaded) {
    SaveFile("lkp", {"Other, 3 ", "******"});
    SaveFile("3", {" 1 ,,,0,0,0,0,,0", " 2 ,A,ROUND 10,10,0,0,0,0,1", "******"});
    const TurretModel before = model;
    const Status loaded = LoadSavedTurret(suite, model, {3, "Three"});
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.File, dir / "tur/Lib.lkp");
    EXPECT_NE(loaded.Cause.find("Turret \"Three\" Is No Longer There As Listed"), std::string::npos) << loaded.Cause;
    EXPECT_EQ(model.Turret, before.Turret);
    EXPECT_EQ(model.ToolStations, before.ToolStations);
    EXPECT_TRUE(LoadSavedTurret(suite, model, {3, "Other"}));
    EXPECT_EQ(model.ToolStations[0], 2);
}

TEST_F(TurretChoiceTest, OnlyAFullAllocationWithoutSharedStationsMaySave) {
    EXPECT_FALSE(RowsReadyToSave(model));  // the cutting tool's row has no station
    PunchRowsOnly();
    EXPECT_TRUE(RowsReadyToSave(model));
    model.ToolStations[2] = 1;
    EXPECT_FALSE(RowsReadyToSave(model));
    model.ToolStations[2] = -1;
    EXPECT_FALSE(RowsReadyToSave(model));
}

TEST_F(TurretChoiceTest, TurretNamesTakeLettersDigitsBlanksAndSixSigns) {
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"Std", true},
        {"A&B (2)+x-y.z_1", true},
        {"two words", true},
        {std::string(32, 'x'), true},
        {std::string(33, 'x'), false},
        {"", false},
        {" lead", false},
        {"comma,name", false},
        {"line\nbreak", false},
        {"slash/name", false},
        {"star*", false},
        {"caf\xe9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTurretName(c.name), c.valid) << c.name;
}

TEST_F(TurretChoiceTest, ANameFindsItsEntryOrTheLowestFreeNumber) {
    SaveFile("lkp", {"Beta, 2 ", "Delta, 4 ", "Zero, 0 ", "******"});
    SaveFile("1", {"******"});
    SaveFile("2", {"******"});
    SaveFile("4", {"******"});
    model.Turret = {2, "BETA"};
    struct Case {
        std::string name;
        SaveTarget target;
    };
    const std::vector<Case> cases = {
        {"beta", {2, true, false}},   // the program turret's own name, another letter case
        {"DELTA", {4, true, true}},   // another saved turret
        {"Gamma", {3, false, false}}, // new: 3 has no file
        {"Zero", {3, false, false}},  // an entry numbered 0 is no saved turret
    };
    for (const Case& c : cases) {
        const auto target = SaveTargetFor(suite, model, c.name);
        ASSERT_TRUE(target) << c.name;
        EXPECT_EQ(target->Number, c.target.Number) << c.name;
        EXPECT_EQ(target->Exists, c.target.Exists) << c.name;
        EXPECT_EQ(target->Ask, c.target.Ask) << c.name;
    }
    EXPECT_EQ(OverwriteTurretQuestion("DELTA"), "Turret \"DELTA\"\n\nAlready Exists!  Overwrite it ?");
}

TEST_F(TurretChoiceTest, ANewTurretStartsFromTheUntooledTurretAndJoinsTheIndexInNameOrder) {
    PunchRowsOnly();
    SaveFile("lkp", {"alpha, 1 ", "Charlie,2", "Nought, 0 ", "******"});
    SaveFile("1", {"******"});
    SaveFile("2", {"******"});
    model.Turret = {3, "  Bravo "};
    ASSERT_TRUE(WriteSavedTurret(suite, model));
    EXPECT_EQ(File("3"), (std::vector<std::string>{" 1 ,A,ROUND 10,10,0,0,0,0,1", " 2 ,D,OBROUND,0.5,10,0,0,22.5,1",
                                                   " 3 ,B,SQUARE 20,20,20,0,0,idx,2", " 4 ,,,0,0,0,0,,0",
                                                   " 5 ,,,0,0,0,0,,0", "******"}));
    // The lines kept are written as read, trimmed.
    EXPECT_EQ(File("lkp"), (std::vector<std::string>{"alpha, 1", "Bravo, 3 ", "Charlie,2", "Nought, 0", "******"}));
    EXPECT_EQ(model.SavedTurretCount, 4);
    EXPECT_TRUE(model.LoadTurretEnabled);
}

// Saving into an index with a damaged line used to write it anew from the lines before that
// line: "Kilo" and every turret after it were gone for good.
TEST_F(TurretChoiceTest, ADamagedIndexIsNeverWrittenOverAndTheEntryGoesLastWhenItSortsLast) {
    PunchRowsOnly();
    SaveFile("lkp", {"Alpha, 1 ", "Broken", "Kilo, 5 ", "******"});
    const auto damaged = File("lkp");
    model.Turret = {2, "zulu"};
    const Status refused = WriteSavedTurret(suite, model);
    EXPECT_EQ(refused.Text(), dir / "tur/Lib.lkp, line 2: Not A Turret Index Line: It Has No Comma");
    EXPECT_EQ(File("lkp"), damaged);
    EXPECT_FALSE(FileExists(dir / "tur/Lib.2"));
    SaveFile("lkp", {"Alpha, 1 ", "Kilo, 5 ", "******"});
    ASSERT_TRUE(WriteSavedTurret(suite, model));
    EXPECT_EQ(File("lkp"), (std::vector<std::string>{"Alpha, 1", "Kilo, 5", "zulu, 2 ", "******"}));
    // A first save on a machine without an index (and so without saved turrets) makes one.
    ASSERT_TRUE(RemoveFile(dir / "tur/Lib.lkp"));
    ASSERT_TRUE(RemoveFile(dir / "tur/Lib.2"));
    ASSERT_TRUE(WriteSavedTurret(suite, model));
    EXPECT_EQ(File("lkp"), (std::vector<std::string>{"zulu, 2 ", "******"}));
}

TEST_F(TurretChoiceTest, OverwritingMovesTheProgramsToolsAndKeepsTheTurretsOthers) {
    PunchRowsOnly();
    // The saved turret held the round tool in T4 and a tool the program lacks in T5 and T2.
    SaveFile("7", {" 1 ,,,0,0,0,0,,0", " 2 ,A,ROUND 12,12,0,0,0,0,1", " 3 ,,,0,0,0,0,,0",
                   " 4 ,A,ROUND 10,10,0,0,0,0,1", " 5 ,A,ROUND 14,14,0,0,0,0,1", "******"});
    SaveFile("lkp", {"Seven, 7 ", "******"});
    model.Turret = {7, "Seven"};
    ASSERT_TRUE(WriteSavedTurret(suite, model));
    EXPECT_EQ(File("7"), (std::vector<std::string>{" 1 ,A,ROUND 10,10,0,0,0,0,1", " 2 ,D,OBROUND,0.5,10,0,0,22.5,1",
                                                   " 3 ,B,SQUARE 20,20,20,0,0,idx,2", " 4 ,,,0,0,0,0,,0",
                                                   " 5 ,A,ROUND 14,14,0,0,0,0,1", "******"}));
    EXPECT_EQ(File("lkp"), (std::vector<std::string>{"Seven, 7 ", "******"}));
}

TEST_F(TurretChoiceTest, AFailedWriteLeavesTheSavedTurretAndTheIndexAsTheyWere) {
    PunchRowsOnly();
    const std::vector<std::string> old = {" 1 ,A,ROUND 10,10,0,0,0,0,1", "******"};
    SaveFile("7", old);
    SaveFile("lkp", {"Seven, 7 ", "******"});
    model.Turret = {7, "Seven"};
    Status written;
    {
        FileSizeLimit limit(16);
        written = WriteSavedTurret(suite, model);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(File("7"), old);
    EXPECT_EQ(File("lkp"), (std::vector<std::string>{"Seven, 7 ", "******"}));
    EXPECT_EQ(ListDirectory(dir / "tur").size(), 3u);  // 0, 7 and the index: no temporary left
}

// The generator's Save Turret and the tool library's Duplicate Turret at once, either first, met
// at the replace: one turret was lost (the same number taken twice, or an index written from a
// read made before the other's entry), both saying saved. Both now number and write under the
// index's turn: each keeps its turret, number and stations.
TEST_F(TurretChoiceTest, ASaveAndAToolLibraryCopyAtOnceKeepBothTurrets) {
    PunchRowsOnly();
    const std::vector<std::string> alpha = {" 1 ,A,ROUND 12,12,0,0,0,0,1", " 2 ,,,0,0,0,0,,0", " 3 ,,,0,0,0,0,,0",
                                            " 4 ,,,0,0,0,0,,0", " 5 ,,,0,0,0,0,,0", "******"};
    const auto save = [&] {
        const auto target = SaveTargetFor(suite, model, "Bravo");
        if (!target) return 2;
        model.Turret = {target->Number, "Bravo"};
        return WriteSavedTurret(suite, model) ? 0 : 1;
    };
    const auto copy = [&] {
        ScriptedUi ui;
        ui.AllowUnexpected();
        (void)NameTurretCopy(suite, ui, {"Alpha", 1}, "Beta");
        const auto texts = ui.Texts();
        // One box: the copy waits for the save's turn without a refusal of its own.
        return texts.size() == 1 && texts.back().find("Has Been Duplicated as") != std::string::npos ? 0 : 1;
    };
    for (const bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst ? "the save held first" : "the copy held first");
        for (const DirEntry& e : ListDirectory(dir / "tur")) ASSERT_TRUE(RemoveFile(dir / ("tur/" + e.name)));
        SaveFile("0", {"1, , , 0, 0, 0, 0, , 0", "2, , , 0, 0, 0, 0, , 0", "3, , , 0, 0, 0, 0, , 0",
                       "4, , , 0, 0, 0, 0, , 0", "5, , , 0, 0, 0, 0, , 0", "******"});
        SaveFile("1", alpha);
        SaveFile("lkp", {"Alpha, 1 ", "******"});
        const RivalEnds ends = saveFirst ? RunRivalSaves(save, copy) : RunRivalSaves(copy, save);
        EXPECT_EQ(ends.First, ProcessEnd{});
        EXPECT_EQ(ends.Second, ProcessEnd{});
        const auto entries = ReadTurretIndex(dir / "tur/Lib.lkp");
        ASSERT_TRUE(entries) << entries.Failure().Text();
        std::vector<std::string> names;
        for (const TurretIndexEntry& e : *entries) names.push_back(e.Name);
        EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Bravo"}));
        const std::int16_t beta = FindTurretNumber(*entries, "Beta", true);
        const std::int16_t bravo = FindTurretNumber(*entries, "Bravo", true);
        EXPECT_NE(beta, bravo);
        EXPECT_EQ(File(std::to_string(beta)), alpha);
        EXPECT_EQ(File(std::to_string(bravo)),
                  (std::vector<std::string>{" 1 ,A,ROUND 10,10,0,0,0,0,1", " 2 ,D,OBROUND,0.5,10,0,0,22.5,1",
                                            " 3 ,B,SQUARE 20,20,20,0,0,idx,2", " 4 ,,,0,0,0,0,,0",
                                            " 5 ,,,0,0,0,0,,0", "******"}));
    }
}

// A turret file that is there but does not read whole (cut short, a number out of range) was
// taken for empty stations and written over: the tools it held elsewhere were gone. A lost index
// was taken for an empty one and written anew with the one entry, hiding the other turrets.
TEST_F(TurretChoiceTest, ASaveNeverWritesOverATurretFileOrIndexItCannotRead) {
    PunchRowsOnly();
    struct Case {
        const char* what;
        std::vector<std::string> turret;  // Lib.7; empty: none
        bool index;                       // "Seven, 7" listed
        const char* told;
    } cases[] = {
        {"a turret file cut short", {" 1 ,A,ROUND 12,12,0,0,0,0,1", " 2 ,,,0,0,0,0,,0"}, true,
         "tur/Lib.7, line 3: Turret File Is Cut Short: It Has No End Line \"******\""},
        {"a station number out of range", {" 1 ,A,ROUND 12,12,0,0,0,0,1", " 99999 ,,,0,0,0,0,,0", "******"}, true,
         "tur/Lib.7, line 2: Number Out Of Range"},
        {"a lost index", {" 1 ,A,ROUND 12,12,0,0,0,0,1", "******"}, false,
         "tur/Lib.lkp: Turret Index Not Found, Though Saved Turrets Are There (Lib.7)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFile("7", c.turret);
        if (c.index) SaveFile("lkp", {"Seven, 7 ", "******"});
        else ASSERT_TRUE(RemoveFile(dir / "tur/Lib.lkp") || !PathExists(dir / "tur/Lib.lkp"));
        model.Turret = {7, "Seven"};
        const Status written = WriteSavedTurret(suite, model);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.Text().rfind(dir / c.told, 0), 0u) << written.Text();
        EXPECT_EQ(File("7"), c.turret);
        EXPECT_EQ(PathExists(dir / "tur/Lib.lkp"), c.index);
        if (!c.index) {
            const auto listed = SavedTurretEntries(suite);
            ASSERT_FALSE(listed);
            EXPECT_EQ(listed.Failure().Text().rfind(dir / c.told, 0), 0u) << listed.Failure().Text();
        }
    }
}

TEST_F(TurretChoiceTest, TheViewShowsEveryStationWithItsTypeAndTheToolsSizesInInches) {
    suite.Imperial = true;
    SaveFile("2", {" 1 ,A,ROUND 10,10,0,0,0,0,1", " 2 ,S,HOOK,3,4,0,0,45,1", " 3 ,K,KEY,25.4,12.7,-6.35,0,idx,2",
                   " 4 ,Q,ODD,1,0,0,0,0,1", " 9 ,A,ROUND 5,5,0,0,0,0,1", "******"});
    const auto rows = TurretViewRows(suite, 2);
    using R = std::array<std::string, 5>;
    EXPECT_EQ(rows, (std::vector<R>{R{"T1", "Punch", "ROUND 10", "0.394", ""}, R{"T2", "Punch", "Special   ", "HOOK", "45"},
                                    R{"T3", "Index", "KEY", "1x0.5w0.25", "idx"}, R{"T4", "Punch", "", "", ""},
                                    R{"", "", "ROUND 5", "0.197", ""}}));
    suite.Imperial = false;
    EXPECT_EQ(TurretViewRows(suite, 2)[0][3], "10");
    // The untooled turret: the stations and their types, nothing else.
    const auto untooled = TurretViewRows(suite, 0);
    ASSERT_EQ(untooled.size(), 5u);
    EXPECT_EQ(untooled[2], (R{"T3", "Index", "", "", ""}));
    EXPECT_EQ(TurretViewTitle({0, ""}), "Untooled Turret Layout");
    EXPECT_EQ(TurretViewTitle({2, " Two "}), "Two");
}

}  // namespace
}  // namespace tarnivex::test
