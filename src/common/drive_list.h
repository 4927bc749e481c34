// The drives a drive list offers and the folders a folder list shows, shared by every
// program's forms that let the user pick a folder: the root "/" and the mapped drives of
// "Devices.cfg", which of them holds a path, and whether that drive can be listed.
#pragma once

#include <string>
#include <vector>

#include "common/suite.h"

namespace tarnivex {

// One entry of the drive list: what it shows and the folder it opens.
struct BrowseDrive {
    std::string Text;
    std::string Root;  // ends in "/"
};
// The root "/" and then the mapped drives in letter order.
std::vector<BrowseDrive> BrowseDrives(const Suite& suite);
// The entry whose drive holds the path (-1 when none does).
int DriveIndexOf(const std::vector<BrowseDrive>& drives, const Suite& suite, const std::string& path);

// The drive that holds the path can be listed ("/" always can; a mapped drive when DriveReady).
bool PathDriveReady(const Suite& suite, const std::string& path);

// The folders in the folder, in name order.
std::vector<std::string> SubFolders(const std::string& folder);

}  // namespace tarnivex
