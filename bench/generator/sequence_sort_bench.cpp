// Sorts a working drawing of 100,000 records (40 punching tools used in turn, every fifth hit
// followed by an untooled record, two reposition records) by a sequence that names the tools in
// reverse order, and compares the time with a plain copy of the same file. Prints the
// sort/copy ratio. An argument sets the record count. Build without sanitizers for meaningful
// times. Times are the best of several runs, wall-clock and processor time of the process.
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
#include "../timing.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "program/generator/sequence_sort.h"
#include "program/generator/turret_model.h"

using namespace tarnivex;

namespace {

StationRecord ToolNumber(int n) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = n % 2 ? "A" : "B";
    t.Description = "TOOL " + std::to_string(n);
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = static_cast<float>(5 + n);
    t.Dims(2) = n % 2 ? 0.0f : static_cast<float>(5 + n);
    t.Station = {1, 15};
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::max(10L, std::atol(argv[1])) : 100000;
    const int tools = 40;
    const auto dir = std::filesystem::temp_directory_path() / ("sequence_sort_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string master = (dir / "Master.drw").string();
    const std::string drawing = (dir / "Progsplt.drw").string();
    const std::string copy = (dir / "Copy.drw").string();

    std::vector<SequenceTool> sequence;
    for (int n = tools - 1; n >= 0; --n) {
        const StationRecord t = ToolNumber(n);
        SequenceTool line;
        line.ShapeCode = t.ShapeCode;
        line.Description = "TOOL " + std::to_string(n);
        for (std::size_t k = 0; k < 4; ++k) line.Dims[k] = t.Dims.Items[k];
        line.AngleText = ToolAngleText(t.Station.TypeClass, t.AngleOffset);
        line.TypeNumber = t.Station.TypeNumber;
        sequence.push_back(line);
    }
    {
        DrawingFile file;
        if (!file.Open(master, DrawingFile::Mode::Create)) return 1;
        DrawingHeader header;
        header.RecordCount = static_cast<std::int32_t>(records);
        bool ok = file.Write(1, header);
        DrawingEntity hit;
        hit.EntityCode = kCodePunch;
        DrawingEntity move;
        move.EntityCode = kCodeMove;
        DrawingEntity repo;
        repo.EntityCode = kCodeReposition;
        std::vector<StationRecord> all;
        for (int n = 0; n < tools; ++n) all.push_back(ToolNumber(n));
        for (long r = 2; ok && r <= records; ++r) {
            const long i = r - 2;
            if (r == records / 3 || r == 2 * records / 3) {
                ok = file.Write(static_cast<std::int32_t>(r), repo);
            } else if (i % 5 == 4) {
                ok = file.Write(static_cast<std::int32_t>(r), move);
            } else {
                hit.Tool = all[static_cast<std::size_t>(i % tools)];
                ok = file.Write(static_cast<std::int32_t>(r), hit);
            }
        }
        if (!file.Close() || !ok) {
            std::fprintf(stderr, "cannot write %s\n", master.c_str());
            return 1;
        }
    }

    int status = 0;
    bench::Best sort, plain, atomic;
    for (int i = 0; i < 5; ++i) {
        std::filesystem::copy_file(master, drawing, std::filesystem::copy_options::overwrite_existing);
        const bench::Stopwatch watch;
        const Status done = SortDrawingBySequence(drawing, sequence);
        sort.Take(watch);
        if (!done) {
            std::fprintf(stderr, "SortDrawingBySequence failed: %s\n", done.Text().c_str());
            status = 1;
        }
    }
    if (std::filesystem::file_size(drawing) != std::filesystem::file_size(master)) {
        std::fprintf(stderr, "the sorted drawing has another size\n");
        status = 1;
    }
    for (int i = 0; i < 5; ++i) {
        const bench::Stopwatch watch;
        if (!PlainCopy(drawing, copy)) status = 1;
        plain.Take(watch);
    }
    // The sort replaces the drawing through the atomic file, which syncs it to disk: the copy
    // made the same way is the second yardstick.
    for (int i = 0; i < 3; ++i) {
        const bench::Stopwatch watch;
        if (!CopyFileBytes(drawing, copy)) status = 1;
        atomic.Take(watch);
    }
    const double ratio = sort.Wall / plain.Wall;
    std::printf("sort by a sequence of %d tools: %ld records (%.1f MB)\n", tools, records,
                static_cast<double>(std::filesystem::file_size(drawing)) / 1e6);
    std::printf("  plain copy  %.4f s wall, %.4f s processor\n", plain.Wall, plain.Processor);
    std::printf("  atomic copy %.4f s wall, %.4f s processor\n", atomic.Wall, atomic.Processor);
    std::printf("  sort        %.4f s wall, %.4f s processor; sort/copy %.2f wall, %.2f processor%s; "
                "sort/atomic copy %.2f wall\n",
                sort.Wall, sort.Processor, ratio, sort.Processor / plain.Processor, ratio > 3 ? "  (above 3)" : "",
                sort.Wall / atomic.Wall);
    std::filesystem::remove_all(dir);
    return status;
}
