/*
 * Runs the special tool export dialog on a small library in a temporary folder, with the user's
 * answers scripted. A test writes the index, shape file and drawings, loads the dialog, marks
 * tools as selected, queues the answers in the order the boxes will appear and calls Ok. It then
 * compares the result, the messages, the exported files and the remembered folder. That folder is
 * kept both in a file and in the shared state, so a dialog opened later in the same test starts
 * from what an earlier one left.
 */
#include "tooling/special_tool_export.h"

#include <functional>

#include <gtest/gtest.h>

#include "common/tool_records.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Only the first station is filled. Station 0 makes a tool without a station, which the export
// list must leave out.
ToolRecord Special(const std::string& name, std::int16_t station = 1) {
    ToolRecord t;
    t.ShapeCode = "S";
    t.ShapeName = FixedName(name);
    t.Dims = {10.0f, 12.0f, 0.0f, 0.0f};
    t.Stations[0] = {station, 20};
    t.SettingsIndex = 1;
    return t;
}

// Library "Lib" of machine "M1"; drive "A:" mapped to a folder "floppy" that is not there yet.
class SpecialExport : public ::testing::Test {
protected:
    SpecialExport() {
        suite.DataDirectory = dir.Path() + "data/";
        suite.MachineStem = "M1";
        suite.DataPrefix = suite.DataDirectory + "Data/M1.";
        suite.ProgramDirectory = dir.Path() + "program/";
        suite.ProgramDrive = "/";
        // The constructor does not create this folder, so the drive counts as not ready until a
        // test makes it.
        suite.Devices.SetDrive("A:", Floppy());
        // The base ends in a dot, so a file is named by adding to it: "lkp" for the index, "S" for
        // the special shapes, "3" for drawing 3.
        suite.Material.ToolBase = Tools() + "Lib.";
        EXPECT_TRUE(MakeDirectories(Tools()));
        EXPECT_TRUE(MakeDirectories(suite.DataDirectory + "Data"));
        EXPECT_TRUE(MakeDirectories(Out()));
    }
    std::string Tools() const { return suite.DataDirectory + "Tools/M1/"; }
    std::string Out() const { return dir.Path() + "out/"; }
    std::string Floppy() const { return dir.Path() + "floppy/"; }
    std::string Base() const { return suite.Material.ToolBase; }
    // The marker tells a missing file from an empty one, which reads as "".
    static std::string Read(const std::string& path) {
        const auto bytes = ReadFileBytes(path);
        return bytes ? *bytes : std::string("<missing>");
    }
    // The tests compare this with alphabetical lists, so they rely on the order in which
    // ListDirectory returns its entries.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(folder)) names.push_back(e.name);
        return names;
    }
    // The index, the special shape file and a drawing "drawing n" for each number given.
    void Library(const std::vector<std::string>& index, const std::vector<ToolRecord>& tools,
                 const std::vector<int>& drawings) {
        // The end line is added here, so callers pass only the entries. A second call replaces the
        // index and the shape file but removes no drawing. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        std::vector<std::string> lines = index;
        lines.push_back("******");
        ASSERT_TRUE(WriteTextLines(Base() + "lkp", lines));
        ASSERT_TRUE(WriteToolFile(Base() + "S", tools));
        for (int n : drawings) ASSERT_TRUE(ReplaceFile(Base() + std::to_string(n), "drawing " + std::to_string(n)));
    }
    // The dialog works on the fixture's own state and ui, so a test reads its effects there after
    // the call. Load is what fills the tool list, so the library must be written first.
    SpecialToolExport Loaded() {
        SpecialToolExport dialog(suite, state, ui);
        dialog.Load();
        return dialog;
    }

    // Declared first, so the folder exists before the other members are built and is destroyed
    // after them.
    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;  // its onMessage acts while a box is up (a disc put in, say)
};

// Joins name and drawing number, as in "Hook=3", so that one comparison covers names, numbers and
// order.
std::vector<std::string> NamesOf(const std::vector<ExportableTool>& tools) {
    std::vector<std::string> names;
    for (const ExportableTool& t : tools) names.push_back(t.Name + "=" + std::to_string(t.Number));
    return names;
}

TEST_F(SpecialExport, ListsNamedToolsWithAStationAnIndexEntryAndADrawingInFileOrder) {
    // Four of the six records must drop out: one has no name, "No Station" has station 0, "Not
    // Indexed" has no index entry, and "No Drawing" points to 5, which has no file. Files -1 and 9
    // belong to no entry. The index starts with "Hook" and the shape file with "Flag Tool", so the
    // expected result shows which order counts.
    Library({"Hook, 3 ", "Flag Tool, 12 ", "No Station, 4 ", "No Drawing, 5 "},
            {Special("Flag Tool"), Special(""), Special("No Station", 0), Special("Not Indexed"), Special("No Drawing"),
             Special("Hook")},
            {3, 4, 12, -1, 9});
    const auto tools = ExportableTools(Base());
    ASSERT_TRUE(tools) << tools.Failure().Text();
    EXPECT_EQ(NamesOf(*tools), (std::vector<std::string>{"Flag Tool=12", "Hook=3"}));

    SpecialToolExport dialog = Loaded();
    EXPECT_EQ(NamesOf(dialog.Tools), NamesOf(*tools));
    EXPECT_EQ(dialog.Selected, std::vector<bool>(2, false));
    EXPECT_TRUE(ui.messages.empty());
}

// An index cut short before its end line lost its last entries: its tools are not offered as if
// the rest had no drawings, and the index is named.
TEST_F(SpecialExport, AnIndexCutShortIsNamed) {
    Library({}, {Special("Hook"), Special("Flag Tool")}, {3, 12});
    ASSERT_TRUE(WriteTextLines(Base() + "lkp", {"Hook, 3 ", "Flag Tool, 12 "}));
    const auto tools = ExportableTools(Base());
    // The size in the message is read only when the expectation fails, that is, when there is a
    // list.
    ASSERT_FALSE(tools) << tools->size() << " tools listed";
    EXPECT_EQ(tools.Failure().Text(), Base() + "lkp, line 3: is cut short: it has no end line \"******\"");
}

TEST_F(SpecialExport, AnEmptyListRefusesOkAndAMissingShapeFileIsMadeEmpty) {
    // Tools without drawings, and a library without a special shape file.
    Library({"Hook, 3 "}, {Special("Hook")}, {});
    // The first round has a shape file whose one tool lacks a drawing; the second has no shape
    // file. Both must give an empty list and the same refusal.
    for (bool withShapeFile : {true, false}) {
        if (!withShapeFile) {
            ASSERT_TRUE(RemoveFile(Base() + "S"));
        }
        ui.messages.clear();
        SpecialToolExport dialog = Loaded();
        EXPECT_TRUE(dialog.Tools.empty());
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(dialog.Ok(Out()), SpecialToolExport::OkResult::NothingSelected);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Tools Selected !"});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        // A refused Ok must not store the folder as the export location.
        EXPECT_FALSE(FileExists(ExportLocationPath(suite)));
    }
    // Loading in the second round must have created the file; had it not, Read would return
    // "<missing>".
    EXPECT_EQ(Read(Base() + "S"), "");
}

TEST_F(SpecialExport, OneToolAsksReplacesTheOldFileAndRemembersTheFolder) {
    Library({"Hook, 3 ", "Flag, 12 "}, {Special("Hook"), Special("Flag")}, {3, 12});
    ASSERT_TRUE(ReplaceFile(Out() + "Hook", "an older drawing"));
    SpecialToolExport dialog = Loaded();
    dialog.Selected = {true, false};
    // One answer for each box, queued before Ok: first the question, then the count.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    // The folder is given without its final slash; the question, the location file and the state
    // must all show it with one.
    EXPECT_EQ(dialog.Ok(dir.Path() + "out"), SpecialToolExport::OkResult::Closed);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Export \"Hook\"\nTo \"" + Out() + "\" ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    // The question defaults to No, so a hasty Enter does not overwrite a file in the folder.
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(ui.messages[1].text, "1 Tool Exported !");
    EXPECT_FALSE(ui.messages[1].beep);
    EXPECT_EQ(Read(Out() + "Hook"), "drawing 3");
    // The old file is replaced under the same name, and nothing else is left beside it.
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"Hook"});
    EXPECT_EQ(Read(ExportLocationPath(suite)), Out() + "\r\n******\r\n");
    EXPECT_EQ(ExportLocationPath(suite), suite.DataDirectory + "Data/M1.xtl");
    EXPECT_EQ(state.ExportPath, Out());
}

TEST_F(SpecialExport, SeveralToolsAreCountedAndNoCopiesNothing) {
    Library({"Hook, 3 ", "Flag, 12 ", "Disc, 7 "}, {Special("Hook"), Special("Flag"), Special("Disc")}, {3, 7, 12});
    SpecialToolExport no = Loaded();
    no.Selected = {true, true, false};
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(no.Ok(Out()), SpecialToolExport::OkResult::Closed);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Export 2 Tools\nTo \"" + Out() + "\" ?"});
    EXPECT_TRUE(Names(Out()).empty());
    // The folder is remembered even though the answer was No and nothing was copied.
    EXPECT_EQ(Read(ExportLocationPath(suite)), Out() + "\r\n******\r\n");
    EXPECT_EQ(state.ExportPath, Out());

    ui.messages.clear();
    // The first dialog closed on No, so a second one is loaded for the same library.
    SpecialToolExport yes = Loaded();
    yes.Selected = {true, true, true};
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(yes.Ok(Out()), SpecialToolExport::OkResult::Closed);
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"Export 3 Tools\nTo \"" + Out() + "\" ?", "3 Tools Exported !"}));
    EXPECT_EQ(Names(Out()), (std::vector<std::string>{"Disc", "Flag", "Hook"}));
    // "Flag" is second in the list but has drawing 12, so the copy must follow the index number
    // and not the position.
    EXPECT_EQ(Read(Out() + "Flag"), "drawing 12");
}

// Another tool library deleted "Hook" (drawing 3) and added "Clip", whose drawing took the free
// number 3: an export of "Hook" from a list read before put Clip's drawing on the floppy as
// "Hook" and counted it. The export now finds each tool by its name in the index read under the
// library's turns, and tells one that is no longer there.
TEST_F(SpecialExport, AToolChangedSinceTheListWasReadIsToldAndNotExported) {
    Library({"Hook, 3 ", "Flag, 12 "}, {Special("Hook"), Special("Flag")}, {3, 12});
    SpecialToolExport dialog = Loaded();
    ASSERT_EQ(NamesOf(dialog.Tools), (std::vector<std::string>{"Hook=3", "Flag=12"}));
    // The library changes while the dialog still holds its old list. Drawing 12, listed for
    // "Flag", now belongs to "Clip", and "Flag" has moved to 3.
    Library({"Flag, 3 ", "Clip, 12 "}, {Special("Flag"), Special("Clip")}, {3, 12});
    dialog.Selected = {true, true};
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(dialog.Ok(Out()), SpecialToolExport::OkResult::Closed);
    // The question still speaks of 2 tools because it is asked from the selection; the count at
    // the end covers only what was copied.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "Export 2 Tools\nTo \"" + Out() + "\" ?",
                              "\"Hook\" Not Exported : The Library Has Changed Since Its List Was Read: Tool \"Hook\" Is No "
                              "Longer There As Listed. Open The List Again To See The Library As It Is Now.",
                              "1 Tool Exported !"}));
    // "Flag" is the tool of that name, wherever the index now keeps its drawing.
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"Flag"});
    // The list said 12, so "drawing 3" shows that the number was looked up again.
    EXPECT_EQ(Read(Out() + "Flag"), "drawing 3");
}

TEST_F(SpecialExport, ANameThatWouldLeaveTheFolderIsSkippedAndTold) {
    Library({"../Evil, 4 ", "a\\b, 5 ", "C:x, 6 ", ".., 8 ", "Hook, 3 "},
            {Special("../Evil"), Special("a\\b"), Special("C:x"), Special(".."), Special("Hook")}, {3, 4, 5, 6, 8});
    // The export goes one folder deeper, so that "../Evil" would land in Out(), where the last
    // check would find it.
    ASSERT_TRUE(MakeDirectories(Out() + "inner"));
    SpecialToolExport dialog = Loaded();
    ASSERT_EQ(dialog.Tools.size(), 5u);
    dialog.Selected.assign(5, true);
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(dialog.Ok(Out() + "inner"), SpecialToolExport::OkResult::Closed);
    ASSERT_EQ(ui.messages.size(), 3u);
    // The four refused names share one box, one per line, so the whole export shows three
    // messages: question, refusals and count.
    EXPECT_EQ(ui.messages[1].text,
              "Invalid Tool Name \"../Evil\" : Not Exported\nInvalid Tool Name \"a\\b\" : Not Exported\n"
              "Invalid Tool Name \"C:x\" : Not Exported\nInvalid Tool Name \"..\" : Not Exported");
    EXPECT_EQ(ui.messages[2].text, "1 Tool Exported !");
    EXPECT_EQ(Names(Out() + "inner"), std::vector<std::string>{"Hook"});
    EXPECT_EQ(Names(Out()), std::vector<std::string>{"inner"});
}

TEST_F(SpecialExport, AFailedCopyLeavesTheOldFileWholeAndIsToldWithItsCause) {
    Library({"Hook, 3 ", "Flag, 12 "}, {Special("Hook"), Special("Flag")}, {12});
    // Drawing 3 is 4000 bytes, above the limit of 1000 set below, while "drawing 12" has 10 and
    // fits. One copy therefore fails and the other succeeds in the same export.
    ASSERT_TRUE(ReplaceFile(Base() + "3", std::string(4000, 'd')));
    ASSERT_TRUE(ReplaceFile(Out() + "Hook", "an older drawing"));
    SpecialToolExport dialog = Loaded();
    dialog.Selected = {true, true};
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    {
        // The limit lasts for this block only, so it covers the export and not the checks after
        // it.
        test::FileSizeLimit limit(1000);
        EXPECT_EQ(dialog.Ok(Out()), SpecialToolExport::OkResult::Closed);
    }
    ASSERT_EQ(ui.messages.size(), 3u);
    // rfind from position 0 returns 0 only if the message starts with this text. The path is
    // matched just as a prefix, and the system's cause is looked for separately.
    EXPECT_EQ(ui.messages[1].text.rfind("\"Hook\" Not Exported : " + Out() + "Hook", 0), 0u) << ui.messages[1].text;
    EXPECT_NE(ui.messages[1].text.find("File too large"), std::string::npos) << ui.messages[1].text;
    EXPECT_EQ(ui.messages[2].text, "1 Tool Exported !");
    EXPECT_EQ(Read(Out() + "Hook"), "an older drawing");
    EXPECT_EQ(Names(Out()), (std::vector<std::string>{"Flag", "Hook"}));  // no temporary left
}

TEST_F(SpecialExport, ADriveWhoseFolderIsMissingIsNotReady) {
    Library({"Hook, 3 "}, {Special("Hook")}, {3});
    // The drive list: the drive cannot be read, the lists stay where they were.
    SpecialToolExport dialog = Loaded();
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(dialog.DriveChosen(Floppy()));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Drive Not Ready !"});
    EXPECT_TRUE(ui.messages[0].beep);
    // The root is ready, so it is accepted without a further message.
    EXPECT_TRUE(dialog.DriveChosen("/"));

    // Ok: told once, tested again, still not ready: nothing is written and the dialog stays.
    ui.messages.clear();
    dialog.Selected = {true};
    // Nothing creates the folder while the box is up, so the second try fails too. Only two
    // answers are needed, since no count follows.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(dialog.Ok(Floppy()), SpecialToolExport::OkResult::NotReady);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Export \"Hook\"\nTo \"" + Floppy() + "\" ?", "Disc Not Ready !"}));
    EXPECT_TRUE(ui.messages[1].beep);
    EXPECT_FALSE(FileExists(ExportLocationPath(suite)));
    // The state keeps the "/" set on loading; the drive that was not ready does not replace it.
    EXPECT_EQ(state.ExportPath, "/");

    // The disc goes in while the message is up: the export goes on, to the drive's root.
    ui.messages.clear();
    // Creating the folder while the box is up stands for putting the disc in, so the test made
    // after the answer succeeds.
    ui.onMessage = [this](const Message& m) {
        if (m.text == "Disc Not Ready !") MakeDirectories(Floppy());
    };
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    // The same dialog is used again with its selection intact, since NotReady left it open.
    EXPECT_EQ(dialog.Ok(Floppy()), SpecialToolExport::OkResult::Closed);
    EXPECT_EQ(ui.Texts().back(), "1 Tool Exported !");
    EXPECT_EQ(Read(Floppy() + "Hook"), "drawing 3");
    EXPECT_EQ(Read(ExportLocationPath(suite)), Floppy() + "\r\n******\r\n");
    EXPECT_EQ(state.ExportPath, Floppy());
}

TEST_F(SpecialExport, TheRememberedFolderHoldsOnlyOnAReadyDrive) {
    Library({}, {}, {});
    // The order of the rows matters: once a row has created the floppy folder it stays, so the row
    // that needs it missing comes first. False means only that the row does not create it. An
    // empty path falls back to "/", and "sub/" is kept on a ready drive although that subfolder is
    // never made.
    struct Case {
        std::string remembered;
        bool floppyIn;
        std::string expected;
    } cases[] = {
        {"", false, "/"},
        {Floppy() + "sub/", false, "/"},
        {Floppy() + "sub/", true, Floppy() + "sub/"},
        {Out(), false, Out()},
    };
    for (const Case& c : cases) {
        if (c.floppyIn) {
            ASSERT_TRUE(MakeDirectories(Floppy()));
        }
        // Set before loading, because Load is what judges the remembered folder and replaces it if
        // its drive is not ready.
        state.ExportPath = c.remembered;
        Loaded();
        EXPECT_EQ(state.ExportPath, c.expected) << c.remembered;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST(SpecialExportTexts, DestinationQuestionsAndCounts) {
    // Blanks at both ends go and a final slash is added; a slash already there, as in "/", is not
    // doubled.
    EXPECT_EQ(ExportDestination(" /media/floppy "), "/media/floppy/");
    EXPECT_EQ(ExportDestination("/media/floppy/"), "/media/floppy/");
    EXPECT_EQ(ExportDestination("/"), "/");
    // Only 1 takes the singular; 0 is counted in the plural.
    EXPECT_EQ(ExportCountText(0), "0 Tools Exported !");
    EXPECT_EQ(ExportCountText(1), "1 Tool Exported !");
    EXPECT_EQ(ExportCountText(12), "12 Tools Exported !");
}

}  // namespace
}  // namespace tarnivex
