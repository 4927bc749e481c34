/*
 * Checks the termios serial line from its settings text to the events it reports, with a simulated
 * control at the other end. Settings are parsed alone first, then applied by an open and read back
 * from the descriptor with tcgetattr. Bytes the control sends and changes of its modem lines reach
 * the event handler while the test pumps the line, so each check of events follows a pump.
 */
#include "platform/serial_termios.h"

#include <fcntl.h>
#include <termios.h>

#include <vector>

#include <gtest/gtest.h>

#include "sim_control.h"

namespace tarnivex {
namespace {

TEST(SerialLineTest, LineSettingsText) {
    struct Case {
        const char* text;
        bool ok;
        int baud = 0;
        char parity = 0;
        int dataBits = 0;
        int stopBits = 0;
    };
    // Spaces and a lower-case parity letter are accepted, the letter coming back in upper case;
    // "1.5" stop bits come back as 2. Rows with false leave the numbers at 0, as these are not
    // compared.
    const Case cases[] = {
        {"9600,E,7,2", true, 9600, 'E', 7, 2}, {"19200, n, 8, 1", true, 19200, 'N', 8, 1},
        {"300,S,5,1.5", true, 300, 'S', 5, 2}, {"115200,M,6,1", true, 115200, 'M', 6, 1},
        {"9600,E,7", false},                   {"9601,E,7,2", false},
        {"9600,X,7,2", false},                 {"9600,E,4,2", false},
        {"9600,E,7,3", false},                 {"fast,E,7,2", false},
    };
    for (const Case& c : cases) {
        std::string cause;
        const auto s = ParseLineSettings(c.text, &cause);
        // An assertion, not an expectation, because the lines below dereference the result.
        ASSERT_EQ(s.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(cause.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(s->baud, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.dataBits) << c.text;
        EXPECT_EQ(s->stopBits, c.stopBits) << c.text;
    }
}

TEST(SerialLineTest, OpensCloseOnExecWithTheHandshakeAndLineSettings) {
    test::SimControl sim;
    TermiosSerialLine line;
    SerialOptions options;
    options.lineSettings = "4800,O,7,2";
    // 3 turns on both kinds of flow control, so CRTSCTS and IXON are both expected below.
    options.handshake = 3;
    std::string cause;
    ASSERT_TRUE(line.Open(sim.DevicePath(), options, cause)) << cause;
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
    std::string cause;
    EXPECT_FALSE(line.Open("/nonexistent/tty", options, cause));
    EXPECT_NE(cause.find("/nonexistent/tty"), std::string::npos);
    EXPECT_FALSE(line.IsOpen());
    // The device exists this time, so the missing stop bits alone must refuse the open.
    options.lineSettings = "9600,N,8";
    EXPECT_FALSE(line.Open(sim.DevicePath(), options, cause));
    EXPECT_FALSE(line.IsOpen());
}

TEST(SerialLineTest, EventsForInputAndModemLines) {
    test::SimControl sim;
    TermiosSerialLine line;
    // A pseudo-terminal has no modem lines of its own, so their state is taken from the simulated
    // control.
    line.SetModemSource([&] { return sim.Lines(); });
    std::vector<SerialEvent> events;
    line.SetEventHandler([&](SerialEvent e) { events.push_back(e); });
    SerialOptions options;
    options.lineSettings = "9600,N,8,1";
    options.receiveThreshold = 4;
    options.discardNulls = true;
    std::string cause;
    ASSERT_TRUE(line.Open(sim.DevicePath(), options, cause)) << cause;

    // Bounded at 300 pumps, so bytes that do not come fail the next check instead of hanging the
    // test.
    auto pumpUntil = [&](auto done) {
        for (int i = 0; i < 300 && !done(); ++i) line.Pump(10);
    };
    // The explicit length 3 keeps the NUL in the string; dropped on receipt, it leaves 2 bytes,
    // under the threshold of 4.
    sim.Send(std::string("a\0b", 3));
    pumpUntil([&] { return line.InBufferCount() >= 2; });
    line.Pump(10);
    EXPECT_TRUE(events.empty());  // below the threshold, NUL dropped
    // Nothing was read in between, so 2 + 2 bytes reach the threshold and give one event.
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
    // One pump reports all three, CTS before DSR although DSR was changed first.
    EXPECT_EQ(events, (std::vector<SerialEvent>{SerialEvent::Cts, SerialEvent::Dsr, SerialEvent::Break}));
    events.clear();
    line.Pump(0);
    EXPECT_TRUE(events.empty());  // a change is reported once
}

}  // namespace
}  // namespace tarnivex
