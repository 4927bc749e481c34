// The receive dialog beside the background receive: the port borrowed or left to it, its messages
// and panel, a device removed and back, a line lost, and a dialog opened while a program comes in.
#include <gtest/gtest.h>

#include "receive_form_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::SimControl;
using test::TextSender;
using namespace std::chrono_literals;
using test::ReceiveFormTest;
using test::TextCms;

TEST_F(ReceiveFormTest, OnTheBackgroundPortTheDialogBorrowsThePortForTheTransferOnly) {
    Background(3);
    Load();
    ASSERT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM3");
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(BackgroundOpen());  // the dialog open takes nothing
    ControlScript script(control, TextSender("", "N1\r\n%"));
    ui.Answer(MessageAnswer::Ok);
    bool heldDuring = false;
    std::string status;
    Receive(form, "PART6", &script, [&] {
        heldDuring = heldDuring || BackgroundOpen();
        status = window->StatusBar->Texts().Centre;
    });
    EXPECT_FALSE(heldDuring);
    EXPECT_EQ(status, "COM3 In Use");
    EXPECT_EQ(Job("PART6.prg"), "N1\r\n%\r\n");
    EXPECT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM3");
    // Listening again on the port the dialog gave back.
    control.Send("N9\r\n%");
    // Filed, then shown in the panel at the window's next turn, below the dialog's program.
    EventsUntil([&] { return FileExists(suite.JobDirectory + "New Program 1.prg") && window->ReceiveList->count() >= 2; });
    EXPECT_EQ(Job("New Program 1.prg"), "N9\r\n%\r\n");
    ASSERT_EQ(window->ReceiveList->count(), 2);
    EXPECT_EQ(window->ReceiveList->item(0)->text().toStdString().rfind("PART6 in ", 0), 0u);
    EXPECT_TRUE(window->ReceiveFrame->isVisibleTo(window.get()));
}

TEST_F(ReceiveFormTest, OnAnotherPortTheBackgroundReceiveGoesOnDuringTheTransfer) {
    Load();
    ASSERT_TRUE(BackgroundOpen());
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(BackgroundOpen());
    // The dialog's control sends slowly; the other control sends a program meanwhile.
    ControlScript script(control, TextSender("", "N1\r\nN2\r\nN3\r\n%", 3, 60));
    bool sent = false;
    ui.Answer(MessageAnswer::Ok);
    Receive(form, "PART7", &script, [&] {
        if (!sent) {
            sent = true;
            other.Send("B1\r\n%");
        }
    });
    EXPECT_EQ(Job("PART7.prg"), "N1\r\nN2\r\nN3\r\n%\r\n");
    // The background's filer stores it in its own time.
    EventsUntil([&] { return FileExists(suite.JobDirectory + "New Program 1.prg"); });
    EXPECT_EQ(Job("New Program 1.prg"), "B1\r\n%\r\n");
    EXPECT_TRUE(BackgroundOpen());
}

TEST_F(ReceiveFormTest, BackgroundMessagesWaitUntilTheDataEventIsOver) {
    Load();
    ASSERT_TRUE(BackgroundOpen());
    // A refused directory makes a message; it is shown from the event loop, not the data event.
    other.Send("\x17PUNCH1\r\n\x18../x\r\nN1\r\n%");
    EventsUntil([&] { return !Told().empty(); });
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_NE(Told()[0].find("Directory \"../x\" Refused"), std::string::npos);
    EXPECT_EQ(Job("New Program 1.prg"), "N1\r\n%\r\n");
    EXPECT_TRUE(window->Receiver->Receive.PendingMessages.empty());
}

TEST_F(ReceiveFormTest, ABackgroundDeviceRemovedWhileListeningIsToldOnceAndStaysOffWhileItIsAway) {
    Load();
    ASSERT_TRUE(BackgroundOpen());
    other.HangUp();
    EventsUntil([&] { return !BackgroundOpen() && !Told().empty(); });
    Idle(50ms);
    EXPECT_FALSE(BackgroundOpen());
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_NE(Told()[0].find(other.DevicePath()), std::string::npos) << Told()[0];
    // A receive dialog opened and closed leaves it off, without a word.
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    form->ReceiveCncl->click();
    Idle(50ms);
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReceiveFormTest, AProgramSentWhileTheReceivedBoxIsUpIsStoredByTheBackgroundReceive) {
    Background(3);
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1\r\n%"));
    ui.Answer(MessageAnswer::Ok);
    bool sentDuringTheBox = false;
    ui.onMessage = [&](const Message& m) {
        if (m.text != "\"PART6\" Received !") return;
        sentDuringTheBox = true;
        // The box is up: the control sends its next program meanwhile.
        control.Send("N9\r\n%");
        EventsUntil([&] { return FileExists(suite.JobDirectory + "New Program 1.prg") && window->ReceiveList->count() >= 2; });
    };
    Receive(form, "PART6", &script);
    ui.onMessage = nullptr;
    EXPECT_TRUE(sentDuringTheBox);
    EXPECT_EQ(Job("PART6.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(Job("New Program 1.prg"), "N9\r\n%\r\n");
    // The dialog's program and the background's, each logged.
    EXPECT_EQ(window->ReceiveList->count(), 2);
}

TEST_F(ReceiveFormTest, ALineLostDuringATransferOnTheBackgroundPortIsToldOnceAndTheReceiveWaitsForThePort) {
    Background(3);
    Load();
    ReceiveForm* form = Open();
    ASSERT_NE(form, nullptr);
    ControlScript script(control, TextSender("", "N1\r\nN2"));
    ui.Answer(MessageAnswer::Ok);  // the dialog's box, the only one
    bool gone = false;
    Receive(form, "PART8", &script, [&] {
        if (!gone && form->ReceiveChars->text() == "5") {
            gone = true;
            control.HangUp();
        }
    });
    ASSERT_TRUE(gone);
    // The loss is told by the background receive, at a turn of the window.
    EventsUntil([&] { return window->StatusBar->Texts().Centre == "Waiting For COM3"; });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Incomplete Data Received On COM3 !\n\nThe Line Was Lost Before The End (", 0), 0u)
        << ui.messages[0].text;
    EXPECT_EQ(Job("PART8.rcv"), "N1\r\nN2");
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Waiting For COM3");
}

TEST_F(ReceiveFormTest, TheIncompleteDataMessageComesWhenTheTimeOutPassesNotWithTheNextProgram) {
    auto lines = TextCms(5);
    lines[15] = "Time Out : 300";
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", lines);
    Load();
    ASSERT_TRUE(BackgroundOpen());
    other.Send("N1\r\nN2");
    EventsUntil([&] { return !Told().empty(); });
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0],
              "Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 0.3 Seconds: No Program "
              "Was Stored.\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
    EXPECT_EQ(Job("Received.rcv"), "N1\r\nN2");
    // The panel lists it, the newest line in view.
    ASSERT_EQ(window->ReceiveList->count(), 1);
    EXPECT_EQ(window->ReceiveList->item(0)->text().toStdString(),
              "Received.rcv in " + suite.JobDirectoryName + " for Punch One 20 Station (Kept Aside)");
}

// Programs come in one after the other while the main window is up: the panel lists each, the
// newest line in view. So does a long log at the start, filled before the window had a size.
TEST_F(ReceiveFormTest, TheProgramsReceivedPanelKeepsItsNewestLineInView) {
    std::vector<std::string> log;
    for (int n = 1; n <= 30; ++n) log.push_back("OLD" + std::to_string(n) + " in " + suite.JobDirectoryName);
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Receive.lst", log);
    Load();
    ASSERT_TRUE(BackgroundOpen());
    window->show();
    const auto newestInView = [&] {
        const QScrollBar* bar = window->ReceiveList->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    EventsUntil(newestInView);
    {
        const QScrollBar* bar = window->ReceiveList->verticalScrollBar();
        ASSERT_EQ(window->ReceiveList->count(), 30);
        ASSERT_GT(bar->maximum(), 0) << "every line fits: nothing to scroll";
        EXPECT_EQ(bar->value(), bar->maximum()) << "the log at the start";
    }
    std::string burst;
    for (int n = 1; n <= 25; ++n) burst += "N" + std::to_string(n) + " X1\r\n%\r\n";
    other.Send(burst);
    const std::string last = "New Program 25 in " + suite.JobDirectoryName + " for Punch One 20 Station";
    const auto lastShown = [&] {
        const int count = window->ReceiveList->count();
        return count > 0 ? window->ReceiveList->item(count - 1)->text().toStdString() : std::string();
    };
    EventsUntil([&] { return lastShown() == last && newestInView(); });
    ASSERT_GT(window->ReceiveList->count(), 1);
    EXPECT_EQ(lastShown(), last);
    const QScrollBar* bar = window->ReceiveList->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "every line fits: nothing to scroll";
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The background receive listens on the dialog's port; the control is sending a header program
// in pieces when the dialog opens and Ok is pressed. That program is the background receive's
// and is filed under its header's name; the dialog takes the next whole program (when one comes)
// and never the tail of this one. Nothing goes aside.
TEST_F(ReceiveFormTest, ADialogOpenedWhileAProgramComesInTakesTheNextWholeProgram) {
    Background(3);
    std::string plate = "%\r\n";
    for (int n = 1; n <= 20; ++n) plate += "N" + std::to_string(n) + " G01 X" + std::to_string(100 + n) + ".000 Y50.000 C0.000\r\n";
    plate += "%\r\n";
    const std::string next = "%\r\nN1 G90\r\nN2 X5.000\r\n%\r\n";
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "over an existing program" : "under a new name");
        Load();
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        if (exists) {
            ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "MIDY.prg", plate));
        }
        const std::string slow3 = "\x17PUNCH1\r\n\x18" + suite.JobDirectoryName + "\r\n\x19SLOW3\r\n" + plate;
        const std::string tmp = tree.ProgramDirectory() + "Receive.tmp";
        // The first pieces come before the dialog opens; they are on disk as they come.
        std::size_t sent = 60;
        control.Send(slow3.substr(0, sent));
        EventsUntil([&] { return FileSize(tmp) >= static_cast<std::int64_t>(sent); });
        ASSERT_EQ(FileSize(tmp), static_cast<std::int64_t>(sent));
        ReceiveForm* form = Open();
        ASSERT_NE(form, nullptr);
        if (exists) ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        form->ReceiveCombo->setEditText("MIDY");
        bool nextSent = false;
        std::string waiting;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        ui.onEvents = ui.onWait = [&] {
            if (std::chrono::steady_clock::now() > deadline) form->ReceiveAbrt_Click();
            if (sent < slow3.size()) {
                // The rest in pieces while the dialog waits.
                waiting = form->ReceiveLabel[2]->text().toStdString();
                control.Send(slow3.substr(sent, 20));
                sent += 20;
                return;
            }
            if (!FileExists(suite.JobDirectory + "SLOW3.prg") || !window->Receiver->Port.Taken()) return;
            // The dialog has the port now: with a program to come it is the dialog's; without,
            // the operator aborts.
            if (exists) {
                form->ReceiveAbrt_Click();
            } else if (!nextSent) {
                nextSent = true;
                control.Send(next);
            }
        };
        form->ReceiveOk_Click();
        ui.onEvents = ui.onWait = nullptr;
        // It says so: the program coming in goes to its own name, not to this one.
        EXPECT_EQ(waiting, "Waiting To Receive\n\nMIDY\nA Program Coming In Now Goes To Its Own Name First");
        EXPECT_EQ(Job("SLOW3.prg"), plate);
        if (exists) {
            EXPECT_EQ(ui.Texts().back(), "Nothing Received !");
            EXPECT_EQ(Job("MIDY.prg"), plate);
            EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg"), (std::vector<std::string>{"MIDY.prg", "SLOW3.prg"}));
            EXPECT_TRUE(test::EveryByteInOnePlace(slow3, {suite.JobDirectory + "SLOW3.prg"}));
        } else {
            EXPECT_EQ(ui.Texts().back(), "\"MIDY\" Received !");
            EXPECT_EQ(Job("MIDY.prg"), next);
            EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg"), (std::vector<std::string>{"MIDY.prg", "SLOW3.prg"}));
            EXPECT_TRUE(test::EveryByteInOnePlace(slow3 + next, {suite.JobDirectory + "SLOW3.prg", suite.JobDirectory + "MIDY.prg"}));
        }
        // Every byte sent is in a stored program; nothing was kept aside.
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".rcv").empty());
        EXPECT_TRUE(test::FilesWith(tree.ProgramDirectory(), ".rcv").empty());
        EXPECT_EQ(window->ReceiveDialog(), nullptr);
        window.reset();
    }
}

// The background receive's device goes away (an adapter pulled out) and comes back under its
// name: one message on the drop, none when it hangs up again as soon as it is back; the receive
// tries again by itself, and the status line says "Listening On COM5" again once it has the
// port; a program sent then is stored.
TEST_F(ReceiveFormTest, TheBackgroundReceiveListensAgainOnItsOwnWhenItsDeviceIsBack) {
    const std::string device = dir.Path() + "ttyCOM5";
    std::filesystem::create_symlink(other.DevicePath(), device);
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                {"COM3, " + control.DevicePath(), "COM5, " + device, "******"});
    Load();
    ASSERT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM5");
    other.HangUp();
    std::filesystem::remove(device);
    EventsUntil([&] { return !Told().empty(); });
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_EQ(Told()[0].rfind("Port COM5 (" + device + ") Failed !", 0), 0u) << Told()[0];
    EXPECT_NE(Told()[0].find("The Background Receive Is Waiting For The Port"), std::string::npos) << Told()[0];
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Waiting For COM5");
    // Away for longer than a try: nothing opens, nothing is said.
    Idle(std::chrono::milliseconds(BackgroundReceive::kRetryMs + 500));
    EXPECT_FALSE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Waiting For COM5");
    EXPECT_EQ(Told().size(), 1u);
    // Back under its name, and hung up again at once: the port has not come back, nothing is said.
    auto flaky = std::make_unique<SimControl>();
    std::filesystem::create_symlink(flaky->DevicePath(), device);
    EventsUntil([&] { return BackgroundOpen(); });
    ASSERT_TRUE(BackgroundOpen());
    flaky->HangUp();
    std::filesystem::remove(device);
    EventsUntil([&] { return !BackgroundOpen(); });
    EXPECT_FALSE(BackgroundOpen());
    Idle(100ms);
    EXPECT_EQ(Told().size(), 1u);
    // Back for good.
    SimControl back;
    std::filesystem::create_symlink(back.DevicePath(), device);
    EventsUntil([&] { return BackgroundOpen(); });
    ASSERT_TRUE(BackgroundOpen());
    EXPECT_EQ(window->StatusBar->Texts().Centre, "Listening On COM5");
    const std::string program = "%\r\nN1 X5\r\n%\r\n";
    back.Send(program);
    // Filed, then shown in the panel at the window's next turn.
    EventsUntil([&] { return window->ReceiveList->count() >= 1; });
    EXPECT_TRUE(test::EveryByteInOnePlace(program, {suite.JobDirectory + "New Program 1.prg"}));
    EXPECT_EQ(window->ReceiveList->count(), 1);
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
