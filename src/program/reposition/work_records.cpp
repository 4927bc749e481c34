#include "program/reposition/work_records.h"

#include <cerrno>
#include <sys/types.h>

#include "common/record_io.h"
#include "platform/files.h"

namespace tarnivex {

void RepositionWorkRecord::Encode(const RepositionWorkRecord& record, char* bytes) {
    EncodeEntity(record.Entity, bytes);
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

RecordFile::~RecordFile() { Close(); }

bool RecordFile::Fail(const std::string& what, std::int32_t record, int systemError) {
    status_ = systemError != 0 ? Status::SystemFailure(path_, what, systemError) : Status::Failure(path_, what);
    status_.Record = record;
    return false;
}

// The passes read and write whole files record by record: a buffer of many records saves a
// system call for every few of them. The C library takes the size only with a buffer given.
void RecordFile::LargeBuffer() {
    streamBuffer_.resize(std::size_t{1} << 16);
    std::setvbuf(file_, streamBuffer_.data(), _IOFBF, streamBuffer_.size());
}

bool RecordFile::Seek(std::int32_t number) {
    return fseeko(file_, static_cast<off_t>(number - 1) * static_cast<off_t>(size_), SEEK_SET) == 0;
}

bool RecordFile::Create(const std::string& path) {
    Close();
    status_ = Status::Success();
    path_ = path;
    records_ = 0;
    next_ = 0;
    file_ = std::fopen(path.c_str(), "w+b");
    if (!file_) return Fail("cannot be created", 0, errno);
    LargeBuffer();
    return true;
}

bool RecordFile::Open(const std::string& path) {
    Close();
    status_ = Status::Success();
    path_ = path;
    records_ = 0;
    next_ = 0;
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
    if (bytes < 0 || bytes % size != 0 || bytes / size > INT32_MAX) {
        Close();
        return Fail("is damaged: its size is not a whole number of " + std::to_string(size_) + "-byte records", 0, 0);
    }
    records_ = static_cast<std::int32_t>(bytes / size);
    return true;
}

bool RecordFile::Close() {
    if (!file_) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok || Fail("cannot be written", 0, errno);
}

bool RecordFile::ReadBytes(std::int32_t number, char* bytes) {
    if (!file_) return Fail("is not open", number, 0);
    if (number < 1 || number > records_)
        return Fail("has no such record (" + std::to_string(records_) + " records)", number, 0);
    // Records taken in order need no seek (which would flush the stream's buffer each time);
    // a switch between reading and writing always needs one.
    const bool inPlace = next_ == number && !lastWasWrite_;
    next_ = 0;
    if ((!inPlace && !Seek(number)) || std::fread(bytes, 1, size_, file_) != size_)
        return Fail("cannot be read", number, std::ferror(file_) ? errno : 0);
    next_ = number + 1;
    lastWasWrite_ = false;
    return true;
}

bool RecordFile::WriteBytes(std::int32_t number, const char* bytes) {
    if (!file_) return Fail("is not open", number, 0);
    if (number < 1) return Fail("cannot be written", number, 0);
    const bool inPlace = next_ == number && lastWasWrite_;
    next_ = 0;
    if ((!inPlace && !Seek(number)) || std::fwrite(bytes, 1, size_, file_) != size_)
        return Fail("cannot be written", number, errno);
    if (number > records_) records_ = number;
    next_ = number + 1;
    lastWasWrite_ = true;
    return true;
}

}  // namespace tarnivex
