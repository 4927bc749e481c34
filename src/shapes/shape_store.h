// The shape library program's view of the shape folders that tool-hit generation fills:
// Shapes/<stem>/<type>/<Inside|Outside>/<size>/ (Custom has no compensation level), each shape
// folder holding "0.drw", "0.bmp" and one sub-folder per material or tool library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_lists.h"
#include "common/part_steps.h"
#include "common/suite.h"
#include "platform/ui.h"

namespace tarnivex {

// The program-wide state of the shape library program.
struct ShapeLibraryState {
    // True while the program itself fills or selects its lists: their click handlers then do
    // nothing.
    bool Busy = false;
    // Back colour of the empty preview boxes, 0x00BBGGRR.
    std::uint32_t PreviewColour = 0;
    // The custom shapes that some drawing of the current machine uses (exact names).
    std::vector<std::string> UsedCustomShapes;
};

// Kinds of ShapeLibraryPath.
inline constexpr std::int16_t kShapePreview = -12;        // shape folder "0.bmp"
inline constexpr std::int16_t kShapeDrawing = -2;         // shape folder "0.drw"
inline constexpr std::int16_t kShapeSubFolder = 1;        // the material or library sub-folder
inline constexpr std::int16_t kShapeSubDrawing = 2;       // sub-folder "0.drw"
inline constexpr std::int16_t kShapeToolingIndex = 3;     // sub-folder "Tooling.lkp"
inline constexpr std::int16_t kShapeOptionDrawing = 4;    // sub-folder n ".drw"
inline constexpr std::int16_t kShapeSubPreview = 12;      // sub-folder "0.bmp"
inline constexpr std::int16_t kShapeOptionPreview = 14;   // sub-folder n ".bmp"

// True for "Custom" in any letter case: that type has no compensation level.
bool IsCustomType(const std::string& type);

// The shape folder of (stem, type, compensation, size) by the path rule, without a trailing
// "/"; existing folders are found whatever their letter case. Empty when a name is not one
// plain folder name (an empty compensation is allowed only for Custom).
std::string ShapeFolderPath(const Suite& suite, const std::string& stem, const std::string& type,
                            const std::string& compensation, const std::string& size);

// A path in the shape library, making what is missing on the way: the shape folder (and its
// missing parents inside the machine's shapes folder); for the kinds of a sub-folder, the
// material (profiling machine) or tool-library sub-folder ("Default", "Full Library" for an
// empty name), its empty "Tooling.lkp" and the copy of the shape's "0.drw" or "0.bmp". A
// negative option number counts as 0. Empty when a name is not plain or a folder cannot be
// made.
std::string ShapeLibraryPath(const Suite& suite, const std::string& stem, const std::string& type,
                             const std::string& compensation, const std::string& size, std::int16_t kind,
                             const std::string& material, const std::string& library, std::int16_t option);

// The entries of the type folder (Custom) or of its compensation folder: the sizes, sorted by
// name ignoring case. A missing folder gives none.
std::vector<std::string> FillSizeList(const Suite& suite, const std::string& stem, const std::string& type,
                                      const std::string& compensation);

// The entries of the shape folder but "0.drw", "0.bmp" (any letter case) and `excluded`
// (exact): its material or tool-library sub-folders.
std::vector<std::string> FillToolingFolderList(const Suite& suite, const std::string& stem, const std::string& type,
                                               const std::string& compensation, const std::string& size,
                                               const std::string& excluded);

// The custom shapes of the current machine for the shape list, sorted by name ignoring case:
// all of them with both flags, the used ones with `used` alone, the unused ones with `unused`
// alone, none with neither. The row named `select` (case ignored, trimmed) is selected.
ListFill FillDirectoryCombo(const Suite& suite, Ui& ui, const ShapeLibraryState& state, bool used, bool unused,
                            const std::string& select);

// Rebuilds the used custom shape names from every drawing of the current machine's job
// directories. Each job folder is settled first, and told (SettleFoldersAndTell: shows boxes,
// then the scan): a step that a dead process left there is completed before its drawings are
// read; a folder whose note cannot be settled is read as it is. A drawing that cannot be opened
// or is damaged gives what could be read.
void ScanDrawings(const Suite& suite, Ui& ui, ShapeLibraryState& state);

// Deletes the shape folder with its tooling folders: once it, every folder in it and the folder it
// lies in are held and settled (part_steps.h), the shape folder goes whole as one step of the
// journal, its note in the folder it lies in. A kill on the way is completed by the next
// settlement of that folder (the shape library's start), which leaves the library as a delete
// that was never killed leaves it. True when deleted; false when there was nothing to delete or
// the size is empty. A note that stands there is told and nothing is deleted: the failure is
// marked shown.
Result<bool> DeleteShape(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                         const std::string& compensation, const std::string& size);

// Copies the shape's "0.drw" (and "0.bmp" when it has one) into the same folder of the
// destination machine's library. The failure, copying nothing, when the source has no "0.drw",
// the destination already has one, a name is no plain name, or a folder cannot be made or the
// drawing copied (with the system's reason). The files arrive as one step under the folder's
// lock (MakePartStep), with every folder the copy makes on the way (the machine's library, its
// type and compensation folders): a copy that fails leaves none of them, one that is killed none
// once its note is settled. A failure already told (a note that stands) is marked shown.
Status CopyShapeToMachine(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                          const std::string& compensation, const std::string& size,
                          const std::string& destinationStem);

// Deletes `path` with everything below it, but only when it lies inside `within` (a machine's
// shapes folder) and not the folder itself; links are removed, never followed. The path is
// trimmed, shorter than 4 characters does nothing, one trailing separator is dropped. Stops
// quietly at the first error; true when the path no longer exists afterwards.
bool DeleteDirectory(const std::string& path, const std::string& within);

// Field 1 the description, field 2 the file stem of that machine of "Machine.lst" (the last
// entry of that number); "" for another field or a machine not listed.
std::string MachineNameOf(const std::string& programDirectory, std::int16_t machineNumber, std::int16_t field);

// Settles what steps of processes no longer running left in the machine's shape library, and
// tells it: their notes completed or named, and the temporaries of their rewrites. The same at the
// top of every other machine's library, down to the folders a copy from another machine puts its
// note in. The shape library does so at its start.
void SweepShapeLibrary(const Suite& suite, Ui& ui, const std::string& stem);

// The first n from 2 up whose n ".drw" the folder does not hold; 0 when every number is taken.
std::int16_t NextOptionNumber(const std::string& folder);

}  // namespace tarnivex
