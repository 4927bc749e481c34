// The turret dialog offscreen on a small suite tree: its rows, its messages, its buttons and
// the files Ok writes.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "../generator_fixture.h"
#include "fixtures/forms_app.h"
#include "platform/qt/qt_text.h"
#include "common/tool_records.h"
#include "program/generator/forms/turret_form.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// Each test saves its working drawing first and then calls Open, because the load reads the rows
// and stations from that file. As a member of the derived class, the dialog is destroyed before
// the suite, generator and ui it was given.
class TurretFormTest : public test::GeneratorTest {
protected:
    // The base SetUp must come before InitProgramGenerator: it writes the tree and sets the start
    // directory and variant in the suite. The tool library comes last, since its path is taken
    // from the suite after that start-up.
    void SetUp() override {
        test::FormsApp();
        test::GeneratorTest::SetUp();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        generator.ProgramName = "Part1";
        generator.JobStem = Job("Part1");
        SaveDrawing("Part1");  // what the dialog saves goes beside the job's drawing
        // The library holds the round tools of 5 and 7 mm for station type 1.
        std::vector<ToolRecord> rounds;
        for (float d : {5.0f, 7.0f}) {
            ToolRecord r;
            r.ShapeCode = "A";
            // The name comes from the same MakeTool call that SaveWorkingDrawing uses, so library
            // and drawing describe one tool alike. A description shorter than kShapeNameLength is
            // taken whole.
            r.ShapeName = test::MakeTool("A", d, 0, 20).Description.substr(0, kShapeNameLength);
            r.Dims = {d, 0, 0, 0};
            r.Stations[0] = {1, 20};
            rounds.push_back(r);
        }
        ASSERT_TRUE(MakeDirectories(ParentPath(suite.Material.ToolBase)));
        // ToolBase is a path prefix to which the shape code is appended directly, so its parent
        // folder has to exist first.
        ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "A", rounds));
    }
    // "Progsplt.drw" with one punch of each round tool given; the machine's second clamp goes
    // up to 1300.
    void SaveWorkingDrawing(const std::vector<float>& rounds, float clamp2 = 1000, bool reposition = false) const {
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(2500, 1250).Clamp(1, 500).Clamp(2, clamp2);
        float x = 10;
        // The step is added before the punch is made: {7, 5, 7} puts the 7 mm tool at x = 30, the
        // 5 mm at 50 and the 7 mm again at 70. An empty list gives a drawing without tools.
        for (float d : rounds) builder.Add(test::MakePunch(x += 20, 20, test::MakeTool("A", d, 0, 20)));
        if (reposition) {
            DrawingEntity repo;
            repo.EntityCode = kCodeReposition;
            builder.AddRaw(repo);
        }
        builder.Save(suite.ProgramDirectory + "Progsplt.drw");
    }
    // Builds a new dialog on each call, which ends the one before it and any reference to it.
    // Form_Load is expected to succeed even where the dialog then closes by itself, so tests look
    // at Unloaded and the generator's flags for the outcome. Events are processed twice so that
    // what the first pass queues is handled too.
    TurretForm& Open() {
        form = std::make_unique<TurretForm>(suite, generator, ui);
        EXPECT_TRUE(form->Form_Load()) << form->Failure().Text();
        form->show();
        QApplication::processEvents();
        QApplication::processEvents();
        return *form;
    }
    // Reads one list from top to bottom. Column 1 holds the tool's name, 2 its size, 3 the "idx"
    // mark and 4 the station, which is empty while the tool has none.
    std::vector<std::string> Column(int c) const {
        std::vector<std::string> texts;
        QListWidget* list = form->LayList[static_cast<std::size_t>(c)];
        for (int i = 0; i < list->count(); ++i) texts.push_back(FromQString(list->item(i)->text()));
        return texts;
    }
    // Gives "<missing>" when there is no sequence file, so a comparison fails with a readable
    // text.
    std::string Sequence() const { return Bytes(suite.ProgramDirectory + "Program.seq"); }

    std::unique_ptr<TurretForm> form;
};

// Three punches with two different tools give two rows, in the order of first use: 7 mm, then 5
// mm.
TEST_F(TurretFormTest, ShowsOneRowPerToolWithItsStation) {
    SaveWorkingDrawing({7, 5, 7});
    TurretForm& f = Open();
    EXPECT_EQ(FromQString(f.windowTitle()), "Turret Setup - Part1");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"A 7.000000", "A 5.000000"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"7", "5"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"idx", "idx"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"T1", "T2"}));
    EXPECT_EQ(f.LayBar->maximum(), 0);
    // The four lists act as one table, so their current rows must agree from the start.
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(f.LayList[static_cast<std::size_t>(c)]->currentRow(), 0) << c;
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.SortFrame->isVisible());
    EXPECT_TRUE(ui.messages.empty());
    // The clamps of the drawing are valid: the box is unticked but may be ticked.
    EXPECT_FALSE(f.RodexilCheck->isChecked());
    EXPECT_TRUE(f.RodexilCheck->isEnabled());
}

TEST_F(TurretFormTest, ClickingARowSelectsItInEveryColumnAndTheSpinnerMovesIt) {
    SaveWorkingDrawing({7, 5});
    TurretForm& f = Open();
    f.LayList[3]->setCurrentRow(1);
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(f.LayList[static_cast<std::size_t>(c)]->currentRow(), 1) << c;
    f.SortCheck->click();
    EXPECT_TRUE(f.PriorFrame->isEnabled());
    // A step of -1 moves the selected row up by one, and the spinner returns to 0 so that the next
    // step counts from there again. The station moves with its tool: T2 now stands above T1.
    f.PriorSpin->setValue(-1);
    EXPECT_EQ(f.PriorSpin->value(), 0);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"A 5.000000", "A 7.000000"}));
    EXPECT_EQ(Column(4), (std::vector<std::string>{"T2", "T1"}));
    EXPECT_EQ(f.LayList[1]->currentRow(), 0);
    f.AutoSort->click();
    EXPECT_EQ(Column(4), (std::vector<std::string>{"T1", "T2"}));
    EXPECT_FALSE(f.Model().Busy);
}

// Clamp 2 at 1500 lies beyond its limit of 1300 and would tick the box by itself; the reposition
// in the drawing takes precedence.
TEST_F(TurretFormTest, ADrawingThatHasRepositionsLeavesTheBoxUntickedAndFixed) {
    SaveWorkingDrawing({5}, 1500, true);
    TurretForm& f = Open();
    EXPECT_FALSE(f.RodexilCheck->isChecked());
    EXPECT_FALSE(f.RodexilCheck->isEnabled());
    f.LayoutOk->click();
    EXPECT_FALSE(generator.AutoReposition);
}

TEST_F(TurretFormTest, AToolTheLibraryLacksKeepsItsRowAndIsNamedOnce) {
    SaveWorkingDrawing({5, 9, 9});
    // The answer is queued before Open because the message comes up during the load. The 9 mm tool
    // is punched twice but gives one row and one message.
    ui.Answer(MessageAnswer::Ok);
    TurretForm& f = Open();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"A 5.000000", "A 9.000000"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("\"A 9.000000\""), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].text.find("A 5.000000"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(f.isVisible());
}

// A preset turret that could not be read is named, with its file and cause, as the dialog comes
// up: before the user confirms stations that were given without it.
TEST_F(TurretFormTest, APresetTurretThatCouldNotBeReadIsToldBeforeTheStationsAreConfirmed) {
    SaveWorkingDrawing({7, 5});
    const std::string index = suite.Material.TurretBase + "lkp";
    generator.PresetTurretFault = Status::Failure(index, "Turret Index Is Empty");
    ui.Answer(MessageAnswer::Ok);
    // Starts as true so that the later check fails if no message came at all. The form pointer is
    // already set while the load runs, so the callback can ask it.
    bool visibleAtTheMessage = true;
    ui.onMessage = [&](const Message&) { visibleAtTheMessage = form && form->isVisible(); };
    TurretForm& f = Open();
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"The Preset Turret Could Not Be Read.\n\n" + index +
                                                   ": Turret Index Is Empty\n\nThe stations are given without it: "
                                                   "check them before you confirm them."});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_FALSE(visibleAtTheMessage);
    EXPECT_EQ(Column(4), (std::vector<std::string>{"T1", "T2"}));
    f.LayoutOk->click();
    EXPECT_TRUE(f.Unloaded());
    // Ok does not repeat the message: the count is still the one from the load.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(TurretFormTest, OkWritesTheSequenceAndItsCopyAndSetsTheAutoRepositionRequest) {
    SaveWorkingDrawing({7, 5}, 1500);
    TurretForm& f = Open();
    // A clamp out of its range: the load ticks the box.
    EXPECT_TRUE(f.RodexilCheck->isChecked());
    EXPECT_TRUE(f.RodexilCheck->isEnabled());
    f.LayoutOk->click();
    QApplication::processEvents();
    EXPECT_TRUE(f.Unloaded());
    // Failure() returns a Status, which is true when nothing went wrong.
    EXPECT_TRUE(f.Failure());
    // The lines follow the rows, and the last number is the station: 1 for the 7 mm tool on T1, 2
    // for the 5 mm on T2. The numbers have no blanks around them as in the provisional file, which
    // tells the two apart.
    const std::string expected =
        JoinTextLines({", 0 ", "A,A 7.000000,7,0,0,0,idx,1, 1 ", "A,A 5.000000,5,0,0,0,idx,1, 2 ", "******"});
    EXPECT_EQ(Sequence(), expected);
    EXPECT_EQ(Bytes(Job("Part1.seq")), expected);
    EXPECT_TRUE(generator.AutoReposition);
    EXPECT_FALSE(generator.Cancel);
    EXPECT_FALSE(generator.Back);
}

TEST_F(TurretFormTest, OkWithTheSortOptionSortsTheWorkingDrawingAndRemakesTheMainCopies) {
    SaveWorkingDrawing({7, 5, 7});
    TurretForm& f = Open();
    // Selecting in any column will do; row 1 is the 5 mm tool. Moving it up makes the punches 5,
    // 7, 7 where the drawing had 7, 5, 7.
    f.LayList[2]->setCurrentRow(1);
    f.SortCheck->click();
    f.PriorSpin->setValue(-1);  // the 5 mm tool first
    f.LayoutOk->click();
    Drawing sorted;
    ASSERT_TRUE(LoadDrawing(suite.ProgramDirectory + "Progsplt.drw", sorted));
    ASSERT_EQ(sorted.Entities.size(), 3u);
    EXPECT_EQ(sorted.Entities[0].Tool.Dims(1), 5);
    EXPECT_EQ(sorted.Entities[1].Tool.Dims(1), 7);
    EXPECT_EQ(Bytes(suite.ProgramDirectory + "Progmain.drw"), Bytes(suite.ProgramDirectory + "Progsplt.drw"));
}

TEST_F(TurretFormTest, OkIsRefusedWhileAToolHasNoStation) {
    SaveWorkingDrawing({7, 5});
    // Only one station of the tools' type: the second tool has none.
    test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.trt"), {"1, 0, 1, \"T1\", \"\"", "2, 0, 2, \"T2\", \"\"", "******"});
    TurretForm& f = Open();
    EXPECT_EQ(Column(4), (std::vector<std::string>{"T1", ""}));
    ui.Answer(MessageAnswer::Ok);
    f.LayoutOk->click();
    ASSERT_EQ(ui.Texts(), (std::vector<std::string>{"All Tools Must Be Allocated a Valid Station"}));
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_FALSE(f.Unloaded());
    // The first seven characters are ", 0 ", the line end and the "A" of the first tool. The load
    // wrote this file, and a refused Ok must leave it as it was.
    EXPECT_EQ(Sequence().substr(0, 7), ", 0 \r\nA");  // still the provisional file
    EXPECT_NE(Sequence().find(" 7 , 0 , 0 , 0 ,idx, 1 , 1 "), std::string::npos);
}

// The three ways out share one generator, so the flag set by one is cleared by hand before the
// next dialog opens.
TEST_F(TurretFormTest, CancelAndBackSetTheirFlags) {
    SaveWorkingDrawing({5});
    Open().LayoutCncl->click();
    EXPECT_TRUE(generator.Cancel);
    EXPECT_FALSE(generator.Back);
    EXPECT_FALSE(generator.AutoReposition);
    EXPECT_TRUE(form->Unloaded());

    generator.Cancel = false;
    Open().BackBttn->click();
    EXPECT_TRUE(generator.Back);
    EXPECT_FALSE(generator.Cancel);

    // Closed through its window frame, the dialog confirmed nothing: the job ends.
    generator.Back = false;
    Open().close();
    EXPECT_TRUE(generator.Cancel);
    EXPECT_FALSE(generator.Back);
}

TEST_F(TurretFormTest, ADrawingWithoutToolsIsReportedAndCancels) {
    SaveWorkingDrawing({});
    ui.Answer(MessageAnswer::Ok);
    TurretForm& f = Open();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Invalid Tooling !"}));
    EXPECT_TRUE(generator.Cancel);
    EXPECT_TRUE(generator.Aborted) << "a told stop, not the user's Cancel: no program was made";
    EXPECT_TRUE(f.Unloaded());
    // Open calls show() after the load, yet a dialog that unloaded itself must not stay on the
    // screen.
    EXPECT_FALSE(f.isVisible());
}

// The same empty drawing that stops a punching machine is accepted here without a click. The
// switches are set after SetUp, so they replace what the start-up read, and the sequence holds
// only its first and end lines.
TEST_F(TurretFormTest, AMachineThatDoesNotPunchAndHasNoRepositionConfirmsItself) {
    SaveWorkingDrawing({});
    suite.Punching = false;
    suite.SpecSwitch = false;
    TurretForm& f = Open();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(f.Unloaded());
    EXPECT_FALSE(generator.Cancel);
    EXPECT_EQ(Sequence(), JoinTextLines({", 0 ", "******"}));
    EXPECT_EQ(Bytes(Job("Part1.seq")), Sequence());
}

}  // namespace
}  // namespace tarnivex
