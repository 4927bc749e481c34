#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "platform/file_bytes.h"

namespace tarnivex::test {
namespace {

// One buffer read into again and again, as a pass reads its parts: each read gives exactly the
// file's bytes, whether the file is longer or shorter than the one before.
TEST(ReadFileIntoTest, EachReadGivesTheWholeFileWhateverCameBefore) {
    TempDir dir;
    struct Case {
        const char* name;
        std::size_t size;
    };
    const Case cases[] = {
        {"a small file", 17},      {"an empty file", 0},          {"a file of a first buffer", 4096},
        {"one byte more", 4097},   {"several times the buffer", 70000}, {"shorter again", 518},
        {"the same size", 518},
    };
    std::string bytes = "left over";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) content[i] = static_cast<char>(i * 7 + c.size);
        const std::string path = dir.Write("part.drw", content);
        const Status read = ReadFileInto(path, bytes);
        ASSERT_TRUE(read.Ok) << read.Text();
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_TRUE(bytes == content);
    }
}

TEST(ReadFileIntoTest, AFileThatCannotBeReadFailsAndLeavesNothing) {
    TempDir dir;
    dir.Write("folder/inside.drw", "x");
    const std::string paths[] = {dir / "missing.drw", dir / "folder"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string bytes = "earlier part";
        const Status read = ReadFileInto(path, bytes);
        EXPECT_FALSE(read.Ok);
        EXPECT_NE(read.Text().find(path), std::string::npos) << read.Text();
        EXPECT_TRUE(bytes.empty());
    }
}

// Records taken in order through the window give the file's bytes, also where a record
// straddles the window's end and at the file's very end; the window follows a reader that goes
// back as well.
TEST(MappedFileTest, BytesTakenThroughTheWindowAreTheFilesBytes) {
    TempDir dir;
    const std::size_t record = 518, size = 3 * MappedFile::kWindow + 1234;
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131) >> 3);
    MappedFile file;
    ASSERT_TRUE(file.Open(dir.Write("Progmain.drw", content)));
    EXPECT_EQ(file.Size(), size);
    std::size_t checked = 0;
    for (std::size_t at = 0; at + record <= size; at += record, ++checked) {
        const char* bytes = file.At(at, record);
        ASSERT_NE(bytes, nullptr) << at;
        ASSERT_EQ(std::string(bytes, record), content.substr(at, record)) << at;
    }
    EXPECT_EQ(checked, size / record);
    const char* last = file.At(size - 10, 10);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last, 10), content.substr(size - 10));
    const char* first = file.At(0, 1);  // back to the start
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, content[0]);
    // Within the window now mapped, the same bytes without moving it; past it, none.
    const char* inside = file.Mapped(MappedFile::kWindow - 600, 600);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(std::string(inside, 600), content.substr(MappedFile::kWindow - 600, 600));
    EXPECT_EQ(file.Mapped(MappedFile::kWindow - 600, 601), nullptr);
    EXPECT_EQ(file.Mapped(2 * MappedFile::kWindow, 1), nullptr);
    EXPECT_EQ(file.At(0, 1), first);  // the window has not moved
}

TEST(MappedFileTest, BytesOutsideTheFileOrBeyondAQuarterWindowAreNotGiven) {
    TempDir dir;
    MappedFile file;
    ASSERT_TRUE(file.Open(dir.Write("small.drw", std::string(600, 'x'))));
    EXPECT_EQ(file.At(100, 501), nullptr);
    EXPECT_EQ(file.At(600, 1), nullptr);
    EXPECT_NE(file.At(600, 0), nullptr);
    EXPECT_EQ(file.At(0, MappedFile::kWindow / 4 + 1), nullptr);
    ASSERT_NE(file.At(82, 518), nullptr);
    EXPECT_EQ(std::string(file.At(82, 518), 518), std::string(518, 'x'));

    MappedFile empty;
    ASSERT_TRUE(empty.Open(dir.Write("empty.drw", "")));
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.At(0, 1), nullptr);
}

TEST(MappedFileTest, AFileThatCannotBeOpenedIsNotMapped) {
    TempDir dir;
    dir.Write("folder/inside.drw", "x");
    for (const std::string& path : {dir / "missing.drw", dir / "folder"}) {
        MappedFile file;
        EXPECT_FALSE(file.Open(path)) << path;
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.At(0, 1), nullptr);
    }
}

}  // namespace
}  // namespace tarnivex::test
