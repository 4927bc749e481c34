// The suite's arithmetic reader for typed tool and bend dimensions ("25.4*2", "2*SIN(30)").
// It reads strictly left to right with no operator precedence ("2+3*4" is 20): stored data
// were entered that way, so the rule is kept.
#pragma once

#include <optional>
#include <string>

namespace tarnivex {

// What the evaluator of each program accepts.
enum class ExpressionGrammar {
    Full,                     // tool library: functions and "^"
    // Bend allowances: the full grammar, where a function without a finite value (ASN or ACS of
    // a magnitude of 1 or more, TAN of 90 or 270 degrees) leaves the whole text without a value.
    BendEquation,
    WithoutFunctions,         // reverse engineering: letters dropped, "^" is a power
    WithoutFunctionsOrPower,  // post processor: letters and "^" dropped ("2^3" reads 23)
};

// The value of the text, or no value (empty text, no number, unbalanced parentheses, division
// by zero, or an arithmetic result that is not a finite number). Never throws.
std::optional<double> EvaluateExpression(const std::string& text,
                                         ExpressionGrammar grammar = ExpressionGrammar::Full);

// Radians, by atan(x / sqrt(1 - x*x)) and atan(-x / sqrt(1 - x*x)) + 2*atan(1). At |x| = 1
// they give the limits (+-pi/2; 0 or pi); beyond, no value.
std::optional<double> ArcSine(double x);
std::optional<double> ArcCosine(double x);
// The angle brought into 0 <= a < 360 first, times the suite's pi / 180 (-90 converts as 270).
double DegreesToRadians(double angle);

}  // namespace tarnivex
