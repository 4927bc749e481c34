// Auto-reposition's work records (layouts: FORMAT.md beside this file) and the random-access
// files that hold them. A work file is opened once per phase and records are read and written
// by number, field by field through one record buffer.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "platform/status.h"

namespace tarnivex {

// An entity waiting for, or taking part in, a zone: the entity and what the analysis learnt of
// it (534 bytes).
struct RepositionWorkRecord {
    static constexpr std::size_t kSize = 534;

    DrawingEntity Entity;
    float ClampZoneHalfWidth = 0;
    float ClampZoneDepth = 0;
    float ExtentMinX = 10000;  // as read from the source
    float ExtentMaxX = -100;

    static void Encode(const RepositionWorkRecord& record, char* bytes);
    static void Decode(const char* bytes, RepositionWorkRecord& record);
    // The fields after the entity only.
    static void EncodeTail(const RepositionWorkRecord& record, char* bytes);
};

// A hit in the clamp band: no clamp centre may stand within HalfWidth of X (8 bytes).
struct HitPoint {
    static constexpr std::size_t kSize = 8;

    float X = 0;
    float HalfWidth = 0;

    static void Encode(const HitPoint& hit, char* bytes);
    static void Decode(const char* bytes, HitPoint& hit);
    bool operator==(const HitPoint&) const = default;
};

// A file of fixed-size records numbered from 1, read and written in place. A record may be
// written marked as settled (its entity is known to come out of binding unchanged); the marks
// live beside the open file and go with a rewrite of the record.
class RecordFile {
public:
    explicit RecordFile(std::size_t recordSize) : size_(recordSize) {}
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // A new, empty file (an existing one is emptied).
    bool Create(const std::string& path);
    // An existing file, found whatever its letter case, for reading and writing. A size that is
    // not a whole number of records is refused. With keepMarks, the marks written before this
    // object last closed the same file stay, provided the file has not changed since.
    bool Open(const std::string& path, bool keepMarks = false);
    // False when written records could not be flushed to disk.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }

    std::int32_t RecordsOnFile() const { return records_; }
    bool ReadBytes(std::int32_t number, char* bytes);
    bool WriteBytes(std::int32_t number, const char* bytes, bool settled = false);
    bool Settled(std::int32_t number) const {
        return number >= 1 && static_cast<std::size_t>(number) < settled_.size() &&
               settled_[static_cast<std::size_t>(number)];
    }

    const Status& Failure() const { return status_; }

private:
    bool Fail(const std::string& what, std::int32_t record, int systemError);
    bool Seek(std::int32_t number);
    void LargeBuffer();

    std::size_t size_;
    std::FILE* file_ = nullptr;
    std::vector<char> streamBuffer_;  // the stream's buffer, kept while the file is open
    std::string path_;
    std::int32_t records_ = 0;
    // The stream stands before record next_ (0: not known) after a read or a write.
    std::int32_t next_ = 0;
    bool lastWasWrite_ = false;
    Status status_;
    // By record number; and what the file was when this object last closed it.
    std::vector<bool> settled_;
    std::string closedPath_;
    std::int64_t closedSize_ = -1;
    std::int64_t closedTime_ = 0;
};

// A RecordFile of one record type.
template <typename Record>
class WorkFile : public RecordFile {
public:
    WorkFile() : RecordFile(Record::kSize) {}

    bool Read(std::int32_t number, Record& record) {
        if (!ReadBytes(number, buffer_.data())) return false;
        Record::Decode(buffer_.data(), record);
        return true;
    }
    bool Write(std::int32_t number, const Record& record) {
        Record::Encode(record, buffer_.data());
        return WriteBytes(number, buffer_.data());
    }
    // The bytes of the record read last.
    const char* LastBytes() const { return buffer_.data(); }

private:
    std::array<char, Record::kSize> buffer_{};
};

// The stored forms (DrawingEntity::kSize bytes) of a few entities known to come out of binding
// unchanged in one binding context: binding them again may be left out, since binding depends on
// nothing but the entity and the context.
class SettledEntities {
public:
    bool Holds(const char* bytes) const;
    void Add(const char* bytes);
    void Clear() { used_ = 0; }

private:
    static constexpr std::size_t kHeld = 4;
    std::array<std::array<char, DrawingEntity::kSize>, kHeld> entries_{};
    std::size_t used_ = 0;
    std::size_t next_ = 0;
};

using WorkRecordFile = WorkFile<RepositionWorkRecord>;
using HitPointFile = WorkFile<HitPoint>;

}  // namespace tarnivex
