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

}  // namespace
}  // namespace tarnivex::test
