/*
 * Checks how a drawing entity is turned into its 518-byte record and back. The tests fill an
 * entity with distinct values, encode it, and pick single fields straight out of the bytes with
 * small low-byte-first readers, so the encoder is not judged by its own decoder. Further tests
 * decode the bytes again, alone and within a longer stream, and offer records of the wrong length.
 * Texts lie in the record at fixed widths, padded with blanks, and the numbers are packed around
 * them without gaps.
 */
#include "drawing/entity.h"

#include <cstring>

#include <gtest/gtest.h>

#include "common/record_io.h"
#include "drawing/entity_helpers.h"

namespace tarnivex {
namespace {

// Each byte goes through unsigned char because a plain char may be signed, and its sign bits would
// then swamp the high byte. The bytes F9 FF join to 0xFFF9, which reads as -7.
std::int16_t I16(const std::string& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) |
                                     (static_cast<unsigned char>(b[at + 1]) << 8));
}
// Starts at the highest byte, so that each shift pushes the earlier ones up: 04 03 02 01 gives
// 0x01020304.
std::int32_t I32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<std::int32_t>(v);
}
// Copies the bit pattern. A cast from the integer would convert its value instead, and 0x3FC00000
// would not come out as 1.5.
float F32(const std::string& b, std::size_t at) {
    std::uint32_t v = static_cast<std::uint32_t>(I32(b, at));
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Every field a value of its own, so a field at a wrong offset shows.
DrawingEntity FullySet() {
    DrawingEntity e;
    e.EntityCode = 225;
    e.EntityName = "Grid Pattern      ";
    // 9 letters and 63 dots fill the 72 bytes exactly, so padding cannot hide a lost tail.
    e.Text = std::string("free text") + std::string(63, '.');
    e.Spare = -7;
    e.RecordCount = 0x01020304;
    e.Tag = 1001;
    e.Tag2 = -2;
    for (int i = 1; i <= 6; ++i) e.Points(i) = {static_cast<float>(i) + 0.5f, -static_cast<float>(i)};
    for (int i = 1; i <= 20; ++i) e.Params(i) = 100.0f + static_cast<float>(i);
    for (int i = 1; i <= 8; ++i) e.Counts(i) = static_cast<std::int16_t>(-i);
    // Beyond the 16-bit range, so a field written only two bytes wide would show.
    e.SpareLongs(1) = 70000;
    e.SpareLongs(2) = -70000;
    e.Side = -1;
    e.EndsInside = 2;
    e.Extent1(1) = {-1.25f, -2.25f};
    e.Extent1(2) = {3.25f, 4.25f};
    e.Extent2(1) = {-5.5f, -6.5f};
    e.Extent2(2) = {7.5f, 8.5f};
    // k is 1 for the first tool and 2 for the second, so exchanged tool blocks give different
    // numbers. Both descriptions are 64 long: 13 + 51 and 7 + 57.
    for (StationRecord* t : {&e.Tool, &e.Tool2}) {
        const float k = t == &e.Tool ? 1.0f : 2.0f;
        t->Defined = static_cast<std::int16_t>(-1 * k);
        t->ShapeCode = t == &e.Tool ? "E" : "U";
        t->Description = std::string(t == &e.Tool ? "RADRECT 20X10" : "LIBRARY") +
                         std::string(t == &e.Tool ? 51 : 57, '_');
        for (int i = 1; i <= 4; ++i) t->Dims(i) = k * 10.0f + static_cast<float>(i);
        t->Station = {static_cast<std::int16_t>(3 * k), static_cast<std::int16_t>(25 * k)};
        t->AngleOffset = 15.0f * k;
        t->Angle = 45.0f * k;
        t->SettingsIndex = static_cast<std::int32_t>(1234 * k);
    }
    e.LeadIn = {2, 5.5f, 90.0f, 11};
    e.LeadOut = {-3, 6.5f, 180.0f, 12};
    e.EndAction = {kActionDwell, 0.75f};
    return e;
}

TEST(EntityRecord, ClearedRecordIsBlankTextsAndZeroNumbers) {
    // Clearing starts from a full entity, so a field it passed over would show as a wrong byte.
    DrawingEntity e = FullySet();
    ClearEntity(e);
    const std::string b = EntityBytes(e);
    ASSERT_EQ(b.size(), 518u);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // The blank spans are the name with the free text, then the shape letter with the
        // description of each tool. The two tool spans lie 99 bytes apart, the length of one
        // station record.
        const bool text = (i >= 2 && i < 92) || (i >= 292 && i < 357) || (i >= 391 && i < 456);
        EXPECT_EQ(b[i], text ? ' ' : '\0') << "byte " << i;
    }
    // A default-built record is the same new record.
    EXPECT_EQ(EntityBytes(DrawingEntity{}), b);
    EXPECT_EQ(DrawingEntity{}, e);
}

TEST(EntityRecord, FieldsSitAtTheirOffsets) {
    const std::string b = EntityBytes(FullySet());
    ASSERT_EQ(b.size(), 518u);
    EXPECT_EQ(I16(b, 0), 225);
    EXPECT_EQ(b.substr(2, 18), "Grid Pattern      ");
    EXPECT_EQ(b.substr(20, 9), "free text");
    EXPECT_EQ(b[91], '.');
    EXPECT_EQ(I16(b, 92), -7);
    EXPECT_EQ(I32(b, 94), 0x01020304);
    EXPECT_EQ(I16(b, 98), 1001);
    EXPECT_EQ(I16(b, 100), -2);
    EXPECT_EQ(F32(b, 102), 1.5f);    // Points(1).X
    EXPECT_EQ(F32(b, 146), -6.0f);   // Points(6).Y
    EXPECT_EQ(F32(b, 150), 101.0f);  // Params(1)
    EXPECT_EQ(F32(b, 226), 120.0f);  // Params(20)
    EXPECT_EQ(I16(b, 230), -1);      // Counts(1)
    EXPECT_EQ(I16(b, 244), -8);      // Counts(8)
    EXPECT_EQ(I32(b, 246), 70000);
    EXPECT_EQ(I32(b, 250), -70000);
    EXPECT_EQ(I16(b, 254), -1);
    EXPECT_EQ(I16(b, 256), 2);
    EXPECT_EQ(F32(b, 258), -1.25f);
    EXPECT_EQ(F32(b, 270), 4.25f);
    EXPECT_EQ(F32(b, 274), -5.5f);
    EXPECT_EQ(F32(b, 286), 8.5f);
    for (std::size_t base : {std::size_t{290}, std::size_t{389}}) {
        const float k = base == 290 ? 1.0f : 2.0f;
        SCOPED_TRACE(base);
        EXPECT_EQ(I16(b, base), static_cast<std::int16_t>(-k));
        EXPECT_EQ(b[base + 2], base == 290 ? 'E' : 'U');
        EXPECT_EQ(b.substr(base + 3, 7), base == 290 ? "RADRECT" : "LIBRARY");
        EXPECT_EQ(b[base + 66], '_');
        EXPECT_EQ(F32(b, base + 67), k * 10 + 1);
        EXPECT_EQ(F32(b, base + 79), k * 10 + 4);
        EXPECT_EQ(I16(b, base + 83), 3 * k);
        EXPECT_EQ(I16(b, base + 85), 25 * k);
        EXPECT_EQ(F32(b, base + 87), 15 * k);
        EXPECT_EQ(F32(b, base + 91), 45 * k);
        EXPECT_EQ(I32(b, base + 95), 1234 * k);
    }
    EXPECT_EQ(I16(b, 488), 2);
    EXPECT_EQ(F32(b, 490), 5.5f);
    EXPECT_EQ(F32(b, 494), 90.0f);
    EXPECT_EQ(I16(b, 498), 11);
    EXPECT_EQ(I16(b, 500), -3);
    EXPECT_EQ(I16(b, 510), 12);
    EXPECT_EQ(I16(b, 512), kActionDwell);
    EXPECT_EQ(F32(b, 514), 0.75f);
}

TEST(EntityRecord, RoundTripIsByteExact) {
    const DrawingEntity e = FullySet();
    const std::string b = EntityBytes(e);
    DrawingEntity back;
    ASSERT_TRUE(EntityFromBytes(b, back));
    EXPECT_EQ(back, e);
    EXPECT_EQ(EntityBytes(back), b);

    // Bytes that no field normalises (NaN payloads, odd texts) survive too.
    std::string raw(518, '\0');
    // 37 is odd, so 256 neighbouring positions give 256 different bytes and the record holds every
    // byte value.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    ASSERT_TRUE(EntityFromBytes(raw, back));
    // Compares bytes and not entities, since a NaN field does not equal even itself.
    EXPECT_EQ(EntityBytes(back), raw);
}

TEST(EntityRecord, ShortTextsArePaddedLongOnesCut) {
    DrawingEntity e;
    e.EntityName = "Punch";
    e.Text = std::string(80, 'x');
    e.Tool.ShapeCode = "";
    const std::string b = EntityBytes(e);
    ASSERT_EQ(b.size(), 518u);
    EXPECT_EQ(b.substr(2, 18), "Punch             ");
    EXPECT_EQ(b.substr(20, 72), std::string(72, 'x'));
    EXPECT_EQ(I16(b, 92), 0);  // the cut text did not spill into Spare
    EXPECT_EQ(b[292], ' ');
}

// The texts in both records have the same lengths, so the second decode needs no larger buffers.
// Equal data pointers show that the strings were filled in place and not replaced.
TEST(EntityRecord, DecodingIntoAUsedEntityReusesItsTexts) {
    const std::string a = EntityBytes(FullySet());
    DrawingEntity other = FullySet();
    other.EntityName = "Punch             ";
    other.Tool.Description = std::string(64, 'd');
    const std::string b = EntityBytes(other);
    DrawingEntity e;
    ASSERT_TRUE(EntityFromBytes(a, e));
    const char* name = e.EntityName.data();
    const char* text = e.Text.data();
    const char* description = e.Tool.Description.data();
    ASSERT_TRUE(EntityFromBytes(b, e));
    EXPECT_EQ(e, other);
    EXPECT_EQ(e.EntityName.data(), name);
    EXPECT_EQ(e.Text.data(), text);
    EXPECT_EQ(e.Tool.Description.data(), description);
}

// The entity sits between a two-byte integer and a lone station record, 2 + 518 + 99 = 619 bytes.
// A routine that took one byte too many or too few would upset what follows it.
TEST(EntityRecord, ReadAndWrittenAsTheNextFieldsOfALongerRecord) {
    const DrawingEntity e = FullySet();
    RecordWriter w;
    w.Integer(7);
    WriteEntity(w, e);
    WriteStationRecord(w, e.Tool2);
    ASSERT_EQ(w.Size(), 2 + DrawingEntity::kSize + StationRecord::kSize);
    EXPECT_EQ(w.Data().substr(2, DrawingEntity::kSize), EntityBytes(e));

    RecordReader r(w.Data());
    DrawingEntity back;
    StationRecord tool;
    EXPECT_EQ(r.Integer(), 7);
    ReadEntity(r, back);
    ReadStationRecord(r, tool);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back, e);
    EXPECT_EQ(tool, e.Tool2);

    // Short of a whole record: the reader fails and the entity stays as it was.
    const std::string shortRecord = w.Data().substr(0, 100);
    // After the integer 98 bytes are left, where the entity needs 518.
    RecordReader cut(shortRecord);
    cut.Integer();
    ReadEntity(cut, back);
    EXPECT_FALSE(cut.Ok());
    EXPECT_EQ(back, e);
}

// The target is fully set while the bytes describe a blank entity, so even a partial decode would
// change it. One byte short and one byte over are both tried.
TEST(EntityRecord, WrongSizeIsRefusedAndLeavesTheEntity) {
    const DrawingEntity e = FullySet();
    DrawingEntity target = e;
    const std::string b = EntityBytes(DrawingEntity{});
    EXPECT_FALSE(EntityFromBytes(b.substr(0, 517), target));
    EXPECT_FALSE(EntityFromBytes(b + '\0', target));
    EXPECT_EQ(target, e);
}

}  // namespace
}  // namespace tarnivex
