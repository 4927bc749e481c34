// Drive letters and serial ports of the suite mapped to this machine through "Devices.cfg" in
// the program directory: lines "name, path", ended by "******". "A:" defaults to
// /media/floppy, "COMn" to /dev/ttyS(n-1). A map that is there but damaged is never taken for
// one that is missing: no transfer opens a port from it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

class DeviceMap {
public:
    // Reads "Devices.cfg" from the folder; a missing file gives the defaults only. A file that
    // cannot be read, a line that is not a drive or port with its folder or device, or a file
    // without its end line is remembered as the map's damage; the sound lines still map.
    static DeviceMap Read(const std::string& programDirectory);

    // Why the map cannot be trusted (the file, the line and the cause); a success when it is
    // sound or not there.
    const Status& Damage() const { return damage_; }
    // The device a transfer opens for serial port n: refused with the map's damage, since a
    // damaged map may have lost the port's own line, and with "no device" for n < 1.
    Result<std::string> TransferDevice(int port) const;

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

    // The file the map was read from ("" for a map made in memory), and whether a line of it
    // names the drive (else its folder is the default, or none).
    const std::string& File() const { return file_; }
    bool NamesDrive(const std::string& drive) const;

private:
    std::string file_;
    std::set<char> named_;  // the drives the file names
    std::map<char, std::string> drives_;
    std::map<int, std::string> ports_;
    Status damage_;
};

// The drive can be listed: its mapped folder is an absolute path that exists and opens. An
// empty text, an unmapped drive and a relative mapping are False.
bool DriveReady(const DeviceMap& devices, const std::string& drive);

// Why a drive is not ready, for the user: which folder it is, where that comes from ("Devices.cfg"
// or the default) and why that folder cannot be listed. "" for a drive that is ready.
std::string DriveNotReadyText(const DeviceMap& devices, const std::string& drive);

}  // namespace tarnivex
