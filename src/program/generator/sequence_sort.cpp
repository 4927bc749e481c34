#include "program/generator/sequence_sort.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "common/record_io.h"
#include "common/text_format.h"
#include "drawing/entity.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/generator/turret_model.h"

namespace tarnivex {
namespace {

constexpr std::size_t kRecord = DrawingEntity::kSize;
constexpr std::size_t kToolAt = recordat::Tool;
constexpr std::size_t kDescriptionAt = kToolAt + recordat::Description;
constexpr std::size_t kCodeAt = recordat::EntityCode;
constexpr std::size_t kCountAt = recordat::RecordCount;
// The bytes of a tool slot that decide its line: up to and with its angle in the station.
constexpr std::size_t kToolKeyBytes = 91;

// Which line of the sequence a tooled record belongs to: the first it matches.
class LineFinder {
public:
    explicit LineFinder(const std::vector<SequenceTool>& tools) : tools_(tools) {}

    // Index of the first matching line, or tools.size() when none matches.
    std::size_t Find(const StationRecord& tool, const std::string& description) {
        for (std::size_t k = 0; k < tools_.size(); ++k) {
            const SequenceTool& line = tools_[k];
            if (line.TypeNumber != tool.Station.TypeNumber || line.ShapeCode != tool.ShapeCode ||
                line.Description != description)
                continue;
            bool dims = true;
            for (std::size_t d = 0; d < 4; ++d) dims = dims && line.Dims[d] == tool.Dims.Items[d];
            if (dims && line.AngleText == AngleText(tool)) return k;
        }
        return tools_.size();
    }

private:
    // The angle texts of a drawing repeat: worked out once per class and angle.
    const std::string& AngleText(const StationRecord& tool) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &tool.AngleOffset, sizeof tool.AngleOffset);
        bits |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(tool.Station.TypeClass)) << 32;
        auto it = angles_.find(bits);
        if (it == angles_.end()) it = angles_.emplace(bits, ToolAngleText(tool.Station.TypeClass, tool.AngleOffset)).first;
        return it->second;
    }

    const std::vector<SequenceTool>& tools_;
    std::unordered_map<std::uint64_t, std::string> angles_;
};

// Blanks trimmed at both ends, as the suite trims texts.
std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The description goes back left-aligned, without its leading blanks.
void LeftAlignDescription(char* record) {
    if (fieldbytes::LoadInteger(record + kToolAt) == 0 || record[kDescriptionAt] != ' ') return;
    char* at = record + kDescriptionAt;
    const std::string description(TrimmedBlanks(std::string_view(at, StationRecord::kDescriptionWidth)));
    fieldbytes::StoreFixedText(at, description, StationRecord::kDescriptionWidth);
}

class RecordSource {
public:
    ~RecordSource() {
        if (file_) std::fclose(file_);
    }
    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        return file_ != nullptr;
    }
    // Records asked for in order need no seek; a seek drops the stream's buffer.
    bool Read(std::int32_t number, char* into) {
        if (number != next_) {
            const long offset = static_cast<long>(number - 1) * static_cast<long>(kRecord);
            if (std::fseek(file_, offset, SEEK_SET) != 0) return false;
        }
        if (std::fread(into, 1, kRecord, file_) != kRecord) return false;
        next_ = number + 1;
        return true;
    }
    // Records from to stop - 1 in file order, in large blocks.
    template <typename Each>
    bool ReadRange(std::int32_t from, std::int32_t stop, Each each) {
        constexpr std::int32_t kBlock = 256;
        block_.resize(static_cast<std::size_t>(kBlock) * kRecord);
        for (std::int32_t r = from; r < stop; r += kBlock) {
            const std::int32_t n = std::min(kBlock, stop - r);
            if (r != next_ && std::fseek(file_, static_cast<long>(r - 1) * static_cast<long>(kRecord), SEEK_SET) != 0)
                return false;
            const std::size_t bytes = static_cast<std::size_t>(n) * kRecord;
            if (std::fread(block_.data(), 1, bytes, file_) != bytes) return false;
            next_ = r + n;
            for (std::int32_t k = 0; k < n; ++k) each(r + k, block_.data() + static_cast<std::size_t>(k) * kRecord);
        }
        return true;
    }

private:
    std::FILE* file_ = nullptr;
    std::int32_t next_ = 1;
    std::vector<char> block_;
};

}  // namespace

Status SortDrawingBySequence(const std::string& drawingPath, const std::vector<SequenceTool>& tools,
                             std::int32_t windowRecords) {
    windowRecords = std::max<std::int32_t>(1, windowRecords);
    const std::string path = ResolveExisting(drawingPath);
    if (path.empty()) return Status::Failure(drawingPath, "File Not Found");
    const std::int64_t bytes = FileSize(path);
    if (bytes < static_cast<std::int64_t>(kRecord) || bytes % static_cast<std::int64_t>(kRecord) != 0)
        return Status::Failure(path, "Not A Drawing File");
    const auto onFile = static_cast<std::int32_t>(bytes / static_cast<std::int64_t>(kRecord));

    RecordSource source;
    if (!source.Open(path)) return Status::SystemFailure(path, "Cannot Open The File", errno);
    std::array<char, kRecord> record{};
    if (!source.Read(1, record.data())) return Status::Failure(path, "Cannot Read Record 1");
    const std::int32_t last = fieldbytes::LoadLong(record.data() + kCountAt);
    if (last < 1 || last > onFile) return Status::Failure(path, "Record Count Beyond The End Of The File");

    // Classify: each record's group is the sequence line of the tooled record it follows (or
    // that it is); 0 the records before a segment's first tooled record, lines + 1 no line.
    const std::uint16_t lines = static_cast<std::uint16_t>(std::min<std::size_t>(tools.size(), 65000));
    const std::uint16_t unmatched = static_cast<std::uint16_t>(lines + 1);
    std::vector<std::uint16_t> group(static_cast<std::size_t>(last) + 1, 0);
    std::vector<std::int32_t> breaks;
    LineFinder finder(tools);
    // A drawing repeats a few tools many times: the line of a tool's bytes is found once.
    std::unordered_map<std::string, std::uint16_t> known;
    std::string slot;
    StationRecord tool;
    std::uint16_t current = 0;
    const bool read = source.ReadRange(2, last + 1, [&](std::int32_t r, const char* at) {
        const std::int16_t code = fieldbytes::LoadInteger(at + kCodeAt);
        if (code == kCodeReposition || code == kCodeSheetManipulation) {
            breaks.push_back(r);
            current = 0;
            return;
        }
        if (fieldbytes::LoadInteger(at + kToolAt) != 0) {
            slot.assign(at + kToolAt, kToolKeyBytes);
            auto it = known.find(slot);
            if (it == known.end()) {
                DecodeStationRecord(at + kToolAt, tool);
                const std::size_t line = finder.Find(tool, std::string(TrimmedBlanks(tool.Description)));
                it = known.emplace(slot, line < lines ? static_cast<std::uint16_t>(line + 1) : unmatched).first;
            }
            current = it->second;
        }
        group[static_cast<std::size_t>(r)] = current;
    });
    if (!read) return Status::Failure(path, "Cannot Read Records 2 To " + std::to_string(last));
    breaks.push_back(last + 1);

    std::vector<char> outBuffer(1 << 16);  // outlives the stream that uses it
    AtomicFile target;
    if (!target.Open(path, Durability::WorkFile)) return target.Failure();
    std::FILE* out = target.Stream();
    std::setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());
    auto put = [&](std::int32_t r) -> bool {
        return source.Read(r, record.data()) && std::fwrite(record.data(), 1, kRecord, out) == kRecord;
    };

    // Write: per segment a counting sort by group gives each record its place, file order kept
    // inside a group. The segment is then read in file order, window by window of places, so
    // that the reads stay sequential and the memory bounded.
    std::vector<std::int32_t> place;
    std::vector<std::int32_t> start(static_cast<std::size_t>(unmatched) + 2);
    std::vector<char> window;
    std::int32_t from = 1;
    for (const std::int32_t stop : breaks) {
        // The header stays the first record of the file.
        if (from == 1 && !put(1)) return Status::Failure(path, "Cannot Copy Record 1");
        const std::int32_t first = from == 1 ? 2 : from;
        const std::int32_t size = stop - first;
        std::fill(start.begin(), start.end(), 0);
        for (std::int32_t r = first; r < stop; ++r) ++start[static_cast<std::size_t>(group[static_cast<std::size_t>(r)]) + 1];
        for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
        place.assign(static_cast<std::size_t>(size), 0);
        for (std::int32_t r = first; r < stop; ++r)
            place[static_cast<std::size_t>(r - first)] = start[group[static_cast<std::size_t>(r)]]++;
        for (std::int32_t low = 0; low < size; low += windowRecords) {
            const std::int32_t high = std::min(size, low + windowRecords);
            window.resize(static_cast<std::size_t>(high - low) * kRecord);
            if (!source.ReadRange(first, stop, [&](std::int32_t r, const char* bytes) {
                    const std::int32_t at = place[static_cast<std::size_t>(r - first)];
                    if (at >= low && at < high)
                        std::memcpy(window.data() + static_cast<std::size_t>(at - low) * kRecord, bytes, kRecord);
                }))
                return Status::Failure(path, "Cannot Read Records " + std::to_string(first) + " To " +
                                                 std::to_string(stop - 1));
            for (std::int32_t k = 0; k < high - low; ++k) {
                char* bytes = window.data() + static_cast<std::size_t>(k) * kRecord;
                LeftAlignDescription(bytes);
            }
            if (std::fwrite(window.data(), 1, window.size(), out) != window.size())
                return Status::SystemFailure(target.TemporaryPath(), "Cannot Write The File", errno);
        }
        if (stop <= last && !put(stop)) return Status::Failure(path, "Cannot Copy Record " + std::to_string(stop));
        from = stop + 1;
    }
    // Records past the header's count are no part of the drawing, but they are not lost.
    for (std::int32_t r = last + 1; r <= onFile; ++r)
        if (!source.Read(r, record.data()) || std::fwrite(record.data(), 1, kRecord, out) != kRecord)
            return Status::Failure(path, "Cannot Copy Record " + std::to_string(r));
    if (std::fflush(out) != 0) return Status::SystemFailure(target.TemporaryPath(), "Cannot Write The File", errno);
    if (!target.Commit()) return target.Failure();
    return Status::Success();
}

}  // namespace tarnivex
