/*
 * Checks the memory of the last job directory and file, kept in Lastfile.lst in the program
 * directory as two name lines and an end line. The fixture puts two real files into one machine's
 * job folder, and the tests save, read or clear the memory and compare the list's exact text. A
 * read succeeds only when the remembered names lead to a file of the wanted kind on disk.
 */
#include "common/last_file.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

class LastFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        suite.ProgramDirectory = dir / "program/";
        suite.JobRoot = dir / "jobs/";
        suite.MachineStem = "PUNCH1";
        MakeDirectories(dir / "program");
        MakeDirectories(dir / "jobs/PUNCH1/Job1");
        dir.Write("jobs/PUNCH1/Job1/Part.drw", "x");
        dir.Write("jobs/PUNCH1/Job1/Plate.txt", "x");
    }
    std::string List() const { return dir.Read("program/Lastfile.lst"); }
    test::TempDir dir;
    Suite suite;
};

TEST_F(LastFileTest, SaveTrimsAndRefusesDrivesAndEmptyNames) {
    SaveLastFile(suite, "  Job1 ", " Part  ");
    EXPECT_EQ(List(), "Job1\r\nPart\r\n******\r\n");
    // Each refused save must leave the first one in the list: a directory with a colon, an empty
    // name on either side, or a file name of blanks writes nothing.
    for (auto [d, f] : {std::pair{"A:Job2", "Part"}, {"C:", "Part"}, {"Job2", ""}, {"", "Part"}, {"Job2", "   "}}) {
        SaveLastFile(suite, d, f);
        EXPECT_EQ(List(), "Job1\r\nPart\r\n******\r\n") << d << "|" << f;
    }
    ClearLastFile(suite);
    EXPECT_EQ(List(), "******\r\n");
}

TEST_F(LastFileTest, ReadByKind) {
    // Part exists as .drw and Plate as .txt. The lookup ignores case (part finds Part.drw) but
    // wants the whole name (Par finds nothing), and kinds 0 and 7 match no file.
    struct Case {
        const char* file;
        int kind;
        bool found;
    } cases[] = {
        {"Part", kLastDrawing, true}, {"Part", kLastProgram, false}, {"Part", kLastAnyFile, true},
        {"Plate", kLastAnyFile, true}, {"Plate", kLastDrawing, false}, {"part", kLastDrawing, true},
        {"Par", kLastAnyFile, false}, {"Part", 0, false}, {"Part", 7, false},
    };
    for (const auto& c : cases) {
        SaveLastFile(suite, "Job1", c.file);
        std::string dirName = "before", fileName = "before";
        EXPECT_EQ(ReadLastFile(suite, dirName, fileName, c.kind), c.found) << c.file << " kind " << c.kind;
        // The names are handed out even when the read finds no file.
        EXPECT_EQ(dirName, "Job1");
        EXPECT_EQ(fileName, c.file);
        // Nothing found empties the memory.
        EXPECT_EQ(List(), c.found ? std::string("Job1\r\n") + c.file + "\r\n******\r\n" : "******\r\n")
            << c.file << " kind " << c.kind;
    }
}

TEST_F(LastFileTest, EmptyOrMissingMemoryLeavesTheNamesAlone) {
    std::string dirName = "d", fileName = "f";
    EXPECT_FALSE(ReadLastFile(suite, dirName, fileName, kLastDrawing));  // no list yet
    EXPECT_EQ(List(), "******\r\n");
    // A blank first line counts as no directory, so Job1 on the second line is not taken as a
    // file.
    dir.Write("program/Lastfile.lst", "   \r\nJob1\r\n");
    EXPECT_FALSE(ReadLastFile(suite, dirName, fileName, kLastDrawing));
    EXPECT_EQ(dirName, "d");
    EXPECT_EQ(fileName, "f");
}

TEST_F(LastFileTest, CommaInTheDirectoryNameCutsIt) {
    // "Job1,Part" reads back as directory Job1 and file Part.
    SaveLastFile(suite, "Job1,Part", "Other");
    std::string dirName, fileName;
    EXPECT_TRUE(ReadLastFile(suite, dirName, fileName, kLastDrawing));
    EXPECT_EQ(dirName, "Job1");
    EXPECT_EQ(fileName, "Part");
}

TEST_F(LastFileTest, NamesFromTheFileStayInsideTheJobFolder) {
    dir.Write("jobs/PUNCH1/Secret.drw", "x");
    dir.Write("program/Lastfile.lst", "..\r\nSecret\r\n******\r\n");
    std::string dirName, fileName;
    EXPECT_FALSE(ReadLastFile(suite, dirName, fileName, kLastDrawing));
    EXPECT_EQ(List(), "******\r\n");
}

TEST_F(LastFileTest, AChangeOfMachineFindsNothing) {
    SaveLastFile(suite, "Job1", "Part");
    // The list stores no machine, so the same names are now sought under COMBI1, which has no job
    // folder here.
    suite.MachineStem = "COMBI1";
    std::string dirName, fileName;
    EXPECT_FALSE(ReadLastFile(suite, dirName, fileName, kLastDrawing));
}

}  // namespace
}  // namespace tarnivex
