// Time of the completion of a reverse processor's drawing against a plain copy of the same
// file, both through a synced replacement. Prints the best of five wall and processor times of
// each and their ratios (goal: within 3 times), and the peak memory after a drawing of a tenth
// of the size and after the full one (goal: the same).
//   completion_bench [records]     (100000 unless given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "reverse/completion.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace tarnivex;

// Seconds. Both start far above any real time, so the first std::min in Measure replaces them.
struct Times {
    double wall = 1e9;
    double cpu = 1e9;
};

// ru_maxrss is the high-water mark of the whole process and never falls, so a reading covers
// everything run before it. Linux gives it in kilobytes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A processor's drawing: punches, profiles, patterns, moves and a few kinds the completion drops.
void MakeDrawing(const std::string& path, int records) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) std::exit(2);
    // The header is record 1 and RecordCount includes it, so `records` of 10 means nine entities,
    // in records 2 to 10.
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = 1000;
    header.RecordCount = records;
    file.Write(1, header);
    const std::int16_t codes[] = {210, 210, 120, 220, 130, 110, 225, 151, 500, 311};
    DrawingEntity e;
    ClearEntity(e);
    for (int r = 2; r <= records; ++r) {
        // The ten codes repeat by record number: record 2 takes 120, record 11 takes 210 again.
        // The entity is reused, so fields not set in the loop keep their cleared values.
        e.EntityCode = codes[r % 10];
        e.Tool.Station.TypeNumber = static_cast<std::int16_t>(r % 40);
        e.Tool.Angle = static_cast<float>(r % 360);
        e.Side = 1;
        e.Points(1) = {static_cast<float>(r % 2500), static_cast<float>(r % 1250)};
        file.Write(r, e);
    }
    if (!file.Close()) std::exit(2);
}

// `ok` is only ever cleared here. After one failure the && chains skip the remaining work while
// the clocks still run, so the printed times mean something only when `ok` stays true.
Times Measure(const fs::path& root, int records, bool& ok) {
    Suite suite;
    suite.ProgramDirectory = root.string() + "/";
    suite.SpecValue[7] = 2500;
    suite.SpecValue[8] = 1250;
    suite.ClampCount = 2;
    suite.ClampPositions[1] = {50, 400};
    suite.ClampPositions[2] = {300, 1200};
    reverse::ReverseState state;
    // Fills the even slots 0 to 38, twenty tools, with type number 25 where k divides by 4 and 12
    // otherwise: slot 4 gets 25, slot 6 gets 12.
    for (int k = 0; k < 40; k += 2) {
        StationRecord& t = state.StationTable[static_cast<std::size_t>(k)];
        t.Defined = -1;
        t.ShapeCode = "A";
        t.Dims(1) = 10;
        t.Station = {3, k % 4 == 0 ? std::int16_t{25} : std::int16_t{12}};
    }
    const std::string master = (root / "master.drw").string();
    const std::string drawing = (root / "PART.drw").string();
    MakeDrawing(master, records);
    Times plain, done;
    for (int run = 0; run < 5; ++run) {
        // Restored in each run, so that every completion starts from the same input.
        ok = ok && CopyFileBytes(master, drawing).Ok;  // the processor's drawing, untimed
        ok = ok && ReplaceFile(suite.ProgramDirectory + "Reverse.pth", (root / "PART").string() + "\r\n").Ok;
        auto wall = Clock::now();
        // std::clock counts processor time of the process, so waiting for the disk shows in the
        // wall time only.
        std::clock_t cpu = std::clock();
        ok = ok && CopyFileBytes(master, (root / "Plain.drw").string()).Ok;
        // Each minimum is kept on its own: the best wall and the best processor time may come from
        // different runs.
        plain.wall = std::min(plain.wall, std::chrono::duration<double>(Clock::now() - wall).count());
        plain.cpu = std::min(plain.cpu, static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
        wall = Clock::now();
        cpu = std::clock();
        ok = ok && reverse::CompleteDrawing(suite, state, {"", "2500", "1250", "100", "500"}).Ok;
        done.wall = std::min(done.wall, std::chrono::duration<double>(Clock::now() - wall).count());
        done.cpu = std::min(done.cpu, static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    }
    std::printf("completion of a drawing of %d records:\n", records);
    std::printf("  plain copy:  wall %.4f s, processor %.4f s\n", plain.wall, plain.cpu);
    std::printf("  completion:  wall %.4f s, processor %.4f s\n", done.wall, done.cpu);
    // A copy shorter than one clock tick can measure 0; the ratio then prints as 0.00 instead of
    // dividing by zero.
    std::printf("  ratio:       wall %.2f, processor %.2f (goal: within 3)\n", plain.wall > 0 ? done.wall / plain.wall : 0.0,
                plain.cpu > 0 ? done.cpu / plain.cpu : 0.0);
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    // At least 2, the header and one entity; an argument that is not a number gives 0 from atoi
    // and so becomes 2.
    const int records = std::max(2, argc > 1 ? std::atoi(argv[1]) : 100000);
    const fs::path root = fs::temp_directory_path() / ("tarnivex_completion_bench_" + std::to_string(::getpid()));
    fs::create_directories(root);
    bool ok = true;
    // The small drawing must go first: after the large one the peak would already hold its memory
    // and both readings would agree whatever the completion used.
    Measure(root, std::max(2, records / 10), ok);
    const long small = PeakKilobytes();
    Measure(root, records, ok);
    const long large = PeakKilobytes();
    std::printf("peak memory: %ld kB after %d records, %ld kB after %d records\n", small, std::max(2, records / 10),
                large, records);
    fs::remove_all(root);
    // Only failed steps change the exit code; a missed goal does not.
    return ok ? 0 : 1;
}
