/*
 * Works out a bend equation for one cell by rewriting its text and handing the result to
 * EvaluateExpression. One pass from left to right copies numbers, operators and known function
 * names, puts parameter values in place of P1 to P3 and drops the rest.
 */
#include "material/forms/bend_equation.h"

#include <cstdint>
#include <string_view>

#include "common/machine_data.h"
#include "common/suite.h"
#include "common/text_format.h"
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
            // With a radius of 0.5, "P2*2" becomes "0.5*2". An index outside 1 to 3 adds nothing,
            // but its digits are still skipped: "P12" moves on by three characters.
            const auto n = static_cast<std::int16_t>(index);
            if (n >= 1 && n <= 3) out += FormatDecimal(parameters[static_cast<std::size_t>(n - 1)], -1);
            i += 1 + IntegerText(n).size();
        } else if (std::string_view("SCTARI").find(c) != std::string_view::npos && IsFunctionName(std::string_view(text).substr(i, 3))) {
            // The name is copied whole, since its later letters, such as the N of "SIN", would be
            // dropped if tested singly.
            out += text.substr(i, 3);
            i += 3;
        } else {
            ++i;
        }
    }
    return EvaluateExpression(out, ExpressionGrammar::BendEquation);
}

}  // namespace tarnivex
