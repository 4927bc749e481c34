// Time of the reverse run's copy of an NC program into its 80-character records, against two
// yardsticks measured in the same run:
//   - a plain copy of the program file (the goal: the records within 3 times of it);
//   - a plain write of the same record bytes: the program read whole and the finished bytes of
//     "Reverse.rnd" written whole, the least that reading the program and writing the records
//     can cost. The records file is 80 bytes a line, about 2.7 times the program's bytes, so
//     this part of the time is no work of the copy's own.
// Prints the best of five times of each, wall and processor time, the ratios, and the load.
//   reverse_copy_bench [lines]     (100000 unless given)
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../timing.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "reverse/reverse_run.h"

namespace {

// What the record file's bytes cost to write once the program is read: the program read whole,
// the given bytes written whole beside it, as the copy writes its records (replaced whole, left
// to the system's write-back).
bool PlainWrite(const std::string& program, const std::string& bytes, const std::string& target) {
    const auto read = tarnivex::ReadFileBytes(program);
    tarnivex::AtomicFile file;
    return read && file.Open(target, tarnivex::Durability::WorkFile) && file.Write(bytes) && file.Commit();
}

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
    const std::string records = (root / "Reverse.rnd").string();

    // Best of five runs each: the machine's other work only ever adds time.
    tarnivex::bench::Best plain, write, copy;
    bool ok = true;
    std::int32_t count = -1;
    std::string recordBytes;
    for (int run = 0; run < 5; ++run) {
        const tarnivex::bench::Stopwatch copying;
        ok = tarnivex::CopyFileBytes(program, (root / "Plain.prg").string(), tarnivex::Durability::WorkFile).Ok && ok;
        plain.Take(copying);
        const tarnivex::bench::Stopwatch converting;
        const auto result = tarnivex::reverse::CopyProgramLines(program, records);
        copy.Take(converting);
        count = result ? *result : -1;
        if (recordBytes.empty()) {
            const auto made = tarnivex::ReadFileBytes(records);
            ok = made && ok;
            if (made) recordBytes = *made;
        }
        const tarnivex::bench::Stopwatch writing;
        ok = PlainWrite(program, recordBytes, (root / "Plain.rnd").string()) && ok;
        write.Take(writing);
    }

    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("copy of a program of %d lines (%lld bytes) into %d records (%zu bytes), load %.1f:\n", lines,
                static_cast<long long>(fs::file_size(program)), count, recordBytes.size(), tarnivex::bench::Load());
    std::printf("  plain copy of the program:   wall %.4f s, processor %.4f s\n", plain.Wall, plain.Processor);
    std::printf("  plain write of the records:  wall %.4f s, processor %.4f s\n", write.Wall, write.Processor);
    std::printf("  into records:                wall %.4f s, processor %.4f s\n", copy.Wall, copy.Processor);
    std::printf("  against the plain copy:      wall %.2f x, processor %.2f x (goal: within 3)\n",
                ratio(copy.Wall, plain.Wall), ratio(copy.Processor, plain.Processor));
    std::printf("  against the plain write:     wall %.2f x, processor %.2f x\n", ratio(copy.Wall, write.Wall),
                ratio(copy.Processor, write.Processor));
    fs::remove_all(root);
    return ok && count > 0 ? 0 : 1;
}
