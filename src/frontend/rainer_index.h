// The floppy of the Rainer controls: in the root of drive "A:" an index "INDICE--.PRG" of
// 64-byte records, one per program slot, and the programs as "P001---.PRG" to "P300---.PRG".
// The menu's Format and the floppy dialog share what is here. Files are found whatever their
// letter case (a floppy mounted here may show lower-case names) and created as spelled above.
//
// Record layout (packed, one byte per character):
//   offset 0  Name  60 bytes  free: 60 "$"; used: the name blank-padded to 50, then 10 bytes 0
//   offset 60 Tail   4 bytes  free: 0 0 0 0; used: DF 01 D7 02, on the second version A1 68 7E 5A
// Slot n is record n, on the second version record n + 2.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

struct Suite;

inline constexpr std::size_t kRainerRecordLength = 64;
inline constexpr std::size_t kRainerNameLength = 60;
inline constexpr int kRainerSlots = 300;
inline constexpr const char* kRainerIndexName = "INDICE--.PRG";

struct RainerIndexRecord {
    std::string Name = std::string(kRainerNameLength, ' ');  // always 60 bytes
    std::array<std::uint8_t, 4> Tail{};
};

// The 64 bytes of a record, and a record from 64 bytes (false when fewer are given).
std::string WriteRainerRecord(const RainerIndexRecord& record);
bool ReadRainerRecord(std::string_view bytes, RainerIndexRecord& record);

// Entries as Format, delete and export write them. A name longer than 50 characters keeps its
// first 50.
RainerIndexRecord FreeRainerRecord();
// `rainerMode`: the suite's RainerMode, which picks the version.
RainerIndexRecord LiveRainerRecord(const std::string& name, int rainerMode);

// Records before slot 1: 2 on the second version, else 0.
int RainerRecordOffset(int rainerMode);
// "P007---.PRG" for slot 7.
std::string RainerProgramFileName(int slot);

// Reading rules: free when Name starts with "$" or byte 0, or its first 32 characters are
// blank; the entry's name is those 32 characters trimmed.
bool RainerSlotFree(const RainerIndexRecord& record);
std::string RainerEntryName(const RainerIndexRecord& record);

// A new index: records 1 to 300, all free, on both versions (19,200 bytes).
std::string NewRainerIndex();

// The index as read from the floppy: its bytes, and the slot scan of the readers. A slot is
// scanned only while its whole record lies in the file (at most slot 300), so an index never
// grows: on the second version a new index of 300 records has no room for slots 299 and 300,
// and they are offered only by an index that already holds their records.
class RainerIndex {
public:
    RainerIndex(std::string bytes, int rainerMode) : bytes_(std::move(bytes)), mode_(rainerMode) {}

    // The last slot whose record lies wholly in the file (0 to 300).
    int LastSlot() const;
    RainerIndexRecord Slot(int slot) const;
    // Replaces the record of a slot up to LastSlot(); false beyond it.
    bool SetSlot(int slot, const RainerIndexRecord& record);
    // The first used slot whose name equals `name` (letter case aside), else 0.
    int FindName(const std::string& name) const;
    // The first free slot, else 0.
    int FirstFree() const;

    const std::string& Bytes() const { return bytes_; }
    int Mode() const { return mode_; }

private:
    std::string bytes_;
    int mode_;
};

// The floppy: drive "A:" mapped to a folder, ready or not.
class RainerFloppy {
public:
    // The folder of drive "A:" when the drive is ready, else none.
    explicit RainerFloppy(const Suite& suite);

    bool Ready() const { return !folder_.empty(); }
    const std::string& Folder() const { return folder_; }
    // The index and the slot files where they are, else where they will be made; "" when the
    // drive is not ready.
    std::string IndexPath() const;
    std::string ProgramPath(int slot) const;
    bool IndexExists() const;
    // Names of the plain files of the floppy's root, upper-cased, read once.
    std::vector<std::string> UpperFileNames() const;

    Result<RainerIndex> ReadIndex(int rainerMode) const;
    // Writes the whole index through a temporary file on the floppy.
    Status WriteIndex(const RainerIndex& index) const;

private:
    std::string folder_;
};

// One program the floppy offers: a used slot whose program file exists.
struct RainerEntry {
    std::string Name;
    int Slot = 0;
};

// The programs the floppy offers, in slot order, reading the index once. An unready drive, a
// missing or unreadable index give none.
std::vector<RainerEntry> FillRainerList(const Suite& suite);

}  // namespace tarnivex
