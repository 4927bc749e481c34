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
    // The front end (on machine `machine`) from the start to a quiet line, then File > Exit; the
    // job folder's files.
    std::map<std::string, std::string> Files(int machine = 1) {
        fe.Start(machine);
        while (fe.clock.Now() < fe.clock.At(end_)) fe.Turn(20);
        fe.Exit();
        return FilesIn(Job());
    }
    std::map<std::string, std::string> FilesIn(const std::string& folder) const {
        std::map<std::string, std::string> files;
        for (const DirEntry& e : ListDirectory(folder))
            if (!e.isDirectory) files[e.name] = ReadFileBytes(folder + e.name).value_or("<unreadable>");
        return files;
    }
    std::string Job(const std::string& machine = "PUNCH1") const { return fe.tree.JobRoot() + machine + "/Tarnivex/"; }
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

// A header's code inside a program is a byte of it: the program is filed whole under its own
// header's name, in its machine's folder whichever machine is selected, and nothing is split off.
TEST(BackgroundFramingTest, AHeaderCodeInsideAProgramIsFiledWithIt) {
    const std::string head = HeaderLines("PUNCH1", "Tarnivex", "CMT", "\r\n");
    const std::string body = "%\r\nN10 X101.25 Y47.5 T2\r\nN20 X102.25\r\n";
    const std::string tail = "N0130 X5\r\nN0140 Y7\r\nM30\r\n%\r\n";
    const char* const lines[] = {"N9990 (CMT SEE \x17 NOTE)\r\n", "\x17N9990 X1.000 (A)\r\n", "\x18N9990 X1.000 (B)\r\n",
                                 "\x19N9990 X1.000 (C)\r\n", "N9990 (NOTE \x19 INSIDE)\r\n", "N9990 (\x18)\r\n"};
    for (const char* line : lines) {
        for (const int machine : {1, 2}) {
            SCOPED_TRACE(test::Visible(line) + (machine == 2 ? ", COMBI1 selected" : ""));
            Road run;
            run.Send({{0, head + body + line + tail}});
            EXPECT_EQ(run.Files(machine), (std::map<std::string, std::string>{{"CMT.prg", body + line + tail}})) << run.Told();
            EXPECT_EQ(run.FilesIn(run.Job("COMBI1")), (std::map<std::string, std::string>{}));
            EXPECT_EQ(run.Told(), "");
        }
    }
    // Inside the rest of a transfer the time-out cut: the rest is kept whole beside it.
    const std::string cut = Program("PUNCH1", "CUT", 6);
    const std::size_t at = cut.find("N40 X") + 5;
    const std::string rest = "5.5 T2\r\nN50 (SEE \x19 INSIDE)\r\n\x17N60 X1\r\nM30\r\n%\r\n";
    Road run;
    run.Send({{0, cut.substr(0, at)}, {6000, rest}});
    EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{{"CUT.rcv", cut.substr(0, at)}, {"CUT Rest.rcv", rest}})) << run.Told();
}

// A program whose last line paused, below the time-out, before its line end and end mark came is
// whole: filed under its name, and the next program after it under its own.
TEST(BackgroundFramingTest, APauseInsideTheLastLineBeforeTheEndMarkCutsNothing) {
    const std::string cut = Program("PUNCH1", "CUT", 40);
    const std::size_t m30 = cut.rfind("M30") + 3;
    const std::string next = Program("PUNCH1", "NEXT3", 3);
    for (const std::int64_t pause : {700, 3000}) {
        for (const std::size_t at : {m30, m30 + 2}) {
            SCOPED_TRACE("a pause of " + std::to_string(pause) + " ms " + (at == m30 ? "before" : "after") + " the line end");
            Road run;
            run.Send({{0, cut.substr(0, at)}, {pause, cut.substr(at) + next}});
            EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{{"CUT.prg", Stored(cut)}, {"NEXT3.prg", Stored(next)}}))
                << run.Told();
            EXPECT_EQ(run.Told(), "");
        }
    }
}

// The line end of a line cut off is kept with that line: in the program broken off when the next
// program's header follows a pause, in the rest when the time-out cut the line.
TEST(BackgroundFramingTest, TheLineEndOfALineCutOffIsKept) {
    const std::string cut = Program("PUNCH1", "CUT", 6);
    const std::size_t at = cut.find("N40 X") + 5;
    const std::string next = Program("PUNCH1", "NEXT", 3);
    Road run;
    run.Send({{0, cut.substr(0, at)}, {6000, "\r\n"}, {600, next}});
    EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{
                               {"CUT.rcv", cut.substr(0, at)}, {"CUT Rest.rcv", "\r\n"}, {"NEXT.prg", Stored(next)}}))
        << run.Told();
}

// A mode 3 program on a port not in mode 3 is noise; its end mark is its own, never the first line
// of the program that follows.
TEST(BackgroundFramingTest, TheEndMarkOfNoiseStaysWithTheNoise) {
    const std::string noise = "\x01Tarnivex\r\n\x02P4\r\nN10 X5 Y7\r\nN20 M30\r\n%\r\n";
    const std::string tape = "%\r\nN10 X1\r\nM30\r\n%\r\n";
    const std::string named = Program("PUNCH1", "P5", 2);
    Road run;
    run.Send({{0, noise + tape}});
    EXPECT_EQ(run.Files(), (std::map<std::string, std::string>{{"Received.rcv", noise}, {"New Program 1.prg", tape}}))
        << run.Told();
    Road header;
    header.Send({{0, noise + named}});
    EXPECT_EQ(header.Files(), (std::map<std::string, std::string>{{"Received.rcv", noise}, {"P5.prg", Stored(named)}}))
        << header.Told();
    // With neither a header nor an opening mark, what follows within the quiet is one transfer with
    // the noise: kept aside whole with it.
    Road bare;
    bare.Send({{0, noise + "N10 X1\r\nM30\r\n%\r\n"}});
    EXPECT_EQ(bare.Files(), (std::map<std::string, std::string>{{"Received.rcv", noise + "N10 X1\r\nM30\r\n%\r\n"}}))
        << bare.Told();
}

}  // namespace
}  // namespace tarnivex
