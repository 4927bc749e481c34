/*
 * Works out the entries and the selected index for material and finish lists, edits the finish
 * file and sorts strings. Both fillers take the same path: resolve the source, give back an empty
 * fill when it cannot be used, pass the names through AddEntry, then turn the index that AddEntry
 * remembered into the selection. NameListFault stands before both the reading and the rewriting of
 * a finish file, so a list that was cut short is not taken for the whole one. Nothing is kept
 * between calls.
 */
#include "material/material_lists.h"

#include <algorithm>
#include <cmath>

#include "common/list_selection.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

bool Holds(const std::vector<std::string>& items, const std::string& name) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& item) { return EqualsIgnoreCase(item, name); });
}

// The fill rule shared by both lists: a name equal to the selected one is added, and
// remembered, only with includeSelected.
void AddEntry(ListFill& fill, int& remembered, const std::string& name, const std::string& selectedName,
              bool includeSelected) {
    if (!EqualsIgnoreCase(name, selectedName)) {
        fill.Items.push_back(name);
    } else if (includeSelected) {
        fill.Items.push_back(name);
        // The index stays valid because later entries are only appended.
        remembered = static_cast<int>(fill.Items.size()) - 1;
    }
}

// Runs after the last AddEntry. A selected name that was not added leaves remembered at -1, which
// passes through as no selection.
void ApplySelection(ListFill& fill, int remembered, int selectionMode) {
    if (selectionMode == kSelectFirst) fill.Selected = fill.Items.empty() ? -1 : 0;
    else if (selectionMode == kSelectCurrent) fill.Selected = remembered;
    else fill.Selected = -1;
}

bool IsMaterialFile(const DirEntry& entry) {
    // Below four characters size() - 4 would wrap around and substr would throw.
    if (entry.isDirectory || entry.name.size() < 4) return false;
    return EqualsIgnoreCase(entry.name.substr(entry.name.size() - 4), ".mtl");
}

// Dividing as double keeps the half for the rounding: 7 gives 3.5 and so 4, 5 gives 2.5 and so 2.
// 1 gives 0.5 and so 0, which is what ends the loop in SortGaps.
int HalfRounded(int n) { return static_cast<int>(NearestWhole(static_cast<double>(n) / 2.0)); }

}  // namespace

std::string MaterialDirectoryOf(const Suite& suite, const std::string& machineStem) {
    const std::string stem = TrimBlanks(machineStem);
    if (!IsPlainName(stem)) return "";
    // The stem is compared in its exact letter case; another spelling of the current machine goes
    // to the folder under the data directory.
    if (!suite.MaterialDirectory.empty() && stem == suite.MachineStem) return suite.MaterialDirectory;
    return suite.DataDirectory + "Material/" + stem + "/";
}

ListFill FillMaterialList(const Suite& suite, const std::string& machineStem, const std::string& selectedName,
                          bool includeSelected, bool includeDefault, int selectionMode) {
    ListFill fill;
    const std::string directory = MaterialDirectoryOf(suite, machineStem);
    if (directory.empty()) return fill;
    std::vector<std::string> names;
    for (const DirEntry& entry : ListDirectory(ResolveExisting(directory)))
        if (IsMaterialFile(entry)) names.push_back(StripExtension(entry.name));
    // Tested on the files, not on the entries: a folder holding just "Default.mtl" still gets its
    // "Default" entry with includeDefault.
    if (names.empty()) return fill;

    int remembered = -1;
    if (includeDefault) AddEntry(fill, remembered, "Default", selectedName, includeSelected);
    for (const std::string& name : names) {
        // "Default" has its place at the top, or none.
        if (name.empty() || EqualsIgnoreCase(name, "Default") || Holds(fill.Items, name)) continue;
        AddEntry(fill, remembered, name, selectedName, includeSelected);
    }
    ApplySelection(fill, remembered, selectionMode);
    return fill;
}

Status NameListFault(const std::string& file) {
    const std::string path = ResolveExisting(file);
    if (path.empty()) return Status::Success();
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "List", lines.Failure());
    bool ended = false;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string& line = (*lines)[i];
        if (HoldsControlCharacter(line))
            return Status::Failure(path, "Not A List Line: It Holds A Control Character")
                .AtLine(static_cast<std::int64_t>(i) + 1);
        if (TrimBlanks(line) == kFinishListEnd) ended = true;
    }
    if (!ended)
        return Status::Failure(path, "List Is Cut Short: It Has No End Line \"******\"")
            .AtLine(static_cast<std::int64_t>(lines->size()) + 1);
    return Status::Success();
}

std::string SkippedFileText(const Status& fault) {
    return "File Skipped :\n\n" + fault.Text() + "\n\nNothing is read from it, and it is left as it is.";
}

ListFill FillFinishList(const std::string& file, const std::string& selectedName, bool includeSelected,
                        int selectionMode) {
    ListFill fill;
    const std::string path = ResolveExisting(file);
    // A Status is true on success, so the negation means that a fault was found.
    if (path.empty() || !FileExists(path) || !NameListFault(path)) return fill;
    const auto lines = ReadTextLines(path);
    if (!lines) return fill;
    int remembered = -1;
    for (const std::string& line : *lines) {
        const std::string name = TrimBlanks(line);
        // The end line is skipped, not a stop: names after it are listed as well.
        if (name.empty() || name == kFinishListEnd || Holds(fill.Items, name)) continue;
        AddEntry(fill, remembered, name, selectedName, includeSelected);
    }
    ApplySelection(fill, remembered, selectionMode);
    return fill;
}

Status UpdateFinishList(const std::string& file, const std::string& finish, int mode) {
    const std::string name = TrimBlanks(finish);
    const std::string existing = ResolveExisting(file);
    std::vector<std::string> kept;
    // Checked before anything is written, so a refused file keeps its content.
    if (Status fault = NameListFault(file); !fault) return fault;
    if (!existing.empty() && FileExists(existing)) {
        const auto lines = ReadTextLines(existing);
        if (!lines) return lines.Failure();
        for (const std::string& line : *lines) {
            const std::string entry = TrimBlanks(line);
            if (!entry.empty() && entry != kFinishListEnd) kept.push_back(entry);
        }
    }
    // Deleting passes here too. An unlisted "Blue" is added and dropped again below; "Red" against
    // a listed "red" is not added, and "red" stays because the deletion compares exactly.
    if (!name.empty() && !Holds(kept, name)) kept.push_back(name);
    if (kept.size() > 1) SortStrings(kept, static_cast<int>(kept.size()));

    std::vector<std::string> out;
    for (const std::string& entry : kept)
        if (!(mode == kDeleteFinish && entry == name)) out.push_back(entry);
    out.push_back(kFinishListEnd);
    return WriteTextLines(existing.empty() ? file : existing, out);
}

std::vector<int> SortGaps(int n) {
    std::vector<int> gaps;
    // For any n of 2 or more the last gap is 1, and that pass alone guarantees the full order. n =
    // 10 gives 5, 2, 1.
    for (int gap = HalfRounded(n); gap >= 1; gap = HalfRounded(gap)) gaps.push_back(gap);
    return gaps;
}

void SortStrings(std::vector<std::string>& strings, int n) {
    n = std::min(n, static_cast<int>(strings.size()));
    if (n < 2) return;
    // Plain byte order: upper-case letters before lower-case ones.
    auto greater = [](const std::string& a, const std::string& b) {
        // The ranges are passed in reverse, so this asks whether b comes before a. Without the
        // unsigned casts, bytes from 128 up would sort before the letters wherever char is signed.
        return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    for (const int gap : SortGaps(n)) {
        for (int i = gap; i < n; ++i) {
            // Walks the new element back in steps of gap and stops at the first pair in order,
            // since the elements before it are already sorted. With "c", "b", "a" the gap 2 swaps
            // the ends, and the gap 1 finds nothing left to do.
            for (int j = i - gap; j >= 0; j -= gap) {
                auto& a = strings[static_cast<std::size_t>(j)];
                auto& b = strings[static_cast<std::size_t>(j + gap)];
                if (!greater(a, b)) break;
                std::swap(a, b);
            }
        }
    }
}

}  // namespace tarnivex
