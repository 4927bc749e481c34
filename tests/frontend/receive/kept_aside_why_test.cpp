#include <string>

#include <gtest/gtest.h>

#include "frontend/receive/background_receive.h"

namespace tarnivex {
namespace {

// A program cut off by the port's close is told as the close of whoever had the port: the
// background receive, or the dialog whose transfer ended.
TEST(KeptAsideWhyTest, APortClosedUnderAProgramNamesWhoClosedIt) {
    struct Case {
        SpanEnd end;
        bool dialog;
        const char* why;
    };
    const Case cases[] = {
        {SpanEnd::Closed, false, "The Background Receive Was Closed Before The End Of Program Came: No Program Was Stored."},
        {SpanEnd::Closed, true,
         "The Dialog's Transfer On COM3 Was Closed Before The End Of Program Came: No Program Was Stored."},
        // Ends that are no close say the same whoever had the port.
        {SpanEnd::Header, true, "No End Of Program Came Before The Next Program's Header: No Program Was Stored."},
        {SpanEnd::Header, false, "No End Of Program Came Before The Next Program's Header: No Program Was Stored."},
    };
    for (const Case& c : cases) {
        PortUnit unit;
        unit.span.Kind = SpanKind::Incomplete;
        unit.span.End = c.end;
        unit.port = 3;
        const KeptAsideWhy why = WhyKeptAside(unit, "COM3", 10, c.dialog);
        EXPECT_EQ(why.Headline, "Incomplete Data Received On COM3 !") << c.why;
        EXPECT_EQ(why.Why, c.why);
    }
}

// The rest of a cut transfer is told by what ended it: its own end mark is no quiet line.
TEST(KeptAsideWhyTest, ARestIsToldByWhatEndedIt) {
    const std::string after = "120 Characters Came After A Transfer Was Cut Off, ";
    const std::string tail = ", With No Program Header Before Them: They Continue That Transfer.";
    struct Case {
        SpanEnd end;
        std::string why;
    };
    const Case cases[] = {
        {SpanEnd::Mark, after + "Up To Its End Of Program" + tail},
        {SpanEnd::Quiet,
         "120 Characters Came Before The Line Was Quiet For 2.5 Seconds After A Transfer Was Cut Off, With No Program "
         "Header Before Them: They Continue That Transfer."},
        {SpanEnd::Header, after + "Before The Next Program Began" + tail},
        {SpanEnd::Program, after + "Before The Next Program Began" + tail},
        {SpanEnd::GoAhead, after + "Before The Go-Ahead Of A Waiting Send" + tail},
        {SpanEnd::Lost, after + "Before The Line Was Lost (the device hung up)" + tail},
        {SpanEnd::Closed, after + "Before The Port Was Closed" + tail},
    };
    for (const Case& c : cases) {
        PortUnit unit;
        unit.span.Kind = SpanKind::Rest;
        unit.span.End = c.end;
        unit.port = 3;
        unit.framing.TimeOutMs = 2500;
        unit.cause = "the device hung up";
        const KeptAsideWhy why = WhyKeptAside(unit, "COM3", 120);
        EXPECT_EQ(why.Headline, "Incomplete Data Received On COM3 !") << c.why;
        EXPECT_EQ(why.Why, c.why);
    }
}

}  // namespace
}  // namespace tarnivex
