/*
 * Keeps punching settings as fixed-length records, numbered from 1, in one "Punch.stg" file.
 * Lookups load the file leniently and treat a missing or unreadable one as empty, while changes
 * and ReadSettingsStore go through a checked load that refuses a damaged store. A change is made
 * to the bytes in memory and then replaces the whole file. Record numbers are the identity of a
 * set, so deletion blanks a record in place instead of moving the later ones up. Record 1 is the
 * default set, listed as "Default" and used when a requested number does not exist.
 */
#include "material/punch_settings.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "common/list_selection.h"
#include "common/numbers.h"
#include "common/record_io.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The simple variant's records end after the feed, without ram speed, press function, M-codes or
// switches.
bool Simple(ProgramVariant variant) { return variant == ProgramVariant::Persolde; }

std::string PaddedName(const std::string& name) {
    std::string padded = name.substr(0, std::min(name.size(), kSettingsNameWidth));
    padded.resize(kSettingsNameWidth, ' ');
    return padded;
}

// The store as it is on disk; every procedure reads it afresh, so none keeps it open.
struct Store {
    std::string bytes;
    std::size_t length = 62;
    ProgramVariant variant = ProgramVariant::Kalvonis;

    std::int32_t Count() const {
        // Rounding lets a torn last record count when more than half of it is there: with 62-byte
        // records, 100 bytes give 2 records, but 80 bytes give 1.
        const double whole = NearestWhole(static_cast<double>(bytes.size()) / static_cast<double>(length));
        return static_cast<std::int32_t>(whole);
    }
    std::optional<PunchSettings> Record(std::int32_t n) const {
        if (n < 1 || n > Count()) return std::nullopt;
        const std::size_t offset = static_cast<std::size_t>(n - 1) * length;
        // The last record may be short: record 2 of a 100-byte store starts at 62 and has 38
        // bytes. DecodeSettings fills up the rest.
        const std::size_t available = std::min(length, bytes.size() - offset);
        return DecodeSettings(std::string_view(bytes).substr(offset, available), variant);
    }
};

Store LoadStore(const std::string& path, ProgramVariant variant) {
    Store store;
    store.variant = variant;
    store.length = SettingsRecordLength(variant);
    const std::string found = ResolveExisting(path);
    // A failed read leaves no bytes and so a count of 0, which callers cannot tell from a missing
    // store. Code that writes back must use LoadCheckedStore, or it would replace an unreadable
    // store with a nearly empty one.
    if (!found.empty()) store.bytes = ReadFileBytes(found).value_or(std::string());
    return store;
}

Store CurrentStore(const Suite& suite) { return LoadStore(SettingsStorePath(suite), suite.Variant); }

// The store's bytes for a change or an export: nothing when it is not there (`exists` false);
// a store that is there must be readable and hold whole records, or it stays as it is.
Result<Store> LoadCheckedStore(const std::string& path, ProgramVariant variant, bool& exists) {
    Store store;
    store.variant = variant;
    store.length = SettingsRecordLength(variant);
    exists = false;
    const std::string found = ResolveExisting(path);
    // A missing store is a success with no bytes, so that a first record can be written; `exists`
    // tells it from a store that was read.
    if (found.empty()) return store;
    exists = true;
    auto bytes = ReadFileBytes(found);
    if (!bytes) return Status::NotRead(found, "Punching Settings", bytes.Failure());
    if (bytes->empty()) return Status::Failure(found, "Punching Settings Store Is Empty");
    // A record of zero bytes is a gap a save left; a store of nothing else holds no set at all.
    if (bytes->find_first_not_of('\0') == std::string::npos)
        return Status::Failure(found, "Punching Settings Store Holds Nothing But Zero Bytes");
    if (bytes->size() % store.length != 0) {
        // The torn record is the one after the last whole one: 100 bytes at 62 each hold one whole
        // record, so record 2 is named.
        const auto torn = static_cast<std::int64_t>(bytes->size() / store.length) + 1;
        return Status::Failure(found, "Punching Settings Store Is Cut Short: " + std::to_string(bytes->size()) +
                                          " Bytes Are Not Whole Records Of " + std::to_string(store.length))
            .AtRecord(torn);
    }
    store.bytes = std::move(*bytes);
    return store;
}

bool SaveRecord(std::string& bytes, std::size_t length, std::int32_t n, const std::string& record) {
    if (n < 1) return false;
    const std::size_t offset = static_cast<std::size_t>(n - 1) * length;
    // Writing past the end fills the gap with zero bytes: record 3 in an empty 62-byte store makes
    // 186 bytes, and records 1 and 2 then read as deleted sets.
    if (bytes.size() < offset + length) bytes.resize(offset + length, '\0');
    // The record must be exactly `length` bytes, or the records behind it would shift.
    bytes.replace(offset, length, record);
    return true;
}

// Gives the path of the file that was actually found, so a change goes back to the store it was
// read from; the plain path serves only for a new store.
std::string StoreFileForWriting(const Suite& suite) {
    const std::string path = SettingsStorePath(suite);
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

bool OneOf(std::int16_t value, std::initializer_list<std::int16_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

std::size_t SettingsRecordLength(ProgramVariant variant) { return Simple(variant) ? 38 : 62; }

// The order of the fields is the file format and must match DecodeSettings step by step. For the
// simple variant the values after the feed are not written and are lost on saving.
std::string EncodeSettings(const PunchSettings& s, ProgramVariant variant) {
    RecordWriter w(SettingsRecordLength(variant));
    w.Integer(s.Flag);
    w.FixedText(s.Name, kSettingsNameWidth);
    w.Integer(s.AllowNibbling);
    w.Integer(s.FeedPercent);
    if (!Simple(variant)) {
        w.Integer(s.RamSpeed);
        w.Integer(s.Function);
        for (auto m : s.MCode) w.Integer(m);
        for (auto sw : s.Switch) w.Integer(sw);
    }
    return w.Take();
}

PunchSettings DecodeSettings(std::string_view bytes, ProgramVariant variant) {
    std::string padded(bytes);
    // Zero bytes complete a short record, so the reader has its full length and missing numbers
    // come out as 0.
    padded.resize(SettingsRecordLength(variant), '\0');
    RecordReader r(padded);
    PunchSettings s;
    s.Flag = r.Integer();
    s.Name = r.FixedText(kSettingsNameWidth);
    // Turns the NULs of a gap or a short record into blanks, so that trimming leaves an empty name
    // and the record can be recognised as deleted.
    std::replace(s.Name.begin(), s.Name.end(), '\0', ' ');
    s.AllowNibbling = r.Integer();
    s.FeedPercent = r.Integer();
    if (!Simple(variant)) {
        s.RamSpeed = r.Integer();
        s.Function = r.Integer();
        for (auto& m : s.MCode) m = r.Integer();
        for (auto& sw : s.Switch) sw = r.Integer();
    }
    return s;
}

Result<SettingsStore> ReadSettingsStore(const Suite& suite, const std::string& stem) {
    SettingsStore result;
    result.Path = SettingsStorePath(suite, stem);
    auto store = LoadCheckedStore(result.Path, suite.Variant, result.Exists);
    if (!store) return store.Failure();
    if (result.Exists) result.Path = ResolveExisting(result.Path);
    // Deleted sets and gaps are kept too, so record n is found at index n - 1.
    for (std::int32_t n = 1; n <= store->Count(); ++n) result.Records.push_back(*store->Record(n));
    return result;
}

// Both conditions are needed: a blank name with flag -1 is an unnamed set in use, not a deleted
// one.
bool IsDeletedSet(const PunchSettings& s) { return s.Flag == 0 && TrimBlanks(s.Name).empty(); }

// Gives the first fault found, or an empty text for none; a flag of 1 gives "Flag Is 1, Not -1 Or
// 0".
std::string SettingsRecordFault(const PunchSettings& s) {
    if (!OneOf(s.Flag, {-1, 0})) return "Flag Is " + std::to_string(s.Flag) + ", Not -1 Or 0";
    for (const char c : s.Name) {
        // Where char is signed, an accented letter would be negative and pass for a control
        // character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        // Blanks and NULs both pad a name; any other control character is no part of one.
        if ((byte < 32 && byte != 0) || byte == 127) return "Name Holds A Control Character";
    }
    if (!OneOf(s.AllowNibbling, {-1, 0})) return "Allow Nibbling Is " + std::to_string(s.AllowNibbling) + ", Not -1 Or 0";
    // A ram speed, press function, M-code choice or switch of any value has its export: a
    // speed outside 1 to 6 is 6, a function or choice outside its list gives code 0, a switch
    // is on above 0 and off below. Such a value is no damage.
    return "";
}

std::string SettingsStorePath(const Suite& suite, const std::string& stem) {
    // The directory is joined without a separator, so DataDirectory must end in one, as must
    // MaterialDirectory below.
    return suite.DataDirectory + "Material/" + stem + "/Punch.stg";
}

std::string SettingsStorePath(const Suite& suite) { return suite.MaterialDirectory + "Punch.stg"; }

std::int32_t SettingsCount(const Suite& suite, const std::string& stem, bool raw) {
    const Store store = LoadStore(SettingsStorePath(suite, stem), suite.Variant);
    const std::int32_t n = store.Count();
    // The raw count includes blank records and is the highest record number. With three records
    // and the second deleted, raw gives 3 and the named count 2, so the latter must not be used as
    // a loop limit.
    if (raw) return n;
    std::int32_t named = 0;
    for (std::int32_t i = 1; i <= n; ++i)
        if (!TrimBlanks(store.Record(i)->Name).empty()) ++named;
    return named;
}

// Ignores letter case and outer blanks. The search runs to the end, so of several equal names the
// last record wins; 0 means none. An empty name matches blank records.
std::int32_t SettingsIndex(const Suite& suite, const std::string& name) {
    const Store store = CurrentStore(suite);
    const std::string target = ToUpper(TrimBlanks(name));
    std::int32_t found = 0;
    for (std::int32_t i = 1; i <= store.Count(); ++i)
        if (ToUpper(TrimBlanks(store.Record(i)->Name)) == target) found = i;
    return found;
}

std::string SettingsName(const Suite& suite, std::int32_t n) {
    const auto record = CurrentStore(suite).Record(n);
    return record ? TrimBlanks(record->Name) : std::string();
}

// `record` is the caller's own set: left out of the list, or with includeRecord listed and
// remembered as the current selection. ItemData carries the record number, since sorting and
// skipped blanks separate it from the list index.
SettingsList FillSettingsList(const Suite& suite, const std::string& stem, std::int32_t record,
                              bool includeRecord, bool includeDefault, int selectionMode, bool sorted) {
    SettingsList list;
    // Without a single named record the list stays empty, and "Default" is not offered either.
    if (SettingsCount(suite, stem, false) == 0) return list;
    const Store store = LoadStore(SettingsStorePath(suite, stem), suite.Variant);

    // Adds as the control would: at the end, or in text order on a sorted control.
    auto add = [&](const std::string& text, std::int32_t itemData) {
        auto at = list.Entries.end();
        if (sorted)
            at = std::upper_bound(list.Entries.begin(), list.Entries.end(), text,
                                  [](const std::string& t, const SettingsListEntry& e) { return LessIgnoreCase(t, e.Text); });
        at = list.Entries.insert(at, SettingsListEntry{text, itemData});
        return static_cast<int>(at - list.Entries.begin());
    };

    int selection = -1;
    // Record 1 is left to the "Default" entry below, which shows that fixed text whatever name is
    // stored.
    for (std::int32_t n = 2; n <= store.Count(); ++n) {
        const std::string name = TrimBlanks(store.Record(n)->Name);
        if (name.empty()) continue;
        if (n != record) {
            // An entry inserted at or before the selected one pushes it down: with selection 2, an
            // insertion at 1 makes it 3. While nothing is selected, -1 is below any index and
            // stays.
            if (add(name, n) <= selection) ++selection;
        } else if (includeRecord) {
            selection = add(name, n);
        }
    }
    if (includeDefault && (record != 1 || includeRecord)) {
        // Goes in after the loop so that it leads even a sorted list; a selection already made
        // moves down by one.
        list.Entries.insert(list.Entries.begin(), SettingsListEntry{"Default", 1});
        if (record == 1) selection = 0;
        else if (selection >= 0) ++selection;
    }

    switch (selectionMode) {
        case kSelectFirst: list.Selected = list.Entries.empty() ? -1 : 0; break;
        case kSelectCurrent: list.Selected = selection; break;
        default: list.Selected = -1; break;
    }
    return list;
}

void ClearSettings(PunchSettings& settings) { settings = PunchSettings{}; }

bool SameSettings(const PunchSettings& a, const PunchSettings& b, bool compareNames, ProgramVariant variant) {
    // Padding makes trailing blanks and text beyond the name width irrelevant, but letter case
    // counts here, unlike in SettingsIndex. The flag is not compared at all.
    if (compareNames && PaddedName(a.Name) != PaddedName(b.Name)) return false;
    if (a.AllowNibbling != b.AllowNibbling || a.FeedPercent != b.FeedPercent) return false;
    if (Simple(variant)) return true;
    return a.RamSpeed == b.RamSpeed && a.Function == b.Function && a.MCode == b.MCode && a.Switch == b.Switch;
}

void ReadSettings(const Suite& suite, std::int32_t n, PunchSettings& settings) {
    const Store store = CurrentStore(suite);
    // A number outside the store falls back to record 1, and an empty store to cleared settings,
    // so the caller's old values never remain. A deleted record within range is returned as it is.
    if (auto record = store.Record(n)) settings = *record;
    else if (auto first = store.Record(1)) settings = *first;
    else ClearSettings(settings);
}

std::int32_t FindSameSettings(const Suite& suite, const PunchSettings& settings) {
    const Store store = CurrentStore(suite);
    // Without a match the result is the number just past the end, such as 5 for four records,
    // where a new set can be appended. The last match wins, and the name must match too.
    std::int32_t result = store.Count() + 1;
    for (std::int32_t i = 1; i <= store.Count(); ++i)
        if (SameSettings(*store.Record(i), settings, true, suite.Variant)) result = i;
    return result;
}

Status WriteSettingsRecord(const Suite& suite, std::int32_t n, const PunchSettings& settings) {
    bool exists = false;
    auto checked = LoadCheckedStore(SettingsStorePath(suite), suite.Variant, exists);
    if (!checked) return checked.Failure();
    Store& store = *checked;
    // A number below 1 fails here, before the file is touched; one past the end lengthens the
    // store.
    if (!SaveRecord(store.bytes, store.length, n, EncodeSettings(settings, suite.Variant)))
        return Status::Failure(StoreFileForWriting(suite), "has no record " + std::to_string(n));
    return ReplaceFile(StoreFileForWriting(suite), store.bytes);
}

Status StoreSettings(const Suite& suite, std::int32_t n, PunchSettings settings) {
    // Flag -1 marks the set as in use, so it does not count as deleted even with a blank name.
    // WriteSettingsRecord itself stores flag and name as given.
    settings.Flag = -1;
    settings.Name = PaddedName(TrimBlanks(settings.Name));
    return WriteSettingsRecord(suite, n, settings);
}

Status DeleteSettings(const Suite& suite, const std::vector<std::int32_t>& records) {
    bool exists = false;
    auto checked = LoadCheckedStore(SettingsStorePath(suite), suite.Variant, exists);
    if (!checked) return checked.Failure();
    if (!exists) return Status::Success();  // nothing to delete, and nothing is made
    Store& store = *checked;
    for (std::int32_t n : records) {
        auto record = store.Record(n);
        // Numbers outside the store are skipped, and a repeated number just blanks the same record
        // again.
        if (!record) continue;
        record->Name = std::string(kSettingsNameWidth, ' ');
        // A blank name alone is a tool's unnamed set, which the tool still uses.
        record->Flag = 0;
        SaveRecord(store.bytes, store.length, n, EncodeSettings(*record, suite.Variant));
    }
    // One replacement covers the whole list of deletions; the store keeps its length, and the
    // other sets keep their numbers.
    return ReplaceFile(StoreFileForWriting(suite), store.bytes);
}

}  // namespace tarnivex
