#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "../reposition_fixture.h"
#include "fixtures/forms_app.h"
#include "program/reposition/forms/rodexil_form.h"

namespace tarnivex {
namespace {

std::string Text(const QLabel* label) { return label->text().toStdString(); }
std::string Text(const QLineEdit* box) { return box->text().toStdString(); }

TEST(RodexilForm, FramesOfOneToFourBoxesAndWhatTheRunPutsInThem) {
    test::FormsApp();
    RodexilForm form;
    EXPECT_EQ(form.NameLabel->objectName(), "NameLabel");
    EXPECT_EQ(form.StatusLabel->objectName(), "StatusLabel");
    EXPECT_EQ(form.RepoBck->objectName(), "RepoBck");
    for (int f = 1; f <= 4; ++f) {
        SCOPED_TRACE(f);
        QGroupBox* frame = form.StatusFrame[static_cast<std::size_t>(f)];
        ASSERT_NE(frame, nullptr);
        // isHidden reports the frame's own state; isVisible would be false here in any case, as
        // the window is not shown yet.
        EXPECT_TRUE(frame->isHidden());
        EXPECT_EQ(frame->findChildren<QLineEdit*>().size(), f);
        for (int b = 1; b <= f; ++b) {
            ASSERT_NE(form.Box(f, b), nullptr);
            EXPECT_EQ(form.Box(f, b)->parentWidget(), frame);
            // The text encodes frame and box, 22 for box 2 of frame 2, so the checks below catch
            // swapped members.
            form.SetBox(f, b, std::to_string(10 * f + b));
        }
        EXPECT_EQ(form.Box(f, f + 1), nullptr);
        EXPECT_EQ(form.Box(f, 0), nullptr);
    }
    EXPECT_EQ(Text(form.StBox1), "11");
    EXPECT_EQ(Text(form.StBox2[2]), "22");
    EXPECT_EQ(Text(form.StBox3[1]), "31");
    EXPECT_EQ(Text(form.StBox4[4]), "44");
    form.SetBox(2, 3, "x");  // no such box: nothing happens
    form.SetBox(5, 1, "x");

    form.SetName("BRACKET");
    form.SetPhase("Analysing Sheet");
    EXPECT_EQ(Text(form.NameLabel), "BRACKET");
    EXPECT_EQ(Text(form.StatusLabel), "Analysing Sheet");
    form.SetWindowVisible(true);
    EXPECT_TRUE(form.isVisible());
    form.SetFrameVisible(3, true);
    EXPECT_TRUE(form.StatusFrame[3]->isVisible());
    EXPECT_FALSE(form.StatusFrame[2]->isVisible());
    ShowOnlyStatusFrame(form, 1);
    EXPECT_TRUE(form.StatusFrame[1]->isVisible());
    EXPECT_FALSE(form.StatusFrame[3]->isVisible());
    form.SetWindowVisible(false);
    EXPECT_FALSE(form.isVisible());
}

class RodexilFormRun : public test::RepositionTest {
protected:
    void SetUp() override {
        // The form is built in the test body, after this call.
        test::FormsApp();
        test::RepositionTest::SetUp();
    }
};

TEST_F(RodexilFormRun, TheWindowFollowsTheRunAndIsHiddenAtItsEnd) {
    test::DrawingBuilder split;
    split.Sheet(2500, 1250).Add(test::MakePunch(50, 100, test::ToolOfType("A", 10, 1))).Add(
        test::MakePunch(70, 100, test::ToolOfType("A", 10, 1)));
    split.Save(Program("Progsplt.drw"));
    split.Save(Program("Progmain.drw"));
    test::StandInPasses passes;
    RodexilForm form;
    EXPECT_EQ(RodexilMain(suite, ui, form, passes.Passes()), 0);
    EXPECT_EQ(Text(form.NameLabel), "BRACKET");
    EXPECT_EQ(Text(form.StatusLabel), "Proccessing Entities");
    EXPECT_EQ(Text(form.StBox1), "3");  // header and two punches
    EXPECT_FALSE(form.isVisible());
    // The window is hidden again by now, so isVisible would be false for every frame; only
    // isHidden still tells which one the run left showing.
    EXPECT_FALSE(form.StatusFrame[1]->isHidden());
    EXPECT_TRUE(form.StatusFrame[2]->isHidden());
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Passing the event on lets the box paint as usual while it is counted.
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

TEST(RodexilForm, BoxesFollowEveryCandidateWhileTheWindowRepaintsAtMostEveryFiftyMilliseconds) {
    test::FormsApp();
    RodexilForm form;
    form.SetWindowVisible(true);
    form.SetFrameVisible(2, true);
    // This repaint and the event pass clear the paints owed from showing the window, so the
    // counter starts from a settled state.
    form.Repaint();
    QCoreApplication::processEvents();
    PaintCounter counter;
    form.StBox2[1]->installEventFilter(&counter);
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    for (int i = 1; i <= 2000; ++i) {
        form.SetBox(2, 1, std::to_string(i));
        form.Repaint();
        ASSERT_EQ(Text(form.StBox2[1]), std::to_string(i));
    }
    const qint64 elapsed = clock.elapsed();
    // Whole intervals of 50 ms plus one for the first paint: 120 ms allow 120 / 50 + 1 = 3.
    // Measuring the real time keeps the bound valid on a slow machine.
    EXPECT_LE(counter.paints, elapsed / 50 + 1);
    // The last text is owed and painted when events are let in.
    const int before = counter.paints;
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, before);
    form.StBox2[1]->removeEventFilter(&counter);
}

}  // namespace
}  // namespace tarnivex
