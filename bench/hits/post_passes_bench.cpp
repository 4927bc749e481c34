// Times the post's three preparation passes, each over a generated drawing in which a tenth of
// the records are ones it acts on, against a plain copy of the same file in the same run (best
// of three, wall-clock and processor time). Goals: within 2x the copy for a pass that passes
// records through or changes them where they stand, within 3x for one that splits them. Then
// the peak memory after drawings of a tenth the size and of the whole size, which must not grow
// with the drawing.
//   post_passes_bench [records]          (100,000 unless given; the tenth is run first)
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

#include "../timing.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "plain_copy.h"
#include "platform/ui.h"
#include "program/post/passes/preparation_passes.h"
#include "radrect_shapes.h"

using namespace tarnivex;

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

StationRecord Tool(const char* letter, float d1, float d2, std::int16_t typeClass) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = std::string(letter) + " tool";
    t.Dims(1) = d1;
    t.Dims(2) = d2;
    t.Station = {1, typeClass};
    return t;
}

void Name(DrawingEntity& e, const char* name) {
    e.EntityName = name;
    e.EntityName.resize(DrawingEntity::kNameWidth, ' ');
}

// What no pass acts on: punches, nibbled and untooled lines, a cut line without leads, moves,
// dwells and repositions. Placed over a 2.5 m sheet.
void PlainRecord(long n, DrawingEntity& e) {
    ClearEntity(e);
    const float x = 10.0f + static_cast<float>((n * 37) % 2400);
    const float y = 10.0f + static_cast<float>((n * 53) % 1200);
    auto line = [&](std::int16_t code, const StationRecord& tool) {
        e.EntityCode = code;
        Name(e, code == kCodeLineProfile ? "Line Profile" : "");
        e.Points(1) = {x, y};
        e.Points(3) = {x + 80, y};
        e.Params(1) = 80;
        e.Tool = tool;
    };
    switch (n % 6) {
        case 0:
        case 1:
            e.EntityCode = kCodePunch;
            Name(e, "Punch");
            e.Points(4) = {x, y};
            e.Tool = Tool("A", 8, 0, 15);
            break;
        case 2: line(kCodeLineProfile, Tool("B", 8, 8, 15)); break;
        case 3: line(kCodeLineProfile, Tool("P", 0.2f, 0, 2)); break;
        case 4: line(kCodeMove, StationRecord{}); break;
        default:
            e.EntityCode = kCodeReposition;
            Name(e, "Reposition");
            e.Params(1) = 300;
            e.Params(3) = 100;
            break;
    }
}

// The tenth each pass acts on.
void SpecialShape(long n, DrawingEntity& e) {
    ClearEntity(e);
    e.EntityCode = static_cast<std::int16_t>(kCodeSpecial + (n / 10) % 4);  // 171 to 174: they leave
    e.Points(4) = {static_cast<float>(n % 2000), 50};
}

// A single-D nibbled outside (an arc and a flat) or a double-D cut between its leads (six
// elements).
bool DShape(long n, float x, DrawingEntity& e) {
    const long kind = (n / 10) % 8;
    if (kind != 2 && kind != 3) return false;
    const bool single = kind == 2;
    e.EntityCode = single ? kCodeSingleD : kCodeDoubleD;
    e.Points(4) = {x, 400};
    e.Params(1) = 20;
    e.Params(2) = single ? 30 : 24;
    e.Params(3) = 3;
    e.Params(10) = 30;
    e.Side = 1;
    if (single) {
        e.Tool = Tool("A", 6, 6, 15);
    } else {
        e.LeadIn = {1, 5, 90, 0};
        e.LeadOut = {1, 3, 90, 0};
        e.Tool = Tool("P", 0.2f, 0, 2);
    }
    return true;
}

// A rectangle for each row of the post's rectangle choice, in turn: its outline, its cut path,
// strokes outside and inside with one or two tools, a grid of hits.
bool RectangleOfEveryRow(long n, float x, DrawingEntity& e) {
    const long row = (n / 10) % 19 - 7;
    if (row < 1) return false;
    e.EntityCode = kCodeRectangle;
    e.Points(1) = {x - 30, 680};
    e.Points(4) = {x, 700};
    e.Params(1) = 60;
    e.Params(2) = 40;
    e.Params(3) = 1;
    e.Params(4) = 3;
    e.Params(5) = 3;
    e.Side = row >= 3 && row <= 5 ? 1 : -1;
    const StationRecord square = Tool("B", 5, 5, 15), round = Tool("A", 6, 6, 15), oblong = Tool("B", 10, 5, 15);
    switch (row) {
        case 1: break;
        case 2:
            e.Tool = Tool("P", 0.2f, 0, 2);
            e.LeadIn = {1, 5, 0, 0};
            break;
        case 3:
        case 7:
            e.Tool = square;
            e.Tool2 = round;
            break;
        case 4:
        case 9: e.Tool = Tool("B", 10, 5, 20); break;
        case 6:
            e.Tool = oblong;
            e.Counts(1) = 1;
            break;
        case 8:
            e.Tool = oblong;
            e.Tool2 = square;
            e.Tool2.Angle = 90;
            break;
        case 10: e.Tool = round; break;
        default: e.Tool = square; break;
    }
    return true;
}

void ShapeToSplit(long n, DrawingEntity& e) {
    ClearEntity(e);
    const float x = 50.0f + static_cast<float>((n * 37) % 2400);
    if (RectangleOfEveryRow(n, x, e)) return;
    if (DShape(n, x, e) || bench::RadRectToSplit(n, x, e)) return;
    auto obround = [&](float y, const StationRecord& tool) {
        e.EntityCode = kCodeObround;
        e.Points(4) = {x, y};
        e.Params(1) = 60;
        e.Params(2) = 20;
        e.Params(3) = 3;
        e.Params(10) = 30;
        e.Tool = tool;
    };
    switch ((n / 10) % 8) {
        case 4:
            // A slot nibbled round its outline by a square punch, outside.
            obround(300, Tool("B", 5, 5, 15));
            e.Side = 1;
            return;
        case 5:
            // A slot cleared inside: a row along its middle, then its outline.
            obround(400, Tool("B", 8, 8, 15));
            e.Side = -1;
            return;
        case 6:
            // A slot cut between straight leads.
            obround(500, Tool("P", 0.2f, 0, 2));
            e.Side = -1;
            e.LeadIn = {1, 5, 200, 0};
            e.LeadOut = {1, 5, 160, 0};
            return;
        case 7:
            // A slot without a tool: its profile.
            obround(600, StationRecord{});
            return;
        default: break;
    }
    if ((n / 10) % 2 == 0) {
        // A hole nibbled by a punch: its rim.
        e.EntityCode = kCodeCircle;
        e.Points(4) = {x, 100};
        e.Params(1) = 20;
        e.Params(3) = 3;
        e.Side = -1;
        e.Tool = Tool("A", 6, 0, 15);
    } else {
        // A cut line with both leads: three elements.
        e.EntityCode = kCodeLineProfile;
        Name(e, "Line Profile");
        e.Points(1) = {x, 200};
        e.Points(3) = {x + 150, 200};
        e.Params(1) = 150;
        e.Side = 1;
        e.LeadIn = {1, 5, 90, 0};
        e.LeadOut = {1, 3, 90, 0};
        e.Tool = Tool("P", 0.2f, 0, 2);
    }
}

void TurnedGrid(long n, DrawingEntity& e) {
    ClearEntity(e);
    e.EntityCode = kCodeGridPattern;
    Name(e, "Grid Pattern");
    e.Points(1) = {static_cast<float>(n % 2000), 300};
    e.Params(1) = 30;
    e.Params(2) = 10;
    e.Params(3) = 40;
    e.Params(4) = 20;
    e.Counts(1) = 4;
    e.Counts(2) = 3;
    e.Counts(3) = 1;
    e.Tool = Tool("B", 5, 5, 15);
}

bool Generate(const std::string& path, long records, const BindContext& bind, void (*selected)(long, DrawingEntity&)) {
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
        if (n % 10 == 0)
            selected(n, e);
        else
            PlainRecord(n, e);
        BindEntity(e, bind);
        if (!file.Write(static_cast<std::int32_t>(n), e)) return false;
    }
    return file.Close();
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    if (records < 2) {
        std::fprintf(stderr, "usage: post_passes_bench [records, at least 2]\n");
        return 2;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("post_passes_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    Suite suite;
    suite.ProgramDirectory = dir.string() + "/";
    suite.DirectionOption = 1;
    suite.MachineTypeCode = 20;
    suite.Material.DefaultNibbleIncrement = 2.5f;
    SilentUi ui;
    const BindContext bind{suite.DirectionOption, suite.Material.DefaultNibbleIncrement};

    const std::string master = (dir / "Master.drw").string();
    const std::string drawing = (dir / "Progmain.drw").string();
    const std::string copy = (dir / "Copy.drw").string();
    const struct {
        const char* name;
        Status (*pass)(HitsRun&, const std::string&);
        void (*selected)(long, DrawingEntity&);
        double goal;
    } passes[] = {
        {"AssociativeToolingPass", AssociativeToolingPass, SpecialShape, 2},
        {"ShapesPass", ShapesPass, ShapeToSplit, 3},
        {"TransposeGrids", TransposeGrids, TurnedGrid, 2},
    };

    int status = 0;
    long peakSmall = 0;
    const long small = records / 10 < 2 ? 2 : records / 10;
    for (const long count : {small, records}) {
        std::printf("%ld records (%.1f MB), a tenth selected by each pass:\n", count,
                    static_cast<double>(count) * DrawingEntity::kSize / 1e6);
        for (const auto& p : passes) {
            if (!Generate(master, count, bind, p.selected)) {
                std::fprintf(stderr, "cannot write %s\n", master.c_str());
                return 1;
            }
            double copyWall = 1e9, copyProcessor = 1e9;
            for (int i = 0; i < 3; ++i) {
                const bench::Stopwatch watch;
                if (!PlainCopy(master, copy)) status = 1;
                copyWall = std::min(copyWall, watch.Wall());
                copyProcessor = std::min(copyProcessor, watch.Processor());
            }
            double wall = 1e9, processor = 1e9;
            std::size_t warnings = 0;
            for (int i = 0; i < 3; ++i) {
                HitsRun run(suite, ui);
                std::filesystem::copy_file(master, drawing, std::filesystem::copy_options::overwrite_existing);
                const bench::Stopwatch watch;
                const Status done = p.pass(run, drawing);
                wall = std::min(wall, watch.Wall());
                processor = std::min(processor, watch.Processor());
                warnings = run.Warnings.Total();
                if (!done) {
                    std::fprintf(stderr, "%s failed: %s\n", p.name, done.Text().c_str());
                    status = 1;
                }
            }
            const double ratio = wall / copyWall, processorRatio = processor / copyProcessor;
            DrawingFile result;
            DrawingHeader header;
            if (!result.Open(drawing, DrawingFile::Mode::Read) || !result.ReadHeader(header)) status = 1;
            std::printf("  %-24s %.4f s %6.2f x copy | processor %.4f s %6.2f x copy | RecordCount %d, %zu warnings"
                        "  goal %.0fx%s\n",
                        p.name, wall, ratio, processor, processorRatio, header.RecordCount, warnings, p.goal,
                        std::min(ratio, processorRatio) > p.goal ? " (above)" : "");
        }
        if (count != records) peakSmall = PeakKilobytes();
    }
    std::printf("peak memory: %ld kB after %ld records, %ld kB after %ld\n", peakSmall, small, PeakKilobytes(),
                records);
    std::filesystem::remove_all(dir);
    return status;
}
