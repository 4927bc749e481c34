// A whole post run on a job folder whose definition files (reserved words, words, timing) and
// job files (tool sequence, header texts, drawing) come from the input. The job's path file
// stays fixed so that the outputs are copied inside the work folder only.
// Input: pst, wrd, tme, "Program.seq", "Program.usr", "Progmain.drw", separated by "\n#####\n".
#include <filesystem>
#include <string>

#include "common/suite.h"
#include "fuzz_support.h"
#include "platform/ui.h"
#include "program/post/run/post_run.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitInput(fuzz::Bytes(data, size), 6);
    const std::string dir = fuzz::WorkDir() + "postrun/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "jobs/JOB1");
    fuzz::WriteFile(dir + "prog/Program.pth", dir + "jobs/JOB1/BRACKET\r\nBRACKET \r\n JOB1\r\n");
    fuzz::WriteFile(dir + "data/Data/FUZZ.pst", parts[0]);
    fuzz::WriteFile(dir + "data/Data/FUZZ.wrd", parts[1]);
    fuzz::WriteFile(dir + "data/Data/FUZZ.tme", parts[2]);
    fuzz::WriteFile(dir + "prog/Program.seq", parts[3]);
    fuzz::WriteFile(dir + "prog/Program.usr", parts[4]);
    fuzz::WriteFile(dir + "prog/Progmain.drw", parts[5]);

    Suite suite;
    suite.ProgramDirectory = dir + "prog/";
    suite.DataDirectory = dir + "data/";
    suite.DataPrefix = dir + "data/Data/FUZZ.";
    suite.MachineDescription = "Fuzz Punch 20 Station";
    suite.MachineTypeCode = 20;
    suite.TurretStationCount = 20;
    PostRun run;
    run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string& name) { name = "Default"; };
    run.Services.ReadMaterial = [](const Suite&, const std::string&, int field) -> std::string {
        return field == 11 ? "Full Library" : "1";
    };
    SilentUi ui;
    RunPost(suite, ui, run);
    return 0;
}
