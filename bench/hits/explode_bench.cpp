// Explodes a multipart drawing that places a part of 100 records on a 50 by 20 grid (100,000
// output records) and compares the time with a plain copy of a file of the output's size.
// Prints the explode/copy ratio and the peak memory, which the part's size bounds. An argument
// scales the grid's rows (20 unless given). Build without sanitizers for meaningful times.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "program/hits/multiparts.h"
#include "plain_copy.h"

using namespace tarnivex;

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the system time is set, so a difference of two readings is
// true elapsed time.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The kernel keeps this as a high-water mark for the whole process, so it never falls: setup and
// copies count as well as the explode. Linux gives it in kilobytes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

StationRecord Punch() {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = "B";
    t.Dims(1) = 10;
    t.Dims(2) = 10;
    t.Station = {1, 15};
    return t;
}

// Record 1 is the header and entities follow from record 2, so RecordCount is one more than the
// number of entities: two entities give 3. The count goes into a local copy, which leaves the
// caller's header as it was.
bool Write(const std::string& path, const DrawingHeader& header, const std::vector<DrawingEntity>& entities) {
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Create)) return false;
    DrawingHeader h = header;
    h.RecordCount = static_cast<std::int32_t>(entities.size()) + 1;
    bool ok = file.Write(1, h);
    for (std::size_t i = 0; ok && i < entities.size(); ++i)
        ok = file.Write(static_cast<std::int32_t>(i) + 2, entities[i]);
    // Close comes first in the expression so that it runs even after a failed write; the other
    // order would skip it.
    return file.Close() && ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 here, which the range check then refuses.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20;
    // The upper limit is the largest 16-bit count, since rows is narrowed to one in the placement
    // below.
    if (rows < 1 || rows > 32767) {
        std::fprintf(stderr, "usage: explode_bench [rows, 1 to 32767]\n");
        return 2;
    }
    // The process id keeps runs going at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("explode_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "jobs" / "M1");

    Suite suite;
    suite.Variant = ProgramVariant::Tarniprg;
    suite.ProgramDirectory = dir.string() + "/";
    suite.JobRoot = (dir / "jobs").string() + "/";
    suite.MachineStem = "M1";
    // Matches the EndsInside of the headers written below.
    suite.DirectionOption = 1;
    SilentUi ui;
    HitsRun run(suite, ui);

    DrawingHeader header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.EndsInside = 1;
    // The part: 100 entities, punches and punched lines with a move between some.
    std::vector<DrawingEntity> part;
    for (int n = 0; n < 100; ++n) {
        DrawingEntity e;
        ClearEntity(e);
        // Ten entities to a row, 5 apart: n = 47 lands at x = 35, y = 20.
        const float x = static_cast<float>(n % 10) * 5, y = static_cast<float>(n / 10) * 5;
        // True for 33 of the 100 entities; the other 67 are single punches.
        if (n % 3 == 2) {
            e.EntityCode = kCodeLineProfile;
            e.Points(1) = {x, y};
            // The end point has to agree with the length in Params(1), here 4 along x.
            e.Points(3) = {x + 4, y};
            e.Params(1) = 4;
            e.Counts(1) = 3;
            e.Tool = Punch();
        } else {
            e.EntityCode = kCodePunch;
            for (Point& p : e.Points) p = {x, y};
            e.Tool = Punch();
        }
        part.push_back(e);
    }
    const std::string partPath = (dir / "jobs" / "M1" / "Part.drw").string();
    // The multipart: one call, one placement of 50 by `rows`, the part reversed on return rows.
    DrawingEntity call;
    ClearEntity(call);
    call.EntityCode = kCodeMultipart;
    call.Text = "Part";
    // Padded with blanks to the field's full width.
    call.Text.resize(DrawingEntity::kTextWidth, ' ');
    call.Counts(5) = 1;
    DrawingEntity placement;
    ClearEntity(placement);
    placement.EntityCode = kCodeMultipart2;
    placement.Counts(1) = 50;
    placement.Params(1) = 60;
    // Each row adds 50 x 100 = 5,000 output records.
    placement.Counts(2) = static_cast<std::int16_t>(rows);
    placement.Params(2) = 60;
    placement.Tool = Punch();
    DrawingHeader multipart = header;
    multipart.Tag = kHeaderMultipartKind;
    const std::string master = (dir / "Master.drw").string();
    const std::string drawing = (dir / "Progsplt.drw").string();
    const std::string copy = (dir / "Copy.drw").string();
    if (!Write(partPath, header, part) || !Write(master, multipart, {call, placement})) {
        std::fprintf(stderr, "cannot write the drawings in %s\n", dir.string().c_str());
        return 1;
    }

    int status = 0;
    // Larger than any real time, so the first round always replaces it.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        // The explode turns the drawing into its own output, so each round needs the master again.
        // This copy stays outside the timed part.
        std::filesystem::copy_file(master, drawing, std::filesystem::copy_options::overwrite_existing);
        const auto start = Clock::now();
        const Status done = ExplodeMultiparts(run, drawing);
        best = std::min(best, Seconds(start));
        if (!done) {
            std::fprintf(stderr, "ExplodeMultiparts failed: %s\n", done.Text().c_str());
            status = 1;
        }
    }
    // Runs after the explodes because the drawing now holds the output, whose size the baseline
    // must match.
    double copySeconds = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        if (!PlainCopy(drawing, copy)) status = 1;
        copySeconds = std::min(copySeconds, Seconds(start));
    }
    const double ratio = best / copySeconds;
    // The record count comes from the file's size, so it includes the header. A ratio above 3 is
    // only marked in the text and leaves the exit status alone.
    std::printf("explode of a 100-record part on 50 x %d: %lld records (%.1f MB), plain copy %.3f s, "
                "explode %.3f s, explode/copy %.2f%s; peak memory %ld kB\n",
                rows, static_cast<long long>(std::filesystem::file_size(drawing) / DrawingEntity::kSize),
                static_cast<double>(std::filesystem::file_size(drawing)) / 1e6, copySeconds, best, ratio,
                ratio > 3 ? "  (above 3)" : "", PeakKilobytes());
    std::filesystem::remove_all(dir);
    return status;
}
