// A port let close once idle and taken back for a dialog's claim, on the stepped engine: what the
// control goes on sending of a program the time-out cut is that program's rest, never a program
// of the claim's, and the claim takes the next program that comes whole.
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
        units.push_back(Shown(unit, bytes));
    }
    void LineFailed(int, const std::string&, bool) override {}
    static std::string Shown(const PortUnit& unit, const std::string& bytes) {
        return std::string(test::KindName(unit.span.Kind)) + "/" + test::EndName(unit.span.End) + ":" + test::Visible(bytes);
    }
    std::vector<std::string> units;
};

TEST(EngineTakeBackTest, TheRestOfAProgramTheTimeOutCutIsNoProgramOfTheClaimTakingThePortBack) {
    const std::string cut = "N10 X546.10\r\nN20 X12.10\r\nN30 X1";
    const std::string rest = "88.53 Y939\r\n%\r\n";
    const std::string next = "%\r\nN10 Y7\r\n%\r\n";
    struct Case {
        const char* what;
        int restMs;  // when the rest comes (0: never)
        int nextMs;  // when the next program comes
        std::string next;
        std::vector<std::string> background;
        std::string claimed;
    };
    // The time-out is 1 s: the program is cut at 1100, the port is let close at 1000 and taken
    // back at 1200.
    const Case cases[] = {
        {"the rest within a quiet of the cut", 1300, 4000, next,
         {"Incomplete/Quiet:" + test::Visible(cut), "Rest/Mark:" + test::Visible(rest)},
         "Program/Mark:%\\r\\nN10 Y7\\r\\n%"},
        {"the rest just before the quiet ends", 2050, 4000, next,
         {"Incomplete/Quiet:" + test::Visible(cut), "Rest/Mark:" + test::Visible(rest)},
         "Program/Mark:%\\r\\nN10 Y7\\r\\n%"},
        // A quiet with nothing of the rest ended the transfer: what comes next is a program, even
        // one that opens with no mark.
        {"nothing of the rest within the quiet", 0, 2200, next.substr(3), {"Incomplete/Quiet:" + test::Visible(cut)}, "Program/Mark:N10 Y7\\r\\n%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::SimClock clock;
        test::SimLine line(clock);
        line.SendAt(10, cut.substr(0, 20));
        line.SendAt(100, cut.substr(20));
        if (c.restMs > 0) line.SendAt(c.restMs, rest);
        line.SendAt(c.nextMs, c.next);
        Collect sink;
        PortEngine engine(line, clock, &sink, PortThreading::Stepped);
        SerialOptions options;
        options.lineSettings = "9600,E,7,2";
        FramerSettings framing;
        framing.EndMark = "%";
        framing.TimeOutMs = 1000;
        ASSERT_TRUE(engine.Open(1, "sim1", options, framing, ::testing::TempDir() + "engine_take_back_test.tmp"));
        while (clock.Now() < clock.At(1000)) engine.Step(20);
        engine.CloseWhenIdle(true);
        while (clock.Now() < clock.At(1200)) engine.Step(20);
        ASSERT_TRUE(engine.KeepOpen());
        ClaimRequest request;
        request.Name = "Typed";
        request.WorkFile = ::testing::TempDir() + "engine_take_back_test.nc";
        request.Framing = framing;
        request.Options = options;
        const std::uint64_t claim = engine.Claim(request);
        ClaimStatus status = engine.Progress(claim);
        while (status.stage != ClaimStatus::Stage::Done && clock.Now() < clock.At(6000)) {
            engine.Step(20);
            status = engine.Progress(claim);
        }
        ASSERT_EQ(status.stage, ClaimStatus::Stage::Done);
        ASSERT_EQ(status.Units.size(), 1u);
        const PortUnit& got = status.Units.front();
        EXPECT_EQ(Collect::Shown(got, ReadFileBytes(got.file).value_or("<no file>")), c.claimed);
        engine.EndClaim(claim);
        engine.Close();
        EXPECT_EQ(sink.units, c.background);
    }
}

}  // namespace
}  // namespace tarnivex
