// What the background receive tells while the user works in the front end: it never takes the
// keys or the clicks of the window in use. It goes into one notice that never takes the focus
// and gathers what comes (a batch of programs replaced is one notice naming them all); while a
// menu is open it waits for the menu to close; File > Exit acts at once whatever waits.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include "fixtures/event_wait.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/news_form.h"
#include "frontend/forms/receive_form.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using test::SimControl;
using namespace std::chrono_literals;

std::vector<std::string> TextCms(int port, int timeOutMs) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : " + std::to_string(timeOutMs)};
}

std::string Header(const std::string& name) { return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n"; }

// The usual suite on machine 1 (PUNCH1): its control on COM3, the background receive on COM5.
class BackgroundNewsTest : public ::testing::Test {
protected:
    explicit BackgroundNewsTest(int backgroundTimeOutMs = 10000) : tree(dir) {
        test::FormsApp();
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), TextCms(3, 10000));
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", TextCms(5, backgroundTimeOutMs));
        suite.StartDirectory = tree.ProgramDirectory();
        window = std::make_unique<FrontEnd>(suite, ui);
        const Status s = window->Form_Load();
        EXPECT_TRUE(s.Ok) << s.Text();
        MakeDirectories(suite.JobDirectory);
        window->EndProgram = [this](int code) { endedWith = code; };
        window->show();
        window->activateWindow();
        Idle(50ms);
    }
    ~BackgroundNewsTest() override {
        ui.onEvents = ui.onWait = nullptr;
        window.reset();
    }
    // The main window's events run until `done`.
    bool IdleUntil(const std::function<bool()>& done) {
        return test::TurnUntil(done, [] {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        });
    }
    void Idle(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    }
    // Keys as the user presses them: to the menu that is open, else to the widget that has the
    // focus, whichever it is.
    void Press(int key, const QString& text = {}) {
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "no window has the focus";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(to, &press);
    }
    void Type(const std::string& keys) {
        for (const char c : keys) Press(Qt::Key_unknown, QString(QChar(c)));
    }
    // What the notice holds, and whether it is up.
    std::vector<std::string> Notice() const { return window->News->Texts(); }
    bool NoticeUp() const { return window->News->isVisible(); }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobDirectory + name).value_or("<missing>");
    }

    test::TempDir dir;
    test::SuiteTree tree;
    SimControl control;  // COM3, the machine's control
    SimControl other;    // COM5, the background receive's
    Suite suite;
    test::ScriptedUi ui;
    std::unique_ptr<FrontEnd> window;
    int endedWith = -1;
};

// The user has typed part of a name into the receive dialog when the rest of a transfer cut
// before comes in on the background's port and is kept aside. Its message goes into the notice,
// which takes no focus: the rest of the name and Return go to the dialog, which receives the
// program its control sends next.
TEST_F(BackgroundNewsTest, ANameTypedInTheReceiveDialogKeepsItsKeysWhenARestIsTold) {
    window->MenuAction("CommsItem(2)")->trigger();
    QCoreApplication::processEvents();
    ReceiveForm* form = window->ReceiveDialog();
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    ASSERT_TRUE(IdleUntil([&] { return QApplication::focusWidget() == form->ReceiveCombo; }));
    Type("PAR");
    // A dialog's transfer on the background's port was cut: the control goes on with its rest.
    window->Receiver->Receive.Engine().Continue();
    window->Receiver->Receive.Engine().Sync();
    // Its end mark ends it; the control's next program follows at once.
    const std::string rest = "N90 X5\r\nN100 X6\r\n%\r\n";
    other.Send(rest + Header("NEXT") + "%\r\nN1 X1\r\n%\r\n");
    ASSERT_TRUE(IdleUntil([&] { return !ui.messages.empty() || NoticeUp(); }));
    Idle(50ms);
    EXPECT_TRUE(ui.messages.empty()) << "a box: " << ui.messages.front().text;
    ASSERT_EQ(Notice().size(), 1u);
    EXPECT_EQ(Notice()[0], "Incomplete Data Received On COM5 !\n\n" + std::to_string(rest.size()) +
                               " Characters Came After A Transfer Was Cut Off, Up To Its End Of Program, With No Program "
                               "Header Before Them: They Continue That Transfer.\n\nThe Data Received Was Kept As " +
                               suite.JobDirectory + "Received.rcv");
    EXPECT_FALSE(window->News->isActiveWindow());
    EXPECT_TRUE(form->isActiveWindow());
    // Up away from the dialog: a click meant for the dialog lands on the dialog.
    EXPECT_FALSE(window->News->frameGeometry().intersects(form->frameGeometry()))
        << "notice " << window->News->frameGeometry().x() << "," << window->News->frameGeometry().y() << " "
        << window->News->frameGeometry().width() << "x" << window->News->frameGeometry().height() << ", dialog "
        << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width() << "x"
        << form->frameGeometry().height();
    EXPECT_EQ(QApplication::focusWidget(), form->ReceiveCombo);
    Type("T9");
    EXPECT_EQ(form->ReceiveCombo->currentText().toStdString(), "PART9");
    // Return is the dialog's Ok: it waits for the program, which the control sends now.
    const std::string program = "N1 X1\r\nN2 Y2\r\n%";
    bool sent = false;
    ui.onEvents = ui.onWait = [&] {
        if (!sent && window->Receiver->Port.Taken()) {
            sent = true;
            control.Send(program);
        }
    };
    ui.Answer(MessageAnswer::Ok);
    Press(Qt::Key_Return, "\r");
    ui.onEvents = ui.onWait = nullptr;
    EXPECT_TRUE(sent);
    EXPECT_EQ(Job("PART9.prg"), "N1 X1\r\nN2 Y2\r\n%\r\n");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "\"PART9\" Received !");
    EXPECT_EQ(Job("Received.rcv"), rest);
    EXPECT_EQ(Job("NEXT.prg"), "%\r\nN1 X1\r\n%\r\n");
    EXPECT_EQ(Notice().size(), 1u);
}

// The receive dialog waits for its program when a program the folder holds comes in again on
// the background's port: its message goes into the notice, and Esc, pressed then, is the
// dialog's Abort, which ends the receive at once.
TEST_F(BackgroundNewsTest, AnAbortPressedWhenNewsComesAbortsTheReceive) {
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "B1.prg", "old\r\n").Ok);
    window->MenuAction("CommsItem(2)")->trigger();
    QCoreApplication::processEvents();
    ReceiveForm* form = window->ReceiveDialog();
    ASSERT_NE(form, nullptr);
    form->activateWindow();
    ASSERT_TRUE(IdleUntil([&] { return QApplication::focusWidget() == form->ReceiveCombo; }));
    Type("PART5");
    bool sent = false;
    bool pressed = false;
    ui.onEvents = ui.onWait = [&] {
        if (!window->Receiver->Port.Taken()) return;
        if (!sent) {
            sent = true;
            other.Send(Header("B1") + "%\r\nN1 X1\r\n%\r\n");
        }
        if (!pressed && NoticeUp() && QApplication::focusWidget() == form->ReceiveAbrt) {
            pressed = true;
            Press(Qt::Key_Escape);
        }
    };
    ui.Answer(MessageAnswer::Ok);
    const auto began = std::chrono::steady_clock::now();
    Press(Qt::Key_Return, "\r");
    ui.onEvents = ui.onWait = nullptr;
    EXPECT_TRUE(pressed);
    // Well before the dialog's own time-out of 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 8s);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Nothing Received !");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "PART5.prg"));
    EXPECT_EQ(Notice(), std::vector<std::string>{
                            "\"B1\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !"});
}

// A control sends again a batch of programs the folder holds: one notice names every one it
// replaced, and no box; File > Exit acts at once, and the program ends once the notice is closed.
TEST_F(BackgroundNewsTest, ABatchOfProgramsReplacedIsOneNoticeNamingThemAllAndExitActs) {
    std::vector<std::string> names;
    std::string batch;
    for (int n = 1; n <= 40; ++n) {
        const std::string name = "B" + std::to_string(100 + n);
        names.push_back(name);
        ASSERT_TRUE(ReplaceFile(suite.JobDirectory + name + ".prg", "old\r\n").Ok);
        batch += Header(name) + "%\r\nN1 X" + std::to_string(n) + "\r\n%\r\n";
    }
    other.Send(batch);
    ASSERT_TRUE(IdleUntil([&] { return Notice().size() >= names.size() || ui.messages.size() >= names.size(); }));
    Idle(50ms);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.size() << " boxes, the first: " << ui.messages.front().text;
    std::vector<std::string> told;
    for (const std::string& name : names)
        told.push_back("\"" + name + "\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
    EXPECT_EQ(Notice(), told);
    EXPECT_TRUE(NoticeUp());
    EXPECT_EQ(window->News->NewsLabel->text().toStdString(), "40 Messages");
    EXPECT_EQ(Job("B140.prg"), "%\r\nN1 X40\r\n%\r\n");
    // File > Exit: the window goes at once; the notice stays until it is read.
    window->MenuAction("ExitItem")->trigger();
    ASSERT_TRUE(IdleUntil([&] { return !window->isVisible(); }));
    Idle(100ms);
    EXPECT_EQ(endedWith, -1);
    EXPECT_TRUE(NoticeUp());
    EXPECT_EQ(Notice().size(), told.size());
    window->News->NewsClose->click();
    ASSERT_TRUE(IdleUntil([&] { return endedWith != -1; }));
    EXPECT_EQ(endedWith, 0);
    EXPECT_TRUE(ui.messages.empty());
}

class BackgroundNewsInAMenuTest : public BackgroundNewsTest {
protected:
    BackgroundNewsInAMenuTest() : BackgroundNewsTest(300) {}
};

// A program that does not end comes in while the user is in the Setup menu: its time-out is
// told once the menu has closed, and the menu keeps its keys meanwhile.
TEST_F(BackgroundNewsInAMenuTest, ATimeOutWhileTheSetupMenuIsOpenWaitsForTheMenuToClose) {
    QMenu* setup = window->MenuAction("SetupMenu")->menu();
    ASSERT_NE(setup, nullptr);
    setup->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(IdleUntil([&] { return QApplication::activePopupWidget() == setup; }));
    other.Send("N1\r\nN2");
    ASSERT_TRUE(IdleUntil([&] { return FileExists(suite.JobDirectory + "Received.rcv"); }));
    // Filed and logged; what it has to say waits for the menu.
    ASSERT_TRUE(IdleUntil([&] { return window->ReceiveList->count() == 1; }));
    Idle(300ms);
    EXPECT_TRUE(ui.messages.empty()) << "a box: " << ui.messages.front().text;
    EXPECT_FALSE(NoticeUp());
    EXPECT_EQ(QApplication::activePopupWidget(), setup);
    // The menu has the keys: Down moves through its entries.
    QAction* before = setup->activeAction();
    Press(Qt::Key_Down);
    EXPECT_NE(setup->activeAction(), before);
    EXPECT_NE(setup->activeAction(), nullptr);
    Press(Qt::Key_Escape);
    ASSERT_TRUE(IdleUntil([&] { return NoticeUp(); }));
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(Notice().size(), 1u);
    EXPECT_EQ(Notice()[0], "Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 0.3 Seconds: "
                           "No Program Was Stored.\n\nThe Data Received Was Kept As " +
                               suite.JobDirectory + "Received.rcv");
}

}  // namespace
}  // namespace tarnivex
