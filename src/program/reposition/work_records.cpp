/*
 * Stores fixed-size records in binary files by number, and keeps for each file which records were
 * written as settled. WorkFile encodes a record into its buffer and hands the bytes to RecordFile,
 * which seeks only when the stream does not already stand at the right record. Create or Open must
 * succeed before reading or writing; after a failure the reason is kept in the status. The settled
 * marks outlive Close, so that a later Open of the unchanged file can take them up again.
 * SettledEntities is separate: a small in-memory list of encoded entities, compared byte for byte.
 */
#include "program/reposition/work_records.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "common/record_io.h"
#include "platform/files.h"

namespace tarnivex {

void RepositionWorkRecord::Encode(const RepositionWorkRecord& record, char* bytes) {
    EncodeEntity(record.Entity, bytes);
    EncodeTail(record, bytes);
}

// Leaves the entity's bytes alone, so a buffer that already holds the encoded entity needs only
// these 16 bytes. Offsets and order must match Decode.
void RepositionWorkRecord::EncodeTail(const RepositionWorkRecord& record, char* bytes) {
    char* at = bytes + DrawingEntity::kSize;
    fieldbytes::StoreSingle(at, record.ClampZoneHalfWidth);
    fieldbytes::StoreSingle(at + 4, record.ClampZoneDepth);
    fieldbytes::StoreSingle(at + 8, record.ExtentMinX);
    fieldbytes::StoreSingle(at + 12, record.ExtentMaxX);
}

void RepositionWorkRecord::Decode(const char* bytes, RepositionWorkRecord& record) {
    DecodeEntity(bytes, record.Entity);
    const char* at = bytes + DrawingEntity::kSize;
    record.ClampZoneHalfWidth = fieldbytes::LoadSingle(at);
    record.ClampZoneDepth = fieldbytes::LoadSingle(at + 4);
    record.ExtentMinX = fieldbytes::LoadSingle(at + 8);
    record.ExtentMaxX = fieldbytes::LoadSingle(at + 12);
}

void HitPoint::Encode(const HitPoint& hit, char* bytes) {
    fieldbytes::StoreSingle(bytes, hit.X);
    fieldbytes::StoreSingle(bytes + 4, hit.HalfWidth);
}

void HitPoint::Decode(const char* bytes, HitPoint& hit) {
    hit.X = fieldbytes::LoadSingle(bytes);
    hit.HalfWidth = fieldbytes::LoadSingle(bytes + 4);
}

// The first comparison is only a quick way to rule an entry out; a match still needs all bytes
// equal.
bool SettledEntities::Holds(const char* bytes) const {
    // Entities of a drawing mostly differ in their points, which come after a long run of
    // names and texts that they share: those are compared first.
    constexpr std::size_t kPointsAt = recordat::Points;
    constexpr std::size_t kPointsSize = recordat::Params - recordat::Points;
    for (std::size_t i = 0; i < used_; ++i) {
        const char* entry = entries_[i].data();
        if (std::memcmp(entry + kPointsAt, bytes + kPointsAt, kPointsSize) == 0 &&
            std::memcmp(entry, bytes, DrawingEntity::kSize) == 0)
            return true;
    }
    return false;
}

void SettledEntities::Add(const char* bytes) {
    if (Holds(bytes)) return;
    std::memcpy(entries_[next_].data(), bytes, DrawingEntity::kSize);
    next_ = (next_ + 1) % kHeld;
    if (used_ < kHeld) ++used_;
}

// The result of Close is lost here, so a caller that must know its records were written closes the
// file itself first.
RecordFile::~RecordFile() { Close(); }

// Returns false so that callers can report and leave in one statement. A system error of 0 means
// there is no system reason to add.
bool RecordFile::Fail(const std::string& what, std::int32_t record, int systemError) {
    status_ = systemError != 0 ? Status::SystemFailure(path_, what, systemError) : Status::Failure(path_, what);
    status_.Record = record;
    return false;
}

// The passes read and write whole files record by record: a buffer of many records saves a
// system call for every few of them. The C library takes the size only with a buffer given.
void RecordFile::LargeBuffer() {
    // The buffer belongs to the object because the stream uses it until fclose, and it must be set
    // before any other operation on the stream. At 65536 bytes it holds 122 whole work records of
    // 534 bytes.
    streamBuffer_.resize(std::size_t{1} << 16);
    std::setvbuf(file_, streamBuffer_.data(), _IOFBF, streamBuffer_.size());
}

bool RecordFile::Seek(std::int32_t number) {
    // Widened before multiplying, as a large file's offset would overflow 32 bits. Record 3 of 534
    // bytes starts at 1068.
    return fseeko(file_, static_cast<off_t>(number - 1) * static_cast<off_t>(size_), SEEK_SET) == 0;
}

bool RecordFile::Create(const std::string& path) {
    Close();
    status_ = Status::Success();
    path_ = path;
    records_ = 0;
    next_ = 0;
    settled_.clear();
    file_ = std::fopen(path.c_str(), "w+b");
    if (!file_) return Fail("cannot be created", 0, errno);
    LargeBuffer();
    return true;
}

bool RecordFile::Open(const std::string& path, bool keepMarks) {
    Close();
    status_ = Status::Success();
    path_ = path;
    records_ = 0;
    next_ = 0;
    std::vector<bool> marks;
    // The marks are set aside and come back only if the check at the end passes; any failed open
    // therefore drops them.
    marks.swap(settled_);
    const std::string found = ResolveExisting(path);
    if (found.empty() || !FileExists(found)) return Fail("not found", 0, 0);
    path_ = found;
    file_ = std::fopen(found.c_str(), "r+b");
    if (!file_) return Fail("cannot be opened", 0, errno);
    LargeBuffer();
    if (fseeko(file_, 0, SEEK_END) != 0) {
        Close();
        return Fail("cannot be read", 0, 0);
    }
    const off_t bytes = ftello(file_);
    const auto size = static_cast<off_t>(size_);
    // With 534-byte records, 1068 bytes are two records and 1100 are refused. An empty file is
    // accepted with no records.
    if (bytes < 0 || bytes % size != 0 || bytes / size > INT32_MAX) {
        Close();
        return Fail("is damaged: its size is not a whole number of " + std::to_string(size_) + "-byte records", 0, 0);
    }
    records_ = static_cast<std::int32_t>(bytes / size);
    // The marks hold only for the very file this object wrote and closed.
    struct stat now {};
    if (keepMarks && found == closedPath_ && fstat(fileno(file_), &now) == 0 && now.st_size == closedSize_ &&
        static_cast<std::int64_t>(now.st_mtim.tv_sec) * 1000000000 + now.st_mtim.tv_nsec == closedTime_)
        settled_.swap(marks);
    return true;
}

bool RecordFile::Close() {
    if (!file_) return true;
    struct stat then {};
    // Flushed before fstat, so that the size and time noted are those of the finished file. Open
    // compares them to decide whether the marks still hold.
    const bool flushed = std::fflush(file_) == 0;
    closedPath_.clear();
    if (flushed && fstat(fileno(file_), &then) == 0) {
        closedPath_ = path_;
        closedSize_ = then.st_size;
        closedTime_ = static_cast<std::int64_t>(then.st_mtim.tv_sec) * 1000000000 + then.st_mtim.tv_nsec;
    }
    const bool ok = std::fclose(file_) == 0 && flushed;
    file_ = nullptr;
    // A file that failed to close must not be recognised later as the one the marks belong to.
    if (!ok) closedPath_.clear();
    return ok || Fail("cannot be written", 0, errno);
}

bool RecordFile::ReadBytes(std::int32_t number, char* bytes) {
    if (!file_) return Fail("is not open", number, 0);
    if (number < 1 || number > records_)
        return Fail("has no such record (" + std::to_string(records_) + " records)", number, 0);
    // Records taken in order need no seek (which would flush the stream's buffer each time);
    // a switch between reading and writing always needs one.
    const bool inPlace = next_ == number && !lastWasWrite_;
    // Unknown until the read succeeds, so that after a failure the next access seeks. Record
    // numbers start at 1, so 0 never matches one.
    next_ = 0;
    if ((!inPlace && !Seek(number)) || std::fread(bytes, 1, size_, file_) != size_)
        return Fail("cannot be read", number, std::ferror(file_) ? errno : 0);
    next_ = number + 1;
    lastWasWrite_ = false;
    return true;
}

bool RecordFile::WriteBytes(std::int32_t number, const char* bytes, bool settled) {
    if (!file_) return Fail("is not open", number, 0);
    if (number < 1) return Fail("cannot be written", number, 0);
    const bool inPlace = next_ == number && lastWasWrite_;
    next_ = 0;
    if ((!inPlace && !Seek(number)) || std::fwrite(bytes, 1, size_, file_) != size_)
        return Fail("cannot be written", number, errno);
    if (number > records_) records_ = number;
    next_ = number + 1;
    lastWasWrite_ = true;
    const auto at = static_cast<std::size_t>(number);
    // The list grows only for a settled record: marking record 5 first makes it 6 long, with slot
    // 0 unused. A plain write clears an existing mark, since the old one spoke for the replaced
    // bytes.
    if (settled && settled_.size() <= at) settled_.resize(at + 1, false);
    if (at < settled_.size()) settled_[at] = settled;
    return true;
}

}  // namespace tarnivex
