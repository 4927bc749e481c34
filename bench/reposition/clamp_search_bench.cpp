// The clamp searches on a long sheet with hits along the clamped edge: groups of ten hits 10 apart
// every 200 mm (2,000 hits unless an argument says otherwise), clamp step 5, on machines of two,
// three and four clamps. The clamp layout prepares the defaults and the planned moves as in a
// run; the search then places the clamps. Prints, per clamp count, the candidates the stepped
// search evaluated, the evaluations per second and the total time. Arguments: the hit count and
// the reposition stroke (2000 unless given; at 2500 the search ends at an early candidate).
// Build without sanitizers for meaningful times.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "platform/ui.h"
#include "program/reposition/clamp_calculation.h"
#include "program/reposition/clamp_search.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int RunOnce(int clamps, long hitCount, float stroke, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    Suite suite;
    RepositionRun run;
    bench::SetUpMachine(suite, run, dir.string() + "/", clamps);
    SilentUi ui;
    NoRepositionStatus status;
    RepositionContext c{suite, ui, status, run};

    std::vector<HitPoint> hits;
    for (long i = 0; i < hitCount; ++i)
        hits.push_back({static_cast<float>(150 + (i / 10) * 200 + (i % 10) * 10), 15});
    const double lastHit = hits.back().X;
    run.SheetX = static_cast<float>(lastHit + 400);
    run.SheetY = 1250;
    run.PartMaxX = lastHit + 15;
    run.HitPointCount = static_cast<std::int32_t>(hitCount);
    run.DodgeMove = 30;
    run.ClampClearance = 200;
    run.ClampInset = 100;
    // A stroke shorter than the travel (2500): no candidate makes do with the planned moves, so
    // the stepped search tries every candidate.
    suite.SpecValue[15] = stroke;

    ClampSearchStats stats;
    ClampSearchResult found;
    double searchSeconds = 0;
    const ClampSearch timed = [&](RepositionContext& context, ClampSearchResult& result) {
        const auto start = Clock::now();
        SearchClampPositions(context, clamps, hits, result, &stats);
        searchSeconds = Seconds(start);
        found = result;
        return Status::Success();
    };
    ClampLayout layout;
    if (Status st = PrepareClampSearch(c, clamps, timed, layout); !st) {
        std::fprintf(stderr, "clamp layout: %s\n", st.Text().c_str());
        return 1;
    }
    std::printf("%d clamps, %ld hits over %.0f mm, clamp step %d: %s, %d moves, clamps", clamps, hitCount,
                static_cast<double>(run.SheetX), run.ClampStep, found.Found ? "placed" : "not placed",
                run.RepositionCount);
    for (int i = 1; i <= clamps; ++i)
        std::printf(" %.1f", static_cast<double>(run.MachineClamps[static_cast<std::size_t>(i)].Position));
    std::printf("; %lld candidates in %.4f s, %.0f evaluations per second%s\n", static_cast<long long>(stats.Evaluations),
                searchSeconds, searchSeconds > 0 ? static_cast<double>(stats.Evaluations) / searchSeconds : 0.0,
                stats.Evaluations > 0 && static_cast<double>(stats.Evaluations) / searchSeconds < 100000
                    ? "  (below 100,000)"
                    : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long hits = argc > 1 ? std::max(10L, std::atol(argv[1])) : 2000;
    const float stroke = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 2000.0f;
    const auto dir = std::filesystem::temp_directory_path() / ("clamp_search_bench_" + std::to_string(::getpid()));
    int status = 0;
    for (int clamps = 2; clamps <= 4; ++clamps) status |= RunOnce(clamps, hits, stroke, dir);
    std::filesystem::remove_all(dir);
    return status;
}
