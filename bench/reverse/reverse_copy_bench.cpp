// Time of the reverse run's copy of an NC program into its 80-character records, against a
// plain copy of the same file. Prints the best of five times of each and their ratio (goal:
// within 3 times).
//   reverse_copy_bench [lines]     (100000 unless given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/files.h"
#include "reverse/reverse_run.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tarnivex_reverse_bench_" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string program = (root / "PART.prg").string();
    {
        std::ofstream out(program, std::ios::binary);
        for (int i = 1; i <= lines; ++i) {
            // A punching program's blocks, an empty line now and then, some with leading blanks.
            if (i % 50 == 0) out << "\r\n";
            out << (i % 7 == 0 ? "  " : "") << "N" << i << " G01 X" << (i % 2500) << ".5 Y" << (i % 1250)
                << ".25 T" << (i % 30 + 1) << " M" << (i % 3 == 0 ? "12" : "13") << "\r\n";
        }
    }

    // Best of five runs each: the machine's other work only ever adds time.
    double plain = 1e9, copy = 1e9;
    bool copied = true;
    std::int32_t records = -1;
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        copied = copied && tarnivex::CopyFileBytes(program, (root / "Plain.prg").string(), tarnivex::Durability::WorkFile).Ok;
        plain = std::min(plain, Seconds(start));
        start = Clock::now();
        const auto result = tarnivex::reverse::CopyProgramLines(program, (root / "Reverse.rnd").string());
        copy = std::min(copy, Seconds(start));
        records = result ? *result : -1;
    }

    std::printf("copy of a program of %d lines:\n", lines);
    std::printf("  plain copy:    %.4f s\n", plain);
    std::printf("  into records:  %.4f s (%d records), %.2f times the plain copy (goal: within 3)\n", copy,
                records, plain > 0 ? copy / plain : 0.0);
    fs::remove_all(root);
    return copied && records > 0 ? 0 : 1;
}
