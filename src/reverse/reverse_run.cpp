/*
 * Runs an outside processor on one program of the job folder and turns what it leaves in the
 * program folder into the page the window shows. ChooseReverseProgram settles the program's name
 * and ReverseRun does the rest: it finds the processor, asks and locks, writes the paths file,
 * runs, judges the flag file, reads sheet and tooling, and copies the program's lines into a work
 * file. The results land twice, as numbers in ReverseState and as texts in ReversePage. ShapeRow
 * links the two, since it both corrects a station record and gives its row of texts. The caller's
 * page is replaced only when everything has succeeded.
 */
#include "reverse/reverse_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/angles.h"
#include "common/last_file.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "common/files/program_files.h"
#include "common/files/text_tools.h"
#include "material/material_lists.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"
#include "program/job/job_lock.h"
#include "program/job/reverse_files.h"
#include "reverse/reverse_setup.h"

namespace tarnivex::reverse {
namespace {

constexpr const char* kFailed = "Reverse Engineering Failed";

struct ShapeEntry {
    char Letter;
    const char* Name;  // 10 characters
};

// The letters are the ones SizeText knows how to measure; a letter missing here becomes "U" in
// ShapeRow and has no size text.
constexpr ShapeEntry kShapes[] = {
    {'A', "Diameter  "}, {'B', "Square    "}, {'C', "Rad-Square"}, {'D', "Rectangle "}, {'E', "Rad-Rect  "},
    {'F', "Obround   "}, {'G', "Single-D  "}, {'H', "Double-D  "}, {'I', "Cannon-D  "}, {'J', "Hexagon   "},
    {'K', "Keyway    "}, {'L', "Louvre    "}, {'M', "Cruciform "}, {'S', "Special   "},
};

std::string Shortest(float value) { return FormatDecimal(value, -1); }

// Gives exactly the width: shorter text is filled with blanks, longer text is cut.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Builds the size from the dimensions the shape needs, with "x" between two sides, "r" before a
// radius and "w" before a width. Shape "E" joins dimension 1, "x", dimension 2, "r" and dimension
// 4. A special has no such formula and shows its own description; an unknown letter gives an empty
// text.
std::string SizeText(const StationRecord& e) {
    const std::string d1 = Shortest(e.Dims(1)), d2 = Shortest(e.Dims(2)), d4 = Shortest(e.Dims(4));
    switch (e.ShapeCode[0]) {
        case 'A': case 'B': case 'J': return d1;
        case 'C': return d1 + "r" + d4;
        case 'D': case 'F': case 'G': case 'H': case 'I': case 'L': return d1 + "x" + d2;
        case 'E': return d1 + "x" + d2 + "r" + d4;
        // Only the text drops the sign of dimension 3; the record keeps it.
        case 'K': return d1 + "x" + d2 + "w" + Shortest(std::abs(e.Dims(3)));
        case 'M': return d1 + "w" + Shortest(e.Dims(3)) + "r" + d4;
        case 'S': return TrimBlanks(e.Description);
        default: return {};
    }
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Trimmed from the ends of a program line: blanks, tabs and tape control bytes, all of them
// control bytes, the blank or DEL; the common printable byte is told apart without a call.
bool TrimmedFromLine(char c) {
    // Plain char may be signed, and a byte such as 0xE9 would then be negative and pass as less
    // than a blank. As unsigned it is 233 and is kept.
    const auto u = static_cast<unsigned char>(c);
    return (u <= ' ' || u == 0x7F) && (IsBlankOrTab(c) || IsTapeControl(c));
}

void Fail(Ui& ui) { Tell(ui, kFailed, true); }

// Which program was looked for and where, so that the user can install it or mend the list.
// A file that is there but cannot be run is named as such.
std::string ProcessorNotFoundText(const Suite& suite, const ReverseState& state, const FoundProgram& found) {
    // Three cases in this order: a file that was found but cannot be run, a stem that cannot be a
    // file name at all, and a proper name for which no file was found.
    const std::string stem = TrimBlanks(state.SelectedReverse.ProgramStem);
    const std::string named = "\"" + stem + "\" for \"" + TrimBlanks(state.SelectedReverse.Name) +
                              "\" (the last field of its line in \"Reverse.lst\")";
    std::string text;
    if (!found.Missing()) {
        text = "Reverse Processor Cannot Be Run :\n" + found.Path +
               "\nThe file is there, but it is not a program that can be started.";
    } else if (!IsPlainName(stem)) {
        text = "Reverse Processor is Missing\n\n" + named +
               " is not the name of a program file: the processor is a program in the program folder\n" +
               suite.ProgramDirectory;
    } else {
        text = "Reverse Processor is Missing\n\n" + named + " was looked for in the program folder, as \"" + stem +
               ".exe\" or \"" + stem + "\" in any letter case:\n" + suite.ProgramDirectory;
    }
    return text + "\n\nReverse Engineering Aborted";
}

}  // namespace

// Changes the entry as well as reading it: an unknown code becomes "U", and the description is
// overwritten with the shape's name padded to the record's width. Only "S" keeps the description
// it came with, because SizeText shows it as the size.
ToolRowTexts ShapeRow(StationRecord& entry, std::int16_t reference) {
    // An empty code becomes a blank, which matches no shape and so ends as "U" below.
    if (entry.ShapeCode.empty()) entry.ShapeCode = " ";
    const auto* shape = std::find_if(std::begin(kShapes), std::end(kShapes),
                                     [&](const ShapeEntry& s) { return s.Letter == entry.ShapeCode[0]; });
    std::string name;
    if (shape == std::end(kShapes)) {
        entry.ShapeCode = "U";
        name = "Undefined   ";
        entry.Description = Padded(name, StationRecord::kDescriptionWidth);
    } else {
        name = shape->Name;
        if (shape->Letter != 'S') entry.Description = Padded(name, StationRecord::kDescriptionWidth);
    }
    ToolRowTexts row;
    row.Station = IntegerText(reference);
    row.Shape = name;
    row.Size = SizeText(entry);
    row.Angle = IsStation20To99(entry.Station.TypeClass) ? "idx" : Shortest(entry.AngleOffset);
    return row;
}

void SettleJobFolder(const Suite& suite, Ui& ui) {
    // The answer is dropped on purpose of the cast: the work goes on whether or not the folder
    // could be settled.
    if (!suite.JobDirectory.empty()) (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
}

// A selected text wins and leaves the directory alone. Without one, the last program on record is
// taken together with its directory, which is saved as the current one first. directoryChanged
// turns true only on that second road, once the save has succeeded; after a failure the user has
// been told and the name is empty.
std::string ChooseReverseProgram(Suite& suite, Ui& ui, const std::string& selectedText, bool& directoryChanged) {
    directoryChanged = false;
    if (!selectedText.empty()) return TrimBlanks(selectedText);
    std::string directory, name;
    if (!ReadLastFile(suite, directory, name, kLastProgram) || name.empty()) {
        Tell(ui, "No Program Selected !", true);
        return {};
    }
    if (Status st = SaveSystemConfig(suite, directory); !st) {
        Tell(ui, st.Text(), true);
        return {};
    }
    SettleJobFolder(suite, ui);
    directoryChanged = true;
    return name;
}

// Writes each line as a record of kReverseLineWidth bytes without separators, so record n starts
// at n times that width, counted from 0. Lines that are empty after trimming get no record and are
// not counted; longer ones are cut. The line "  G90 " has a = 2 and b = 5, so 3 bytes are copied
// and the rest is blanks.
Result<std::int32_t> CopyProgramLines(const std::string& program, const std::string& records) {
    const auto bytes = ReadFileBytes(program);
    if (!bytes) return bytes.Failure();
    AtomicFile file;
    if (!file.Open(records, Durability::WorkFile)) return file.Failure();
    // Records are made in place in a block that goes out whole when full, so that a long program
    // needs no second copy of itself in memory. A block of whole 64 KiB pages mostly bypasses the
    // stream's buffer.
    constexpr std::size_t kBlock = 4096 * kReverseLineWidth;
    std::string block(kBlock, ' ');
    std::size_t used = 0;
    std::int32_t count = 0;
    ForEachProgramLine(*bytes, [&](std::string_view line) {
        std::size_t a = 0, b = line.size();
        while (a < b && TrimmedFromLine(line[a])) ++a;
        while (b > a && TrimmedFromLine(line[b - 1])) --b;
        if (a == b) return;
        const std::size_t length = std::min(b - a, kReverseLineWidth);
        char* record = block.data() + used;
        std::memcpy(record, line.data() + a, length);
        // The block is reused after each flush, so the rest of the record must be blanked or it
        // would still hold an earlier line's text.
        std::memset(record + length, ' ', kReverseLineWidth - length);
        used += kReverseLineWidth;
        ++count;
        // The block is a whole number of records, so it fills exactly and the next record always
        // has room. With 5000 kept lines, 4096 go out here and 904 after the loop.
        if (used == kBlock) {
            file.Write(block);
            used = 0;
        }
    });
    file.Write(std::string_view(block).substr(0, used));
    if (!file.Commit()) return file.Failure();
    return count;
}

ReverseOutcome ReverseRun(Suite& suite, Ui& ui, ReverseState& state, const std::string& programName,
                          ReversePage& page, const std::function<void(bool)>& setWindowEnabled) {
    const std::string name = TrimBlanks(programName);
    // Carries no extension: ".drw" and ".prg" are added where needed. The folder is joined as it
    // stands, so it must end in its separator.
    const std::string path = suite.JobDirectory + name;
    const std::string& dir = suite.ProgramDirectory;

    // Nothing is asked or written for a processor that is not there: one box names it.
    const FoundProgram found = ReverseProcessor(suite, state);
    if (!found.Runnable) {
        Tell(ui, ProcessorNotFoundText(suite, state, found), true);
        return ReverseOutcome::Failed;
    }
    const std::string processor = found.Path;

    if (!ResolveExisting(path + ".drw").empty() &&
        !AskYesNo(ui, "Drawing for Program\n\n\"" + name + "\"\n\nAlready Exists!  Overwrite it ?"))
        return ReverseOutcome::Declined;

    // "Finished.flg" is also auto-reposition's flag, and the processor's files have fixed names in
    // the program folder: not while a job road runs there.
    JobLock lock;
    // The lock object lives until the function returns, so the reading of the result files is
    // covered as well as the run.
    const auto entry = lock.Enter(dir, TrimSpace(suite.MachineDescription), ui);
    if (!entry) {
        Tell(ui, std::string(kFailed) + "\n\n" + entry.Failure().Text(), true);
        return ReverseOutcome::Failed;
    }
    if (*entry == JobEntry::Stopped) return ReverseOutcome::Declined;

    if (Status st = WriteReversePaths(dir + std::string(kReversePathsName),
                                      {path, name, suite.JobDirectoryName, suite.MachineDescription});
        !st) {
        Fail(ui);
        return ReverseOutcome::Failed;
    }
    const std::string flag = dir + std::string(kReverseFinishedName);
    // A flag left by an earlier run would otherwise be taken for this run's result.
    if (const std::string old = ResolveExisting(flag); !old.empty()) RemoveFile(old);

    ui.ProcessEvents();
    bool finished = false;
    if (setWindowEnabled) setWindowEnabled(false);
    {
        BusyPointer busy(ui);
        const Result<int> ran = RunAndPoll(ui, processor, dir);
        // The number the run returns is not looked at; success also needs the flag file, present
        // and accepted by ReverseFinishedOk.
        finished = ran.Ok();
    }
    if (setWindowEnabled) setWindowEnabled(true);
    if (const std::string written = ResolveExisting(flag); !written.empty()) {
        finished = finished && ReverseFinishedOk(written);
        RemoveFile(written);
    } else {
        finished = false;
    }
    if (!finished) {
        Fail(ui);
        return ReverseOutcome::Failed;
    }

    // Everything is read before anything is shown, so a fault leaves no half-filled page.
    const auto sheet = ReadReverseSheet(dir + std::string(kReverseSheetName));
    const auto tools = ReadReverseTooling(dir + std::string(kReverseToolingName));
    if (!sheet || !tools) {
        Fail(ui);
        return ReverseOutcome::Failed;
    }
    const auto lines = CopyProgramLines(path + ".prg", dir + std::string(kReverseLinesName));
    if (!lines) {
        Fail(ui);
        return ReverseOutcome::Failed;
    }
    // No step from here on returns a failure, so the state is changed only for a run that will be
    // shown.
    state.ReverseLineCount = *lines;

    ReversePage next;
    next.ProgramName = name;
    // The sheet's values count from 0, the state's and the page's from 1. The state keeps the
    // value unconverted; only the text is in inches, so 1250 is shown as 49.2126.
    for (int i = 1; i <= 4; ++i) {
        const double value = sheet.Value[static_cast<std::size_t>(i - 1)];
        state.SheetValues[static_cast<std::size_t>(i)] = value;
        const double shown = suite.InchDisplay ? RoundHalfEven(value / 25.4, 4) : value;
        next.SheetTexts[static_cast<std::size_t>(i)] = Shortest(static_cast<float>(shown));
    }

    // RowStation maps a row to its tool's reference, which is also the index into StationTable. If
    // two tools share a reference, both rows show the later one's record.
    state.RowCount = 0;
    for (const ReverseTool& tool : tools.Value) {
        state.RowStation[static_cast<std::size_t>(state.RowCount++)] = tool.Reference;
        StationRecord& e = state.StationTable[static_cast<std::size_t>(tool.Reference)];
        ClearStationRecord(e);
        e.ShapeCode = tool.Shape.empty() ? std::string(" ") : ToUpper(tool.Shape.substr(0, 1));
        e.Description = Padded(ToUpper(tool.Description).substr(0, StationRecord::kDescriptionWidth),
                               StationRecord::kDescriptionWidth);
        for (int d = 1; d <= 4; ++d) e.Dims(d) = tool.Dims[static_cast<std::size_t>(d - 1)];
        e.Station.TypeClass = tool.StationType;
        e.Station.TypeNumber = 0;
        e.AngleOffset = tool.FixedAngle;
        e.Angle = tool.IndexAngle;
    }
    // Runs after the table is filled, because ShapeRow corrects the records in place.
    for (int i = 0; i < state.RowCount; ++i) {
        const std::int16_t reference = state.RowStation[static_cast<std::size_t>(i)];
        next.Rows.push_back(ShapeRow(state.StationTable[static_cast<std::size_t>(reference)], reference));
    }
    // Stays 0 while all rows fit in the visible ones.
    next.ScrollMaximum = std::max(0, static_cast<int>(next.Rows.size()) - kVisibleToolRows);

    next.Materials = FillMaterialList(suite, suite.MachineStem, suite.Material.MaterialName, true, true, 2);
    // Without a match for the current material the first one is chosen; an empty list keeps no
    // selection.
    if (next.Materials.Selected < 0 && !next.Materials.Items.empty()) next.Materials.Selected = 0;

    // Saved only after success, so a failed or declined run leaves the earlier entry in place.
    SaveLastFile(suite, suite.JobDirectoryName, name);
    page = std::move(next);
    return ReverseOutcome::Loaded;
}

}  // namespace tarnivex::reverse
