// The header dialog offscreen: its fields, its prefilled values and what each button leaves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "../generator_fixture.h"
#include "fixtures/forked_child.h"
#include "fixtures/forms_app.h"
#include "platform/qt/qt_text.h"
#include "platform/step_journal.h"
#include "program/generator/forms/header_form.h"

namespace tarnivex {

namespace {

class HeaderFormTest : public test::GeneratorTest {
protected:
    void SetUp() override {
        test::FormsApp();
        test::GeneratorTest::SetUp();
        ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
        generator.ProgramName = "Part1";
        generator.JobStem = Job("Part1");
        SaveDrawing("Part1");  // what the dialog saves goes beside the job's drawing
        ASSERT_TRUE(ReplaceFile(tree.DataFile("PUNCH1.usr"),
                                "ORDER : Order Number, 10\r\nOPERATOR : Operator, 20\r\nFORMAT\r\n"));
        dir.Write("jobs/PUNCH1/Tarnivex/Part1.usr", "OPERATOR,Ann\r\n******\r\n");
    }
};

TEST_F(HeaderFormTest, ShowsTheDefinedFieldsPrefilledAndOkWritesBothFiles) {
    HeaderForm form(suite, generator, ui);
    generator.Back = true;  // left from an earlier stage: the load clears it
    ASSERT_TRUE(form.Form_Load());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(FromQString(form.windowTitle()), "Program Header - Part1");
    EXPECT_FALSE(generator.Back);
    EXPECT_EQ(FromQString(form.Prompt[1]->text()), "Order Number :");
    EXPECT_EQ(FromQString(form.Prompt[2]->text()), "Operator :");
    EXPECT_TRUE(form.Prompt[2]->isVisible() && form.Text[2]->isVisible());
    EXPECT_FALSE(form.Prompt[3]->isVisible() || form.Text[3]->isVisible());
    EXPECT_EQ(FromQString(form.Text[1]->text()), "");
    EXPECT_EQ(FromQString(form.Text[2]->text()), "Ann");

    form.Text[2]->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(FromQString(form.Text[2]->selectedText()), "Ann");  // focus selects the whole value

    form.Text[1]->setText("  A1 ");
    form.Text[2]->setText("B2");
    form.HeaderOk->click();
    EXPECT_TRUE(form.Unloaded());
    ASSERT_TRUE(form.Failure()) << form.Failure().Text();
    EXPECT_FALSE(generator.Back || generator.Cancel);
    const std::string expected = "ORDER,A1\r\nOPERATOR,B2\r\n******\r\n";
    EXPECT_EQ(Bytes(Program("Program.usr")), expected);
    EXPECT_EQ(Bytes(Job("Part1.usr")), expected);
}

// Another program holds the job folder (a road of another job in the same folder posting its
// program): Ok waited for no one, and the road ended "The Program Cannot Continue !", the values
// typed lost. Now Ok waits, naming the holder; Cancel leaves the dialog open with the values as
// typed, and Ok once the other is done saves them.
TEST_F(HeaderFormTest, OkWaitsForAFolderAnotherProgramHoldsAndCancelKeepsWhatWasTyped) {
    test::ForkedChild other([&] {
        FolderLock lock;
        if (lock.TryTake({Job("")}, "Brevlon: Program QUAD") != FolderLock::Outcome::Taken) return 2;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    ui.longestPause = 0;  // the other program decides, not the clock
    HeaderForm form(suite, generator, ui);
    ASSERT_TRUE(form.Form_Load());
    form.show();
    form.Text[1]->setText("A1");
    form.Text[2]->setText("B2");
    ui.Answer(MessageAnswer::Cancel);
    form.HeaderOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    const Message& asked = ui.messages.front();
    EXPECT_NE(asked.text.find("Brevlon: Program QUAD (process " + std::to_string(other.Pid()) + ")"), std::string::npos)
        << asked.text;
    EXPECT_EQ(asked.buttons, MessageButtons::RetryCancel);
    EXPECT_FALSE(form.Unloaded());
    EXPECT_TRUE(form.Failure()) << form.Failure().Text();
    EXPECT_FALSE(generator.Cancel || generator.Back);
    EXPECT_EQ(FromQString(form.Text[1]->text()), "A1");
    EXPECT_EQ(FromQString(form.Text[2]->text()), "B2");
    EXPECT_EQ(Bytes(Job("Part1.usr")), "OPERATOR,Ann\r\n******\r\n");

    // Retry once the other is done: saved.
    ui.onMessage = [&](const Message&) {
        other.Resume();
        EXPECT_EQ(other.Wait(), ProcessEnd{});
    };
    ui.Answer(MessageAnswer::Retry);
    form.HeaderOk->click();
    EXPECT_TRUE(form.Unloaded());
    ASSERT_TRUE(form.Failure()) << form.Failure().Text();
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(Bytes(Job("Part1.usr")), "ORDER,A1\r\nOPERATOR,B2\r\n******\r\n");
}

TEST_F(HeaderFormTest, BackAndCancelWriteNothing) {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "Back" : "Cancel");
        generator.Back = generator.Cancel = false;
        HeaderForm form(suite, generator, ui);
        ASSERT_TRUE(form.Form_Load());
        form.show();
        form.Text[1]->setText("typed");
        (back ? form.BackBttn : form.HeaderCncl)->click();
        EXPECT_TRUE(form.Unloaded());
        EXPECT_EQ(generator.Back, back);
        EXPECT_EQ(generator.Cancel, !back);
        EXPECT_FALSE(FileExists(Program("Program.usr")));
        EXPECT_EQ(Bytes(Job("Part1.usr")), "OPERATOR,Ann\r\n******\r\n");
    }
}

// Closed through its window frame, the dialog set no flag and the run went on: the program was
// made with empty header values ("N20 (CUSTOMER )"), the values typed lost. Now the frame is
// Cancel, as in the job and turret dialogs, after a refused Ok too; nothing is written.
TEST_F(HeaderFormTest, ClosedThroughItsFrameIsCancelAndWritesNothing) {
    for (const bool refusedFirst : {false, true}) {
        SCOPED_TRACE(refusedFirst ? "after a refused Ok" : "at once");
        generator.Back = generator.Cancel = false;
        ui.messages.clear();
        if (refusedFirst) ui.Answer(MessageAnswer::Ok);
        HeaderForm form(suite, generator, ui);
        ASSERT_TRUE(form.Form_Load());
        form.show();
        form.Text[1]->setText(refusedFirst ? "A(1)" : "A1");  // "(" would break a comment
        if (refusedFirst) {
            form.HeaderOk->click();
            ASSERT_FALSE(form.Unloaded());
            ASSERT_EQ(ui.messages.size(), 1u);
        }
        form.close();
        EXPECT_TRUE(form.Unloaded());
        EXPECT_TRUE(form.Failure());
        EXPECT_TRUE(generator.Cancel);
        EXPECT_FALSE(generator.Back);
        EXPECT_FALSE(FileExists(Program("Program.usr")));
        EXPECT_EQ(Bytes(Job("Part1.usr")), "OPERATOR,Ann\r\n******\r\n");
    }
}

TEST_F(HeaderFormTest, MissingDefinitionIsTheLoadsFailure) {
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.usr")));
    HeaderForm form(suite, generator, ui);
    EXPECT_FALSE(form.Form_Load());
    EXPECT_NE(form.Failure().Text().find("PUNCH1.usr"), std::string::npos) << form.Failure().Text();
}

}  // namespace
}  // namespace tarnivex
