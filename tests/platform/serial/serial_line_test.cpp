#include "platform/serial_termios.h"

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <termios.h>

#include <poll.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/forked_child.h"
#include "fixtures/sim_control.h"
#include "platform/owner_lock.h"

namespace tarnivex {
namespace {

testing::AssertionResult Opened(SerialLine& line, const std::string& device, const SerialOptions& options) {
    const Status opened = line.Open(device, options);
    if (opened) return testing::AssertionSuccess();
    return testing::AssertionFailure() << opened.Text();
}

TEST(SerialLineTest, LineSettingsText) {
    struct Case {
        const char* text;
        bool ok;
        int baud = 0;
        char parity = 0;
        int dataBits = 0;
        int stopBits = 0;
    };
    const Case cases[] = {
        {"9600,E,7,2", true, 9600, 'E', 7, 2}, {"19200, n, 8, 1", true, 19200, 'N', 8, 1},
        {"300,S,5,1.5", true, 300, 'S', 5, 2}, {"115200,M,6,1", true, 115200, 'M', 6, 1},
        {"9600,E,7", false},                   {"9601,E,7,2", false},
        {"9600,X,7,2", false},                 {"9600,E,4,2", false},
        {"9600,E,7,3", false},                 {"fast,E,7,2", false},
    };
    for (const Case& c : cases) {
        const auto s = ParseLineSettings(c.text);
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(s.Failure().Cause.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(s->baud, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.dataBits) << c.text;
        EXPECT_EQ(s->stopBits, c.stopBits) << c.text;
    }
}

// A front end elsewhere on the computer holds a port whose device numbers this test's
// pseudo-terminal was given again: its lock, in the system's folder, is none of the test's.
TEST(SerialLineTest, ALockInTheSystemsFolderOnTheSameDeviceFailsNoTest) {
    test::SimControl control;
    const std::string testLock = SerialPortLockFile(control.DevicePath());
    ASSERT_FALSE(testLock.empty());
    const std::filesystem::path systemFolder = std::filesystem::temp_directory_path();
    const std::string systemLock = (systemFolder / std::filesystem::path(testLock).filename()).string();
    EXPECT_NE(std::filesystem::path(testLock).parent_path(), systemFolder) << testLock;
    test::ForkedChild frontEnd([&] {
        OwnerLock lock;
        // Held by another already is the same case, and no less the test's.
        if (lock.TryLock(systemLock, "Tarnivex32 on /dev/pts/0") == OwnerLock::Outcome::Failed) return 2;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(frontEnd.WaitPaused());
    TermiosSerialLine line;
    EXPECT_TRUE(Opened(line, control.DevicePath(), {"9600,N,8,1", 0, true, true, 1, false}));
    line.Close();
    frontEnd.Resume();
    EXPECT_EQ(frontEnd.Wait(), (ProcessEnd{0, 0}));
}

TEST(SerialLineTest, OpensCloseOnExecWithTheHandshakeAndLineSettings) {
    test::SimControl sim;
    TermiosSerialLine line;
    SerialOptions options;
    options.lineSettings = "4800,O,7,2";
    options.handshake = 3;
    ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
    // A program started while the port is open must not inherit it.
    EXPECT_TRUE(::fcntl(line.Descriptor(), F_GETFD) & FD_CLOEXEC);
    termios t{};
    ASSERT_EQ(::tcgetattr(line.Descriptor(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B4800));
    // A pseudo-terminal always keeps 8 bits without parity, so those two are not seen here.
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_FALSE(t.c_lflag & ECHO);  // raw: nothing the control sends comes back to it
    line.Close();
    EXPECT_FALSE(line.IsOpen());
    EXPECT_EQ(line.Descriptor(), -1);
}

TEST(SerialLineTest, RefusedOpenLeavesTheLineClosed) {
    test::SimControl sim;
    TermiosSerialLine line;
    SerialOptions options;
    options.lineSettings = "9600,N,8,1";
    const Status missing = line.Open("/nonexistent/tty", options);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.File, "/nonexistent/tty");
    EXPECT_EQ(missing.SystemCause, std::strerror(ENOENT));
    EXPECT_FALSE(line.IsOpen());
    options.lineSettings = "9600,N,8";
    EXPECT_FALSE(line.Open(sim.DevicePath(), options));
    EXPECT_FALSE(line.IsOpen());
}

TEST(SerialLineTest, EventsForInputAndModemLines) {
    test::SimControl sim;
    TermiosSerialLine line;
    line.SetModemSource([&] { return sim.Lines(); });
    std::vector<SerialEvent> events;
    line.SetEventHandler([&](SerialEvent e) { events.push_back(e); });
    SerialOptions options;
    options.lineSettings = "9600,N,8,1";
    options.receiveThreshold = 4;
    options.discardNulls = true;
    ASSERT_TRUE(Opened(line, sim.DevicePath(), options));

    auto pumpUntil = [&](auto done) {
        for (int i = 0; i < 300 && !done(); ++i) line.Pump(10);
    };
    sim.Send(std::string("a\0b", 3));
    pumpUntil([&] { return line.InBufferCount() >= 2; });
    line.Pump(10);
    EXPECT_TRUE(events.empty());  // below the threshold, NUL dropped
    sim.Send("cd");
    pumpUntil([&] { return !events.empty(); });
    ASSERT_EQ(events, std::vector<SerialEvent>{SerialEvent::Receive});
    EXPECT_EQ(line.ReadAll(), "abcd");
    EXPECT_EQ(line.InBufferCount(), 0);

    events.clear();
    sim.SetDsr(false);
    sim.SetCts(false);
    sim.SendBreak();
    line.Pump(0);
    EXPECT_EQ(events, (std::vector<SerialEvent>{SerialEvent::Cts, SerialEvent::Dsr, SerialEvent::Break}));
    events.clear();
    line.Pump(0);
    EXPECT_TRUE(events.empty());  // a change is reported once
}


TEST(SerialLineTest, NamesTheSettingsADeviceDidNotTake) {
    const LineSettings sevenEvenTwo{9600, 'E', 7, 2};
    const LineSettings oddSpaceMark[] = {{4800, 'O', 8, 1}, {4800, 'S', 8, 1}, {4800, 'M', 8, 1}};
    struct Case {
        const char* what;
        LineSettings settings;
        int handshake;
        std::function<void(termios&)> device;  // what the device made of the settings
        std::vector<std::string> refused;
    };
    const Case cases[] = {
        {"all taken", sevenEvenTwo, 3, [](termios&) {}, {}},
        {"a pseudo-terminal keeps 8 bits without parity", sevenEvenTwo, 1,
         [](termios& t) { t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8; },
         {"7 data bits", "even parity"}},
        {"another rate", sevenEvenTwo, 0, [](termios& t) { ::cfsetospeed(&t, B4800); }, {"9600 baud"}},
        {"one stop bit", sevenEvenTwo, 0, [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB); }, {"2 stop bits"}},
        {"odd turned even", oddSpaceMark[0], 0, [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(PARODD); },
         {"odd parity"}},
        {"no mark or space parity", oddSpaceMark[1], 0, [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CMSPAR); },
         {"space parity"}},
        {"mark parity taken", oddSpaceMark[2], 0, [](termios&) {}, {}},
        {"odd bit left over without parity", {9600, 'N', 8, 1}, 0, [](termios& t) { t.c_cflag |= PARODD; }, {}},
        {"no hardware handshake", sevenEvenTwo, 2, [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS); },
         {"RTS/CTS handshake"}},
        {"no XON/XOFF", sevenEvenTwo, 3, [](termios& t) { t.c_iflag &= ~static_cast<tcflag_t>(IXOFF); },
         {"XON/XOFF handshake"}},
        {"line editing kept", sevenEvenTwo, 0, [](termios& t) { t.c_lflag |= ICANON; }, {"raw mode"}},
        {"CR turned into LF", sevenEvenTwo, 0, [](termios& t) { t.c_iflag |= ICRNL; }, {"raw mode"}},
    };
    for (const Case& c : cases) {
        termios t{};
        SetLineAttributes(t, c.settings, c.handshake);
        c.device(t);
        EXPECT_EQ(RefusedLineSettings(c.settings, c.handshake, t), c.refused) << c.what;
    }
}

TEST(SerialLineTest, APseudoTerminalOpensAgainWithSettingsItCannotKeep) {
    // It keeps 8 bits without parity; asked again for 7 bits and even parity it changes
    // nothing, which the C library reports as EINVAL. Not an error on a pseudo-terminal.
    test::SimControl sim;
    for (const char* settings : {"9600,E,7,2", "9600,E,7,2", "4800,O,7,1", "4800,O,7,1", "9600,S,5,1.5"}) {
        TermiosSerialLine line;
        SerialOptions options;
        options.lineSettings = settings;
        options.handshake = 1;
        EXPECT_TRUE(Opened(line, sim.DevicePath(), options)) << settings;
        line.Close();
    }
}

// Hands every byte to the device and waits until the line's queue reads empty.
void WriteOut(TermiosSerialLine& line, const std::string& bytes) {
    line.Write(bytes);
    for (int i = 0; i < 3000 && line.OutBufferCount() > 0; ++i) line.Pump(10);
    ASSERT_EQ(line.OutBufferCount(), 0);
}

std::string Payload(std::size_t size) {
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) s += "N" + std::to_string(i) + " X12.5\r\n";
    s.resize(size);
    return s;
}

TEST(SerialLineTest, CloseLetsOutWhatTheDeviceTookAndDiscardingDropsIt) {
    // The control reads slower than the line is written, so tens of kilobytes are still on
    // their way when the line is closed, as on a real line at its rate.
    const std::string payload = Payload(100000);
    SerialOptions options;
    options.lineSettings = "115200,N,8,1";
    {
        test::SimControl sim;
        sim.SetReadRate(2000000);
        TermiosSerialLine line;
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        WriteOut(line, payload);
        line.Close();
        ASSERT_TRUE(sim.WaitForCount(payload.size(), 10000)) << sim.ReceivedCount();
        EXPECT_TRUE(sim.Received() == payload);
        // Opening again drops nothing of the last session that the far end has not read yet.
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        WriteOut(line, payload);
        line.Close();
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        line.Close();
        ASSERT_TRUE(sim.WaitForCount(2 * payload.size(), 10000)) << sim.ReceivedCount();
        EXPECT_TRUE(sim.Received() == payload + payload);
        EXPECT_EQ(sim.WaitForQuiet(100), 2 * payload.size());
    }
    {
        // The control has (nearly) stopped reading: what the device still holds is dropped
        // (the far end's own 4 KB that it has taken but not read yet stay).
        test::SimControl sim;
        sim.SetReadRate(1);
        TermiosSerialLine line;
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        const std::string small = payload.substr(0, 8000);
        WriteOut(line, small);
        line.CloseDiscarding();
        EXPECT_FALSE(line.IsOpen());
        sim.SetReadRate(0);
        const std::size_t got = sim.WaitForQuiet(200);
        EXPECT_LT(got, small.size());
        EXPECT_TRUE(sim.Received() == small.substr(0, got));
    }
}

TEST(SerialLineTest, SetAgainInPlaceTheLineKeepsWhatCameAndWhatWaitsToGo) {
    // A transfer takes the background receive's open line and sets its own options: the bytes
    // the control sent just before, and those still on their way out, must survive the change.
    const std::string payload = Payload(60000);
    test::SimControl sim;
    sim.SetReadRate(20000);
    TermiosSerialLine line;
    SerialOptions first;
    first.lineSettings = "9600,E,7,2";
    first.discardNulls = true;
    ASSERT_TRUE(Opened(line, sim.DevicePath(), first));
    line.Write(payload);
    sim.Send(std::string("a\0b", 3));
    for (int i = 0; i < 300 && line.InBufferCount() < 2; ++i) line.Pump(10);
    ASSERT_GT(line.OutBufferCount(), 0);

    SerialOptions second;
    second.lineSettings = "115200,N,8,1";
    second.discardNulls = false;
    const Status set = line.Configure(second);
    ASSERT_TRUE(set) << set.Text();
    EXPECT_TRUE(line.IsOpen());
    sim.Send(std::string("c\0d", 3));
    for (int i = 0; i < 300 && line.InBufferCount() < 5; ++i) line.Pump(10);
    EXPECT_EQ(line.ReadAll(), std::string("abc\0d", 5));  // the NUL dropped only before

    sim.SetReadRate(0);
    for (int i = 0; i < 3000 && line.OutBufferCount() > 0; ++i) line.Pump(10);
    ASSERT_TRUE(sim.WaitForCount(payload.size(), 10000)) << sim.ReceivedCount();
    EXPECT_TRUE(sim.Received() == payload);

    TermiosSerialLine closed;
    EXPECT_FALSE(closed.Configure(second));
}

TEST(SerialLineTest, DiscardingOutputDropsWhatWaitsToGoAndKeepsWhatCame) {
    // An aborted send on a lent line: its queue goes, the control's bytes stay for the receive.
    test::SimControl sim;
    sim.SetReadRate(1);
    TermiosSerialLine line;
    SerialOptions options;
    options.lineSettings = "115200,N,8,1";
    ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
    // More than a pseudo-terminal holds, so that the line's own queue keeps the rest.
    const std::string queued = Payload(1000000);
    line.Write(queued);
    line.Pump(10);
    sim.Send("%\r\nN1\r\n");
    for (int i = 0; i < 300 && line.InBufferCount() < 8; ++i) line.Pump(10);
    ASSERT_GT(line.OutBufferCount(), 0);

    line.DiscardOutput();
    EXPECT_EQ(line.OutBufferCount(), 0);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(line.ReadAll(), "%\r\nN1\r\n");

    sim.SetReadRate(0);
    const std::size_t got = sim.WaitForQuiet(200);
    EXPECT_LT(got, queued.size());
    EXPECT_TRUE(sim.Received() == queued.substr(0, got));
    // The line goes on sending after the drop.
    WriteOut(line, "%\r\n");
    ASSERT_TRUE(sim.WaitForCount(got + 3, 5000)) << sim.ReceivedCount();
    EXPECT_EQ(sim.Received().substr(got), "%\r\n");
}

TEST(SerialLineTest, ADeviceThatGoesAwayIsReportedUntilTheNextOpen) {
    SerialOptions options;
    options.lineSettings = "9600,N,8,1";
    TermiosSerialLine line;
    {
        test::SimControl sim;
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        line.Write("ABC");
        line.Pump(10);
        EXPECT_EQ(line.Failure(), "");
        sim.HangUp();
        line.Pump(10);
        EXPECT_EQ(line.Failure(), "the device hung up");
        // A later write's refusal does not hide the first cause.
        line.Write(std::string(40, 'x'));
        line.Pump(10);
        EXPECT_EQ(line.Failure(), "the device hung up");
        EXPECT_TRUE(line.IsOpen());
        line.CloseDiscarding();
    }
    test::SimControl sim;
    ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
    line.Pump(10);
    EXPECT_EQ(line.Failure(), "");
    line.Close();
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// An event loop that records what the line asks it to wait for and, when it blocks, polls
// those descriptors.
struct RecordedWait {
    bool blocks = true;
    std::vector<std::vector<pollfd>> asked;
    std::vector<int> limits;
    std::vector<int> ready;  // what the poll gave: descriptors ready, 0 when the time ran out

    TermiosSerialLine::EventWait Wait() {
        return [this](std::vector<pollfd>& descriptors, int milliseconds) {
            asked.push_back(descriptors);
            limits.push_back(milliseconds);
            if (blocks) ready.push_back(::poll(descriptors.data(), descriptors.size(), milliseconds));
        };
    }
};

TEST(SerialLineTest, PumpWaitsOnTheDeviceForWhatTheLineNeeds) {
    struct Case {
        const char* what;
        int handshake;
        bool changeDescriptor;  // the modem source tells its changes
        std::function<void(test::SimControl&, TermiosSerialLine&)> arrange;
        int asked;              // Pump's milliseconds
        bool waits;             // the event loop is waited in at all
        short events;           // what is watched on the line's descriptor
        int limit;
    };
    const Case cases[] = {
        {"nothing to do: input or a modem change, as long as the caller lets it", 0, true,
         [](test::SimControl&, TermiosSerialLine&) {}, kUntilActivity, true, POLLIN, 1000},
        {"the caller's deadline", 0, true, [](test::SimControl&, TermiosSerialLine&) {}, 250, true, POLLIN, 250},
        {"a source that cannot tell its changes is looked at every 10 ms", 0, false,
         [](test::SimControl&, TermiosSerialLine&) {}, kUntilActivity, true, POLLIN, 10},
        {"output stopped by XOFF: room for it too", 1, true,
         [](test::SimControl& sim, TermiosSerialLine& line) {
             sim.Send("\x13");
             ASSERT_TRUE(sim.WaitForOutputStopped(5000));
             line.Write(std::string(100, 'x'));
             line.Pump(0);
         },
         kUntilActivity, true, POLLIN | POLLOUT, 1000},
        {"output held by CTS: no room is waited for, the modem change is", 2, true,
         [](test::SimControl& sim, TermiosSerialLine& line) {
             sim.SetCts(false);
             line.Pump(0);
             line.Write(std::string(100, 'x'));
         },
         kUntilActivity, true, POLLIN, 1000},
        {"output the device takes: no wait", 0, true,
         [](test::SimControl&, TermiosSerialLine& line) { line.Write("N1"); }, kUntilActivity, false, 0, 0},
        {"no wait asked", 0, true, [](test::SimControl&, TermiosSerialLine&) {}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        test::SimControl sim;
        TermiosSerialLine line;
        line.SetModemSource([&] { return sim.Lines(); }, c.changeDescriptor ? sim.LinesChangedDescriptor() : -1);
        RecordedWait loop;
        loop.blocks = false;
        line.SetEventWait(loop.Wait());
        SerialOptions options;
        options.lineSettings = "9600,N,8,1";
        options.handshake = c.handshake;
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options)) << c.what;
        c.arrange(sim, line);
        loop.asked.clear();
        loop.limits.clear();
        line.Pump(c.asked);
        ASSERT_EQ(loop.asked.size(), c.waits ? 1u : 0u) << c.what;
        if (!c.waits) continue;
        const std::vector<pollfd>& watched = loop.asked[0];
        ASSERT_EQ(watched.size(), c.changeDescriptor ? 2u : 1u) << c.what;
        EXPECT_EQ(watched[0].fd, line.Descriptor()) << c.what;
        EXPECT_EQ(watched[0].events, c.events) << c.what;
        if (c.changeDescriptor) {
            EXPECT_EQ(watched[1].fd, sim.LinesChangedDescriptor()) << c.what;
            EXPECT_EQ(watched[1].events, POLLIN) << c.what;
        }
        EXPECT_EQ(loop.limits[0], c.limit) << c.what;
        line.CloseDiscarding();
    }
}

TEST(SerialLineTest, AWaitEndsOnWhatItWaitsFor) {
    // Input, the room an XOFF took away given back by XON, and a modem-line change each end a
    // wait that the time would not end for a second: the wait after which the line has it was
    // ended by its descriptor. (A wait that saw nothing but its time run out, should the move
    // come late, is followed by another.)
    struct Case {
        const char* what;
        int handshake;
        std::function<void(test::SimControl&, TermiosSerialLine&)> before;  // on this thread
        std::function<void(test::SimControl&)> move;                        // from another
        std::function<bool(TermiosSerialLine&, const std::vector<SerialEvent>&)> done;
    };
    const Case cases[] = {
        {"input", 0, [](test::SimControl&, TermiosSerialLine&) {}, [](test::SimControl& sim) { sim.Send("N1"); },
         [](TermiosSerialLine& line, const std::vector<SerialEvent>&) { return line.InBufferCount() == 2; }},
        {"XON", 1,
         [](test::SimControl& sim, TermiosSerialLine& line) {
             sim.Send("\x13");
             ASSERT_TRUE(sim.WaitForOutputStopped(5000));
             line.Write(std::string(100, 'x'));
             line.Pump(0);
             ASSERT_GT(line.OutBufferCount(), 0);
         },
         [](test::SimControl& sim) { sim.Send("\x11"); },
         [](TermiosSerialLine& line, const std::vector<SerialEvent>&) { return line.OutBufferCount() == 0; }},
        {"CTS", 0, [](test::SimControl&, TermiosSerialLine&) {}, [](test::SimControl& sim) { sim.SetCts(false); },
         [](TermiosSerialLine&, const std::vector<SerialEvent>& events) {
             return events == std::vector<SerialEvent>{SerialEvent::Cts};
         }},
    };
    for (const Case& c : cases) {
        test::SimControl sim;
        TermiosSerialLine line;
        line.SetModemSource([&] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        RecordedWait loop;
        line.SetEventWait(loop.Wait());
        std::vector<SerialEvent> events;
        line.SetEventHandler([&](SerialEvent e) { events.push_back(e); });
        SerialOptions options;
        options.lineSettings = "9600,N,8,1";
        options.handshake = c.handshake;
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options)) << c.what;
        c.before(sim, line);
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            c.move(sim);
        });
        for (int i = 0; i < 10 && !c.done(line, events); ++i) line.Pump(kUntilActivity);
        other.join();
        EXPECT_TRUE(c.done(line, events)) << c.what;
        ASSERT_FALSE(loop.ready.empty()) << c.what;
        EXPECT_GT(loop.ready.back(), 0) << c.what << ": the wait ran out instead";
        line.CloseDiscarding();
    }
}

// A peer that holds the handshake keeps the device's last bytes in it for good: the close lets
// out what goes for as long as it goes, then returns, dropping the rest and naming what it
// waited for. A device that goes on sending is waited for to the last byte.
TEST(SerialLineTest, ACloseWaitsForTheDeviceOnlyWhileItSends) {
    SerialOptions options;
    options.lineSettings = "9600,N,8,1";
    {
        test::SimControl sim;
        TermiosSerialLine line;
        int held = 12;
        line.SetDeviceQueueSource([&held] { return held; });
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        line.Close();
        EXPECT_FALSE(line.IsOpen());
        const std::string said = line.Failure();
        EXPECT_NE(said.find("12 bytes"), std::string::npos) << said;
        EXPECT_NE(said.find("dropped"), std::string::npos) << said;
    }
    {
        test::SimControl sim;
        TermiosSerialLine line;
        int left = 40;
        int looks = 0;
        // One byte goes at every few looks: slow, never stopped.
        line.SetDeviceQueueSource([&] { return ++looks % 3 == 0 && left > 0 ? --left : left; });
        ASSERT_TRUE(Opened(line, sim.DevicePath(), options));
        left = 40;
        line.Close();
        EXPECT_EQ(left, 0) << "the close waited while the device sent";
        EXPECT_EQ(line.Failure(), "");
    }
}

}  // namespace
}  // namespace tarnivex
