// Drive letters and serial ports of the suite mapped to this machine through "Devices.cfg" in
// the program directory: lines "name, path", ended by "******". "A:" defaults to
// /media/floppy, "COMn" to /dev/ttyS(n-1).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnivex {

class DeviceMap {
public:
    // Reads "Devices.cfg" from the folder; a missing file gives the defaults only.
    static DeviceMap Read(const std::string& programDirectory);

    // Folder of a drive ("A:", "a:", "A:\" all name drive A), or "" for an unmapped drive
    // other than A.
    std::string DriveFolder(const std::string& drive) const;
    // Device path of serial port n (1-based), "" for n < 1.
    std::string PortDevice(int port) const;
    // Mapped drives, as "A:" texts in letter order.
    std::vector<std::string> Drives() const;

    // A path that starts with a drive letter and colon becomes the mapped folder plus the rest
    // with "\" turned into "/"; other paths come back unchanged.
    std::string MapPath(const std::string& path) const;
    // The root of the mapped drive that holds the path, else "/".
    std::string DriveRootOf(const std::string& path) const;

    void SetDrive(const std::string& drive, const std::string& folder);
    void SetPort(int port, const std::string& device);

private:
    std::map<char, std::string> drives_;
    std::map<int, std::string> ports_;
};

// The drive can be listed: its mapped folder is an absolute path that exists and opens. An
// empty text, an unmapped drive and a relative mapping are False.
bool DriveReady(const DeviceMap& devices, const std::string& drive);

}  // namespace tarnivex
