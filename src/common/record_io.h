// Fixed-length binary records, written and read field by field, little-endian, no padding:
// Integer 16-bit, Long 32-bit, Single 32-bit float, Double 64-bit float, Boolean 16-bit
// (True = -1), fixed texts padded with blanks. No struct ever goes to disk as memory.
//
// Everything here is inline: record formats are read and written by the hundred thousand, and
// a field is a handful of instructions once the call is gone.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnivex {

// One field at a byte position of a record buffer. The only place that knows the byte order.
namespace fieldbytes {

template <typename U>
inline U LoadLittle(const char* at) {
    U v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, at, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof(U); ++i)
            v = static_cast<U>(v | static_cast<U>(static_cast<unsigned char>(at[i])) << (8 * i));
    }
    return v;
}

template <typename U>
inline void StoreLittle(char* at, U v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &v, sizeof v);
    } else {
        for (std::size_t i = 0; i < sizeof(U); ++i)
            at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

inline std::int16_t LoadInteger(const char* at) {
    return static_cast<std::int16_t>(LoadLittle<std::uint16_t>(at));
}
inline std::int32_t LoadLong(const char* at) {
    return static_cast<std::int32_t>(LoadLittle<std::uint32_t>(at));
}
inline float LoadSingle(const char* at) {
    return std::bit_cast<float>(LoadLittle<std::uint32_t>(at));
}
inline double LoadDouble(const char* at) {
    return std::bit_cast<double>(LoadLittle<std::uint64_t>(at));
}

inline void StoreInteger(char* at, std::int16_t v) {
    StoreLittle(at, static_cast<std::uint16_t>(v));
}
inline void StoreLong(char* at, std::int32_t v) { StoreLittle(at, static_cast<std::uint32_t>(v)); }
inline void StoreSingle(char* at, float v) { StoreLittle(at, std::bit_cast<std::uint32_t>(v)); }
inline void StoreDouble(char* at, double v) { StoreLittle(at, std::bit_cast<std::uint64_t>(v)); }
// Exactly `length` bytes: the text cut or padded with blanks.
inline void StoreFixedText(char* at, std::string_view text, std::size_t length) {
    const std::size_t n = text.size() < length ? text.size() : length;
    std::memcpy(at, text.data(), n);
    std::memset(at + n, ' ', length - n);
}

}  // namespace fieldbytes

// Writes fields one after the other, either onto its own bytes or into a caller's buffer of
// fixed size (a record reused from one write to the next, so nothing is allocated per record).
class RecordWriter {
public:
    explicit RecordWriter(std::size_t reserve = 0) { bytes_.reserve(reserve); }
    // Fields go to buffer[0 .. size). A field that does not fit is not written and the writer
    // fails (Ok() false).
    RecordWriter(char* buffer, std::size_t size) : fixed_(buffer), capacity_(size) {}

    void Integer(std::int16_t v) {
        if (char* at = Place(2)) fieldbytes::StoreInteger(at, v);
    }
    void Long(std::int32_t v) {
        if (char* at = Place(4)) fieldbytes::StoreLong(at, v);
    }
    void Single(float v) {
        if (char* at = Place(4)) fieldbytes::StoreSingle(at, v);
    }
    void Double(double v) {
        if (char* at = Place(8)) fieldbytes::StoreDouble(at, v);
    }
    void Boolean(bool v) { Integer(v ? -1 : 0); }
    // Exactly `length` bytes: the text cut or padded with blanks.
    void FixedText(std::string_view text, std::size_t length) {
        if (char* at = Place(length)) fieldbytes::StoreFixedText(at, text, length);
    }
    void Bytes(std::string_view raw) {
        if (char* at = Place(raw.size())) std::memcpy(at, raw.data(), raw.size());
    }
    // The next `count` bytes, for a caller that fills a nested record at its own offsets; null
    // (and the writer failed) when they do not fit.
    char* Place(std::size_t count) {
        if (!fixed_) {
            const std::size_t at = bytes_.size();
            bytes_.resize(at + count);
            return bytes_.data() + at;
        }
        if (!ok_ || capacity_ - offset_ < count) {
            ok_ = false;
            return nullptr;
        }
        char* at = fixed_ + offset_;
        offset_ += count;
        return at;
    }

    std::size_t Size() const { return fixed_ ? offset_ : bytes_.size(); }
    bool Ok() const { return ok_; }
    // The bytes written, when the writer keeps its own.
    const std::string& Data() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }
    // Starts again from the first byte, keeping the storage.
    void Clear() {
        bytes_.clear();
        offset_ = 0;
        ok_ = true;
    }

private:
    std::string bytes_;
    char* fixed_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// Reads fields from a byte buffer. A read past the end marks the reader failed and gives 0 or
// an empty text; check Ok() (or AtEnd()) once the record is read.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}
    // The reader only views the bytes: a temporary would be gone before the first read.
    explicit RecordReader(std::string&&) = delete;

    std::int16_t Integer() {
        const char* at = Take(2);
        return at ? fieldbytes::LoadInteger(at) : 0;
    }
    std::int32_t Long() {
        const char* at = Take(4);
        return at ? fieldbytes::LoadLong(at) : 0;
    }
    float Single() {
        const char* at = Take(4);
        return at ? fieldbytes::LoadSingle(at) : 0.0f;
    }
    double Double() {
        const char* at = Take(8);
        return at ? fieldbytes::LoadDouble(at) : 0.0;
    }
    bool Boolean() { return Integer() != 0; }  // any non-zero value is True
    // Exactly `length` bytes, as stored (blanks kept).
    std::string FixedText(std::size_t length) { return std::string(FixedTextView(length)); }
    // The same into a string the caller keeps, whose storage is reused.
    void FixedText(std::size_t length, std::string& into) { into.assign(FixedTextView(length)); }
    // The same as a view of the buffer (empty after a failed read).
    std::string_view FixedTextView(std::size_t length) {
        const char* at = Take(length);
        return at ? std::string_view(at, length) : std::string_view();
    }
    void Skip(std::size_t count) { Take(count); }
    // The next `count` bytes, for a caller that reads a nested record at its own offsets; null
    // (and the reader failed) when they are not there.
    const char* Take(std::size_t count) {
        if (!ok_ || bytes_.size() - offset_ < count) {
            ok_ = false;
            return nullptr;
        }
        const char* at = bytes_.data() + offset_;
        offset_ += count;
        return at;
    }

    bool Ok() const { return ok_; }
    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return ok_ ? bytes_.size() - offset_ : 0; }
    bool AtEnd() const { return ok_ && offset_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// Removes trailing blanks (and NULs) from a fixed text as read.
std::string TrimFixedText(const std::string& text);

}  // namespace tarnivex
