/*
 * Pairs paths with drives by comparing folder text: a mapped folder closed with a slash on one
 * side, DriveRootOf's result on the other. The comparison is exact, letter case included, so both
 * sides must be spelled alike for a drive to be found.
 */
#include "common/drive_list.h"

#include <cctype>

#include "platform/files.h"

namespace tarnivex {

std::vector<BrowseDrive> BrowseDrives(const Suite& suite) {
    std::vector<BrowseDrive> drives = {{"/", "/"}};
    for (const std::string& drive : suite.Devices.Drives()) {
        std::string letter = drive;
        for (char& c : letter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The closing slash is needed because DriveIndexOf compares the stored root whole.
        const std::string root = WithTrailingSlash(suite.Devices.DriveFolder(drive));
        drives.push_back({letter + " [" + root + "]", root});
    }
    return drives;
}

int DriveIndexOf(const std::vector<BrowseDrive>& drives, const Suite& suite, const std::string& path) {
    const std::string root = suite.Devices.DriveRootOf(path);
    for (std::size_t i = 0; i < drives.size(); ++i)
        if (drives[i].Root == root) return static_cast<int>(i);
    return -1;
}

bool PathDriveReady(const Suite& suite, const std::string& path) {
    const std::string root = suite.Devices.DriveRootOf(path);
    if (root == "/") return true;
    for (const std::string& drive : suite.Devices.Drives())
        if (WithTrailingSlash(suite.Devices.DriveFolder(drive)) == root) return DriveReady(suite.Devices, drive);
    // No mapped drive has this root, so there is no drive to ask DriveReady about and the folder's
    // existence decides.
    return DirectoryExists(root);
}

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> folders;
    for (const auto& entry : ListDirectory(folder))
        if (entry.isDirectory) folders.push_back(entry.name);
    return folders;
}

}  // namespace tarnivex
