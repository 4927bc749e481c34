// The turret dialog's station choice, saved turrets and turret view offscreen: mouse and
// buttons on a small suite tree of 20 stations of one type, the views they switch between and
// the turret files they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include "../generator_fixture.h"
#include "common/nc_text.h"
#include "fixtures/forms_app.h"
#include "platform/qt/qt_text.h"
#include "platform/step_note.h"
#include "common/tool_records.h"
#include "program/generator/forms/turret_form.h"

namespace tarnivex {

namespace {

// Drives the turret form with mouse, key and button events and compares its lists, visible frames,
// messages and written files with what is expected. A test first writes the working drawing, from
// which the form takes its tools, and then calls Open. The form works on the fixture's suite,
// generator and ui, so a test can change them while it is open, and the answer to a message is
// queued before the action that raises it. In the station column "T7" is a station, "0" a tool
// without one, and an empty text a tool whose type the machine lacks. ExpectLayoutView checks that
// the side views lead back to the same main view.
class TurretChoiceFormTest : public test::GeneratorTest {
protected:
    // The application object comes first because widgets cannot exist without it, and the base
    // fixture comes before InitProgramGenerator, which works on the suite it prepares.
    void SetUp() override {
        test::FormsApp();
        test::GeneratorTest::SetUp();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        generator.ProgramName = "Part1";
        generator.JobStem = Job("Part1");
        SaveDrawing("Part1");  // what the dialog saves goes beside the job's drawing
        // Round tools of 5, 7 and 9 mm for station type 1; the 9 mm tool asks for type 70,
        // which no machine has.
        std::vector<ToolRecord> rounds;
        // The library names are cut from the same MakeTool descriptions that the drawing uses, so
        // both sides agree: the 7 mm tool is "A 7.000000" in each, as the saved lines below show.
        for (float d : {5.0f, 7.0f, 9.0f}) {
            ToolRecord r;
            r.ShapeCode = "A";
            r.ShapeName = test::MakeTool("A", d, 0, 20).Description.substr(0, kShapeNameLength);
            r.Dims = {d, 0, 0, 0};
            // The exact float comparison holds because d comes unchanged from the literals. The
            // cast is needed since braces do not allow an int to be narrowed to int16_t.
            r.Stations[0] = {static_cast<std::int16_t>(d == 9.0f ? 70 : 1), 20};
            rounds.push_back(r);
        }
        // ToolBase is a path prefix to which the shape code is added, so it is the parent
        // directory that has to exist.
        ASSERT_TRUE(MakeDirectories(ParentPath(suite.Material.ToolBase)));
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "A", rounds));
    }
    // Adds one punch for each diameter in the order given, which becomes the row order of the
    // dialog: {7, 5} puts the 7 mm tool in row 0 and the 5 mm tool in row 1.
    void SaveWorkingDrawing(const std::vector<float>& rounds) const {
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(2500, 1250).Clamp(1, 500).Clamp(2, 1000);
        float x = 10;
        for (float d : rounds) {
            StationRecord tool = test::MakeTool("A", d, 0, 20);
            if (d == 9.0f) tool.Station.TypeNumber = 70;
            // x is raised before it is used, so the punches stand at 30, 50 and so on and do not
            // share a position.
            builder.Add(test::MakePunch(x += 20, 20, tool));
        }
        builder.Save(suite.ProgramDirectory + "Progsplt.drw");
    }
    // Builds the form into the member that the helpers read, so they can be used only after this
    // call. The reference is good until the next Open or the end of the fixture.
    TurretForm& Open() {
        form = std::make_unique<TurretForm>(suite, generator, ui);
        EXPECT_TRUE(form->Form_Load()) << form->Failure().Text();
        form->show();
        QApplication::processEvents();
        QApplication::processEvents();
        return *form;
    }
    static std::vector<std::string> Items(QListWidget* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i) texts.push_back(FromQString(list->item(i)->text()));
        return texts;
    }
    std::vector<std::string> Stations() const { return Items(form->LayList[4]); }
    // The four columns are separate list widgets numbered from 1, so a common selection has to be
    // checked in each. A column without a selection gives -1.
    std::vector<int> Selected() const {
        std::vector<int> rows;
        for (int c = 1; c <= 4; ++c) rows.push_back(form->LayList[static_cast<std::size_t>(c)]->currentRow());
        return rows;
    }
    // A mouse event on a row of a list (below the last row when row is -1).
    static void Mouse(QListWidget* list, int row, QEvent::Type type, Qt::MouseButton button) {
        // For row -1 the point lies three pixels above the bottom edge, which is empty ground as
        // long as the rows do not fill the list.
        QPoint at = row >= 0 ? list->visualItemRect(list->item(row)).center()
                             : QPoint(5, list->viewport()->height() - 3);
        // Follows Qt's convention: a release no longer counts its button as held, and a move names
        // no button of its own.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        // Item views take mouse events through their viewport, not the list widget itself.
        // sendEvent delivers at once, so an event on the stack is enough.
        QApplication::sendEvent(list->viewport(), &event);
    }
    static void Click(QListWidget* list, int row, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(list, row, QEvent::MouseButtonPress, button);
        Mouse(list, row, QEvent::MouseButtonRelease, button);
    }
    // Sends the sequence Qt delivers for a real double click. The form therefore sees an ordinary
    // click on the row before the double click.
    static void DoubleClick(QListWidget* list, int row) {
        Click(list, row);
        Mouse(list, row, QEvent::MouseButtonDblClick, Qt::LeftButton);
        Mouse(list, row, QEvent::MouseButtonRelease, Qt::LeftButton);
    }
    // Goes through the box's key filter, which setText bypasses. Text is sent one char at a time,
    // so it suits ASCII only; other characters need test::TypeKeys.
    void Type(const std::string& text) const {
        for (char c : text) {
            QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(form->NameBox, &event);
        }
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the row then stays as
    // it was.
    void PickStation(const std::string& name) const {
        const auto items = Items(form->StnList);
        const auto it = std::find(items.begin(), items.end(), name);
        ASSERT_NE(it, items.end()) << name;
        form->StnList->setCurrentRow(static_cast<int>(it - items.begin()));
    }
    // The extension "lkp" gives the index of saved turrets, a number the file of the turret with
    // that number.
    std::string TurretFile(const std::string& extension) const { return suite.Material.TurretBase + extension; }
    std::vector<std::string> Lines(const std::string& path) const {
        // The marker keeps an absent file apart from an empty one in comparisons.
        return ReadTextLines(path).value_or(std::vector<std::string>{"<missing>"});
    }
    // The state expected whenever no side view is open. Besides the frames it checks the default
    // and cancel buttons, because each view sets its own and Enter or Esc would otherwise act on a
    // hidden view. With punching false, the sort and priority frames and both selection panels
    // have to be hidden.
    void ExpectLayoutView(bool punching = true) const {
        EXPECT_TRUE(form->LayFrame->isVisible());
        EXPECT_TRUE(form->LayFrame->isEnabled());
        EXPECT_TRUE(form->RepoFrame->isVisible());
        EXPECT_TRUE(form->BttnPanel->isVisible());
        EXPECT_EQ(form->SortFrame->isVisible(), punching);
        EXPECT_EQ(form->PriorFrame->isVisible(), punching);
        EXPECT_EQ(form->SlctPanel[1]->isVisible(), punching);
        EXPECT_EQ(form->SlctPanel[2]->isVisible(), punching);
        for (QWidget* w : {static_cast<QWidget*>(form->StnFrame), static_cast<QWidget*>(form->ListFrame),
                           static_cast<QWidget*>(form->NameFrame), static_cast<QWidget*>(form->ViewFrame),
                           static_cast<QWidget*>(form->ViewPanel)})
            EXPECT_FALSE(w->isVisible()) << FromQString(w->objectName());
        EXPECT_TRUE(form->LayoutOk->isDefault());
        EXPECT_EQ(form->CancelButton(), form->LayoutCncl);
    }
    void PressEscape() const {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent to the form itself, which answers with the cancel button of the current view.
        QApplication::sendEvent(form.get(), &event);
    }

    // Declared in the derived class, so it is destroyed before the suite, generator and ui of the
    // base fixture that it was built on.
    std::unique_ptr<TurretForm> form;
};

TEST_F(TurretChoiceFormTest, AClickInAnyColumnSelectsTheRowInAllFourAndARightClickTakesItsStation) {
    SaveWorkingDrawing({7, 5});
    TurretForm& f = Open();
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T1", "T2"}));
    for (int c = 1; c <= 4; ++c) {
        // Gives rows 0, 1, 0, 1 for columns 1 to 4. Each click thus changes the row, and a
        // selection left from the click before cannot pass the check.
        const int row = (c + 1) % 2;
        Click(f.LayList[static_cast<std::size_t>(c)], row);
        EXPECT_EQ(Selected(), (std::vector<int>(4, row))) << c;
    }
    Click(f.LayList[3], 1, Qt::RightButton);
    EXPECT_EQ(Selected(), (std::vector<int>(4, 1)));
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T1", "0"}));
    // T2 is free again: the first tool is offered it.
    Click(f.LayList[1], 0);
    f.SelectStation->click();
    // The tool's own station T1 is not offered, so the freed T2 heads the list.
    EXPECT_EQ(Items(f.StnList)[0], "T2");
    // Cancelling leaves row 0 selected, and that is the row whose station the next right click
    // gives up.
    f.StnCncl->click();
    // A right click below the last row takes the station of the selected row.
    Click(f.LayList[2], -1, Qt::RightButton);
    EXPECT_EQ(Stations(), (std::vector<std::string>{"0", "0"}));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TurretChoiceFormTest, DeselectingWithNoRowSelectedDoesNothing) {
    SaveWorkingDrawing({7, 5});
    TurretForm& f = Open();
    for (int c = 1; c <= 4; ++c) f.LayList[static_cast<std::size_t>(c)]->setCurrentRow(-1);
    f.DeselectStation->click();
    Click(f.LayList[2], -1, Qt::RightButton);
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T1", "T2"}));
    // The model holds plain station numbers, so it is compared as well as the text of the list.
    EXPECT_EQ(f.Model().ToolStations, (std::vector<std::int16_t>{1, 2}));
}

TEST_F(TurretChoiceFormTest, MovingAToolFreesItsStationForTheNextToolOfItsType) {
    SaveWorkingDrawing({7, 5});
    TurretForm& f = Open();
    DoubleClick(f.LayList[1], 0);
    // The station view: the list of free stations of the tool's type, the first selected.
    ASSERT_TRUE(f.StnFrame->isVisible());
    // The layout frame stays visible but disabled, so the row being changed can be seen while no
    // other can be picked.
    EXPECT_FALSE(f.LayFrame->isEnabled());
    EXPECT_TRUE(f.LayFrame->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(f.SlctPanel[1]), static_cast<QWidget*>(f.SlctPanel[2]),
                       static_cast<QWidget*>(f.SortFrame), static_cast<QWidget*>(f.PriorFrame),
                       static_cast<QWidget*>(f.RepoFrame), static_cast<QWidget*>(f.BttnPanel)})
        EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(f.StnOk->isDefault());
    EXPECT_EQ(f.CancelButton(), f.StnCncl);
    EXPECT_EQ(FromQString(f.StnLab[2]->text()), "A Station");
    const auto offered = Items(f.StnList);
    // 20 stations less T1 and T2, which are both in use. The tool's present station counts as
    // taken too.
    ASSERT_EQ(offered.size(), 18u);  // T3 to T20
    EXPECT_EQ(offered.front(), "T3");
    EXPECT_EQ(f.StnList->currentRow(), 0);
    PickStation("T7");
    f.StnOk->click();
    ExpectLayoutView();
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T7", "T2"}));
    // The second tool is offered T1, freed, and not T7.
    Click(f.LayList[4], 1);
    f.SelectStation->click();
    const auto next = Items(f.StnList);
    // T2 is still held by this tool and T7 by the first one, so the T1 given up by the move is the
    // lowest free station.
    EXPECT_EQ(next.front(), "T1");
    EXPECT_EQ(std::count(next.begin(), next.end(), "T7"), 0);
    // A double click on a station takes it.
    DoubleClick(f.StnList, 0);
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T7", "T1"}));
    ExpectLayoutView();
    // Esc in the station view cancels it; nothing changes.
    f.SelectStation->click();
    ASSERT_TRUE(f.StnFrame->isVisible());
    PressEscape();
    ExpectLayoutView();
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T7", "T1"}));
    EXPECT_FALSE(f.Unloaded());
    // Ok writes the stations chosen.
    f.LayoutOk->click();
    // The first line names the turret: an empty name and 0, since no saved turret is involved. A
    // tool line ends with its station, here 7 for the 7 mm tool and 1 for the 5 mm tool.
    EXPECT_EQ(Bytes(Job("Part1.seq")),
              JoinTextLines({", 0 ", "A,A 7.000000,7,0,0,0,idx,1, 7 ", "A,A 5.000000,5,0,0,0,idx,1, 1 ", "******"}));
}

TEST_F(TurretChoiceFormTest, TheCuttingToolsRowAndARowOfAnUnknownTypeOpenNoStationView) {
    SaveWorkingDrawing({7, 9});  // the 9 mm tool asks for a type the machine lacks
    TurretForm& f = Open();
    EXPECT_TRUE(ui.messages.empty());
    // The unknown type gets an empty text rather than "0", and loading the form raises no message
    // about it.
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T1", ""}));
    Click(f.LayList[1], 1);
    f.SelectStation->click();
    EXPECT_FALSE(f.StnFrame->isVisible());
    ExpectLayoutView();
    // The tool of the cutting head's type: neither select nor deselect acts.
    generator.DefaultCuttingTool.Station.TypeNumber = 1;
    // The cutting tool's type was changed after loading, so the form has to compare it at the
    // moment of the click. Row 0 now has that type and keeps its T1 through the double click, the
    // right click and the button.
    DoubleClick(f.LayList[2], 0);
    EXPECT_FALSE(f.StnFrame->isVisible());
    Click(f.LayList[2], 0, Qt::RightButton);
    f.DeselectStation->click();
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T1", ""}));
}

TEST_F(TurretChoiceFormTest, ThePriorityFrameFollowsTheSortOptionAndTheSelection) {
    SaveWorkingDrawing({7, 5});
    TurretForm& f = Open();
    Click(f.LayList[1], 1);
    // A row is selected here, yet the frame stays disabled: it needs both a selection and the sort
    // option.
    EXPECT_FALSE(f.PriorFrame->isEnabled());
    f.SortCheck->click();
    EXPECT_TRUE(f.PriorFrame->isEnabled());
    f.SortCheck->click();
    EXPECT_FALSE(f.PriorFrame->isEnabled());
    for (int c = 1; c <= 4; ++c) f.LayList[static_cast<std::size_t>(c)]->setCurrentRow(-1);
    f.SortCheck->click();
    // The opposite case, with the option on and no row selected. The click on a row that follows
    // supplies the second condition.
    EXPECT_FALSE(f.PriorFrame->isEnabled());
    Click(f.LayList[3], 0);
    EXPECT_TRUE(f.PriorFrame->isEnabled());
    // The Setup button does nothing.
    f.RepoSetup->click();
    ExpectLayoutView();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TurretChoiceFormTest, AMachineThatDoesNotPunchShowsOnlyTheListTheRepositionFrameAndTheButtons) {
    SaveWorkingDrawing({7});
    // Set before Open because the frames are arranged while the form loads. SpecSwitch is on as
    // well, and the punching frames still have to stay hidden.
    suite.Punching = false;
    suite.SpecSwitch = true;
    Open();
    ExpectLayoutView(false);
}

TEST_F(TurretChoiceFormTest, LoadingATurretThatHoldsSomeToolsLeavesTheOthersWithoutAStation) {
    SaveWorkingDrawing({7, 5});
    // An index whose only entry is numbered 0: counted, so the button is enabled, but no saved
    // turret.
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Empty, 0 ", "******"});
    TurretForm& f = Open();
    ASSERT_TRUE(f.LoadTurret->isEnabled());
    ui.Answer(MessageAnswer::Ok);
    f.LoadTurret->click();
    ASSERT_EQ(ui.Texts(), (std::vector<std::string>{"No Saved Turrets"}));
    EXPECT_TRUE(ui.messages[0].beep);
    ExpectLayoutView();

    // An index cut short (no end line after its last entry) is not listed as far as it goes.
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Small, 3 ", "Empty, 0 ", "Big, 4 "});
    ui.Answer(MessageAnswer::Ok);
    f.LoadTurret->click();
    ASSERT_EQ(ui.Texts().size(), 2u);
    EXPECT_EQ(ui.Texts()[1], TurretFile("lkp") + ", line 4: Turret Index Is Cut Short: It Has No End Line \"******\"");
    ExpectLayoutView();

    // The index is replaced while the form is open, and the next press of the button finds the new
    // entries, so it is read afresh for each press.
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Small, 3 ", "Empty, 0 ", "Big, 4 ", "******"});
    // The turret file lists five stations of a machine that has 20, and the 5 mm tool stands in
    // the fifth. The 7 mm tool appears nowhere in it.
    test::SuiteTree::WriteLines(TurretFile("3"), {" 1 ,,,0,0,0,0,,0", " 2 ,,,0,0,0,0,,0", " 3 ,,,0,0,0,0,,0",
                                                  " 4 ,,,0,0,0,0,,0", " 5 ,A,A 5.000000,5,0,0,0,idx,1", "******"});
    f.LoadTurret->click();
    ASSERT_TRUE(f.ListFrame->isVisible());
    EXPECT_FALSE(f.LayFrame->isVisible());
    EXPECT_FALSE(f.BttnPanel->isVisible());
    EXPECT_EQ(FromQString(f.ListFrame->title()), "Select Turret");
    // The entry numbered 0 is left out, and the order of the index is kept.
    EXPECT_EQ(Items(f.ListSngl), (std::vector<std::string>{"Small", "Big"}));
    EXPECT_EQ(f.ListSngl->currentRow(), 0);
    EXPECT_TRUE(f.ListOk->isDefault());
    EXPECT_EQ(f.CancelButton(), f.ListCncl);
    f.ListOk->click();
    ExpectLayoutView();
    // Loading replaces the stations given at the start: the 7 mm tool loses T1 and the 5 mm tool
    // goes from T2 to T5.
    EXPECT_EQ(Stations(), (std::vector<std::string>{"0", "T5"}));
    EXPECT_EQ(f.Model().Turret, (ProgramTurret{3, "Small"}));
    // Ok is refused until the first tool has a station again; the next Ok names the turret.
    ui.Answer(MessageAnswer::Ok);
    f.LayoutOk->click();
    EXPECT_EQ(ui.Texts().back(), "All Tools Must Be Allocated a Valid Station");
    Click(f.LayList[1], 0);
    f.SelectStation->click();
    // T5 is taken by the loaded turret, so the lowest free station is T1.
    EXPECT_EQ(Items(f.StnList).front(), "T1");
    f.StnOk->click();
    f.LayoutOk->click();
    // The name and number of the loaded turret are kept after a tool is added by hand, while the
    // stations written are those in the list.
    EXPECT_EQ(Bytes(Job("Part1.seq")), JoinTextLines({"Small, 3 ", "A,A 7.000000,7,0,0,0,idx,1, 1 ",
                                                      "A,A 5.000000,5,0,0,0,idx,1, 5 ", "******"}));
}

TEST_F(TurretChoiceFormTest, CancellingTheTurretListChangesNothing) {
    SaveWorkingDrawing({7, 5});
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Small, 3 ", "******"});
    TurretForm& f = Open();
    // Listing the names needs the index alone: no file for turret 3 exists in this test.
    f.LoadTurret->click();
    ASSERT_TRUE(f.ListFrame->isVisible());
    // Esc has to act on the list view and leave the dialog itself open, which the last check
    // confirms.
    PressEscape();
    ExpectLayoutView();
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(f.Model().Turret, (ProgramTurret{0, ""}));
    EXPECT_FALSE(f.Unloaded());
}

TEST_F(TurretChoiceFormTest, SavingUnderANewNameTakesTheLowestFreeNumberAndKeepsTheIndexInOrder) {
    SaveWorkingDrawing({7, 5});
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Alpha, 1 ", "Delta, 4 ", "******"});
    test::SuiteTree::WriteLines(TurretFile("1"), {"******"});
    test::SuiteTree::WriteLines(TurretFile("2"), {"******"});  // no entry, but the number is used
    test::SuiteTree::WriteLines(TurretFile("4"), {"******"});
    TurretForm& f = Open();
    // Numbers 1, 2 and 4 are in use, 2 through its file alone, so the new turret has to get 3.
    // Taking the number from the index alone would overwrite that file.
    f.SaveTurret->click();
    ASSERT_TRUE(f.NameFrame->isVisible());
    EXPECT_FALSE(f.LayFrame->isVisible());
    EXPECT_EQ(FromQString(f.NameFrame->title()), "Save Turret");
    EXPECT_EQ(FromQString(f.NameBox->text()), "");
    EXPECT_TRUE(f.NameOk->isDefault());
    EXPECT_EQ(f.CancelButton(), f.NameCncl);
    Type("Bravo,1 x");
    EXPECT_EQ(FromQString(f.NameBox->text()), "Bravo1 x");  // the comma is refused by the key filter
    // One beep for the one refused key; the characters after the comma are accepted as usual.
    EXPECT_EQ(ui.beeps, 1);
    f.NameOk->click();
    ExpectLayoutView();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(f.Model().Turret, (ProgramTurret{3, "Bravo1 x"}));
    // The new entry goes between its neighbours by name, not to the end. It is written with a
    // closing blank, while the entries carried over come back without theirs.
    EXPECT_EQ(Lines(TurretFile("lkp")), (std::vector<std::string>{"Alpha, 1", "Bravo1 x, 3 ", "Delta, 4", "******"}));
    const auto saved = Lines(TurretFile("3"));
    // One line for each of the 20 stations and the end line.
    ASSERT_EQ(saved.size(), 21u);
    EXPECT_EQ(saved[0], " 1 ,A,A 7.000000,7,0,0,0,idx,1");
    EXPECT_EQ(saved[1], " 2 ,A,A 5.000000,5,0,0,0,idx,1");
    // A station without a tool still gets a line, with empty texts and zeros, so line positions
    // and station numbers keep step.
    EXPECT_EQ(saved[2], " 3 ,,,0,0,0,0,,0");
    EXPECT_EQ(saved[20], "******");
    // With a first turret saved or a further one added, both buttons have to be usable without
    // reopening the dialog.
    EXPECT_TRUE(f.LoadTurret->isEnabled());
    EXPECT_TRUE(f.ViewTurret->isEnabled());
    // The next Ok names the saved turret.
    f.LayoutOk->click();
    EXPECT_EQ(Lines(Job("Part1.seq"))[0], "Bravo1 x, 3 ");
}

TEST_F(TurretChoiceFormTest, SavingUnderAnExistingNameAsksUnlessItIsTheLoadedTurrets) {
    SaveWorkingDrawing({7, 5});
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Mine, 1 ", "Other, 2 ", "******"});
    // The loaded turret had the 7 mm tool in station 3.
    std::vector<std::string> mine(20, " 9 ,,,0,0,0,0,,0");
    // Replaces each line of the initial filling. Stations count from 1 and the vector from 0, so
    // index 2 is station 3.
    for (int s = 0; s < 20; ++s) mine[static_cast<std::size_t>(s)] = " " + std::to_string(s + 1) + " ,,,0,0,0,0,,0";
    mine[2] = " 3 ,A,A 7.000000,7,0,0,0,idx,1";
    mine.push_back("******");
    test::SuiteTree::WriteLines(TurretFile("1"), mine);
    test::SuiteTree::WriteLines(TurretFile("2"), {"******"});
    TurretForm& f = Open();
    f.LoadTurret->click();
    f.ListOk->click();
    // The 5 mm tool is not in the loaded turret and so starts without a station.
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T3", "0"}));
    // The 7 mm tool moves to T5, the 5 mm tool takes T1.
    Click(f.LayList[1], 0);
    f.SelectStation->click();
    PickStation("T5");
    f.StnOk->click();
    Click(f.LayList[1], 1);
    f.SelectStation->click();
    PickStation("T1");
    f.StnOk->click();
    EXPECT_EQ(Stations(), (std::vector<std::string>{"T5", "T1"}));

    // Another existing name: asked; No keeps the name view and the name.
    f.SaveTurret->click();
    EXPECT_EQ(FromQString(f.NameBox->text()), "Mine");
    // The proposed name is wholly selected, so typing replaces it.
    EXPECT_EQ(FromQString(f.NameBox->selectedText()), "Mine");
    // Differs from the index entry "Other" in letter case only, so the question shows that names
    // are compared without regard to case.
    f.NameBox->setText("OTHER");
    ui.Answer(MessageAnswer::No);
    f.NameOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Turret \"OTHER\"\n\nAlready Exists!  Overwrite it ?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(f.NameFrame->isVisible());
    EXPECT_EQ(FromQString(f.NameBox->text()), "OTHER");
    // After No the file of the other turret still has its single end line.
    EXPECT_EQ(Lines(TurretFile("2")), (std::vector<std::string>{"******"}));

    // The loaded turret's name in another letter case: no question, overwritten.
    f.NameBox->setText("mINE");
    f.NameOk->click();
    EXPECT_EQ(ui.messages.size(), 1u);
    ExpectLayoutView();
    const auto saved = Lines(TurretFile("1"));
    // The file is written anew from the present stations: the 5 mm tool stands in 1, the 7 mm tool
    // has gone from 3 to 5, and station 3 is empty again.
    EXPECT_EQ(saved[0], " 1 ,A,A 5.000000,5,0,0,0,idx,1");
    EXPECT_EQ(saved[2], " 3 ,,,0,0,0,0,,0");
    EXPECT_EQ(saved[4], " 5 ,A,A 7.000000,7,0,0,0,idx,1");
    // The turret keeps number 1, while its entry takes the spelling just typed.
    EXPECT_EQ(Lines(TurretFile("lkp")), (std::vector<std::string>{"mINE, 1 ", "Other, 2", "******"}));
    EXPECT_EQ(f.Model().Turret, (ProgramTurret{1, "mINE"}));
}

// A note that a program which died in a step on the turrets left, and that cannot be settled:
// the save offers its remedy first. No keeps the note and the name view, nothing saved; Yes
// removes the note and saves.
TEST_F(TurretChoiceFormTest, SavingOffersToClearANoteThatCannotBeSettled) {
    SaveWorkingDrawing({7});
    TurretForm& f = Open();
    // The hex escape ends at "~", which is no hex digit. The note lies in the directory of the
    // index and is written after Open, so it is the save that meets it.
    const std::string note = ParentPath(TurretFile("lkp")) + "/\x7f~Shop.journal.jnl";
    ASSERT_TRUE(ReplaceFile(note, "junk, not a note"));
    f.SaveTurret->click();
    f.NameBox->setText("Mine");
    ui.Answer(MessageAnswer::No);
    f.NameOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message shows the path in the form PathAsListed gives, so that form is searched for and
    // not the raw name with its control character.
    EXPECT_NE(ui.messages[0].text.find(PathAsListed(note)), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("Remove The Note Now"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(FileExists(note));
    EXPECT_TRUE(f.NameFrame->isVisible());
    EXPECT_FALSE(FileExists(TurretFile("1")));

    ui.Answer(MessageAnswer::Yes);
    // The same press goes on to save once the note is removed: one more message, the question
    // itself, and no third.
    f.NameOk->click();
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_FALSE(FileExists(note));
    ExpectLayoutView();
    // No turret was saved before, so the first free number is 1.
    EXPECT_TRUE(FileExists(TurretFile("1")));
    EXPECT_EQ(f.Model().Turret, (ProgramTurret{1, "Mine"}));
}

TEST_F(TurretChoiceFormTest, TheRefusalsOfSaving) {
    SaveWorkingDrawing({7, 5});
    TurretForm& f = Open();
    // A tool without a station.
    Click(f.LayList[1], 1, Qt::RightButton);
    ui.Answer(MessageAnswer::Ok);
    // Refused before the name view opens, so a name is not asked for in vain.
    f.SaveTurret->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"All Tools Must Be Allocated a Valid Station"}));
    EXPECT_TRUE(ui.messages.back().beep);
    ExpectLayoutView();
    Click(f.LayList[1], 1);
    f.SelectStation->click();
    // Takes the first station offered, since the row is not changed. All tools now have a station
    // and the save can go on to the name.
    f.StnOk->click();

    // Empty, too long, or with what the key filter keeps out (pasted): refused with the rule it
    // breaks (an empty one with the message alone), the name view stays.
    f.SaveTurret->click();
    // The blank name stands for an empty one, and 33 characters are one more than the limit of 32.
    // The last two hold a comma and a line break, each answered with a different rule.
    const struct {
        std::string name, message;
    } refused[] = {
        {"   ", "Invalid Turret Description"},
        {std::string(33, 'x'), "Invalid Turret Description\nA Name Has At Most 32 Characters."},
        {"A,B", "Invalid Turret Description\n" + TypedNameRule(true)},
        {"A\nB", "Invalid Turret Description\n" + std::string(kNcTextRule)},
    };
    for (const auto& [name, message] : refused) {
        // setText does not pass through the key filter, just as a paste would not, so Ok has to
        // make the check itself.
        f.NameBox->setText(ToQString(name));
        ui.Answer(MessageAnswer::Ok);
        f.NameOk->click();
        EXPECT_EQ(ui.Texts().back(), message) << name;
        EXPECT_TRUE(f.NameFrame->isVisible()) << name;
        EXPECT_TRUE(f.NameOk->isDefault()) << name;
    }
    // The key filter lets brackets through, but the name stands in the programs made with it.
    for (const std::string& name : {std::string("Set (A)"), std::string("B)")}) {
        f.NameBox->setText(ToQString(name));
        ui.Answer(MessageAnswer::Ok);
        f.NameOk->click();
        // The text is written out in full, so a change to its wording shows up here.
        EXPECT_EQ(ui.Texts().back(),
                  "Invalid Turret Description\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                  "Characters (Such As Accented Letters) Are Not Allowed.")
            << name;
        EXPECT_TRUE(f.NameFrame->isVisible()) << name;
    }
    // 1 is the number a first save would take, so its absence shows that no refusal wrote a
    // turret.
    EXPECT_FALSE(FileExists(TurretFile("1")));
    // Cancel saves nothing.
    f.NameCncl->click();
    ExpectLayoutView();
    EXPECT_FALSE(FileExists(TurretFile("1")));
    EXPECT_EQ(f.Model().Turret, (ProgramTurret{0, ""}));
}

// The 33rd character and an accented letter vanished as they were typed, with a beep only. They
// go into the box, and Ok refuses the name with the rule it breaks; a blank first is still kept out.
TEST_F(TurretChoiceFormTest, TheNameBoxKeepsWhatIsTypedAndOkRefusesItWithItsRule) {
    SaveWorkingDrawing({7});
    TurretForm& f = Open();
    f.SaveTurret->click();
    Type(" ");
    EXPECT_EQ(FromQString(f.NameBox->text()), "");
    // A leading blank is still stopped at the key, with a beep and no message.
    EXPECT_EQ(ui.beeps, 1);
    const struct {
        QString typed;
        std::string why;
    } cases[] = {
        {QString(40, QChar('k')), "A Name Has At Most 32 Characters."},
        {QString::fromUtf8("Stanzen \u00fc"), std::string(kNcTextRule)},
        {QString::fromUtf8("Stanzen \u2126"), TypedNameRule(true)},
    };
    for (const auto& c : cases) {
        // The refused name stays in the box, so it is cleared before the next one is typed.
        f.NameBox->clear();
        // TypeKeys takes a QString, so the accented letter arrives as one character; Type would
        // send its UTF-8 bytes one by one.
        test::TypeKeys(f.NameBox, c.typed);
        EXPECT_EQ(f.NameBox->text(), c.typed);
        ui.Answer(MessageAnswer::Ok);
        f.NameOk->click();
        EXPECT_EQ(ui.Texts().back(), "Invalid Turret Description\n" + c.why);
        EXPECT_TRUE(f.NameFrame->isVisible());
    }
    // One for the blank and one for each of the three refusals, so typing the names themselves
    // makes no sound.
    EXPECT_EQ(ui.beeps, 4);  // the blank first, then each refusal's
    EXPECT_FALSE(FileExists(TurretFile("1")));
}

TEST_F(TurretChoiceFormTest, TheViewOfTheUntooledTurretShowsEveryStationAndNeverASelectedRow) {
    // 30 stations: the scroll bar runs from 0 to 9.
    test::MachineFiles machine;
    // The machine files are rewritten before Open, because the form takes the number of stations
    // from them as it loads.
    machine.stations = 30;
    tree.WriteMachineFiles(machine);
    SaveWorkingDrawing({7});
    TurretForm& f = Open();
    f.ViewTurret->click();
    ASSERT_TRUE(f.ViewFrame->isVisible());
    EXPECT_TRUE(f.ViewPanel->isVisible());
    EXPECT_TRUE(f.ViewLbl->isVisible());
    EXPECT_FALSE(f.LayFrame->isVisible());
    EXPECT_FALSE(f.BttnPanel->isVisible());
    EXPECT_EQ(FromQString(f.ViewLbl->text()), "Untooled Turret Layout");
    EXPECT_TRUE(f.ViewOk->isDefault());
    // The view has one button, which serves for Enter and Esc alike.
    EXPECT_EQ(f.CancelButton(), f.ViewOk);
    ASSERT_EQ(f.ViewList[1]->count(), 30);
    EXPECT_EQ(FromQString(f.ViewList[1]->item(29)->text()), "T30");
    EXPECT_EQ(FromQString(f.ViewList[2]->item(29)->text()), "A Station");
    for (int c = 3; c <= 5; ++c) EXPECT_EQ(Items(f.ViewList[static_cast<std::size_t>(c)]), std::vector<std::string>(30, ""));
    EXPECT_EQ(f.ViewBar->minimum(), 0);
    // A top value of 9 for 30 rows means that 21 rows fit into the lists.
    EXPECT_EQ(f.ViewBar->maximum(), 9);
    // The bar moves all five lists together: at 4, row index 4 stands at the top of each, which
    // the indexAt check below reads back.
    f.ViewBar->setValue(4);
    for (int c = 1; c <= 5; ++c) {
        QListWidget* list = f.ViewList[static_cast<std::size_t>(c)];
        // Rows 6 and 7 are in sight at this scroll position. Clicking them must neither select a
        // row in a list nor shift the lists against each other.
        Click(list, 6);
        DoubleClick(list, 7);
        for (int k = 1; k <= 5; ++k) {
            QListWidget* other = f.ViewList[static_cast<std::size_t>(k)];
            EXPECT_TRUE(other->selectedItems().empty()) << c << " " << k;
            EXPECT_EQ(other->currentRow(), -1) << c << " " << k;
            EXPECT_EQ(other->indexAt(QPoint(1, 1)).row(), 4) << c << " " << k;
        }
    }
    EXPECT_FALSE(f.Model().Busy);
    PressEscape();
    ExpectLayoutView();
    EXPECT_FALSE(f.ViewLbl->isVisible());
    EXPECT_FALSE(f.Unloaded());
}

TEST_F(TurretChoiceFormTest, TheViewOfASavedTurretShowsItsToolsInInches) {
    SaveWorkingDrawing({7, 5});
    test::SuiteTree::WriteLines(TurretFile("lkp"), {"Inch Set, 6 ", "******"});
    test::SuiteTree::WriteLines(TurretFile("6"), {" 1 ,A,ROUND 10,10,0,0,0,0,1", " 2 ,S,HOOK,3,4,0,0,45,1", "******"});
    TurretForm& f = Open();
    // Switched after loading, so the view has to look at the unit when it is built.
    suite.Imperial = true;
    f.LoadTurret->click();
    f.ListOk->click();
    f.ViewTurret->click();
    EXPECT_EQ(FromQString(f.ViewLbl->text()), "Inch Set");
    // The rows follow the machine's 20 stations, not the two lines of the turret file.
    ASSERT_EQ(f.ViewList[1]->count(), 20);
    EXPECT_EQ(Items(f.ViewList[3])[0], "ROUND 10");
    // 10 mm divided by 25.4 is 0.3937, shown with three decimals.
    EXPECT_EQ(Items(f.ViewList[4])[0], "0.394");
    EXPECT_EQ(Items(f.ViewList[5])[0], "");
    // A tool of shape S is shown differently: a fixed word takes the name column, its own name
    // moves to the next one, and the last column has the 45 from its line. Its dimensions 3 and 4
    // are not shown.
    EXPECT_EQ(Items(f.ViewList[3])[1], "Special   ");
    EXPECT_EQ(Items(f.ViewList[4])[1], "HOOK");
    EXPECT_EQ(Items(f.ViewList[5])[1], "45");
    // 20 rows fit without scrolling, so the bar has no range.
    EXPECT_EQ(f.ViewBar->maximum(), 0);
    f.ViewOk->click();
    ExpectLayoutView();
}

}  // namespace
}  // namespace tarnivex
