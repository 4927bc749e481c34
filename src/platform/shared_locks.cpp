#include "platform/shared_locks.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include "platform/files.h"

namespace tarnivex {

namespace {

// Disks whose every user runs under this system: ext2-4, XFS, Btrfs, tmpfs, ramfs, F2FS, JFS,
// ReiserFS, FAT, exFAT, NTFS (the kernel's two), HFS+, UDF, ISO 9660, overlay, squashfs, ZFS,
// bcachefs, NILFS.
constexpr unsigned long long kLocal[] = {
    0xEF53,     0x58465342, 0x9123683E, 0x01021994, 0x858458F6, 0xF2F52010, 0x3153464A,
    0x52654973, 0x4D44,     0x2011BAB0, 0x5346544E, 0x7366746E, 0x482B,     0x15013346,
    0x9660,     0x794C7630, 0x73717368, 0x2FC12FC1, 0xCA451A4E, 0x3434,
};
constexpr unsigned long long kNfs = 0x6969;

std::mutex unsharedGuard;
std::vector<std::string>& UnsharedFolders() {
    static std::vector<std::string> folders;
    return folders;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string found = real;
    std::free(real);
    return found;
}

bool SaidUnshared(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(unsharedGuard);
    if (UnsharedFolders().empty()) return false;
    const std::string real = WithTrailingSlash(RealPath(folder));
    return std::any_of(UnsharedFolders().begin(), UnsharedFolders().end(),
                       [&](const std::string& below) { return real.rfind(below, 0) == 0; });
}

// The options of the mount that holds the device `device`, as the system lists them (its own and
// the file system's); the last such mount where there are several.
std::string MountOptions(dev_t device) {
    std::ifstream in("/proc/self/mountinfo");
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line, found;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, options;
        if (!(fields >> id >> parent >> numbers >> root >> point >> options) || numbers != wanted) continue;
        // Optional fields, then "-", the type, the source and the file system's options.
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type, source, super;
        fields >> type >> source >> super;
        found = options + "," + super;
    }
    return found;
}

}  // namespace

bool LocksReachEveryComputer(unsigned long long fileSystem, const std::string& mountOptions) {
    if (std::find(std::begin(kLocal), std::end(kLocal), fileSystem) != std::end(kLocal)) return true;
    if (fileSystem != kNfs) return false;
    // Mounted without the lock manager ("nolock"), or keeping byte-range locks on this computer:
    // the server never hears of them.
    std::istringstream options(mountOptions);
    for (std::string option; std::getline(options, option, ',');)
        if (option == "nolock" || option == "local_lock=all" || option == "local_lock=posix") return false;
    return true;
}

bool LocksReachEveryComputer(const std::string& folder) {
    if (SaidUnshared(folder)) return false;
    struct statfs disk {};
    struct stat st {};
    if (::statfs(folder.c_str(), &disk) != 0 || ::stat(folder.c_str(), &st) != 0) return false;
    const auto type = static_cast<unsigned long long>(static_cast<unsigned long>(disk.f_type));
    return LocksReachEveryComputer(type, type == kNfs ? MountOptions(st.st_dev) : std::string());
}

void SetFoldersWithoutSharedLocks(std::vector<std::string> folders) {
    for (std::string& folder : folders) folder = WithTrailingSlash(RealPath(folder));
    const std::lock_guard<std::mutex> lock(unsharedGuard);
    UnsharedFolders() = std::move(folders);
}

}  // namespace tarnivex
