/*
 * Parses and rewrites the special-tool index, creates a library's starting files and lists
 * libraries and their files. An index is read whole into entries or refused, and finding or
 * removing a tool reads it afresh, so no state is kept between calls. Removal reads, rewrites the
 * index without the entry, and only then deletes the drawing. The text and the file of an index
 * come from one line builder, so they agree.
 */
#include "tooling/library_files.h"

#include "common/list_selection.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "material/material_load.h"
#include "material/turret_index_file.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// The fields of a comma-and-line list: each line split at its commas.
std::vector<std::string> Fields(const std::vector<std::string>& lines) {
    // The fields of all lines run on in one list: "Hook, 3 " and "Slot, 7 " give "Hook", " 3 ",
    // "Slot", " 7 ". An empty line still adds one empty field.
    std::vector<std::string> fields;
    for (const std::string& line : lines) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = line.find(',', start);
            fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return fields;
}

// Falls back to the path as given when nothing is resolved, so a writer can use the result for a
// new file too.
std::string Existing(const std::string& path) {
    const std::string resolved = ResolveExisting(path);
    return resolved.empty() ? path : resolved;
}

}  // namespace

Result<std::vector<SpecialToolEntry>> ReadSpecialToolIndex(const std::string& path) {
    std::vector<SpecialToolEntry> entries;
    if (!PathExists(path)) return entries;
    const std::string found = Existing(path);
    const auto lines = ReadTextLines(found);
    if (!lines) return Status::SystemFailure(found, "cannot be read", lines.Failure().SystemError);
    // Every index this suite writes holds at least its end line.
    if (lines->empty()) return Status::Failure(found, "is empty");
    // Keeps the line count until a line with "*" is found, which is how a missing end line shows
    // afterwards. Lines behind the end line are neither checked nor parsed.
    std::size_t end = lines->size();
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if ((*lines)[i].find('*') != std::string::npos) {
            end = i;
            break;
        }
        if (HoldsControlCharacter((*lines)[i]))
            return Status::Failure(found, "holds a control character").AtLine(static_cast<std::int64_t>(i) + 1);
    }
    // Without its end line it lost its last entries, and their tools their drawings with them.
    if (end == lines->size())
        return Status::Failure(found, "is cut short: it has no end line \"******\"")
            .AtLine(static_cast<std::int64_t>(lines->size()) + 1);
    const std::vector<std::string> fields = Fields({lines->begin(), lines->begin() + static_cast<std::ptrdiff_t>(end)});
    // Even fields are names, odd ones their numbers. An empty line shifts the pairs: its field
    // becomes a name, and a following "Hook" is then refused as the number.
    for (std::size_t i = 0; i < fields.size(); i += 2) {
        SpecialToolEntry e;
        e.Name = TrimBlanks(fields[i]);
        if (i + 1 >= fields.size() || !BeginsWithNumber(fields[i + 1]))
            return Status::Failure(found, "holds a tool name without its drawing number")
                .AtLine(static_cast<std::int64_t>(std::min(end, i / 2 + 1)));
        e.Number = ToInteger16(LeadingNumber(fields[i + 1])).value_or(0);
        entries.push_back(e);
    }
    return entries;
}

namespace {

// The blank before a number takes the place of a minus sign: 3 gives "Hook, 3 " and -3 gives
// "Hook,-3 ".
std::vector<std::string> IndexLines(const std::vector<SpecialToolEntry>& entries) {
    std::vector<std::string> lines;
    for (const SpecialToolEntry& e : entries)
        lines.push_back(e.Name + "," + (e.Number < 0 ? "" : " ") + IntegerText(e.Number) + " ");
    lines.push_back("******");
    return lines;
}

}  // namespace

std::string SpecialToolIndexText(const std::vector<SpecialToolEntry>& entries) { return JoinTextLines(IndexLines(entries)); }

Status WriteSpecialToolIndex(const std::string& path, const std::vector<SpecialToolEntry>& entries) {
    return WriteTextLines(Existing(path), IndexLines(entries));
}

std::int16_t FindSpecialTool(const std::string& toolBase, const std::string& name) {
    const std::string wanted = TrimBlanks(name);
    const auto entries = ReadSpecialToolIndex(toolBase + "lkp");
    if (!entries) return -1;
    // Of entries with the same name, the first one answers.
    for (const SpecialToolEntry& e : *entries)
        if (e.Name == wanted) return e.Number;
    return -1;
}

Status RemoveSpecialTool(const std::string& toolBase, const std::string& name) {
    const std::string wanted = TrimBlanks(name);
    std::vector<SpecialToolEntry> kept;
    std::int16_t removed = 0;
    const auto entries = ReadSpecialToolIndex(toolBase + "lkp");
    if (!entries) return entries.Failure();
    for (const SpecialToolEntry& e : *entries) {
        // The number also marks that a match was taken out: after one with a number other than 0,
        // later entries of that name are kept.
        if (removed == 0 && e.Name == wanted) removed = e.Number;
        else kept.push_back(e);
    }
    // The index goes first, so a failed rewrite cannot leave an entry whose drawing is already
    // deleted.
    if (Status written = WriteSpecialToolIndex(toolBase + "lkp", kept); !written) return written;
    // Only a drawing number that names a file of this library is deleted.
    if (removed > 0) RemoveFile(toolBase + IntegerText(removed));
    return Status::Success();
}

Status WriteInitialLibraryFiles(const std::string& toolBase, const std::string& turretBase, int stationCount,
                              bool onlyMissing) {
    // The order matters: the loop below knows the turret index by its place, files[1].
    const struct {
        std::string path;
        std::vector<std::string> lines;
    } files[] = {
        {toolBase + "lkp", {"******"}},
        {turretBase + "lkp", {"******"}},
        {turretBase + "0", BlankTurretLines(stationCount)},
    };
    // A turret index lost beside its turrets is not made empty over them: that is named.
    const Status lost = onlyMissing ? LostTurretIndex(turretBase) : Status::Success();
    for (const auto& f : files) {
        if (onlyMissing && FileExists(f.path)) continue;
        // Compares addresses, so the loop must go by reference; a copy of the element would never
        // match.
        if (!lost && &f == &files[1]) continue;
        // The first failed write ends the loop, and files written before it stay.
        if (Status written = WriteTextLines(Existing(f.path), f.lines); !written) return written;
    }
    return lost;
}

std::vector<std::string> LibraryFileNames(const std::string& folder, const std::string& libraryName) {
    std::vector<std::string> names;
    const std::string prefix = libraryName + ".";
    for (const DirEntry& e : ListDirectory(folder)) {
        // For library "Mill" the prefix is "Mill."; a file named just that has no extension and is
        // passed over.
        if (e.isDirectory || e.name.size() <= prefix.size()) continue;
        if (!EqualsIgnoreCase(e.name.substr(0, prefix.size()), prefix)) continue;
        // The search starts behind the prefix, so dots in the library's own name do not count:
        // "Mill.S" belongs to "Mill", "Mill.old.S" does not.
        if (e.name.find('.', prefix.size()) != std::string::npos) continue;
        names.push_back(e.name);
    }
    return names;
}

ToolLibraryList FillToolLibraryList(const std::string& dataDirectory, const std::string& machineStem,
                                    const std::string& currentLibrary, bool includeCurrent, int selectionMode,
                                    bool addExtra, const std::string& extraItem) {
    ToolLibraryList list;
    const std::string folder = ToolLibraryFolder(dataDirectory, machineStem);
    if (!DirectoryExists(folder)) return list;  // listing fails: the list stays empty
    std::vector<std::string> libraries;
    for (const DirEntry& e : ListDirectory(ResolveExisting(folder))) {
        // Without the length test, size() - 4 would wrap around for a shorter name and substr
        // would throw.
        if (e.isDirectory || e.name.size() < 4) continue;
        if (!EqualsIgnoreCase(e.name.substr(e.name.size() - 4), ".lkp")) continue;
        libraries.push_back(StripExtension(e.name));
    }
    if (libraries.empty() && !addExtra) return list;
    if (addExtra) list.Items.push_back(TrimBlanks(extraItem));
    int current = -1;
    for (const std::string& name : libraries) {
        // Compares with what is already listed, the extra item included, so names differing only
        // in letter case appear once.
        bool listed = false;
        for (const std::string& item : list.Items)
            if (EqualsIgnoreCase(item, name)) listed = true;
        if (listed) continue;
        if (!EqualsIgnoreCase(name, currentLibrary)) {
            list.Items.push_back(name);
        } else if (includeCurrent) {
            list.Items.push_back(name);
            // Taken after the push: behind an extra item and one other library, the current one is
            // at index 2.
            current = static_cast<int>(list.Items.size()) - 1;
        }
    }
    // The current library's index is still -1 when it was left out or hidden by the extra item, so
    // nothing is selected then.
    if (selectionMode == kSelectFirst && !list.Items.empty()) list.Selected = 0;
    else if (selectionMode == kSelectCurrent) list.Selected = current;
    return list;
}

}  // namespace tarnivex
