// The special-tool index of a tool library: read, searched and rewritten without an entry.
#include <string>

#include "fuzz_support.h"
#include "tooling/library_files.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string base = fuzz::WorkDir() + "special/Fuzz.";
    fuzz::WriteFile(base + "lkp", fuzz::Bytes(data, size));
    const auto entries = ReadSpecialToolIndex(base + "lkp");
    FindSpecialTool(base, "PLATE");
    if (entries && !entries->empty()) {
        FindSpecialTool(base, entries->back().Name);
        (void)RemoveSpecialTool(base, entries->front().Name);
    }
    return 0;
}
