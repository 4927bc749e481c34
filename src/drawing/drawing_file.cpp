/*
 * Reads and writes drawings as fixed-size records through one stdio stream, keeping track of where
 * the stream stands so that a pass in order seeks only once. Every failure goes through Fail,
 * which stores the Status that callers fetch with Failure(). An entity range exists only after
 * Open and then ReadHeader. The free functions build on this: they load or save a whole drawing,
 * or copy one record by record into a replacement file while turning its profile lines to another
 * direction option.
 */
#include "drawing/drawing_file.h"

#include <cerrno>
#include <sys/types.h>

#include <utility>

#include "drawing/bind.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex {

namespace {
constexpr auto kRecord = static_cast<off_t>(DrawingEntity::kSize);
// Passes go through whole drawings in order: fewer, larger transfers.
constexpr std::size_t kBuffer = 1 << 16;

// Record numbers start at 1, so record 3 begins at 2 * 518 = 1036. The cast comes before the
// multiplication, which keeps the product in off_t rather than in 32 bits.
bool SeekRecord(std::FILE* f, std::int32_t number) {
    return fseeko(f, static_cast<off_t>(number - 1) * kRecord, SEEK_SET) == 0;
}
}  // namespace

// The result of Close is dropped here, so a writer that must know whether its last records were
// flushed has to call Close itself.
DrawingFile::~DrawingFile() { Close(); }

DrawingFile::DrawingFile(DrawingFile&& other) noexcept { *this = std::move(other); }

DrawingFile& DrawingFile::operator=(DrawingFile&& other) noexcept {
    if (this != &other) {
        // Must come before buffer_ is replaced, since the stream being closed may still hold
        // unwritten bytes in the old buffer.
        Close();
        // Leaves the other object without a stream, so only one of the two ever closes it. The
        // heap buffer moves along at the same address, which the stream goes on using.
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
        records_ = other.records_;
        lastRecord_ = other.lastRecord_;
        writable_ = other.writable_;
        owned_ = other.owned_;
        next_ = other.next_;
        lastWasWrite_ = other.lastWasWrite_;
        status_ = std::move(other.status_);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

// Returns false so that a caller can report and leave in one statement. A non-zero systemError
// adds the system's cause to the message.
bool DrawingFile::Fail(std::string message, std::int32_t record, int systemError) {
    status_ = systemError != 0 ? Status::SystemFailure(path_, message, systemError)
                               : Status::Failure(path_, std::move(message));
    status_.Record = record;
    return false;
}

// setvbuf has to be called before any other operation on the stream, hence straight after each
// fopen. The buffer outlives Close and serves the next Open of this object.
void DrawingFile::SetBuffer() {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBuffer);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBuffer);
}

bool DrawingFile::Open(const std::string& path, Mode mode) {
    Close();
    status_ = Status::Success();
    path_ = path;
    records_ = 0;
    lastRecord_ = 0;
    // 0 matches no valid record number, so the first read or write always seeks, whatever
    // lastWasWrite_ still says from an earlier file.
    next_ = 0;
    if (mode == Mode::Create) {
        file_ = std::fopen(path.c_str(), "w+b");
        if (!file_) return Fail("cannot be created", 0, errno);
        SetBuffer();
        writable_ = true;
        return true;
    }
    const std::string found = ResolveExisting(path);
    if (found.empty() || !FileExists(found)) return Fail("not found");
    path_ = found;
    file_ = std::fopen(found.c_str(), mode == Mode::Read ? "rb" : "r+b");
    if (!file_) return Fail("cannot be opened", 0, errno);
    SetBuffer();
    writable_ = mode == Mode::ReadWrite;
    if (fseeko(file_, 0, SEEK_END) != 0) {
        Close();
        return Fail("cannot be read");
    }
    const off_t size = ftello(file_);
    // 1036 bytes pass as two records, while 1040 leave 4 over and are refused. An empty file
    // passes with no records, and ReadHeader then fails on record 1.
    if (size < 0 || size % kRecord != 0) {
        Close();
        return Fail("damaged drawing: its size of " + std::to_string(size) +
                    " bytes is not a whole number of " + std::to_string(kRecord) +
                    "-byte records");
    }
    if (size / kRecord > INT32_MAX) {
        Close();
        return Fail("damaged drawing: too many records");
    }
    records_ = static_cast<std::int32_t>(size / kRecord);
    return true;
}

// The stream stays the replacement's own: it keeps its own buffering, and owned_ = false makes
// Close flush it without closing it, so that the replacement can still commit or discard it.
bool DrawingFile::Open(AtomicFile& replacement) {
    Close();
    status_ = Status::Success();
    path_ = replacement.Target();
    records_ = 0;
    lastRecord_ = 0;
    next_ = 0;
    if (!replacement.IsOpen()) return Fail("cannot be created");
    file_ = replacement.Stream();
    owned_ = false;
    writable_ = true;
    return true;
}

// Closing twice is harmless, as the second call finds no stream. The object is reset even when the
// flush fails, so a failed Close cannot be tried again.
bool DrawingFile::Close() {
    if (!file_) return true;
    const bool ok = owned_ ? std::fclose(file_) == 0 : std::fflush(file_) == 0;
    owned_ = true;
    file_ = nullptr;
    writable_ = false;
    return ok || Fail("cannot be written", 0, errno);
}

bool DrawingFile::Read(std::int32_t number, DrawingEntity& entity) {
    const char* record = ReadBytes(number);
    if (!record) return false;
    DecodeEntity(record, entity);
    return true;
}

const char* DrawingFile::ReadBytes(std::int32_t number) {
    if (!file_) {
        Fail("not open");
        return nullptr;
    }
    if (number < 1 || number > records_) {
        Fail("is not on the file (" + std::to_string(records_) + " records)", number);
        return nullptr;
    }
    // Switching from writing to reading needs a positioning call in any case.
    const bool inPlace = next_ == number && !lastWasWrite_;
    // Cleared until the transfer succeeds: after a failure the position is unknown, and the next
    // call must seek.
    next_ = 0;
    if ((!inPlace && !SeekRecord(file_, number)) ||
        std::fread(record_.data(), 1, record_.size(), file_) != record_.size()) {
        // A short read at the end of the file sets no stream error, and errno would then be a
        // leftover from something else, so 0 is passed.
        Fail("cannot be read", number, std::ferror(file_) ? errno : 0);
        return nullptr;
    }
    next_ = number + 1;
    lastWasWrite_ = false;
    return record_.data();
}

bool DrawingFile::Write(std::int32_t number, const DrawingEntity& entity) {
    EncodeEntity(entity, record_.data());
    return WriteBytes(number, record_.data());
}

bool DrawingFile::WriteBytes(std::int32_t number, const char* record) {
    if (!file_) return Fail("not open");
    if (!writable_) return Fail("opened for reading only");
    if (number < 1) return Fail("cannot be written", number);
    // Going from reading to writing also needs a positioning call, so only a write directly after
    // the write of the record before skips the seek.
    const bool inPlace = next_ == number && lastWasWrite_;
    next_ = 0;
    if ((!inPlace && !SeekRecord(file_, number)) ||
        std::fwrite(record, 1, DrawingEntity::kSize, file_) != DrawingEntity::kSize)
        return Fail("cannot be written", number, errno);
    if (number > records_) records_ = number;
    next_ = number + 1;
    lastWasWrite_ = true;
    return true;
}

// lastRecord_ is cleared first, so a failed call leaves no entity range from an earlier header. A
// count of 12 on 10 records is refused; 8 on 10 is accepted, and records 9 and 10 lie outside the
// drawing.
bool DrawingFile::ReadHeader(DrawingHeader& header) {
    lastRecord_ = 0;
    if (!Read(1, header)) return false;
    if (header.RecordCount > records_)
        return Fail("damaged drawing: the header counts " + std::to_string(header.RecordCount) +
                    " records, the file holds " + std::to_string(records_));
    lastRecord_ = header.RecordCount;
    return true;
}

Status LoadDrawing(const std::string& path, Drawing& drawing) {
    DrawingFile file;
    // Filled apart from the caller's drawing, which therefore stays unchanged if any record fails.
    Drawing read;
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(read.Header)) return file.Failure();
    for (std::int32_t n = 2; n <= file.LastRecord(); ++n) {
        if (!file.Read(n, read.Entities.emplace_back())) return file.Failure();
    }
    drawing = std::move(read);
    return Status::Success();
}

Status SaveDrawing(const std::string& path, const Drawing& drawing) {
    // Leaves room for the header: the RecordCount below is the entity count plus 1 and must fit in
    // 32 bits.
    if (drawing.Entities.size() >= static_cast<std::size_t>(INT32_MAX)) {
        return Status::Failure(path, "too many entities");
    }
    DrawingHeader header = drawing.Header;
    header.RecordCount = static_cast<std::int32_t>(drawing.Entities.size()) + 1;
    std::string bytes(DrawingEntity::kSize * (drawing.Entities.size() + 1), '\0');
    EncodeEntity(header, bytes.data());
    char* next = bytes.data();
    // The pointer starts at the header and moves on before each encode, so the first entity lands
    // at 518 and the second at 1036.
    for (const DrawingEntity& e : drawing.Entities) EncodeEntity(e, next += DrawingEntity::kSize);
    return ReplaceFile(path, bytes);
}

std::int16_t RecordedDirectionOption(const DrawingHeader& header) {
    // Tag 500 with EndsInside 0 and Side 1 gives 1; the same fields with Tag 1000 give the stored
    // 0.
    if (header.Tag < kHeaderCurrentForm && header.EndsInside == 0 && header.Side == 1) return 1;
    return header.EndsInside;
}

DirectionMatch MatchDirectionOption(const std::string& path, const BindContext& context,
                                    Status& failure) {
    return MatchDirectionOption(path, context, failure, Durability::Synced);
}

DirectionMatch MatchDirectionOption(const std::string& path, const BindContext& context,
                                    Status& failure, Durability durability) {
    DrawingFile in;
    DrawingHeader header;
    if (!in.Open(path, DrawingFile::Mode::Read) || !in.ReadHeader(header)) {
        failure = in.Failure();
        return DirectionMatch::Failed;
    }
    if (RecordedDirectionOption(header) == context.DirectionOption)
        return DirectionMatch::Unchanged;

    AtomicFile replacement;
    DrawingFile out;
    auto fail = [&](const Status& why) {
        // Copied before out is closed: `why` may refer to out's own status, which a failing flush
        // in Close would overwrite. out must also let go of the stream before Discard.
        failure = why;
        out.Close();
        replacement.Discard();
        return DirectionMatch::Failed;
    };
    // in.Path() is the name found on disk, so the replacement takes the place of that file even if
    // `path` differs in letter case.
    if (!replacement.Open(in.Path(), durability)) return fail(replacement.Failure());
    if (!out.Open(replacement)) return fail(out.Failure());

    header.EndsInside = context.DirectionOption;
    // An older-form header would still read as option 1 when the machine's option is 0.
    if (RecordedDirectionOption(header) != context.DirectionOption) header.Side = 0;
    if (!out.Write(1, header)) return fail(out.Failure());
    // Records past the header's count are carried as they are; so is every record but the
    // lines, without being decoded.
    DrawingEntity e;
    for (std::int32_t n = 2; n <= in.RecordsOnFile(); ++n) {
        // The pointer is into in's record buffer. out has a buffer of its own, so writing there
        // does not disturb these bytes.
        const char* record = in.ReadBytes(n);
        if (!record) return fail(in.Failure());
        const std::int16_t code = EntityView(record).EntityCode();
        if (n <= in.LastRecord() && IsProfileLine(code)) {
            DecodeEntity(record, e);
            // Side 1 becomes -1 and 0 stays 0. It has to be turned before BindEntity, which binds
            // the line again from the new value.
            e.Side = static_cast<std::int16_t>(-e.Side);
            BindEntity(e, context);
            if (!out.Write(n, e)) return fail(out.Failure());
        } else if (!out.WriteBytes(n, record)) {
            return fail(out.Failure());
        }
    }
    // The flush must succeed before Commit, or an incomplete file could replace the drawing. The
    // source is closed first as well, as it is the file being replaced.
    if (!out.Close()) return fail(out.Failure());
    in.Close();
    if (!replacement.Commit()) return fail(replacement.Failure());
    return DirectionMatch::Converted;
}

}  // namespace tarnivex
