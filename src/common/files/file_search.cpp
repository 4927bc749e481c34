/*
 * Finds drawings and programs by a piece of their name across the job directories of one group,
 * and holds the rules around that search. SearchModeOf tells which kinds a mode starts with,
 * SearchGroup which group to look in, and CheckSearchCriteria judges the input that SearchJobFiles
 * works from. The functions keep no state between calls and share one coding of kinds, in which 1
 * and 2 add up to 3 for both.
 */
#include "common/files/file_search.h"

#include "common/file_lists.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

std::vector<SearchRow> SearchJobFiles(const Suite& suite, const std::string& group, const std::string& text,
                                      int kind) {
    std::vector<SearchRow> rows;
    const bool drawings = kind == 1 || kind == 3;
    const bool programs = kind == 2 || kind == 3;
    if ((!drawings && !programs) || !IsPlainName(TrimBlanks(group))) return rows;
    const std::string wanted = ToUpper(text);
    for (const DirEntry& job : ListDirectory(suite.JobRoot + TrimBlanks(group))) {
        if (!job.isDirectory || EqualsIgnoreCase(job.name, "EXSUBS")) continue;
        const std::string path = ProgramDirectoryPath(suite, group, job.name);
        if (path.empty()) continue;
        for (const DirEntry& file : ListDirectory(path)) {
            if (file.isDirectory) continue;
            if (!(drawings && MatchesPattern(file.name, "*.drw")) && !(programs && MatchesPattern(file.name, "*.prg")))
                continue;
            const std::string name = StripExtension(file.name);
            // Only the last row is compared, which relies on the listing's name order: once A1.drw
            // has made a row, A1.prg next to it in the same directory adds none.
            if (kind == 3 && !rows.empty() && EqualsIgnoreCase(rows.back().Name, name) &&
                EqualsIgnoreCase(rows.back().Directory, job.name))
                continue;
            // An empty text is found at position 0, so it lets every name through.
            if (ToUpper(name).find(wanted) == std::string::npos) continue;
            rows.push_back({name, job.name});
        }
    }
    return rows;
}

namespace {

constexpr SearchModeRow kSearchModes[] = {
    //  mode             drawings programs chosen
    {kSearchDrawings,  true,    false,   false},
    {kSearchPrograms,  false,   true,    false},
    {kSearchBoth,      true,    true,    true},
    {kSearchSendGroup, false,   true,    false},
};
// Kept as a constant because SearchModeOf returns a reference, which must outlive the call.
constexpr SearchModeRow kOtherSearchMode{0, false, false, false};

}  // namespace

const SearchModeRow& SearchModeOf(int mode) {
    for (const SearchModeRow& row : kSearchModes)
        if (row.Mode == mode) return row;
    return kOtherSearchMode;
}

std::string SearchGroup(const Suite& suite, int searchMode, const std::string& dialogGroup) {
    if (searchMode == kSearchSendGroup && suite.Variant == ProgramVariant::Tarnivex32) return dialogGroup;
    return suite.MachineStem;
}

// Compares before subtracting because the count is unsigned and 5 minus 20 would wrap: 25 rows
// give 5, 20 or fewer give 0.
int SearchScrollMaximum(std::size_t rows) {
    return rows > kSearchRowsShown ? static_cast<int>(rows - kSearchRowsShown) : 0;
}

std::string NoResultMessage(const std::string& text, int kind) {
    if (!text.empty()) return "No Occurrences Of \" " + text + " \" Found ";
    switch (kind) {
        case 1: return "No Drawings Found ";
        case 2: return "No Programs Found ";
        default: return "No Drawings Or Programs Found ";
    }
}

std::string SearchKindLabel(int kind) {
    switch (kind) {
        case 1: return " Drawings ";
        case 2: return " Programs ";
        default: return " All Files ";
    }
}

// The length is tested first and counted in bytes: 32 pass, 33 are refused.
ChoiceCheck<SearchField> CheckSearchCriteria(const std::string& text, int kind) {
    if (text.size() > kSearchTextLimit) return Refusal<SearchField>{"Invalid Search Text", SearchField::TextBox};
    if (kind == 0) return Refusal<SearchField>{"Drawings And / Or Programs Must Be Selected", SearchField::TextBox};
    return std::nullopt;
}

}  // namespace tarnivex
