/*
 * Pins down how an expression text becomes a number, or no value at all. Each test runs a table of
 * texts through Check, which evaluates one text under a chosen grammar and compares the result
 * with the expected number or with nullopt. The tables fix the quirks as well as the plain
 * arithmetic: strict left-to-right order, dropped characters, and function arguments that come
 * back rounded. Later tests repeat some texts under narrower grammars, where the same text gives
 * another value or none. The angle helpers are tested directly at the end.
 */
#include "tooling/expression.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

struct Case {
    const char* text;
    std::optional<double> expected;  // nullopt: no value
    const char* why;
};

// A wrong result fails only its own row: the text and the reason go into the message, and the
// caller's loop carries on with the next row.
void Check(const Case& c, ExpressionGrammar grammar = ExpressionGrammar::Full) {
    const auto got = EvaluateExpression(c.text, grammar);
    if (!c.expected) {
        EXPECT_FALSE(got.has_value()) << '"' << c.text << "\" (" << c.why << ") gave " << got.value_or(0);
        return;
    }
    // ASSERT leaves Check here, so the next line never dereferences an empty optional.
    ASSERT_TRUE(got.has_value()) << '"' << c.text << "\" (" << c.why << ") gave no value";
    // The tolerance is absolute and far below the fifth decimal, so a rounded 1.41421 is told
    // apart from the unrounded root 1.41421356.
    EXPECT_NEAR(*got, *c.expected, 1e-12) << '"' << c.text << "\" (" << c.why << ")";
}

// Operators apply in the order they are read: 2+3*4 is 5*4 = 20, 2^3^2 is 8^2 = 64 and 10-4-3 is
// 6-3 = 3.
TEST(EvaluateExpression, LeftToRightWithoutPrecedence) {
    const Case cases[] = {
        {"2+3*4", 20, "no precedence"},
        {"(2+3)*4", 20, "group first"},
        {"2*(3+4)", 14, "group last"},
        {"((2+3)*4)", 20, "nested groups"},
        {"2^3^2", 64, "left-associative power"},
        {"25.4*2", 50.8, "plain"},
        {"12.5/2", 6.25, "division"},
        {"7", 7, "one number"},
        {"10-4-3", 3, "left-associative minus"},
    };
    for (const Case& c : cases) Check(c);
}

// When two operators meet, the first one counts: 2*+3 is 2*3 and 2+*3 is 2+3. A minus in second
// place is a sign instead, so 3*-2 is -6.
TEST(EvaluateExpression, SignsAndOperatorRuns) {
    const Case cases[] = {
        {"-5+2", -3, "leading sign"},
        {"3*-2", -6, "sign after operator"},
        {"2-(-3)", 5, "negative group"},
        {"-(-3)", -3, "group text after a sign reads as 0 - 3"},
        {"2*+3", 6, "first of two operators combines"},
        {"2+*3", 5, "first of two operators combines"},
    };
    for (const Case& c : cases) Check(c);
    // A lone sign is a pending number that reads as 0.
    Check({"-", 0, "lone sign reads 0"});
    Check({".", 0, "lone point reads 0"});
}

// A dropped character joins its neighbours: 1E3 loses the E and reads 13. In 1.2.3+1 the number
// stops at the second point, giving 1.2+1 = 2.2.
TEST(EvaluateExpression, DroppedCharactersAndOddNumbers) {
    const Case cases[] = {
        {"2 3", 23, "space inside a number"},
        {"1E3", 13, "exponent letter dropped"},
        {"1.2.3+1", 2.2, "number read as far as it forms one"},
        {"1,5", 15, "comma dropped"},
        {"(1/3)*3", 0.999999999999999, "group value back as 15 digits"},
        {"1/3*3", 1, "no group, full precision"},
    };
    for (const Case& c : cases) Check(c);
}

// Angles are in degrees and are normalised first, so 390 counts as 30. Without parentheses the
// argument takes in the rest of the text, hence SIN30+1 is the sine of 31, not 1.5.
TEST(EvaluateExpression, Functions) {
    const Case cases[] = {
        {"SIN(30)", 0.5, "degrees"},
        {"sin(30)", 0.5, "lower case"},
        {"2*SIN(30)", 1, "function inside an expression"},
        {"SIN(390)", 0.5, "normalised first"},
        {"COS(-90)", 0, "-90 as 270"},
        {"TAN(45)", 1, "rounded to 5 decimals"},
        {"SIN30+1", 0.51504, "argument runs to the end: sine of 31"},
        {"SIN 30", 30, "blank ends an empty argument; text reads 030"},
        {"SIN(3 0)+1", std::nullopt, "dropped blank leaves the text unbalanced"},
        {"SIN(COS(30))", std::nullopt, "inner name dropped, text unbalanced"},
        {"SIN(30", 0, "failed argument counts as 0"},
        {"ATN(1)", 0.7854, "radians, 5 decimals"},
        {"ASN(0.5)", 0.5236, "radians"},
        {"ACS(0.5)", 1.0472, "radians"},
        {"RND(2.5)", 2, "half to even"},
        {"RND(3.5)", 4, "half to even"},
        {"INT(-2.7)", -2, "towards zero"},
        {"ABS(-3)", 3, ""},
        {"SQR(-4)", 2, "root of the magnitude"},
        {"SQR(2)", 1.41421, "5 decimals"},
        {"XYZ(5)+1", 6, "an unknown name leaves its argument"},
        {"ASN(1)", 1.5708, "limit at 1"},
        {"ACS(-1)", 3.14159, "limit at -1"},
    };
    for (const Case& c : cases) Check(c);
}

// An unclosed plain group gives no value, whereas the unclosed SIN(30 above counts as 0.
TEST(EvaluateExpression, NoValue) {
    const Case cases[] = {
        {"(2+3", std::nullopt, "unbalanced"},
        {"2+3)", std::nullopt, "unbalanced"},
        {")(", std::nullopt, "misordered parentheses end, unbalanced after one pass"},
        {"4/0", std::nullopt, "division by zero"},
        {"4/(2-2)", std::nullopt, "division by zero in a later pass"},
        {"", std::nullopt, "empty"},
        {"xyz", std::nullopt, "no number"},
        {"abc", 0, "A starts a function: its empty argument gives 0"},
        {"()", std::nullopt, "no number"},
        {"ASN(2)", std::nullopt, "no real arc sine"},
        {"(-8)^0.5", std::nullopt, "no real root"},
        {"0^-1", std::nullopt, "infinite"},
        {"10^400", std::nullopt, "beyond double range"},
    };
    for (const Case& c : cases) Check(c);
    // Case holds only a const char*, so this built string goes straight to the evaluator.
    EXPECT_FALSE(EvaluateExpression(std::string(40000, '1')).has_value());  // beyond 16-bit positions
}

// The result 10 is 5+5: the empty group counts as the 5 that the other group gave, though "()"
// alone has no value.
TEST(EvaluateExpression, ValueSlotsOutliveAPass) {
    // The empty group re-emits the value of the pass before it.
    Check({"()+(5)", 10, "value kept across passes"});
}

// Dropping ^ joins the digits around it, so 2^3 reads 23.
TEST(EvaluateExpression, ReducedGrammars) {
    Check({"SIN(30)", 30, "letters dropped"}, ExpressionGrammar::WithoutFunctions);
    Check({"2^3", 8, "power kept"}, ExpressionGrammar::WithoutFunctions);
    Check({"2^3", 23, "power dropped"}, ExpressionGrammar::WithoutFunctionsOrPower);
    Check({"2+3*4", 20, "same order"}, ExpressionGrammar::WithoutFunctionsOrPower);
}

// Function results go back into the text, so in 2SIN(30) the 2 and the 0.5 join to 20.5.
TEST(EvaluateExpression, BendGrammarRefusesFunctionsWithoutAValue) {
    const Case cases[] = {
        {"ASN(1)", std::nullopt, "the arc sine's formula divides by zero"},
        {"ACS(-1)", std::nullopt, "so does the arc cosine's"},
        {"TAN(270)", std::nullopt, "no tangent"},
        {"TAN(-90)+1", std::nullopt, "normalised to 270 first"},
        {"SIN(30)+TAN(45)", 1.5, "defined values as in the full grammar"},
        {"2SIN(30)", 20.5, "the sine goes back as 0.5"},
    };
    for (const auto& c : cases) Check(c, ExpressionGrammar::BendEquation);
    // The tool library's grammar keeps the limits.
    Check({"ASN(1)", 1.5708, "the limit, rounded"});
    // The tangent here is huge but finite, so only a lower bound is checked; value_or(0) makes a
    // missing value fail as well.
    EXPECT_GT(EvaluateExpression("TAN(90)").value_or(0), 1e14);
}

TEST(AngleFunctions, RadiansAndInverses) {
    EXPECT_DOUBLE_EQ(DegreesToRadians(-90), 270 * 3.14159265358979 / 180);
    // The literal matters: a full-precision pi lies about 7 representable steps away, and
    // EXPECT_DOUBLE_EQ accepts 4.
    EXPECT_DOUBLE_EQ(DegreesToRadians(180), 3.14159265358979);
    EXPECT_NEAR(*ArcSine(0.5), std::asin(0.5), 1e-15);
    EXPECT_NEAR(*ArcCosine(-0.5), std::acos(-0.5), 1e-15);
    EXPECT_NEAR(*ArcCosine(1), 0.0, 1e-15);
    EXPECT_FALSE(ArcSine(1.5));
    EXPECT_FALSE(ArcCosine(-2));
}

}  // namespace
}  // namespace tarnivex
