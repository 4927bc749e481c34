// The machine of the reposition benchmarks, set up without files: X travel -20..2520, clamps
// 80 wide in 100 c .. 100 c + 1100, gap 200, stroke 2500, station type 1 without a clamp zone
// and type 2 with one 15 wide each side and 25 deep.
#pragma once

#include <sys/resource.h>

#include <string>

#include "program/reposition/reposition_run.h"

namespace tarnivex::bench {

inline void SetUpMachine(Suite& suite, RepositionRun& run, const std::string& programDirectory, int clamps) {
    suite.ProgramDirectory = programDirectory;
    suite.SpecValue[10] = -20;
    suite.SpecValue[11] = 2520;
    suite.SpecValue[13] = 1250;
    suite.SpecValue[15] = 2500;
    suite.SpecValue[16] = 50;
    suite.SpecValue[17] = 1200;
    suite.SpecValue[19] = 100;
    suite.SpecValue[22] = 80;
    suite.SpecValue[23] = 200;
    suite.ClampCount = static_cast<std::int16_t>(clamps);
    suite.Stations.StationTypes[1] = StationType{1, "Type 1", 20, 0, 0, 4, 4};
    suite.Stations.StationTypes[2] = StationType{2, "Type 2", 20, 15, 25, 4, 4};

    run.Polar = PolarForm::Raw;
    run.Files = WorkFiles(programDirectory);
    for (int i = 1; i <= 4; ++i) {
        RunClamp& clamp = run.MachineClamps[static_cast<std::size_t>(i)];
        clamp = RunClamp{};
        if (i <= clamps) {
            clamp.MinPosition = static_cast<float>(100 * i);
            clamp.MaxPosition = static_cast<float>(100 * i + 1100);
        }
    }
    run.ClampHalfWidth = 40;
    run.ClampsInUse = static_cast<std::int16_t>(clamps);
    run.ZoneStart = -20;
    run.ZoneEnd = 2520;
    run.EndMargin = 110;
    run.TravelOffset = 20;
    run.TravelLength = 2500;
    run.ClampStep = 5;
}

inline long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace tarnivex::bench
