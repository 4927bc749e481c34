/*
 * Reads, sorts, searches and writes the text index of tooling options. ReadToolingIndex makes a
 * missing index first, has ReadToolingEntries parse and normalise the lines, then sorts them, and
 * FindToolingOption searches that sorted table. The two lookups by path read the file again on
 * each call, so they hold no state between calls. In the other direction ToolingIndexBytes checks
 * and formats the options, and WriteToolingIndex puts the result in place of the old file.
 */
#include "common/tooling_index.h"

#include <cmath>
#include <cstdlib>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

constexpr const char* kEndOfList = "******";

// A whole field read as a number: blanks around it allowed, nothing else.
bool ParseNumber(const std::string& field, double& value) {
    const std::string text = TrimSpace(field);
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Stopping short of the end means trailing text, so "12x" is refused. strtod also takes "inf"
    // and "nan", which the finite test turns away.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Gives at least one field, even for an empty line, which lets the caller read fields[0]
// unchecked. Empty fields are kept: "a,,b" gives three.
std::vector<std::string> SplitAtCommas(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

}  // namespace

ToolingOption DefaultToolingOption() { return ToolingOption{}; }

Result<std::vector<ToolingOption>> ReadToolingEntries(const std::string& indexPath) {
    const auto lines = ReadTextLines(indexPath);
    if (!lines) return lines.Failure();
    std::vector<ToolingOption> options;
    std::int64_t lineNumber = 0;
    for (const std::string& line : *lines) {
        ++lineNumber;
        const std::vector<std::string> fields = SplitAtCommas(line);
        ToolingOption option;
        option.Name = TrimSpace(fields[0]);
        // Tested before the field count, because the end mark has only one field and would
        // otherwise count as a damaged line.
        if (option.Name == kEndOfList || option.Name.empty()) break;
        double number = 0, angle = 0, step = 0;
        if (fields.size() != 5 || !ParseNumber(fields[1], number) || !ParseNumber(fields[2], angle) ||
            !ParseNumber(fields[3], step)) {
            return Status::Failure(indexPath, "not a tooling option (name, number, angle, angle step, key)")
                .AtLine(lineNumber);
        }
        const auto whole = ToInteger16(number);
        if (!whole) return Status::Failure(indexPath, "option number out of range").AtLine(lineNumber);
        option.Number = *whole;
        option.Angle = NormaliseAngle(static_cast<float>(angle));
        // The sign is dropped, so -15 becomes 15. Zero must be tested before the lower limit: 0
        // becomes 360, while 0.04 is raised to 0.1.
        float s = std::fabs(static_cast<float>(step));
        if (s == 0.0f) s = 360.0f;
        if (s < 0.1f) s = 0.1f;
        option.AngleStep = s;
        option.SortKey = TrimSpace(fields[4]);
        options.push_back(std::move(option));
    }
    return options;
}

ToolingIndex ReadToolingIndex(const std::string& indexPath) {
    ToolingIndex index;
    if (TrimSpace(indexPath).empty() || DirectoryExists(indexPath)) return index;
    // The new index is read back like any other, so a fresh one gives Ok with no options.
    if (!FileExists(indexPath) && !WriteToolingIndex(indexPath, {})) return index;
    auto entries = ReadToolingEntries(indexPath);
    if (!entries) return index;
    index.Options = std::move(*entries);
    SortToolingOptions(index.Options);
    index.Ok = true;
    return index;
}

ToolingOption FindToolingOption(const ToolingIndex& index, std::int16_t optionNumber) {
    // Searching from the back makes the last of several equal Numbers win, so the result depends
    // on the sort.
    for (auto it = index.Options.rbegin(); it != index.Options.rend(); ++it)
        if (it->Number == optionNumber) return *it;
    return DefaultToolingOption();
}

ToolingOptionField ReadToolingOptions(const std::string& indexPath, std::int16_t optionNumber,
                                      std::int16_t field) {
    const ToolingOption option = FindToolingOption(ReadToolingIndex(indexPath), optionNumber);
    switch (field) {
    case kOptionName: return option.Name;
    case kOptionNumber: return option.Number;
    case kOptionAngle: return option.Angle;
    case kOptionAngleStep: return option.AngleStep;
    case kOptionSortKey: return option.SortKey;
    default: return std::monostate{};
    }
}

// An option's Number is widened to float; a text field or an unknown field number gives 0.
float ReadToolingOptionsSingle(const std::string& indexPath, std::int16_t optionNumber,
                               std::int16_t field) {
    const ToolingOptionField value = ReadToolingOptions(indexPath, optionNumber, field);
    if (const float* f = std::get_if<float>(&value)) return *f;
    if (const std::int16_t* n = std::get_if<std::int16_t>(&value)) return *n;
    return 0.0f;
}

void SortToolingOptions(std::vector<ToolingOption>& options) {
    const int count = static_cast<int>(options.size());
    // The gaps end only if NearestWhole takes 0.5 to 0; rounded up, a gap of 1 would repeat for
    // ever.
    auto half = [](int n) { return static_cast<int>(NearestWhole(n / 2.0)); };
    // Entries are numbered from 1, as the steps number them.
    auto at = [&options](int k) -> ToolingOption& { return options[static_cast<std::size_t>(k - 1)]; };
    for (int gap = half(count); gap > 0; gap = half(gap)) {
        // With 5 entries and a gap of 2, j starts at 1, 2 and 3, comparing 1 with 3, 2 with 4 and
        // 3 with 5. Each swap then moves back by the gap until a pair is in order.
        for (int i = gap; i <= count - 1; ++i) {
            for (int j = i - gap + 1; j >= 1; j -= gap) {
                if (at(j).SortKey.compare(at(j + gap).SortKey) > 0)
                    std::swap(at(j), at(j + gap));
                else
                    break;
            }
        }
    }
}

Result<std::string> ToolingIndexBytes(const std::string& indexPath, const std::vector<ToolingOption>& options) {
    std::vector<std::string> lines;
    for (const ToolingOption& o : options) {
        // A comma or line end inside a text would shift the fields when the line is read back.
        for (const std::string* text : {&o.Name, &o.SortKey}) {
            if (text->find_first_of(",\r\n") != std::string::npos) {
                return Status::Failure(indexPath, "tooling option \"" + *text +
                                                      "\": a comma or line end cannot be stored");
            }
        }
        lines.push_back(o.Name + "," + IntegerText(o.Number) + "," + FormatDecimal(o.Angle, -1) +
                        "," + FormatDecimal(o.AngleStep, -1) + "," + o.SortKey);
    }
    lines.emplace_back(kEndOfList);
    return JoinTextLines(lines);
}

Status WriteToolingIndex(const std::string& indexPath, const std::vector<ToolingOption>& options) {
    // The text is complete before the file is touched, so an option that cannot be stored leaves
    // the old index alone.
    auto bytes = ToolingIndexBytes(indexPath, options);
    if (!bytes) return bytes.Failure();
    return ReplaceFile(indexPath, *bytes);
}

}  // namespace tarnivex
