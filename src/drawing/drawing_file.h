// Drawing files: random access to fixed 518-byte records, record 1 the header, entities from
// record 2 up to the header's RecordCount. Passes read and write record by record, so memory
// does not grow with the drawing; LoadDrawing/SaveDrawing take a whole drawing for tests and
// small tools.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "platform/status.h"

namespace tarnivex {

enum class Durability;  // platform/atomic_file.h

class AtomicFile;

class DrawingFile {
public:
    enum class Mode {
        Read,       // an existing file, found whatever its letter case
        ReadWrite,  // the same, records may be rewritten or added
        Create,     // a new, empty file (an existing one is emptied)
    };

    DrawingFile() = default;
    ~DrawingFile();
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;
    DrawingFile(DrawingFile&& other) noexcept;
    DrawingFile& operator=(DrawingFile&& other) noexcept;

    // False, with Error() set, when the file cannot be opened or (Read, ReadWrite) its size is
    // not a whole number of records.
    bool Open(const std::string& path, Mode mode);
    // Writes the new form of a file into a replacement started with AtomicFile::Open (empty).
    // Close() then flushes the records into it; the caller commits it afterwards.
    bool Open(AtomicFile& replacement);
    // False, with Error() set, when written records could not be flushed to disk.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // Whole records on the file now.
    std::int32_t RecordsOnFile() const { return records_; }

    // Record `number` (from 1). False, with Error() set, for a record not on the file.
    bool Read(std::int32_t number, DrawingEntity& entity);
    // Writes record `number` (from 1); a number past the end extends the file.
    bool Write(std::int32_t number, const DrawingEntity& entity);

    // The same without decoding: the record's bytes as they stand on the file, for passes
    // that copy the records they leave alone. Valid until the next read or write; null, with
    // Error() set, for a record not on the file.
    const char* ReadBytes(std::int32_t number);
    // Writes DrawingEntity::kSize bytes as record `number`.
    bool WriteBytes(std::int32_t number, const char* record);

    // Record 1, checked: its RecordCount must not reach past the file's records. Afterwards
    // LastRecord() is the header's RecordCount and entities are records 2 .. LastRecord().
    bool ReadHeader(DrawingHeader& header);
    std::int32_t LastRecord() const { return lastRecord_; }

    // What went wrong: the file, the record where there is one, the cause.
    const Status& Failure() const { return status_; }
    std::string Error() const { return status_.Text(); }

private:
    bool Fail(std::string message, std::int32_t record = 0, int systemError = 0);
    void SetBuffer();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::int32_t records_ = 0;
    std::int32_t lastRecord_ = 0;
    bool writable_ = false;
    bool owned_ = true;  // false for a replacement's stream, which is flushed, never closed
    // Where the stream stands: before record `next_` (0: not known), after a read or a write.
    // Records taken in order then need no seek, which would cost a system call each.
    std::int32_t next_ = 0;
    bool lastWasWrite_ = false;
    Status status_;
    // The one record buffer every read and write goes through.
    std::array<char, DrawingEntity::kSize> record_{};
    // The stream's buffer: the C library ignores a size given without one.
    std::unique_ptr<char[]> buffer_;
};

// A whole drawing in memory.
struct Drawing {
    DrawingHeader Header;
    std::vector<DrawingEntity> Entities;  // records 2 .. RecordCount
};

// Reads the header and every entity. Fails for a file that cannot be read or is damaged (not
// whole records, header count beyond the file).
Status LoadDrawing(const std::string& path, Drawing& drawing);
// Writes the header (its RecordCount set to the entity count plus 1) and the entities through a
// temporary file that replaces the target only when complete.
Status SaveDrawing(const std::string& path, const Drawing& drawing);

// The machine DirectionOption under which the Side values of a drawing's lines were recorded:
// files of the older form (Tag below 1000, EndsInside 0, Side 1) were recorded under 1.
std::int16_t RecordedDirectionOption(const DrawingHeader& header);

}  // namespace tarnivex

namespace tarnivex {

struct BindContext;

enum class DirectionMatch { Unchanged, Converted, Failed };

// Brings a drawing recorded under another DirectionOption into line with the machine's: every
// 120, 521 and 522 entity has its Side negated and is bound again, and the header records the
// machine's option. The file is rewritten through a temporary file beside it, so a failure
// leaves it as it was. A drawing recorded under the machine's own option is left untouched.
// On Failed, `failure` says why.
DirectionMatch MatchDirectionOption(const std::string& path, const BindContext& context,
                                    Status& failure);
// The same for a work file of a job, which is replaced without waiting for the disc as every
// work file is (the next run makes it again).
DirectionMatch MatchDirectionOption(const std::string& path, const BindContext& context,
                                    Status& failure, Durability durability);

}  // namespace tarnivex
