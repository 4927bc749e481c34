/*
 * Drives the tool library window through its menus, list panel and dialogs on a temporary
 * installation, and checks what a user would see: ticks, greyed menus, headings, list rows, status
 * line, printouts and messages. Tests first write the machine and tool files, then start the
 * window, because starting reads them, and then trigger menu entries or call the click handlers
 * directly. Window, tests and dialogs share one suite, one state record and one scripted user
 * interface, whose answers must be queued before the step that asks. Modal dialogs are handled by
 * drivers that have to exist before the dialog opens. The last test does without the temporary
 * machine files and uses the sample installation.
 */
#include "tooling/forms/tool_library.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/qt/qt_text.h"
#include "fixtures/forms_app.h"
#include "fixtures/recording_printer.h"
#include "fixtures/scripted_ui.h"
#include "tooling/forms/default_tools_form.h"
#include "tooling/forms/external_form.h"
#include "tooling/forms/library_form.h"
#include "tooling/forms/editor_driver.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/qt/qt_printer.h"
#include "tooling/forms/tool_list_panel.h"
#include "tooling/missing_programs.h"

namespace tarnivex {
namespace {

// Builds a record from the parts a list row shows. Dimensions left out of the braces are zero, so
// {12.7f} gives 12.7, 0, 0, 0. The angles are copied one by one without a check, so there must not
// be more of them than a record holds.
ToolRecord Tool(char letter, std::array<float, 4> dims, std::vector<float> angles = {}, StationPair station = {1, 20}) {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(ShapeNameOf(letter));
    t.Dims = dims;
    t.Stations[0] = station;
    for (std::size_t i = 0; i < angles.size(); ++i) t.Angles[i] = angles[i];
    t.SettingsIndex = 1;
    return t;
}

// Fills in just the number and the shape code, the two things the menu ticks are tested against. A
// number of 0 stands for a slot without a tool.
DefaultToolRecord Default(int number, const char* code) {
    DefaultToolRecord d;
    d.ToolNumber = static_cast<std::int16_t>(number);
    d.ShapeCode = code;
    return d;
}

// Holds the temporary installation and the window under test. Install has to run before Load, and
// a test that needs other start conditions or another user interface creates its window by hand.
class ToolLibraryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        suite.StartDirectory = tree.ProgramDirectory();
    }

    // One machine, the drawing programs installed, its "Full Library" folder made.
    void Install(const test::MachineFiles& machine, const std::string& description = "Punch One") {
        stem = machine.stem;
        tree.WriteConfig();
        tree.WriteMachineList({"1, \"" + description + "\", " + stem + ", Kalvonis, Brevlon", "******"});
        tree.WriteMachineFiles(machine);
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        ASSERT_TRUE(MakeDirectories(tree.DataDirectory() + "Tools/" + stem));
    }
    void Install() { Install(test::MachineFiles{}); }
    std::string Library() const { return tree.DataDirectory() + "Tools/" + stem + "/Full Library."; }

    // Starts and shows the window, then lets Qt work off its pending events, so that the
    // visibility and layout checked by the tests are settled. If the start fails, the reason is
    // printed with the assertion.
    ToolLibrary& Load() {
        window = std::make_unique<ToolLibrary>(suite, state, ui);
        const ToolingStart start = window->Form_Load();
        EXPECT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.Text();
        window->show();
        QApplication::processEvents();
        return *window;
    }

    bool Checked(const std::string& key) const { return window->MenuAction(key)->isChecked(); }
    bool Enabled(const std::string& key) const { return window->MenuAction(key)->isEnabled(); }
    // The eight switched items, "1" enabled, "0" disabled.
    std::string SwitchedState() const {
        std::string s;
        for (const auto key : kSwitchedToolMenus) s += Enabled(std::string(key)) ? '1' : '0';
        return s;
    }
    // One digit per entry of the shape menu, the first for ToolShape(1), so a comparison shows at
    // once that a single shape is ticked.
    std::string TickedShapes() const {
        std::string s;
        for (int i = 1; i <= 14; ++i) s += Checked("ToolShape(" + std::to_string(i) + ")") ? '1' : '0';
        return s;
    }
    ToolListPanel& Panel() const { return *window->ToolPanel; }
    // Reads the texts from the model behind the view, so rows scrolled out of sight are included.
    std::vector<std::string> Column(QTableView* view, int column) const {
        std::vector<std::string> texts;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            texts.push_back(FromQString(view->model()->index(r, column).data().toString()));
        return texts;
    }

    test::TempDir dir;
    test::SuiteTree tree{dir};
    std::string stem = "PUNCH1";
    Suite suite;
    ToolLibraryState state;
    test::ScriptedUi ui;
    // Declared last and therefore destroyed before the suite, state and ui it was constructed
    // with.
    std::unique_ptr<ToolLibrary> window;
};

TEST_F(ToolLibraryWindow, PunchingMachineStartsOnDiameterWithItsUnitTicksAndStatusLine) {
    Install();
    ToolLibrary& w = Load();
    EXPECT_EQ(FromQString(w.windowTitle()), "Tool Library");
    EXPECT_EQ(state.ToolShapeNumber, 1);
    EXPECT_EQ(state.ToolShapeLetter, 'A');
    EXPECT_EQ(state.ToolListMode, kNoList);
    EXPECT_EQ(state.EditRecord, 0);
    EXPECT_FALSE(state.AddingTools);
    // A freshly made value of the same type has no station selected, whatever the number of
    // stations.
    EXPECT_EQ(state.StnLidx, decltype(state.StnLidx){});
    EXPECT_EQ(TickedShapes(), "10000000000000");
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_TRUE(w.MenuAction("ToolSettings")->isVisible());
    EXPECT_TRUE(Checked("Measurement(1)"));
    EXPECT_FALSE(Checked("Measurement(2)"));
    EXPECT_EQ(FromQString(Panel().ListLabel->text()), DiameterHeading());
    EXPECT_FALSE(Panel().ToolFrame->isVisible());
    EXPECT_EQ(w.StatusBar->Texts().Left, " Full Library ");
    EXPECT_EQ(w.StatusBar->Texts().Centre, " Diameter");
    EXPECT_EQ(w.StatusBar->Texts().Right, "Punch One ");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolLibraryWindow, MachineWithoutPunchingSettingsHidesToolSettingsWhateverItsState) {
    test::MachineFiles machine;
    machine.postParameters = false;
    Install(machine);
    ToolLibrary& w = Load();
    EXPECT_FALSE(w.MenuAction("ToolSettings")->isVisible());
    // Switching the menus off and on again is where a hidden entry could reappear, so the
    // visibility is checked a second time after it.
    w.DisableToolLibraryMenus();
    w.EnableToolLibraryMenus();
    EXPECT_FALSE(w.MenuAction("ToolSettings")->isVisible());
    for (const auto key : kSwitchedToolMenus) {
        // Tool Settings is exempt because this machine has no use for it; the remaining switched
        // entries must be enabled.
        EXPECT_TRUE(key == "ToolSettings" || Enabled(std::string(key))) << key;
    }
}

TEST_F(ToolLibraryWindow, ImperialMachineStartsInInches) {
    test::MachineFiles machine;
    machine.imperial = true;
    Install(machine);
    Load();
    EXPECT_TRUE(suite.InchDisplay);
    EXPECT_FALSE(Checked("Measurement(1)"));
    EXPECT_TRUE(Checked("Measurement(2)"));
}

TEST_F(ToolLibraryWindow, MeasurementSwitchesTheDisplayUnitAndRedrawsTheStatusLine) {
    Install();
    ToolLibrary& w = Load();
    // Redraws are counted from here, since starting the window may already have drawn the status
    // line.
    const int redraws = w.StatusBar->Redraws();
    w.MenuAction("Measurement(2)")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(suite.InchDisplay);
    EXPECT_FALSE(suite.Imperial);  // the machine's own unit stays as read
    EXPECT_FALSE(Checked("Measurement(1)"));
    EXPECT_TRUE(Checked("Measurement(2)"));
    EXPECT_EQ(w.StatusBar->Redraws(), redraws + 1);

    // Triggering a checkable Qt action flips its tick, so a second choice of the same entry would
    // clear it unless the handler sets it again.
    w.MenuAction("Measurement(2)")->trigger();  // choosing it again keeps it ticked
    QApplication::processEvents();
    EXPECT_TRUE(Checked("Measurement(2)"));
    EXPECT_TRUE(suite.InchDisplay);

    // There is no third unit. The call keeps the unit and the ticks as they are, but it still
    // redraws the status line.
    w.Measurement_Click(3);
    EXPECT_TRUE(suite.InchDisplay);
    EXPECT_TRUE(Checked("Measurement(2)"));
    EXPECT_FALSE(Checked("Measurement(1)"));
    // Three calls since the count was taken, three redraws: the first switch, the repeated choice
    // and the index without an entry.
    EXPECT_EQ(w.StatusBar->Redraws(), redraws + 3);

    w.Measurement_Click(1);
    EXPECT_FALSE(suite.InchDisplay);
    EXPECT_TRUE(Checked("Measurement(1)"));
    EXPECT_FALSE(Checked("Measurement(2)"));
}

TEST_F(ToolLibraryWindow, DefaultToolTicksAtStartUpAndAfterTheDialog) {
    Install();
    const std::string dft = Library() + "dft";
    // The four slots cover the rules for the ticks: a square in slot 1, a number of 0 in slot 2, a
    // square in the slot for clearing, and shape "R" in slot 4.
    ASSERT_TRUE(WriteDefaultToolRecord(dft, 1, Default(2, "D")));
    ASSERT_TRUE(WriteDefaultToolRecord(dft, 2, Default(0, "B")));
    ASSERT_TRUE(WriteDefaultToolRecord(dft, 3, Default(2, "D")));
    ASSERT_TRUE(WriteDefaultToolRecord(dft, 4, Default(1, "R")));
    ToolLibrary& w = Load();
    EXPECT_TRUE(Checked("DefaultTool(1)"));
    EXPECT_FALSE(Checked("DefaultTool(2)"));  // no tool, whatever its shape
    EXPECT_FALSE(Checked("DefaultTool(3)"));  // clearing takes squares only
    EXPECT_FALSE(Checked("DefaultTool(4)"));  // "R" counts only after the dialog

    const int redraws = w.StatusBar->Redraws();
    // No action is queued, so the driver just cancels the dialog. Whatever changes in the ticks
    // afterwards comes from the refresh, not from something chosen in the dialog.
    test::ModalDriver<SetDeft> driver;  // cancels the dialog
    w.MenuAction("DefaultTool(2)")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Y Shearing Tool"});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(state.DefaultToolSlot, 2);
    EXPECT_TRUE(Checked("DefaultTool(1)"));
    EXPECT_FALSE(Checked("DefaultTool(2)"));
    EXPECT_FALSE(Checked("DefaultTool(3)"));
    // Nothing was changed in the dialog, yet this tick appears, because the check after the dialog
    // accepts shape "R" and the one at start-up does not.
    EXPECT_TRUE(Checked("DefaultTool(4)"));
    EXPECT_EQ(w.StatusBar->Redraws(), redraws);  // the status line is not redrawn
    EXPECT_EQ(SwitchedState(), "11111111");
}

// The File menu's entry prints the current shape's tools, in portrait, and leaves the menus on.
TEST_F(ToolLibraryWindow, PrintToolListPrintsTheCurrentShapeAndLeavesTheMenusOn) {
    Install();
    // The empty record in the middle must leave no line in the printout.
    ASSERT_TRUE(WriteToolFile(Library() + "B", {Tool('B', {12.7f}, {0, 45}), ToolRecord{}, Tool('B', {20})}));
    ToolLibrary& w = Load();
    // Starts in landscape so that the test can tell whether printing puts the orientation back.
    test::RecordingPrinter printer(PageOrientation::Landscape);
    w.UsePrinter(printer);
    w.ToolShape_Click(2);
    w.MenuAction("PrintToolsItem")->trigger();
    QApplication::processEvents();
    const std::vector<std::string> printed = printer.Printed();
    // Eleven lines come before the first tool, which makes thirteen with two tools. This assertion
    // has to be fatal, because the lines below index into the result.
    ASSERT_EQ(printed.size(), 13u) << ::testing::PrintToString(printed);
    EXPECT_EQ(printed[5], "line 5:SQUARE TOOLS");
    EXPECT_EQ(printed[11].substr(0, 15), "line 5:12.7|31:");
    EXPECT_EQ(printed[12].substr(0, 13), "line 5:20|31:");
    EXPECT_EQ(printer.log.back(), "end");
    // The last but one entry of the log shows the former orientation being restored before the job
    // ends.
    EXPECT_EQ(printer.log[printer.log.size() - 2], "orientation landscape");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_FALSE(w.Ended());
}

// The system's printer as a PDF file: the printout's lines in order; a PDF that cannot be
// written beeps and says "Printer Error !" over the file and the reason.
TEST_F(ToolLibraryWindow, PrintingToAPdfFileAndAFileThatCannotBeWritten) {
    Install();
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5}), Tool('A', {25.4f})}));
    ToolLibrary& w = Load();
    {
        QtPrinter pdf(dir / "tools.pdf");
        w.UsePrinter(pdf);
        w.PrintToolsItem_Click();
        EXPECT_TRUE(ui.messages.empty());
        // Turns the PDF back into text. Comparing single words and not lines keeps the test
        // independent of how the columns are spaced.
        auto child = StartProcess("pdftotext", {dir / "tools.pdf", dir / "tools.txt"}, dir.Path());
        ASSERT_TRUE(child);
        ASSERT_EQ(child->Wait(), 0);
        std::vector<std::string> words;
        std::istringstream in(dir.Read("tools.txt"));
        for (std::string word; in >> word;) words.push_back(word);
        // Guards the fixed positions read below: two words of title, three column headings and the
        // first size, plus at least one more.
        ASSERT_GE(words.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 5),
                  (std::vector<std::string>{"DIAMETER", "TOOLS", "Tool", "Size", "Station"}));
        EXPECT_EQ(words[5], "5");
        // Searched for instead of read at a position, because the number of words printed between
        // the two sizes depends on the stations of the first tool.
        EXPECT_NE(std::find(words.begin() + 6, words.end(), "25.4"), words.end());
    }
    // The folder does not exist, so the file cannot be created. The window is given this printer
    // before it prints again.
    QtPrinter unwritable(dir / "no such folder/tools.pdf");
    w.UsePrinter(unwritable);
    ui.Answer(MessageAnswer::Ok);
    w.PrintToolsItem_Click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Printer Error !\n" + (dir / "no such folder/tools.pdf") +
                                                   ": Cannot Write File (No such file or directory)"});
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(SwitchedState(), "11111111");
}

// Without a printer set up, the box offers a PDF file; Yes asks where and prints there, No and
// a file not given print nothing.
TEST_F(ToolLibraryWindow, WithoutAPrinterTheToolListCanGoToAPdfFile) {
    Install();
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5}), Tool('A', {25.4f})}));
    ToolLibrary& w = Load();
    // Fails with the cause that stands for a missing printer. That cause is what brings up the
    // offer of a PDF file; the failing printer in the next test does not set it and gets a box
    // with just Ok.
    test::RecordingPrinter none;
    none.failEndAt = 1;
    none.failCause = kNoPrinterSetUp;
    w.UsePrinter(none);
    std::vector<std::string> asked;
    std::string given;
    // Replaces the file dialog. It records the suggested name and returns given, which is captured
    // by reference, so the test can change the reply between two printouts.
    w.AskPdfFile = [&](const std::string& suggested) {
        asked.push_back(suggested);
        return given;
    };
    const std::string offer = "Printer Error !\nNo Printer Is Set Up\n\nPrint To A PDF File Instead ?";

    ui.Answer(MessageAnswer::No);
    w.PrintToolsItem_Click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{offer});
    // After No the question for a file must not come up at all.
    EXPECT_TRUE(asked.empty());

    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    // given is still empty here, which counts as a dialog left without a file: the printout is
    // dropped and no further message appears.
    w.PrintToolsItem_Click();  // the user gives no file
    EXPECT_EQ(asked, std::vector<std::string>{"Tool List.pdf"});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{offer});

    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    given = dir / "Diameters";  // the extension comes with it
    w.PrintToolsItem_Click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{offer});
    ASSERT_TRUE(FileExists(dir / "Diameters.pdf"));
    auto child = StartProcess("pdftotext", {dir / "Diameters.pdf", dir / "Diameters.txt"}, dir.Path());
    ASSERT_TRUE(child);
    ASSERT_EQ(child->Wait(), 0);
    const std::string text = dir.Read("Diameters.txt");
    EXPECT_NE(text.find("DIAMETER TOOLS"), std::string::npos) << text;
    EXPECT_NE(text.find("25.4"), std::string::npos) << text;
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(ToolLibraryWindow, MenusAreGreyWhileADialogStandInIsUpExceptForPrinting) {
    Install();
    test::ScriptedUi watch;
    // The window gets its own user interface, so that the hook below can look at the menus at the
    // moment a message box is up.
    window = std::make_unique<ToolLibrary>(suite, state, watch);
    ASSERT_EQ(window->Form_Load().Outcome, ToolingStartOutcome::Started);
    std::vector<std::string> seen;  // the menu state at each message box
    watch.onMessage = [&](const Message&) { seen.push_back(SwitchedState()); };
    test::RecordingPrinter offline;
    // Makes the printout fail, because the resulting message box is the moment at which the menus
    // can be observed during printing.
    offline.failEndAt = 1;
    window->UsePrinter(offline);
    watch.Answer(MessageAnswer::Ok);
    window->PrintToolsItem_Click();
    // Printing leaves the menus on, unlike the dialogs tested below.
    EXPECT_EQ(seen, (std::vector<std::string>{"11111111"}));
    {
        // Both drivers are set up before the calls, since each call returns only after its dialog
        // has been closed.
        test::ModalDriver<LibraryForm> library;
        test::ModalDriver<tarnitol::ExternalForm> exporter;
        std::vector<std::string> whileUp;
        library.Then([&](LibraryForm& form) {
            whileUp.push_back(SwitchedState());
            form.LibraryCncl_Click();
        });
        exporter.Then([&](tarnitol::ExternalForm& form) {
            whileUp.push_back(SwitchedState());
            form.ExportCancel_Click();
        });
        window->LibraryItem_Click(1);
        window->ExportItem_Click();
        window->LibraryItem_Click(4);  // no such entry: nothing happens
        window->LibraryItem_Click(0);
        // Two entries and no more: the indexes 4 and 0 opened no dialog, otherwise the action
        // would have run or the captions below would show another one.
        EXPECT_EQ(whileUp, (std::vector<std::string>{"00000000", "00000000"}));
        EXPECT_EQ(library.captions, std::vector<std::string>{"Select Tool Library"});
        EXPECT_EQ(SwitchedState(), "11111111");
    }
    // Still the one box from the printout, so the dialogs raised no message of their own.
    EXPECT_EQ(seen.size(), 1u);

    test::ModalDriver<SetDeft> driver;
    std::string whileUp;
    driver.Then([&](SetDeft& dialog) {
        whileUp = SwitchedState();
        dialog.InptCncl_Click();
    });
    window->DefaultTool_Click(2);
    EXPECT_EQ(whileUp, "00000000");
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(ToolLibraryWindow, EveryShapeSetsItsLetterHeadingAndTickAndClearsTheStationSelection) {
    Install();
    ToolLibrary& w = Load();
    // Letters in menu order. The first thirteen run from A to M, and the fourteenth entry, the
    // special tools, jumps to S.
    const char* letters = "ABCDEFGHIJKLMS";
    for (int i = 1; i <= 14; ++i) {
        // Selects all stations before each choice, so the check below shows that choosing a shape
        // clears them and not merely that they were clear.
        state.StnLidx.fill(true);
        w.MenuAction("ToolShape(" + std::to_string(i) + ")")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(state.ToolShapeNumber, i);
        EXPECT_EQ(state.ToolShapeLetter, letters[i - 1]) << i;
        EXPECT_EQ(state.StnLidx, decltype(state.StnLidx){}) << i;
        std::string ticks(14, '0');
        ticks[static_cast<std::size_t>(i - 1)] = '1';
        EXPECT_EQ(TickedShapes(), ticks) << i;
        const std::string heading = FromQString(Panel().ListLabel->text());
        // Three headings serve the fourteen shapes: one for diameters, one for the named special
        // tools and one for the twelve shapes with an angle.
        EXPECT_EQ(heading, i == 1 ? DiameterHeading() : i == 14 ? NameHeading() : AngleHeading()) << i;
        EXPECT_EQ(w.StatusBar->Texts().Centre, " " + std::string(ToolShapeEntryAt(i)->Caption)) << i;
    }
    // The current shape again still forgets the selection; an index without an entry keeps the
    // letter and the heading.
    state.StnLidx.fill(true);
    w.ToolShape_Click(14);
    EXPECT_EQ(state.StnLidx, decltype(state.StnLidx){});
    state.StnLidx[3] = true;
    // The number is taken over although there is no such entry, and no shape is ticked. Letter and
    // heading stay those of shape 14, chosen just before.
    w.ToolShape_Click(15);
    EXPECT_EQ(state.ToolShapeNumber, 15);
    EXPECT_EQ(state.ToolShapeLetter, 'S');
    EXPECT_EQ(FromQString(Panel().ListLabel->text()), NameHeading());
    EXPECT_EQ(state.StnLidx, decltype(state.StnLidx){});
    EXPECT_EQ(TickedShapes(), "00000000000000");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolLibraryWindow, RoutingMachineKeepsTheShapeMenuDisabledAfterEveryAction) {
    test::MachineFiles router;
    router.stem = "ROUT1";
    router.typeCode = 45;
    Install(router, "Router One");
    ToolLibrary& w = Load();
    ASSERT_TRUE(WriteToolFile(suite.Material.ToolBase + "A", {Tool('A', {6}), Tool('A', {10})}));
    EXPECT_EQ(state.ToolShapeNumber, kRouterShape);
    EXPECT_EQ(state.ToolShapeLetter, 'A');
    EXPECT_EQ(TickedShapes(), "10000000000000");
    EXPECT_EQ(w.StatusBar->Texts().Centre, " Router");
    EXPECT_EQ(FromQString(Panel().ListLabel->text()), DiameterHeading());
    EXPECT_EQ(SwitchedState(), "10111111");

    // Runs one action and then checks the three things that restoring the menus could undo on a
    // routing machine: the greyed shape menu, the single tick and the caption in the status line.
    const auto after = [&](const char* what, const std::function<void()>& action) {
        action();
        QApplication::processEvents();
        EXPECT_EQ(SwitchedState(), "10111111") << what;
        EXPECT_EQ(TickedShapes(), "10000000000000") << what;
        EXPECT_EQ(w.StatusBar->Texts().Centre, " Router") << what;
    };
    {
        // Without a queued action the driver cancels the dialog, which still takes the window
        // through switching its menus off and on.
        test::ModalDriver<LibraryForm> cancel;
        after("library", [&] { w.LibraryItem_Click(1); });
        EXPECT_EQ(cancel.captions, std::vector<std::string>{"Select Tool Library"});
    }
    {
        test::ModalDriver<SetDeft> cancel;
        after("default tool", [&] { w.DefaultTool_Click(4); });
        EXPECT_EQ(cancel.captions, std::vector<std::string>{"Nibbling Tool"});
    }
    test::EditorDriver driver;
    after("add", [&] { w.AddTool_Click(); });  // the router editor, cancelled
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Add Router"});
    {
        test::ModalDriver<tarnitol::ExternalForm> cancel;
        after("export", [&] { w.ExportItem_Click(); });
        EXPECT_EQ(cancel.captions, std::vector<std::string>{"Export Special Tool Drawings"});
    }
    // Also switches the display to inches, which the sizes in the list below depend on.
    after("measurement", [&] { w.Measurement_Click(2); });
    after("enable", [&] { w.EnableToolLibraryMenus(); });
    // Called outside the helper, because an open list keeps the menus off until Cancel or Ok
    // closes it.
    w.EditTool_Click();
    EXPECT_EQ(FromQString(Panel().ToolFrame->title()), "Edit Router");
    // The tools of 6 and 10 mm in inches, rounded to three decimals: 6 / 25.4 = 0.236 and 10 /
    // 25.4 = 0.394.
    EXPECT_EQ(Column(Panel().ToolListSngl, 0), (std::vector<std::string>{"0.236", "0.394"}));
    after("cancel", [&] { Panel().ToolCncl->click(); });
    w.DeleteTool_Click();
    EXPECT_EQ(FromQString(Panel().ToolFrame->title()), "Delete Router");
    // No row is selected in the delete list, so Ok removes nothing and asks nothing, but it still
    // closes the list and restores the menus.
    after("ok", [&] { Panel().ToolOk->click(); });
}

TEST_F(ToolLibraryWindow, EditListShowsTheShapesToolsWithTheirRecordNumbers) {
    Install();
    // The second record is empty, so the rows of the list and the records of the file do not run
    // in step.
    ASSERT_TRUE(WriteToolFile(Library() + "E", {Tool('E', {20, 10, 0, 2.5f}, {0, 90}), ToolRecord{},
                                                Tool('E', {30, 10, 0, 1}, {0}, {1, 10})}));
    ToolLibrary& w = Load();
    w.ToolShape_Click(5);
    // A leftover value, to show that opening the list resets it.
    state.EditRecord = 7;
    w.MenuAction("EditTool")->trigger();
    QApplication::processEvents();
    ToolListPanel& p = Panel();
    EXPECT_EQ(state.ToolListMode, kEditList);
    EXPECT_EQ(state.EditRecord, 0);
    EXPECT_TRUE(p.ToolFrame->isVisible());
    EXPECT_EQ(FromQString(p.ToolFrame->title()), "Edit Rad-Rect");
    EXPECT_TRUE(p.ToolListSngl->isVisible());
    EXPECT_FALSE(p.ToolListMult->isVisible());
    // A size reads as first dimension, x, second dimension, r and the fourth dimension: 20, 10 and
    // 2.5 give "20x10r2.5".
    EXPECT_EQ(Column(p.ToolListSngl, 0), (std::vector<std::string>{"20x10r2.5", "30x10r1"}));
    EXPECT_EQ(Column(p.ToolListSngl, 1), (std::vector<std::string>{"A Station", "A Station"}));
    // Two angles are listed behind "idx", while a single one stands alone.
    EXPECT_EQ(Column(p.ToolListSngl, 2), (std::vector<std::string>{"idx, 0, 90", "0"}));
    // Row 1 shows record 3, because the empty record 2 is skipped. Editing and deleting need this
    // table to find the record behind a row.
    EXPECT_EQ(p.ToolListRecords(), (std::vector<int>{1, 3}));
    EXPECT_EQ(p.EditList().CurrentRow(), 0);
    EXPECT_EQ(p.EditList().SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(p.ToolListSngl->currentIndex().row(), 0);
    EXPECT_EQ(p.ListBar->minimum(), 0);
    EXPECT_EQ(p.ListBar->maximum(), 0);
    EXPECT_EQ(SwitchedState(), "00000000");
    EXPECT_EQ(ui.beeps, 0);

    // A click on a row moves the current row of the whole table.
    p.ToolListSngl->selectionModel()->setCurrentIndex(p.ToolListSngl->model()->index(1, 2),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(p.EditList().CurrentRow(), 1);
    EXPECT_EQ(p.EditList().SelectedRows(), std::vector<int>{1});

    p.ToolCncl->click();
    EXPECT_FALSE(p.ToolFrame->isVisible());
    EXPECT_FALSE(p.ToolListSngl->isVisible());
    EXPECT_FALSE(p.ToolListMult->isVisible());
    EXPECT_EQ(state.ToolListMode, kNoList);
    EXPECT_EQ(state.EditRecord, 0);
    // Closing resets the table to a single 0, which is no record number, since those count from 1.
    EXPECT_EQ(p.ToolListRecords(), std::vector<int>{0});
    EXPECT_EQ(SwitchedState(), "11111111");
    // Opening and cancelling leaves three records in the file; the empty one has not been squeezed
    // out.
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.E").size(), 3 * kToolRecordLength);

    // Reopened in inches, the list is read afresh.
    w.Measurement_Click(2);
    // Fills the empty record while the list is closed, so a list kept from the first opening would
    // show two rows instead of three.
    ASSERT_TRUE(WriteToolRecord(Library() + "E", 2, Tool('E', {25.4f, 12.7f, 0, 2.54f})));
    w.EditTool_Click();
    // From mm to inches with three decimals and no trailing zeros: 20 / 25.4 = 0.787 and 2.5 /
    // 25.4 = 0.098, while 25.4, 12.7 and 2.54 come out as 1, 0.5 and 0.1.
    EXPECT_EQ(Column(p.ToolListSngl, 0), (std::vector<std::string>{"0.787x0.394r0.098", "1x0.5r0.1", "1.181x0.394r0.039"}));
    EXPECT_EQ(p.ToolListRecords(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ToolLibraryWindow, DeleteListMakesTheFirstRowCurrentNotSelectedAndTogglesRows) {
    Install();
    std::vector<ToolRecord> tools;
    // Twenty-five squares from 5 to 29, more than the panel can show at once, so that there is
    // something to scroll.
    for (int i = 0; i < 25; ++i) tools.push_back(Tool('B', {static_cast<float>(5 + i)}, {0}));
    ASSERT_TRUE(WriteToolFile(Library() + "B", tools));
    ToolLibrary& w = Load();
    w.ToolShape_Click(2);
    w.MenuAction("DeleteTool")->trigger();
    QApplication::processEvents();
    ToolListPanel& p = Panel();
    EXPECT_EQ(state.ToolListMode, kDeleteList);
    EXPECT_EQ(FromQString(p.ToolFrame->title()), "Delete Square");
    EXPECT_TRUE(p.ToolListMult->isVisible());
    EXPECT_FALSE(p.ToolListSngl->isVisible());
    EXPECT_EQ(p.ToolListMult->model()->rowCount(), 25);
    EXPECT_EQ(p.DeleteList().CurrentRow(), 0);
    // With the first row selected from the start, an Ok pressed too early would offer to delete a
    // tool nobody chose.
    EXPECT_TRUE(p.DeleteList().SelectedRows().empty());
    EXPECT_FALSE(p.ToolListMult->selectionModel()->isRowSelected(0, QModelIndex()));
    // 25 rows and a maximum of 7 mean that 18 rows fit into view.
    EXPECT_EQ(p.ListBar->maximum(), 7);

    auto* selection = p.ToolListMult->selectionModel();
    // Flips one row without touching the others; the row also becomes the current one, even when
    // the flip takes its selection away.
    const auto toggle = [&](int row) {
        selection->setCurrentIndex(p.ToolListMult->model()->index(row, 1),
                                   QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    };
    toggle(2);
    toggle(5);
    toggle(9);
    EXPECT_EQ(p.DeleteList().SelectedRows(), (std::vector<int>{2, 5, 9}));
    toggle(5);
    EXPECT_EQ(p.DeleteList().SelectedRows(), (std::vector<int>{2, 9}));
    // Row 5 is no longer selected but was the last one touched, so it stays current. Current row
    // and selection are separate things in this list.
    EXPECT_EQ(p.DeleteList().CurrentRow(), 5);

    // The shared scroll bar sets the top row of the table.
    p.ListBar->setValue(5);
    EXPECT_EQ(p.DeleteList().TopRow(), 5);
    // The value must reach the table itself and not just the stored top row, which rowAt(0)
    // confirms from the row drawn at the upper edge.
    EXPECT_EQ(p.ToolListMult->verticalScrollBar()->value(), 5);
    EXPECT_EQ(p.ToolListMult->rowAt(0), 5);
    // The table scrolled to a row far down: the bar follows.
    p.ToolListMult->scrollTo(p.ToolListMult->model()->index(24, 0));
    EXPECT_EQ(p.ListBar->value(), p.ToolListMult->verticalScrollBar()->value());
    // Bringing row 24, the last one, into view scrolls to the end, which is the maximum of 7.
    EXPECT_EQ(p.ListBar->value(), 7);

    // Ok asks before deleting; No leaves the file.
    const std::string before = dir.Read("data/Tools/PUNCH1/Full Library.B");
    ui.Answer(MessageAnswer::No);
    p.ToolOk->click();
    // Rows 2 and 9 are still selected, so the question counts two tools; row 5 was taken back.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Delete2 Tool(s) ?"});
    EXPECT_FALSE(p.ToolFrame->isVisible());
    EXPECT_EQ(state.ToolListMode, kNoList);
    EXPECT_EQ(SwitchedState(), "11111111");
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.B"), before);
}

TEST_F(ToolLibraryWindow, ADoubleClickRunsOkAndPrintLeavesTheListOpen) {
    Install();
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5})}));
    ToolLibrary& w = Load();
    w.EditTool_Click();
    ToolListPanel& p = Panel();
    test::RecordingPrinter printer;
    w.UsePrinter(printer);
    p.PrintToolsBttn->click();
    EXPECT_TRUE(ui.messages.empty());
    // Eleven lines before the tools and one for the single tool.
    ASSERT_EQ(printer.Printed().size(), 12u);
    EXPECT_EQ(printer.Printed()[5], "line 5:DIAMETER TOOLS");
    EXPECT_EQ(printer.Printed()[11].substr(0, 12), "line 5:5|31:");
    EXPECT_TRUE(p.ToolFrame->isVisible());
    // The menus stay off because the list is still open, in contrast to printing from the menu
    // with no list up.
    EXPECT_EQ(SwitchedState(), "00000000");

    test::EditorDriver driver;
    driver.Then([](ToolEditor& e) { e.InptCncl_Click(); });
    // The signal is emitted by hand, which spares the test a simulated mouse. It has to take the
    // same way as Ok and open the editor for that row.
    emit p.ToolListSngl->doubleClicked(p.ToolListSngl->model()->index(0, 1));
    EXPECT_EQ(driver.captions, std::vector<std::string>{"Edit Diameter"});
    EXPECT_EQ(driver.unforeseen, 0);
    EXPECT_FALSE(p.ToolFrame->isVisible());
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(ToolLibraryWindow, AShapeWithoutToolsBeepsAndOpensNoPanel) {
    Install();
    // This file is not empty, but it holds nothing to list: one empty record and one tool of size
    // 1000, which the list leaves out.
    ASSERT_TRUE(WriteToolFile(Library() + "C", {ToolRecord{}, Tool('C', {1000})}));
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5})}));
    ToolLibrary& w = Load();
    w.EditTool_Click();  // a list seen before leaves nothing behind
    Panel().ToolCncl->click();
    w.DeleteTool_Click();
    Panel().ToolCncl->click();
    // Three ways to have no tools: shape 3 has a file with nothing to list, and shapes 4 and 14
    // have no file yet.
    for (int shape : {3, 4, 14}) {
        w.ToolShape_Click(shape);
        // Taken anew for each shape, so that the two beeps, one for editing and one for deleting,
        // are counted apart from the earlier ones.
        const int beeps = ui.beeps;
        state.EditRecord = 4;
        w.EditTool_Click();
        EXPECT_EQ(ui.beeps, beeps + 1) << shape;
        w.DeleteTool_Click();
        EXPECT_EQ(ui.beeps, beeps + 2) << shape;
        EXPECT_FALSE(Panel().ToolFrame->isVisible()) << shape;
        EXPECT_EQ(state.ToolListMode, kNoList);
        EXPECT_EQ(state.EditRecord, 0);
        EXPECT_EQ(SwitchedState(), "11111111");
    }
    EXPECT_TRUE(FileExists(Library() + "D"));  // a missing shape file is created empty
    // The lists opened and cancelled earlier held a tool of shape A, so an empty table shows that
    // old rows were cleared too.
    EXPECT_EQ(Panel().ToolListSngl->model()->rowCount(), 0);
    EXPECT_EQ(Panel().ToolListMult->model()->rowCount(), 0);
    // An index without an entry in the shape menu opens no list and shows no message.
    w.ToolShape_Click(16);
    w.EditTool_Click();
    EXPECT_FALSE(Panel().ToolFrame->isVisible());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolLibraryWindow, AShapeFileThatCannotBeReadIsNamedAndOpensNoPanel) {
    Install();
    ASSERT_TRUE(MakeDirectories(Library() + "F"));  // a folder where the shape file belongs
    ToolLibrary& w = Load();
    w.ToolShape_Click(6);
    // Queued first, because the message appears while the click is being handled.
    ui.Answer(MessageAnswer::Ok);
    w.EditTool_Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(Library() + "F"), std::string::npos) << ui.messages[0].text;
    EXPECT_FALSE(Panel().ToolFrame->isVisible());
    EXPECT_EQ(state.ToolListMode, kNoList);
    EXPECT_EQ(SwitchedState(), "11111111");
}

TEST_F(ToolLibraryWindow, StationCodesAreWrittenOnAZizizoMachineOnlyWhenMissing) {
    // The description containing "ZIZIZO" is what sets this machine apart from the one in the next
    // test, which gets no code files.
    Install(test::MachineFiles{}, "Punch ZIZIZO 20");
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5})}));
    ASSERT_TRUE(WriteToolFile(Library() + "C", {Tool('C', {20, 0, 0, 2})}));
    // A file that exists already, with contents the program would not write itself, so that
    // overwriting it would be noticed.
    ASSERT_TRUE(ReplaceFile(Library() + "CMC", "codes typed in by hand\r\n"));
    ToolLibrary& w = Load();
    // Shape A is current from the start, so its code file is written during Load. The others
    // follow when their shape is chosen, as the check on BMC shows.
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.AMC"),
              "Diameter, 5 , 0 , 0 , 0 \r\nCodes for Station Selection   :\r\n"
              "Codes for Station Deselection :\r\n******\r\n");
    EXPECT_FALSE(FileExists(Library() + "BMC"));
    w.ToolShape_Click(2);
    EXPECT_TRUE(FileExists(Library() + "BMC"));
    EXPECT_TRUE(FileExists(Library() + "B"));
    w.ToolShape_Click(3);
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.CMC"), "codes typed in by hand\r\n");
    // Adds a tool after the code file was written. Choosing the shape again must leave that file
    // alone, so the 8 does not turn up in it.
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5}), Tool('A', {8})}));
    w.ToolShape_Click(1);
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.AMC").find("8"), std::string::npos);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolLibraryWindow, OtherMachinesGetNoStationCodes) {
    Install();
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5})}));
    ToolLibrary& w = Load();
    w.ToolShape_Click(2);
    // Goes through the folder instead of asking for single files, so a code file for another shape
    // would be found as well.
    for (const auto& e : ListDirectory(tree.DataDirectory() + "Tools/PUNCH1"))
        EXPECT_EQ(e.name.find("MC"), std::string::npos) << e.name;
}

TEST_F(ToolLibraryWindow, ExitAndClosingEndAtOnceWithoutWriting) {
    Install();
    ASSERT_TRUE(WriteToolFile(Library() + "A", {Tool('A', {5})}));
    ToolLibrary& w = Load();
    // The list is left open on purpose, to show that closing the window in the middle of an edit
    // does not touch the file.
    w.EditTool_Click();
    const std::string before = dir.Read("data/Tools/PUNCH1/Full Library.A");
    w.close();
    EXPECT_TRUE(w.Ended());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dir.Read("data/Tools/PUNCH1/Full Library.A"), before);

    // The first window has ended, so leaving through the menu is tried on a second one over the
    // same suite and state.
    ToolLibrary other(suite, state, ui);
    ASSERT_EQ(other.Form_Load().Outcome, ToolingStartOutcome::Started);
    other.show();
    other.MenuAction("ExitLibrary")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(other.Ended());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolLibraryWindow, WithoutTheDrawingPackageTheStartBeepsAndNamesIt) {
    tree.WriteConfig();
    tree.WriteMachineList({"1, \"Punch\", PUNCH1, Kalvonis, Brevlon", "******"});
    tree.WriteMachineFiles(test::MachineFiles{});
    // The program generator is installed and the drawing package is not, which is enough to refuse
    // the start.
    tree.InstallPrograms({"Tarniprg.exe"});
    ToolLibrary w(suite, state, ui);
    EXPECT_EQ(w.Form_Load().Outcome, ToolingStartOutcome::NotInstalled);
    EXPECT_EQ(ui.beeps, 1);
    // The window itself shows no message; the line naming what is absent is built by a separate
    // function, checked below.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(MissingDrawingProgramsLine(tree.ProgramDirectory()),
              "Tarnitol: the drawing package \"Tarnidrw\" is not installed in " + tree.ProgramDirectory());
    // With both programs gone, the two are joined into one sentence and the verb changes to the
    // plural.
    ASSERT_TRUE(RemoveFile(tree.ProgramDirectory() + "Tarniprg.exe"));
    EXPECT_EQ(MissingDrawingProgramsLine(tree.ProgramDirectory()),
              "Tarnitol: the drawing package \"Tarnidrw\" and the program generator \"Tarniprg\" are not "
              "installed in " + tree.ProgramDirectory());
    // A file that is there but cannot be run is named as such, not as not installed.
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarniprg", {"#!/bin/sh"});
    EXPECT_EQ(MissingDrawingProgramsLine(tree.ProgramDirectory()),
              "Tarnitol: the drawing package \"Tarnidrw\" is not installed in " + tree.ProgramDirectory() +
                  "; the program generator \"Tarniprg\" is there but cannot be run: " + tree.ProgramDirectory() +
                  "Tarniprg");
    // Now both files exist and neither can be run, so the line consists of two parts of the same
    // kind, split by a semicolon.
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnidrw.exe", {"#!/bin/sh"});
    EXPECT_EQ(MissingDrawingProgramsLine(tree.ProgramDirectory()),
              "Tarnitol: the drawing package \"Tarnidrw\" is there but cannot be run: " + tree.ProgramDirectory() +
                  "Tarnidrw.exe; the program generator \"Tarniprg\" is there but cannot be run: " +
                  tree.ProgramDirectory() + "Tarniprg");
}

TEST_F(ToolLibraryWindow, AFailedStartComesBackToTheCaller) {
    ToolLibrary w(suite, state, ui);  // no configuration at all
    const ToolingStart start = w.Form_Load();
    EXPECT_EQ(start.Outcome, ToolingStartOutcome::Failed);
    // The failure has to name the file concerned, so that the caller can tell the user what to
    // look at.
    EXPECT_FALSE(start.Failure.File.empty());
}

// A new user: the sample installation, Tarnitol started in its program folder as the front
// end's Tool Library entry starts it.
TEST(ToolLibrarySample, ListsTheSampleLibrary) {
    test::FormsApp();
    test::TempDir dir;
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
    ASSERT_TRUE(install);
    ASSERT_EQ(install->Wait(), 0);
    // Ends in a slash because file names are appended to it directly.
    const std::string program = dir / "site/program/";
    EXPECT_TRUE(ProgramExists(program, "Tarnitol.exe"));
    Suite suite;
    suite.StartDirectory = program;
    ToolLibraryState state;
    test::ScriptedUi ui;
    ToolLibrary w(suite, state, ui);
    const ToolingStart start = w.Form_Load();
    ASSERT_EQ(start.Outcome, ToolingStartOutcome::Started) << start.Failure.Text();
    EXPECT_EQ(w.StatusBar->Texts().Left, " Full Library ");
    EXPECT_EQ(w.StatusBar->Texts().Right, "Punch One 30 Station Turret ");
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(w.MenuAction("DefaultTool(" + std::to_string(i) + ")")->isChecked()) << i;
    w.EditTool_Click();
    ToolListPanel& p = *w.ToolPanel;
    ASSERT_EQ(state.ToolListMode, kEditList);
    // The numbers and texts from here on describe the sample library, so a change to the sample
    // data has to be followed here.
    EXPECT_EQ(p.ToolListSngl->model()->rowCount(), 6);
    EXPECT_EQ(FromQString(p.ToolListSngl->model()->index(2, 0).data().toString()), "12.7");
    EXPECT_EQ(FromQString(p.ToolListSngl->model()->index(2, 1).data().toString()), "A Station, B Station");
    p.ToolCncl->click();
    w.ToolShape_Click(5);
    // Opens the delete list just to read it. No row is chosen and Ok is not pressed, so the sample
    // stays unchanged.
    w.DeleteTool_Click();
    EXPECT_EQ(FromQString(p.ToolListMult->model()->index(0, 0).data().toString()), "20x10r2.5");
    EXPECT_EQ(FromQString(p.ToolListMult->model()->index(0, 2).data().toString()), "idx, 0, 90");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.beeps, 0);
}

}  // namespace
}  // namespace tarnivex
