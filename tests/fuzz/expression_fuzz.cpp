// The expression evaluator in its three grammars (tool data and bend allowances; reverse
// engineering; the post processor).
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "tooling/expression.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    for (ExpressionGrammar grammar : {ExpressionGrammar::Full, ExpressionGrammar::WithoutFunctions,
                                      ExpressionGrammar::WithoutFunctionsOrPower}) {
        if (const auto value = EvaluateExpression(text, grammar); value && !std::isfinite(*value))
            __builtin_trap();  // the evaluator never gives NaN or infinity
    }
    return 0;
}
