/*
 * Drives the bend-allowance window through its handlers and compares three places that must agree:
 * the grid, the table in `module` and the files on disk. The fixture writes a request and a table
 * of two dies, and Open starts the program on them. Callbacks for dialogs and answers to messages
 * are queued before the handler that needs them, because that handler returns only after the
 * dialog is closed. A second Open clears `module` first, so what it shows was read from the files.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest/QTest>

#include "dialog_fixture.h"
#include "fixtures/file_size_limit.h"
#include "material/forms/bend_form.h"
#include "material/forms/bend_program.h"
#include "material/forms/material_database.h"
#include "material_forms_fixture.h"
#include "platform/files.h"
#include "program/job/bend_request.h"

namespace tarnivex {
namespace {

using test::OnModal;
using test::OnWindow;

// A record as a new die gets it, with only the constant replaced; the tests count on its
// allowances being 0.
BendRecord Die(float radius, float constant = 0) {
    BendRecord r = NewDieRecord(radius);
    r.PositionConstant = constant;
    return r;
}

// The bend-allowance window of "Steel" (1.5 mm) on machine 1, its table holding the default die
// and a die of radius 1.255 whose constant is 0.5 and whose allowance at 90 degrees is 2.25.
class BendFormTest : public test::DialogTest {
protected:
    // Both files must exist before Open: machine, material and thickness come from the request,
    // the dies from the table. The records are written back to back, so BendTable[0] is the die in
    // grid column 1 and BendTable[1] the one in column 2.
    BendFormTest() {
        suite.Variant = ProgramVariant::Tarnibnd;
        BendRequest request;
        request.MachineNumber = 1;
        request.MachineDescription = "Punch One";
        request.MachineStem = "PUNCH1";
        request.Material = "Steel";
        request.Thickness = 1.5f;
        EXPECT_TRUE(WriteBendRequest(tree.ProgramDirectory() + "Bends.cfg", request));
        BendRecord second = Die(1.255f, 0.5f);
        // Slot k belongs to k * 5 degrees and stands in grid row k + 1: slot 18 is 90 degrees, row
        // 19. Slot 0 has no row of its own, as row 1 shows the constant.
        second.Allowance[18] = 2.25f;
        EXPECT_TRUE(MakeDirectories(tree.DataDirectory() + "Material/PUNCH1"));
        EXPECT_TRUE(ReplaceFile(Table(), BendRecordBytes(Die(0)) + BendRecordBytes(second)));
    }
    std::string Table() const { return tree.DataDirectory() + "Material/PUNCH1/Steel.bnd"; }
    std::string Equations() const { return tree.DataDirectory() + "Material/Bend.eqn"; }
    // A missing file gives a text no real file here holds, so a comparison fails with a readable
    // message.
    std::string File(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }

    // A new start of the program with its window loaded.
    std::unique_ptr<BendForm> Open() {
        // The fixture's module outlives each window. Without this reset a second window could show
        // values left in memory and hide a write that never reached the file.
        module = BendModule{};
        const BendStart start = BendProgramMain(suite, ui, module);
        EXPECT_TRUE(start.ShowWindow);
        auto form = std::make_unique<BendForm>(suite, module, ui);
        form->Form_Load();
        return form;
    }
    // Types `text` into the value dialog and presses Ok (or Cancel), checking its prompt.
    static void Answer(const std::string& prompt, const std::string& text, bool ok = true) {
        // Call this before the handler that opens the dialog. The callback captures by value
        // because it runs after this function has returned.
        OnModal<InputForm>([prompt, text, ok](InputForm& f) {
            EXPECT_EQ(f.InputLabel->text().toStdString(), prompt);
            f.InptBox->setText(QString::fromStdString(text));
            ok ? f.InptOk_Click() : f.InptCncl_Click();
        });
    }
    // The current cell is set first, since the handler takes its target from it. The index picks
    // the target: 1 the cell, 2 the selected block, 3 the die's column, 4 the angle's row in every
    // die, 5 every angle of every die.
    static void Apply(BendForm& form, const std::string& equation, int index, int row, int column) {
        form.EquationCombo->setEditText(QString::fromStdString(equation));
        form.BendGrid->setCurrentCell(row, column);
        form.EquationButton_Click(index);
    }

    BendModule module;
};

TEST_F(BendFormTest, TheGridShowsHeadingsAndValues) {
    auto form = Open();
    BendForm& f = *form;
    EXPECT_EQ(f.windowTitle().toStdString(), "Bend Allowances");
    EXPECT_EQ(f.BendLabel[0]->text().toStdString(), "Steel   (1.50 mm)");
    // One row of radii, one of constants and 36 angles from 5 to 180 degrees; one column of
    // headings and one for each die.
    ASSERT_EQ(f.BendGrid->rowCount(), 38);
    ASSERT_EQ(f.BendGrid->columnCount(), 3);
    const struct {
        int row, column;
        std::string text;
    } cells[] = {
        {0, 0, "          "},       {1, 0, "     Constant  "}, {2, 0, "     5 degrees "},
        {3, 0, "   10 degrees "},   {20, 0, "   95 degrees "},  {21, 0, " 100 degrees "},
        {37, 0, " 180 degrees "},   {0, 1, "0.00 mm "},         {0, 2, "1.26 mm "},
        {1, 1, " 0.000"},           {1, 2, " 0.500"},           {19, 2, " 2.250"},
        {37, 2, " 0.000"},
    };
    for (const auto& c : cells) EXPECT_EQ(f.CellText(c.row, c.column), c.text) << c.row << "," << c.column;
    // Columns of 1050 and 900 twips where the texts fit; wider where the font needs more room.
    const QFontMetrics fm = f.BendGrid->fontMetrics();
    // At 15 twips to the pixel, 1050 twips are 70 pixels and 900 are 60. These are least widths,
    // so the test asks for at least that much and for room around each text.
    for (int column = 0; column < 3; ++column) {
        EXPECT_GE(f.BendGrid->columnWidth(column), column == 0 ? 70 : 60) << column;
        for (int row = 0; row < 38; ++row)
            EXPECT_GT(f.BendGrid->columnWidth(column), fm.horizontalAdvance(QString::fromStdString(f.CellText(row, column))))
                << row << "," << column;
    }
    QFont small = f.BendGrid->font();
    // With a font this small the texts fit, so the columns must fall back to exactly 70 and 60.
    // SetBendGrid works the widths out and is run again after the change of font.
    small.setPixelSize(6);
    f.BendGrid->setFont(small);
    f.SetBendGrid();
    EXPECT_EQ(f.BendGrid->columnWidth(0), 70);
    EXPECT_EQ(f.BendGrid->columnWidth(2), 60);
    // Cells are numbered row by row, three columns to a row: 19 * 3 + 2 = 59.
    EXPECT_EQ(f.CellIndex(19, 2), 19 * 3 + 2);
    EXPECT_EQ(f.EquationCombo->currentText().toStdString(), "");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BendFormTest, AnEditedCellIsSavedAndShownAfterARestart) {
    {
        // This window is gone at the end of the block, before the second one opens.
        auto form = Open();
        form->BendGrid->setCurrentCell(19, 1);
        Answer("Bend Allowance", "1.5");
        form->CellButton_Click();
        EXPECT_EQ(form->CellText(19, 1), " 1.500");
        EXPECT_EQ(module.BendTable[0].Allowance[18], 1.5f);
        // A double click edits the current cell as the button does. Row 37 is the last slot, 36,
        // at 180 degrees.
        form->BendGrid->setCurrentCell(37, 2);
        Answer("Bend Allowance", "4.25");
        form->BendGrid_DblClick();
        EXPECT_EQ(module.BendTable[1].Allowance[36], 4.25f);
        // Row 1 has its own prompt, and its value goes to PositionConstant instead of an allowance
        // slot.
        form->BendGrid->setCurrentCell(1, 1);
        Answer("Bend Position Constant", "0.75");
        form->CellButton_Click();
        EXPECT_EQ(module.BendTable[0].PositionConstant, 0.75f);
    }
    auto again = Open();
    EXPECT_EQ(again->CellText(19, 1), " 1.500");
    EXPECT_EQ(again->CellText(37, 2), " 4.250");
    EXPECT_EQ(again->CellText(1, 1), " 0.750");
    // This cell was never edited, so it must still hold the fixture's 2.25 after three rewrites of
    // the table.
    EXPECT_EQ(again->CellText(19, 2), " 2.250");
}

TEST_F(BendFormTest, CancelRewritesTheTableUnchangedAndTheFixedCellsOnlyBeep) {
    auto form = Open();
    const std::string saved = File(Table());
    // Spoiling the file makes the rewrite visible: only a write of the window's own table brings
    // the saved bytes back.
    ASSERT_TRUE(ReplaceFile(Table(), "changed behind the window's back"));
    form->BendGrid->setCurrentCell(19, 1);
    Answer("Bend Allowance", "9", false);
    form->CellButton_Click();
    EXPECT_EQ(form->CellText(19, 1), " 0.000");
    EXPECT_EQ(File(Table()), saved);

    // Row 0 holds the radii and column 0 the headings, neither of which can be edited.
    for (const auto& [row, column] : {std::pair{0, 1}, std::pair{5, 0}}) {
        const int beeps = ui.beeps;
        form->BendGrid->setCurrentCell(row, column);
        form->CellButton_Click();  // no dialog opens: a dialog would be left to the next test
        EXPECT_EQ(ui.beeps, beeps + 1);
    }
}

TEST_F(BendFormTest, EquationButtonsFillTheirCells) {
    auto form = Open();
    BendForm& f = *form;
    // Row 1 is the constant: "Angle" skips it, "Cell" sets it from the thickness.
    Apply(f, "P1*2", 4, 1, 1);
    EXPECT_EQ(f.CellText(1, 1), " 0.000");
    // The lower-case p1 works as P1, the thickness: 1.5 * 2 = 3.
    Apply(f, "p1*2", 1, 1, 1);
    EXPECT_EQ(f.CellText(1, 1), " 3.000");
    EXPECT_EQ(module.BendTable[0].PositionConstant, 3.0f);
    // P2 is the radius as shown: 1.26, not 1.255.
    Apply(f, "P2", 1, 19, 2);
    EXPECT_EQ(module.BendTable[1].Allowance[18], 1.26f);
    // The die: every angle of the current column, not its constant.
    Apply(f, "P3/10", 3, 5, 2);
    // Row 2 is 5 degrees, 5 / 10 = 0.5, and row 37 is 180 degrees, 180 / 10 = 18. Row 1 still
    // shows the constant from the fixture.
    EXPECT_EQ(f.CellText(2, 2), " 0.500");
    EXPECT_EQ(f.CellText(37, 2), " 18.000");
    EXPECT_EQ(f.CellText(1, 2), " 0.500");
    // The angle: that row in every die.
    Apply(f, "P3+P2", 4, 19, 2);
    // 90 + 0 for the die of radius 0 and 90 + 1.26 for the other one.
    EXPECT_EQ(f.CellText(19, 1), " 90.000");
    EXPECT_EQ(f.CellText(19, 2), " 91.260");
    // A value beyond 1000 is stored as 0.
    Apply(f, "P3*100", 4, 19, 1);
    // 90 * 100 = 9000 is over the limit.
    EXPECT_EQ(f.CellText(19, 2), " 0.000");
    // The fixed column and row: no target.
    Apply(f, "7", 1, 3, 0);
    Apply(f, "7", 3, 3, 0);
    Apply(f, "7", 4, 0, 1);
    EXPECT_EQ(f.CellText(3, 1), " 0.000");
    EXPECT_EQ(f.CellText(0, 1), "0.00 mm ");
    // The selection block, the fixed row left out.
    f.BendGrid->setCurrentCell(0, 1);
    // The block covers rows 0 to 2 of both dies. In row 1 there is no angle, so P3 counts as 0 and
    // P3+1 gives 1; row 2 gives 5 + 1 = 6. Row 3 lies outside and keeps its 0.
    f.BendGrid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 2, 2), true);
    f.EquationCombo->setEditText("P3+1");
    f.EquationButton_Click(2);
    EXPECT_EQ(f.CellText(0, 1), "0.00 mm ");
    EXPECT_EQ(f.CellText(1, 1), " 1.000");
    EXPECT_EQ(f.CellText(2, 2), " 6.000");
    EXPECT_EQ(f.CellText(3, 1), " 0.000");
    // All: every angle of every die, the constants kept; an empty equation gives 0.
    Apply(f, "", 5, 1, 1);
    EXPECT_EQ(f.CellText(2, 2), " 0.000");
    EXPECT_EQ(f.CellText(37, 2), " 0.000");
    EXPECT_EQ(f.CellText(1, 2), " 1.000");
    EXPECT_EQ(f.CellText(1, 1), " 1.000");

    // What the window shows is what a restart reads.
    std::vector<std::string> shown;
    // Collected before Open, because Open resets the module that the first window works on as
    // well.
    for (int r = 1; r < 38; ++r)
        for (int c = 1; c < 3; ++c) shown.push_back(f.CellText(r, c));
    auto again = Open();
    std::vector<std::string> read;
    for (int r = 1; r < 38; ++r)
        for (int c = 1; c < 3; ++c) read.push_back(again->CellText(r, c));
    EXPECT_EQ(read, shown);
    // Equations are listed in the order of their first use. "p1*2" is missing because "P1*2" came
    // before it, "7" stands once after three uses though it had no target, and the empty equation
    // is not kept. The line of asterisks ends the list.
    EXPECT_EQ(File(Equations()), "P1*2\r\nP2\r\nP3/10\r\nP3+P2\r\nP3*100\r\n7\r\nP3+1\r\n******\r\n");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BendFormTest, TheEquationListKeepsTheFirstSpellingAndDeletesChosenEquations) {
    auto form = Open();
    BendForm& f = *form;
    // Five uses leave three entries, as spellings that differ only in case count as one equation.
    for (const char* equation : {"p2+1", "P2+1", "P2+1", "P1*2", "SIN(P3)"}) Apply(f, equation, 1, 5, 1);
    EXPECT_EQ(File(Equations()), "p2+1\r\nP1*2\r\nSIN(P3)\r\n******\r\n");
    EXPECT_EQ(test::Items(f.EquationCombo), (std::vector<std::string>{"p2+1", "P1*2", "SIN(P3)"}));
    Apply(f, "P2+1", 1, 5, 1);
    // The box takes over the listed spelling in place of the one just typed.
    EXPECT_EQ(f.EquationCombo->currentText().toStdString(), "p2+1");

    // Nothing chosen: the window stays open until Cancel.
    ui.Answer(MessageAnswer::Ok);
    // This runs inside EquationItem_Click below. Ok with nothing chosen must leave the form
    // visible, so the callback has to cancel it, or the handler would not return.
    OnModal<EquationForm>([this](EquationForm& e) {
        EXPECT_EQ(test::Items(e.EquationList), (std::vector<std::string>{"p2+1", "P1*2", "SIN(P3)"}));
        e.ListOk_Click();
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No Equations Selected !"}));
        EXPECT_TRUE(ui.messages.back().beep);
        e.ListCncl_Click();
    });
    f.EquationItem_Click();
    // One: asked by its text; No keeps it.
    ui.Answer(MessageAnswer::No);
    OnModal<EquationForm>([](EquationForm& e) {
        test::Choose(e.EquationList, "P1*2");
        e.ListOk_Click();
    });
    f.EquationItem_Click();
    // One equation is quoted in the question; several are only counted, as in the next step.
    EXPECT_EQ(ui.messages.back().text, "Delete \"P1*2\" ?");
    EXPECT_EQ(ui.messages.back().defaultButton, MessageAnswer::No);
    EXPECT_EQ(File(Equations()), "p2+1\r\nP1*2\r\nSIN(P3)\r\n******\r\n");
    // Two: the others keep their order; the combo box is filled again, its text kept.
    ui.Answer(MessageAnswer::Yes);
    // Answers are used in the order they are queued: Yes to the question, then Ok to the notice of
    // how many were deleted.
    ui.Answer(MessageAnswer::Ok);
    OnModal<EquationForm>([](EquationForm& e) {
        test::Choose(e.EquationList, "p2+1");
        test::Choose(e.EquationList, "SIN(P3)");
        e.ListOk_Click();
    });
    f.EquationItem_Click();
    const auto texts = ui.Texts();
    // The index size() - 2 below would wrap round if fewer than two messages had been shown.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Delete 2 Equations ?");
    EXPECT_EQ(texts.back(), "2 Equations Deleted !");
    EXPECT_EQ(File(Equations()), "P1*2\r\n******\r\n");
    EXPECT_EQ(test::Items(f.EquationCombo), (std::vector<std::string>{"P1*2"}));
}

TEST_F(BendFormTest, AddingAnExistingDieIsRefusedAndRemovingAsksFirst) {
    auto form = Open();
    BendForm& f = *form;
    // The radius 0 exists: the dialog says so and stays open.
    ui.Answer(MessageAnswer::Ok);
    OnModal<InputForm>([this](InputForm& d) {
        EXPECT_EQ(d.InptBox->text().toStdString(), "0.0");
        d.InptBox->setText("0");
        d.InptOk_Click();
        // The refused radius leaves the same dialog open, so 2.5 is typed into it without a second
        // prompt.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Die Already Exists !"}));
        EXPECT_TRUE(ui.messages.back().beep);
        d.InptBox->setText("2.5");
        d.InptOk_Click();
    });
    f.DieButton_Click(1);
    ASSERT_EQ(f.BendGrid->columnCount(), 4);
    EXPECT_EQ(f.CellText(0, 3), "2.50 mm ");
    // Three records of 210 bytes: the new die is written at once, not when the window closes.
    EXPECT_EQ(FileSize(Table()), 3 * 210);

    // Remove takes the die of the current column, here the new one; the row does not matter.
    f.BendGrid->setCurrentCell(5, 3);
    ui.Answer(MessageAnswer::No);
    f.DieButton_Click(2);
    EXPECT_EQ(ui.messages.back().text, "Remove 2.50 mm  Die ?");
    EXPECT_EQ(ui.messages.back().defaultButton, MessageAnswer::No);
    EXPECT_EQ(f.BendGrid->columnCount(), 4);
    ui.Answer(MessageAnswer::Yes);
    f.DieButton_Click(2);
    EXPECT_EQ(f.BendGrid->columnCount(), 3);
    EXPECT_EQ(FileSize(Table()), 2 * 210);
    // Every die removed: no column left, and Remove does nothing.
    for (int i = 0; i < 2; ++i) {
        // After a removal the remaining dies move left, so column 1 is the next one to remove each
        // time.
        f.BendGrid->setCurrentCell(5, 1);
        ui.Answer(MessageAnswer::Yes);
        f.DieButton_Click(2);
    }
    EXPECT_EQ(f.BendGrid->columnCount(), 1);
    // With no die left there is nothing to ask about, so the count of messages must stay the same.
    const std::size_t asked = ui.messages.size();
    f.DieButton_Click(2);
    EXPECT_EQ(ui.messages.size(), asked);
}

TEST_F(BendFormTest, AFailedWriteIsToldAndTheWindowKeepsTheValue) {
    auto form = Open();
    const std::string saved = File(Table());
    form->BendGrid->setCurrentCell(19, 1);
    Answer("Bend Allowance", "1.5");
    ui.Answer(MessageAnswer::Ok);
    {
        // The two records need 420 bytes, so a limit of 300 makes the write fail partway. The
        // limit ends with this block, before the file is looked at.
        test::FileSizeLimit limit(300);
        form->CellButton_Click();
    }
    // The old file must survive whole, not be cut to 300 bytes, while the grid keeps the typed
    // value.
    EXPECT_EQ(File(Table()), saved);
    EXPECT_EQ(form->CellText(19, 1), " 1.500");
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(ui.messages[0].text.rfind(Table() + ": Cannot Write File", 0), 0u) << ui.messages[0].text;
}

TEST_F(BendFormTest, TypedKeysPassTheFilterOfTheirBox) {
    auto form = Open();
    // The equation: letters, digits and the operators; a blank or a comma beeps and is dropped.
    // Typed keys reach the combo box (where the keyboard sends them) or its box.
    for (QWidget* target : {static_cast<QWidget*>(form->EquationCombo), static_cast<QWidget*>(form->EquationCombo->lineEdit())}) {
        SCOPED_TRACE(target->metaObject()->className());
        // Emptied for each target, so that the second pass cannot succeed on the text of the
        // first.
        form->EquationCombo->setEditText("");
        const int beeps = ui.beeps;
        QTest::keyClicks(target, "p1*2, (x)^");
        EXPECT_EQ(form->EquationCombo->currentText().toStdString(), "p1*2(x)^");
        EXPECT_EQ(ui.beeps, beeps + 2);
    }
    // A value may be negative; a new radius may not.
    const int beeps = ui.beeps;
    form->BendGrid->setCurrentCell(19, 1);
    OnModal<InputForm>([](InputForm& d) {
        d.InptBox->clear();
        // The minus, digits and point pass; the letter is dropped with one beep.
        QTest::keyClicks(d.InptBox, "-1.5a");
        EXPECT_EQ(d.InptBox->text().toStdString(), "-1.5");
        d.InptOk_Click();
    });
    form->CellButton_Click();
    EXPECT_EQ(module.BendTable[0].Allowance[18], -1.5f);
    OnModal<InputForm>([](InputForm& d) {
        d.InptBox->clear();
        // The same keys meet a stricter filter here: the minus is dropped with a beep and 2.5
        // remains.
        QTest::keyClicks(d.InptBox, "-2.5");
        EXPECT_EQ(d.InptBox->text().toStdString(), "2.5");
        d.InptOk_Click();
    });
    form->DieButton_Click(1);
    EXPECT_EQ(form->CellText(0, 3), "2.50 mm ");
    // One beep for the letter in the allowance and one for the minus in the radius.
    EXPECT_EQ(ui.beeps, beeps + 2);
}

TEST_F(BendFormTest, TheProgramRunsOnTheRequestUntilItsWindowCloses) {
    // Registered first, because RunBendProgram returns only once the window has closed. The
    // callback must therefore end with the exit entry.
    OnWindow<BendForm>([](BendForm& f) {
        EXPECT_EQ(f.BendLabel[0]->text().toStdString(), "Steel   (1.50 mm)");
        EXPECT_EQ(f.CellText(0, 2), "1.26 mm ");
        f.ExitItem_Click();
    });
    EXPECT_EQ(RunBendProgram(suite, ui, module), 0);
    // This test never calls Open, so the two dies were read by the run itself.
    EXPECT_EQ(module.DieCount, 2);
}

}  // namespace
}  // namespace tarnivex
