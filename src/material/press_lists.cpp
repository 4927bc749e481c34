/*
 * Builds the choice lists of the two press editors and converts between a stored 16-bit value and
 * a position in such a list. The settings editor puts "Default" in front, so its list index equals
 * the stored value, while the material editor's index is one less. Filling, showing and reading
 * back rest on that same shift, so reordering a list changes the meaning of values already stored.
 */
#include "material/press_lists.h"

#include "common/numbers.h"
#include "common/text_format.h"

namespace tarnivex {
namespace {

bool WithDefault(PressEditor editor) { return editor == PressEditor::Settings; }

std::vector<PressListEntry> Numbered(PressEditor editor, const std::vector<std::string>& texts) {
    std::vector<PressListEntry> entries;
    if (WithDefault(editor)) entries.push_back({"Default", 0});
    // Positions start at 1 with or without "Default", so a stored 3 names the same text in both
    // editors, at index 3 or at index 2.
    std::int16_t position = 1;
    for (const auto& text : texts) entries.push_back({text, position++});
    return entries;
}

std::vector<std::string> MCodeRange(int first, int last) {
    std::vector<std::string> texts;
    for (int m = first; m <= last; ++m) texts.push_back("M" + std::to_string(m));
    return texts;
}

}  // namespace

std::vector<std::string> FeedRateEntries(PressEditor editor) {
    std::vector<std::string> entries;
    if (WithDefault(editor)) entries.push_back("Default");
    for (int percent = 10; percent <= 100; percent += 10) entries.push_back(std::to_string(percent));
    return entries;
}

std::vector<PressListEntry> RamSpeedEntries(PressEditor editor) { return Numbered(editor, MCodeRange(681, 686)); }

std::vector<std::string> PressFunctionCaptions(PressEditor editor) {
    return {WithDefault(editor) ? "Default" : "", "None", "Nibbling", "Punching", "Slitting", "Knockout", "Marking", "Forming"};
}

// Functions 0 and 1 have no M-codes and get an empty list, without even a "Default" entry.
std::vector<PressListEntry> MCodeEntries(PressEditor editor, int function) {
    switch (function) {
        case 2: return Numbered(editor, {"M12"});
        case 3: return Numbered(editor, {"M500", "M501"});
        case 4: return Numbered(editor, MCodeRange(506, 509));
        case 5: {
            // Knockout: M502 to M505, then M570 to M575.
            auto texts = MCodeRange(502, 505);
            // The numbering runs on across the gap: M505 is stored as 4, M570 as 5 and M575 as 10.
            for (const auto& t : MCodeRange(570, 575)) texts.push_back(t);
            return Numbered(editor, texts);
        }
        case 6: return Numbered(editor, MCodeRange(560, 569));
        case 7: return Numbered(editor, MCodeRange(510, 529));
        default: return {};
    }
}

std::vector<PressListEntry> SwitchEntries() { return {{"Default", 0}, {"No", -1}, {"Yes", 1}}; }

std::vector<std::string> SwitchCaptions(PressEditor editor) {
    if (WithDefault(editor))
        return {"", "Full Stroke : ", "Ignore Punch Pressure : ", "Post Punch Delay : ", "Press Air Blow : "};
    return {"", "Full Stroke :", "Ignore Punch Pressure :", "Post Punch Delay :", "Press Air Blow :"};
}

std::string FeedRateText(PressEditor editor, std::int16_t value) {
    if (WithDefault(editor) && value < 0) return "Default";
    return IntegerText(value);
}

int ListIndexOfValue(PressEditor editor, std::int16_t value, std::size_t entryCount) {
    // Of the six ram speeds, value 6 is index 6 in the settings editor and 5 in the material
    // editor, where 0 becomes -1. The sign is tested before the cast, which would turn a negative
    // index into a huge one.
    const int index = WithDefault(editor) ? value : value - 1;
    return index >= 0 && static_cast<std::size_t>(index) < entryCount ? index : -1;
}

int PressFunctionOption(PressEditor editor, std::int16_t value) {
    const int first = WithDefault(editor) ? 0 : 1;
    return value >= first && value <= 7 ? value : -1;
}

// The results follow the order of SwitchEntries and must change with it; the sign alone counts, so
// -5 also shows "No".
int SwitchIndexOfValue(std::int16_t value) { return value < 0 ? 1 : value > 0 ? 2 : 0; }

std::optional<std::int16_t> ReadFeedRate(PressEditor editor, const std::string& text) {
    // Being negative, -999 is shown as "Default" again by FeedRateText.
    if (WithDefault(editor) && text == "Default") return static_cast<std::int16_t>(-999);
    return ToInteger16(LeadingNumber(text));
}

std::int16_t ReadListValue(const std::vector<PressListEntry>& entries, int selected, std::int16_t held) {
    if (selected < 0 || static_cast<std::size_t>(selected) >= entries.size()) return held;
    return entries[static_cast<std::size_t>(selected)].ItemData;
}

std::int16_t ReadPressFunction(PressEditor editor, int setOption, std::int16_t held) {
    // Option 0 counts as nothing set in the material editor, so the held value stays, even one
    // outside 1 to 7.
    if (setOption >= (WithDefault(editor) ? 0 : 1) && setOption <= 7) return static_cast<std::int16_t>(setOption);
    if (WithDefault(editor) && (held < 0 || held > 7)) return 0;
    return held;
}

}  // namespace tarnivex
