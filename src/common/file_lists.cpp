/*
 * Turns directory listings into the items and selected index of a list. Both fill functions walk
 * the listing once, drop what does not belong, note the index at which the current name lands, and
 * leave the choice of selection to Select at the end. An early return therefore leaves Selected at
 * -1. Items keep the order ListDirectory gives them, as nothing is sorted here.
 */
#include "common/file_lists.h"

#include <cctype>

#include "common/list_selection.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// tolower is defined only for unsigned char values and EOF, so a negative char must be converted
// first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool Match(const char* n, const char* p) {
    // Iterative wildcard match with one backtrack point for the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            // The star first stands for nothing; resume marks where the name is tried again if
            // that fails.
            resume = n;
        } else if (*p == '?' || (*p && Lower(*p) == Lower(*n))) {
            ++p;
            ++n;
        } else if (star) {
            // The star takes one more character and the rest of the pattern starts over. For "aab"
            // against "*ab", "b" fails on the second "a", so the star takes the first "a" and "ab"
            // then matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    // The name is used up, so only stars may remain: "a" matches "a*" but not "a?".
    return *p == 0;
}

std::vector<std::string> SplitPatterns(const std::string& pattern) {
    std::vector<std::string> out;
    std::string part;
    // The added ";" closes the last pattern, so no separate step is needed after the loop. Blank
    // parts, as in "*.prg;;", are dropped.
    for (char c : pattern + ";") {
        if (c == ';') {
            part = TrimBlanks(part);
            // "*.*" would demand a dot in the name; as "*" it also takes files without an
            // extension.
            if (!part.empty()) out.push_back(part == "*.*" ? "*" : part);
            part.clear();
        } else {
            part += c;
        }
    }
    return out;
}

// An empty list keeps -1 for the first item, and currentIndex is itself -1 when the current name
// was not listed.
void Select(ListFill& fill, int selection, int currentIndex) {
    if (selection == kSelectFirst && !fill.Items.empty()) fill.Selected = 0;
    else if (selection == kSelectCurrent) fill.Selected = currentIndex;
}

}  // namespace

void InitSearchRecord(SearchResult& result) { result = SearchResult{}; }

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    return Match(name.c_str(), pattern.c_str());
}

bool StartsWithName(const std::string& name, const std::string& prefix) {
    return name.size() >= prefix.size() && EqualsIgnoreCase(name.substr(0, prefix.size()), prefix);
}

ListFill FillDirectoryList(const Suite& suite, const std::string& group, const std::string& currentName,
                           bool withDrives, bool keepCurrent, int selection) {
    ListFill fill;
    int current = -1;
    // Adds an item unless it is the current one and that is to be left out.
    auto offer = [&](const std::string& item, bool isCurrent) {
        if (isCurrent && !keepCurrent) return;
        if (isCurrent) current = static_cast<int>(fill.Items.size());
        fill.Items.push_back(item);
    };

    // Set before any name is dropped, so a group holding just "EXSUBS" still goes on to the
    // drives.
    bool anyDirectory = false;
    for (const auto& entry : ListDirectory(suite.JobRoot + TrimBlanks(group))) {
        if (!entry.isDirectory) continue;
        anyDirectory = true;
        const std::string name = FileNameOfPath(entry.name);
        if (name == "." || name == ".." || EqualsIgnoreCase(name, "EXSUBS")) continue;
        offer(name, EqualsIgnoreCase(name, currentName));
    }
    if (!anyDirectory) return fill;  // no drives either

    if (withDrives) {
        // The current name may be a whole drive item; its first two characters, "E:" of "E:
        // [Removable Drive]", are what a drive is compared with.
        const std::string current2 = TrimBlanks(currentName).substr(0, 2);
        // The drive that holds the program folder is the program's own drive: never listed.
        const std::string ownRoot = suite.Devices.DriveRootOf(suite.ProgramDirectory);
        for (const std::string& drive : suite.Devices.Drives()) {
            const char letter = drive[0];
            std::string item;
            if (letter == 'A' || letter == 'B') {
                item = drive + " [Floppy Disk]";
            } else if (WithTrailingSlash(suite.Devices.DriveFolder(drive)) != ownRoot) {
                item = drive + " [Removable Drive]";
            } else {
                continue;
            }
            offer(item, EqualsIgnoreCase(drive, current2));
        }
    }
    Select(fill, selection, current);
    return fill;
}

ListFill FillFileList(const Suite& suite, const std::string& group, const std::string& directory,
                      const std::string& currentName, int selection, int kind, const std::string& pattern) {
    ListFill fill;
    int current = -1;
    std::string patternList;
    bool unique = true;
    switch (kind) {
        case 1: patternList = "*.drw"; unique = false; break;
        case 2: patternList = "*.prg"; unique = false; break;
        case 3: patternList = "*.drw;*.prg"; break;
        default:
            patternList = TrimBlanks(pattern);
            unique = patternList.find(';') != std::string::npos;
            break;
    }
    const std::vector<std::string> patterns = SplitPatterns(patternList);
    if (patterns.empty()) return fill;

    const std::string path = ProgramDirectoryPath(suite, group, directory);
    if (path.empty()) return fill;
    for (const auto& entry : ListDirectory(path)) {
        if (entry.isDirectory) continue;
        bool matches = false;
        for (const auto& p : patterns) matches = matches || MatchesPattern(entry.name, p);
        if (!matches) continue;
        const std::string name = StripExtension(entry.name);
        // Looks only at the item added last, so it relies on files of one name following each
        // other: "part.drw" and then "part.prg" give one "part".
        if (unique && !fill.Items.empty() && EqualsIgnoreCase(name, fill.Items.back())) continue;
        if (EqualsIgnoreCase(name, currentName)) current = static_cast<int>(fill.Items.size());
        fill.Items.push_back(name);
    }
    if (fill.Items.empty()) return fill;
    Select(fill, selection, current);
    return fill;
}

}  // namespace tarnivex
