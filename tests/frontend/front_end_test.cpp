/*
 * Checks how the front end's menus, status line and receive panel follow from the suite's settings
 * and the files on disk. The menu tests build a fresh menu object, run the show, disable or enable
 * functions on it with a hand-made suite, then ask by key what is visible or enabled. Visibility
 * and the enabled state are checked separately, since an entry can be shown yet greyed. The
 * receive tests work on a log in a temporary folder and look at both the returned panel and the
 * file left behind. Nothing changeable is shared between tests, so their order does not matter.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_menus.h"
#include "frontend/receive/front_end_receive.h"
#include "frontend/front_end_settings.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The entries that follow the installation and the machine.
const std::vector<std::string> kDrawEntries = {
    "sep14",         "RestoreItem", "DrawingPackage", "CreateProgram",   "MaterialDatabase",
    "StockManager",  "sep71",       "DataFileGeneral(2)", "DataMenuMachine", "DataMenuDrawing",
    "DataMenuProgram"};

// The type code is split by its digits: 10 or more means punching, a units digit other than 0
// means profiling. So 10 punches only, 5 profiles only and 11 does both. Two machines are set
// because the machine entry is greyed when there is only one.
Suite Installed(std::int16_t typeCode) {
    Suite s;
    s.DrawInstalled = true;
    s.MachineCount = 2;
    s.Punching = typeCode >= 10;
    s.Profiling = typeCode % 10 != 0;
    return s;
}

// Keys are gathered in definition order, so a parent is found only if it was defined before its
// entries; a menu that came after one of its items would fail here. A repeated key fails because
// the set refuses the second insertion. Entries without a parent must come out in the same order
// as the top-level list.
TEST(FrontEndMenus, DefinitionsAreUniqueAndInMenuOrder) {
    std::set<std::string> keys;
    std::vector<std::string> top;
    for (const auto& d : FrontEndMenuDefinitions()) {
        EXPECT_TRUE(keys.insert(d.Key).second) << d.Key;
        if (!d.Parent.empty()) EXPECT_TRUE(keys.count(d.Parent)) << d.Key << " before its menu";
        else top.push_back(d.Key);
    }
    EXPECT_EQ(top, TopLevelMenus());
}

// No suite has been applied yet, so these states come from the constructor alone. An unknown key
// throws instead of reading as hidden, which keeps a misspelt key from passing a check for a
// hidden entry.
TEST(FrontEndMenus, InitialVisibility) {
    const FrontEndMenus menus;
    for (const char* hidden : {"ExternalItem(2)", "sep16", "RainerMenu", "sep51", "ExecItem(1)", "ExecItem(2)",
                               "DataFileGeneral(3)"})
        EXPECT_FALSE(menus.Visible(hidden)) << hidden;
    EXPECT_TRUE(menus.Visible("RainerItem(1)"));
    EXPECT_TRUE(menus.Visible("DataFileProgram(7)"));
    EXPECT_THROW(menus.Visible("NoSuchItem"), std::out_of_range);
}

// The two entries depend on separate flags: the tool library needs punching, the profile settings
// need profiling. Code 11 shows that neither flag hides the other's entry.
TEST(FrontEndMenus, MachineKindChoosesToolLibraryAndProfileSettings) {
    struct Case {
        const char* name;
        std::int16_t typeCode;
        bool toolLibrary;
        bool profileSettings;
    };
    const Case cases[] = {
        {"punching only", 10, true, false},
        {"profiling only", 5, false, true},
        {"punching and profiling", 11, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrontEndMenus menus;
        ShowMenus(menus, Installed(c.typeCode));
        EXPECT_EQ(menus.Visible("ToolLibrary"), c.toolLibrary);
        EXPECT_EQ(menus.Visible("ProfileSettings"), c.profileSettings);
        for (const auto& key : kDrawEntries) EXPECT_TRUE(menus.Visible(key)) << key;
        EXPECT_TRUE(menus.Enabled("MachineItem"));
    }
}

TEST(FrontEndMenus, WithoutDrawingProgramsOnlyTheGeneralEntriesStay) {
    // Code 11 and nesting state 2 would show the tool library, the profile settings and the
    // nesting package if the drawing programs were installed. Starting from them proves that the
    // missing installation hides these entries, not the machine kind or the nesting state.
    Suite suite = Installed(11);
    suite.DrawInstalled = false;
    suite.ReverseInstalled = false;
    suite.NestingState = 2;
    suite.MachineCount = 1;
    FrontEndMenus menus;
    ShowMenus(menus, suite);
    for (const auto& key : kDrawEntries) EXPECT_FALSE(menus.Visible(key)) << key;
    for (const char* key : {"NestingPackage", "ReverseEngineering", "ToolLibrary", "ProfileSettings"})
        EXPECT_FALSE(menus.Visible(key)) << key;
    for (const char* key : {"ShapeManager", "DataFileGeneral(1)", "DataMenuComms", "DataMenuManuals", "ViewItem(2)"})
        EXPECT_TRUE(menus.Visible(key)) << key;
    // With a single machine there is nothing to choose, so the entry stays in sight but is greyed.
    EXPECT_TRUE(menus.Visible("MachineItem"));
    EXPECT_FALSE(menus.Enabled("MachineItem"));

    // "Shapes && Tooling" keeps the state it had.
    menus.SetVisible("ShapeManager", false);
    ShowMenus(menus, suite);
    EXPECT_FALSE(menus.Visible("ShapeManager"));
}

// Nesting has two steps: state 1 shows only the view entry, state 2 the nesting package as well.
// For the Rainer entries any value above 0 counts, so modes 1 and 2 give the same menu.
TEST(FrontEndMenus, NestingReverseRainerAndWestinghouse) {
    struct Case {
        const char* name;
        std::int16_t nesting;
        bool reverse;
        std::int16_t rainer;
        bool westinghouse;
    };
    const Case cases[] = {
        {"plain", 0, false, 0, false},
        {"nesting offered but off", 1, false, 0, false},
        {"nesting on, reverse", 2, true, 1, false},
        {"rainer version 2, westinghouse", 0, false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Suite suite = Installed(10);
        suite.NestingState = c.nesting;
        suite.ReverseInstalled = c.reverse;
        suite.RainerMode = c.rainer;
        suite.WestinghouseControl = c.westinghouse;
        FrontEndMenus menus;
        ShowMenus(menus, suite);
        EXPECT_EQ(menus.Visible("NestingPackage"), c.nesting == 2);
        EXPECT_EQ(menus.Visible("ViewItem(2)"), c.nesting >= 1);
        EXPECT_EQ(menus.Visible("ReverseEngineering"), c.reverse);
        EXPECT_EQ(menus.Visible("RainerMenu"), c.rainer > 0);
        EXPECT_EQ(menus.Visible("sep16"), c.rainer > 0);
        for (const char* key : {"sep51", "ExecItem(1)", "ExecItem(2)"})
            EXPECT_EQ(menus.Visible(key), c.westinghouse) << key;
        // The last of these keys is visible in a fresh menu object, so finding it hidden shows
        // that applying the suite switched it off. The other two start hidden and must not be
        // switched on.
        for (const char* key : {"ExternalItem(2)", "DataFileGeneral(3)", "DataFileProgram(7)"})
            EXPECT_FALSE(menus.Visible(key)) << key;
    }
}

TEST(FrontEndMenus, DisableAndEnableTheMenuBar) {
    for (bool manuals : {false, true}) {
        SCOPED_TRACE(manuals ? "manuals" : "no manuals");
        Suite suite = Installed(10);
        suite.ManualsAvailable = manuals;
        FrontEndMenus menus;
        DisableFrontEndMenus(menus);
        for (const auto& key : TopLevelMenus()) EXPECT_FALSE(menus.Enabled(key)) << key;
        EnableFrontEndMenus(menus, suite);
        // The loop stops before the last top-level key because the manuals menu is checked on its
        // own below: it comes back only when manuals are available, and is otherwise hidden as
        // well as disabled.
        for (std::size_t i = 0; i + 1 < TopLevelMenus().size(); ++i) EXPECT_TRUE(menus.Enabled(TopLevelMenus()[i]));
        EXPECT_EQ(menus.Visible("Manuals"), manuals);
        EXPECT_EQ(menus.Enabled("Manuals"), manuals);
    }
}

// The running mark has to outlast both a switch of the whole bar and a new pass over the suite, or
// a program could be launched a second time while it runs. Clearing the mark enables its own entry
// at once, with no further call, and leaves the other running entry greyed.
TEST(FrontEndMenus, RunningEntryStaysDisabledUntilItsProgramEnds) {
    const Suite suite = Installed(10);
    FrontEndMenus menus;
    menus.SetRunning(LaunchEntry::CreateProgram, true);
    menus.SetRunning(LaunchEntry::ToolLibrary, true);
    DisableFrontEndMenus(menus);
    EnableFrontEndMenus(menus, suite);
    ShowMenus(menus, suite);
    EXPECT_FALSE(menus.Enabled("CreateProgram"));
    EXPECT_FALSE(menus.Enabled("ToolLibrary"));
    EXPECT_TRUE(menus.Enabled("DrawingPackage"));
    menus.SetRunning(LaunchEntry::CreateProgram, false);
    EXPECT_TRUE(menus.Enabled("CreateProgram"));
    EXPECT_FALSE(menus.Enabled("ToolLibrary"));
}

// The directory name gets one space in front. The machine text is trimmed on both sides and then
// gets one space behind, whatever padding it had. An empty directory name still leaves the single
// space.
TEST(FrontEndStatus, JobDirectoryLeftMachineRight) {
    Suite suite;
    suite.JobDirectoryName = "Job 7";
    suite.MachineDescription = "  Turret Punch  ";
    StatusTexts t = StatusLineTexts(suite);
    EXPECT_EQ(t.Left, " Job 7");
    EXPECT_EQ(t.Right, "Turret Punch ");
    suite.JobDirectoryName.clear();
    EXPECT_EQ(StatusLineTexts(suite).Left, " ");
}

TEST(ReceivePanel, ShowsTheLogsLinesAndClears) {
    test::TempDir dir;
    EXPECT_FALSE(FillReceiveList(dir.Path()).FrameVisible);

    dir.Write("Receive.lst", "a\r\n");  // shorter than 4 bytes: deleted
    EXPECT_FALSE(FillReceiveList(dir.Path()).FrameVisible);
    EXPECT_FALSE(FileExists(dir / "Receive.lst"));

    // Three lines go in and two come out: the one of blanks is dropped, and the spaces around the
    // first are trimmed.
    dir.Write("Receive.lst", "  PUNCH1 Job P1  \r\n   \r\nPUNCH1 Job P2\r\n");
    const ReceivePanel panel = FillReceiveList(dir.Path());
    EXPECT_TRUE(panel.FrameVisible);
    EXPECT_EQ(panel.Lines, (std::vector<std::string>{"PUNCH1 Job P1", "PUNCH1 Job P2"}));

    EXPECT_FALSE(ClearReceiveList(dir.Path()).FrameVisible);
    EXPECT_FALSE(FileExists(dir / "Receive.lst"));
}

// A log of months: the panel shows its newest lines, read from its end, whatever its length.
TEST(ReceivePanel, ShowsTheNewestLinesOfALongLog) {
    test::TempDir dir;
    std::string log;
    for (int n = 1; n <= 100000; ++n) log += "P" + std::to_string(n) + " in Tarnivex\r\n";
    dir.Write("Receive.lst", log + "  LAST in Tarnivex");  // its last line without a line end
    const ReceivePanel panel = FillReceiveList(dir.Path());
    EXPECT_TRUE(panel.FrameVisible);
    ASSERT_EQ(panel.Lines.size(), kReceiveListShown);
    // The log holds 100000 numbered lines plus the last one, 100001 in all. If 10 were shown, the
    // first would be P99992, P100000 would stand next to last and the unfinished line would close
    // the list.
    EXPECT_EQ(panel.Lines.front(), "P" + std::to_string(100001 - kReceiveListShown + 1) + " in Tarnivex");
    EXPECT_EQ(panel.Lines[kReceiveListShown - 2], "P100000 in Tarnivex");
    EXPECT_EQ(panel.Lines.back(), "LAST in Tarnivex");
}

// A line is added where the log ended when it was planned, once: written again (a death before
// its note was removed) it is not added twice; a log emptied or cleared meanwhile starts anew
// with it; a log of 3 bytes or less counts as empty; a last line without its line end gets one.
TEST(ReceivePanel, ALogLineIsAddedOnce) {
    struct Case {
        const char* what;
        std::string before;      // the log when the line is planned ("<none>": no log)
        std::string meanwhile;   // the log when it is written ("" as before, "<none>": cleared)
        std::string after;
        bool anew;
    };
    const Case cases[] = {
        {"no log", "<none>", "", "P1 in J\r\n", true},
        {"a log of 3 bytes", "ab\n", "", "P1 in J\r\n", true},
        {"a log", "P0 in J\r\n", "", "P0 in J\r\nP1 in J\r\n", false},
        {"a last line without its end", "P0 in J", "", "P0 in J\r\nP1 in J\r\n", false},
        {"cleared meanwhile", "P0 in J\r\n", "<none>", "P1 in J\r\n", true},
        {"another line added meanwhile", "P0 in J\r\n", "P0 in J\r\nQ in J", "P0 in J\r\nQ in J\r\nP1 in J\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string log = dir / "Receive.lst";
        if (c.before != "<none>") dir.Write("Receive.lst", c.before);
        // The note is stored before the log is changed, so it describes the log as it was at
        // planning time. When another line arrives meanwhile, the 9 bytes the log had then are no
        // longer its end.
        dir.Write(kReceiveLogNoteFile, EncodeReceiveLogLine(PlanReceiveLogLine(dir.Path(), "P1 in J")));
        if (c.meanwhile == "<none>") RemoveFile(log);
        else if (!c.meanwhile.empty()) dir.Write("Receive.lst", c.meanwhile);
        // Written as the note says, then again: a death before the note was removed.
        for (int time = 1; time <= 2; ++time) {
            const auto noted = DecodeReceiveLogLine(ReadFileBytes(dir / kReceiveLogNoteFile).value_or(""));
            ASSERT_TRUE(noted.has_value());
            // Reset for both passes, so a true value must come from the call. The second pass has
            // to report the same as the first, although the log by then already holds the line.
            bool anew = false;
            ASSERT_TRUE(AddReceiveLogLine(dir.Path(), *noted, &anew).Ok);
            EXPECT_EQ(ReadFileBytes(log).value_or("<missing>"), c.after) << "written " << time << " times";
            EXPECT_EQ(anew, c.anew);
        }
    }
    EXPECT_FALSE(DecodeReceiveLogLine("12\nP1 in J").has_value());  // cut: no line end
    EXPECT_FALSE(DecodeReceiveLogLine("x\nP1 in J\r\n").has_value());
}

}  // namespace
}  // namespace tarnivex
