/*
 * Prepares the suite and the library state before the window is filled, and later switches
 * machine. The drawing scan works from the current machine's stem, so it comes after the machine
 * is loaded in both paths.
 */
#include "shapes/shape_start.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "platform/files.h"
#include "shapes/shape_store.h"

namespace tarnivex {

void ReadShapeColours(const Suite& suite, ShapeLibraryState& state) {
    const auto fields = ReadListFields(suite.ProgramDirectory + "Tarnivex.col");
    if (!fields || fields->size() < 2) return;
    const std::string text = TrimSpace((*fields)[1]);
    if (text.empty()) return;
    char* end = nullptr;
    errno = 0;
    // Read wider than 32 bits so that both the signed and the unsigned spelling of a colour fit.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Text left over, as in "255x", is refused as well as overflow, which only errno reveals.
    if (errno != 0 || end != text.c_str() + text.size()) return;
    // The colour is a signed 32-bit value on file; its bits are the colour.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max()) return;
    // The conversion wraps modulo 2^32, so -1 and 4294967295 both give 0xFFFFFFFF.
    state.PreviewColour = static_cast<std::uint32_t>(value);
}

Status StartShapes(Suite& suite, Ui& ui, ShapeLibraryState& state) {
    suite.Variant = ProgramVariant::Tarnishp;
    if (auto st = ReadSystemConfig(suite); !st) return st;
    ReadShapeColours(suite, state);
    FolderLock held;  // the suite's folders, while the machine's files are read
    if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) return settled;
    if (auto st = LoadMachine(suite, suite.MachineNumber, suite.JobDirectoryName); !st) return st;
    // Released before the sweep and the scan, which settle folders themselves.
    held.Release();
    SweepShapeLibrary(suite, ui, suite.MachineStem);
    ScanDrawings(suite, ui, state);
    return Status::Success();
}

Status ChangeShapeMachine(Suite& suite, Ui& ui, ShapeLibraryState& state, std::int16_t machineNumber) {
    // On failure the scan is skipped, so the used shapes found earlier stay in the state.
    if (auto st = LoadMachine(suite, machineNumber, ""); !st) return st;
    ScanDrawings(suite, ui, state);
    return Status::Success();
}

}  // namespace tarnivex
