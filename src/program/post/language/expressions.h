// The small languages inside definition lines: "CALC=" arithmetic, "[FORMAT=" keywords,
// "[SET=" assignments and the comparisons of "=TRUE IF", "[P n=x]" and "[NOTWHEN=".
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "program/post/state/registers.h"

namespace tarnivex {

// A word's value: a number (remembering whether it came from a Single register, which decides
// its text) or a text.
// -9999 as a number text (blanks before it allowed).
bool IsNoValueText(std::string_view text);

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
        digitsSize_ = 0;
        isText = false;
        number = v;
        single = fromSingle;
        text.clear();
    }
    void SetText(std::string_view t) {
        digitsSize_ = 0;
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

    // A number's fixed decimals, as a format of decimals alone writes them, can be held as their
    // digits in the value's own room: most are only written, never read as a value. While they
    // are held, the fields above are not the value: Settle first.
    // The digits of `number`, when the common way writes them; false: the value is unchanged.
    bool SetDigits(double number, int decimals);
    bool HasDigits() const { return digitsSize_ > 0; }
    std::string_view Digits() const { return {digits_ + digitsFrom_, digitsSize_}; }
    // The held digits become the value's text (the one place they do).
    void Settle() {
        if (digitsSize_ == 0) return;
        SetText(Digits());  // clears the digits; their room is untouched
    }
    // The address and the held digits as one text, the address put in the room before the
    // digits; empty when it does not fit there. The digits stay as they are.
    std::string_view DigitsAfter(std::string_view address);

    std::string AsText() const;
    double AsNumber() const;
    // -9999, as a number or as a number text (held digits too).
    bool IsNoValue() const {
        if (digitsSize_ > 0) return digits_[digitsFrom_] == '-' && IsNoValueText(Digits());
        // Most texts are numbers without a sign or blank before them: their first character tells.
        if (!isText) return number == kNoValue;
        return !text.empty() && (text[0] == '-' || text[0] == ' ') && TextIsNoValue();
    }
    bool TextIsNoValue() const;
    // Zero, as a number or as a number text ("0.000").
    bool IsZero() const;

private:
    char digits_[48] = {};
    std::uint8_t digitsFrom_ = 0, digitsSize_ = 0;
};

// The value rounded with the post's RoundDecimals and written with exactly `decimals` decimals
// (0 to 6), as the "D" keyword of a "[FORMAT=" writes it.
void SetFixedDecimals(PostValue& value, double number, int decimals);
// The same text for the common case, written without a PostValue in the kFixedDigitsSize
// characters before `end`: where it starts, or nullptr when the value takes the general way
// (SetFixedDecimals writes it then).
inline constexpr std::size_t kFixedDigitsSize = 16;
const char* FixedDecimalsDigits(double number, int decimals, char* end);


// Shortest text of a register value (a Single: at most 7 significant digits).
std::string SingleText(float value);

// True when the whole text (blanks around it allowed) is one number; its value in `value`.
bool IsNumberText(const std::string& text, double& value);

// The post's arithmetic: the suite's evaluator without functions or powers (left to right,
// innermost parentheses first; unbalanced parentheses or a division by zero give nothing).
std::optional<double> EvaluatePostExpression(const std::string& text);

// A register's value as the language reads it back: from its shortest text.
double RegisterNumber(float value);

// The banks an expression of the language reads: the V registers are texts in arithmetic and
// numbers in conditions.
enum class ReadBank : char { None, P, M, VText, VNumber };

// Literal text, or a register whose value's text stands in its place.
struct ExpressionPiece {
    ReadBank bank = ReadBank::None;
    int index = 0;
    std::string literal;
};

// A "CALC=" expression read once: its register names checked and turned into pieces; the text
// the pieces make, values in place, is what the suite's evaluator works. A chain of P and M
// registers and plain numbers joined by the four operators (most expressions) is also held as
// terms, worked left to right without the text: the same value, since a value's text reads
// back as RegisterNumber and no text of a chain reaches the evaluator's limits.
struct CalcForm {
    struct Term {
        char op = 0;  // '+', '-', '*' or '/' before it; 0 for the first
        ReadBank bank = ReadBank::None;  // P or M; None: the constant
        int index = 0;
        double constant = 0;
    };
    std::string stop;  // not empty: a name that is no register; working it stops the run so
    std::vector<ExpressionPiece> pieces;
    bool chain = false;
    std::vector<Term> terms;
};
// `where` names the definition line in a stop.
CalcForm CompileCalc(const std::string& expression, const std::string& where);
// The value, or nothing (a division by zero, unbalanced parentheses, no number).
std::optional<double> EvaluateCalc(const CalcForm& calc, const RegisterBanks& banks);
// The text the pieces make with the registers' values in place.
std::string CalcText(const CalcForm& calc, const RegisterBanks& banks);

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
    // Decimals and nothing else but "ANG": a number's text is its fixed decimals alone.
    bool onlyDecimals = false;
};
FormatKeywords ReadFormatKeywords(const std::string& keywords);

// Formats the value by the keywords ("D3", "P4", "NTZ", "ABS", "MAX(3)", ...). A width "P"
// beyond kLargestFormatWidth stops the run, naming the definition line `where`.
inline constexpr int kLargestFormatWidth = 32;
FormatFlags WordFunction(const FormatKeywords& keywords, PostValue& value, const std::string& where);

// A "[SET=" text read once: its assignments in their order, each from a number or a register
// into a register. An assignment that names no register, or a register out of range, is kept
// as a stop in its place: the assignments before it are carried out first.
struct AssignmentForm {
    struct Step {
        std::string stop;  // not empty: carrying this one out stops the run so
        char dest = 0;     // 'P', 'M' (its memory) or 'V' (its text)
        int destIndex = 0;
        char source = 0;   // 'P', 'M' or 'V' (its text read as a number); 0: the number
        int sourceIndex = 0;
        double number = 0;
        float memoryNumber = 0;  // the number as an M register's memory takes it
    };
    std::vector<Step> steps;
};
// `where` names the definition line in a stop.
AssignmentForm CompileAssignment(const std::string& assignments, const std::string& where);
void EvaluateAssignment(const AssignmentForm& form, RegisterBanks& banks);

// The condition of a "=TRUE IF" line read once: the comparison found in it, and each side's
// pieces. A side is read as the number its text begins with, values in place: one register
// is its value read back, a side without registers a constant.
struct ConditionForm {
    enum class Op { None, NotEqual, AtMost, AtLeast, Less, Greater, Equal };
    struct Side {
        enum class Kind { Constant, Register, Joined } kind = Kind::Constant;
        double constant = 0;
        ReadBank bank = ReadBank::None;
        int index = 0;
        std::vector<ExpressionPiece> pieces;  // Joined
    };
    std::string stop;  // not empty: the line has no "[" or names no register; asking stops so
    Op op = Op::None;  // None: never true
    Side left, right;
};
ConditionForm CompileCondition(const std::string& line);
bool ConditionHolds(const ConditionForm& condition, const RegisterBanks& banks);

// The M registers of a "[NOTWHEN=" list read once, or the stop of the first that is out of range.
struct NotWhenForm {
    std::vector<int> indices;
    std::string stop;
};
// `where` names the definition line in a stop.
NotWhenForm CompileNotWhen(const std::string& list, const std::string& where);
// True when the M register differs from its memory once the difference is rounded to 3 decimals.
inline bool MDiffersFromMemory(float m, float memory) {
    if (m == memory) return false;  // equal values differ by nothing, rounded or not
    // Values a thousandth or more apart differ once rounded to thousandths too.
    const double apart = static_cast<double>(m) - static_cast<double>(memory);
    if (std::isfinite(apart) && std::fabs(apart) >= 0.001 && std::fabs(apart) < 1e6) return true;
    return RoundDecimals(apart, 3) != 0.0;
}
// True when any register of the list differs from its memory.
bool AnyMChanged(const NotWhenForm& list, const RegisterBanks& banks);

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

inline bool PostValue::SetDigits(double value, int decimals) {
    char* const end = digits_ + sizeof digits_;
    const char* const digits = FixedDecimalsDigits(value, decimals, end);
    if (!digits) return false;
    digitsFrom_ = static_cast<std::uint8_t>(digits - digits_);
    digitsSize_ = static_cast<std::uint8_t>(end - digits);
    return true;
}

inline std::string_view PostValue::DigitsAfter(std::string_view address) {
    if (address.size() > digitsFrom_) return {};
    char* const start = digits_ + digitsFrom_ - address.size();
    // Mostly one letter: put in place without a call.
    if (address.size() == 1) start[0] = address[0];
    else std::memcpy(start, address.data(), address.size());
    return {start, address.size() + digitsSize_};
}

}  // namespace tarnivex
