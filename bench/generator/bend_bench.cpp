// Unfolds a drawing of 20,000 records with four bends whose bend files list half the records
// each (one record in twenty a linear or grid pattern, half of them across a bend line: 1,000
// patterns in the default drawing), and compares the time with a plain copy of the drawing (best
// of three, wall-clock and processor time), and with the same copy made through a synced
// temporary and a rename, as every rewrite of the suite is made. Prints the unfold/copy ratios.
// An argument sets the record count (20,000 unless given). Build without sanitizers for
// meaningful times.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../hits/plain_copy.h"
#include "../timing.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "platform/atomic_file.h"
#include "program/generator/bend_unfold.h"

using namespace tarnivex;

namespace {

DrawingEntity BendLine(std::int16_t bend, float x) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLineLike;
    const LineFields line(e);
    line.Start() = {x, 0};
    line.End() = {x, 2000};
    const BendLineFields fields(e);
    fields.Reference() = {x, 1000};
    fields.BendNumber() = bend;
    fields.Thickness() = 1.5f;
    fields.LineAngle() = 90;
    fields.BendAngle() = 90;
    fields.ShiftDirection() = 0;
    fields.Active() = 1;
    fields.GrowsX() = 1;
    return e;
}

DrawingEntity Record(std::int32_t n, const BindContext& bind) {
    DrawingEntity e;
    ClearEntity(e);
    const float x = static_cast<float>(n % 400) * 5;
    const float y = static_cast<float>(n / 400 % 400) * 5;
    if (n % 40 == 7) {
        // Ten hits over 180 mm: every such pattern within 180 mm left of a bend line crosses it.
        e.EntityCode = kCodeLinearPattern;
        e.EntityName = "Linear Pattern";
        e.Points(5) = {x, y};
        e.Points(6) = {x + 180, y};
        e.Params(1) = 180;
        e.Params(2) = 20;
        e.Counts(1) = 10;
    } else if (n % 40 == 27) {
        e.EntityCode = kCodeGridPattern;
        e.EntityName = "Grid Pattern";
        e.Points(1) = {x, y};
        e.Params(1) = 100;
        e.Params(2) = 25;
        e.Params(3) = 40;
        e.Params(4) = 20;
        e.Counts(1) = 5;
        e.Counts(2) = 3;
    } else if (n % 3 == 0) {
        e.EntityCode = kCodeLineProfile;
        e.EntityName = "Line Profile";
        e.Points(1) = {x, y};
        e.Points(3) = {x + 40, y};
        e.Params(1) = 40;
    } else {
        e.EntityCode = kCodePunch;
        e.EntityName = "Punch";
        e.Points(4) = {x, y};
    }
    BindEntity(e, bind);
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    const std::int32_t records = argc > 1 ? std::max(8, std::atoi(argv[1])) : 20000;
    const std::string folder = (std::filesystem::temp_directory_path() / ("bend_bench_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder + "material");
    const BendContext context{folder + "material/", folder, BindContext{1, 0}};

    BendRecord allowance;
    allowance.InUse = -1;
    allowance.Radius = 1.5f;
    allowance.PositionConstant = 0.2f;
    for (std::size_t k = 0; k < allowance.Allowance.size(); ++k) allowance.Allowance[k] = 0.05f * static_cast<float>(k);
    if (!ReplaceFile(context.MaterialDirectory + "Steel.bnd", BendRecordBytes(allowance))) return 1;

    DrawingFile file;
    if (!file.Open(folder + "Bent.drw", DrawingFile::Mode::Create)) return 1;
    DrawingHeader header;
    ClearEntity(header);
    header.Text = "Steel";
    header.Params(kHeaderSheetX) = 2500;
    header.Params(kHeaderSheetY) = 1250;
    header.RecordCount = records;
    bool ok = file.Write(1, header);
    std::string bendFiles[4];
    for (std::int16_t b = 1; b <= 4; ++b) ok = ok && file.Write(b + 1, BendLine(b, 400.0f * b));
    for (std::int32_t n = 6; ok && n <= records; ++n) {
        ok = file.Write(n, Record(n, context.Bind));
        // Bend b lists every other record, each bend a different half.
        for (int b = 0; b < 4; ++b) {
            if ((n + b / 2) % 2 == b % 2) bendFiles[b] += BendLineRecordBytes({n, -1});
        }
    }
    if (!file.Close() || !ok) return 1;
    for (int b = 0; b < 4; ++b) {
        if (!ReplaceFile(folder + "Bent.b0" + std::to_string(b + 1), bendFiles[b])) return 1;
    }

    // Best of three each: a plain copy, the same copy made as every rewrite of the suite is made
    // (synced, then renamed over the old file), and the pass.
    bench::Best copy, atomic, unfold;
    for (int run = 0; run < 3; ++run) {
        bench::Stopwatch watch;
        if (!PlainCopy(folder + "Bent.drw", folder + "Copy.drw")) return 1;
        copy.Take(watch);
        watch = bench::Stopwatch();
        AtomicFile replacement;
        if (!replacement.Open(folder + "Copy.drw") || !replacement.CopyFrom(folder + "Bent.drw") ||
            !replacement.Commit())
            return 1;
        atomic.Take(watch);
        watch = bench::Stopwatch();
        const BendPassResult result = ProcessBends(context, folder + "Bent", folder + "Flat", true);
        unfold.Take(watch);
        if (result.Refused || !result.Outcome) {
            std::fprintf(stderr, "%s\n", result.Outcome.Text().c_str());
            return 1;
        }
    }
    Drawing flat;
    // Patterns cut at a bend line add pieces.
    if (!LoadDrawing(folder + "Flat.drw", flat) || flat.Entities.size() < static_cast<std::size_t>(records - 5) ||
        flat.Header.RecordCount != static_cast<std::int32_t>(flat.Entities.size()) + 1) {
        std::fprintf(stderr, "the unfolded drawing is not whole\n");
        return 1;
    }
    std::int32_t patterns = 0;
    for (std::int32_t n = 6; n <= records; ++n) patterns += n % 40 == 7 || n % 40 == 27 ? 1 : 0;
    std::printf("%d records (%d patterns; %zu records unfolded), four bends, each bend file listing half of them\n",
                records, patterns, flat.Entities.size() + 1);
    std::printf("  plain copy  %.4f s wall, %.4f s processor\n", copy.Wall, copy.Processor);
    std::printf("  atomic copy %.4f s wall, %.4f s processor\n", atomic.Wall, atomic.Processor);
    std::printf("  unfold      %.4f s wall (%.2f x copy, %.2f x atomic copy), %.4f s processor (%.2f x copy)"
                "  goal 3x\n",
                unfold.Wall, unfold.Wall / copy.Wall, unfold.Wall / atomic.Wall, unfold.Processor,
                unfold.Processor / copy.Processor);
    std::filesystem::remove_all(folder);
    return 0;
}
