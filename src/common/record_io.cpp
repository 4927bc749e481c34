#include "common/record_io.h"

#include <bit>
#include <cstring>

namespace tarnivex {

namespace {
template <typename U>
void PutLittle(std::string& out, U value) {
    // One append per field: records are written by the hundred thousand.
    char bytes[sizeof(U)];
    for (std::size_t i = 0; i < sizeof(U); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.append(bytes, sizeof(U));
}
template <typename U>
U GetLittle(const unsigned char* p) {
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(p[i]) << (8 * i);
    return v;
}
}  // namespace

void RecordWriter::Integer(std::int16_t v) { PutLittle(bytes_, static_cast<std::uint16_t>(v)); }
void RecordWriter::Long(std::int32_t v) { PutLittle(bytes_, static_cast<std::uint32_t>(v)); }
void RecordWriter::Single(float v) { PutLittle(bytes_, std::bit_cast<std::uint32_t>(v)); }
void RecordWriter::Double(double v) { PutLittle(bytes_, std::bit_cast<std::uint64_t>(v)); }
void RecordWriter::Boolean(bool v) { Integer(v ? -1 : 0); }

void RecordWriter::FixedText(std::string_view text, std::size_t length) {
    const std::size_t n = text.size() < length ? text.size() : length;
    bytes_.append(text.data(), n);
    bytes_.append(length - n, ' ');
}

void RecordWriter::Bytes(std::string_view raw) { bytes_.append(raw.data(), raw.size()); }

bool RecordReader::Take(void* out, std::size_t n) {
    if (!ok_ || bytes_.size() - offset_ < n) {
        ok_ = false;
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, bytes_.data() + offset_, n);
    offset_ += n;
    return true;
}

std::int16_t RecordReader::Integer() {
    unsigned char b[2];
    Take(b, 2);
    return static_cast<std::int16_t>(GetLittle<std::uint16_t>(b));
}

std::int32_t RecordReader::Long() {
    unsigned char b[4];
    Take(b, 4);
    return static_cast<std::int32_t>(GetLittle<std::uint32_t>(b));
}

float RecordReader::Single() {
    unsigned char b[4];
    Take(b, 4);
    return std::bit_cast<float>(GetLittle<std::uint32_t>(b));
}

double RecordReader::Double() {
    unsigned char b[8];
    Take(b, 8);
    return std::bit_cast<double>(GetLittle<std::uint64_t>(b));
}

bool RecordReader::Boolean() { return Integer() != 0; }

std::string RecordReader::FixedText(std::size_t length) {
    if (!ok_ || bytes_.size() - offset_ < length) {
        ok_ = false;
        return {};
    }
    std::string s(bytes_.substr(offset_, length));
    offset_ += length;
    return s;
}

void RecordReader::Skip(std::size_t count) {
    if (!ok_ || bytes_.size() - offset_ < count) {
        ok_ = false;
        return;
    }
    offset_ += count;
}

std::string TrimFixedText(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return text.substr(0, end);
}

}  // namespace tarnivex
