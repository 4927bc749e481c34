/*
 * Builds a small dialog from rows and checks how its controls are created, placed and connected.
 * Add creates a control, stores it in the form's pointer and puts it into a parent or a layout; On
 * ties signals to that control, and Place later gives the rows with rectangles their geometry. The
 * handlers just count or store a value, which the tests read after setting off a signal.
 */
#include "common/forms/form_rows.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "dialog_fixture.h"

namespace tarnivex {
namespace {

// A form as the suite's are written: members named for its controls, handlers as its members.
class RowsForm : public QDialog {
public:
    // The order matters: Frame is null until its own row is added, and the rows after it pass it
    // as their parent. Stacked and its layout are likewise made before the rows that go into them.
    RowsForm() {
        rows_.Add(Frame, this, "Frame", {60, -30, 4575, 2500});
        rows_.Add(Label, Frame, "Program Name", {90, 0, 4215, 240});
        rows_.Add(List, Frame, nullptr, {90, 240, 4215, 1200})
            .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { ++doubleClicks; })
            .On(&QListWidget::currentRowChanged, [this](int row) { lastRow = row; });
        rows_.Add(Bar, Frame, nullptr, {4305, 240, 240, 1200}, Qt::Vertical);
        rows_.Add(Ok, Frame, "Ok", {1530, 1800, 1335, 420}).On(&QPushButton::clicked, &RowsForm::Ok_Click);
        Stacked = new QGroupBox(this);
        auto* layout = new QVBoxLayout(Stacked);
        rows_.Add(Heading, layout, "Directory");
        rows_.Add(Cancel, layout, "Cancel").On(&QPushButton::clicked, [this] { ++cancels; });
    }
    void Place(const TwipScale& scale) { rows_.Place(scale); }
    void Ok_Click() { ++oks; }

    QGroupBox* Frame = nullptr;
    QLabel* Label = nullptr;
    QListWidget* List = nullptr;
    QScrollBar* Bar = nullptr;
    QPushButton* Ok = nullptr;
    QGroupBox* Stacked = nullptr;
    QLabel* Heading = nullptr;
    QPushButton* Cancel = nullptr;
    int oks = 0;
    int cancels = 0;
    int doubleClicks = 0;
    // Starts at -1, which is no row, so that a change to row 0 would show too.
    int lastRow = -1;

private:
    // Given the form itself, so that a row can name a member such as Ok_Click as its handler
    // without naming an object.
    FormRows<RowsForm> rows_{this};
};

class FormRowsTest : public ::testing::Test {
protected:
    // Comes before any form is made, because Qt needs its application object before the first
    // widget.
    FormRowsTest() { test::FormsApp(); }
};

TEST_F(FormRowsTest, EachRowCreatesItsControlInItsParentWithItsCaption) {
    RowsForm form;
    EXPECT_EQ(form.Frame->parentWidget(), &form);
    for (QWidget* inFrame : std::initializer_list<QWidget*>{form.Label, form.List, form.Bar, form.Ok})
        EXPECT_EQ(inFrame->parentWidget(), form.Frame);
    EXPECT_EQ(form.Frame->title(), "Frame");
    EXPECT_EQ(form.Label->text(), "Program Name");
    EXPECT_EQ(form.Ok->text(), "Ok");
    EXPECT_EQ(form.Bar->orientation(), Qt::Vertical);
    // Placed by a layout: in the layout's widget, in the layout, in the order of the rows.
    EXPECT_EQ(form.Heading->parentWidget(), form.Stacked);
    EXPECT_EQ(form.Heading->text(), "Directory");
    EXPECT_EQ(form.Stacked->layout()->indexOf(form.Heading), 0);
    EXPECT_EQ(form.Stacked->layout()->indexOf(form.Cancel), 1);
}

TEST_F(FormRowsTest, PlaceGivesEveryRowItsRectangleAtTheScaleAsTheTableDoes) {
    for (const double factor : {1.0, 1.5}) {
        const TwipScale scale(factor);
        RowsForm form;
        // A caption changed before the rows are placed is given back, as the table gives it.
        form.Ok->setText("Changed");
        form.Place(scale);
        QGroupBox frame;
        QPushButton ok(&frame);
        // The same rectangles go through PlaceControls to get the expected geometry, including the
        // frame's top, which is drawn at -30 twips but must come out as 0.
        PlaceControls(scale, {{&frame, "Frame", 60, -30, 4575, 2500}, {&ok, "Ok", 1530, 1800, 1335, 420}});
        EXPECT_EQ(form.Frame->geometry(), frame.geometry()) << factor;
        EXPECT_EQ(form.Frame->geometry().top(), 0) << "drawn above its parent's edge, it starts there";
        EXPECT_EQ(form.Ok->geometry(), ok.geometry()) << factor;
        EXPECT_EQ(form.Ok->text(), "Ok");
        EXPECT_EQ(form.Label->geometry(), scale.Rect(90, 0, 4215, 240));
        EXPECT_EQ(form.List->geometry(), scale.Rect(90, 240, 4215, 1200));
        EXPECT_EQ(form.Bar->geometry(), scale.Rect(4305, 240, 240, 1200));
    }
}

TEST_F(FormRowsTest, ARowsSignalsReachTheFormsHandlers) {
    RowsForm form;
    form.Ok->click();
    form.Ok->click();
    form.Cancel->click();
    EXPECT_EQ(form.oks, 2);
    EXPECT_EQ(form.cancels, 1);
    form.List->addItems({"A", "B"});
    form.List->setCurrentRow(1);
    EXPECT_EQ(form.lastRow, 1) << "a second signal of the same row";
    // Emitted by hand, since the form is not shown and gets no mouse events.
    emit form.List->itemDoubleClicked(form.List->item(1));
    EXPECT_EQ(form.doubleClicks, 1);
}

}  // namespace
}  // namespace tarnivex
