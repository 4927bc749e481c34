/*
 * Holds the menu bar, its captions, the list headings and the status texts as tables and small
 * functions. The shape table inside ToolShapeEntryAt is the common source: the menu builder takes
 * its Tool Shape captions from it, and ComputeToolStatus looks up the same entry for the tick and
 * the centre text. Both tables are fixed once built, so references and pointers into them stay
 * valid while the program runs.
 */
#include "tooling/tool_library_menus.h"

#include "common/suite.h"
#include "common/text_format.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

const std::vector<ToolMenuEntry>& ToolLibraryMenuEntries() {
    // The lambda runs once, on the first call. Push order is the menu order, and each parent menu
    // is pushed before its children.
    static const std::vector<ToolMenuEntry> entries = [] {
        std::vector<ToolMenuEntry> e;
        const auto menu = [&](const std::string& key, const std::string& caption, const std::string& parent = "") {
            e.push_back({key, caption, parent, ToolMenuKind::Menu});
        };
        const auto item = [&](const std::string& key, const std::string& caption, const std::string& parent = "") {
            e.push_back({key, caption, parent, ToolMenuKind::Item});
        };
        const auto separator = [&](const std::string& key, const std::string& parent) {
            e.push_back({key, "-", parent, ToolMenuKind::Separator});
        };
        // Builds a control-array key: "TurretItem" with 2 gives "TurretItem(2)". These indexes
        // start at 1, hence the i - 1 into the caption arrays below.
        const auto indexed = [](const char* key, int index) {
            return std::string(key) + "(" + std::to_string(index) + ")";
        };
        menu("FileMenu", "&File");
        item(indexed("LibraryItem", 1), "Select Tool &Library", "FileMenu");
        item(indexed("LibraryItem", 2), "Create New Tool Library", "FileMenu");
        item(indexed("LibraryItem", 3), "Delete Tool Libray", "FileMenu");
        separator("sep11", "FileMenu");
        menu("DefToolMenu", "Default Tools", "FileMenu");
        const char* defaults[] = {"X Shearing Tool", "Y Shearing Tool", "Clearing Tool", "Nibbling Tool"};
        for (int i = 1; i <= 4; ++i) item(indexed("DefaultTool", i), defaults[i - 1], "DefToolMenu");
        separator("sep12", "FileMenu");
        menu("TurretMenu", "Standard Turrets", "FileMenu");
        const char* turrets[] = {"Create Turret", "Duplicate Turret", "Edit Turret", "Delete Turret", "Print Turret"};
        for (int i = 1; i <= 5; ++i) item(indexed("TurretItem", i), turrets[i - 1], "TurretMenu");
        separator("sep13", "FileMenu");
        item("PrintToolsItem", "Print Tool List", "FileMenu");
        separator("sep14", "FileMenu");
        item("ExportItem", "Export Special Tools", "FileMenu");
        separator("sep15", "FileMenu");
        item("ExitLibrary", "E&xit", "FileMenu");
        menu("ToolShapeMenu", "Tool &Shape");
        // ToolShapeEntryAt gives an entry for each index in this range, so the pointer needs no
        // test here.
        for (int i = 1; i <= kToolShapeEntries; ++i)
            item(indexed("ToolShape", i), ToolShapeEntryAt(i)->Caption, "ToolShapeMenu");
        item("AddTool", "&Add Tool");
        item("EditTool", "Edit Tool");
        item("DeleteTool", "Delete Tool");
        menu("MeasureMenu", "Measurement");
        item(indexed("Measurement", 1), "Metric (mm)", "MeasureMenu");
        item(indexed("Measurement", 2), "Imperial ( \" )", "MeasureMenu");
        item("ToolSettings", "Tool Settings");
        return e;
    }();
    return entries;
}

std::string ToolMenuCaption(const std::string& key) {
    for (const auto& entry : ToolLibraryMenuEntries()) {
        if (entry.Key != key) continue;
        std::string plain;
        for (std::size_t i = 0; i < entry.Caption.size(); ++i) {
            // The character after a mark is copied without being tested, so "A&&B" gives "A&B". A
            // mark that ends the caption has nothing to skip to and is kept.
            if (entry.Caption[i] == '&' && i + 1 < entry.Caption.size()) ++i;
            plain += entry.Caption[i];
        }
        return plain;
    }
    return "";
}

// The blanks place the columns: "Station(s)" starts 37 characters in, as in the other two
// headings. Angles have no heading here because ComposeToolListRow leaves them empty for shape 1.
std::string DiameterHeading() {
    return std::string(4, ' ') + "Size" + std::string(29, ' ') + "Station(s)" + std::string(74, ' ');
}
std::string AngleHeading() {
    return std::string(4, ' ') + "Size" + std::string(29, ' ') + "Station(s)" + std::string(41, ' ') + "Angle(s)" +
           std::string(20, ' ');
}
std::string NameHeading() {
    return std::string(4, ' ') + "Name" + std::string(29, ' ') + "Station(s)" + std::string(41, ' ') + "Angle(s)" +
           std::string(20, ' ');
}

// Position in the table is the shape number less one, so reordering it would change what each
// number means. Letters run from A to M and then jump to S, so a letter can't be computed from the
// index.
const ToolShapeEntry* ToolShapeEntryAt(int index) {
    static const ToolShapeEntry entries[kToolShapeEntries] = {
        {"Diameter", 'A', DiameterHeading}, {"Square", 'B', AngleHeading},   {"Rad-Square", 'C', AngleHeading},
        {"Rectangle", 'D', AngleHeading},   {"Rad-Rect", 'E', AngleHeading}, {"Obround", 'F', AngleHeading},
        {"Single-D", 'G', AngleHeading},    {"Double-D", 'H', AngleHeading}, {"Cannon-D", 'I', AngleHeading},
        {"Hexagon", 'J', AngleHeading},     {"Keyway", 'K', AngleHeading},   {"Louvre", 'L', AngleHeading},
        {"Cruciform", 'M', AngleHeading},   {"Special", 'S', NameHeading},
    };
    if (index < 1 || index > kToolShapeEntries) return nullptr;
    return &entries[index - 1];
}

std::array<bool, 4> DefaultToolTicks(const std::array<DefaultToolRecord, 4>& tools, bool afterDialog) {
    std::array<bool, 4> ticks{};
    for (int i = 0; i < 4; ++i) {
        const DefaultToolRecord& t = tools[static_cast<std::size_t>(i)];
        // A record without a shape code gets a blank, which no case below accepts.
        const char code = t.ShapeCode.empty() ? ' ' : t.ShapeCode[0];
        bool accepted = false;
        // Array positions start at 0 and the slot constants at 1. With a tool number of 12 and
        // shape "D", both shearing slots are ticked but the clearing slot is not, since it takes
        // "B" alone.
        switch (i + 1) {
            case kXShearing:
            case kYShearing: accepted = code == 'B' || code == 'D'; break;
            case kClearing: accepted = code == 'B'; break;
            case kNibbling: accepted = code == 'A' || (afterDialog && code == 'R'); break;
        }
        ticks[static_cast<std::size_t>(i)] = t.ToolNumber > 0 && accepted;
    }
    return ticks;
}

ToolStatusTexts ComputeToolStatus(const Suite& suite, const ToolLibraryState& state) {
    ToolStatusTexts texts;
    std::string shape;
    // The router number, 21, lies outside the shape table, so it is tested before the lookup. It
    // shares the tick of entry 1 but shows its own name.
    if (state.ToolShapeNumber == kRouterShape) {
        texts.TickedShape = 1;
        shape = "Router";
    } else if (const ToolShapeEntry* entry = ToolShapeEntryAt(state.ToolShapeNumber)) {
        texts.TickedShape = state.ToolShapeNumber;
        shape = entry->Caption;
    } else {
        // Set explicitly because the field starts at 1, which would tick the first shape. The
        // centre text is then a single blank.
        texts.TickedShape = 0;
    }
    texts.Left = " " + suite.Material.ToolLibraryName + " ";
    texts.Centre = " " + shape;
    texts.Right = TrimBlanks(suite.MachineDescription) + " ";
    return texts;
}

}  // namespace tarnivex
