// The bend-allowance table of one material on one machine: "<material>.bnd" in the machine's
// material directory, random-access 210-byte records numbered from 1, little-endian: InUse at 0,
// Name 2 (48 bytes), Radius 50, PositionConstant 54, Allowance(0 .. 36) 58, Reserved 206 (4).
// One record per die radius: the bend position constant and the allowance at every 5 degrees.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivex {

struct BendRecord {
    static constexpr std::size_t kSize = 210;
    static constexpr std::size_t kNameWidth = 48;
    static constexpr int kLastAllowance = 36;  // Allowance(36) is 180 degrees

    std::int16_t InUse = 0;                 // 0: an empty slot
    std::string Name = std::string(48, ' ');
    float Radius = 0;                       // the die radius, the record's key
    float PositionConstant = 0;
    std::array<float, 37> Allowance{};      // element k: the allowance for k x 5 degrees
    std::array<char, 4> Reserved{};         // kept as read
    bool operator==(const BendRecord&) const = default;
};

void EncodeBendRecord(const BendRecord& record, char* bytes);
void DecodeBendRecord(const char* bytes, BendRecord& record);
std::string BendRecordBytes(const BendRecord& record);

// The table's path: the material directory, the trimmed material name, ".bnd".
std::string BendTablePath(const std::string& materialDirectory, const std::string& material);

// What is wrong with a table's bytes as a whole, "" when nothing: an empty file (a table always
// keeps one record) or one of nothing but zero bytes (a record's name is blanks, never zeros).
std::string BendTableFault(std::string_view bytes);

// Why a record in use holds no die, "" when it does: a name holding a control character, or a
// radius, constant or allowance that is no number.
std::string BendRecordFault(const BendRecord& record);

// Every whole record of the file in file order, empty slots included (a trailing part of a
// record is not one). nullopt when the file does not exist, cannot be read or BendTableFault
// finds it damaged.
std::optional<std::vector<BendRecord>> ReadBendRecords(const std::string& path);

}  // namespace tarnivex
