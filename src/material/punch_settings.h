// The machine's store of named punching-settings sets, "Punch.stg" in its material directory:
// fixed-length records, never removed (a deleted set only loses its name), so that the record
// numbers held by tools and drawings stay valid. The full material program keeps 62-byte
// records; the simple one 38-byte records holding the flag, the name, nibbling and feed only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"

namespace tarnivex {

inline constexpr std::size_t kSettingsNameWidth = 32;
inline constexpr std::int16_t kMaterialDefaultFeed = -999;  // FeedPercent: the material's feed
inline constexpr std::array<std::int16_t, 6> kMCodeGroupSizes = {1, 2, 4, 10, 10, 20};

struct PunchSettings {
    std::int16_t Flag = 0;  // -1 in stored sets; read by nobody
    std::string Name = std::string(kSettingsNameWidth, ' ');  // all blanks: unnamed
    std::int16_t AllowNibbling = 0;               // -1 allowed, 0 not
    std::int16_t FeedPercent = kMaterialDefaultFeed;
    std::int16_t RamSpeed = 0;                    // 0 the material's, 1..6
    std::int16_t Function = 0;                    // 0 the material's, 1 none .. 7 forming
    std::array<std::int16_t, 6> MCode{};          // per function group; 0 the material's
    std::array<std::int16_t, 4> Switch{};         // full stroke, ignore pressure, post punch
                                                  // delay, air blow: 0 material's, -1 off, 1 on
    bool operator==(const PunchSettings&) const = default;
};

// Record length of the store the program keeps: 38 for the simple material program, else 62.
std::size_t SettingsRecordLength(ProgramVariant variant);

// The store of a machine as it is on disk, checked whole. A store that is not there holds no
// records (`Exists` false): only such a store is ever made. One that is there but cannot be
// read, is empty, holds nothing but zero bytes or ends in a record cut short fails, naming the
// file (and the record cut).
struct SettingsStore {
    std::string Path;
    bool Exists = false;
    std::vector<PunchSettings> Records;
};
Result<SettingsStore> ReadSettingsStore(const Suite& suite, const std::string& stem);

// A set that the settings manager deleted, or a record the store was extended over: flag 0 and
// no name. A tool's unnamed set keeps the flag -1 that every stored set has. Record 1 is never
// deleted: the material program keeps it named "Default".
bool IsDeletedSet(const PunchSettings& settings);

// Why a record does not hold a set ("" when it does): a flag or nibbling choice other than -1
// and 0, or a control character in the name. Only a damaged file holds such a record; the
// other fields' values all have their export, however far outside their lists.
std::string SettingsRecordFault(const PunchSettings& settings);

// The record's bytes in the program's layout, and back. Missing bytes (a torn last record)
// read as zeros; the fields the short layout lacks keep their cleared values.
std::string EncodeSettings(const PunchSettings& settings, ProgramVariant variant);
PunchSettings DecodeSettings(std::string_view bytes, ProgramVariant variant);

// "Punch.stg" of a machine (by stem) and of the current machine.
std::string SettingsStorePath(const Suite& suite, const std::string& stem);
std::string SettingsStorePath(const Suite& suite);

// Records on the store (raw), or records with a name. A torn store counts its length divided by
// the record length, rounded to the nearest whole number (halves to even).
std::int32_t SettingsCount(const Suite& suite, const std::string& stem, bool raw);
// Number of the last record whose trimmed name equals the trimmed name ignoring case; 0 if none.
std::int32_t SettingsIndex(const Suite& suite, const std::string& name);
// Trimmed name of record n; "" outside the store.
std::string SettingsName(const Suite& suite, std::int32_t n);

// What a settings list or combo box shows: entries in control order with their record numbers,
// and the index to select (-1 none).
struct SettingsListEntry {
    std::string Text;
    std::int32_t ItemData = 0;
    bool operator==(const SettingsListEntry&) const = default;
};
struct SettingsList {
    std::vector<SettingsListEntry> Entries;
    int Selected = -1;
};
// Named sets from record 2 on ("Default" for record 1 at the top when includeDefault); the given
// record is listed only with includeRecord. The selection (a ListSelection) none, the first entry or
// the given record. `sorted`: the control keeps its entries in order of their texts, ignoring case.
SettingsList FillSettingsList(const Suite& suite, const std::string& stem, std::int32_t record,
                              bool includeRecord, bool includeDefault, int selectionMode, bool sorted);

void ClearSettings(PunchSettings& settings);
// Equal values (and, with compareNames, the same 32-character name, blanks and case counting);
// the flag is never compared, nor the fields the simple program's records lack.
bool SameSettings(const PunchSettings& a, const PunchSettings& b, bool compareNames, ProgramVariant variant);
// Record n; record 1 when n is not on the store; a cleared record when the store is empty.
void ReadSettings(const Suite& suite, std::int32_t n, PunchSettings& settings);
// Number of the last record equal to the set, names compared; else the record count + 1.
std::int32_t FindSameSettings(const Suite& suite, const PunchSettings& settings);

// Writes record n of the current machine's store (the file extended when n lies beyond it)
// through a temporary file. Fails, writing nothing, when n < 1, the store cannot be written, or
// it is there but ReadSettingsStore refuses it.
Status WriteSettingsRecord(const Suite& suite, std::int32_t n, const PunchSettings& settings);
// The editor's store: flag -1, the name trimmed and padded to 32, written at record n.
Status StoreSettings(const Suite& suite, std::int32_t n, PunchSettings settings);
// The settings manager's delete: the names of these records blanked and their flags 0, so that
// the set counts as deleted (IsDeletedSet), the values kept; a store that ReadSettingsStore
// refuses is left as it is.
Status DeleteSettings(const Suite& suite, const std::vector<std::int32_t>& records);

}  // namespace tarnivex
