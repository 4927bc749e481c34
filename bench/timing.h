// Timing shared by the benchmarks: wall and processor time of one run, the best of several, and
// the machine's load, so that every figure printed beside a ratio was taken the same way.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tarnivex::bench {

// Processor time of the whole process; it counts the system's work for the process too, which
// is most of a plain copy.
inline double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall and processor time since it was made.
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double processor = ProcessorSeconds();

    double Wall() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(); }
    double Processor() const { return ProcessorSeconds() - processor; }
};

// The best (smallest) wall and processor times of several runs.
struct Best {
    double Wall = 1e9;
    double Processor = 1e9;
    void Take(const Stopwatch& since) {
        Processor = std::min(Processor, since.Processor());
        Wall = std::min(Wall, since.Wall());
    }
};

// The one-minute load average, or -1 where the system does not tell.
inline double Load() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace tarnivex::bench
