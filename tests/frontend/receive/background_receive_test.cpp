#include "frontend/background_receive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "frontend/received_bytes.h"
#include "frontend/receive_text.h"
#include "frontend/send_program.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "folder_reads.h"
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
        background.SetHooks({[this](const ReceivePanel& p) { panel = p; }, {}, {}, {}, {}});
        background.OpenBackgroundReceive();
        CountFromNow();
    }
    // The bytes the receive's line brings are counted from here.
    void CountFromNow() {
        base = background.BytesRead();
        sent = 0;
    }
    std::size_t Taken() const { return static_cast<std::size_t>(background.BytesRead() - base); }
    // Sends bytes from the control and lets the window's turns run until the receive has taken
    // every byte sent so far and filed what they made.
    void Feed(const std::string& bytes) {
        sent += bytes.size();
        sim.Send(bytes);
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (Taken() < sent && background.Engine().IsOpen() && std::chrono::steady_clock::now() < deadline)
            background.Service(10);
        background.Service(0);
        background.WaitUntilFiled();
        EXPECT_EQ(Taken(), sent);
    }
    // The send dialog's side on the background's own port (COM5): the line taken from the
    // background receive and given back, settings that start at once, no leader, CR LF ends of
    // block, "%" at the end; events run `hook`.
    SendOutcome SendOnTheBackgroundPort(const std::string& name, const std::string& program, std::function<void()> hook) {
        const std::string cms = tree.ProgramDirectory() + "Send.cms";
        test::SuiteTree::WriteLines(cms, {"Protocol : Fanuc", "Port : 5", "9600", "E", "7", "2", "Handshake : RTS/CTS",
                                          "Start : FORCE", "Start :", "Leader :", "End Of Block : 1,13,1,10",
                                          "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"});
        sendLine.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        PortOwner port(sendLine, &background);
        SendSession session(port);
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
    // What was kept aside in the current job directory under the n-th name.
    std::string Kept(int n = 1) const {
        return ReadFileBytes(suite.JobDirectory + "Received" + (n == 1 ? std::string() : " " + std::to_string(n)) + ".rcv")
            .value_or("<missing>");
    }
    std::string Log() const { return ReadFileBytes(tree.ProgramDirectory() + "Receive.lst").value_or("<missing>"); }
    std::size_t LogLines() const {
        const std::string log = Log();
        return log == "<missing>" ? 0 : static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
    }
    // The window's turn, once what the engine has handed over by then is filed.
    void Turn() {
        background.Service(0);
        background.WaitUntilFiled();
    }
    // The window's turns run until `done`, for 20 s at most.
    bool TurnUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < end) background.Service(10);
        return done();
    }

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
    std::uint64_t base = 0;
    std::size_t sent = 0;
};

TEST_F(BackgroundTest, EndMarkWithinOneChunkStoresAndTheRestStartsTheNextProgram) {
    Open();
    ASSERT_TRUE(background.Engine().IsOpen());
    Feed("AB%C");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "AB%\r\n");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(background.Collecting());
    background.CloseBackgroundReceive();  // what it was collecting goes aside
    EXPECT_EQ(Kept(), "C");
}

TEST_F(BackgroundTest, EndMarkAtTheEndOfAChunkAndAcrossChunks) {
    UseSettings({{12, "End : 2,37"}});
    Open();
    Feed("N1\r\n%");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));  // half a mark
    Feed("%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%%\r\n");
    EXPECT_FALSE(background.Collecting());  // the mark ended the chunk
    Feed("N2%x%%");  // a mismatch after "%" empties the match and is not a new start
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2%x%%\r\n");
    Feed("C");
    background.CloseBackgroundReceive();
    EXPECT_EQ(Kept(), "C");
}

TEST_F(BackgroundTest, TwoProgramsInOneChunkAreBothStoredAndLoggedInOrder) {
    Open();
    Feed("N1\r\n%N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%\r\n");
    EXPECT_EQ(Log(),
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n"
              "New Program 2 in Tarnivex for Punch One 20 Station\r\n");
    ASSERT_EQ(panel.Lines.size(), 2u);
    EXPECT_TRUE(panel.FrameVisible);
}

TEST_F(BackgroundTest, WithoutAHeaderTheProgramKeepsItsLinesWithCrLfUnderANewName) {
    MakeDirectories(suite.JobDirectory);
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "New Program 1.prg", "old"));
    UseSettings({{15, "Drop : 127"}});
    Open();
    // Blank lines, tabs, tape bytes and a dropped DEL stay as they came (the DEL gone); every
    // line end, lone CR, lone LF and CR CR LF among them, is one CR LF, the end mark's too.
    const std::string program = "\x12 N1 \t\r\n\r\nN2\rN3\x7f\nN4\r\r\n\x14%";
    Feed(program);
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "old");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"),
              std::string("\x12 N1 \t\r\n\r\nN2\r\nN3\r\nN4\r\n\x14%\r\n"));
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
    // The send's two-line header: the directory's line and the name's, no machine line.
    Feed("\x18JOBS\r\n\x19PART6\r\nN3\r\n%");
    EXPECT_EQ(Job("PUNCH1", "JOBS", "PART6.prg"), "N3\r\n%\r\n");
    // A code out of order after the name's line, with no pause before it, is no header's: its line
    // is a line of the program named X, kept in it.
    Feed("\x19X\r\n\x17Y\r\nN4\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "X.prg"), "\x17Y\r\nN4\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "X.rcv"), "<missing>");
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
    // Kept under a program's name of its own: it is a whole program.
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%\r\n");
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst")) << Log();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_NE(background.PendingMessages[0].find("Received Data Kept As " + suite.JobDirectory + "New Program 1.prg"),
              std::string::npos)
        << background.PendingMessages[0];
    // The receive goes on.
    Feed("N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%\r\n");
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
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%X%\r\n");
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
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_TRUE(panel.FrameVisible);
    EXPECT_EQ(panel.Lines, std::vector<std::string>{"P1 in J1"});
    // The same short file with a port: listening, and without an end mark nothing is stored.
    UseSettings({{2, "Port : 5"}, {3, "9600"}, {4, "N"}, {5, "8"}, {6, "1"}}, 6);
    Open();
    EXPECT_TRUE(background.Engine().IsOpen());
    Feed("N1\r\n%");
    EXPECT_EQ(ListDirectory(suite.JobDirectory).size(), 0u);
    EXPECT_TRUE(background.Collecting());
    EXPECT_TRUE(background.PendingMessages.empty());
    // Closed with it: nothing received is thrown away.
    background.CloseBackgroundReceive();
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.tmp"));
    EXPECT_EQ(Kept(), "N1\r\n%");
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\nThe Background Receive Was Closed Before The End Of Program Came: "
              "No Program Was Stored.\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
}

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
    for (int i = 0; i < 20 && background.Engine().IsOpen(); ++i) background.Service(10);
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
    for (int i = 0; i < 500 && Taken() < 5; ++i) background.Service(10);
    Turn();
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2\r\n%\r\n");
    EXPECT_TRUE(test::EveryByteInOnePlace("N1N2\r\n%", {suite.JobDirectory + "Received.rcv", suite.JobDirectory + "New Program 1.prg"}));
    // A second drop is told again, once.
    back.HangUp();
    for (int i = 0; i < 20 && background.Engine().IsOpen(); ++i) background.Service(10);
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

TEST_F(BackgroundTest, ASendOnTheSamePortArrivesWholeWhenTheReceiveTakesThePortBack) {
    Open();
    ASSERT_TRUE(background.Engine().IsOpen());
    // The control reads slower than the send writes: when the send ends, the last kilobytes are
    // still on their way to it.
    sim.SetReadRate(100000);
    std::string program;
    for (int i = 0; program.size() < 50000; ++i) program += "N" + std::to_string(i) + " G01 X12.5 Y-3\r\n";
    EXPECT_EQ(SendOnTheBackgroundPort("LONG", program, [] {}), SendOutcome::Sent);
    // The send has given the line back: the receive holds it again, never closed.
    const std::size_t whenSent = sim.ReceivedCount();
    EXPECT_FALSE(background.Lent());
    EXPECT_TRUE(background.Engine().IsOpen());
    const std::string wire = program + "%";
    EXPECT_LT(whenSent, wire.size());
    EXPECT_TRUE(sim.WaitForCount(wire.size(), 10000)) << sim.ReceivedCount() << " of " << wire.size();
    EXPECT_EQ(sim.WaitForQuiet(100), wire.size());
    EXPECT_TRUE(sim.Received() == wire);
    // The control then closes its end: the receive goes off, saying so once.
    sim.HangUp();
    for (int i = 0; i < 50 && background.Engine().IsOpen(); ++i) background.Service(10);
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
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN5\r\n%\r\n");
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
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1 X2\r\n%\r\n");
    // The noise is kept aside and told, once; no header name was taken from it.
    const std::string kept = suite.JobDirectory + "Received.rcv";
    EXPECT_EQ(ReadFileBytes(kept).value_or("<missing>"), std::string("\xfe\x17\x80\x03 \xff\r\n\x91", 9));
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "No NC Program Received On COM5 !\n\n4 Characters Above 127 On A 7-Bit Line, 1 Control Character (Code 3): "
              "No Program Was Stored.\n\nThe Data Received Was Kept As " + kept);
    EXPECT_EQ(Log(),
              "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n"
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    // Leader alone before a silence goes without a word; within the time-out the characters
    // belong to the program that follows.
    Feed("\r\n \x12");
    clock.Skip(65s);
    Feed("N2\r\n");
    clock.Skip(30s);
    Feed("%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%\r\n");
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, AProgramWithoutItsEndMarkIsToldAndKeptAsideWhenTheTimeOutPasses) {
    UseSettings({{16, "Time Out : 5000"}});
    Open();
    const std::string plate = ReadFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/PLATE.prg").value_or("");
    ASSERT_EQ(plate.size(), 570u);
    Feed(plate.substr(0, 300));
    clock.Skip(4s);
    Turn();
    EXPECT_TRUE(background.PendingMessages.empty());
    // The time-out passes with nothing more on the line: the box comes now, not with the next
    // program.
    clock.Skip(2s);
    Turn();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 5 Seconds: No Program "
              "Was Stored.\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
    EXPECT_TRUE(Kept() == plate.substr(0, 300));
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
    EXPECT_EQ(Log(), "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n");
    RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    // Nothing of its rest within the time-out after it.
    clock.Skip(5s);
    Turn();

    // With no end mark set, the time-out ends a program normally.
    UseSettings({{12, "End :"}, {16, "Time Out : 5000"}});
    Open();
    background.PendingMessages.clear();
    Feed("N1\r\nN2");
    clock.Skip(6s);
    Turn();
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\nN2");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(background.PendingMessages.empty());
}

TEST_F(BackgroundTest, WhatCannotBeNcTextIsKeptAsideNotStoredAsAProgram) {
    struct Case {
        const char* what;
        std::string sent;
        unsigned parityErrors;
        std::string told;
    };
    const Case cases[] = {
        {"noise holding an end mark", "\x01\xc3\x9f N\x1b\xe4%", 0,
         "No NC Program Received On COM5 !\n\n3 Characters Above 127 On A 7-Bit Line, 2 Control Characters (Codes 1, 27): "
         "No Program Was Stored."},
        {"a program whose characters the port found damaged", "N1\r\nN2\r\n%", 3,
         "No NC Program Received On COM5 !\n\n3 Parity Errors: No Program Was Stored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveFile(suite.JobDirectory + "Received.rcv");
        background.PendingMessages.clear();
        Open();
        Feed(c.sent.substr(0, 1));
        // The port finds damaged characters once the program has begun.
        if (c.parityErrors > 0) sim.SendWithLineErrors("", c.parityErrors, 0);
        Feed(c.sent.substr(1));
        // Noise ends when the line is quiet: one burst, one file.
        clock.Skip(3s);
        Turn();
        EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
        EXPECT_EQ(Log(), "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n");
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        EXPECT_EQ(Kept(), c.sent);
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        EXPECT_EQ(background.PendingMessages[0],
                  c.told + "\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
        background.CloseBackgroundReceive();
    }
}

// Line noise of `size` bytes ending in `end`: characters above 127, letters, digits, blanks and
// a few control codes (none of the header's), from the seed.
std::string Junk(std::size_t size, const std::string& end, unsigned seed, bool high = true) {
    std::mt19937 random(seed);
    const std::string pool = std::string(high ? "\x81\x92\xa7\xc3\xe4\xfe\x9f\x01\x02\x1b" : "\x01\x02\x1b\x7f\x05") +
                             "ABXYZ0123456789 .-";
    std::string bytes;
    while (bytes.size() + end.size() < size) bytes += pool[random() % pool.size()];
    return bytes + end;
}

// A burst of junk on a quiet line, whatever it ends in, is kept aside with a box; the same
// burst again later is kept again.
TEST_F(BackgroundTest, JunkBurstsAreKeptAsideWithABoxWhateverTheyEndIn) {
    struct Case {
        const char* what;
        std::string burst;
        bool eightBits;  // the line's: characters above 127 may be NC text
    };
    const Case cases[] = {
        {"ending in a line end", Junk(91, "\r\n", 1), false},
        {"ending in the end mark", Junk(62, "%", 2), false},
        {"ending in the end mark and a line end", Junk(61, "%\r\n", 3), false},
        {"ending in junk", Junk(62, "\xfe", 2), false},
        {"ending in a line end, 8 bits", Junk(91, "\r\n", 1), true},
        {"ending in the end mark, 8 bits", Junk(62, "%", 2), true},
        {"ending in the end mark and a line end, 8 bits", Junk(61, "%\r\n", 3), true},
        {"control codes ending in a line end", Junk(91, "\r\n", 4, false), false},
        {"control codes ending in the end mark", Junk(62, "%", 5, false), false},
        {"control codes ending in the end mark and a line end", Junk(61, "%\r\n", 6, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        background.PendingMessages.clear();
        if (c.eightBits) UseSettings({{4, "N"}, {5, "8"}, {6, "1"}});
        else UseSettings({});
        Open();
        for (int burst = 1; burst <= 2; ++burst) {
            Feed(c.burst);
            clock.Skip(3s);
            Turn();
            EXPECT_EQ(Kept(burst), c.burst) << "burst " << burst;
            ASSERT_EQ(background.PendingMessages.size(), static_cast<std::size_t>(burst));
            EXPECT_EQ(background.PendingMessages.back().rfind("No NC Program Received On COM5 !\n\n", 0), 0u)
                << background.PendingMessages.back();
        }
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".prg").empty());
        background.CloseBackgroundReceive();
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv")) RemoveFile(suite.JobDirectory + name);
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

TEST_F(BackgroundTest, NoiseThatRunsIntoAHeaderProgramIsSetAsideAndTheProgramFiledByItsHeader) {
    MakeDirectories(tree.JobRoot() + "PUNCH1/JOBS");
    Open();
    Feed(std::string("\xfe\x81\x02\xa7", 4) + "\x17PUNCH1\r\n\x18JOBS\r\n\x19PART7\r\n%\r\nN1 X1\r\n%\r\n%");
    EXPECT_EQ(Job("PUNCH1", "JOBS", "PART7.prg"), "%\r\nN1 X1\r\n%\r\n");
    EXPECT_EQ(Log(),
              "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n"
              "PART7 in JOBS for Punch One 20 Station\r\n");
    EXPECT_EQ(Kept(), std::string("\xfe\x81\x02\xa7", 4));
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Noise Received On COM5 Before A Program !\n\n4 Characters Came Before The Program Header: 3 Characters "
              "Above 127 On A 7-Bit Line, 1 Control Character (Code 2). The Program Was Taken From Its Header On.\n\n"
              "The Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
}

TEST_F(BackgroundTest, AfterACutTransferItsRestEndsAtItsMarkAndWhatFollowsIsFiledAsItsKind) {
    UseSettings({{16, "Time Out : 3000"}});
    Open();
    // A dialog's transfer had the port and was cut off: the control is still sending. The port's
    // thread knows it before the control's next bytes come.
    background.Engine().Continue();
    background.Engine().Sync();
    Feed(".000 I30.000 J40.000\r\nN90 X5\r\n");
    EXPECT_TRUE(background.PendingMessages.empty());
    // Its end mark ends the rest; the next tape at once, without a header, is a program of its
    // own. The rest goes aside in one message that says how much and why.
    Feed("N100 X6\r\n%\r\n%\r\nN1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1\r\n%\r\n");
    const std::string rest = ".000 I30.000 J40.000\r\nN90 X5\r\nN100 X6\r\n%\r\n";
    EXPECT_EQ(Kept(), rest);
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\n" + std::to_string(rest.size()) +
                  " Characters Came After A Transfer Was Cut Off, Up To Its End Of Program, With No Program Header "
                  "Before Them: They Continue That Transfer.\n\nThe Data Received Was Kept As " + suite.JobDirectory +
                  "Received.rcv");
    // What follows is filed as it comes.
    Feed("\r\n\x17PUNCH1\r\n\x18Tarnivex\r\n\x19NEXT\r\nN1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "NEXT.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}


// A program that did not end: what the control sends after it until the line is quiet again is
// kept aside beside it and told, never filed as a program; a program broken off inside a line
// and followed at once by the next one is kept aside whole and the next filed under its name.
TEST_F(BackgroundTest, WhatFollowsAProgramThatDidNotEndIsKeptBesideItNeverFiled) {
    const auto header = [](const std::string& name) { return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n"; };
    const std::string cut = "%\r\nN1 X1.000\r\nN2 Y212.0";
    const std::string rest = "28 T1\r\nN3 X5.000\r\nN4 M30\r\n%\r\n";
    // The rest ends at the transfer's own end mark: so it says, whatever quiet came after.
    const std::string restWhy = " Characters Came After A Transfer Was Cut Off, Up To Its End Of Program, With No Program "
                                "Header Before Them: They Continue That Transfer.";
    struct Case {
        const char* what;
        std::function<void()> breakIt;             // between the cut program and what follows
        std::string after;                          // what follows
        std::map<std::string, std::string> filed;   // programs in the job directory
        std::map<std::string, std::string> kept;    // ".rcv" files there
        std::vector<std::string> told;              // the messages' second paragraphs
    };
    const Case cases[] = {
        {"a pause past the time-out inside a line: the rest goes beside the program",
         [&] { clock.Skip(5300ms); }, rest, {},
         {{"PAUSEIN.rcv", header("PAUSEIN") + cut}, {"PAUSEIN Rest.rcv", rest}},
         {"No End Of Program Came, Then Nothing For 5 Seconds: No Program Was Stored.",
          std::to_string(rest.size()) + restWhy}},
        {"the receive opened again on its port and machine (settings read again) mid-program: it goes on",
         [&] {
             background.OpenBackgroundReceive();
             CountFromNow();
         },
         rest, {{"PAUSEIN.prg", "%\r\nN1 X1.000\r\nN2 Y212.028 T1\r\nN3 X5.000\r\nN4 M30\r\n%\r\n"}}, {}, {}},
        {"a pause past the time-out inside a line, the rest, then at once a program without a header: filed",
         [&] { clock.Skip(5300ms); }, rest + "%\r\n(PROGRAM X)\r\nN1 X5\r\nM30\r\n%\r\n",
         {{"New Program 1.prg", "%\r\n(PROGRAM X)\r\nN1 X5\r\nM30\r\n%\r\n"}},
         {{"PAUSEIN.rcv", header("PAUSEIN") + cut}, {"PAUSEIN Rest.rcv", rest}},
         {"No End Of Program Came, Then Nothing For 5 Seconds: No Program Was Stored.",
          std::to_string(rest.size()) + restWhy}},
        // The control ended the line, then the program: whole up to its end mark.
        {"a pause within the time-out inside the last line, then its line end and the end mark: whole",
         [&] { clock.Skip(1500ms); }, "\r\n%\r\nN1 X5\r\nN2 M30\r\n%\r\n",
         {{"PAUSEIN.prg", "%\r\nN1 X1.000\r\nN2 Y212.0\r\n%\r\n"}, {"New Program 1.prg", "N1 X5\r\nN2 M30\r\n%\r\n"}}, {}, {}},
        {"a pause within the time-out inside a line, then at once a tape: broken off, the next filed",
         [&] { clock.Skip(3000ms); }, "%\r\nN1 X5\r\nN2 M30\r\n%\r\n",
         {{"New Program 1.prg", "%\r\nN1 X5\r\nN2 M30\r\n%\r\n"}}, {{"PAUSEIN.rcv", header("PAUSEIN") + cut}},
         {"Its Last Line Was Cut Off, Then The Next Program Began: No Program Was Stored."}},
        {"a pause within the time-out inside a line, then at once a header: broken off, the next under its name",
         [&] { clock.Skip(1000ms); }, header("NEXTH4") + "%\r\nN1 X5\r\n%\r\n",
         {{"NEXTH4.prg", "%\r\nN1 X5\r\n%\r\n"}}, {{"PAUSEIN.rcv", header("PAUSEIN") + cut}},
         {"No End Of Program Came Before The Next Program's Header: No Program Was Stored."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Standard();
        Start();
        UseSettings({{16, "Time Out : 5000"}});
        Open();
        background.PendingMessages.clear();
        Feed(header("PAUSEIN") + cut);
        c.breakIt();
        Feed(c.after);
        clock.Skip(6s);
        Turn();
        std::map<std::string, std::string> filed, kept;
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg"))
            filed[name] = ReadFileBytes(suite.JobDirectory + name).value_or("<unreadable>");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv"))
            kept[name] = ReadFileBytes(suite.JobDirectory + name).value_or("<unreadable>");
        EXPECT_EQ(filed, c.filed);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(background.PendingMessages.size(), c.told.size());
        for (std::size_t i = 0; i < c.told.size() && i < background.PendingMessages.size(); ++i) {
            const std::string& text = background.PendingMessages[i];
            EXPECT_EQ(text.substr(0, text.find("\n\n")), "Incomplete Data Received On COM5 !") << text;
            EXPECT_NE(text.find("\n\n" + c.told[i] + "\n\n"), std::string::npos) << text;
        }
        // Once the line has been quiet, what comes is a program of its own.
        Feed("N7\r\n%\r\n");
        const std::string next = c.filed.count("New Program 1.prg") ? "New Program 2.prg" : "New Program 1.prg";
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", next), "N7\r\n%\r\n");
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv")) RemoveFile(suite.JobDirectory + name);
    }
}

// Filing looks at the folder once, then at the one name it gives: a burst of programs costs
// the same whatever the folder holds.
TEST(NewProgramNamesTest, TheNextNameCostsTheSameWhateverTheFolderHolds) {
    struct Case {
        const char* what;
        int held;                       // "New Program 1" .. this many in the folder
        std::vector<int> holes;         // numbers among them missing
        std::vector<std::string> more;  // other names in the folder
        std::vector<std::string> first; // the names given first, in order
    };
    const Case cases[] = {
        {"an empty folder", 0, {}, {}, {"New Program 1", "New Program 2"}},
        {"two thousand programs", 2000, {}, {}, {"New Program 2001", "New Program 2002"}},
        {"holes are filled first, lowest first", 5000, {7, 4000}, {}, {"New Program 7", "New Program 4000", "New Program 5001"}},
        {"names the disk matches ignoring case count as taken", 0, {},
         {"new program 1.PRG", "NEW PROGRAM 2.prg", "New Program 03.prg", "New Program 3.drw", "Other.prg"},
         {"New Program 3", "New Program 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> names(c.more.begin(), c.more.end());
        for (int n = 1; n <= c.held; ++n)
            if (std::find(c.holes.begin(), c.holes.end(), n) == c.holes.end())
                names.insert("New Program " + std::to_string(n) + ".prg");
        int lists = 0;
        int looks = 0;
        NewProgramNames given({[&](const std::string& folder) {
                                   EXPECT_EQ(folder, "/job/");
                                   ++lists;
                                   return std::vector<std::string>(names.begin(), names.end());
                               },
                               [&](const std::string& path) {
                                   ++looks;
                                   return names.count(path.substr(std::string("/job/").size())) > 0;
                               }});
        for (const std::string& expected : c.first) {
            const std::string name = given.Next("/job/");
            EXPECT_EQ(name, expected);
            names.insert(name + ".prg");  // filed
        }
        // A burst of fifty more: one look at the disk each, the folder listed once in all.
        looks = 0;
        for (int i = 0; i < 50; ++i) names.insert(given.Next("/job/") + ".prg");
        EXPECT_EQ(lists, 1);
        EXPECT_EQ(looks, 50);
    }
    // A name someone else took since the folder was listed is seen and passed over.
    std::set<std::string> names;
    NewProgramNames given({[&](const std::string&) { return std::vector<std::string>(names.begin(), names.end()); },
                           [&](const std::string& path) { return names.count(path.substr(5)) > 0; }});
    EXPECT_EQ(given.Next("/job/"), "New Program 1");
    names.insert("New Program 2.prg");
    EXPECT_EQ(given.Next("/job/"), "New Program 3");
    // Another folder has its own numbers.
    EXPECT_EQ(given.Next("/other/"), "New Program 1");
}

// Programs as the post writes them, each behind the suite's header, sent back to back (in
// chunks, with and without a pause between them): each is filed under its own name, the second
// replacing its old copy, and nothing else is stored or kept aside.
TEST_F(BackgroundTest, ProgramsBackToBackAreEachFiledUnderTheirOwnHeader) {
    UseSettings({{16, "Time Out : 5000"}});
    const auto program = [](const std::string& name, const std::string& blocks) {
        return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n%\r\n" + blocks + "%\r\n";
    };
    const std::string first = program("FIRST", "N1 G90\r\nN2 X100.000 Y50.000\r\n");
    const std::string second = program("SECOND", "N1 G90\r\nN2 X10.000 Y5.000 C0.000\r\nN3 G28\r\n");
    for (const std::chrono::milliseconds pause : {0ms, 1000ms}) {
        SCOPED_TRACE(pause.count());
        tree.Standard();
        Start();
        ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "SECOND.prg", "old"));
        Open();
        const std::string stream = first + second;
        for (std::size_t at = 0; at < stream.size(); at += 20) {
            if (pause > 0ms && at <= first.size() && first.size() < at + 20) {
                Feed(stream.substr(at, first.size() - at));
                clock.Skip(pause);
                Feed(stream.substr(first.size(), at + 20 - first.size()));
            } else {
                Feed(stream.substr(at, 20));
            }
        }
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "FIRST.prg"), "%\r\nN1 G90\r\nN2 X100.000 Y50.000\r\n%\r\n");
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "SECOND.prg"), "%\r\nN1 G90\r\nN2 X10.000 Y5.000 C0.000\r\nN3 G28\r\n%\r\n");
        // Every byte sent is in one of the two (the header's lines left out), none elsewhere.
        EXPECT_TRUE(test::EveryByteInOnePlace(stream, {suite.JobDirectory + "FIRST.prg", suite.JobDirectory + "SECOND.prg"}));
        EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg"), (std::vector<std::string>{"FIRST.prg", "SECOND.prg"}));
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".rcv").empty());
        EXPECT_TRUE(test::FilesWith(tree.ProgramDirectory(), ".rcv").empty());
        EXPECT_EQ(Log(), "FIRST in Tarnivex for Punch One 20 Station\r\nSECOND in Tarnivex for Punch One 20 Station\r\n");
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        EXPECT_EQ(background.PendingMessages[0], "\"SECOND\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
        background.PendingMessages.clear();
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
    }
}

// Programs that do not open with the end mark, back to back in one burst, alone or after
// header programs: each begins with its first block, not with the line end after the end
// mark of the one before.
TEST_F(BackgroundTest, ProgramsBackToBackWithoutAnOpeningMarkBeginWithTheirFirstBlock) {
    UseSettings({{16, "Time Out : 5000"}});
    const auto headerless = [](int n) { return "N1 X" + std::to_string(n) + "\r\nN2 M30\r\n%\r\n"; };
    const auto withHeader = [](int n) {
        return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19H" + std::to_string(n) + "\r\nN1 Y" + std::to_string(n) + "\r\n%\r\n";
    };
    struct Case {
        const char* what;
        int headerPrograms;  // sent first
        int programs;        // without a header, after them
    };
    const Case cases[] = {{"twelve in a burst", 0, 12}, {"six after six header programs", 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Standard();
        Start();
        Open();
        std::string stream;
        std::vector<std::string> places;
        for (int n = 1; n <= c.headerPrograms; ++n) {
            stream += withHeader(n);
            places.push_back(suite.JobDirectory + "H" + std::to_string(n) + ".prg");
        }
        for (int n = 1; n <= c.programs; ++n) {
            stream += headerless(n);
            places.push_back(suite.JobDirectory + "New Program " + std::to_string(n) + ".prg");
        }
        for (std::size_t at = 0; at < stream.size(); at += 64) Feed(stream.substr(at, 64));
        for (int n = 1; n <= c.headerPrograms; ++n)
            EXPECT_EQ(Job("PUNCH1", "Tarnivex", "H" + std::to_string(n) + ".prg"), "N1 Y" + std::to_string(n) + "\r\n%\r\n");
        for (int n = 1; n <= c.programs; ++n)
            EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program " + std::to_string(n) + ".prg"), headerless(n)) << n;
        EXPECT_TRUE(test::EveryByteInOnePlace(stream, places));
        EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg").size(), places.size());
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".rcv").empty());
        EXPECT_TRUE(background.PendingMessages.empty());
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
    }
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
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (taken() < given && std::chrono::steady_clock::now() < deadline) restarted.Service(10);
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
        for (int i = 0; i < 500 && taken() < given + 10; ++i) restarted.Service(10);
        restarted.Service(0);
        restarted.WaitUntilFiled();
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1\r\n%\r\n");
        restarted.CloseBackgroundReceive();
        for (const auto& name : test::FilesWith(suite.JobDirectory, ".rcv")) RemoveFile(suite.JobDirectory + name);
        RemoveFile(suite.JobDirectory + "New Program 1.prg");
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

// Streams that were misfiled or told wrongly: each ends in the files named, in the order the
// bytes came, with the number of boxes given; nothing else is stored or kept.
TEST_F(BackgroundTest, EachStreamEndsWhereItBelongsWithOneBoxAtMost) {
    struct Case {
        const char* what;
        std::map<int, std::string> settings;
        std::vector<std::string> chunks;  // sent one after the other, no quiet between
        std::vector<std::pair<std::string, std::string>> files;  // in the job directory, in order
        std::size_t boxes;
        std::string firstBox;  // its beginning
    };
    const std::string header = "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19SLOW3\r\n";
    const Case cases[] = {
        {"noise, then a program without a header: stored from its opening end mark", {},
         {"\x81\x92\x03", "%\r\nN1 X5\r\n%\r\n"},
         {{"Received.rcv", "\x81\x92\x03"}, {"New Program 1.prg", "%\r\nN1 X5\r\n%\r\n"}}, 1,
         "Noise Received On COM5 Before A Program !\n\n3 Characters Came Before The Program: 2 Characters Above 127 On A "
         "7-Bit Line, 1 Control Character (Code 3). The Program Was Taken From The End Of Program Mark That Opened It On."},
        {"one burst of junk in pieces: one file, one box", {{16, "Time Out : 5000"}},
         {"\x81" "AB%\x92", "CD%\x93" "E", "F%\xfe"},
         {{"Received.rcv", "\x81" "AB%\x92" "CD%\x93" "EF%\xfe"}}, 1,
         "No NC Program Received On COM5 !\n\n4 Characters Above 127 On A 7-Bit Line: No Program Was Stored."},
        {"lines ended CR CR LF, end of program CR LF \"%\"", {{12, "End : 1,13,1,10,1,37"}},
         {"N1 X5\r\r\nN2\r\r", "\n%"},
         {{"New Program 1.prg", "N1 X5\r\nN2\r\n%\r\n"}}, 0, ""},
        // Last: what comes after a program the close cut is its rest.
        {"a header program cut off: kept under the name its header gave", {},
         {header + "%\r\nN1 X5\r\nN2"},
         {{"SLOW3.rcv", header + "%\r\nN1 X5\r\nN2"}}, 1,
         "Incomplete Data Received On COM5 !\n\nThe Background Receive Was Closed Before The End Of Program Came"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        background.PendingMessages.clear();
        UseSettings(c.settings);
        Open();
        std::string stream;
        for (const std::string& chunk : c.chunks) {
            Feed(chunk);
            stream += chunk;
        }
        // The line falls quiet, then the receive is closed.
        clock.Skip(6s);
        Turn();
        background.CloseBackgroundReceive();
        std::vector<std::string> names, places;
        for (const auto& [name, bytes] : c.files) {
            EXPECT_TRUE(ReadFileBytes(suite.JobDirectory + name).value_or("<missing>") == bytes) << name;
            names.push_back(name);
            places.push_back(suite.JobDirectory + name);
        }
        std::vector<std::string> there = test::FilesWith(suite.JobDirectory, ".prg");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv")) there.push_back(name);
        std::sort(there.begin(), there.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(there, names);
        EXPECT_TRUE(test::EveryByteInOnePlace(stream, places));
        ASSERT_EQ(background.PendingMessages.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(background.PendingMessages[0].rfind(c.firstBox, 0), 0u) << background.PendingMessages[0];
        }
        for (const std::string& name : there) RemoveFile(suite.JobDirectory + name);
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

// A header program and one without a name come while the window's thread does nothing at
// all (no turn, as under a box or a long job): both are filed and logged all the same. What the
// window shows of them (the replaced program's message, the panel) comes with its next turn.
TEST_F(BackgroundTest, ProgramsAreFiledWhileTheWindowDoesNothing) {
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "PLATE.prg", "old"));
    std::atomic<int> woken{0};
    background.SetHooks({[this](const ReceivePanel& p) { panel = p; }, {}, {}, {}, [&woken] { ++woken; }});
    background.OpenBackgroundReceive();
    ASSERT_TRUE(background.Engine().IsOpen());
    sim.Send("\x17PUNCH1\r\n\x18Tarnivex\r\n\x19PLATE\r\nN1 X1\r\n%\r\nN2 X2\r\n%");
    // The test's thread is the window's: it only looks at the disk, for 20 s at most.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (LogLines() < 2 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Log(),
              "PLATE in Tarnivex for Punch One 20 Station\r\n"
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "PLATE.prg"), "N1 X1\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2 X2\r\n%\r\n");
    EXPECT_GT(woken.load(), 0);
    background.WaitUntilFiled();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0], "\"PLATE\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
    EXPECT_EQ(panel.Lines.size(), 2u);
}

// Filing a program looks at no more of its folder when the folder holds 5,000 programs than
// when it holds 10: a new name, a name that replaces a program spelled in another letter case,
// and a program without a name. Each is filed as it always was.
TEST_F(BackgroundTest, FilingAProgramCostsTheSameWhateverTheFolderHolds) {
    const auto program = [](const std::string& name, const std::string& block) {
        return (name.empty() ? std::string() : "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n") + block + "\r\n%\r\n";
    };
    std::map<int, test::FolderReads> reads;
    for (const int files : {10, 5000}) {
        SCOPED_TRACE(files);
        tree.Standard();
        Start();
        for (int n = 1; n <= files; ++n) {
            const int fd = ::open((suite.JobDirectory + "Part " + std::to_string(n) + ".prg").c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "plate.prg", "old"));
        Open();
        // The first program of a receive may look the folder over.
        sim.Send(program("FIRST", "N1"));
        ASSERT_TRUE(TurnUntil([&] { return LogLines() == 1; }));
        test::CountListingsOf(suite.JobDirectory);
        sim.Send(program("NEW1", "N2") + program("PLATE", "N3") + program("", "N4"));
        ASSERT_TRUE(TurnUntil([&] { return LogLines() == 4; }));
        reads[files] = test::ListingsCounted();
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "NEW1.prg"), "N2\r\n%\r\n");
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "plate.prg"), "N3\r\n%\r\n");
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N4\r\n%\r\n");
        EXPECT_EQ(Log(),
                  "FIRST in Tarnivex for Punch One 20 Station\r\n"
                  "NEW1 in Tarnivex for Punch One 20 Station\r\n"
                  "PLATE in Tarnivex for Punch One 20 Station\r\n"
                  "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
        const std::vector<std::string> there = test::FilesWith(suite.JobDirectory, ".prg");
        EXPECT_EQ(there.size(), static_cast<std::size_t>(files) + 4);
        EXPECT_EQ(std::count(there.begin(), there.end(), "PLATE.prg"), 0);
        Turn();
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        EXPECT_EQ(background.PendingMessages[0], "\"PLATE\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
        background.PendingMessages.clear();
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : there) RemoveFile(suite.JobDirectory + name);
    }
    EXPECT_EQ(reads[10].Listings, reads[5000].Listings);
    EXPECT_EQ(reads[10].Names, reads[5000].Names);
}

// Letter case, as the folder is now: a program another program puts in the folder after the
// receive has filed there is replaced by a received program of that name in any letter case,
// never written beside it; the replaced file keeps its spelling, the log and the message the
// header's. Programs that come in one burst are filed and logged in the order they came.
TEST_F(BackgroundTest, AReceivedNameFindsTheProgramWhateverItsLetterCaseAndBurstsKeepTheirOrder) {
    Open();
    const auto program = [](const std::string& name, int n) {
        return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\nN" + std::to_string(n) + "\r\n%\r\n";
    };
    sim.Send(program("FIRST", 1));
    ASSERT_TRUE(TurnUntil([&] { return LogLines() == 1; }));
    // Another program adds one; its folder shows the change.
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "Bracket.PRG", "theirs"));
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, suite.JobDirectory.c_str(), past, 0), 0);
    std::string burst = program("BRACKET", 2);
    std::string log = "FIRST in Tarnivex for Punch One 20 Station\r\nBRACKET in Tarnivex for Punch One 20 Station\r\n";
    for (int n = 3; n <= 30; ++n) {
        burst += program("P" + std::to_string(n), n);
        log += "P" + std::to_string(n) + " in Tarnivex for Punch One 20 Station\r\n";
    }
    burst += program("first", 31);
    log += "first in Tarnivex for Punch One 20 Station\r\n";
    sim.Send(burst);
    ASSERT_TRUE(TurnUntil([&] { return LogLines() == 31; }));
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "Bracket.PRG"), "N2\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "FIRST.prg"), "N31\r\n%\r\n");
    EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg").size(), 29u);
    Turn();
    EXPECT_EQ(background.PendingMessages,
              (std::vector<std::string>{"\"BRACKET\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !",
                                        "\"first\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !"}));
}

}  // namespace
}  // namespace tarnivex
