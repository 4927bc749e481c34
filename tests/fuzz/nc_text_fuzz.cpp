// The NC text tools on a program as received or edited: block numbers stripped, the program
// renumbered, and blanks removed, each on its own copy of the input.
#include <string>

#include "common/files/text_tools.h"
#include "fuzz_support.h"
#include "platform/ui.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = fuzz::WorkDir() + "nc/";
    const std::string_view program = fuzz::Bytes(data, size);
    SilentUi ui;

    fuzz::WriteFile(dir + "STRIP.nc", program);
    RemoveBlockNumbers(dir + "STRIP.nc");
    fuzz::WriteFile(dir + "NUMBER.nc", program);
    RenumberProgram(ui, dir + "NUMBER.nc", 10, 10, 4);
    RenumberProgram(ui, dir + "NUMBER.nc", 1, 1, 0);
    fuzz::WriteFile(dir + "SPACES.nc", program);
    RemoveSpacesFromFile(dir + "SPACES.nc");
    RemoveSpaces(std::string(program));
    return 0;
}
