/*
 * Turns the reverse processor's hand-over files into values and back. "Reverse.pth" is read by
 * lines; the flag, sheet and tool readers go through FieldsOf, which makes one list of the whole
 * file, so a record may span lines. Fields are then taken by position, and one too many or too few
 * shifts those after it. The line records rest on a fixed width instead.
 */
#include "program/job/reverse_files.h"

#include <cstdio>

#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The comma-separated fields of a whole file, records running across line ends.
Result<std::vector<std::string>> FieldsOf(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) return bytes.Failure();
    return SplitListFields(*bytes);
}

// The file ends before a field that a record needs.
Status EndsEarly(const std::string& path) { return Status::Failure(path, kJobFileEndsEarly); }

std::string Number(double value) { return FormatDecimal(static_cast<float>(value), -1); }

}  // namespace

// ---- "Reverse.pth" ----

std::vector<std::string> ReversePathsLines(const ReversePaths& paths) {
    return {paths.JobStem, paths.ProgramName, paths.JobDirectoryName, paths.MachineDescription};
}

Status WriteReversePaths(const std::string& path, const ReversePaths& paths) {
    return WriteTextLines(path, ReversePathsLines(paths));
}

JobFileRead<ReversePaths> ReadReversePaths(const std::string& path) {
    JobFileRead<ReversePaths> read;
    const auto lines = ReadTextLines(path);
    if (!lines) {
        read.Outcome = lines.Failure();
        return read;
    }
    if (lines->size() < 4) {
        read.Outcome = Status::Failure(path, kJobFileEndsEarly).AtLine(static_cast<std::int64_t>(lines->size()) + 1);
        return read;
    }
    read.Value = {(*lines)[0], (*lines)[1], (*lines)[2], (*lines)[3]};
    return read;
}

// ---- "Finished.flg" ----

bool ReverseFinishedOk(const std::string& path) {
    const auto fields = FieldsOf(path);
    if (!fields || fields->empty()) return false;
    const std::string first = TrimBlanks((*fields)[0]);
    // The number test keeps a text such as "OK" a failure whatever LeadingNumber makes of it. Here
    // 0 passes, though FinishedFlag has it as kFailure.
    return BeginsWithNumber(first) && LeadingNumber(first) <= 0;
}

// ---- "Reverse.sht" ----

std::string ReverseSheetLine(const ReverseSheet& sheet) {
    return Number(sheet[0]) + "," + Number(sheet[1]) + "," + Number(sheet[2]) + "," + Number(sheet[3]);
}

JobFileRead<ReverseSheet> ReadReverseSheet(const std::string& path) {
    JobFileRead<ReverseSheet> read;
    const auto fields = FieldsOf(path);
    if (!fields) {
        read.Outcome = fields.Failure();
        return read;
    }
    if (fields->size() < 4) {
        read.Outcome = EndsEarly(path);
        return read;
    }
    for (std::size_t i = 0; i < 4; ++i) read.Value[i] = LeadingNumber((*fields)[i]);
    return read;
}

// ---- "Reverse.trt" ----

std::string ReverseToolLine(const ReverseTool& tool) {
    // Three fields, four dimensions and three more make the ten that ReadReverseTooling steps by,
    // so both change together.
    std::string line = IntegerText(tool.Reference) + "," + tool.Shape + "," + tool.Description;
    for (float d : tool.Dims) line += "," + Number(d);
    line += "," + IntegerText(tool.StationType) + "," + Number(tool.FixedAngle) + "," + Number(tool.IndexAngle);
    return line;
}

JobFileRead<std::vector<ReverseTool>> ReadReverseTooling(const std::string& path) {
    JobFileRead<std::vector<ReverseTool>> read;
    const auto fields = FieldsOf(path);
    if (!fields) {
        read.Outcome = fields.Failure();
        return read;
    }
    constexpr std::size_t kFields = 10;
    std::size_t next = 0;
    while (next < fields->size() && read.Value.size() < kReverseMaxTools) {
        const double reference = NearestWhole(LeadingNumber((*fields)[next]));
        // This stands before the length check, so a lone closing 0 ends the list without needing
        // nine more fields.
        if (reference <= 0) break;
        // With 25 fields, the records at 0 and 10 fit, but a third at 20 would need 30, so the
        // read fails and the two tools are dropped.
        if (next + kFields > fields->size()) {
            read.Outcome = EndsEarly(path);
            read.Value.clear();
            return read;
        }
        const auto field = [&](std::size_t i) -> const std::string& { return (*fields)[next + i]; };
        // The range is tested on the double, before the narrowing: 70000 is skipped rather than
        // cut to 16 bits.
        if (reference <= kReverseMaxReference) {
            ReverseTool tool;
            tool.Reference = static_cast<std::int16_t>(reference);
            tool.Shape = TrimBlanks(field(1));
            tool.Description = TrimBlanks(field(2));
            for (std::size_t d = 0; d < 4; ++d) tool.Dims[d] = static_cast<float>(LeadingNumber(field(3 + d)));
            tool.StationType = ToInteger16(LeadingNumber(field(7))).value_or(0);
            tool.FixedAngle = static_cast<float>(LeadingNumber(field(8)));
            tool.IndexAngle = static_cast<float>(LeadingNumber(field(9)));
            read.Value.push_back(std::move(tool));
        }
        // Skipped records advance too, which keeps the next reference aligned; they do not count
        // towards kReverseMaxTools.
        next += kFields;
    }
    return read;
}

// ---- "Reverse.rnd" ----

std::string ReverseLineRecord(std::string_view line) {
    std::string record(line.substr(0, kReverseLineWidth));
    // The exact width matters, since ReadReverseLineRecord finds a record by multiplication alone.
    record.resize(kReverseLineWidth, ' ');
    return record;
}

std::string ReadReverseLineRecord(const std::string& path, std::int32_t n) {
    const auto bytes = ReadFileBytes(ResolveExisting(path));
    if (!bytes || n < 1) return {};
    // Record 3 starts at byte 160 and needs 240 bytes in the file; a shorter last record reads as
    // empty. An n below 1 is refused above, before the subtraction could become a huge unsigned
    // offset.
    const std::size_t start = static_cast<std::size_t>(n - 1) * kReverseLineWidth;
    if (start + kReverseLineWidth > bytes->size()) return {};
    return bytes->substr(start, kReverseLineWidth);
}

}  // namespace tarnivex
