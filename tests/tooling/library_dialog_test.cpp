/*
 * Runs the library dialog in its three modes (1 select, 2 create, 3 delete) against real files in
 * a temporary directory. A test puts files in the tools and turrets folders, loads a dialog, sets
 * its fields as an operator would and calls Ok, then compares messages, focus, the current
 * material state and the folder listings. A message's answer is queued before the Ok that raises
 * it. Dialogs of one test share the same suite, state and message record, so a library chosen
 * through one is the current library for the next, and messages pile up until cleared.
 */
#include "tooling/library_dialog.h"

#include <gtest/gtest.h>

#include "common/nc_text.h"
#include "common/record_io.h"
#include "common/tool_records.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "tooling/library_files.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// A machine "M1" with 24 stations whose current library is "Full Library"; the other libraries
// are made per test.
class LibraryJobs : public ::testing::Test {
protected:
    // Only the tools folder gets an index for "Full Library". That is enough for it to be listed,
    // and the turrets listings in the tests therefore hold no file of it.
    LibraryJobs() {
        suite.DataDirectory = dir.Path() + "data/";
        suite.MachineStem = "M1";
        suite.Punching = true;
        suite.TurretStationCount = 24;
        // EXPECT rather than ASSERT: the fatal macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(MakeDirectories(Tools()));
        EXPECT_TRUE(MakeDirectories(Turrets()));
        MaterialState& m = suite.Material;
        m.ToolLibraryName = "Full Library";
        // Both bases end in the dot, so appending an extension such as "lkp" gives a complete file
        // name.
        m.ToolBase = Tools() + "Full Library.";
        m.TurretBase = Turrets() + "Full Library.";
        // A tool that differs from a cleared record, so that a test can tell default tools that
        // were kept from ones that were reset.
        m.DefaultTools[0].ToolNumber = 5;
        m.DefaultTools[0].ShapeCode = "B";
        Put(Tools(), "Full Library.lkp");
        state.LibraryMode = 1;
    }

    std::string Tools() const { return suite.DataDirectory + "Tools/M1/"; }
    std::string Turrets() const { return suite.DataDirectory + "Turrets/M1/"; }
    // The default content is an index without entries: the row of asterisks closes the list and
    // does not count as a turret.
    static void Put(const std::string& folder, const std::string& name, const std::string& content = "******\r\n") {
        ASSERT_FALSE(ReplaceFile(folder + name, content).Ok == false) << name;
    }
    // A missing file reads as "<missing>", so comparing with "" also proves that the file exists.
    static std::string Read(const std::string& path) {
        const auto bytes = ReadFileBytes(path);
        return bytes ? *bytes : std::string("<missing>");
    }
    // Keeps the order of ListDirectory, which the expected lists rely on: letter case is ignored
    // and digits compare as characters, so "New.12" comes before "New.7" and "b.A" before
    // "Copy.A".
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(folder)) names.push_back(e.name);
        return names;
    }
    // A library with an index in both folders.
    void Library(const std::string& name) {
        Put(Tools(), name + ".lkp");
        Put(Turrets(), name + ".lkp");
    }
    // Files must be in place before this call, because Load fills the lists from the folders. The
    // mode is set first since Load picks captions, frames and lists by it.
    LibraryDialog Loaded(int mode) {
        state.LibraryMode = static_cast<std::int16_t>(mode);
        LibraryDialog dialog(suite, state, ui);
        dialog.Load();
        return dialog;
    }

    test::TempDir dir;
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
};

// One encoded record with the given number and shape, its other fields at their defaults. Joining
// several gives the content of a .dft file.
std::string DefaultRecordBytes(int number, char shape) {
    DefaultToolRecord r;
    r.ToolNumber = static_cast<std::int16_t>(number);
    r.ShapeCode = std::string(1, shape);
    return EncodeDefaultToolRecord(r);
}

TEST_F(LibraryJobs, SelectListsTheOtherLibrariesWithTheFirstChosenAndMakesItCurrent) {
    Library("Beta");
    Library("Alpha");
    Put(Turrets(), "Beta.lkp", "Turret 1\r\n******\r\n");  // kept: written only where missing
    // Two whole records: the two beyond the end read as cleared.
    Put(Tools(), "Beta.dft", DefaultRecordBytes(3, 'D') + DefaultRecordBytes(4, 'B'));
    LibraryDialog dialog = Loaded(1);
    EXPECT_EQ(dialog.Caption, "Select Tool Library");
    EXPECT_EQ(dialog.ListLabel, "Select Library");
    EXPECT_TRUE(dialog.ListFrameVisible);
    EXPECT_FALSE(dialog.BoxFrameVisible || dialog.ComboFrameVisible);
    // Beta was made first, yet Alpha leads: the order comes from the file names. "Full Library" is
    // missing because it is the current library.
    EXPECT_EQ(dialog.SelectList.Items, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(dialog.SelectList.Selected, 0);
    EXPECT_FALSE(state.FillingLists);

    dialog.SelectList.Selected = 1;
    EXPECT_TRUE(dialog.Ok());
    EXPECT_TRUE(ui.messages.empty());
    // A reference, so the checks after the second dialog below see its changes as well.
    const MaterialState& m = suite.Material;
    EXPECT_EQ(m.ToolLibraryName, "Beta");
    EXPECT_EQ(m.ToolBase, Tools() + "Beta.");
    EXPECT_EQ(m.TurretBase, Turrets() + "Beta.");
    // One line stands before the asterisks in Beta's turret index, hence a count of 1.
    EXPECT_EQ(m.TurretCount, 1);
    EXPECT_EQ(Read(Turrets() + "Beta.lkp"), "Turret 1\r\n******\r\n");
    const std::string blank = Read(Turrets() + "Beta.0");
    // 24 stations, one line each, plus the closing row of asterisks.
    EXPECT_EQ(SplitTextLines(blank).size(), 25u);
    EXPECT_EQ(SplitTextLines(blank).front(), "1, , , 0, 0, 0, 0, , 0");
    // The file holds two records, which fill entries 0 and 1; entry 0 no longer has the fixture's
    // tool 5 with shape B.
    EXPECT_EQ(m.DefaultTools[0].ToolNumber, 3);
    EXPECT_EQ(m.DefaultTools[0].ShapeCode, "D");
    EXPECT_EQ(m.DefaultTools[1].ToolNumber, 4);
    EXPECT_EQ(m.DefaultTools[2], DefaultToolRecord{});
    EXPECT_EQ(m.DefaultTools[3], DefaultToolRecord{});

    // Without a click the first entry is taken; its missing default-tools file is made empty and
    // leaves nothing of the last library's default tools.
    LibraryDialog again = Loaded(1);
    // Beta is current now, so it drops out and "Full Library" comes back.
    EXPECT_EQ(again.SelectList.Items, (std::vector<std::string>{"Alpha", "Full Library"}));
    EXPECT_TRUE(again.Ok());
    EXPECT_EQ(m.ToolLibraryName, "Alpha");
    EXPECT_EQ(Read(Tools() + "Alpha.dft"), "");
    // Before this Ok the first two entries held Beta's tools 3 and 4, so a load that skipped an
    // empty file would fail here.
    for (const DefaultToolRecord& tool : m.DefaultTools) EXPECT_EQ(tool, DefaultToolRecord{});
    EXPECT_TRUE(ui.messages.empty());
}

// The fixture's library is the only one, and both the select and the delete list leave out the
// current library, so nothing can be chosen.
TEST_F(LibraryJobs, WithOnlyTheCurrentLibraryTheListsAreEmptyAndOkIsRefused) {
    struct Case {
        int mode;
        const char* message;
        LibraryFocus focus;
    } cases[] = {
        {1, "No Library Selected !", LibraryFocus::SelectList},
        {3, "No Libraries Selected !", LibraryFocus::DeleteList},
    };
    for (const Case& c : cases) {
        // Both rounds share one message record; without clearing it, messages[0] in the second
        // round would still be the first round's message.
        ui.messages.clear();
        ui.beeps = 0;
        LibraryDialog dialog = Loaded(c.mode);
        EXPECT_EQ(dialog.SelectList.Count() + dialog.DeleteList.Count(), 0) << c.mode;
        ui.Answer(MessageAnswer::Ok);
        EXPECT_FALSE(dialog.Ok()) << c.mode;
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(ui.messages[0].title, "Tarnivex");
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(dialog.Focus, c.focus);
    }
    EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library");
}

TEST_F(LibraryJobs, CreatingAnEmptyLibraryWritesExactlyItsInitialFiles) {
    Library("Alpha");
    LibraryDialog dialog = Loaded(2);
    EXPECT_EQ(dialog.Caption, "Create New Tool Library");
    EXPECT_EQ(dialog.BoxLabel, "Library Name");
    EXPECT_EQ(dialog.ComboLabel, "Initialise As");
    EXPECT_TRUE(dialog.BoxFrameVisible && dialog.ComboFrameVisible);
    EXPECT_FALSE(dialog.ListFrameVisible);
    // Unlike the select list, the combo offers the current library too, since copying from it is
    // allowed. "Empty" always takes index 0, ahead of the sorted names.
    EXPECT_EQ(dialog.Combo.Items, (std::vector<std::string>{"Empty", "Alpha", "Full Library"}));
    EXPECT_EQ(dialog.Combo.Selected, 0);
    EXPECT_EQ(dialog.Focus, LibraryFocus::NameBox);

    const auto toolsBefore = Names(Tools()), turretsBefore = Names(Turrets());
    const auto defaultsBefore = suite.Material.DefaultTools;
    // The blanks around the name are trimmed: the files made are "B.lkp" and "B.0".
    dialog.NameText = "  B  ";
    EXPECT_TRUE(dialog.Ok());
    EXPECT_TRUE(ui.messages.empty());
    auto tools = toolsBefore, turrets = turretsBefore;
    // B sorts between Alpha and Full Library. Comparing whole listings also shows that no B.dft is
    // made here; selecting a library is what creates a missing one.
    tools.insert(tools.begin() + 1, "B.lkp");
    turrets.insert(turrets.begin() + 1, {"B.0", "B.lkp"});
    EXPECT_EQ(Names(Tools()), tools);
    EXPECT_EQ(Names(Turrets()), turrets);
    EXPECT_EQ(Read(Tools() + "B.lkp"), "******\r\n");
    EXPECT_EQ(Read(Turrets() + "B.lkp"), "******\r\n");
    const auto blank = SplitTextLines(Read(Turrets() + "B.0"));
    ASSERT_EQ(blank.size(), 25u);
    EXPECT_EQ(blank[23], "24, , , 0, 0, 0, 0, , 0");
    EXPECT_EQ(blank[24], "******");
    // The current library stays.
    EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library");
    EXPECT_EQ(suite.Material.ToolBase, Tools() + "Full Library.");
    EXPECT_EQ(suite.Material.DefaultTools, defaultsBefore);
}

TEST_F(LibraryJobs, ACopyTakesEveryFileWithAShortExtensionInBothFoldersAndLeavesTheSourceAlone) {
    // Each file's content names its folder and itself, so a copy shows where it came from. Of
    // these, A.1000 has too long an extension, and A.B.lkp, A.B.A, AB.A and a.S belong to other
    // libraries.
    for (const char* name : {"A.A", "A.dft", "A.lkp", "A.7", "A.12", "A.1000", "A.B.lkp", "A.B.A", "AB.A", "a.S"})
        Put(Tools(), name, std::string("tools ") + name);
    for (const char* name : {"A.lkp", "A.3", "A.1000"}) Put(Turrets(), name, std::string("turrets ") + name);
    // Left over under the new name in the turrets folder: replaced by the copy.
    Put(Turrets(), "New.5", "stale");
    // A.3 exists, so this one is overwritten, while New.5 has no counterpart and must disappear.
    // Neither makes "New" an existing library, as it has no index in the tools folder.
    Put(Turrets(), "New.3", "stale");
    const auto toolsBefore = Names(Tools());

    LibraryDialog dialog = Loaded(2);
    dialog.NameText = "New";
    // Listed by file name: "A.B.lkp" comes before "A.lkp".
    EXPECT_EQ(dialog.Combo.Items, (std::vector<std::string>{"Empty", "A.B", "A", "Full Library"}));
    dialog.Combo.Selected = 2;
    EXPECT_TRUE(dialog.Ok());
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.messages.empty()) << ui.Texts().front();

    for (const char* ext : {"A", "dft", "lkp", "7", "12"})
        EXPECT_EQ(Read(Tools() + "New." + ext), std::string("tools A.") + ext) << ext;
    EXPECT_EQ(Read(Turrets() + "New.lkp"), "turrets A.lkp");
    EXPECT_EQ(Read(Turrets() + "New.3"), "turrets A.3");
    // The source had no blank turret: the new library gets one.
    EXPECT_EQ(SplitTextLines(Read(Turrets() + "New.0")).size(), 25u);
    EXPECT_FALSE(FileExists(Tools() + "New.1000"));
    EXPECT_FALSE(FileExists(Turrets() + "New.1000"));
    EXPECT_FALSE(FileExists(Turrets() + "New.5"));
    EXPECT_FALSE(FileExists(Tools() + "New.S"));  // "a.S" is not spelled as "A"
    EXPECT_FALSE(FileExists(Tools() + "New.B.lkp"));

    // Nothing of the source changed, nothing else appeared.
    for (const std::string& name : toolsBefore) {
        // The fixture wrote this file with the plain index content, not with its own name.
        if (name != "Full Library.lkp") {
            EXPECT_EQ(Read(Tools() + name), "tools " + name) << name;
        }
    }
    // rfind with position 0 can match only at the start, which makes it a prefix test. The dot in
    // "New." keeps out longer names that merely begin with New.
    std::vector<std::string> newTools, newTurrets;
    for (const std::string& name : Names(Tools()))
        if (name.rfind("New.", 0) == 0) newTools.push_back(name);
    for (const std::string& name : Names(Turrets()))
        if (name.rfind("New.", 0) == 0) newTurrets.push_back(name);
    EXPECT_EQ(newTools, (std::vector<std::string>{"New.12", "New.7", "New.A", "New.dft", "New.lkp"}));
    EXPECT_EQ(newTurrets, (std::vector<std::string>{"New.0", "New.3", "New.lkp"}));
    EXPECT_EQ(Read(Turrets() + "A.lkp"), "turrets A.lkp");
}

TEST_F(LibraryJobs, ANameRefusedAtOkWritesNothing) {
    // Gives the last row a library to collide with when it is typed in other letter case.
    Library("Shop &2+");
    // Each with the rule it breaks; only an empty name gets the message alone.
    const std::string path = "Invalid Library Name !\n" + std::string(kPathNameRule);
    const std::string keys = "Invalid Library Name !\n" + TypedNameRule(true);
    const std::string nc = "Invalid Library Name !\n" + std::string(kNcTextRule);
    // Whole messages are compared, so a row also fixes which rule answers. The 33 characters are
    // one over the limit; 32 are accepted further down. The literal with "K\xfc" is split because
    // a hex escape swallows every hex digit after it, and the "c" of "che" is one.
    struct Case {
        std::string name;
        std::string message;
    } cases[] = {
        {"", "Invalid Library Name !"},
        {"    ", "Invalid Library Name !"},
        {std::string(33, 'x'), "Invalid Library Name !\nA Name Has At Most 32 Characters."},
        {"a/b", path},
        {"a\\b", path},
        {"a,b", keys},
        {"a\tb", nc},
        {"a\x01z", nc},
        {"..", path},
        {"x*", keys},
        {"Stahl f\xfcr K\xfc" "che", nc},
        // The name keys let brackets through, but the name may stand in a program's comment.
        {"Lead (2)", "Invalid Library Name !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                     "Characters (Such As Accented Letters) Are Not Allowed."},
        {"old)", "Invalid Library Name !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                 "Characters (Such As Accented Letters) Are Not Allowed."},
        {"full library", "Library Already Exists !"},
        {"FULL LIBRARY", "Library Already Exists !"},
        {"shop &2+", "Library Already Exists !"},
    };
    const auto toolsBefore = Names(Tools()), turretsBefore = Names(Turrets());
    for (const Case& c : cases) {
        ui.messages.clear();
        LibraryDialog dialog = Loaded(2);
        dialog.NameText = c.name;
        ui.Answer(MessageAnswer::Ok);
        EXPECT_FALSE(dialog.Ok()) << c.name;
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message}) << c.name;
        // The checks above do not stop the test, so the empty test guards the access to
        // messages[0].
        EXPECT_TRUE(!ui.messages.empty() && ui.messages[0].beep);
        EXPECT_EQ(dialog.Focus, LibraryFocus::NameBox);
    }
    // Compared once after all rows: a file left behind by any refused name would show up here.
    EXPECT_EQ(Names(Tools()), toolsBefore);
    EXPECT_EQ(Names(Turrets()), turretsBefore);

    ui.messages.clear();
    // The longest name, the name alphabet, blanks around.
    for (const std::string& name : {std::string(32, 'L'), std::string(" Lead & 2+ x_y.z-1 ")}) {
        LibraryDialog dialog = Loaded(2);
        dialog.NameText = name;
        EXPECT_TRUE(dialog.Ok()) << name;
        EXPECT_TRUE(FileExists(Tools() + TrimSpace(name) + ".lkp")) << name;
    }
    EXPECT_TRUE(ui.messages.empty());
}

// Names that differ only in letter case are other libraries: none is taken for the new one,
// and none is touched by a copy or a delete of another.
TEST_F(LibraryJobs, LibrariesSpelledInAnotherCaseAreNeverTouched) {
    // Library "b" has an index only in the turrets folder, so it is not listed and does not make
    // "B" a duplicate below.
    Put(Turrets(), "b.lkp", "b's index");
    Put(Turrets(), "b.0", "b's turret");
    Put(Tools(), "b.A", "b's tools");
    LibraryDialog create = Loaded(2);
    create.NameText = "B";
    EXPECT_TRUE(create.Ok());
    EXPECT_EQ(Read(Tools() + "B.lkp"), "******\r\n");
    EXPECT_EQ(Read(Turrets() + "B.lkp"), "******\r\n");
    EXPECT_EQ(SplitTextLines(Read(Turrets() + "B.0")).size(), 25u);
    // A hit alone does not fail this: the lookup may have found "b.A". Only a file really spelled
    // "B.A" would mean that b's tools were taken over.
    EXPECT_FALSE(FileExists(Tools() + "B.A") && BaseName(ResolveExisting(Tools() + "B.A")) == "B.A");

    Library("Shop");
    Put(Tools(), "Shop.A", "Shop's");
    Put(Tools(), "SHOP.S", "SHOP's");
    LibraryDialog copy = Loaded(2);
    // Refused this time because B now has its index in the tools folder. The same dialog can then
    // be used again with another name.
    copy.NameText = "b";  // "B" exists now
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(copy.Ok());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Library Already Exists !"});
    copy.NameText = "Copy";
    // The combo holds Empty, B, Full Library, Shop, so index 3 is Shop.
    copy.Combo.Selected = 3;
    ASSERT_EQ(copy.Combo.SelectedText(), "Shop");
    EXPECT_TRUE(copy.Ok());
    EXPECT_EQ(Read(Tools() + "Copy.A"), "Shop's");
    EXPECT_FALSE(FileExists(Tools() + "Copy.S"));

    LibraryDialog remove = Loaded(3);
    ASSERT_EQ(remove.DeleteList.Items, (std::vector<std::string>{"B", "Copy", "Shop"}));
    // The flags run parallel to DeleteList.Items: B and Shop go, Copy stays.
    remove.DeleteSelected = {true, false, true};
    ui.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(remove.Ok());
    // back(), since the earlier "Library Already Exists !" is still in the record.
    EXPECT_EQ(ui.Texts().back(), "Delete 2 Libraries ?");
    EXPECT_EQ(Names(Tools()), (std::vector<std::string>{"b.A", "Copy.A", "Copy.lkp", "Full Library.lkp", "SHOP.S"}));
    EXPECT_EQ(Names(Turrets()), (std::vector<std::string>{"b.0", "b.lkp", "Copy.0", "Copy.lkp"}));
    EXPECT_EQ(Read(Tools() + "SHOP.S"), "SHOP's");
    EXPECT_EQ(Read(Turrets() + "b.lkp"), "b's index");
    EXPECT_EQ(Read(Turrets() + "b.0"), "b's turret");
    EXPECT_EQ(Read(Tools() + "b.A"), "b's tools");
}

TEST_F(LibraryJobs, DeletingAsksFirstAndTakesOnlyTheChosenLibrariesFiles) {
    Library("A");
    Library("A.B");
    Library("AB");
    Library("C");
    // A.1000 would be skipped by a copy but belongs to A when deleting. The A.B and AB files begin
    // with the same letter and must survive.
    for (const char* name : {"A.A", "A.dft", "A.12", "A.1000", "A.B.A", "AB.A", "C.A"}) Put(Tools(), name);
    for (const char* name : {"A.0", "A.1000", "A.B.0", "C.0"}) Put(Turrets(), name);

    LibraryDialog dialog = Loaded(3);
    EXPECT_EQ(dialog.Caption, "Delete Tool Library");
    EXPECT_EQ(dialog.ListLabel, "Delete Library");
    EXPECT_EQ(dialog.DeleteList.Items, (std::vector<std::string>{"A.B", "A", "AB", "C"}));
    // Nothing is preselected here, unlike in the select list, so a delete needs a deliberate
    // choice.
    EXPECT_EQ(dialog.DeleteList.Selected, -1);
    EXPECT_EQ(dialog.DeleteSelected, std::vector<bool>(4, false));
    EXPECT_EQ(dialog.Focus, LibraryFocus::DeleteList);

    // No deletes nothing and closes.
    const auto toolsBefore = Names(Tools()), turretsBefore = Names(Turrets());
    dialog.DeleteSelected = {false, true, false, true};
    ui.Answer(MessageAnswer::No);
    // True means the dialog is finished, not that anything was deleted.
    EXPECT_TRUE(dialog.Ok());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Delete 2 Libraries ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(Names(Tools()), toolsBefore);
    EXPECT_EQ(Names(Turrets()), turretsBefore);

    // Yes on one library: its files in both folders, whatever their extension's length.
    ui.messages.clear();
    dialog.DeleteSelected = {false, true, false, false};
    ui.Answer(MessageAnswer::Yes);
    EXPECT_TRUE(dialog.Ok());
    // A single library is asked for by name, several by their number, as in "Delete 2 Libraries ?"
    // above.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Delete \"A\" ?"});
    EXPECT_EQ(Names(Tools()), (std::vector<std::string>{"A.B.A", "A.B.lkp", "AB.A", "AB.lkp", "C.A", "C.lkp",
                                                        "Full Library.lkp"}));
    EXPECT_EQ(Names(Turrets()), (std::vector<std::string>{"A.B.0", "A.B.lkp", "AB.lkp", "C.0", "C.lkp"}));
    EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library");

    dialog.Unload();
    EXPECT_EQ(state.LibraryMode, 0);
    EXPECT_TRUE(dialog.DeleteList.Items.empty());
}

// A library made on a full disk was left half made (its index without its tools), where it
// passed for a whole library: what was made for it goes again, and the message says so.
TEST_F(LibraryJobs, AFileThatCannotBeCopiedIsNamedWithItsCauseAndTheLibraryIsNotLeftHalfMade) {
    Library("A");
    // Four times the limit set below, while the 8-byte index files and a blank turret of about 600
    // bytes fit under it, so this is the one file that fails.
    Put(Tools(), "A.A", std::string(4000, 'x'));
    Put(Turrets(), "A.3", "******\r\n");
    const auto tools = Names(Tools());
    const auto turrets = Names(Turrets());
    LibraryDialog dialog = Loaded(2);
    dialog.NameText = "New";
    dialog.Combo.Selected = 1;
    ui.Answer(MessageAnswer::Ok);
    {
        // The braces keep the limit to the Ok call, so the checks that follow run without it.
        test::FileSizeLimit limit(1000);
        EXPECT_TRUE(dialog.Ok());  // the job ends; what failed is told
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(Tools() + "New.A"), std::string::npos) << ui.messages[0].text;
    // The system's own text for exceeding a file size limit. The parts are searched for
    // separately, which leaves the wording between them free.
    EXPECT_NE(ui.messages[0].text.find("File too large"), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("Library \"New\" Was Not Made: The Files Made For It Have Been Removed."),
              std::string::npos)
        << ui.messages[0].text;
    EXPECT_EQ(Read(Tools() + "A.A"), std::string(4000, 'x'));
    EXPECT_EQ(Names(Tools()), tools);
    EXPECT_EQ(Names(Turrets()), turrets);
    // Asks the list function directly: with the current library left out, only A remains, so no
    // trace of "New" passes for a library.
    EXPECT_EQ(FillToolLibraryList(suite.DataDirectory, "M1", "Full Library", false, 0, false, "").Items,
              std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace tarnivex
