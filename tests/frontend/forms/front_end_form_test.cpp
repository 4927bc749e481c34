/*
 * Drives a real front-end window against a suite of files built in a temporary folder, and checks
 * what its menus, status line, received-programs panel and lists then show. The fixture writes the
 * files first. A test then changes them, constructs the window and loads it, since the load takes
 * its machine and entries from those files. Clicks go through the menu actions, message boxes take
 * answers queued beforehand, and launched programs are shell scripts that the wait callback lets
 * go. Further down, a counting delegate measures how much list work each program handed to the
 * background receive costs.
 */
#include "material/material_request.h"
#include "frontend/forms/front_end.h"

#include <algorithm>
#include <functional>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/suite.h"
#include "dialog_fixture.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "common/forms/list_fill.h"
#include "frontend/receive/background_receive.h"
#include "frontend/forms/background_receiver.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// A child that copies the request file to "<name>.request" and runs until "<name>.release"
// appears in the program folder.
void InstallWaitingChild(const std::string& path, const std::string& name) {
    // Both file names are relative, so the script works only when started with the program folder
    // as its current folder. A failed copy is silent and shows up later as a missing ".request"
    // file. The loop has no limit of its own: a test that never writes the release file leaves the
    // child running.
    const std::string script = "#!/bin/sh\ncp Settings.cfg " + name + ".request 2>/dev/null\n" +
                               "while [ ! -e " + name + ".release ]; do sleep 0.01; done\n";
    ASSERT_TRUE(ReplaceFile(path, script));
    // The launcher starts the script as a program, so it needs its execute bit.
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

// Member order matters here: the tree is built from the temporary folder, so the folder has to be
// declared first. The suite and the scripted answers belong to the fixture and so outlive the
// window each test makes as a local.
class FrontEndFormTest : public ::testing::Test {
protected:
    FrontEndFormTest() : tree(dir) {
        // Qt needs its application object before the first widget is constructed, so this comes
        // ahead of any window.
        test::FormsApp();
        // The window's events flow while the launcher waits; its onWait runs on every pass.
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        suite.StartDirectory = tree.ProgramDirectory();
    }
    // One machine of the given type code; no machine list beyond it.
    void SingleMachine(int typeCode) {
        // Replaces the two-machine list of the standard tree, so call it after Standard() and
        // before the window loads.
        tree.WriteMachineList({"1, \"Only Machine\", ONLY1, Kalvonis, Brevlon", "******"});
        test::MachineFiles m;
        m.stem = "ONLY1";
        m.typeCode = typeCode;
        tree.WriteMachineFiles(m);
    }
    // An ASSERT in a helper leaves only the helper. After a failed load the test body still goes
    // on, and its later failures follow from this one.
    void Load(FrontEnd& window) {
        const Status status = window.Form_Load();
        ASSERT_TRUE(status.Ok) << status.File << ": " << status.Cause;
    }
    void Click(FrontEnd& window, const std::string& key) {
        QAction* action = window.MenuAction(key);
        ASSERT_NE(action, nullptr) << key;
        ASSERT_TRUE(action->isEnabled()) << key;
        action->trigger();
        // For an entry that launches a program, this call comes back only once the handler's wait
        // for that program is over, so a test can check the end state right after Click.
        QCoreApplication::processEvents();  // the handler runs queued
    }
    // Reads the action's own visible flag, which does not depend on the window being on screen;
    // most tests here never show it. The key must name an existing action.
    bool Shown(FrontEnd& window, const std::string& key) { return window.MenuAction(key)->isVisible(); }
    std::string Program(const std::string& name) const { return tree.ProgramDirectory() + name; }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    test::ScriptedUi ui;
    // The wait callbacks are written before the window exists, so they reach it through this
    // pointer. Set it before the click that starts a wait.
    FrontEnd* window_ = nullptr;  // for the wait-loop checks
};

TEST_F(FrontEndFormTest, LoadSetsTitleMenusAndStatusLine) {
    FrontEnd window(suite, ui);
    Load(window);
    EXPECT_EQ(window.windowTitle().toStdString(), "Tarnivex 32  (8.0)");
    EXPECT_EQ(window.StatusBar->Texts().Left, " Tarnivex");
    EXPECT_EQ(window.StatusBar->Texts().Right, "Punch One 20 Station ");
    // Asked relative to the window because the window is not shown in this test: plain isVisible()
    // would be false whatever the panel's state.
    EXPECT_FALSE(window.ReceiveFrame->isVisibleTo(&window));
    // Captions as designed, "&&" showing one "&".
    EXPECT_EQ(window.MenuAction("ShapeManager")->text().toStdString(), "Shapes && Tooling");
    EXPECT_EQ(window.MenuAction("ExitItem")->text().toStdString(), "E&xit");
}

TEST_F(FrontEndFormTest, MenusFollowTheInstallationAndMachine) {
    struct Case {
        const char* name;
        int singleTypeCode;  // 0: the two-machine list, machine 2 configured
        bool machineItemEnabled;
        bool toolLibrary;
        bool profileSettings;
        const char* right;
    };
    const Case cases[] = {
        {"punching only", 10, false, true, false, "Only Machine "},
        {"profiling only", 5, false, false, true, "Only Machine "},
        {"two machines, the combined one chosen", 0, true, true, true, "Combi One Punch And Laser "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew on each pass, since a single-machine case has replaced the machine list.
        // Without this the two-machine case would still find only one machine.
        tree.Standard();
        if (c.singleTypeCode) SingleMachine(c.singleTypeCode);
        else tree.WriteConfig(" 2 ");
        // A suite of its own for each case keeps what one load filled in from reaching the next.
        Suite s;
        s.StartDirectory = tree.ProgramDirectory();
        FrontEnd window(s, ui);
        Load(window);
        EXPECT_TRUE(Shown(window, "MachineItem"));
        EXPECT_EQ(window.MenuAction("MachineItem")->isEnabled(), c.machineItemEnabled);
        EXPECT_EQ(Shown(window, "ToolLibrary"), c.toolLibrary);
        EXPECT_EQ(Shown(window, "ProfileSettings"), c.profileSettings);
        for (const char* key : {"DrawingPackage", "CreateProgram", "MaterialDatabase", "RestoreItem"})
            EXPECT_TRUE(Shown(window, key)) << key;
        for (const char* key : {"NestingPackage", "ReverseEngineering", "RainerMenu", "ExecItem(1)", "Manuals"})
            EXPECT_FALSE(Shown(window, key)) << key;
        EXPECT_EQ(window.StatusBar->Texts().Right, c.right);
    }
}

TEST_F(FrontEndFormTest, WithoutTheDrawingPackageItsEntriesAreHidden) {
    // Removed before the load, which is when the window decides which entries to show.
    RemoveFile(Program("Tarnidrw.exe"));
    FrontEnd window(suite, ui);
    Load(window);
    for (const char* key : {"DrawingPackage", "CreateProgram", "ToolLibrary", "MaterialDatabase", "StockManager"})
        EXPECT_FALSE(Shown(window, key)) << key;
    EXPECT_TRUE(Shown(window, "ShapeManager"));
    EXPECT_TRUE(Shown(window, "DataMenuComms"));
}

TEST_F(FrontEndFormTest, MissingProgramIsReportedAndMenusStayEnabled) {
    FrontEnd window(suite, ui);
    Load(window);
    // The box comes up inside the click, so its answer has to be queued first.
    ui.Answer(MessageAnswer::Ok);
    Click(window, "ToolLibrary");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Tool Library is Unavailable !");
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_TRUE(ui.messages[0].beep);
    // Enabling is checked in two places, the window's own menu state and the Qt action. The action
    // is judged only where it is shown.
    for (const auto& key : TopLevelMenus()) {
        if (key == "Manuals") continue;
        EXPECT_TRUE(window.Menus().Enabled(key)) << key;
        // Qt reports a hidden action as disabled.
        EXPECT_TRUE(!Shown(window, key) || window.MenuAction(key)->isEnabled()) << key;
    }
    EXPECT_TRUE(window.MenuAction("ToolLibrary")->isEnabled());
}

TEST_F(FrontEndFormTest, MaterialDatabaseGetsItsRequestWhichIsGoneAfterwards) {
    InstallWaitingChild(Program("Kalvonis"), "Kalvonis");
    // Starts true and is and-ed on every pass, so a single pass with the entry enabled makes it
    // false for good. It cannot stay true for want of passes: only this callback writes the
    // release file that lets the child end.
    bool disabled = true;
    ui.onWait = [&] {
        disabled = disabled && !window_->MenuAction("MaterialDatabase")->isEnabled();
        // The copy may exist before cp has finished writing it. The child looks for the release
        // only after cp returns, so the copy is whole by the time Click comes back.
        if (FileExists(Program("Kalvonis.request"))) tree.WriteLines(Program("Kalvonis.release"), {});
    };
    FrontEnd window(suite, ui);
    window_ = &window;
    Load(window);
    Click(window, "MaterialDatabase");
    // A missing copy becomes an empty list and fails the comparison. The last expected line is
    // computed because it depends on the process that writes the request, here the test itself.
    EXPECT_EQ(ReadTextLines(Program("Kalvonis.request")).value_or(std::vector<std::string>{}),
              (std::vector<std::string>{"1", "******", RequestWriterLine(ThisRequestWriter())}));
    EXPECT_FALSE(FileExists(Program("Settings.cfg")));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(window.MenuAction("MaterialDatabase")->isEnabled());
}

TEST_F(FrontEndFormTest, LaunchedGeneratorDisablesItsEntryUntilItEndsThenReloads) {
    InstallWaitingChild(Program("Tarniprg.exe"), "Tarniprg");
    int passes = 0;
    bool entryDisabled = true;
    bool othersEnabled = true;
    ui.onWait = [&] {
        ++passes;
        entryDisabled = entryDisabled && !window_->MenuAction("CreateProgram")->isEnabled();
        othersEnabled = othersEnabled && window_->MenuAction("DrawingPackage")->isEnabled() &&
                        window_->MenuAction("ToolLibrary")->isEnabled() &&
                        window_->MenuAction("FileMenu")->isEnabled();
        // Passes 1 and 2 see the generator still running, and the third lets it go. The
        // configuration is written before the release file because the child may end at once, and
        // the window then reloads from it.
        if (passes == 3) {
            // The generator switches to the combined machine before it ends.
            tree.WriteConfig(" 2 ");
            tree.WriteLines(Program("Tarniprg.release"), {});
        }
    };
    FrontEnd window(suite, ui);
    window_ = &window;
    Load(window);
    // Hidden for the first machine, so finding it shown later proves that the reload took place.
    EXPECT_FALSE(Shown(window, "ProfileSettings"));
    Click(window, "CreateProgram");
    EXPECT_GE(passes, 3);
    EXPECT_TRUE(entryDisabled);
    EXPECT_TRUE(othersEnabled);
    EXPECT_TRUE(window.MenuAction("CreateProgram")->isEnabled());
    // Reloaded: the new machine's menus and status line.
    EXPECT_EQ(suite.MachineNumber, 2);
    EXPECT_TRUE(Shown(window, "ProfileSettings"));
    EXPECT_EQ(window.StatusBar->Texts().Right, "Combi One Punch And Laser ");
}

TEST_F(FrontEndFormTest, RestoreWithoutARestorableDrawingSaysSo) {
    FrontEnd window(suite, ui);
    Load(window);
    ui.Answer(MessageAnswer::Ok);
    Click(window, "RestoreItem");
    EXPECT_EQ(ui.Texts().back(), "No Restorable Drawing Available !");
    EXPECT_TRUE(ui.messages.back().beep);
}

TEST_F(FrontEndFormTest, ReceivedProgramsPanel) {
    tree.WriteLines(Program("Receive.lst"), {"PUNCH1  Tarnivex  P100", "PUNCH1  Tarnivex  P101"});
    FrontEnd window(suite, ui);
    Load(window);
    // Visibility and focus count only in a window that is shown, so this test needs it on screen.
    window.show();
    ASSERT_TRUE(window.ReceiveFrame->isVisible());
    ASSERT_EQ(window.ReceiveList->count(), 2);
    EXPECT_EQ(window.ReceiveList->item(1)->text().toStdString(), "PUNCH1  Tarnivex  P101");
    // Clicking into the list leaves nothing selected and moves to the button.
    window.ReceiveList->setCurrentRow(1);
    // Called directly, so the check does not depend on the platform delivering a focus event.
    window.ReceiveList_GotFocus();
    EXPECT_EQ(window.ReceiveList->currentRow(), -1);
    // Application-wide focus needs an active window, which a test display may not grant. The
    // window's own focusWidget() remembers the chosen child even then, so any of the three will
    // do.
    EXPECT_TRUE(window.ReceiveButton->hasFocus() || QApplication::focusWidget() == window.ReceiveButton ||
                window.focusWidget() == window.ReceiveButton);
    window.ReceiveButton->click();
    EXPECT_FALSE(window.ReceiveFrame->isVisible());
    EXPECT_FALSE(FileExists(Program("Receive.lst")));
}

TEST_F(FrontEndFormTest, TheReceivedProgramsPanelShowsItsLinesWhole) {
    const std::string line = "BRACKET-LEFT-2 in Tarnivex for Combi One Punch And Laser";
    tree.WriteLines(Program("Receive.lst"), {line});
    FrontEnd window(suite, ui);
    Load(window);
    window.show();
    // Lets the layout settle, as the list has its final width only after that.
    QCoreApplication::processEvents();
    ASSERT_EQ(window.ReceiveList->count(), 1);
    // The line fits the list as the window opens, and is never cut with "...".
    const int needed = QFontMetrics(window.ReceiveList->font()).horizontalAdvance(QString::fromStdString(line));
    // The viewport is the area rows are drawn in, without the frame or a vertical scroll bar.
    EXPECT_GE(window.ReceiveList->viewport()->width(), needed);
    EXPECT_EQ(window.ReceiveList->textElideMode(), Qt::ElideNone);
}

// The work a list does: rows made and torn down, and lines whose text is measured to lay them
// out (a row that carries its own size is not measured again).
class ListWork : public QStyledItemDelegate {
public:
    // The list becomes the parent of an object the test makes on the stack. That works because it
    // is declared after the window: it is destroyed first and takes itself off the list's
    // children. In the other order the list would delete a stack object.
    explicit ListWork(QListWidget* list) : QStyledItemDelegate(list) {
        list->setItemDelegate(this);
        QAbstractItemModel* model = list->model();
        // Both ends of the range are included: rows 2 to 4 count as 4 - 2 + 1 = 3.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { made += last - first + 1; });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { tornDown += last - first + 1; });
        // A model reset sends no signal for removed rows, so the rows are counted just before they
        // go. Without this a list cleared and filled again would seem to tear nothing down.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, model] { tornDown += model->rowCount(); });
        QCoreApplication::processEvents();  // the list laid out again with this delegate
        // Zeroed after the layout above, so that measuring the rows already there is not charged
        // to the programs that follow.
        made = tornDown = measured = 0;
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(Qt::SizeHintRole).isValid()) ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    int made = 0;
    int tornDown = 0;
    // Mutable because sizeHint() is const in Qt and has to count all the same.
    mutable int measured = 0;
};

// The background receive hands the window a whole program that came on its line, and files it.
void HandOver(FrontEnd& window, const std::string& folder, const std::string& bytes, int n) {
    // Builds by hand what the port reader would deliver: a file with the bytes, and a span that
    // ends at its end mark and covers them all. The number keeps both the file name and the unit
    // distinct.
    PortUnit unit;
    unit.file = folder + "Handed" + std::to_string(n) + ".tmp";
    ASSERT_TRUE(ReplaceFile(unit.file, bytes));
    unit.port = 1;
    unit.span.Kind = SpanKind::Program;
    unit.span.End = SpanEnd::Mark;
    unit.span.Finish = bytes.size();
    unit.span.Unit = static_cast<std::uint64_t>(n);
    window.Receiver->Receive.Take(unit);
    // Filing has to be finished before the events are turned, or the window might not yet have the
    // new row when the caller counts.
    window.Receiver->Receive.WaitUntilFiled();
    QCoreApplication::processEvents();
}

// Filing into folders of thousands of programs, the window rebuilt its whole list for each
// program: every row torn down, made again and its text measured. A program now adds its own row
// alone, as much work in a list of 5,000 as in one of 10; a log longer than the panel shows its
// newest lines, and the oldest row goes as each new one comes.
TEST_F(FrontEndFormTest, AProgramReceivedAddsItsRowAloneHoweverLongTheList) {
    for (const int lines : {10, 5000}) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        // A log shorter than the panel's limit is shown whole, a longer one only up to the limit.
        const int rows = std::min(lines, static_cast<int>(kReceiveListShown));
        std::vector<std::string> log;
        for (int n = 1; n <= lines; ++n) log.push_back("OLD" + std::to_string(n) + " in Tarnivex");
        tree.WriteLines(Program("Receive.lst"), log);
        FrontEnd window(suite, ui);
        Load(window);
        MakeDirectories(suite.JobDirectory);
        // The pass before filed its programs in this same folder. They are removed so that the
        // names start at "New Program 1" again, as the checks below expect. The folder's path is
        // known only after the load.
        for (const DirEntry& e : ListDirectory(suite.JobDirectory)) RemoveFile(suite.JobDirectory + e.name);
        window.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(window.ReceiveList->count(), rows);
        // With 10 lines all shown this is OLD1; when the limit cuts the log, it is the first line
        // after those left out.
        EXPECT_EQ(window.ReceiveList->item(0)->text().toStdString(), "OLD" + std::to_string(lines - rows + 1) + " in Tarnivex");
        ListWork work(window.ReceiveList);
        for (int n = 1; n <= 3; ++n) HandOver(window, tree.ProgramDirectory(), "N" + std::to_string(n) + "\r\n%\r\n", n);
        // How many old rows must make way for the three new ones: 0 while there is room for them,
        // 3 when the list is already at its limit.
        const int full = std::max(0, rows + 3 - static_cast<int>(kReceiveListShown));
        ASSERT_EQ(window.ReceiveList->count(), rows + 3 - full);
        const int last = window.ReceiveList->count() - 1;
        // Compares only the start of the line, so whatever follows the job name may differ.
        EXPECT_EQ(window.ReceiveList->item(last)->text().toStdString().rfind("New Program 3 in Tarnivex", 0), 0u)
            << window.ReceiveList->item(last)->text().toStdString();
        // The newest old line stands right before the three new ones, which shows that they were
        // added at the end and in order.
        EXPECT_EQ(window.ReceiveList->item(last - 3)->text().toStdString(), "OLD" + std::to_string(lines) + " in Tarnivex");
        EXPECT_EQ(work.made, 3);
        EXPECT_EQ(work.tornDown, full);
        EXPECT_EQ(work.measured, 3);
        // Cleared, the next program's line is the whole list.
        window.ReceiveButton->click();
        // Clearing the panel leaves the filed programs alone, so the numbering goes on at 4.
        HandOver(window, tree.ProgramDirectory(), "N4\r\n%\r\n", 4);
        ASSERT_EQ(window.ReceiveList->count(), 1);
        EXPECT_EQ(window.ReceiveList->item(0)->text().toStdString().rfind("New Program 4 in Tarnivex", 0), 0u);
        EXPECT_TRUE(window.ReceiveFrame->isVisible());
        ui.messages.clear();
    }
}

TEST_F(FrontEndFormTest, ListsTakeComputedEntries) {
    const std::string job = tree.JobRoot() + "PUNCH1/Tarnivex/";
    // A exists as both a drawing and a program, B only as a program and C only as a drawing, so
    // each kind gives a different list. Kind 3 takes both sorts and names A once.
    for (const char* n : {"A.drw", "A.prg", "B.prg", "C.drw"}) tree.WriteLines(job + n, {"x"});
    // Loaded only to fill in the suite's machine stem and job directory name, which the calls
    // below use.
    FrontEnd window(suite, ui);
    Load(window);
    // One list serves all three kinds, so a fill that failed to clear the earlier rows would show.
    QListWidget list;
    struct Case {
        int kind;
        std::vector<std::string> items;
    };
    for (const Case& c : {Case{1, {"A", "C"}}, Case{2, {"A", "B"}}, Case{3, {"A", "B", "C"}}}) {
        ApplyListFill(&list, FillFileList(suite, suite.MachineStem, suite.JobDirectoryName, "B", 2, c.kind, ""));
        std::vector<std::string> shown;
        for (int i = 0; i < list.count(); ++i) shown.push_back(list.item(i)->text().toStdString());
        EXPECT_EQ(shown, c.items) << c.kind;
        // B is the name asked to be selected. Kind 1 lists A and C, so no row is current (-1); in
        // the other two B is at index 1.
        const bool hasB = c.kind != 1;
        EXPECT_EQ(list.currentRow(), hasB ? 1 : -1) << c.kind;
    }
    QComboBox box;
    ApplyListFill(&box, FillDirectoryList(suite, suite.MachineStem, "Tarnivex", false, true, 2));
    ASSERT_EQ(box.count(), 1);
    EXPECT_EQ(box.currentText().toStdString(), "Tarnivex");
}

}  // namespace
}  // namespace tarnivex
