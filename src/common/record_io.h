// Fixed-length binary records, written and read field by field, little-endian, no padding:
// Integer 16-bit, Long 32-bit, Single 32-bit float, Double 64-bit float, Boolean 16-bit
// (True = -1), fixed texts padded with blanks. No struct ever goes to disk as memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnivex {

class RecordWriter {
public:
    explicit RecordWriter(std::size_t reserve = 0) { bytes_.reserve(reserve); }

    void Integer(std::int16_t v);
    void Long(std::int32_t v);
    void Single(float v);
    void Double(double v);
    void Boolean(bool v);
    // Exactly `length` bytes: the text cut or padded with blanks.
    void FixedText(std::string_view text, std::size_t length);
    void Bytes(std::string_view raw);

    std::size_t Size() const { return bytes_.size(); }
    const std::string& Data() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Reads fields from a byte buffer. A read past the end marks the reader failed and gives 0 or
// an empty text; check Ok() (or AtEnd()) once the record is read.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}
    // The reader only views the bytes: a temporary would be gone before the first read.
    explicit RecordReader(std::string&&) = delete;

    std::int16_t Integer();
    std::int32_t Long();
    float Single();
    double Double();
    bool Boolean();  // any non-zero value is True
    // Exactly `length` bytes, as stored (blanks kept).
    std::string FixedText(std::size_t length);
    void Skip(std::size_t count);

    bool Ok() const { return ok_; }
    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return ok_ ? bytes_.size() - offset_ : 0; }
    bool AtEnd() const { return ok_ && offset_ == bytes_.size(); }

private:
    bool Take(void* out, std::size_t n);

    std::string_view bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// Removes trailing blanks (and NULs) from a fixed text as read.
std::string TrimFixedText(const std::string& text);

}  // namespace tarnivex
