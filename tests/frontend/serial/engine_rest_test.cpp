// What follows a transfer that did not end, on the stepped engine: the control's bytes after a
// lost line comes back are that transfer's rest, whatever time passed while the line was down.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sim_line.h"
#include "fixtures/span_names.h"
#include "frontend/serial/port_engine.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

class Collect : public ReceiveSink {
public:
    void Take(PortUnit unit) override {
        const std::string bytes = ReadFileBytes(unit.file).value_or("<no file>");
        RemoveFile(unit.file);
        units.push_back(std::string(test::KindName(unit.span.Kind)) + "/" + test::EndName(unit.span.End) + ":" +
                        test::Visible(bytes));
    }
    void LineFailed(int, const std::string&, bool) override { ++failures; }
    std::vector<std::string> units;
    int failures = 0;
};

TEST(EngineRestTest, WhatComesWhenALostLineIsBackIsTheRestOfTheProgramItCut) {
    const std::string first = "%\r\nN10 X1\r\nN20 X";
    const std::string cutShown = "Incomplete/Lost:" + test::Visible(first);
    struct Case {
        const char* what;
        int backMs;  // when the port is opened again
        std::vector<std::pair<int, std::string>> after;  // what the control sends, ms after that
        std::vector<std::string> units;
    };
    // The time-out is 1 s; the background tries a lost port every 3 s.
    const Case cases[] = {
        {"back within the time-out", 600, {{50, "5.000\r\nN30 M30\r\n%\r\n"}, {400, "%\r\nN10 Y7\r\n%\r\n"}},
         {cutShown, "Rest/Mark:5.000\\r\\nN30 M30\\r\\n%\\r\\n", "Program/Mark:%\\r\\nN10 Y7\\r\\n%"}},
        {"back long after the time-out", 3100, {{50, "5.000\r\nN30 M30\r\n%\r\n"}, {400, "%\r\nN10 Y7\r\n%\r\n"}},
         {cutShown, "Rest/Mark:5.000\\r\\nN30 M30\\r\\n%\\r\\n", "Program/Mark:%\\r\\nN10 Y7\\r\\n%"}},
        // The rest's quiet counts from the line's return: what comes after it is a program.
        {"back, then nothing for the time-out", 3100, {{1500, "N10 Y7\r\n%\r\n"}}, {cutShown, "Program/Mark:N10 Y7\\r\\n%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimClock clock;
        test::SimLine line(clock);
        line.SendAt(10, first);
        // What the control sends while nobody hears is lost.
        line.LoseAt(300, "The device hung up.");
        for (const auto& [ms, bytes] : c.after) line.SendAt(c.backMs + ms, bytes);
        line.MarkAt(c.backMs);
        Collect sink;
        PortEngine engine(line, clock, &sink, PortThreading::Stepped);
        SerialOptions options;
        options.lineSettings = "9600,E,7,2";
        FramerSettings framing;
        framing.EndMark = "%";
        framing.TimeOutMs = 1000;
        ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_rest_test.tmp"));
        bool reopened = false;
        engine.SetTurnHook([&] {
            if (reopened || clock.Now() < clock.At(c.backMs)) return;
            reopened = true;
            EXPECT_TRUE(engine.Reopen());
        });
        while (clock.Now() < clock.At(c.backMs + 4000)) engine.Step(20);
        engine.Close();
        EXPECT_EQ(sink.failures, 1);
        EXPECT_EQ(sink.units, c.units);
    }
}

}  // namespace
}  // namespace tarnivex
