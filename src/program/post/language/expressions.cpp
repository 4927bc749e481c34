/*
 * Turns the short texts of a post definition (calculations, bracketed conditions, format keywords,
 * assignments, lists of M registers) into prepared forms and applies these to register banks or to
 * a single value. Register names are resolved to bank and index while compiling, so evaluating a
 * form only fetches current values, and one form can be evaluated again after registers change. A
 * name that is no register does not stop the run while compiling: its message waits in the form's
 * `stop`, and evaluating the form aborts with it. Format keywords likewise are read first and then
 * applied to a value.
 */
#include "program/post/language/expressions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "common/suite.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"
#include "tooling/expression.h"

namespace tarnivex {

namespace {

// Whole numbers go through an integer, so 12.0 gives "12" and negative zero gives "0". The bound
// of 1e15 keeps the cast within `long long`; infinities and NaN fail the test and go to
// FormatDecimal.
std::string DoubleText(double v) {
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    return FormatDecimal(v, -1);
}

// A Single is narrowed before it is written, so its text has the digits of a Single: 0.1f held in
// a double is about 0.10000000149 and would otherwise show those extra digits.
std::string NumberText(double v, bool single) { return single ? SingleText(static_cast<float>(v)) : DoubleText(v); }

}  // namespace

void SetFixedDecimals(PostValue& value, double number, int decimals) {
    char buffer[kFixedDigitsSize];
    const char* const p = FixedDecimalsDigits(number, decimals, buffer + kFixedDigitsSize);
    // The digits are placed against the end of the buffer and `p` marks where they start, which is
    // why the length below is the distance from `p` to the buffer's end. A null result means the
    // number has to go the slower way through FormatDecimal, with the decimals held to 0 to 6: 9
    // becomes 6, -2 becomes 0.
    if (!p) {
        value.SetText(FormatDecimal(number, decimals > 6 ? 6 : (decimals < 0 ? 0 : decimals), ProgramVariant::Brevlon));
        return;
    }
    value.SetText(std::string_view(p, static_cast<std::size_t>(buffer + kFixedDigitsSize - p)));
}

// Whole values below ten million are written as integers, 250.0f as "250"; from 1e7 on,
// FormatDecimal takes over. RegisterNumber tests with the same bound, and the two must stay in
// step.
std::string SingleText(float value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e7f) {
        return std::to_string(static_cast<long>(value));
    }
    return FormatDecimal(value, -1);
}

// True only when the whole text, apart from blanks at its ends, is one number: sign, digits with
// an optional point, optional exponent with E or D. `value` is written only on success.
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
    // One digit on either side of the point is enough: ".5" and "5." pass, while "", "-" and "."
    // end here.
    if (!digits) return false;
    if (k < n && (text[k] == 'E' || text[k] == 'e' || text[k] == 'D' || text[k] == 'd')) {
        ++k;
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        bool exp = false;
        while (k < n && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, exp = true;
        // An exponent letter needs digits after it, so "1E" and "1E+" are no numbers.
        if (!exp) return false;
    }
    // Anything left over, as in "12A" or "1 2", makes the text no number.
    if (k != n) return false;
    value = LeadingNumber(text.substr(i, n - i));
    return true;
}

// Digits held in the value come before `text` and `number`. AsNumber and IsZero choose in the same
// order, so the three agree on which content counts.
std::string PostValue::AsText() const {
    if (HasDigits()) return std::string(Digits());
    return isText ? text : NumberText(number, single);
}

double PostValue::AsNumber() const {
    if (HasDigits()) return LeadingNumber(std::string(Digits()));
    return isText ? LeadingNumber(text) : number;
}

bool PostValue::TextIsNoValue() const { return IsNoValueText(text); }

bool IsNoValueText(std::string_view text) {
    // Most texts are numbers without a sign: their first character tells.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] == ' ') ++digits;
    // Leaves at once for a text whose first non-blank character is no minus, before the costlier
    // reading below.
    if (digits == text.size() || text[digits] != '-') return false;
    if (text == "-9999") return true;  // what a word without a value leaves, most often
    // The same start is not enough: "-99995" passes this test too, so the whole text is read as a
    // number and compared with kNoValue. Another spelling such as "-9.999E3" is turned away here.
    if (text.compare(digits, 5, "-9999") != 0) return false;
    double v = 0;
    return IsNumberText(std::string(text), v) && v == kNoValue;
}

// Text has to be a complete number to be zero: "0.00" and " -0 " are, while an empty text or "ABC"
// is not.
bool PostValue::IsZero() const {
    double v = 1;
    if (HasDigits()) return IsNumberText(std::string(Digits()), v) && v == 0.0;
    if (!isText) return number == 0.0;
    return IsNumberText(text, v) && v == 0.0;
}

std::optional<double> EvaluatePostExpression(const std::string& text) {
    return EvaluateExpression(text, ExpressionGrammar::WithoutFunctionsOrPower);
}

// Gives the number that a register's text would give inside an expression, without building the
// text for whole values. Negative zero becomes plain 0.0, because SingleText writes it as "0".
// Chains and conditions compute with this, not with the widened Single.
double RegisterNumber(float value) {
    // A whole number below ten million is written with all its digits; any other value is
    // read back from its shortest text, which may differ from the Single (0.1f, 1E-06).
    if (value == std::trunc(value) && std::fabs(value) < 1e7f) return value == 0.0f ? 0.0 : static_cast<double>(value);
    return LeadingNumber(SingleText(value));
}

namespace {

bool IsOperator(char c) { return c == '/' || c == '*' || c == '-' || c == '+'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// `vNumber` decides which V bank is meant: conditions read the V numbers, calculations the V
// texts. The letter has to be V, P or M, as a letter other than P or M is taken for V.
ReadBank BankOf(char letter, bool vNumber) {
    if (letter == 'P') return ReadBank::P;
    if (letter == 'M') return ReadBank::M;
    return vNumber ? ReadBank::VNumber : ReadBank::VText;
}

int LastOf(ReadBank bank) {
    switch (bank) {
        case ReadBank::P: return RegisterBanks::kLastP;
        case ReadBank::M: return RegisterBanks::kLastM;
        case ReadBank::VText: return RegisterBanks::kLastVText;
        default: return RegisterBanks::kLastVNumber;
    }
}

// The index is not checked here; it must have passed TryRegisterIndex when the form was compiled.
// V texts do not arrive here, since ReadChain refuses them and conditions use the V numbers.
double ValueOf(ReadBank bank, int index, const RegisterBanks& banks) {
    const auto i = static_cast<std::size_t>(index);
    switch (bank) {
        case ReadBank::P: return RegisterNumber(banks.P[i]);
        case ReadBank::M: return RegisterNumber(banks.M[i]);
        case ReadBank::VNumber: return RegisterNumber(banks.VNumber[i]);
        default: return 0.0;  // V texts are read as text
    }
}

// Values go in as bare text without brackets: "2*M1" with M1 = -3 becomes "2*-3".
void AppendValueText(const ExpressionPiece& piece, const RegisterBanks& banks, std::string& to) {
    const auto i = static_cast<std::size_t>(piece.index);
    switch (piece.bank) {
        case ReadBank::P: to += SingleText(banks.P[i]); break;
        case ReadBank::M: to += SingleText(banks.M[i]); break;
        case ReadBank::VNumber: to += SingleText(banks.VNumber[i]); break;
        case ReadBank::VText: to += banks.VText[i]; break;
        default: to += piece.literal; break;
    }
}

// Reads an expression of the language as its register names are replaced: a bank letter
// starts a name (one not yet finished is dropped), a character of `stops` finishes it and is
// kept, other characters go to the name being read or, blanks dropped, stay as they are.
// A finished name whose index is not a register of its bank gives the stop of the first.
class PieceReader {
public:
    // Only the pointer to `stops` is kept, so the characters must outlive the reader; both callers
    // pass string literals.
    PieceReader(const char* stops, bool vNumber, bool upper, std::string where)
        : stops_(stops), vNumber_(vNumber), upper_(upper), where_(std::move(where)) {}

    // With the stops of a calculation, "P1+2 * M3" gives three pieces: register P1, the literal
    // "+2*" and register M3.
    void Read(const std::string& text) {
        for (char c : text) {
            if (upper_) c = Upper(c);
            // A new letter discards the name in progress: "P1M2" leaves only M2, as no stop
            // character finished P1.
            if (c == 'V' || c == 'P' || c == 'M') {
                letter_ = c;
                index_.clear();
            } else if (std::string_view(stops_).find(c) != std::string_view::npos) {
                Finish();
                Literal(c);
            } else if (letter_) {
                // Blanks are dropped only outside a name; after a bank letter they become part of
                // the index text, which TryRegisterIndex judges.
                index_ += c;
            } else if (c != ' ') {
                Literal(c);
            }
        }
        // A name at the very end has no stop character after it and is finished here.
        Finish();
    }

    std::vector<ExpressionPiece> pieces;
    // Message for the first name whose index is not valid, empty when there was none. Such a name
    // leaves no piece, so `pieces` is of use only while this is empty.
    std::string stop;
    // The piece of the name finished last, -1: none.
    long lastName = -1;

private:
    // Neighbouring characters share one literal piece; a new one starts only after a register.
    // CompileCondition relies on this to find "<=" within a single piece.
    void Literal(char c) {
        if (pieces.empty() || pieces.back().bank != ReadBank::None) pieces.emplace_back();
        pieces.back().literal += c;
    }
    // Does nothing when no name is being read, so it can be called at every stop character, as for
    // the two in "*(".
    void Finish() {
        if (!letter_) return;
        ExpressionPiece piece;
        piece.bank = BankOf(letter_, vNumber_);
        if (!TryRegisterIndex(index_, LastOf(piece.bank), piece.index)) {
            if (stop.empty()) stop = RegisterStopText(where_, letter_, index_);
        } else {
            // Taken before the push, so the old size is the position of the new piece.
            lastName = static_cast<long>(pieces.size());
            pieces.push_back(piece);
        }
        letter_ = 0;
        index_.clear();
    }

    const char* stops_;
    bool vNumber_, upper_;
    std::string where_;
    // Bank letter of the name being read; 0 outside a name.
    char letter_ = 0;
    std::string index_;
};

// A number as the evaluator reads it from literal characters: digits with at most one point.
bool PlainNumber(const std::string& text) {
    bool digits = false, point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    // ".5" and "5." pass; an empty text or a lone point does not. Signs and exponents fail in the
    // loop, so "1E5" sends the whole calculation to the text evaluator.
    return digits;
}

// The pieces as a chain: operands (a P or M register, or a plain number with at most one minus
// before it) joined by the four operators; false when they are not one.
bool ReadChain(const std::vector<ExpressionPiece>& pieces, std::vector<CalcForm::Term>& terms) {
    // Longest text of a value: a sign and the digits of the largest Single.
    constexpr std::size_t kLongestValue = 41;
    // Upper bound for the text's length once values are filled in.
    std::size_t size = 0;
    // The literal characters and the names in order, one item each.
    struct Item {
        char c = 0;  // the character; 0: the name
        const ExpressionPiece* name = nullptr;
    };
    std::vector<Item> items;
    for (const ExpressionPiece& p : pieces) {
        if (p.bank == ReadBank::None) {
            for (const char c : p.literal) items.push_back({c, nullptr});
            size += p.literal.size();
        } else {
            if (p.bank != ReadBank::P && p.bank != ReadBank::M) return false;
            items.push_back({0, &p});
            // The value is not known yet, so the longest possible text is counted: "P1+M2" comes
            // to 41 + 1 + 41 = 83.
            size += kLongestValue;
        }
    }
    if (size > kLongestExpressionText) return false;  // beyond what the evaluator reads
    std::size_t k = 0;
    char op = 0;
    // Each turn reads one operand and the operator after it. The chain succeeds only when the
    // items run out right after an operand.
    while (true) {
        CalcForm::Term term;
        term.op = op;
        // Reached by an empty expression and by one that ends in an operator, such as "P1+".
        if (k >= items.size()) return false;
        if (!items[k].c) {
            term.bank = items[k].name->bank;
            term.index = items[k].name->index;
            ++k;
        } else {
            std::string number;
            // The minus belongs to the constant, so "3*-2" becomes 3 and then '*' with -2. Before
            // a register or a second minus, `digits` stays empty and PlainNumber refuses it: "-P1"
            // and "--5" are no chains.
            if (items[k].c == '-') {
                number += '-';
                ++k;
            }
            std::string digits;
            while (k < items.size() && items[k].c && !IsOperator(items[k].c) && items[k].c != '(' && items[k].c != ')')
                digits += items[k++].c;
            if (!PlainNumber(digits)) return false;
            term.constant = LeadingNumber(number + digits);
        }
        terms.push_back(term);
        if (k == items.size()) return true;
        // Two operands without an operator between them, as in "2P1", or a bracket after a number
        // end the attempt.
        if (!items[k].c || !IsOperator(items[k].c)) return false;
        op = items[k++].c;
    }
}

}  // namespace

// The pieces are kept in either case, since CalcText builds the text from them. When they form a
// plain chain, the terms are kept as well, and evaluation then needs no text at all.
CalcForm CompileCalc(const std::string& expression, const std::string& where) {
    PieceReader reader("/*-+()", false, true, where);
    reader.Read(expression);
    CalcForm calc;
    calc.stop = std::move(reader.stop);
    if (!calc.stop.empty()) return calc;
    calc.pieces = std::move(reader.pieces);
    calc.chain = ReadChain(calc.pieces, calc.terms);
    // ReadChain may have stored some terms before it failed.
    if (!calc.chain) calc.terms.clear();
    return calc;
}

// Does not look at `stop`: a form with a bad register has no pieces and gives an empty text.
std::string CalcText(const CalcForm& calc, const RegisterBanks& banks) {
    std::string text;
    for (const ExpressionPiece& piece : calc.pieces) AppendValueText(piece, banks, text);
    return text;
}

// A chain is worked strictly from left to right, without precedence: "2+3*4" gives 5 and then 20.
// The result is empty on division by zero or when a step is not finite, so callers must test it
// before using the number.
std::optional<double> EvaluateCalc(const CalcForm& calc, const RegisterBanks& banks) {
    if (!calc.stop.empty()) AbortPost(calc.stop);
    if (!calc.chain) return EvaluatePostExpression(CalcText(calc, banks));
    double value = 0;
    for (const CalcForm::Term& t : calc.terms) {
        // The first term has no operator, so `r` stays its own value and starts the chain.
        const double b = t.bank != ReadBank::None ? ValueOf(t.bank, t.index, banks) : t.constant;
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
        if (!std::isfinite(r)) return std::nullopt;
        value = r;
    }
    return value;
}

namespace {

// Sorts one side of a comparison by how much can be settled now. Without names it is a constant,
// read once; a single name alone is a direct register read; a mix of names and literals must be
// joined as text at each evaluation.
ConditionForm::Side MakeSide(std::vector<ExpressionPiece> pieces) {
    ConditionForm::Side side;
    std::size_t names = 0;
    std::string literal;
    for (const ExpressionPiece& p : pieces) {
        if (p.bank == ReadBank::None) literal += p.literal;
        else ++names;
    }
    if (names == 0) {
        side.constant = LeadingNumber(literal);
    } else if (names == 1 && pieces.size() == 1) {
        side.kind = ConditionForm::Side::Kind::Register;
        side.bank = pieces[0].bank;
        side.index = pieces[0].index;
    } else {
        side.kind = ConditionForm::Side::Kind::Joined;
        side.pieces = std::move(pieces);
    }
    return side;
}

double SideValue(const ConditionForm::Side& side, const RegisterBanks& banks) {
    switch (side.kind) {
        case ConditionForm::Side::Kind::Constant: return side.constant;
        case ConditionForm::Side::Kind::Register: return ValueOf(side.bank, side.index, banks);
        default: break;
    }
    // Joining is by characters, not by arithmetic: the literal "1" followed by a register holding
    // 5 makes "15", which is read as fifteen.
    std::string text;
    for (const ExpressionPiece& piece : side.pieces) AppendValueText(piece, banks, text);
    return LeadingNumber(text);
}

}  // namespace

// "[P1>=2.5]" is read as register P1 and the literal ">=2.5"; splitting at ">=" leaves the
// register on the left and the constant 2.5 on the right. Messages use the line as written, while
// the reading works on its upper-case copy.
ConditionForm CompileCondition(const std::string& line) {
    ConditionForm form;
    const std::string u = ToUpper(line);
    const auto open = u.find('[');
    if (open == std::string::npos) {
        form.stop = line + " case not found in definition";
        return form;
    }
    // Without a closing bracket the condition runs to the end of the line.
    const auto close = u.find(']', open + 1);
    std::string condition = u.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    const auto valAt = condition.find("VAL");
    const bool val = valAt != std::string::npos;
    // Cuts "VAL" and whatever follows it. Left in place, its V would be taken for the start of a
    // register name.
    if (val) condition.erase(valAt);

    // Only comparison characters finish a name here, so a "+" after a bank letter goes into the
    // index text. Upper-casing is switched off because the condition already comes from the
    // upper-case copy.
    PieceReader reader("<>=", true, false, line);
    reader.Read(condition);
    if (!reader.stop.empty()) {
        form.stop = std::move(reader.stop);
        return form;
    }
    std::vector<ExpressionPiece> pieces = std::move(reader.pieces);
    // "VAL": the value of the name finished last once more, at the end.
    if (val && reader.lastName >= 0) {
        const ExpressionPiece again = pieces[static_cast<std::size_t>(reader.lastName)];
        pieces.push_back(again);
    }

    // The operators are literal characters, and no value's text holds one: the first found,
    // in this order, splits the pieces.
    static const std::pair<const char*, ConditionForm::Op> kOperators[] = {
        {"<>", ConditionForm::Op::NotEqual}, {"<=", ConditionForm::Op::AtMost}, {">=", ConditionForm::Op::AtLeast},
        {"<", ConditionForm::Op::Less},      {">", ConditionForm::Op::Greater}, {"=", ConditionForm::Op::Equal}};
    // The two-character operators have to be tried first: looking for "<" before "<=" would split
    // "P1<=5" too early and leave "=5" as the right side.
    for (const auto& [text, op] : kOperators) {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (pieces[k].bank != ReadBank::None) continue;
            const auto at = pieces[k].literal.find(text);
            if (at == std::string::npos) continue;
            std::vector<ExpressionPiece> left(pieces.begin(), pieces.begin() + static_cast<long>(k));
            std::vector<ExpressionPiece> right;
            const std::string& literal = pieces[k].literal;
            // An empty literal is not added on either side. MakeSide recognises a direct register
            // only when it is the sole piece, and an empty neighbour would force the slower joined
            // form.
            if (at > 0) left.push_back({ReadBank::None, 0, literal.substr(0, at)});
            const std::size_t after = at + std::string_view(text).size();
            if (after < literal.size()) right.push_back({ReadBank::None, 0, literal.substr(after)});
            right.insert(right.end(), pieces.begin() + static_cast<long>(k) + 1, pieces.end());
            form.op = op;
            form.left = MakeSide(std::move(left));
            form.right = MakeSide(std::move(right));
            return form;
        }
    }
    return form;  // no operator: never true
}

// The comparison is exact, without a tolerance. That works for values like 0.1 because a register
// gives the number its text reads as, not the widened Single.
bool ConditionHolds(const ConditionForm& c, const RegisterBanks& banks) {
    if (!c.stop.empty()) AbortPost(c.stop);
    if (c.op == ConditionForm::Op::None) return false;
    const double left = SideValue(c.left, banks);
    const double right = SideValue(c.right, banks);
    switch (c.op) {
        case ConditionForm::Op::NotEqual: return left != right;
        case ConditionForm::Op::AtMost: return left <= right;
        case ConditionForm::Op::AtLeast: return left >= right;
        case ConditionForm::Op::Less: return left < right;
        case ConditionForm::Op::Greater: return left > right;
        // Only Equal is left here, as None returned above.
        default: return left == right;
    }
}

// The three-letter words are cut out first, because the later search for the letters D and P would
// otherwise hit those in "DOD", "RND" or "NOP". "ABSD3P5" shrinks to "D3P5", which gives 3
// decimals and width 5.
FormatKeywords ReadFormatKeywords(const std::string& keywords) {
    std::string kw = ToUpper(keywords);
    FormatKeywords k;
    // Has to be tested before `take` changes the text. WordFunction ends after upper-casing in
    // this case, so an empty value stays empty and does not become 0.
    k.onlyUcs = kw == "UCS";
    // Removes the first occurrence only, and always three characters, so each name passed in must
    // be three letters long.
    auto take = [&kw](const char* name) {
        const auto p = kw.find(name);
        if (p == std::string::npos) return false;
        kw.erase(p, 3);
        return true;
    };
    k.flags.ntz = take("NTZ");
    k.abs = take("ABS");
    k.neg = take("NEG");
    k.inv = take("INV");
    k.ang = take("ANG");
    k.ucs = take("UCS");
    k.flags.nop = take("NOP");
    k.dod = take("DOD");
    k.integer = take("INT");
    k.rnd = take("RND");
    k.asc = take("ASC");
    // The position holds because nothing is cut from the text after this point.
    const auto maxAt = kw.find("MAX");
    if (k.asc) {
        const auto a = kw.find('('), b = kw.find(')');
        const std::string n = a == std::string::npos ? "" : kw.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        // The code is reduced to one byte: both 65 and 321 give the character 65.
        k.ascChar = static_cast<char>(static_cast<unsigned char>(IntegerPart(LeadingNumber(n)) & 0xFF));
    }
    const auto dAt = kw.find('D'), pAt = kw.find('P');
    if (dAt != std::string::npos) {
        // The number ends at the other letter when that one follows, else at the end of the text,
        // so D and P may come in either order.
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
        // "MAX" without an opening bracket sets no limit.
        if (a != std::string::npos) {
            k.hasMax = true;
            k.max = IntegerPart(LeadingNumber(kw.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1)));
        }
    }
    k.onlyDecimals = k.hasDecimals && !k.flags.ntz && !k.flags.nop && !k.abs && !k.neg && !k.inv && !k.ucs &&
                     !k.onlyUcs && !k.asc && !k.dod && !k.integer && !k.rnd && !k.hasWidth && !k.hasMax;
    return k;
}

// The steps run in a fixed order, whatever order the keywords had, and each works on the result of
// the one before: -2.5 with ABS and INT becomes 2.5 and then 2. The returned flags are not acted
// on here; they are for the caller.
FormatFlags WordFunction(const FormatKeywords& k, PostValue& value, const std::string& where) {
    if (k.ucs) value.SetText(ToUpper(value.AsText()));
    if (k.onlyUcs) return k.flags;
    if (k.asc) {
        value.SetText({});
        // Assigning by count stores exactly one character, even when its code is 0.
        value.text.assign(1, k.ascChar);
    }
    // From here on an empty text counts as the number 0, so the numeric steps and the decimals
    // have something to work on.
    if (value.isText && value.text.empty()) value.SetNumber(0);
    if (k.abs || k.neg || k.inv || k.ang || k.integer || k.rnd) {
        double v = value.AsNumber();
        // Remembered so that a Single is stored back as one and keeps its short text.
        const bool single = !value.isText && value.single;
        if (k.abs) v = std::fabs(v);
        if (k.neg && v > 0) v = -v;
        if (k.inv) v = -v;
        if (k.ang) v = single ? static_cast<double>(NormaliseAngle(static_cast<float>(v))) : NormaliseAngle(v);
        // Rounds down, not toward zero: -2.5 becomes -3. The ceiling below makes it -2.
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
        const auto point = t.find('.');
        const std::string rest = point == std::string::npos ? "" : t.substr(point);
        // The width applies to the part before the point only: for "7.25" the padding gets 7, and
        // ".25" is appended unchanged.
        value.SetText(ZeroPadLong(IntegerPart(LeadingNumber(t)), k.width) + rest);
    }
    if (value.isText && !value.text.empty() && value.text[0] == ' ') {
        const auto first = value.text.find_first_not_of(' ');
        value.text.erase(0, first == std::string::npos ? value.text.size() : first);
    }
    if (k.hasMax) {
        std::string t = value.AsText();
        // Cuts characters from the right without rounding: "12.345" with a limit of 4 becomes
        // "12.3". A negative limit leaves the text whole.
        if (k.max >= 0 && static_cast<std::size_t>(k.max) < t.size()) t.resize(static_cast<std::size_t>(k.max));
        value.SetText(t);
    }
    // Comes last, so it reads the padded and shortened text as a number and writes it anew.
    if (k.dod) value.SetText(FormatDecimal(value.AsNumber(), -1));
    return k.flags;
}


namespace {

// One assignment of a "[SET=" text as it reads: the register written, and the register or the
// number text it takes.
struct AssignmentText {
    char destBank = 0;  // 0: none was named
    // The pointers refer to strings of the running walk that are cleared after `carry` returns, so
    // they must not be kept beyond that call.
    const std::string* destIndex = nullptr;
    bool sourceIsRegister = false;
    char sourceBank = 0;
    const std::string* sourceIndex = nullptr;
    const std::string* literal = nullptr;
};

bool IsBankLetter(char c) { return c == 'V' || c == 'P' || c == 'M'; }

// Walks the text, handing each assignment to `carry` as soon as it is read whole.
template <typename Carry>
void WalkAssignments(const std::string& text, Carry&& carry) {
    // "P1=M2V3=5" is carried as two assignments: P1 takes M2, then V3 takes the number text "5".
    // The V ends the first one, because its source register is already known.
    char curBank = 0;
    std::string curIndex;
    char destBank = 0;
    std::string destIndex;
    bool readingSource = false, sourceIsRegister = false, haveSource = false;
    char sourceBank = 0;
    std::string sourceIndex, literal;

    auto carryOut = [&] {
        // A register without "=" after it never sets `readingSource`, so it is passed over in
        // silence.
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
            // The first bank letter after "=" names the source; a later one finds `sourceBank` set
            // and begins the next assignment.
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
            sourceIsRegister = i + 1 < text.size() && IsBankLetter(text[i + 1]);
            // A number source counts as present from the start, so "P1=" is carried too, with an
            // empty literal.
            haveSource = !sourceIsRegister;
            continue;
        }
        if (readingSource) {
            (sourceIsRegister ? sourceIndex : literal) += c;
        } else if (curBank) {
            curIndex += c;
        }
    }
    // The last assignment has no bank letter after it to hand it over.
    carryOut();
}

// Assignments use the V texts for both reading and writing, unlike conditions, which read the V
// numbers.
int AssignedLast(char bank) {
    if (bank == 'P') return RegisterBanks::kLastP;
    if (bank == 'M') return RegisterBanks::kLastM;
    return RegisterBanks::kLastVText;
}

}  // namespace

AssignmentForm CompileAssignment(const std::string& text, const std::string& where) {
    AssignmentForm form;
    WalkAssignments(text, [&](const AssignmentText& a) {
        if (!form.steps.empty() && !form.steps.back().stop.empty()) return;  // the run stops before
        AssignmentForm::Step step;
        if (!a.destBank) {
            step.stop = where + " : assignment without a register";
        } else if (a.sourceIsRegister &&
                   !TryRegisterIndex(*a.sourceIndex, AssignedLast(a.sourceBank), step.sourceIndex)) {
            // The source is tested before the destination, so when both are bad the message names
            // the source.
            step.stop = RegisterStopText(where, a.sourceBank, *a.sourceIndex);
        } else if (!TryRegisterIndex(*a.destIndex, AssignedLast(a.destBank), step.destIndex)) {
            step.stop = RegisterStopText(where, a.destBank, *a.destIndex);
        } else {
            step.dest = a.destBank;
            step.source = a.sourceIsRegister ? a.sourceBank : 0;
            if (!a.sourceIsRegister) {
                step.number = LeadingNumber(*a.literal);
                // The rounding for an M destination is done once here: 1.23456 is kept as 1.2346.
                step.memoryNumber = static_cast<float>(RoundDecimals(step.number, 4));
            }
        }
        // A step with a stop is stored too, so the assignments before it still take effect before
        // the run aborts.
        form.steps.push_back(std::move(step));
    });
    return form;
}

// Steps run in order, and a later one sees P and V values written earlier. M is read from `M` but
// written to `MMemory`, so after "M1=5" a following "P2=M1" still takes the old M1.
void EvaluateAssignment(const AssignmentForm& form, RegisterBanks& banks) {
    for (const AssignmentForm::Step& s : form.steps) {
        if (!s.stop.empty()) AbortPost(s.stop);
        double v = s.number;
        // Matters only for a V destination: a value from P or M is written there with the digits
        // of a Single.
        bool single = false;
        const auto from = static_cast<std::size_t>(s.sourceIndex);
        if (s.source == 'P') {
            v = banks.P[from];
            single = true;
        } else if (s.source == 'M') {
            v = banks.M[from];
            single = true;
        } else if (s.source == 'V') {
            v = LeadingNumber(banks.VText[from]);
        }
        const auto to = static_cast<std::size_t>(s.destIndex);
        if (s.dest == 'P') banks.P[to] = static_cast<float>(v);
        else if (s.dest == 'V') banks.VText[to] = NumberText(v, single);
        else if (!s.source) banks.MMemory[to] = s.memoryNumber;
        else banks.MMemory[to] = static_cast<float>(RoundDecimals(v, 4));
    }
}

// Each M, in either case, closes the number before it, so "M5M12" gives 5 and 12. Blank entries
// are skipped, and after the first bad index nothing more is collected.
NotWhenForm CompileNotWhen(const std::string& list, const std::string& where) {
    NotWhenForm form;
    std::string digits;
    auto take = [&] {
        int index = 0;
        if (form.stop.empty() && digits.find_first_not_of(' ') != std::string::npos) {
            if (TryRegisterIndex(digits, RegisterBanks::kLastM, index)) form.indices.push_back(index);
            else form.stop = RegisterStopText(where, 'M', digits);
        }
        digits.clear();
    };
    for (const char c : list) {
        if (c == 'M' || c == 'm') take();
        else digits += c;
    }
    // Takes the number after the last M.
    take();
    return form;
}

// An empty list gives false. The search ends at the first register that differs from its
// remembered value, and nothing is updated here.
bool AnyMChanged(const NotWhenForm& list, const RegisterBanks& banks) {
    if (!list.stop.empty()) AbortPost(list.stop);
    for (const int m : list.indices) {
        const auto k = static_cast<std::size_t>(m);
        if (MDiffersFromMemory(banks.M[k], banks.MMemory[k])) return true;
    }
    return false;
}

}  // namespace tarnivex
