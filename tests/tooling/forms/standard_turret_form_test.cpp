// The Standard Turrets menu of the tool library window, offscreen: the chooser, the name entry,
// the five-column turret list, choosing and removing tools, saving.
#include <algorithm>
#include <map>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

#include "common/nc_text.h"
#include "platform/qt/qt_text.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forms_app.h"
#include "fixtures/recording_printer.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_note.h"
#include "tooling/forms/editor_driver.h"
#include "tooling/forms/standard_turret_panel.h"
#include "tooling/forms/tool_library.h"
#include "tooling/forms/turret_tool_form.h"

namespace tarnivex {
namespace {

ToolRecord Tool(char letter, std::array<float, 4> dims, StationPair station, std::vector<float> angles = {}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    t.Stations[0] = station;
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    t.SettingsIndex = 1;
    return t;
}

// A turret of 25 positions: 1 to 20 "Small" stations (class 10), 21 to 25 "Index" stations
// (class 20), labelled "T1" to "T25".
class StandardTurrets : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.StartDirectory = tree.ProgramDirectory();
    }

    void Install(bool imperial = false) {
        test::MachineFiles machine;
        machine.stations = 25;
        machine.imperial = imperial;
        tree.WriteConfig();
        tree.WriteMachineList({"1, \"Punch One\", PUNCH1, Kalvonis, Brevlon", "******"});
        tree.WriteMachineFiles(machine);
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.stn"),
                                    {"1, \"Small\", 10, 15, 25, 20", "2, \"Index\", 20, 15, 25, 5", "******"});
        std::vector<std::string> trt;
        for (int s = 1; s <= 25; ++s)
            trt.push_back(std::to_string(s) + ", 0, " + (s <= 20 ? "1" : "2") + ", \"T" + std::to_string(s) + "\", \"\"");
        trt.push_back("******");
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.trt"), trt);
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        const std::string tools = tree.DataDirectory() + "Tools/PUNCH1/Full Library.";
        ASSERT_TRUE(MakeDirectories(tree.DataDirectory() + "Tools/PUNCH1"));
        ASSERT_TRUE(WriteToolFile(tools + "A", {Tool('A', {10, 0, 0, 0}, {1, 10}), Tool('A', {6, 0, 0, 0}, {2, 20})}));
        ASSERT_TRUE(WriteToolFile(tools + "B", {Tool('B', {12.7f, 0, 0, 0}, {1, 10}, {0, 90})}));
    }

    ToolLibrary& Load() {
        window = std::make_unique<ToolLibrary>(suite, state, ui);
        const ToolingStart start = window->Form_Load();
        EXPECT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.Text();
        window->show();
        QApplication::processEvents();
        return *window;
    }

    std::string Turrets() const { return tree.DataDirectory() + "Turrets/PUNCH1/Full Library."; }
    void WriteTurret(const std::string& ext, const std::vector<std::string>& lines) const {
        test::SuiteTree::WriteLines(Turrets() + ext, lines);
    }
    std::string ReadTurret(const std::string& ext) const {
        const auto bytes = ReadFileBytes(Turrets() + ext);
        return bytes ? *bytes : "";
    }
    // Station lines of a turret whose positions 1 to 25 are empty but for the given lines.
    static std::vector<std::string> StationLines(const std::map<int, std::string>& tools) {
        std::vector<std::string> lines;
        for (int p = 1; p <= 25; ++p) {
            const auto it = tools.find(p);
            lines.push_back(it != tools.end() ? std::to_string(p) + "," + it->second
                                              : std::to_string(p) + ", , , 0, 0, 0, 0, , 0");
        }
        lines.push_back("******");
        return lines;
    }

    StandardTurretPanel& P() const { return *window->Turrets; }
    std::string SwitchedState() const {
        std::string s;
        for (const auto key : kSwitchedToolMenus) s += window->MenuAction(std::string(key))->isEnabled() ? '1' : '0';
        return s;
    }
    std::string Cell(int row, int column) const {
        return FromQString(P().TurretList->model()->index(row, column).data().toString());
    }
    std::vector<std::string> Row(int row) const {
        std::vector<std::string> texts;
        for (int c = 0; c < 5; ++c) texts.push_back(Cell(row, c));
        return texts;
    }
    std::vector<std::string> Items(const QListWidget* list) const {
        std::vector<std::string> items;
        for (int i = 0; i < list->count(); ++i) items.push_back(FromQString(list->item(i)->text()));
        return items;
    }
    bool PanelOpen() const {
        return P().TurretFrame->isVisible() && P().TrtDsc->isVisible() && P().SlctPanel->isVisible() &&
               P().TurretPanel->isVisible();
    }
    bool AllClosed() const {
        return !P().NameFrame->isVisible() && !P().ListFrame->isVisible() && !P().TurretFrame->isVisible() &&
               !P().TrtDsc->isVisible() && !P().SlctPanel->isVisible() && !P().TurretPanel->isVisible() &&
               !P().Prompt->isVisible();
    }
    void Create(const std::string& name) {
        P().TurretItem_Click(1);
        P().NameBox->setText(ToQString(name));
        P().NameOk->click();
    }
    void Edit(int row) {
        P().TurretItem_Click(3);
        P().ListSngl->setCurrentRow(row);
        P().ListOk->click();
    }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    std::unique_ptr<ToolLibrary> window;
};

TEST_F(StandardTurrets, WithoutSavedTurretsEveryChooserSaysSoAndLeavesTheMenusOn) {
    Install();
    ToolLibrary& w = Load();
    WriteTurret("lkp", {"Blank, 0", "Gone, -3", "******"});
    for (int index = 2; index <= 5; ++index) {
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        w.MenuAction("TurretItem(" + std::to_string(index) + ")")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"No Saved Turrets !"}) << index;
        EXPECT_TRUE(ui.messages.back().beep) << index;
        EXPECT_EQ(SwitchedState(), "11111111") << index;
        EXPECT_TRUE(AllClosed()) << index;
        EXPECT_EQ(state.Turrets.TurretMode, 60 + index);
    }
    // A missing index lists nothing either.
    ASSERT_TRUE(RemoveFile(Turrets() + "lkp"));
    ui.Answer(MessageAnswer::Ok);
    P().TurretItem_Click(3);
    EXPECT_EQ(ui.Texts().back(), "No Saved Turrets !");
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(StandardTurrets, ChoosersListTheSavedTurretsInIndexOrder) {
    Install();
    Load();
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
        EXPECT_EQ(list->currentRow(), c.multiple ? -1 : 0);
        EXPECT_TRUE(list->selectedItems().isEmpty() == c.multiple);
        EXPECT_FALSE(P().Prompt->isVisible());
        EXPECT_EQ(P().DefaultButton(), P().ListOk);
        EXPECT_EQ(P().CancelButton(), P().ListCncl);
        EXPECT_EQ(SwitchedState(), "00000000");
        P().ListCncl->click();
        EXPECT_TRUE(AllClosed());
        EXPECT_EQ(SwitchedState(), "11111111");
    }
}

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

TEST_F(StandardTurrets, PrintTurretPrintsTheChosenTurretAndGivesTheMenusBack) {
    Install();
    ToolLibrary& w = Load();
    test::RecordingPrinter printer;
    w.UsePrinter(printer);
    WriteTurret("lkp", {"Alpha, 1", "Beta, 2", "******"});
    WriteTurret("2", StationLines({{3, "D,Rectangle,20,10,0,0,90,1"}}));
    P().TurretItem_Click(5);
    P().ListSngl->setCurrentRow(1);
    P().ListOk->click();
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"Beta", 2}));
    const std::vector<std::string> printed = printer.Printed();
    ASSERT_EQ(printed.size(), 11u + 25u);
    EXPECT_EQ(printed[5], "line 5:Beta");
    EXPECT_EQ(printed[8], "line 5:Station|15:Tool Type|35:Tool Size|60:Angle");
    EXPECT_EQ(printed[11], "line 5:1|16:|37:|63:");
    EXPECT_EQ(printed[13], "line 5:3|16:Rectangle|37:20x10|63:90");
    EXPECT_EQ(printed.back(), "line 5:25|16:|37:|63:");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

// One station of every shape code; the SIZE column in millimetres, in inches when editing
// (4 decimals) and when creating under the turret's name (3 decimals).
TEST_F(StandardTurrets, TheColumnsShowEveryShapeInEitherUnit) {
    Install();
    Load();
    WriteTurret("lkp", {"Shapes, 1", "******"});
    WriteTurret("1", StationLines({{1, "A,ROUND 10,10,0,0,0,idx,1"},
                                   {2, "B,SQUARE,12.7,0,0,0,45,1"},
                                   {3, "C,RAD-SQ,20,0,0,2.5,0,1"},
                                   {4, "D,RECT,30,5,0,0,90,1"},
                                   {5, "E,RAD-RECT,20,10,0,2.5,,1"},
                                   {6, "F,OBROUND,25.4,12.7,0,0,0,1"},
                                   {7, "G,SINGLE-D,10,8,0,0,0,1"},
                                   {8, "H,DOUBLE-D,12,6,0,0,0,1"},
                                   {9, "I,CANNON-D,16,4,0,0,0,1"},
                                   {10, "J,HEXAGON,24,0,0,0,0,1"},
                                   {11, "K,KEYWAY,10,3,-1.5,0,0,1"},
                                   {12, "L,LOUVRE,50.8,6.35,0,0,0,1"},
                                   {13, "M,CRUCIFORM,20,0,3,1,0,1"},
                                   {14, "S,FLANGE,40,12,0,0,0,1"},
                                   {15, "a,LOWER,10,0,0,0,0,1"},
                                   {21, "A,ROUND 6,6,0,0,0,idx,2"}}));
    struct Expected {
        const char* shape;
        const char* mm;
        const char* editInch;
        const char* createInch;
        const char* angle;
    } expected[] = {
        {"ROUND 10", "10", "0.3937", "0.394", "idx"},
        {"SQUARE", "12.7", "0.5", "0.5", "45"},
        {"RAD-SQ", "20r2.5", "0.7874r0.0984", "0.787r0.098", "0"},
        {"RECT", "30x5", "1.1811x0.1969", "1.181x0.197", "90"},
        {"RAD-RECT", "20x10r2.5", "0.7874x0.3937r0.0984", "0.787x0.394r0.098", ""},
        {"OBROUND", "25.4x12.7", "1x0.5", "1x0.5", "0"},
        {"SINGLE-D", "10x8", "0.3937x0.315", "0.394x0.315", "0"},
        {"DOUBLE-D", "12x6", "0.4724x0.2362", "0.472x0.236", "0"},
        {"CANNON-D", "16x4", "0.6299x0.1575", "0.63x0.157", "0"},
        {"HEXAGON", "24", "0.9449", "0.945", "0"},
        {"KEYWAY", "10x3w1.5", "0.3937x0.1181w0.0591", "0.394x0.118w0.059", "0"},
        {"LOUVRE", "50.8x6.35", "2x0.25", "2x0.25", "0"},
        {"CRUCIFORM", "20w3r1", "0.7874w0.1181r0.0394", "0.787w0.118r0.039", "0"},
    };
    const auto check = [&](const char* Expected::*size, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(PanelOpen());
        ASSERT_EQ(P().TurretList->model()->rowCount(), 25);
        for (int r = 0; r < 13; ++r) {
            const std::string label = "T" + std::to_string(r + 1);
            const Expected& e = expected[r];
            EXPECT_EQ(Row(r), (std::vector<std::string>{label, "Small", e.shape, e.*size, e.angle}))
                << r;
        }
        EXPECT_EQ(Row(13), (std::vector<std::string>{"T14", "Small", "Special   ", "FLANGE", "0"}));
        EXPECT_EQ(Row(14), (std::vector<std::string>{"T15", "Small", "", "", ""}));  // lower case: no shape
        EXPECT_EQ(Row(15), (std::vector<std::string>{"T16", "Small", "", "", ""}));
        EXPECT_EQ(Row(20)[1], "Index");
        for (int r = 0; r < 25; ++r)
            EXPECT_EQ(P().TurretList->model()->index(r, 0).data(Qt::UserRole).toInt(), r + 1);
        P().TurretCncl->click();
        EXPECT_TRUE(AllClosed());
        EXPECT_EQ(SwitchedState(), "11111111");
    };
    Edit(0);
    EXPECT_EQ(FromQString(P().TrtDsc->text()), "Shapes");
    check(&Expected::mm, "millimetres, editing");
    Create("shapes");
    check(&Expected::mm, "millimetres, creating");
    suite.InchDisplay = true;
    Edit(0);
    check(&Expected::editInch, "inches, editing");
    Create("SHAPES");
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"SHAPES", 1}));
    check(&Expected::createInch, "inches, creating");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StandardTurrets, TheColumnsScrollAndKeepOneCurrentRow) {
    Install();
    Load();
    Create("New");
    ASSERT_TRUE(PanelOpen());
    EXPECT_EQ(P().TurretBar->minimum(), 0);
    EXPECT_EQ(P().TurretBar->maximum(), 6);
    EXPECT_EQ(P().Rows().CurrentRow(), 0);
    EXPECT_EQ(P().TurretList->currentIndex().row(), 0);
    EXPECT_EQ(P().DefaultButton(), P().TurretOk);
    EXPECT_EQ(P().CancelButton(), P().TurretCncl);

    P().TurretBar->setValue(4);
    EXPECT_EQ(P().TurretList->verticalScrollBar()->value(), 4);
    EXPECT_EQ(P().Rows().TopRow(), 4);
    // A row chosen in any column is the current row of all five; the bar follows the view.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(24, 3));
    EXPECT_EQ(P().Rows().CurrentRow(), 24);
    EXPECT_EQ(P().TurretBar->value(), P().TurretList->verticalScrollBar()->value());
    EXPECT_EQ(P().TurretBar->value(), 6);
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(2, 1));
    EXPECT_EQ(P().Rows().CurrentRow(), 2);
    EXPECT_EQ(P().TurretBar->value(), 2);

    // Esc is the panel's Cancel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(P().TurretList, &escape);
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(StandardTurrets, SelectToolTakesAToolForTheStationsTypeOnly) {
    Install();
    Load();
    Create("Alpha");
    ASSERT_TRUE(PanelOpen());
    test::ModalDriver<TrtTol> driver;
    // Row 0, a Small station: the 10 mm diameter, the first shape's only size for it.
    driver.Then([](TrtTol& form) {
        emit form.SizeList()->activated(0);
        form.InptOk->click();
    });
    P().Selectool->click();
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "Diameter", "10", "0"}));
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Tooling"});

    // Row 1 by a double click: the square turned by 90 degrees.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(1, 2));
    driver.Then([](TrtTol& form) {
        emit form.ShapeList()->activated(1);
        emit form.AngList()->activated(1);
        form.InptOk->click();
    });
    emit P().TurretList->doubleClicked(P().TurretList->model()->index(1, 2));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "Square", "12.7", "90"}));

    // Row 21, an Index station: its angle shows as "idx".
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(21, 0));
    driver.Then([](TrtTol& form) {
        emit form.SizeList()->activated(0);
        form.InptOk->click();
    });
    P().Selectool->click();
    EXPECT_EQ(Row(21), (std::vector<std::string>{"T22", "Index", "Diameter", "6", "idx"}));

    // Cancelled, and a tool confirmed for another station type: nothing changes, nothing said.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(0, 0));
    driver.Then([](TrtTol& form) { form.InptCncl_Click(); });
    P().Selectool->click();
    driver.Then([this](TrtTol& form) {
        StationRecord& t = state.ChosenToolEntity.Tool;
        t.Defined = -1;
        t.ShapeCode = "B";
        t.Dims(1) = 5;
        t.Station = {2, 20};
        form.accept();
    });
    P().Selectool->click();
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "Diameter", "10", "0"}));
    EXPECT_EQ(state.Turrets.Turret.TurretShapeCodes[0], "A");
    EXPECT_EQ(driver.unforeseen, 0);
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(P().DefaultButton(), P().TurretOk);

    // Remove Tool empties row 1 at once.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(1, 0));
    P().Removetool->click();
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "            ", "            ", " "}));

    // Saved as turret 1 with its index entry; the emptied station keeps its blanks.
    P().TurretOk->click();
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"Alpha", 1}));
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 1 \r\n******\r\n");
    std::vector<std::string> expected;
    for (int p = 1; p <= 25; ++p) {
        const std::string type = p <= 20 ? "1" : "2";
        if (p == 1) expected.push_back("1,A,Diameter,10,0,0,0,0,1");
        else if (p == 2) expected.push_back("2, ,            ,0,0,0,0,0,1");
        else if (p == 22) expected.push_back("22,A,Diameter,6,0,0,0,idx,2");
        else expected.push_back(std::to_string(p) + ",,,0,0,0,0,," + type);
    }
    expected.push_back("******");
    EXPECT_EQ(ReadTurret("1"), JoinTextLines(expected));

    // Opened again, the emptied station shows nothing.
    Edit(0);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "", "", ""}));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "Diameter", "10", "0"}));
    P().TurretCncl->click();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StandardTurrets, InInchesAChosenToolShowsThreeDecimalsAndIsSavedInMillimetres) {
    Install(true);
    Load();
    ASSERT_TRUE(suite.InchDisplay);
    WriteTurret("lkp", {"Old, 1", "******"});
    WriteTurret("1", StationLines({}));
    Edit(0);
    test::ModalDriver<TrtTol> driver;
    driver.Then([](TrtTol& form) {
        emit form.SizeList()->activated(0);
        form.InptOk->click();
    });
    P().Selectool->click();
    EXPECT_EQ(Cell(0, 3), "0.394");
    P().TurretOk->click();
    EXPECT_EQ(ReadTurret("lkp"), "Old, 1\r\n******\r\n");  // an existing turret keeps its entry
    EXPECT_EQ(SplitTextLines(ReadTurret("1"))[0], "1,A,Diameter,10,0,0,0,0,1");
}

TEST_F(StandardTurrets, NewTurretsFillTheFirstFreeNumberAndTakeTheirPlaceInTheIndex) {
    Install();
    Load();
    WriteTurret("lkp", {"  Alpha , 2", "Nil, 0", "Omega, 1", "******"});
    for (const char* n : {"1", "2", "4"}) WriteTurret(n, StationLines({{3, "A,ROUND 10,10,0,0,0,0,1"}}));
    Create("beta");
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"beta", 0}));
    EXPECT_EQ(Row(2)[2], "");  // the blank turret
    P().TurretOk->click();
    EXPECT_EQ(state.Turrets.CurrentTurret.Number, 3);
    EXPECT_EQ(ReadTurret("lkp"), "Alpha , 2\r\nbeta, 3 \r\nNil, 0\r\nOmega, 1\r\n******\r\n");
    EXPECT_EQ(SplitTextLines(ReadTurret("3")).size(), 26u);

    // Under a listed name in another letter case: the listed turret opens under the name as
    // typed, and saving it leaves the index alone.
    const std::string index = ReadTurret("lkp");
    Create("OMEGA");
    EXPECT_EQ(FromQString(P().TrtDsc->text()), "OMEGA");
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
    WriteTurret("1", {"1,A,ROUND 10,10,0,0,0,0,1", "30,A,ROUND 10,10,0,0,0,0,1", "******"});
    Edit(0);
    ASSERT_TRUE(PanelOpen());
    EXPECT_EQ(Row(0)[2], "ROUND 10");
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "", "", ""}));
    EXPECT_EQ(Row(24), (std::vector<std::string>{"T25", "Index", "", "", ""}));
    P().TurretOk->click();
    EXPECT_EQ(SplitTextLines(ReadTurret("1")).size(), 26u);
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
    ASSERT_TRUE(MakeDirectories(Turrets() + "lkp"));
    ui.Answer(MessageAnswer::Ok);
    P().TurretOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(Turrets() + "lkp"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(SwitchedState(), "00000000");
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
    EXPECT_EQ(P().NameBox->text(), QString::fromUtf8("A 1 R\u00e9serve ") + QString(30, QChar('x')));
    EXPECT_EQ(ui.beeps, 2);
    ui.Answer(MessageAnswer::Ok);
    P().NameOk->click();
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
        P().NameBox->setText(ToQString(name));  // as pasted
        P().NameOk->click();
        ASSERT_FALSE(ui.messages.empty());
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
    EXPECT_EQ(ReadTurret("lkp"), "******\r\n");
    P().NameCncl->click();
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

// The sample installation's standard turrets open in the tool library program.
TEST(StandardTurretSample, TheSampleTurretsOpen) {
    test::FormsApp();
    test::TempDir dir;
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
    ASSERT_TRUE(install);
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
    p.ListOk->click();
    const auto cell = [&](int row, int column) {
        return FromQString(p.TurretList->model()->index(row, column).data().toString());
    };
    ASSERT_EQ(p.TurretList->model()->rowCount(), 30);
    EXPECT_EQ(cell(2, 0), "T3 A");
    EXPECT_EQ(cell(2, 3), "10");
    EXPECT_EQ(cell(2, 4), "idx");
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
