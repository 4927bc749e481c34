#include "program/generator/settings_sets.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "generator_fixture.h"
#include "material/punch_settings.h"

namespace tarnivex {

void PrintTo(const ToolSettingsSet& t, std::ostream* out) { *out << '"' << t.Tool << "\" set " << t.Set; }

namespace {

using test::GeneratorTest;

// A tool of the library as the drawing carries it, on a settings set.
StationRecord Tool(const std::string& letter, const std::string& name, float d1, float d2, std::int32_t set) {
    StationRecord tool = test::MakeTool(letter, d1, d2, 20);
    tool.Description = name + std::string(StationRecord::kDescriptionWidth - name.size(), ' ');
    tool.SettingsIndex = set;
    return tool;
}

class SettingsSetsTest : public GeneratorTest {
protected:
    void SetUp() override {
        GeneratorTest::SetUp();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    }
    void WriteWorkingDrawing(const std::vector<DrawingEntity>& entities, const std::string& name = "Progsplt.drw") const {
        test::DrawingBuilder builder;
        builder.Material("Steel");
        // As they are: binding would clear the second tool of a punch.
        for (const auto& e : entities) builder.AddRaw(e);
        builder.Save(Program(name));
    }
    // `count` named sets in the layout of the given program.
    void WriteStore(std::size_t count, ProgramVariant variant) const {
        std::string bytes;
        for (std::size_t n = 1; n <= count; ++n) {
            PunchSettings set;
            set.Flag = -1;
            const std::string name = n == 1 ? "Default" : "Set " + std::to_string(n);
            set.Name = name + std::string(kSettingsNameWidth - name.size(), ' ');
            bytes += EncodeSettings(set, variant);
        }
        ASSERT_TRUE(ReplaceFile(Store(), bytes));
    }
    std::string Store() const { return Data("Material/PUNCH1/Punch.stg"); }
};

// The plate's tools: a round 5 on set 1 and on set 3, a square 20 on set 3 (twice), a rectangle
// 30 x 10 as a second tool on set 4; an empty slot naming set 9 and a tool without a set.
std::vector<DrawingEntity> PlateTools() {
    DrawingEntity twoTools = test::MakePunch(40, 10, Tool("A", "Diameter", 5, 0, 3));
    twoTools.Tool2 = Tool("D", "Rectangle", 30, 10, 4);
    DrawingEntity emptySlot = test::MakePunch(50, 10, Tool("A", "Diameter", 8, 0, 9));
    emptySlot.Tool.Defined = 0;
    return {test::MakePunch(10, 10, Tool("A", "Diameter", 5, 0, 1)),
            test::MakePunch(20, 10, Tool("B", "Square", 20, 0, 3)),
            twoTools,
            test::MakePunch(30, 10, Tool("B", "Square", 20, 0, 3)),
            emptySlot,
            test::MakePunch(60, 10, Tool("A", "Diameter", 12, 0, 0))};
}

TEST_F(SettingsSetsTest, TheDrawingsToolsAndTheirSetsEachOnceInTheDrawingsOrder) {
    WriteWorkingDrawing(PlateTools());
    EXPECT_EQ(WorkingDrawingSets(suite), (std::vector<ToolSettingsSet>{{"Diameter 5", 1},
                                                                       {"Square 20", 3},
                                                                       {"Diameter 5", 3},
                                                                       {"Rectangle 30x10", 4}}));
}

// Which sets lack, by the store of the material program the machine names: the store's layout
// is that program's; a store that is not there will hold set 1 when the program starts; a store
// that cannot be read, or the store of another make's program, is not judged here.
TEST_F(SettingsSetsTest, SetsBeyondTheStoreOfTheMachinesMaterialProgramLack) {
    WriteWorkingDrawing(PlateTools());
    const struct {
        const char* name;
        std::string program;
        std::optional<std::size_t> sets;  // none: no store
        ProgramVariant layout;
        std::vector<ToolSettingsSet> lacking;
        std::int32_t count;
    } cases[] = {
        {"two sets", "Kalvonis", 2, ProgramVariant::Kalvonis, {{"Square 20", 3}, {"Diameter 5", 3}, {"Rectangle 30x10", 4}}, 2},
        {"three sets", "Kalvonis", 3, ProgramVariant::Kalvonis, {{"Rectangle 30x10", 4}}, 3},
        {"four sets", "Kalvonis", 4, ProgramVariant::Kalvonis, {}, 4},
        {"the simple program's three sets", " persolde ", 3, ProgramVariant::Persolde, {{"Rectangle 30x10", 4}}, 3},
        {"no store", "Kalvonis", std::nullopt, ProgramVariant::Kalvonis,
         {{"Square 20", 3}, {"Diameter 5", 3}, {"Rectangle 30x10", 4}}, 0},
        {"a store that is no whole records: the simple program's, read as the full one's", "Kalvonis", 3, ProgramVariant::Persolde, {}, 0},
        {"a program of another make", "Ferrolab", 1, ProgramVariant::Kalvonis, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)RemoveFile(Store());
        if (c.sets) WriteStore(*c.sets, c.layout);
        suite.MaterialProgram = c.program;
        const LackingSets lacking = FindLackingSets(suite);
        EXPECT_EQ(lacking.Tools, c.lacking);
        if (!c.lacking.empty()) {
            EXPECT_EQ(lacking.StoreCount, c.count);
            EXPECT_EQ(lacking.StorePath, Store());
        }
    }
}

TEST_F(SettingsSetsTest, TheQuestionNamesEachToolAndSetTheStoreAndWhatWouldBeUsed) {
    LackingSets lacking;
    lacking.StorePath = "/data/Material/PUNCH1/Punch.stg";
    lacking.StoreCount = 1;
    lacking.Tools = {{"Square 20", 3}, {"Rectangle 30x10", 4}};
    EXPECT_EQ(LackingSetsQuestion("PLATE", lacking),
              "Drawing \"PLATE\" Names Punching Settings That The Store Lacks:\n"
              "Set 3 For The Tool \"Square 20\"\nSet 4 For The Tool \"Rectangle 30x10\"\n\n"
              "The Store Holds 1 Set:\n/data/Material/PUNCH1/Punch.stg\n\n"
              "The Program Would Be Made With The Values Of Set 1 \"Default\" In Their Place.\n\nGo On With Set 1 ?");
    lacking.StoreCount = 0;
    EXPECT_NE(LackingSetsQuestion("PLATE", lacking).find("The Store Holds No Sets:\n"), std::string::npos);
}

// A set deleted in the settings manager keeps its values on the store, and the tools naming it
// were posted with them. Now it lacks as one beyond the store does, and the question says it was
// deleted. Yes makes the lacking tools name set 1 in both working drawings, nothing else changed.
TEST_F(SettingsSetsTest, ADeletedSetLacksAndYesMakesItsToolsNameSetOne) {
    WriteWorkingDrawing(PlateTools());
    WriteWorkingDrawing(PlateTools(), "Progmain.drw");
    WriteStore(4, ProgramVariant::Kalvonis);
    std::string bytes = *ReadFileBytes(Store());
    PunchSettings deleted;
    deleted.Flag = 0;
    deleted.FeedPercent = 120;
    bytes.replace(2 * 62, 62, EncodeSettings(deleted, ProgramVariant::Kalvonis));
    ASSERT_TRUE(ReplaceFile(Store(), bytes));
    suite.MaterialProgram = "Kalvonis";

    const LackingSets lacking = FindLackingSets(suite);
    EXPECT_EQ(lacking.Tools, (std::vector<ToolSettingsSet>{{"Square 20", 3}, {"Diameter 5", 3}}));
    EXPECT_EQ(lacking.Deleted, std::vector<std::int32_t>{3});
    EXPECT_EQ(lacking.StoreCount, 4);
    const std::string question = LackingSetsQuestion("PLATE", lacking);
    EXPECT_NE(question.find("Set 3 For The Tool \"Square 20\" (Deleted)\nSet 3 For The Tool \"Diameter 5\" (Deleted)\n\n"
                            "The Store Holds 4 Sets:"),
              std::string::npos)
        << question;

    ASSERT_TRUE(UseSetOneForLackingSets(suite, lacking));
    std::vector<DrawingEntity> expected = PlateTools();
    for (DrawingEntity& e : expected) {
        for (StationRecord* tool : {&e.Tool, &e.Tool2})
            if (tool->Defined != 0 && tool->SettingsIndex == 3) tool->SettingsIndex = 1;
    }
    WriteWorkingDrawing(expected, "Expected.drw");
    EXPECT_EQ(Bytes(Program("Progsplt.drw")), Bytes(Program("Expected.drw")));
    EXPECT_EQ(Bytes(Program("Progmain.drw")), Bytes(Program("Expected.drw")));
    EXPECT_TRUE(FindLackingSets(suite).Tools.empty());
}

// A machine that names no material program: the closing warning lists the sets that went
// without their values; a drawing whose tools name none gets no warning.
TEST_F(SettingsSetsTest, TheWarningOfAMachineWithoutAMaterialProgramListsTheSets) {
    WriteWorkingDrawing(PlateTools());
    EXPECT_EQ(NoMaterialProgramWarning(suite),
              Program("Machine.lst") + ": \"Punch One 20 Station\" names no material program: no punching settings "
                                       "were exported, so the program carries none of the values of the sets its "
                                       "tools name (1, 3, 4)");
    WriteWorkingDrawing({test::MakePunch(60, 10, Tool("A", "Diameter", 12, 0, 0))});
    EXPECT_EQ(NoMaterialProgramWarning(suite), "");
}

}  // namespace
}  // namespace tarnivex
