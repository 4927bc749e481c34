/*
 * Pins down the byte layout that RecordWriter produces and RecordReader takes back: low byte first
 * in numbers, two-byte Booleans, and texts padded with spaces or cut to their width, laid end to
 * end without gaps. Both keep a position that moves on with each field, so a record has to be read
 * in the order and widths it was written in. Both also keep a failure state: after one field that
 * does not fit, later ones fail too, even those that would fit.
 */
#include "common/record_io.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

TEST(RecordIo, EveryFieldTypeAtExactOffsets) {
    RecordWriter w;
    w.Integer(-2);                // 0..1
    w.Long(0x01020304);           // 2..5
    w.Single(1.5f);               // 6..9
    w.Double(-0.25);              // 10..17
    w.Boolean(true);              // 18..19
    w.Boolean(false);             // 20..21
    w.FixedText("AB", 4);         // 22..25
    w.FixedText("TOOLONG", 3);    // 26..28
    const std::string& b = w.Data();
    ASSERT_EQ(b.size(), 29u);
    // The lengths are given because the literals hold zero bytes, at which a plain C string would
    // end.
    const std::string expected = std::string("\xFE\xFF", 2) + std::string("\x04\x03\x02\x01", 4) +
                                 std::string("\x00\x00\xC0\x3F", 4) +
                                 std::string("\x00\x00\x00\x00\x00\x00\xD0\xBF", 8) +
                                 std::string("\xFF\xFF\x00\x00", 4) + "AB  " + "TOO";
    EXPECT_EQ(b, expected);

    RecordReader r(b);
    EXPECT_EQ(r.Integer(), -2);
    EXPECT_EQ(r.Long(), 0x01020304);
    EXPECT_EQ(r.Single(), 1.5f);
    EXPECT_EQ(r.Double(), -0.25);
    EXPECT_TRUE(r.Boolean());
    EXPECT_FALSE(r.Boolean());
    EXPECT_EQ(r.FixedText(4), "AB  ");
    EXPECT_EQ(r.FixedText(3), "TOO");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Ok());
}

TEST(RecordIo, ShortReadFailsAndGivesZero) {
    const std::string bytes("\x01\x00\x02", 3);
    RecordReader r(bytes);
    EXPECT_EQ(r.Integer(), 1);
    // One byte is left of the four a Long needs, so the result is 0 and not a value made from part
    // of the field.
    EXPECT_EQ(r.Long(), 0);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Integer(), 0) << "a failed reader stays failed";
    EXPECT_EQ(r.FixedText(1), "");
    EXPECT_FALSE(r.AtEnd());
}

TEST(RecordIo, FixedBufferIsWrittenInPlaceAndRefusesWhatDoesNotFit) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The writer is given 7 of the 8 bytes, so the last '#' shows that nothing goes past its
    // limit.
    RecordWriter w(buffer, 7);
    w.Integer(-2);
    w.FixedText("AB", 3);
    EXPECT_TRUE(w.Ok());
    EXPECT_EQ(w.Size(), 5u);
    w.Long(1);  // one byte short
    EXPECT_FALSE(w.Ok());
    w.Integer(3);  // would fit, but a failed writer stays failed
    EXPECT_EQ(w.Size(), 5u);
    EXPECT_EQ(std::string(buffer, 8), std::string("\xFE\xFF" "AB " "###", 8));

    // The same writer used again starts at the first byte.
    w.Clear();
    // Clear also lifts the failure; 4 + 2 = 6 bytes are written and the last two keep their '#'.
    w.Long(0x01020304);
    w.Integer(5);
    EXPECT_TRUE(w.Ok());
    EXPECT_EQ(std::string(buffer, 8), std::string("\x04\x03\x02\x01\x05\x00" "#" "#", 8));
}

TEST(RecordIo, TextsIntoAKeptStringOrAsAView) {
    const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ" "abcdefghijklmnopqrstuvwxyz";
    RecordReader r(bytes);
    std::string kept(40, '.');
    const char* storage = kept.data();
    r.FixedText(20, kept);
    EXPECT_EQ(kept, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(kept.data(), storage) << "a kept string long enough is reused";
    EXPECT_EQ(r.FixedTextView(6), "UVWXYZ");
    EXPECT_EQ(r.FixedTextView(27), "") << "past the end";
    EXPECT_FALSE(r.Ok());
    r.FixedText(1, kept);
    EXPECT_EQ(kept, "");
}

TEST(RecordIo, TrimFixedText) {
    EXPECT_EQ(TrimFixedText("Default   "), "Default");
    EXPECT_EQ(TrimFixedText(std::string("ab\0\0", 4)), "ab");
    EXPECT_EQ(TrimFixedText("    "), "");
    EXPECT_EQ(TrimFixedText(" x "), " x");
}

}  // namespace
}  // namespace tarnivex
