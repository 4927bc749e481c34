/*
 * Works a bend equation out cell by cell and puts the results into the bend table. EquationTargets
 * turns a button and a selection into cells; ApplyBendEquation builds P1 to P3 for a cell, has the
 * text evaluated and stores the value. The headings take part in the calculation: P2 and P3 are
 * read back from their texts, so changing their wording or decimals changes stored values.
 */
#include "tooling/bend_equation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/machine_data.h"
#include "common/numbers.h"
#include "common/suite.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "tooling/expression.h"

namespace tarnivex {
namespace {

constexpr std::string_view kFunctions[] = {"SIN", "COS", "TAN", "ASN", "ACS", "ATN", "RND", "INT", "ABS", "SQR"};

bool IsFunctionName(std::string_view three) {
    for (std::string_view name : kFunctions)
        if (three == name) return true;
    return false;
}

bool IsKept(char c) { return (c >= '0' && c <= '9') || std::string_view(".+-*/()^").find(c) != std::string_view::npos; }

}  // namespace

// Builds a plain expression in `out` and leaves the arithmetic to EvaluateExpression. With P1 =
// 0.5 and P2 = 3, "P1*2+P2" becomes "0.5*2+3" and gives 4. The text must be upper-case already:
// "p1" would lose its letter and count as the number 1.
std::optional<double> EvaluateEquation(const std::string& text, const std::array<float, 3>& parameters) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsKept(c)) {
            out += c;
            ++i;
        } else if (c == 'P') {
            // The index is read from "P" and the two characters after it; its digits are skipped.
            const double index = WordValue(text.substr(i, 3), "P", ProgramVariant::Tarnibnd);
            const auto n = static_cast<std::int16_t>(index);
            if (n >= 1 && n <= 3) out += FormatDecimal(parameters[static_cast<std::size_t>(n - 1)], -1);
            // Steps over the "P" and as many characters as the index has digits: 2 for "P2", 3 for
            // "P12".
            i += 1 + IntegerText(n).size();
        } else if (std::string_view("SCTARI").find(c) != std::string_view::npos && IsFunctionName(std::string_view(text).substr(i, 3))) {
            out += text.substr(i, 3);
            i += 3;
        } else {
            ++i;
        }
    }
    return EvaluateExpression(out, ExpressionGrammar::BendEquation);
}

std::string BendRowHeading(int row) {
    if (row <= 0) return std::string(10, ' ');
    if (row == 1) return "     Constant  ";
    const std::string angle = IntegerText(static_cast<std::int16_t>((row - 1) * 5));
    // Two blanks fewer for each digit: 5 before "5", 3 before "90", 1 before "180".
    return std::string(static_cast<std::size_t>(7 - 2 * static_cast<int>(angle.size())), ' ') + angle + " degrees ";
}

std::string BendDieHeading(const BendModule& module, int column) {
    return FormatDecimal(module.BendTable[static_cast<std::size_t>(column - 1)].Radius, 2) + " mm ";
}

std::string BendCellText(double value) { return " " + FormatDecimal(value, 3); }

std::vector<BendCell> EquationTargets(int index, BendCell current, BendBlock block, int dieCount) {
    std::vector<BendCell> cells;
    // Clips the rows to 1 to 37, so a block reaching into heading row 0 starts at row 1.
    const auto rows = [&](int column, int from, int to) {
        for (int r = std::max(from, 1); r <= std::min(to, kLastBendRow); ++r) cells.push_back({r, column});
    };
    const int row = current.Row, column = current.Column;
    switch (index) {
        case 1:
            if (column >= 1 && row >= 1 && column <= dieCount && row <= kLastBendRow) cells.push_back(current);
            break;
        case 2:
            for (int c = std::max(block.Left, 1); c <= std::min(block.Right, dieCount); ++c) rows(c, block.Top, block.Bottom);
            break;
        case 3:
            if (column >= 1 && column <= dieCount) rows(column, 2, kLastBendRow);
            break;
        case 4:
            if (row >= 2 && row <= kLastBendRow)
                for (int c = 1; c <= dieCount; ++c) cells.push_back({row, c});
            break;
        case 5:
            for (int c = 1; c <= dieCount; ++c) rows(c, 2, kLastBendRow);
            break;
        default:
            break;
    }
    return cells;
}

BendEquationRun ApplyBendEquation(BendModule& module, const std::string& equationList, const std::string& equation,
                                  const std::vector<BendCell>& cells) {
    BendEquationRun run;
    const std::string trimmed = TrimBlanks(equation);
    const std::string text = ToUpper(trimmed);
    for (const BendCell& cell : cells) {
        if (cell.Column < 1 || cell.Column > module.DieCount || cell.Row < 1 || cell.Row > kLastBendRow) continue;
        const std::array<float, 3> parameters = {
            module.MaterialThickness, static_cast<float>(LeadingNumber(BendDieHeading(module, cell.Column))),
            static_cast<float>(LeadingNumber(TrimBlanks(BendRowHeading(cell.Row))))};
        double value = EvaluateEquation(text, parameters).value_or(0.0);
        if (std::fabs(value) > 1000) value = 0;
        BendRecord& die = module.BendTable[static_cast<std::size_t>(cell.Column - 1)];
        // Row r goes to Allowance[r - 1], whose index times 5 is the angle: row 19 is index 18, 90
        // degrees.
        if (cell.Row == 1) die.PositionConstant = static_cast<float>(value);
        else die.Allowance[static_cast<std::size_t>(cell.Row - 1)] = static_cast<float>(value);
        run.Values.push_back({cell, value});
    }
    // A failed save does not stop the list update; each outcome is returned separately. The list
    // gets the equation without the upper-casing.
    run.TableSaved = SaveBendTable(module);
    run.ListUpdated = UpdateEquationList(equationList, trimmed, kAddEquation);
    return run;
}

}  // namespace tarnivex
