/*
 * Turns tool and default-tool records into fixed-length bytes and back, checks and loads the files
 * that hold them, and settles the step notes left in the tool folders. A load reads all bytes,
 * judges them as a whole and record by record, and decodes only when nothing is wrong; a shape
 * file is then also held against its library's default tools. A write builds the complete new
 * content in memory and hands it to ReplaceFile. Nothing is kept between calls but the files
 * themselves, so a folder is settled before a step that relies on two of them agreeing.
 */
#include "common/tool_records.h"

#include <cerrno>
#include <cmath>

#include "common/record_io.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// A record as the file holds it: exactly `length` bytes, zeros beyond what was there.
std::string Padded(std::string_view bytes, std::size_t length) {
    // Both steps are needed: substr cuts input that is too long, resize fills input that is too
    // short, so a decoder finds a full record even for empty input.
    std::string raw(bytes.substr(0, length));
    raw.resize(length, '\0');
    return raw;
}

// A text read from a zero-filled gap reads as blanks.
std::string BlankedText(std::string text) {
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

// The bytes of record n, counted from 1: with length 89, record 3 starts at 178. A file of 178
// bytes gives an empty view for it, which the decoders turn into an empty record. At the file's
// end the view may be shorter than a record.
std::string_view RecordSlice(std::string_view fileBytes, int n, std::size_t length) {
    // Must come before the subtraction below: n - 1 below zero would wrap to a huge unsigned
    // offset.
    if (n < 1) return {};
    const std::size_t start = static_cast<std::size_t>(n - 1) * length;
    if (start >= fileBytes.size()) return {};
    return fileBytes.substr(start, length);
}

// Puts one record at record n of the file's bytes, growing it with zero bytes where needed.
Status PutRecord(const std::string& path, int n, std::size_t length, const std::string& encoded) {
    // Record numbers start at 1; a lower one is refused before the file is touched.
    if (n < 1) return Status::Failure(path, "has no record " + std::to_string(n));
    std::string bytes;
    if (FileExists(path)) {
        auto old = ReadFileBytes(path);
        // Going on with empty bytes after a failed read would replace the file by one that holds
        // the new record alone.
        if (!old) return Status::SystemFailure(path, "cannot be read", errno);
        bytes = std::move(*old);
    }
    const std::size_t start = static_cast<std::size_t>(n - 1) * length;
    // Only ever grows the content. Writing record 3 of 89 bytes into an 89-byte file extends it to
    // 267 bytes; bytes 89 to 177 stay zero and later read as an empty record.
    if (bytes.size() < start + length) bytes.resize(start + length, '\0');
    // Swaps exactly one record's length, so encoded must have that length too, or each record
    // behind it would shift.
    bytes.replace(start, length, encoded);
    // The path that was found on disk is the one replaced; the path as given serves only when
    // nothing is there yet.
    const std::string resolved = ResolveExisting(path);
    return ReplaceFile(resolved.empty() ? path : resolved, bytes);
}

}  // namespace

std::string FixedName(std::string_view name) {
    std::string text(name.substr(0, kShapeNameLength));
    text.resize(kShapeNameLength, ' ');
    return text;
}

// The order of the writes is the file layout: 1 + 18 + 4 x 4 + 6 x 4 + 6 x 4 + 2 + 4 = 89 bytes.
// DecodeToolRecord reads in the same order, so a change here needs the same change there and in
// kToolRecordLength.
std::string EncodeToolRecord(const ToolRecord& r) {
    RecordWriter w(kToolRecordLength);
    w.FixedText(r.ShapeCode, 1);
    w.FixedText(r.ShapeName, kShapeNameLength);
    for (float d : r.Dims) w.Single(d);
    for (const StationPair& s : r.Stations) {
        w.Integer(s.TypeNumber);
        w.Integer(s.TypeClass);
    }
    for (float a : r.Angles) w.Single(a);
    w.Integer(r.DefaultRole);
    w.Long(r.SettingsIndex);
    return w.Take();
}

// Padding first lets short or empty input decode like a gap. Such a record gets angles of 0, not
// kNoAngle, and so does not equal a default-constructed ToolRecord, though its texts are blank as
// well.
ToolRecord DecodeToolRecord(std::string_view bytes) {
    const std::string raw = Padded(bytes, kToolRecordLength);
    RecordReader rd(raw);
    ToolRecord r;
    r.ShapeCode = BlankedText(rd.FixedText(1));
    r.ShapeName = BlankedText(rd.FixedText(kShapeNameLength));
    for (float& d : r.Dims) d = rd.Single();
    for (StationPair& s : r.Stations) {
        s.TypeNumber = rd.Integer();
        s.TypeClass = rd.Integer();
    }
    for (float& a : r.Angles) a = rd.Single();
    r.DefaultRole = rd.Integer();
    r.SettingsIndex = rd.Long();
    return r;
}

// Layout by order of writing: 2 + 1 + 18 + 4 x 4 + 2 x 2 + 4 + 2 = 47 bytes. The tool number comes
// first, so the shape code lies at byte 2 and the name at byte 3, offsets that
// DefaultToolFileFault uses on the raw bytes.
std::string EncodeDefaultToolRecord(const DefaultToolRecord& r) {
    RecordWriter w(kDefaultToolRecordLength);
    w.Integer(r.ToolNumber);
    w.FixedText(r.ShapeCode, 1);
    w.FixedText(r.ShapeName, kShapeNameLength);
    for (float d : r.Dims) w.Single(d);
    w.Integer(r.Station.TypeNumber);
    w.Integer(r.Station.TypeClass);
    w.Single(r.Angle);
    w.Integer(r.Reserved);
    return w.Take();
}

// Mirrors EncodeDefaultToolRecord field by field. Zero bytes give tool number 0 with blank texts,
// which means no default tool.
DefaultToolRecord DecodeDefaultToolRecord(std::string_view bytes) {
    const std::string raw = Padded(bytes, kDefaultToolRecordLength);
    RecordReader rd(raw);
    DefaultToolRecord r;
    r.ToolNumber = rd.Integer();
    r.ShapeCode = BlankedText(rd.FixedText(1));
    r.ShapeName = BlankedText(rd.FixedText(kShapeNameLength));
    for (float& d : r.Dims) d = rd.Single();
    r.Station.TypeNumber = rd.Integer();
    r.Station.TypeClass = rd.Integer();
    r.Angle = rd.Single();
    r.Reserved = rd.Integer();
    return r;
}

ToolRecord ToolRecordAt(std::string_view fileBytes, int n) {
    return DecodeToolRecord(RecordSlice(fileBytes, n, kToolRecordLength));
}

DefaultToolRecord DefaultToolRecordAt(std::string_view fileBytes, int n) {
    return DecodeDefaultToolRecord(RecordSlice(fileBytes, n, kDefaultToolRecordLength));
}

// Both bounds are exclusive and compared as float: a stored 0.1 is not above 0.1f and does not
// count, nor does 1000. A NaN fails both comparisons.
bool HasToolSize(const ToolRecord& r) { return r.Dims[0] > 0.1f && r.Dims[0] < 1000.0f; }

bool IsPresentTool(const ToolRecord& r, char shapeLetter) {
    // A special tool is known by its name and first station, so its dimensions are not looked at
    // here.
    if (shapeLetter == 'S' || shapeLetter == 's')
        return TrimFixedText(r.ShapeName).find_first_not_of(' ') != std::string::npos &&
               r.Stations[0].TypeNumber > 0;
    return HasToolSize(r);
}

std::string ShapeNameOf(char shapeLetter) {
    static const char* const kNames[] = {"Diameter", "Square",   "Rad-Square", "Rectangle", "Rad-Rect",
                                         "Obround",  "Single-D", "Double-D",   "Cannon-D",  "Hexagon",
                                         "Keyway",   "Louvre",   "Cruciform"};
    // Lower case is folded first; the range test after it also keeps the index within the 13
    // names.
    if (shapeLetter >= 'a' && shapeLetter <= 'z') shapeLetter = static_cast<char>(shapeLetter - 'a' + 'A');
    if (shapeLetter >= 'A' && shapeLetter <= 'M') return kNames[shapeLetter - 'A'];
    return "";
}

// Numbers 1 to 13 map by offset, so 1 gives 'A' and 13 gives 'M'. 14 and 21 are single cases
// outside that run, and a blank stands for no shape.
char ShapeLetterOf(int shapeNumber) {
    if (shapeNumber >= 1 && shapeNumber <= 13) return static_cast<char>('A' + shapeNumber - 1);
    if (shapeNumber == 14) return 'S';
    if (shapeNumber == 21) return 'A';
    return ' ';
}

namespace {

bool AllZero(std::string_view bytes) { return bytes.find_first_not_of('\0') == std::string_view::npos; }

bool IsControl(char c) {
    // Where char is signed, bytes from 128 up are negative and would pass as below 0x20; the cast
    // keeps accented letters from counting as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

// A fixed text read from a record that is not a gap: blanks and printable characters only.
bool HoldsControl(std::string_view text) {
    for (char c : text)
        if (IsControl(c)) return true;
    return false;
}

template <std::size_t N>
bool AllFinite(const std::array<float, N>& values) {
    // Refuses infinities as well as NaN.
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// What is the matter with a file's bytes as a whole, naming the record the file ends inside.
Status WholeFileFault(const std::string& path, std::string_view bytes, std::size_t length) {
    // The remainder is how far the last record got. With 200 bytes and records of 89, 22 bytes
    // remain after 2 whole records, so record 3 is named.
    if (const std::size_t into = bytes.size() % length; into != 0)
        return Status::Failure(path, "is cut short: the file ends " + std::to_string(into) + " bytes into this " +
                                         std::to_string(length) + "-byte record")
            .AtRecord(static_cast<std::int64_t>(bytes.size() / length) + 1);
    // Single zero records are allowed as gaps, but a file of nothing else fails. An empty file
    // passes.
    if (!bytes.empty() && AllZero(bytes)) return Status::Failure(path, "holds nothing but zero bytes");
    return Status::Success();
}

// A file that FileExists does not find may still be there (a folder in its place).
Result<std::string> BytesOfPresentFile(const std::string& path) {
    const std::string found = ResolveExisting(path);
    auto bytes = ReadFileBytes(found.empty() ? path : found);
    if (!bytes) return Status::SystemFailure(found.empty() ? path : found, "cannot be read",
                                             bytes.Failure().SystemError);
    return bytes;
}

}  // namespace

// The whole-file check runs first, so every slice in the loop is a full record and raw[0] can be
// read. The first fault found ends the check, and a later one is not reported.
Status ToolFileFault(const std::string& path, std::string_view bytes) {
    if (Status whole = WholeFileFault(path, bytes, kToolRecordLength); !whole) return whole;
    const char letter = path.empty() ? ' ' : UpperLetter(path.back());
    for (std::size_t at = 0, n = 1; at < bytes.size(); at += kToolRecordLength, ++n) {
        const std::string_view raw = bytes.substr(at, kToolRecordLength);
        // A gap has shape code 0, which the letter test below would refuse, so it has to be
        // skipped before that.
        if (AllZero(raw)) continue;
        const ToolRecord r = DecodeToolRecord(raw);
        const auto record = static_cast<std::int64_t>(n);
        // Case does not matter, and a blank code is accepted in a file of any letter.
        if (UpperLetter(raw[0]) != letter && raw[0] != ' ')
            return Status::Failure(path, "holds a record that is not of this shape (shape code " +
                                             std::to_string(static_cast<unsigned char>(raw[0])) + ")")
                .AtRecord(record);
        // Looks at the raw bytes, not at r.ShapeName: decoding has already turned zero bytes into
        // blanks. A zero byte within the name of a record that is not a gap therefore counts as a
        // fault.
        if (HoldsControl(raw.substr(1, kShapeNameLength)))
            return Status::Failure(path, "holds a tool name with a control character").AtRecord(record);
        if (!AllFinite(r.Dims) || !AllFinite(r.Angles))
            return Status::Failure(path, "holds a size or angle that is not a number").AtRecord(record);
    }
    return Status::Success();
}

Status DefaultToolFileFault(const std::string& path, std::string_view bytes) {
    if (Status whole = WholeFileFault(path, bytes, kDefaultToolRecordLength); !whole) return whole;
    // Four records make 188 bytes. The length is already known to be a multiple of 47, so a fifth
    // record is the least that fails.
    if (bytes.size() > 4 * kDefaultToolRecordLength)
        return Status::Failure(path, "holds " + std::to_string(bytes.size() / kDefaultToolRecordLength) +
                                         " records, not at most 4");
    for (std::size_t at = 0, n = 1; at < bytes.size(); at += kDefaultToolRecordLength, ++n) {
        const std::string_view raw = bytes.substr(at, kDefaultToolRecordLength);
        if (AllZero(raw)) continue;
        const DefaultToolRecord r = DecodeDefaultToolRecord(raw);
        const auto record = static_cast<std::int64_t>(n);
        const char code = raw[2];
        const char upper = UpperLetter(code);
        const bool letter = upper >= 'A' && upper <= 'Z';
        // Any letter from A to Z passes, not just those that have a shape file; a blank passes for
        // a slot without a tool.
        if (!letter && code != ' ')
            return Status::Failure(path, "holds a default tool of no shape (shape code " +
                                             std::to_string(static_cast<unsigned char>(code)) + ")")
                .AtRecord(record);
        // Tool number 0 goes with a letter or a blank, a number above 0 needs a letter, and one
        // below 0 is refused in either case.
        if (r.ToolNumber < 0 || (r.ToolNumber > 0 && !letter))
            return Status::Failure(path, "holds tool number " + std::to_string(r.ToolNumber) +
                                             (letter ? "" : " without a shape"))
                .AtRecord(record);
        if (HoldsControl(raw.substr(3, kShapeNameLength)))
            return Status::Failure(path, "holds a tool name with a control character").AtRecord(record);
        if (!AllFinite(r.Dims) || !std::isfinite(r.Angle))
            return Status::Failure(path, "holds a size or angle that is not a number").AtRecord(record);
    }
    return Status::Success();
}

namespace {

// Indexed by slot from 0, in the order of DefaultToolSlotNumber less 1.
const char* const kDefaultToolNames[] = {"X shearing", "Y shearing", "clearing", "nibbling"};

}  // namespace

// A shape file holds no count of its records, but the default tools point into it by record
// number: one beyond its end shows that the file lost its last records (a cut exactly between
// two records reads as a smaller whole file otherwise). Files of a step still under way are not
// judged against each other: its journal stands until both are in place.
Status CutBeforeADefaultTool(const std::string& path, std::size_t recordCount) {
    // An empty file is what opening makes of a missing one: nothing tells it from one never made.
    if (path.size() < 2 || recordCount == 0) return Status::Success();
    const char letter = UpperLetter(path.back());
    // The base keeps its point: "Shop.C" gives "Shop.", from which "Shop.dft" and "Shop.journal"
    // are formed.
    const std::string base = path.substr(0, path.size() - 1);
    // The special tools' file "S" is not checked. A note under either of the two names suspends
    // the check, as one file may be new already while the other is still old.
    if (letter < 'A' || letter > 'M' || PathExists(StepNotePath(base + std::string(kLibraryJournalExtension))) ||
        PathExists(base + std::string(kLibraryJournalExtension)))
        return Status::Success();
    // LoadDefaultTools does not look at shape files, so the two loaders cannot call each other in
    // a circle. A missing "dft" file gives four records with tool number 0, which the loop skips.
    const auto defaults = LoadDefaultTools(base + "dft");
    if (!defaults) return Status::Success();  // its own readers name it
    for (std::size_t slot = 0; slot < defaults->size(); ++slot) {
        const DefaultToolRecord& d = (*defaults)[slot];
        const char code = UpperLetter(d.ShapeCode.empty() ? ' ' : d.ShapeCode[0]);
        // Only slots that hold a tool of this file matter. Code 'R' is looked up in file "A" as
        // well.
        if (d.ToolNumber < 1 || !(code == letter || (letter == 'A' && code == 'R'))) continue;
        // Record numbers count from 1, so a default equal to the count points at the last record
        // and is fine. With 5 records and a default of 7 the check fails and names record 6, the
        // first one lost.
        if (static_cast<std::size_t>(d.ToolNumber) <= recordCount) continue;
        return Status::Failure(path, "is cut short: it holds " + std::to_string(recordCount) +
                                         " records, but the default " + kDefaultToolNames[slot] +
                                         " tool is its record " + std::to_string(d.ToolNumber) +
                                         " (put the whole file back from a copy)")
            .AtRecord(static_cast<std::int64_t>(recordCount) + 1);
    }
    return Status::Success();
}

Result<std::vector<ToolRecord>> LoadToolFileAlone(const std::string& path) {
    std::vector<ToolRecord> records;
    // A missing file is success with no records. PathExists is asked, not FileExists, so that a
    // folder in the file's place goes on to the read and fails there.
    if (!PathExists(path)) return records;
    auto bytes = BytesOfPresentFile(path);
    if (!bytes) return bytes.Failure();
    // Decoding starts only after the whole file has passed, so a caller never gets part of a
    // damaged file.
    if (Status fault = ToolFileFault(path, *bytes); !fault) return fault;
    for (std::size_t at = 0; at < bytes->size(); at += kToolRecordLength)
        records.push_back(DecodeToolRecord(std::string_view(*bytes).substr(at, kToolRecordLength)));
    return records;
}

// The file's own faults come first; the count compared with the default tools is reliable only
// once the file is known to end on a record boundary.
Result<std::vector<ToolRecord>> LoadToolFile(const std::string& path) {
    auto records = LoadToolFileAlone(path);
    if (!records) return records;
    if (Status cut = CutBeforeADefaultTool(path, records->size()); !cut) return cut;
    return records;
}

std::optional<std::vector<ToolRecord>> ReadToolFile(const std::string& path) {
    auto records = LoadToolFile(path);
    if (!records) return std::nullopt;
    return std::move(*records);
}

// A file that fails its checks gives an empty list, just like a missing one; LoadToolFile tells
// the two apart.
std::vector<NumberedTool> ReadPresentTools(const std::string& path, char shapeLetter) {
    std::vector<NumberedTool> tools;
    auto records = ReadToolFile(path);
    if (!records) return tools;
    for (std::size_t i = 0; i < records->size(); ++i)
        if (IsPresentTool((*records)[i], shapeLetter))
            tools.push_back({static_cast<int>(i + 1), (*records)[i]});
    return tools;
}

// The list becomes the file's entire content: element 0 is record 1, and records not in the list
// are gone. To keep record numbers, empty records must stay in it.
Status WriteToolFile(const std::string& path, const std::vector<ToolRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * kToolRecordLength);
    for (const ToolRecord& r : records) bytes += EncodeToolRecord(r);
    const std::string resolved = ResolveExisting(path);
    return ReplaceFile(resolved.empty() ? path : resolved, bytes);
}

Status WriteToolRecord(const std::string& path, int n, const ToolRecord& record) {
    return PutRecord(path, n, kToolRecordLength, EncodeToolRecord(record));
}

Result<std::array<DefaultToolRecord, 4>> LoadDefaultTools(const std::string& path) {
    std::array<DefaultToolRecord, 4> tools{};
    if (!PathExists(path)) return tools;
    auto bytes = BytesOfPresentFile(path);
    if (!bytes) return bytes.Failure();
    if (Status fault = DefaultToolFileFault(path, *bytes); !fault) return fault;
    // A shorter file is filled up here: with two records in it, numbers 3 and 4 lie beyond the end
    // and decode as no default tool.
    for (int n = 1; n <= 4; ++n) tools[static_cast<std::size_t>(n - 1)] = DefaultToolRecordAt(*bytes, n);
    return tools;
}

std::optional<std::array<DefaultToolRecord, 4>> ReadDefaultTools(const std::string& path) {
    auto tools = LoadDefaultTools(path);
    if (!tools) return std::nullopt;
    return *tools;
}

Status WriteDefaultToolRecord(const std::string& path, int n, const DefaultToolRecord& record) {
    // The upper bound keeps the file within the four records that DefaultToolFileFault accepts;
    // PutRecord by itself would grow it further.
    if (n < 1 || n > 4) return Status::Failure(path, "has no record " + std::to_string(n));
    return PutRecord(path, n, kDefaultToolRecordLength, EncodeDefaultToolRecord(record));
}

DefaultToolRecord EmptyDefaultToolRecord() { return DefaultToolRecord{}; }

Status TouchRecordFile(const std::string& path) {
    // An existing file is left as it is, whatever it holds; only a missing one is written, with no
    // bytes.
    if (FileExists(path)) return Status::Success();
    return ReplaceFile(path, std::string());
}

// Settles the whole folder of the base, so a standing note of another library in it fails this
// step too. What was put in place on the way is not reported to the caller.
Status FinishLibraryStep(const std::string& toolBase) { return SettleToolingFolderOf(toolBase).Failure(); }

namespace {

// Notes that the library dialog, the turret deletion and the steps on a library's files wrote
// before every step went through the one journal: never read, named as notes of an older form.
// The last kind ("Shop.journal") has a name a user's file may have too: it is told by its
// first line.
bool IsOlderLibraryNote(const std::string& folder, const std::string& name) {
    // True only when something stands before the ending, so a file named just ".deleting" does not
    // match.
    const auto endsWith = [&](const std::string& end) {
        return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    // name[0] needs a name that is not empty; SettleInto sees to that before it calls.
    if ((name[0] == '~' && endsWith(".libstep")) || endsWith(".deleting")) return true;
    if (!endsWith("." + std::string(kLibraryJournalExtension))) return false;
    const auto bytes = ReadFileBytes(JoinPath(folder, name));
    // Searching backwards from position 0 tests the start of the file alone. A file that cannot be
    // read does not count as a note.
    return bytes && bytes->rfind("TARNIVEX GROUP 1\n", 0) == 0;
}

// Adds one folder's findings to out without clearing it, so several folders can share one result.
// Notes that SettleFolder completed go to Told and those that failed to Standing; any other
// outcome leaves no trace.
void SettleInto(const std::string& folder, ToolingSettlement& out) {
    const FolderSettlement settled = SettleFolder(folder);
    for (const NoteSettlement& note : settled.Notes) {
        if (note.What == NoteSettlement::Outcome::Completed) out.Told.push_back(SettlementText(note));
        else if (!note) out.Standing.push_back(note);
    }
    // A folder that does not exist has no older notes to look for.
    const std::string found = ResolveExisting(settled.Folder);
    if (found.empty()) return;
    for (const DirEntry& e : ListDirectory(found)) {
        if (e.isDirectory || e.name.empty() || !IsOlderLibraryNote(found, e.name)) continue;
        // An older note is passed to SettleNote one by one and is listed only if it still stands
        // afterwards.
        NoteSettlement older = SettleNote(JoinPath(found, e.name));
        if (!older) out.Standing.push_back(std::move(older));
    }
}

}  // namespace

Status ToolingSettlement::Failure() const {
    if (Standing.empty()) return Status::Success();
    // Only the first note is reported; others show up once that one is gone and the folder is
    // settled again.
    return Status::Failure(Standing.front().Note, SettlementText(Standing.front()));
}

// Tools come before Turrets, and both fill one result, so Failure names a tool folder's note ahead
// of a turret's.
ToolingSettlement SettleToolingFolders(const std::string& dataDirectory, const std::string& machineStem) {
    ToolingSettlement out;
    SettleInto(ToolLibraryFolder(dataDirectory, machineStem), out);
    SettleInto(TurretLibraryFolder(dataDirectory, machineStem), out);
    return out;
}

ToolingSettlement SettleToolingFolder(const std::string& folder) {
    ToolingSettlement out;
    SettleInto(folder, out);
    return out;
}

ToolingSettlement SettleToolingFolderOf(const std::string& path) { return SettleToolingFolder(ParentPath(path)); }

std::string ClearNoteQuestion(const NoteSettlement& settled) {
    return SettlementText(settled) + "\n\n" + RemedyQuestion(settled);
}

// Finished steps are told first, then each standing note is handled in turn. One that stays does
// not end the loop, so the user gets to decide on all of them in one go.
bool TellToolingSettlement(const ToolingSettlement& settled, Ui& ui) {
    for (const std::string& told : settled.Told) Tell(ui, told);
    bool clear = true;
    for (const NoteSettlement& note : settled.Standing) {
        // A step under way is its own program's: nothing for the user to do but wait.
        if (note.What == NoteSettlement::Outcome::UnderWay) {
            Tell(ui, SettlementText(note), true);
            clear = false;
            continue;
        }
        const RemedyOutcome remedy = OfferRemedy(ui, SettlementText(note), note);
        // Leaving the note is a valid choice and shows no further message, but the result is
        // false, as the note still stands.
        if (remedy.Chosen == RemedyChoice::Leave) {
            clear = false;
            continue;
        }
        // The user chose a remedy but it failed: the cause is shown and the note counts as
        // standing.
        if (!remedy.Done) {
            Tell(ui, remedy.Done.Text(), true);
            clear = false;
        }
    }
    return clear;
}

bool SettleToolingFoldersTold(const std::string& dataDirectory, const std::string& machineStem, Ui& ui) {
    return TellToolingSettlement(SettleToolingFolders(dataDirectory, machineStem), ui);
}

std::string ToolLibraryFolder(const std::string& dataDirectory, const std::string& machineStem) {
    return WithTrailingSlash(dataDirectory) + "Tools/" + machineStem + "/";
}

std::string TurretLibraryFolder(const std::string& dataDirectory, const std::string& machineStem) {
    return WithTrailingSlash(dataDirectory) + "Turrets/" + machineStem + "/";
}

// The result ends in a point, so a caller appends only the extension: library "Shop" of machine
// "M1" under "Data" gives "Data/Tools/M1/Shop.", and adding "A" names its first shape file.
std::string ToolBasePath(const std::string& dataDirectory, const std::string& machineStem,
                         const std::string& libraryName) {
    return ToolLibraryFolder(dataDirectory, machineStem) + libraryName + ".";
}

std::string TurretBasePath(const std::string& dataDirectory, const std::string& machineStem,
                           const std::string& libraryName) {
    return TurretLibraryFolder(dataDirectory, machineStem) + libraryName + ".";
}

}  // namespace tarnivex
