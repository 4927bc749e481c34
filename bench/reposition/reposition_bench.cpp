// Auto-reposition of a long part without hits in the clamp band: a sheet of 9000 on a machine of
// 2500 travel, so four zones. Runs the sheet analysis, the default clamp layout and the zone pass
// over a generated part of punches spread along X, and compares the zone pass with a plain copy
// of the records it reads (every zone reads all records still waiting). Prints the times, the
// ratio and the peak memory after each size. Arguments: record counts (10,000 and 100,000
// unless given). Build without sanitizers for meaningful times.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../hits/plain_copy.h"
#include "bench_machine.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"
#include "program/reposition/clamp_calculation.h"
#include "program/reposition/clamp_search.h"
#include "program/reposition/sheet_analysis.h"
#include "program/reposition/zone_pass.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr float kSheetX = 9000;

// The punches' X places, spread over the sheet by a fixed sequence.
std::vector<float> Places(long records) {
    std::vector<float> x;
    unsigned long seed = 12345;
    for (long i = 0; i + 1 < records; ++i) {
        seed = seed * 6364136223846793005UL + 1442695040888963407UL;
        x.push_back(50.0f + static_cast<float>((seed >> 33) % 885000) / 100.0f);
    }
    return x;
}

bool WriteSource(const std::string& path, const std::vector<float>& xs, const BindContext& bind) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader header;
    ClearEntity(header);
    header.Params(kHeaderSheetX) = kSheetX;
    header.Params(kHeaderSheetY) = 1250;
    header.RecordCount = static_cast<std::int32_t>(xs.size() + 1);
    bool ok = file.Write(1, header);
    StationRecord tool;
    ClearStationRecord(tool);
    tool.Defined = -1;
    tool.ShapeCode = "A";
    tool.Dims(1) = 10;
    tool.Station.TypeNumber = 1;
    tool.Station.TypeClass = 20;
    DrawingEntity punch;
    for (std::size_t i = 0; ok && i < xs.size(); ++i) {
        ClearEntity(punch);
        punch.EntityCode = kCodePunch;
        punch.EntityName = FixedName("Punch");
        punch.Tool = tool;
        punch.Points(4) = Point{xs[i], static_cast<float>(100 + (i * 37) % 1000)};
        BindEntity(punch, bind);
        ok = file.Write(static_cast<std::int32_t>(i + 2), punch);
    }
    return file.Close() && ok;
}

int RunOnce(long records, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    Suite suite;
    RepositionRun run;
    bench::SetUpMachine(suite, run, dir.string() + "/", 2);
    SilentUi ui;
    NoRepositionStatus status;
    RepositionContext c{suite, ui, status, run};

    const std::vector<float> xs = Places(records);
    run.RepoSrcPath = (dir / "RepoSrc.drw").string();
    if (!WriteSource(run.RepoSrcPath, xs, run.Bind)) {
        std::fprintf(stderr, "cannot write %s\n", run.RepoSrcPath.c_str());
        return 1;
    }

    auto start = Clock::now();
    if (Status st = AnalyseSheet(c); !st) {
        std::fprintf(stderr, "analysis: %s\n", st.Text().c_str());
        return 1;
    }
    const double analysis = Seconds(start);
    start = Clock::now();
    if (Status st = CalculateTwoClampPositions(c, ClampSearchFor(2)); !st) {
        std::fprintf(stderr, "clamp layout: %s\n", st.Text().c_str());
        return 1;
    }
    const double layout = Seconds(start);

    // The records each zone reads: those still waiting beyond the zone before.
    long read = 0;
    double end = -1e300;  // the first zone reads every record
    for (int k = 0; k <= run.RepositionCount; ++k) {
        read += static_cast<long>(std::count_if(xs.begin(), xs.end(), [&](float x) { return x > end; }));
        end = k == 0 ? run.ZoneEnd : end + run.RepositionMoves[static_cast<std::size_t>(k)];
    }

    DrawingHeader header;
    ClearEntity(header);
    header.Params(kHeaderSheetX) = kSheetX;
    if (!run.ZoneInput.Create(run.Files.RepositionWork(4)) ||
        !run.Output.Open(run.Files.RepositionOutput(), DrawingFile::Mode::Create)) {
        std::fprintf(stderr, "cannot open the zone files\n");
        return 1;
    }
    run.OutputCount = 0;
    if (!WriteOutputRecord(c, header)) return 1;
    const int zones = run.RepositionCount + 1;
    start = Clock::now();
    if (Status st = RunZonePass(c, MissingZoneSplitters()); !st) {
        std::fprintf(stderr, "zone pass: %s\n", st.Text().c_str());
        return 1;
    }
    const double pass = Seconds(start);
    run.ZoneInput.Close();
    run.Output.Close();
    const long outputs = run.OutputCount;

    // The yardstick: the source copied plainly, scaled to the bytes of the work records read.
    const std::string copy = (dir / "Copy.drw").string();
    double copySeconds = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t = Clock::now();
        if (!PlainCopy(run.RepoSrcPath, copy)) return 1;
        copySeconds = std::min(copySeconds, Seconds(t));
    }
    const double sourceBytes = static_cast<double>(std::filesystem::file_size(run.RepoSrcPath));
    const double readBytes = static_cast<double>(read) * static_cast<double>(RepositionWorkRecord::kSize);
    const double yardstick = copySeconds * readBytes / sourceBytes;
    const double ratio = pass / yardstick;
    std::printf("%ld records, %d zones, %ld records read by the zone pass, %ld written: analysis %.4f s, "
                "clamp layout %.6f s, zone pass %.4f s, plain copy of the records read %.4f s, "
                "zone pass/copy %.2f%s, peak memory %ld kB\n",
                records, zones, read, outputs - 1, analysis, layout, pass, yardstick, ratio,
                ratio > 3 ? "  (above 3)" : "", bench::PeakKilobytes());
    return outputs - 1 == static_cast<long>(xs.size()) + run.RepositionCount ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::max(10L, std::atol(argv[i])));
    if (sizes.empty()) sizes = {10000, 100000};
    const auto dir = std::filesystem::temp_directory_path() / ("reposition_bench_" + std::to_string(::getpid()));
    int status = 0;
    for (long records : sizes) status |= RunOnce(records, dir / std::to_string(records));
    std::filesystem::remove_all(dir);
    return status;
}
