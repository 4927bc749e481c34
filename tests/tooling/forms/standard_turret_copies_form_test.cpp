// The Standard Turrets menu's Duplicate and Delete, offscreen: copies under the first free number,
// replacing only after a yes, deleting after a yes, and what cannot be written told.
#include <gtest/gtest.h>

#include "standard_turrets_fixture.h"

namespace tarnivex {
namespace {

using test::StandardTurrets;

// Index: Alpha 3 and Gamma 5; station files 1, 2, 3 and 5.
class TurretCopies : public StandardTurrets {
protected:
    void Prepare() {
        Install();
        Load();
        WriteTurret("lkp", {"Alpha, 3", "Gamma, 5", "******"});
        for (const char* n : {"1", "2", "5"}) WriteTurret(n, StationLines({}));
        WriteTurret("3", StationLines({{4, "A,ROUND 10,10,0,0,0,0,1"}}));
    }
    // Opens the duplicate chooser, takes `row` as the source and types the copy's name.
    void Duplicate(int row, const std::string& name) {
        P().TurretItem_Click(2);
        P().ListSngl->setCurrentRow(row);
        P().ListOk->click();
        P().NameBox->setText(ToQString(name));
    }
    static std::string Done(const std::string& from, const std::string& to) {
        return "Turret \"" + from + "\"\n\nHas Been Duplicated as\n\n\"" + to + "\"";
    }
};

TEST_F(TurretCopies, ACopyGetsTheFirstFreeNumberAndItsEntryBehindTheSource) {
    Prepare();
    P().TurretItem_Click(2);
    P().ListOk->click();
    EXPECT_EQ(state.Turrets.TurretMode, kNameTurretCopy);
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"Alpha", 3}));
    EXPECT_TRUE(P().NameFrame->isVisible());
    EXPECT_EQ(FromQString(P().NameFrame->title()), "Duplicate Turret");
    EXPECT_EQ(FromQString(P().NameBox->text()), "Alpha");
    EXPECT_FALSE(P().Prompt->isVisible());
    EXPECT_FALSE(P().ListFrame->isVisible());
    EXPECT_EQ(P().DefaultButton(), P().NameOk);
    EXPECT_EQ(P().CancelButton(), P().NameCncl);
    EXPECT_EQ(SwitchedState(), "00000000");

    ui.Answer(MessageAnswer::Ok);
    P().NameBox->setText("Beta");
    P().NameOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{Done("Alpha", "Beta")});
    EXPECT_EQ(ReadTurret("4"), ReadTurret("3"));
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nBeta, 4 \r\nGamma, 5\r\n******\r\n");
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");

    // Placed by the source's name, not its own: Zeta lands behind Alpha too.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    Duplicate(0, " Zeta ");
    P().NameOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{Done("Alpha", "Zeta")});
    EXPECT_EQ(ReadTurret("6"), ReadTurret("3"));
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nZeta, 6 \r\nBeta, 4\r\nGamma, 5\r\n******\r\n");
}

TEST_F(TurretCopies, OntoAnExistingNameOnlyAYesReplacesItsStationFile) {
    Prepare();
    const std::string gamma = ReadTurret("5");
    const std::string question = "\"gamma\" Already Exists !\n\nOverwrite it ?";
    ui.Answer(MessageAnswer::No);
    Duplicate(0, "gamma");
    P().NameOk->click();
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(P().NameFrame->isVisible());
    EXPECT_EQ(FromQString(P().NameBox->text()), "gamma");
    EXPECT_EQ(P().DefaultButton(), P().NameOk);
    EXPECT_EQ(SwitchedState(), "00000000");
    EXPECT_EQ(ReadTurret("5"), gamma);

    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    P().NameOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{question, question, Done("Alpha", "gamma")}));
    EXPECT_EQ(ReadTurret("5"), ReadTurret("3"));
    EXPECT_NE(ReadTurret("5"), gamma);
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nGamma, 5\r\n******\r\n");
    EXPECT_FALSE(PathExists(Turrets() + "4"));
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

// The copy of a turret onto its own name would be the source itself: its file stays.
TEST_F(TurretCopies, OntoItsOwnNameInAnyCaseNothingIsTouched) {
    Prepare();
    const std::string alpha = ReadTurret("3");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    Duplicate(0, "ALPHA");
    P().NameOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"\"ALPHA\" Already Exists !\n\nOverwrite it ?",
                                                    Done("Alpha", "ALPHA")}));
    EXPECT_EQ(ReadTurret("3"), alpha);
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nGamma, 5\r\n******\r\n");
    EXPECT_FALSE(PathExists(Turrets() + "4"));
    EXPECT_EQ(SwitchedState(), "11111111");
}

// A copy that cannot be written is told, naming the file; no file or entry is left behind.
TEST_F(TurretCopies, ACopyThatCannotBeWrittenLeavesNothingBehind) {
    Prepare();
    ui.Answer(MessageAnswer::Ok);
    Duplicate(0, "Beta");
    {
        test::FileSizeLimit limit(8);
        P().NameOk->click();
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind(Turrets() + "4: ", 0), 0u) << ui.messages[0].text;
    EXPECT_FALSE(PathExists(Turrets() + "4"));
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nGamma, 5\r\n******\r\n");
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(TurretCopies, AnInvalidCopyNameIsRefusedAndCancelGivesTheMenusBack) {
    Prepare();
    const std::string brackets = "Invalid Turret Description !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                                 "Characters (Such As Accented Letters) Are Not Allowed.";
    // The key filter lets brackets through, but the name stands in the programs made with it.
    // Each name is refused with the rule it breaks; only an empty one with the message alone.
    const struct {
        std::string name, message;
    } refused[] = {
        {"  ", "Invalid Turret Description !"},
        {std::string(33, 'C'), "Invalid Turret Description !\nA Name Has At Most 32 Characters."},
        {"A,B", "Invalid Turret Description !\n" + TypedNameRule(true)},
        {"Copy (2)", brackets},
        {"Kopie f\xfcr Blech", brackets},
    };
    for (const auto& [name, message] : refused) {
        ui.Answer(MessageAnswer::Ok);
        Duplicate(1, name);
        P().NameOk->click();
        EXPECT_EQ(ui.messages.back().text, message) << name;
        EXPECT_TRUE(ui.messages.back().beep);
        EXPECT_TRUE(P().NameFrame->isVisible());
        EXPECT_EQ(SwitchedState(), "00000000");
        P().NameCncl->click();
        EXPECT_TRUE(AllClosed());
        EXPECT_EQ(SwitchedState(), "11111111");
    }
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nGamma, 5\r\n******\r\n");
    EXPECT_FALSE(PathExists(Turrets() + "4"));
}

class TurretDeletion : public StandardTurrets {
protected:
    void Prepare() {
        Install();
        Load();
        WriteTurret("lkp", {"Alpha, 3", "Beta, 4", "Alpha Again, 3", "Gamma, 5", "******"});
        for (const char* n : {"3", "5"}) WriteTurret(n, StationLines({}));  // Beta's file is missing
    }
    // Opens the delete chooser and selects the rows.
    void Select(const std::vector<int>& rows) {
        P().TurretItem_Click(4);
        for (int row : rows) P().ListMult->item(row)->setSelected(true);
    }
};

TEST_F(TurretDeletion, NothingSelectedBeepsAndDeletesNothing) {
    Prepare();
    ui.Answer(MessageAnswer::Ok);
    Select({});
    P().ListOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Turrets Selected !"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_EQ(ui.busyTimes, 1);
    EXPECT_EQ(ui.busyDepth, 0);
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 3\r\nBeta, 4\r\nAlpha Again, 3\r\nGamma, 5\r\n******\r\n");
}

TEST_F(TurretDeletion, OneOrSeveralGoOnlyAfterAYes) {
    struct Case {
        const char* what;
        std::vector<int> rows;
        MessageAnswer answer;
        std::vector<std::string> texts;
        const char* index;
        std::vector<const char*> gone;
    } cases[] = {
        {"one, answered No", {0}, MessageAnswer::No, {"Delete \"Alpha\" ?"},
         "Alpha, 3\r\nBeta, 4\r\nAlpha Again, 3\r\nGamma, 5\r\n******\r\n", {}},
        {"one, every line of its number", {0}, MessageAnswer::Yes,
         {"Delete \"Alpha\" ?", "Turret \"Alpha\"\nHas Been Deleted !"}, "Beta, 4\r\nGamma, 5\r\n******\r\n", {"3"}},
        {"several, one file missing", {1, 3}, MessageAnswer::Yes,
         {"Delete 2 Turrets ?", "2 Turrets Have Been Deleted !"}, "Alpha, 3\r\nAlpha Again, 3\r\n******\r\n", {"5"}},
        {"several, answered No", {1, 3}, MessageAnswer::No, {"Delete 2 Turrets ?"},
         "Alpha, 3\r\nBeta, 4\r\nAlpha Again, 3\r\nGamma, 5\r\n******\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare();
        ui.messages.clear();
        ui.Answer(c.answer);
        if (c.answer == MessageAnswer::Yes) ui.Answer(MessageAnswer::Ok);
        Select(c.rows);
        P().ListOk->click();
        EXPECT_EQ(ui.Texts(), c.texts);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(ReadTurret("lkp"), c.index);
        for (const char* n : {"3", "5"}) {
            const bool gone = std::find_if(c.gone.begin(), c.gone.end(), [&](const char* g) {
                                  return std::string(g) == n;
                              }) != c.gone.end();
            EXPECT_EQ(PathExists(Turrets() + n), !gone) << n;
        }
        EXPECT_TRUE(AllClosed());
        EXPECT_EQ(SwitchedState(), "11111111");
        EXPECT_EQ(ui.busyDepth, 0);
    }
}

// A station file that cannot be deleted, or an index that cannot be rewritten, is named with
// its cause and not counted.
TEST_F(TurretDeletion, FilesThatCannotBeRewrittenOrDeletedAreToldAndNotCounted) {
    // Nothing can be written (the index's new content, made before anything changes): the
    // turret stays whole, and the file is named.
    Prepare();
    const std::string index = ReadTurret("lkp");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    Select({0});
    {
        test::FileSizeLimit limit(8);
        P().ListOk->click();
    }
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text.rfind(Turrets() + "lkp", 0), 0u) << ui.messages[1].text;
    EXPECT_NE(ui.messages[1].text.find("(File too large)"), std::string::npos) << ui.messages[1].text;
    EXPECT_EQ(ReadTurret("lkp"), index);
    EXPECT_TRUE(PathExists(Turrets() + "3"));
    EXPECT_EQ(SwitchedState(), "11111111");

    // A station file that cannot be deleted is named, and its turret stays whole: the index and
    // the station file change together or not at all.
    Prepare();
    ui.messages.clear();
    ASSERT_TRUE(RemoveFile(Turrets() + "5"));
    ASSERT_TRUE(MakeDirectories(Turrets() + "5/kept"));  // a folder in the file's place
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    Select({0, 3});
    P().ListOk->click();
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[0].text, "Delete 2 Turrets ?");
    EXPECT_EQ(ui.messages[1].text.rfind(Turrets() + "5: cannot be deleted (", 0), 0u) << ui.messages[1].text;
    EXPECT_EQ(ui.messages[2].text, "Turret \"Alpha\"\nHas Been Deleted !");
    EXPECT_EQ(ReadTurret("lkp"), "Beta, 4\r\nGamma, 5\r\n******\r\n");
    EXPECT_TRUE(DirectoryExists(Turrets() + "5/kept"));
    EXPECT_FALSE(PathExists(Turrets() + "3"));
    EXPECT_EQ(SwitchedState(), "11111111");
}

}  // namespace
}  // namespace tarnivex
