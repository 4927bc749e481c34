// Faults the seeded schedules found on the stepped engine, each in its smallest schedule.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sim_line.h"
#include "fixtures/span_names.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/spool.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// A close that comes between a window's posting of a job and the port's thread taking it up:
// the window waits for JobDone() (RunJob's loop ends on nothing else), so the job must end,
// failed.
TEST(EngineCloseTest, AJobPostedJustBeforeTheCloseIsDone) {
    test::SimClock clock;
    test::SimLine line(clock);
    PortEngine engine(line, clock, nullptr, PortThreading::Stepped);
    SerialOptions options;
    options.lineSettings = "9600,E,7,2";
    FramerSettings framing;
    framing.EndMark = "%";
    framing.TimeOutMs = 1000;
    ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_close_test.tmp"));
    std::string failure = "never ran";
    bool acted = false;
    engine.SetTurnHook([&] {
        if (acted) return;
        acted = true;
        // The window posts its send, then the front end ends before the port's thread turns.
        engine.Run([&](SerialLine& jobLine) { failure = jobLine.Failure(); }, false);
        engine.Close();
    });
    for (int i = 0; i < 10 && !(acted && engine.JobDone()); ++i) engine.Step(10);
    EXPECT_TRUE(acted);
    EXPECT_TRUE(engine.JobDone()) << "a window waiting for the job waits for good";
    EXPECT_EQ(failure, kClosedUnderTransfer) << "the job learns the port was closed under it";
}

// The front end closed under a job that reads the line itself (an interactive transfer): what
// the control sent that the job had not read yet is handed on as what came, never dropped with
// the line.
TEST(EngineCloseTest, WhatARawJobHadNotReadIsHandedOnAtTheClose) {
    struct Sink : ReceiveSink {
        void Take(PortUnit unit) override {
            units.push_back(ReadFileBytes(unit.file).value_or("<no file>"));
            RemoveFile(unit.file);
        }
        void LineFailed(int, const std::string&, bool) override {}
        std::vector<std::string> units;
    } sink;
    test::SimClock clock;
    test::SimLine line(clock);
    PortEngine engine(line, clock, &sink, PortThreading::Stepped);
    SerialOptions options;
    options.lineSettings = "9600,E,7,2";
    FramerSettings framing;
    framing.EndMark = "%";
    framing.TimeOutMs = 1000;
    ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_raw_close_test.tmp"));
    line.SendAt(50, "\x14X\r");
    line.MarkAt(100);
    // The job waits on the line and reads nothing yet.
    engine.Run([&](SerialLine& jobLine) {
        while (jobLine.Failure().empty()) jobLine.Pump(10);
    }, true);
    bool closed = false;
    engine.SetTurnHook([&] {
        if (closed || clock.Now() < clock.At(100)) return;
        closed = true;
        engine.Close();
    });
    for (int i = 0; i < 100 && !(closed && engine.JobDone()); ++i) engine.Step(10);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(engine.JobDone());
    EXPECT_EQ(sink.units, std::vector<std::string>{"\x14X\r"});
    for (const test::SimLine::Sent& sent : line.Script()) EXPECT_EQ(sent.fate, test::SimLine::Fate::Read);
}

// The close frames what came before it and puts it on disk; what the control sends meanwhile
// is read right before the line closes and kept with what came, never dropped with the line.
TEST(EngineCloseTest, WhatComesWhileTheCloseFilesTheLastProgramIsReadBeforeTheLineCloses) {
    struct Sink : ReceiveSink {
        void Take(PortUnit unit) override {
            units.push_back(std::string(test::KindName(unit.span.Kind)) + "/" + test::EndName(unit.span.End) + " " +
                            ReadFileBytes(unit.file).value_or("<no file>"));
            RemoveFile(unit.file);
        }
        void LineFailed(int, const std::string&, bool) override {}
        std::vector<std::string> units;
    } sink;
    test::SimClock clock;
    test::SimLine line(clock);
    PortEngine engine(line, clock, &sink, PortThreading::Stepped);
    SerialOptions options;
    options.lineSettings = "9600,E,7,2";
    FramerSettings framing;
    framing.EndMark = "%";
    framing.TimeOutMs = 1000;
    ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_close_read_test.tmp"));
    line.SendAt(50, "N1 X1\r\n%\r\n");
    line.SendAt(80, "N2 X2\r\n");
    // The program's file is made as the close frames it; the next bytes come while it is.
    SetSpoolTakeObserver([&](const std::string&) {
        clock.AdvanceTo(clock.At(80));
        line.Pump(0);
    });
    clock.AdvanceTo(clock.At(60));
    line.Pump(0);
    engine.Close();
    SetSpoolTakeObserver(nullptr);
    EXPECT_EQ(sink.units, (std::vector<std::string>{"Program/Mark N1 X1\r\n%", "Incomplete/Closed N2 X2\r\n"}));
    for (const test::SimLine::Sent& sent : line.Script()) EXPECT_EQ(sent.fate, test::SimLine::Fate::Read);
}

// A job that reads the line itself (a Westinghouse transfer) takes the line while a unit is
// open: what came before it ends there, kept aside as what it is, and what the control sends
// after the job is framed afresh, never joined to it across the job's conversation (nor taken
// for the rest of a transfer the quiet had cut before the job).
TEST(EngineRawJobTest, WhatWasOpenEndsWhereARawJobTakesTheLine) {
    struct Case {
        const char* what;
        bool hold;              // the line is held for the job as a dialog takes the port
        std::int64_t takeAt;    // when the window takes the port for the job
        std::vector<std::string> units;
    };
    const std::string head = "N10 X1\r\nN20 X";
    const std::vector<Case> cases = {
        {"a program coming in, the port held for the job", true, 200,
         {"Incomplete/Closed " + head, "Program/Mark N30 X3\r\n%"}},
        {"a program coming in, the job run at once", false, 200,
         {"Incomplete/Closed " + head, "Program/Mark N30 X3\r\n%"}},
        {"a rest awaited after the time-out", true, 1200, {"Incomplete/Quiet " + head, "Program/Mark N30 X3\r\n%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Sink : ReceiveSink {
            void Take(PortUnit unit) override {
                units.push_back(std::string(test::KindName(unit.span.Kind)) + "/" + test::EndName(unit.span.End) + " " +
                                ReadFileBytes(unit.file).value_or("<no file>"));
                RemoveFile(unit.file);
            }
            void LineFailed(int, const std::string&, bool) override {}
            std::vector<std::string> units;
        } sink;
        test::SimClock clock;
        test::SimLine line(clock);
        PortEngine engine(line, clock, &sink, PortThreading::Stepped);
        SerialOptions options;
        options.lineSettings = "9600,E,7,2";
        FramerSettings framing;
        framing.EndMark = "%";
        framing.TimeOutMs = 1000;
        ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_raw_job_test.tmp"));
        line.SendAt(10, head);
        line.MarkAt(c.takeAt);
        // The job's conversation, then the control sends a program once the job is over.
        line.SendAt(c.takeAt + 100, "\x02A\x05");
        line.SendAt(c.takeAt + 500, "N30 X3\r\n%\r\n");
        std::string jobRead;
        bool taken = false;
        engine.SetTurnHook([&] {
            if (taken || clock.Now() < clock.At(c.takeAt)) return;
            taken = true;
            if (c.hold) engine.HoldForRawJob();
            engine.Run([&](SerialLine& jobLine) {
                while (clock.Now() < clock.At(c.takeAt + 300) && jobLine.Failure().empty()) {
                    jobLine.Pump(10);
                    jobRead += jobLine.ReadAll();
                }
            }, true);
        });
        while (clock.Now() < clock.At(c.takeAt + 3000)) engine.Step(20);
        engine.Close();
        ASSERT_TRUE(taken);
        EXPECT_EQ(test::Visible(jobRead), test::Visible("\x02A\x05"));
        std::vector<std::string> units;
        for (const std::string& u : sink.units) units.push_back(test::Visible(u));
        std::vector<std::string> expected;
        for (const std::string& u : c.units) expected.push_back(test::Visible(u));
        EXPECT_EQ(units, expected);
    }
}

// The port's mode at another rate, set once a tape's opening "%" has come and before its first
// block: the rest of that program would come at the wrong rate. A tape opened by its mark alone
// is no unit yet, and the new rate must wait for it all the same.
TEST(EngineModeTest, ANewRateWaitsForTheProgramItsOpeningMarkBegan) {
    test::SimClock clock;
    test::SimLine line(clock);
    const std::string program = "%\r\nN10 X1\r\nN20 X2\r\n%";
    line.SendAt(10, program.substr(0, 3));
    line.SendAt(100, program.substr(3) + "\r\n");
    line.MarkAt(50);
    PortEngine engine(line, clock, nullptr, PortThreading::Stepped);
    SerialOptions options;
    options.lineSettings = "9600,E,7,2";
    FramerSettings framing;
    framing.EndMark = "%";
    framing.TimeOutMs = 1000;
    ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_mode_test.tmp"));
    bool set = false;
    engine.SetTurnHook([&] {
        if (set || clock.Now() < clock.At(50)) return;
        set = true;
        SerialOptions slower = options;
        slower.lineSettings = "4800,E,7,2";
        engine.SetMode(slower, framing);
    });
    while (clock.Now() < clock.At(3000)) engine.Step(20);
    engine.Close();
    ASSERT_TRUE(set);
    ASSERT_EQ(line.ReadBytes(), program + "\r\n");
    std::size_t changedAt = 0;
    for (const test::SimLine::Setting& s : line.Settings())
        if (s.options.lineSettings == "4800,E,7,2" && changedAt == 0) changedAt = s.read;
    EXPECT_GE(changedAt, program.size()) << "the line changed its rate after " << changedAt << " bytes of the program";
}

}  // namespace
}  // namespace tarnivex
