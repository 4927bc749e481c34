// What the port's engine and the transfers rely on of a serial line, one table run over both
// lines they meet: the simulated line the schedules run on, and the termios line on a
// pseudo-terminal whose far end is a simulated control. A case the two lines answer differently
// is a schedule that proves nothing of the real port. Each case waits for a state (bytes read,
// received by the control, an event), never for a time; the real line's waits have a long
// bound only so that a line that never gets there fails instead of hanging.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sim_control.h"
#include "fixtures/sim_line.h"
#include "platform/serial_termios.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

SerialOptions Options(int handshake = 0, int threshold = 1) {
    SerialOptions o;
    o.lineSettings = "9600,N,8,1";
    o.handshake = handshake;
    o.receiveThreshold = threshold;
    return o;
}

// A line and the control at its far end, as a case drives them.
class Far {
public:
    virtual ~Far() = default;
    virtual SerialLine& Line() = 0;
    virtual std::string Device() const = 0;
    // The control sends the bytes now.
    virtual void Send(const std::string& bytes) = 0;
    virtual void SetCts(bool on) = 0;
    // The control goes away (a cable pulled, the device gone).
    virtual void HangUp() = 0;
    // Everything the control has received.
    virtual std::string Received() = 0;
    // The line is about to close (once it has been opened): what ReceivedAfterClose waits for.
    virtual void Closing() {}
    // Everything received once our side has closed and all it let out has come.
    virtual std::string ReceivedAfterClose() = 0;
    // Our output is held by the control's XOFF now.
    virtual bool Held() = 0;
    // Pumps the line until `done`; false when it never got there.
    virtual bool PumpUntil(const std::function<bool()>& done) = 0;
};

class SimFar : public Far {
public:
    SerialLine& Line() override { return line_; }
    std::string Device() const override { return "sim"; }
    void Send(const std::string& bytes) override { line_.SendAt(Soon(), bytes); }
    void SetCts(bool on) override {
        lines_.cts = on;
        line_.LinesAt(Soon(), lines_);
    }
    void HangUp() override { line_.LoseAt(Soon(), "the device hung up"); }
    std::string Received() override { return line_.OutputBytes(); }
    std::string ReceivedAfterClose() override { return line_.OutputBytes(); }
    bool Held() override { return line_.Held(); }
    bool PumpUntil(const std::function<bool()>& done) override {
        // Simulated time: a bound of turns, not of the clock.
        for (int turn = 0; turn < 10000; ++turn) {
            if (done()) return true;
            line_.Pump(kUntilActivity);
        }
        return done();
    }

private:
    // The next whole millisecond on the simulated clock.
    std::int64_t Soon() const { return static_cast<std::int64_t>(clock_.Ms()) + 1; }
    test::SimClock clock_;
    test::SimLine line_{clock_};
    ModemLines lines_;
};

class PtyFar : public Far {
public:
    PtyFar() { line_.SetModemSource([this] { return control_.Lines(); }, control_.LinesChangedDescriptor()); }
    SerialLine& Line() override { return line_; }
    std::string Device() const override { return control_.DevicePath(); }
    void Send(const std::string& bytes) override { control_.Send(bytes); }
    void SetCts(bool on) override { control_.SetCts(on); }
    void HangUp() override { control_.HangUp(); }
    std::string Received() override { return control_.Received(); }
    void Closing() override { closes_ = control_.Closes(); }
    // Once the control has seen the close: everything written before it has come.
    std::string ReceivedAfterClose() override { return control_.ReceivedAfterClose(closes_); }
    bool Held() override { return control_.OutputStopped(); }
    bool PumpUntil(const std::function<bool()>& done) override {
        const auto guard = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            line_.Pump(10);
        }
        return true;
    }

private:
    test::SimControl control_;
    TermiosSerialLine line_;
    std::size_t closes_ = 0;
};

struct Contract {
    const char* what;
    std::function<void(Far& far)> check;
};

// Reads everything the line has taken so far onto `into`.
std::function<void(SerialEvent)> Reader(SerialLine& line, std::string& into, std::vector<SerialEvent>* events = nullptr) {
    return [&line, &into, events](SerialEvent e) {
        if (events) events->push_back(e);
        if (e == SerialEvent::Receive) into += line.ReadAll();
    };
}

const Contract kContracts[] = {
    {"what the control sends is read whole, in order, once",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options()));
         std::string read;
         line.SetEventHandler(Reader(line, read));
         far.Send("N10 X5\r\n");
         far.Send("%\r\n");
         ASSERT_TRUE(far.PumpUntil([&] { return read.size() >= 11; })) << "read \"" << read << "\"";
         EXPECT_EQ(read, "N10 X5\r\n%\r\n");
         EXPECT_EQ(line.InBufferCount(), 0);
         EXPECT_EQ(line.ReadAll(), "");
     }},
    {"the receive event waits for its threshold",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options(0, 3)));
         std::vector<SerialEvent> events;
         line.SetEventHandler([&](SerialEvent e) { events.push_back(e); });
         far.Send("AB");
         ASSERT_TRUE(far.PumpUntil([&] { return line.InBufferCount() == 2; }));
         line.Pump(0);
         EXPECT_TRUE(events.empty()) << "two bytes of three";
         far.Send("C");
         ASSERT_TRUE(far.PumpUntil([&] { return !events.empty(); }));
         EXPECT_EQ(events.front(), SerialEvent::Receive);
         EXPECT_EQ(line.ReadAll(), "ABC");
     }},
    {"what is written reaches the control, and the queue is empty once it has left",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options()));
         line.Write("N1 G00\r\n");
         line.Write("%\r\n");
         ASSERT_TRUE(far.PumpUntil([&] { return far.Received().size() >= 11; })) << far.Received();
         EXPECT_EQ(far.Received(), "N1 G00\r\n%\r\n");
         ASSERT_TRUE(far.PumpUntil([&] { return line.OutBufferCount() == 0; }));
     }},
    {"under XON/XOFF the control's DC3 holds the output and DC1 lets it go; the reader sees neither",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options(1)));
         std::string read;
         line.SetEventHandler(Reader(line, read));
         far.Send("\x13");
         ASSERT_TRUE(far.PumpUntil([&] { return far.Held(); }));
         line.Write("HELD");
         line.Pump(0);
         line.Pump(20);
         EXPECT_EQ(far.Received(), "") << "nothing leaves while held";
         EXPECT_GT(line.OutBufferCount(), 0);
         far.Send("\x11");
         ASSERT_TRUE(far.PumpUntil([&] { return far.Received().size() >= 4; }));
         EXPECT_EQ(far.Received(), "HELD");
         far.Send("Z");
         ASSERT_TRUE(far.PumpUntil([&] { return !read.empty(); }));
         EXPECT_EQ(read, "Z") << "the flow bytes are the line's";
     }},
    {"a change of CTS is an event, and the lines say so",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options()));
         std::vector<SerialEvent> events;
         line.SetEventHandler([&](SerialEvent e) { events.push_back(e); });
         EXPECT_TRUE(line.Lines().cts);
         far.SetCts(false);
         ASSERT_TRUE(far.PumpUntil([&] { return !events.empty(); }));
         EXPECT_EQ(events.front(), SerialEvent::Cts);
         EXPECT_FALSE(line.Lines().cts);
     }},
    {"the settings set in place keep what came",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options(0, 0)));
         far.Send("AB");
         ASSERT_TRUE(far.PumpUntil([&] { return line.InBufferCount() == 2; }));
         SerialOptions other = Options(0, 0);
         other.lineSettings = "4800,E,7,2";
         ASSERT_TRUE(line.Configure(other));
         EXPECT_EQ(line.ReadAll(), "AB");
     }},
    {"clearing the buffers drops what came and what waits to go",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options(1, 0)));
         far.Send("AB");
         ASSERT_TRUE(far.PumpUntil([&] { return line.InBufferCount() == 2; }));
         far.Send("\x13");
         ASSERT_TRUE(far.PumpUntil([&] { return far.Held(); }));
         line.Write("DROPPED");
         line.ClearBuffers();
         EXPECT_EQ(line.InBufferCount(), 0);
         EXPECT_EQ(line.OutBufferCount(), 0);
         EXPECT_EQ(line.ReadAll(), "");
         far.Send("\x11");
         line.Write("KEPT");
         ASSERT_TRUE(far.PumpUntil([&] { return far.Received().size() >= 4; }));
         EXPECT_EQ(far.Received(), "KEPT");
     }},
    {"a close lets out what the device took, and drops what it never handed over",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options()));
         line.Write("N1\r\n%\r\n");
         line.Pump(0);  // handed to the device
         line.Write("NEVER");
         far.Closing();
         line.Close();
         EXPECT_FALSE(line.IsOpen());
         EXPECT_EQ(far.ReceivedAfterClose(), "N1\r\n%\r\n");
     }},
    {"a hang-up fails the line; what is written then never leaves, and the failure outlasts the close",
     [](Far& far) {
         SerialLine& line = far.Line();
         ASSERT_TRUE(line.Open(far.Device(), Options()));
         EXPECT_EQ(line.Failure(), "");
         far.HangUp();
         ASSERT_TRUE(far.PumpUntil([&] { return !line.Failure().empty(); }));
         line.Write("LOST");
         line.Pump(10);
         EXPECT_EQ(line.OutBufferCount(), 4) << "not on the wire";
         line.CloseDiscarding();
         EXPECT_FALSE(line.IsOpen());
         EXPECT_NE(line.Failure(), "");
     }},
};

class LineContractTest : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<Far> Make() const {
        if (GetParam()) return std::make_unique<PtyFar>();
        return std::make_unique<SimFar>();
    }
};

TEST_P(LineContractTest, EachLineKeepsTheContract) {
    for (const Contract& c : kContracts) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Far> far = Make();
        c.check(*far);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LineContractTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("TermiosOnAPseudoTerminal") : std::string("Simulated");
                         });

}  // namespace
}  // namespace tarnivex
