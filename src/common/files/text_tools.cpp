#include "common/files/text_tools.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/limits.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A program line in three parts: the tape control bytes before the text and after it (kept
// where they stand, blanks between them dropped) and the text itself, trimmed.
struct ProgramLine {
    std::string lead, text, tail;

    // Only tape control bytes: no block, never numbered and never dropped.
    bool TapeOnly() const { return text.empty() && !lead.empty(); }
    // Nothing but blanks.
    bool Empty() const { return text.empty() && lead.empty(); }
    std::string With(const std::string& newText) const { return lead + newText + tail; }
};

ProgramLine SplitLine(const std::string& raw) {
    auto edge = [](char c) { return IsBlank(c) || IsTapeControl(c); };
    std::size_t a = 0, b = raw.size();
    while (a < b && edge(raw[a])) ++a;
    while (b > a && edge(raw[b - 1])) --b;
    ProgramLine line;
    for (std::size_t i = 0; i < a; ++i)
        if (IsTapeControl(raw[i])) line.lead += raw[i];
    for (std::size_t i = b; i < raw.size(); ++i)
        if (IsTapeControl(raw[i])) (a == b ? line.lead : line.tail) += raw[i];
    line.text = raw.substr(a, b - a);
    return line;
}

// A program's text as the tools read and write it: a UTF-8 byte-order mark in front stays in
// front, and a last byte that is a tape control byte (a final SUB) stays the last byte.
struct ProgramText {
    std::string mark;
    std::vector<ProgramLine> lines;
    bool endsOnTapeControl = false;
};

std::optional<ProgramText> ReadProgram(const std::string& file) {
    const std::string path = ResolveExisting(file);
    if (path.empty()) return std::nullopt;
    auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    ProgramText program;
    if (bytes->starts_with(kByteOrderMark)) {
        program.mark = kByteOrderMark;
        bytes->erase(0, kByteOrderMark.size());
    }
    program.endsOnTapeControl = !bytes->empty() && IsTapeControl(bytes->back());
    for (const auto& raw : SplitProgramLines(*bytes)) program.lines.push_back(SplitLine(raw));
    return program;
}

std::string ProgramBytes(const ProgramText& program, const std::vector<std::string>& lines) {
    std::string out = program.mark;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (!(program.endsOnTapeControl && i + 1 == lines.size())) out += "\r\n";
    }
    return out;
}

// A block's text split into its block-skip prefix ("/", or "/" and a skip level such as "/2")
// and the rest without its block number.
struct Block {
    std::string skip;
    std::string rest;

    // The skip prefix, then the text; a skip level keeps a blank after it.
    std::string Join(const std::string& text) const {
        return skip + (skip.size() > 1 && !text.empty() ? " " : "") + text;
    }
};

Block StripBlockNumber(const std::string& text) {
    Block out;
    std::string line = text;
    if (!line.empty() && line[0] == '/') {
        // Controls read blanks as nothing: "/ 2" is level 2 as "/2" is.
        std::size_t i = 1;
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t digits = i;
        while (i < line.size() && IsDigit(line[i])) ++i;
        out.skip = "/" + line.substr(digits, i - digits);
        if (i == digits) i = 1;
        line = TrimSpace(line.substr(i));
    }
    if (!line.empty() && (line[0] == 'N' || line[0] == 'n')) {
        std::size_t i = 0;
        while (i < line.size() && (line[i] == 'N' || line[i] == 'n' || IsDigit(line[i]))) ++i;
        line = TrimSpace(line.substr(i));
    }
    out.rest = line;
    return out;
}

// Only called with numbers inside the Integer range.
std::string BlockWord(long number, int width) {
    return "N" + ZeroPadInteger(static_cast<std::int16_t>(number), width) + " ";
}

// The program is found whatever its letter case and replaced whole, so a failed write leaves
// its old content.
bool RewriteProgram(const std::string& file, const std::string& bytes) {
    const std::string target = ResolveExisting(file);
    return !target.empty() && ReplaceFile(target, bytes);
}

}  // namespace

bool IsTapeControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == 0x00 || (u >= 0x11 && u <= 0x14) || u == 0x1A || u == 0x7F;
}

std::vector<std::string> SplitProgramLines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachProgramLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string RemoveSpaces(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (c != ' ') out += c;
    return out;
}

bool RemoveBlockNumbers(const std::string& file) {
    const auto program = ReadProgram(file);
    if (!program) return false;
    std::vector<std::string> out;
    out.reserve(program->lines.size());
    for (const auto& line : program->lines) {
        const Block b = StripBlockNumber(line.text);
        out.push_back(line.With(b.Join(b.rest)));
    }
    return RewriteProgram(file, ProgramBytes(*program, out));
}

bool RenumberProgram(Ui& ui, const std::string& file, int start, int step, int width) {
    const auto program = ReadProgram(file);
    if (!program) return false;
    const auto& lines = program->lines;

    std::vector<std::string> out;
    long number = start;
    long highest = number;
    long lowest = number;
    auto outOfRange = [&] { return highest > kLargestBlockNumber || lowest < kSmallestBlockNumber; };
    auto numbered = [&](const ProgramLine& line) {
        highest = std::max(highest, number);
        lowest = std::min(lowest, number);
        if (outOfRange()) return;
        const Block b = StripBlockNumber(line.text);
        out.push_back(line.With(b.Join(BlockWord(number, width) + b.rest)));
        number += step;
    };

    // Empty lines before the first block are dropped; that first block may be a tape start or
    // a program number, which carries no block number. Lines of tape control bytes only are
    // kept where they stand.
    bool firstSeen = false;
    for (const auto& line : lines) {
        // Once past the range the program is refused below: no need to build the rest.
        if (outOfRange()) break;
        if (line.TapeOnly()) {
            out.push_back(line.lead);
        } else if (!firstSeen) {
            if (line.Empty()) continue;
            firstSeen = true;
            const char c = line.text[0];
            if (c == '%' || c == 'O' || c == 'o') out.push_back(line.With(line.text));
            else numbered(line);
        } else {
            numbered(line);
        }
    }
    if (!firstSeen) {
        // No block at all: the first block number alone, before a final tape control byte.
        const std::size_t before = out.size();
        numbered(ProgramLine{});
        if (out.size() > before && before > 0 && program->endsOnTapeControl) std::swap(out[before - 1], out[before]);
    }

    if (outOfRange()) {
        Tell(ui, "Block Numbers Of \"" + BaseName(file) + "\" Would Pass 32767 !", true);
        return false;
    }
    return RewriteProgram(file, ProgramBytes(*program, out));
}

bool RemoveSpacesFromFile(const std::string& file) {
    const auto program = ReadProgram(file);
    if (!program) return false;
    std::vector<std::string> out;
    for (const auto& line : program->lines) {
        if (line.Empty()) continue;
        out.push_back(line.With(RemoveSpaces(line.text)));
    }
    return RewriteProgram(file, ProgramBytes(*program, out));
}

}  // namespace tarnivex
