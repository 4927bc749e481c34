/*
 * Matches the tools a drawing needs with turret stations, holds the result as table rows, and
 * writes them out as the program sequence. LoadTurretRows drives the load: it reads the stations,
 * collects the tools into generator.Tools, has UpdateProgramSequence give out stations and write a
 * provisional file, then fills the rows from that file. Moves and sorting permute the rows, and
 * ConfirmTurret writes them in final form. The Free flags in suite.Stations.TurretLayout are
 * shared state: giving out a station clears its flag, so the stations must be read again before
 * another load.
 */
#include "program/generator/turret_model.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "common/angles.h"
#include "common/file_lists.h"
#include "common/numbers.h"
#include "common/stations.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "material/material_load.h"
#include "platform/files.h"
#include "program/generator/sequence_sort.h"
#include "program/hits/tool_list.h"
#include "program/job/job_copy.h"
#include "program/job/work_files.h"
#include "tooling/turret_index.h"

namespace tarnivex {
namespace {

// Slot 0 is not counted: a layout of 65 slots has stations 1 to 64. An empty layout gives -1,
// which makes InTable refuse every number.
int StationCount(const Suite& suite) { return static_cast<int>(suite.Stations.TurretLayout.size()) - 1; }

bool InTable(const Suite& suite, int station) { return station >= 1 && station <= StationCount(suite); }

// Indexes without a check, so callers test InTable first.
TurretStation& StationAt(Suite& suite, int station) {
    return suite.Stations.TurretLayout[static_cast<std::size_t>(station)];
}

// A station never given out: outside the table, of another type, or taken.
bool FreeStationOfType(const Suite& suite, int station, std::int16_t type) {
    if (!InTable(suite, station)) return false;
    const TurretStation& s = suite.Stations.TurretLayout[static_cast<std::size_t>(station)];
    return s.Free && s.TypeNumber == type;
}

// The lowest-numbered free station wins. The result is 0 when the type is outside 0 to 64 or
// nothing is free, and callers write that 0 as a tool without a station.
std::int16_t FirstFreeStation(const Suite& suite, std::int16_t type) {
    if (type < 0 || type > 64) return 0;
    for (int s = 1; s <= StationCount(suite); ++s)
        if (FreeStationOfType(suite, s, type)) return static_cast<std::int16_t>(s);
    return 0;
}

// Station 0, the result of a failed search, lies outside the table and is ignored, so callers need
// not test for it.
void TakeStation(Suite& suite, std::int16_t station) {
    if (InTable(suite, station)) StationAt(suite, station).Free = false;
}

// The description is trimmed here as in Matches, so a line saved from this one can find its entry
// again at the next load.
SequenceTool LineOf(const ToolListEntry& e, std::int16_t station) {
    SequenceTool t;
    t.ShapeCode = e.ShapeCode;
    t.Description = TrimBlanks(e.Description);
    for (std::size_t k = 0; k < 4; ++k) t.Dims[k] = e.Dims.Items[k];
    t.AngleText = ToolAngleText(e.TypeClass, e.StationAngle);
    t.TypeNumber = e.TypeNumber;
    t.Station = station;
    return t;
}

// The cutting tool's line: no angle, no station.
SequenceTool CuttingLine(const ToolListEntry& e) {
    SequenceTool t = LineOf(e, 0);
    t.AngleText.clear();
    return t;
}

// Shape, description, angle text and station type; the dimensions too unless a special tool.
bool Matches(const ToolListEntry& e, const std::string& shape, const std::string& description,
             const std::array<float, 4>& dims, const std::string& angleText, std::int16_t type) {
    // Only the entry's description is trimmed, so the caller has to pass one that is trimmed
    // already.
    if (e.ShapeCode != shape || TrimBlanks(e.Description) != description || e.TypeNumber != type) return false;
    // Tools in turning stations all give "idx", so two that differ only in angle match each other.
    // For the rest the formatted angle has to agree.
    if (ToolAngleText(e.TypeClass, e.StationAngle) != angleText) return false;
    if (shape == "S") return true;
    // The comparison is exact: a dimension read from text must give the very same float, or the
    // tool counts as a different one.
    for (std::size_t k = 0; k < 4; ++k)
        if (e.Dims.Items[k] != dims[k]) return false;
    return true;
}

std::string Dim(float value) { return FormatDecimal(value, -1); }

}  // namespace

std::string PresetTurretFaultText(const Status& fault) {
    return "The Preset Turret Could Not Be Read.\n\n" + fault.Text() +
           "\n\nThe stations are given without it: check them before you confirm them.";
}

double ClampShift(const Suite& suite, double sheetX) {
    // The negated comparison also sends a length that is not a number to 0.
    if (suite.QuartzRhodesModel != kQuartzRhodesMk1 || !(sheetX > 800)) return 0;
    // A sheet of 1200 gives (800 - 1200) / 2 = -200. At 2000 the formula reaches -600, the value
    // kept for longer sheets, so the shift has no jump there.
    return sheetX <= 2000 ? (800 - sheetX) / 2 : -600;
}

bool ClampsValid(const Suite& suite, const DrawingHeader& header) {
    const HeaderFields fields(header);
    const double shift = ClampShift(suite, fields.SheetX());
    // The header holds four clamp positions and the machine at most four clamp ranges.
    const int clamps = std::min<int>(suite.ClampCount, 4);
    std::vector<std::pair<int, double>> active;
    for (int i = 1; i <= clamps; ++i) {
        const double p = fields.Clamp(i);
        // The test for use comes before the shift, because a clamp in use may turn negative: 150
        // shifted by -200 is judged at -50. The clamp number is stored too, since skipped clamps
        // would otherwise pair a position with the wrong range.
        if (p > 0) active.emplace_back(i, p + shift);
    }
    // Fewer than two clamps in use fail whatever their positions are.
    if (active.size() < 2 || active.size() > 4) return false;
    bool valid = true;
    for (std::size_t k = 0; k < active.size(); ++k) {
        const auto [i, p] = active[k];
        const ClampRange& range = suite.ClampPositions[static_cast<std::size_t>(i)];
        if (p < range.MinPosition || p > range.MaxPosition) valid = false;
        // The gap is taken to the previous clamp in use, whatever its number, and the common shift
        // cancels out. Positions therefore have to ascend: a clamp below its predecessor gives a
        // negative gap, which fails any minimum of 0 or more.
        if (k > 0 && p - active[k - 1].second < suite.SpecValue[23]) valid = false;
    }
    return valid;
}

// Later tests override earlier ones. Repositions in the drawing clear and lock the box; otherwise
// invalid clamps tick it. BoschTrumpfMachine clears the tick but leaves the box enabled, while no
// clamps together with no SpecSwitch clears and locks it in any case.
RepositionBox RepositionBoxFor(const Suite& suite, bool hasRepositions, bool clampsValid) {
    RepositionBox box;
    if (hasRepositions) box = {0, false};
    else box = {clampsValid ? 0 : 1, true};
    if (!hasRepositions && suite.BoschTrumpfMachine) box.Value = 0;
    if (suite.ClampCount < 1 && !suite.SpecSwitch) box = {0, false};
    return box;
}

std::string ToolAngleText(std::int16_t typeClass, float angle) {
    return IsStation20To99(typeClass) ? "idx" : FormatDecimal(angle, -1);
}

std::string StationName(const Suite& suite, std::int16_t station) {
    return InTable(suite, station) ? suite.Stations.TurretLayout[static_cast<std::size_t>(station)].Label
                                   : std::string();
}

std::array<std::string, 4> ToolColumnTexts(const Suite& suite, const SequenceTool& tool) {
    const std::string& s = tool.ShapeCode;
    if (s == "P") return {tool.Description, "", "", ""};
    std::array<float, 4> d = tool.Dims;
    // Only the local copy is converted, so the tool keeps its own dimensions: 12.7 is shown as
    // 0.5, and 10 as 0.394.
    if (suite.Imperial)
        for (float& x : d) x = static_cast<float>(RoundHalfEven(x / 25.4, 3));
    const std::string angle = tool.AngleText;
    const std::string station = StationName(suite, tool.Station);
    // True only for a one-letter code, so an empty or longer shape code reaches the last branch,
    // which shows angle and station but no description.
    auto is = [&](const char* letters) { return s.size() == 1 && std::string(letters).find(s[0]) != std::string::npos; };
    std::string size;
    // The mark before a number tells which dimension it is: x the second, w the third, r the
    // fourth. Shape E with 30, 10, 0 and 2 reads 30x10r2.
    if (is("ABJ")) size = Dim(d[0]);
    else if (is("C")) size = Dim(d[0]) + "r" + Dim(d[3]);
    else if (is("DFGHIL")) size = Dim(d[0]) + "x" + Dim(d[1]);
    else if (is("E")) size = Dim(d[0]) + "x" + Dim(d[1]) + "r" + Dim(d[3]);
    else if (is("K")) size = Dim(d[0]) + "x" + Dim(d[1]) + "w" + Dim(std::fabs(d[2]));
    else if (is("M")) size = Dim(d[0]) + "w" + Dim(d[2]) + "r" + Dim(d[3]);
    else if (is("S")) return {"Special   ", tool.Description, angle, station};
    else return {"", "", angle, station};
    return {tool.Description, size, angle, station};
}

// Expects generator.Tools filled and the Free flags fresh. Each list entry from 1 on gives exactly
// one line, with station 0 if none is free. A saved sequence dictates the order of the rows it
// matches; without one they follow the tool list.
Status UpdateProgramSequence(Suite& suite, Generator& generator, TurretModel& model) {
    model.ToolCount = 0;
    const ToolList& list = generator.Tools;
    const ToolListEntry& cutting = list.Entries[0];
    const int length = ToolListLength(list);
    // Indexed by entry number, hence the extra slot. Entry 0 is the cutting tool, which is handled
    // apart.
    std::vector<bool> used(static_cast<std::size_t>(length) + 1, false);
    ProgramSequence out;
    bool cuttingWritten = false;
    // Keeps ToolCount equal to the lines in out; LoadTurretRows checks the file it reads back
    // against this count.
    auto write = [&](SequenceTool line) {
        out.Tools.push_back(std::move(line));
        ++model.ToolCount;
    };

    const std::string saved = ResolveExisting(generator.JobStem + ".seq");
    // A saved sequence takes precedence: when one exists, the preset turret file is not read at
    // all.
    if (!saved.empty()) {
        const auto lines = ReadTextLines(saved);
        if (!lines) return Status::Failure(saved, "Cannot Read The Saved Program Sequence").Because(lines.Failure());
        // A file without lines keeps the model's turret, and the tools are then placed by the loop
        // for unclaimed entries.
        if (!lines->empty()) {
            const auto head = JobLineItems((*lines)[0]);
            model.Turret.Name = head.empty() ? std::string() : head[0];
            model.Turret.Number =
                head.size() > 1 ? ToInteger16(NearestWhole(LeadingNumber(head[1]))).value_or(0) : std::int16_t{0};
        }
        out.TurretName = model.Turret.Name;
        out.TurretNumber = model.Turret.Number;
        for (std::size_t i = 1; i < lines->size(); ++i) {
            const auto items = JobLineItems((*lines)[i]);
            const std::string first = items.empty() ? std::string() : items[0];
            if (first.empty() || first == "******") break;
            SequenceTool line;
            // A line without its nine fields, or with numbers that are not numbers, finds no tool.
            if (!ReadSequenceToolLine((*lines)[i], line)) continue;
            // With profiling off, a P line goes through the ordinary matching below.
            if (line.ShapeCode == "P" && suite.Profiling) {
                // The cutting tool is written at the place of its saved line, and only once;
                // further P lines, or those of another cutting tool, are dropped.
                if (!cuttingWritten && cutting.ShapeCode == "P" && line.Description == TrimBlanks(cutting.Description) &&
                    line.TypeNumber == cutting.TypeNumber) {
                    write(CuttingLine(cutting));
                    cuttingWritten = true;
                }
                continue;
            }
            int match = 0;
            for (int e = 1; e <= length && match == 0; ++e) {
                // Entries already claimed are passed over, so two identical saved lines claim two
                // identical entries and a third finds none.
                if (!used[static_cast<std::size_t>(e)] &&
                    Matches(list.Entries[static_cast<std::size_t>(e)], line.ShapeCode, line.Description, line.Dims,
                            line.AngleText, line.TypeNumber))
                    match = e;
            }
            if (match == 0) continue;
            const ToolListEntry& entry = list.Entries[static_cast<std::size_t>(match)];
            // The saved station is kept only while it is in the table, free and of the tool's
            // type. If two saved lines name station 5, the first may keep it and the second gets
            // the first free station of its type, or 0.
            std::int16_t station = FreeStationOfType(suite, line.Station, entry.TypeNumber)
                                       ? line.Station
                                       : FirstFreeStation(suite, entry.TypeNumber);
            TakeStation(suite, station);
            write(LineOf(entry, station));
            used[static_cast<std::size_t>(match)] = true;
        }
        // Entries that no saved line claimed come last, so tools with a saved place choose their
        // stations first.
        for (int e = 1; e <= length; ++e) {
            if (used[static_cast<std::size_t>(e)]) continue;
            const ToolListEntry& entry = list.Entries[static_cast<std::size_t>(e)];
            const std::int16_t station = FirstFreeStation(suite, entry.TypeNumber);
            TakeStation(suite, station);
            write(LineOf(entry, station));
        }
    } else {
        out.TurretName = model.Turret.Name;
        out.TurretNumber = model.Turret.Number;
        std::vector<TurretFileStation> preset;
        if (generator.PresetTurretNumber > 0) {
            auto read = ReadTurretFile(TurretFilePath(suite.Material.TurretBase, generator.PresetTurretNumber));
            if (!read) return read.Failure();
            preset = std::move(*read);
            // Stations beyond the machine's table are dropped. The lower bound of 0 matters for an
            // empty layout, whose count of -1 would become a huge size.
            if (static_cast<int>(preset.size()) > StationCount(suite))
                preset.resize(static_cast<std::size_t>(std::max(0, StationCount(suite))));
        }
        bool allPlaced = true;
        for (int e = 1; e <= length; ++e) {
            const ToolListEntry& entry = list.Entries[static_cast<std::size_t>(e)];
            std::int16_t station = 0;
            for (const TurretFileStation& p : preset) {
                // Testing for a free station inside the search lets the second of two identical
                // tools pass over the station the first one took and find the next matching one.
                if (Matches(entry, p.ShapeCode, p.Description, p.Dims, p.AngleText, p.TypeNumber) &&
                    FreeStationOfType(suite, p.Station, entry.TypeNumber)) {
                    station = p.Station;
                    break;
                }
            }
            if (station == 0) station = FirstFreeStation(suite, entry.TypeNumber);
            if (station == 0) allPlaced = false;
            TakeStation(suite, station);
            write(LineOf(entry, station));
        }
        // Line 1 has been written with the blank turret, and the load reads the turret back
        // from it, so this copy is not seen.
        if (allPlaced && generator.PresetTurretNumber > 0) {
            model.Turret.Number = generator.PresetTurretNumber;
            model.Turret.Name = generator.PresetTurretName;
        }
    }
    // Serves both branches: when no saved line placed the cutting tool, it becomes the last row.
    if (cutting.ShapeCode == "P" && !cuttingWritten && suite.Profiling) write(CuttingLine(cutting));
    return WriteProgramSequence(WorkFiles(suite.ProgramDirectory).ProgramSequence(), out, SequenceForm::Provisional);
}

Status LoadTurretRows(Suite& suite, Generator& generator, TurretModel& model) {
    // The failures below all return before any row is filled, so a failed load shows no rows of an
    // earlier one.
    model = TurretModel{};
    generator.Back = false;
    // Has to come before UpdateProgramSequence, which would otherwise find the stations given out
    // by an earlier load still taken.
    if (Status s = ReadMachineStations(suite); !s) return s;

    const WorkFiles work(suite.ProgramDirectory);
    DrawingFile drawing;
    DrawingHeader header;
    if (!drawing.Open(work.SplitDrawing(), DrawingFile::Mode::Read) || !drawing.ReadHeader(header))
        return drawing.Failure();
    const bool clampsValid = ClampsValid(suite, header);
    model.WorkingRecordCount = header.RecordCount;
    if (!CollectDrawingTools(drawing, header.RecordCount, generator.Tools, ToolListSourcesOf(suite)))
        return drawing.Failure();
    bool hasRepositions = false;
    DrawingEntity record;
    // Bounded by the header's count and by the records on file, so a header that counts too many
    // does not lead to a read past the end.
    for (std::int32_t r = 2; r <= header.RecordCount && r <= drawing.RecordsOnFile(); ++r) {
        if (!drawing.Read(r, record)) return drawing.Failure();
        if (record.EntityCode == kCodeReposition || record.EntityCode == kCodeSheetManipulation) {
            hasRepositions = true;
            break;
        }
    }
    drawing.Close();
    model.Reposition = RepositionBoxFor(suite, hasRepositions, clampsValid);
    model.MissingTools = generator.Tools.Reports;
    model.PresetTurretFault = generator.PresetTurretFault;

    if (Status s = UpdateProgramSequence(suite, generator, model); !s) return s;
    // Having no tools is not a failure: the load succeeds with InvalidTooling set, empty rows and
    // LoadTurretEnabled left false.
    if (model.ToolCount <= 0) {
        model.InvalidTooling = true;
    } else {
        // The rows are built from the file and not from memory, so they show the stations that
        // were really stored.
        const auto read = ReadProgramSequence(work.ProgramSequence());
        if (!read) return Status::Failure(work.ProgramSequence(), "Program Sequence Not As Written").Because(read.Outcome);
        if (static_cast<int>(read.Value.Tools.size()) != model.ToolCount)
            return Status::Failure(work.ProgramSequence(), "Program Sequence Not As Written");
        model.Turret = {read.Value.TurretNumber, read.Value.TurretName};
        for (const SequenceTool& line : read.Value.Tools) {
            model.ToolKeys.push_back(SequenceToolKey(line));
            model.ToolTypes.push_back(line.TypeNumber);
            model.ToolStations.push_back(line.Station);
            model.ToolTexts.push_back(ToolColumnTexts(suite, line));
        }
        model.Busy = true;
        model.Selected = 0;
        model.Busy = false;
        model.SavedTurretCount = CountIndexEntries(suite, suite.Material.TurretBase);
        model.LoadTurretEnabled = model.SavedTurretCount > 0;
    }
    if (!suite.Punching && !suite.SpecSwitch) model.AutoConfirm = true;
    return Status::Success();
}

void UnloadTurretRows(const Suite& suite, TurretModel& model) {
    model.SavedTurretCount = CountIndexEntries(suite, suite.Material.TurretBase);
}

namespace {

// All the row tables are exchanged together; a table left out here would come to describe other
// tools than its neighbours. The indices are not checked, so callers keep them within ToolCount.
void SwapRows(TurretModel& m, int a, int b) {
    const auto i = static_cast<std::size_t>(a);
    const auto j = static_cast<std::size_t>(b);
    std::swap(m.ToolKeys[i], m.ToolKeys[j]);
    std::swap(m.ToolTypes[i], m.ToolTypes[j]);
    std::swap(m.ToolStations[i], m.ToolStations[j]);
    std::swap(m.ToolTexts[i], m.ToolTexts[j]);
}

}  // namespace

void MoveToolDown(TurretModel& m) {
    const int r = m.Selected;
    // Also covers no selection (-1) and an empty table.
    if (r < 0 || r >= m.ToolCount - 1) return;
    m.Busy = true;
    SwapRows(m, r, r + 1);
    // The selection follows the tool, so repeated calls carry the same tool further down.
    m.Selected = r + 1;
    m.Busy = false;
}

void MoveToolUp(TurretModel& m) {
    const int r = m.Selected;
    if (r <= 0 || r > m.ToolCount - 1) return;
    m.Busy = true;
    SwapRows(m, r, r - 1);
    m.Selected = r - 1;
    m.Busy = false;
}

void AutoSortRows(TurretModel& m) {
    m.Busy = true;
    const int n = m.ToolCount;
    // Five rows give gaps 2, 1, 0, because 2.5 and 0.5 round to the even number. The loop ends by
    // that last step: rounding 0.5 up would keep the gap at 1 for good.
    int gap = static_cast<int>(NearestWhole(n / 2.0));
    while (gap > 0) {
        for (int i = gap; i <= n - 1; ++i) {
            // Sinks one row through its chain of rows a gap apart, stopping at the first pair in
            // order since the chain before it is already sorted. Equal stations are not exchanged.
            for (int a = i - gap; a >= 0 && m.ToolStations[static_cast<std::size_t>(a)] >
                                                m.ToolStations[static_cast<std::size_t>(a + gap)];
                 a -= gap) {
                SwapRows(m, a, a + gap);
                m.Selected = 0;
            }
        }
        gap = static_cast<int>(NearestWhole(gap / 2.0));
    }
    m.Busy = false;
}

// Station 0 counts in the comparison too, so at most one row may lack a station, and it must be of
// the cutting tool's type. An empty table passes.
bool LayoutAllocated(const TurretModel& m, std::int16_t cuttingToolType) {
    for (int k = 0; k < m.ToolCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (m.ToolTypes[i] != cuttingToolType && m.ToolStations[i] < 1) return false;
        for (int j = 0; j < m.ToolCount; ++j)
            if (j != k && m.ToolStations[static_cast<std::size_t>(j)] == m.ToolStations[i]) return false;
    }
    return true;
}

std::vector<std::string> FinalSequenceLines(const TurretModel& m) {
    std::vector<std::string> lines{SequenceTurretLine(m.Turret.Name, m.Turret.Number)};
    for (int k = 0; k < m.ToolCount; ++k)
        lines.push_back(FinalSequenceLine(m.ToolKeys[static_cast<std::size_t>(k)],
                                          m.ToolStations[static_cast<std::size_t>(k)]));
    // This marker ends the reading in UpdateProgramSequence when the lines come back as the saved
    // sequence.
    lines.push_back("******");
    return lines;
}

Status ReplaceMainCopies(const std::string& programDirectory) {
    const WorkFiles work(programDirectory);
    // Old copies go first, or a side file that the split set no longer has would stay behind. File
    // names are appended directly, so programDirectory must end with a separator. A failure midway
    // leaves the main set incomplete.
    for (const auto& e : ListDirectory(programDirectory)) {
        if (e.isDirectory) continue;
        if (MatchesPattern(e.name, std::string(kMainPattern)) && !RemoveFile(programDirectory + e.name))
            return Status::Failure(programDirectory + e.name, "Cannot Delete The File").Because(errno);
    }
    // The drawing is copied by name here, so the loop below can pass over drw.
    if (Status s = CopyFileBytes(work.SplitDrawing(), work.MainDrawing()); !s) return s;
    for (const auto& e : ListDirectory(programDirectory)) {
        if (e.isDirectory || !MatchesPattern(e.name, std::string(kSplitPattern))) continue;
        const std::string extension = FileExtension(e.name);
        if (extension.empty()) continue;
        // Letter case aside, as the file names themselves.
        static constexpr std::array<const char*, 8> kStay = {"dxf", "drg", "drw", "prg", "rpt", "inf", "usr", "seq"};
        bool stays = false;
        for (const char* x : kStay) stays = stays || EqualsIgnoreCase(extension, x);
        if (stays) continue;
        if (Status s = CopyFileBytes(programDirectory + e.name, work.Main(extension)); !s) return s;
    }
    return Status::Success();
}

Status ConfirmTurret(Suite& suite, Generator& generator, const TurretModel& model, bool sortTools,
                     bool autoReposition, Ui& ui) {
    const WorkFiles work(suite.ProgramDirectory);
    const auto lines = FinalSequenceLines(model);
    // Written before the job's lock is sought: if that wait is given up, this file already holds
    // the new sequence while the saved one keeps the old.
    if (Status s = WriteTextLines(work.ProgramSequence(), lines); !s) return s;
    // Stores the same lines under the name UpdateProgramSequence looks for, so the next load
    // starts from this layout.
    if (Status s = ChangePartFiles(generator.JobStem, "Tarniprg: Program Sequence Of " + generator.ProgramName,
                                   [&] { return WriteTextLines(generator.JobStem + ".seq", lines); }, ui,
                                   work.JobDrawingRead());
        !s)
        return s;
    if (sortTools) {
        const auto read = ReadProgramSequence(work.ProgramSequence());
        if (!read) return Status::Failure(work.ProgramSequence(), "Cannot Read The Program Sequence").Because(read.Outcome);
        if (Status s = SortDrawingBySequence(work.SplitDrawing(), read.Value.Tools); !s) return s;
        // Has to follow the sort, since the main files are copied from the split drawing just
        // sorted.
        if (Status s = ReplaceMainCopies(suite.ProgramDirectory); !s) return s;
    }
    // Reached only when all the file work succeeded; a failure leaves the former request in place.
    generator.AutoReposition = autoReposition;
    return Status::Success();
}

}  // namespace tarnivex
