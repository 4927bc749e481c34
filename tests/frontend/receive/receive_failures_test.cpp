/*
 * Checks how a receive is refused, fails or is cut short, and how it sets up and waits on its
 * port. The ReceiveFailureTest cases run whole transfers over ReceiveFixture's pseudo-terminal: a
 * helper starts the protocol under test, and a shared check then looks at the status, the message
 * box, the port and the work file. The ReceivePortTest cases put a recording line in place of the
 * pseudo-terminal, so they can inspect the options the port was opened with and each wait asked of
 * it. In both groups the settings come from a cms file written to a temporary folder, and an
 * operator's answer is queued before a run that is expected to show a message.
 */
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/receive/receive_text.h"
#include "frontend/receive/receive_westinghouse.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::ReceiveFixture;
using test::ScriptedView;
using test::TextSender;
using test::WestinghouseScript;
using namespace std::chrono_literals;

// The numeric values appear in failure output through static_cast: Text is 0, Westinghouse 1,
// Executive 2.
enum class Protocol { Text, Westinghouse, Executive };

// Runs one protocol to its end on the fixture's session and returns its status. Both receivers are
// built for each call and only the chosen one is started. `onOpen` and `hook` go to
// ReceiveFixture::Run, which calls them from the event passes: `onOpen` once, after the port is
// taken, and `hook` on each pass. A transfer refused before the first event pass therefore calls
// neither.
Status Receive(ReceiveFixture& f, Protocol protocol, std::function<void()> onOpen = {},
               std::function<void()> hook = {}) {
    TextReceive text(f.session, f.ui);
    WestinghouseReceive westinghouse(f.session, f.ui);
    return f.Run([&] {
        switch (protocol) {
            case Protocol::Text: return text.ReceiveProgram("PART7", "unused");
            case Protocol::Westinghouse: return westinghouse.ReceiveWestinghouseProgram("PART7", "unused");
            case Protocol::Executive: break;
        }
        // Executive breaks out of the switch to reach this return, so the lambda has a value to
        // return on each path.
        return westinghouse.ReceiveExecutive("EXEC1", "unused");
    }, std::move(onOpen), std::move(hook));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What every refused or failed transfer leaves: one "Tarnivex" message, already shown when the
// dialog gets the status back, the port closed, no work file, nothing to store.
void ExpectRefused(ReceiveFixture& f, const Status& status, const std::vector<std::string>& parts,
                   const std::string& what) {
    EXPECT_FALSE(status.Ok) << what;
    EXPECT_TRUE(status.AlreadyShown) << what;
    // The ASSERT protects the messages[0] reads below. It leaves only this helper, not the calling
    // test, and then the checks on the port and the work file are not made either.
    ASSERT_EQ(f.ui.messages.size(), 1u) << what;
    EXPECT_EQ(f.ui.messages[0].title, "Tarnivex") << what;
    EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Exclamation) << what;
    for (const std::string& part : parts) EXPECT_TRUE(Has(f.ui.messages[0].text, part)) << what << ": " << f.ui.messages[0].text;
    EXPECT_TRUE(f.session.Aborted) << what;
    EXPECT_FALSE(f.line.IsOpen()) << what;
    EXPECT_FALSE(f.WorkFileExists()) << what;
}

// Text cases run once, under Text, and Westinghouse cases run twice, under Westinghouse and
// Executive, because those two share one settings file layout. That makes 5 + 2 * 2 = 9 transfers.
TEST(ReceiveFailureTest, UnusableSettingsRefuseTheTransferBeforeThePortOpens) {
    struct Case {
        const char* what;
        bool westinghouse;
        int keepLines;  // 0: the file is deleted
        std::map<int, std::string> change;
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"missing file", false, 0, {}, {"PUNCH1.cms", "Not Found"}},
        {"short file", false, 15, {}, {"PUNCH1.cms", "15 Lines", "16"}},
        {"drop code above 255", false, 16, {{15, "Drop : 0,300"}}, {"PUNCH1.cms", "Line 15", "Code Out Of Range"}},
        {"end code above 255", false, 16, {{12, "End : 1,256"}}, {"PUNCH1.cms", "Line 12"}},
        {"start character code above 255", false, 16, {{9, "999"}}, {"PUNCH1.cms", "Line 9"}},
        {"missing Westinghouse file", true, 0, {}, {"PUNCH1.cms", "Not Found"}},
        {"short Westinghouse file", true, 8, {}, {"PUNCH1.cms", "9"}},
    };
    for (const Case& c : cases) {
        for (const Protocol p : {Protocol::Text, Protocol::Westinghouse, Protocol::Executive}) {
            // Skips the pairs that do not belong together. For a text case `westinghouse` is
            // false, so Text gives true == false and runs, while the other two give false == false
            // and are skipped.
            if ((p == Protocol::Text) == c.westinghouse) continue;
            ReceiveFixture f;
            f.UseSettings(c.change, c.westinghouse);
            const std::string cms = f.dir / "Data/PUNCH1.cms";
            if (c.keepLines == 0) {
                RemoveFile(cms);
            } else {
                auto lines = ReadTextLines(cms);
                // A text file has 16 lines and a Westinghouse file 9. Keeping 16 leaves the file
                // whole, so that only the bad code is at fault; keeping 15 or 8 takes away just
                // the last required line.
                lines->resize(static_cast<std::size_t>(c.keepLines));
                ASSERT_TRUE(WriteTextLines(cms, *lines).Ok);
            }
            // UseSettings has already loaded the file as it was before the cut or deletion, so the
            // session must load again to see the damage.
            LoadReceiveSettings(f.session, f.suite);
            // An old work file is planted because ExpectRefused wants none afterwards: even a
            // transfer that never opens its port has to remove what an earlier one left.
            f.dir.Write(kCommsTempFile, "left from before");
            f.ui.Answer(MessageAnswer::Ok);
            const Status status = Receive(f, p);
            ExpectRefused(f, status, c.message, c.what);
            // The port was never opened and the dialog never left its choice layout.
            EXPECT_EQ(f.view.layouts, 0) << c.what;
            EXPECT_EQ(f.ui.eventPasses, 0) << c.what;
        }
    }
}

TEST(ReceiveFailureTest, APortThatDoesNotOpenIsNamedWithItsCause) {
    struct Case {
        const char* what;
        std::map<int, std::string> change;
        std::string device;  // what COM3 maps to; "" keeps the control's
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"no such device", {}, "/nonexistent/ttyS9", {"Cannot Open Port COM3", "/nonexistent/ttyS9", "No such file"}},
        {"no port number", {{2, "Port : none"}}, "", {"Cannot Open Port COM0", "no device"}},
        {"line settings the port cannot have", {{4, "X"}}, "", {"Cannot Open Port COM3", "parity"}},
    };
    for (const Case& c : cases) {
        for (const bool westinghouse : {false, true}) {
            ReceiveFixture f;
            f.UseSettings(c.change, westinghouse);
            if (!c.device.empty()) f.session.Devices.SetPort(3, c.device);
            f.ui.Answer(MessageAnswer::Ok);
            const Status status = Receive(f, westinghouse ? Protocol::Westinghouse : Protocol::Text);
            ExpectRefused(f, status, c.message, c.what);
            EXPECT_EQ(f.view.layouts, 1) << c.what;  // the caller goes back to its choice layout
        }
    }
}

TEST(ReceiveFailureTest, AWorkFileThatCannotBeMadeClosesThePort) {
    ReceiveFixture f;
    // The parent folder does not exist, so creating the work file fails while the rest of the
    // setup is good. The path differs from the fixture's usual one, which is why the end of the
    // test looks at CommsTempPath and not at WorkFileExists.
    f.session.CommsTempPath = f.dir / "no such folder/Commstmp.prg";
    f.ui.Answer(MessageAnswer::Ok);
    const Status status = Receive(f, Protocol::Executive);
    EXPECT_FALSE(status.Ok);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_TRUE(Has(f.ui.messages[0].text, "Cannot Create File")) << f.ui.messages[0].text;
    EXPECT_TRUE(Has(f.ui.messages[0].text, "no such folder/Commstmp.prg")) << f.ui.messages[0].text;
    EXPECT_TRUE(Has(f.ui.messages[0].text, "No such file or directory")) << f.ui.messages[0].text;
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_FALSE(FileExists(f.session.CommsTempPath));
}

TEST(ReceiveFailureTest, ADeviceThatGoesAwayEndsTheTransferSaysWhyAndKeepsWhatCame) {
    for (const Protocol p : {Protocol::Text, Protocol::Westinghouse, Protocol::Executive}) {
        const bool westinghouse = p != Protocol::Text;
        ReceiveFixture f;
        f.UseSettings({}, westinghouse);
        WestinghouseScript script(p == Protocol::Executive);
        script.Transfer(std::string(512, 'N'));
        // The text stream has no "%", the end mark in these settings, so the transfer cannot
        // finish by itself before the line is dropped. The Westinghouse steps are paced, which
        // leaves time to hang up inside a block.
        ControlScript control(f.sim, westinghouse ? test::Paced(script.Steps(), 5) : TextSender("", "N1\r\nN2"));
        f.ui.Answer(MessageAnswer::Ok);
        bool hungUp = false;
        const auto start = std::chrono::steady_clock::now();
        const Status status = Receive(f, p, [&] { control.Start(); }, [&] {
            // Once the text has come, or half-way through a block.
            const std::size_t at = p == Protocol::Text ? 5 : 100;
            // The text counter takes a line end as one, so "N1\r\nN2" reaches 5 when all six bytes
            // are in. The counter is an empty string until the first count is shown, and
            // std::stoul would throw on that, so the empty check must come first. Executive is
            // judged by the simulator's own byte count instead.
            const bool due = p == Protocol::Executive ? f.sim.ReceivedCount() > at
                                                      : !f.view.counter.empty() && std::stoul(f.view.counter) >= at;
            // The hook runs on each event pass, and `hungUp` keeps the hang-up to a single one. It
            // also lets the test prove afterwards that the transfer ended because of it and not
            // earlier.
            if (!hungUp && due) {
                f.sim.HangUp();
                hungUp = true;
            }
        });
        ASSERT_TRUE(hungUp) << static_cast<int>(p) << " " << f.view.counter;
        const std::string what = "protocol " + std::to_string(static_cast<int>(p));
        const std::string lost = "Incomplete Data Received On COM3 !\n\nThe Line Was Lost Before The End (";
        ExpectRefused(f, status, {lost}, what);
        // The device is found gone when the line waits (a hang-up) or when it writes an answer.
        const std::string text = f.ui.messages.empty() ? "" : f.ui.messages[0].text;
        // `lost` ends with the opening bracket, so `at` is the first character of the cause and
        // the text up to the next ")" is the cause itself, for example "the device hung up".
        const std::size_t at = text.find(lost) + lost.size();
        const std::string cause = text.substr(at, text.find(')', at) - at);
        EXPECT_TRUE(cause == "the device hung up" || cause == "Input/output error") << what << ": " << cause;
        // What had arrived is kept aside under a name that is no program's, and the same
        // message says where.
        const std::string kept = f.dir / (p == Protocol::Executive ? "EXEC1.rcv" : "PART7.rcv");
        EXPECT_EQ(text.substr(text.find("\n\nThe Data")), "\n\nThe Data Received Was Kept As " + kept) << what;
        const std::string data = ReadFileBytes(kept).value_or("");
        if (p == Protocol::Text) {
            EXPECT_EQ(data.substr(0, 5), "N1\r\nN") << what;
            // rfind(data, 0) can match only at position 0, so this asks whether the kept data are
            // a prefix of the stream. With the check above, just "N1\r\nN" and "N1\r\nN2" pass,
            // which allows for the last byte being lost with the line.
            EXPECT_EQ(std::string("N1\r\nN2").rfind(data, 0), 0u) << what << ": " << data;
        } else {
            EXPECT_FALSE(data.empty()) << what;
        }
        EXPECT_FALSE(f.watchdogFired);
        // Run's watchdog would step in only after 120 seconds, so this tighter bound shows that
        // the loss itself ended the transfer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    }
}

// A line that does what the test says and records how it is used.
class FakeLine : public SerialLine {
public:
    explicit FakeLine(test::ScriptedUi& ui) : ui_(ui) {}
    Status Open(const std::string& device, const SerialOptions& options) override {
        openedOn = device;
        openedWith = options;
        open = true;
        return Status::Success();
    }
    void Close() override { open = false; }
    void CloseDiscarding() override {
        open = false;
        ++discarded;
    }
    Status Configure(const SerialOptions& options) override {
        openedWith = options;
        return Status::Success();
    }
    void DiscardOutput() override {}
    bool IsOpen() const override { return open; }
    void SetReceiveThreshold(int) override {}
    void ClearBuffers() override { pending.clear(); }
    int InBufferCount() override { return static_cast<int>(pending.size()); }
    // Hands over what is pending and leaves it empty, so the same bytes are not read twice.
    std::string ReadAll() override { return std::exchange(pending, {}); }
    void Write(const std::string& bytes) override { written += bytes; }
    // While `stuck` is set the output queue reports 64 bytes however long the caller waits, as if
    // the control took nothing.
    int OutBufferCount() override { return stuck ? 64 : 0; }
    ModemLines Lines() override { return {}; }
    void SetEventHandler(EventHandler) override {}
    // Waits as a line whose waits do not serve the window: the time asked, at most 10 ms
    // when the caller gives no limit.
    void Pump(int milliseconds) override {
        // Recorded before the sleep, so the entry holds the wait as the caller asked for it,
        // including kUntilActivity, and not the 10 ms that stand in for it.
        pumps.push_back({milliseconds, ui_.eventPasses});
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds == kUntilActivity ? 10 : milliseconds));
    }

    bool open = false;
    bool stuck = false;
    int discarded = 0;
    std::string openedOn;
    SerialOptions openedWith;
    std::string pending;
    std::string written;
    std::vector<std::pair<int, int>> pumps;  // the wait asked, the event passes before it

private:
    test::ScriptedUi& ui_;
};

// The member order matters: `line` takes `ui`, `port` takes `line`, and `session` takes `port` and
// `view`, and members are built in the order they are declared. No ManualClock is handed to the
// session, so time-outs here run in real time.
struct FakeFixture {
    test::TempDir dir;
    test::ScriptedUi ui;
    FakeLine line{ui};
    ScriptedView view;
    PortOwner port{line};
    ReceiveSession session{port, view};
    Suite suite;

    FakeFixture(bool westinghouse, const std::string& line7) {
        std::vector<std::string> lines = {"P", "Port : 2", "4800", "O", "7", "1", line7, "AUTO", "",
                                          "", "", "1,37", "", "", "", "0"};
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        dir.Write("Data/M1.cms", bytes);
        suite.ProgramDirectory = dir.Path();
        suite.DataPrefix = dir.Path() + "Data/M1.";
        suite.WestinghouseControl = westinghouse;
        suite.Devices.SetPort(2, "/dev/fake2");
        LoadReceiveSettings(session, suite);
    }
};

TEST(ReceivePortTest, EachFamilySetsUpThePortAsItsControlNeeds) {
    struct Case {
        bool westinghouse;
        const char* line7;
        int handshake;
        bool lines;  // DTR and RTS
        bool discardNulls;
        int inputLen;
    };
    const Case cases[] = {
        {false, "XON RTS", 3, true, true, 0},
        {false, "XOFF", 1, true, true, 0},
        {false, "DTR/DSR", 0, true, true, 0},
        {true, "5", 0, false, false, 1},  // line 7 is the character pause here
    };
    for (const Case& c : cases) {
        FakeFixture f(c.westinghouse, c.line7);
        ASSERT_TRUE(f.session.Settings) << f.session.Settings.Failure().Cause;
        EXPECT_EQ(f.session.CommsTempPath, f.dir / "Commstmp.prg");
        const ReceivePortSetup setup = ReceivePortOptions(*f.session.Settings, c.westinghouse);
        EXPECT_EQ(setup.InputLen, c.inputLen) << c.line7;
        // A transfer opens the port so, and ends at once on Abort.
        f.ui.onEvents = [&] { f.view.abort = true; };
        TextReceive text(f.session, f.ui);
        WestinghouseReceive westinghouse(f.session, f.ui);
        const Status status = c.westinghouse ? westinghouse.ReceiveWestinghouseProgram("P", "")
                                             : text.ReceiveProgram("P", "");
        EXPECT_TRUE(status.Ok) << c.line7;
        EXPECT_EQ(f.line.openedOn, "/dev/fake2") << c.line7;
        const SerialOptions& o = f.line.openedWith;
        EXPECT_EQ(o.lineSettings, "4800,O,7,1") << c.line7;
        EXPECT_EQ(o.handshake, c.handshake) << c.line7;
        EXPECT_EQ(o.dtr, c.lines) << c.line7;
        EXPECT_EQ(o.rts, c.lines) << c.line7;
        // The port's reader takes every byte of a text control as it comes; a Westinghouse
        // receive reads for itself, one character at a time.
        EXPECT_EQ(o.receiveThreshold, c.westinghouse ? 0 : 1) << c.line7;
        EXPECT_EQ(o.discardNulls, c.discardNulls) << c.line7;
        if (c.westinghouse) {
            EXPECT_EQ(f.session.Settings->CharacterDelay, 5);
        }
    }
}

TEST(ReceivePortTest, WaitsForDataBlockOnTheLineInsteadOfSpinning) {
    for (const bool westinghouse : {false, true}) {
        FakeFixture f(westinghouse, "");
        int passes = 0;
        f.ui.onEvents = [&] {
            // Fifty passes give a receiver that spins time to show itself before Abort ends the
            // run.
            if (++passes == 50) f.view.abort = true;
        };
        TextReceive text(f.session, f.ui);
        WestinghouseReceive w(f.session, f.ui);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE((westinghouse ? w.ReceiveWestinghouseProgram("P", "") : text.ReceiveProgram("P", "")).Ok);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Every wait of the port's reader blocks on the line until something happens there (no
        // time-out runs before the first data): no more waits than the line's 10 ms allow.
        ASSERT_GE(f.line.pumps.size(), 1u) << westinghouse;
        // Each unlimited wait sleeps at least 10 ms in FakeLine, so a run of 200 ms may hold at
        // most 200 / 10 + 5 = 25 waits. The 5 is slack for short runs and rounding.
        EXPECT_LE(f.line.pumps.size(), static_cast<std::size_t>(took.count() / 10 + 5)) << westinghouse;
        for (std::size_t i = 0; i < f.line.pumps.size(); ++i)
            EXPECT_EQ(f.line.pumps[i].first, kUntilActivity) << westinghouse << " " << i;
    }
}

TEST(ReceivePortTest, AReplyWaitingForRoomBlocksOnTheLineWithABoundAndNoEvents) {
    FakeFixture f(true, "0");
    f.session.OutputTimeOut = 300ms;
    // The byte is pending before the transfer starts, so the receiver has something to answer at
    // once, and the stuck queue then holds that answer back until OutputTimeOut runs out.
    f.line.pending = "\x14";  // DC4: the answer "^T" finds the queue full
    f.line.stuck = true;
    f.ui.Answer(MessageAnswer::Ok);
    const auto start = std::chrono::steady_clock::now();
    WestinghouseReceive w(f.session, f.ui);
    const Status status = w.ReceiveWestinghouseProgram("P", "");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(status.Ok);
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Port COM2 Failed During The Transfer !\n\nthe line took no reply for 0.3 seconds");
    EXPECT_TRUE(f.session.Aborted);
    // The port has to be closed by the discarding close, exactly once, since the queue would never
    // empty by itself.
    EXPECT_EQ(f.line.discarded, 1);
    EXPECT_FALSE(FileExists(f.session.CommsTempPath));
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
    // Nothing was written while the queue was full, and that wait blocked on the line for no
    // more than the time left to its bound.
    EXPECT_EQ(f.line.written, "");
    std::size_t bounded = 0;
    for (const auto& [ms, passes] : f.line.pumps) {
        if (ms == kUntilActivity) continue;  // the port's reader before the transfer's
        ++bounded;
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 300);
    }
    // Without this the loop would pass even if no wait with a limit had been made.
    EXPECT_GE(bounded, 1u);
}

}  // namespace
}  // namespace tarnivex
