// A tool library's binary files: the tool shape files (89-byte ToolRecord per tool, one file per
// shape letter) and the default-tool file (47-byte DefaultToolRecord, records 1 to 4).
//
// ToolRecord, 89 bytes:
//   0 ShapeCode text 1 | 1 ShapeName text 18 | 19 Dims 4 x Single | 35 Stations 6 x (Integer
//   TypeNumber, Integer TypeClass) | 59 Angles 6 x Single (-999 = empty slot) | 83 DefaultRole
//   Integer | 85 SettingsIndex Long
// DefaultToolRecord, 47 bytes:
//   0 ToolNumber Integer | 2 ShapeCode text 1 | 3 ShapeName text 18 | 21 Dims 4 x Single |
//   37 Station (Integer, Integer) | 41 Angle Single | 45 Reserved Integer
// Record n lies at (n - 1) x length. A record beyond the end of a file reads as all zeros and
// blanks. Arrays are 0-based here: Dims[0] is the first dimension.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "platform/step_journal.h"

namespace tarnivex {

inline constexpr std::size_t kToolRecordLength = 89;
inline constexpr std::size_t kDefaultToolRecordLength = 47;
inline constexpr std::size_t kShapeNameLength = 18;
inline constexpr float kNoAngle = -999.0f;

struct StationPair {
    std::int16_t TypeNumber = 0;
    std::int16_t TypeClass = 0;
    bool operator==(const StationPair&) const = default;
};

// A name as the 18-character field holds it: cut or padded with blanks.
std::string FixedName(std::string_view name);

// Default-constructed = the empty record of ClearToolShapeRecord.
struct ToolRecord {
    std::string ShapeCode = " ";                             // 1 character
    std::string ShapeName = std::string(kShapeNameLength, ' ');  // 18 characters, blank-padded
    std::array<float, 4> Dims{};
    std::array<StationPair, 6> Stations{};
    std::array<float, 6> Angles{kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle, kNoAngle};
    std::int16_t DefaultRole = 0;  // 0 none, 1 X shear, 2 Y shear, 3 clearing, 4 nibbling, 5 X and Y
    std::int32_t SettingsIndex = 0;
    bool operator==(const ToolRecord&) const = default;
};

struct DefaultToolRecord {
    std::int16_t ToolNumber = 0;  // record number in shape file ShapeCode; 0 = no default tool
    std::string ShapeCode = " ";
    std::string ShapeName = std::string(kShapeNameLength, ' ');
    std::array<float, 4> Dims{};
    StationPair Station;
    float Angle = 0.0f;
    std::int16_t Reserved = 0;
    bool operator==(const DefaultToolRecord&) const = default;
};

// Default-tool record numbers.
enum DefaultToolSlotNumber : int { kXShearing = 1, kYShearing = 2, kClearing = 3, kNibbling = 4 };

// Record <-> bytes. Decoding takes up to one record length; missing bytes read as 0 / blank,
// and the fixed texts keep their blanks (padded to their full length).
std::string EncodeToolRecord(const ToolRecord& record);
ToolRecord DecodeToolRecord(std::string_view bytes);
std::string EncodeDefaultToolRecord(const DefaultToolRecord& record);
DefaultToolRecord DecodeDefaultToolRecord(std::string_view bytes);

// Record n (from 1) of a file's bytes; beyond the end a record of zeros and blanks.
ToolRecord ToolRecordAt(std::string_view fileBytes, int n);
DefaultToolRecord DefaultToolRecordAt(std::string_view fileBytes, int n);

// Whether a record of the shape file with this letter counts as a tool: "A" to "M" when
// 0.1 < Dims(1) < 1000 in single precision; "S" when its name is not blank and its first
// station's type number is above 0.
bool IsPresentTool(const ToolRecord& record, char shapeLetter);
bool HasToolSize(const ToolRecord& record);  // the "A" to "M" rule alone

// The shape letters that have a file, in order: "A" to "M", then "S".
inline constexpr std::string_view kShapeLetters = "ABCDEFGHIJKLMS";
// Name of a shape as stored in ShapeName (unpadded): "Diameter", ... "Cruciform"; "" for "S"
// (a special tool carries its own name) and for letters without a shape.
std::string ShapeNameOf(char shapeLetter);
// Shape letter of a shape number 1 to 13 ("A" to "M"), 14 "S", 21 (routers) "A"; ' ' otherwise.
char ShapeLetterOf(int shapeNumber);

// ---- Files ----
// Records of a shape file (its letter is the path's last character): every record, present or
// not. A missing file has none. A file that is there but cannot be read, or does not hold what
// the format says, fails naming the file, the record and the cause: a file that ends inside a
// record (that record named), nothing but zero bytes, a record whose shape code is neither the file's
// letter nor a blank, a name holding a control character, a size or angle that is no number.
// A record of zero bytes alone (a gap that a write in place left) reads as empty. A file "A" to
// "M" that holds records but ends before a record that a default tool of its library ("dft"
// beside it) points at is cut short, and fails naming the tool; not while a step on the two files
// is under way. An empty file is one that was missing, as opening it makes it.
Result<std::vector<ToolRecord>> LoadToolFile(const std::string& path);
// The same records; nullopt where LoadToolFile fails.
std::optional<std::vector<ToolRecord>> ReadToolFile(const std::string& path);
// LoadToolFile's checks of the file alone, and its check against the library's default tools
// alone: the default-tools dialog lists the tools of a file that a default points past, so that
// the default can be chosen again, and names the file.
Result<std::vector<ToolRecord>> LoadToolFileAlone(const std::string& path);
Status CutBeforeADefaultTool(const std::string& path, std::size_t recordCount);
// The present tools of a shape file with their record numbers (missing file: none).
struct NumberedTool {
    int RecordNumber = 0;
    ToolRecord Tool;
};
std::vector<NumberedTool> ReadPresentTools(const std::string& path, char shapeLetter);
// Writes the whole file (through a temporary file that replaces it when complete).
Status WriteToolFile(const std::string& path, const std::vector<ToolRecord>& records);
// Overwrites record n (from 1) in place; a shorter file grows, the gap filled with zero bytes.
Status WriteToolRecord(const std::string& path, int n, const ToolRecord& record);

// The four default-tool records; missing file or records read as no default tool. A file that
// is there but cannot be read or is damaged fails naming the file, the record and the cause: a
// file that ends inside a record (that record named), more than four records, nothing but zero
// bytes, a shape code
// that is no letter or blank, a tool number below 0 or one without a shape code, a name
// holding a control character, a size or angle that is no number.
Result<std::array<DefaultToolRecord, 4>> LoadDefaultTools(const std::string& path);
// The same records; nullopt where LoadDefaultTools fails.
std::optional<std::array<DefaultToolRecord, 4>> ReadDefaultTools(const std::string& path);
// The checks of LoadToolFile and LoadDefaultTools on bytes already read from `path`.
Status ToolFileFault(const std::string& path, std::string_view bytes);
Status DefaultToolFileFault(const std::string& path, std::string_view bytes);
// Writes record n (1 to 4) in place; a shorter file grows, the gap filled with zero bytes.
Status WriteDefaultToolRecord(const std::string& path, int n, const DefaultToolRecord& record);
// The empty default record that a deleted default tool leaves behind.
DefaultToolRecord EmptyDefaultToolRecord();

// Creates an empty file when none exists ("opening for record access creates it").
Status TouchRecordFile(const std::string& path);

// ---- Where a library's files lie ----
// The machine's folder of tool libraries: dataDirectory "Tools/" stem "/"; of standard turrets,
// the same under "Turrets/" (a "/" is put after dataDirectory when it has none).
std::string ToolLibraryFolder(const std::string& dataDirectory, const std::string& machineStem);
std::string TurretLibraryFolder(const std::string& dataDirectory, const std::string& machineStem);
// A library's base: its folder, the library's name and "."; its files are base + extension.
std::string ToolBasePath(const std::string& dataDirectory, const std::string& machineStem,
                         const std::string& libraryName);
std::string TurretBasePath(const std::string& dataDirectory, const std::string& machineStem,
                           const std::string& libraryName);
inline constexpr std::string_view kFullLibraryName = "Full Library";

// A shape file and the default-tool file that points into it are replaced as one step, noted
// beside them (StepNotePath of base + "journal") while it is under way. Every program that reads
// or changes a library's default tools first settles the folder (FinishLibraryStep): a note that
// stands fails, naming it.
inline constexpr std::string_view kLibraryJournalExtension = "journal";
Status FinishLibraryStep(const std::string& toolBase);

// ---- The Tools and Turrets folders, settled by whoever comes first ----

// What settling a machine's Tools and Turrets folders found: what was put in place (for the
// user) and the notes that stand (cannot be settled, or their step is still under way). Notes
// of an older form ("~Shop.libstep", "Shop.deleting", "Shop.journal") are never read: they stand,
// named.
struct ToolingSettlement {
    std::vector<std::string> Told;        // what was put in place, one text a note
    std::vector<NoteSettlement> Standing;
    explicit operator bool() const { return Standing.empty(); }
    // The first note that stands, named with what to do; success when none does.
    Status Failure() const;
};
ToolingSettlement SettleToolingFolders(const std::string& dataDirectory, const std::string& machineStem);
// Settles one folder in the same way.
ToolingSettlement SettleToolingFolder(const std::string& folder);
// Settles the folder that holds `path` (a library's base or a file of it).
ToolingSettlement SettleToolingFolderOf(const std::string& path);
// Tells the user what was put in place; names each note that stands with what to do and offers
// to do it (OfferRemedy: every old content back, or every file kept as it is). True when no
// note stands any more.
bool TellToolingSettlement(const ToolingSettlement& settled, Ui& ui);
// Both, for a program's start and before a step on a library or a turret.
bool SettleToolingFoldersTold(const std::string& dataDirectory, const std::string& machineStem, Ui& ui);
// The question that offers a standing note's remedy.
std::string ClearNoteQuestion(const NoteSettlement& settled);

}  // namespace tarnivex
