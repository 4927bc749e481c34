// A suite tree with two machines and their shape libraries: PUNCH1 (machine 1, punch only) and
// COMBI1 (machine 2, profiling), drawings in the job folders that use custom shapes.
#pragma once

#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"

namespace tarnivex::test {

class ShapeTree {
public:
    ShapeTree();

    // Starts the suite on machine 1 as the shape library program does; fails the test when it
    // cannot.
    void Start(Suite& suite) const;

    // A custom shape folder of a machine, with "0.drw" and, when asked, "0.bmp".
    void AddCustomShape(const std::string& stem, const std::string& name, bool picture) const;
    // A drawing of a job folder of a machine whose records name these custom shapes.
    void AddDrawing(const std::string& stem, const std::string& job, const std::string& file,
                    const std::vector<std::string>& customShapes) const;
    // The folder of a machine's shape library: data "Shapes/" stem "/".
    std::string Shapes(const std::string& stem) const { return tree.DataDirectory() + "Shapes/" + stem + "/"; }
    std::string Read(const std::string& path) const;

    TempDir dir;
    SuiteTree tree{dir};
};

// A whole drawing of its header alone, told apart by the material name it holds (the marker),
// and the marker of such a drawing (other bytes as they are), for tests that only follow which
// drawing went where.
std::string DrawingBytes(const std::string& marker);
std::string DrawingMarker(const std::string& bytes);

// A tiny 24-bit BMP of 2 x 2 pixels of one colour (0x00RRGGBB).
std::string TinyBitmap(unsigned rgb);

}  // namespace tarnivex::test
