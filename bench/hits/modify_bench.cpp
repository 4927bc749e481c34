// Runs the multipart modify pass on a punching and profiling machine over a drawing of 1,000 part
// calls of five parts, each call with one template placement ("Z"): every part uses 31 punching
// tools and the laser, so the template becomes 32 placements, and splitting the calls by tool
// gives each its call (64,001 output records; the calls are numbered in 16 bits, so a drawing
// holds at most 32,767 placements). Each call reads its part drawing; a part already prepared in
// the pass with the same bytes and turn is not prepared again. Compares the time with a plain
// copy of the output and prints the ratio, then the modify pass alone (a machine that only
// profiles, its output written) and the reading of the part drawings alone. An argument sets the number of calls. Build without sanitizers for
// meaningful times. Times are the best of several runs, wall-clock and processor time of the
// process.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../timing.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/file_bytes.h"
#include "program/hits/multiparts.h"
#include "plain_copy.h"

using namespace tarnivex;

namespace {

constexpr int kParts = 5;
constexpr int kPunchingTools = 31;

StationRecord Tool(const std::string& letter, const std::string& name, float size, std::int16_t type,
                   std::int16_t typeClass) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = name;
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = size;
    t.Dims(2) = size;
    t.Station = {type, typeClass};
    return t;
}

bool Write(const std::string& path, const DrawingHeader& header, const std::vector<DrawingEntity>& entities) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader h = header;
    h.RecordCount = static_cast<std::int32_t>(entities.size()) + 1;
    bool ok = file.Write(1, h);
    for (std::size_t i = 0; ok && i < entities.size(); ++i)
        ok = file.Write(static_cast<std::int32_t>(i) + 2, entities[i]);
    return file.Close() && ok;
}

// Part p: a punch of each of its 49 tools (squares or rounds of its own sizes) on a grid, then
// its outline cut by the laser.
std::vector<DrawingEntity> Part(int p, const StationRecord& laser) {
    std::vector<DrawingEntity> part;
    for (int t = 0; t < kPunchingTools; ++t) {
        DrawingEntity e;
        ClearEntity(e);
        e.EntityCode = kCodePunch;
        const float x = static_cast<float>(t % 7) * 20, y = static_cast<float>(t / 7) * 20;
        for (Point& point : e.Points) point = {x, y};
        const float size = 1.0f + static_cast<float>(p * kPunchingTools + t) / 10.0f;
        const bool round = t % 2 == 0;
        e.Tool = Tool(round ? "A" : "B", (round ? "RND " : "SQ ") + std::to_string(size), size, 1, 20);
        part.push_back(e);
    }
    DrawingEntity outline;
    ClearEntity(outline);
    outline.EntityCode = kCodeLineProfile;
    outline.Points(3) = {150, 0};
    outline.Params(1) = 150;
    outline.Tool = laser;
    part.push_back(outline);
    return part;
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (calls < 1 || calls > 32767 / (kPunchingTools + 1)) {
        std::fprintf(stderr, "usage: modify_bench [calls, 1 to %d]\n", 32767 / (kPunchingTools + 1));
        return 2;
    }
    const auto dir = std::filesystem::temp_directory_path() / ("modify_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "jobs" / "M1");

    Suite suite;
    suite.Variant = ProgramVariant::Tarniprg;
    suite.ProgramDirectory = dir.string() + "/";
    suite.JobRoot = (dir / "jobs").string() + "/";
    suite.MachineStem = "M1";
    suite.DirectionOption = 1;
    suite.Punching = true;
    suite.Profiling = true;
    suite.Stations.CuttingHeadType = 5;
    suite.Stations.CuttingHeadName = "Laser Head";
    suite.Stations.StationTypes[5].TypeClass = 1;
    suite.Material.ToolBase = (dir / "Full Library.").string();
    SilentUi ui;
    HitsRun run(suite, ui);

    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = 1;
    const StationRecord laser = Tool("P", "Laser Head", 0, 5, 1);
    for (int p = 0; p < kParts; ++p) {
        if (!Write((dir / "jobs" / "M1" / ("Part" + std::to_string(p) + ".drw")).string(), header, Part(p, laser))) {
            std::fprintf(stderr, "cannot write the parts in %s\n", dir.string().c_str());
            return 1;
        }
    }
    std::vector<DrawingEntity> multipart;
    for (int c = 0; c < calls; ++c) {
        DrawingEntity call;
        ClearEntity(call);
        call.EntityCode = kCodeMultipart;
        call.Text = "Part" + std::to_string(c % kParts);
        call.Text.resize(DrawingEntity::kTextWidth, ' ');
        call.Spare = static_cast<std::int16_t>(c + 1);
        multipart.push_back(call);
        DrawingEntity placement;
        ClearEntity(placement);
        placement.EntityCode = kCodeMultipart2;
        placement.Spare = call.Spare;
        placement.Points(1) = {static_cast<float>(c % 10) * 200, static_cast<float>(c / 10) * 200};
        placement.Counts(1) = 1;
        placement.Counts(2) = 1;
        placement.Tool = Tool("Z", "", 0, 0, 0);
        multipart.push_back(placement);
    }
    DrawingHeader multipartHeader = header;
    multipartHeader.Tag = kHeaderMultipartKind;
    const std::string master = (dir / "Master.drw").string();
    const std::string drawing = (dir / "Progmain.drw").string();
    const std::string copy = (dir / "Copy.drw").string();
    if (!Write(master, multipartHeader, multipart)) {
        std::fprintf(stderr, "cannot write the drawing in %s\n", dir.string().c_str());
        return 1;
    }

    int status = 0;
    bench::Best modify, copying;
    // A long run is timed twice, a short one five times.
    for (int i = 0; i < (calls > 100 ? 2 : 5); ++i) {
        std::filesystem::copy_file(master, drawing, std::filesystem::copy_options::overwrite_existing);
        const bench::Stopwatch watch;
        const Status done = ModifyMultiparts(run, drawing);
        modify.Take(watch);
        if (!done) {
            std::fprintf(stderr, "ModifyMultiparts failed: %s\n", done.Text().c_str());
            status = 1;
        }
    }
    for (int i = 0; i < 5; ++i) {
        const bench::Stopwatch watch;
        if (!PlainCopy(drawing, copy)) status = 1;
        copying.Take(watch);
    }
    const auto records = static_cast<long long>(std::filesystem::file_size(drawing) / DrawingEntity::kSize);
    const double megabytes = static_cast<double>(std::filesystem::file_size(drawing)) / 1e6;
    // Where the time goes: the modify pass alone (a machine that only profiles, whose output of
    // the template calls is written as it is), and the reading of each call's part drawing,
    // which every call does.
    Suite profilingOnly = suite;
    profilingOnly.Punching = false;
    HitsRun profilingRun(profilingOnly, ui);
    bench::Best modifyAlone, partReads;
    long long modifiedRecords = 0;
    for (int i = 0; i < (calls > 100 ? 2 : 5); ++i) {
        std::filesystem::copy_file(master, drawing, std::filesystem::copy_options::overwrite_existing);
        const bench::Stopwatch watch;
        if (!ModifyMultiparts(profilingRun, drawing)) status = 1;
        modifyAlone.Take(watch);
        modifiedRecords = static_cast<long long>(std::filesystem::file_size(drawing) / DrawingEntity::kSize);
    }
    std::string partBytes;
    for (int i = 0; i < (calls > 100 ? 2 : 5); ++i) {
        const bench::Stopwatch watch;
        for (int c = 0; c < calls; ++c)
            if (!ReadFileInto((dir / "jobs" / "M1" / ("Part" + std::to_string(c % kParts) + ".drw")).string(), partBytes))
                status = 1;
        partReads.Take(watch);
    }
    const double ratio = modify.Wall / copying.Wall;
    std::printf("modify pass over %d calls of %d parts (%d tools each), punching and profiling: %lld records "
                "(%.1f MB)\n",
                calls, kParts, kPunchingTools + 1, records, megabytes);
    std::printf("  plain copy %.4f s wall, %.4f s processor\n", copying.Wall, copying.Processor);
    std::printf("  modify     %.4f s wall (%.2f ms a call), %.4f s processor; modify/copy %.2f wall, %.2f "
                "processor%s\n",
                modify.Wall, 1000.0 * modify.Wall / calls, modify.Processor, ratio,
                modify.Processor / copying.Processor, ratio > 3 ? "  (above 3)" : "");
    std::printf("  of which: the modify pass alone (%lld records written) %.4f s wall, %.4f s processor; "
                "reading the %d part drawings alone %.4f s wall, %.4f s processor (%.2f wall of the copy)\n",
                modifiedRecords, modifyAlone.Wall, modifyAlone.Processor, calls, partReads.Wall, partReads.Processor,
                partReads.Wall / copying.Wall);
    std::filesystem::remove_all(dir);
    return status;
}
