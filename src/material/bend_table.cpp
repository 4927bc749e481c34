/*
 * Turns bend-allowance records into fixed 210-byte blocks and back, and loads a whole table file.
 * EncodeBendRecord and DecodeBendRecord share the offsets in `at`, so a field moved there moves
 * for both. ReadBendRecords refuses a damaged file through BendTableFault before it decodes
 * anything; BendRecordFault judges a single record and is not applied during the read.
 */
#include "material/bend_table.h"

#include <cmath>

#include "common/record_io.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {
namespace at {
constexpr std::size_t InUse = 0;
constexpr std::size_t Name = 2;
constexpr std::size_t Radius = 50;
constexpr std::size_t PositionConstant = 54;
constexpr std::size_t Allowance = 58;
// The 37 four-byte allowances fill 58 to 205, so these four bytes end the record at 210, which is
// BendRecord::kSize.
constexpr std::size_t Reserved = 206;
}  // namespace at
}  // namespace

void EncodeBendRecord(const BendRecord& r, char* p) {
    using namespace fieldbytes;
    StoreInteger(p + at::InUse, r.InUse);
    StoreFixedText(p + at::Name, r.Name, BendRecord::kNameWidth);
    StoreSingle(p + at::Radius, r.Radius);
    StoreSingle(p + at::PositionConstant, r.PositionConstant);
    for (std::size_t k = 0; k < r.Allowance.size(); ++k) StoreSingle(p + at::Allowance + 4 * k, r.Allowance[k]);
    for (std::size_t k = 0; k < r.Reserved.size(); ++k) p[at::Reserved + k] = r.Reserved[k];
}

void DecodeBendRecord(const char* p, BendRecord& r) {
    using namespace fieldbytes;
    r.InUse = LoadInteger(p + at::InUse);
    r.Name.assign(p + at::Name, BendRecord::kNameWidth);
    r.Radius = LoadSingle(p + at::Radius);
    r.PositionConstant = LoadSingle(p + at::PositionConstant);
    for (std::size_t k = 0; k < r.Allowance.size(); ++k) r.Allowance[k] = LoadSingle(p + at::Allowance + 4 * k);
    for (std::size_t k = 0; k < r.Reserved.size(); ++k) r.Reserved[k] = p[at::Reserved + k];
}

std::string BendRecordBytes(const BendRecord& record) {
    std::string bytes(BendRecord::kSize, '\0');
    // EncodeBendRecord checks no length; the buffer has to hold kSize bytes already.
    EncodeBendRecord(record, bytes.data());
    return bytes;
}

std::string BendTablePath(const std::string& materialDirectory, const std::string& material) {
    return materialDirectory + TrimBlanks(material) + ".bnd";
}

std::string BendTableFault(std::string_view bytes) {
    if (bytes.empty()) return "Bend Table Is Empty !";
    if (bytes.find_first_not_of('\0') == std::string_view::npos) return "Bend Table Holds Nothing But Zero Bytes !";
    return {};
}

std::string BendRecordFault(const BendRecord& record) {
    for (char c : record.Name) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return "Its Name Holds A Control Character";
    }
    bool finite = std::isfinite(record.Radius) && std::isfinite(record.PositionConstant);
    for (float a : record.Allowance) finite = finite && std::isfinite(a);
    return finite ? std::string() : "A Value Is Not A Number";
}

std::optional<std::vector<BendRecord>> ReadBendRecords(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes || !BendTableFault(*bytes).empty()) return std::nullopt;
    // Whole-number division drops a trailing part: 430 bytes give 2 records and leave 10 bytes
    // unread. A damage-free file under 210 bytes gives an empty list, not nullopt.
    std::vector<BendRecord> records(bytes->size() / BendRecord::kSize);
    for (std::size_t i = 0; i < records.size(); ++i) DecodeBendRecord(bytes->data() + i * BendRecord::kSize, records[i]);
    return records;
}

}  // namespace tarnivex
