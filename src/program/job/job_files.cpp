/*
 * Writes and reads the small text files that carry a job's paths, tool sequence, header values and
 * finished flag. Each writer builds its lines in a separate function and hands them to
 * WriteTextLines. Each file reader loads the lines first, returns at once when that fails, and
 * otherwise fills Value and reports trouble in Outcome, so some failures come with the part
 * already read. Lines of items go through JobLineItems, whose blank trimming lets padded and plain
 * numbers read alike. Header values are cut at their first comma instead.
 */
#include "program/job/job_files.h"

#include <optional>

#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

Result<std::vector<std::string>> LinesOf(const std::string& path) { return ReadTextLines(path); }

// The file ends where line `line` (from 1) should be.
Status EndsEarly(const std::string& path, std::size_t line) {
    return Status::Failure(path, kJobFileEndsEarly).AtLine(static_cast<std::int64_t>(line));
}

std::string ItemOr(const std::vector<std::string>& items, std::size_t i) {
    return i < items.size() ? items[i] : std::string();
}

float NumberItem(const std::vector<std::string>& items, std::size_t i) {
    return static_cast<float>(LeadingNumber(ItemOr(items, i)));
}

// Rounds to the nearest whole number before the 16-bit check, and a value out of range, such as
// 40000, becomes 0. ReadSequenceToolLine refuses such a line instead.
std::int16_t WholeItem(const std::vector<std::string>& items, std::size_t i) {
    return ToInteger16(NearestWhole(LeadingNumber(ItemOr(items, i)))).value_or(0);
}

// Sign, digits with at most one point (one digit at least), an optional exponent; nothing else.
bool WhollyNumber(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // a lone sign fail.
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        // An exponent letter needs at least one digit after its optional sign: "1D+3" passes, "1E"
        // and "1E+" do not.
        if (i == start) return false;
    }
    return i == n;
}

}  // namespace

// The system cause is tested first, so a read that the system refused goes to StartupReadFailure
// whatever its Cause says. The "too short" status is built anew from the file name alone and so
// drops the line number; other outcomes pass through unchanged.
Status StartupJobFileFailure(const Status& outcome) {
    if (!outcome.SystemCause.empty()) return StartupReadFailure(outcome);
    if (outcome.Cause == kJobFileEndsEarly) return Status::Failure(outcome.File, "File Is Too Short");
    return outcome;
}

// Splits one line at its commas, where a text in double quotes may hold commas of its own. For
// example, 2,"Press, left",7 gives 2, then Press, left, then 7. Bare items lose their outer
// blanks, quoted ones keep them. An empty line gives one empty item, not an empty list.
std::vector<std::string> JobLineItems(const std::string& line) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // The loop also runs with i equal to n, so that a line ending in a comma gives a last empty
    // item: "a," makes two items.
    while (i <= n) {
        while (i < n && line[i] == ' ') ++i;
        if (i < n && line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            // A text whose closing quote is missing runs to the end of the line and is the last
            // item.
            const std::size_t stop = close == std::string::npos ? n : close;
            items.push_back(line.substr(i + 1, stop - i - 1));
            // The search starts at the closing quote, so commas inside the text are passed over
            // and anything between the quote and the next comma is dropped.
            const std::size_t comma = line.find(',', stop);
            if (comma == std::string::npos) break;
            i = comma + 1;
            continue;
        }
        const std::size_t comma = line.find(',', i);
        const std::size_t stop = comma == std::string::npos ? n : comma;
        items.push_back(TrimBlanks(line.substr(i, stop - i)));
        if (comma == std::string::npos) break;
        i = comma + 1;
    }
    return items;
}

// The sign's place is a blank for zero and above, and one blank follows the number: 0.5 becomes "
// .5 " and -0.5 becomes "-.5 ". Only a zero directly before the point is cut, so 10.5 keeps its
// digits.
std::string PrintForm(float value) {
    std::string text = FormatDecimal(value, -1);
    // Between -1 and 1 the print form has no zero before the point.
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    else if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
    return (value < 0 ? "" : " ") + text + " ";
}

std::string PrintForm(std::int16_t value) { return (value < 0 ? "" : " ") + IntegerText(value) + " "; }

// ---- "Program.pth" ----

std::vector<std::string> ProgramPathsLines(const ProgramPaths& paths) {
    return {paths.JobStem, paths.ProgramName, paths.JobDirectoryName, paths.MachineDescription, "******"};
}

Status WriteProgramPaths(const std::string& path, const ProgramPaths& paths) {
    return WriteTextLines(path, ProgramPathsLines(paths));
}

JobFileRead<ProgramPaths> ReadProgramPaths(const std::string& path) {
    JobFileRead<ProgramPaths> read;
    const auto lines = LinesOf(path);
    if (!lines) {
        read.Outcome = lines.Failure();
        return read;
    }
    if (lines->size() < 3) {
        read.Outcome = EndsEarly(path, lines->size() + 1);
        return read;
    }
    read.Value.JobStem = TrimBlanks((*lines)[0]);
    read.Value.ProgramName = TrimBlanks((*lines)[1]);
    read.Value.JobDirectoryName = TrimBlanks((*lines)[2]);
    // A file may have its closing mark already on the fourth line; it is then not taken for a
    // machine description, which keeps its default.
    if (lines->size() > 3 && (*lines)[3] != "******") read.Value.MachineDescription = TrimBlanks((*lines)[3]);
    return read;
}

// ---- "Program.seq" ----

std::string SequenceToolKey(const SequenceTool& t) {
    // A "P" tool gets fixed zeros in its four dimension places and its angle place, whatever the
    // tool holds, so two such tools with the same description and type number share one key. The
    // type number stays the eighth item, as for other shapes. The station is not part of the key.
    if (t.ShapeCode == "P") return "P," + t.Description + ",0,0,0,0,0," + IntegerText(t.TypeNumber);
    std::string key = t.ShapeCode + "," + t.Description;
    for (float d : t.Dims) key += "," + FormatDecimal(d, -1);
    return key + "," + t.AngleText + "," + IntegerText(t.TypeNumber);
}

std::string FinalSequenceLine(const std::string& key, std::int16_t station) { return key + "," + PrintForm(station); }

std::string SequenceTurretLine(const std::string& turretName, std::int16_t turretNumber) {
    return turretName + "," + PrintForm(turretNumber);
}

std::vector<std::string> ProgramSequenceLines(const ProgramSequence& sequence, SequenceForm form) {
    std::vector<std::string> lines;
    lines.push_back(SequenceTurretLine(sequence.TurretName, sequence.TurretNumber));
    for (const SequenceTool& t : sequence.Tools) {
        // The final form joins the tool's key, with its plain numbers, to a padded station. The
        // other form pads the dimensions and type number too, and keeps a "P" tool's own
        // dimensions and angle. Both put nine items in the same order, which is the order
        // ReadProgramSequence expects.
        if (form == SequenceForm::Final) {
            lines.push_back(FinalSequenceLine(SequenceToolKey(t), t.Station));
            continue;
        }
        std::string line = t.ShapeCode + "," + t.Description;
        for (float d : t.Dims) line += "," + PrintForm(d);
        line += "," + t.AngleText + "," + PrintForm(t.TypeNumber);
        lines.push_back(line + "," + PrintForm(t.Station));
    }
    lines.push_back("******");
    return lines;
}

Status WriteProgramSequence(const std::string& path, const ProgramSequence& sequence, SequenceForm form) {
    return WriteTextLines(path, ProgramSequenceLines(sequence, form));
}

JobFileRead<ProgramSequence> ReadProgramSequence(const std::string& path, std::size_t maxTools) {
    JobFileRead<ProgramSequence> read;
    const auto lines = LinesOf(path);
    if (!lines) {
        read.Outcome = lines.Failure();
        return read;
    }
    // An empty file counts as an empty sequence, not as a failure.
    if (lines->empty()) return read;
    const auto turret = JobLineItems((*lines)[0]);
    read.Value.TurretName = ItemOr(turret, 0);
    read.Value.TurretNumber = WholeItem(turret, 1);
    for (std::size_t i = 1; i < lines->size(); ++i) {
        const auto items = JobLineItems((*lines)[i]);
        const std::string letter = ItemOr(items, 0);
        // A line without a shape code ends the list just as the mark does, and reaching the end of
        // the file without either is accepted.
        if (letter.empty() || letter == "******") break;
        if (read.Value.Tools.size() == maxTools) {
            read.Outcome = Status::Failure(path, kJobFileTooMany).AtLine(static_cast<std::int64_t>(i) + 1);
            read.FaultLine = (*lines)[i];
            return read;
        }
        SequenceTool tool;
        tool.ShapeCode = letter;
        tool.Description = ItemOr(items, 1);
        for (std::size_t k = 0; k < 4; ++k) tool.Dims[k] = NumberItem(items, 2 + k);
        tool.AngleText = ItemOr(items, 6);
        tool.TypeNumber = WholeItem(items, 7);
        tool.Station = WholeItem(items, 8);
        read.Value.Tools.push_back(std::move(tool));
    }
    return read;
}

bool ReadSequenceToolLine(const std::string& line, SequenceTool& tool) {
    const auto items = JobLineItems(line);
    if (items.size() < 9) return false;
    // Item 6, the angle, is left out because it is kept as text. The others must be numbers from
    // end to end, since LeadingNumber would otherwise be given a text with something after its
    // number.
    for (std::size_t i : {2u, 3u, 4u, 5u, 7u, 8u})
        if (!WhollyNumber(items[i])) return false;
    const auto type = ToInteger16(LeadingNumber(items[7]));
    const auto station = ToInteger16(LeadingNumber(items[8]));
    if (!type || !station) return false;
    // The caller's tool is overwritten only from here on, after the last check, so a refused line
    // leaves it as it was.
    tool = SequenceTool{};
    tool.ShapeCode = items[0];
    tool.Description = items[1];
    for (std::size_t k = 0; k < 4; ++k) tool.Dims[k] = static_cast<float>(LeadingNumber(items[2 + k]));
    tool.AngleText = items[6];
    tool.TypeNumber = *type;
    tool.Station = *station;
    return true;
}

// ---- "Program.usr" ----

std::vector<std::string> ProgramHeaderLines(const std::vector<HeaderValue>& values) {
    std::vector<std::string> lines;
    for (const HeaderValue& v : values) lines.push_back(v.Key + "," + TrimBlanks(v.Value));
    lines.push_back("******");
    return lines;
}

Status WriteProgramHeaderValues(const std::string& path, const std::vector<HeaderValue>& values) {
    return WriteTextLines(path, ProgramHeaderLines(values));
}

JobFileRead<std::vector<HeaderValue>> ReadProgramHeaderValues(const std::string& path, std::size_t maxValues) {
    JobFileRead<std::vector<HeaderValue>> read;
    const auto lines = LinesOf(path);
    if (!lines) {
        read.Outcome = lines.Failure();
        return read;
    }
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        // The mark ends the list wherever it stands in the line, and comes before the limit test,
        // so exactly maxValues values are accepted.
        if (line.find("******") != std::string::npos) return read;
        if (read.Value.size() == maxValues) {
            read.Outcome = Status::Failure(path, kJobFileTooMany).AtLine(static_cast<std::int64_t>(i) + 1);
            read.FaultLine = line;
            return read;
        }
        // Only the first comma divides, so "NOTE,a,b" gives key "NOTE" and value "a,b". A line
        // without a comma is kept whole as a value with an empty key.
        const auto comma = line.find(',');
        if (comma == std::string::npos) read.Value.push_back({"", line});
        else read.Value.push_back({line.substr(0, comma), line.substr(comma + 1)});
    }
    read.Outcome = EndsEarly(path, lines->size() + 1);
    return read;
}

// ---- "Finished.flg" ----

std::string FinishedFlagLine(const FinishedFlag& flag) {
    return FormatDecimal(flag.Success, 0) + "," + FormatDecimal(flag.Size, -1) + "," + FormatDecimal(flag.Strip, -1);
}

Status WriteFinishedFlag(const std::string& path, const FinishedFlag& flag) {
    return WriteTextLines(path, {FinishedFlagLine(flag)});
}

JobFileRead<FinishedFlag> ReadFinishedFlag(const std::string& path) {
    JobFileRead<FinishedFlag> read;
    const auto lines = LinesOf(path);
    if (!lines) {
        read.Outcome = lines.Failure();
        return read;
    }
    if (lines->empty()) {
        read.Outcome = EndsEarly(path, 1);
        return read;
    }
    // Only the first line is read, and its items are taken by position; a missing one is converted
    // as an empty text, without a failure.
    const auto items = JobLineItems((*lines)[0]);
    read.Value.Success = LeadingNumber(ItemOr(items, 0));
    read.Value.Size = LeadingNumber(ItemOr(items, 1));
    read.Value.Strip = LeadingNumber(ItemOr(items, 2));
    return read;
}

}  // namespace tarnivex
