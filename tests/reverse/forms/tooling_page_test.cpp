// The tooling page after a run: the four columns, the tool choice dialog over fixture shape
// files, the completion of the processor's drawing and the program review, offscreen with
// scripted message boxes and the fake processor.
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include "platform/qt/qt_text.h"
#include "common/tool_records.h"
#include "dialog_fixture.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_helpers.h"
#include "platform/files.h"
#include "program/job/reverse_files.h"
#include "reverse/forms/reverse_form.h"
#include "reverse/forms/review_form.h"
#include "reverse/forms/rvs_tol.h"
#include "reverse_fixture.h"
#include "reverse_window_fixture.h"

namespace tarnivex::test {
namespace {

using reverse::Review;
using reverse::ReverseForm;
using reverse::RvsTol;

// Builds one library record. Stations left out are zero and angles left out are -999, an entry the
// dialog does not offer. Without a name the record takes the standard name of its shape letter.
ToolRecord Tool(char letter, std::array<float, 4> dims, std::array<StationPair, 6> stations,
                std::array<float, 6> angles = {-999, -999, -999, -999, -999, -999}, const std::string& name = "") {
    ToolRecord r;
    r.ShapeCode = std::string(1, letter);
    r.ShapeName = FixedName(name.empty() ? ShapeNameOf(letter) : name);
    r.Dims = dims;
    r.Stations = stations;
    r.Angles = angles;
    return r;
}

// An empty string means that nothing is chosen.
std::string Selected(const QComboBox* box) { return box->currentIndex() < 0 ? std::string() : FromQString(box->currentText()); }

class ToolingPageTest : public ReverseWindowTest {
protected:
    // Hides the Start of the base class. The station types are written after the window has
    // loaded, so the tests rest on these three and not on what loading put there.
    void Start() {
        ReverseWindowTest::Start();
        // The machine: a fixed turret type, an indexed type, a type it does not have.
        for (auto& type : suite.Stations.StationTypes) type = {};
        suite.Stations.StationTypes[3] = {3, "Turret            ", 12, 0, 0, 10, 0};
        suite.Stations.StationTypes[5] = {5, "Auto Index        ", 25, 0, 0, 2, 0};
        // The sixth value is 10 and 2 for the types above and 0 here, and a type with 0 is left
        // out of the station list of the dialog.
        suite.Stations.StationTypes[7] = {7, "Not Fitted        ", 12, 0, 0, 0, 0};
    }
    void PutTools(char letter, const std::vector<ToolRecord>& records) {
        // The shape letter is appended to the base path to name the file, so there is one file for
        // each shape and its directory may have to be made first.
        const std::string path = suite.Material.ToolBase + std::string(1, letter);
        ASSERT_TRUE(MakeDirectories(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(WriteToolFile(path, records));
    }
    // The records cover the special cases: a diameter of 0.05 that is not offered, a tool with the
    // same station type twice, one whose only station the machine lacks, and one with a station
    // but no angles. Tests address the sizes by their position in these lists.
    void Library() {
        PutTools('A', {Tool('A', {10, 0, 0, 0}, {{{3, 12}}}), Tool('A', {0.05f, 0, 0, 0}, {{{3, 12}}}),
                       Tool('A', {12.7f, 0, 0, 0}, {{{3, 12}, {5, 25}}})});
        PutTools('B', {Tool('B', {20, 0, 0, 0}, {{{3, 12}}}, {45, -999, -999, -999, -999, -999})});
        PutTools('D', {Tool('D', {20, 10, 0, 0}, {{{5, 25}, {3, 12}, {5, 25}, {7, 12}, {61, 12}}}, {0, 90, -999, 30, -1, -999}),
                       Tool('D', {30, 10, 0, 0}, {{{7, 12}}}), Tool('D', {40, 10, 0, 0}, {{{3, 12}}})});
    }
    // A run of program "A" whose processor found these tools and left this drawing.
    void Run(const std::vector<std::string>& tools, const std::vector<DrawingEntity>& entities = {}) {
        tree.PutProgram("Tarnivex", "A", "G00\r\nG01 X1\r\n");
        DrawingHeader header;
        ClearEntity(header);
        header.Tag = 1000;
        header.EndsInside = suite.DirectionOption;
        // The header is a record of the file too, so it counts itself: four entities give 5.
        header.RecordCount = static_cast<std::int32_t>(entities.size()) + 1;
        std::string bytes = EntityBytes(header);
        for (const auto& e : entities) bytes += EntityBytes(e);
        ASSERT_TRUE(ReplaceFile(tree.ProgramFile("fixture.drw"), bytes));
        // The script for the fake processor. Lines between "write" and "end" become the content of
        // the named file: first the sheet, then one line for each tool found. The drawing prepared
        // above is copied in at the close.
        std::vector<std::string> script = {"write Reverse.sht", "2500,1250,100,500", "end", "write Reverse.trt"};
        script.insert(script.end(), tools.begin(), tools.end());
        script.insert(script.end(), {"end", "write Finished.flg", "0", "end", "copy fixture.drw @drawing"});
        tree.Script(script);
        form->ReverseEngineer->trigger();
        Choose(form->ProgList, "A");
        form->ProgOk->click();
        // The page being visible shows that the run went through. A failed ASSERT here leaves this
        // helper only, so the calling test runs on with the failure recorded.
        ASSERT_FALSE(form->RvsBck->isHidden());
    }
    // A row is spread over four separate lists with the indexes 1 to 4, so its texts are gathered
    // across them.
    std::vector<std::string> Row(int r) const {
        std::vector<std::string> texts;
        for (int i = 1; i <= 4; ++i) texts.push_back(FromQString(form->TrtList[i]->item(r)->text()));
        return texts;
    }
    // Loads and shows the dialog without running it modally, so the test can work on it line by
    // line and look at it after each step.
    std::unique_ptr<RvsTol> Dialog() {
        auto dialog = std::make_unique<RvsTol>(suite, ui, state, form.get());
        dialog->Form_Load();
        dialog->show();
        return dialog;
    }
    bool MenusEnabled() const { return form->FileMenu->menuAction()->isEnabled(); }
};

TEST_F(ToolingPageTest, TheFourColumnsMoveTogether) {
    Start();
    std::vector<std::string> tools;
    for (int i = 1; i <= 40; ++i) tools.push_back(std::to_string(i) + ",A,x,10,0,0,0,0,0,0");
    Run(tools);
    form->show();
    // With room for about ten rows, the 40 tools do not fit and the lists have to scroll.
    form->TrtList[1]->setFixedHeight(form->TrtList[1]->sizeHintForRow(0) * 10 + 4);

    // A click on row 7 of the SIZE column.
    form->TrtList[3]->setCurrentRow(7);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(form->TrtList[i]->currentRow(), 7) << i;
    // The bar holds the index of the first visible row, read here as the row under the top left
    // corner of the first column.
    EXPECT_EQ(form->TrtBar->value(), form->TrtList[1]->indexAt(QPoint(1, 1)).row());

    // The bar moves the first visible row of all four.
    form->TrtBar->setValue(12);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(form->TrtList[i]->indexAt(QPoint(1, 1)).row(), 12) << i;
    form->TrtList[4]->setCurrentRow(30);
    EXPECT_EQ(form->TrtList[1]->currentRow(), 30);
    EXPECT_EQ(form->TrtBar->value(), form->TrtList[1]->indexAt(QPoint(1, 1)).row());
    // With row 12 at the top about ten rows are in view, so row 30 lies below them and choosing it
    // must scroll further down.
    EXPECT_GT(form->TrtBar->value(), 12);

    // A pointer moving without a button changes nothing; with one held the rows follow.
    {
        // The signals of this list are blocked while its row changes, so the other three stay at
        // 30. The block ends with the braces, before the pointer moves are tried.
        const QSignalBlocker block(form->TrtList[2]);
        form->TrtList[2]->setCurrentRow(5);
    }
    form->TrtList_MouseMove(2, Qt::NoButton);
    EXPECT_EQ(form->TrtList[1]->currentRow(), 30);
    form->TrtList_MouseMove(2, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(form->TrtList[i]->currentRow(), 5) << i;

    // While the program fills its lists a click is not answered.
    state.FormLoading = -1;
    // Row 9 is taken in this column alone, and the others stay at 5 while the loading flag is set.
    form->TrtList[3]->setCurrentRow(9);
    EXPECT_EQ(form->TrtList[1]->currentRow(), 5);
    state.FormLoading = 0;
}

TEST_F(ToolingPageTest, EachHeadingStandsOverItsColumnAndTheColumnsShowTheRowsTheBarCountsOn) {
    Start();
    std::vector<std::string> tools;
    for (int i = 1; i <= 40; ++i) tools.push_back(std::to_string(i) + ",A,x,10,0,0,0,0,0,0");
    Run(tools);
    for (const QSize size : {QSize(640, 520), QSize(1000, 700)}) {
        form->resize(size);
        form->show();
        // Lets the pending resize and layout take effect, so that the positions read below belong
        // to the new size.
        QCoreApplication::processEvents();
        // A page counts 21 rows at both window sizes, so the last possible first row is 40 - 21 =
        // 19, which shows the rows 19 to 39.
        EXPECT_EQ(form->TrtBar->maximum(), 40 - 21);
        const char* const heads[] = {"STATION", "TYPE", "SIZE", "ANGLE"};
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(FromQString(form->TrtHead[i]->text()), heads[i - 1]);
            // Position is relative to the parent widget, so heading and column are both converted
            // to the coordinates of the form before they are compared.
            const QRect head(form->TrtHead[i]->mapTo(form.get(), QPoint(0, 0)), form->TrtHead[i]->size());
            const QRect column(form->TrtList[i]->mapTo(form.get(), QPoint(0, 0)), form->TrtList[i]->size());
            EXPECT_EQ(head.left(), column.left()) << i;
            EXPECT_EQ(head.right(), column.right()) << i;
            EXPECT_LE(head.bottom(), column.top()) << i;
            // If a column could scroll further or less far than the bar, the four would drift
            // apart at the end of the list.
            EXPECT_EQ(form->TrtList[i]->verticalScrollBar()->maximum(), form->TrtBar->maximum()) << i;
        }
    }
}

TEST_F(ToolingPageTest, TheDialogOpensOnDiameterWithTheOpeningRounding) {
    Start();
    // The unit is set before the dialog opens because the sizes are turned into text while the
    // list is filled.
    suite.InchDisplay = true;
    Library();
    auto dialog = Dialog();
    EXPECT_EQ(FromQString(dialog->windowTitle()), "Tooling");
    EXPECT_EQ(Items(dialog->ShapeList),
              (std::vector<std::string>{"Diameter", "Square", "Rad-Square", "Rectangle", "Rad-Rect", "Obround", "Single-D",
                                        "Double-D", "Cannon-D", "Hexagon", "Keyway", "Louvre", "Cruciform", "Special"}));
    EXPECT_EQ(dialog->ShapeList->currentIndex(), 0);
    // Opening rounds to 4 decimals: 10 / 25.4 = 0.3937 and 12.7 / 25.4 = 0.5. The record of 0.05
    // is missing from the list.
    EXPECT_EQ(Items(dialog->SizeList), (std::vector<std::string>{"0.3937", "0.5"}));
    // Each entry carries the number of its record in the shape file, counted from 1. The second
    // entry is record 3 because record 2 was left out, so the position in the list cannot stand in
    // for it.
    EXPECT_EQ(dialog->SizeList->itemData(1).toInt(), 3);
    EXPECT_EQ(dialog->SizeList->currentIndex(), -1);
    EXPECT_TRUE(dialog->SizeList->isEnabled());
    // The station list is visible from the start but cannot be used until a size is chosen. The
    // angle row is hidden altogether.
    EXPECT_FALSE(dialog->StnList->isEnabled());
    EXPECT_FALSE(dialog->StnList->isHidden());
    EXPECT_TRUE(dialog->Prompt[4]->isHidden());
    EXPECT_TRUE(dialog->AngList->isHidden());
    EXPECT_TRUE(dialog->AngBox->isHidden());
    EXPECT_FALSE(dialog->ButtonPanel->isHidden());
    EXPECT_EQ(FromQString(dialog->Prompt[4]->text()), std::string("Angle\xB0 :"));
    EXPECT_EQ(FromQString(dialog->AngBox->text()), "0");

    // Diameter chosen again after another shape: the shape choice's rounding.
    dialog->ShapeList->setCurrentIndex(3);
    // Here 3 decimals are used: 20 / 25.4 = 0.787 and 10 / 25.4 = 0.394.
    EXPECT_EQ(Items(dialog->SizeList), (std::vector<std::string>{"0.787x0.394", "1.181x0.394", "1.575x0.394"}));
    dialog->ShapeList->setCurrentIndex(0);
    // The same 10 mm that read 0.3937 on opening now reads 0.394.
    EXPECT_EQ(Items(dialog->SizeList), (std::vector<std::string>{"0.394", "0.5"}));
}

// A shape file of the library cut inside a record ("Full Library.A" cut to 311 of its bytes) was
// shown as a shape without tools, with no word: the dialog names the file, the record and the
// cause when it opens on that shape and when the shape is chosen, and lists none of its sizes.
TEST_F(ToolingPageTest, ADamagedShapeFileIsNamedNotListedAsEmpty) {
    Start();
    Library();
    for (const char letter : {'A', 'D'}) {
        const std::string path = suite.Material.ToolBase + std::string(1, letter);
        const std::string whole = ReadFileBytes(path).value();
        // Keeps two whole records and 44 bytes of the third. Both files have three records, so the
        // same cut fits both, and with 89 bytes a record it leaves 2 * 89 + 44 = 222 bytes.
        ASSERT_TRUE(ReplaceFile(path, whole.substr(0, 2 * kToolRecordLength + 44)));
    }
    const auto cut = [&](char letter) {
        return suite.Material.ToolBase + std::string(1, letter) +
               ", record 3: is cut short: the file ends 44 bytes into this 89-byte record";
    };
    ui.messages.clear();
    // The answer is laid ready before the dialog is opened, since the message comes up while the
    // dialog is still being opened.
    ui.Answer(MessageAnswer::Ok);
    auto dialog = Dialog();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{cut('A')});
    // The two whole records before the cut are not offered either.
    EXPECT_TRUE(Items(dialog->SizeList).empty());
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    dialog->ShapeList->setCurrentIndex(3);  // Rectangle, "D"
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{cut('D')});
    EXPECT_TRUE(Items(dialog->SizeList).empty());
    // A whole file still lists its sizes.
    ui.messages.clear();
    // Square reads the file "B", which was not cut.
    dialog->ShapeList->setCurrentIndex(1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Items(dialog->SizeList), std::vector<std::string>{"20"});
}

TEST_F(ToolingPageTest, SingleEntriesAreSelectedByThemselvesAndTheAngleRowFollowsShapeAndStation) {
    Start();
    Library();
    auto dialog = Dialog();
    // Square: one size, one station, one angle, all chosen at once.
    dialog->ShapeList->setCurrentIndex(1);
    // One choice leads to the next: the only size is selected, that fills the stations, the only
    // station is selected, and that fills the angles.
    EXPECT_EQ(Selected(dialog->SizeList), "20");
    EXPECT_EQ(Selected(dialog->StnList), "Turret");
    EXPECT_EQ(Selected(dialog->AngList), "45");
    EXPECT_FALSE(dialog->AngList->isHidden());
    EXPECT_TRUE(dialog->AngBox->isHidden());

    // Rectangle 20x10: the indexed type twice, the turret once, types the machine lacks left out.
    dialog->ShapeList->setCurrentIndex(3);
    // Rectangle has three sizes, so none is chosen for the user, and everything that hangs on the
    // size is closed again.
    EXPECT_EQ(dialog->SizeList->currentIndex(), -1);
    EXPECT_TRUE(dialog->Prompt[4]->isHidden());
    EXPECT_FALSE(dialog->StnList->isEnabled());
    dialog->SizeList->setCurrentIndex(0);
    // Type 7 is not fitted and type 61 is not among the types of the machine. The entries keep the
    // order of the record, and the repeated type stays in twice.
    EXPECT_EQ(Items(dialog->StnList), (std::vector<std::string>{"Auto Index", "Turret", "Auto Index"}));
    EXPECT_EQ(dialog->StnList->currentIndex(), -1);
    EXPECT_TRUE(dialog->StnList->isEnabled());
    // An indexed station can turn the tool, so the angle is typed into the box. A fixed station
    // offers the angles stored with the tool in a list instead.
    dialog->StnList->setCurrentIndex(0);
    EXPECT_FALSE(dialog->AngBox->isHidden());
    EXPECT_TRUE(dialog->AngList->isHidden());
    dialog->StnList->setCurrentIndex(1);
    EXPECT_TRUE(dialog->AngBox->isHidden());
    // The record holds 0, 90, -999, 30, -1 and -999, and the negative entries are skipped wherever
    // they stand.
    EXPECT_EQ(Items(dialog->AngList), (std::vector<std::string>{"0", "90", "30"}));
    EXPECT_EQ(dialog->AngList->currentIndex(), -1);

    // Choosing the size already chosen runs nothing: the rows below stay.
    dialog->SizeList->setCurrentIndex(0);
    EXPECT_EQ(dialog->StnList->currentIndex(), 1);

    // Diameter on an indexed station has no angle row.
    dialog->ShapeList->setCurrentIndex(0);
    // Entry 1 is the 12.7 tool, record 3 of the file, which fits both the turret and the indexed
    // station.
    dialog->SizeList->setCurrentIndex(1);
    dialog->StnList->setCurrentIndex(1);
    EXPECT_EQ(Selected(dialog->StnList), "Auto Index");
    EXPECT_TRUE(dialog->Prompt[4]->isHidden());
}

TEST_F(ToolingPageTest, OkChecksInOrderAndWritesTheChosenTool) {
    Start();
    Library();
    // This tool has one size and one station but no angle at all, which the last step below needs:
    // everything above the angle is selected by itself and the angle is still missing.
    PutTools('E', {Tool('E', {20, 10, 0, 2}, {{{3, 12}}})});
    // The dialog is loaded but not shown, because Diameter is already chosen once it has been
    // shown and the first step needs a dialog with no shape.
    auto dialog = std::make_unique<RvsTol>(suite, ui, state, form.get());
    dialog->Form_Load();
    // The steps work on the same dialog and each goes one choice further, so they must run in this
    // order. Size 1 is 30x10, whose only station type the machine lacks, and size 0 is 20x10 with
    // three stations and none chosen.
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* message;
    } steps[] = {
        {"no shape", [] {}, "Tool Type Must Be Selected !"},
        {"no size", [&] { dialog->show(); dialog->ShapeList->setCurrentIndex(3); }, "Tool Size Must Be Selected !"},
        {"no station the machine has", [&] { dialog->SizeList->setCurrentIndex(1); }, "Station Type Must Be Selected !"},
        {"no station chosen", [&] { dialog->SizeList->setCurrentIndex(0); }, "Station Type Must Be Selected !"},
        {"no angle chosen", [&] { dialog->StnList->setCurrentIndex(1); }, "Tool Angle Must Be Selected !"},
        {"no angle of 0 or more", [&] { dialog->ShapeList->setCurrentIndex(4); }, "Tool Angle Must Be Selected !"},
    };
    for (const Step& step : steps) {
        step.act();
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        dialog->InptOk->click();
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{step.message}) << step.name;
        // A refused Ok neither ends the dialog nor leaves half a choice in the shared state.
        EXPECT_TRUE(dialog->result() == 0 && state.ToolChoice.Tool.Defined == 0) << step.name;
    }

    // A fixed station with its angle.
    dialog->ShapeList->setCurrentIndex(3);
    dialog->SizeList->setCurrentIndex(0);
    dialog->StnList->setCurrentIndex(1);
    // Entry 1 of the list 0, 90, 30 is the angle 90.
    dialog->AngList->setCurrentIndex(1);
    ui.messages.clear();
    dialog->InptOk->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const StationRecord& tool = state.ToolChoice.Tool;
    // -1 marks a chosen tool and 0 stands for none.
    EXPECT_EQ(tool.Defined, -1);
    EXPECT_EQ(tool.ShapeCode, "D");
    // The name is padded with blanks to a fixed width, 9 + 55 = 64 characters.
    EXPECT_EQ(tool.Description, "Rectangle" + std::string(55, ' '));
    EXPECT_EQ(tool.Dims(1), 20.0f);
    EXPECT_EQ(tool.Dims(2), 10.0f);
    EXPECT_EQ(tool.Station, (StationPair{3, 12}));
    // The angle of a fixed station goes into AngleOffset and Angle stays 0. On an indexed station
    // it is the other way round.
    EXPECT_EQ(tool.AngleOffset, 90.0f);
    EXPECT_EQ(tool.Angle, 0.0f);
    EXPECT_EQ(state.ToolChoice.EntityCode, 0);

    // An indexed station takes the typed expression; Diameter there stores no angle at all.
    struct Case {
        // 90/7 is worked out and kept to 3 decimals as 12.857. A text that is no expression counts
        // as 0. In the last case 30 is typed but the tool is a Diameter, so both angles stay 0.
        int shape, size, station;
        const char* typed;
        float fixed, index;
    } cases[] = {{3, 0, 0, "90/7", 0, 12.857f}, {3, 0, 2, "abc", 0, 0}, {0, 1, 1, "30", 0, 0}};
    for (const Case& c : cases) {
        // A new dialog for each case, because Ok has closed the one before.
        auto again = Dialog();
        again->ShapeList->setCurrentIndex(c.shape);
        again->SizeList->setCurrentIndex(c.size);
        again->StnList->setCurrentIndex(c.station);
        again->AngBox->setText(c.typed);
        again->InptOk->click();
        EXPECT_EQ(state.ToolChoice.Tool.Station.TypeClass, 25) << c.typed;
        EXPECT_EQ(state.ToolChoice.Tool.AngleOffset, c.fixed) << c.typed;
        EXPECT_EQ(state.ToolChoice.Tool.Angle, c.index) << c.typed;
    }
}

TEST_F(ToolingPageTest, OkOnTheFreshDialogTakesTheLoneSizeAndStationAndCancelLeavesNothing) {
    Start();
    // With one size and one station on file there is nothing left for the user to decide.
    PutTools('A', {Tool('A', {10, 0, 0, 0}, {{{5, 25}}})});
    auto dialog = Dialog();
    // Opening the dialog does not select the only size, unlike choosing the shape by hand. Ok then
    // has to complete the choice itself.
    EXPECT_EQ(dialog->SizeList->currentIndex(), -1);
    dialog->AngBox->setText("45");
    dialog->InptOk->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(state.ToolChoice.Tool.Defined, -1);
    EXPECT_EQ(state.ToolChoice.Tool.Station, (StationPair{5, 25}));
    // The 45 in the box is dropped, as Diameter stores no angle on an indexed station.
    EXPECT_EQ(state.ToolChoice.Tool.Angle, 0.0f);

    // Opening the dialog clears the choice of the last one, so a Cancel afterwards cannot hand on
    // an old tool.
    auto cancelled = Dialog();
    EXPECT_EQ(state.ToolChoice.Tool.Defined, 0);
    cancelled->SizeList->setCurrentIndex(0);
    cancelled->InptCncl->click();
    EXPECT_EQ(state.ToolChoice.Tool.Defined, 0);
    EXPECT_EQ(state.ToolChoice.Tool.ShapeCode, " ");
}

TEST_F(ToolingPageTest, TheAngleBoxTakesShortExpressionsKeyByKey) {
    Start();
    auto dialog = Dialog();
    dialog->AngBox->clear();
    // Feeds the box one key press for each character, so every character passes the key check on
    // its own.
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(dialog->AngBox, &press);
        }
    };
    type(" ");
    EXPECT_EQ(FromQString(dialog->AngBox->text()), "");  // no blank into an empty box
    type("4*5+(1)x");
    // "*" is refused; the rest passes until the text has six characters.
    EXPECT_EQ(FromQString(dialog->AngBox->text()), "45+(1)");
    // The refused keys are the blank, the "*" and the "x" that came after the text had reached six
    // characters.
    EXPECT_EQ(ui.beeps, 3);
    // The box is full, but the marked text gives way to the new key, so the limit must not refuse
    // it.
    dialog->AngBox->selectAll();
    type("9");
    EXPECT_EQ(FromQString(dialog->AngBox->text()), "9");
}

TEST_F(ToolingPageTest, AChosenToolRewritesItsRowAndCancelLeavesIt) {
    Start();
    Library();
    Run({"4,A,x,10,0,0,0,0,0,0", "9,D,x,10,5,0,0,0,0,0"});
    // Row 1 is the second tool line, the one with the reference 9.
    form->TrtList[2]->setCurrentRow(1);
    // The handler is set up before the click, because the click returns only after the modal
    // dialog has closed.
    OnModal<RvsTol>([](RvsTol& dialog) {
        dialog.ShapeList->setCurrentIndex(3);
        dialog.SizeList->setCurrentIndex(0);
        dialog.StnList->setCurrentIndex(0);
        dialog.AngBox->setText("45");
        dialog.InptOk->click();
    });
    form->SelectTool->click();
    // The row keeps its reference and takes type, size and angle from the chosen tool. The "idx"
    // in front of the angle stands for an indexed station.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"9", "Rectangle ", "20x10", "idx 45"}));
    // The table is indexed by the reference 9 from the first column, not by the row number 1.
    EXPECT_EQ(state.StationTable[9].Defined, -1);
    EXPECT_EQ(state.StationTable[9].Station, (StationPair{5, 25}));

    // The whole table is kept for comparison, so a change to any other entry would show as well.
    const auto before = state.StationTable;
    OnModal<RvsTol>([](RvsTol& dialog) {
        dialog.ShapeList->setCurrentIndex(1);
        dialog.InptCncl->click();
    });
    form->TrtList_DblClick(4);
    EXPECT_EQ(Row(1), (std::vector<std::string>{"9", "Rectangle ", "20x10", "idx 45"}));
    EXPECT_EQ(state.StationTable, before);

    // Inch display: the row in inches, 4 decimals.
    suite.InchDisplay = true;
    form->TrtList[1]->setCurrentRow(0);
    // Square has one size, one station and one angle, so choosing the shape is enough for Ok.
    OnModal<RvsTol>([](RvsTol& dialog) {
        dialog.ShapeList->setCurrentIndex(1);
        dialog.InptOk->click();
    });
    form->SelectTool->click();
    // 20 / 25.4 = 0.7874. The 45 stands without "idx" because the turret is a fixed station.
    EXPECT_EQ(Row(0), (std::vector<std::string>{"4", "Square    ", "0.7874", "45"}));
}

TEST_F(ToolingPageTest, SelectToolWithoutRowsOpensNothing) {
    Start();
    Run({});
    ASSERT_EQ(form->TrtList[1]->count(), 0);
    bool opened = false;
    // If a dialog did open, its event loop would run this timer, which notes it and closes it, so
    // the test could not hang. If none opens, the timer runs in processEvents below, while the
    // variable it refers to still exists.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    form->SelectTool->click();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(ToolingPageTest, OkCompletesTheDrawingAndRemovesTheExchangeFiles) {
    Start();
    Library();
    // Before completion the station type number of an entity holds the reference of its tool,
    // which is how the drawing is matched with the rows of the page.
    auto punch = [](std::int16_t code, std::int16_t reference, float angle) {
        DrawingEntity e;
        ClearEntity(e);
        e.EntityCode = code;
        e.Tool.Station.TypeNumber = reference;
        e.Tool.Angle = angle;
        return e;
    };
    Run({"4,A,x,10,0,0,0,0,0,0", "9,D,x,10,5,0,0,0,0,0"},
        {punch(210, 4, 30), punch(210, 9, 30), punch(500, 4, 0), punch(110, 4, 0)});
    // Only reference 4 gets a tool. Reference 9 stays without one to show what becomes of its
    // entity.
    form->TrtList[1]->setCurrentRow(0);
    OnModal<RvsTol>([](RvsTol& dialog) {
        dialog.ShapeList->setCurrentIndex(1);
        dialog.InptOk->click();
    });
    form->SelectTool->click();
    // The review window is opened here so that the end of the run has one to close.
    form->ViewProgram->click();
    ASSERT_FALSE(form->ReviewWindow.isNull());
    form->ShtBox[1]->setText("0");

    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    form->RvsOk->click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Reverse Engineering Complete !"});
    EXPECT_TRUE(form->RvsBck->isHidden());
    EXPECT_TRUE(MenusEnabled());
    // The window is deleted later through a posted event, and with no event loop running the test
    // has to deliver that event itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->ReviewWindow.isNull());
    for (const char* name : {"Reverse.pth", "Reverse.rnd", "Reverse.sht", "Reverse.trt", "Finished.flg", "Rvrsmain.drw"})
        EXPECT_FALSE(FileExists(tree.ProgramFile(name))) << name;

    Drawing done;
    const Status loaded = LoadDrawing(tree.Job("Tarnivex") + "A.drw", done);
    ASSERT_TRUE(loaded.Ok) << loaded.Text();
    // Five records went in, the header and four entities. The entity with code 500 is dropped,
    // which leaves 4 with the header.
    EXPECT_EQ(done.Header.RecordCount, 4);
    // The first sheet box was set to 0, so the value comes from the specification instead of the
    // 2500 of the run. The second box was not touched and keeps its 1250.
    EXPECT_EQ(done.Header.Params(1), suite.SpecValue[7]);
    EXPECT_EQ(done.Header.Params(2), 1250.0f);
    ASSERT_EQ(done.Entities.size(), 3u);
    // The tool chosen for reference 4 is written into its entity: Square with the fixed angle 45,
    // in place of the angle 30 the processor had left there.
    EXPECT_EQ(done.Entities[0].Tool.ShapeCode, "B");
    EXPECT_EQ(done.Entities[0].Tool.AngleOffset, 45.0f);
    EXPECT_EQ(done.Entities[0].Tool.Angle, 0.0f);
    EXPECT_EQ(done.Entities[1].Tool.Defined, 0);  // no tool was chosen for reference 9
    EXPECT_EQ(done.Entities[2].EntityCode, 110);
}

TEST_F(ToolingPageTest, AMissingDrawingStopsTheCompletionAndCancelKeepsTheFiles) {
    Start();
    Run({"4,A,x,10,0,0,0,0,0,0"});
    // The drawing is taken away after the run has ended, so the page is open and the loss is
    // noticed only at Ok.
    ASSERT_TRUE(RemoveFile(tree.Job("Tarnivex") + "A.drw"));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    form->RvsOk->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string text = ui.Texts()[0];
    EXPECT_NE(text.find("A.drw"), std::string::npos) << text;
    // The last 29 characters are the two line breaks and the 27 characters of the closing line.
    // The cause stands before them and is checked just for the file name.
    EXPECT_EQ(text.substr(text.size() - 29), "\n\nReverse Engineering Aborted");
    // After the failure the page stays open, and no new drawing has been made in place of the
    // missing one.
    EXPECT_FALSE(form->RvsBck->isHidden());
    EXPECT_FALSE(FileExists(tree.Job("Tarnivex") + "A.drw"));

    form->RvsCncl->click();
    EXPECT_TRUE(form->RvsBck->isHidden());
    EXPECT_TRUE(MenusEnabled());
    // Unlike a completed run, Cancel leaves the exchange files on disk.
    for (const char* name : {"Reverse.pth", "Reverse.rnd", "Reverse.sht", "Reverse.trt"})
        EXPECT_TRUE(FileExists(tree.ProgramFile(name))) << name;
}

class ReviewFormTest : public ToolingPageTest {
protected:
    // Writes the copy and sets the number of lines in the shared state to match, since the review
    // works from both. The blanks in front of "L1" do not appear in the list.
    void Copy(int count) {
        std::string bytes;
        for (int i = 1; i <= count; ++i) bytes += ReverseLineRecord("   L" + std::to_string(i));
        ASSERT_TRUE(ReplaceFile(tree.ProgramFile("Reverse.rnd"), bytes));
        state.ReverseLineCount = count;
    }
    std::unique_ptr<Review> Open() {
        auto review = std::make_unique<Review>(suite, state);
        review->Form_Load();
        review->show();
        return review;
    }
    // The key goes straight to the widget, so the test does not depend on which window has the
    // focus.
    static void Press(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    static std::vector<std::string> Shown(const Review& review) { return Items(review.BlockList); }
    // Both ends are included, so 1 to 21 gives the 21 lines of a full page.
    static std::vector<std::string> Lines(int from, int to) {
        std::vector<std::string> lines;
        for (int i = from; i <= to; ++i) lines.push_back("L" + std::to_string(i));
        return lines;
    }
};

TEST_F(ReviewFormTest, KeysAndTheBarPageThroughTheCopy) {
    Start();
    Copy(100);
    auto review = Open();
    EXPECT_EQ(FromQString(review->windowTitle()), "View Program");
    EXPECT_FALSE(review->isModal());
    EXPECT_FALSE(review->BlkBck->isHidden());
    EXPECT_EQ(Shown(*review), Lines(1, 21));
    EXPECT_EQ(review->ListBar->minimum(), 1);
    EXPECT_EQ(review->ListBar->maximum(), 80);
    struct Step {
        int key;
        std::int32_t first;
    } steps[] = {{Qt::Key_PageDown, 21}, {Qt::Key_PageDown, 41}, {Qt::Key_Up, 40}, {Qt::Key_Down, 41},
                 {Qt::Key_End, 80},      {Qt::Key_PageDown, 80}, {Qt::Key_Down, 80}, {Qt::Key_Home, 1},
                 {Qt::Key_PageUp, 1},    {Qt::Key_A, 1}};
    // A page step moves 20 lines, so one line of the old page stays in view: 1, 21, 41. At either
    // end the position stays where it is, and a letter key changes nothing.
    for (const Step& s : steps) {
        Press(review->ListBar, s.key);
        EXPECT_EQ(review->FirstLine(), s.first) << s.key;
        EXPECT_EQ(review->ListBar->value(), s.first) << s.key;
        EXPECT_EQ(Shown(*review), Lines(s.first, s.first + 20)) << s.key;
    }
    review->ListBar->setValue(5);
    EXPECT_EQ(Shown(*review), Lines(5, 25));
    Press(review->ListBar, Qt::Key_PageUp);
    EXPECT_EQ(Shown(*review), Lines(1, 21));

    // A click into the list leaves no selection and hands the focus back to the bar.
    review->BlockList->setCurrentRow(3);
    review->BlockList_GotFocus();
    EXPECT_TRUE(review->BlockList->selectedItems().empty());
    EXPECT_EQ(review->ListBar->value(), 1);

    Press(review->ListBar, Qt::Key_Escape);
    EXPECT_TRUE(review->isHidden());
}

TEST_F(ReviewFormTest, ShortAndEmptyCopiesStayOnOnePage) {
    Start();
    struct Case {
        // The bar ends at the number of lines less 20, but not below 1: 21 lines give 1, 22 give 2
        // and 30 give 10. An empty copy also gives 1 and shows nothing.
        int count;
        int barMaximum;
        std::vector<std::string> afterDown;
    } cases[] = {{0, 1, {}}, {21, 1, Lines(1, 21)}, {22, 2, Lines(2, 22)}, {30, 10, Lines(2, 22)}};
    for (const Case& c : cases) {
        Copy(c.count);
        auto review = Open();
        EXPECT_EQ(review->ListBar->maximum(), c.barMaximum) << c.count;
        Press(review->ListBar, Qt::Key_Down);
        EXPECT_EQ(Shown(*review), c.afterDown) << c.count;
        Press(review->ListBar, Qt::Key_Down);
        // With 22 lines the second step down has nowhere to go, so the page still starts at 2.
        if (c.count == 22) {
            EXPECT_EQ(Shown(*review), Lines(2, 22));
        }
        if (c.count == 30) {
            Press(review->ListBar, Qt::Key_PageDown);
            EXPECT_EQ(Shown(*review), Lines(10, 30));
        }
    }
}

TEST_F(ReviewFormTest, TheMainWindowOpensOneReviewAndClosesItOnCancel) {
    Start();
    Run({"4,A,x,10,0,0,0,0,0,0"});
    form->ViewProgram->click();
    // A QPointer turns null by itself when the window is deleted, so it can be asked safely after
    // the Cancel.
    QPointer<Review> first = form->ReviewWindow;
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(Items(first->BlockList), (std::vector<std::string>{"G00", "G01 X1"}));
    form->ViewProgram->click();
    // The second click keeps the window that is already open and makes no new one.
    EXPECT_EQ(form->ReviewWindow, first);
    form->RvsCncl->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

}  // namespace
}  // namespace tarnivex::test
