// The book of a dialog's claim alone: what the line and the framer did, in order, and where the
// claim then stands.
#include "frontend/serial/claim_book.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

using Stage = ClaimStatus::Stage;

// The default of last is true, the span that ends the claim. Passing false stands for a span with
// more to follow, so the claim stays open until another unit, a close or an abort ends it.
PortUnit UnitOf(SpanKind kind, SpanEnd end, bool last = true) {
    PortUnit unit;
    unit.span.Kind = kind;
    unit.span.End = end;
    unit.span.Last = last;
    return unit;
}

// The tests rest on these values: 0x7f is left out of the counts, 0x11 is what Look hands back to
// be sent, and a timeOutMs of 0 means that no time-out is set.
ClaimRequest Request(std::int32_t timeOutMs = 1000) {
    ClaimRequest request;
    request.Name = "PLATE";
    request.WorkFile = "/jobs/PLATE.tmp";
    request.Framing.TimeOutMs = timeOutMs;
    request.Framing.Dropped = "\x7f";
    request.StartCharacter = "\x11";
    return request;
}

// The cases fill this by position, and three bools stand in a row, so a changed field order would
// still compile and check the wrong thing.
struct Expect {
    Stage stage;
    std::int64_t count;
    std::size_t units;
    bool aborted;
    bool timedOut;
    bool dataCame;
    std::string failure;
};

// timeOutMs comes last so that a case can leave it out and get 1000.
struct Case {
    const char* name;
    // Runs after the claim is opened and before its status is read. The tag is for steps that name
    // the claim, as End does.
    std::function<void(ClaimBook&, std::uint64_t tag)> steps;
    Expect expect;
    std::int32_t timeOutMs = 1000;
};

TEST(ClaimBookTest, WhereAClaimStandsAfterWhatHappened) {
    const std::vector<Case> cases = {
        {"asked for, nothing came", [](ClaimBook&, std::uint64_t) {}, {Stage::Waiting, 0, 0, false, false, false, ""}},
        {"another program coming in: behind it, and its bytes are no data of the claim",
         [](ClaimBook& b, std::uint64_t) {
             (void)b.Look(false, true);
             // The Look before this has put the claim behind another program. Without it, bytes
             // passed with the same false flag do set DataCame, as the leader cases below show.
             b.Came("N10X1\r\n", 0, false);
         },
         {Stage::Behind, 0, 0, false, false, false, ""}},
        {"its own program coming in: counted from where its unit begins, line ends once, drops none",
         [](ClaimBook& b, std::uint64_t) {
             (void)b.Look(false, false);
             // Counting starts at offset 2, past "xx": "%" is 1, its line end 1, "N1" 2, the
             // dropped 0x7f 0 and the last line end 1, which makes 5.
             b.Came("xx%\r\nN1\x7f\r\n", 2, true);
             (void)b.Look(true, true);
         },
         {Stage::Receiving, 5, 0, false, false, true, ""}},
        {"leader alone, then the quiet past the time-out: it came as nothing",
         [](ClaimBook& b, std::uint64_t) {
             b.Came("\r\n", 0, false);
             // True means that this quiet ended the claim. DataCame stays true for the leader
             // although the count and the units are both zero.
             EXPECT_TRUE(b.QuietAfterLeader(true));
         },
         {Stage::Done, 0, 0, false, true, true, ""}},
        {"a quiet after leader with no time-out set ends nothing",
         [](ClaimBook& b, std::uint64_t) {
             b.Came("\r\n", 0, false);
             EXPECT_FALSE(b.QuietAfterLeader(true));
         },
         {Stage::Waiting, 0, 0, false, false, true, ""},
         0},
        {"a quiet after leader while its tag was already given ends nothing",
         [](ClaimBook& b, std::uint64_t) {
             b.Came("\r\n", 0, false);
             EXPECT_FALSE(b.QuietAfterLeader(false));
         },
         {Stage::Waiting, 0, 0, false, false, true, ""}},
        {"noise then its program: done with both, the larger count kept",
         [](ClaimBook& b, std::uint64_t) {
             // Last is false here, so the noise adds a unit but leaves the claim waiting for its
             // program. The final count is 120, not the sum 124.
             b.Took(UnitOf(SpanKind::Noise, SpanEnd::Program, false), 4);
             EXPECT_TRUE(b.Waiting());
             b.Took(UnitOf(SpanKind::Program, SpanEnd::Mark), 120);
         },
         {Stage::Done, 120, 2, false, false, false, ""}},
        {"its program ended by the time-out",
         [](ClaimBook& b, std::uint64_t) { b.Took(UnitOf(SpanKind::Incomplete, SpanEnd::TimeOut), 7); },
         {Stage::Done, 7, 1, false, true, false, ""}},
        {"the line lost before anything came",
         [](ClaimBook& b, std::uint64_t) { EXPECT_TRUE(b.Failed("hung up")); },
         {Stage::Done, 0, 0, false, false, false, "hung up"}},
        {"a line lost after the program came changes nothing of it",
         [](ClaimBook& b, std::uint64_t) {
             b.Took(UnitOf(SpanKind::Program, SpanEnd::Mark), 9);
             // Failed answers true even though the claim is already done, so its result does not
             // tell whether the failure was recorded; LineFailure stays empty.
             EXPECT_TRUE(b.Failed("hung up"));
         },
         {Stage::Done, 9, 1, false, false, false, ""}},
        {"the front end closed the port under its wait: a failure, no abort",
         [](ClaimBook& b, std::uint64_t) { b.Closed(true); },
         {Stage::Done, 0, 0, false, false, false, kClosedUnderTransfer}},
        {"its transfer closed the port before anything came: aborted",
         [](ClaimBook& b, std::uint64_t) { b.Closed(false); },
         {Stage::Done, 0, 0, true, false, false, ""}},
        {"closed after a part came: neither aborted nor failed, the part is its",
         [](ClaimBook& b, std::uint64_t) {
             // This unit alone does not end the claim; the close after it does. Because a part is
             // already held, Closed(true) leaves LineFailure empty, unlike the case with no units.
             b.Took(UnitOf(SpanKind::Incomplete, SpanEnd::Closed, false), 3);
             b.Closed(true);
         },
         {Stage::Done, 3, 1, false, false, false, ""}},
        {"the dialog's Abort before anything came",
         [](ClaimBook& b, std::uint64_t) { b.Abort(); },
         {Stage::Done, 0, 0, true, false, false, ""}},
        {"the dialog's Abort after a part came keeps the part",
         [](ClaimBook& b, std::uint64_t) {
             b.Took(UnitOf(SpanKind::Incomplete, SpanEnd::Cut, false), 3);
             b.Abort();
         },
         {Stage::Done, 3, 1, false, false, false, ""}},
        {"a claim over is asked for no more: its status says so",
         [](ClaimBook& b, std::uint64_t tag) {
             // Starts false so that the check below proves End set it: the claim was still open
             // when it was ended. With nothing received, that ending counts as aborted.
             bool open = false;
             EXPECT_TRUE(b.End(tag, open));
             EXPECT_TRUE(open);
         },
         {Stage::Done, 0, 0, true, false, false, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh book for each case, so no claim or count carries over from the one before.
        ClaimBook book;
        const std::uint64_t tag = book.Open(Request(c.timeOutMs));
        c.steps(book, tag);
        const ClaimStatus status = book.Progress(tag);
        EXPECT_EQ(status.stage, c.expect.stage);
        EXPECT_EQ(status.Count, c.expect.count);
        // Compares how many units the claim holds, not their kinds or ends.
        EXPECT_EQ(status.Units.size(), c.expect.units);
        EXPECT_EQ(status.Aborted, c.expect.aborted);
        EXPECT_EQ(status.TimedOut, c.expect.timedOut);
        EXPECT_EQ(status.DataCame, c.expect.dataCame);
        EXPECT_EQ(status.LineFailure, c.expect.failure);
    }
}

TEST(ClaimBookTest, TheControlIsAskedForTheProgramOnceAndOnlyWhenItSendsNone) {
    ClaimBook book;
    // An empty optional means there is no open claim, while an empty string means there is one but
    // nothing to send now. The checks below depend on that difference.
    EXPECT_FALSE(book.Look(false, false).has_value()) << "no claim: nothing to send";
    (void)book.Open(Request());
    // Holding back here does not use up the start character: the next Look, with nothing coming
    // in, still returns it, and the one after that does not.
    EXPECT_EQ(book.Look(false, true), std::optional<std::string>("")) << "a program is coming in";
    EXPECT_EQ(book.Look(false, false), std::optional<std::string>("\x11"));
    EXPECT_EQ(book.Look(false, false), std::optional<std::string>(""));
    EXPECT_EQ(book.Look(true, true), std::optional<std::string>(""));
    book.Abort();
    EXPECT_FALSE(book.Look(false, false).has_value()) << "over: nothing more is sent";
}

TEST(ClaimBookTest, NamesOfClaimsOverStayForTheirSpansAndTagsAreNeverGivenTwice) {
    ClaimBook book;
    const std::uint64_t first = book.Open(Request());
    bool open = true;
    // A tag that does not match is refused and must leave the claim open, or the End with the
    // right tag below would fail.
    EXPECT_FALSE(book.End(first + 1, open)) << "not its tag";
    ASSERT_TRUE(book.End(first, open));
    // Forget must neither drop the names of ended claims nor restart the tags. Otherwise a span
    // still carrying the first tag could be given the second claim's name.
    book.Forget();  // the port opened anew
    ClaimRequest second = Request();
    second.Name = "BRACKET";
    const std::uint64_t next = book.Open(second);
    EXPECT_NE(next, first);
    EXPECT_EQ(book.NameOf(first), "PLATE");
    EXPECT_EQ(book.NameOf(next), "BRACKET");
    // Tag 0 belongs to no claim, so it yields an empty name rather than that of the current claim.
    EXPECT_EQ(book.NameOf(0), "");
    // The ended claim still answers by its own tag while the second one is open. It ended with
    // nothing received, hence Aborted.
    EXPECT_EQ(book.Progress(first).stage, Stage::Done);
    EXPECT_TRUE(book.Progress(first).Aborted);
}

TEST(ClaimBookTest, WhatTheControlSentIsCountedWithEachLineEndOnce) {
    struct Count {
        const char* bytes;
        std::int64_t expected;
    };
    // A CR and LF pair counts once in either order, and a lone CR counts as a line end too, even
    // as the last byte: "A\r" is 1 + 1 = 2. Dropped bytes add nothing, so "A" with two 0x7f gives
    // 1.
    for (const Count& c : std::vector<Count>{{"AB%", 3},
                                             {"A\r\nB", 3},
                                             {"A\rB", 3},
                                             {"A\n\rB", 3},
                                             {"A\r", 2},
                                             {"A\x7f\x7f", 1},
                                             {"", 0}}) {
        EXPECT_EQ(CountReceived(c.bytes, "\x7f"), c.expected) << c.bytes;
    }
}

}  // namespace
}  // namespace tarnivex
