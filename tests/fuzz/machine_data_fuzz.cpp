// Start-up on a fresh sample installation with one data file of the punching machine replaced by
// the input: the first byte chooses which.
#include <array>
#include <string>

#include "common/suite.h"
#include "common/suite_config.h"
#include "fuzz_support.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<const char*, 9> kFiles = {"msr", "mch", "prm", "stn", "trt",
                                                          "cms", "xpt", "nst", "lyt"};
    if (size < 1) return 0;
    const fuzz::SampleTree tree = fuzz::FreshSample();
    fuzz::WriteFile(tree.Data + "Data/PUNCH1." + kFiles[data[0] % kFiles.size()],
                    fuzz::Bytes(data + 1, size - 1));
    Suite suite;
    suite.StartDirectory = tree.Program;
    static_cast<void>(StartSuite(suite));
    return 0;
}
