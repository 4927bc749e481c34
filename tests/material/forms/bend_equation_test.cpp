#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "material/forms/bend_equation.h"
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

}  // namespace
}  // namespace tarnivex
