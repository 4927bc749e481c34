/*
 * Checks the byte layout of a bend record, the reading of a table file and the building of its
 * path. A record is turned into bytes, compared field by field at fixed offsets, decoded again and
 * then read back from a file.
 */
#include <gtest/gtest.h>

#include "common/record_io.h"
#include "fixtures/temp_dir.h"
#include "material/bend_table.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

TEST(BendTable, RecordFieldsSitAtTheirOffsetsAndAPartRecordIsNone) {
    BendRecord r;
    r.InUse = -1;
    r.Radius = 2.5f;
    r.PositionConstant = 0.75f;
    for (std::size_t k = 0; k < r.Allowance.size(); ++k) r.Allowance[k] = static_cast<float>(k) / 100;
    r.Name = "2.50 mm" + std::string(41, ' ');
    r.Allowance[36] = 4.5f;
    r.Reserved = {'a', 'b', 'c', 'd'};
    const std::string bytes = BendRecordBytes(r);
    const test::TempDir dir;
    // 2 bytes of InUse, 48 of name, two singles, 37 allowances and 4 reserved bytes: 2 + 48 + 8 +
    // 148 + 4 = 210.
    ASSERT_EQ(bytes.size(), 210u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xff\xff", 2));
    EXPECT_EQ(bytes.substr(2, 48), "2.50 mm" + std::string(41, ' '));
    EXPECT_EQ(fieldbytes::LoadSingle(bytes.data() + 50), 2.5f);
    EXPECT_EQ(fieldbytes::LoadSingle(bytes.data() + 54), 0.75f);
    EXPECT_EQ(fieldbytes::LoadSingle(bytes.data() + 58 + 4), 0.01f);
    EXPECT_EQ(fieldbytes::LoadSingle(bytes.data() + 58 + 4 * 36), 4.5f);
    EXPECT_EQ(bytes.substr(206), "abcd");
    BendRecord back;
    DecodeBendRecord(bytes.data(), back);
    EXPECT_EQ(back, r);
    // A part of a record at the end of the file is no record.
    ASSERT_TRUE(ReplaceFile(dir / "T.bnd", bytes + bytes.substr(0, 100)));
    // Written as T.bnd and read as t.BND: the name must be found whatever its case.
    const auto records = ReadBendRecords(dir / "t.BND");
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0], r);
}

TEST(BendTable, PathTakesTheTrimmedMaterialName) {
    EXPECT_EQ(BendTablePath("/data/Material/PUNCH1/", " Steel "), "/data/Material/PUNCH1/Steel.bnd");
    EXPECT_FALSE(ReadBendRecords("/nonexistent/Steel.bnd"));
}

}  // namespace
}  // namespace tarnivex
