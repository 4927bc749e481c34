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
constexpr std::size_t kToolAt = 290;
constexpr std::size_t kDescriptionAt = kToolAt + 3;
constexpr std::size_t kCodeAt = 0;
constexpr std::size_t kCountAt = 94;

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
    std::FILE* Stream() const { return file_; }

private:
    std::FILE* file_ = nullptr;
    std::int32_t next_ = 1;
};

}  // namespace

Status SortDrawingBySequence(const std::string& drawingPath, const std::vector<SequenceTool>& tools) {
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
    StationRecord tool;
    std::uint16_t current = 0;
    for (std::int32_t r = 2; r <= last; ++r) {
        if (!source.Read(r, record.data())) return Status::Failure(path, "Cannot Read Record " + std::to_string(r));
        const std::int16_t code = fieldbytes::LoadInteger(record.data() + kCodeAt);
        if (code == kCodeReposition || code == kCodeSheetManipulation) {
            breaks.push_back(r);
            current = 0;
            continue;
        }
        if (fieldbytes::LoadInteger(record.data() + kToolAt) != 0) {
            DecodeStationRecord(record.data() + kToolAt, tool);
            const std::string description(TrimmedBlanks(tool.Description));
            const std::size_t line = finder.Find(tool, description);
            current = line < lines ? static_cast<std::uint16_t>(line + 1) : unmatched;
        }
        group[static_cast<std::size_t>(r)] = current;
    }
    breaks.push_back(last + 1);

    std::vector<char> outBuffer(1 << 16);  // outlives the stream that uses it
    AtomicFile target;
    if (!target.Open(path)) return target.Failure();
    std::FILE* out = target.Stream();
    std::setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());
    auto put = [&](std::int32_t r, bool sorted) -> bool {
        if (!source.Read(r, record.data())) return false;
        if (sorted && fieldbytes::LoadInteger(record.data() + kToolAt) != 0) {
            // The description goes back left-aligned, without its leading blanks.
            char* at = record.data() + kDescriptionAt;
            const std::string description(TrimmedBlanks(std::string_view(at, StationRecord::kDescriptionWidth)));
            fieldbytes::StoreFixedText(at, description, StationRecord::kDescriptionWidth);
        }
        return std::fwrite(record.data(), 1, kRecord, out) == kRecord;
    };

    // Write: per segment a counting sort of its records by group keeps file order inside each.
    std::vector<std::int32_t> order;
    std::vector<std::int32_t> start(static_cast<std::size_t>(unmatched) + 2);
    std::int32_t from = 1;
    for (const std::int32_t stop : breaks) {
        std::fill(start.begin(), start.end(), 0);
        const std::int32_t first = from == 1 ? 2 : from;
        for (std::int32_t r = first; r < stop; ++r) ++start[static_cast<std::size_t>(group[static_cast<std::size_t>(r)]) + 1];
        for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
        order.assign(static_cast<std::size_t>(stop - first), 0);
        for (std::int32_t r = first; r < stop; ++r)
            order[static_cast<std::size_t>(start[group[static_cast<std::size_t>(r)]]++)] = r;
        // The header stays the first record of the file.
        if (from == 1 && !put(1, false)) return Status::Failure(path, "Cannot Copy Record 1");
        for (const std::int32_t r : order)
            if (!put(r, true)) return Status::Failure(path, "Cannot Copy Record " + std::to_string(r));
        if (stop <= last && !put(stop, false)) return Status::Failure(path, "Cannot Copy Record " + std::to_string(stop));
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
