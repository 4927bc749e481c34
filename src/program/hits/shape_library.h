// The shape library of the current machine: pre-tooled shapes by type and size, each size with
// a base drawing "0.drw" and preview "0.bmp", and below it one library folder per material
// (profiling machine) or tool library (punching machine) with the tooling index "Tooling.lkp"
// and one tooling drawing and preview per tooling option.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "common/tooling_index.h"
#include "drawing/entity.h"
#include "platform/status.h"

namespace tarnivex {

// Request codes of FindLibraryShape.
inline constexpr std::int16_t kRequestSizePreview = -12;   // size folder "0.bmp"
inline constexpr std::int16_t kRequestSizeDrawing = -2;    // size folder "0.drw"
inline constexpr std::int16_t kRequestLibraryFolder = 1;
inline constexpr std::int16_t kRequestLibraryDrawing = 2;  // library folder "0.drw"
inline constexpr std::int16_t kRequestToolingIndex = 3;    // library folder "Tooling.lkp"
inline constexpr std::int16_t kRequestOptionDrawing = 4;   // library folder n ".drw"
inline constexpr std::int16_t kRequestLibraryPreview = 12;
inline constexpr std::int16_t kRequestOptionPreview = 14;

// The size folder's name of a shape below its type and side folders: "10", "12.5x10.5",
// "40x20r2". Empty for codes without a size folder. The post processor rounds each dimension
// on its binary value, the other programs on the decimals it was typed with.
std::string LibrarySizeName(const DrawingEntity& shape, ProgramVariant variant);

// Finds the library folder of a shape and names a file in it, making the missing size folder,
// library folder, empty index and copies of "0.drw" / "0.bmp" on the way (never overwriting an
// existing copy). Returns "" when the shape has no place in the library (an entity code other
// than 151-156, 171, 175; the library roots not set; a custom, material or library name that is
// not one plain name; a folder or index that cannot be made); `warning` then says why, except
// for the codes that simply have no library folder.
std::string FindLibraryShape(const Suite& suite, const DrawingEntity& entity, std::int16_t request,
                             const std::string& materialName, const std::string& libraryName,
                             std::string* warning = nullptr);

// The library reads of one pass: each index and tooling drawing is read once, however many
// entities use it (the pass makes no file that it has read before: a lookup makes its folder,
// index and copies before anything there is read). The counts are the reads done.
class ShapeLibraryCache {
public:
    // FindLibraryShape, asked once per shape size, side, request and option: what it makes is
    // made by the first call, so a repeat would make nothing and name the same file.
    std::string Find(const Suite& suite, const DrawingEntity& entity, std::int16_t request,
                     const std::string& materialName, const std::string& libraryName,
                     std::string* warning);
    const ToolingIndex& Index(const std::string& indexPath);
    // Records 1 to RecordCount of a tooling drawing (header first); null when there is no such
    // file or it cannot be read (`failure` then names the file and says why, for a file that
    // exists; a success otherwise).
    const std::vector<DrawingEntity>* ToolingDrawing(const std::string& path, Status& failure);
    void Clear();

    int IndexReads = 0;
    int DrawingReads = 0;
    // Whether a leftover working copy of a tooling drawing was looked for in this pass.
    bool LeftoverRemoved = false;

private:
    struct Found {
        std::string Path;
        std::string Warning;
    };
    std::map<std::string, Found> found_;
    std::string key_;  // the look-up's key, made anew for each look-up
    std::map<std::string, ToolingIndex> indexes_;
    std::map<std::string, std::optional<std::vector<DrawingEntity>>> drawings_;
    std::map<std::string, Status> drawingFailures_;
};

}  // namespace tarnivex
