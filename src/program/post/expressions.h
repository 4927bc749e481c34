// The small languages inside definition lines: "CALC=" arithmetic, "[FORMAT=" keywords,
// "[SET=" assignments and the comparisons of "=TRUE IF", "[P n=x]" and "[NOTWHEN=".
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "program/post/registers.h"

namespace tarnivex {

// A word's value: a number (remembering whether it came from a Single register, which decides
// its text) or a text.
struct PostValue {
    bool isText = false;
    double number = 0.0;
    bool single = false;
    std::string text;

    static PostValue Number(double v, bool fromSingle = false) {
        PostValue p;
        p.number = v;
        p.single = fromSingle;
        return p;
    }
    static PostValue Text(std::string t) {
        PostValue p;
        p.isText = true;
        p.text = std::move(t);
        return p;
    }
    static PostValue None() { return Number(kNoValue); }
    // The same values set in place: a word's value changes several times for every word written.
    void SetNumber(double v, bool fromSingle = false) {
        isText = false;
        number = v;
        single = fromSingle;
        text.clear();
    }
    void SetText(std::string_view t) {
        isText = true;
        number = 0.0;
        single = false;
        const std::less_equal<const char*> notAfter;  // a total order, whatever t views
        if (notAfter(text.data(), t.data()) && notAfter(t.data(), text.data() + text.size())) {
            text.assign(t.data(), t.size());  // a part of the text itself
        } else {
            text.clear();
            text.append(t.data(), t.size());
        }
    }
    void SetNone() { SetNumber(kNoValue); }

    std::string AsText() const;
    double AsNumber() const;
    // -9999, as a number or as a number text.
    bool IsNoValue() const {
        // Most texts are numbers without a sign or blank before them: their first character tells.
        if (!isText) return number == kNoValue;
        return !text.empty() && (text[0] == '-' || text[0] == ' ') && TextIsNoValue();
    }
    bool TextIsNoValue() const;
    // Zero, as a number or as a number text ("0.000").
    bool IsZero() const;
};

// The value rounded with the post's RoundDecimals and written with exactly `decimals` decimals
// (0 to 6), as the "D" keyword of a "[FORMAT=" writes it.
void SetFixedDecimals(PostValue& value, double number, int decimals);
// The same text for the common case, written without a PostValue in the kFixedDigitsSize
// characters before `end`: where it starts, or nullptr when the value takes the general way
// (SetFixedDecimals writes it then).
inline constexpr std::size_t kFixedDigitsSize = 16;
const char* FixedDecimalsDigits(double number, int decimals, char* end);

// PostValue::TextIsNoValue of a text.
bool IsNoValueText(std::string_view text);

// Shortest text of a register value (a Single: at most 7 significant digits).
std::string SingleText(float value);

// True when the whole text (blanks around it allowed) is one number; its value in `value`.
bool IsNumberText(const std::string& text, double& value);

// The post's arithmetic: the suite's evaluator without functions or powers (left to right,
// innermost parentheses first; unbalanced parentheses or a division by zero give nothing).
std::optional<double> EvaluatePostExpression(const std::string& text);

// Replaces the P, M and V names of a "CALC=" expression by their values (upper-cased first).
std::string EvaluateArithmetic(const std::string& expression, RegisterBanks& banks, const std::string& where);

// A register's value as the text evaluation reads it back: from its shortest text.
double RegisterNumber(float value);

// A "CALC=" expression taken apart once: a chain of P and M registers and numbers joined by
// the four operators, worked left to right. Anything else (brackets, V registers, letters, an
// index out of range) is not compiled and keeps the evaluation from its text, stops included.
struct CompiledCalc {
    struct Term {
        char op = 0;    // '+', '-', '*' or '/' before it; 0 for the first
        char bank = 0;  // 'P' or 'M'; 0: the constant
        int index = 0;
        double constant = 0;
    };
    bool compiled = false;
    std::vector<Term> terms;
};
CompiledCalc CompileCalc(const std::string& expression);
// The value, or nothing (a division by zero, a result that is not a finite number).
std::optional<double> EvaluateCalc(const CompiledCalc& calc, const RegisterBanks& banks);

// Flags a "[FORMAT=" leaves for the rest of its word.
struct FormatFlags {
    bool ntz = false;  // a zero value writes nothing
    bool nop = false;  // the value is not written
};

// The keywords of a "[FORMAT=" taken apart once, so that a word line used for every element
// does not read its keywords again.
struct FormatKeywords {
    FormatFlags flags;
    bool abs = false, neg = false, inv = false, ang = false, ucs = false, dod = false, integer = false, rnd = false;
    bool onlyUcs = false;  // the keywords were exactly "UCS"
    bool asc = false;
    char ascChar = 0;
    bool hasDecimals = false, hasWidth = false, hasMax = false;
    int decimals = 0, width = 0, max = 0;
};
FormatKeywords ReadFormatKeywords(const std::string& keywords);

// Formats the value by the keywords ("D3", "P4", "NTZ", "ABS", "MAX(3)", ...). A width "P"
// beyond kLargestFormatWidth stops the run, naming the definition line `where`.
inline constexpr int kLargestFormatWidth = 32;
FormatFlags WordFunction(const std::string& keywords, PostValue& value, const std::string& where);
FormatFlags WordFunction(const FormatKeywords& keywords, PostValue& value, const std::string& where);

// Carries out a "[SET=" text such as "P1=5 P2=P1 M5=3 V7=P10".
void EvaluateAssignment(const std::string& assignments, RegisterBanks& banks, const std::string& where);

// A "[SET=" text taken apart once: assignments to P and M registers from numbers or from P and
// M registers, carried out in their order. Anything else (a V register, an index out of range,
// an assignment without a register) is not compiled and keeps the evaluation from its text,
// stops included.
struct CompiledAssignment {
    struct Step {
        char dest = 0;    // 'P' or 'M' (its memory)
        int destIndex = 0;
        char source = 0;  // 'P' or 'M'; 0: the number
        int sourceIndex = 0;
        double number = 0;
        float memoryNumber = 0;  // the number as an M register's memory takes it
    };
    bool compiled = false;
    std::vector<Step> steps;
};
CompiledAssignment CompileAssignment(const std::string& assignments);
// `assignments` is the text the form was compiled from, read again when it was not compiled.
void EvaluateAssignment(const CompiledAssignment& form, const std::string& assignments, RegisterBanks& banks,
                        const std::string& where);

// Value of the bracketed condition of a "=TRUE IF" line. A line without "[" stops the run.
bool EvaluateCondition(const std::string& line, RegisterBanks& banks);

// The condition of a "=TRUE IF" line taken apart once: one register or one constant on each
// side of the operator. A side that joins several values, an index out of range or a line
// without "[" is not compiled and keeps the evaluation from its text, stops included.
struct CompiledCondition {
    enum class Op { None, NotEqual, AtMost, AtLeast, Less, Greater, Equal };
    struct Side {
        char bank = 0;  // 'P', 'M', 'V' (its number); 0: the constant
        int index = 0;
        double constant = 0;
    };
    bool compiled = false;
    Op op = Op::None;
    Side left, right;
};
CompiledCondition CompileCondition(const std::string& line);
// `line` is the line the condition was compiled from, read again when it was not compiled.
bool EvaluateCondition(const CompiledCondition& condition, const std::string& line, RegisterBanks& banks);

// "n=x": P(n) equals x taken as a Single.
bool PRegisterEquals(const std::string& text, RegisterBanks& banks, const std::string& where);

// "M10M11": true when any listed M register differs from its memory (3 decimals).
bool AnyMChanged(const std::string& list, RegisterBanks& banks, const std::string& where);

// The common case goes straight from the rounded whole number to its digits, at least one
// before the point.
inline const char* FixedDecimalsDigits(double number, int decimals, char* const end) {
    static constexpr double kScale[7] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const int d = decimals > 6 ? 6 : (decimals < 0 ? 0 : decimals);
    const double scaled = number * kScale[d];
    // A whole number well inside the Long range is its own nearest whole number (block numbers,
    // sizes in whole hundredths): no half to judge.
    std::optional<std::int32_t> n;
    if (std::fabs(scaled) < 1e8 && scaled == static_cast<double>(static_cast<std::int32_t>(scaled)))
        n = static_cast<std::int32_t>(scaled);
    else
        n = ToLong32(scaled);
    if (!n || (std::fabs(number) < 1e-4 && *n != 0)) return nullptr;
    const std::int32_t whole = *n;
    std::uint32_t rest = whole < 0 ? 0u - static_cast<std::uint32_t>(whole) : static_cast<std::uint32_t>(whole);
    // Ten digits, the point and the sign at most.
    char* p = end;
    // Two digits at a time from the right: the d decimals, the point, then at least one digit.
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
    auto pair = [&](std::uint32_t two) {
        p -= 2;
        p[0] = kPairs[2 * two];
        p[1] = kPairs[2 * two + 1];
    };
    if (d > 0) {
        int k = d;
        for (; k >= 2; k -= 2) {
            pair(rest % 100);
            rest /= 100;
        }
        if (k == 1) {
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        *--p = '.';
    }
    while (rest >= 100) {
        pair(rest % 100);
        rest /= 100;
    }
    if (rest >= 10) pair(rest);
    else *--p = static_cast<char>('0' + rest);
    if (whole < 0) *--p = '-';
    return p;
}

}  // namespace tarnivex
