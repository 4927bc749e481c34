// Times each breakdown pass, and the whole breakdown sequence, over a generated drawing that
// holds what working drawings hold, each against a plain copy of the same file in the same run
// (best of three, in wall-clock time and in the processor time the process used, which a
// machine busy with other work disturbs less). Goals: within 2x the copy for a pass that only passes records through on this
// drawing, within 3x for one that binds or splits them. A second baseline, the same copy made
// as every rewrite of the suite is made (a temporary synced to disk, then renamed over the old
// file, which is freed), shows what of a pass is the price of never leaving half a file. Then
// the peak memory after a drawing of
// a tenth the size and after the whole one, which must not grow with the drawing.
//   hits_bench [records]          (100,000 unless given; the tenth is run first)
// Build without sanitizers (Release) for meaningful times.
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

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/hits/arc_hits.h"
#include "program/hits/passes.h"
#include "program/hits/radrects.h"
#include "program/hits/shape_library.h"
#include "plain_copy.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

StationRecord Tool(const char* letter, float d1, float d2, std::int16_t typeClass,
                   float angle = 0) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = std::string(letter) + " tool";
    t.Dims(1) = d1;
    t.Dims(2) = d2;
    t.Station = {1, typeClass};
    t.Angle = angle;
    return t;
}

void Name(DrawingEntity& e, const char* name) {
    e.EntityName = name;
    e.EntityName.resize(DrawingEntity::kNameWidth, ' ');
}

// One entity of a cycle of twenty: punches with several tools, nibbled lines and arcs, cut
// profiles with straight and arc leads, a turned grid, circles with a tool smaller than the hole
// and one that fills it, a D, a double-D, an obround, a rectangle, a cruciform arc and a
// reposition. Placed over a 2.5 m sheet, so that coordinates run into the thousands.
void MakeEntity(long n, DrawingEntity& e) {
    ClearEntity(e);
    const float x = 10.0f + static_cast<float>((n * 37) % 2400);
    const float y = 10.0f + static_cast<float>((n * 53) % 1200);
    const StationRecord head = Tool("P", 0, 0, 2);
    auto line = [&](float length, float angle, const StationRecord& tool) {
        e.EntityCode = kCodeLineProfile;
        Name(e, "Line Profile");
        e.Points(1) = {x, y};
        e.Params(1) = length;
        e.Params(10) = angle;
        e.Points(3) = {x + (angle == 0 ? length : 0), y + (angle == 90 ? length : 0)};
        e.Tool = tool;
    };
    auto arc = [&](std::int16_t code, float radius, float start, float sweep,
                   const StationRecord& tool) {
        e.EntityCode = code;
        Name(e, code == kCodeArcProfile ? "Arc Profile" : "");
        e.Points(4) = {x, y};
        e.Params(1) = radius;
        e.Params(10) = start;
        e.Params(11) = sweep;
        e.Tool = tool;
    };
    auto shape = [&](std::int16_t code, float p1, float p2, const StationRecord& tool) {
        e.EntityCode = code;
        e.Points(4) = {x, y};
        e.Params(1) = p1;
        e.Params(2) = p2;
        e.Tool = tool;
    };
    switch (n % 20) {
    case 0:
    case 1:
    case 2:
        e.EntityCode = kCodePunch;
        Name(e, "Punch");
        e.Points(4) = {x, y};
        e.Tool = n % 20 == 0 ? Tool("B", 10, 10, 15) : Tool("A", 8, 8, 15);
        break;
    case 3:
        e.EntityCode = kCodePunch;
        Name(e, "Punch");
        e.Points(4) = {x, y};
        e.Tool = Tool("C", 20, 5, 15, 90);
        break;
    case 4:
        line(120, 0, Tool("B", 8, 8, 15));
        e.Side = 1;
        break;
    case 5:
        line(80, 90, Tool("A", 10, 10, 15));
        break;
    case 6:
        arc(kCodeArcProfile, 60, 30, 120, Tool("A", 6, 6, 15));
        e.Side = -1;
        break;
    case 7:
        line(150, 0, head);
        e.Side = 1;
        e.LeadIn = {1, 5, 90, 0};
        break;
    case 8:
        arc(kCodeArcProfile, 45, 0, 270, head);
        e.Side = -1;
        e.LeadIn = {2, 4, 0, 0};
        e.LeadOut = {1, 3, 0, 0};
        break;
    case 9:
        line(200, 90, head);  // no lead: passed through
        break;
    case 10:
        e.EntityCode = kCodeGridPattern;
        Name(e, "Grid Pattern");
        e.Points(1) = {x, y};
        e.Params(1) = 30;
        e.Params(2) = 10;
        e.Params(3) = 40;
        e.Params(4) = 20;
        e.Counts(1) = 4;
        e.Counts(2) = 3;
        e.Counts(3) = 1;
        e.Tool = Tool("B", 5, 5, 15);
        break;
    case 11:
        arc(kCodeCircle, 20, 30, 360, Tool("A", 6, 6, 15));  // tool smaller than the hole
        e.Params(3) = 3;
        e.Side = -1;
        break;
    case 12:
        arc(kCodeCircle, 5, 0, 360, Tool("A", 10, 10, 15));  // the tool fills the hole
        break;
    case 13:
        shape(kCodeSingleD, 10, 16, Tool("A", 6, 6, 15));
        break;
    case 14:
        shape(kCodeDoubleD, 15, 20, Tool("B", 8, 8, 15));
        break;
    case 15:
        shape(kCodeObround, 60, 20, Tool("A", 10, 10, 15));
        break;
    case 16:
        shape(kCodeRectangle, 120, 45, Tool("C", 20, 5, 15, 90));
        e.Counts(2) = 1;
        break;
    case 17:
        arc(kCodeArcProfile, 30, 0, 90, Tool("M", 10, 3, 15));  // one cruciform hit
        e.Side = 1;
        break;
    case 18:
        e.EntityCode = kCodeReposition;
        Name(e, "Reposition");
        e.Params(1) = 300;
        break;
    default:
        arc(kCodeArcProfile, 250, 10, 160, Tool("B", 5, 5, 15));
        e.Params(12) = 5;
        break;
    }
}

bool Generate(const std::string& path, long records, const BindContext& bind) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = bind.DirectionOption;
    header.RecordCount = static_cast<std::int32_t>(records);
    header.Params(kHeaderSheetX) = 2500;
    header.Params(kHeaderSheetY) = 1250;
    if (!file.Write(1, header)) return false;
    DrawingEntity e;
    for (long n = 2; n <= records; ++n) {
        MakeEntity(n, e);
        BindEntity(e, bind);
        if (!file.Write(static_cast<std::int32_t>(n), e)) return false;
    }
    return file.Close();
}

// The working-drawing mixes of one shape family each, the way ProcessShapes meets them: one
// entity of a cycle per record, spread over the sheet.
using ShapeMaker = void (*)(long n, DrawingEntity& e);

void PlaceShape(long n, std::int16_t code, float p1, float p2, DrawingEntity& e) {
    ClearEntity(e);
    e.EntityCode = code;
    e.Points(4) = {10.0f + static_cast<float>((n * 37) % 2400),
                   10.0f + static_cast<float>((n * 53) % 1200)};
    e.Params(1) = p1;
    e.Params(2) = p2;
}

// Single-D and double-D shapes, cut (some with leads) and nibbled (inside, outside, or one hit
// of a D punch).
void MakeDShape(long n, DrawingEntity& e) {
    const bool single = n % 2 == 0;
    PlaceShape(n, single ? kCodeSingleD : kCodeDoubleD, 20, single ? 30 : 24, e);
    e.Params(3) = 2;
    e.Params(10) = static_cast<float>(n % 360);
    switch (n / 2 % 4) {
    case 0:
        e.Tool = Tool("P", 10, 10, 1);
        e.Side = 1;
        break;
    case 1:
        e.Tool = Tool("P", 10, 10, 1);
        e.Side = -1;
        e.LeadIn = {1, 5, 90, 0};
        e.LeadOut = {1, 5, 0, 0};
        break;
    case 2:
        e.Tool = Tool("A", 10, 10, 10);
        e.Side = n % 3 == 0 ? 1 : -1;
        break;
    default:
        e.Tool = Tool(single ? "G" : "H", 10, 10, 10);
        e.Side = -1;
        break;
    }
}

// Rectangles of every worker in turn: profiled without a tool, cut from a lead at a cutting
// head, the area punched out, nibbled inside (square, turned, two tools, round, round with a
// second tool) and outside (one tool, turned, two tools).
void MakeRectangle(long n, DrawingEntity& e) {
    PlaceShape(n, kCodeRectangle, 120, 45, e);
    e.Params(10) = n % 2 == 0 ? 0 : 90;
    e.Counts(2) = -1;
    const StationRecord square = Tool("B", 10, 10, 15);
    const StationRecord round = Tool("A", 10, 10, 15);
    const StationRecord oblong = Tool("C", 20, 5, 15);
    const StationRecord turnable = Tool("B", 10, 10, 25);
    switch (n % 11) {
    case 0:  // no tool: profiled
        e.Side = 1;
        break;
    case 1:
        e.Tool = Tool("P", 0, 0, 2);
        e.Side = -1;
        e.LeadIn = {1, 5, 90, 0};
        e.LeadOut = {1, 3, 0, 0};
        break;
    case 2:
        e.Tool = square;
        e.Side = -1;
        e.Counts(1) = 1;  // the area punched out
        break;
    case 3:
        e.Tool = square;
        e.Side = -1;
        break;
    case 4:
        e.Tool = turnable;
        e.Side = -1;
        break;
    case 5:
        e.Tool = square;
        e.Tool2 = oblong;
        e.Side = -1;
        break;
    case 6:
        e.Tool = round;
        e.Side = -1;
        break;
    case 7:
        e.Tool = square;
        e.Tool2 = round;
        e.Side = -1;
        break;
    case 8:
        e.Tool = square;
        e.Side = 1;
        break;
    case 9:
        e.Tool = turnable;
        e.Side = 1;
        break;
    default:
        e.Tool = square;
        e.Tool2 = oblong;
        e.Side = 1;
        break;
    }
}

// Obrounds: profiled without a tool, cut paths with leads, nibbled rings outside and inside,
// one "F" punch, an axis stroke of an "F" tool, a ring with its centre stroke.
void MakeObround(long n, DrawingEntity& e) {
    PlaceShape(n, kCodeObround, 60, 20, e);
    e.Params(3) = 2;
    e.Params(10) = static_cast<float>((n % 4) * 90);
    switch (n % 7) {
    case 0:
        e.Side = 1;
        break;
    case 1:
        e.Tool = Tool("P", 0, 0, 2);
        e.Side = -1;
        e.LeadIn = {1, 5, 90, 0};
        e.LeadOut = {1, 3, 0, 0};
        break;
    case 2:
        e.Tool = Tool("A", 6, 6, 15);
        e.Side = 1;
        break;
    case 3:
        e.Tool = Tool("A", 6, 6, 15);
        e.Side = -1;
        break;
    case 4:
        e.Tool = Tool("F", 60, 20, 15);
        e.Side = -1;
        break;
    case 5:
        e.Tool = Tool("F", 40, 20, 15);
        e.Side = -1;
        break;
    default:
        e.Tool = Tool("A", 8, 8, 15);  // between a third and a half of the width
        e.Side = -1;
        break;
    }
}

bool GenerateShapes(const std::string& path, long records, const BindContext& bind,
                    ShapeMaker make) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = bind.DirectionOption;
    header.RecordCount = static_cast<std::int32_t>(records);
    header.Params(kHeaderSheetX) = 2500;
    header.Params(kHeaderSheetY) = 1250;
    if (!file.Write(1, header)) return false;
    DrawingEntity e;
    for (long n = 2; n <= records; ++n) {
        make(n, e);
        BindEntity(e, bind);
        if (!file.Write(static_cast<std::int32_t>(n), e)) return false;
    }
    return file.Close();
}

// The same copy as the passes replace a drawing: through an atomic file.
bool AtomicCopy(const std::string& from, const std::string& to) {
    AtomicFile out;
    return out.Open(to) && out.CopyFrom(from) && out.Commit();
}

// Wall-clock and processor seconds since a start.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double processor = ProcessorSeconds();

    static double ProcessorSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    double Wall() const { return std::chrono::duration<double>(Clock::now() - wall).count(); }
    double Processor() const { return ProcessorSeconds() - processor; }
};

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
        e.Tool = Tool("U", 10, 10, 15);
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
                    hit.Tool = Tool("B", 10, 10, 10);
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
                                 tooling))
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
            std::fprintf(stderr, "ProcessAssociativeTooling failed: %s\n", done.Text().c_str());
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

Status WholeSequence(HitsRun& run, const std::string&) {
    return RunBreakdownPasses(run);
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
    suite.Material.DefaultNibbleIncrement = 2.5f;
    SilentUi ui;
    HitsRun run(suite, ui);

    const std::string master = (dir / "Master.drw").string();
    const std::string main = (dir / "Progmain.drw").string();
    const std::string drawing = (dir / "Progsplt.drw").string();
    const std::string copy = (dir / "Copy.drw").string();

    struct Pass {
        const char* name;
        Status (*run)(HitsRun&, const std::string&);
        double goal;            // times the plain copy; 0: no goal of its own
        bool otherOption;       // recorded under the other direction option
        bool ge550;             // a GE550 control
    };
    const Pass passes[] = {
        {"ProcessAssociativeTooling", ProcessAssociativeTooling, 2, false, false},
        {"ProcessShapes", ProcessShapes, 3, false, false},
        {"ProcessGrids", ProcessGrids, 3, false, false},
        {"ProcessCruciforms", ProcessCruciforms, 2, false, false},
        {"RebindFile (other option)", RebindFile, 3, true, false},
        {"ProcessNibbledArcs", ProcessNibbledArcs, 3, false, true},
        {"whole breakdown (GE550)", WholeSequence, 0, false, true},
    };

    int status = 0;
    long peakSmall = 0;
    const long small = records / 10 < 2 ? 2 : records / 10;
    for (const long count : {small, records}) {
        if (!Generate(master, count, run.Bind)) {
            std::fprintf(stderr, "cannot write %s\n", master.c_str());
            status = 1;
            break;
        }
        double copyWall = 1e9, copyProcessor = 1e9;
        for (int i = 0; i < 3; ++i) {
            const Stopwatch watch;
            if (!PlainCopy(master, copy)) status = 1;
            copyWall = std::min(copyWall, watch.Wall());
            copyProcessor = std::min(copyProcessor, watch.Processor());
        }
        double atomicWall = 1e9, atomicProcessor = 1e9;
        for (int i = 0; i < 3; ++i) {
            const Stopwatch watch;
            if (!AtomicCopy(master, copy)) status = 1;
            atomicWall = std::min(atomicWall, watch.Wall());
            atomicProcessor = std::min(atomicProcessor, watch.Processor());
        }
        std::printf("%ld records (%.1f MB): plain copy %.4f s wall, %.4f s processor; atomic copy "
                    "%.4f s wall (%.2f x), %.4f s processor (%.2f x)\n",
                    count, static_cast<double>(count) * DrawingEntity::kSize / 1e6, copyWall,
                    copyProcessor, atomicWall, atomicWall / copyWall, atomicProcessor,
                    atomicProcessor / copyProcessor);
        for (const Pass& pass : passes) {
            Suite passSuite = suite;
            passSuite.DirectionOption = pass.otherOption ? 0 : 1;
            passSuite.Ge550Control = pass.ge550;
            double wall = 1e9, processor = 1e9;
            for (int i = 0; i < 3; ++i) {
                HitsRun passRun(passSuite, ui);
                std::filesystem::copy_file(master, drawing,
                                           std::filesystem::copy_options::overwrite_existing);
                if (pass.run == WholeSequence)
                    std::filesystem::copy_file(master, main,
                                               std::filesystem::copy_options::overwrite_existing);
                const Stopwatch watch;
                const Status done = pass.run(passRun, drawing);
                wall = std::min(wall, watch.Wall());
                processor = std::min(processor, watch.Processor());
                if (!done) {
                    std::fprintf(stderr, "%s failed: %s\n", pass.name, done.Text().c_str());
                    status = 1;
                }
            }
            const double ratio = wall / copyWall;
            const double processorRatio = processor / copyProcessor;
            char goal[40] = "";
            if (pass.goal > 0)
                std::snprintf(goal, sizeof goal, "  goal %.0fx%s", pass.goal,
                              std::min(ratio, processorRatio) > pass.goal ? " (above)" : "");
            std::printf("  %-26s %.4f s %6.2f x copy (%5.2f x atomic) | processor %.4f s %6.2f x "
                        "copy (%5.2f x atomic)%s\n",
                        pass.name, wall, ratio, wall / atomicWall, processor, processorRatio,
                        processor / atomicProcessor, goal);
        }
        if (count != records) peakSmall = PeakKilobytes();
    }
    std::printf("peak memory: %ld kB after %ld records, %ld kB after %ld\n", peakSmall, small,
                PeakKilobytes(), records);
    if (AssociativeBench(dir, ui) != 0) {
        std::fprintf(stderr, "associative tooling bench failed\n");
        status = 1;
    }

    // Each shape family alone: ProcessShapes against a plain copy of the file it wrote.
    const struct {
        const char* name;
        ShapeMaker make;
    } mixes[] = {
        {"D shapes", MakeDShape},
        {"rectangles (every worker)", MakeRectangle},
        {"obrounds", MakeObround},
        {"rad-rects (every worker)", [](long n, DrawingEntity& e) { e = RadRectMixShape(n); }},
    };
    for (const auto& mix : mixes) {
        if (!GenerateShapes(master, records, run.Bind, mix.make)) {
            std::fprintf(stderr, "cannot write %s\n", master.c_str());
            status = 1;
            break;
        }
        double wall = 1e9, processor = 1e9;
        std::size_t warnings = 0;
        for (int i = 0; i < 3; ++i) {
            HitsRun passRun(suite, ui);
            std::filesystem::copy_file(master, drawing,
                                       std::filesystem::copy_options::overwrite_existing);
            const Stopwatch watch;
            const Status done = ProcessShapes(passRun, drawing);
            wall = std::min(wall, watch.Wall());
            processor = std::min(processor, watch.Processor());
            warnings = passRun.Warnings.Total();
            if (!done) {
                std::fprintf(stderr, "ProcessShapes failed: %s\n", done.Text().c_str());
                status = 1;
            }
        }
        double copyWall = 1e9, copyProcessor = 1e9;
        for (int i = 0; i < 3; ++i) {
            const Stopwatch watch;
            if (!PlainCopy(drawing, copy)) status = 1;
            copyWall = std::min(copyWall, watch.Wall());
            copyProcessor = std::min(copyProcessor, watch.Processor());
        }
        const double ratio = wall / copyWall;
        const double processorRatio = processor / copyProcessor;
        std::printf("%ld %s -> %.1f MB, %zu warnings: ProcessShapes %.4f s %6.2f x copy | "
                    "processor %.4f s %6.2f x copy  goal 3x%s\n",
                    records - 1, mix.name,
                    static_cast<double>(std::filesystem::file_size(drawing)) / 1e6, warnings,
                    wall, ratio, processor, processorRatio,
                    std::min(ratio, processorRatio) > 3 ? " (above)" : "");
    }
    std::filesystem::remove_all(dir);
    return status;
}
