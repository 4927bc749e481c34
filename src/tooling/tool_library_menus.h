// The tool library window's menu bar and status line as data: every entry in menu order with
// its caption, the items the busy switch greys, the shapes of the Tool Shape menu with their
// letters and column headings, the Default Tools ticks and the three status texts. The window
// builds its menus from these tables and only applies what they say.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/tool_records.h"

namespace tarnivex {

struct Suite;
struct ToolLibraryState;

enum class ToolMenuKind { Menu, Item, Separator };

// One entry. Keys are the control names, an element of a control array with its index in
// brackets ("ToolShape(3)").
struct ToolMenuEntry {
    std::string Key;
    std::string Caption;  // "&" marks the access key
    std::string Parent;   // key of the containing menu, "" for the menu bar
    ToolMenuKind Kind = ToolMenuKind::Item;
};

// The whole menu bar, in menu order.
const std::vector<ToolMenuEntry>& ToolLibraryMenuEntries();
// The caption without its access-key mark ("E&xit" -> "Exit"); "" for an unknown key.
std::string ToolMenuCaption(const std::string& key);

// The eight items that DisableToolLibraryMenus and EnableToolLibraryMenus switch.
inline constexpr std::array<std::string_view, 8> kSwitchedToolMenus = {
    "FileMenu", "ToolShapeMenu", "AddTool", "EditTool", "DeleteTool", "MeasureMenu", "ToolSettings", "ExitLibrary"};

// Column headings of the tool list.
std::string DiameterHeading();
std::string AngleHeading();
std::string NameHeading();

// An entry of the Tool Shape menu (index 1 to 14).
struct ToolShapeEntry {
    const char* Caption;
    char Letter;
    std::string (*Heading)();
};
inline constexpr int kToolShapeEntries = 14;
// Entry 1 to 14; nullptr for any other index.
const ToolShapeEntry* ToolShapeEntryAt(int index);

// The Default Tools ticks, entries 1 to 4: a tool number above 0 and a shape the entry takes.
// The nibbling entry takes "A" at start-up and also "R" after the default-tools dialog.
std::array<bool, 4> DefaultToolTicks(const std::array<DefaultToolRecord, 4>& tools, bool afterDialog);

// What ToolStatus shows: the ticked Tool Shape entry and the three texts of the status line.
struct ToolStatusTexts {
    int TickedShape = 1;  // 1 to 14; 0 when the shape number has no entry
    std::string Left;     // " " library " "
    std::string Centre;   // " " shape caption, or " Router"
    std::string Right;    // trimmed machine description " "
};
ToolStatusTexts ComputeToolStatus(const Suite& suite, const ToolLibraryState& state);

}  // namespace tarnivex
