// The evaluator reads groups in one pass with a stack. The evaluator it replaced rebuilt the
// whole text once per parenthesis pair, which made it quadratic; its reading is kept here as
// the reference that the one-pass reading must match value for value, with an arithmetic step
// of its own.
#include "tooling/expression.h"

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {
namespace {

namespace reference {

// Character positions were 16-bit counters.
constexpr std::size_t kLongestText = 32767;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIn(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The text a value goes back into the working text with; no value leaves nothing.
std::string ValueText(const std::optional<double>& v) { return v ? FormatDecimal(*v, -1) : std::string(); }

// The argument after a function name: runs over the grammar's characters and ends at the
// matching ")" or at the first other character outside parentheses. Characters dropped inside
// parentheses are not counted, so the caller's continuation point falls short of them.
std::string CollectArgument(const std::string& text, std::size_t from) {
    std::string arg;
    int open = 0, close = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = Upper(text[i]);
        if (IsDigit(c) || IsIn(c, ".+-*/^")) {
            arg += c;
        } else if (c == '(') {
            if (!arg.empty() && open == close) break;
            arg += c;
            ++open;
        } else if (c == ')') {
            arg += c;
            ++close;
            if (close == open) break;
        } else if (open == close) {
            break;
        }
    }
    return arg;
}

std::optional<double> ApplyFunction(const std::string& name, double v) {
    double r = v;
    if (name == "SIN") r = std::sin(DegreesToRadians(v));
    else if (name == "COS") r = std::cos(DegreesToRadians(v));
    else if (name == "TAN") r = std::tan(DegreesToRadians(v));
    else if (name == "ASN") return ArcSine(v);
    else if (name == "ACS") return ArcCosine(v);
    else if (name == "ATN") r = std::atan(v);
    else if (name == "RND") r = NearestWhole(v);
    else if (name == "INT") r = std::trunc(v);
    else if (name == "ABS") r = std::fabs(v);
    else if (name == "SQR") r = std::sqrt(std::fabs(v));
    return r;
}

// Stage 1: keep the grammar's characters, splice each function's value in as text.
// nullopt when a function's result is not a finite number.
std::optional<double> OldEvaluate(const std::string& text, ExpressionGrammar grammar);

std::optional<std::string> Rewrite(const std::string& text, ExpressionGrammar grammar) {
    const bool functions = grammar == ExpressionGrammar::Full;
    const std::string_view kept =
        grammar == ExpressionGrammar::WithoutFunctionsOrPower ? ".+-*/()" : ".+-*/()^";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = Upper(text[i]);
        if (IsDigit(c) || IsIn(c, kept)) {
            out += c;
            ++i;
        } else if (functions && IsIn(c, "SCTARI")) {
            std::string name;
            for (std::size_t k = i; k < i + 3 && k < text.size(); ++k) name += Upper(text[k]);
            const std::string arg = CollectArgument(text, i + 3);
            const double v = OldEvaluate(arg, grammar).value_or(0.0);
            const auto r = ApplyFunction(name, v);
            if (!r || !std::isfinite(*r)) return std::nullopt;
            out += FormatDecimal(RoundHalfEven(*r, 5), -1);
            i += 3 + arg.size();
        } else {
            ++i;
        }
    }
    return out;
}

// Written from the rule, not from the evaluator's code, so that a fault in its arithmetic
// step cannot hide behind the same fault here: strictly left to right, no operator binds
// tighter than another ("2+3*4" is (2+3)*4), "^" a power; a result that is not a finite
// number (a division by zero among them) leaves no value; without an operator the value so
// far stands.
std::optional<double> JoinLeftToRight(double sofar, char op, double operand) {
    double result = sofar;
    switch (op) {
        case '+': result = sofar + operand; break;
        case '-': result = sofar - operand; break;
        case '*': result = sofar * operand; break;
        case '/': result = sofar / operand; break;
        case '^': result = std::pow(sofar, operand); break;
        default: break;
    }
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

// State of the evaluation passes. The value and operator slots live across passes.
struct Passes {
    std::optional<double> value1, value2;
    char current = 0, next = 0;
    int held = 0;
    bool anyRead = false;
    bool failed = false;

    // The operand joins the value so far by the operator read before it (held in `current`);
    // the operator read after it (`next`) waits for the next operand.
    void Combine() {
        const auto joined = JoinLeftToRight(*value1, current, *value2);
        if (!joined) {
            failed = true;
            return;
        }
        value1 = joined;
        current = std::exchange(next, 0);
        held = 1;
    }

    // Scans from `from` to the end or the first character outside the grammar.
    void Scan(const std::string& w, std::size_t from) {
        held = 0;
        std::string pending;
        bool inNumber = false, numberSeen = false;
        for (std::size_t i = from; i < w.size() && !failed; ++i) {
            const char c = Upper(w[i]);
            bool stop = false;
            if (c == ' ') {
            } else if (IsDigit(c) || c == '.') {
                pending += c;
                inNumber = numberSeen = true;
            } else if (c == '-' && !numberSeen) {
                pending += c;
                inNumber = numberSeen = true;
            } else if (IsIn(c, "*/+^-")) {
                inNumber = false;
                (held == 0 ? current : next) = c;
                numberSeen = false;
            } else {
                inNumber = false;
                stop = true;
            }
            if (i + 1 == w.size()) inNumber = false;
            if (!pending.empty() && !inNumber) {
                (held == 0 ? value1 : value2) = LeadingNumber(pending);
                ++held;
                anyRead = true;
                pending.clear();
            }
            if (held == 2) Combine();
            if (stop) break;
        }
    }
};

std::optional<double> OldEvaluate(const std::string& text, ExpressionGrammar grammar) {
    if (text.size() > kLongestText) return std::nullopt;
    auto rewritten = Rewrite(text, grammar);
    if (!rewritten) return std::nullopt;
    std::string w = std::move(*rewritten);
    Passes state;
    for (;;) {
        std::size_t opens = 0, closes = 0, p = std::string::npos;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '(') {
                ++opens;
                p = i;
            } else if (w[i] == ')') {
                ++closes;
            }
        }
        if (opens != closes) return std::nullopt;
        std::string left, right;
        if (p != std::string::npos) {
            left = w.substr(0, p);
            const std::size_t close = w.find(')', p);
            if (close != std::string::npos) right = w.substr(close + 1);
        }
        state.Scan(w, p == std::string::npos ? 0 : p + 1);
        if (state.failed) return std::nullopt;
        std::string valueText = ValueText(state.value1);
        if (state.value1 && valueText.find_first_of("ED") != std::string::npos) {
            state.value1 = RoundHalfEven(*state.value1, 5);
            valueText = ValueText(state.value1);
        }
        w = left + valueText + right;
        if (opens == 0) break;
    }
    if (!state.anyRead) return std::nullopt;
    return state.value1;
}

}  // namespace reference

constexpr ExpressionGrammar kGrammars[] = {ExpressionGrammar::Full, ExpressionGrammar::WithoutFunctions,
                                          ExpressionGrammar::WithoutFunctionsOrPower};

// Same value to the bit, or no value from both.
void ExpectSameAsReference(const std::string& text, ExpressionGrammar grammar, int& values) {
    const auto got = EvaluateExpression(text, grammar);
    const auto want = reference::OldEvaluate(text, grammar);
    ASSERT_EQ(got.has_value(), want.has_value()) << '"' << text << "\" grammar " << static_cast<int>(grammar);
    if (!want) return;
    ++values;
    EXPECT_EQ(*got, *want) << '"' << text << "\" grammar " << static_cast<int>(grammar);
}

// Well-formed expressions with the odd parts that real typing and stored data hold: empty
// groups, signs, operator runs, functions, blanks, exponent letters, repeated points.
class ExpressionMaker {
public:
    explicit ExpressionMaker(unsigned seed) : random_(seed) {}

    std::string Expression(int depth) {
        std::string out = Operand(depth);
        const int more = Pick(4);
        for (int i = 0; i < more; ++i) out += Operators() + Operand(depth);
        return out;
    }

    std::string Noise(std::size_t length) {
        static constexpr std::string_view kAlphabet = "0123456789.+-*/^(()) EeSINCOABTRDQx,";
        std::string out;
        for (std::size_t i = 0; i < length; ++i) out += kAlphabet[static_cast<std::size_t>(Pick(kAlphabet.size()))];
        return out;
    }

private:
    int Pick(std::size_t n) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_)); }

    std::string Operators() {
        static constexpr std::string_view kOperators = "+-*/^";
        std::string out(1, kOperators[static_cast<std::size_t>(Pick(kOperators.size()))]);
        if (Pick(8) == 0) out += kOperators[static_cast<std::size_t>(Pick(kOperators.size()))];
        return out;
    }

    std::string Number() {
        static const char* const kNumbers[] = {"0", "1", "2", "3", "7", "10", "0.5", ".25", "2.5", "12.75", "1.2.3",
                                               "1E3", "99999999", "0.0001", "360", "45", "-4", "3 0", "-", ""};
        return kNumbers[Pick(std::size(kNumbers))];
    }

    std::string Operand(int depth) {
        if (depth <= 0) return Number();
        switch (Pick(6)) {
            case 0: return "(" + Expression(depth - 1) + ")";
            case 1: return "-(" + Expression(depth - 1) + ")";
            case 2: {
                static const char* const kNames[] = {"SIN", "COS", "TAN", "ATN", "ASN", "ACS", "RND", "INT", "ABS", "SQR", "sin"};
                return std::string(kNames[Pick(std::size(kNames))]) + "(" + Expression(depth - 1) + ")";
            }
            case 3: return "()";
            default: return Number();
        }
    }

    std::mt19937 random_;
};

TEST(EvaluateExpressionReference, GeneratedExpressionsGiveTheOldValues) {
    ExpressionMaker make(20261213);
    int values = 0, total = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = make.Expression(i % 5);
        for (const ExpressionGrammar g : kGrammars) {
            ExpectSameAsReference(text, g, values);
            ++total;
        }
        if (HasFatalFailure()) return;
    }
    // Most of them have a value, so the values themselves are compared, not only their absence.
    EXPECT_GT(values, total / 2);
}

TEST(EvaluateExpressionReference, RandomTextGivesTheOldValues) {
    ExpressionMaker make(7);
    int values = 0, total = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string text = make.Noise(static_cast<std::size_t>(i % 40));
        for (const ExpressionGrammar g : kGrammars) {
            ExpectSameAsReference(text, g, values);
            ++total;
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(values, total / 10);
}

TEST(EvaluateExpressionReference, GroupsWorkedLastFirstAsBefore) {
    // Empty groups re-emit the value worked just before them; group values run into the
    // digits beside them; exponent texts stop the reading.
    int values = 0;
    for (const char* text : {"()+(5)", "(5)+()", "(2)(3)", "2(3)4", "(1)+(2)*()", "((2)()+(3))", "(()())", "()(7)()",
                             "((1)+())*(4)", "-(-(-2))", "(99999999*99999999*99999999)+1", "(1/3)*3", "(1/3*1E3)",
                             "TAN(90)*(2)", "(0.0001*0.0001)+1", "(2+)(3*)", "(+)(4)", "((((5))))", ")(", "(()"})
        for (const ExpressionGrammar g : kGrammars) ExpectSameAsReference(text, g, values);
    EXPECT_GT(values, 20);
}

TEST(EvaluateExpressionReference, LongNestingsWithinThePositionLimit) {
    // 31,997 characters: each of 7,999 levels adds one to the level inside it.
    std::string nested = std::string(7999, '(') + "1";
    for (int i = 0; i < 7999; ++i) nested += ")+1";
    ASSERT_EQ(nested.size(), 31997u);
    EXPECT_EQ(EvaluateExpression(nested), 8000.0);

    // 32,001 characters of bare nesting.
    const std::string deep = std::string(16000, '(') + "7" + std::string(16000, ')');
    EXPECT_EQ(EvaluateExpression(deep, ExpressionGrammar::WithoutFunctionsOrPower), 7.0);
    EXPECT_FALSE(EvaluateExpression(deep.substr(1)).has_value());       // one "(" short
    EXPECT_FALSE(EvaluateExpression(deep + ")").has_value());          // one ")" too many

    // 8,000 groups side by side, each one's value read into the sum.
    std::string flat = "(1)";
    for (int i = 1; i < 8000; ++i) flat += "+(1)";
    EXPECT_EQ(EvaluateExpression(flat), 8000.0);
}

}  // namespace
}  // namespace tarnivex
