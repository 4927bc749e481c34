#include "platform/devices.h"

#include <cctype>
#include <dirent.h>

#include "platform/files.h"

namespace tarnivex {

namespace {

// "A:" -> 'A'; anything else -> 0.
char DriveLetter(const std::string& text) {
    const std::string t = TrimSpace(text);
    if (t.size() >= 2 && std::isalpha(static_cast<unsigned char>(t[0])) && t[1] == ':')
        return static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return 0;
}
}  // namespace

DeviceMap DeviceMap::Read(const std::string& programDirectory) {
    DeviceMap map;
    map.drives_['A'] = "/media/floppy";
    const auto lines = ReadTextLines(JoinPath(programDirectory, "Devices.cfg"));
    if (!lines) return map;
    for (const auto& raw : *lines) {
        const std::string line = TrimSpace(raw);
        if (line == "******") break;
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        const std::string name = TrimSpace(line.substr(0, comma));
        const std::string path = TrimSpace(line.substr(comma + 1));
        if (path.empty()) continue;
        if (const char d = DriveLetter(name); d != 0 && name.size() <= 3) {
            map.drives_[d] = path;
        } else if (name.size() > 3 && EqualsIgnoreCase(name.substr(0, 3), "COM")) {
            int n = 0;
            bool digits = true;
            for (std::size_t i = 3; i < name.size(); ++i) {
                if (!std::isdigit(static_cast<unsigned char>(name[i]))) digits = false;
                else if (n < 1000) n = n * 10 + (name[i] - '0');
            }
            if (digits && n >= 1) map.ports_[n] = path;
        }
    }
    return map;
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
        if (path.rfind(root, 0) == 0 && root.size() > best.size()) best = root;
    }
    return best.empty() ? "/" : best;
}

void DeviceMap::SetDrive(const std::string& drive, const std::string& folder) {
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
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    ::closedir(dir);
    return true;
}

}  // namespace tarnivex
