// What the browse dialog of the send dialog decides apart from its window: where it opens and
// with which file pattern (remembered per machine in its browse state file), the drives it
// offers (common/drive_list.h), and the files a folder lists under a pattern.
#pragma once

#include <string>
#include <vector>

#include "common/drive_list.h"
#include "common/suite.h"
#include "platform/status.h"

namespace tarnivex {

// The folder of the last file added (ending in "/") and the pattern then in use.
struct BrowseState {
    std::string BrowsePath;
    std::string BrowsePattern;
};

// The machine's browse state file: its data files' prefix and "brs".
std::string BrowseStatePath(const Suite& suite);

// The root of the drive that holds the program folder, where browsing starts without a memory.
std::string BrowseHome(const Suite& suite);

// The state the dialog opens with: the file's two lines, trimmed (a missing file or line gives
// the home folder and "*.prg"); a folder on a drive that is not ready gives the home folder;
// the pattern in lower case.
BrowseState LoadBrowseState(const Suite& suite);

// Rewrites the file whole: the path, then the pattern.
Status SaveBrowseState(const Suite& suite, const BrowseState& state);

// The pattern box's entries: a remembered pattern that is none of the standard ones first,
// then "*.prg", "*.tap" and "*.*".
std::vector<std::string> PatternEntries(const std::string& pattern);

// A file name against a pattern, letter case aside; a pattern ending in ".*" also takes names
// without a dot ("*.*" is every file).
bool BrowsePatternMatches(const std::string& name, const std::string& pattern);

// The files of the folder (no folders) that match the pattern, in name order.
std::vector<std::string> BrowseFiles(const std::string& folder, const std::string& pattern);

}  // namespace tarnivex
