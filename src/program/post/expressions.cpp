/*
 * Turns the register texts of a post definition into values by two routes: a text route that
 * writes register values into the text and reads the result, and compiled forms that are built
 * once and run against the banks. Conditions and assignments that do not fit a compiled form go
 * back to the text route, which also raises the aborts. Both routes share RegisterBanks, where V
 * has a text bank and a number bank, and M a current bank and a memory bank. Compiled forms index
 * the banks unchecked, so register numbers must be settled when compiling. Word formatting works
 * on a PostValue, a number or a text, changed in place in a fixed order.
 */
#include "program/post/expressions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/suite.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "program/post/post_abort.h"
#include "program/post/post_numbers.h"
#include "tooling/expression.h"

namespace tarnivex {

namespace {

// Capitals only. The expression and condition readers raise their text to capitals first, but
// WalkAssignments does not, so a small "p" there is an ordinary character.
bool IsBankLetter(char c) { return c == 'V' || c == 'P' || c == 'M'; }

std::string DoubleText(double v) {
    // The size test guards the cast, since converting a double beyond the range of long long is
    // undefined. Infinity equals its own trunc and is turned away by the same test.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return FormatDecimal(v, -1);
}

// A Single must be written at its own precision: 0.1f widened to double is 0.10000000149..., and
// DoubleText would show those extra digits.
std::string NumberText(double v, bool single) { return single ? SingleText(static_cast<float>(v)) : DoubleText(v); }

}  // namespace

void SetFixedDecimals(PostValue& value, double number, int decimals) {
    char buffer[kFixedDigitsSize];
    // The digits stand at the end of the buffer, so the text runs from the returned pointer to the
    // buffer's end. A null pointer means no digits were made, and the general formatter takes over
    // with the decimals held to 0..6.
    const char* const p = FixedDecimalsDigits(number, decimals, buffer + kFixedDigitsSize);
    if (!p) {
        value.SetText(FormatDecimal(number, decimals > 6 ? 6 : (decimals < 0 ? 0 : decimals), ProgramVariant::Brevlon));
        return;
    }
    value.SetText(std::string_view(p, static_cast<std::size_t>(buffer + kFixedDigitsSize - p)));
}

std::string SingleText(float value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e7f) {
        return std::to_string(static_cast<long>(value));
    }
    return FormatDecimal(value, -1);
}

// True only when the whole text, apart from blanks around it, is one number. `value` is written on
// success alone, so a caller's starting value survives a failure.
bool IsNumberText(const std::string& text, double& value) {
    std::size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    std::size_t k = i;
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    bool digits = false;
    while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, digits = true;
    if (k < n && text[k] == '.') {
        ++k;
        while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, digits = true;
    }
    // Digits on either side of the point are enough: "5." and ".5" pass, while ".", "-" and an
    // empty text stop here.
    if (!digits) return false;
    if (k < n && (text[k] == 'E' || text[k] == 'e' || text[k] == 'D' || text[k] == 'd')) {
        ++k;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        bool exp = false;
        while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, exp = true;
        // An exponent letter must be followed by digits, so "1E" and "1E+" are not numbers.
        if (!exp) return false;
    }
    if (k != n) return false;
    value = LeadingNumber(text.substr(i, n - i));
    return true;
}

std::string PostValue::AsText() const { return isText ? text : NumberText(number, single); }

// Looser than IsZero: a text is read from its front and need not be a number as a whole.
double PostValue::AsNumber() const { return isText ? LeadingNumber(text) : number; }

bool PostValue::TextIsNoValue() const { return IsNoValueText(text); }

bool IsNoValueText(std::string_view text) {
    // Most texts are numbers without a sign: their first character tells.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] == ' ') ++digits;
    if (digits == text.size() || text[digits] != '-') return false;
    if (text == "-9999") return true;  // what a word without a value leaves, most often
    // The prefix is a cheap filter and the full parse decides: "-9999.0" goes on to be compared as
    // a number, while "-9999X" passes the prefix but is no number, so the answer is false.
    if (text.compare(digits, 5, "-9999") != 0) return false;
    double v = 0;
    return IsNumberText(std::string(text), v) && v == kNoValue;
}

bool PostValue::IsZero() const {
    if (!isText) return number == 0.0;
    // A text that is no number, the empty text included, is not zero, although WordFunction later
    // turns an empty text into 0.
    double v = 1;
    return IsNumberText(text, v) && v == 0.0;
}

std::optional<double> EvaluatePostExpression(const std::string& text) {
    return EvaluateExpression(text, ExpressionGrammar::WithoutFunctionsOrPower);
}

// Computes nothing: it returns the expression with each register name replaced by its value. With
// P(5) = 10 and the text "4" in V(3), "P5*(V3-2)" becomes "10*(4-2)".
std::string EvaluateArithmetic(const std::string& expression, RegisterBanks& banks, const std::string& where) {
    std::string out;
    out.reserve(expression.size() + 16);
    char bank = 0;
    std::string index;
    // Ends a pending register name and appends its value. With no name pending it does nothing, so
    // it can be called at each operator and bracket. A V text goes in exactly as it stands,
    // whatever it holds.
    auto finish = [&] {
        if (!bank) return;
        if (bank == 'V') {
            out += banks.VTextAt(RegisterIndex(index, 'V', RegisterBanks::kLastVText, where), where);
        } else if (bank == 'P') {
            out += SingleText(banks.PAt(RegisterIndex(index, 'P', RegisterBanks::kLastP, where), where));
        } else {
            out += SingleText(banks.MAt(RegisterIndex(index, 'M', RegisterBanks::kLastM, where), where));
        }
        bank = 0;
        index.clear();
    };
    for (char c : expression) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (IsBankLetter(c)) {
            bank = c;
            index.clear();
        } else if (c == '/' || c == '*' || c == '-' || c == '+' || c == '(' || c == ')') {
            finish();
            out += c;
        } else if (bank) {
            index += c;
        } else if (c != ' ') {
            out += c;
        }
    }
    // A name at the end of the text has no operator after it to finish it.
    finish();
    return out;
}

double RegisterNumber(float value) {
    // A whole number below ten million is written with all its digits; any other value is
    // read back from its shortest text, which may differ from the Single (0.1f, 1E-06).
    if (value == std::trunc(value) && std::fabs(value) < 1e7f) return value == 0.0f ? 0.0 : static_cast<double>(value);
    return LeadingNumber(SingleText(value));
}

namespace {

bool IsOperator(char c) { return c == '/' || c == '*' || c == '-' || c == '+'; }

// A number as the evaluator reads it from a run of literal characters: digits with at most
// one point, nothing else.
bool PlainNumber(const std::string& text) {
    bool digits = false, point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

// Gives the number that the text route would read for this register. The index is not checked
// here, so it must have passed TryRegisterIndex with the bank's last index. V means the number
// bank, not the texts.
double RegisterValue(char bank, int index, const RegisterBanks& banks) {
    const auto i = static_cast<std::size_t>(index);
    switch (bank) {
        case 'P': return RegisterNumber(banks.P[i]);
        case 'M': return RegisterNumber(banks.M[i]);
        case 'V': return RegisterNumber(banks.VNumber[i]);
        default: return 0.0;
    }
}

// V has two banks with separate last indexes. Conditions ask for the number bank; CompileCalc
// passes false, but refuses V before its limit is looked up.
int LastIndex(char bank, bool vNumber) {
    if (bank == 'P') return RegisterBanks::kLastP;
    if (bank == 'M') return RegisterBanks::kLastM;
    return vNumber ? RegisterBanks::kLastVNumber : RegisterBanks::kLastVText;
}

// One item of a definition's expression as its text evaluation sees it: a register name, an
// operator or bracket, or a literal character (blanks outside names dropped).
struct Item {
    char kind = 0;  // 'R' register, 'O' operator or bracket, 'L' literal
    char c = 0;     // the bank, the operator or the character
    std::string index;
};

// Items of `text` split by the rules of the text evaluation: a bank letter starts a name (a
// name not yet finished is dropped), the characters in `stops` end it.
std::vector<Item> SplitItems(const std::string& text, const char* stops) {
    // The two callers differ in `stops`. In a calculation "P1-2" splits into a register, an
    // operator and a literal; in a condition the minus does not end the name, and the index
    // becomes "1-2".
    std::vector<Item> items;
    Item name;
    bool inName = false;
    auto finish = [&] {
        if (inName) items.push_back(name);
        inName = false;
    };
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (IsBankLetter(c)) {
            name = Item{'R', c, {}};
            inName = true;
        } else if (std::string_view(stops).find(c) != std::string_view::npos) {
            finish();
            items.push_back(Item{'O', c, {}});
        } else if (inName) {
            name.index += c;
        } else if (c != ' ') {
            items.push_back(Item{'L', c, {}});
        }
    }
    finish();
    return items;
}

}  // namespace

// Builds a flat chain of operands, each with the operator before it. An empty result means the
// expression is not of this form, for example because it has brackets or a V register; `compiled`
// is set only after the last item has been read.
CompiledCalc CompileCalc(const std::string& expression) {
    CompiledCalc calc;
    const std::vector<Item> items = SplitItems(expression, "/*-+()");
    std::size_t k = 0;
    char op = 0;
    while (true) {
        // An operand: a register, or a number with at most one minus before it.
        CompiledCalc::Term term;
        term.op = op;
        // Catches an empty expression and one that ends in an operator, such as "P1+".
        if (k >= items.size()) return {};
        if (items[k].kind == 'R') {
            const Item& r = items[k++];
            // EvaluateArithmetic copies a V text in as it stands, so V may bring more than a
            // single number and has no place as one operand. The V test must come first, because
            // the limit passed beside it is that of the V texts.
            if (r.c == 'V' || !TryRegisterIndex(r.index, LastIndex(r.c, false), term.index)) return {};
            term.bank = r.c;
        } else {
            std::string number;
            // Allows "2*-3", where the constant becomes -3. A minus before a register, as in
            // "-P1", leaves no digits to read and the expression stays uncompiled.
            if (items[k].kind == 'O' && items[k].c == '-') {
                number += '-';
                ++k;
            }
            std::string digits;
            while (k < items.size() && items[k].kind == 'L') digits += items[k++].c;
            if (!PlainNumber(digits)) return {};
            term.constant = LeadingNumber(number + digits);
        }
        calc.terms.push_back(term);
        if (k == items.size()) break;
        // Two operands in a row, such as "2P1", or a bracket after an operand end the attempt
        // here.
        if (items[k].kind != 'O' || !IsOperator(items[k].c)) return {};
        op = items[k++].c;
    }
    calc.compiled = true;
    return calc;
}

// Works strictly from left to right, with no precedence: "2+3*4" has the terms 2, +3 and *4 and
// gives 5, then 20. The first term has no operator and simply becomes the value. A calculation
// without terms gives 0, so `compiled` has to be looked at before calling.
std::optional<double> EvaluateCalc(const CompiledCalc& calc, const RegisterBanks& banks) {
    double value = 0;
    for (const CompiledCalc::Term& t : calc.terms) {
        const double b = t.bank ? RegisterValue(t.bank, t.index, banks) : t.constant;
        double r = b;
        switch (t.op) {
            case '+': r = value + b; break;
            case '-': r = value - b; break;
            case '*': r = value * b; break;
            case '/':
                if (b == 0.0) return std::nullopt;
                r = value / b;
                break;
            default: break;
        }
        // Tested after each term, because a later step could hide an overflow: infinity as a
        // divisor would give a plain 0.
        if (!std::isfinite(r)) return std::nullopt;
        value = r;
    }
    return value;
}

// Does once what the text form of EvaluateCondition does on each call, and must follow its rules
// step by step. "[P3>=10]" gives the shape "\x01>=10", then a register on the left, the constant
// 10 on the right and the operator AtLeast.
CompiledCondition CompileCondition(const std::string& line) {
    const std::string u = ToUpper(line);
    const auto open = u.find('[');
    // Left uncompiled on purpose: the text route then aborts with the line in its message, at the
    // time the condition is evaluated.
    if (open == std::string::npos) return {};
    const auto close = u.find(']', open + 1);
    std::string condition = u.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    const auto valAt = condition.find("VAL");
    const bool val = valAt != std::string::npos;
    // Cuts VAL and all that follows it before the split; otherwise its V would be read as the
    // start of a register name.
    if (val) condition.erase(valAt);

    // The text the evaluation builds, with each register's value standing as '\x01'.
    std::vector<Item> items = SplitItems(condition, "<>=");
    // These point into `items`, which must not grow or be reordered from here on.
    std::vector<const Item*> registers;
    std::string shape;
    for (const Item& item : items) {
        if (item.kind == 'R') {
            int index = 0;
            if (!TryRegisterIndex(item.index, LastIndex(item.c, true), index)) return {};
            registers.push_back(&item);
            shape += '\x01';
        } else {
            shape += item.c;
        }
    }
    // VAL stands for the value of the last register read, put at the end of the condition. Without
    // a register there is no value to repeat, and the text route likewise adds nothing.
    if (val && !registers.empty()) {
        registers.push_back(registers.back());
        shape += '\x01';
    }

    CompiledCondition compiled;
    compiled.compiled = true;
    // The two-character operators must come first. If "<" were tried before "<=", the condition
    // "P1<=5" would be split at "<", leaving "=5" as its right side.
    static const std::pair<const char*, CompiledCondition::Op> kOperators[] = {
        {"<>", CompiledCondition::Op::NotEqual}, {"<=", CompiledCondition::Op::AtMost},
        {">=", CompiledCondition::Op::AtLeast},  {"<", CompiledCondition::Op::Less},
        {">", CompiledCondition::Op::Greater},   {"=", CompiledCondition::Op::Equal}};
    for (const auto& [text, op] : kOperators) {
        const auto at = shape.find(text);
        if (at == std::string::npos) continue;
        const std::size_t length = std::string_view(text).size();
        auto side = [&](std::size_t from, std::size_t to, CompiledCondition::Side& out) {
            const std::string part = shape.substr(from, to - from);
            const auto names = std::count(part.begin(), part.end(), '\x01');
            if (names == 0) {
                out.constant = LeadingNumber(part);
                return true;
            }
            // A register value next to other characters would merge with them in the text: "2P1"
            // with P(1) = 5 reads as 25. No single operand can stand for that, so such a side
            // stays with the text route.
            if (part != "\x01") return false;
            // The markers stand in the same order as `registers`, so the number of markers before
            // this side is the index of its register.
            const auto before = std::count(shape.begin(), shape.begin() + static_cast<long>(from), '\x01');
            const Item& r = *registers[static_cast<std::size_t>(before)];
            out.bank = r.c;
            // The result can be ignored, as this index passed the same check when the shape was
            // built.
            TryRegisterIndex(r.index, LastIndex(r.c, true), out.index);
            return true;
        };
        if (!side(0, at, compiled.left) || !side(at + length, shape.size(), compiled.right)) return {};
        compiled.op = op;
        return compiled;
    }
    return compiled;  // no operator: never true
}

bool EvaluateCondition(const CompiledCondition& c, const std::string& line, RegisterBanks& banks) {
    if (!c.compiled) return EvaluateCondition(line, banks);
    if (c.op == CompiledCondition::Op::None) return false;
    const double left = c.left.bank ? RegisterValue(c.left.bank, c.left.index, banks) : c.left.constant;
    const double right = c.right.bank ? RegisterValue(c.right.bank, c.right.index, banks) : c.right.constant;
    switch (c.op) {
        case CompiledCondition::Op::NotEqual: return left != right;
        case CompiledCondition::Op::AtMost: return left <= right;
        case CompiledCondition::Op::AtLeast: return left >= right;
        case CompiledCondition::Op::Less: return left < right;
        case CompiledCondition::Op::Greater: return left > right;
        default: return left == right;
    }
}

// Removes each flag word it finds, so that a D or P still left introduces the decimals or the
// width. "ABSD3P5" loses ABS and leaves "D3P5": three decimals, width 5.
FormatKeywords ReadFormatKeywords(const std::string& keywords) {
    std::string kw = ToUpper(keywords);
    FormatKeywords k;
    k.onlyUcs = kw == "UCS";
    auto take = [&kw](const char* name) {
        const auto p = kw.find(name);
        if (p == std::string::npos) return false;
        // Erases exactly three characters, so each name passed to `take` must have three letters.
        kw.erase(p, 3);
        return true;
    };
    k.flags.ntz = take("NTZ");
    k.abs = take("ABS");
    k.neg = take("NEG");
    k.inv = take("INV");
    k.ang = take("ANG");
    k.ucs = take("UCS");
    // NOP, DOD and RND contain a P or a D, so they must be gone before those letters are searched
    // for below.
    k.flags.nop = take("NOP");
    k.dod = take("DOD");
    k.integer = take("INT");
    k.rnd = take("RND");
    k.asc = take("ASC");
    // Searched for after the last erase, so the position stays valid. MAX itself can stay in the
    // text because it holds neither D nor P.
    const auto maxAt = kw.find("MAX");
    if (k.asc) {
        const auto a = kw.find('('), b = kw.find(')');
        const std::string n = a == std::string::npos ? "" : kw.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        // Keeps the low byte of the code: 65 gives 'A', and so does 321, which is 256 + 65.
        k.ascChar = static_cast<char>(static_cast<unsigned char>(IntegerPart(LeadingNumber(n)) & 0xFF));
    }
    // D and P may come in either order, and each number ends where the other letter begins: "P4D2"
    // reads width 4 and two decimals.
    const auto dAt = kw.find('D'), pAt = kw.find('P');
    if (dAt != std::string::npos) {
        const std::size_t end = (pAt != std::string::npos && pAt > dAt) ? pAt : kw.size();
        k.hasDecimals = true;
        k.decimals = IntegerPart(LeadingNumber(kw.substr(dAt + 1, end - dAt - 1)));
    }
    if (pAt != std::string::npos) {
        const std::size_t end = (dAt != std::string::npos && dAt > pAt) ? dAt : kw.size();
        k.hasWidth = true;
        k.width = IntegerPart(LeadingNumber(kw.substr(pAt + 1, end - pAt - 1)));
    }
    if (maxAt != std::string::npos) {
        const auto a = kw.find('(', maxAt), b = kw.find(')', maxAt);
        // MAX without an opening bracket sets no limit; without a closing one, the number is read
        // from the rest of the text.
        if (a != std::string::npos) {
            k.hasMax = true;
            k.max = IntegerPart(LeadingNumber(kw.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1)));
        }
    }
    return k;
}

FormatFlags WordFunction(const std::string& keywords, PostValue& value, const std::string& where) {
    return WordFunction(ReadFormatKeywords(keywords), value, where);
}

// Changes `value` in place, and each step works on the result of the one before, so their order
// matters. The returned flags are not applied here; they are handed on to the caller.
FormatFlags WordFunction(const FormatKeywords& k, PostValue& value, const std::string& where) {
    if (k.ucs) value.SetText(ToUpper(value.AsText()));
    // Leaves before the empty-text rule below, so with UCS alone an empty text stays empty instead
    // of becoming 0.
    if (k.onlyUcs) return k.flags;
    if (k.asc) {
        value.SetText({});
        // Assigned by count, so that character code 0 also gives a text of one character.
        value.text.assign(1, k.ascChar);
    }
    if (value.isText && value.text.empty()) value.SetNumber(0);
    if (k.abs || k.neg || k.inv || k.ang || k.integer || k.rnd) {
        double v = value.AsNumber();
        // Read before SetNumber and passed back to it, so a Single is still written at Single
        // precision after the arithmetic.
        const bool single = !value.isText && value.single;
        if (k.abs) v = std::fabs(v);
        // NEG turns only positive values, so -5 stays -5, while INV below turns either sign. With
        // both set, 5 becomes -5 and then 5 again.
        if (k.neg && v > 0) v = -v;
        if (k.inv) v = -v;
        if (k.ang) v = single ? static_cast<double>(NormaliseAngle(static_cast<float>(v))) : NormaliseAngle(v);
        // INT goes down to a whole number and RND goes up: -2.5 gives -3 with INT, and 2.1 gives 3
        // with RND. After INT, RND has nothing left to change.
        if (k.integer) v = std::floor(v);
        if (k.rnd) v = std::ceil(v);
        value.SetNumber(v, single);
    }
    if (k.hasDecimals) SetFixedDecimals(value, value.AsNumber(), k.decimals);
    if (k.hasWidth) {
        // No control takes a word that long; a typing slip here would fill the memory.
        if (k.width > kLargestFormatWidth)
            AbortPost(where + " : FORMAT width P" + std::to_string(k.width) + " is beyond " +
                      std::to_string(kLargestFormatWidth));
        const std::string t = value.AsText();
        // The width counts the digits before the point only. "12.5" with width 4 is split into 12
        // and ".5" and becomes "0012.5".
        const auto point = t.find('.');
        const std::string rest = point == std::string::npos ? "" : t.substr(point);
        value.SetText(ZeroPadLong(IntegerPart(LeadingNumber(t)), k.width) + rest);
    }
    if (value.isText && !value.text.empty() && value.text[0] == ' ') {
        const auto first = value.text.find_first_not_of(' ');
        value.text.erase(0, first == std::string::npos ? value.text.size() : first);
    }
    if (k.hasMax) {
        std::string t = value.AsText();
        // Cuts from the right, so "12345" with MAX 3 becomes "123". A negative limit leaves the
        // text whole.
        if (k.max >= 0 && static_cast<std::size_t>(k.max) < t.size()) t.resize(static_cast<std::size_t>(k.max));
        value.SetText(t);
    }
    // Comes last and goes through a number again, so zeros padded on by the width step do not
    // survive it.
    if (k.dod) value.SetText(FormatDecimal(value.AsNumber(), -1));
    return k.flags;
}

namespace {

// One assignment of a "[SET=" text as it reads: the register written, and the register or the
// number text it takes.
struct AssignmentText {
    char destBank = 0;  // 0: none was named
    // The pointers refer to the local strings of WalkAssignments, which are cleared after the
    // call. `carry` must copy whatever it wants to keep.
    const std::string* destIndex = nullptr;
    bool sourceIsRegister = false;
    char sourceBank = 0;
    const std::string* sourceIndex = nullptr;
    const std::string* literal = nullptr;
};

// Walks the text, handing each assignment to `carry` as soon as it is read whole.
template <typename Carry>
void WalkAssignments(const std::string& text, Carry&& carry) {
    // No separator is needed between assignments, since the next bank letter ends the one before.
    // "P1=P2M3=4" hands over P1 from P2 when the M is met, and M3 from the literal "4" at the end
    // of the text.
    char curBank = 0;
    std::string curIndex;
    char destBank = 0;
    std::string destIndex;
    bool readingSource = false, sourceIsRegister = false, haveSource = false;
    char sourceBank = 0;
    std::string sourceIndex, literal;

    auto carryOut = [&] {
        if (!readingSource || !haveSource) return;
        carry(AssignmentText{destBank, &destIndex, sourceIsRegister, sourceBank, &sourceIndex, &literal});
        readingSource = sourceIsRegister = haveSource = false;
        sourceBank = destBank = 0;
        sourceIndex.clear();
        literal.clear();
        destIndex.clear();
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsBankLetter(c)) {
            // The first bank letter after "=" names the source; without this test it would be
            // taken as the start of the next assignment.
            if (readingSource && sourceIsRegister && !sourceBank) {
                sourceBank = c;
                haveSource = true;
                continue;
            }
            carryOut();
            curBank = c;
            curIndex.clear();
            continue;
        }
        if (c == '=' && !readingSource) {
            destBank = curBank;
            destIndex = curIndex;
            curBank = 0;
            curIndex.clear();
            readingSource = true;
            // A register source has to follow the "=" directly. Any other character there, a blank
            // included, makes the source a number text.
            sourceIsRegister = i + 1 < text.size() && IsBankLetter(text[i + 1]);
            haveSource = !sourceIsRegister;
            continue;
        }
        if (readingSource) {
            (sourceIsRegister ? sourceIndex : literal) += c;
        } else if (curBank) {
            curIndex += c;
        }
    }
    carryOut();
}

}  // namespace

// Each assignment is carried out before the next is read, so "P1=5P2=P1" leaves 5 in both. If a
// later one aborts, the earlier ones have already been written.
void EvaluateAssignment(const std::string& text, RegisterBanks& banks, const std::string& where) {
    WalkAssignments(text, [&](const AssignmentText& a) {
        if (!a.destBank) AbortPost(where + " : assignment without a register");
        double v = 0;
        bool single = false;
        if (!a.sourceIsRegister) {
            v = LeadingNumber(*a.literal);
        } else if (a.sourceBank == 'V') {
            v = LeadingNumber(banks.VTextAt(RegisterIndex(*a.sourceIndex, 'V', RegisterBanks::kLastVText, where), where));
        } else if (a.sourceBank == 'P') {
            v = banks.PAt(RegisterIndex(*a.sourceIndex, 'P', RegisterBanks::kLastP, where), where);
            single = true;
        } else {
            v = banks.MAt(RegisterIndex(*a.sourceIndex, 'M', RegisterBanks::kLastM, where), where);
            single = true;
        }
        if (a.destBank == 'V') {
            banks.VTextAt(RegisterIndex(*a.destIndex, 'V', RegisterBanks::kLastVText, where), where) = NumberText(v, single);
        } else if (a.destBank == 'P') {
            banks.PAt(RegisterIndex(*a.destIndex, 'P', RegisterBanks::kLastP, where), where) = static_cast<float>(v);
        } else {
            // M is read from the current bank but written to the memory bank, rounded to four
            // decimals. After "M1=5P1=M1", P(1) therefore holds the current M(1) and not the 5.
            banks.MMemoryAt(RegisterIndex(*a.destIndex, 'M', RegisterBanks::kLastM, where), where) =
                static_cast<float>(RoundDecimals(v, 4));
        }
    });
}

CompiledAssignment CompileAssignment(const std::string& text) {
    CompiledAssignment form;
    bool ok = true;
    WalkAssignments(text, [&](const AssignmentText& a) {
        // The walk cannot be stopped from here, so the assignments after a refused one are passed
        // over.
        if (!ok) return;
        CompiledAssignment::Step step;
        step.dest = a.destBank;
        const int destLast = a.destBank == 'P' ? RegisterBanks::kLastP : RegisterBanks::kLastM;
        // Also refuses a missing destination, whose bank is 0, so that the text route raises the
        // abort for it.
        if ((a.destBank != 'P' && a.destBank != 'M') || !TryRegisterIndex(*a.destIndex, destLast, step.destIndex)) {
            ok = false;
            return;
        }
        if (a.sourceIsRegister) {
            step.source = a.sourceBank;
            const int sourceLast = a.sourceBank == 'P' ? RegisterBanks::kLastP : RegisterBanks::kLastM;
            if ((a.sourceBank != 'P' && a.sourceBank != 'M') ||
                !TryRegisterIndex(*a.sourceIndex, sourceLast, step.sourceIndex)) {
                ok = false;
                return;
            }
        } else {
            step.number = LeadingNumber(*a.literal);
            // Rounded once here, so a fixed number for M needs no rounding each time the
            // assignment runs.
            step.memoryNumber = static_cast<float>(RoundDecimals(step.number, 4));
        }
        form.steps.push_back(step);
    });
    form.compiled = ok;
    // One refused assignment sends the whole text to the text route; keeping some of the steps
    // would split the work between the two.
    if (!ok) form.steps.clear();
    return form;
}

void EvaluateAssignment(const CompiledAssignment& form, const std::string& text, RegisterBanks& banks,
                        const std::string& where) {
    if (!form.compiled) {
        EvaluateAssignment(text, banks, where);
        return;
    }
    for (const CompiledAssignment::Step& s : form.steps) {
        double v = s.number;
        if (s.source == 'P') v = banks.P[static_cast<std::size_t>(s.sourceIndex)];
        else if (s.source == 'M') v = banks.M[static_cast<std::size_t>(s.sourceIndex)];
        // Matches the text route: P takes the value as a Single, while M goes to memory at four
        // decimals, with the rounding done beforehand when the source is a number.
        if (s.dest == 'P') banks.P[static_cast<std::size_t>(s.destIndex)] = static_cast<float>(v);
        else if (!s.source) banks.MMemory[static_cast<std::size_t>(s.destIndex)] = s.memoryNumber;
        else banks.MMemory[static_cast<std::size_t>(s.destIndex)] = static_cast<float>(RoundDecimals(v, 4));
    }
}

// Writes the register values into the condition and compares the two sides as numbers. With P(3) =
// 12.5, "[P3>=10]" becomes "12.5>=10" and is true. A missing "]" takes the rest of the line.
bool EvaluateCondition(const std::string& line, RegisterBanks& banks) {
    const std::string u = ToUpper(line);
    const auto open = u.find('[');
    if (open == std::string::npos) AbortPost(line + " case not found in definition");
    const auto close = u.find(']', open + 1);
    std::string condition = u.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    const auto valAt = condition.find("VAL");
    const bool val = valAt != std::string::npos;
    if (val) condition.erase(valAt);

    std::string s, lastValue;
    char bank = 0;
    std::string index;
    auto finish = [&] {
        if (!bank) return;
        float v = 0;
        // V means the number bank here, whereas EvaluateArithmetic and the assignments use the V
        // texts.
        if (bank == 'V') v = banks.VNumberAt(RegisterIndex(index, 'V', RegisterBanks::kLastVNumber, line), line);
        else if (bank == 'P') v = banks.PAt(RegisterIndex(index, 'P', RegisterBanks::kLastP, line), line);
        else v = banks.MAt(RegisterIndex(index, 'M', RegisterBanks::kLastM, line), line);
        // Going through the shortest text lets a Single match the number as written: 0.1f becomes
        // "0.1" and equals 0.1, which its direct widening to double would not.
        lastValue = SingleText(v);
        s += lastValue;
        bank = 0;
        index.clear();
    };
    for (char c : condition) {
        if (IsBankLetter(c)) {
            bank = c;
            index.clear();
        } else if (c == '<' || c == '>' || c == '=') {
            finish();
            s += c;
        } else if (bank) {
            index += c;
        } else if (c != ' ') {
            s += c;
        }
    }
    finish();
    if (val) s += lastValue;

    // Same order as in CompileCondition, and the two must stay alike or the routes would split a
    // condition differently.
    static const char* const kOperators[] = {"<>", "<=", ">=", "<", ">", "="};
    for (const char* op : kOperators) {
        const auto at = s.find(op);
        if (at == std::string::npos) continue;
        const std::string_view opText(op);
        const double left = LeadingNumber(s.substr(0, at));
        const double right = LeadingNumber(s.substr(at + opText.size()));
        if (opText == "<>") return left != right;
        if (opText == "<=") return left <= right;
        if (opText == ">=") return left >= right;
        if (opText == "<") return left < right;
        if (opText == ">") return left > right;
        return left == right;
    }
    return false;
}

bool PRegisterEquals(const std::string& text, RegisterBanks& banks, const std::string& where) {
    const auto eq = text.find('=');
    const int n = RegisterIndex(text.substr(0, eq), 'P', RegisterBanks::kLastP, where);
    // Without "=" the register is compared with 0. The number is narrowed to Single for the
    // comparison, so 0.1 matches a register holding 0.1f.
    const double x = eq == std::string::npos ? 0.0 : LeadingNumber(text.substr(eq + 1));
    return banks.PAt(n, where) == static_cast<float>(x);
}

bool AnyMChanged(const std::string& list, RegisterBanks& banks, const std::string& where) {
    bool changed = false;
    std::string digits;
    auto check = [&] {
        // Nothing stands before the first M of the list, and that empty piece is passed over
        // rather than read as an index.
        if (digits.find_first_not_of(' ') == std::string::npos) {
            digits.clear();
            return;
        }
        const int i = RegisterIndex(digits, 'M', RegisterBanks::kLastM, where);
        const double diff = static_cast<double>(banks.MAt(i, where)) - static_cast<double>(banks.MMemoryAt(i, where));
        // Differences that round to zero at three decimals do not count: 10.0004 against 10 is
        // unchanged, 10.002 is a change. The memory bank is only read here, so asking again gives
        // the same answer.
        if (RoundDecimals(diff, 3) != 0.0) changed = true;
        digits.clear();
    };
    for (char c : list) {
        if (c == 'M' || c == 'm') check();
        else digits += c;
    }
    // The last number has no M after it to trigger its check.
    check();
    return changed;
}

}  // namespace tarnivex
