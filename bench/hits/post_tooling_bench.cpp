// Times two of the post's passes against a plain copy of a file of their output's size (best of
// three each):
//   - the library tooling pass over a drawing of 10,000 "U" rectangles that use five library
//     tooling drawings of 8 hits each (80,000 output records); it also prints how often each
//     tooling drawing was read in the pass (once is the goal);
//   - the explosion road's explode pass (with the post's double-rectangle pass) over a part of
//     100 records placed on a 50 by 20 grid (100,000 output records).
// Goal: within 3 times the copy for each.
//   post_tooling_bench [shapes] [rows]     (10,000 and 20 unless given)
// Build without sanitizers for meaningful times.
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
#include "plain_copy.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/hits/multiparts.h"
#include "program/hits/shape_library.h"
#include "program/post/passes/multipart_explosion.h"
#include "program/post/passes/preparation_passes.h"
#include "program/post/state/tool_lookup.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;

// Reads a steady clock, so a change of the system time during a run cannot distort the result.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Both benchmarks use one tool size, 10 by 10 in type class 15; only the shape letter and the
// option number vary. The tool list entered in the sequence in main has to agree with this size.
StationRecord Tool(const char* letter, std::int16_t option) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Dims(1) = 10;
    t.Dims(2) = 10;
    t.Station = {option, 15};
    return t;
}

// Writes the header as record 1 and the entities from record 2 on, so entity i lands in record i +
// 2 and RecordCount is the number of entities plus one. The first failed write ends the loop and
// makes the result false.
bool Write(const std::string& path, const DrawingHeader& header, const std::vector<DrawingEntity>& entities,
           const BindContext& bind) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader h = header;
    h.RecordCount = static_cast<std::int32_t>(entities.size()) + 1;
    bool ok = file.Write(1, h);
    for (std::size_t i = 0; ok && i < entities.size(); ++i) {
        // Binding works on a copy, because the caller's list is const and stays unbound.
        DrawingEntity e = entities[i];
        BindEntity(e, bind);
        ok = file.Write(static_cast<std::int32_t>(i) + 2, e);
    }
    // Close comes first in the condition so that the file is closed even after a failed write.
    return file.Close() && ok;
}

DrawingEntity Hit(float x, float y, const StationRecord& tool) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodePunch;
    // Every point gets the same position, so the hit lies at (x, y) whichever point a pass reads.
    for (Point& p : e.Points) p = {x, y};
    e.Tool = tool;
    return e;
}

// Best of three runs of `pass` on a fresh copy of `master`, and of the plain copy of its output.
template <typename Pass>
bool Time(const std::string& master, const std::string& drawing, const std::string& copy, Pass pass,
          double& passSeconds, double& copySeconds) {
    // The start value is larger than any real run, so the first measurement replaces it.
    passSeconds = copySeconds = 1e9;
    for (int i = 0; i < 3; ++i) {
        // The pass changes the drawing in place, so each run needs the master again; the copy is
        // made before the clock starts and is not part of the time.
        std::filesystem::copy_file(master, drawing, std::filesystem::copy_options::overwrite_existing);
        const auto start = Clock::now();
        const Status done = pass();
        passSeconds = std::min(passSeconds, Seconds(start));
        // One failed run ends the measurement before the plain copy is timed, and copySeconds then
        // still holds its start value. The caller may use the two times only when the result is
        // true.
        if (!done) {
            std::fprintf(stderr, "%s\n", done.Text().c_str());
            return false;
        }
    }
    // The drawing now holds the output of the last pass, so the copy moves as many bytes as the
    // pass produced, not the smaller master.
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        if (!PlainCopy(drawing, copy)) return false;
        copySeconds = std::min(copySeconds, Seconds(start));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long shapes = argc > 1 ? std::atol(argv[1]) : 10000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 20;
    // Text that is not a number is read as 0 and ends here too. The upper limit of rows is what
    // the 16-bit count of the placement can hold.
    if (shapes < 1 || shapes > 1000000 || rows < 1 || rows > 32767) {
        std::fprintf(stderr, "usage: post_tooling_bench [shapes, 1 to 1000000] [rows, 1 to 32767]\n");
        return 2;
    }
    // The process number in the name keeps two benchmarks running at once out of each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("post_tooling_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "jobs" / "M1");
    std::filesystem::create_directories(dir / "Shapes" / "M1");

    Suite suite;
    suite.Variant = ProgramVariant::Brevlon;
    suite.ProgramDirectory = dir.string() + "/";
    suite.JobRoot = (dir / "jobs").string() + "/";
    suite.MachineStem = "M1";
    suite.ShapesDirectory = (dir / "Shapes" / "M1").string() + "/";
    suite.DirectionOption = 1;
    suite.MachineTypeCode = 20;
    SilentUi ui;
    const BindContext bind{suite.DirectionOption, 0, ProgramVariant::Brevlon};
    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = 1;
    // Shared by both benchmarks. From here on a failure is noted here instead of returning, so
    // that the directory is still removed at the end; a failure in the first benchmark also keeps
    // the second from being timed.
    int status = 0;
    const std::string drawing = (dir / "Progmain.drw").string();
    const std::string copy = (dir / "Copy.drw").string();

    // Library tooling: five options of one rectangle size, 8 hits each.
    {
        DrawingEntity shape;
        ClearEntity(shape);
        shape.EntityCode = kCodeRectangle;
        shape.Params(1) = 40;
        shape.Params(2) = 20;
        std::vector<ToolingOption> options;
        for (std::int16_t option = 1; option <= 5; ++option) {
            // The option has to be set before the library is asked for the path, since the shape
            // passed in is the only thing that differs between the five requests.
            shape.Tool = Tool("U", option);
            std::vector<DrawingEntity> tooling;
            // The eight hits run along the middle from x = -20 to x = 15 in steps of 5.
            for (int k = 0; k < 8; ++k) tooling.push_back(Hit(static_cast<float>(k * 5 - 20), 0, Tool("B", 1)));
            const std::string path = FindLibraryShape(suite, shape, kRequestOptionDrawing, "", "");
            if (path.empty() || !Write(path, header, tooling, bind)) status = 1;
            options.push_back({"option", option, 0, 90, "k" + std::to_string(option)});
        }
        if (!WriteToolingIndex(FindLibraryShape(suite, shape, kRequestToolingIndex, "", ""), options)) status = 1;
        std::vector<DrawingEntity> entities;
        for (long n = 0; n < shapes; ++n) {
            // Options repeat every 5 shapes and turns every 4, so 20 shapes in a row cover each
            // pairing once. Shape n = 250 gets option 1, a turn of 180 and the position (2500,
            // 60).
            shape.Tool = Tool("U", static_cast<std::int16_t>(n % 5 + 1));
            shape.Points(4) = {static_cast<float>(n % 100) * 50, static_cast<float>(n / 100) * 30};
            shape.Params(10) = static_cast<float>((n % 4) * 90);
            entities.push_back(shape);
        }
        const std::string master = (dir / "Tooling.drw").string();
        if (!Write(master, header, entities, bind)) status = 1;
        HitsRun run(suite, ui);
        // As in a post run, the tooling's tools are looked up in the job's sequence, which lists
        // them at each turn the shapes give them.
        PostRun post;
        // Letter and size must match the tool of the tooling hits; the four angles are the turns
        // given to the shapes above.
        for (const char* angle : {"0", "90", "180", "270"}) post.Sequence.Tools.push_back({"B", "", {10, 10, 0, 0}, angle, 1, 3});
        post.ToolCount = static_cast<std::int16_t>(post.Sequence.Tools.size());
        // Done once before the timing, so its cost is not counted in the pass.
        CheckToolsAgainstSequence(run, post);
        double passSeconds = 0, copySeconds = 0;
        if (status == 0 && Time(master, drawing, copy, [&] {
                                    // The same run object serves all three timed passes; without
                                    // the reset the printed number would be the sum over them, not
                                    // the reads of the last pass.
                                    run.LibraryCache.DrawingReads = 0;
                                    return AssociativeToolingPass(run, drawing);
                                },
                                passSeconds, copySeconds)) {
            const double ratio = passSeconds / copySeconds;
            // The record count is the file size divided by the record size, so it includes the
            // header: 10,000 shapes of 8 hits give 80,001.
            std::printf("library tooling of %ld \"U\" shapes from 5 tooling drawings: %lld records (%.1f MB), "
                        "plain copy %.3f s, pass %.3f s, pass/copy %.2f%s; tooling drawings read per pass %d\n",
                        shapes, static_cast<long long>(std::filesystem::file_size(drawing) / DrawingEntity::kSize),
                        static_cast<double>(std::filesystem::file_size(drawing)) / 1e6, copySeconds, passSeconds, ratio,
                        ratio > 3 ? "  (above 3)" : "", run.LibraryCache.DrawingReads);
        } else {
            status = 1;
        }
    }

    // The explosion road: a part of 100 records on a 50 by `rows` grid.
    {
        std::vector<DrawingEntity> part;
        // Ten hits to a row, 5 apart: n = 37 lies at (35, 15). The part's hit positions span 45
        // each way, less than the placement step of 60, so neighbouring copies do not fall on each
        // other.
        for (int n = 0; n < 100; ++n)
            part.push_back(Hit(static_cast<float>(n % 10) * 5, static_cast<float>(n / 10) * 5, Tool("B", 1)));
        DrawingEntity call;
        ClearEntity(call);
        call.EntityCode = kCodeMultipart;
        // Must be the name of the part file written below, without its extension.
        call.Text = "Part";
        call.Text.resize(DrawingEntity::kTextWidth, ' ');
        call.Counts(5) = 1;
        DrawingEntity placement;
        ClearEntity(placement);
        placement.EntityCode = kCodeMultipart2;
        // 50 columns by 20 rows place the 100 records 1,000 times, which gives the 100,000 output
        // records.
        placement.Counts(1) = 50;
        placement.Params(1) = 60;
        placement.Counts(2) = static_cast<std::int16_t>(rows);
        placement.Params(2) = 60;
        placement.Tool = Tool("B", 1);
        DrawingHeader multipart = header;
        // Only the drawing that holds the call carries this tag; the part keeps the plain header.
        multipart.Tag = kHeaderMultipartKind;
        const std::string master = (dir / "Multipart.drw").string();
        if (!Write((dir / "jobs" / "M1" / "Part.drw").string(), header, part, bind) ||
            !Write(master, multipart, {call, placement}, bind))
            status = 1;
        HitsRun run(suite, ui);
        MultipartExplosion explosion;
        // Hands the double-rectangle pass to the explosion, so its work falls within the explode
        // time.
        explosion.SplitDoubleRectangles = SplitDoubleRect;
        double passSeconds = 0, copySeconds = 0;
        if (status == 0 && Time(master, drawing, copy, [&] { return ExplodeMultiparts(run, drawing, explosion); },
                                passSeconds, copySeconds)) {
            const double ratio = passSeconds / copySeconds;
            std::printf("explosion road, a 100-record part on 50 x %d: %lld records (%.1f MB), plain copy %.3f s, "
                        "explode %.3f s, explode/copy %.2f%s\n",
                        rows, static_cast<long long>(std::filesystem::file_size(drawing) / DrawingEntity::kSize),
                        static_cast<double>(std::filesystem::file_size(drawing)) / 1e6, copySeconds, passSeconds, ratio,
                        ratio > 3 ? "  (above 3)" : "");
        } else {
            status = 1;
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
