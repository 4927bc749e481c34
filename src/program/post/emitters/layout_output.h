// Tool layouts: while a layout word ("TURRET_LAYOUT", "TOOL_LAYOUT", "REPORT_LAYOUT",
// "TIME_LAYOUT") is in force, the block output takes one line per tool of "Program.seq" from the
// machine's layout file, the line of the tool's shape code under that word, with the tool's
// registers filled for its words.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "program/post/language/expressions.h"
#include "program/post/language/post_language.h"
#include "program/post/state/run_state.h"

namespace tarnivex {

// Takes the first comma-separated field of the trimmed record (the record keeps the rest; a
// record without a comma is the field whole and stays as it is). The field's numeric value,
// 0 for an empty record.
double TakeField(std::string& record, std::string& field);

class LayoutOutput : public LayoutReader {
public:
    LayoutOutput(const Suite& suite, PostRun& run) : suite_(suite), run_(run) {}

    // Opens "Program.seq" and passes its turret line.
    void Begin(int mode) override;
    // The layout line of the next tool; at the end of the tools mode 0 and an empty line.
    std::string Next(int& mode) override;

    // The word's line in the layout file (read once per layout word): enabled by "=TRUE", or by
    // the condition of "=TRUE IF". A word missing from the file stops the run.
    bool LayoutWordEnabled(const std::string& word);

private:
    std::string End(int& mode);

    const Suite& suite_;
    PostRun& run_;
    std::vector<std::string> records_;  // the lines after the turret line
    std::size_t next_ = 0;
    std::optional<std::vector<std::string>> layout_;
    std::string word_;            // the word whose line was found last
    std::size_t wordLine_ = 0;    // its line
    ConditionForm condition_;     // its condition, when it has one
};

}  // namespace tarnivex
