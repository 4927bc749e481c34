// The press parameters that the material editor and the punching-settings editor offer: the
// fixed lists with the value each entry stores, how a stored value is shown again and how the
// chosen entry is read back. The forms put these entries into their own controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnivex {

// The material editor stores the material's own defaults; the punching-settings editor adds a
// "Default" entry (value 0) in front of every list, standing for the material's value.
enum class PressEditor { Material, Settings };

struct PressListEntry {
    std::string Text;
    std::int16_t ItemData = 0;
    bool operator==(const PressListEntry&) const = default;
};

inline constexpr int kFirstMCodeFunction = 2;  // nibbling
inline constexpr int kLastMCodeFunction = 7;   // forming
inline constexpr int kSwitchCount = 4;

// Feed rates: texts only, the box's text is what is read.
std::vector<std::string> FeedRateEntries(PressEditor editor);
// Ram speeds "M681" .. "M686" (1 .. 6).
std::vector<PressListEntry> RamSpeedEntries(PressEditor editor);
// Press function captions by option index: 0 "Default" (settings editor only; "" in the
// material editor, which has no option 0), 1 "None" .. 7 "Forming".
std::vector<std::string> PressFunctionCaptions(PressEditor editor);
// M-codes of press function 2 (nibbling) .. 7 (forming), each stored by its position from 1.
std::vector<PressListEntry> MCodeEntries(PressEditor editor, int function);
// The settings editor's three-way switches: "Default" 0, "No" -1, "Yes" 1.
std::vector<PressListEntry> SwitchEntries();
// Captions of switch 1 .. 4 (index 0 unused) in each editor.
std::vector<std::string> SwitchCaptions(PressEditor editor);

// Showing a stored value.
// Feed text: the whole number; in the settings editor a negative value shows "Default".
std::string FeedRateText(PressEditor editor, std::int16_t value);
// Ram speed and M-code lists: the index to select, -1 when the value lies outside the list
// (the material editor has no entry for 0).
int ListIndexOfValue(PressEditor editor, std::int16_t value, std::size_t entryCount);
// Press function: the option to set, -1 when there is none for the value.
int PressFunctionOption(PressEditor editor, std::int16_t value);
// Settings switch list: "No" below 0, "Yes" above 0, "Default" for 0 (index into SwitchEntries).
int SwitchIndexOfValue(std::int16_t value);
// Material switch check box: ticked when non-zero.
inline bool SwitchTicked(std::int16_t value) { return value != 0; }

// Reading back.
// Feed text: "Default" (exact case) in the settings editor gives -999; otherwise the number the
// text begins with (none gives 0), nearest whole with halves to even; nullopt when that does not
// fit 16 bits.
std::optional<std::int16_t> ReadFeedRate(PressEditor editor, const std::string& text);
// A list's value: the selected entry's item data; with nothing selected the value held before.
std::int16_t ReadListValue(const std::vector<PressListEntry>& entries, int selected, std::int16_t held);
// Press function: the lowest option that is set (from 1 in the material editor, from 0 in the
// settings editor), -1 in `setOption` for none. With none set the value held before stays; in
// the settings editor a held value outside 0 to 7 becomes 0.
std::int16_t ReadPressFunction(PressEditor editor, int setOption, std::int16_t held);
// Material switch check box: -1 ticked, 0 clear.
inline std::int16_t SwitchCheckValue(bool ticked) { return ticked ? -1 : 0; }

}  // namespace tarnivex
