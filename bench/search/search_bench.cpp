// Time of the search dialog's search over one machine group: job directories of drawings and
// programs in a temporary folder, searched for every file (the empty text) and for a text that
// occurs in a few names. Prints both times and the goal of 0.5 s for the full case.
//   search_bench [directories] [files per directory]     (1000 and 50 unless given)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "common/suite.h"
#include "common/files/file_search.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int directories = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 50;
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tarnivex_search_bench_" + std::to_string(::getpid()));
    fs::create_directories(root / "PUNCH1");
    for (int d = 0; d < directories; ++d) {
        const fs::path job = root / "PUNCH1" / ("Job " + std::to_string(d));
        fs::create_directory(job);
        for (int f = 0; f < files; ++f) {
            // Drawings and programs in pairs, with the usual companions beside them.
            const std::string name = "Part" + std::to_string(d) + "-" + std::to_string(f / 2);
            const char* ext = f % 2 == 0 ? ".drw" : ".prg";
            std::ofstream(job / (name + ext)) << "x";
        }
    }
    tarnivex::Suite suite;
    suite.JobRoot = root.string() + "/";
    suite.MachineStem = "PUNCH1";

    auto start = Clock::now();
    const auto all = tarnivex::SearchJobFiles(suite, "PUNCH1", "", 3);
    const double full = Seconds(start);
    start = Clock::now();
    const auto some = tarnivex::SearchJobFiles(suite, "PUNCH1", "part7-1", 3);
    const double narrow = Seconds(start);

    std::printf("search of %d job directories of %d files each:\n", directories, files);
    std::printf("  every file:      %zu rows in %.3f s (goal: under 0.5 s)\n", all.size(), full);
    std::printf("  text \"part7-1\": %zu rows in %.3f s\n", some.size(), narrow);
    fs::remove_all(root);
    return all.empty() && directories > 0 && files > 0 ? 1 : 0;
}
