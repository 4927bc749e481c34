/*
 * Compares the stored sample tool libraries with what their descriptions build, in both
 * directions, and then checks that the parts of the PUNCH1 library agree: default-tool records
 * with the tools they name, and the special tool's index entry with its drawing and record. The
 * last test feeds the builder lines it must refuse. Files built for comparison go under the build
 * directory, beside which a failure can be examined.
 */
#include "sample_library.h"

#include <gtest/gtest.h>

#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "fixtures/drawing_builder.h"
#include "tooling/tool_commit.h"
#include "tooling/tool_editor.h"
#include "common/tool_records.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

const std::string kSampleTools = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Tools/PUNCH1/";

// The sample's tool library files of each machine are what their description builds, byte for
// byte. A file that differs is written beside the build for review; it is never copied over by
// a test.
TEST(SampleToolLibrary, FilesAreBuiltFromTheirDescription) {
    for (const std::string machine : {"PUNCH1", "COMBI1"}) {
        SCOPED_TRACE(machine);
        const std::string tools = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Tools/" + machine + "/";
        const auto built = test::BuildToolLibrary(test::SampleFullLibraryDescription(machine));
        // With nothing built, the loop below would pass without comparing a single file.
        ASSERT_FALSE(built.empty());
        const std::string review = std::string(TARNIVEX_BINARY_DIR) + "/sample_library/" + machine + "/";
        for (const auto& [extension, bytes] : built) {
            const std::string name = "Full Library." + extension;
            const auto stored = ReadFileBytes(tools + name);
            // The copy is written before the expectations, so it is already there when they report
            // it. They do not end the loop, so one run shows all the files that differ.
            if (!stored || *stored != bytes) {
                ASSERT_TRUE(MakeDirectories(review));
                ASSERT_TRUE(ReplaceFile(review + name, bytes));
            }
            EXPECT_TRUE(stored) << name << " is missing; built for review in " << review;
            if (stored) {
                EXPECT_EQ(*stored, bytes) << name << " differs from its description; built for review in " << review;
            }
        }
        // No shape file or default-tool file of the sample stands outside the description.
        for (const auto& entry : ListDirectory(tools)) {
            const std::string ext = FileExtension(entry.name);
            // An extension of digits alone, such as "1", is a drawing and has no entry in the
            // built map.
            if (ext == "lkp" || ext.find_first_not_of("0123456789") == std::string::npos) continue;  // index, drawings
            EXPECT_TRUE(built.count(ext)) << entry.name;
        }
    }
}

TEST(SampleToolLibrary, DefaultToolsAreMarkedInTheirShapeFiles) {
    const auto built = test::BuildToolLibrary(test::SampleFullLibraryDescription());
    const auto& dft = built.at("dft");
    // The length is checked first because the loop reads all four records by position.
    ASSERT_EQ(dft.size(), 4 * kDefaultToolRecordLength);
    for (int slot = 1; slot <= 4; ++slot) {
        const DefaultToolRecord d = DefaultToolRecordAt(dft, slot);
        // The number is used below as a position counted from 1, so an unset slot must stop the
        // test here.
        ASSERT_GT(d.ToolNumber, 0) << slot;
        const ToolRecord tool = ToolRecordAt(built.at(d.ShapeCode), d.ToolNumber);
        EXPECT_EQ(tool.Dims, d.Dims) << slot;
        EXPECT_EQ(tool.ShapeName, d.ShapeName) << slot;
        // The sample uses one tool for slots 1 and 2, which gives it the joint role 5; slots 3 and
        // 4 give their own number.
        const int role = slot <= 2 ? 5 : slot;
        EXPECT_EQ(tool.DefaultRole, role) << slot;
    }
}

// The special tool: its index entry names its drawing, whose header gives the sizes that its
// record in file "S" holds.
TEST(SampleToolLibrary, TheSpecialToolIsDrawnIndexedAndInItsShapeFile) {
    // Each index entry is a name, a comma and the drawing's number followed by a blank; here
    // number 1 leads to "Full Library.1".
    EXPECT_EQ(*ReadFileBytes(kSampleTools + "Full Library.lkp"), "FLANGE, 1 \r\n******\r\n");
    // A flange outline of 40.126 x 12.5: a move to its corner and four lines.
    const Drawing drawing = test::DrawingBuilder()
                                .Material("Default")
                                .Sheet(40.126f, 12.5f)
                                .Add(test::MakeLine(kCodeMove, 0, 0, 0, 0))
                                .Add(test::MakeLine(kCodeLineProfile, 0, 0, 40.126f, 0))
                                .Add(test::MakeLine(kCodeLineProfile, 40.126f, 0, 40.126f, 12.5f))
                                .Add(test::MakeLine(kCodeLineProfile, 40.126f, 12.5f, 0, 12.5f))
                                .Add(test::MakeLine(kCodeLineProfile, 0, 12.5f, 0, 0))
                                .Build();
    const std::string built = std::string(TARNIVEX_BINARY_DIR) + "/sample_library/Full Library.1";
    ASSERT_TRUE(MakeDirectories(std::string(TARNIVEX_BINARY_DIR) + "/sample_library"));
    ASSERT_TRUE(SaveDrawing(built, drawing));
    const auto stored = ReadFileBytes(kSampleTools + "Full Library.1");
    ASSERT_TRUE(stored) << "missing; built for review in " << built;
    // The files are compared inside EXPECT_TRUE so that a failure prints the path and not the
    // drawing's bytes.
    EXPECT_TRUE(*stored == *ReadFileBytes(built)) << "differs from " << built;

    const std::string base = kSampleTools + "Full Library.";
    // The drawing's 40.126 comes out rounded to two decimals as 40.13, and the record below must
    // hold that rounded size; 12.5 is unchanged.
    EXPECT_EQ(SpecialToolSizes(base, "FLANGE"), (std::array<double, 2>{40.13, 12.5}));
    const auto specials = ReadPresentTools(base + "S", 'S');
    ASSERT_EQ(specials.size(), 1u);
    EXPECT_EQ(specials[0].Tool.Dims, (std::array<float, 4>{40.13f, 12.5f, 0, 0}));
    // The only indexed special tool already has its record, so none is left to add.
    EXPECT_TRUE(SpecialToolsToAdd(base)->empty());
}

TEST(SampleToolLibrary, AMalformedDescriptionNamesTheLine) {
    // In order: a letter without a shape, a size that is no number, a station without a class, a
    // name after an ordinary letter, a default before its tool, and an unknown word. Each text is
    // a single line, so the message must contain it whole.
    for (const char* text : {"tool Q | 5 | 1/20 | | 1", "tool A | x | 1/20 | | 1", "tool A | 5 | 1 | | 1",
                             "tool A ROUND | 5 | 1/20 | | 1",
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
