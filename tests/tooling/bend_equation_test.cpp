#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tooling/bend_equation.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

struct EquationCase {
    std::string text;
    std::optional<double> value;  // nullopt: no value, stored as 0 by the window
};

// Thickness 2, die radius 3, bend angle 90.
constexpr std::array<float, 3> kCell = {2.0f, 3.0f, 90.0f};

TEST(EvaluateEquationTest, WorksTheEquationOfACellLeftToRight) {
    const EquationCase cases[] = {
        {"2+3*4", 20},  // no precedence
        {"2+(3*4)", 14},
        {"P1*P2", 6},
        {"P2^2", 9},
        {"P4+1", 1},  // an index outside 1 to 3 vanishes with its digit
        {"P12+1", 1},
        {"P0+7", 7},
        {ToUpper("p1"), 2},
        {"-P1+5", 3},
        {"5--1", 6},
        {"2^-1", 0.5},
        {"SIN(P3)", 1},
        {"SIN(P3)/2", 0.5},
        {"COS(450)", 0},  // normalised to 90 degrees
        {"SIN30*2", 0.86603},  // the argument runs to the end: the sine of 60 degrees
        {"ATN(1)", 0.7854},
        {"RND(2.5)", 2},
        {"RND(3.5)", 4},
        {"INT(-2.7)", -2},
        {"SQR(-16)", 4},
        {"2(3)", 23},  // a group after a number joins its digits
        {"1E3", 13},   // the letter is dropped
        {"(0.00001)*100000", 0},  // a value below 0.0001 goes back into the text as 0
        {"S1+2", 3},   // a letter that starts no function name is dropped, not read as a name
        {"P1 * P2 + X", 6},
        {"2SIN(30)", 20.5},  // a value below 1 goes back with its "0": 2 then 0.5
        {"2(1/2)", 20.5},
        {"(1+2", std::nullopt},
        {"1/0", std::nullopt},
        {"", std::nullopt},
        {"XYZ", std::nullopt},
        {"SIN(COS(30))", std::nullopt},  // the inner name is dropped from the argument
    };
    for (const auto& c : cases) {
        const auto value = EvaluateEquation(c.text, kCell);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_NEAR(*value, *c.value, 1e-9) << c.text;
        }
    }
}

TEST(EvaluateEquationTest, UndefinedArithmeticGivesNoValue) {
    for (const std::string text : {"ASN(1)", "ASN(-1)", "ACS(1)", "ACS(2)", "TAN(90)", "TAN(P3)", "TAN(-90)",
                                   "(-8)^0.5", "10^400", "P2/(P1-2)"}) {
        EXPECT_FALSE(EvaluateEquation(text, kCell).has_value()) << text;
    }
    // Near the undefined points the values are finite.
    EXPECT_NEAR(*EvaluateEquation("ASN(0.5)", kCell), 0.5236, 1e-9);
    EXPECT_NEAR(*EvaluateEquation("TAN(45)", kCell), 1, 1e-9);
    EXPECT_NEAR(*EvaluateEquation("(-8)^2", kCell), 64, 1e-9);
}

TEST(EvaluateEquationTest, ParametersGoInAsTheirNumberTexts) {
    // A fraction gets its "0", so that a digit before the parameter stays a digit of its own.
    EXPECT_NEAR(*EvaluateEquation("2P1", {0.5f, 0, 0}), 20.5, 1e-9);
    EXPECT_NEAR(*EvaluateEquation("2P1", {-0.5f, 0, 0}), 1.5, 1e-9);  // 2-0.5
    // Seven significant digits of a Single; below 0.0001 the text is "0", large values in full.
    EXPECT_NEAR(*EvaluateEquation("P1*2", {1.26f, 0, 0}), 2.52, 1e-12);
    EXPECT_NEAR(*EvaluateEquation("5P1", {0.00001f, 0, 0}), 50, 1e-12);
    EXPECT_NEAR(*EvaluateEquation("P1/1E19", {1e20f, 0, 0}), 1e20 / 119, 1e3);  // 1E19 reads 119
}

TEST(BendRowHeadingTest, HeadingsHoldTheirAnglesRightAligned) {
    EXPECT_EQ(BendRowHeading(0), "          ");
    EXPECT_EQ(BendRowHeading(1), "     Constant  ");
    EXPECT_EQ(BendRowHeading(2), "     5 degrees ");
    EXPECT_EQ(BendRowHeading(19), "   90 degrees ");
    EXPECT_EQ(BendRowHeading(37), " 180 degrees ");
}

TEST(EquationTargetsTest, EachButtonFillsItsCellsDieByDie) {
    using Cells = std::vector<BendCell>;
    const auto allowances = [](int column) {
        Cells cells;
        for (int r = 2; r <= kLastBendRow; ++r) cells.push_back({r, column});
        return cells;
    };
    Cells all = allowances(1);
    for (const BendCell& c : allowances(2)) all.push_back(c);
    const struct {
        const char* what;
        int index;
        BendCell current;
        BendBlock block;
        Cells cells;
    } cases[] = {
        {"Cell on an allowance", 1, {19, 2}, {19, 19, 2, 2}, {{19, 2}}},
        {"Cell on the constant row", 1, {1, 1}, {1, 1, 1, 1}, {{1, 1}}},
        {"Cell on a row heading", 1, {19, 0}, {19, 19, 0, 0}, {}},
        {"Cell on a die heading", 1, {0, 2}, {0, 0, 2, 2}, {}},
        {"Selection from the headings", 2, {0, 0}, {0, 3, 0, 2}, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
        {"Selection past the last die", 2, {36, 2}, {36, 40, 2, 5}, {{36, 2}, {37, 2}}},
        {"Die", 3, {1, 2}, {1, 1, 2, 2}, allowances(2)},
        {"Die on the row headings", 3, {5, 0}, {5, 5, 0, 0}, {}},
        {"Angle", 4, {19, 1}, {19, 19, 1, 1}, {{19, 1}, {19, 2}}},
        {"Angle on the constant row", 4, {1, 1}, {1, 1, 1, 1}, {}},
        {"All", 5, {0, 0}, {0, 0, 0, 0}, all},
        {"no such button", 6, {19, 1}, {19, 19, 1, 1}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(EquationTargets(c.index, c.current, c.block, 2), c.cells) << c.what;
}

// Two dies, radius 1 and 1.255 (shown 1.26), on a material 2 mm thick.
class ApplyBendEquationTest : public ::testing::Test {
protected:
    ApplyBendEquationTest() {
        module.MaterialThickness = 2.0f;
        module.BendFilePath = dir / "Default.bnd";
        module.BendTable = {NewDieRecord(1.0f), NewDieRecord(1.255f)};
        module.DieCount = 2;
        EXPECT_TRUE(WriteTextLines(list, {"P1*2", "******"}));
    }
    std::vector<double> Values(const std::string& equation, const std::vector<BendCell>& cells) {
        const BendEquationRun run = ApplyBendEquation(module, list, equation, cells);
        EXPECT_TRUE(run.TableSaved.Ok) << run.TableSaved.Text();
        EXPECT_TRUE(run.ListUpdated.Ok) << run.ListUpdated.Text();
        std::vector<double> values;
        for (const BendCellValue& v : run.Values) values.push_back(v.Value);
        return values;
    }

    test::TempDir dir;
    std::string list = dir / "Bend.eqn";
    BendModule module;
};

TEST_F(ApplyBendEquationTest, TheParametersAreTheThicknessTheShownRadiusAndTheAngle) {
    // Radius 1.255 shows as 1.26; the constant row's angle is 0.
    const std::vector<double> values = Values(" p1+p2+p3 ", {{19, 1}, {19, 2}, {1, 2}});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 93, 1e-9);
    EXPECT_NEAR(values[1], 93.26, 1e-9);
    EXPECT_NEAR(values[2], 3.26, 1e-9);
    EXPECT_FLOAT_EQ(module.BendTable[0].Allowance[18], 93.0f);
    EXPECT_FLOAT_EQ(module.BendTable[1].Allowance[18], 93.26f);
    EXPECT_FLOAT_EQ(module.BendTable[1].PositionConstant, 3.26f);
    // The table on file holds what the window shows.
    BendModule reread;
    reread.BendFilePath = module.BendFilePath;
    test::ScriptedUi ui;
    LoadBendTable(reread, ui);
    ASSERT_EQ(reread.DieCount, 2);
    EXPECT_FLOAT_EQ(reread.BendTable[1].Allowance[18], 93.26f);
    // The equation joins the list as typed, trimmed.
    EXPECT_EQ(ReadTextLines(list).value_or(std::vector<std::string>{}), (std::vector<std::string>{"P1*2", "p1+p2+p3", "******"}));
}

TEST_F(ApplyBendEquationTest, AValueBeyondAThousandOrWithoutANumberIsZero) {
    const struct {
        const char* equation;
        double value;
    } cases[] = {{"1000", 1000}, {"-1000", -1000}, {"1000.5", 0}, {"-1001", 0}, {"P3*20", 0}, {"1/0", 0}, {"", 0}};
    for (const auto& c : cases) {
        module.BendTable[0].Allowance[36] = 7.0f;
        EXPECT_EQ(Values(c.equation, {{37, 1}}), (std::vector<double>{c.value})) << c.equation;
        EXPECT_FLOAT_EQ(module.BendTable[0].Allowance[36], static_cast<float>(c.value)) << c.equation;
    }
    // An empty equation joins no list.
    EXPECT_EQ(ReadTextLines(list).value_or(std::vector<std::string>{}).size(), 8u);
}

TEST_F(ApplyBendEquationTest, NoCellFilledStillSavesTheTableAndListsTheEquation) {
    ASSERT_FALSE(FileExists(module.BendFilePath));
    EXPECT_TRUE(Values("P2", {}).empty());
    EXPECT_TRUE(FileExists(module.BendFilePath));
    EXPECT_EQ(ReadTextLines(list).value_or(std::vector<std::string>{}), (std::vector<std::string>{"P1*2", "P2", "******"}));
}

TEST_F(ApplyBendEquationTest, AFailedWriteIsReportedAndTheValuesStayInTheWindow) {
    module.BendFilePath = dir / "missing/Default.bnd";
    const BendEquationRun run = ApplyBendEquation(module, dir / "missing/Bend.eqn", "P1", {{2, 1}});
    EXPECT_FALSE(run.TableSaved.Ok);
    EXPECT_FALSE(run.ListUpdated.Ok);
    ASSERT_EQ(run.Values.size(), 1u);
    EXPECT_EQ(run.Values[0].Value, 2.0);
}

}  // namespace
}  // namespace tarnivex
