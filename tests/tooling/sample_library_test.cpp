#include "sample_library.h"

#include <gtest/gtest.h>

#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

const std::string kSampleTools = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Tools/PUNCH1/";

// The sample's tool library files are what their description builds, byte for byte. A file
// that differs is written beside the build for review; it is never copied over by a test.
TEST(SampleToolLibrary, FilesAreBuiltFromTheirDescription) {
    const auto built = test::BuildToolLibrary(test::SampleFullLibraryDescription());
    ASSERT_FALSE(built.empty());
    const std::string review = std::string(TARNIVEX_BINARY_DIR) + "/sample_library/";
    for (const auto& [extension, bytes] : built) {
        const std::string name = "Full Library." + extension;
        const auto stored = ReadFileBytes(kSampleTools + name);
        if (!stored || *stored != bytes) {
            ASSERT_TRUE(MakeDirectories(review));
            ASSERT_TRUE(ReplaceFile(review + name, bytes));
        }
        EXPECT_TRUE(stored) << name << " is missing; built for review in " << review;
        if (stored) {
            EXPECT_EQ(*stored, bytes) << name << " differs from its description; built for review in " << review;
        }
    }
    // No shape file of the sample stands outside the description.
    for (const auto& entry : ListDirectory(kSampleTools)) {
        const std::string ext = FileExtension(entry.name);
        if (ext == "lkp") continue;
        EXPECT_TRUE(built.count(ext)) << entry.name;
    }
}

TEST(SampleToolLibrary, DefaultToolsAreMarkedInTheirShapeFiles) {
    const auto built = test::BuildToolLibrary(test::SampleFullLibraryDescription());
    const auto& dft = built.at("dft");
    ASSERT_EQ(dft.size(), 4 * kDefaultToolRecordLength);
    for (int slot = 1; slot <= 4; ++slot) {
        const DefaultToolRecord d = DefaultToolRecordAt(dft, slot);
        ASSERT_GT(d.ToolNumber, 0) << slot;
        const ToolRecord tool = ToolRecordAt(built.at(d.ShapeCode), d.ToolNumber);
        EXPECT_EQ(tool.Dims, d.Dims) << slot;
        EXPECT_EQ(tool.ShapeName, d.ShapeName) << slot;
        const int role = slot <= 2 ? 5 : slot;
        EXPECT_EQ(tool.DefaultRole, role) << slot;
    }
}

TEST(SampleToolLibrary, AMalformedDescriptionNamesTheLine) {
    for (const char* text : {"tool Q | 5 | 1/20 | | 1", "tool A | x | 1/20 | | 1", "tool A | 5 | 1 | | 1",
                             "default 1 | D 1 | 3/20 | 0", "frobnicate"}) {
        try {
            test::BuildToolLibrary(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace tarnivex
