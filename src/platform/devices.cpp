/*
 * Reads a text file into one table of drive folders and one of port devices, then answers lookups
 * from them. Read keeps going past a bad line and stores the first damage it meets; TransferDevice
 * refuses on that damage, while the drive lookups still answer from the lines that were sound.
 * DriveReady and DriveNotReadyText build on those lookups and try to open the folder itself.
 */
#include "platform/devices.h"

#include <cctype>
#include <cerrno>
#include <dirent.h>

#include "platform/files.h"
#include "platform/visible_text.h"

namespace tarnivex {

namespace {

// "A:" -> 'A'; anything else -> 0.
char DriveLetter(const std::string& text) {
    // Looks at the first two characters only, so a whole path such as "a:\X" gives 'A' too; a
    // caller that wants a bare drive must check the length itself.
    const std::string t = TrimSpace(text);
    if (t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':')
        return static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return 0;
}

// "COM7" -> 7; anything else -> 0.
int PortNumber(const std::string& name) {
    if (name.size() <= 3 || !EqualsIgnoreCase(name.substr(0, 3), "COM")) return 0;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        // Digits are no longer added once n reaches 1000, so a long run of them cannot overflow
        // the int.
        if (n < 1000) n = n * 10 + (name[i] - '0');
    }
    return n;
}

// A device is a file, named from the root: "/dev/" (a line cut short) and "ttyS0" are none.
bool IsDevicePath(const std::string& path) { return path.size() > 1 && path.front() == '/' && path.back() != '/'; }

}  // namespace

DeviceMap DeviceMap::Read(const std::string& programDirectory) {
    DeviceMap map;
    // Set before the file is read, so it holds when the file is missing or has no line for A. It
    // is not entered in named_, which lets NamesDrive tell the default from a line of the file.
    map.drives_['A'] = "/media/floppy";
    const std::string file = JoinPath(programDirectory, "Devices.cfg");
    map.file_ = file;
    const auto lines = ReadTextLines(file);
    if (!lines) {
        if (!lines.Failure().Absent()) map.damage_ = lines.Failure();
        return map;
    }
    auto damaged = [&map, &file](std::size_t index, const std::string& cause) {
        // Only the first cause is kept. The index counts from 0 and the reported line from 1.
        if (map.damage_.Ok) map.damage_ = Status::Failure(file, cause).AtLine(static_cast<std::int64_t>(index) + 1);
    };
    bool ended = false;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string line = TrimSpace((*lines)[i]);
        if (line == "******") {
            ended = true;
            break;
        }
        if (line.empty()) continue;
        const auto comma = line.find(',');
        // Without a comma the whole line becomes the name and the path stays empty, so the line
        // ends up as damage below.
        const std::string name = TrimSpace(line.substr(0, comma));
        const std::string path = comma == std::string::npos ? std::string() : TrimSpace(line.substr(comma + 1));
        const char d = DriveLetter(name);
        const int port = PortNumber(name);
        // At most three characters lets "A:" and "A:\" through but not "A:\X". A later line for
        // the same letter replaces the earlier folder.
        if (d != 0 && name.size() <= 3 && !path.empty()) {
            map.drives_[d] = path;
            map.named_.insert(d);
        } else if (port >= 1 && IsDevicePath(path)) {
            map.ports_[port] = path;
        } else {
            damaged(i, "\"" + VisibleText(line) + "\" is not a drive or port with its folder or device");
        }
    }
    // The index one past the last line reports the place where the end line should have stood.
    if (!ended) damaged(lines->size(), "the end line \"******\" is missing: the file is cut short");
    return map;
}

Result<std::string> DeviceMap::TransferDevice(int port) const {
    if (!damage_.Ok) return damage_;
    const std::string device = PortDevice(port);
    if (device.empty()) return Status::Failure("", "no device is set for the port");
    return device;
}

std::string DeviceMap::DriveFolder(const std::string& drive) const {
    const char d = DriveLetter(drive);
    if (d == 0) return {};
    const auto it = drives_.find(d);
    return it == drives_.end() ? std::string() : it->second;
}

std::string DeviceMap::PortDevice(int port) const {
    if (port < 1) return {};
    const auto it = ports_.find(port);
    if (it != ports_.end()) return it->second;
    // A port without a line of its own falls back to the system's name, counted from 0: port 1
    // gives "/dev/ttyS0".
    return "/dev/ttyS" + std::to_string(port - 1);
}

std::vector<std::string> DeviceMap::Drives() const {
    std::vector<std::string> out;
    for (const auto& [letter, folder] : drives_) out.push_back(std::string(1, letter) + ":");
    return out;
}

std::string DeviceMap::MapPath(const std::string& path) const {
    const char d = DriveLetter(path);
    if (d == 0) return path;
    const std::string folder = DriveFolder(path);
    if (folder.empty()) return path;
    // Trimmed again because DriveLetter skipped leading blanks, so the two characters cut are the
    // letter and colon. With the default folder "A:\DATA\X" leaves "\DATA\X", then "/DATA/X", then
    // "DATA/X", which is joined to "/media/floppy".
    std::string rest = TrimSpace(path).substr(2);
    for (char& c : rest)
        if (c == '\\') c = '/';
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    return rest.empty() ? WithTrailingSlash(folder) : JoinPath(folder, rest);
}

std::string DeviceMap::DriveRootOf(const std::string& path) const {
    std::string best;
    for (const auto& [letter, folder] : drives_) {
        const std::string root = WithTrailingSlash(folder);
        // The trailing slash keeps "/media/floppy2/X" from matching "/media/floppy". Where mapped
        // folders lie inside each other the longest root wins.
        if (path.rfind(root, 0) == 0 && root.size() > best.size()) best = root;
    }
    return best.empty() ? "/" : best;
}

bool DeviceMap::NamesDrive(const std::string& drive) const {
    const char d = DriveLetter(drive);
    return d != 0 && named_.count(d) != 0;
}

void DeviceMap::SetDrive(const std::string& drive, const std::string& folder) {
    // Changes the folder only: named_ stays as the file left it, so NamesDrive does not report a
    // drive set here.
    if (const char d = DriveLetter(drive)) drives_[d] = folder;
}

void DeviceMap::SetPort(int port, const std::string& device) {
    if (port >= 1) ports_[port] = device;
}

bool DriveReady(const DeviceMap& devices, const std::string& drive) {
    if (TrimSpace(drive).empty()) return false;
    const std::string folder = devices.DriveFolder(drive);
    // A relative mapping would name a folder under whatever folder the program runs in: no
    // drive at all.
    if (folder.empty() || folder.front() != '/') return false;
    // Opening the folder tests both that it exists and that this process may list it.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    ::closedir(dir);
    return true;
}

std::string DriveNotReadyText(const DeviceMap& devices, const std::string& drive) {
    if (DriveReady(devices, drive)) return {};
    const char d = DriveLetter(drive);
    const std::string name = d == 0 ? TrimSpace(drive) : std::string(1, d) + ":";
    const std::string folder = devices.DriveFolder(drive);
    const std::string file = devices.File().empty() ? std::string("Devices.cfg") : devices.File();
    if (folder.empty()) return "Drive " + name + " Is No Drive Of This Computer: \"" + file + "\" Names No Folder For It.";
    const std::string where = devices.NamesDrive(drive) ? "Set In \"" + file + "\""
                                                        : "The Default: \"" + file + "\" Names No Drive " + name;
    std::string text = "Drive " + name + " Is The Folder \"" + folder + "\" (" + where + ").\n";
    if (folder.front() != '/') return text + "A Drive's Folder Is Named From The Root (\"/\").";
    // Opened again because DriveReady tells only yes or no; errno is saved at once, before later
    // calls can change it.
    DIR* dir = ::opendir(folder.c_str());
    const int cause = dir ? 0 : errno;
    if (dir) ::closedir(dir);
    return text + "It " + Status::SystemFailure(folder, "cannot be listed", cause).FullCause() + ".";
}

}  // namespace tarnivex
