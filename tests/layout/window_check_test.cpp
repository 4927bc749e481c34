// The checker itself: each small window holds one fault a person would see, and the checker
// names it; a window laid out by its layouts has none.
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "window_check.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

// A table of three columns of 80, 60 and 60 pixels, with two rows.
QTableWidget* Table(QWidget* parent) {
    auto* table = new QTableWidget(2, 3, parent);
    // With both headers hidden the columns begin right at the table's frame, and CheckHeader has
    // nothing to report.
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    for (int c = 0; c < 3; ++c) table->setColumnWidth(c, c == 0 ? 80 : 60);
    // Numbers the cells row by row from 0 to 5, short enough to fit the columns.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(QString::number(r * 3 + c)));
    // The columns add up to 200 pixels, so 240 keeps them in sight with room for the frame.
    table->setMinimumSize(240, 100);
    return table;
}

// A dialog of every kind of control, laid out by its layouts; `change` spoils it.
QWidget* Dialog(const std::function<void(QWidget&)>& change = {}) {
    // The window has no parent, so the caller owns it and, through it, the controls. The object
    // names are what Find and the expected fault texts rely on.
    auto* w = new QWidget;
    w->setObjectName("Window");
    auto* column = new QVBoxLayout(w);
    auto* caption = new QLabel("Material Thickness (mm) : ", w);
    caption->setObjectName("Caption");
    column->addWidget(caption);
    auto* frame = new QGroupBox("Grain Direction", w);
    frame->setObjectName("Frame");
    auto* options = new QHBoxLayout(frame);
    auto* option = new QRadioButton("X :", frame);
    option->setObjectName("Option");
    options->addWidget(option);
    auto* check = new QCheckBox("Allow Nibbling :", frame);
    check->setObjectName("Check");
    options->addWidget(check);
    column->addWidget(frame);
    // One word makes one heading, and CheckHeadings starts at two, so the heading check stays out
    // of play until a case changes this label.
    auto* heading = new QLabel("Size", w);
    heading->setObjectName("Heading");
    column->addWidget(heading);
    auto* table = Table(w);
    table->setObjectName("Table");
    column->addWidget(table);
    auto* list = new QListWidget(w);
    list->setObjectName("List");
    // Four entries put the list above the three rows it must show. Their words are set apart by
    // single blanks, so a row counts as one field.
    list->addItems({"Default", "Aluminium 2.0", "Galvanised 1.0", "Mild Steel 1.5"});
    column->addWidget(list);
    auto* button = new QPushButton("Cancel", w);
    button->setObjectName("Button");
    column->addWidget(button);
    // The change comes after everything is built and before the window is shown, so forced sizes
    // are in place when the layout is worked out.
    if (change) change(*w);
    return w;
}

template <typename T>
T* Find(QWidget& w, const char* name) {
    // Searches at every depth, so the controls inside the frame are found too. It gives null when
    // the name or the type does not match, and the cases use the result directly, so names must
    // agree with those set in Dialog.
    return w.findChild<T*>(name);
}

struct Case {
    const char* name;
    // A function and not a finished widget, because the table is filled before the test has an
    // application object, and a QWidget needs one.
    std::function<QWidget*()> make;
    const char* fault;  // a part of the one fault expected; "" for none
    // Left out, it is an invalid size, and the check against a least size does not run.
    QSize least{};
};

// A spoiled window must show exactly one fault, so a change has to avoid setting off a second
// check along the way.
const Case kCases[] = {
    {"a window laid out by its layouts", [] { return Dialog(); }, ""},
    {"a button too narrow for its caption",
     [] { return Dialog([](QWidget& w) { Find<QPushButton>(w, "Button")->setFixedWidth(40); }); },
     "button \"Cancel\" (Button) needs"},
    {"a label too narrow for its caption",
     [] { return Dialog([](QWidget& w) { Find<QLabel>(w, "Caption")->setFixedWidth(60); }); },
     "label \"Material Thickness (mm) : \" (Caption) needs"},
    {"a label that wraps its caption onto lines it has no room for",
     [] {
         return Dialog([](QWidget& w) {
             auto* label = Find<QLabel>(w, "Caption");
             label->setWordWrap(true);
             // The hint's height is not worked out for a width of 60, where the caption breaks
             // into more lines than that height holds.
             label->setFixedSize(60, label->sizeHint().height());
         });
     },
     "label \"Material Thickness (mm) : \" (Caption) needs"},
    {"a check box too narrow for its caption",
     [] { return Dialog([](QWidget& w) { Find<QCheckBox>(w, "Check")->setFixedWidth(50); }); },
     "check box \"Allow Nibbling :\" (Check) needs"},
    {"an option button too narrow for its caption",
     [] { return Dialog([](QWidget& w) { Find<QRadioButton>(w, "Option")->setFixedWidth(18); }); },
     "option button \"X :\" (Option) needs"},
    {"a frame narrower than its title",
     [] {
         return Dialog([](QWidget& w) {
             auto* frame = Find<QGroupBox>(w, "Frame");
             // With its two controls hidden, the narrowed frame can only fail by its title;
             // visible ones would be squeezed or cut off as well.
             Find<QRadioButton>(w, "Option")->hide();
             Find<QCheckBox>(w, "Check")->hide();
             frame->setFixedWidth(40);
         });
     },
     "frame \"Grain Direction\" (Frame) has a title"},
    {"two controls on one another",
     [] {
         return Dialog([](QWidget& w) {
             // In the window's margin, where nothing else lies.
             for (const char* name : {"A", "B"}) {
                 auto* frame = new QFrame(&w);
                 frame->setObjectName(name);
                 // A covers 0 to 5 and B 3 to 8 in both directions, so they share 3 to 5. The
                 // layout does not manage them and leaves these places alone.
                 frame->setGeometry(name[0] == 'A' ? QRect(0, 0, 6, 6) : QRect(3, 3, 6, 6));
             }
         });
     },
     "QFrame \"\" (A) and QFrame \"\" (B) overlap"},
    {"a control cut off by its parent",
     [] {
         return Dialog([](QWidget& w) {
             // Left of the frame's edge, where none of its controls lies.
             auto* inner = new QFrame(Find<QGroupBox>(w, "Frame"));
             inner->setObjectName("Inner");
             // Spans -20 to -6, wholly outside the parent, and overlaps no sibling.
             inner->setGeometry(-20, 4, 15, 6);
         });
     },
     "QFrame \"\" (Inner) is cut off by QGroupBox \"Grain Direction\" (Frame)"},
    {"a list a few pixels high",
     [] { return Dialog([](QWidget& w) { Find<QListWidget>(w, "List")->setFixedHeight(8); }); },
     "list \"\" (List) shows"},
    {"a cell whose text is wider than its column",
     [] {
         // Column 1 is 60 pixels wide, too little for this text; the other cells keep their single
         // digits.
         return Dialog([](QWidget& w) { Find<QTableWidget>(w, "Table")->item(0, 1)->setText("Constant Constant"); });
     },
     "cell \"Constant Constant\" (Table) (row 0, column 1) needs"},
    {"a heading left of its column",
     [] { return Dialog([](QWidget& w) { Find<QLabel>(w, "Heading")->setText("Size   Stations"); }); },
     "heading \"Stations\" starts at"},
    {"headings over their columns",
     [] {
         return Dialog([](QWidget& w) {
             // Three labels in a row, each as wide as its column.
             auto* heading = Find<QLabel>(w, "Heading");
             auto* column = static_cast<QVBoxLayout*>(w.layout());
             // The index is taken before the removal, so the new row can go in at the same place.
             const int at = column->indexOf(heading);
             // This takes the label out of the layout only; it remains a child of the window and
             // is added to the row below.
             column->removeWidget(heading);
             auto* row = new QHBoxLayout;
             row->setSpacing(0);
             // The table's first column starts after its frame, so frame width plus 80 puts the
             // second label exactly at the left edge of the second column. The first label starts
             // a frame width too early, which the slack allows.
             heading->setFixedWidth(Find<QTableWidget>(w, "Table")->frameWidth() + 80);
             auto* second = new QLabel("Stations", &w);
             second->setFixedWidth(60);
             row->addWidget(heading);
             row->addWidget(second);
             row->addWidget(new QLabel("Angles", &w), 1);
             column->insertLayout(at, row);
         });
     },
     ""},
    {"a window smaller than it must be", [] { return Dialog(); }, "less than 1000 x 900", QSize(1000, 900)},
    {"a menu bar folded behind its button",
     [] {
         auto* w = new QMainWindow;
         // Six entries need far more than the 200 pixels set below, so Qt moves some behind the
         // extension button.
         for (const char* entry : {"&File", "&Add New Material", "&Edit Material", "Delete Material",
                                   "Bend Allowances", "Finishes"})
             w->menuBar()->addAction(entry);
         w->setCentralWidget(new QWidget(w));
         w->setFixedSize(200, 100);
         return w;
     },
     "the menu bar is folded"},
};

// A failing case is named by what it shows.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class WindowCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(WindowCheckTest, NamesTheOneFaultAPersonWouldSee) {
    // Comes first because making a widget without an application object aborts the program.
    ASSERT_NE(DisplayApp(), nullptr) << "Xvfb did not start (scripts/setup installs it)";
    std::unique_ptr<QWidget> window(GetParam().make());
    window->show();
    // Geometry and visibility mean nothing until the window is up, so the test stops here if that
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Lets pending layout and show events be delivered before anything is measured.
    QCoreApplication::processEvents();
    const std::vector<std::string> faults = WindowFaults(*window, GetParam().least);
    const std::string expected = GetParam().fault;
    if (expected.empty()) {
        // gtest evaluates the message only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(faults.empty()) << faults.front();
        return;
    }
    // Asserts, because the next line reads the first fault. The message shows the first and last
    // faults when there are too many.
    ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? std::string("no fault") : faults.front() + " ... " + faults.back());
    // Only a part is compared, since the pixel counts that follow depend on the fonts in use.
    EXPECT_NE(faults.front().find(expected), std::string::npos) << faults.front();
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // gtest accepts only letters, digits and underscores in a name, so "a
                             // list a few pixels high" becomes "a_list_a_few_pixels_high". Names
                             // must still differ after this. The cast is needed because isalnum is
                             // undefined for negative values.
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
}  // namespace tarnivex::test
