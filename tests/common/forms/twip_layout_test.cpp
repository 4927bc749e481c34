#include "common/forms/twip_layout.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "dialog_fixture.h"

namespace tarnivex {
namespace {

class TwipLayoutTest : public ::testing::Test {
protected:
    TwipLayoutTest() { test::FormsApp(); }
};

TEST_F(TwipLayoutTest, AtFactorOneAWindowKeepsThePlainDivisionByFifteen) {
    const TwipScale one;
    struct Case {
        int twips;
        int px;
    };
    // Exact, truncated (1943 / 15 = 129.53 stays 129) and negative (a frame drawn above its parent).
    for (const Case c : {Case{4575, 305}, Case{1943, 129}, Case{1462, 97}, Case{14, 0}, Case{-30, -2}}) {
        EXPECT_EQ(one.Px(c.twips), c.px) << c.twips;
        EXPECT_EQ(Px(c.twips), c.px) << c.twips;
    }
    EXPECT_EQ(one.Rect(60, -30, 4575, 4670), TwipRect(60, -30, 4575, 4670));
}

TEST_F(TwipLayoutTest, AWindowNeverOpensSmallerThanItIsDrawn) {
    EXPECT_EQ(TwipScale(0.5).Factor(), 1.0);
    EXPECT_EQ(TwipScale(0.5).Px(4800), 320);
    EXPECT_EQ(TwipScale(2.0).Px(4800), 640);

    QWidget small;
    QFont font = small.font();
    font.setPixelSize(6);
    small.setFont(font);
    EXPECT_EQ(TwipScale::Of(&small).Factor(), 1.0);
}

TEST_F(TwipLayoutTest, ALargerFontEnlargesTheWindowByItsLinesAndLetters) {
    QWidget normal;
    QWidget large;
    QFont font = normal.font();
    font.setPixelSize(14);
    normal.setFont(font);
    font.setPixelSize(28);
    large.setFont(font);
    const double f = TwipScale::Of(&normal).Factor();
    const double g = TwipScale::Of(&large).Factor();
    EXPECT_GT(f, 1.0);
    // Twice the font, twice the window (the font's hinting aside).
    EXPECT_NEAR(g / f, 2.0, 0.1);
    // The factor follows the wider of the two measures: neither its lines nor its letters
    // outgrow the controls.
    const QFontMetricsF metrics(large.font());
    EXPECT_GE(g * kLayoutLineHeight, metrics.height() - 0.01);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    EXPECT_GE(g * kLayoutLetterWidth, metrics.horizontalAdvance(letters) / letters.size() - 0.01);
}

TEST_F(TwipLayoutTest, TheTableGivesEachControlItsCaptionAndItsRectangleAtTheWindowsScale) {
    QDialog window;
    auto* frame = new QGroupBox(&window);
    auto* label = new QLabel(frame);
    auto* check = new QCheckBox(frame);
    auto* button = new QPushButton("Kept", frame);
    auto* box = new QLineEdit(frame);
    for (const double factor : {1.0, 1.5}) {
        const TwipScale scale(factor);
        PlaceControls(scale, {
                                 {frame, "Frame", 60, -30, 4575, 2500},
                                 {label, "Program Name", 90, 0, 4215, 240},
                                 {check, "Auto-Reposition", 90, 300, 1500, 300},
                                 {button, nullptr, 1530, 1800, 1335, 420},
                                 {box, nullptr, 90, 700, 4215, 330},
                             });
        PlaceWindow(&window, scale, 4200, 1600, 4800, 2925);
        EXPECT_EQ(frame->title(), "Frame");
        EXPECT_EQ(label->text(), "Program Name");
        EXPECT_EQ(check->text(), "Auto-Reposition");
        EXPECT_EQ(button->text(), "Kept");
        // Drawn 30 twips above the window's edge, it starts at the edge, whole.
        EXPECT_EQ(frame->geometry(), QRect(scale.Px(60), 0, scale.Px(4575), scale.Px(2500)));
        EXPECT_EQ(label->geometry(), scale.Rect(90, 0, 4215, 240));
        EXPECT_EQ(button->geometry(), QRect(static_cast<int>(102 * factor), static_cast<int>(120 * factor),
                                            static_cast<int>(89 * factor), static_cast<int>(28 * factor)));
        EXPECT_EQ(box->geometry(), scale.Rect(90, 700, 4215, 330));
        // At its place unless that reaches past the screen: then moved back onto it, whole.
        const QRect placed = scale.Rect(4200, 1600, 4800, 2925);
        const QRect room = window.screen()->availableGeometry();
        EXPECT_EQ(window.size(), placed.size());
        EXPECT_EQ(window.pos(), QPoint(std::min(placed.left(), room.right() + 1 - placed.width()),
                                       std::min(placed.top(), room.bottom() + 1 - placed.height())));
        EXPECT_TRUE(room.contains(window.geometry()) || placed.width() > room.width());
        SizeWindow(&window, scale, 4800, 5135);
        EXPECT_EQ(window.size(), QSize(scale.Px(4800), scale.Px(5135)));
    }
}

TEST_F(TwipLayoutTest, AWindowThatGrowsOrMovesAsideStaysWholeOnItsScreen) {
    QDialog window;
    const QRect room = window.screen()->availableGeometry();
    struct Case {
        QPoint at;
        QPoint expected;
    };
    // Grown about its centre past the top left corner, moved past the bottom right one, and
    // a window already inside, which stays where it is.
    for (const Case c : {Case{{room.left() - 160, room.top() - 150}, room.topLeft()},
                         Case{{room.right() - 100, room.bottom() - 50},
                              {room.right() + 1 - 395, room.bottom() + 1 - 185}},
                         Case{{room.left() + 20, room.top() + 30}, {room.left() + 20, room.top() + 30}}}) {
        window.setGeometry(QRect(c.at, QSize(395, 185)));
        KeepOnScreen(&window);
        EXPECT_EQ(window.frameGeometry().topLeft(), c.expected);
        EXPECT_EQ(window.size(), QSize(395, 185));
    }
}

TEST_F(TwipLayoutTest, AColumnShowsTheRowsItsSharedScrollBarCountsOn) {
    // The bar under side-by-side columns runs to the row count less the rows shown; a column
    // that shows more or fewer would leave rows out of reach or scroll past its end.
    struct Case {
        double factor;
        int height;
        int rows;
    };
    for (const Case c : {Case{1.0, 3900, 20}, Case{1.23, 3900, 20}, Case{1.5, 5640, 22}, Case{2.0, 5640, 22}}) {
        QWidget window;
        auto* list = new QListWidget(&window);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        for (int i = 0; i < c.rows + 5; ++i) list->addItem(QString::number(i));
        PlaceControls(TwipScale(c.factor), {{list, nullptr, 120, 680, 3900, c.height}});
        SetRowsShown(list, c.rows);
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 5) << c.factor << " " << c.rows;
        EXPECT_EQ(list->sizeHintForRow(0) * c.rows, list->viewport()->height()) << c.factor;
    }
}

}  // namespace
}  // namespace tarnivex
