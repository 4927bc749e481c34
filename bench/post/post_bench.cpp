// The post-definition language against a direct write of the same lines, measured in one run
// on the sample machines' post definitions, written to files in a temporary folder:
// - per element family (punches, moves, nibbled lines and arcs, grids, profiled lines and arcs,
//   repositions, dwells, and all of them mixed): the family's blocks for every element, both
//   passes; the words actually written; the time per word; and the ratio to writing the same
//   lines (those of both passes, taken from the files afterwards) straight to files;
// - the language alone on the punch block, as before, per word and with peak memory;
// - the whole post run, on the sample punching machine (every punching family) and on the
//   sample combination machine (every element family its post writes: hits, nibbled and cut
//   profiles, patterns, grids, circles as their pieces, repositions), generated drawings in
//   100 tool groups, each on disk before its run starts: time per element and per word of the
//   finished program, its ratio to the language's figure per word, and its ratio to a direct
//   write of the run's lines, also without the run's syncs (which keep the program whole on disk
//   and which the direct write does not make: their count and time are printed); for both, the
//   user and system time, page faults, waits and preemptions of their fastest round.
// Every ratio is printed for wall time and for processor time; none is checked.
//   post_bench [elements] [whole [PUNCH1.|COMBI1.]]   ("whole": no family table; then one
//   machine's whole run alone, for profiling)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "common/angles.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "program/post/language/post_language.h"
#include "program/post/run/post_run.h"
#include "program/post/state/post_abort.h"

using namespace tarnivex;

namespace {

class FileOutput : public NcOutput {
public:
    explicit FileOutput(const std::string& path) : out_(path, std::ios::binary) {}
    void WriteLine(OutputChannel, const std::string& line) override {
        out_ << line << "\r\n";
        ++lines;
    }
    long lines = 0;

private:
    std::ofstream out_;
};

// Wall and processor time together.
struct Clock {
    std::chrono::steady_clock::time_point wall;
    double cpu = 0;  // seconds
    static Clock Now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return {std::chrono::steady_clock::now(), static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9};
    }
};

struct Span {
    double wall = 0, cpu = 0;  // microseconds
    Span& operator+=(const Span& o) {
        wall += o.wall;
        cpu += o.cpu;
        return *this;
    }
};

Span Between(const Clock& a, const Clock& b) {
    return {std::chrono::duration<double, std::micro>(b.wall - a.wall).count(), (b.cpu - a.cpu) * 1e6};
}

// POST_BENCH_PERF_CONTROL names the control fifo of a "perf record --control=fifo:... -D -1":
// the profiler samples the whole runs alone. POST_BENCH_PERF_ACK names its acknowledgement
// fifo: each command is then waited for, so that the window closes where the run ends and not
// in the next round's drawing.
void ProfileWindow(bool open) {
    static std::FILE* control = [] {
        const char* path = std::getenv("POST_BENCH_PERF_CONTROL");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    static std::FILE* ack = [] {
        const char* path = std::getenv("POST_BENCH_PERF_ACK");
        return path && control ? std::fopen(path, "r") : nullptr;
    }();
    if (!control) return;
    std::fputs(open ? "enable\n" : "disable\n", control);
    std::fflush(control);
    char answer[16];
    if (ack && !std::fgets(answer, sizeof answer, ack)) ack = nullptr;
}

// A file written out and on disk.
bool OnDisk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Where a run's time goes besides its instructions: the kernel's share, the pages first
// touched, and the waits (a file synced to disk) and preemptions (a busy machine).
struct Usage {
    double user = 0, system = 0;  // milliseconds
    long faults = 0, waits = 0, preempted = 0;
    static Usage Now() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return {static_cast<double>(u.ru_utime.tv_sec) * 1e3 + static_cast<double>(u.ru_utime.tv_usec) * 1e-3,
                static_cast<double>(u.ru_stime.tv_sec) * 1e3 + static_cast<double>(u.ru_stime.tv_usec) * 1e-3,
                u.ru_minflt + u.ru_majflt, u.ru_nvcsw, u.ru_nivcsw};
    }
    Usage operator-(const Usage& o) const {
        return {user - o.user, system - o.system, faults - o.faults, waits - o.waits, preempted - o.preempted};
    }
    void Print(const char* what) const {
        std::printf("%s: user %.1f ms, system %.1f ms, %ld page faults, %ld waits, %ld preemptions\n", what, user, system,
                    faults, waits, preempted);
    }
};

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Words of a program: every letter that starts an address with its value.
long CountWords(const std::vector<std::string>& lines) {
    long words = 0;
    for (const std::string& line : lines) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const char c = line[i], next = line[i + 1];
            const bool startsWord = c >= 'A' && c <= 'Z' && (i == 0 || line[i - 1] == ' ' || (line[i - 1] >= '0' && line[i - 1] <= '9'));
            if (startsWord && ((next >= '0' && next <= '9') || next == '-' || next == '.')) ++words;
        }
    }
    return words;
}

// The baseline: the lines of both passes written straight to files through the same kind of
// stream, best of five (the smallest baseline gives the least flattering ratio).
Span DirectWrite(const std::vector<std::string>& first, const std::vector<std::string>& final, const std::string& path,
                 Usage* usage = nullptr) {
    Span best{1e300, 1e300};
    for (int round = 0; round < 5; ++round) {
        const Usage u0 = Usage::Now();
        const Clock a = Clock::Now();
        {
            FileOutput out(path + ".direct1");
            for (const std::string& line : first) out.WriteLine(OutputChannel::Program, line);
        }
        {
            FileOutput out(path + ".direct2");
            for (const std::string& line : final) out.WriteLine(OutputChannel::Program, line);
        }
        const Span s = Between(a, Clock::Now());
        if (usage && s.wall < best.wall) *usage = Usage::Now() - u0;
        if (s.wall < best.wall) best.wall = s.wall;
        if (s.cpu < best.cpu) best.cpu = s.cpu;
    }
    return best;
}

struct Definition {
    std::string stem;
    std::shared_ptr<const DefinitionText> text;
    std::shared_ptr<WordFile> words;
};

// Both passes of the language over `count` elements; `element` fills the registers of one
// element and writes its blocks. Returns the time of both passes.
Span BothPasses(const Definition& d, RegisterBanks& banks, long count, const std::string& first, const std::string& second,
                const std::function<void(PostInterpreter&, long)>& element) {
    const std::string copies[3] = {d.stem + "pst", d.stem + "pst", d.stem + "pst"};
    const Clock t0 = Clock::Now();
    {
        FileOutput out(first);
        out.WriteLine(OutputChannel::Program, "PROGRAM_FORMAT=TRUE");
        PostInterpreter post(banks, out);
        post.handOver = true;
        post.SetDefinition(std::make_unique<MemoryDefinition>(d.text, d.stem + "pst"));
        post.SetNestingCopies(d.text, copies);
        post.SetWordFile(d.words);
        for (long i = 0; i < count; ++i) element(post, i);
        out.WriteLine(OutputChannel::Program, "******");
    }
    {
        FileOutput out(second);
        PostInterpreter post(banks, out);
        post.SetDefinition(std::make_unique<FileDefinition>(first));
        post.SetNestingCopies(d.text, copies);
        post.SetWordFile(d.words);
        post.numberingPass = true;
        banks.P[1] = 10;
        post.OutputIfEnabled("PROGRAM_FORMAT");
    }
    return Between(t0, Clock::Now());
}

// A serpentine of positions on a 10 mm grid, 200 to a row.
void Position(RegisterBanks& b, long i, int x = 10, int y = 11) {
    const long row = i / 200, col = row % 2 ? 199 - i % 200 : i % 200;
    b.M[x] = static_cast<float>(10 + col * 10);
    b.M[y] = static_cast<float>(10 + row * 10);
}

// A new tool every 1000 elements, turned every 500.
void Tool(RegisterBanks& b, long i) {
    b.M[14] = static_cast<float>(i / 1000 % 30 + 1);
    b.M[12] = static_cast<float>(i / 500 % 2 * 90);
}

struct Family {
    const char* name;
    std::function<void(PostInterpreter&, RegisterBanks&, long)> element;
};

const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"punches",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Tool(b, i);
             Position(b, i);
             p.OutputIfEnabled("CANNED_PUNCH");
         }},
        {"moves",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Position(b, i);
             p.OutputIfEnabled("CANNED_MOVE");
         }},
        {"nibbled lines",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Tool(b, i);
             Position(b, i);
             b.P[30] = static_cast<float>(20 + i % 7 * 2.5);
             b.P[32] = static_cast<float>(i % 4 * 90);
             b.P[33] = 1.5f;
             b.P[34] = static_cast<float>(14 + i % 7 * 2);
             p.OutputIfEnabled("CANNED_NIBBLED_LINE");
         }},
        {"nibbled arcs",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Tool(b, i);
             Position(b, i);
             b.P[30] = static_cast<float>(15 + i % 5);
             b.P[31] = static_cast<float>(i % 8 * 45);
             b.P[35] = 2.25f;
             b.P[32] = static_cast<float>(20 + i % 3);
             p.OutputIfEnabled("CANNED_NIBBLED_ARC");
         }},
        {"grids",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Tool(b, i);
             Position(b, i);
             b.P[30] = 12.5f;
             b.P[31] = static_cast<float>(10 + i % 3 * 5);
             b.P[33] = static_cast<float>(3 + i % 4);
             b.P[34] = static_cast<float>(2 + i % 3);
             b.P[41] = 0;
             p.OutputIfEnabled("CANNED_GRID_X");
         }},
        {"profiled lines",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Position(b, i, 15, 16);
             p.OutputIfEnabled("CANNED_PROFILED_LINE");
         }},
        {"profiled arcs",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             Position(b, i, 15, 16);
             b.M[1] = static_cast<float>(2 + i % 2);
             b.P[15] = static_cast<float>(i % 50) * 0.5f;
             b.P[16] = static_cast<float>(-(i % 30)) * 0.25f;
             p.OutputIfEnabled("CANNED_PROFILED_ARC");
         }},
        {"repositions",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             b.P[30] = static_cast<float>(300 + i % 40 * 12.5);
             p.OutputIfEnabled("CANNED_REPOSITION");
         }},
        {"dwells",
         [](PostInterpreter& p, RegisterBanks& b, long i) {
             b.P[30] = static_cast<float>(i % 9) * 0.25f;
             p.OutputIfEnabled("CANNED_DWELL");
         }},
    };
    return families;
}

void ResetBanks(RegisterBanks& banks) {
    banks = RegisterBanks{};
    banks.P[1] = 10;
    banks.P[4] = 10;
    banks.M[12] = -999;
    banks.MMemory[12] = -999;
}

// One row of the family table.
void FamilyRow(const Definition& d, const std::string& name, long count, const std::filesystem::path& dir,
               const std::function<void(PostInterpreter&, RegisterBanks&, long)>& element) {
    RegisterBanks banks;
    ResetBanks(banks);
    const std::string first = (dir / "family.tmp").string(), second = (dir / "family.prg").string();
    const Span both = BothPasses(d, banks, count, first, second, [&](PostInterpreter& p, long i) { element(p, banks, i); });
    const auto firstLines = FileLines(first), finalLines = FileLines(second);
    const Span direct = DirectWrite(firstLines, finalLines, (dir / "family").string());
    const long words = CountWords(finalLines);
    std::printf("%-15s %8ld %8zu %9ld %9.3f %9.3f %9.2f %9.2f\n", name.c_str(), count, finalLines.size(), words,
                both.wall / static_cast<double>(words), both.cpu / static_cast<double>(words), both.wall / direct.wall,
                both.cpu / direct.cpu);
}

void FamilyTable(const Definition& d, long count, const std::filesystem::path& dir) {
    std::printf("\nper element family, both passes, on %s (ratios: language against a direct write of the same lines)\n",
                (d.stem + "pst").c_str());
    std::printf("%-15s %8s %8s %9s %9s %9s %9s %9s\n", "family", "elements", "lines", "words", "us/word", "cpu/word",
                "x wall", "x cpu");
    for (const Family& f : Families()) FamilyRow(d, f.name, count, dir, f.element);
    const auto& all = Families();
    FamilyRow(d, "all mixed", count, dir, [&](PostInterpreter& p, RegisterBanks& b, long i) {
        all[static_cast<std::size_t>(i) % all.size()].element(p, b, i);
    });
}

constexpr int kToolGroups = 100;

// A round punching tool of the group.
StationRecord GroupTool(int g) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = "A";
    t.Description = "ROUND " + std::to_string(g + 1);
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = static_cast<float>(g + 1);
    t.Station = {1, 10};
    return t;
}

// The cutting head of the combination machine.
StationRecord LaserTool() {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = "P";
    t.Description = "LASER";
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Station = {5, 1};
    return t;
}

DrawingEntity Fresh(std::int16_t code, const char* name, const StationRecord* tool = nullptr) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = code;
    e.EntityName = name;
    e.EntityName.resize(DrawingEntity::kNameWidth, ' ');
    if (tool) CopyStationRecord(*tool, e.Tool);
    return e;
}

DrawingEntity LineOf(std::int16_t code, const char* name, const StationRecord& tool, float x, float y, float length) {
    DrawingEntity e = Fresh(code, name, &tool);
    e.Points(1) = {x, y};
    e.Points(3) = {x + length, y};
    e.Params(1) = length;
    e.Params(10) = 0;
    return e;
}

DrawingEntity ArcOf(std::int16_t code, const char* name, const StationRecord& tool, float x, float y, float radius) {
    DrawingEntity e = Fresh(code, name, &tool);
    e.Points(4) = {x, y};
    e.Params(1) = radius;
    e.Params(10) = 0;
    e.Params(11) = 90;
    return e;
}

// Where the n-th element of a group stands: a serpentine on a 20 mm grid.
Point Place(long n) {
    const long row = n / 100, col = row % 2 ? 99 - n % 100 : n % 100;
    return {static_cast<float>(10 + col * 20), static_cast<float>(10 + row * 20)};
}

// A group opens with a move to its first place.
DrawingEntity OpeningMove() {
    DrawingEntity e = Fresh(kCodeMove, "");
    e.Points(1) = {0, 0};
    e.Points(3) = {10, 10};
    e.Params(1) = 14.142136f;
    e.Params(10) = 45;
    return e;
}

DrawingEntity GridAt(const StationRecord& tool, float x, float y) {
    DrawingEntity e = Fresh(kCodeGridPattern, "Grid Pattern", &tool);
    e.Points(1) = {x, y};
    e.Params(1) = 10;
    e.Params(2) = 5;
    e.Params(3) = 5;
    e.Params(4) = 5;
    e.Counts(1) = 3;
    e.Counts(2) = 2;
    return e;
}

DrawingEntity Dwell() {
    DrawingEntity e = Fresh(kCodeDwell, "");
    e.Params(1) = 0.5f;
    return e;
}

// The n-th element where no other family stands: a reposition every hundredth, else a hit.
DrawingEntity PunchOrReposition(const StationRecord& tool, long n, float x, float y) {
    if (n % 100 == 99) {
        DrawingEntity e = Fresh(kCodeReposition, "Reposition");
        e.Points(4) = {x, 20};
        e.Params(1) = 400;
        e.Params(2) = 30;
        return e;
    }
    DrawingEntity e = Fresh(kCodePunch, "Punch", &tool);
    e.Points(4) = {x, y};
    return e;
}

// The elements of one tool group of the punching machine: a move, the hits, and every tenth
// element a nibbled line, a grid, a dwell or (every hundredth) a reposition, so that every
// punching family of the sample punching post is written.
std::vector<DrawingEntity> PunchingGroup(int g, long count) {
    std::vector<DrawingEntity> out;
    const StationRecord tool = GroupTool(g);
    out.push_back(OpeningMove());
    for (long n = 1; n < count; ++n) {
        const auto [x, y] = Place(n);
        if (n % 10 == 3) {
            out.push_back(LineOf(kCodeLineProfile, "Line Profile", tool, x, y, 15));
        } else if (n % 10 == 6) {
            out.push_back(GridAt(tool, x, y));
        } else if (n % 10 == 8) {
            out.push_back(Dwell());
        } else {
            out.push_back(PunchOrReposition(tool, n, x, y));
        }
    }
    return out;
}

// The elements of one tool group of the combination machine: every element family of the
// sample combination post. Punches with, every twentieth element each, nibbled lines and arcs,
// linear and arc patterns, grids, circles (posted as their pieces), cut lines and arcs of the
// laser, dwells; a reposition every hundredth.
std::vector<DrawingEntity> CombinationGroup(int g, long count) {
    std::vector<DrawingEntity> out;
    const StationRecord tool = GroupTool(g), laser = LaserTool();
    out.push_back(OpeningMove());
    DrawingEntity e;
    for (long n = 1; n < count; ++n) {
        const auto [x, y] = Place(n);
        switch (n % 20) {
            case 2: e = LineOf(kCodeLineProfile, "Line Profile", tool, x, y, 15); break;
            case 4:
                e = ArcOf(kCodeArcProfile, "Arc Profile", tool, x, y, 12);
                e.Params(12) = 3;  // degrees between hits
                e.Counts(1) = 31;
                break;
            case 6:
                // A pattern's hits run from point 5 to point 6.
                e = Fresh(kCodeLinearPattern, "Linear Pattern", &tool);
                e.Points(5) = {x, y};
                e.Points(6) = {x + 16, y};
                e.Params(2) = 4;
                e.Counts(1) = 5;
                break;
            case 8:
                e = ArcOf(kCodeArcPattern, "Arc Pattern", tool, x, y, 14);
                e.Params(12) = 30;
                e.Counts(1) = 4;
                break;
            case 10: e = GridAt(tool, x, y); break;
            case 12:
                e = Fresh(kCodeCircle, "Circle", &tool);
                e.Points(4) = {x, y};
                e.Params(1) = static_cast<float>(g + 1) + 8;
                e.Params(3) = 3;
                e.Params(11) = 360;
                break;
            case 14: e = LineOf(kCodeLineProfile, "Line Profile", laser, x, y, 15); break;
            case 15: e = ArcOf(kCodeArcProfile, "Arc Profile", laser, x + 15, y + 12, 12); break;
            case 17: e = Dwell(); break;
            default: e = PunchOrReposition(tool, n, x, y);
        }
        out.push_back(e);
    }
    return out;
}

struct Machine {
    std::string stem;  // "PUNCH1." ...
    std::string description;
    std::int16_t typeCode;
    int stations;
    bool laser;  // the sequence lists the cutting head
    std::vector<DrawingEntity> (*group)(int, long);
    const char* families;
};

// The whole run on a sample machine's definition: the elements in tool groups of round tools,
// each group in a station of its own number modulo the station count.
bool WholeRun(long elements, const std::filesystem::path& dir, const std::string& data, const Machine& m,
              const Span& languagePerWord) {
    const std::filesystem::path runDir = dir / m.stem;
    Suite suite;
    suite.ProgramDirectory = (runDir / "program").string() + "/";
    suite.DataPrefix = data + m.stem;
    suite.MachineDescription = m.description;
    suite.MachineTypeCode = m.typeCode;
    suite.TurretStationCount = m.stations;
    for (int k = 1; k <= m.stations; ++k) {
        TurretStation s;
        s.StationNumber = static_cast<std::int16_t>(k);
        s.Label = "T" + std::to_string(k);
        s.Text2 = std::to_string(k);
        suite.Stations.TurretLayout.push_back(s);
    }
    std::filesystem::create_directories(suite.ProgramDirectory);
    std::filesystem::create_directories(runDir / "job");
    const WorkFiles work(suite.ProgramDirectory);
    if (!WriteProgramPaths(work.ProgramPaths(), {(runDir / "job" / "BENCH").string(), "BENCH", "JOB", suite.MachineDescription}) ||
        !WriteProgramHeaderValues(work.ProgramHeaderValues(), {})) {
        return false;
    }
    ProgramSequence sequence;
    sequence.TurretName = "Standard Turret";
    for (int g = 0; g < kToolGroups; ++g) {
        SequenceTool t;
        t.ShapeCode = "A";
        t.Description = "ROUND " + std::to_string(g + 1);
        t.Dims = {static_cast<float>(g + 1), 0, 0, 0};
        t.AngleText = "0";
        t.TypeNumber = 1;
        t.Station = static_cast<std::int16_t>(g % m.stations + 1);
        sequence.Tools.push_back(t);
    }
    if (m.laser) {
        SequenceTool t;
        t.ShapeCode = "P";
        t.Description = "LASER";
        t.AngleText = "0";
        t.TypeNumber = 5;
        sequence.Tools.push_back(t);
    }
    if (!WriteProgramSequence(work.ProgramSequence(), sequence, SequenceForm::Final)) return false;
    // Best of three whole runs, as the baseline is a best of five: the drawing is written anew
    // before each, since a run changes its work files.
    Span whole{1e300, 1e300};
    Usage wholeUsage, directUsage;
    long written = 0;
    long peakBefore = 0;
    long peak = 0;
    std::size_t warnings = 0;
    long syncs = 0;
    Span withoutSyncs{1e300, 1e300}, syncTime{1e300, 1e300};
    // POST_BENCH_ROUNDS: more rounds, for a profile with more samples.
    const int rounds = std::getenv("POST_BENCH_ROUNDS") ? std::max(1, std::atoi(std::getenv("POST_BENCH_ROUNDS"))) : 3;
    for (int round = 0; round < rounds; ++round) {
        written = 0;
        {
            DrawingFile drawing;
            if (!drawing.Open(work.MainDrawing(), DrawingFile::Mode::Create)) return false;
            DrawingEntity header;
            ClearEntity(header);
            header.Text = "MILD STEEL 2";
            header.Text.resize(DrawingEntity::kTextWidth, ' ');
            header.Tag = 0;  // a plain part, no multiparts
            header.Params(kHeaderSheetX) = 2500;
            header.Params(kHeaderSheetY) = 1250;
            header.RecordCount = static_cast<std::int32_t>(elements) + 1;
            drawing.Write(1, header);
            const long perGroup = (elements + kToolGroups - 1) / kToolGroups;
            for (int g = 0; g < kToolGroups && written < elements; ++g) {
                for (DrawingEntity& e : m.group(g, std::min(perGroup, elements - written))) {
                    BindEntity(e, BindContext{});
                    drawing.Write(static_cast<std::int32_t>(++written) + 1, e);
                }
            }
            if (!drawing.Close()) return false;
        }
        // The drawing is the bench's fixture, rewritten for every round: it is on disk before
        // the run starts, so that the run's own syncs do not wait behind its write-out.
        // The job's drawing stands beside the job, as a road's has it: the post's pair goes there.
        const std::string jobDrawing = (runDir / "job" / "BENCH.drw").string();
        if (round == 0 && (!CopyFileBytes(work.MainDrawing(), jobDrawing) || !OnDisk(jobDrawing))) return false;
        if (!OnDisk(work.MainDrawing())) return false;
        ConsoleUi ui(std::cerr);  // a stop says why
        PostRun run;
        run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string&) {};
        run.Services.ReadMaterial = [](const Suite&, const std::string&, int field) -> std::string {
            return field == 11 ? "Full Library" : "0";
        };
        if (round == 0) peakBefore = PeakKilobytes();
        const Usage u0 = Usage::Now();
        const SyncFigures s0 = SyncTotals();
        ProfileWindow(true);
        const Clock t0 = Clock::Now();
        const int status = RunPost(suite, ui, run);
        const Span once = Between(t0, Clock::Now());
        ProfileWindow(false);
        const SyncFigures s1 = SyncTotals();
        if (once.wall < whole.wall) wholeUsage = Usage::Now() - u0;
        syncs = s1.Count - s0.Count;
        // The run's time less its syncs' (waits on the disk, the system writing the files out),
        // the fastest of the rounds.
        withoutSyncs.wall = std::min(withoutSyncs.wall, once.wall - (s1.Seconds - s0.Seconds) * 1e6);
        withoutSyncs.cpu = std::min(withoutSyncs.cpu, once.cpu - (s1.ProcessorSeconds - s0.ProcessorSeconds) * 1e6);
        syncTime.wall = std::min(syncTime.wall, (s1.Seconds - s0.Seconds) * 1e6);
        syncTime.cpu = std::min(syncTime.cpu, (s1.ProcessorSeconds - s0.ProcessorSeconds) * 1e6);
        if (status != 0) return false;
        if (round == 0) peak = PeakKilobytes();
        whole.wall = std::min(whole.wall, once.wall);
        whole.cpu = std::min(whole.cpu, once.cpu);
        warnings = run.Warnings.size();
    }
    const auto finalLines = FileLines(work.Main("prg"));
    // The run leaves its first pass's text in "Progmain.tmp".
    const auto firstLines = FileLines(work.In(kPostFormatName));
    const Span direct = DirectWrite(firstLines, finalLines, (runDir / "whole").string(), &directUsage);
    const long words = CountWords(finalLines);
    std::printf("\nwhole run on %spst: %ld elements in %d tool groups (%s), %zu lines, %ld words\n", m.stem.c_str(), written,
                kToolGroups, m.families, finalLines.size(), words);
    std::printf("             %.3f us per element, %.3f us per word (processor: %.3f us per word)\n",
                whole.wall / static_cast<double>(written), whole.wall / static_cast<double>(words),
                whole.cpu / static_cast<double>(words));
    std::printf("per word, whole run against both passes of the language alone: %.2f wall, %.2f processor (target: at most 2)\n",
                whole.wall / static_cast<double>(words) / languagePerWord.wall,
                whole.cpu / static_cast<double>(words) / languagePerWord.cpu);
    std::printf("whole run against a direct write of its lines: %.2f wall, %.2f processor (target: at most 5)\n",
                whole.wall / direct.wall, whole.cpu / direct.cpu);
    // What durability costs: the syncs that keep the program whole on disk, which a direct write
    // does not make.
    std::printf("its %ld syncs took %.2f ms (processor: %.2f ms) at the least; without them, against the direct write: "
                "%.2f wall, %.2f processor\n",
                syncs, syncTime.wall * 1e-3, syncTime.cpu * 1e-3, withoutSyncs.wall / direct.wall,
                withoutSyncs.cpu / direct.cpu);
    std::printf("peak memory: %ld kB before the run, %ld kB after it; %zu warnings\n", peakBefore, peak, warnings);
    wholeUsage.Print("whole run (its fastest)");
    directUsage.Print("direct write (its fastest)");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long hits = argc > 1 ? std::atol(argv[1]) : 100000;
    // "whole": the language alone and the whole runs, without the family table (for profiling);
    // a third argument "PUNCH1." or "COMBI1." keeps the whole run of that machine only.
    const bool wholeOnly = argc > 2 && std::string(argv[2]) == "whole";
    const std::string onlyMachine = wholeOnly && argc > 3 ? argv[3] : "";
    const std::string data = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/";
    const std::string stem = data + "PUNCH1.";
    const auto dir = std::filesystem::temp_directory_path() / ("post_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "Progmain.tmp").string(), second = (dir / "Progmain.prg").string();
    try {
        Definition punch{stem, DefinitionText::Load(stem + "pst").value_or(nullptr),
                         WordFile::Load(stem + "wrd").value_or(nullptr)};
        Definition combi{data + "COMBI1.", DefinitionText::Load(data + "COMBI1.pst").value_or(nullptr),
                         WordFile::Load(data + "COMBI1.wrd").value_or(nullptr)};
        if (!punch.text || !punch.words || !combi.text || !combi.words) {
            std::fprintf(stderr, "sample post definitions not found under %s\n", data.c_str());
            return 1;
        }
        // Best of three, as the whole runs and the baseline are.
        long peakAtTenth = 0;
        Span both{1e300, 1e300};
        for (int round = 0; round < 3; ++round) {
            RegisterBanks banks;
            ResetBanks(banks);
            banks.M[14] = 3;
            const Span once = BothPasses(punch, banks, hits, first, second, [&](PostInterpreter& post, long i) {
                Position(banks, i);
                post.OutputIfEnabled("CANNED_PUNCH");
                if (round == 0 && i == hits / 10) peakAtTenth = PeakKilobytes();
            });
            both.wall = std::min(both.wall, once.wall);
            both.cpu = std::min(both.cpu, once.cpu);
        }
        const long peakAfterAll = PeakKilobytes();  // before the lines are read back for the direct write
        const auto firstLines = FileLines(first), finalLines = FileLines(second);
        const Span direct = DirectWrite(firstLines, finalLines, (dir / "punch").string());
        // The words of the finished program, counted: the block number and X at each hit, Y at
        // each new row, the tool once.
        const double wordsWritten = static_cast<double>(CountWords(finalLines));
        std::printf("language alone, punch block: %ld hits, %zu NC lines, %.0f words\n", hits, finalLines.size(), wordsWritten);
        std::printf("both passes: %.3f us per hit, %.3f us per word (processor: %.3f us per word)\n", both.wall / static_cast<double>(hits),
                    both.wall / wordsWritten, both.cpu / wordsWritten);
        std::printf("against a direct write of the same lines: %.2f wall, %.2f processor\n", both.wall / direct.wall,
                    both.cpu / direct.cpu);
        std::printf("peak memory: %ld kB after %ld hits, %ld kB after all\n", peakAtTenth, hits / 10, peakAfterAll);
        const Span languagePerWord{both.wall / wordsWritten, both.cpu / wordsWritten};

        if (!wholeOnly) FamilyTable(combi, hits, dir);
        const Machine punching{"PUNCH1.", "Punch One 30 Station Turret", 10, 30, false, PunchingGroup,
                               "hits, moves, nibbled lines, grids, dwells, repositions"};
        const Machine combination{"COMBI1.", "Combi One 20 Station Turret", 15, 20, true, CombinationGroup,
                                  "hits, moves, nibbled lines and arcs, linear and arc patterns, grids, circles, "
                                  "cut lines and arcs, dwells, repositions"};
        for (const Machine* m : {&punching, &combination}) {
            if (!onlyMachine.empty() && onlyMachine != m->stem) continue;
            if (!WholeRun(hits, dir, data, *m, languagePerWord)) return 1;
        }
    } catch (const PostAborted& stop) {
        std::fprintf(stderr, "post stopped: %s\n", stop.what());
        return 1;
    }
    // POST_BENCH_KEEP set: the programs stay for a look.
    if (std::getenv("POST_BENCH_KEEP"))
        std::printf("\nfiles kept in %s\n", dir.c_str());
    else
        std::filesystem::remove_all(dir);
    return 0;
}
