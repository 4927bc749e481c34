// Shapes posted through their decomposition against plain punch hits, both whole post runs on the
// sample punching and laser machine's post definition (its shape words are not enabled):
// - N circles cut by the laser, each with an arc lead-in and an arc lead-out, so that every circle
//   is written into the shape drawing as three profiles and posted from there;
// - N punch hits of one round tool.
// Prints the time per element and per word of the finished program for both, and the ratio of
// the per-word figures. Argument: N (10,000 by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "program/post/run/post_run.h"

using namespace tarnivex;

namespace {

// Words of the finished program: every letter that starts an address with its value.
long CountWords(const std::string& path) {
    long words = 0;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const char c = line[i], next = line[i + 1];
            const bool startsWord = c >= 'A' && c <= 'Z' && (i == 0 || line[i - 1] == ' ' || (line[i - 1] >= '0' && line[i - 1] <= '9'));
            if (startsWord && ((next >= '0' && next <= '9') || next == '-' || next == '.')) ++words;
        }
    }
    return words;
}

StationRecord Tool(const char* letter, const char* description, float d1, std::int16_t type, std::int16_t typeClass) {
    StationRecord t;
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = description;
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = d1;
    t.Station = {type, typeClass};
    return t;
}

struct Figures {
    bool ok = false;
    double us = 0;
    long words = 0;
};

// One whole run of `count` elements made by `element` in its own program folder.
Figures WholeRun(const std::filesystem::path& dir, const std::string& stem, long count,
                 const std::function<DrawingEntity(long)>& element) {
    Suite suite;
    suite.ProgramDirectory = (dir / "program").string() + "/";
    suite.DataPrefix = stem;
    suite.MachineDescription = "Combi One Punch And Laser";
    suite.MachineTypeCode = 15;
    suite.TurretStationCount = 20;
    for (int k = 1; k <= 20; ++k) {
        TurretStation s;
        s.StationNumber = static_cast<std::int16_t>(k);
        s.Label = "T" + std::to_string(k);
        s.Text2 = std::to_string(k);
        suite.Stations.TurretLayout.push_back(s);
    }
    std::filesystem::create_directories(suite.ProgramDirectory);
    std::filesystem::create_directories(dir / "job");
    const WorkFiles work(suite.ProgramDirectory);
    if (!WriteProgramPaths(work.ProgramPaths(), {(dir / "job" / "BENCH").string(), "BENCH", "JOB", suite.MachineDescription}) ||
        !WriteProgramHeaderValues(work.ProgramHeaderValues(), {})) {
        return {};
    }
    ProgramSequence sequence;
    sequence.TurretName = "Standard Turret";
    sequence.Tools.push_back({"A", "ROUND 10", {10, 0, 0, 0}, "idx", 1, 3});  // its station (class 20) turns it
    sequence.Tools.push_back({"P", "LASER", {0, 0, 0, 0}, "0", 5, 0});
    if (!WriteProgramSequence(work.ProgramSequence(), sequence, SequenceForm::Final)) return {};
    {
        DrawingFile drawing;
        if (!drawing.Open(work.MainDrawing(), DrawingFile::Mode::Create)) return {};
        DrawingEntity header;
        ClearEntity(header);
        header.Text = "MILD STEEL 2";
        header.Text.resize(DrawingEntity::kTextWidth, ' ');
        header.Params(kHeaderSheetX) = 2500;
        header.Params(kHeaderSheetY) = 1250;
        header.RecordCount = static_cast<std::int32_t>(count) + 1;
        drawing.Write(1, header);
        for (long i = 0; i < count; ++i) drawing.Write(static_cast<std::int32_t>(i) + 2, element(i));
        if (!drawing.Close()) return {};
    }
    // The job's drawing stands beside the job, as a road's has it: the post's pair goes there.
    if (!CopyFileBytes(work.MainDrawing(), (dir / "job" / "BENCH.drw").string())) return {};
    ConsoleUi ui(std::cerr);  // a stop says why
    PostRun run;
    run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string&) {};
    run.Services.ReadMaterial = [](const Suite&, const std::string&, int field) -> std::string {
        return field == 11 ? "Full Library" : "0";
    };
    const auto t0 = std::chrono::steady_clock::now();
    const int status = RunPost(suite, ui, run);
    const auto t1 = std::chrono::steady_clock::now();
    if (status != 0) return {};
    return {true, std::chrono::duration<double, std::micro>(t1 - t0).count(), CountWords(work.Main("prg"))};
}

// A serpentine of places 30 mm apart, 60 to a row.
void Place(long i, float& x, float& y) {
    const long row = i / 60, col = row % 2 ? 59 - i % 60 : i % 60;
    x = static_cast<float>(20 + col * 30);
    y = static_cast<float>(20 + row * 30);
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    const std::string stem = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/COMBI1.";
    const auto dir = std::filesystem::temp_directory_path() / ("shape_bench_" + std::to_string(::getpid()));
    const BindContext bind{1, 0, ProgramVariant::Brevlon};
    const StationRecord laser = Tool("P", "LASER", 0, 5, 1);
    const StationRecord round = Tool("A", "ROUND 10", 10, 1, 20);

    const Figures shapes = WholeRun(dir / "shapes", stem, count, [&](long i) {
        DrawingEntity circle;
        ClearEntity(circle);
        circle.EntityCode = kCodeCircle;
        Place(i, circle.Points(4).X, circle.Points(4).Y);
        circle.Params(1) = 8;
        circle.Params(11) = 360;
        circle.Side = -1;
        circle.LeadIn = {2, 3, 0, 0};
        circle.LeadOut = {2, 3, 0, 0};
        CopyStationRecord(laser, circle.Tool);
        BindEntity(circle, bind);
        return circle;
    });
    const Figures hits = WholeRun(dir / "hits", stem, count, [&](long i) {
        DrawingEntity hit;
        ClearEntity(hit);
        hit.EntityCode = kCodePunch;
        Place(i, hit.Points(4).X, hit.Points(4).Y);
        CopyStationRecord(round, hit.Tool);
        BindEntity(hit, bind);
        return hit;
    });
    std::filesystem::remove_all(dir);
    if (!shapes.ok || !hits.ok) {
        std::fprintf(stderr, "a post run stopped\n");
        return 1;
    }
    const double perShapeWord = shapes.us / static_cast<double>(shapes.words);
    const double perHitWord = hits.us / static_cast<double>(hits.words);
    std::printf("shapes: %ld cut circles (3 profiles each), %ld words: %.3f us per shape, %.3f us per word\n", count,
                shapes.words, shapes.us / static_cast<double>(count), perShapeWord);
    std::printf("hits:   %ld punch hits, %ld words: %.3f us per hit, %.3f us per word\n", count, hits.words,
                hits.us / static_cast<double>(count), perHitWord);
    std::printf("per word, shapes against hits: %.2f\n", perShapeWord / perHitWord);
    return 0;
}
