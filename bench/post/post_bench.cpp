// Posts a drawing of 100,000 punch hits through the sample punching machine's post definition:
// both passes, to files in a temporary folder. Counts the NC words the program really holds
// and prints the interpretation time per word over both passes, against a baseline that writes
// the same lines directly; then the peak memory after a tenth and after all of the hits.
//   post_bench [hits]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program/post/post_abort.h"
#include "program/post/post_language.h"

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

// NC words of a line: an address letter and the number that follows it ("N10", "X-12.5").
long CountWords(const std::string& line) {
    long words = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const char c = line[i], next = line[i + 1];
        if (c >= 'A' && c <= 'Z' &&
            ((next >= '0' && next <= '9') || next == '-' || next == '+' || next == '.'))
            ++words;
    }
    return words;
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const long hits = argc > 1 ? std::atol(argv[1]) : 100000;
    if (hits < 1) {
        std::fprintf(stderr, "usage: post_bench [hits, at least 1]\n");
        return 2;
    }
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

        // The words the program holds, and the same lines written directly.
        std::vector<std::string> lines;
        long wordCount = 0;
        {
            std::ifstream in(second, std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                wordCount += CountWords(line);
                lines.push_back(std::move(line));
            }
        }
        const auto b0 = std::chrono::steady_clock::now();
        {
            FileOutput out((dir / "Direct.prg").string());
            for (const std::string& line : lines) out.WriteLine(OutputChannel::Program, line);
        }
        const double baseline = std::chrono::duration<double, std::micro>(
                                    std::chrono::steady_clock::now() - b0).count();
        const double perWord = wordCount > 0 ? 1.0 / static_cast<double>(wordCount) : 0.0;
        std::printf("hits: %ld, NC lines: %ld, NC words: %ld (%.2f a hit)\n", hits, written,
                    wordCount, static_cast<double>(wordCount) / static_cast<double>(hits));
        std::printf("first pass:  %.3f s, %.3f us per hit\n", pass1 / 1e6, pass1 / hits);
        std::printf("second pass: %.3f s, %.3f us per hit\n", pass2 / 1e6, pass2 / hits);
        std::printf("both passes: %.3f us per word; the same lines written directly: %.3f us per "
                    "word; interpretation: %.3f us per word (%.1f x the direct writing)\n",
                    (pass1 + pass2) * perWord, baseline * perWord,
                    (pass1 + pass2 - baseline) * perWord,
                    baseline > 0 ? (pass1 + pass2) / baseline : 0.0);
        std::printf("peak memory: %ld kB after %ld hits, %ld kB after all\n", peakAtTenth, hits / 10, PeakKilobytes());
    } catch (const PostAborted& stop) {
        std::fprintf(stderr, "post stopped: %s\n", stop.what());
        return 1;
    }
    std::filesystem::remove_all(dir);
    return 0;
}
