// The turret index of a tool library (turret base & "lkp"): a line "name, number" for each
// standard turret, then "******". Its one reader, for every program: start-up counts the saved
// turrets, the tool library and the program generator read the entries. Where their rules
// differ, the caller says which it follows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

struct TurretIndexEntry {
    std::string Name;          // trimmed text before the first comma
    std::int16_t Number = 0;   // nearest whole of the text after it, halves to even
    bool operator==(const TurretIndexEntry&) const = default;
};

// An index line as read (trimmed) with its entry, for rewriting the index line by line.
struct TurretIndexLine {
    std::string Text;
    TurretIndexEntry Entry;
    bool operator==(const TurretIndexLine&) const = default;
};

// The program generator never takes the index's last line (its preset search and its turret
// dialog end their reads there, so a last entry without "******" after it is not seen), nor
// does the count of saved turrets; the tool library reads every line.
enum class IndexLastLine { Read, NotCompared };

// What a reader makes of an index that is not what its format says. `EndsTheList`: the list
// ends at the first line that is no entry, as the readers always took it. `Refused`: an index
// that is empty, cut short (no end line), holds a line that is no entry (a name of 1 to 32
// characters without control characters, a comma, a whole number that fits 16 bits) or more
// entries than there are turret numbers fails, naming the file, the line and the cause.
enum class IndexDamage { EndsTheList, Refused };

// Entries up to the first line that, trimmed, is empty or "******", or the end of the file;
// with `EndsTheList` also up to a line without a comma. A number that does not fit 16 bits
// fails naming its line, and so does a missing or unreadable index.
Result<std::vector<TurretIndexLine>> ReadTurretIndexLines(const std::string& path,
                                                          IndexLastLine lastLine = IndexLastLine::Read,
                                                          IndexDamage damage = IndexDamage::EndsTheList);
// The same entries without their texts.
Result<std::vector<TurretIndexEntry>> ReadTurretIndex(const std::string& path,
                                                      IndexLastLine lastLine = IndexLastLine::Read,
                                                      IndexDamage damage = IndexDamage::EndsTheList);

// The count of saved turrets that start-up keeps: the lines before the first that, trimmed, is
// empty or "******", a line without a comma counted too, the file's last line never, and at
// most 32767. An index that cannot be read counts 0: the readers of its entries say why.
std::int16_t CountTurretIndexLines(const std::string& path);

// The station files of a library's saved turrets: turret base & n for n from 1 (the blank
// turret, 0, is none of them), by name, found whatever their letter case.
std::vector<std::string> SavedTurretFiles(const std::string& turretBase);

// An index that is not there while saved turrets' files are was lost, not never made: an empty
// index made in its place would hide those turrets for good. Fails naming the index, the files
// and what the user can do; succeeds when the index is there or no saved turret's file is.
Status LostTurretIndex(const std::string& turretBase);

}  // namespace tarnivex
