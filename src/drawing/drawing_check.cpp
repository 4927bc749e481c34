#include "drawing/drawing_check.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/drawing_file.h"
#include "drawing/entity.h"

namespace tarnivex {

namespace {

// The offsets of the Single fields of an entity record (FORMAT.md): points, values, both boxes,
// the tools' sizes and angles, the leads' lengths and angles, the end action's value.
std::vector<std::size_t> SingleOffsets() {
    std::vector<std::size_t> at;
    for (std::size_t o = 102; o < 230; o += 4) at.push_back(o);  // Points(1..6), Params(1..20)
    for (std::size_t o = 258; o < 290; o += 4) at.push_back(o);  // Extent1, Extent2
    for (const std::size_t tool : {290u, 389u}) {
        for (std::size_t o = 67; o < 83; o += 4) at.push_back(tool + o);  // Dims(1..4)
        at.push_back(tool + 87);                                         // AngleOffset
        at.push_back(tool + 91);                                         // Angle
    }
    for (const std::size_t lead : {488u, 500u}) {
        at.push_back(lead + 2);  // Length
        at.push_back(lead + 6);  // Angle
    }
    at.push_back(512 + 2);  // EndAction's Value
    return at;
}

// No drawing holds a number that is not one, nor one far beyond any sheet or so small that
// only bytes that are no number make it: such values are junk written over the records.
constexpr float kLargest = 1e15f;
constexpr float kSmallest = 1e-30f;

std::string JunkIn(const char* record) {
    std::int16_t code = 0;
    std::memcpy(&code, record, 2);  // little-endian on every machine we build for
    if (code < 0) return "its entity code " + std::to_string(code) + " is no entity's";
    static const std::vector<std::size_t> singles = SingleOffsets();
    for (const std::size_t at : singles) {
        float value = 0;
        std::memcpy(&value, record + at, 4);
        const float size = std::fabs(value);
        if (!std::isfinite(value) || size > kLargest || (value != 0 && size < kSmallest))
            return "the bytes at offset " + std::to_string(at) + " are no value a drawing holds";
    }
    return {};
}

}  // namespace

Status DrawingFault(const std::string& path) {
    DrawingFile file;
    DrawingHeader header;
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(header)) return file.Failure();
    // The header is record 1 itself: a count below 1 is no drawing's (a file of zero bytes).
    if (header.RecordCount < 1)
        return Status::Failure(file.Path(), "damaged drawing: the header counts " + std::to_string(header.RecordCount) +
                                                " records")
            .AtRecord(1);
    const char* first = file.ReadBytes(1);
    if (!first) return file.Failure();
    const std::string headerBytes(first, DrawingEntity::kSize);
    for (std::int32_t n = 2; n <= file.LastRecord(); ++n) {
        const char* record = file.ReadBytes(n);
        if (!record) return file.Failure();
        if (const std::string junk = JunkIn(record); !junk.empty())
            return Status::Failure(file.Path(), "damaged drawing: " + junk).AtRecord(n);
    }
    // Records past the last one the header counts may be old ones a shorter rewrite left; the
    // header again among them is the whole file written over twice.
    for (std::int32_t n = file.LastRecord() + 1; n <= file.RecordsOnFile(); ++n) {
        const char* record = file.ReadBytes(n);
        if (!record) return file.Failure();
        if (std::memcmp(record, headerBytes.data(), DrawingEntity::kSize) == 0)
            return Status::Failure(file.Path(), "damaged drawing: its header is there again past its last record " +
                                                    std::to_string(file.LastRecord()) + ", the file holds its records more than once")
                .AtRecord(n);
    }
    return Status::Success();
}

}  // namespace tarnivex
