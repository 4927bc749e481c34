/*
 * Checks the small language of post definitions: number helpers, calculations, format keywords,
 * assignments and conditions. Text is first compiled into a form and then worked against a
 * RegisterBanks, so one form can be evaluated with whatever the registers hold at that moment.
 * Format keywords take a PostValue instead and change it in place. Errors in a definition surface
 * as PostAborted, whose text the tests compare, while the plain evaluator answers bad arithmetic
 * with an empty optional.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/suite.h"
#include "common/text_format.h"
#include "program/post/language/expressions.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {
namespace {

TEST(PostNumbers, RoundDecimalsHalvesToEvenAndCutsBeyondTheLongRange) {
    EXPECT_EQ(RoundDecimals(2.5, 0), 2);
    EXPECT_EQ(RoundDecimals(-3.5, 0), -4);
    // Eight decimals are asked for, but only six come out.
    EXPECT_DOUBLE_EQ(RoundDecimals(1.23456789, 8), 1.234568);
    EXPECT_DOUBLE_EQ(RoundDecimals(12.5, 4), 12.5);
    EXPECT_EQ(RoundDecimals(12.5, 0), 12);
    // 5000.1234567 * 10^6 leaves 32 bits: the text is cut, not rounded.
    EXPECT_DOUBLE_EQ(RoundDecimals(5000.1234567, 6), 5000.123456);
}

TEST(PostNumbers, ZeroPadLongAndPointInBox) {
    // The width is a minimum: "421" is not shortened to two characters. Zeros go in front of the
    // whole text, sign included, so -5 becomes "00-5".
    EXPECT_EQ(ZeroPadLong(42, 5), "00042");
    EXPECT_EQ(ZeroPadLong(421, 2), "421");
    EXPECT_EQ(ZeroPadLong(-5, 4), "00-5");
    // The corners may come in either order, here the larger one first, and a point on the edge
    // counts as inside.
    EXPECT_TRUE(PointInBox(10, 10, 0, 0, 10, 5));
    EXPECT_FALSE(PointInBox(10, 10, 0, 0, 10.001, 5));
    EXPECT_FALSE(PointInBox(0, 0, 10, 10, 5, -0.001));
    EXPECT_FALSE(IsTwentyOrMore(19));
    EXPECT_TRUE(IsTwentyOrMore(20));
    EXPECT_TRUE(IsTwentyOrMore(150));
}

TEST(PostExpressions, ArithmeticRunsLeftToRightWithParenthesesFirst) {
    // There is no operator precedence: 2+3*4 is (2+3)*4 = 20, and only parentheses change the
    // order. A minus after an operator is a sign, so 2*-3 is -6. The unit in "7 mm + 1" is
    // skipped. Division by zero and a parenthesis without its partner, on either side, give no
    // value.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2+3*4", 20},   {"2+(3*4)", 14},   {"-3+5", 2},           {"2*-3", -6},
        {"10/4", 2.5},   {"((1+1)*(2+3))", 10}, {"2-(0-3)", 5},    {"7 mm + 1", 8},
        {"1/0", std::nullopt}, {"(1+2", std::nullopt}, {"1+2)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EvaluatePostExpression(c.text), c.value);
    }
}

TEST(PostExpressions, RegisterNamesAreReplacedByTheirValues) {
    RegisterBanks banks;
    banks.P[10] = 12.5f;
    banks.P[11] = -2;
    banks.M[3] = 0.1f;
    banks.VText[7] = "4";
    // The register's text goes in as it is, sign included. The resulting "+-" has to work as an
    // addition of -2, giving 10.5.
    EXPECT_EQ(CalcText(CompileCalc("P10+P11", "w"), banks), "12.5+-2");
    EXPECT_EQ(EvaluateCalc(CompileCalc("P10+P11", "w"), banks), 10.5);
    EXPECT_EQ(CalcText(CompileCalc("m3*v7", "w"), banks), "0.1*4");
    // Values are worked from their text. 0.1f widened to double is slightly above 0.1 and would
    // miss 0.4; read back from "0.1" it gives 0.4 exactly.
    EXPECT_EQ(EvaluateCalc(CompileCalc("m3*v7", "w"), banks), 0.4);
    // A name that is no register stops the run when the expression is worked, naming the line.
    const struct {
        const char* expression;
        const char* stop;
    } bad[] = {
        {"P301+1", "XPOS : register P301 out of range"},
        {"PX+1", "XPOS : register PX out of range"},
        {"P1+V202", "XPOS : register V202 out of range"},
    };
    for (const auto& b : bad) {
        // Compiled outside the try, so a stop raised already at this point would not be caught and
        // would fail the test.
        const CalcForm form = CompileCalc(b.expression, "XPOS");
        try {
            EvaluateCalc(form, banks);
            ADD_FAILURE() << b.expression << ": no stop";
        } catch (const PostAborted& e) {
            EXPECT_STREQ(e.what(), b.stop);
        }
    }
}

TEST(PostExpressions, FormatKeywordsOfThePart) {
    // Padding with P counts the digits before the point, in either keyword order: 7.5 with D2P4 is
    // "0007.50". RND goes up (2.1 gives 3) and INT goes down (-2.5 gives -3). NEG makes the result
    // negative whatever the sign, whereas INV flips it. DOD drops the trailing zeros that D3
    // added. A value that rounds to zero loses its minus: -0.004 with D2 is "0.00".
    const struct {
        const char* keywords;
        PostValue in;
        const char* out;
    } cases[] = {
        {"D3", PostValue::Number(12.5), "12.500"},
        {"D0", PostValue::Number(12.6), "13"},
        {"D0", PostValue::Number(12.5), "12"},
        {"P4", PostValue::Number(12), "0012"},
        {"D2P4", PostValue::Number(7.5), "0007.50"},
        {"P4D2", PostValue::Number(7.5), "0007.50"},
        {"RND", PostValue::Number(2.1), "3"},
        {"INT", PostValue::Number(-2.5), "-3"},
        {"ANG", PostValue::Number(-90), "270"},
        {"NEG", PostValue::Number(-4), "-4"},
        {"NEG", PostValue::Number(4), "-4"},
        {"INV", PostValue::Number(-4), "4"},
        {"ABS", PostValue::Number(-4.25), "4.25"},
        {"MAX(3)", PostValue::Text("ABCDE"), "ABC"},
        {"ASC(65)", PostValue::Text(""), "A"},
        {"D3DOD", PostValue::Number(12.5), "12.5"},
        {"ucs", PostValue::Text("tool a"), "TOOL A"},
        {"D", PostValue::Text(""), "0"},
        {"D3", PostValue::Number(0.1f, true), "0.100"},
        {"D3", PostValue::Number(-0.5), "-0.500"},
        {"D2", PostValue::Number(-0.004), "0.00"},
        {"D3", PostValue::Number(-0.005), "-0.005"},
        {"D1", PostValue::Number(123456.75), "123456.8"},
        {"D0", PostValue::Number(0), "0"},
        {"D6", PostValue::Number(-1.5), "-1.500000"},
        {"D6", PostValue::Number(0.00004), "0.000000"},
        {"D6", PostValue::Number(5000.1234567), "5000.123456"},
        {"D1", PostValue::Text("12.25"), "12.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keywords);
        PostValue v = c.in;
        // Changes v in place, which is why the row's value is copied first.
        WordFunction(ReadFormatKeywords(c.keywords), v, "w");
        EXPECT_EQ(v.AsText(), c.out);
    }
    PostValue v = PostValue::Number(0);
    // Keywords may follow one another without separators. NTZ and NOP are only reported back as
    // flags; the value itself is still formatted by D3.
    const FormatFlags flags = WordFunction(ReadFormatKeywords("NTZNOPD3"), v, "w");
    EXPECT_TRUE(flags.ntz);
    EXPECT_TRUE(flags.nop);
    EXPECT_EQ(v.AsText(), "0.000");
}

// A "D" format writes what the post's decimal text gives, whichever way the digits are found:
// whole numbers straight, values near halves and beyond the Long range through the rounding.
TEST(PostExpressions, DecimalsAreThePostsDecimalText) {
    std::vector<double> values = {0.0,   -0.0,       1,          -1,          0.5,        -0.5,       2.5,
                                  3.5,   12.345,     -12.345,    0.0005,      -0.0005,    1e-4,       -1e-4,
                                  99.995, 1e8,       -1e8,       99999999,    -99999999,  100000001,  2147483647,
                                  2147483648.0, -2147483648.0, 5e9, 0.1f,   21.176f,    359.999f,   1e-7};
    // Multiples of 1/16 are exact in binary, so true halves occur: 0.0625 at three decimals lies
    // exactly between 0.062 and 0.063.
    for (int k = -2000; k <= 2000; ++k) values.push_back(k * 0.0625);       // quarters and sixteenths
    for (int k = 0; k < 2000; ++k) values.push_back(k * 123.457 - 90000);  // ordinary coordinates
    for (int d = 0; d <= 6; ++d) {
        for (const double x : values) {
            PostValue v = PostValue::Number(x);
            SetFixedDecimals(v, x, d);
            // ASSERT ends the test at the first difference; with about 42000 combinations, EXPECT
            // could flood the output.
            ASSERT_TRUE(v.isText);
            ASSERT_EQ(v.text, FormatDecimal(x, d, ProgramVariant::Brevlon)) << x << " with " << d << " decimals";
            // The digits alone, where they are found without the rounding, are the same text.
            char buffer[kFixedDigitsSize];
            // The function is handed the end of the buffer and returns the first digit, so the
            // text runs from there to the buffer's end. Null means that it leaves this value to
            // the rounding path, and there is nothing to compare.
            if (const char* digits = FixedDecimalsDigits(x, d, buffer + kFixedDigitsSize)) {
                ASSERT_EQ(std::string(digits, static_cast<const char*>(buffer + kFixedDigitsSize)), v.text)
                    << x << " with " << d << " decimals";
            }
        }
    }
}

// A value set in place is the value made anew, also from a part of its own text.
TEST(PostExpressions, AValueSetInPlaceIsTheValueMadeAnew) {
    PostValue v = PostValue::Number(3.5, true);
    v.SetText("  12.50 mm");
    // The new text is a view into the string being replaced, so SetText must not destroy its
    // source before it has been copied.
    v.SetText(std::string_view(v.text).substr(2, 5));
    EXPECT_TRUE(v.isText);
    EXPECT_EQ(v.text, "12.50");
    EXPECT_EQ(v.number, 0.0);
    EXPECT_FALSE(v.single);
    v.SetNumber(-9999, true);
    EXPECT_FALSE(v.isText);
    EXPECT_TRUE(v.text.empty());
    EXPECT_TRUE(v.IsNoValue());
    EXPECT_EQ(v.AsText(), "-9999");
    // These texts lie on and around the mark for no value: other spellings of -9999, near misses
    // and blanks. IsNoValue has to agree with fully parsing the text and comparing the number.
    for (const char* text : {"-9999", " -9999", "-9999.000", "-9999.5", "9999", "-999", "", "   "}) {
        v.SetText(text);
        double x = 0;
        EXPECT_EQ(v.IsNoValue(), IsNumberText(text, x) && x == kNoValue) << '"' << text << '"';
    }
}

TEST(PostExpressions, AssignmentsCarryOutInOrder) {
    RegisterBanks banks;
    banks.P[10] = 2.5f;
    // P2 reads P1 after the first assignment has stored 5; with all sources read beforehand it
    // would get the old value.
    EvaluateAssignment(CompileAssignment("P1=5 P2=P1 M5=3.123456 V7=P10 V8=12.25", "w"), banks);
    EXPECT_EQ(banks.P[1], 5);
    EXPECT_EQ(banks.P[2], 5);
    // An M destination is the memory, rounded to 4 decimals; the register is untouched.
    EXPECT_FLOAT_EQ(banks.MMemory[5], 3.1235f);
    EXPECT_EQ(banks.M[5], 0);
    EXPECT_EQ(banks.VText[7], "2.5");
    EXPECT_EQ(banks.VText[8], "12.25");
    // Compiling and evaluating stand in one statement, so the stop may come from either step.
    EXPECT_THROW(EvaluateAssignment(CompileAssignment("P301=1", "w"), banks), PostAborted);
    EXPECT_THROW(EvaluateAssignment(CompileAssignment("M201=1", "w"), banks), PostAborted);
}

TEST(PostExpressions, Conditions) {
    RegisterBanks banks;
    banks.P[12] = 5;
    banks.M[3] = 1;
    banks.VNumber[4] = -2;
    EXPECT_TRUE(ConditionHolds(CompileCondition("X=TRUE IF [P12>=5]"), banks));
    EXPECT_FALSE(ConditionHolds(CompileCondition("X=TRUE IF [P12>5]"), banks));
    EXPECT_FALSE(ConditionHolds(CompileCondition("X=TRUE IF [M3<>1]"), banks));
    EXPECT_TRUE(ConditionHolds(CompileCondition("X=TRUE IF [m3=1]"), banks));
    EXPECT_TRUE(ConditionHolds(CompileCondition("X=TRUE IF [V4<0]"), banks));
    // Brackets without a comparison do not hold, even though P12 is 5 and not zero.
    EXPECT_FALSE(ConditionHolds(CompileCondition("X=TRUE IF [P12]"), banks));
    try {
        ConditionHolds(CompileCondition("X=TRUE IF P12>1"), banks);
        ADD_FAILURE() << "no stop";
    } catch (const PostAborted& e) {
        EXPECT_STREQ(e.what(), "X=TRUE IF P12>1 case not found in definition");
    }
    banks.MMemory[3] = 1.0004f;
    // M3 is 1 and its memory 1.0004: a difference this small does not count as a change.
    EXPECT_FALSE(AnyMChanged(CompileNotWhen("M3", "w"), banks));
    EXPECT_FALSE(AnyMChanged(CompileNotWhen("M10M3", "w"), banks));
    banks.M[10] = 2;
    // One changed register in the list is enough: M10 is now 2 against a memory of 0, while M3
    // still counts as unchanged.
    EXPECT_TRUE(AnyMChanged(CompileNotWhen("M10M3", "w"), banks));
    EXPECT_TRUE(AnyMChanged(CompileNotWhen("m10 m3", "w"), banks));  // either case, blanks around the digits
}

}  // namespace
}  // namespace tarnivex
