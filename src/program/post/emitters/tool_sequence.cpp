#include "program/post/emitters/tool_sequence.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "common/nc_text.h"
#include "common/numbers.h"
#include "common/suite.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "program/post/language/expressions.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/post_numbers.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {

namespace {

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Hundredths of a dimension, five digits at least, zeros in front, never cut.
std::string Hundredths(float dimension) {
    const double whole = NearestWhole(static_cast<double>(dimension) * 100.0);
    if (const auto n = ToLong32(whole)) return ZeroPadLong(*n, 5);
    return FormatDecimal(whole, 0, ProgramVariant::Brevlon);
}

// The text without the blanks around it, as a view into it.
std::string_view Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string_view(text).substr(0, 0);
    return std::string_view(text).substr(first, text.find_last_not_of(' ') - first + 1);
}

bool AnyOf(float a, std::initializer_list<float> values) {
    for (const float v : values)
        if (a == v) return true;
    return false;
}

}  // namespace

void ProgramStart(PostInterpreter& post) { post.OutputIfEnabled("PROGRAM_START"); }

void ProgramEnd(PostInterpreter& post) { post.OutputIfEnabled("PROGRAM_END"); }

void ProgramReport(PostInterpreter& post) {
    post.reportOutput = true;
    post.OutputIfEnabled("PROGRAM_REPORT");
    post.reportOutput = false;
}

std::string ToolCode(const StationRecord& tool, const std::string& stationTextB) {
    const float a = tool.AngleOffset;
    const std::string d1 = Hundredths(tool.Dims(1)), d2 = Hundredths(tool.Dims(2));
    const std::string& letter = tool.ShapeCode;
    // Type digit and the two size parts; any other tool is "9" and its station text.
    char digit = '9';
    const std::string* size1 = &stationTextB;
    const std::string* size2 = nullptr;
    if (letter == "A") {
        digit = '1';
        size1 = &d1;
    } else if (letter == "B" && AnyOf(a, {0, 90, 180, 270, 360})) {
        digit = '3';
        size1 = &d1;
    } else if ((letter == "D" || letter == "F") && AnyOf(a, {0, 180, 360})) {
        digit = letter == "D" ? '4' : '8';
        size1 = &d1;
        size2 = &d2;
    } else if (letter == "D" && AnyOf(a, {90, 270})) {
        digit = '4';
        size1 = &d2;
        size2 = &d1;
    } else if (letter == "F" && AnyOf(a, {90, 270})) {
        digit = '7';
        size1 = &d1;
        size2 = &d2;
    }
    std::string code = stationTextB;
    code += digit;
    code += *size1;
    if (size2) code += *size2;
    return code;
}

std::size_t PerToolRow(const PostRun& run, float station, std::string_view what) {
    const double t = NearestWhole(station);
    if (!(t >= 0 && t < static_cast<double>(run.PerToolTable.size()))) {
        AbortPost("Station " + SingleText(station) + " of " + std::string(what) + " is outside the machine's " +
                  std::to_string(run.PerToolTable.empty() ? 0 : run.PerToolTable.size() - 1) + " stations");
    }
    return static_cast<std::size_t>(t);
}

namespace {

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The last match still answers for this tool: every field the search compares is as it was, and
// so are the sequence and its count. The description is compared as the tool carries it: the
// match kept it in the form the search leaves, so an equal one needs no trimming either.
// `textsKnown`: the tool's texts are known equal to the match's.
bool StillMatches(const SequenceMatch& m, const StationRecord& tool, const PostRun& run, std::size_t count,
                  bool textsKnown) {
    if (!m.Valid || m.Tools != run.Sequence.Tools.data() || m.ToolLines != run.Sequence.Tools.size() || m.Count != count)
        return false;
    if (tool.Station.TypeNumber != m.TypeNumber || m.Indexed != IsTwentyOrMore(tool.Station.TypeClass)) return false;
    if (!m.Indexed && !SameBits(tool.AngleOffset, m.AngleOffset)) return false;
    for (int k = 1; k <= 4; ++k)
        if (!(tool.Dims(k) == m.Dims[static_cast<std::size_t>(k - 1)])) return false;
    return textsKnown || (SameText(tool.ShapeCode, m.ShapeCode) && SameText(tool.Description, m.Description));
}

// The first line that matches, among the tool lines that the tool count covers; the run trimmed
// the sequence's texts when it read the file. Numbers are compared first: they tell most tools
// apart without comparing texts. Trims the tool's description in place. Kept out of line: a run
// seldom searches, and the tool change that finds its match again is lighter without it.
[[gnu::noinline]] void FindSequenceLine(PostRun& run, StationRecord& tool, std::size_t count, SequenceMatch& m) {
    const std::string_view description = Trimmed(tool.Description);
    if (description.data() != tool.Description.data() || tool.Description.size() != StationRecord::kDescriptionWidth) {
        tool.Description = Padded(std::string(description), StationRecord::kDescriptionWidth);
    }
    m.Indexed = IsTwentyOrMore(tool.Station.TypeClass);
    const long line = SequenceLineOf(run, count, tool, Trimmed(tool.Description), SequenceAngleText(tool));
    m.Found = line >= 0;
    m.Station = m.Found ? run.Sequence.Tools[static_cast<std::size_t>(line)].Station : std::int16_t{0};
    // The line read last: the search reads on to the last line when none matches.
    m.Line = m.Found ? static_cast<std::size_t>(line) : count > 0 ? count - 1 : 0;
    if (count > 0) {
        m.LineDescription = run.Sequence.Tools[m.Line].Description;
        MakeNcText(m.LineDescription);  // as its reader warned
    } else {
        m.LineDescription.clear();
    }
    m.ShapeCode = tool.ShapeCode;
    m.Description = tool.Description;
    for (int k = 1; k <= 4; ++k) m.Dims[static_cast<std::size_t>(k - 1)] = tool.Dims(k);
    m.TypeNumber = tool.Station.TypeNumber;
    m.AngleOffset = tool.AngleOffset;
    m.Tools = run.Sequence.Tools.data();
    m.ToolLines = run.Sequence.Tools.size();
    m.Count = count;
    m.Valid = true;
}

[[noreturn, gnu::noinline]] void StationNotInTurret(std::int16_t station, std::size_t line, const std::string& file) {
    AbortPost("Station " + std::to_string(station) + " on line " + std::to_string(line + 2) + " of " + file +
              " is not in the machine's turret");
}

// The tool made current: its texts are mostly those of the tool current already, and comparing
// them costs less than copying them. `textsHeld`: they are known to be equal already.
void CopyTool(const StationRecord& from, StationRecord& to, bool textsHeld) {
    to.Defined = from.Defined;
    if (!textsHeld) {
        SetText(to.ShapeCode, from.ShapeCode);
        SetText(to.Description, from.Description);
    }
    to.Dims = from.Dims;
    to.Station = from.Station;
    to.AngleOffset = from.AngleOffset;
    to.Angle = from.Angle;
    to.SettingsIndex = from.SettingsIndex;
}

}  // namespace

void ReadToolSequence(PostContext& c, StationRecord& tool, bool textsCurrent) {
    PostRun& run = c.run;
    RegisterBanks& r = run.Banks;
    const std::size_t count = SequenceSearchCount(run);
    // The match used last first: a run mostly asks again for the tool it has. No two matches
    // answer for one tool, so the order they are tried in changes nothing.
    const std::size_t matches = run.SequenceMatches.size();
    SequenceMatch* found = nullptr;
    // The current tool took its texts from the match that answers again: the match still holds
    // them (only a new search rewrites it) and so does the tool's, equal to them.
    bool textsHeld = false;
    for (std::size_t k = 0; k < matches; ++k) {
        const std::size_t i = (run.LastSequenceMatch + k) % matches;
        // The current tool's texts are those of the match it took them from.
        if (StillMatches(run.SequenceMatches[i], tool, run, count, textsCurrent && i == run.CurrentToolMatch)) {
            found = &run.SequenceMatches[i];
            run.LastSequenceMatch = i;
            textsHeld = i == run.CurrentToolMatch;
            break;
        }
    }
    if (!found) {
        run.LastSequenceMatch = run.NextSequenceMatch;
        found = &run.SequenceMatches[run.NextSequenceMatch];
        run.NextSequenceMatch = (run.NextSequenceMatch + 1) % matches;
        FindSequenceLine(run, tool, count, *found);
    }
    SequenceMatch& match = *found;
    const std::int16_t station = match.Station;
    const std::size_t line = match.Line;
    CopyTool(tool, run.CurrentTool, textsHeld);
    run.CurrentToolMatch = run.LastSequenceMatch;
    run.CurrentToolInSequence = match.Found || tool.Station.TypeClass < 10;

    const auto& turret = c.suite.Stations.TurretLayout;
    if (station < 0 || static_cast<std::size_t>(station) >= turret.size()) {
        // Never read outside the turret table: the sequence names a station the machine lacks.
        StationNotInTurret(station, line, run.Files.SequenceFile);
    }
    const TurretStation& s = turret[static_cast<std::size_t>(station)];

    const double n = c.suite.TurretStationCount;
    if (!match.StationTextRead || !SameText(match.StationText, s.Text2)) {
        match.StationTextRead = true;
        match.StationText = s.Text2;
        match.StationNumber = LeadingNumber(s.Text2);
    }
    double d = match.StationNumber - static_cast<double>(r.MMemory[0]);
    if (d < 0) d += n;
    if (r.P[192] == -1.0f && d > n / 2) d -= n;
    r.P[184] = static_cast<float>(d);

    SetText(r.S[26], s.Label);
    SetText(r.S[25], s.Text2);
    SetText(r.S[27], match.LineDescription);
    if (r.P[9] == 5.0f) r.S[17] = ToolCode(tool, r.S[25]);

    r.M[0] = r.M[14] = s.StationNumber;
    for (int k = 1; k <= 4; ++k) r.P[static_cast<std::size_t>(59 + k)] = tool.Dims(k);
    r.P[64] = tool.AngleOffset;
    r.P[67] = tool.Station.TypeClass;
    if (r.P[57] == 0) {
        r.P[57] = r.M[0];
        r.S[28] = s.Text2;
    }
    if (r.MMemory[0] > 0) {
        const std::size_t t = PerToolRow(run, r.MMemory[0], "the tool in use before");
        for (int k = 1; k <= 4; ++k) run.PerToolTable[t][static_cast<std::size_t>(k)] += r.P[static_cast<std::size_t>(203 + k)];
    }
    r.MMemory[12] = -999.0f;
}

}  // namespace tarnivex
