// Times auto-kerf over generated drawings of closed chains of profile elements, one drawing for
// each kind of corner: squares of lines (line-line), D shapes of a line and a half circle
// (line-arc), and lenses of two flat arcs (arc-arc). Prints the time per corner of each kind and
// the ratio of the whole pass to a plain copy of the same file, in wall time and in processor
// time (best of three each, with the load). Goal: chains of lines within 3x the copy; the arc
// corners cost what their chord walks cost, ten chords a degree of the arcs walked.
//   kerf_bench [elements [kind]]   (100,000 unless given; every kind unless one is named)
// Build without sanitizers (Release) for meaningful times.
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
#include "common/angles.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "program/post/passes/auto_kerf.h"

using namespace tarnivex;

namespace {

StationRecord Head() {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = "P";
    t.Station = {5, 1};
    return t;
}

DrawingEntity Line(float x1, float y1, float x2, float y2) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeLineProfile;
    e.EntityName = "Line Profile      ";
    e.Points(1) = {x1, y1};
    e.Points(3) = {x2, y2};
    double length = 0, angle = 0;
    CartesianToPolar(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1, length, angle);
    e.Params(1) = static_cast<float>(length);
    e.Params(10) = static_cast<float>(angle);
    e.Side = 1;
    e.Tool = Head();
    return e;
}

DrawingEntity Arc(float cx, float cy, float r, float start, float sweep) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeArcProfile;
    e.EntityName = "Arc Profile       ";
    e.Points(4) = {cx, cy};
    e.Params(1) = r;
    e.Params(10) = start;
    e.Params(11) = sweep;
    e.Side = 1;
    e.Tool = Head();
    return e;
}

DrawingEntity Move(float x, float y) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeMove;
    e.Points(1) = e.Points(3) = {x, y};
    return e;
}

enum class Corners { LineLine, LineArc, ArcArc };

// One closed chain at (x, y), a move before it; returns the number of corners the kerf meets.
long Chain(Corners kind, float x, float y, std::vector<DrawingEntity>& out) {
    out.push_back(Move(x, y));
    switch (kind) {
        case Corners::LineLine:
            out.push_back(Line(x, y, x + 40, y));
            out.push_back(Line(x + 40, y, x + 40, y + 30));
            out.push_back(Line(x + 40, y + 30, x, y + 30));
            out.push_back(Line(x, y + 30, x, y));
            return 3;
        case Corners::LineArc:
            // A half circle over a line: one corner from the line into the arc.
            out.push_back(Line(x, y, x + 40, y));
            out.push_back(Arc(x + 20, y, 20, 0, 180));
            return 1;
        case Corners::ArcArc:
            // Two flat arcs of 10 degrees meeting at the lens's tip.
            out.push_back(Arc(x + 20, y + 228.6f, 229.5f, 265, 10));
            out.push_back(Arc(x + 20, y - 228.6f, 229.5f, 85, 10));
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const long elements = argc > 1 ? std::atol(argv[1]) : 100000;
    if (elements < 10) {
        std::fprintf(stderr, "usage: kerf_bench [elements, at least 10]\n");
        return 2;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("kerf_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string drawing = (dir / "Progmain.drw").string();
    const std::string copy = (dir / "Copy.drw").string();
    const BindContext bind{1, 0};
    int status = 0;
    const struct {
        const char* name;
        Corners kind;
        double goal;
    } kinds[] = {{"line-line", Corners::LineLine, 3}, {"line-arc", Corners::LineArc, 0}, {"arc-arc", Corners::ArcArc, 0}};
    const std::string only = argc > 2 ? argv[2] : "";
    for (const auto& k : kinds) {
        if (!only.empty() && only != k.name) continue;
        DrawingFile file;
        if (!file.Open(drawing, DrawingFile::Mode::Create)) return 1;
        std::vector<DrawingEntity> chain;
        long corners = 0, written = 0;
        std::int32_t record = 1;
        for (long n = 0; written < elements; ++n) {
            chain.clear();
            corners += Chain(k.kind, static_cast<float>((n % 50) * 60), static_cast<float>((n / 50) % 400 * 60), chain);
            for (DrawingEntity& e : chain) {
                BindEntity(e, bind);
                if (!file.Write(++record, e)) return 1;
                if (e.EntityCode != kCodeMove) ++written;
            }
        }
        DrawingHeader header;
        ClearEntity(header);
        header.RecordCount = record;
        if (!file.Write(1, header) || !file.Close()) return 1;

        bench::Best plain, kerf;
        for (int i = 0; i < 3; ++i) {
            const bench::Stopwatch copying;
            if (!PlainCopy(drawing, copy)) status = 1;
            plain.Take(copying);
            const bench::Stopwatch kerfing;
            const Result<bool> result = AutoKerf(drawing, bind);
            kerf.Take(kerfing);
            if (!result || *result) {
                std::fprintf(stderr, "%s: auto-kerf failed\n", k.name);
                status = 1;
            }
        }
        const double wallRatio = kerf.Wall / plain.Wall, processorRatio = kerf.Processor / plain.Processor;
        char goal[48] = "";
        if (k.goal > 0)
            std::snprintf(goal, sizeof goal, "  goal %.0fx%s", k.goal,
                          std::min(wallRatio, processorRatio) > k.goal ? " (above)" : "");
        std::printf("%-9s %ld elements, %ld corners: wall %.4f s, %.2f us per corner, %.2f x copy (%.4f s); "
                    "processor %.4f s, %.2f us per corner, %.2f x copy (%.4f s); load %.1f%s\n",
                    k.name, written, corners, kerf.Wall, kerf.Wall / static_cast<double>(corners) * 1e6, wallRatio,
                    plain.Wall, kerf.Processor, kerf.Processor / static_cast<double>(corners) * 1e6, processorRatio,
                    plain.Processor, bench::Load(), goal);
    }
    std::filesystem::remove_all(dir);
    return status;
}
