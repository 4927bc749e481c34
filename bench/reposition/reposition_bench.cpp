// Auto-reposition over a generated part of 100,000 records on a sheet 8000 long that needs four
// zones (no hit in the clamp band): punches, linear patterns, grids along X and turned, arc
// patterns, line and arc profiles, so that every kind crosses each zone bound. Runs the sheet
// analysis, the default clamp layout and the zone pass, and compares each zone with a plain copy
// of the records it read. Prints the ratios and the peak memory of the pass. An argument sets
// the record count; a second, "punches", makes every record a punch. Build without sanitizers
// for meaningful times. Each zone is timed in wall-clock and in processor time; each copy is the
// best of three.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../hits/plain_copy.h"
#include "common/tool_records.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"
#include "program/reposition/clamp_calculation.h"
#include "program/reposition/reposition_run.h"
#include "program/reposition/sheet_analysis.h"
#include "program/reposition/zone_pass.h"
#include "program/reposition/zone_splitters.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Counts the processor time of the whole process, every thread together. Time spent waiting for
// the disk is not in it, which is why it is reported beside wall-clock time.
double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The system keeps this as a high-water mark for the whole process: it can rise but never falls,
// so the moment of the call decides what it covers.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The zone pass handles window events once at the end of each zone: the moment and the zone's
// input are taken there.
class ZoneClock : public SilentUi {
public:
    // Keeps a reference, not a copy, so that each call sees the record count of that moment; the
    // run must outlive the clock.
    explicit ZoneClock(const RepositionRun& run) : run_(run) {}
    // Each call adds one entry to all three lists, so index z means the same zone in each of them.
    // Only end times are kept: main takes a zone's duration from the end before it.
    void ProcessEvents() override {
        ends.push_back(Clock::now());
        processorEnds.push_back(ProcessorSeconds());
        inputs.push_back(run_.ZoneRecordCount);
    }
    std::vector<Clock::time_point> ends;
    std::vector<double> processorEnds;
    std::vector<std::int32_t> inputs;

private:
    const RepositionRun& run_;
};

// Clears the record first, so that fields not set here hold no leftovers, and fills the
// description with blanks to its fixed width.
StationRecord Tool(const std::string& letter, std::int16_t type, std::int16_t typeClass) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = letter + " TOOL";
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = 10;
    t.Dims(2) = 10;
    t.Station = {type, typeClass};
    return t;
}

// Record n of the part: a kind by turn, placed along X so that the kinds mix at every bound;
// only punches when asked, for the yardstick of the pass itself.
DrawingEntity PartRecord(long n, long count, bool punchesOnly, const BindContext& bind) {
    // Spreads the records evenly over 7800 of the 8000 long sheet: of 100,000 records, n = 0 lies
    // at 50, n = 50,000 at 3950 and the last just short of 7850, which leaves room for the 60 a
    // line profile adds.
    const float x = 50.0f + static_cast<float>(7800.0 * static_cast<double>(n) / static_cast<double>(count));
    // 37 and 1000 share no factor, so 1000 records in a row take every whole Y from 100 to 1099
    // once: n = 27 gives 1099, n = 28 gives 136. No record is placed below 100.
    const float y = 100.0f + static_cast<float>((n * 37) % 1000);
    const StationRecord punch = Tool("B", 1, 20);
    // The types given to the two tools, 1 and 5, are the station types main fills in; a tool of
    // another type needs its entry there too.
    const StationRecord cut = Tool("P", 5, 1);
    DrawingEntity e;
    ClearEntity(e);
    e.Tool = punch;
    // Of every eight records two are punches, two are grids and one is of each other kind. With
    // punchesOnly the choice is always 0.
    switch (punchesOnly ? 0 : n % 8) {
        case 0:
        case 1:
            e.EntityCode = kCodePunch;
            e.EntityName = FixedName("Punch");
            e.Points(4) = {x, y};
            break;
        case 2:
            e.EntityCode = kCodeLinearPattern;
            e.EntityName = FixedName("Linear Pattern");
            e.Points(5) = {x, y};
            // The values must agree with each other: from x to x + 40 in steps of 10 makes the 5
            // of the count.
            e.Points(6) = {x + 40, y};
            e.Params(1) = 40;
            e.Params(2) = 10;
            e.Counts(1) = 5;
            break;
        case 3:
        case 4:
            e.EntityCode = kCodeGridPattern;
            e.EntityName = FixedName("Grid Pattern");
            e.Points(1) = {x, y};
            e.Params(1) = 40;
            e.Params(2) = 20;
            e.Params(3) = 10;
            e.Params(4) = 10;
            // Remainder 3 gives the grid along X, remainder 4 the one turned by 30 degrees.
            e.Params(10) = n % 8 == 3 ? 0.0f : 30.0f;
            e.Counts(1) = 3;
            e.Counts(2) = 2;
            break;
        case 5:
            e.EntityCode = kCodeArcPattern;
            e.EntityName = FixedName("Arc Pattern");
            e.Points(4) = {x, y};
            e.Params(1) = 25;
            e.Params(10) = 90;
            e.Params(11) = 300;
            // 300 degrees in steps of 60 make 5 gaps, hence the 6 in the count.
            e.Params(12) = 60;
            e.Counts(1) = 6;
            e.Counts(2) = 1;
            break;
        case 6:
            e.EntityCode = kCodeLineProfile;
            e.EntityName = FixedName("Line Profile");
            e.Tool = cut;
            e.Points(1) = {x, y};
            e.Points(3) = {x + 60, y + 20};
            // Length and angle follow from the end points and must change with them: the square
            // root of 60² + 20² is 63.2456, and the angle whose tangent is 20 / 60 is 18.4349
            // degrees.
            e.Params(1) = 63.245553f;
            e.Params(10) = 18.434949f;
            break;
        default:
            e.EntityCode = kCodeArcProfile;
            e.EntityName = FixedName("Arc Profile");
            e.Tool = cut;
            e.Points(4) = {x, y};
            e.Params(1) = 30;
            e.Params(10) = 270;
            e.Params(11) = 180;
            break;
    }
    // Binding comes last, when the tool and the fields of the kind are final.
    BindEntity(e, bind);
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and so gives 20 records, not the default. Twenty are
    // enough for each kind to occur at least twice.
    const long records = argc > 1 ? std::max(20L, std::atol(argv[1])) : 100000;
    const bool punchesOnly = argc > 2 && std::string(argv[2]) == "punches";
    const auto dir = std::filesystem::temp_directory_path() / ("reposition_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    // A two-clamp machine travelling -20..2520.
    Suite suite;
    suite.Variant = ProgramVariant::Rodexil;
    suite.ProgramDirectory = dir.string() + "/";
    suite.DirectionOption = 1;
    suite.SpecValue[10] = -20;
    suite.SpecValue[11] = 2520;
    suite.SpecValue[13] = 1500;
    suite.SpecValue[15] = 1000;
    suite.SpecValue[16] = 100;
    suite.SpecValue[17] = 1200;
    suite.SpecValue[19] = 30;
    suite.SpecValue[22] = 80;
    suite.SpecValue[23] = 200;
    suite.ClampCount = 2;
    suite.ClampPositions[1] = {100, 1200};
    suite.ClampPositions[2] = {200, 1300};
    suite.Stations.StationTypes[1] = StationType{1, "Type 1", 20, 15, 25, 4, 4};
    suite.Stations.StationTypes[5] = StationType{5, "Type 5", 1, 0, 0, 1, 1};

    RepositionRun run;
    run.Polar = PolarForm::Raw;
    run.Bind.DirectionOption = 1;
    run.Files = WorkFiles(suite.ProgramDirectory);
    // Copied from the suite, so that the clamp ranges are written down in one place only.
    for (int i = 1; i <= 2; ++i) {
        run.MachineClamps[static_cast<std::size_t>(i)].MinPosition = suite.ClampPositions[static_cast<std::size_t>(i)].MinPosition;
        run.MachineClamps[static_cast<std::size_t>(i)].MaxPosition = suite.ClampPositions[static_cast<std::size_t>(i)].MaxPosition;
    }
    run.ClampHalfWidth = 40;
    run.ClampsInUse = 2;
    // The same bounds as SpecValue 10 and 11 above; change them together.
    run.ZoneStart = -20;
    run.ZoneEnd = 2520;
    run.EndMargin = 40;
    run.TravelOffset = 20;
    run.TravelLength = 2500;
    run.RepoSrcPath = run.Files.RepositionSource();

    {
        DrawingFile file;
        if (!file.Open(run.RepoSrcPath, DrawingFile::Mode::Create)) return 1;
        DrawingHeader header;
        ClearEntity(header);
        header.Params(kHeaderSheetX) = 8000;
        header.Params(kHeaderSheetY) = 1250;
        // The header is itself record 1 and is counted: 100,000 part records give 100,001,
        // numbered 2 to 100,001 below.
        header.RecordCount = static_cast<std::int32_t>(records + 1);
        bool ok = file.Write(1, header);
        for (long n = 0; ok && n < records; ++n) ok = file.Write(static_cast<std::int32_t>(n + 2), PartRecord(n, records, punchesOnly, run.Bind));
        // Close stands first in the condition so that the file is closed even after a failed
        // write.
        if (!file.Close() || !ok) {
            std::fprintf(stderr, "cannot write %s\n", run.RepoSrcPath.c_str());
            return 1;
        }
    }

    ZoneClock ui(run);
    NoRepositionStatus status;
    RepositionContext c{suite, ui, status, run};
    int result = 0;
    // Reports and records a failure without leaving main. The later steps test result, so they are
    // skipped and the folder is still removed at the end.
    const auto fail = [&](const char* step, const Status& st) {
        std::fprintf(stderr, "%s failed: %s\n", step, st.Text().c_str());
        result = 1;
    };
    if (Status st = AnalyseSheet(c); !st) fail("analysis", st);
    if (result == 0) {
        // No hit lies in the clamp band, so the layout never searches.
        const auto noSearch = [](RepositionContext&, auto&) { return Status::Failure("", "a clamp search was asked for"); };
        if (Status st = CalculateTwoClampPositions(c, noSearch); !st) fail("clamp layout", st);
    }
    // Both files must be open before the output header is written and the pass begins.
    if (result == 0 && (!run.ZoneInput.Create(run.Files.RepositionWork(4)) ||
                        !run.Output.Open(run.Files.RepositionOutput(), DrawingFile::Mode::Create))) {
        fail("work files", Status::Failure(run.Files.RepositionWork(4), "cannot be made"));
    }
    Clock::time_point start = Clock::now();
    double processorStart = ProcessorSeconds();
    if (result == 0) {
        DrawingHeader header;
        ClearEntity(header);
        if (Status st = WriteOutputRecord(c, header); !st) fail("output header", st);
        // The clocks are taken again here, so that writing the header does not count towards the
        // first zone.
        start = Clock::now();
        processorStart = ProcessorSeconds();
        if (Status st = RunZonePass(c, BuiltZoneSplitters()); !st) fail("zone pass", st);
        // Reached after a failed pass too, since fail returns here; both files are closed before
        // their folder is removed.
        run.Output.Close();
        run.ZoneInput.Close();
    }
    // Read before the comparison below, so that the buffers of the copies cannot raise the figure.
    const long peak = PeakKilobytes();

    // Each zone against a plain copy of as many work records as it read.
    const std::string scratch = (dir / "Scratch").string();
    const std::string copy = (dir / "Copy").string();
    double worst = 0;
    double worstProcessor = 0;
    for (std::size_t z = 0; result == 0 && z < ui.ends.size(); ++z) {
        // A zone lasts from the previous end to its own, the first from the start of the pass:
        // ends at 2 s and 5 s after the start mean zones of 2 s and 3 s.
        const double zoneSeconds =
            std::chrono::duration<double>(ui.ends[z] - (z == 0 ? start : ui.ends[z - 1])).count();
        const double zoneProcessor = ui.processorEnds[z] - (z == 0 ? processorStart : ui.processorEnds[z - 1]);
        {
            // Opening for writing empties the file of the zone before. The filler has the size of
            // the zone's input, count times record size, and making it is not timed.
            std::FILE* f = std::fopen(scratch.c_str(), "wb");
            if (!f) return 1;
            const std::vector<char> record(RepositionWorkRecord::kSize, 'x');
            for (std::int32_t i = 0; i < ui.inputs[z]; ++i) std::fwrite(record.data(), 1, record.size(), f);
            std::fclose(f);
        }
        double copySeconds = 1e9;
        double copyProcessor = 1e9;
        // The best wall time and the best processor time are kept separately and may come from
        // different rounds.
        for (int i = 0; i < 3; ++i) {
            const auto t0 = Clock::now();
            const double p0 = ProcessorSeconds();
            // A failed copy still lets this zone's line print, then ends the outer loop through
            // result.
            if (!PlainCopy(scratch, copy)) result = 1;
            copySeconds = std::min(copySeconds, Seconds(t0));
            copyProcessor = std::min(copyProcessor, ProcessorSeconds() - p0);
        }
        const double ratio = zoneSeconds / copySeconds;
        const double processorRatio = zoneProcessor / copyProcessor;
        worst = std::max(worst, ratio);
        worstProcessor = std::max(worstProcessor, processorRatio);
        std::printf("zone %zu: %d records read, zone pass %.4f s wall %.4f s processor, plain copy %.4f s wall "
                    "%.4f s processor, pass/copy %.2f wall %.2f processor%s\n",
                    z + 1, ui.inputs[z], zoneSeconds, zoneProcessor, copySeconds, copyProcessor, ratio,
                    processorRatio, ratio > 3 ? "  (above 3)" : "");
    }
    // Printed after a failure as well; the worst ratios stay 0 if no zone was compared.
    std::printf("reposition of %ld records: %zu zones, %d output records, worst pass/copy %.2f wall %.2f "
                "processor, peak memory %ld kB\n",
                records, ui.ends.size(), run.OutputCount, worst, worstProcessor, peak);
    // A ratio above 3 is only marked in the output. What changes the exit code here is a zone
    // count other than 4, because the figures are meant for a part that crosses three zone bounds.
    if (result == 0 && ui.ends.size() != 4) {
        std::fprintf(stderr, "the part took %zu zones, not 4\n", ui.ends.size());
        result = 1;
    }
    std::filesystem::remove_all(dir);
    return result;
}
