// The device map "Devices.cfg": drive letters and serial ports of this machine.
#include <string>

#include "fuzz_support.h"
#include "platform/devices.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = fuzz::WorkDir() + "devices/";
    fuzz::WriteFile(folder + "Devices.cfg", fuzz::Bytes(data, size));
    const DeviceMap map = DeviceMap::Read(folder);
    for (int port = 0; port <= 9; ++port) {
        map.PortDevice(port);
        // A damaged map refuses every port; a sound one gives its device.
        const auto device = map.TransferDevice(port);
        if (!map.Damage().Ok && device.Ok()) __builtin_trap();
    }
    for (char drive = 'A'; drive <= 'Z'; ++drive) map.DriveFolder(std::string(1, drive) + ":");
    for (const std::string& drive : map.Drives()) {
        map.MapPath(drive + "/Jobs/PART1.drw");
        map.DriveRootOf(map.DriveFolder(drive) + "/x");
    }
    map.DriveRootOf(folder);
    return 0;
}
