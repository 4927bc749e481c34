/*
 * Pins down the fixed texts and tick rules of the tool library window. The menu table is flattened
 * into strings and compared as a whole, while the shape entries are looked up by number and
 * checked for file letter and list heading. The tick and status tests instead feed small
 * hand-built records to functions that work out a result from them. The tests share no state, so
 * they can run in any order.
 */
#include "tooling/tool_library_menus.h"

#include <gtest/gtest.h>

#include "common/suite.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {
namespace {

TEST(ToolLibraryMenus, EveryEntryInMenuOrderWithItsCaption) {
    std::vector<std::string> lines;
    // An entry at the top of the menu bar has an empty parent, so its line starts with " > ".
    for (const auto& e : ToolLibraryMenuEntries()) lines.push_back(e.Parent + " > " + e.Key + " = " + e.Caption);
    // Order matters here: a submenu's items follow directly after the entry that opens it, before
    // the parent menu goes on. Adding, moving or recaptioning an entry means changing this list
    // too.
    const std::vector<std::string> expected = {
        " > FileMenu = &File",
        "FileMenu > LibraryItem(1) = Select Tool &Library",
        "FileMenu > LibraryItem(2) = Create New Tool Library",
        "FileMenu > LibraryItem(3) = Delete Tool Libray",
        "FileMenu > sep11 = -",
        "FileMenu > DefToolMenu = Default Tools",
        "DefToolMenu > DefaultTool(1) = X Shearing Tool",
        "DefToolMenu > DefaultTool(2) = Y Shearing Tool",
        "DefToolMenu > DefaultTool(3) = Clearing Tool",
        "DefToolMenu > DefaultTool(4) = Nibbling Tool",
        "FileMenu > sep12 = -",
        "FileMenu > TurretMenu = Standard Turrets",
        "TurretMenu > TurretItem(1) = Create Turret",
        "TurretMenu > TurretItem(2) = Duplicate Turret",
        "TurretMenu > TurretItem(3) = Edit Turret",
        "TurretMenu > TurretItem(4) = Delete Turret",
        "TurretMenu > TurretItem(5) = Print Turret",
        "FileMenu > sep13 = -",
        "FileMenu > PrintToolsItem = Print Tool List",
        "FileMenu > sep14 = -",
        "FileMenu > ExportItem = Export Special Tools",
        "FileMenu > sep15 = -",
        "FileMenu > ExitLibrary = E&xit",
        " > ToolShapeMenu = Tool &Shape",
        "ToolShapeMenu > ToolShape(1) = Diameter",
        "ToolShapeMenu > ToolShape(2) = Square",
        "ToolShapeMenu > ToolShape(3) = Rad-Square",
        "ToolShapeMenu > ToolShape(4) = Rectangle",
        "ToolShapeMenu > ToolShape(5) = Rad-Rect",
        "ToolShapeMenu > ToolShape(6) = Obround",
        "ToolShapeMenu > ToolShape(7) = Single-D",
        "ToolShapeMenu > ToolShape(8) = Double-D",
        "ToolShapeMenu > ToolShape(9) = Cannon-D",
        "ToolShapeMenu > ToolShape(10) = Hexagon",
        "ToolShapeMenu > ToolShape(11) = Keyway",
        "ToolShapeMenu > ToolShape(12) = Louvre",
        "ToolShapeMenu > ToolShape(13) = Cruciform",
        "ToolShapeMenu > ToolShape(14) = Special",
        " > AddTool = &Add Tool",
        " > EditTool = Edit Tool",
        " > DeleteTool = Delete Tool",
        " > MeasureMenu = Measurement",
        "MeasureMenu > Measurement(1) = Metric (mm)",
        "MeasureMenu > Measurement(2) = Imperial ( \" )",
        " > ToolSettings = Tool Settings",
    };
    EXPECT_EQ(lines, expected);
    // The lookup drops the "&" access-key mark, so "E&xit" comes back as "Exit". An unknown key
    // gives an empty text, not a failure.
    EXPECT_EQ(ToolMenuCaption("ExitLibrary"), "Exit");
    EXPECT_EQ(ToolMenuCaption("AddTool"), "Add Tool");
    EXPECT_EQ(ToolMenuCaption("NoSuchItem"), "");
}

TEST(ToolLibraryMenus, HeadingsCountTheirBlanks) {
    // 4 blanks + 4 letters + 29 blanks + 10 letters + 74 blanks = 121.
    EXPECT_EQ(DiameterHeading().size(), 121u);
    EXPECT_EQ(DiameterHeading(), "    Size" + std::string(29, ' ') + "Station(s)" + std::string(74, ' '));
    EXPECT_EQ(AngleHeading(), "    Size" + std::string(29, ' ') + "Station(s)" + std::string(41, ' ') + "Angle(s)" +
                                  std::string(20, ' '));
    EXPECT_EQ(NameHeading().substr(0, 8), "    Name");
    // "Name" and "Size" are equally long, so from column 8 on the two headings match and the
    // station and angle columns stay in place.
    EXPECT_EQ(NameHeading().substr(8), AngleHeading().substr(8));
}

TEST(ToolLibraryMenus, ShapeEntriesHaveTheirLettersAndHeadings) {
    // Position i - 1 holds the letter of shape i: shape 5 is 'E' and shape 13 is 'M', but shape 14
    // jumps to 'S'.
    const char* letters = "ABCDEFGHIJKLMS";
    for (int i = 1; i <= 14; ++i) {
        const ToolShapeEntry* e = ToolShapeEntryAt(i);
        // An assertion that stops the test, because the pointer is dereferenced right below.
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->Letter, letters[i - 1]) << i;
        const std::string heading = e->Heading();
        EXPECT_EQ(heading, i == 1 ? DiameterHeading() : i == 14 ? NameHeading() : AngleHeading()) << i;
    }
    // Numbers start at 1 and end at 14; outside that range the lookup returns null, so callers
    // must check before using the entry.
    EXPECT_EQ(ToolShapeEntryAt(0), nullptr);
    EXPECT_EQ(ToolShapeEntryAt(15), nullptr);
    EXPECT_EQ(ToolShapeEntryAt(21), nullptr);
}

// Called without arguments it gives a role with no tool: number 0 and a blank shape code.
DefaultToolRecord Default(int number = 0, const char* code = " ") {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = code;
    return d;
}

// A tick needs both a tool number above zero and a shape the entry accepts. Rectangle "D" in tool
// 4 ticks X shearing but not clearing, and "B" in tool 1 does not tick nibbling.
TEST(ToolLibraryMenus, DefaultToolTicksByEntryAndShape) {
    struct Case {
        const char* what;
        // Slots follow the menu entries: X shearing, Y shearing, clearing, nibbling.
        std::array<DefaultToolRecord, 4> tools;
        // Changes the outcome for a router "R" as nibbling tool: unticked when false, ticked when
        // true.
        bool afterDialog;
        std::array<bool, 4> ticks;
    } cases[] = {
        {"usual tools", {Default(1, "B"), Default(2, "D"), Default(3, "B"), Default(1, "A")}, false, {true, true, true, true}},
        {"no tool whatever the shape", {Default(0, "B"), Default(0, "D"), Default(0, "B"), Default(0, "A")}, false,
         {false, false, false, false}},
        {"clearing rectangle, X shearing rectangle", {Default(4, "D"), Default(0, " "), Default(4, "D"), Default(0, " ")},
         false, {true, false, false, false}},
        {"shapes no entry takes", {Default(1, "A"), Default(1, "C"), Default(1, "A"), Default(1, "B")}, false,
         {false, false, false, false}},
        {"router nibbling at start-up", {Default(), Default(), Default(), Default(2, "R")}, false, {false, false, false, false}},
        {"router nibbling after the dialog", {Default(), Default(), Default(), Default(2, "R")}, true, {false, false, false, true}},
        {"diameter nibbling after the dialog", {Default(), Default(), Default(), Default(2, "A")}, true, {false, false, false, true}},
        {"negative tool number", {Default(-1, "B"), Default(), Default(), Default()}, false, {false, false, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(DefaultToolTicks(c.tools, c.afterDialog), c.ticks) << c.what;
}

TEST(ToolLibraryMenus, StatusTextsForAShapeAndForRouters) {
    Suite suite;
    suite.Material.ToolLibraryName = "Full Library";
    // The doubled blanks at both ends show that the description is trimmed before a single blank
    // is put behind it.
    suite.MachineDescription = "  Punch One 30 Station Turret  ";
    ToolLibraryState state;
    state.ToolShapeNumber = 5;
    ToolStatusTexts texts = ComputeToolStatus(suite, state);
    EXPECT_EQ(texts.TickedShape, 5);
    EXPECT_EQ(texts.Left, " Full Library ");
    // Same wording as the menu caption of shape 5, with one blank in front.
    EXPECT_EQ(texts.Centre, " Rad-Rect");
    EXPECT_EQ(texts.Right, "Punch One 30 Station Turret ");

    state.ToolShapeNumber = kRouterShape;
    texts = ComputeToolStatus(suite, state);
    // A router has no menu entry of its own, so the Diameter entry carries the tick while the text
    // still says Router.
    EXPECT_EQ(texts.TickedShape, 1);
    EXPECT_EQ(texts.Centre, " Router");

    state.ToolShapeNumber = 17;
    texts = ComputeToolStatus(suite, state);
    // A number without a shape ticks nothing, and the centre text shrinks to its leading blank.
    EXPECT_EQ(texts.TickedShape, 0);
    EXPECT_EQ(texts.Centre, " ");
}

}  // namespace
}  // namespace tarnivex
