// Communications settings of a machine (its cms file, and the front end's own form), and the
// code lists and line settings written in them.
#include <string>

#include "frontend/serial/comms_settings.h"
#include "fuzz_support.h"
#include "platform/serial_line.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::Bytes(data, size));
    const std::string path = fuzz::WorkDir() + "Fuzz.cms";
    fuzz::WriteFile(path, text);
    (void)ReadCommsSettings(path);
    (void)ReadPortSettings(path);
    ParseCodeList(text);
    ParseCodeString(text);
    (void)ParseLineSettings(text);
    return 0;
}
