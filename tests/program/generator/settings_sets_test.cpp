#include "program/generator/settings_sets.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "generator_fixture.h"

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
    void WriteWorkingDrawing(const std::vector<DrawingEntity>& entities) const {
        test::DrawingBuilder builder;
        builder.Material("Steel");
        // As they are: binding would clear the second tool of a punch.
        for (const auto& e : entities) builder.AddRaw(e);
        builder.Save(Program("Progsplt.drw"));
    }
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
