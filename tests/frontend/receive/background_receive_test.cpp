#include "frontend/background_receive.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/scripted_ui.h"
#include "frontend/send_program.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "receive_fixture.h"
#include "platform/files.h"
#include "platform/serial_termios.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

// "Tarnivex.cms" of the background receive: port 5, "%" ends a program, NUL dropped.
std::vector<std::string> BackgroundLines() {
    return {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : XON", "Start : AUTO", "Start :",
            "Leader :", "End Of Block :", "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"};
}

// The usual two-machine suite on machine 1 (PUNCH1, job directory "Tarnivex"), with COM5
// mapped to a simulated control and the background receive's line in the test's hands.
class BackgroundTest : public ::testing::Test {
protected:
    BackgroundTest() : tree(dir) {
        tree.Standard();
        WriteDevices(sim.DevicePath());
        line.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        UseSettings({});
        Start();
    }
    void WriteDevices(const std::string& device) const {
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"COM5, " + device, "******"});
    }
    void Start() {
        suite = Suite();
        suite.StartDirectory = tree.ProgramDirectory();
        const Status s = StartSuite(suite);
        ASSERT_TRUE(s.Ok) << s.Text();
        MakeDirectories(suite.JobDirectory);
    }
    // Lines of "Tarnivex.cms" changed by number; a line number past the end lengthens it,
    // `keep` cuts it to that many lines.
    void UseSettings(const std::map<int, std::string>& change, std::size_t keep = 99) const {
        auto lines = BackgroundLines();
        for (const auto& [n, text] : change) {
            if (lines.size() < static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n));
            lines[static_cast<std::size_t>(n - 1)] = text;
        }
        if (lines.size() > keep) lines.resize(keep);
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", lines);
    }
    void Open() {
        background.SetHooks({[this](const ReceivePanel& p) { panel = p; }, {}, {}});
        background.OpenBackgroundReceive();
        CountTaken();
    }
    // The line's data event, counting the bytes it hands to the receive.
    void CountTaken() {
        line.SetEventHandler([this](SerialEvent e) {
            if (e == SerialEvent::Receive) taken += static_cast<std::size_t>(line.InBufferCount());
            background.RcvComms_OnComm(e);
        });
    }
    // Sends bytes from the control and lets the line's events run until the receive has taken
    // every byte sent so far.
    void Feed(const std::string& bytes) {
        sent += bytes.size();
        sim.Send(bytes);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (taken < sent && line.IsOpen() && std::chrono::steady_clock::now() < deadline) background.Service(10);
        EXPECT_EQ(taken, sent);
    }
    // The send dialog's side on the background's own port (COM5): a line of its own, settings
    // that start at once, no leader, CR LF ends of block, "%" at the end; events run `hook`.
    SendOutcome SendOnTheBackgroundPort(const std::string& name, const std::string& program, std::function<void()> hook) {
        const std::string cms = tree.ProgramDirectory() + "Send.cms";
        test::SuiteTree::WriteLines(cms, {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : RTS/CTS",
                                          "Start : FORCE", "Start :", "Leader :", "End Of Block : 1,13,1,10",
                                          "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"});
        sendLine.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        SendSession session(sendLine);
        session.Settings = ReadCommsSettings(cms);
        SendJob job;
        job.Directory = "Tarnivex";
        job.Name = name;
        job.Path = tree.ProgramDirectory() + name + ".prg";
        job.Size = static_cast<std::int32_t>(program.size());
        EXPECT_TRUE(ReplaceFile(job.Path, program));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        sendUi.onEvents = [&] {
            hook();
            if (std::chrono::steady_clock::now() > deadline) SendAbort(session);
        };
        const SendOutcome outcome = SendProgram(session, sendUi, suite, job);
        sendUi.onEvents = nullptr;
        return outcome;
    }
    std::string Job(const std::string& stem, const std::string& directory, const std::string& name) const {
        return ReadFileBytes(tree.JobRoot() + stem + "/" + directory + "/" + name).value_or("<missing>");
    }
    std::string Temp() const { return ReadFileBytes(tree.ProgramDirectory() + "Receive.tmp").value_or("<missing>"); }
    std::string Log() const { return ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or("<missing>"); }

    test::TempDir dir;
    test::SuiteTree tree;
    test::SimControl sim;
    TermiosSerialLine line;
    Suite suite;
    test::ManualClock clock;
    BackgroundReceive background{suite, line, clock};
    TermiosSerialLine sendLine;
    test::ScriptedUi sendUi;
    ReceivePanel panel;
    std::size_t sent = 0;
    std::size_t taken = 0;
};

TEST_F(BackgroundTest, EndMarkWithinOneChunkStoresAndTheRestStartsTheNextProgram) {
    Open();
    ASSERT_TRUE(line.IsOpen());
    Feed("AB%C");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "AB%");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(background.ReceiveTempOpen);
    background.Suspend();  // closes the file so that it can be read whole
    EXPECT_EQ(Temp(), "C");
}

TEST_F(BackgroundTest, EndMarkAtTheEndOfAChunkAndAcrossChunks) {
    UseSettings({{12, "End : 2,37"}});
    Open();
    Feed("N1\r\n%");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));  // half a mark
    Feed("%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%%");
    EXPECT_FALSE(background.ReceiveTempOpen);  // the mark ended the chunk
    Feed("N2%x%%");  // a mismatch after "%" empties the match and is not a new start
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2%x%%");
    Feed("C");
    background.Suspend();
    EXPECT_EQ(Temp(), "C");
}

TEST_F(BackgroundTest, TwoProgramsInOneChunkAreBothStoredAndLoggedInOrder) {
    Open();
    Feed("N1\r\n%N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%");
    EXPECT_EQ(Log(),
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n"
              "New Program 2 in Tarnivex for Punch One 20 Station\r\n");
    ASSERT_EQ(panel.Lines.size(), 2u);
    EXPECT_TRUE(panel.FrameVisible);
}

TEST_F(BackgroundTest, WithoutAHeaderTheProgramIsCopiedUnchangedUnderANewName) {
    MakeDirectories(suite.JobDirectory);
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "New Program 1.prg", "old"));
    UseSettings({{15, "Drop : 127"}});
    Open();
    // Blank lines, tabs, a lone CR, tape bytes and a dropped DEL: only the DEL is gone.
    const std::string program = "\x12 N1 \t\r\n\r\nN2\rN3\x7f\n\x14%";
    Feed(program);
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "old");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), std::string("\x12 N1 \t\r\n\r\nN2\rN3\n\x14%"));
    EXPECT_EQ(NewProgramName(suite.JobDirectory), "New Program 3");
}

TEST_F(BackgroundTest, HeaderRoutesToTheMachineAndDirectoryAndLeavesItsLinesOut) {
    struct Case {
        const char* what;
        bool singleMachine;
        std::string machine;  // as sent
        std::string stem;     // where it must go
        std::string log;
    };
    const Case cases[] = {
        {"the other machine, in another letter case", false, "combi1", "COMBI1",
         "PART7 in JOBS for Combi One Punch And Laser\r\n"},
        {"a machine not in the list goes to the current one", false, "NOPE9", "PUNCH1",
         "PART7 in JOBS for Punch One 20 Station\r\n"},
        {"a suite of one machine logs no machine", true, "ONLY1", "ONLY1", "PART7 in JOBS\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Standard();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        if (c.singleMachine) {
            tree.WriteMachineList({"1, \"Only Machine\", ONLY1, Kalvonis, Brevlon", "******"});
            test::MachineFiles m;
            m.stem = "ONLY1";
            tree.WriteMachineFiles(m);
        }
        Start();
        MakeDirectories(tree.JobRoot() + c.stem);  // the machine's group; its job folder is made
        Open();
        // Lone CR line ends; text before a code is ignored; blank and padded lines.
        Feed("\x17" + c.machine + "\r" + "x\x18 JOBS \r\x19PART7\r  N10 X1  \r\r\nN20\r%");
        EXPECT_EQ(Job(c.stem, "JOBS", "PART7.prg"), "N10 X1\r\nN20\r\n%\r\n");
        EXPECT_EQ(Log(), c.log);
        background.CloseBackgroundReceive();
    }
}

TEST_F(BackgroundTest, HeaderWithSomeLinesOnlyFillsTheRestFromTheCurrentJob) {
    Open();
    // Only the name line: the current machine and job directory.
    Feed("\r\n\r\n\x19 PART8\r\nN1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "PART8.prg"), "N1\r\n%\r\n");
    // A machine code with nothing after it still makes a header: its lines are left out.
    Feed("\x17\r\nN2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2\r\n%\r\n");
    // Codes on the wrong lines are no header, the program is copied as it came.
    Feed("\x19X\r\n\x17Y\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "\x19X\r\n\x17Y\r\n%");
}

TEST_F(BackgroundTest, RefusedHeaderValuesAreStoredSafelyAndTold) {
    struct Case {
        const char* what;
        std::string header;
        std::string stem, directory, file;  // where the program must be
        std::string told;                   // in the message
    };
    const std::string longName(33, 'L');
    const Case cases[] = {
        {"a slash in the directory", "\x17PUNCH1\r\n\x18../etc\r\n\x19P1\r\n", "PUNCH1", "Tarnivex", "P1.prg",
         "Directory \"../etc\" Refused"},
        {"dot dot as the directory", "\x17PUNCH1\r\n\x18..\r\n\x19P2\r\n", "PUNCH1", "Tarnivex", "P2.prg",
         "Directory \"..\" Refused"},
        {"a backslash in the name", "\x17PUNCH1\r\n\x18JOBS\r\n\x19..\\evil\r\n", "PUNCH1", "JOBS",
         "New Program 1.prg", "Program Name \"..\\evil\" Refused"},
        {"a drive as the directory", "\x17PUNCH1\r\n\x18" "A:\r\n\x19P3\r\n", "PUNCH1", "Tarnivex", "P3.prg",
         "Directory \"A:\" Refused"},
        {"a control character in the name", "\x17PUNCH1\r\n\x18JOBS\r\n\x19P\x01" "4\r\n", "PUNCH1", "JOBS",
         "New Program 1.prg", "Refused"},
        {"an over-long name", "\x17PUNCH1\r\n\x18JOBS\r\n\x19" + longName + "\r\n", "PUNCH1", "JOBS",
         "New Program 1.prg", "Program Name \"" + longName + "\" Refused"},
        {"a path as the machine", "\x17/tmp\r\n\x18JOBS\r\n\x19P5\r\n", "PUNCH1", "JOBS", "P5.prg",
         "Machine \"/tmp\" Refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveFile(tree.JobRoot() + "PUNCH1/JOBS/New Program 1.prg");
        background.PendingMessages.clear();
        Open();
        Feed(c.header + "N1\r\n%");
        EXPECT_EQ(Job(c.stem, c.directory, c.file), "N1\r\n%\r\n");
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        const std::string& text = background.PendingMessages[0];
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        EXPECT_NE(text.find("Stored As \"" + c.file.substr(0, c.file.size() - 4) + "\" In " + c.directory),
                  std::string::npos)
            << text;
        background.CloseBackgroundReceive();
    }
    // Nothing escaped the job root.
    EXPECT_FALSE(PathExists(dir.Path() + "etc"));
    EXPECT_FALSE(PathExists(tree.JobRoot() + "evil.prg"));
}

TEST_F(BackgroundTest, AFailedStoreKeepsTheOldProgramAndTheDataAndLogsNothing) {
    // The target's name is taken by a folder: the new program cannot replace it.
    MakeDirectories(suite.JobDirectory + "PART9.prg");
    Open();
    Feed("\r\n\r\n\x19PART9\r\nN1\r\n%");
    EXPECT_TRUE(DirectoryExists(suite.JobDirectory + "PART9.prg"));
    // Kept as it came, header and all.
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "\r\n\r\n\x19PART9\r\nN1\r\n%");
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst")) << Log();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_NE(background.PendingMessages[0].find("Received Data Kept As " + suite.JobDirectory + "New Program 1.prg"),
              std::string::npos)
        << background.PendingMessages[0];
    // The receive goes on.
    Feed("N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%");
}

TEST_F(BackgroundTest, ShortLogAndShortProgramsAreDiscarded) {
    ASSERT_TRUE(ReplaceFile(tree.ProgramDirectory() + "Receive.lst", "ab\n"));
    Open();
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst"));
    EXPECT_FALSE(panel.FrameVisible);
    Feed("%");  // a mark alone opens a tape: no program, no log line
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst"));
    Feed("X%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%X%");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(panel.FrameVisible);
    // One byte at the end mark (the mark itself dropped): no program, no log line.
    UseSettings({{15, "Drop : 37"}});
    Open();
    Feed("Y%");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 2.prg"));
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.tmp"));
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
}

TEST_F(BackgroundTest, PortOffOrEmptyEndMarkStoresNothing) {
    ASSERT_TRUE(ReplaceFile(tree.ProgramDirectory() + "Receive.lst", "P1 in J1\r\n"));
    // Port 0: nothing opened, no message, the panel still filled; a file cut short is read as
    // far as it goes.
    UseSettings({{2, "Port : 0"}}, 2);
    Open();
    EXPECT_FALSE(background.BackgroundActive);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_TRUE(panel.FrameVisible);
    EXPECT_EQ(panel.Lines, std::vector<std::string>{"P1 in J1"});
    // The same short file with a port: listening, and without an end mark nothing is stored.
    UseSettings({{2, "Port : 5"}, {3, "9600"}, {4, "N"}, {5, "8"}, {6, "1"}}, 6);
    Open();
    EXPECT_TRUE(line.IsOpen());
    Feed("N1\r\n%");
    EXPECT_EQ(ListDirectory(suite.JobDirectory).size(), 0u);
    background.Suspend();
    EXPECT_EQ(Temp(), "N1\r\n%");
    background.CloseBackgroundReceive();
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.tmp"));
}

TEST_F(BackgroundTest, APortThatDoesNotOpenIsToldOncePerOpen) {
    WriteDevices(dir.Path() + "no-such-device");
    Start();
    Open();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(background.BackgroundActive);
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_NE(background.PendingMessages[0].find(dir.Path() + "no-such-device"), std::string::npos);
    EXPECT_NE(background.PendingMessages[0].find("No such file"), std::string::npos);
    // A dialog giving the port back stays silent and leaves it closed.
    background.Resume();
    EXPECT_EQ(background.PendingMessages.size(), 1u);
    // A restart tries again and tells again.
    Open();
    EXPECT_EQ(background.PendingMessages.size(), 2u);
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    background.ShowPendingMessages(ui);
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
}

TEST_F(BackgroundTest, ADeviceRemovedWhileListeningSwitchesTheReceiveOffWithOneMessage) {
    int portChanges = 0;
    background.SetHooks({{}, [&] { ++portChanges; }, {}});
    background.OpenBackgroundReceive();
    ASSERT_TRUE(line.IsOpen());
    CountTaken();
    Feed("N1");
    sim.HangUp();
    for (int i = 0; i < 20 && line.IsOpen(); ++i) background.Service(10);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(background.BackgroundActive);
    EXPECT_EQ(portChanges, 2);  // opened, then closed: the window stops watching it
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_NE(background.PendingMessages[0].find(sim.DevicePath()), std::string::npos);
    for (int i = 0; i < 5; ++i) background.Service(10);
    background.Resume();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, TheHeldOpenTemporaryFileIsNotInheritedByLaunchedPrograms) {
    Open();
    Feed("N1");
    ASSERT_TRUE(background.ReceiveTempOpen);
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

TEST_F(BackgroundTest, SuspendedForADialogOnTheSamePortAndResumedAfter) {
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                {"COM5, " + sim.DevicePath(), "COM2, " + sim.DevicePath(), "******"});
    Start();
    Open();
    EXPECT_TRUE(background.IsBackgroundPort(5));
    EXPECT_TRUE(background.IsBackgroundPort(2));  // another number for the same device
    EXPECT_FALSE(background.IsBackgroundPort(1));
    Feed("N1");
    background.Suspend();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(background.ReceiveTempOpen);
    background.Resume();
    EXPECT_TRUE(line.IsOpen());
    CountTaken();
    // The part collected before is lost; the next program starts afresh.
    Feed("N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2\r\n%");
}

TEST_F(BackgroundTest, ASendOnTheSamePortArrivesWholeWhenTheReceiveTakesThePortBack) {
    Open();
    ASSERT_TRUE(line.IsOpen());
    background.Suspend();  // the send dialog takes the port
    // The control reads slower than the send writes: when the send ends, the last kilobytes are
    // still on their way to it.
    sim.SetReadRate(100000);
    std::string program;
    for (int i = 0; program.size() < 50000; ++i) program += "N" + std::to_string(i) + " G01 X12.5 Y-3\r\n";
    EXPECT_EQ(SendOnTheBackgroundPort("LONG", program, [] {}), SendOutcome::Sent);
    const std::size_t whenSent = sim.ReceivedCount();
    background.Resume();  // the dialog closes: the receive opens the port again
    EXPECT_TRUE(line.IsOpen());
    const std::string wire = program + "%";
    EXPECT_LT(whenSent, wire.size());
    EXPECT_TRUE(sim.WaitForCount(wire.size(), 10000)) << sim.ReceivedCount() << " of " << wire.size();
    EXPECT_EQ(sim.WaitForQuiet(100), wire.size());
    EXPECT_TRUE(sim.Received() == wire);
    // The control then closes its end: the receive goes off, saying so once.
    sim.HangUp();
    for (int i = 0; i < 50 && line.IsOpen(); ++i) background.Service(10);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, ALineLostDuringASendOnTheSamePortFailsTheSendOnce) {
    Open();
    background.Suspend();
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
    EXPECT_FALSE(sendLine.IsOpen());
    ASSERT_EQ(sendUi.messages.size(), 1u);
    EXPECT_EQ(sendUi.messages[0].text.rfind("Port COM5 Failed During The Send !", 0), 0u) << sendUi.messages[0].text;
    // The receive takes the port back: the device is gone, and the send has said so already.
    background.Resume();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_EQ(ListDirectory(suite.JobDirectory).size(), 0u);
}

TEST_F(BackgroundTest, AProgramThatOpensItsTapeWithTheEndMarkIsStoredWhole) {
    // A header naming RCV1 (which exists), then the program as a send puts it on the wire: its
    // own "%" lines and the sender's end of program after them.
    MakeDirectories(suite.JobDirectory);
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "RCV1.prg", "old"));
    Open();
    Feed("\x17PUNCH1\r\n\x18Tarnivex\r\n\x19RCV1\r\n%\r\nN1 X1\r\nN2\r\n%\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "RCV1.prg"), "%\r\nN1 X1\r\nN2\r\n%\r\n");
    // Replaced as the Part says, and told.
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0], "\"RCV1\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
    // The sender's line end and end of program after the program are no program of their own,
    // nor part of the next one.
    Feed("%\r\nN5\r\n%\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN5\r\n%");
    EXPECT_EQ(Log(),
              "RCV1 in Tarnivex for Punch One 20 Station\r\n"
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    const auto files = ListDirectory(suite.JobDirectory);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, WhatCameBeforeASilenceLongerThanTheTimeOutIsNoPartOfTheNextProgram) {
    // A time-out far longer than the test takes: only the clock's skips pass it.
    UseSettings({{16, "Time Out : 60000"}});
    Open();
    // Line noise holding a header code, then silence past the time-out, then a program.
    Feed(std::string("\xfe\x17\x80\x03 \xff\r\n\x91", 9));
    clock.Skip(65s);
    Feed("%\r\nN1 X2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1 X2\r\n%");
    // The noise is kept aside and told, once; no header name was taken from it.
    const std::string kept = tree.ProgramDirectory() + "Receive 1.tmp";
    EXPECT_EQ(ReadFileBytes(kept).value_or("<missing>"), std::string("\xfe\x17\x80\x03 \xff\r\n\x91", 9));
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 60 Seconds.\n\nKept As " + kept);
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    // Leader alone before a silence goes without a word; within the time-out the characters
    // belong to the program that follows.
    Feed("\r\n \x12");
    clock.Skip(65s);
    Feed("N2");
    clock.Skip(30s);
    Feed("\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%");
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

}  // namespace
}  // namespace tarnivex
