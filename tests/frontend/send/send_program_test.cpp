#include "frontend/send_program.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "send_fixture.h"

namespace tarnivex {
namespace {

using test::SendFixture;
using Clock = std::chrono::steady_clock;

const std::string kProgram = "N10 G00\r\nN20 X1\r\n";

TEST(SendProgramTest, FramingOfTheProgramAndItsHeader) {
    struct Case {
        const char* what;
        std::string program;
        std::map<int, std::string> settings;
        bool terminal;
        int intermotion;
        std::string wire;
    };
    const Case cases[] = {
        {"CR LF lines give one end of block each", kProgram, {}, false, 0, "..N10 G00\r\nN20 X1\r\n%"},
        {"a lone LF gives one", "N10 G90\nN20 X100.000 Y50.000\nN30 M30\n", {}, false, 0,
         "..N10 G90\r\nN20 X100.000 Y50.000\r\nN30 M30\r\n%"},
        {"a lone CR gives one", "A\rB", {}, false, 0, "..A\r\nB%"},
        {"CR CR LF gives one", "A\r\r\nB\r\r\n", {}, false, 0, "..A\r\nB\r\n%"},
        {"CR CR and LF CR give two", "A\r\rB\n\rC", {}, false, 0, "..A\r\n\r\nB\r\n\r\nC%"},
        {"LF LF gives two", "A\n\nB", {}, false, 0, "..A\r\n\r\nB%"},
        {"the control's own end of block", kProgram, {{11, "1,59,2,10"}}, false, 0, "..N10 G00;\n\nN20 X1;\n\n%"},
        {"only NUL is never sent by default", std::string("A\tB%\0C\x7f\r\n", 9), {}, false, 0,
         "..A\tB%C\x7f\r\n%"},
        {"8 data bits carry codes above 127", "A\xe9\xb0\r\n", {}, false, 0, "..A\xe9\xb0\r\n%"},
        {"never-send list", std::string("A\0B\x7f" "C\r\n", 7), {{14, "0,127,66"}}, false, 0, "..AC\r\n%"},
        {"terminal header instead of the leader", kProgram, {}, true, 0,
         "\x17PUNCH1\r\n\x18JOB1\r\n\x19PART7\r\n" + kProgram + "%"},
        {"terminal header wins over intermotion", "A\r\n", {}, true, 3, "\x17PUNCH1\r\n\x18JOB1\r\n\x19PART7\r\nA\r\n%"},
        {"intermotion 3", "A\r\n", {}, false, 3, "\x01JOB1\r\n\x02PART7\r\nA\r\n%"},
        {"intermotion 4", "A\r\n", {}, false, 4, "\x18JOB1\r\n\x19PART7\r\nA\r\n%"},
        {"intermotion 6", "A\r\n", {}, false, 6, "\x18JOB1\r\n\x19PART7\r\nA\r\n%"},
        {"intermotion 2 gets the leader", "A\r\n", {}, false, 2, "..A\r\n%"},
        {"empty framing strings", "A\r\n", {{10, ""}, {11, ""}, {12, ""}}, false, 0, "A"},
        // A program that holds its own end of program (one received, a whole tape) goes out as
        // it is: a second mark would reach the control as the start of another program.
        {"a program ending in its end mark", "%\r\nN1\r\nM30\r\n%\r\n", {}, false, 0, "..%\r\nN1\r\nM30\r\n%\r\n"},
        {"its mark without a line end", "N1\r\n%", {}, false, 0, "..N1\r\n%"},
        {"its mark and characters never sent", std::string("N1\r\n%\r\n\0\0", 8), {}, false, 0, "..N1\r\n%\r\n"},
        {"a mark that ends the last line", "N1 M30%\n", {}, false, 0, "..N1 M30%\r\n"},
        {"a mark of several characters", "N1\r\nM30\r\n", {{12, "1,77,1,51,1,48"}}, false, 0, "..N1\r\nM30\r\n"},
        {"the mark's own line end", "N1\r\n%\r\n", {{12, "1,37,1,13,1,10"}}, false, 0, "..N1\r\n%\r\n"},
        {"a mark that opens the tape is no end", "%\r\n", {}, false, 0, "..%\r\n%"},
        {"a mark inside the program is no end", "N1\r\n%\r\nN2\r\n", {}, false, 0, "..N1\r\n%\r\nN2\r\n%"},
        {"a mark the line never sends is no end", "N1\r\n%\r\n", {{14, "37"}}, false, 0, "..N1\r\n\r\n%"},
    };
    for (const Case& c : cases) {
        SendFixture f;
        f.UseSettings(c.settings);
        f.suite.TerminalHeader = c.terminal;
        f.suite.IntermotionMode = static_cast<std::int16_t>(c.intermotion);
        EXPECT_EQ(f.Send(f.Program("PART7", c.program)), SendOutcome::Sent) << c.what;
        EXPECT_EQ(f.Wire(), c.wire) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_EQ(f.session.SendState, 0) << c.what;
    }
}

// What the control does while the workstation waits for the start.
enum class Move { None, Input, Xon, InputWithDc1, Cts, Dsr, Force };

void Do(SendFixture& f, Move move) {
    switch (move) {
        case Move::None: break;
        case Move::Input: f.sim.Send("AB"); break;
        case Move::Xon: f.sim.Send("\x11"); break;
        case Move::InputWithDc1: f.sim.Send("x\x11y"); break;
        case Move::Cts: f.sim.SetCts(!f.sim.Lines().cts); break;
        case Move::Dsr: f.sim.SetDsr(!f.sim.Lines().dsr); break;
        case Move::Force: SendForce(f.session); break;
    }
}

TEST(SendProgramTest, EachStartModeWaitsForItsOwnCondition) {
    struct Case {
        const char* mode;
        const char* handshake;
        const char* startCharacter;
        std::vector<Move> noise;  // must not start the send
        Move trigger;             // starts it
    };
    const Case cases[] = {
        // XON/XOFF is off while waiting, so DC1 reaches the start test.
        {"AUTO", "XON/XOFF", "17", {Move::Input, Move::Cts, Move::Dsr}, Move::InputWithDc1},
        // With no start character, a control code that is no part of a program: text may be a
        // program coming in.
        {"AUTO", "", "", {Move::Cts, Move::Input}, Move::Xon},
        {"ANY", "", "", {Move::Cts, Move::Dsr, Move::Input}, Move::Xon},
        {"CTS", "", "", {Move::Input, Move::Dsr}, Move::Cts},
        {"DSR", "", "", {Move::Input, Move::Cts}, Move::Dsr},
        {"EVENT", "", "", {}, Move::Dsr},
        {"FORCE", "XON", "", {}, Move::Xon},  // without RTS/CTS it waits for the first event
        {"MANUAL", "", "", {Move::Input, Move::Cts, Move::Dsr}, Move::Force},
        {"AUTO", "", "90", {Move::Input}, Move::Force},  // Force starts any mode
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.mode) + " " + c.handshake + " " + c.startCharacter;
        SendFixture f;
        f.UseSettings({{7, c.handshake}, {8, c.mode}, {9, c.startCharacter}});
        int phase = 0;
        bool startedEarly = false;
        Clock::time_point noiseAt;
        const auto outcome = f.Send(f.Program("PART7", kProgram), [&] {
            if (phase == 0 && f.session.SendState == 1 && f.line.IsOpen()) {
                for (Move m : c.noise) Do(f, m);
                noiseAt = Clock::now();
                phase = 1;
            } else if (phase == 1 && Clock::now() - noiseAt > std::chrono::milliseconds(150)) {
                startedEarly = f.session.SendState != 1 || f.session.Started;
                EXPECT_EQ(f.sim.ReceivedCount(), 0u) << what;
                Do(f, c.trigger);
                phase = 2;
            }
        });
        EXPECT_EQ(outcome, SendOutcome::Sent) << what;
        EXPECT_FALSE(f.timedOut) << what;
        EXPECT_FALSE(startedEarly) << what;
        EXPECT_EQ(phase, 2) << what;
        EXPECT_EQ(f.Wire(), "..N10 G00\r\nN20 X1\r\n%") << what;
    }
}

TEST(SendProgramTest, ForceWithHardwareHandshakeStartsWithoutWaiting) {
    SendFixture f;
    f.UseSettings({{7, "RTS/CTS"}, {8, "IMMEDIATE"}});
    int passesWhileWaiting = 0;
    EXPECT_EQ(f.Send(f.Program("PART7", kProgram), [&] { passesWhileWaiting += f.session.SendState == 1; }),
              SendOutcome::Sent);
    EXPECT_LE(passesWhileWaiting, 2);
    EXPECT_EQ(f.Wire(), "..N10 G00\r\nN20 X1\r\n%");
}

TEST(SendProgramTest, AbortWhileWaitingSendsNothingAndClosesThePort) {
    SendFixture f;
    f.UseSettings({{8, "MANUAL"}});
    int passes = 0;
    bool wasOpen = false;
    const auto outcome = f.Send(f.Program("PART7", kProgram), [&] {
        wasOpen = wasOpen || f.line.IsOpen();
        if (++passes == 20) SendAbort(f.session);
    });
    EXPECT_EQ(outcome, SendOutcome::Aborted);
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_EQ(f.session.SendState, 0);
    EXPECT_EQ(f.Wire(), "");
    // The frame keeps showing what was about to go.
    EXPECT_EQ(f.session.Display.SendLabel, "PART7\n17\nCharacters");
}

TEST(SendProgramTest, AbortDuringTheBodyStopsItAndLeavesOutTheEndOfProgram) {
    SendFixture f;
    // Longer than what the line holds on its way, so that the send is still in the body when
    // the control, 1000 characters in, holds the line with CTS; Abort is pressed during the hold.
    const std::size_t inFlight = test::SimControl::PseudoTerminalCapacity(64);
    std::string program;
    for (int i = 0; program.size() < 2 * inFlight + 20000; ++i) program += "N" + std::to_string(i) + " X1.5 Y2.5\r\n";
    std::atomic<bool> held{false};
    std::atomic<bool> pressed{false};
    f.sim.OnHold([&](bool on) { held = held || on; });
    f.sim.HoldWithCts(1000, 0, [&] { return pressed.load(); });
    f.ui.Answer(MessageAnswer::Ok);
    const auto outcome = f.Send(f.Program("BIG", program), [&] {
        if (!pressed && held && f.session.SendState == 2) {
            SendAbort(f.session);
            pressed = true;
        }
    });
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(f.sim.WaitForHoldDone(test::kEventWaitMs));
    EXPECT_EQ(outcome, SendOutcome::Aborted);
    EXPECT_FALSE(f.line.IsOpen());
    const std::string wire = f.Wire();
    const std::string full = ".." + program + "%";
    ASSERT_GT(wire.size(), 1000u);
    EXPECT_LT(wire.size(), full.size() - 1);
    EXPECT_EQ(wire, full.substr(0, wire.size()));
    EXPECT_EQ(wire.find('%'), std::string::npos);
    // The send ends with a message that says how far it got: what had left the port's queue,
    // all of which the control had, but what the device itself still held when the abort
    // discarded it.
    ASSERT_EQ(f.ui.messages.size(), 1u);
    const std::string& text = f.ui.messages[0].text;
    const std::string aborted = "Program BIG Was Not Sent Whole !\n\nThe Send Was Aborted. ";
    ASSERT_EQ(text.rfind(aborted, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 40), " Characters Had Been Handed To The Port.") << text;
    const std::size_t goneOut = std::stoul(text.substr(aborted.size()));
    EXPECT_GE(goneOut, wire.size());
    EXPECT_LE(goneOut, wire.size() + inFlight);
}

// The most the workstation hands its device in one write: the sender lets at most 64
// characters wait in the line's queue, and the line writes its queue in one call.
constexpr std::size_t kWriteChunk = 64;

// The control holds the line for a real while, and what the sender does meanwhile is measured
// against that time: the one suite of these tests that times a real line.
TEST(SendLineTimingTest, TheControlHoldsAndReleasesTheFlow) {
    // Bytes the control may still get once the hold has stopped the workstation. From then on it
    // writes nothing new: with CTS low at most the one write it had already decided on, and
    // after an XOFF the pseudo-terminal refuses every write. What went before and has not been
    // read yet is in the pseudo-terminal, which never holds more than its capacity. How soon the
    // control reads those depends on the load, so they may come after the line went quiet.
    static const std::size_t inFlight = test::SimControl::PseudoTerminalCapacity(kWriteChunk) + kWriteChunk;
    constexpr std::size_t holdAfter = 3000;
    // Enough left after the hold (whose read may take another 4 KB) that a workstation ignoring
    // it would send far more than could be in flight.
    std::string program;
    for (int i = 0; program.size() < holdAfter + 4096 + 2 * inFlight; ++i)
        program += "N" + std::to_string(i) + " G01 X10.25\r\n";
    struct Case {
        const char* what;
        const char* handshake;
        bool cts;
    };
    const Case cases[] = {{"XOFF then XON", "XON/XOFF", false}, {"CTS low then high", "RTS/CTS", true}};
    for (const Case& c : cases) {
        SendFixture f;
        f.UseSettings({{7, c.handshake}, {8, "MANUAL"}});
        constexpr int holdMs = 500;
        // The control lets go once the hold has lasted and the window has been served often
        // enough meanwhile: a sender that stops serving it is never let go, and fails.
        constexpr int passesWanted = 11;
        std::atomic<int> passesWhileHeld{0};
        const auto release = [&] { return passesWhileHeld >= passesWanted; };
        if (c.cts) f.sim.HoldWithCts(holdAfter, holdMs, release);
        else f.sim.HoldWithXoff(holdAfter, holdMs, release);
        Clock::time_point firstHeld{}, lastHeld{};
        const auto begin = Clock::now();
        const auto outcome = f.Send(f.Program("HELD", program), [&] {
            if (f.session.SendState == 1) SendForce(f.session);
            if (f.sim.CountWhenHeld() > 0 && !f.sim.HoldDone()) {
                lastHeld = Clock::now();
                if (passesWhileHeld++ == 0) firstHeld = lastHeld;
            }
        });
        const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        EXPECT_EQ(outcome, SendOutcome::Sent) << c.what;
        EXPECT_TRUE(f.sim.WaitForHoldDone(test::kEventWaitMs)) << c.what;
        EXPECT_GE(f.sim.CountWhenHeld(), holdAfter) << c.what;
        // The hold stopped the workstation's output, and nothing but what was in flight came
        // until the control let go.
        const std::size_t stopped = f.sim.CountWhenStopped();
        const std::size_t released = f.sim.CountWhenReleased();
        EXPECT_GE(stopped, holdAfter) << c.what << ": the workstation's output was not stopped";
        EXPECT_LE(released - std::min(stopped, released), inFlight)
            << c.what << ": bytes came while held (stopped at " << stopped << ", released at " << released << ")";
        EXPECT_EQ(f.Wire(), ".." + program + "%") << c.what;
        // The send waited out the hold rather than ending early, serving the window meanwhile...
        EXPECT_GE(wallMs, holdMs) << c.what;
        const int passes = passesWhileHeld.load();
        EXPECT_GE(passes, passesWanted) << c.what;
        // ...and did not spin: every pass waited on the line, which holds a wait that does not
        // serve the window for 10 ms unless the line has something to do. Load only makes the
        // passes fewer.
        const double heldMs = std::chrono::duration<double, std::milli>(lastHeld - firstHeld).count();
        EXPECT_LE(passes, heldMs / 10 + 3) << c.what << ": " << passes << " passes in " << heldMs << " ms";
    }
}

TEST(SendProgramTest, RepeatedSendsWithHoldsAnywhereEachArriveWhole) {
    // The control reads at 2 MB/s, slower than the workstation writes to a pseudo-terminal, so
    // every send ends with kilobytes still on their way to it. Each send is held once, by XOFF
    // or CTS, at a random point of its bytes.
    SendFixture f;
    f.sim.SetReadRate(2000000);
    std::string program;
    for (int n = 10; program.size() < 100000; n += 10) program += "N" + std::to_string(n) + " G01 X" + std::to_string(n % 997) + ".5\r\n";
    program.resize(100000);
    const std::string expected = ".." + program + "%";
    const SendJob job = f.Program("REPEAT", program);
    std::mt19937 random(20);
    std::uniform_int_distribution<std::size_t> point(0, expected.size() - 1);
    std::uniform_int_distribution<int> holdMs(1, 20);
    constexpr int sends = 50;
    std::size_t total = 0;
    for (int i = 0; i < sends; ++i) {
        const char* handshake = i % 3 == 0 ? "XON/XOFF" : i % 3 == 1 ? "RTS/CTS" : "XON/RTS";
        const bool cts = i % 3 == 1 || (i % 3 == 2 && random() % 2 == 0);
        f.UseSettings({{3, "921600"}, {7, handshake}, {8, "MANUAL"}});
        const std::size_t at = point(random);
        if (cts) f.sim.HoldWithCts(total + at, holdMs(random));
        else f.sim.HoldWithXoff(total + at, holdMs(random));
        const auto outcome = f.Send(job, [&] {
            if (f.session.SendState == 1) SendForce(f.session);
        });
        ASSERT_EQ(outcome, SendOutcome::Sent) << "send " << i << " held at " << at;
        total += expected.size();
        ASSERT_TRUE(f.sim.WaitForCount(total, test::kEventWaitMs))
            << "send " << i << " held at " << at << ": the control got " << f.sim.ReceivedCount() + expected.size() - total
            << " of " << expected.size() << " bytes";
        ASSERT_TRUE(f.sim.WaitForHoldDone(test::kEventWaitMs)) << "send " << i;
    }
    const std::string wire = f.Wire();
    EXPECT_EQ(wire.size(), total);
    for (int i = 0; i < sends; ++i) {
        const std::string got = wire.substr(std::min(wire.size(), i * expected.size()), expected.size());
        if (got == expected) continue;
        const auto differ = std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin();
        ADD_FAILURE() << "send " << i << ": " << got.size() << " bytes, first difference at " << differ;
    }
}

TEST(SendProgramTest, ALineThatDoesNotDrainFailsTheSend) {
    // The control holds the line from the start and never lets go, or the operator gives up
    // while the send waits for it; the program and its framing fit in the output queue.
    struct Case {
        const char* what;
        const char* handshake;
        bool abort;
        SendOutcome outcome;
    };
    const Case cases[] = {
        {"CTS stays low", "RTS/CTS", false, SendOutcome::Failed},
        {"XOFF without XON", "XON/XOFF", false, SendOutcome::Failed},
        {"Abort while the end waits", "XON/XOFF", true, SendOutcome::Aborted},
    };
    for (const Case& c : cases) {
        SendFixture f;
        f.UseSettings({{7, c.handshake}, {8, "MANUAL"}, {17, "Start : 300"}});
        // The hold comes during the pause after the start, before the first byte goes.
        f.clock.realPauses = true;
        // Only the session's clock passes the drain time-out; an Abort comes long before it.
        f.session.DrainTimeOut = c.abort ? std::chrono::hours(1) : std::chrono::milliseconds(300);
        f.ui.Answer(MessageAnswer::Ok);
        const bool cts = std::string(c.handshake) == "RTS/CTS";
        bool held = false;
        Clock::time_point ending{};
        const auto begin = f.clock.Now();
        const auto outcome = f.Send(f.Program("PART7", kProgram), [&] {
            if (f.session.SendState == 1) {
                if (cts) f.sim.SetCts(false);
                SendForce(f.session);
            }
            // XON/XOFF is off while waiting: the XOFF comes once the port is open for the send,
            // and has stopped the workstation's output before the first byte goes.
            if (!cts && !held && f.session.SendState == 2 && f.line.IsOpen()) {
                f.sim.Send("\x13");
                held = true;
                EXPECT_TRUE(f.sim.WaitForOutputStopped(test::kEventWaitMs)) << c.what;
            }
            if (f.session.SendState == 3 && ending == Clock::time_point{}) {
                ending = Clock::now();
                // The drain time-out passes on the session's clock.
                if (!c.abort) f.clock.Skip(f.session.DrainTimeOut);
            }
            if (c.abort && ending != Clock::time_point{} && Clock::now() - ending > std::chrono::milliseconds(100))
                SendAbort(f.session);
        });
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(f.clock.Now() - begin).count();
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_FALSE(f.timedOut) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_EQ(f.session.SendState, 0) << c.what;
        EXPECT_EQ(f.Wire(), "") << c.what;
        if (c.outcome == SendOutcome::Failed) {
            // The pause after the start, then the drain time-out, both on the session's clock.
            EXPECT_EQ(f.clock.pauses, std::vector<int>{300}) << c.what;
            EXPECT_GE(ms, 300 + 300) << c.what;
            ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
            EXPECT_EQ(f.ui.messages[0].text,
                      "Program PART7 Was Not Sent Whole !\n\nCOM3 still held 20 characters 0.3 seconds after the last "
                      "should have left; the control did not take them.")
                << c.what;
            EXPECT_TRUE(f.ui.messages[0].beep);
        } else {
            // Aborted while held: it says so, and that nothing reached the control.
            ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
            EXPECT_EQ(f.ui.messages[0].text,
                      "Program PART7 Was Not Sent Whole !\n\nThe Send Was Aborted. 0 Characters Had Been Handed To The Port.")
                << c.what;
        }
    }
}

TEST(SendProgramTest, SevenBitsWithParitySendAgainAndAgain) {
    // A pseudo-terminal keeps neither 7 data bits nor parity, which is no error there. Asked
    // again for exactly the same (no XON/XOFF to switch between waiting and sending), it changes
    // nothing at all and the C library reports that as a failure.
    for (const char* handshake : {"XON/XOFF", "RTS/CTS", ""}) {
        SendFixture f;
        f.UseSettings({{3, "9600"}, {4, "E"}, {5, "7"}, {6, "2"}, {7, handshake}, {8, "MANUAL"}});
        std::string wire;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f.Send(f.Program("PART7", kProgram), [&] {
                if (f.session.SendState == 1) SendForce(f.session);
            }),
                      SendOutcome::Sent)
                << handshake << " " << i;
            wire += "..N10 G00\r\nN20 X1\r\n%";
        }
        EXPECT_EQ(f.Wire(), wire) << handshake;
        EXPECT_TRUE(f.ui.messages.empty()) << handshake;
    }
}

TEST(SendProgramTest, RaskinControlGivesTheGoAheadAfterTheHeaderAndEveryBlock) {
    SendFixture f;
    f.suite.RaskinControl = true;
    // The control answers each leader or end of block, with some noise before the "7".
    std::atomic<int> answers{0};
    f.sim.SetResponder([&](const std::string& got) -> std::string {
        if (got == ".." || (got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0)) {
            ++answers;
            return "ok7";
        }
        return {};
    });
    EXPECT_EQ(f.Send(f.Program("PART7", kProgram)), SendOutcome::Sent);
    EXPECT_EQ(f.Wire(), "..N10 G00\r\nN20 X1\r\n%");
    EXPECT_EQ(answers, 3);
}

TEST(SendProgramTest, RaskinControlThatNeverAnswersHoldsTheSendUntilAbort) {
    SendFixture f;
    f.suite.RaskinControl = true;
    f.ui.Answer(MessageAnswer::Ok);
    Clock::time_point firstBytes{};
    const auto outcome = f.Send(f.Program("PART7", kProgram), [&] {
        if (f.sim.ReceivedCount() == 0) return;
        if (firstBytes == Clock::time_point{}) firstBytes = Clock::now();
        if (Clock::now() - firstBytes > std::chrono::milliseconds(200)) SendAbort(f.session);
    });
    EXPECT_EQ(outcome, SendOutcome::Aborted);
    EXPECT_EQ(f.Wire(), "..");
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, "Program PART7 Was Not Sent Whole !\n\nThe Send Was Aborted. 2 Characters Had Been Handed To The Port.");
}

TEST(SendProgramTest, PausesAreWaitedAfterStartHeaderEachBlockAndEnd) {
    // One pause after each end of block, whatever line end made it.
    for (const std::string& program : {kProgram, std::string("N10 G00\nN20 X1\n"), std::string("N10 G00\r\r\nN20 X1\r")}) {
        SendFixture f;
        f.UseSettings({{17, "Start : 40"}, {18, "Header : 50"}, {19, "Block : 60"}, {20, "End : 70"}});
        EXPECT_EQ(f.Send(f.Program("PART7", program)), SendOutcome::Sent);
        EXPECT_EQ(f.clock.pauses, (std::vector<int>{40, 50, 60, 60, 70}));
        EXPECT_EQ(f.Wire(), "..N10 G00\r\nN20 X1\r\n%");
        // Every character read counts, those of the line ends too.
        EXPECT_EQ(f.session.Progress.Counted, static_cast<std::int32_t>(program.size()));
    }
}

TEST(SendProgramTest, ProgressCountsInUnitsUpTo30000BytesAndInThousandsAbove) {
    for (const int size : {30000, 30001}) {
        SendFixture f;
        std::string program(static_cast<std::size_t>(size), 'X');
        for (std::size_t i = 9; i < program.size(); i += 10) program[i - 1] = '\r', program[i] = '\n';
        EXPECT_EQ(f.Send(f.Program("P", program)), SendOutcome::Sent);
        EXPECT_EQ(f.ui.captions.front(), "P\n" + std::to_string(size) + "\nCharacters");
        EXPECT_EQ(f.ui.captions.back(), "P");
        EXPECT_EQ(f.session.Progress.Maximum, size == 30000 ? 30000 : 30) << size;
        EXPECT_EQ(f.session.Progress.Value, f.session.Progress.Maximum) << size;
        EXPECT_EQ(f.session.Progress.Counted, size) << size;
        // Percentages rise to 100 and the display is cleared at the end.
        ASSERT_GE(f.ui.progress.size(), 3u);
        EXPECT_EQ(f.ui.progress[f.ui.progress.size() - 2], 100) << size;
        EXPECT_EQ(f.ui.progress.back(), 0) << size;
        EXPECT_FALSE(f.ui.progressVisible);
        EXPECT_FALSE(f.session.Display.LabelVisible);
        if (size == 30001) {
            // Steps of one thousandth of the size: 3, 6, 10, 13, ... percent.
            EXPECT_EQ(f.ui.progress[0], 3);
            EXPECT_EQ(f.ui.progress[1], 6);
            EXPECT_EQ(f.ui.progress[2], 10);
            EXPECT_EQ(f.ui.progress.size(), 31u);
        }
    }
}

TEST(SendProgramTest, BadInputGivesAMessageAndLeavesThePortClosed) {
    struct Case {
        const char* what;
        std::function<void(SendFixture&, SendJob&)> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"no settings file",
         [](SendFixture& f, SendJob&) { f.session.Settings = ReadCommsSettings(f.dir / "Data/NONE.cms"); }, "NONE.cms"},
        {"short settings file",
         [](SendFixture& f, SendJob&) {
             f.session.Settings = ReadCommsSettings(f.dir.WriteLines("Data/SHORT.cms", {"x", "3", "9600"}));
         },
         "SHORT.cms"},
        {"empty program", [](SendFixture& f, SendJob& job) { job = f.Program("EMPTY", ""); }, "Program EMPTY Is Empty !"},
        {"program gone", [](SendFixture& f, SendJob& job) { job.Path = f.dir / "jobs/JOB1/GONE.prg"; },
         "Cannot Read Program"},
        {"port without a number", [](SendFixture& f, SendJob&) { f.UseSettings({{2, "Port : none"}}); },
         "No Serial Port Is Set For This Machine !"},
        {"port that does not open",
         [](SendFixture& f, SendJob&) {
             f.suite.Devices.SetPort(3, f.dir / "no-such-tty");
         },
         "Cannot Open Port COM3"},
        {"line settings the port cannot take", [](SendFixture& f, SendJob&) { f.UseSettings({{4, "Q"}}); },
         "Cannot Open Port COM3"},
        // Refused before the port opens: a line of 7 data bits would send it as another character.
        {"a character a 7-bit line cannot carry",
         [](SendFixture& f, SendJob& job) {
             f.UseSettings({{4, "E"}, {5, "7"}});
             job = f.Program("PLATE", "N10 G00\r\nN20 (R\xe9GLAGE)\r\nN30 M30\r\n");
         },
         "Program PLATE Cannot Be Sent On COM3 !\n\nLine 2 Holds The Character \"\xc3\xa9\" (Code 233), Which A Line "
         "Of 7 Data Bits Cannot Carry: Only Codes Up To 127 Go Out On It.\n\nNothing Was Sent."},
        {"... counted as the send reads the lines",
         [](SendFixture& f, SendJob& job) {
             f.UseSettings({{5, "7"}});
             job = f.Program("PLATE", "A\nB\r\r\nC\rD\r\n\xb0");
         },
         "Line 5 Holds The Character \"\xc2\xb0\" (Code 176)"},
        // A letter written in UTF-8 was shown as its first byte alone ("\xC3", Code 195).
        {"a letter of a program written in UTF-8",
         [](SendFixture& f, SendJob& job) {
             f.UseSettings({{5, "7"}});
             job = f.Program("TEIL", "N10 G00\r\nN20 (R\xc3\xa9GLAGE)\r\n");
         },
         "Line 2 Holds The Character \"\xc3\xa9\" (UTF-8 Bytes 195 169), Which A Line Of 7 Data Bits"},
        // A byte-order mark was shown as a character of line 1 that the user never wrote.
        {"a byte-order mark",
         [](SendFixture& f, SendJob& job) {
             f.UseSettings({{5, "7"}});
             job = f.Program("TEIL", "\xef\xbb\xbfN10 G00\r\n");
         },
         "Line 1 Holds A Byte-Order Mark (Bytes 239 187 191: An Invisible Mark That Some Editors Put At The Start "
         "Of A File To Say It Is UTF-8), Which A Line Of 7 Data Bits"},
        {"a control code of the upper half",
         [](SendFixture& f, SendJob& job) {
             f.UseSettings({{5, "7"}});
             job = f.Program("TEIL", "N10 \x85\r\n");
         },
         "Line 1 Holds A Control Character (Code 133), Which"},
    };
    for (const Case& c : cases) {
        SendFixture f;
        SendJob job = f.Program("PART7", kProgram);
        c.arrange(f, job);
        f.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(f.Send(job), SendOutcome::Failed) << c.what;
        ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
        EXPECT_NE(f.ui.messages[0].text.find(c.message), std::string::npos) << c.what << ": " << f.ui.messages[0].text;
        EXPECT_EQ(f.ui.messages[0].title, "Tarnivex");
        EXPECT_TRUE(f.ui.messages[0].beep);
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_EQ(f.session.SendState, 0) << c.what;
        EXPECT_EQ(f.Wire(), "") << c.what;
    }
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

TEST(SendProgramTest, ALineThatGoesAwayStopsTheSendWithAMessageAndNoSpin) {
    // The control closes its end while the send waits for its start, or after 100 KB of 300 KB.
    std::string program;
    for (int i = 0; program.size() < 300000; ++i) program += "N" + std::to_string(i) + " G01 X12.5 Y-3\r\n";
    struct Case {
        const char* what;
        const char* start;
        std::size_t after;  // bytes the control takes before it goes
    };
    const Case cases[] = {{"while waiting for the start", "MANUAL", 0}, {"in the middle of the program", "FORCE", 100000}};
    for (const Case& c : cases) {
        test::SendFixture f;
        f.UseSettings({{8, c.start}, {20, "End : 500"}});
        f.sim.SetReadRate(1000000);  // the program is still going out when the control goes
        f.ui.Answer(MessageAnswer::Ok);
        bool gone = false;
        const auto outcome = f.Send(f.Program("BIG", program), [&] {
            if (!gone && f.line.IsOpen() && f.sim.ReceivedCount() >= c.after) {
                gone = true;
                f.sim.HangUp();
            }
        });
        // A send spinning on the dead line would have run into the watchdog and been aborted.
        EXPECT_EQ(outcome, SendOutcome::Failed) << c.what;
        EXPECT_FALSE(f.timedOut) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
        EXPECT_EQ(f.session.SendState, 0) << c.what;
        EXPECT_FALSE(f.session.Display.LabelVisible) << c.what;
        EXPECT_FALSE(f.ui.progressVisible) << c.what;
        // Nothing of the pause after the end: the program never ended.
        EXPECT_TRUE(f.clock.pauses.empty()) << c.what;
        ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
        const std::string& text = f.ui.messages[0].text;
        EXPECT_EQ(text.rfind("Port COM3 Failed During The Send !\n\n", 0), 0u) << c.what << ": " << text;
        EXPECT_TRUE(text.find("the device hung up") != std::string::npos ||
                    text.find("Input/output error") != std::string::npos)
            << c.what << ": " << text;
        // It says how far it got: nothing, or some of it.
        EXPECT_NE(text.find(c.after == 0 ? "Program BIG Was Not Sent." : "Program BIG Was Not Sent Whole: "),
                  std::string::npos)
            << c.what << ": " << text;
        EXPECT_TRUE(f.ui.messages[0].beep) << c.what;
    }
}

}  // namespace
}  // namespace tarnivex
