// Tool layouts: a layout file and a tool sequence from the input, every layout word written
// through the block output, each line of the layout file's tools with its registers.
// Input: layout file, "\n#####\n", "Program.seq".
#include <memory>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fuzz_support.h"
#include "program/post/emitters/layout_output.h"
#include "program/post/state/post_abort.h"

using namespace tarnivex;

namespace {

class CountingOutput : public NcOutput {
public:
    void WriteLine(OutputChannel, const std::string&) override { ++lines; }
    std::size_t lines = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitInput(fuzz::Bytes(data, size), 2);
    const std::string dir = fuzz::WorkDir() + "layout/";
    fuzz::WriteFile(dir + "FUZZ.lyt", parts[0]);
    fuzz::WriteFile(dir + "Program.seq", parts[1]);

    Suite suite;
    suite.ProgramDirectory = dir;
    suite.TurretStationCount = 4;
    for (int k = 1; k <= 4; ++k) {
        TurretStation s;
        s.StationNumber = static_cast<std::int16_t>(k);
        s.Label = "T" + std::to_string(k);
        s.Text2 = std::to_string(k);
        suite.Stations.TurretLayout.push_back(s);
    }
    PostRun run;
    run.Files.SequenceFile = dir + "Program.seq";
    run.Files.LayoutFile = dir + "FUZZ.lyt";
    run.PerToolTable.assign(5, {1, 2, 3, 4, 5});
    CountingOutput output;
    PostInterpreter interpreter(run.Banks, output);
    const auto definition = DefinitionText::FromLines(
        dir + "FUZZ.pst", {"TURRET=TRUE", "[TURRET_LAYOUT]", "******", "TOOL=TRUE", "[TOOL_LAYOUT]", "******",
                           "REPORT=TRUE", "head [REPORT_LAYOUT]", "tail", "******", "TIME=TRUE", "[TIME_LAYOUT]",
                           "******", "END"});
    interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, dir + "FUZZ.pst"));
    const std::string names[3] = {dir + "Program.sb1", dir + "Program.sb2", dir + "Program.sb3"};
    interpreter.SetNestingCopies(definition, names);
    interpreter.SetWordFile(WordFile::FromLines(
        dir + "FUZZ.wrd", {"STATION [P69][CONV=T][FORMAT=D0]", "NAME [S27][CONV=*]", "TEXT [S25][CONV=*]",
                           "DIM [P60][CONV=D][FORMAT=D3]", "HITS [P204][CONV=H][FORMAT=D0]"}));
    LayoutOutput layout(suite, run);
    interpreter.SetLayoutReader(&layout);
    for (const char* word : {"TURRET", "TOOL", "REPORT", "TIME"}) {
        try {
            if (interpreter.ReservedWordEnabled(word)) interpreter.OutputReservedWord();
        } catch (const PostAborted&) {
            // A stop leaves the layout mode as it was: a fresh reader for the next word.
            return 0;
        }
    }
    std::string record = parts[1], field;
    for (int i = 0; i < 12; ++i) TakeField(record, field);
    return 0;
}
