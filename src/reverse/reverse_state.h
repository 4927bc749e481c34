// The program-wide state of reverse engineering, owned by the program and passed by reference:
// the current reverse processor, the tools of the last run, the dialog modes and the list guard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/files/edit_dialog.h"
#include "drawing/entity.h"

namespace tarnivex::reverse {

struct SelectedProcessor {
    std::int16_t Number = 0;
    std::string Name;         // trimmed
    std::string ProgramStem;  // trimmed, upper-cased
};

inline constexpr std::size_t kStationTableSize = 121;  // tool references 0 to 120

struct ReverseState {
    SelectedProcessor SelectedReverse;
    // One entry per tool reference; a run clears and fills only the references it reads.
    std::array<StationRecord, kStationTableSize> StationTable{};
    // Tool reference of each tooling row.
    std::array<std::int16_t, kStationTableSize> RowStation{};
    std::int16_t RowCount = 0;
    std::array<double, 5> SheetValues{};  // [1] to [4]
    // Records of "Reverse.rnd"; 32 bits so that a long program is paged whole.
    std::int32_t ReverseLineCount = 0;

    // Request values the menus set before a dialog; each dialog reads its own.
    std::int16_t DirectoryMode = 0;
    std::int16_t FileMode = 0;
    std::int16_t ExternalMode = 0;
    std::optional<EditAction> EditMode;  // none while the edit dialog is closed
    std::int16_t SubMode = 0;
    std::int16_t SearchMode = 0;

    // Not 0 while the program fills or selects its own lists: their handlers do nothing then.
    // The shared dialogs take the same guard.
    std::int16_t FormLoading = 0;

    // The tool choice dialog's answer: its Tool is defined (and has a shape letter) only when
    // the user confirmed a tool.
    DrawingEntity ToolChoice;
    // The folder the import dialog opens on: where the user last imported from. Empty until
    // then (the dialog starts at the program's drive).
    std::string ImportDirectory;
};

}  // namespace tarnivex::reverse
