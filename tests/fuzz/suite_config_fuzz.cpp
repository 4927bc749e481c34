// Start-up of a program on a fresh sample installation whose configuration (from its fourth
// line: machine number, job directory, ...) and machine list come from the input. The first
// three lines, the installation's folders, stay as installed so that nothing is made elsewhere.
// Input: configuration lines, "\n#####\n", "Machine.lst".
#include <string>

#include "common/machine_list.h"
#include "common/suite.h"
#include "common/suite_config.h"
#include "fuzz_support.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitInput(fuzz::Bytes(data, size), 2);
    const fuzz::SampleTree tree = fuzz::FreshSample();
    fuzz::WriteFile(tree.Program + "Tarnivex.cfg",
                    tree.Program + "\r\n" + tree.Data + "\r\n" + tree.Jobs + "\r\n" + parts[0]);
    fuzz::WriteFile(tree.Program + "Machine.lst", parts[1]);

    Suite suite;
    suite.StartDirectory = tree.Program;
    if (StartSuite(suite)) {
        static_cast<void>(ReadNestingConfig(suite));
        ProgramDirectoryPath(suite, suite.MachineStem, suite.JobDirectoryName);
    }
    std::vector<MachineEntry> reverse;
    static_cast<void>(ReadReverseList(tree.Program, reverse));
    return 0;
}
