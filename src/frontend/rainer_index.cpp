/*
 * Turns the floppy's index between raw bytes and slots, and finds the floppy's files. RainerIndex
 * keeps the bytes as read and cuts a record out of them for each query, so a change through
 * SetSlot touches one record and keeps the rest byte for byte. RainerFloppy looks at the drive
 * once, when built; reading or writing the index through it fails when no folder was found then.
 * FillRainerList joins the two, matching used slots against the files there.
 */
#include "frontend/rainer_index.h"

#include <algorithm>

#include "common/record_io.h"
#include "common/suite.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/devices.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

constexpr std::size_t kUsedNameLength = 50;
constexpr std::size_t kComparedLength = 32;

std::string NameOf(const RainerIndexRecord& record) {
    return TrimBlanks(record.Name.substr(0, std::min(kComparedLength, record.Name.size())));
}

// The file of that name in the folder, whatever its letter case; else the name as spelled.
std::string InFolder(const std::string& folder, const std::string& name) {
    // Without a drive there is no path: never a name under the current folder.
    if (folder.empty()) return {};
    const std::string path = JoinPath(folder, name);
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

}  // namespace

std::string WriteRainerRecord(const RainerIndexRecord& record) {
    RecordWriter w(kRainerRecordLength);
    // Name is a field of raw bytes: the zeros behind a used name are part of it.
    std::string name = record.Name.substr(0, kRainerNameLength);
    name.resize(kRainerNameLength, ' ');
    w.Bytes(name);
    w.Bytes(std::string_view(reinterpret_cast<const char*>(record.Tail.data()), record.Tail.size()));
    return w.Take();
}

bool ReadRainerRecord(std::string_view bytes, RainerIndexRecord& record) {
    RecordReader r(bytes);
    std::string name = r.FixedText(kRainerNameLength);
    const char* tail = r.Take(4);
    if (!r.Ok()) return false;
    // The record is filled only after Ok(), so input that is too short leaves it as the caller
    // passed it, and `tail` is not read.
    record.Name = std::move(name);
    for (std::size_t i = 0; i < 4; ++i) record.Tail[i] = static_cast<std::uint8_t>(tail[i]);
    return true;
}

RainerIndexRecord FreeRainerRecord() {
    RainerIndexRecord record;
    record.Name.assign(kRainerNameLength, '$');
    record.Tail = {0, 0, 0, 0};
    return record;
}

RainerIndexRecord LiveRainerRecord(const std::string& name, int rainerMode) {
    RainerIndexRecord record;
    std::string padded = name.substr(0, std::min(name.size(), kUsedNameLength));
    padded.resize(kUsedNameLength, ' ');
    record.Name = padded + std::string(kRainerNameLength - kUsedNameLength, '\0');
    record.Tail = rainerMode == kRainerSecondVersion ? std::array<std::uint8_t, 4>{161, 104, 126, 90}
                                                     : std::array<std::uint8_t, 4>{223, 1, 215, 2};
    return record;
}

int RainerRecordOffset(int rainerMode) { return rainerMode == kRainerSecondVersion ? 2 : 0; }

std::string RainerProgramFileName(int slot) {
    return "P" + ZeroPadInteger(static_cast<std::int16_t>(slot), 3) + "---.PRG";
}

// The first byte alone settles a "$" or zero entry. A leading blank does not: " AB" is used and
// named AB, while a name whose first 32 characters are blank counts as free even with text behind
// them.
bool RainerSlotFree(const RainerIndexRecord& record) {
    if (record.Name.empty() || record.Name[0] == '$' || record.Name[0] == '\0') return true;
    return NameOf(record).empty();
}

std::string RainerEntryName(const RainerIndexRecord& record) { return NameOf(record); }

std::string NewRainerIndex() {
    const std::string free = WriteRainerRecord(FreeRainerRecord());
    std::string bytes;
    bytes.reserve(free.size() * kRainerSlots);
    for (int i = 0; i < kRainerSlots; ++i) bytes += free;
    return bytes;
}

// ---- The index ---------------------------------------------------------------------------

int RainerIndex::LastSlot() const {
    // The division drops a part record at the end. 19,200 bytes hold 300 records, which gives 300
    // slots, or 298 after the second version's offset of 2; a file of one record would give -1
    // there and is clamped to 0.
    const auto records = static_cast<long>(bytes_.size() / kRainerRecordLength);
    const long slots = records - RainerRecordOffset(mode_);
    return static_cast<int>(std::clamp<long>(slots, 0, kRainerSlots));
}

RainerIndexRecord RainerIndex::Slot(int slot) const {
    RainerIndexRecord record;
    // A slot out of range gives the default record, all blanks, which RainerSlotFree takes as
    // free; so the scans have to stop at LastSlot() themselves.
    if (slot < 1 || slot > LastSlot()) return record;
    const std::size_t at = static_cast<std::size_t>(slot - 1 + RainerRecordOffset(mode_)) * kRainerRecordLength;
    ReadRainerRecord(std::string_view(bytes_).substr(at, kRainerRecordLength), record);
    return record;
}

bool RainerIndex::SetSlot(int slot, const RainerIndexRecord& record) {
    if (slot < 1 || slot > LastSlot()) return false;
    // Slot 7 starts at byte 6 * 64 = 384, on the second version at 8 * 64 = 512. WriteRainerRecord
    // gives 64 bytes for the 64 replaced, so the later records stay where they are.
    const std::size_t at = static_cast<std::size_t>(slot - 1 + RainerRecordOffset(mode_)) * kRainerRecordLength;
    bytes_.replace(at, kRainerRecordLength, WriteRainerRecord(record));
    return true;
}

int RainerIndex::FindName(const std::string& name) const {
    for (int slot = 1; slot <= LastSlot(); ++slot) {
        const RainerIndexRecord record = Slot(slot);
        // Free entries are passed over first, so neither their "$" filling nor an empty name can
        // match.
        if (!RainerSlotFree(record) && EqualsIgnoreCase(RainerEntryName(record), name)) return slot;
    }
    return 0;
}

int RainerIndex::FirstFree() const {
    for (int slot = 1; slot <= LastSlot(); ++slot)
        if (RainerSlotFree(Slot(slot))) return slot;
    return 0;
}

// ---- The floppy --------------------------------------------------------------------------

RainerFloppy::RainerFloppy(const Suite& suite) {
    // folder_ is set here and not again, so Ready() keeps its answer for the life of the object
    // even if the disc is taken out; build a new one to look again.
    if (DriveReady(suite, "A:")) folder_ = suite.Devices.DriveFolder("A:");
}

std::string RainerFloppy::IndexPath() const { return InFolder(folder_, kRainerIndexName); }

std::string RainerFloppy::ProgramPath(int slot) const { return InFolder(folder_, RainerProgramFileName(slot)); }

bool RainerFloppy::IndexExists() const { return Ready() && FileExists(IndexPath()); }

std::vector<std::string> RainerFloppy::UpperFileNames() const {
    std::vector<std::string> names;
    if (!Ready()) return names;
    for (const DirEntry& e : ListDirectory(folder_))
        if (!e.isDirectory) names.push_back(ToUpper(e.name));
    // Sorted because FillRainerList looks names up with a binary search.
    std::sort(names.begin(), names.end());
    return names;
}

Result<RainerIndex> RainerFloppy::ReadIndex(int rainerMode) const {
    if (!Ready()) return Status::Failure("A:", "Disc Not Ready");
    Result<std::string> bytes = ReadFileBytes(IndexPath());
    if (!bytes) return bytes.Failure();
    return RainerIndex(std::move(*bytes), rainerMode);
}

Status RainerFloppy::WriteIndex(const RainerIndex& index) const {
    if (!Ready()) return Status::Failure("A:", "Disc Not Ready");
    return ReplaceFile(IndexPath(), index.Bytes());
}

std::vector<RainerEntry> FillRainerList(const Suite& suite) {
    std::vector<RainerEntry> entries;
    const RainerFloppy floppy(suite);
    if (!floppy.IndexExists()) return entries;
    const Result<RainerIndex> index = floppy.ReadIndex(suite.RainerMode);
    if (!index) return entries;
    const std::vector<std::string> files = floppy.UpperFileNames();
    for (int slot = 1; slot <= index->LastSlot(); ++slot) {
        const RainerIndexRecord record = index->Slot(slot);
        if (RainerSlotFree(record)) continue;
        // RainerProgramFileName spells its names in capitals, as UpperFileNames gives them, so a
        // file shown as "p007---.prg" is matched for slot 7.
        if (!std::binary_search(files.begin(), files.end(), RainerProgramFileName(slot))) continue;
        entries.push_back({RainerEntryName(record), slot});
    }
    return entries;
}

}  // namespace tarnivex
