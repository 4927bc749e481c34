#include "frontend/text_tools.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr long kLargestBlockNumber = 32767;
constexpr long kSmallestBlockNumber = -32768;

// Splits a trimmed line into its block-skip prefix and the rest without its block number.
struct StrippedLine {
    std::string prefix;
    std::string rest;
};

StrippedLine StripBlockNumber(const std::string& trimmed) {
    StrippedLine out;
    std::string line = trimmed;
    if (!line.empty() && line[0] == '/') {
        out.prefix = "/";
        line = TrimBlanks(line.substr(1));
    }
    if (!line.empty() && (line[0] == 'N' || line[0] == 'n')) {
        std::size_t i = 0;
        while (i < line.size() && (line[i] == 'N' || line[i] == 'n' || (line[i] >= '0' && line[i] <= '9'))) ++i;
        line = TrimBlanks(line.substr(i));
    }
    out.rest = line;
    return out;
}

// Only called with numbers inside the Integer range.
std::string BlockWord(long number, int width) {
    return "N" + ZeroPadInteger(static_cast<std::int16_t>(number), width) + " ";
}

std::optional<std::vector<std::string>> ReadProgram(const std::string& file) {
    const std::string path = ResolveExisting(file);
    if (path.empty()) return std::nullopt;
    return ReadTextLines(path);
}

// The program is found whatever its letter case and replaced whole, so a failed write leaves
// its old content.
bool RewriteProgram(const std::string& file, const std::vector<std::string>& lines) {
    const std::string target = ResolveExisting(file);
    return !target.empty() && WriteTextLines(target, lines);
}

}  // namespace

std::string LongText(std::int32_t n) { return std::to_string(n); }

std::string RemoveSpaces(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != ' ') out += c;
    return out;
}

bool RemoveBlockNumbers(const std::string& file) {
    const auto lines = ReadProgram(file);
    if (!lines) return false;
    std::vector<std::string> out;
    out.reserve(lines->size());
    for (const auto& raw : *lines) {
        const StrippedLine s = StripBlockNumber(TrimBlanks(raw));
        out.push_back(s.prefix + s.rest);
    }
    return RewriteProgram(file, out);
}

bool RenumberProgram(Ui& ui, const std::string& file, int start, int step, int width) {
    const auto lines = ReadProgram(file);
    if (!lines) return false;

    std::size_t i = 0;
    while (i < lines->size() && TrimBlanks((*lines)[i]).empty()) ++i;

    std::vector<std::string> out;
    long number = start;
    long highest = number;
    long lowest = number;
    auto numbered = [&](const std::string& trimmed) {
        const StrippedLine s = StripBlockNumber(trimmed);
        highest = std::max(highest, number);
        lowest = std::min(lowest, number);
        if (number > kLargestBlockNumber || number < kSmallestBlockNumber) return;
        out.push_back(s.prefix + BlockWord(number, width) + s.rest);
        number += step;
    };

    // The first non-empty line (or, in a file of empty lines, an empty one) may be a tape
    // start or a program number, which carries no block number.
    const std::string first = i < lines->size() ? TrimBlanks((*lines)[i]) : std::string();
    if (!first.empty() && (first[0] == '%' || first[0] == 'O' || first[0] == 'o')) out.push_back(first);
    else numbered(first);
    for (++i; i < lines->size(); ++i) {
        // Once past the range the program is refused below: no need to build the rest.
        if (highest > kLargestBlockNumber || lowest < kSmallestBlockNumber) break;
        numbered(TrimBlanks((*lines)[i]));
    }

    if (highest > kLargestBlockNumber || lowest < kSmallestBlockNumber) {
        Tell(ui, "Block Numbers Of \"" + BaseName(file) + "\" Would Pass 32767 !", true);
        return false;
    }
    return RewriteProgram(file, out);
}

bool RemoveSpacesFromFile(const std::string& file) {
    const auto lines = ReadProgram(file);
    if (!lines) return false;
    std::vector<std::string> out;
    for (const auto& raw : *lines) {
        std::string line = RemoveSpaces(TrimBlanks(raw));
        if (!line.empty()) out.push_back(std::move(line));
    }
    return RewriteProgram(file, out);
}

}  // namespace tarnivex
