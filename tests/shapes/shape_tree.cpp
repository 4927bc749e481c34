/*
 * Builds the files the shape tests work on: machine and job folders, custom shapes, drawings and a
 * small picture. The constructor prepares the tree, Start points a suite at it, and the Add
 * helpers write below it. DrawingBytes and DrawingMarker are a pair: one packs a text into a lone
 * header record, the other gets it back.
 */
#include "shape_tree.h"

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "drawing/entity.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/status_check.h"
#include "platform/files.h"

namespace tarnivex::test {

ShapeTree::ShapeTree() { tree.Standard(); }

std::string DrawingBytes(const std::string& marker) {
    DrawingHeader header;
    // The count includes the header itself.
    header.RecordCount = 1;
    // Cut or padded to the fixed width, so a longer marker, or one ending in spaces, does not read
    // back the same.
    header.Text = marker.substr(0, DrawingEntity::kTextWidth);
    header.Text.resize(DrawingEntity::kTextWidth, ' ');
    std::string bytes(DrawingEntity::kSize, '\0');
    EncodeEntity(header, bytes.data());
    return bytes;
}

std::string DrawingMarker(const std::string& bytes) {
    if (bytes.size() != DrawingEntity::kSize) return bytes;
    DrawingHeader header;
    DecodeEntity(bytes.data(), header);
    const std::size_t end = header.Text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : header.Text.substr(0, end + 1);
}

void ShapeTree::Start(Suite& suite) const {
    suite.Variant = ProgramVariant::Tarnishp;
    suite.StartDirectory = tree.ProgramDirectory();
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(Succeeded(StartSuite(suite)));
}

void ShapeTree::AddCustomShape(const std::string& stem, const std::string& name, bool picture) const {
    const std::string folder = Shapes(stem) + "Custom/" + name + "/";
    ASSERT_TRUE(MakeDirectories(folder));
    DrawingBuilder().Add(MakeLine(120, 0, 0, 10, 0)).Save(folder + "0.drw");
    if (picture) {
        ASSERT_TRUE(Succeeded(ReplaceFile(folder + "0.bmp", TinyBitmap(0x00ff00))));
    }
}

void ShapeTree::AddDrawing(const std::string& stem, const std::string& job, const std::string& file,
                           const std::vector<std::string>& customShapes) const {
    const std::string folder = tree.JobRoot() + stem + "/" + job + "/";
    ASSERT_TRUE(MakeDirectories(folder));
    DrawingBuilder drawing;
    drawing.Add(MakePunch(5, 5));
    for (const std::string& name : customShapes) {
        DrawingEntity shape = MakeAt(kCodeLibraryShape, 20, 20);
        // The record refers to the shape by name alone; whether its folder exists is not checked
        // here.
        shape.Text = name;
        drawing.AddRaw(shape);
    }
    drawing.Save(folder + file);
}

// The fallback text keeps a failed read distinct from an empty file.
std::string ShapeTree::Read(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }

std::string TinyBitmap(unsigned rgb) {
    // Lowest byte first, which also puts a colour in BMP's blue, green, red order: 0xff0000
    // becomes 00 00 ff.
    auto le = [](unsigned v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    // Two rows of two pixels, each row padded to 4 bytes.
    std::string row = le(rgb, 3) + le(rgb, 3) + std::string(2, '\0');
    std::string pixels = row + row;
    std::string info = le(40, 4) + le(2, 4) + le(2, 4) + le(1, 2) + le(24, 2) + le(0, 4) +
                       le(static_cast<unsigned>(pixels.size()), 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
    // Pixels follow both headers, at byte 54; with 16 pixel bytes the file size is 70.
    const unsigned offset = 14 + 40;
    std::string header = "BM" + le(offset + static_cast<unsigned>(pixels.size()), 4) + le(0, 4) + le(offset, 4);
    return header + info + pixels;
}

}  // namespace tarnivex::test
