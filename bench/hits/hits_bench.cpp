// Runs each breakdown pass over a generated drawing (100,000 records unless a count is given)
// and compares its time with a plain copy of the same file. Prints the pass/copy ratio of each
// pass and the peak memory after a drawing a tenth the size, to show that it does not grow with
// the drawing. Build without sanitizers for meaningful times.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "program/hits/arc_hits.h"
#include "platform/files.h"
#include "program/hits/passes.h"
#include "program/hits/shape_library.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

StationRecord Tool(const char* letter, std::int16_t typeClass) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Dims(1) = 10;
    t.Dims(2) = 10;
    t.Station = {1, typeClass};
    return t;
}

// A mix of what working drawings hold: punches, punched and cut profiles (some with leads),
// turned grids, repositions. Written record by record.
bool Generate(const std::string& path, long records, const BindContext& bind) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = bind.DirectionOption;
    header.RecordCount = static_cast<std::int32_t>(records);
    if (!file.Write(1, header)) return false;
    DrawingEntity e;
    for (long n = 2; n <= records; ++n) {
        ClearEntity(e);
        const float x = static_cast<float>(n % 1000), y = static_cast<float>(n / 1000);
        switch (n % 8) {
        case 0:
        case 1:
        case 2:
            e.EntityCode = kCodePunch;
            e.Points(4) = {x, y};
            e.Tool = Tool("B", 10);
            break;
        case 3:
        case 4:
            e.EntityCode = kCodeLineProfile;
            e.Points(1) = {x, y};
            e.Points(3) = {x + 50, y};
            e.Params(1) = 50;
            e.Tool = Tool("P", 1);
            if (n % 8 == 4) e.LeadIn = {1, 5, 90, 0};
            break;
        case 5:
            e.EntityCode = kCodeGridPattern;
            e.Points(1) = {x, y};
            e.Params(2) = 10;
            e.Params(4) = 20;
            e.Counts(1) = 4;
            e.Counts(2) = 3;
            e.Counts(3) = 1;
            e.Tool = Tool("B", 10);
            break;
        case 6:
            e.EntityCode = kCodeReposition;
            e.Params(1) = 300;
            break;
        default:
            e.EntityCode = kCodeArcProfile;
            e.Points(4) = {x, y};
            e.Params(1) = 20;
            e.Params(11) = 90;
            e.Tool = Tool("P", 1);
            e.LeadOut = {1, 5, 0, 0};
            break;
        }
        BindEntity(e, bind);
        if (!file.Write(static_cast<std::int32_t>(n), e)) return false;
    }
    return file.Close();
}

// Single-D and double-D shapes, cut (some with leads) and nibbled (inside, outside, or one hit
// of a D punch), the way ProcessShapes meets them.
bool GenerateDShapes(const std::string& path, long records, const BindContext& bind) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = bind.DirectionOption;
    header.RecordCount = static_cast<std::int32_t>(records);
    if (!file.Write(1, header)) return false;
    DrawingEntity e;
    for (long n = 2; n <= records; ++n) {
        ClearEntity(e);
        const float x = static_cast<float>(n % 1000), y = static_cast<float>(n / 1000);
        const bool single = n % 2 == 0;
        e.EntityCode = single ? kCodeSingleD : kCodeDoubleD;
        e.Points(4) = {x, y};
        e.Params(1) = 20;
        e.Params(2) = single ? 30 : 24;
        e.Params(3) = 2;
        e.Params(10) = static_cast<float>(n % 360);
        switch (n / 2 % 4) {
        case 0:
            e.Tool = Tool("P", 1);
            e.Side = 1;
            break;
        case 1:
            e.Tool = Tool("P", 1);
            e.Side = -1;
            e.LeadIn = {1, 5, 90, 0};
            e.LeadOut = {1, 5, 0, 0};
            break;
        case 2:
            e.Tool = Tool("A", 10);
            e.Side = n % 3 == 0 ? 1 : -1;
            break;
        default:
            e.Tool = Tool(single ? "G" : "H", 10);
            e.Side = -1;
            break;
        }
        BindEntity(e, bind);
        if (!file.Write(static_cast<std::int32_t>(n), e)) return false;
    }
    return file.Close();
}

// A plain copy: the file's bytes read and written in large blocks.
bool PlainCopy(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> block(1 << 16);
    while (ok) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) break;
        ok = std::fwrite(block.data(), 1, got, out) == got;
    }
    if (in) std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 10,000 "U" rectangles of three sizes and two options each, on a library whose tooling
// drawings hold a few hits and a move. Prints the pass's time per entity and its ratio to a
// plain copy of the output it wrote.
int AssociativeBench(const std::filesystem::path& dir, Ui& ui) {
    Suite suite;
    suite.Variant = ProgramVariant::Tarniprg;
    suite.ProgramDirectory = dir.string() + "/";
    suite.DirectionOption = 1;
    suite.Punching = true;
    suite.ShapesDirectory = suite.ProgramDirectory + "Shapes/M1/";
    suite.Material.MaterialName = "Steel";
    suite.Material.ToolLibraryName = "Lib";
    MakeDirectories(suite.ShapesDirectory);
    HitsRun run(suite, ui);

    const long entities = 10000;
    DrawingFile file;
    const std::string path = (dir / "Progsplt.drw").string();
    if (!file.Open(path, DrawingFile::Mode::Create)) return 1;
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = 1;
    header.RecordCount = static_cast<std::int32_t>(entities + 1);
    if (!file.Write(1, header)) return 1;
    for (long n = 0; n < entities; ++n) {
        DrawingEntity e;
        ClearEntity(e);
        e.EntityCode = kCodeRectangle;
        e.Points(4) = {static_cast<float>(n % 100) * 50, static_cast<float>(n / 100) * 50};
        e.Params(1) = 20.0f + static_cast<float>(n % 3) * 10;
        e.Params(2) = 10;
        e.Params(10) = (n % 4) * 90.0f;
        e.Counts(2) = -1;
        e.Tool = Tool("U", 15);
        e.Tool.Station.TypeNumber = static_cast<std::int16_t>(1 + n % 2);
        BindEntity(e, run.Bind);
        if (n < 3) {
            // The fixture library: index and tooling drawings of both options of this size.
            const std::string index = FindLibraryShape(suite, e, kRequestToolingIndex, "Steel", "Lib");
            if (!WriteToolingIndex(index, {{"a", 1, 0, 90, "a"}, {"b", 2, 90, 90, "b"}})) return 1;
            for (std::int16_t option : {1, 2}) {
                Drawing tooling;
                ClearEntity(tooling.Header);
                tooling.Header.Tag = kHeaderCurrentForm;
                for (int k = 0; k < 4; ++k) {
                    DrawingEntity hit;
                    ClearEntity(hit);
                    hit.EntityCode = kCodePunch;
                    hit.Points(4) = {static_cast<float>(k * 5 - 8), 0};
                    hit.Tool = Tool("B", 10);
                    BindEntity(hit, run.Bind);
                    tooling.Entities.push_back(hit);
                }
                DrawingEntity move;
                ClearEntity(move);
                move.EntityCode = kCodeMove;
                move.Points(3) = {10, 0};
                BindEntity(move, run.Bind);
                tooling.Entities.push_back(move);
                DrawingEntity u = e;
                u.Tool.Station.TypeNumber = option;
                if (!SaveDrawing(FindLibraryShape(suite, u, kRequestOptionDrawing, "Steel", "Lib"),
                                 tooling).Ok)
                    return 1;
            }
        }
        if (!file.Write(static_cast<std::int32_t>(n + 2), e)) return 1;
    }
    if (!file.Close()) return 1;

    const std::string master = (dir / "UMaster.drw").string();
    std::filesystem::copy_file(path, master, std::filesystem::copy_options::overwrite_existing);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        std::filesystem::copy_file(master, path, std::filesystem::copy_options::overwrite_existing);
        const auto start = Clock::now();
        const Status done = ProcessAssociativeTooling(run, path);
        best = std::min(best, Seconds(start));
        if (!done) {
            std::fprintf(stderr, "ProcessAssociativeTooling failed: %s\n", done.Cause.c_str());
            return 1;
        }
    }
    double copySeconds = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        if (!PlainCopy(path, (dir / "UCopy.drw").string())) return 1;
        copySeconds = std::min(copySeconds, Seconds(start));
    }
    const double ratio = best / copySeconds;
    std::printf("associative tooling, %ld \"U\" entities (%lld output records): %.3f s, "
                "%.1f us per entity, pass/copy of the output %.2f%s\n",
                entities, static_cast<long long>(std::filesystem::file_size(path) / DrawingEntity::kSize),
                best, best / static_cast<double>(entities) * 1e6, ratio, ratio > 3 ? "  (above 3)" : "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    if (records < 2) {
        std::fprintf(stderr, "usage: hits_bench [records, at least 2]\n");
        return 2;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("hits_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    Suite suite;
    suite.ProgramDirectory = dir.string() + "/";
    suite.DirectionOption = 1;
    suite.SpecValue[10] = 100;
    suite.SpecValue[11] = 900;
    SilentUi ui;
    HitsRun run(suite, ui);

    const std::string master = (dir / "Master.drw").string();
    const std::string drawing = (dir / "Progsplt.drw").string();
    const std::string copy = (dir / "Copy.drw").string();

    struct Pass {
        const char* name;
        Status (*run)(HitsRun&, const std::string&);
    };
    const Pass passes[] = {
        {"ProcessAssociativeTooling", ProcessAssociativeTooling},
        {"ProcessShapes", ProcessShapes},
        {"ProcessGrids", ProcessGrids},
        {"ProcessCruciforms", ProcessCruciforms},
        {"RebindFile (other option)", RebindFile},
    };

    int status = 0;
    long peakSmall = 0;
    for (const long count : {records / 10 < 2 ? 2 : records / 10, records}) {
        if (!Generate(master, count, run.Bind)) {
            std::fprintf(stderr, "cannot write %s\n", master.c_str());
            status = 1;
            break;
        }
        // Best of three plain copies.
        double copySeconds = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            if (!PlainCopy(master, copy)) status = 1;
            copySeconds = std::min(copySeconds, Seconds(start));
        }
        std::printf("%ld records (%.1f MB): plain copy %.3f s\n", count,
                    static_cast<double>(count) * DrawingEntity::kSize / 1e6, copySeconds);
        for (const Pass& pass : passes) {
            suite.DirectionOption = pass.run == RebindFile ? 0 : 1;
            HitsRun passRun(suite, ui);
            double best = 1e9;
            for (int i = 0; i < 3; ++i) {
                std::filesystem::copy_file(master, drawing,
                                           std::filesystem::copy_options::overwrite_existing);
                const auto start = Clock::now();
                const Status done = pass.run(passRun, drawing);
                best = std::min(best, Seconds(start));
                if (!done) {
                    std::fprintf(stderr, "%s failed: %s\n", pass.name, done.Cause.c_str());
                    status = 1;
                }
            }
            const double ratio = best / copySeconds;
            std::printf("  %-28s %.3f s  pass/copy %.2f%s\n", pass.name, best, ratio,
                        ratio > 3 ? "  (above 3)" : "");
        }
        if (count != records) peakSmall = PeakKilobytes();
    }
    if (AssociativeBench(dir, ui) != 0) {
        std::fprintf(stderr, "associative tooling bench failed\n");
        status = 1;
    }
    std::printf("peak memory: %ld kB after a tenth of the records, %ld kB after all\n", peakSmall,
                PeakKilobytes());

    // D shapes alone: ProcessShapes against a plain copy of what it writes.
    if (status == 0 && GenerateDShapes(master, records, run.Bind)) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            std::filesystem::copy_file(master, drawing,
                                       std::filesystem::copy_options::overwrite_existing);
            const auto start = Clock::now();
            const Status done = ProcessShapes(run, drawing);
            best = std::min(best, Seconds(start));
            if (!done) {
                std::fprintf(stderr, "ProcessShapes failed: %s\n", done.Cause.c_str());
                status = 1;
            }
        }
        double copySeconds = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto start = Clock::now();
            if (!PlainCopy(drawing, copy)) status = 1;
            copySeconds = std::min(copySeconds, Seconds(start));
        }
        const double ratio = best / copySeconds;
        std::printf("%ld D shapes: output %.1f MB, plain copy %.3f s, ProcessShapes %.3f s, "
                    "pass/copy %.2f%s\n",
                    records, static_cast<double>(std::filesystem::file_size(drawing)) / 1e6,
                    copySeconds, best, ratio, ratio > 3 ? "  (above 3)" : "");
    } else if (status == 0) {
        std::fprintf(stderr, "cannot write %s\n", master.c_str());
        status = 1;
    }
    std::filesystem::remove_all(dir);
    return status;
}
