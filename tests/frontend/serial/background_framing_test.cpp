// What a control sends, as the background receive files it: the front end's serial side turned
// on a simulated COM1 and the test's clock, its filer writing the job folder, every file there
// compared byte for byte with what the control sent. A header the suite's send writes names its
// program; a header's line begins a program only where one can be, and a header's code anywhere
// else is kept with the bytes around it; a rest keeps its own end mark and its transfer stays open
// across time-outs until that mark.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/sim_front_end.h"
#include "fixtures/span_names.h"
#include "frontend/serial/transfer_header.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// "Tarnivex.cms": COM1 at 9600,E,7,2, "%" ends a program, DEL dropped, a time-out of 5 s.
const std::vector<std::string> kCms = {"Protocol : Standard RS232", "Port : 1", "9600", "E", "7", "2",
                                       "Handshake : none", "Start : AUTO", "Start Character :", "Leader :",
                                       "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :", "Never Send :",
                                       "Drop : 127", "Time Out : 5000"};

// How long bytes take on the line (11 bits a byte at 9600 baud), rounded up.
std::int64_t WireMs(const std::string& bytes) { return static_cast<std::int64_t>(bytes.size()) * 11 * 1000 / 9600 + 1; }

// A program as the send writes it for a machine with the three-line header (or the two-line one,
// `stem` empty), `blocks` lines of blocks long.
std::string Program(const std::string& stem, const std::string& name, int blocks) {
    std::string p = HeaderLines(stem, "Tarnivex", name, "\r\n") + "%\r\n";
    for (int i = 1; i <= blocks; ++i) p += "N" + std::to_string(i * 10) + " X" + std::to_string(100 + i) + ".25 Y47.5 T2\r\n";
    return p + "M30\r\n%\r\n";
}

// What is stored of a header program: its lines after the header.
std::string Stored(const std::string& program) { return program.substr(program.find("%\r\n")); }

struct Road {
    test::SimFrontEnd fe{kCms};
    // What the control sends: each piece after the one before has left the line and a pause.
    void Send(const std::vector<std::pair<std::int64_t, std::string>>& pieces) {
        std::int64_t at = 100;
        for (const auto& [pause, bytes] : pieces) {
            at += pause;
            fe.line.SendAt(at, bytes);
            at += WireMs(bytes);
        }
        end_ = at + 20000;
    }
    // The front end from the start to a quiet line, then File > Exit; the job folder's files.
    std::map<std::string, std::string> Files() {
        fe.Start();
        while (fe.clock.Now() < fe.clock.At(end_)) fe.Turn(20);
        fe.Exit();
        std::map<std::string, std::string> files;
        for (const DirEntry& e : ListDirectory(Job()))
            if (!e.isDirectory) files[e.name] = ReadFileBytes(Job() + e.name).value_or("<unreadable>");
        return files;
    }
    std::string Job() const { return fe.tree.JobRoot() + "PUNCH1/Tarnivex/"; }
    std::string Told() const {
        std::string all;
        for (const std::string& m : fe.messages) all += m + "\n---\n";
        return all;
    }

private:
    std::int64_t end_ = 0;
};

// A program cut inside a line, a pause, then a program whose header has no machine line: the
// first is kept aside as it came (with its line end, where the control ended the line it gave up)
// and told, the second filed under its own name, and a program of the first one's name that was
// there stays as it was.
TEST(BackgroundFramingTest, AProgramBrokenOffIsNeverSplicedWithTheNextWhateverItsHeader) {
    const std::string first = Program("PUNCH1", "C17A", 12);
    const std::size_t cut = first.find("N60 X") + 5;
    const std::pair<std::string, std::string> nexts[] = {
        {Program("", "C17N", 3), Stored(Program("", "C17N", 3))},
        {Program("PUNCH1", "C17N", 3), Stored(Program("PUNCH1", "C17N", 3))},
        {"\x19" "C17N\r\nN10 X5\r\nM30\r\n%\r\n", "N10 X5\r\nM30\r\n%\r\n"}};
    for (const auto& [next, stored] : nexts) {
        for (const std::int64_t pause : {600, 1000, 2000}) {
            for (const std::string& lineEnd : {std::string(), std::string("\r\n")}) {
                SCOPED_TRACE(test::Visible(next.substr(0, 12)) + ", a pause of " + std::to_string(pause) + " ms" +
                             (lineEnd.empty() ? "" : ", a line end before the next"));
                Road run;
                ASSERT_TRUE(ReplaceFile(run.Job() + "C17A.prg", "old C17A\r\n"));
                run.Send({{0, first.substr(0, cut)}, {pause, lineEnd + next}});
                const std::map<std::string, std::string> files = run.Files();
                const std::map<std::string, std::string> expected = {
                    {"C17A.prg", "old C17A\r\n"}, {"C17A.rcv", first.substr(0, cut) + lineEnd}, {"C17N.prg", stored}};
                EXPECT_EQ(files, expected) << run.Told();
                EXPECT_NE(run.Told().find("C17A.rcv"), std::string::npos) << run.Told();
                EXPECT_EQ(run.Told().find("Replaced"), std::string::npos) << run.Told();
            }
        }
    }
}

// Each header the send writes names the program that comes after it: three lines, two lines,
// the name's alone, and none; after a rest that did not end, the header ends the rest.
TEST(BackgroundFramingTest, EveryHeaderTheSendWritesIsReadBackUnderItsName) {
    const std::string cut = Program("PUNCH1", "CUT", 6);
    const std::size_t at = cut.find("N40 X") + 5;
    struct Case {
        const char* what;
        std::string header;
        std::string file;
        bool modeThree = false;  // the machine is in Intermotion mode 3
    };
    // As the send writes them (its own tests hold it to these bytes).
    const Case cases[] = {
        {"three lines", "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19P3\r\n", "P3.prg"},
        {"two lines (Intermotion 4 to 6)", "\x18Tarnivex\r\n\x19P2\r\n", "P2.prg"},
        {"two lines (Intermotion 3)", "\x01Tarnivex\r\n\x02P4\r\n", "P4.prg", true},
        {"the name alone", "\x19P1\r\n", "P1.prg"},
        {"none", "", "New Program 1.prg"},
    };
    const std::string body = "%\r\nN10 X5 Y7\r\nN20 M30\r\n%\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Road run;
            if (c.modeThree) run.fe.adjustSuite = [](Suite& suite) { suite.IntermotionMode = kIntermotion3; };
            run.Send({{0, c.header + body}});
            EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{{c.file, body}})) << run.Told();
        }
        if (c.header.empty()) continue;
        // After the time-out inside a program, part of its rest without its end mark, then after a
        // pause the next program.
        Road run;
        if (c.modeThree) run.fe.adjustSuite = [](Suite& suite) { suite.IntermotionMode = kIntermotion3; };
        run.Send({{0, cut.substr(0, at)}, {6000, "5.5 T2\r\nN50\r\n"}, {600, c.header + body}});
        EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{
                                   {"CUT.rcv", cut.substr(0, at)}, {"CUT Rest.rcv", "5.5 T2\r\nN50\r\n"}, {c.file, body}}))
            << run.Told();
    }
}

// A rest that ended at its own end mark keeps it with its line end; what follows, a program with
// neither an opening mark nor a header, or junk, is its own.
TEST(BackgroundFramingTest, ARestKeepsItsOwnEndMark) {
    const std::string cut = Program("PUNCH1", "CUT", 6);
    const std::size_t at = cut.find("N40 X") + 5;
    const std::string rest = cut.substr(at);
    const std::string next = "(PROGRAM X)\r\nN1 X1\r\nM30\r\n%\r\n";
    for (const std::int64_t pause : {0, 1000, 3000}) {
        SCOPED_TRACE("the next " + std::to_string(pause) + " ms after the rest");
        Road run;
        run.Send({{0, cut.substr(0, at)}, {6000, rest}, {pause, next}});
        EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{
                                   {"CUT.rcv", cut.substr(0, at)}, {"CUT Rest.rcv", rest}, {"New Program 1.prg", next}}))
            << run.Told();
    }
    Road run;
    run.Send({{0, cut.substr(0, at)}, {6000, rest}, {500, "HELO 12\r\n"}});
    EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{
                               {"CUT.rcv", cut.substr(0, at)}, {"CUT Rest.rcv", rest}, {"Received.rcv", "HELO 12\r\n"}}))
        << run.Told();
}

// A transfer that pauses past the time-out twice: its parts are the transfer that was cut and its
// rests, never a program; once the line has been quiet after a rest for the time-out, what comes
// is a program again.
TEST(BackgroundFramingTest, ATransferStaysOpenAcrossTimeOutsUntilItsEndMark) {
    const std::string cut = Program("PUNCH1", "CUT", 42);
    ASSERT_GT(cut.size(), 976u);
    const std::size_t a = cut.find(" X", 388) + 3;
    const std::size_t b = cut.find(" X", 600) + 3;
    Road run;
    run.Send({{0, cut.substr(0, a)}, {6500, cut.substr(a, b - a)}, {6500, cut.substr(b)}});
    EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{{"CUT.rcv", cut.substr(0, a)},
                                                               {"CUT Rest.rcv", cut.substr(a, b - a)},
                                                               {"CUT Rest 2.rcv", cut.substr(b)}}))
        << run.Told();

    Road later;
    later.Send({{0, cut.substr(0, a)}, {6500, cut.substr(a, b - a)}, {10500, "N10 X5\r\nM30\r\n%\r\n"}});
    EXPECT_EQ(later.Files(), (std::map<std::string, std::string>{{"CUT.rcv", cut.substr(0, a)},
                                                                 {"CUT Rest.rcv", cut.substr(a, b - a)},
                                                                 {"New Program 1.prg", "N10 X5\r\nM30\r\n%\r\n"}}))
        << later.Told();
}

}  // namespace
}  // namespace tarnivex
