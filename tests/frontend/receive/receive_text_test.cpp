#include "frontend/receive/receive_text.h"

#include <chrono>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::ReceiveFixture;
using test::TextSender;
using namespace std::chrono_literals;

// Receives what the text sender sends, once the port is open and, with a start character, once
// that has come; the file and what went back to the control are for the test to check.
Status ReceiveText(ReceiveFixture& f, ControlScript& control, std::function<void()> hook = {}) {
    TextReceive receiver(f.session, f.ui);
    return f.Run([&] { return receiver.ReceiveProgram("PART7", "unused"); }, [&] { control.Start(); }, std::move(hook));
}

TEST(ReceiveTextTest, LineEndsArePairedIntoCrLfAndTapeBytesStayInPlace) {
    // The end mark's line ends with CR LF, as the program that was sent had it.
    struct Case {
        const char* what;
        std::string stream;
        std::map<int, std::string> settings;
        std::string file;
    };
    const Case cases[] = {
        {"CR LF", "N1\r\nN2\r\n%", {}, "N1\r\nN2\r\n%\r\n"},
        {"CR alone", "N1\rN2\r%", {}, "N1\r\nN2\r\n%\r\n"},
        {"LF alone", "N1\nN2\n%", {}, "N1\r\nN2\r\n%\r\n"},
        {"LF CR", "N1\n\rN2\n\r%", {}, "N1\r\nN2\r\n%\r\n"},
        {"CR CR gives two", "N1\r\rN2%", {}, "N1\r\n\r\nN2%\r\n"},
        {"LF LF gives two", "N1\n\nN2%", {}, "N1\r\n\r\nN2%\r\n"},
        {"CR CR LF gives one", "N1\r\r\nN2\r\r\n%", {}, "N1\r\nN2\r\n%\r\n"},
        {"CR CR CR LF gives two", "N1\r\r\r\nN2%", {}, "N1\r\n\r\nN2%\r\n"},
        {"CR LF CR LF gives two", "N1\r\n\r\nN2%", {}, "N1\r\n\r\nN2%\r\n"},
        {"DC2 and SUB where they stand", "\x12N1\r\nN2\x1a\r\n%", {}, "\x12N1\r\nN2\x1a\r\n%\r\n"},
        {"drop list", "N1 X\x7f" "5;\r\n%", {{15, "Drop : 127, 59"}}, "N1 X5\r\n%\r\n"},
        {"a dropped CR still pairs with its LF", "N1\r\nN2\r\n%", {{15, "13"}}, "N1N2%\r\n"},
        {"a dropped LF still pairs with the CR after it", "N1\n\rN2\r%", {{15, "10"}}, "N1N2\r\n%\r\n"},
        {"NUL never reaches the file", std::string("N1\0\0\r\n%", 7), {{15, "127"}}, "N1\r\n%\r\n"},
        {"everything after the end in the same read", "N1\r\n%N2\r\n", {}, "N1\r\n%\r\n"},
        {"the end mark dropped still ends", "N1\r\n%N2", {{15, "37"}}, "N1\r\n"},
        {"a two-character end", "N1 %\r\n%%N2", {{12, "2,37"}}, "N1 %\r\n%%\r\n"},
        {"an end mark that ends its line", "N1\r\nM30\r\nN2", {{12, "1,77,1,51,1,48,1,13,1,10"}},
         "N1\r\nM30\r\n"},
    };
    for (const Case& c : cases) {
        ReceiveFixture f;
        f.UseSettings(c.settings);
        ControlScript control(f.sim, TextSender("", c.stream));
        const Status status = ReceiveText(f, control);
        EXPECT_TRUE(status.Ok) << c.what;
        EXPECT_FALSE(f.session.Aborted) << c.what;
        EXPECT_FALSE(f.session.TimedOut) << c.what;
        EXPECT_FALSE(f.watchdogFired) << c.what;
        EXPECT_EQ(f.Stored(), c.file) << c.what;
        EXPECT_FALSE(f.line.IsOpen()) << c.what;
    }
}

TEST(ReceiveTextTest, AnEndMarkBeforeTheProgramOpensTheTape) {
    struct Case {
        const char* what;
        std::string stream;
        std::map<int, std::string> settings;
        std::string file;
    };
    const std::string header = "\x17PUNCH1\r\n\x18JOB1\r\n\x19PLATE\r\n";
    const Case cases[] = {
        {"the program as a send puts it on the wire", std::string(50, '\0') + "%\r\nN1\r\nN2\r\n%\r\n%", {},
         "%\r\nN1\r\nN2\r\n%\r\n"},
        // The tape begins at its opening mark: what came before it is leader.
        {"after line ends, blanks and tape bytes", "\r\n \t\x12\r\n%\r\nN1\r\n%", {}, "%\r\nN1\r\n%\r\n"},
        {"after dropped characters", "\x7f\r\n%\r\nN1\r\n%", {{15, "Drop : 127"}}, "%\r\nN1\r\n%\r\n"},
        {"after the suite's header", header + "%\r\nN1\r\n%", {}, "%\r\nN1\r\n%\r\n"},
        {"several marks: the last opens it", "%\r\n%\r\nN1\r\n%", {}, "%\r\nN1\r\n%\r\n"},
        {"a two-character mark", "%%\r\nN1 %%", {{12, "2,37"}}, "%%\r\nN1 %%\r\n"},
        {"after the send's two-line header", "\x18JOB1\r\n\x19PLATE\r\n%\r\nN1\r\n%", {}, "%\r\nN1\r\n%\r\n"},
        {"a block before it on the same line", " N1%\r\nN2", {}, " N1%\r\n"},
    };
    for (const Case& c : cases) {
        ReceiveFixture f;
        f.UseSettings(c.settings);
        ControlScript control(f.sim, TextSender("", c.stream));
        EXPECT_TRUE(ReceiveText(f, control).Ok) << c.what;
        EXPECT_FALSE(f.session.TimedOut) << c.what;
        EXPECT_FALSE(f.session.Aborted) << c.what;
        EXPECT_FALSE(f.watchdogFired) << c.what;
        EXPECT_EQ(f.Stored(), c.file) << c.what;
    }
}

TEST(ReceiveTextTest, PairsAndEndMarksSpanSeparateReads) {
    // Pieces of three characters 30 ms apart: every CR LF and the end mark are cut somewhere.
    ReceiveFixture f;
    f.UseSettings({{12, "1,13,1,10,1,37"}});
    const std::string stream = "N10\r\nN20 X1\n\rN3\r\n%";
    ControlScript control(f.sim, TextSender("", stream, 3, 30));
    EXPECT_TRUE(ReceiveText(f, control).Ok);
    EXPECT_TRUE(control.Finished());
    EXPECT_EQ(f.Stored(), "N10\r\nN20 X1\r\nN3\r\n%\r\n");
}

TEST(ReceiveTextTest, StartCharacterGoesToTheControlWhichThenSends) {
    struct Case {
        const char* line9;
        std::string start;
    };
    const Case cases[] = {{"Start Character : 17", "\x11"}, {"Start Character : %", "%"}, {"Start Character : A17", "A"}};
    for (const Case& c : cases) {
        ReceiveFixture f;
        f.UseSettings({{9, c.line9}});
        ControlScript control(f.sim, TextSender(c.start, "N1\r\n%"));
        EXPECT_TRUE(ReceiveText(f, control).Ok) << c.line9;
        EXPECT_TRUE(control.Finished()) << c.line9 << control.Mismatch();
        EXPECT_EQ(f.Wire(), c.start) << c.line9;
        EXPECT_EQ(f.Stored(), "N1\r\n%\r\n") << c.line9;
    }
    // Without one nothing goes back.
    ReceiveFixture f;
    ControlScript control(f.sim, TextSender("", "N1\r\n%"));
    EXPECT_TRUE(ReceiveText(f, control).Ok);
    EXPECT_EQ(f.sim.WaitForQuiet(100), 0u);
}

// The counter ends on what the control sent, each line end counted once, not on the line end
// that the store adds after the end of program.
TEST(ReceiveTextTest, TheCounterCountsWhatTheControlSent) {
    struct Case {
        std::string sent;
        const char* counted;
    };
    const Case cases[] = {{"AB%", "3"}, {"N1\r\nN2\r\n%", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        ReceiveFixture f;
        ControlScript control(f.sim, TextSender("", c.sent));
        EXPECT_TRUE(ReceiveText(f, control).Ok);
        EXPECT_EQ(f.view.counter, c.counted);
    }
}

TEST(ReceiveTextTest, AnEndOfProgramHoldingALineEndIsFoundWhateverLineEndsTheControlSends) {
    // End mark CR, LF, "%": found on the characters as they came, and on the line ends as the
    // store makes them (a control that ends its lines CR CR LF or LF alone). A "%" with no line
    // end before it is no end: only the time-out ends that transfer, and what came goes aside.
    struct Case {
        const char* what;
        std::string sent;
        std::string stored;  // the work file; empty: kept aside at the time-out
    };
    const Case cases[] = {
        {"CR LF", "N10 X5\r\n%", "N10 X5\r\n%\r\n"},
        {"CR CR LF", "N10 X5\r\r\nN20\r\r\n%", "N10 X5\r\nN20\r\n%\r\n"},
        {"LF alone", "N10 X5\n%", "N10 X5\r\n%\r\n"},
        {"no line end before the mark", "N10 X5 %", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReceiveFixture f;
        f.UseSettings({{12, "1,13,1,10,1,37"}, {16, "Time Out : 60000"}});
        ControlScript control(f.sim, TextSender("", c.sent));
        int quietPasses = 0;
        const auto start = std::chrono::steady_clock::now();
        if (c.stored.empty()) f.ui.Answer(MessageAnswer::Ok);
        const Status status = ReceiveText(f, control, [&] {
            // Everything is in and the transfer still runs a while later: then a minute passes.
            if (!control.Finished() || f.view.counter.empty()) return;
            if (++quietPasses == 20) f.clock.Skip(60s);
        });
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);  // the minute was never waited
        if (!c.stored.empty()) {
            EXPECT_TRUE(status.Ok);
            EXPECT_FALSE(f.session.TimedOut);
            EXPECT_EQ(f.Stored(), c.stored);
            EXPECT_TRUE(f.ui.messages.empty());
            continue;
        }
        EXPECT_FALSE(status.Ok);
        EXPECT_TRUE(status.AlreadyShown);
        EXPECT_TRUE(f.session.TimedOut);
        EXPECT_FALSE(f.WorkFileExists());
        EXPECT_EQ(f.dir.Read("PART7.rcv"), c.sent);
        ASSERT_EQ(f.ui.messages.size(), 1u);
        EXPECT_EQ(f.ui.messages[0].text,
                  "Incomplete Data Received On COM3 !\n\nNo End Of Program Came, Then Nothing For 60 Seconds: No Program "
                  "Was Stored.\n\nThe Data Received Was Kept As " + f.dir.Path() + "PART7.rcv");
    }
}

TEST(ReceiveTextTest, TimeOutCountsFromTheLastCharacterAndKeepsTheData) {
    ReceiveFixture f;
    f.UseSettings({{12, ""}, {16, "Time Out : 60000"}});
    ControlScript control(f.sim, {{"N1\r\n", ""}});
    int phase = 0;
    bool timedOutEarly = false;
    const Status status = ReceiveText(f, control, [&] {
        if (phase == 0 && f.view.counter == "3") {
            f.clock.Skip(50s);  // most of the time-out since N1's line end
            f.sim.Send("N2\r\n");
            phase = 1;
        } else if (phase == 1 && f.view.counter == "6") {
            f.clock.Skip(50s);  // most of it since N2's, well past it since N1's
            phase = 2;
        } else if (phase >= 2 && phase < 30) {
            timedOutEarly = timedOutEarly || f.session.TimedOut;
            ++phase;
        } else if (phase == 30) {
            f.clock.Skip(20s);
            phase = 31;
        }
    });
    EXPECT_TRUE(status.Ok);
    EXPECT_FALSE(timedOutEarly);
    EXPECT_EQ(phase, 31);
    EXPECT_TRUE(f.session.TimedOut);
    EXPECT_FALSE(f.session.Aborted);
    EXPECT_FALSE(f.watchdogFired);
    EXPECT_EQ(f.Stored(), "N1\r\nN2\r\n");
}

TEST(ReceiveTextTest, WaitingForTheFirstDataHasNoTimeOutAndAZeroTimeOutNeverFires) {
    for (const char* line16 : {"Time Out : 1000", "Time Out : 0"}) {
        ReceiveFixture f;
        f.UseSettings({{12, ""}, {16, line16}});
        ControlScript control(f.sim, {});
        int passes = 0;
        bool dataSent = false;
        const bool never = std::string(line16) == "Time Out : 0";
        if (never) f.ui.Answer(MessageAnswer::Ok);
        const Status status = ReceiveText(f, control, [&] {
            ++passes;
            if (passes == 5) f.clock.Skip(std::chrono::hours(10));  // before any data
            if (passes == 20 && !dataSent) {
                // Before the first data nothing can time out.
                EXPECT_FALSE(f.session.TimedOut) << line16;
                f.sim.Send("N1\r\n");
                dataSent = true;
            }
            if (dataSent && f.view.counter == "3" && passes < 1000) {
                f.clock.Skip(std::chrono::hours(10));
                if (std::string(line16) == "Time Out : 0" && passes > 60) f.view.abort = true;
            }
        });
        EXPECT_EQ(status.Ok, !never) << line16;
        if (never) {
            // Only Abort ended it: nothing is stored, the data are kept aside.
            EXPECT_FALSE(f.session.TimedOut) << line16;
            EXPECT_TRUE(f.session.Aborted) << line16;
            EXPECT_FALSE(f.WorkFileExists()) << line16;
            EXPECT_EQ(f.dir.Read("PART7.rcv"), "N1\r\n") << line16;
        } else {
            EXPECT_TRUE(f.session.TimedOut) << line16;
            EXPECT_EQ(f.Stored(), "N1\r\n") << line16;
        }
        EXPECT_FALSE(f.watchdogFired) << line16;
    }
}

TEST(ReceiveTextTest, AbortBeforeAnyDataLeavesNoFileAndNoMessage) {
    ReceiveFixture f;
    f.UseSettings({{9, "17"}});
    f.dir.Write(kCommsTempFile, "left from before");
    ControlScript control(f.sim, {});
    int passes = 0;
    bool wasOpen = false;
    const Status status = ReceiveText(f, control, [&] {
        wasOpen = wasOpen || f.line.IsOpen();
        if (++passes == 30) f.view.abort = true;
    });
    EXPECT_TRUE(status.Ok);  // nothing failed: the dialog says "Nothing Received !"
    EXPECT_TRUE(wasOpen);
    EXPECT_TRUE(f.session.Aborted);
    EXPECT_FALSE(f.WorkFileExists());
    EXPECT_FALSE(f.line.IsOpen());
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_EQ(f.Wire(), "\x11");
    EXPECT_EQ(f.view.layouts, 1);
    ASSERT_EQ(f.view.statuses.size(), 1u);
    EXPECT_EQ(f.view.statuses[0], "Waiting To Receive\n\nPART7");
    EXPECT_FALSE(f.view.counterVisible);
}

TEST(ReceiveTextTest, AbortDuringTheDataKeepsItAsideAndSaysNothingWasStored) {
    ReceiveFixture f;
    f.UseSettings({{12, ""}});
    ControlScript control(f.sim, {{"N1\r\nN2\r\n", ""}});
    f.ui.Answer(MessageAnswer::Ok);
    const Status status = ReceiveText(f, control, [&] {
        if (f.view.counter == "6") f.view.abort = true;
    });
    EXPECT_FALSE(status.Ok);
    EXPECT_TRUE(status.AlreadyShown);
    EXPECT_TRUE(f.session.Aborted);
    EXPECT_FALSE(f.WorkFileExists());
    EXPECT_EQ(f.dir.Read("PART7.rcv"), "N1\r\nN2\r\n");
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text,
              "Incomplete Data Received On COM3 !\n\nThe Receive Was Aborted After 8 Characters: No Program Was Stored.\n\n"
              "The Data Received Was Kept As " + f.dir.Path() + "PART7.rcv");
}

TEST(ReceiveTextTest, AllCharactersDroppedEndsByTheTimeOutWithNothingStored) {
    ReceiveFixture f;
    f.UseSettings({{12, ""}, {15, "32, 65"}, {16, "500"}});
    ControlScript control(f.sim, {{"A A  A", ""}});
    int passes = 0;
    const Status status = ReceiveText(f, control, [&] {
        if (f.view.counterVisible && ++passes == 10) f.clock.Skip(1s);
    });
    EXPECT_TRUE(status.Ok);
    EXPECT_TRUE(f.session.TimedOut);
    EXPECT_TRUE(f.session.Aborted);  // the empty file is nothing received
    EXPECT_FALSE(f.WorkFileExists());
    EXPECT_EQ(f.view.counter, "0");
}

TEST(ReceiveTextTest, StatusAndCounterFollowTheTransfer) {
    ReceiveFixture f;
    ControlScript control(f.sim, TextSender("", "AB\r\n%"));
    EXPECT_TRUE(ReceiveText(f, control).Ok);
    EXPECT_EQ(f.view.layouts, 1);
    EXPECT_EQ(f.view.statuses, (std::vector<std::string>{"Waiting To Receive\n\nPART7", "Receiving\n\nPART7"}));
    // Shown from the first data on, rising to one count per piece of the program the control
    // sent (a line end is one).
    ASSERT_GE(f.view.counts.size(), 2u);
    EXPECT_EQ(f.view.counts.front(), "0");
    EXPECT_EQ(f.view.counts.back(), "4");
    for (std::size_t i = 1; i < f.view.counts.size(); ++i)
        EXPECT_LT(std::stoi(f.view.counts[i - 1]), std::stoi(f.view.counts[i]));
}

TEST(ReceiveTextTest, AMegabyteInManyReadsArrivesWhole) {
    ReceiveFixture f;
    std::string program;
    for (int i = 0; program.size() < 1000000; ++i) program += "N" + std::to_string(i) + " G01 X12.5 Y-3\r\n";
    ControlScript control(f.sim, TextSender("", program + "%", 4096));
    EXPECT_TRUE(ReceiveText(f, control).Ok);
    EXPECT_FALSE(f.watchdogFired);
    EXPECT_TRUE(f.WorkFile() == program + "%");
    const std::string file = f.Stored();
    EXPECT_EQ(file.size(), program.size() + 3);
    EXPECT_TRUE(file == program + "%\r\n");
}

}  // namespace
}  // namespace tarnivex
