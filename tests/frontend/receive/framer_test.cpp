// The framer alone: byte and time schedules in, spans out, each case also put one byte at a time
// (fixtures/framer_steps.h).
#include "frontend/serial/framer.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/framer_steps.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using Clock = test::FramerClock;
using Case = test::FramerCase;
using test::At;
using test::Damaged;
using test::Do;
using test::TickAt;

// Feeds a Framer bytes, ticks and calls at set times and compares the spans it gives with the
// expected ones. A span is written as its kind, a slash, what ended it, a tag in brackets if it
// has one, a colon and its bytes, with codes such as 18 shown as <18>. Cases start from the "%"
// end mark and a quiet of 5000 ms, and a case's last member may change those settings before the
// run. Bytes still open when the steps run out give no span, so many cases end with a tick that
// lets the quiet pass.
FramerSettings Percent() { return test::PercentFraming(); }
void RunCases(const std::vector<Case>& cases) { test::RunFramerCases(cases); }

const std::string& kHeader = test::kFramerHeader;
const std::string& kVisibleHeader = test::kFramerHeaderShown;
// The directory line and the name line only: code 24 with JOB1, then code 25 with NEXT. The shown
// form below is what these bytes look like in an expected span.
const std::string& kTwoLines = test::kFramerTwoLines;
const std::string& kVisibleTwoLines = test::kFramerTwoLinesShown;

// Gives a step for Do that sets the rule. The character is captured by value because the step runs
// after this function has returned.
auto GoAheadOn(char c) {
    return [c](Framer& f, Clock::time_point) { f.SetGoAhead({GoAheadKind::Character, c}); };
}
// This rule takes a control code such as 18, but not a line end or the end mark: in the cases
// below CR LF ahead of the code goes out in a span of its own, and only the <18> becomes the
// go-ahead.
auto AnyGoAhead() {
    return [](Framer& f, Clock::time_point) { f.SetGoAhead({GoAheadKind::AnyControl, 0}); };
}

// A program's span stops at the last byte of its mark. The line end after it goes out as leader,
// or the next program would begin with an empty line. CR CR LF and LF CR each count as one line
// end, but CR CR does not: in N1% CR CR N2% the first CR is leader and the second is the first
// byte of N2's program. The X after N5% stays open and gives no span.
TEST(FramerTest, ProgramsEndAtTheirMarkAndTheLineEndAfterItIsTheirs) {
    // A mark with no program open may begin a tape instead of ending one: "%" and then "X%" make
    // the single program "%X%". Only what follows decides. A second mark shows that the one before
    // it was leader, and so does the quiet, as with the tick at 5000. Where the mark is M30 with
    // its line end, the line end belongs to the mark, so no leader span comes between the two
    // programs.
    RunCases({
        {"back to back without an opening mark: no empty first line for the second",
         {At(0, "N1\r\n%\r\nN2\r\n%\r\n")},
         {"Program/Mark:N1\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark:N2\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"each line end form after the mark", {At(0, "N1%\rN2%\nN3%\r\r\nN4%\n\rN5%X")},
         {"Program/Mark:N1%", "Leader/Mark:\\r", "Program/Mark:N2%", "Leader/Mark:\\n", "Program/Mark:N3%",
          "Leader/Mark:\\r\\r\\n", "Program/Mark:N4%", "Leader/Mark:\\n\\r", "Program/Mark:N5%"}},
        {"CR CR without LF: the second CR begins what follows",
         {At(0, "N1%\r\rN2%")}, {"Program/Mark:N1%", "Leader/Mark:\\r", "Program/Mark:\\rN2%"}},
        {"a tape opened by its mark keeps its opening line",
         {At(0, "%\r\nN1\r\n%\r\n")}, {"Program/Mark:%\\r\\nN1\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"the opening line, a pause, then the rest: one program",
         {At(0, "%\r\n"), At(700, "N1\r\nN2\r\n%\r\n")}, {"Program/Mark:%\\r\\nN1\\r\\nN2\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"a mark alone opens a tape; its program comes later",
         {At(0, "%"), At(10, "X%")}, {"Program/Mark:%X%"}},
        {"a header program as a send puts it on the line; the sender's last mark is leader",
         {At(0, kHeader + "%\r\nN1\r\n%\r\n%"), TickAt(5000)},
         {"Program/Mark:" + kVisibleHeader + "%\\r\\nN1\\r\\n%", "Leader/Mark:\\r\\n", "Leader/Quiet:%"}},
        {"the send's two-line header: directory and name, no machine line",
         {At(0, kTwoLines + "N1\r\n%\r\n")}, {"Program/Mark:" + kVisibleTwoLines + "N1\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"a header after the tape's opening mark", {At(0, "%\r\n" + kTwoLines + "N1\r\n%")},
         {"Program/Mark:%\\r\\n" + kVisibleTwoLines + "N1\\r\\n%"}},
        {"a sender's last mark before the next tape is leader",
         {At(0, "N1\r\n%\r\n%"), At(10, "%\r\nN5\r\n%")},
         {"Program/Mark:N1\\r\\n%", "Leader/Mark:\\r\\n", "Leader/Mark:%", "Program/Mark:%\\r\\nN5\\r\\n%"}},
        {"a mark that holds a line end", {At(0, "N1\r\nM30\r\nN2\r\nM30\r\n")},
         {"Program/Mark:N1\\r\\nM30\\r\\n", "Program/Mark:N2\\r\\nM30\\r\\n"},
         [](FramerSettings& s) { s.EndMark = "M30\r\n"; }},
    });
}

// The quiet is counted from the last byte and not from the first: with bytes at 0 and 3000, the
// tick at 7999 gives nothing and the tick at 8000 ends the program.
TEST(FramerTest, TheQuietEndsWhatDidNotEnd) {
    // With an end mark set, the quiet means that the program was cut short, so it is Incomplete;
    // with no mark the quiet is the only end there is and the program is whole. A TimeOutMs of 0
    // turns the quiet off, so N1 still waits at 60000. The gap is also judged when bytes arrive
    // without a tick: N1 at 0 is ended before the "%" at 6000 is read, or that mark would close N1
    // as a whole program.
    RunCases({
        {"no mark before the time-out: incomplete, counted from the last byte",
         {At(0, "N1\r\n"), At(3000, "N2"), TickAt(7999), TickAt(8000), At(8100, "%\r\nN3\r\n%")},
         {"Incomplete/Quiet:N1\\r\\nN2", "Program/Mark:%\\r\\nN3\\r\\n%"}},
        {"no mark set: the time-out ends a whole program",
         {At(0, "N1\r\nN2\r\n"), TickAt(5000)}, {"Program/TimeOut:N1\\r\\nN2\\r\\n"},
         [](FramerSettings& s) { s.EndMark.clear(); }},
        {"no time-out: an open program waits for its mark",
         {At(0, "N1\r\n"), TickAt(60000), At(60001, "%")}, {"Program/Mark:N1\\r\\n%"},
         [](FramerSettings& s) { s.TimeOutMs = 0; }},
        {"leader alone goes after the quiet",
         {At(0, "\r\n%\r\n"), TickAt(5000), At(5100, "N1\r\n%")},
         {"Leader/Mark:\\r\\n", "Leader/Quiet:%\\r\\n", "Program/Mark:N1\\r\\n%"}},
        {"a gap between two reads is quiet too", {At(0, "N1"), At(6000, "%\r\nN2\r\n%")},
         {"Incomplete/Quiet:N1", "Program/Mark:%\\r\\nN2\\r\\n%"}},
    });
}

// After the quiet has ended a program as Incomplete, the framer waits one more quiet for the rest
// of it. The cut program's last byte is at 0, so it ends at 5000 and bytes at 5300 are still its
// rest; the quiet of that rest runs out at 10300. A rest ending in a mark stays a Rest, because
// its beginning went out in another span. It also keeps the line end after its mark, which a
// program leaves to leader.
TEST(FramerTest, WhatFollowsAProgramTheTimeOutEndedIsItsRest) {
    // Stops inside the N2 line. That is why a line end alone, coming later, counts as the rest of
    // this line, while the same bytes after a program cut behind a whole line are leader.
    const std::string cut = "%\r\nN1 X1\r\nN2 Y2";
    const std::string cutShown = "Incomplete/Quiet:%\\r\\nN1 X1\\r\\nN2 Y2";
    // The wait for a rest closes at 10000: 5000 for the quiet that cut the program and 5000 more
    // with nothing heard. Bytes at 10001 after two ticks, or at exactly 10000 with no tick at all,
    // therefore begin a program of their own. Within the wait, a mark that comes first opens the
    // next tape. With no end mark set, the time-out ended a whole program, so there is nothing to
    // have a rest.
    RunCases({
        {"the rest of the line after the time-out: kept with it up to its mark, never a program",
         {At(0, cut), At(5300, "12.028 T1\r\nN3\r\n%\r\n"), TickAt(10299), TickAt(10300)},
         {cutShown, "Rest/Mark:12.028 T1\\r\\nN3\\r\\n%\\r\\n"}},
        {"seen only when the rest comes (no tick at the time-out)",
         {At(0, cut), At(5300, "12.028 T1\r\n%\r\n"), TickAt(10300)},
         {cutShown, "Rest/Mark:12.028 T1\\r\\n%\\r\\n"}},
        {"the next tape's mark at once: no rest, the next program",
         {At(0, cut), At(5300, "%\r\nN5\r\n%")}, {cutShown, "Program/Mark:%\\r\\nN5\\r\\n%"}},
        // The line end of the line the time-out cut is that line's: its rest, whatever follows.
        {"the cut line's line end, then the next tape's mark: the line end is the rest, then the next program",
         {At(0, cut), At(5300, "\r\n%\r\nN5\r\n%")},
         {cutShown, "Rest/Program:\\r\\n", "Program/Mark:%\\r\\nN5\\r\\n%"}},
        {"the cut line's line end alone is its rest", {At(0, cut), At(5300, "\r\n\r\n"), TickAt(10300)},
         {cutShown, "Rest/Quiet:\\r\\n\\r\\n"}},
        {"a program cut after a whole line: line ends alone after the time-out are no rest",
         {At(0, "%\r\nN1 X1\r\n"), At(5300, "\r\n\r\n"), TickAt(10300)},
         {"Incomplete/Quiet:%\\r\\nN1 X1\\r\\n", "Leader/Quiet:\\r\\n\\r\\n"}},
        {"nothing within a quiet after the time-out: what comes later is a program of its own",
         {At(0, cut), TickAt(5000), TickAt(10000), At(10001, "N5\r\n%")}, {cutShown, "Program/Mark:N5\\r\\n%"}},
        {"the same, seen only when the program comes",
         {At(0, cut), At(10000, "N5\r\n%")}, {cutShown, "Program/Mark:N5\\r\\n%"}},
        {"the rest carries the program's tag",
         {Do(0, [](Framer& f, Clock::time_point) { f.Tag(7); }), At(0, "N1\r\nN2 X"), At(5300, "5\r\n"),
          TickAt(10300)},
         {"Incomplete/Quiet[7]:N1\\r\\nN2 X", "Rest/Quiet[7]:5\\r\\n"}},
        {"a waiting send's go-ahead before anything of a rest came: taken",
         {Do(0, AnyGoAhead()), At(0, cut), At(5300, "\r\n\x12")},
         {cutShown, "Rest/GoAhead:\\r\\n", "GoAhead/GoAhead:<18>"}},
        {"no mark set: the time-out ends a whole program, and what follows is one too",
         {At(0, "N1\r\n"), TickAt(5000), At(5300, "N2\r\n"), TickAt(10300)},
         {"Program/TimeOut:N1\\r\\n", "Program/TimeOut:N2\\r\\n"}, [](FramerSettings& s) { s.EndMark.clear(); }},
    });
}

// A pause inside a line changes what the next bytes mean. A mark or header straight after it
// begins the next program, and the open one goes out as Incomplete. If the cut line gets its line
// end first and the mark follows, the program is whole. The pause alone ends nothing: plain text
// after it goes on with the line.
TEST(FramerTest, AProgramBrokenOffInsideALineIsNoProgram) {
    // Stops after a T with no number and no line end, so the pause that follows falls inside a
    // line.
    const std::string broken = kHeader + "%\r\nN1 X1\r\nN2 Y477.063 T";
    const std::string brokenShown = kVisibleHeader + "%\\r\\nN1 X1\\r\\nN2 Y477.063 T";
    std::vector<Case> cases;
    // All three pauses are shorter than the quiet of 5000 ms, so no program in this loop is ended
    // by the time-out; the bytes after the pause decide.
    for (const int pause : {1000, 3000, 4600}) {
        // The mark comes with no line end before it, so it opens the next tape. Taken as the end
        // mark, it would pass off a program that stops in the middle of N2 as a whole one.
        cases.push_back({"a pause inside a line, then the next tape's mark at once",
                         {At(0, broken), At(pause, "%\r\nN1 X5\r\n%\r\n")},
                         {"Incomplete/Broken:" + brokenShown, "Program/Mark:%\\r\\nN1 X5\\r\\n%", "Leader/Mark:\\r\\n"}});
        // Each header a send writes: three lines, two (no machine line), or the name's alone.
        for (const auto& [header, shown] : {std::pair{kHeader, kVisibleHeader}, std::pair{kTwoLines, kVisibleTwoLines},
                                            std::pair{std::string("\x19NEXT\r\n"), std::string("<25>NEXT\\r\\n")}}) {
            // Any of the three headers is enough, the name line alone included. The open program's
            // end is Header here, where a bare mark gives Broken.
            cases.push_back({"a pause inside a line, then a header at once",
                             {At(0, broken), At(pause, header + "%\r\nN1\r\n%")},
                             {"Incomplete/Header:" + brokenShown, "Program/Mark:" + shown + "%\\r\\nN1\\r\\n%"}});
            // Here the header is followed by blocks without an opening mark. The M30 in them ends
            // nothing, since the mark is "%"; the program runs on to that.
            cases.push_back({"a pause inside a line, then its line end and a header: the line end stays with its line",
                             {At(0, broken), At(pause, "\r\n" + header + "N10 X5\r\nM30\r\n%\r\n")},
                             {"Incomplete/Header:" + brokenShown + "\\r\\n", "Program/Mark:" + shown + "N10 X5\\r\\nM30\\r\\n%",
                              "Leader/Mark:\\r\\n"}});
        }
        // The control ended the cut line, then ended the program: whole up to its end mark.
        // What follows with neither a header nor an opening mark is a program of its own.
        for (const std::string& end : {std::string("\r\n"), std::string("\n"), std::string("\r\n\r\n"), std::string("\r\n") + '\0'}) {
            const std::string endShown = test::Visible(end);
            // The line end closes the cut line, so the mark after it stands at a line's start and
            // ends the open program. Blank lines or a NUL between the two do not change that, and
            // they stay in the program's text. The N1 X5 that follows has neither header nor
            // opening mark, but it is a program too, since nothing is open any more.
            cases.push_back({"a pause inside the last line, then its line end and the end mark: whole",
                             {At(0, broken), At(pause, end + "%\r\nN1 X5\r\n%\r\n")},
                             {"Program/Mark:" + brokenShown + endShown + "%", "Leader/Mark:\\r\\n", "Program/Mark:N1 X5\\r\\n%",
                              "Leader/Mark:\\r\\n"}});
            // By the time the header comes, the mark has already ended the first program, so the
            // header begins the second one and breaks nothing off.
            cases.push_back({"a pause inside the last line, then its line end, the end mark and a header program: both whole",
                             {At(0, broken), At(pause, end + "%\r\n" + kTwoLines + "N10 X5\r\n%\r\n")},
                             {"Program/Mark:" + brokenShown + endShown + "%", "Leader/Mark:\\r\\n",
                              "Program/Mark:" + kVisibleTwoLines + "N10 X5\\r\\n%", "Leader/Mark:\\r\\n"}});
            // The line end ends the line the control gave up: it stays with that line. Leader on
            // the header's line goes with the header.
            const std::string lineEnd = end.substr(0, end.find_last_of("\r\n") + 1);
            // For CR LF NUL the last CR or LF is at index 1, so lineEnd is the CR LF, which stays
            // with the broken program, and the NUL goes out at the front of the header's program.
            // For the other three ends nothing is left over and the header's program begins with
            // its own code.
            cases.push_back({"a pause inside a line, then its line end and a header",
                             {At(0, broken), At(pause, end + kHeader + "%\r\nN1\r\n%")},
                             {"Incomplete/Header:" + brokenShown + test::Visible(lineEnd),
                              "Program/Mark:" + test::Visible(end.substr(lineEnd.size())) + kVisibleHeader + "%\\r\\nN1\\r\\n%"}});
        }
        // The line end and the mark come 400 ms apart. The first mark still closes the open
        // program; the second, once the first has had its line end, opens the next tape.
        cases.push_back({"a pause inside the last line, its line end, a pause, then the end mark: whole",
                         {At(0, broken), At(pause, "\r\n"), At(pause + 400, "%\r\n%\r\nN1 X5\r\n%\r\n")},
                         {"Program/Mark:" + brokenShown + "\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark:%\\r\\nN1 X5\\r\\n%",
                          "Leader/Mark:\\r\\n"}});
        // A blank and code 18 neither finish the cut line nor belong to it. They go out as leader
        // of their own, and the mark behind them still counts as coming straight after the pause.
        cases.push_back({"a pause inside a line, blanks and tape control bytes, then the next tape's mark",
                         {At(0, broken), At(pause, " \x12%\r\nN1 X5\r\n%\r\n")},
                         {"Incomplete/Broken:" + brokenShown, "Leader/Mark: <18>", "Program/Mark:%\\r\\nN1 X5\\r\\n%",
                          "Leader/Mark:\\r\\n"}});
    }
    // The line end only finishes N2. With a block after it, and no mark or header, the same
    // program goes on to its mark.
    cases.push_back({"a pause inside a line, then its line end and more blocks: one program",
                     {At(0, "N1\r\nN2 Y4"), At(3000, "\r\nN3\r\n%")}, {"Program/Mark:N1\\r\\nN2 Y4\\r\\nN3\\r\\n%"}});
    // The bytes on both sides of the pause join into one word: Y4 and 77 give Y477.
    cases.push_back({"a pause inside a line, then the rest of the line: one program",
                     {At(0, "N1\r\nN2 Y4"), At(3000, "77\r\n%")}, {"Program/Mark:N1\\r\\nN2 Y477\\r\\n%"}});
    // The pause falls after a finished line, so the mark cannot belong to a cut one: it ends the
    // program, though it comes first after the pause.
    cases.push_back({"a pause after a whole line, then the mark: the program's end",
                     {At(0, "N1\r\nN2\r\n"), At(3000, "%\r\n")},
                     {"Program/Mark:N1\\r\\nN2\\r\\n%", "Leader/Mark:\\r\\n"}});
    // A gap of 100 ms is too short to count as a pause, so the mark right behind the T closes the
    // program. After 1000 ms in the loop above, the same mark opens the next tape.
    cases.push_back({"no pause: a mark inside a line ends the program",
                     {At(0, "N1\r\nN2 T"), At(100, "%\r\n")}, {"Program/Mark:N1\\r\\nN2 T%", "Leader/Mark:\\r\\n"}});
    // The mark M30 is split by the pause into M3 and 0. A mark begun before the pause is completed
    // by the bytes after it, so the program is whole and not broken off.
    cases.push_back({"a pause inside the end mark itself: the program's end",
                     {At(0, "N1\r\nN2 M3"), At(3000, "0\r\n")}, {"Program/Mark:N1\\r\\nN2 M30\\r\\n"},
                     [](FramerSettings& s) { s.EndMark = "M30\r\n"; }});
    // The byte 129 has made this unit noise before the pause. The mark still begins the next
    // program, but what came before goes out as Noise and not as an Incomplete program.
    cases.push_back({"noise is no program to break off",
                     {At(0, "N1\x81 T"), At(3000, "%\r\nN2\r\n%"), TickAt(8000)},
                     {"Noise/Program+:N1<129> T", "Program/Mark:%\\r\\nN2\\r\\n%"}});
    // The tag was taken by the program that was open first, and breaking that one off does not
    // hand it on: the program after it has none.
    cases.push_back({"the broken program keeps the tag, the next is the line's",
                     {Do(0, [](Framer& f, Clock::time_point) { f.Tag(7); }), At(0, "%\r\nN1 T"), At(2000, "%\r\nN2\r\n%")},
                     {"Incomplete/Broken[7]:%\\r\\nN1 T", "Program/Mark:%\\r\\nN2\\r\\n%"}});
    RunCases(cases);
}

// A header is the lines among a program's first that hold code 23, 24 or 25, in that order,
// any of them missing. It is read only where one can be: between programs, at the beginning of a
// rest, or after a pause that ended the line the control gave up; there a line holding a code
// that does not go on with the header coming in begins the next program, and what came before it
// is a program broken off. Anywhere else a code is a byte of the program, rest or noise it is in.
TEST(FramerTest, AHeaderBeginsAProgramOnlyWhereOneCanBe) {
    // Ended by the quiet at 5000, so in the cases that use it the bytes at 5300 are its rest, and
    // the header at 5900 comes after a pause of 600 ms within that rest.
    const std::string cut = "%\r\nN1 X1\r\nN2 Y2";
    const std::string cutShown = "Incomplete/Quiet:%\\r\\nN1 X1\\r\\nN2 Y2";
    // Inside an open program a header is looked for only after a pause; 600 ms is enough here,
    // while 400 ms is not in the next test. What matters then is the order of the codes. After the
    // line <24>JOB1 a <25> line goes on with the same header, so the two are one program; after a
    // block such as N1 a <25> line cannot go on with anything, so it begins a new program. Noise
    // needs no pause: the header right behind the bytes 254, 129 and 2 is found at once.
    RunCases({
        {"after a pause at a line's start", {At(0, "%\r\nN1 X1\r\nN2\r\n"), At(600, kTwoLines + "N1\r\n%")},
         {"Incomplete/Header:%\\r\\nN1 X1\\r\\nN2\\r\\n", "Program/Mark:" + kVisibleTwoLines + "N1\\r\\n%"}},
        {"after a pause inside a line: the line's text stays with the program broken off",
         {At(0, "N1 X1\r\nN2 X5"), At(600, kHeader + "N1\r\n%")},
         {"Incomplete/Header:N1 X1\\r\\nN2 X5", "Program/Mark:" + kVisibleHeader + "N1\\r\\n%"}},
        {"after a pause, leader before the code on its line goes with the header",
         {At(0, "N1\r\n"), At(600, "\x12 " + kTwoLines + "N1\r\n%")},
         {"Incomplete/Header:N1\\r\\n", "Program/Mark:<18> " + kVisibleTwoLines + "N1\\r\\n%"}},
        {"after a pause, the name line after the program's blocks", {At(0, "N1\r\n"), At(600, "\x19NEXT\r\nN1\r\n%")},
         {"Incomplete/Header:N1\\r\\n", "Program/Mark:<25>NEXT\\r\\nN1\\r\\n%"}},
        {"after a pause, a line that goes on with the header is the same program's",
         {At(0, "\x18JOB1\r\n"), At(700, "\x19NEXT\r\nN1\r\n%")}, {"Program/Mark:" + kVisibleTwoLines + "N1\\r\\n%"}},
        {"a rest ends at a header after a pause",
         {At(0, cut), At(5300, "12.0\r\n"), At(5900, kTwoLines + "N1\r\n%")},
         {cutShown, "Rest/Header:12.0\\r\\n", "Program/Mark:" + kVisibleTwoLines + "N1\\r\\n%"}},
        {"a rest ends at a header after a pause inside its line: the line end stays with the rest",
         {At(0, cut), At(5300, "12.0 X"), At(5900, "\r\n" + kTwoLines + "N1\r\n%")},
         {cutShown, "Rest/Header:12.0 X\\r\\n", "Program/Mark:" + kVisibleTwoLines + "N1\\r\\n%"}},
        {"text before the code on a header's line is no block", {At(0, "\x17M\r\nx\x18 JOBS\r\n\x19P\r\nN1\r\n%")},
         {"Program/Mark:<23>M\\r\\nx<24> JOBS\\r\\n<25>P\\r\\nN1\\r\\n%"}},
        {"blank lines between a header's lines", {At(0, "\x18" "A\r\n\r\n\x19" "B\r\nN1\r\n%")},
         {"Program/Mark:<24>A\\r\\n\\r\\n<25>B\\r\\nN1\\r\\n%"}},
        {"a second code on a header's line is its text", {At(0, "\x18" "A\x17" "B\r\nN1\r\n%")},
         {"Program/Mark:<24>A<23>B\\r\\nN1\\r\\n%"}},
        {"noise, then a program with the two-line header",
         {At(0, "\xfe\x81\x02" + kTwoLines + "%\r\nN1\r\n%\r\n")},
         {"Noise/Header+:<254><129><2>", "Program/Mark:" + kVisibleTwoLines + "%\\r\\nN1\\r\\n%", "Leader/Mark:\\r\\n"}},
    });
}

// The counterpart of the test above: the same codes with no long enough pause before them, inside
// a line's text, or out of header order. They stay in the span they came in and start nothing.
// Were they taken as headers, a comment holding code 23 would split a program in two and leave
// both halves wrong.
TEST(FramerTest, AHeaderCodeAnywhereElseIsAByteOfWhatItCameIn) {
    const std::string cut = "%\r\nN1 X1\r\nN2 Y2";
    const std::string cutShown = "Incomplete/Quiet:%\\r\\nN1 X1\\r\\nN2 Y2";
    // With the two-line header at 400 ms the program stays one, where 600 ms would break it off.
    // The last case switches the header codes to 1 and 2: they are then text inside the program as
    // well, whereas with the usual settings code 1 or 2 turns what it is in into noise, as the
    // next test shows.
    std::vector<Case> cases = {
        {"a comment holding a machine code in a named program",
         {At(0, kHeader + "%\r\nN10 X1\r\nN9990 (CMT SEE \x17 NOTE)\r\nN0130 X5\r\nM30\r\n%\r\n")},
         {"Program/Mark:" + kVisibleHeader + "%\\r\\nN10 X1\\r\\nN9990 (CMT SEE <23> NOTE)\\r\\nN0130 X5\\r\\nM30\\r\\n%",
          "Leader/Mark:\\r\\n"}},
        {"a comment holding a name code", {At(0, "%\r\nN10 (A \x19 INSIDE)\r\nN20 X5\r\n%")},
         {"Program/Mark:%\\r\\nN10 (A <25> INSIDE)\\r\\nN20 X5\\r\\n%"}},
        {"a code in the first line's comment: the line is a block, its mark the program's end",
         {At(0, "N10 X1 (NOTE \x18 A)\r\n%\r\nN1\r\n%\r\n")},
         {"Program/Mark:N10 X1 (NOTE <24> A)\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark:N1\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"header lines after the program's blocks, no pause", {At(0, "%\r\nN1 X1\r\nN2\r\n" + kTwoLines + "N1\r\n%")},
         {"Program/Mark:%\\r\\nN1 X1\\r\\nN2\\r\\n" + kVisibleTwoLines + "N1\\r\\n%"}},
        {"a header inside a line, no pause", {At(0, "N1 X1\r\nN2 X5" + kHeader + "N1\r\n%")},
         {"Program/Mark:N1 X1\\r\\nN2 X5" + kVisibleHeader + "N1\\r\\n%"}},
        {"codes out of order: the name, then a machine line", {At(0, "\x19X\r\n\x17Y\r\nN1\r\n%")},
         {"Program/Mark:<25>X\\r\\n<23>Y\\r\\nN1\\r\\n%"}},
        {"a second directory line", {At(0, "\x18" "A\r\n\x18" "B\r\nN1\r\n%")},
         {"Program/Mark:<24>A\\r\\n<24>B\\r\\nN1\\r\\n%"}},
        {"a pause shorter than a broken line's", {At(0, "N1\r\n"), At(400, kTwoLines + "N2\r\n%")},
         {"Program/Mark:N1\\r\\n" + kVisibleTwoLines + "N2\\r\\n%"}},
        {"inside a line of a rest", {At(0, cut), At(5300, "12.0 (\x19 INSIDE)\r\nN3\r\n%\r\n")},
         {cutShown, "Rest/Mark:12.0 (<25> INSIDE)\\r\\nN3\\r\\n%\\r\\n"}},
        {"at a line's start in a rest, no pause", {At(0, cut), At(5300, "12.0\r\n\x17N9990 X1\r\nN3\r\n%\r\n")},
         {cutShown, "Rest/Mark:12.0\\r\\n<23>N9990 X1\\r\\nN3\\r\\n%\\r\\n"}},
        {"the codes of the two-line header of Intermotion mode 3, inside a program on such a port",
         {At(0, "\x01JOB1\r\n\x02NEXT\r\nN1 (\x02 A)\r\n\x01N2\r\n%")},
         {"Program/Mark:<1>JOB1\\r\\n<2>NEXT\\r\\nN1 (<2> A)\\r\\n<1>N2\\r\\n%"},
         [](FramerSettings& s) { UseModeThreeHeader(s); }},
    };
    // A code at a line's start inside a program, each code: the line is the program's.
    for (const char code : {'\x17', '\x18', '\x19'}) {
        // A block that begins with a header code, such as <23>N9990 X1.000 (A). It comes in the
        // same read as the N10 before it, so there is no pause and the line stays in the program.
        const std::string line = std::string(1, code) + "N9990 X1.000 (A)";
        cases.push_back({"a code at a line's start inside a program",
                         {At(0, kHeader + "%\r\nN10 X1\r\n" + line + "\r\nN20\r\n%")},
                         {"Program/Mark:" + kVisibleHeader + "%\\r\\nN10 X1\\r\\n" + test::Visible(line) + "\\r\\nN20\\r\\n%"}});
    }
    RunCases(cases);
}

// One byte that cannot be text, such as 129 on a seven-bit line or code 1 when it is not among the
// named codes, makes the whole open unit noise, including the good lines before it. End marks
// inside noise do not end it: it runs on until the quiet, a header, or a mark that opens a tape.
TEST(FramerTest, NoiseIsKeptWholeAndAProgramAfterItIsTakenOut) {
    // After noise with text the first mark belongs to the noise, so N10 X1 behind it, with no mark
    // or header of its own, goes out in the same noise span at 5050. If a second mark or a header
    // follows instead, a program is taken out there, and the noise span before it shows a plus
    // sign. Damage reported by LineErrors is stricter: the marks that come at 2 ms end nothing,
    // and all the bytes go out as one noise span at 5002.
    RunCases({
        {"a junk burst ending in a line end is noise, whole",
         {At(0, "\x81" "AB%\x92" "CD%\r\n"), TickAt(5000)}, {"Noise/Quiet:<129>AB%<146>CD%\\r\\n"}},
        {"a junk burst ending in the mark is noise, whole",
         {At(0, "ZZ\x81" "AB%"), TickAt(5000)}, {"Noise/Quiet:ZZ<129>AB%"}},
        {"noise, then a program opened by its mark",
         {At(0, "\x81\x92\x03"), At(10, "%\r\nN1 X5\r\n%\r\n")},
         {"Noise/Program+:<129><146><3>", "Program/Mark:%\\r\\nN1 X5\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"noise, then a header program",
         {At(0, "\xfe\x81\x02\xa7" + kHeader + "%\r\nN1\r\n%\r\n")},
         {"Noise/Header+:<254><129><2><167>", "Program/Mark:" + kVisibleHeader + "%\\r\\nN1\\r\\n%",
          "Leader/Mark:\\r\\n"}},
        // A mode 3 header on a port not in mode 3: its codes are noise, and the mark that ends the
        // text after them is the noise's.
        {"the mark ending the text after noise is the noise's: what follows with no mark or header is one with it",
         {At(0, "\x01JOB1\r\n\x02NEXT\r\nN1 X5\r\nM30\r\n%\r\n"), At(50, "N10 X1\r\n%\r\n"), TickAt(5050)},
         {"Noise/Quiet:<1>JOB1\\r\\n<2>NEXT\\r\\nN1 X5\\r\\nM30\\r\\n%\\r\\nN10 X1\\r\\n%\\r\\n"}},
        {"the noise's mark, then a tape opened by its own mark",
         {At(0, "\x01JOB1\r\n\x02NEXT\r\nN1 X5\r\n%\r\n"), At(50, "%\r\nN10 X1\r\n%\r\n")},
         {"Noise/Program+:<1>JOB1\\r\\n<2>NEXT\\r\\nN1 X5\\r\\n%\\r\\n", "Program/Mark:%\\r\\nN10 X1\\r\\n%",
          "Leader/Mark:\\r\\n"}},
        {"the noise's mark, then a header program",
         {At(0, "\x01JOB1\r\n\x02NEXT\r\nN1 X5\r\n%\r\n"), At(50, kHeader + "N10\r\n%\r\n")},
         {"Noise/Header+:<1>JOB1\\r\\n<2>NEXT\\r\\nN1 X5\\r\\n%\\r\\n", "Program/Mark:" + kVisibleHeader + "N10\\r\\n%",
          "Leader/Mark:\\r\\n"}},
        {"noise, a header, more noise: all noise",
         {At(0, "\xfe\x17\x80\x03 \xff\r\n\x91"), TickAt(5000)}, {"Noise/Quiet:<254><23><128><3> <255>\\r\\n<145>"}},
        {"noise inside a program makes it noise", {At(0, "N1\r\nN2\x81\r\nN3\r\n%\r\n"), TickAt(5000)},
         {"Noise/Quiet:N1\\r\\nN2<129>\\r\\nN3\\r\\n%\\r\\n"}},
        {"damaged characters: no program is taken out",
         {At(0, "N1\r\n"), Do(1, [](Framer& f, Clock::time_point) { f.LineErrors(); }), At(2, "%\r\nN2\r\n%"), TickAt(5002)},
         {"Noise/Quiet:N1\\r\\n%\\r\\nN2\\r\\n%"}},
        {"a whole program that came damaged is no program",
         {Damaged(0, "N1\r\n%"), TickAt(5000)},
         {"Noise/Quiet:N1\\r\\n%"}},
        {"a character above 127 is text on an 8-bit line", {At(0, "N1 (\xc4)\r\n%")}, {"Program/Mark:N1 (<196>)\\r\\n%"},
         [](FramerSettings& s) { s.SevenBit = false; }},
        {"a named code is text", {At(0, "N1\x01\r\n%")}, {"Program/Mark:N1<1>\\r\\n%"},
         [](FramerSettings& s) { s.Named = "\x01"; }},
    });
}

// A go-ahead is a span of its own. What was waiting before it goes out first, ended by GoAhead,
// and inside a program the same byte is plain text. Otherwise a DC1 in a block would start a send
// in the middle of a receive.
TEST(FramerTest, OnlyAByteOfNoProgramIsAGoAhead) {
    // The rule is used up by the first byte that meets it: of two DC1s the first is the go-ahead
    // and the second is leader, left to the quiet. In the last case the start character is LF,
    // which would also finish the line end after the rest's mark. The byte goes to one span only:
    // the rest stops at "%" CR and the LF starts the send.
    RunCases({
        {"the start character after junk: the junk goes, the send starts",
         {Do(0, GoAheadOn('\x11')), At(0, "zz"), At(100, "\x11"), TickAt(10000)},
         {"Incomplete/GoAhead:zz", "GoAhead/GoAhead:<17>"}},
        {"the start character inside a program is its text",
         {Do(0, GoAheadOn('\x11')), At(0, "%\r\nN1\x11\r\n%\r\n\x11")},
         {"Program/Mark:%\\r\\nN1<17>\\r\\n%", "Leader/Mark:\\r\\n", "GoAhead/GoAhead:<17>"}},
        {"any input: a program's bytes are never taken, a control code after it is",
         {Do(0, AnyGoAhead()), At(0, "%\r\nN10 (DURSEND2)\r\nN20 M30\r\n%\r\n"), At(50, "\x12")},
         {"Program/Mark:%\\r\\nN10 (DURSEND2)\\r\\nN20 M30\\r\\n%", "Leader/Mark:\\r\\n", "GoAhead/GoAhead:<18>"}},
        {"any input: the closing mark of a header program starts nothing",
         {Do(0, AnyGoAhead()), At(0, kHeader + "%\r\nN1\r\n%\r\n%"), TickAt(5000)},
         {"Program/Mark:" + kVisibleHeader + "%\\r\\nN1\\r\\n%", "Leader/Mark:\\r\\n", "Leader/Quiet:%"}},
        {"one go-ahead is taken, the next is leader",
         {Do(0, GoAheadOn('\x11')), At(0, "\r\n\x11\x11"), TickAt(5000)},
         {"Leader/GoAhead:\\r\\n", "GoAhead/GoAhead:<17>", "Leader/Quiet:<17>"}},
        {"no rule: DC1 is leader", {At(0, "\x11N1\r\n%")}, {"Program/Mark:<17>N1\\r\\n%"}},
        {"a start character that ends lines, after a rest's mark: the send's, never the rest's too",
         {At(0, "%\r\nN1 X1\r\nN2 Y2"), Do(5100, GoAheadOn('\n')), At(5300, "%\r\n")},
         {"Incomplete/Quiet:%\\r\\nN1 X1\\r\\nN2 Y2", "Rest/Mark:%\\r", "GoAhead/GoAhead:\\n"}},
    });
}

// Under XON/XOFF a DC3 stops the send: it never starts one, and one that comes with or after
// the go-ahead, no DC1 after it, holds the send.
TEST(FramerTest, XonXoffDecidesNoGoAheadButHoldsTheSend) {
    // One run against a rule that takes any control code. What started and held expect is read
    // differently: a go-ahead counts if it came in any of the reads, the hold is looked at once
    // after the last one.
    struct FlowCase {
        const char* what;
        bool xonXoff;
        std::vector<std::string> reads;  // each read 100 ms after the last; "|" clears the rule
        bool started;
        bool held;
    };
    // Code 17 is DC1 and code 19 is DC3. Starting and holding are separate: under XON/XOFF a DC3
    // sets the hold without starting, DC1 starts and also lifts the hold, and another code such as
    // 18 starts but leaves the hold. So 19 and then 18 ends started and held, while 19 and then 17
    // ends started and free.
    const std::vector<FlowCase> cases = {
        {"DC3 alone starts nothing", true, {"\x13"}, false, true},
        {"DC3 alone is the go-ahead without XON/XOFF", false, {"\x13"}, true, false},
        {"DC1 starts the send", true, {"\x11"}, true, false},
        {"DC1 and DC3 in one read: started and held", true, {"\x11\x13"}, true, true},
        {"DC3 right after the go-ahead holds", true, {"\x11", "\x13"}, true, true},
        {"DC3 after the wait is over still holds", true, {"\x11", "|", "\x13"}, true, true},
        {"DC1 after the DC3 lets it go", true, {"\x11\x13", "\x11"}, true, false},
        {"DC3 then another control code: started, held", true, {"\x13\x12"}, true, true},
        {"DC3 then DC1: started, not held", true, {"\x13", "\x11"}, true, false},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs once with whole reads and once split into bytes, as a DC1 and DC3 in one
        // Put must leave the same state as two Puts. The framer is made anew for each run, so no
        // hold carries over.
        for (const bool byteByByte : {false, true}) {
            Framer f(Percent());
            f.SetGoAhead({GoAheadKind::AnyControl, 0, c.xonXoff});
            Clock::time_point t{};
            bool started = false;
            for (const std::string& read : c.reads) {
                t += 100ms;
                if (read == "|") {
                    // An empty rule ends the wait for a go-ahead but not the watch on the flow:
                    // the DC3 that comes 100 ms later must still hold the send already under way.
                    f.SetGoAhead({});
                    continue;
                }
                if (byteByByte) {
                    // The bytes of one read all carry the same time, so splitting them adds no gap
                    // that could count as a pause.
                    for (const char ch : read) f.Put(std::string_view(&ch, 1), t);
                } else {
                    f.Put(read, t);
                }
                // Spans are taken after each read and a go-ahead once seen is kept, since a later
                // read without one must not undo it.
                for (const Span& span : f.TakeSpans()) started = started || span.Kind == SpanKind::GoAhead;
            }
            EXPECT_EQ(started, c.started) << (byteByByte ? "byte by byte" : "");
            EXPECT_EQ(f.FlowHeld(), c.held) << (byteByByte ? "byte by byte" : "");
        }
    }
    // A new wait starts the watch afresh.
    Framer f(Percent());
    f.SetGoAhead({GoAheadKind::AnyControl, 0, true});
    // These two codes in one read leave the send held, as in the cases above. Setting the same
    // rule again must drop that hold, or a new send would wait for a DC1 that belonged to the last
    // one.
    f.Put("\x11\x13", Clock::time_point{});
    f.SetGoAhead({GoAheadKind::AnyControl, 0, true});
    EXPECT_FALSE(f.FlowHeld());
}

// A cut ends the open program at once and opens the wait for its rest, as the quiet does. What the
// sender still puts on the line is then Rest and is not mistaken for a new program.
TEST(FramerTest, ACutTransfersRestIsNoProgram) {
    // Hands on the step's time, because the quiet of the rest is counted from the cut.
    const auto cut = [](Framer& f, Clock::time_point t) { f.Cut(t); };
    // Cut at 600, the rest ends at 5600 and not at 5000. N9 at 5700 falls within the next quiet,
    // so it is a rest again and ends at 10700. Nothing comes up to 15700, which closes the
    // transfer, and N10 at 15800 is a program. With nothing open a cut leaves nothing to wait for,
    // so N2 is a program at once. Close ends what is open with the reason it is given, without a
    // tick.
    RunCases({
        {"the rest ends with the quiet, counted from the cut",
         {At(0, "%\r\nN1\r\nN2"), Do(600, cut), At(600, "\r\nN3\r\n"), TickAt(5599), TickAt(5600), At(5700, "N9\r\n"),
          TickAt(10700), TickAt(15700), At(15800, "N10\r\n%")},
         {"Incomplete/Cut:%\\r\\nN1\\r\\nN2", "Rest/Quiet:\\r\\nN3\\r\\n", "Rest/Quiet:N9\\r\\n", "Program/Mark:N10\\r\\n%"}},
        {"a cut with nothing open leaves no rest", {At(0, "N1\r\n%\r\n"), Do(10, cut), At(20, "N2\r\n%")},
         {"Program/Mark:N1\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark:N2\\r\\n%"}},
        {"closing ends what is open", {At(0, "N1\r\n"), Do(10, [](Framer& f, Clock::time_point) { f.Close(SpanEnd::Closed); })},
         {"Incomplete/Closed:N1\\r\\n"}},
    });
}

// Whatever cut a transfer short (the time-out, the dialog's Abort, the line lost and back, the
// front end ending while it came in), what the control goes on sending is its rest, and the rest
// ends at that transfer's own end mark or where the next program begins: a header, or a tape's
// opening mark at a line's start. What follows is its own kind.
TEST(FramerTest, TheRestOfATransferEndsAtItsMarkOrWhereTheNextProgramBegins) {
    const std::string cut = "%\r\nN1 X1\r\nN2 Y2";
    const std::string cutShown = "%\\r\\nN1 X1\\r\\nN2 Y2";
    // One way a transfer was cut short: the steps that lead there and the spans they give by
    // themselves. The spans may be empty, as for a start that only continues a transfer and has no
    // bytes of its own.
    struct Start {
        const char* what;
        std::vector<test::FramerStep> steps;  // the rest comes at 5300 ms, within the quiet of each
        std::vector<std::string> spans;
    };
    // In each start the wait is still open at 5300. The time-out at 5000 leaves it open to 10000;
    // the Abort and the Continue at 1000 leave it open to 6000. For the lost line it is counted
    // from the return at 5250: counted from the loss at 100 it would be over at 5100, and the
    // endings below would be read as programs.
    const std::vector<Start> starts = {
        {"after the time-out", {At(0, cut)}, {"Incomplete/Quiet:" + cutShown}},
        {"after the dialog's Abort", {At(0, cut), Do(1000, [](Framer& f, Clock::time_point t) { f.Cut(t); })},
         {"Incomplete/Cut:" + cutShown}},
        {"after the line was lost and came back",
         // The quiet does not pass while nothing can be heard.
         {At(0, cut), Do(100, [](Framer& f, Clock::time_point) { f.Close(SpanEnd::Lost); }), TickAt(5200),
          Do(5250, [](Framer& f, Clock::time_point t) { f.LineBack(t); })},
         {"Incomplete/Lost:" + cutShown}},
        {"after a start that found a transfer cut", {Do(1000, [](Framer& f, Clock::time_point t) { f.Continue(t); })}, {}},
    };
    // A tape with an opening mark and no header. Its shown form stops at the closing mark, so an
    // ending that uses it lists the last line end as a separate leader span.
    const std::string program = "%\r\n(PROG X)\r\nN1\r\nM30\r\n%\r\n";
    const std::string programShown = "Program/Mark:%\\r\\n(PROG X)\\r\\nN1\\r\\nM30\\r\\n%";
    // What comes once the transfer is cut, beginning at 5300, and the spans that it must give
    // after any of the starts.
    struct Ending {
        const char* what;
        std::vector<test::FramerStep> steps;
        std::vector<std::string> spans;
    };
    // A mark with some of the rest before it closes the transfer for good, so a program may follow
    // at once or after a pause, with or without a mark of its own. The quiet alone does not close
    // it: a rest with its last byte at 5300 ends at 10300, yet bytes at 11800 are rest again,
    // because the wait now runs to 15300. Likewise the third part at 18300 falls within the wait
    // after the second, which runs to 21800. N9 at 15400, with nothing heard since 5300, is a
    // program.
    const std::vector<Ending> endings = {
        {"its mark at a line's start, then a program without a header at once",
         {At(5300, "12.0\r\nM30\r\n%\r\n" + program)},
         {"Rest/Mark:12.0\\r\\nM30\\r\\n%\\r\\n", programShown, "Leader/Mark:\\r\\n"}},
        {"its mark, a pause within the quiet, then a program",
         {At(5300, "12.0\r\nM30\r\n%\r\n"), At(8300, program)},
         {"Rest/Mark:12.0\\r\\nM30\\r\\n%\\r\\n", programShown, "Leader/Mark:\\r\\n"}},
        {"its mark inside a line", {At(5300, "12.0 M30%\r\nN1\r\n%\r\n")},
         {"Rest/Mark:12.0 M30%\\r\\n", "Program/Mark:N1\\r\\n%", "Leader/Mark:\\r\\n"}},
        // A mark at a line's start after some of the rest is the rest's own end, whatever follows.
        {"its mark at a line's start, then a program with neither a mark nor a header at once",
         {At(5300, "12.0\r\nM30\r\n%\r\n(PROG X)\r\nN1\r\nM30\r\n%\r\n")},
         {"Rest/Mark:12.0\\r\\nM30\\r\\n%\\r\\n", "Program/Mark:(PROG X)\\r\\nN1\\r\\nM30\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"its mark, a pause within the quiet, then a program with neither a mark nor a header",
         {At(5300, "12.0\r\nM30\r\n%\r\n"), At(8300, "(PROG X)\r\nN1\r\nM30\r\n%\r\n")},
         {"Rest/Mark:12.0\\r\\nM30\\r\\n%\\r\\n", "Program/Mark:(PROG X)\\r\\nN1\\r\\nM30\\r\\n%", "Leader/Mark:\\r\\n"}},
        {"its mark, then junk", {At(5300, "12.0\r\n%\r\n"), At(6000, "HELO 12"), TickAt(11000), TickAt(16000)},
         {"Rest/Mark:12.0\\r\\n%\\r\\n", "Incomplete/Quiet:HELO 12"}},
        {"its mark before the next tape's opening mark", {At(5300, "12.0\r\n%\r\n" + program)},
         {"Rest/Mark:12.0\\r\\n%\\r\\n", programShown, "Leader/Mark:\\r\\n"}},
        {"a header after a pause", {At(5300, "12.0\r\n"), At(5900, kHeader + "N1\r\n%")},
         {"Rest/Header:12.0\\r\\n", "Program/Mark:" + kVisibleHeader + "N1\\r\\n%"}},
        {"its mark, then a header", {At(5300, "12.0\r\n%\r\n" + kHeader + "N1\r\n%")},
         {"Rest/Mark:12.0\\r\\n%\\r\\n", "Program/Mark:" + kVisibleHeader + "N1\\r\\n%"}},
        {"its mark, then the quiet", {At(5300, "12.0\r\n%\r\n"), TickAt(10299), TickAt(10300), At(10400, "N9\r\n%")},
         {"Rest/Mark:12.0\\r\\n%\\r\\n", "Program/Mark:N9\\r\\n%"}},
        {"no mark, then the quiet, then nothing for another quiet: what comes later is a program",
         {At(5300, "12.0\r\n"), TickAt(10300), TickAt(15300), At(15400, "N9\r\n%")},
         {"Rest/Quiet:12.0\\r\\n", "Program/Mark:N9\\r\\n%"}},
        // The transfer stays open past a second time-out: what comes within the quiet after it
        // is its next rest.
        {"no mark, then the quiet, then more of it", {At(5300, "12.0\r\nN3 X"), TickAt(10300), At(11800, "5\r\nN4\r\n%\r\n")},
         {"Rest/Quiet:12.0\\r\\nN3 X", "Rest/Mark:5\\r\\nN4\\r\\n%\\r\\n"}},
        {"the same, seen only when the bytes come", {At(5300, "12.0\r\nN3 X"), At(11800, "5\r\nN4\r\n%\r\n")},
         {"Rest/Quiet:12.0\\r\\nN3 X", "Rest/Mark:5\\r\\nN4\\r\\n%\\r\\n"}},
        {"three parts, each after a quiet",
         {At(5300, "12.0\r\nN3 X"), At(11800, "5\r\nN4 Y"), At(18300, "7\r\nN5\r\n%\r\n"), At(18400, program)},
         {"Rest/Quiet:12.0\\r\\nN3 X", "Rest/Quiet:5\\r\\nN4 Y", "Rest/Mark:7\\r\\nN5\\r\\n%\\r\\n", programShown,
          "Leader/Mark:\\r\\n"}},
        {"no mark, then the quiet, then a header program", {At(5300, "12.0\r\n"), At(11800, kTwoLines + "N1\r\n%")},
         {"Rest/Quiet:12.0\\r\\n", "Program/Mark:" + kVisibleTwoLines + "N1\\r\\n%"}},
    };
    std::vector<Case> cases;
    for (const Start& start : starts) {
        // Each start is joined with each ending, since the rest must behave alike whatever cut the
        // transfer. The start's steps and spans go first, as they come first in time.
        for (const Ending& ending : endings) {
            Case c;
            c.what = ending.what;
            c.steps = start.steps;
            c.steps.insert(c.steps.end(), ending.steps.begin(), ending.steps.end());
            c.spans = start.spans;
            c.spans.insert(c.spans.end(), ending.spans.begin(), ending.spans.end());
            cases.push_back(std::move(c));
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The cases lie start by start, so dividing the index by the number of endings finds the
        // start again. With 15 endings, case 16 is 16 / 15 = 1, the Abort. A case carries only its
        // ending's name, so without this trace a failure would not tell which start it belongs to.
        SCOPED_TRACE(starts[i / endings.size()].what);
        RunCases({cases[i]});
    }
}

// Which program gets a tag depends on whether a block of the open one has ended when Tag is
// called. After "N1 X" the open program still takes it; after N1 with its line end the tag waits
// for the next program. A tape's opening mark line is no block, so a tag asked after it still goes
// to that tape.
TEST(FramerTest, ATagGoesToTheNextWholeProgram) {
    // Makes a step that asks for tag n. The number is copied into the inner function, which runs
    // after the outer one has returned.
    const auto tag = [](std::uint64_t n) { return [n](Framer& f, Clock::time_point) { f.Tag(n); }; };
    // A tag is used once: in the first case N1's program has 7 and N2's has none, and the leader
    // between them shows none either. Two kinds of span share it with another: noise with the
    // program taken out after it, and a cut program with its rest. In the third case the tag waits
    // through the end of the open program and the leader after it, and goes to N2.
    RunCases({
        {"asked between programs", {Do(0, tag(7)), At(0, "N1\r\n%\r\nN2\r\n%")},
         {"Program/Mark[7]:N1\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark:N2\\r\\n%"}},
        {"asked after the tape's opening line: the program keeps it",
         {At(0, "%\r\n"), Do(700, tag(7)), At(700, "N1\r\n%")}, {"Program/Mark[7]:%\\r\\nN1\\r\\n%"}},
        {"asked while a program comes in: the next one",
         {At(0, kHeader + "N1\r\n"), Do(10, tag(7)), At(20, "%\r\n%\r\nN2\r\n%")},
         {"Program/Mark:" + kVisibleHeader + "N1\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark[7]:%\\r\\nN2\\r\\n%"}},
        {"asked before its first line ended: this one",
         {At(0, "N1 X"), Do(10, tag(7)), At(20, "5\r\n%")}, {"Program/Mark[7]:N1 X5\\r\\n%"}},
        {"asked inside the first block of an opened tape: this one",
         {At(0, "%\r\nN1 X"), Do(700, tag(7)), At(700, "5\r\n%")}, {"Program/Mark[7]:%\\r\\nN1 X5\\r\\n%"}},
        {"asked after a whole block of an opened tape: the next one",
         {At(0, "%\r\nN1 X5\r\n"), Do(700, tag(7)), At(700, "%\r\n%\r\nN2\r\n%")},
         {"Program/Mark:%\\r\\nN1 X5\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark[7]:%\\r\\nN2\\r\\n%"}},
        {"noise then its program: both carry it",
         {Do(0, tag(7)), At(0, "\x81" + kHeader + "N1\r\n%")},
         {"Noise/Header[7]+:<129>", "Program/Mark[7]:" + kVisibleHeader + "N1\\r\\n%"}},
        {"cut: its rest carries it too",
         {Do(0, tag(7)), At(0, "N1\r\n"), Do(10, [](Framer& f, Clock::time_point t) { f.Cut(t); }), At(20, "N2\r\n"),
          TickAt(5020)},
         {"Incomplete/Cut[7]:N1\\r\\n", "Rest/Quiet[7]:N2\\r\\n"}},
    });
}

TEST(FramerTest, NewSettingsWaitForTheOpenProgramToEnd) {
    // The new mark M30 is set at 5 ms while N1 is open, so the "%" at 10 still ends N1, and N2
    // then ends at M30. If the change took hold at once, that "%" would be plain text and both
    // programs would run together up to M30. The last "%" stays open and gives no span.
    RunCases({
        {"the mark changes between programs",
         {At(0, "N1\r\n"), Do(5, [](Framer& f, Clock::time_point) {
              // Starts from the settings in use, so only the end mark differs.
              FramerSettings s = Percent();
              s.EndMark = "M30";
              f.SetSettings(s);
          }),
          At(10, "%\r\nN2 M30\r\n%")},
         {"Program/Mark:N1\\r\\n%", "Leader/Mark:\\r\\n", "Program/Mark:N2 M30", "Leader/Mark:\\r\\n"}},
    });
}

// Follows one program step by step to tie the deadline to the last byte heard. A caller can sleep
// until the deadline, so it must move with each byte and go away when nothing is left to end.
TEST(FramerTest, TheDeadlineIsWhenTheQuietWouldEndWhatIsOpen) {
    Framer f(Percent());
    const Clock::time_point t0{};
    EXPECT_FALSE(f.NextDeadline());
    f.Put("N1", t0);
    EXPECT_EQ(f.NextDeadline(), t0 + 5000ms);
    EXPECT_TRUE(f.UnitOpen());
    // Bytes without a line end are an open unit but not yet a program; the CR LF at 100 ms makes
    // it one and moves the deadline from 5000 to 5100.
    EXPECT_FALSE(f.InProgram());
    f.Put("\r\n", t0 + 100ms);
    EXPECT_TRUE(f.InProgram());
    EXPECT_EQ(f.NextDeadline(), t0 + 5100ms);
    f.Put("%", t0 + 200ms);
    // The mark ends the program at once, without waiting for the quiet, and its span is ready to
    // be taken.
    EXPECT_FALSE(f.UnitOpen());
    EXPECT_EQ(f.TakeSpans().size(), 1u);
    // The mark came at 200 ms, so 5200 is one full quiet after it. By then even the wait for what
    // might follow the mark is over, and there is no deadline any more.
    f.Tick(t0 + 5200ms);
    EXPECT_FALSE(f.NextDeadline());
}

}  // namespace
}  // namespace tarnivex
