// How often this process lists one folder: the listings opened on it and the names read from
// them, whoever reads (std::filesystem, the suite's letter-case lookups, a listing of its own).
#pragma once

#include <string>

namespace tarnivex::test {

// From now on listings of `folder` are counted, from zero.
void CountListingsOf(const std::string& folder);
struct FolderReads {
    long Listings = 0;
    long Names = 0;
};
FolderReads ListingsCounted();

}  // namespace tarnivex::test
