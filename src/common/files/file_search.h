// The search of the search dialog: drawings and programs of one machine group whose name holds
// a text, with their job directories. The dialog shows the rows; the rule lives here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/files/dialog_choice.h"

namespace tarnivex {

struct SearchRow {
    std::string Name;       // file name without extension
    std::string Directory;  // its job directory
};

// Job directories of the group in name order, letter case aside ("EXSUBS" and plain files
// skipped); in each, the files of the kind (1 drawings, 2 programs, 3 both) in name order whose
// name holds the text, letter case aside. With both kinds a drawing and a program of one name
// in one directory make one row. An empty text matches every name. Each job directory is
// listed once: no file is looked up by name.
std::vector<SearchRow> SearchJobFiles(const Suite& suite, const std::string& group, const std::string& text,
                                      int kind);

// The search dialog's modes.
enum SearchModeValue : int {
    kNoSearch = 0,  // the dialog is not open
    kSearchDrawings = 1,
    kSearchPrograms = 2,
    kSearchBoth = 3,
    kSearchSendGroup = 22,  // programs of the send dialog's group
};
// What each mode differs in, one row a mode.
struct SearchModeRow {
    int Mode;
    bool Drawings;  // the kinds ticked when the dialog opens
    bool Programs;
    bool Chosen;    // the kinds are ticked in the dialog; else a caption names the one searched
};
// The row of a mode; another number ticks neither kind.
const SearchModeRow& SearchModeOf(int mode);

// The group a search covers: the send dialog's group in its mode of the front end, the current
// machine's otherwise (and always in the programs that have no send dialog).
std::string SearchGroup(const Suite& suite, int searchMode, const std::string& dialogGroup);

// The result columns show 20 rows at once.
inline constexpr int kSearchRowsShown = 20;

// Highest value of the scroll bar that the two result columns share.
int SearchScrollMaximum(std::size_t rows);

// The message for a search that found nothing.
std::string NoResultMessage(const std::string& text, int kind);

// The label of the kind searched: " Drawings ", " Programs ", " All Files ".
std::string SearchKindLabel(int kind);

inline constexpr std::size_t kSearchTextLimit = 32;

enum class SearchField { TextBox };

// The criteria's checks: the text (trimmed) at most kSearchTextLimit characters, then at least
// one kind of file (1 drawings, 2 programs, 3 both; 0 none).
ChoiceCheck<SearchField> CheckSearchCriteria(const std::string& text, int kind);

}  // namespace tarnivex
