// A standard turret's five columns, offscreen: every shape in either unit, scrolling with one current
// row, and tools chosen for a station's type, in inches saved in millimetres.
#include <gtest/gtest.h>

#include "standard_turrets_fixture.h"

namespace tarnivex {
namespace {

using test::StandardTurrets;

// One station of every shape code; the SIZE column in millimetres, in inches when editing
// (4 decimals) and when creating under the turret's name (3 decimals).
TEST_F(StandardTurrets, TheColumnsShowEveryShapeInEitherUnit) {
    // The turret files are written after Load, so the panel has to read the index and stations
    // when it is opened.
    Install();
    Load();
    // An index line is a name and the number that names its station file, here "1"; the asterisks
    // end the list.
    WriteTurret("lkp", {"Shapes, 1", "******"});
    // After the station number come shape code, name, four dimensions in millimetres, angle and
    // station type, 1 for Small and 2 for Index. Stations left out here still get a row, without a
    // tool.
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
    // The inch texts are the millimetres divided by 25.4, rounded, with trailing zeros dropped: 16
    // gives 0.62992, so 0.6299 with four decimals and 0.63 with three. "r" stands before a radius
    // and "w" before a width, and the keyway's -1.5 loses its sign.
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
    // The member pointer picks which of the three size texts to compare. A failed ASSERT leaves
    // only this lambda, not the whole test. It also cancels the panel at the end, so each call
    // needs a fresh Edit or Create before it.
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
        // Code S has no size text: the shape column says "Special", padded with blanks, and the
        // tool's name moves to the size column.
        EXPECT_EQ(Row(13), (std::vector<std::string>{"T14", "Small", "Special   ", "FLANGE", "0"}));
        EXPECT_EQ(Row(14), (std::vector<std::string>{"T15", "Small", "", "", ""}));  // lower case: no shape
        EXPECT_EQ(Row(15), (std::vector<std::string>{"T16", "Small", "", "", ""}));
        EXPECT_EQ(Row(20)[1], "Index");
        // The first column carries the station number, one more than the row, under UserRole.
        for (int r = 0; r < 25; ++r)
            EXPECT_EQ(P().TurretList->model()->index(r, 0).data(Qt::UserRole).toInt(), r + 1);
        P().TurretCncl->click();
        EXPECT_TRUE(AllClosed());
        EXPECT_EQ(SwitchedState(), "11111111");
    };
    Edit(0);
    EXPECT_EQ(FromQString(P().TrtDsc->text()), "Shapes");
    check(&Expected::mm, "millimetres, editing");
    // The name differs from the index entry only in case, so creating brings up the existing
    // turret's stations instead of empty ones.
    Create("shapes");
    check(&Expected::mm, "millimetres, creating");
    // Switched while no panel is open; the next Edit or Create picks it up.
    suite.InchDisplay = true;
    Edit(0);
    check(&Expected::editInch, "inches, editing");
    Create("SHAPES");
    // The typed spelling is kept, but the number is the existing turret's.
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
    // 25 rows with a highest top row of 6 means 19 rows fit in the view.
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
    // Row 24 is the last one, so the view goes to its end.
    EXPECT_EQ(P().TurretBar->value(), 6);
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(2, 1));
    EXPECT_EQ(P().Rows().CurrentRow(), 2);
    // Row 2 lies above the view's top row 6, so the view scrolls up just far enough to make it the
    // top row.
    EXPECT_EQ(P().TurretBar->value(), 2);

    // Esc is the panel's Cancel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to a column and not to the panel, so the key must get from the list to Cancel.
    // sendEvent does not take ownership, which allows an event on the stack.
    QApplication::sendEvent(P().TurretList, &escape);
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(StandardTurrets, SelectToolTakesAToolForTheStationsTypeOnly) {
    Install();
    Load();
    Create("Alpha");
    ASSERT_TRUE(PanelOpen());
    // One driver serves all the dialogs below; each step is queued just before the click that
    // opens its dialog.
    test::ModalDriver<TrtTol> driver;
    // Row 0, a Small station: the 10 mm diameter, the first shape's only size for it.
    driver.Then([](TrtTol& form) {
        // The signal is emitted by hand in place of a user's choice.
        emit form.SizeList()->activated(0);
        form.InptOk->click();
    });
    P().Selectool->click();
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "Diameter", "10", "0"}));
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Tooling"});

    // Row 1 by a double click: the square turned by 90 degrees.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(1, 2));
    driver.Then([](TrtTol& form) {
        // Only shape and angle are chosen; the size stays the one the form offers for the square,
        // 12.7.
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
    // The same first entry that gave 10 on a Small station gives 6 here, since the sizes offered
    // depend on the station's type.
    EXPECT_EQ(Row(21), (std::vector<std::string>{"T22", "Index", "Diameter", "6", "idx"}));

    // Cancelled, and a tool confirmed for another station type: nothing changes, nothing said.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(0, 0));
    driver.Then([](TrtTol& form) { form.InptCncl_Click(); });
    P().Selectool->click();
    driver.Then([this](TrtTol& form) {
        // Writes the chosen tool straight into the shared state and accepts, going round the
        // form's own lists. Its station type is 2 while row 0 is type 1, so the panel has to turn
        // it down.
        StationRecord& t = state.ChosenToolEntity.Tool;
        t.Defined = -1;
        t.ShapeCode = "B";
        t.Dims(1) = 5;
        t.Station = {2, 20};
        form.accept();
    });
    P().Selectool->click();
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "Diameter", "10", "0"}));
    // The turret record is checked as well as the row: a "B" here would be saved even though the
    // list looked right.
    EXPECT_EQ(state.Turrets.Turret.TurretShapeCodes[0], "A");
    EXPECT_EQ(driver.unforeseen, 0);
    EXPECT_TRUE(PanelOpen());
    EXPECT_EQ(P().DefaultButton(), P().TurretOk);

    // Remove Tool empties row 1 at once.
    P().TurretList->setCurrentIndex(P().TurretList->model()->index(1, 0));
    P().Removetool->click();
    // Removing writes blanks, twelve for shape and size and one for the angle, unlike the empty
    // texts of a station that was never filled.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "            ", "            ", " "}));

    // Saved as turret 1 with its index entry; the emptied station keeps its blanks.
    P().TurretOk->click();
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_EQ(state.Turrets.CurrentTurret, (TurretIndexEntry{"Alpha", 1}));
    // A newly added entry is written with a blank after its number.
    EXPECT_EQ(ReadTurret("lkp"), "Alpha, 1 \r\n******\r\n");
    std::vector<std::string> expected;
    // Stations 1 to 20 are Small and 21 to 25 Index. Row 0 is station 1 and row 21 is station 22;
    // station 2 keeps its blanks and a 0 angle, while untouched stations have empty fields.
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
    // The blanks in the file are read back as no tool, so the row looks like one never filled.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"T2", "Small", "", "", ""}));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"T1", "Small", "Diameter", "10", "0"}));
    P().TurretCncl->click();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StandardTurrets, InInchesAChosenToolShowsThreeDecimalsAndIsSavedInMillimetres) {
    // Installs with inches as the display unit, which the assertion below confirms before anything
    // depends on it.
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
    // 10 / 25.4 = 0.3937, shown as 0.394: a tool just chosen gets three decimals even when
    // editing, where stored tools are shown with four.
    EXPECT_EQ(Cell(0, 3), "0.394");
    P().TurretOk->click();
    EXPECT_EQ(ReadTurret("lkp"), "Old, 1\r\n******\r\n");  // an existing turret keeps its entry
    // The file gets the 10 mm itself and not the rounded text, which would come back as 10.0076.
    EXPECT_EQ(SplitTextLines(ReadTurret("1"))[0], "1,A,Diameter,10,0,0,0,0,1");
}

}  // namespace
}  // namespace tarnivex
