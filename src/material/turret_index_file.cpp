/*
 * Reads a turret index into entries, counts its lines, and tells when the index is gone while
 * turret files remain. ListLength decides how many lines belong to the list, and both the entry
 * reader and the count rely on it. When damage is refused, the checks on the whole file come first
 * and EntryFault then judges each line before it is split; otherwise the first line without a
 * comma just ends the list. LostTurretIndex parses nothing: it sets the missing index against the
 * file names that SavedTurretFiles finds.
 */
#include "material/turret_index_file.h"

#include <algorithm>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Turret numbers are Integers from 1 up: no index holds more entries than that.
constexpr std::size_t kMostEntries = kMostListEntries;
constexpr std::size_t kLongestName = 32;

// Expects text already trimmed; a blank line ends the list just as the asterisks do.
bool EndsList(const std::string& trimmed) { return trimmed.empty() || trimmed == "******"; }

// The file's lines that form the list: up to the first end line, and never the file's last
// line for a reader that does not compare it.
std::size_t ListLength(const std::vector<std::string>& lines, IndexLastLine lastLine) {
    // For two entries and no end line this gives 2 when the last line is read and 1 when it is not
    // compared. With the end line as the third, both give 2.
    std::size_t end = lines.size();
    if (lastLine == IndexLastLine::NotCompared && end > 0) --end;
    for (std::size_t i = 0; i < end; ++i)
        if (EndsList(TrimSpace(lines[i]))) return i;
    return end;
}

// Why a list line is no entry; "" when it is one.
std::string EntryFault(const std::string& raw, const std::string& line) {
    // The raw line is searched, so that a control character at its edge is not lost to trimming
    // first.
    if (HoldsControlCharacter(raw)) return "Not A Turret Index Line: It Holds A Control Character";
    const auto comma = line.find(',');
    if (comma == std::string::npos) return "Not A Turret Index Line: It Has No Comma";
    const std::string name = TrimSpace(line.substr(0, comma));
    if (name.empty() || name.size() > kLongestName) return "Not A Turret Index Line: The Name Is Not 1 To 32 Characters";
    if (!BeginsWithNumber(line.substr(comma + 1))) return "Not A Turret Index Line: The Turret Number Is Not A Number";
    return "";
}

}  // namespace

Result<std::vector<TurretIndexLine>> ReadTurretIndexLines(const std::string& path, IndexLastLine lastLine,
                                                          IndexDamage damage) {
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "Turret Index", lines.Failure());
    const bool refused = damage == IndexDamage::Refused;
    const std::size_t length = ListLength(*lines, lastLine);
    if (refused) {
        // Must come before the search for an end line, which finds none in an empty file and would
        // call it cut short.
        if (lines->empty()) return Status::Failure(path, "Turret Index Is Empty");
        // Looks through all the lines, the last included even when lastLine keeps it out of the
        // list, since that is where the end line normally stands.
        if (std::none_of(lines->begin(), lines->end(), [](const std::string& l) { return EndsList(TrimSpace(l)); }))
            return Status::Failure(path, "Turret Index Is Cut Short: It Has No End Line \"******\"")
                .AtLine(static_cast<std::int64_t>(lines->size()) + 1);
        if (length > kMostEntries)
            return Status::Failure(path, "Turret Index Holds More Entries Than There Are Turret Numbers")
                .AtLine(static_cast<std::int64_t>(kMostEntries) + 1);
    }
    std::vector<TurretIndexLine> entries;
    for (std::size_t i = 0; i < length; ++i) {
        const std::string line = TrimSpace((*lines)[i]);
        const auto lineNumber = static_cast<std::int64_t>(i) + 1;
        if (refused) {
            if (const std::string fault = EntryFault((*lines)[i], line); !fault.empty())
                return Status::Failure(path, fault).AtLine(lineNumber);
        }
        const auto comma = line.find(',');
        // Reached without a comma only when damage ends the list, as EntryFault has already
        // refused such a line otherwise. The entries before it are kept.
        if (comma == std::string::npos) break;
        const auto number = ToInteger16(LeadingNumber(line.substr(comma + 1)));
        // Fails in both damage modes: "A, 40000" does not fit 16 bits, and the entries read so far
        // are not returned.
        if (!number) return Status::Failure(path, "Turret Number Out Of Range").AtLine(lineNumber);
        entries.push_back({line, {TrimSpace(line.substr(0, comma)), *number}});
    }
    return entries;
}

Result<std::vector<TurretIndexEntry>> ReadTurretIndex(const std::string& path, IndexLastLine lastLine,
                                                      IndexDamage damage) {
    auto lines = ReadTurretIndexLines(path, lastLine, damage);
    if (!lines) return lines.Failure();
    std::vector<TurretIndexEntry> entries;
    for (TurretIndexLine& line : *lines) entries.push_back(std::move(line.Entry));
    return entries;
}

// Keeps the names made of the base's last part and a number. For a base ending in "Main." it takes
// "main.12" and leaves out "Main.lkp" and "Main.0".
std::vector<std::string> SavedTurretFiles(const std::string& turretBase) {
    const std::string folder = ParentPath(turretBase);
    const std::string prefix = BaseName(turretBase);  // the library's name and "."
    std::vector<std::string> files;
    for (const DirEntry& e : ListDirectory(folder.empty() ? "." : folder)) {
        // The <= also drops a name equal to the prefix, so the number below has at least one
        // character.
        if (e.isDirectory || e.name.size() <= prefix.size()) continue;
        if (!EqualsIgnoreCase(e.name.substr(0, prefix.size()), prefix)) continue;
        const std::string number = e.name.substr(prefix.size());
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        // True when every digit is 0, so "000" is left out as well, while "010" stays.
        if (number.find_first_not_of('0') == std::string::npos) continue;  // the blank turret
        files.push_back(e.name);
    }
    return files;
}

Status LostTurretIndex(const std::string& turretBase) {
    const std::string index = turretBase + "lkp";
    // The index is looked for first; the folder is listed only when it is missing.
    if (PathExists(index)) return Status::Success();
    const std::vector<std::string> saved = SavedTurretFiles(turretBase);
    if (saved.empty()) return Status::Success();
    std::string names;
    // At most five names are spelled out: eight files give five names and " And 3 More".
    for (std::size_t i = 0; i < saved.size() && i < 5; ++i) names += (i ? ", " : "") + saved[i];
    if (saved.size() > 5) names += " And " + std::to_string(saved.size() - 5) + " More";
    return Status::Failure(index, "Turret Index Not Found, Though Saved Turrets Are There (" + names +
                                      "): An Empty Index Would Hide Them, So None Is Made. Put The Index Back "
                                      "To Use Them, Or Delete Their Files To Start Without Them.");
}

std::int16_t CountTurretIndexLines(const std::string& path) {
    const auto lines = ReadTextLines(path);
    if (!lines) return 0;
    // The limit is applied before the cast, so a longer file gives the largest count and not a
    // wrapped one.
    return static_cast<std::int16_t>(std::min(ListLength(*lines, IndexLastLine::NotCompared), kMostEntries));
}

}  // namespace tarnivex
