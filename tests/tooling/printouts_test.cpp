/*
 * Tests the tool list and turret printouts by comparing what a recording printer logged, entry by
 * entry, with the expected lines. A test writes small tool or turret files into a temporary
 * folder, runs PrintToolList or PrintTurret on them, then checks the printer's log, the returned
 * outcome and the messages the scripted user interface collected. The fixture's suite ties these
 * together: it holds the file bases, station types, turret size and unit setting that both
 * printouts read. Expected logs are put together from the shared heading block and the lines
 * particular to a case, so a change to the heading's layout shows up in many tests at once.
 */
#include "tooling/printouts.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "common/tool_records.h"
#include "fixtures/recording_printer.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::RecordingPrinter;
using Lines = std::vector<std::string>;

// Dimensions not given are zero, since a short initializer fills the rest of the array. Passing {}
// for the stations replaces the default pair and leaves the tool with none. An angle of 0 is a
// real angle and is printed, so {0} and {} differ: the first gives "0", the second an empty angle
// text.
ToolRecord Tool(char letter, std::array<float, 4> dims, std::vector<StationPair> stations = {{1, 10}},
                std::vector<float> angles = {}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    for (std::size_t i = 0; i < stations.size(); ++i) t.Stations[i] = stations[i];
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    return t;
}

// A special tool is told apart by its name, so its dimensions stay zero and the name Tool() filled
// in from the letter is replaced by the one given.
ToolRecord Special(const char* name, std::vector<StationPair> stations, std::vector<float> angles = {}) {
    ToolRecord t = Tool('S', {0, 0, 0, 0}, stations, angles);
    t.ShapeName = FixedName(name);
    return t;
}

// A library "Lib" in a temporary folder; station types 1 "A Station" (class 10) and 2
// "B Station" (class 25); a turret of four positions.
class Printouts : public ::testing::Test {
protected:
    // File names are the base plus a suffix: the shape letter for tools ("Lib.B") and the turret's
    // number for turrets ("Turret.3"). The index of a station type equals its own number, and the
    // others get names of 18 blanks.
    void SetUp() override {
        suite.Material.ToolBase = dir / "Lib.";
        suite.Material.TurretBase = dir / "Turret.";
        for (auto& t : suite.Stations.StationTypes) t.Name = std::string(18, ' ');
        suite.Stations.StationTypes[1] = {1, FixedName("A Station"), 10};
        suite.Stations.StationTypes[2] = {2, FixedName("B Station"), 25};
        suite.TurretStationCount = 4;
        // One more than the four positions, because positions count from 1. A test that changes
        // TurretStationCount to a larger number has to resize this with it.
        suite.Stations.TurretLayout.resize(5);
    }

    // Returns void because ASSERT_TRUE can only be used in a function that does.
    void Tools(char letter, const std::vector<ToolRecord>& records) {
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + letter, records));
    }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
};

// The block is 11 log entries long. The turret tests count on that number to tell the heading from
// the station lines, so an entry added here means changing them too.
Lines Heading(const std::string& title, const std::string& headings) {
    return {"font Times New Roman", "bold on",     "line", "italic off", "underline on", "line 5:" + title,
            "underline off",        "line",        "line " + headings,   "line",       "bold off"};
}

Lines Joined(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Printouts, SquareToolsPrintTheHeadingBlockThenOneLinePerListedTool) {
    // Four records, three lines: the tool of size 0 is left out, while the one of size 8 is listed
    // with empty texts although it has neither stations nor angles. Both tools that list station
    // type 2 get "idx" before their angles, whether the second number of its pair is 25 or 20.
    Tools('B', {Tool('B', {12.7f}, {{2, 25}}, {0, 45}), Tool('B', {0}), Tool('B', {20}, {{1, 10}, {2, 20}}, {0}),
                Tool('B', {8}, {}, {})});
    RecordingPrinter printer;
    PrintToolList(printer, ui, suite, 2);
    // Compares the whole log rather than Printed(), so the orientation query before the heading
    // and the single end after the last line are pinned as well.
    EXPECT_EQ(printer.log, Joined(Joined({"orientation?"}, Heading("SQUARE TOOLS", "5:Tool Size|30:Station|50:Angles")),
                                  {"line 5:12.7|31:B Station|52:idx, 0, 45",
                                   "line 5:20|31:A Station, B Station|52:idx, 0",
                                   "line 5:8|31:|52:", "end"}));
    EXPECT_TRUE(ui.messages.empty());
}

// Each shape's title, headings and line: the tool list's texts, diameters and routers without an
// angle item, special tools by name, inches rounded to three decimals.
TEST_F(Printouts, EveryShapeHasItsTitleHeadingsAndTexts) {
    // This one file serves both the diameter list (shape 1) and the routing list (shape 21). Its
    // angle 0 must not appear in either.
    Tools('A', {Tool('A', {25.4f}, {{1, 10}}, {0})});
    Tools('D', {Tool('D', {20, 10}, {{1, 10}}, {0, 90})});
    // The negative third dimension is printed without its sign, as "w3".
    Tools('K', {Tool('K', {20, 23, -3}, {{2, 25}}, {90})});
    // The second 20 is not printed: the text is "20w6r7", from the first, third and fourth
    // dimensions.
    Tools('M', {Tool('M', {20, 20, 6, 7}, {{1, 10}}, {0})});
    // Only the last of the three is listed. The first has a blank name, and the second has station
    // type 0 in its first pair, which drops it even though its second pair is filled. The name
    // that is printed loses its outer blanks.
    Tools('S', {Special("  ", {{1, 10}}), Special("Louvre Die", {{0, 0}, {1, 10}}), Special(" Star 40 ", {{2, 25}}, {0})});
    struct Case {
        int shape;
        bool inch;
        const char* title;
        const char* headings;
        Lines tools;
    } cases[] = {
        {1, false, "DIAMETER TOOLS", "5:Tool Size|30:Station", {"line 5:25.4|31:A Station"}},
        {1, true, "DIAMETER TOOLS", "5:Tool Size|30:Station", {"line 5:1|31:A Station"}},
        {21, false, "ROUTING TOOLS", "5:Tool Size|30:Station", {"line 5:25.4|31:A Station"}},
        {4, false, "RECTANGLE TOOLS", "5:Tool Size|30:Station|50:Angles", {"line 5:20x10|31:A Station|52:0, 90"}},
        {4, true, "RECTANGLE TOOLS", "5:Tool Size|30:Station|50:Angles",
         {"line 5:0.787x0.394|31:A Station|52:0, 90"}},
        {11, false, "KEYWAY TOOLS", "5:Tool Size|30:Station|50:Angles", {"line 5:20x23w3|31:B Station|52:idx, 90"}},
        {13, false, "CRUCIFORM TOOLS", "5:Tool Size|30:Station|50:Angles", {"line 5:20w6r7|31:A Station|52:0"}},
        {14, true, "SPECIAL TOOLS", "5:Tool Description|30:Station|50:Angles",
         {"line 5:Star 40|31:B Station|52:idx, 0"}},
        {3, false, "RADIUSED SQUARE TOOLS", "5:Tool Size|30:Station|50:Angles", {}},  // no file: made empty
    };
    // The same files are printed in both units. In inches 25.4 becomes 1, and 20 by 10 becomes
    // 0.787 by 0.394, trailing zeros being dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        suite.InchDisplay = c.inch;
        RecordingPrinter printer;
        PrintToolList(printer, ui, suite, c.shape);
        EXPECT_EQ(printer.Printed(), Joined(Heading(c.title, c.headings), c.tools));
        EXPECT_EQ(printer.log.back(), "end");
    }
    // Nothing in the test writes this file, so it can only come from printing shape 3. The check
    // has to follow the loop.
    EXPECT_TRUE(PathExists(suite.Material.ToolBase + "C"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Printouts, AShapeNumberWithoutAListPrintsNothingButStillEndsTheDocument) {
    // The numbers lie just outside the listed shapes: 15 follows the special tools (14), and 20
    // and 22 surround the routing tools (21).
    for (int shape : {0, 15, 20, 22}) {
        RecordingPrinter portrait;
        PrintToolList(portrait, ui, suite, shape);
        EXPECT_EQ(portrait.log, (Lines{"orientation?", "end"})) << shape;
        RecordingPrinter landscape(PageOrientation::Landscape);
        PrintToolList(landscape, ui, suite, shape);
        // Even with nothing to print, the orientation is switched and set back. The three ends
        // close the switch to portrait, the empty printout and the switch back.
        EXPECT_EQ(landscape.log, (Lines{"orientation?", "orientation portrait", "end", "end", "orientation landscape",
                                        "end"}))
            << shape;
    }
    EXPECT_TRUE(ui.messages.empty());
}

// Landscape: portrait for the printout, ended before it starts; landscape again after it.
// Portrait: neither set nor ended more than once.
TEST_F(Printouts, BothPrintoutsPrintInPortraitAndSetLandscapeBack) {
    Tools('A', {Tool('A', {10})});
    dir.WriteLines("Turret.3", {"1,A,ROUND 10,10,0,0,0,0,1", "******"});
    // Wrapping both printouts in one signature runs them through the same checks. The 3 in the
    // turret entry selects the file "Turret.3", and its name becomes the title.
    const std::function<void(RecordingPrinter&)> printouts[] = {
        [&](RecordingPrinter& p) { PrintToolList(p, ui, suite, 1); },
        [&](RecordingPrinter& p) { PrintTurret(p, ui, suite, {"Main", 3}); },
    };
    for (const auto& print : printouts) {
        RecordingPrinter landscape(PageOrientation::Landscape);
        print(landscape);
        const Lines& log = landscape.log;
        // Stops the test before the slices below could reach outside a log that is too short.
        ASSERT_GE(log.size(), 8u);
        EXPECT_EQ(Lines(log.begin(), log.begin() + 4),
                  (Lines{"orientation?", "orientation portrait", "end", "font Times New Roman"}));
        EXPECT_EQ(Lines(log.end() - 3, log.end()), (Lines{"end", "orientation landscape", "end"}));
        EXPECT_EQ(landscape.ends, 3);

        RecordingPrinter portrait;
        print(portrait);
        EXPECT_EQ(portrait.log.front(), "orientation?");
        EXPECT_EQ(portrait.log.back(), "end");
        EXPECT_EQ(portrait.ends, 1);
        // The blank after "orientation" matters: it matches an entry that sets the orientation but
        // not the query "orientation?", which is logged in portrait too.
        EXPECT_EQ(std::count_if(portrait.log.begin(), portrait.log.end(),
                                [](const std::string& e) { return e.rfind("orientation ", 0) == 0; }),
                  0);
    }
    EXPECT_TRUE(ui.messages.empty());
}

// Any failure drops what was printed, beeps and says "Printer Error !" with its cause on the
// next line; the printing ends there.
TEST_F(Printouts, FailuresDropThePrintoutAndSayPrinterErrorWithTheCause) {
    Tools('B', {Tool('B', {10}, {{1, 10}, {65, 30}})});  // a station type past the table
    // A folder under the shape file's name makes reading fail whatever the user's file permissions
    // are.
    ASSERT_TRUE(MakeDirectories(suite.Material.ToolBase + "D"));  // a shape file that cannot be read
    Tools('A', {Tool('A', {10})});
    struct Case {
        const char* what;
        std::function<PrintOutcome(Printer&)> print;
        PageOrientation orientation;
        // Which end call fails, counted from 1, with 0 for none. In landscape the first end
        // belongs to the switch to portrait and the second to the printout itself, so 1 fails
        // before the heading and 2 after the last tool line.
        int failEndAt;
        Lines tail;  // the log's last entries
        std::string cause;  // the box's second line
    } cases[] = {
        {"station type past the table", [&](Printer& p) { return PrintToolList(p, ui, suite, 2); },
         PageOrientation::Portrait, 0, {"bold off", "discard"}, dir / "Lib.B, record 1: Station Type Out Of Range"},
        {"shape file unreadable", [&](Printer& p) { return PrintToolList(p, ui, suite, 4); },
         PageOrientation::Landscape, 0, {"bold off", "discard"}, dir / "Lib.D: cannot be replaced (Is a directory)"},
        {"printer fails at the printout's end", [&](Printer& p) { return PrintToolList(p, ui, suite, 1); },
         PageOrientation::Landscape, 2, {"line 5:10|31:A Station", "end"}, "Printer Offline"},
        {"printer fails switching to portrait", [&](Printer& p) { return PrintToolList(p, ui, suite, 1); },
         PageOrientation::Landscape, 1, {"orientation?", "orientation portrait", "end"}, "Printer Offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        RecordingPrinter printer(c.orientation);
        printer.failEndAt = c.failEndAt;
        EXPECT_EQ(c.print(printer), PrintOutcome::Failed);
        ASSERT_GE(printer.log.size(), c.tail.size());
        // The tail must be the very end of the log, which also proves that landscape is not set
        // back after a failure. The cast gives the iterator arithmetic a signed offset.
        EXPECT_EQ(Lines(printer.log.end() - static_cast<std::ptrdiff_t>(c.tail.size()), printer.log.end()), c.tail);
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        // "Printer Error !" has 15 characters and the line break is the sixteenth, so the cause
        // starts at index 16.
        EXPECT_EQ(text.substr(0, 16), "Printer Error !\n") << text;
        // Only the start of the cause is compared, so more text may follow it on the same line.
        EXPECT_EQ(text.substr(16, c.cause.size()), c.cause) << text;
        EXPECT_EQ(text.find('\n', 16), std::string::npos) << "two lines: " << text;
        EXPECT_EQ(ui.messages[0].title, "Tarnivex");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
        EXPECT_TRUE(ui.messages[0].beep);
    }
}

// A turret's station file that is missing or damaged is no printer's fault: the box names the
// file, the line and what is wrong, as the turret panel does, never "Printer Error !" (a cut
// station file was told "Printer Error !"). The printout is dropped and nothing is written.
TEST_F(Printouts, ADamagedStationFileIsNamedNotTakenForAPrinterError) {
    dir.WriteLines("Turret.1", {"1,A,ROUND 10,10,0,0,0,0,1", "2,B,SQUARE 5,5,0,0,0,45,1", "******"});
    // Taken from the file just written, so the cut copy differs from a good one only in its
    // missing last bytes.
    const std::string whole = ReadFileBytes(dir / "Turret.1").value();
    // Cut inside its third line, which would have been the end line.
    ASSERT_TRUE(ReplaceFile(dir / "Turret.2", whole.substr(0, whole.size() - 4)));
    ASSERT_TRUE(MakeDirectories(dir / "Turret.3"));
    const struct {
        const char* what;
        TurretIndexEntry turret;
        std::string text;
    } cases[] = {
        {"cut", {"Cut", 2}, dir / "Turret.2, line 4: Turret File Is Cut Short: It Has No End Line \"******\""},
        {"missing", {"Gone", 7}, dir / "Turret.7: Turret File Not Found"},
        {"a folder", {"Folder", 3}, dir / "Turret.3: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const PageOrientation orientation : {PageOrientation::Portrait, PageOrientation::Landscape}) {
            ui.messages.clear();
            ui.Answer(MessageAnswer::Ok);
            RecordingPrinter printer(orientation);
            EXPECT_EQ(PrintTurret(printer, ui, suite, c.turret), PrintOutcome::Failed);
            EXPECT_EQ(printer.log.back(), "discard");
            // The heading alone is 11 entries, so a twelfth would be a station line. The cut file
            // still has two good station lines, and this shows that neither is printed before the
            // damage is found.
            EXPECT_TRUE(printer.Printed().size() <= 11u) << "a station line printed";
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text.substr(0, c.text.size()), c.text);
            EXPECT_EQ(ui.messages[0].text.find("Printer Error"), std::string::npos) << ui.messages[0].text;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
            EXPECT_TRUE(ui.messages[0].beep);
        }
    }
    // The damaged file must keep its bytes: printing neither repairs nor replaces it.
    EXPECT_EQ(ReadFileBytes(dir / "Turret.2").value(), whole.substr(0, whole.size() - 4));

    // The printer failing on a whole turret is still a printer error.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    RecordingPrinter printer(PageOrientation::Portrait);
    // In portrait there is just one end, the printout's own, so 1 fails it after the stations are
    // printed.
    printer.failEndAt = 1;
    EXPECT_EQ(PrintTurret(printer, ui, suite, {"Whole", 1}), PrintOutcome::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Printer Error !\nPrinter Offline");
}

// Without a printer the box says so under "Printer Error !" and offers a PDF file instead;
// the answer decides whether the caller prints again on one.
TEST_F(Printouts, NoPrinterSetUpOffersAPdfFile) {
    Tools('A', {Tool('A', {10})});
    // The failure is the same in both rounds, and only the answer to the box changes the outcome.
    // Yes returns PdfWanted; any printing to a PDF is left to the caller.
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "yes" : "no");
        ui.messages.clear();
        ui.Answer(answer);
        RecordingPrinter printer(PageOrientation::Portrait);
        printer.failEndAt = 1;
        printer.failCause = kNoPrinterSetUp;
        EXPECT_EQ(PrintToolList(printer, ui, suite, 1),
                  answer == MessageAnswer::Yes ? PrintOutcome::PdfWanted : PrintOutcome::Failed);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Printer Error !\nNo Printer Is Set Up\n\nPrint To A PDF File Instead ?");
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        // No is preselected, so confirming the box without choosing does not start a PDF printout.
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(ui.messages[0].beep);
    }
}

// The turret printout: every position in file order, each shape code's texts, in millimetres
// and in inches (four decimals).
TEST_F(Printouts, TurretPrintsEveryPositionWithItsToolTexts) {
    suite.TurretStationCount = 9;
    suite.Stations.TurretLayout.resize(10);
    // A line holds the position, shape code, name, four dimensions, angle and a last number that
    // is not printed. Position 2 has a blank code and position 8 the unlisted code "q"; both print
    // only their number, though position 8 has a name and a size. The line after the asterisks
    // must not show up.
    dir.WriteLines("Turret.2", {"1,D,Rectangle,20,10,0,0,90,1", "2, , ,0,0,0,0, ,1",
                                "3,S, Star 40 ,0,0,0,0, 45 ,2", "4,K,Keyway,20,23,-3,0,0,1",
                                "5,A,ROUND 10,10,0,0,0,idx,1", "6,E,Rad-Rect,20,10,0,2.5,0,1",
                                "7,M,Cruciform,20,20,6,7,0,1", "8,q,Odd,10,0,0,0,0,1", "9,C,Rad-Square,20,0,0,2.5,0,1",
                                "******", "10,A,Later,1,0,0,0,0,1"});
    const Lines heading = Heading("Main Turret", "5:Station|15:Tool Type|35:Tool Size|60:Angle");
    // Both cases describe the same nine positions, and only the sizes differ: 2.5 becomes 0.0984
    // in inches. For the special tool the type column reads "Special", padded to ten characters,
    // and its own name takes the size column in either unit. The angle is printed as text, so
    // "idx" passes through and " 45 " loses its blanks.
    struct Case {
        bool inch;
        Lines stations;
    } cases[] = {
        {false,
         {"line 5:1|16:Rectangle|37:20x10|63:90", "line 5:2|16:|37:|63:", "line 5:3|16:Special   |37:Star 40|63:45",
          "line 5:4|16:Keyway|37:20x23w3|63:0", "line 5:5|16:ROUND 10|37:10|63:idx",
          "line 5:6|16:Rad-Rect|37:20x10r2.5|63:0", "line 5:7|16:Cruciform|37:20w6r7|63:0", "line 5:8|16:|37:|63:",
          "line 5:9|16:Rad-Square|37:20r2.5|63:0"}},
        {true,
         {"line 5:1|16:Rectangle|37:0.7874x0.3937|63:90", "line 5:2|16:|37:|63:",
          "line 5:3|16:Special   |37:Star 40|63:45", "line 5:4|16:Keyway|37:0.7874x0.9055w0.1181|63:0",
          "line 5:5|16:ROUND 10|37:0.3937|63:idx", "line 5:6|16:Rad-Rect|37:0.7874x0.3937r0.0984|63:0",
          "line 5:7|16:Cruciform|37:0.7874w0.2362r0.2756|63:0", "line 5:8|16:|37:|63:",
          "line 5:9|16:Rad-Square|37:0.7874r0.0984|63:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inch ? "inches" : "millimetres");
        suite.InchDisplay = c.inch;
        RecordingPrinter printer;
        // The blanks around the turret's name are there to be trimmed: the expected title is "Main
        // Turret".
        PrintTurret(printer, ui, suite, {" Main Turret ", 2});
        EXPECT_EQ(printer.Printed(), Joined(heading, c.stations));
        EXPECT_EQ(printer.log.back(), "end");
    }
    EXPECT_TRUE(ui.messages.empty());
}

// A file with fewer lines than the machine has positions prints the rest as empty positions.
TEST_F(Printouts, ATurretFileShortOfPositionsPrintsTheRestEmpty) {
    suite.TurretStationCount = 4;
    dir.WriteLines("Turret.1", {"1,A,ROUND 10,10,0,0,0,0,1", "2,B,SQUARE 5,5,0,0,0,45,1", "******"});
    RecordingPrinter printer;
    PrintTurret(printer, ui, suite, {"Short", 1});
    const Lines printed = printer.Printed();
    // Eleven heading entries plus one line for each of the four positions, though the file
    // describes only two. Checking the size first keeps the slice below within range.
    ASSERT_EQ(printed.size(), 11u + 4u);
    EXPECT_EQ(Lines(printed.begin() + 11, printed.end()),
              (Lines{"line 5:1|16:ROUND 10|37:10|63:0", "line 5:2|16:SQUARE 5|37:5|63:45", "line 5:3|16:|37:|63:",
                     "line 5:4|16:|37:|63:"}));
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
