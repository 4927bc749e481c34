// The breakdown passes of program creation over a job's drawing. The first byte chooses the
// machine's turning sense and whether its control needs nibbled arcs cut at the quadrants.
#include <string>

#include "common/suite.h"
#include "fuzz_support.h"
#include "platform/ui.h"
#include "program/hits/hits_run.h"
#include "program/hits/passes.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Suite suite;
    suite.ProgramDirectory = fuzz::WorkDir() + "passes/";
    suite.DirectionOption = static_cast<std::int16_t>(data[0] & 1);
    suite.Ge550Control = (data[0] & 2) != 0;
    suite.SpecValue[10] = 100;
    suite.SpecValue[11] = 900;
    const std::string_view drawing = fuzz::Bytes(data + 1, size - 1);
    fuzz::WriteFile(suite.ProgramDirectory + "Progmain.drw", drawing);
    fuzz::WriteFile(suite.ProgramDirectory + "Progsplt.drw", drawing);

    SilentUi ui;
    HitsRun run(suite, ui);
    (void)RunBreakdownPasses(run);
    return 0;
}
