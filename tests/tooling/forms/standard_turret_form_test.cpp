// The Standard Turrets menu of the tool library window, offscreen: the chooser, the name entry,
// the five-column turret list, choosing and removing tools, saving.
// (Copies and deletions, and the turret's columns, are tested beside this file.)
#include <gtest/gtest.h>

#include "platform/step_note.h"
#include "standard_turrets_fixture.h"

namespace tarnivex {
namespace {

using test::StandardTurrets;

// Both index lines carry a number that is zero or negative (0 and -3) and so count as no turret,
// which leaves the chooser nothing to list. The click then ends in one message with a beep, and
// the menus must read on again at once, since no frame is open whose Cancel button could switch
// them back.
TEST_F(StandardTurrets, WithoutSavedTurretsEveryChooserSaysSoAndLeavesTheMenusOn) {
    Install();
    ToolLibrary& w = Load();
    WriteTurret("lkp", {"Blank, 0", "Gone, -3", "******"});
    // Item 1 is left out because it opens the name entry, which needs no saved turret.
    for (int index = 2; index <= 5; ++index) {
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        w.MenuAction("TurretItem(" + std::to_string(index) + ")")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Saved Turrets !"}) << index;
        EXPECT_TRUE(ui.messages.back().beep) << index;
        EXPECT_EQ(SwitchedState(), "11111111") << index;
        EXPECT_TRUE(AllClosed()) << index;
        // The mode is set even though no chooser opened: item 2 leaves 62, item 5 leaves 65.
        EXPECT_EQ(state.Turrets.TurretMode, 60 + index);
    }
    // A missing index lists nothing either.
    ASSERT_TRUE(RemoveFile(Turrets() + "lkp"));
    // The messages are not cleared here, so the check below looks at the last text and not at the
    // whole list.
    ui.Answer(MessageAnswer::Ok);
    P().TurretItem_Click(3);
    EXPECT_EQ(ui.Texts().back(), "No Saved Turrets !");
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(StandardTurrets, ChoosersListTheSavedTurretsInIndexOrder) {
    Install();
    Load();
    // Names are trimmed, the entry numbered 0 is skipped, and reading stops at the line of
    // asterisks, so "Later, 4" is never listed. Omega stays ahead of Alpha because the list keeps
    // the order of the index and does not sort.
    WriteTurret("lkp", {"Blank, 0", " Omega , 2", "Alpha, 1", "******", "Later, 4"});
    struct Case {
        int index;
        const char* caption;
        bool multiple;
    } cases[] = {{2, "Duplicate Turret", false}, {3, "Edit Turret", false}, {4, "Delete Turret(s)", true},
                 {5, "Print Turret", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        P().TurretItem_Click(c.index);
        QListWidget* list = c.multiple ? P().ListMult : P().ListSngl;
        EXPECT_TRUE(P().ListFrame->isVisible());
        EXPECT_EQ(FromQString(P().ListFrame->title()), c.caption);
        EXPECT_TRUE(list->isVisible());
        EXPECT_FALSE((c.multiple ? P().ListSngl : P().ListMult)->isVisible());
        EXPECT_EQ(Items(list), (std::vector<std::string>{"Omega", "Alpha"}));
        EXPECT_EQ(state.Turrets.TurretEntries, (std::vector<TurretIndexEntry>{{"Omega", 2}, {"Alpha", 1}}));
        // A single choice starts on row 0, so Ok works at once. The list for several turrets
        // starts with no current row and nothing selected, so a deletion needs a deliberate
        // choice.
        EXPECT_EQ(list->currentRow(), c.multiple ? -1 : 0);
        EXPECT_TRUE(list->selectedItems().isEmpty() == c.multiple);
        EXPECT_FALSE(P().Prompt->isVisible());
        EXPECT_EQ(P().DefaultButton(), P().ListOk);
        EXPECT_EQ(P().CancelButton(), P().ListCncl);
        EXPECT_EQ(SwitchedState(), "00000000");
        // Cancel closes the chooser and gives the menus back, so the next case starts from the
        // closed state.
        P().ListCncl->click();
        EXPECT_TRUE(AllClosed());
        EXPECT_EQ(SwitchedState(), "11111111");
    }
}

TEST_F(StandardTurrets, PrintTurretPrintsTheChosenTurretAndGivesTheMenusBack) {
    Install();
    ToolLibrary& w = Load();
    test::RecordingPrinter printer;
    w.UsePrinter(printer);
    WriteTurret("lkp", {"Alpha, 1", "Beta, 2", "******"});
    // The extension is the turret's number from the index, not its row: Beta stands in row 1 but
    // has number 2, so its stations are read from file "2".
    WriteTurret("2", StationLines({{3, "D,Rectangle,20,10,0,0,90,1"}}));
    P().TurretItem_Click(5);
    P().ListSngl->setCurrentRow(1);
    P().ListOk->click();
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"Beta", 2}));
    const std::vector<std::string> printed = printer.Printed();
    // Eleven heading lines come before the 25 station lines, so station n is at printed[10 + n]:
    // station 1 at 11, station 3 at 13, station 25 at the end.
    ASSERT_EQ(printed.size(), 11u + 25u);
    EXPECT_EQ(printed[5], "line 5:Beta");
    EXPECT_EQ(printed[8], "line 5:Station|15:Tool Type|35:Tool Size|60:Angle");
    EXPECT_EQ(printed[11], "line 5:1|16:|37:|63:");
    // The size 20x10 is joined from the first two numbers of the station line, and the angle 90 is
    // its fifth. Stations without a tool still print a line, with empty columns.
    EXPECT_EQ(printed[13], "line 5:3|16:Rectangle|37:20x10|63:90");
    EXPECT_EQ(printed.back(), "line 5:25|16:|37:|63:");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(StandardTurrets, NewTurretsFillTheFirstFreeNumberAndTakeTheirPlaceInTheIndex) {
    Install();
    Load();
    WriteTurret("lkp", {"  Alpha , 2", "Nil, 0", "Omega, 1", "******"});
    // Files 1, 2 and 4 exist, so the new turret must take the gap at 3. A rule of "highest plus
    // one" would give 5 and fail here.
    for (const char* n : {"1", "2", "4"}) WriteTurret(n, StationLines({{3, "A,ROUND 10,10,0,0,0,0,1"}}));
    Create("beta");
    // A new turret carries the number 0 until it is saved; the real number is given by the Ok
    // below.
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"beta", 0}));
    EXPECT_EQ(Row(2)[2], "");  // the blank turret
    P().TurretOk->click();
    EXPECT_EQ(state.Turrets.CurrentTurret.Number, 3);
    // "beta" goes between Alpha and Nil, so letter case does not count in the order. The old lines
    // are kept apart from their leading blanks, and that includes the entry numbered 0, which no
    // chooser shows.
    EXPECT_EQ(ReadTurret("lkp"), "Alpha , 2\r\nbeta, 3 \r\nNil, 0\r\nOmega, 1\r\n******\r\n");
    // 25 station lines and the closing line of asterisks.
    EXPECT_EQ(SplitTextLines(ReadTurret("3")).size(), 26u);

    // Under a listed name in another letter case: the listed turret opens under the name as
    // typed, and saving it leaves the index alone.
    const std::string index = ReadTurret("lkp");
    Create("OMEGA");
    EXPECT_EQ(FromQString(P().TrtDsc->text()), "OMEGA");
    // The tool comes from file "1", the number listed for Omega, which shows that the existing
    // turret was opened and not a blank one.
    EXPECT_EQ(Row(2)[2], "ROUND 10");
    P().TurretOk->click();
    EXPECT_EQ(ReadTurret("lkp"), index);
    EXPECT_EQ(SplitTextLines(ReadTurret("1"))[2], "3,A,ROUND 10,10,0,0,0,0,1");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StandardTurrets, ShortMissingAndOutOfLayoutStationFilesOpenWithBlankStations) {
    Install();
    Load();
    WriteTurret("lkp", {"Short, 1", "Missing, 2", "******"});
    // Station 30 lies beyond the machine's 25 positions and is dropped, while stations 2 to 25
    // have no line at all. Neither case may stop the turret from opening.
    WriteTurret("1", {"1,A,ROUND 10,10,0,0,0,0,1", "30,A,ROUND 10,10,0,0,0,0,1", "******"});
    Edit(0);
    ASSERT_TRUE(PanelOpen());
    EXPECT_EQ(Row(0)[2], "ROUND 10");
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "", "", ""}));
    // The label and the station name are there without any station line, because they come from
    // the machine's files and not from the turret's.
    EXPECT_EQ(Row(24), (std::vector<std::string>{"T25", "Index", "", "", ""}));
    P().TurretOk->click();
    EXPECT_EQ(SplitTextLines(ReadTurret("1")).size(), 26u);
    // Saving writes a line for a station the old file lacked: the tool letter and name are empty
    // and the sizes are 0. The file is thus back to its full 26 lines.
    EXPECT_EQ(SplitTextLines(ReadTurret("1"))[1], "2,,,0,0,0,0,,1");

    Edit(1);
    ASSERT_TRUE(PanelOpen());
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "", "", ""}));
    P().TurretCncl->click();
    EXPECT_FALSE(PathExists(Turrets() + "2"));  // leaving writes nothing
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StandardTurrets, AFileThatCannotBeWrittenIsNamedAndTheTurretStaysOpenUnsaved) {
    Install();
    Load();
    Create("Alpha");
    // The index cannot be rewritten: the new turret's station file does not stay behind.
    ASSERT_TRUE(RemoveFile(Turrets() + "lkp"));
    // A directory in the place of the index makes the write fail for every user, whereas a
    // read-only file would not stop a privileged one. It is put there after Create, so the name
    // entry still worked with a proper index.
    ASSERT_TRUE(MakeDirectories(Turrets() + "lkp"));
    ui.Answer(MessageAnswer::Ok);
    P().TurretOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(Turrets() + "lkp"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(SwitchedState(), "00000000");
    // The number is still 0, as before a first save, although the station file would have been
    // "1".
    EXPECT_EQ(state.Turrets.CurrentTurret.Number, 0);
    EXPECT_FALSE(PathExists(Turrets() + "1"));
    P().TurretCncl->click();
    EXPECT_EQ(SwitchedState(), "11111111");
}

// A note that a program which died in a step on the turrets left, and that cannot be settled:
// Save offers its remedy first. No keeps the note and the turret open, unsaved; Yes removes the
// note and saves.
TEST_F(StandardTurrets, SaveOffersToClearANoteThatCannotBeSettledAndSavesOnlyOnceItIsGone) {
    Install();
    Load();
    // The tilde also ends the hexadecimal escape. Without it the F of "Full" would be read as a
    // further hex digit.
    const std::string note = tree.DataDirectory() + "Turrets/PUNCH1/\x7f~Full Library.journal.jnl";
    test::SuiteTree::WriteLines(note, {"junk, not a note"});
    Create("Alpha");
    ui.Answer(MessageAnswer::No);
    P().TurretOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(PathAsListed(note)), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("Remove The Note Now"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(PathExists(note));
    EXPECT_TRUE(PanelOpen());
    EXPECT_FALSE(PathExists(Turrets() + "1"));
    EXPECT_EQ(state.Turrets.CurrentTurret.Number, 0);

    // Cleared so that the count below covers the second Ok alone: one question, and no further
    // message after Yes.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    P().TurretOk->click();
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_FALSE(PathExists(note));
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"Alpha", 1}));
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 1 \r\n******\r\n");
}

TEST_F(StandardTurrets, TheNameEntryRefusesInvalidNamesAndStaysOpen) {
    Install();
    Load();
    P().TurretItem_Click(1);
    EXPECT_TRUE(P().NameFrame->isVisible());
    EXPECT_EQ(FromQString(P().NameFrame->title()), "Create Turret");
    EXPECT_TRUE(P().Prompt->isVisible());
    EXPECT_EQ(FromQString(P().Prompt->text()), "Enter New\nTurret Name");
    EXPECT_EQ(P().DefaultButton(), P().NameOk);
    EXPECT_EQ(SwitchedState(), "00000000");

    // Keys: no blank first, no comma. An accented letter and a 33rd character go into the box, to
    // be refused at Ok with their rule: they vanished as they were typed.
    test::TypeKeys(P().NameBox, QString::fromUtf8(" A, 1 R\u00e9serve ") + QString(30, QChar('x')));
    // The leading blank and the comma were dropped with one beep each, which makes the two beeps.
    // The 42 characters that remain are not cut to 32.
    EXPECT_EQ(P().NameBox->text(), QString::fromUtf8("A 1 R\u00e9serve ") + QString(30, QChar('x')));
    EXPECT_EQ(ui.beeps, 2);
    ui.Answer(MessageAnswer::Ok);
    P().NameOk->click();
    // This text breaks two rules, the accented letter and the length. The message names the
    // character rule, so that one is reported ahead of the length.
    EXPECT_EQ(ui.Texts().back(), "Invalid Turret Description !\n" + std::string(kNcTextRule));
    P().NameBox->setText(QString(33, QChar('x')));
    ui.Answer(MessageAnswer::Ok);
    P().NameOk->click();
    EXPECT_EQ(ui.Texts().back(), "Invalid Turret Description !\nA Name Has At Most 32 Characters.");
    ui.messages.clear();

    const std::string brackets = "Invalid Turret Description !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                                 "Characters (Such As Accented Letters) Are Not Allowed.";
    // The key filter lets brackets through, but the name stands in the programs made with it.
    for (const std::string& name :
         {std::string("   "), std::string(33, 'N'), std::string("A,B"), std::string("A\nB"), std::string("New (1)")}) {
        ui.Answer(MessageAnswer::Ok);
        // setText goes past the key filter, so the comma, the line break and the leading blanks do
        // reach the box and Ok has to catch them.
        P().NameBox->setText(ToQString(name));  // as pasted
        P().NameOk->click();
        ASSERT_FALSE(ui.messages.empty());
        // The line break counts as a control character and shares the text for brackets. The comma
        // has the rule for typed names, and 33 characters the length rule. Three blanks amount to
        // no name and get the bare message.
        const std::string why = name == "New (1)" || name == "A\nB" ? brackets
                                : name == "A,B"                   ? "Invalid Turret Description !\n" + TypedNameRule(true)
                                : name.size() == 33 ? "Invalid Turret Description !\nA Name Has At Most 32 Characters."
                                                    : "Invalid Turret Description !";
        EXPECT_EQ(ui.messages.back().text, why) << name;
        EXPECT_TRUE(ui.messages.back().beep);
        EXPECT_TRUE(P().NameFrame->isVisible()) << name;
        EXPECT_TRUE(P().Prompt->isVisible());
        EXPECT_EQ(FromQString(P().NameBox->text()), name);
        EXPECT_EQ(P().DefaultButton(), P().NameOk);
        EXPECT_FALSE(PanelOpen());
        EXPECT_EQ(SwitchedState(), "00000000");
    }
    // None of the refused names reached the index, which still holds nothing but its end line.
    EXPECT_EQ(ReadTurret("lkp"), "******\r\n");
    P().NameCncl->click();
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

// The sample installation's standard turrets open in the tool library program.
TEST(StandardTurretSample, TheSampleTurretsOpen) {
    // This test has no fixture, so it must see to the Qt application itself before it builds a
    // window.
    test::FormsApp();
    test::TempDir dir;
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
    ASSERT_TRUE(install);
    // The installation has to be finished before the window reads it; a failed script ends the
    // test here and not in a misleading check further down.
    ASSERT_EQ(install->Wait(), 0);
    Suite suite;
    suite.StartDirectory = dir / "site/program/";
    ToolLibraryState state;
    test::ScriptedUi ui;
    ToolLibrary w(suite, state, ui);
    ASSERT_EQ(w.Form_Load().Outcome, ToolingStartOutcome::Started);
    StandardTurretPanel& p = *w.Turrets;
    p.TurretItem_Click(3);
    ASSERT_EQ(p.ListSngl->count(), 2);
    EXPECT_EQ(FromQString(p.ListSngl->item(0)->text()), "Standard Turret");
    EXPECT_EQ(FromQString(p.ListSngl->item(1)->text()), "Wide Tools");
    // No row is set first: the chooser opens on row 0, "Standard Turret".
    p.ListOk->click();
    const auto cell = [&](int row, int column) {
        return FromQString(p.TurretList->model()->index(row, column).data().toString());
    };
    // The sample machine has 30 positions, unlike the 25 of the fixture's machine.
    ASSERT_EQ(p.TurretList->model()->rowCount(), 30);
    EXPECT_EQ(cell(2, 0), "T3 A");
    EXPECT_EQ(cell(2, 3), "10");
    EXPECT_EQ(cell(2, 4), "idx");
    // The turret is closed before the menu item is used again, as the user would have to do.
    p.TurretCncl->click();
    p.TurretItem_Click(3);
    p.ListSngl->setCurrentRow(1);
    p.ListOk->click();
    ASSERT_EQ(p.TurretList->model()->rowCount(), 30);
    EXPECT_EQ(FromQString(p.TrtDsc->text()), "Wide Tools");
    p.TurretCncl->click();
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
