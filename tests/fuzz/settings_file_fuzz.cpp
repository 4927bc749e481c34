// The settings files of the post processor ("MtrlStg.n", "PrflStg.n", "PnchStg.n"): read by the
// one line reader and loaded into the registers, once as a punching tool's settings and once as
// a material stage while the stage subroutines are written (with their blocks).
// Input: first byte chooses the stage letter, the rest is the file.
#include <memory>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fuzz_support.h"
#include "program/job/settings_files.h"
#include "program/post/emitters/cutting_stage.h"
#include "program/post/state/post_abort.h"

using namespace tarnivex;

namespace {

class NoOutput : public NcOutput {
public:
    void WriteLine(OutputChannel, const std::string&) override {}
};

const char* const kDefinition[] = {
    "CANNED_PIERCESUB_INIT=TRUE", "INIT [P6]", "******", "CANNED_PIERCESUB_SET=TRUE", "SET [M159]", "******",
    "CANNED_LEADSUB_INIT=TRUE",   "******",    "CANNED_LEADSUB_SET=TRUE",  "[S3]",       "******",
    "CANNED_PATHSUB_INIT",        "******",    "CANNED_PATHSUB_SET=TRUE",  "******",     "CANNED_SPECIAL_INIT=TRUE",
    "******",                     "CANNED_SPECIAL_SET=TRUE", "******",     "CANNED_CUTSUB_INIT=TRUE", "******",
    "CANNED_CUTSUB_SET=TRUE",     "[V7]",      "******",                   "END"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string dir = fuzz::WorkDir() + "settings/";
    const std::string letters[] = {"Z", "Y", "X", "W", "P", "A"};
    const std::string& letter = letters[data[0] % 6];
    const std::string file(fuzz::Bytes(data + 1, size - 1));
    for (const char* name : {"MtrlStg.0", "MtrlStg.1", "MtrlStg.2", "MtrlStg.3", "PrflStg.3", "PnchStg.3"}) {
        fuzz::WriteFile(dir + name, file);
    }
    ReadSettingsFile(dir + "PnchStg.3");

    Suite suite;
    suite.ProgramDirectory = dir;
    PostRun run;
    NoOutput output;
    PostInterpreter interpreter(run.Banks, output);
    const auto definition = DefinitionText::FromLines(dir + "FUZZ.pst", {std::begin(kDefinition), std::end(kDefinition)});
    interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, dir + "FUZZ.pst"));
    const std::string names[3] = {dir + "Program.sb1", dir + "Program.sb2", dir + "Program.sb3"};
    interpreter.SetNestingCopies(definition, names);
    interpreter.SetWordFile(WordFile::FromLines(dir + "FUZZ.wrd", {"INIT [P6][CONV=I]", "SET [M159][CONV=S]"}));
    PostContext c{suite, run, interpreter, 2, {}};
    for (const float p9 : {0.0f, 100.0f}) {
        run.Banks.P[9] = p9;
        try {
            std::int32_t number = 3;
            CuttingStageSettings(c, number, letter);
            ReadMaterialStage(c, "0");
        } catch (const PostAborted&) {
        }
    }
    return 0;
}
