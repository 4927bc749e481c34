/*
 * Remembers the browse dialog's folder and pattern in a two-line text file and decides which files
 * a folder shows. Loading starts from defaults, lays the saved lines over them, and then checks
 * the drive and normalizes the pattern. Saving writes the state as it is given.
 */
#include "common/files/browse_send.h"

#include "common/file_lists.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

constexpr const char* kStandardPatterns[] = {"*.prg", "*.tap", "*.*"};

}  // namespace

std::string BrowseStatePath(const Suite& suite) { return suite.DataPrefix + "brs"; }

std::string BrowseHome(const Suite& suite) { return suite.Devices.DriveRootOf(suite.ProgramDirectory); }

BrowseState LoadBrowseState(const Suite& suite) {
    BrowseState state;
    state.BrowsePath = BrowseHome(suite);
    state.BrowsePattern = "*.prg";
    if (const auto lines = ReadTextLines(BrowseStatePath(suite))) {
        state.BrowsePath = lines->size() >= 1 ? TrimSpace((*lines)[0]) : state.BrowsePath;
        // A blank second line still counts as a line: the pattern becomes empty, and BrowseFiles
        // lists nothing for it.
        state.BrowsePattern = lines->size() >= 2 ? TrimSpace((*lines)[1]) : state.BrowsePattern;
    }
    // For a folder under "/" this passes without looking at the folder itself, so one that has
    // since been removed is kept.
    if (!PathDriveReady(suite, state.BrowsePath)) state.BrowsePath = BrowseHome(suite);
    // PatternEntries compares exactly, so lower case lets a saved "*.PRG" be recognized as the
    // standard "*.prg" instead of appearing as an extra entry.
    state.BrowsePattern = ToLowerAscii(TrimSpace(state.BrowsePattern));
    return state;
}

Status SaveBrowseState(const Suite& suite, const BrowseState& state) {
    return WriteTextLines(BrowseStatePath(suite), {state.BrowsePath, state.BrowsePattern});
}

std::vector<std::string> PatternEntries(const std::string& pattern) {
    std::vector<std::string> entries;
    bool standard = false;
    for (const char* p : kStandardPatterns) standard = standard || pattern == p;
    if (!pattern.empty() && !standard) entries.push_back(pattern);
    for (const char* p : kStandardPatterns) entries.emplace_back(p);
    return entries;
}

bool BrowsePatternMatches(const std::string& name, const std::string& pattern) {
    if (MatchesPattern(name, pattern)) return true;
    // As on the suite's first platform, "x.*" also lists "x" (a name without any extension).
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return MatchesPattern(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

std::vector<std::string> BrowseFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> files;
    const std::string p = TrimSpace(pattern);
    if (p.empty()) return files;
    for (const auto& entry : ListDirectory(folder))
        if (!entry.isDirectory && BrowsePatternMatches(entry.name, p)) files.push_back(entry.name);
    return files;
}

}  // namespace tarnivex
