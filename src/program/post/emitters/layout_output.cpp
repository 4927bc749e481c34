/*
 * Delivers layout lines to the block output, one tool at a time. Begin loads the tool lines of the
 * sequence file; each Next takes one of them, fills the registers from it and from the turret
 * table, and looks up the line of the tool's shape code under the word that the mode selects. The
 * layout file is read on first need and kept until Begin or End drops it. A returned "-9999"
 * carries no layout line: with mode 0 the tools are finished, otherwise only this tool has none.
 */
#include "program/post/emitters/layout_output.h"

#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "program/post/emitters/tool_sequence.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

// The order is fixed by the mode: mode 1 selects the first word, mode 4 the last.
const char* const kLayoutWords[] = {"TURRET_LAYOUT", "TOOL_LAYOUT", "REPORT_LAYOUT", "TIME_LAYOUT"};


// A section runs to the next layout word's line or "******".
bool EndsSection(const std::string& line) {
    if (line.find("******") != std::string::npos) return true;
    for (const char* word : kLayoutWords)
        if (line.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

// Meant to be called repeatedly on one record: "B,12.5,3" gives "B" and leaves "12.5,3". The last
// field stays in the record, so a further call returns it again.
double TakeField(std::string& record, std::string& field) {
    record = TrimBlanks(record);
    const auto comma = record.find(',');
    if (comma == std::string::npos) {
        field = record;
    } else {
        field = record.substr(0, comma);
        record.erase(0, comma + 1);
    }
    return LeadingNumber(field);
}

void LayoutOutput::Begin(int mode) {
    (void)mode;
    const std::string& path = run_.Files.SequenceFile;
    auto lines = ReadTextLines(path);
    if (!lines) AbortNotRead(path, lines.Failure());
    records_ = std::move(*lines);
    if (!records_.empty()) records_.erase(records_.begin());  // the turret line
    next_ = 0;
    layout_.reset();
    word_.clear();
}

std::string LayoutOutput::End(int& mode) {
    mode = 0;
    // With no records left, further calls of Next also end here until Begin loads the file again.
    records_.clear();
    layout_.reset();
    return "-9999";
}

bool LayoutOutput::LayoutWordEnabled(const std::string& word) {
    const std::string& path = run_.Files.LayoutFile;
    if (!layout_) {
        auto lines = ReadTextLines(path);
        if (!lines) AbortNotRead(path, lines.Failure());
        layout_ = std::move(*lines);
        word_.clear();
    }
    const std::vector<std::string>& lines = *layout_;
    // The line search and the compiling of the condition are done once per word; the condition
    // itself is evaluated at each call, because the registers change with the tool.
    if (word != word_) {
        std::size_t i = 0;
        while (i < lines.size() && lines[i].find(word) == std::string::npos) ++i;
        // A word on the last line has no lines under it.
        if (i + 1 >= lines.size()) AbortPost("Reserved Word - " + word + " not found in file " + path);
        word_ = word;
        wordLine_ = i;
        const std::string& line = lines[i];
        condition_ = line.find("=TRUE IF") != std::string::npos ? CompileCondition(line) : ConditionForm{};
    }
    const std::string& line = lines[wordLine_];
    // Tested before "=TRUE", which is also part of "=TRUE IF": the other way round, a conditional
    // word would count as enabled whatever its condition says.
    if (line.find("=TRUE IF") != std::string::npos) return ConditionHolds(condition_, run_.Banks);
    return line.find("=TRUE") != std::string::npos;
}

std::string LayoutOutput::Next(int& mode) {
    if (next_ >= records_.size()) return End(mode);
    const std::size_t lineNumber = next_ + 2;  // in "Program.seq", the turret line being line 1
    const std::string& raw = records_[next_++];
    const std::string trimmed = TrimBlanks(raw);
    // The records end at "******", like the tool count's, at an empty line or the file's end.
    if (trimmed == "******" || trimmed.empty()) return End(mode);

    RegisterBanks& r = run_.Banks;
    std::string record = raw, field, code;
    TakeField(record, code);
    TakeField(record, field);
    r.S[27] = field;
    MakeNcText(r.S[27]);  // as the sequence's reader warned
    // The third to ninth fields in file order; the order of this list decides which register takes
    // which field.
    for (const std::size_t p : {60, 61, 62, 63, 64, 66, 69}) r.P[p] = static_cast<float>(TakeField(record, field));

    const std::string where = "line " + std::to_string(lineNumber) + " of " + run_.Files.SequenceFile;
    const double station = NearestWhole(r.P[69]);
    const auto& turret = suite_.Stations.TurretLayout;
    // The negated form also catches a station that is not a number, before it is used as an index.
    if (!(station >= 0 && station < static_cast<double>(turret.size()))) {
        AbortPost("Station " + FormatDecimal(station, -1) + " on " + where + " is not in the machine's turret");
    }
    const TurretStation& s = turret[static_cast<std::size_t>(station)];
    r.S[25] = s.Text2;
    r.S[26] = s.Label;

    const int m = mode >= 1 && mode <= 4 ? mode : 1;
    const std::string word = kLayoutWords[m - 1];
    if (m == 4) {
        const std::size_t t = PerToolRow(run_, r.P[69], where);
        // Columns 1 to 4 of the tool's row go to P[204] to P[207], for the time layout only.
        for (int k = 1; k <= 4; ++k) r.P[static_cast<std::size_t>(203 + k)] = run_.PerToolTable[t][static_cast<std::size_t>(k)];
    }
    // Asked only now, as the word's condition may read the registers filled above. The mode is
    // left alone, so the caller can go on to the next tool.
    if (!LayoutWordEnabled(word)) return "-9999";  // nothing for this tool

    const std::vector<std::string>& lines = *layout_;
    // The first two characters of the untrimmed line are the key, comma included: a tool line
    // starting "B," matches the layout line "B,TEXT" and returns "TEXT".
    const std::string start = raw.substr(0, 2);
    for (std::size_t i = wordLine_ + 1; i < lines.size(); ++i) {
        if (lines[i].substr(0, 2) == start) return lines[i].substr(start.size());
        if (EndsSection(lines[i])) break;
    }
    AbortPost("Shape code " + TrimBlanks(code) + " of " + where + " has no line under " + word + " in file " +
              run_.Files.LayoutFile);
}

}  // namespace tarnivex
