// The sample installation's shape library for its punching machine: the custom shape "Keyhole"
// that KEYPLATE.drw uses, and the 60 mm round outline with its tooling option 2, "Ring Of
// Eight", and their pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "drawing/drawing_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "common/tooling_index.h"
#include "shapes/shape_store.h"
#include "shapes/tooling_options.h"

namespace tarnivex {
namespace {

// Each test runs against its own copy of the sample installation, so a test may add folders and
// files, as the copying test does with Shop, without touching the source tree or another test.
class SampleShapesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy: the paths below make what they find missing.
        std::filesystem::copy(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample", dir.Path(),
                              std::filesystem::copy_options::recursive);
        // Both folders lie inside the copy. Paths built from suite must resolve here, because the
        // tests write through it.
        suite.DataDirectory = dir / "data/";
        suite.JobRoot = dir / "jobs/";
        suite.MachineStem = "PUNCH1";
        suite.Profiling = false;
    }
    // A failed load marks the test as failed but does not stop it: the caller still gets the
    // drawing as LoadDrawing left it and goes on with its own checks.
    Drawing Load(const std::string& path) const {
        Drawing drawing;
        EXPECT_TRUE(Succeeded(LoadDrawing(path, drawing))) << path;
        return drawing;
    }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
};

TEST_F(SampleShapesTest, TheKeyholeIsACustomShapeThatASampleDrawingUses) {
    ShapeLibraryState state;
    ScanDrawings(suite, ui, state);
    // The name is listed once although KEYPLATE.drw places the shape twice, as counted below.
    EXPECT_EQ(state.UsedCustomShapes, std::vector<std::string>{"Keyhole"});
    EXPECT_EQ(FillDirectoryCombo(suite, ui, state, true, false, "").Items, std::vector<std::string>{"Keyhole"});

    const Drawing plate = Load(dir / "jobs/PUNCH1/Tarnivex/KEYPLATE.drw");
    int uses = 0;
    // Both conditions matter: an entity of another kind may carry the same text, and the stored
    // name is trimmed before it is compared.
    for (const DrawingEntity& e : plate.Entities)
        if (e.EntityCode == kCodeLibraryShape && TrimSpace(e.Text) == "Keyhole") ++uses;
    EXPECT_EQ(uses, 2);
    const std::string picture = ShapeLibraryPath(suite, "PUNCH1", "Custom", "", "Keyhole", kShapePreview, "", "", 0);
    // An unreadable file becomes an empty string and so fails the check; BM is the signature that
    // opens a Windows bitmap.
    EXPECT_TRUE(ReadFileBytes(picture).value_or("").starts_with("BM"));
    EXPECT_FALSE(Load(ShapeLibraryPath(suite, "PUNCH1", "Custom", "", "Keyhole", kShapeDrawing, "", "", 0)).Entities.empty());
}

TEST_F(SampleShapesTest, TheRoundOutlineHasOneToolingOptionWithItsDrawingAndPicture) {
    const ToolingIndex index =
        ReadToolingIndex(ShapeLibraryPath(suite, "PUNCH1", "Circle", "Outside", "60", kShapeToolingIndex, "", "", 0));
    ASSERT_TRUE(index.Ok);
    ASSERT_EQ(index.Options.size(), 1u);
    EXPECT_EQ(index.Options[0].Name, "Ring Of Eight");
    EXPECT_EQ(index.Options[0].Number, 2);
    // An exact comparison is sound here, since 45 has an exact float value.
    EXPECT_EQ(index.Options[0].AngleStep, 45.0f);

    const Drawing option = Load(ShapeLibraryPath(suite, "PUNCH1", "Circle", "Outside", "60", kShapeOptionDrawing, "", "", 2));
    // This must stop the test on a wrong count, because the loop below would pass over an empty
    // drawing without checking anything.
    ASSERT_EQ(option.Entities.size(), 8u);
    for (const DrawingEntity& hit : option.Entities) EXPECT_EQ(hit.EntityCode, kCodePunch);
    for (std::int16_t kind : {kShapePreview, kShapeSubPreview, kShapeOptionPreview}) {
        SCOPED_TRACE(kind);
        const std::string path = ShapeLibraryPath(suite, "PUNCH1", "Circle", "Outside", "60", kind, "", "", 2);
        EXPECT_TRUE(ReadFileBytes(path).value_or("").starts_with("BM")) << path;
    }
    // The next free option number for a new one.
    EXPECT_EQ(NextOptionNumber(ShapeLibraryPath(suite, "PUNCH1", "Circle", "Outside", "60", kShapeSubFolder, "", "", 0)), 3);
}

TEST_F(SampleShapesTest, TheRoundOutlinesOptionIsListedAndCopiedAsItIsWritten) {
    const auto rows = FillToolingList(suite, ui, "PUNCH1", "Circle", "Outside", "60", "Full Library");
    // The rows may be read only after this holds, as the lines below dereference the result and
    // take its first row.
    ASSERT_TRUE(rows.Ok()) << rows.Failure().Text();
    EXPECT_EQ(*rows, (std::vector<ToolingRow>{{"Ring Of Eight", 2}}));
    const auto copied = CopyToolingOption(suite, ui, "PUNCH1", "Circle", "Outside", "60", "Full Library", rows->front(), "Shop");
    ASSERT_TRUE(copied.Ok()) << copied.Failure().Text();
    // Ok() tells that no error occurred, the value inside whether the option was copied, so both
    // are checked.
    EXPECT_TRUE(*copied);
    const std::string shape = dir / "data/Shapes/PUNCH1/Circle/Outside/60/";
    // The new index holds the sample's line byte for byte, under the same number.
    EXPECT_EQ(ReadFileBytes(shape + "Shop/Tooling.lkp").value_or(""),
              ReadFileBytes(shape + "Full Library/Tooling.lkp").value_or("<missing>"));
    // The two fallbacks differ on purpose: if both files were missing, equal fallbacks would make
    // the comparison pass.
    EXPECT_EQ(ReadFileBytes(shape + "Shop/2.drw").value_or(""), ReadFileBytes(shape + "Full Library/2.drw").value_or("?"));
}

}  // namespace
}  // namespace tarnivex
