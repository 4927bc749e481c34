// Time of the shape library's scan of a machine's drawings for the custom shapes they use,
// against a plain read of the same files: a generated job tree of drawings in a temporary
// folder. Prints both times, their ratio (goal: under 3) and the memory the scan added.
//   shape_scan_bench [drawings] [records in all]     (300 and 100000 unless given)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/suite.h"
#include "drawing/entity.h"
#include "platform/ui.h"
#include "shapes/shape_store.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes a drawing record by record: a header, then punches with a custom shape every tenth
// record (forty names in all).
void WriteDrawing(const fs::path& path, int records, int seed) {
    std::ofstream out(path, std::ios::binary);
    std::array<char, tarnivex::DrawingEntity::kSize> bytes{};
    tarnivex::DrawingEntity header;
    header.EntityCode = 0;
    header.RecordCount = records + 1;
    tarnivex::EncodeEntity(header, bytes.data());
    out.write(bytes.data(), bytes.size());
    for (int n = 0; n < records; ++n) {
        tarnivex::DrawingEntity e;
        e.EntityCode = n % 10 == 0 ? tarnivex::kCodeLibraryShape : 210;
        if (e.EntityCode == tarnivex::kCodeLibraryShape) e.Text = "Shape " + std::to_string((seed + n) % 40);
        tarnivex::EncodeEntity(e, bytes.data());
        out.write(bytes.data(), bytes.size());
    }
}

// Reads every drawing whole, in blocks, as the plain measure of the files' cost.
std::size_t PlainRead(const fs::path& group) {
    std::size_t total = 0;
    std::array<char, 1 << 16> block{};
    for (const auto& job : fs::directory_iterator(group))
        for (const auto& file : fs::directory_iterator(job.path())) {
            std::FILE* f = std::fopen(file.path().c_str(), "rb");
            if (f == nullptr) continue;
            for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), f)) > 0;) total += got;
            std::fclose(f);
        }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int drawings = std::max(1, argc > 1 ? std::atoi(argv[1]) : 300);
    const int records = std::max(drawings, argc > 2 ? std::atoi(argv[2]) : 100000);
    const fs::path root = fs::temp_directory_path() / ("tarnivex_shape_scan_bench_" + std::to_string(::getpid()));
    const fs::path group = root / "jobs" / "PUNCH1";
    const int perFolder = 50;
    for (int d = 0; d < drawings; ++d) {
        const fs::path job = group / ("Job " + std::to_string(d / perFolder));
        fs::create_directories(job);
        // Equal shares of the records; the last drawing takes what is left.
        const int share = records / drawings;
        WriteDrawing(job / ("Part" + std::to_string(d) + ".drw"), d == drawings - 1 ? records - share * d : share, d);
    }
    tarnivex::Suite suite;
    suite.JobRoot = (root / "jobs").string() + "/";
    suite.MachineStem = "PUNCH1";
    tarnivex::SilentUi ui;
    tarnivex::ShapeLibraryState state;

    // Each measure the best of three, the files in the cache for all of them.
    double plain = 1e9, scan = 1e9;
    std::size_t bytes = 0;
    const long before = PeakKilobytes();
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        bytes = PlainRead(group);
        plain = std::min(plain, Seconds(start));
        start = Clock::now();
        tarnivex::ScanDrawings(suite, ui, state);
        scan = std::min(scan, Seconds(start));
    }
    const long added = PeakKilobytes() - before;

    std::printf("scan of %d drawings, %d records (%.1f MB):\n", drawings, records, bytes / 1e6);
    std::printf("  plain read: %.4f s\n", plain);
    std::printf("  scan:       %.4f s, %zu custom shape names\n", scan, state.UsedCustomShapes.size());
    std::printf("  ratio scan / plain read: %.2f (goal: under 3)\n", plain > 0 ? scan / plain : 0.0);
    std::printf("  peak memory added: %ld KB\n", added);
    fs::remove_all(root);
    return state.UsedCustomShapes.empty() ? 1 : 0;
}
