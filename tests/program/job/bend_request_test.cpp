/*
 * These tests fix the exact text of a bend request file and what its reader accepts. Requests are
 * written to a temporary folder, compared byte by byte and read back. The writer is strict about
 * its format, while the reader tolerates other line ends, blanks and spellings of the file name,
 * and reports the line where a file ends too soon.
 */
#include "program/job/bend_request.h"

#include <gtest/gtest.h>

#include "common/text_format.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::TempDir;

TEST(BendRequestFile, TextsQuotedNumbersBareWithoutAZeroBeforeThePoint) {
    // The cases pin what a plain round trip would miss: 0.5 is written as .5, 3.0 as 3, and a
    // comma inside quotes does not split the text.
    struct Case {
        const char* name;
        BendRequest request;
        const char* bytes;
    } cases[] = {
        {"a fraction", {1, "Punch One 30 Station Turret", "PUNCH1", "Steel", 0.5f, 1},
         "1,\"Punch One 30 Station Turret\",\"PUNCH1\"\r\n\"Steel\",.5\r\n1\r\n******\r\n"},
        {"a name with blanks around it, a whole thickness", {12, "Combi", "COMBI1", "  Alu 5754 ", 3.0f, 1},
         "12,\"Combi\",\"COMBI1\"\r\n\"Alu 5754\",3\r\n1\r\n******\r\n"},
        {"a comma in a quoted text", {2, "Punch, 20 Stations", "P2", "A.B", 1.25f, 0},
         "2,\"Punch, 20 Stations\",\"P2\"\r\n\"A.B\",1.25\r\n0\r\n******\r\n"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Succeeded(WriteBendRequest(dir / "Bends.cfg", c.request)));
        EXPECT_EQ(dir.Read("Bends.cfg"), c.bytes);
        const auto read = ReadBendRequest(dir / "Bends.cfg");
        ASSERT_TRUE(read);
        BendRequest expected = c.request;
        // The writer drops blanks around the material, so the value read back differs from the
        // request by exactly that.
        expected.Material = TrimBlanks(expected.Material);
        EXPECT_EQ(read.Value, expected);
    }
}

TEST(BendRequestFile, ReaderTakesHandWrittenLinesAndSaysWhatIsMissing) {
    TempDir dir;
    // Another case of the name, LF only, blanks around items, a leading zero and a sign.
    dir.Write("BENDS.CFG", " 3 , \"M\" , \"STEM\"\n \"  Brass \" , 0.75\n 1 \n");
    // This file also lacks the closing line of asterisks, so the reader does not depend on it.
    const auto read = ReadBendRequest(dir / "Bends.cfg");
    ASSERT_TRUE(read);
    EXPECT_EQ(read.Value, (BendRequest{3, "M", "STEM", "Brass", 0.75f, 1}));

    EXPECT_TRUE(ReadBendRequest(dir / "None.cfg").Outcome.Absent());
    dir.Write("Short.cfg", "1,\"M\",\"S\"\r\n");
    const auto shortRead = ReadBendRequest(dir / "Short.cfg");
    EXPECT_EQ(shortRead.Outcome.Cause, kJobFileEndsEarly);
    EXPECT_EQ(shortRead.Outcome.Line, 2);
    EXPECT_EQ(shortRead.Value.ShowFlag, 0);

    // Numbers no field can hold read as 0, never as a wrapped or infinite value.
    dir.Write("Huge.cfg", "99999,\"M\",\"S\"\r\n\"X\",1" + std::string(60, '0') + "\r\n70000\r\n******\r\n");
    // A 1 followed by 60 zeros is far beyond the largest float, about 3.4e38. The file as a whole
    // still counts as read.
    const auto huge = ReadBendRequest(dir / "Huge.cfg");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge.Value.MachineNumber, 0);
    EXPECT_EQ(huge.Value.Thickness, 0.0f);
    EXPECT_EQ(huge.Value.ShowFlag, 0);
}

// A quote inside a text would end it early for a reader, so the writer refuses the request.
TEST(BendRequestFile, AQuoteInATextIsRefusedAndNothingWritten) {
    TempDir dir;
    const Status refused = WriteBendRequest(dir / "Bends.cfg", {1, "The \"Big\" Press", "P", "Steel", 1, 1});
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(dir.Read("Bends.cfg"), "");
    // A leftover in another letter case goes: one request remains, under its own spelling.
    dir.Write("bends.CFG", "old");
    ASSERT_TRUE(Succeeded(WriteBendRequest(dir / "Bends.cfg", {1, "D", "P", "Steel", 1, 1})));
    EXPECT_EQ(dir.Read("Bends.cfg").substr(0, 2), "1,");
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);
}

}  // namespace
}  // namespace tarnivex
