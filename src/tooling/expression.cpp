#include "tooling/expression.h"

#include <cmath>
#include <string_view>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {

namespace {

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
            const double v = EvaluateExpression(arg, grammar).value_or(0.0);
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
