// The bend-allowance equations: a line in the parameters P1, P2 and P3 (material thickness, die
// radius and bend angle of one cell), worked by the tool library's evaluator.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tarnivex {

// The value of an upper-case equation for one cell: each parameter is put in as its general text
// ("0.5", never an exponent),
// letters that start no function name are dropped, then the bend grammar of the evaluator works
// the rest strictly left to right. No value for an empty text, unbalanced parentheses, a division
// by zero or any result that is not a finite number; the window stores that as 0.
// parameters[0] is P1; P0 and P4 upwards vanish from the text.
std::optional<double> EvaluateEquation(const std::string& text, const std::array<float, 3>& parameters);

}  // namespace tarnivex
