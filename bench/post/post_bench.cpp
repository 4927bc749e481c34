// Two measures in one run, both on the sample punching machine's post definition and 100,000
// punch hits, written to files in a temporary folder:
// - the language alone: the punch block written for each hit, both passes; time per hit and
//   per written word, and the peak memory after a tenth and after all of the hits;
// - the whole post run on a generated drawing of the hits in 100 tool groups: time per element
//   and per word of the finished program, and its ratio to the language's figure per word.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "program/post/post_abort.h"
#include "program/post/post_language.h"
#include "program/post/post_run.h"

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

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr int kToolGroups = 100;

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

// The whole run on the sample machine's definition: a 30-station punching machine, the hits in
// tool groups of round tools, each group in a station of its own number modulo 30.
bool WholeRun(long hits, const std::filesystem::path& dir, const std::string& stem, double languagePerWord) {
    Suite suite;
    suite.ProgramDirectory = (dir / "program").string() + "/";
    suite.DataPrefix = stem;
    suite.MachineDescription = "Punch One 30 Station Turret";
    suite.MachineTypeCode = 10;
    suite.TurretStationCount = 30;
    for (int k = 1; k <= 30; ++k) {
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
        t.Station = static_cast<std::int16_t>(g % 30 + 1);
        sequence.Tools.push_back(t);
    }
    if (!WriteProgramSequence(work.ProgramSequence(), sequence, SequenceForm::Final)) return false;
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
        header.RecordCount = static_cast<std::int32_t>(hits) + 1;
        drawing.Write(1, header);
        const long perGroup = (hits + kToolGroups - 1) / kToolGroups;
        DrawingEntity hit;
        for (long i = 0; i < hits; ++i) {
            const int g = static_cast<int>(i / perGroup);
            ClearEntity(hit);
            hit.EntityCode = kCodePunch;
            hit.Tool.Defined = -1;
            hit.Tool.ShapeCode = "A";
            hit.Tool.Description = "ROUND " + std::to_string(g + 1);
            hit.Tool.Description.resize(StationRecord::kDescriptionWidth, ' ');
            hit.Tool.Dims(1) = static_cast<float>(g + 1);
            hit.Tool.Station = {1, 10};
            const long n = i % perGroup, row = n / 100, col = row % 2 ? 99 - n % 100 : n % 100;
            hit.Points(4) = {static_cast<float>(10 + col * 20), static_cast<float>(10 + row * 20)};
            BindEntity(hit, BindContext{});
            drawing.Write(static_cast<std::int32_t>(i) + 2, hit);
        }
        if (!drawing.Close()) return false;
    }
    ConsoleUi ui(std::cerr);  // a stop says why
    PostRun run;
    run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string&) {};
    run.Services.ReadMaterial = [](const Suite&, const std::string&, int field) -> std::string {
        return field == 11 ? "Full Library" : "0";
    };
    const auto t0 = std::chrono::steady_clock::now();
    const int status = RunPost(suite, ui, run);
    const auto t1 = std::chrono::steady_clock::now();
    if (status != 0) {
        return false;
    }
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    const long words = CountWords(work.Main("prg"));
    std::printf("whole run:   %ld elements in %d tool groups, %ld words: %.3f us per element, %.3f us per word\n",
                hits, kToolGroups, words, us / static_cast<double>(hits), us / static_cast<double>(words));
    std::printf("per word, whole run against both passes of the language alone: %.2f (target: at most 2)\n",
                us / static_cast<double>(words) / languagePerWord);
    std::printf("peak memory: %ld kB after the whole run\n", PeakKilobytes());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const long hits = argc > 1 ? std::atol(argv[1]) : 100000;
    const std::string stem = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/PUNCH1.";
    const auto dir = std::filesystem::temp_directory_path() / ("post_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string first = (dir / "Progmain.tmp").string(), second = (dir / "Progmain.prg").string();
    try {
        const auto definition = DefinitionText::Load(stem + "pst");
        const auto words = WordFile::Load(stem + "wrd");
        if (!definition || !words) {
            std::fprintf(stderr, "sample post definition not found under %s\n", stem.c_str());
            return 1;
        }
        const std::string copies[3] = {stem + "pst", stem + "pst", stem + "pst"};
        RegisterBanks banks;
        banks.P[1] = 10;
        banks.P[4] = 10;
        banks.M[14] = 3;
        banks.M[12] = -999;
        banks.MMemory[12] = -999;
        long peakAtTenth = 0;

        const auto t0 = std::chrono::steady_clock::now();
        {
            FileOutput out(first);
            out.WriteLine(OutputChannel::Program, "PROGRAM_FORMAT=TRUE");
            PostInterpreter post(banks, out);
            post.SetDefinition(std::make_unique<MemoryDefinition>(definition, stem + "pst"));
            post.SetNestingCopies(definition, copies);
            post.SetWordFile(words);
            for (long i = 0; i < hits; ++i) {
                // A serpentine of hits on a 10 mm grid, 200 to a row.
                const long row = i / 200, col = row % 2 ? 199 - i % 200 : i % 200;
                banks.M[10] = static_cast<float>(10 + col * 10);
                banks.M[11] = static_cast<float>(10 + row * 10);
                post.OutputIfEnabled("CANNED_PUNCH");
                if (i == hits / 10) peakAtTenth = PeakKilobytes();
            }
            out.WriteLine(OutputChannel::Program, "******");
        }
        const auto t1 = std::chrono::steady_clock::now();
        long written = 0;
        {
            FileOutput out(second);
            PostInterpreter post(banks, out);
            post.SetDefinition(std::make_unique<FileDefinition>(first));
            post.SetNestingCopies(definition, copies);
            post.SetWordFile(words);
            post.numberingPass = true;
            banks.P[1] = 10;
            post.OutputIfEnabled("PROGRAM_FORMAT");
            written = out.lines;
        }
        const auto t2 = std::chrono::steady_clock::now();
        const double pass1 = std::chrono::duration<double, std::micro>(t1 - t0).count();
        const double pass2 = std::chrono::duration<double, std::micro>(t2 - t1).count();
        // The words of the finished program, counted: the block number and X at each hit, Y at
        // each new row, the tool once.
        const double wordsWritten = static_cast<double>(CountWords(second));
        std::printf("hits: %ld, NC lines: %ld, words: %.0f\n", hits, written, wordsWritten);
        std::printf("first pass:  %.3f us per hit, %.3f us per word\n", pass1 / hits, pass1 / wordsWritten);
        std::printf("second pass: %.3f us per hit\n", pass2 / hits);
        std::printf("peak memory: %ld kB after %ld hits, %ld kB after all\n", peakAtTenth, hits / 10, PeakKilobytes());
        // The whole run writes both passes too: it is measured against both.
        const double languagePerWord = (pass1 + pass2) / wordsWritten;
        std::printf("both passes: %.3f us per word\n", languagePerWord);
        if (!WholeRun(hits, dir, stem, languagePerWord)) return 1;
    } catch (const PostAborted& stop) {
        std::fprintf(stderr, "post stopped: %s\n", stop.what());
        return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
