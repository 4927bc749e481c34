// The background receive's port: missing at the start, lost and back, lent to a dialog or a send on
// the same port, kept open across a change of machine, and a front end killed while a program comes in.
#include <gtest/gtest.h>

#include "background_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::BackgroundTest;

// A port that is not there when the receive opens is told once and tried again every few
// seconds, quietly, like one lost later; the receive listens as soon as it opens.
TEST_F(BackgroundTest, APortMissingAtTheStartIsToldOnceAndListenedToWhenItComes) {
    const std::string device = dir.Path() + "ttyCOM5";
    WriteDevices(device);
    Start();
    Open();
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_TRUE(background.BackgroundActive);
    EXPECT_EQ(background.StatusText(), "Waiting For COM5");
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Cannot Open Port COM5 (" + device + ") For The Background Receive !\n\n" + device +
                  ": cannot be opened (No such file or directory)\n\nThe Background Receive Is Waiting For The Port: It "
                  "Tries The Port Again Every 3 Seconds And Listens As Soon As It Opens.");
    // Tried again while it is away: nothing opens, nothing more is said.
    EXPECT_GT(background.MillisecondsToDue(), BackgroundReceive::kRetryMs - 500);
    clock.Skip(std::chrono::milliseconds(BackgroundReceive::kRetryMs));
    Turn();
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_EQ(background.PendingMessages.size(), 1u);
    // The device comes: at the next try the receive listens, and the status line says so.
    std::filesystem::create_symlink(sim.DevicePath(), device);
    clock.Skip(std::chrono::milliseconds(BackgroundReceive::kRetryMs));
    Turn();
    ASSERT_TRUE(background.Engine().IsOpen());
    EXPECT_EQ(background.StatusText(), "Listening On COM5");
    EXPECT_EQ(background.MillisecondsToDue(), -1);
    EXPECT_EQ(background.PendingMessages.size(), 1u);
    CountFromNow();
    Feed("N1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%\r\n");
    // A restart tries again and tells again; the messages go up in order.
    WriteDevices(dir.Path() + "no-such-device");
    Start();
    Open();
    EXPECT_EQ(background.PendingMessages.size(), 2u);
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    background.ShowPendingMessages(ui);
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    background.CloseBackgroundReceive();
    EXPECT_EQ(background.MillisecondsToDue(), -1);
}

// A device that goes away while the receive listens (an adapter pulled out) closes the port with
// one message; the receive tries it again by itself, quietly, and listens again once it is back
// under its name, the status line saying so.
TEST_F(BackgroundTest, ADeviceRemovedWhileListeningIsToldOnceAndListenedToAgainWhenItIsBack) {
    // COM5 is a name that the device takes whenever it is plugged in.
    const std::string device = dir.Path() + "ttyCOM5";
    std::filesystem::create_symlink(sim.DevicePath(), device);
    WriteDevices(device);
    Start();
    int portChanges = 0;
    background.SetHooks({{}, [&] { ++portChanges; }, {}, {}, {}});
    background.OpenBackgroundReceive();
    ASSERT_TRUE(background.Engine().IsOpen());
    EXPECT_EQ(background.StatusText(), "Listening On COM5");
    CountFromNow();
    Feed("N1");
    sim.HangUp();
    std::filesystem::remove(device);
    TurnUntil([&] { return !background.Engine().IsOpen(); });
    Turn();
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_EQ(portChanges, 2);  // opened, then closed
    EXPECT_EQ(background.StatusText(), "Waiting For COM5");
    // One message: the program cut off is kept aside, and the receive waits for the port.
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    const std::string& text = background.PendingMessages[0];
    EXPECT_EQ(text.rfind("Incomplete Data Received On COM5 !\n\nThe Line Was Lost Before The End (", 0), 0u) << text;
    EXPECT_NE(text.find("Port COM5 (" + device + ") Failed, The Background Receive Is Waiting For The Port: It Tries The "
                        "Port Again Every 3 Seconds And Listens As Soon As It Opens."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The Data Received Was Kept As " + suite.JobDirectory + "Received.rcv"), std::string::npos) << text;
    EXPECT_EQ(Kept(), "N1");
    // Tries while the device is away: nothing opens, nothing is said, the next try is due.
    const auto nextTryIn = [&] {
        const int ms = background.MillisecondsToDue();
        return ms > BackgroundReceive::kRetryMs - 500 && ms <= BackgroundReceive::kRetryMs;
    };
    EXPECT_TRUE(nextTryIn());
    for (int i = 0; i < 3; ++i) {
        clock.Skip(std::chrono::milliseconds(BackgroundReceive::kRetryMs));
        EXPECT_EQ(background.MillisecondsToDue(), 0);
        Turn();
        EXPECT_FALSE(background.Engine().IsOpen());
        EXPECT_TRUE(nextTryIn());
    }
    EXPECT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(portChanges, 2);
    EXPECT_EQ(background.StatusText(), "Waiting For COM5");
    // The device is back: at the next try the receive listens, and the status line shows it.
    test::SimControl back;
    std::filesystem::create_symlink(back.DevicePath(), device);
    line.SetModemSource([&back] { return back.Lines(); }, back.LinesChangedDescriptor());
    Turn();
    EXPECT_FALSE(background.Engine().IsOpen());  // not before its time
    clock.Skip(std::chrono::milliseconds(BackgroundReceive::kRetryMs));
    Turn();
    ASSERT_TRUE(background.Engine().IsOpen());
    EXPECT_EQ(portChanges, 3);
    EXPECT_EQ(background.StatusText(), "Listening On COM5");
    EXPECT_EQ(background.MillisecondsToDue(), -1);
    EXPECT_EQ(background.PendingMessages.size(), 1u);
    // What came first now would be the rest of "N1": none comes within the quiet time.
    clock.Skip(2100ms);
    Turn();
    EXPECT_FALSE(background.Collecting());
    CountFromNow();
    back.Send("N2\r\n%");
    TurnUntil([&] { return Taken() >= 5; });
    Turn();
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2\r\n%\r\n");
    EXPECT_TRUE(test::EveryByteInOnePlace("N1N2\r\n%", {suite.JobDirectory + "Received.rcv", suite.JobDirectory + "New Program 1.prg"}));
    // A second drop is told again, once.
    back.HangUp();
    TurnUntil([&] { return !background.Engine().IsOpen(); });
    Turn();
    EXPECT_FALSE(background.Engine().IsOpen());
    ASSERT_EQ(background.PendingMessages.size(), 2u);
    EXPECT_EQ(background.PendingMessages[1].rfind("Port COM5 (" + device + ") Failed !", 0), 0u)
        << background.PendingMessages[1];
    background.CloseBackgroundReceive();
    EXPECT_EQ(background.MillisecondsToDue(), -1);  // closed: no more tries
    line.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
}

TEST_F(BackgroundTest, TheHeldOpenTemporaryFileIsNotInheritedByLaunchedPrograms) {
    Open();
    Feed("N1");
    ASSERT_TRUE(background.Collecting());
    const std::string temp = tree.ProgramDirectory() + "Receive.tmp";
    int found = 0;
    for (const DirEntry& entry : ListDirectory("/proc/self/fd")) {
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + entry.name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string points(target, static_cast<std::size_t>(n));
        if (points != temp && points != sim.DevicePath()) continue;
        ++found;
        const int flags = ::fcntl(std::stoi(entry.name), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC) << points;
    }
    EXPECT_EQ(found, 2);
}

TEST_F(BackgroundTest, LentToADialogOnTheSamePortAndTakenBackAfter) {
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                {"COM5, " + sim.DevicePath(), "COM2, " + sim.DevicePath(), "******"});
    Start();
    Open();
    EXPECT_TRUE(background.IsBackgroundPort(5));
    EXPECT_TRUE(background.IsBackgroundPort(2));  // another number for the same device
    EXPECT_FALSE(background.IsBackgroundPort(1));
    Feed("N1");
    {
        // A transfer takes the port under its other number: the receive's own engine, open.
        PortOwner owner(sendLine, &background);
        PortLease lease(owner);
        SerialOptions options;
        options.lineSettings = "9600,E,7,2";
        ASSERT_TRUE(lease.Take(2, sim.DevicePath(), options, FramerSettings(), clock, tree.ProgramDirectory()).Ok);
        EXPECT_EQ(&lease.Engine(), &background.Engine());
        EXPECT_TRUE(background.Lent());
        EXPECT_TRUE(background.Engine().IsOpen());
        EXPECT_FALSE(sendLine.IsOpen());
        EXPECT_EQ(background.StatusText(), "COM5 In Use");
    }
    // Given back when the lease ended: the program coming in was not cut by it.
    EXPECT_FALSE(background.Lent());
    EXPECT_TRUE(background.Engine().IsOpen());
    EXPECT_EQ(background.StatusText(), "Listening On COM5");
    EXPECT_TRUE(background.PendingMessages.empty());
    Feed("2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N12\r\n%\r\n");
}

// File > Select Machine while a program without a header comes in: the port stays open, so
// nothing the control sends meanwhile is lost; the program is stored whole in the folder of the
// machine it began under, and the next goes by the machine chosen.
TEST_F(BackgroundTest, AnotherMachineChosenWhileAProgramComesInLosesNoneOfIt) {
    ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "COMBI1/Tarnivex"));
    Open();
    Feed("%\r\nN1 X1.000\r\nN2 Y2");
    ASSERT_TRUE(background.Collecting());
    const Status changed = ChangeMachine(suite, 2, {[] {}, [&] { background.OpenBackgroundReceive(); }});
    ASSERT_TRUE(changed.Ok) << changed.Text();
    ASSERT_EQ(suite.MachineStem, "COMBI1");
    Feed("12.0\r\nN3 M30\r\n%\r\n");
    Feed("N7\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1 X1.000\r\nN2 Y212.0\r\nN3 M30\r\n%\r\n");
    EXPECT_EQ(Job("COMBI1", "Tarnivex", "New Program 1.prg"), "N7\r\n%\r\n");
    EXPECT_EQ(test::FilesWith(tree.JobRoot() + "PUNCH1/Tarnivex/", ".rcv"), std::vector<std::string>{});
    EXPECT_EQ(background.PendingMessages, std::vector<std::string>{});
}

TEST_F(BackgroundTest, ASendOnTheSamePortArrivesWholeWhenTheReceiveTakesThePortBack) {
    Open();
    ASSERT_TRUE(background.Engine().IsOpen());
    std::string program;
    for (int i = 0; program.size() < 50000; ++i) program += "N" + std::to_string(i) + " G01 X12.5 Y-3\r\n";
    const std::string wire = program + "%";
    // The control takes nothing of the last bytes until the send is over: they are still on
    // their way to it when the receive takes the port back, however fast either side runs.
    const std::size_t onTheWay = 1000;
    ASSERT_LT(onTheWay, test::SimControl::PseudoTerminalCapacity(64));
    sim.StopReadingAfter(wire.size() - onTheWay);
    EXPECT_EQ(SendOnTheBackgroundPort("LONG", program, [] {}), SendOutcome::Sent);
    // The send has given the line back: the receive holds it again, never closed.
    EXPECT_FALSE(background.Lent());
    EXPECT_TRUE(background.Engine().IsOpen());
    sim.StopReadingAfter(static_cast<std::size_t>(-1));
    EXPECT_TRUE(sim.WaitForCount(wire.size(), test::kEventWaitMs)) << sim.ReceivedCount() << " of " << wire.size();
    EXPECT_EQ(sim.WaitForQuiet(100), wire.size());
    EXPECT_TRUE(sim.Received() == wire);
    // The control then closes its end: the receive goes off, saying so once.
    sim.HangUp();
    TurnUntil([&] { return !background.Engine().IsOpen(); });
    Turn();
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, ALineLostDuringASendOnTheSamePortFailsTheSendOnce) {
    Open();
    sim.SetReadRate(200000);
    std::string program;
    for (int i = 0; program.size() < 100000; ++i) program += "N" + std::to_string(i) + " G01 X12.5 Y-3\r\n";
    bool gone = false;
    sendUi.Answer(MessageAnswer::Ok);
    const SendOutcome outcome = SendOnTheBackgroundPort("LOST", program, [&] {
        if (!gone && sim.ReceivedCount() >= 20000) {
            gone = true;
            sim.HangUp();
        }
    });
    EXPECT_TRUE(gone);
    EXPECT_EQ(outcome, SendOutcome::Failed);
    ASSERT_EQ(sendUi.messages.size(), 1u);
    EXPECT_EQ(sendUi.messages[0].text.rfind("Port COM5 Failed During The Send !", 0), 0u) << sendUi.messages[0].text;
    // It says how far the send got: at least what the control had read when the line went.
    const std::string& failed = sendUi.messages[0].text;
    const std::string far = "\n\nProgram LOST Was Not Sent Whole: ";
    const std::size_t at = failed.find(far);
    ASSERT_NE(at, std::string::npos) << failed;
    EXPECT_EQ(failed.substr(failed.size() - 40), " Characters Had Been Handed To The Port.") << failed;
    const long long goneOut = std::stoll(failed.substr(at + far.size()));
    EXPECT_GE(goneOut, 20000);
    EXPECT_LE(goneOut, static_cast<long long>(program.size()));
    // The receive has the port back: the device is gone, and the send's box said so; the
    // receive waits for the port without a box of its own.
    Turn();
    EXPECT_FALSE(background.Lent());
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_EQ(background.StatusText(), "Waiting For COM5");
    EXPECT_EQ(ListDirectory(suite.JobDirectory).size(), 0u);
}

// A front end killed (kill -9) while a program comes in, in the background or in the receive
// dialog: what had come is on disk; the next start keeps it aside as ".rcv" and says so once,
// and the rest the control sends after is no program of its own but kept beside it under its
// name. Every byte sent is in one of the two kept files.
TEST_F(BackgroundTest, WhatAReceiveKilledWithTheFrontEndLeftIsKeptAtTheNextStart) {
    UseSettings({{16, "Time Out : 5000"}});
    const std::string plate = ReadFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/PLATE.prg").value_or("");
    ASSERT_EQ(plate.size(), 570u);
    const std::string sent = "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19SLOW3\r\n" + plate;
    const std::size_t killedAt = 200;
    ASSERT_NE(sent[killedAt - 1], '\r');  // the dialog holds a CR back until it sees what follows
    const std::string dialogCms = tree.ProgramDirectory() + "Dialog.cms";
    test::SuiteTree::WriteLines(dialogCms, {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : none",
                                            "Start : AUTO", "Start :", "Leader :", "End Of Block : 1,13,1,10",
                                            "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 10000"});
    struct Case {
        const char* what;
        const char* workFile;  // where what came is on disk as it comes
        const char* keptAs;    // kept aside at the next start: the name typed, else the header's
        const char* restAs;    // the rest the control sends after the start, beside it
        std::function<void(const std::string& work)> frontEnd;  // runs in the child until it is killed
    };
    const Case cases[] = {
        {"the background receive", "Receive.tmp", "SLOW3.rcv", "SLOW3 Rest.rcv",
         [&](const std::string& work) {
             TermiosSerialLine childLine;
             BackgroundReceive receive(suite, childLine);
             receive.OpenBackgroundReceive();
             test::ForkedChild::Pause();  // listening
             while (FileSize(work) < static_cast<std::int64_t>(killedAt)) receive.Service(10);
             for (;;) test::ForkedChild::Pause();
         }},
        {"the receive dialog", "Receive COM5.tmp", "MIDY.rcv", "MIDY Rest.rcv",
         [&](const std::string& work) {
             TermiosSerialLine childLine;
             test::ScriptedView view;
             test::ScriptedUi ui;
             PortOwner port(childLine);
             ReceiveSession session(port, view);
             session.Settings = ReadCommsSettings(dialogCms);
             session.CommsTempPath = tree.ProgramDirectory() + "Commstmp.prg";
             session.Devices = suite.Devices;
             bool waiting = false;
             ui.onEvents = [&] {
                 if (childLine.IsOpen() && !waiting) {
                     waiting = true;
                     test::ForkedChild::Pause();
                 }
                 if (FileSize(work) >= static_cast<std::int64_t>(killedAt))
                     for (;;) test::ForkedChild::Pause();
             };
             (void)TextReceive(session, ui).ReceiveProgram("MIDY", suite.JobDirectory + "MIDY.prg");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string work = tree.ProgramDirectory() + c.workFile;
        test::ForkedChild frontEnd([&] {
            c.frontEnd(work);
            return 1;
        });
        ASSERT_TRUE(frontEnd.WaitPaused());
        for (std::size_t at = 0; at < killedAt; at += 20) sim.Send(sent.substr(at, std::min<std::size_t>(20, killedAt - at)));
        frontEnd.Resume();
        ASSERT_TRUE(frontEnd.WaitPaused());
        ::kill(frontEnd.Pid(), SIGKILL);
        EXPECT_EQ(frontEnd.Wait(), (ProcessEnd{0, SIGKILL}));
        EXPECT_EQ(ReadFileBytes(work).value_or("<missing>"), sent.substr(0, killedAt));

        // The next start: kept aside and told once; the work file is gone.
        BackgroundReceive restarted(suite, line, clock);
        restarted.SetHooks({[this](const ReceivePanel& p) { panel = p; }, {}, {}, {}, {}});
        restarted.OpenBackgroundReceive();
        ASSERT_TRUE(restarted.Engine().IsOpen());
        const std::uint64_t before = restarted.BytesRead();
        const auto taken = [&] { return static_cast<std::size_t>(restarted.BytesRead() - before); };
        EXPECT_FALSE(FileExists(work));
        // Under the name typed in the dialog that was receiving, else the one its header gave.
        const std::string first = suite.JobDirectory + c.keptAs;
        EXPECT_EQ(ReadFileBytes(first).value_or("<missing>"), sent.substr(0, killedAt));
        ASSERT_EQ(restarted.PendingMessages.size(), 1u);
        EXPECT_EQ(restarted.PendingMessages[0],
                  "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was "
                  "Stored.\n\nThe Data Received Was Kept As " + first);
        ASSERT_FALSE(panel.Lines.empty());
        EXPECT_EQ(panel.Lines.front().rfind(std::string(c.keptAs) + " in Tarnivex", 0), 0u) << panel.Lines.front();
        // The control goes on sending the rest in pieces: the tail of a program, kept aside once the
        // line is quiet, never stored as one.
        std::size_t given = 0;
        for (std::size_t at = killedAt; at < sent.size(); at += 20) {
            const std::string piece = sent.substr(at, 20);
            given += piece.size();
            sim.Send(piece);
            test::TurnUntil([&] { return taken() >= given; }, [&] { restarted.Service(10); });
        }
        EXPECT_EQ(taken(), sent.size() - killedAt);
        clock.Skip(6s);
        restarted.Service(0);
        restarted.WaitUntilFiled();
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".prg").empty());
        EXPECT_EQ(ReadFileBytes(suite.JobDirectory + c.restAs).value_or("<missing>"), sent.substr(killedAt));
        ASSERT_EQ(restarted.PendingMessages.size(), 2u);
        EXPECT_NE(restarted.PendingMessages[1].find("After A Transfer Was Cut Off, Up To Its End Of Program, With No Program Header Before Them: "
                                                      "They Continue That Transfer."), std::string::npos)
            << restarted.PendingMessages[1];
        EXPECT_TRUE(test::EveryByteInOnePlace(sent, {first, suite.JobDirectory + c.restAs}));
        // A whole program after that is stored.
        sim.Send("%\r\nN1\r\n%\r\n");
        test::TurnUntil([&] { return taken() >= given + 10; }, [&] { restarted.Service(10); });
        restarted.Service(0);
        restarted.WaitUntilFiled();
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1\r\n%\r\n");
        restarted.CloseBackgroundReceive();
        for (const auto& name : test::FilesWith(suite.JobDirectory, ".rcv")) RemoveFile(suite.JobDirectory + name);
        RemoveFile(suite.JobDirectory + "New Program 1.prg");
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

}  // namespace
}  // namespace tarnivex
