#include "tooling/expression.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIn(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The text a value goes back into the working text with; no value leaves nothing.
std::string TextOf(const std::optional<double>& v) { return v ? FormatDecimal(*v, -1) : std::string(); }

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

std::optional<double> ApplyFunction(const std::string& name, double v, ExpressionGrammar grammar) {
    if (grammar == ExpressionGrammar::BendEquation) {
        if ((name == "ASN" || name == "ACS") && std::fabs(v) >= 1.0) return std::nullopt;
        if (name == "TAN") {
            const double a = NormaliseAngle(v);
            if (a == 90.0 || a == 270.0) return std::nullopt;
        }
    }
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
std::optional<std::string> Rewrite(const std::string& text, ExpressionGrammar grammar) {
    const bool functions = grammar == ExpressionGrammar::Full || grammar == ExpressionGrammar::BendEquation;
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
            const double v = EvaluateExpression(arg, grammar).value_or(0.0);
            const auto r = ApplyFunction(name, v, grammar);
            if (!r || !std::isfinite(*r)) return std::nullopt;
            out += FormatDecimal(RoundHalfEven(*r, 5), -1);
            i += 3 + arg.size();
        } else {
            ++i;
        }
    }
    return out;
}

// State of the evaluation passes. The value and operator slots live across passes.
struct Passes {
    std::optional<double> value1, value2;
    char current = 0, next = 0;
    int held = 0;
    bool anyRead = false;
    bool failed = false;

    // Combines the two values held with the current operator.
    void Combine() {
        const double a = value1.value_or(0.0), b = value2.value_or(0.0);
        double r = a;
        switch (current) {
        case '*': r = a * b; break;
        case '/':
            if (b == 0.0) {
                failed = true;
                return;
            }
            r = a / b;
            break;
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '^': r = std::pow(a, b); break;
        default: break;
        }
        if (!std::isfinite(r)) {
            failed = true;
            return;
        }
        value1 = r;
        current = next;
        next = 0;
        held = 1;
    }

    // The text the value goes back into the working text with. A value whose text carries an
    // exponent is rounded to 5 decimals first, and kept so.
    std::string ValueText() {
        std::string t = TextOf(value1);
        if (value1 && t.find_first_of("ED") != std::string::npos) {
            value1 = RoundHalfEven(*value1, 5);
            t = TextOf(value1);
        }
        return t;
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

}  // namespace

std::optional<double> EvaluateExpression(const std::string& text, ExpressionGrammar grammar) {
    if (text.size() > kLongestExpressionText) return std::nullopt;
    const auto rewritten = Rewrite(text, grammar);
    if (!rewritten) return std::nullopt;
    const std::string& w = *rewritten;

    // Groups are worked from the last "(" back to the first; each group's value goes back as
    // text in its place, and the value slots carry over from one group to the next (an empty
    // group re-emits the value before it). Walking the text backwards meets every "(" in that
    // order with its group complete: one pass, a stack of the groups still open, each holding
    // its text reversed.
    Passes state;
    std::vector<std::string> open(1);
    for (std::size_t i = w.size(); i-- > 0;) {
        const char c = w[i];
        if (c == ')') {
            open.emplace_back();
        } else if (c == '(') {
            if (open.size() == 1) return std::nullopt;  // no ")" after it
            std::string group(open.back().rbegin(), open.back().rend());
            open.pop_back();
            group += ')';
            state.Scan(group, 0);
            if (state.failed) return std::nullopt;
            const std::string value = state.ValueText();
            open.back().append(value.rbegin(), value.rend());
        } else {
            open.back() += c;
        }
    }
    if (open.size() != 1) return std::nullopt;  // a ")" without its "("
    state.Scan(std::string(open.front().rbegin(), open.front().rend()), 0);
    if (state.failed) return std::nullopt;
    state.ValueText();  // rounds the result as every group's value is rounded
    if (!state.anyRead) return std::nullopt;
    return state.value1;
}

std::optional<double> ArcSine(double x) {
    if (x == 1.0 || x == -1.0) return x * 2.0 * std::atan(1.0);
    const double d = 1.0 - x * x;
    if (!(d > 0.0)) return std::nullopt;
    return std::atan(x / std::sqrt(d));
}

std::optional<double> ArcCosine(double x) {
    if (x == 1.0) return 0.0;
    if (x == -1.0) return 4.0 * std::atan(1.0);
    const double d = 1.0 - x * x;
    if (!(d > 0.0)) return std::nullopt;
    return std::atan(-x / std::sqrt(d)) + 2.0 * std::atan(1.0);
}

double DegreesToRadians(double angle) { return NormaliseAngle(angle) * kSuitePi / 180.0; }

}  // namespace tarnivex
