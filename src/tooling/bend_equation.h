// The bend-allowance equations: a line in the parameters P1, P2 and P3 (material thickness, die
// radius and bend angle of one cell), worked by the tool library's evaluator; and what the bend
// window's "Apply to" buttons do with one, without the window: which cells they fill, with which
// values, and the table and the equation list written afterwards.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "material/bend_module.h"
#include "platform/status.h"

namespace tarnivex {

// The bend grid: row 0 the dies' headings, row 1 the position constants, rows 2 to 37 the
// allowances at 5 to 180 degrees; column 0 the rows' headings, column c die c.
inline constexpr int kBendGridRows = 38;
inline constexpr int kLastBendRow = kBendGridRows - 1;

// The heading of a row: 10 blanks for row 0, "     Constant  " for row 1, the angle with
// " degrees " after it for the others ("     5 degrees ", "   90 degrees ", " 180 degrees ").
std::string BendRowHeading(int row);
// The heading of die `column` (1 on): its radius with two decimals and " mm ".
std::string BendDieHeading(const BendModule& module, int column);
// A cell's text: one blank and the value with three decimals.
std::string BendCellText(double value);

// The value of an upper-case equation for one cell: each parameter is put in as its general text
// ("0.5", never an exponent),
// letters that start no function name are dropped, then the bend grammar of the evaluator works
// the rest strictly left to right. No value for an empty text, unbalanced parentheses, a division
// by zero or any result that is not a finite number; the window stores that as 0.
// parameters[0] is P1; P0 and P4 upwards vanish from the text.
std::optional<double> EvaluateEquation(const std::string& text, const std::array<float, 3>& parameters);

struct BendCell {
    int Row = 0;
    int Column = 0;
    bool operator==(const BendCell&) const = default;
};

// The block the grid selects: rows and columns from the current cell to the far corner of the
// selection, whichever way it reaches.
struct BendBlock {
    int Top = 0;
    int Bottom = 0;
    int Left = 0;
    int Right = 0;
};

// The cells that button `index` fills, die by die and within a die row by row: 1 "Cell" the
// current cell (row 1 too), 2 "Selection" the value cells of the block, 3 "Die" the allowances
// of the current die, 4 "Angle" the current allowance row in every die, 5 "All" every allowance.
// A current cell on a heading fills nothing where the button needs a die or an angle.
std::vector<BendCell> EquationTargets(int index, BendCell current, BendBlock block, int dieCount);

// A filled cell and the value worked out for it (the table holds it as a Single).
struct BendCellValue {
    BendCell Cell;
    double Value = 0;
};

// What applying an equation did: the values stored, and the writes that failed.
struct BendEquationRun {
    std::vector<BendCellValue> Values;
    Status TableSaved = Status::Success();
    Status ListUpdated = Status::Success();
};

// Applies the trimmed equation, upper-cased, to the cells: P1 is the material's thickness, P2
// the die's radius as its heading shows it (two decimals), P3 the row's angle (0 on the constant
// row). A value without a number, or of magnitude over 1000, is 0. Each value goes into the
// module's table; then the table is saved and the equation added to the list at `equationList`,
// both also when no cell was filled.
BendEquationRun ApplyBendEquation(BendModule& module, const std::string& equationList, const std::string& equation,
                                  const std::vector<BendCell>& cells);

}  // namespace tarnivex
