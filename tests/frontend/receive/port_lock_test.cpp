// A port is read by one process at a time: a second front end (a forked child here, holding
// the port) is refused it, told which process has it, and reads none of its bytes; once the
// holder ends, the port is free again. Lines of one process share the port as before.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/forked_child.h"
#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Tape;
using test::WindowsFixture;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PortLockTest, APortAnotherProcessHoldsIsRefusedNamingItsHolder) {
    test::SimControl control;
    // The other front end: holds the port until the test lets it go.
    test::ForkedChild other([&] {
        TermiosSerialLine line;
        if (!line.Open(control.DevicePath(), {"9600,N,8,1", 0, true, true, 1, false})) return 2;
        test::ForkedChild::Pause();
        line.Close();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    const SerialOptions options{"9600,N,8,1", 0, true, true, 1, false};
    TermiosSerialLine line;
    const Status refused = line.Open(control.DevicePath(), options);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(Holds(refused.Text(), "is in use by process " + std::to_string(other.Pid()))) << refused.Text();
    EXPECT_TRUE(Holds(refused.Text(), control.DevicePath())) << refused.Text();
    other.Resume();
    EXPECT_EQ(other.Wait(), (ProcessEnd{0, 0}));
    // Free once its holder has let it go; and two lines of this process may have it at once.
    EXPECT_TRUE(line.Open(control.DevicePath(), options).Ok);
    TermiosSerialLine second;
    EXPECT_TRUE(second.Open(control.DevicePath(), options).Ok);
    second.Close();
    line.Close();
}

TEST(PortLockTest, AHolderKilledLeavesThePortFree) {
    test::SimControl control;
    test::ForkedChild other([&] {
        TermiosSerialLine line;
        if (!line.Open(control.DevicePath(), {"9600,N,8,1", 0, true, true, 1, false})) return 2;
        for (;;) test::ForkedChild::Pause();
    });
    ASSERT_TRUE(other.WaitPaused());
    ::kill(other.Pid(), SIGKILL);
    EXPECT_EQ(other.Wait(), (ProcessEnd{0, SIGKILL}));
    TermiosSerialLine line;
    const Status opened = line.Open(control.DevicePath(), {"9600,N,8,1", 0, true, true, 1, false});
    EXPECT_TRUE(opened.Ok) << opened.Text();
}

TEST(PortLockTest, ASecondFrontEndsBackgroundReceiveSaysThePortIsInUseAndReadsNothing) {
    WindowsFixture f;
    ASSERT_EQ(f.background->StatusText(), "Listening On COM1");
    // The second front end, on the same program folder and port.
    test::ForkedChild second([&] {
        TermiosSerialLine line;
        BackgroundReceive receive(f.suite, line);
        receive.OpenBackgroundReceive();
        int found = 0;
        if (receive.Engine().IsOpen()) found = 3;
        else if (receive.StatusText() != "Waiting For COM1") found = 4;
        else if (receive.PendingMessages.size() != 1 ||
                 !Holds(receive.PendingMessages[0], "is in use by process " + std::to_string(::getppid())))
            found = 5;
        test::ForkedChild::Pause();
        return found;
    });
    ASSERT_TRUE(second.WaitPaused());
    // Every byte comes to the first.
    const std::string program = Tape(4000);
    f.com1.Send(program);
    f.IdleUntil([&] { return FileExists(f.suite.JobDirectory + "New Program 1.prg"); });
    second.Resume();
    EXPECT_EQ(second.Wait(), (ProcessEnd{0, 0}));
    EXPECT_EQ(f.Job("New Program 1.prg"), program);
    EXPECT_TRUE(f.ui.Texts().empty());
}

TEST(PortLockTest, ASecondFrontEndStartingLeavesTheFirstsReceiveAlone) {
    WindowsFixture f;
    const std::string program = Tape(4000);
    const std::string spool = f.suite.ProgramDirectory + "Receive.tmp";
    f.com1.Send(program.substr(0, 1500));
    f.IdleUntil([&] { return FileSize(spool) >= 1500; });
    ASSERT_EQ(FileSize(spool), 1500);
    // The second front end starts on the same folder while the first takes a program in: what
    // the first writes is no killed receive's.
    test::ForkedChild second([&] {
        TermiosSerialLine line;
        BackgroundReceive receive(f.suite, line);
        receive.OpenBackgroundReceive();
        receive.CloseBackgroundReceive();
        return FileSize(spool) == 1500 && test::FilesWith(f.suite.JobDirectory, ".rcv").empty() ? 0 : 3;
    });
    EXPECT_EQ(second.Wait(), (ProcessEnd{0, 0}));
    f.com1.Send(program.substr(1500));
    f.IdleUntil([&] { return FileExists(f.suite.JobDirectory + "New Program 1.prg"); });
    EXPECT_EQ(f.Job("New Program 1.prg"), program);
    EXPECT_TRUE(f.Kept().empty());
    EXPECT_TRUE(f.ui.Texts().empty());
}

}  // namespace
}  // namespace tarnivex
