/*
 * Checks the preview pictures from two sides. The sample's stored bitmaps are compared byte for
 * byte with what the code draws now, so a change in the drawing code shows up until they are
 * redrawn. Small drawings built on the spot are then probed for marks at known millimetre
 * positions, which Pixel converts to pixels by its own arithmetic.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing_preview.h"
#include "common/text_format.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// The drawings of the sample's job folders.
std::vector<std::string> SampleDrawings() {
    std::vector<std::string> drawings;
    const std::filesystem::path jobs = std::filesystem::path(TARNIVEX_SOURCE_DIR) / "data/sample/jobs";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(jobs)) {
        const std::string name = entry.path().string();
        // The extension is compared in upper case, so ".drw" and ".DRW" are both taken.
        if (entry.is_regular_file() && ToUpper(FileExtension(name)) == "DRW") drawings.push_back(name);
    }
    return drawings;
}

TEST(SamplePreviews, EverySampleDrawingComesWithItsPreviewAsItIsDrawnNow) {
    const std::vector<std::string> drawings = SampleDrawings();
    ASSERT_FALSE(drawings.empty());
    for (const std::string& drawing : drawings) {
        // Replaces the three letters of the extension; the bitmap's own extension is expected in
        // lower case.
        const std::string bitmap = drawing.substr(0, drawing.size() - 3) + "bmp";
        const auto drawn = DrawingPreviewBitmap(drawing, FoldersOfJobDrawing(drawing));
        // A drawing that cannot be drawn ends the test, while a differing or missing bitmap below
        // is noted and the loop goes on.
        ASSERT_TRUE(drawn) << drawn.Failure().Text();
        const auto stored = ReadFileBytes(bitmap);
        EXPECT_TRUE(stored.has_value() && *stored == *drawn)
            << bitmap << (stored ? " is not" : " is missing, and is") << " the drawing's preview: scripts/sample-previews draws it";
    }
}

// A sheet of 100 x 50: the picture holds it 3.88 pixels a millimetre, centred.
QPoint Pixel(double x, double y) {
    // This matches Frame only while the measured box is the 100 x 50 sheet itself, so the entities
    // of the cases must stay inside it. {50, 25} gives pixel {202, 150} and {0, 0} gives {8, 247}.
    const double scale = std::min((kPreviewWidth - 16) / 100.0, (kPreviewHeight - 16) / 50.0);
    return {static_cast<int>(kPreviewWidth / 2 + (x - 50) * scale), static_cast<int>(kPreviewHeight / 2 - (y - 25) * scale)};
}

// Whether a mark lies within a pixel of the point.
bool Marked(const QImage& image, double x, double y) {
    const QPoint at = Pixel(x, y);
    // The 3 x 3 pixels allow for the cut to whole pixels in Pixel and for the line's own rounding.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(at.x() + dx, at.y() + dy) != QColor(Qt::white)) return true;
    return false;
}

TEST(DrawingPreviewTest, EachEntityIsDrawnWhereItLies) {
    const StationRecord round10 = MakeTool("A", 10, 10, 20);
    // Turned 45 degrees, the corners lie 5 * sqrt(2) = 7.07 from the centre along the axes. {55,
    // 30}, where a corner would lie without the turn, must stay white.
    const StationRecord square10 = MakeTool("B", 10, 10, 20, 45);
    const struct {
        const char* what;
        DrawingEntity entity;
        std::vector<std::pair<double, double>> marked;    // on the entity's outline
        std::vector<std::pair<double, double>> unmarked;  // inside it, or where it is not
    } cases[] = {
        {"a line", MakeLine(120, 10, 10, 90, 40), {{10, 10}, {50, 25}, {90, 40}}, {{50, 40}}},
        {"an arc", MakeArc(130, 50, 25, 20, 0, 90), {{70, 25}, {50, 45}}, {{30, 25}, {50, 5}}},
        {"a round hit", MakePunch(50, 25, round10), {{55, 25}, {45, 25}, {50, 30}}, {{50, 25}}},
        {"a square hit turned 45 degrees", MakePunch(50, 25, square10), {{50 + 7.07, 25}, {50, 25 + 7.07}}, {{50, 25}, {55, 30}}},
        {"a grid of 3 x 2", MakeGrid(20, 10, 3, 2, 30, 20, 0, false, round10), {{25, 10}, {55, 10}, {85, 10}, {85, 30}, {25, 30}}, {{20, 10}, {50, 20}}},
        {"a circle", MakeArc(151, 50, 25, 15, 0, 360), {{65, 25}, {35, 25}, {50, 40}}, {{50, 25}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // These drawings refer to no parts or shapes, so the preview is asked for without folders.
        const std::string path = DrawingBuilder().Sheet(100, 50).Add(c.entity).Save(dir / "case.drw");
        const auto image = DrawingPreview(path);
        ASSERT_TRUE(image) << c.what << ": " << image.Failure().Text();
        EXPECT_EQ(image->size(), QSize(kPreviewWidth, kPreviewHeight));
        for (const auto& [x, y] : c.marked) EXPECT_TRUE(Marked(*image, x, y)) << c.what << " at " << x << ", " << y;
        for (const auto& [x, y] : c.unmarked) EXPECT_FALSE(Marked(*image, x, y)) << c.what << " at " << x << ", " << y;
        // The sheet's corners.
        EXPECT_TRUE(Marked(*image, 0, 0)) << c.what;
        EXPECT_TRUE(Marked(*image, 100, 50)) << c.what;
    }
}

TEST(DrawingPreviewTest, ABitmapIsWrittenOnlyForADrawingThatCanBeRead) {
    TempDir dir;
    const auto missing = DrawingPreviewBitmap(dir / "missing.drw");
    EXPECT_FALSE(missing);
    // The failure has to name the file, since Load's reason is handed through to the caller.
    EXPECT_NE(missing.Failure().Text().find("missing.drw"), std::string::npos) << missing.Failure().Text();
    // The file exists but its 700 bytes are no drawing, which takes another way to failure than a
    // missing file.
    const auto torn = DrawingPreviewBitmap(dir.Write("torn.drw", std::string(700, 'x')));
    EXPECT_FALSE(torn);
    const auto bitmap = DrawingPreviewBitmap(DrawingBuilder().Sheet(100, 50).Save(dir / "plain.drw"));
    ASSERT_TRUE(bitmap) << bitmap.Failure().Text();
    // A Windows bitmap of one bit a pixel, as the job dialog reads it.
    ASSERT_GT(bitmap->size(), 54u);
    EXPECT_EQ(bitmap->substr(0, 2), "BM");
    // Byte 28 is the low byte of the bits per pixel in the BMP header; the file and info headers
    // together fill the 54 bytes checked above.
    EXPECT_EQ(static_cast<unsigned char>((*bitmap)[28]), 1);
}

}  // namespace
}  // namespace tarnivex::test
