// What the background receive keeps aside: what ends only with a quiet line (programs without their
// end mark, junk, noise), the rest of a cut transfer, and streams that each end where they belong.
#include <gtest/gtest.h>

#include "background_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::BackgroundTest;

TEST_F(BackgroundTest, AProgramThatOpensItsTapeWithTheEndMarkIsStoredWhole) {
    // A header naming RCV1 (which exists), then the program as a send puts it on the wire: its
    // own "%" lines and the sender's end of program after them.
    MakeDirectories(suite.JobDirectory);
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "RCV1.prg", "old"));
    Open();
    Feed("\x17PUNCH1\r\n\x18Tarnivex\r\n\x19RCV1\r\n%\r\nN1 X1\r\nN2\r\n%\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "RCV1.prg"), "%\r\nN1 X1\r\nN2\r\n%\r\n");
    // Replaced as the Part says, and told.
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0], "\"RCV1\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
    // The sender's line end and end of program after the program are no program of their own,
    // nor part of the next one.
    Feed("%\r\nN5\r\n%\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN5\r\n%\r\n");
    EXPECT_EQ(Log(),
              "RCV1 in Tarnivex for Punch One 20 Station\r\n"
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    const auto files = ListDirectory(suite.JobDirectory);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, WhatCameBeforeASilenceLongerThanTheTimeOutIsNoPartOfTheNextProgram) {
    // A time-out far longer than the test takes: only the clock's skips pass it.
    UseSettings({{16, "Time Out : 60000"}});
    Open();
    // Line noise holding a header code, then silence past the time-out, then a program.
    Feed(std::string("\xfe\x17\x80\x03 \xff\r\n\x91", 9));
    clock.Skip(65s);
    Feed("%\r\nN1 X2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1 X2\r\n%\r\n");
    // The noise is kept aside and told, once; no header name was taken from it.
    const std::string kept = suite.JobDirectory + "Received.rcv";
    EXPECT_EQ(ReadFileBytes(kept).value_or("<missing>"), std::string("\xfe\x17\x80\x03 \xff\r\n\x91", 9));
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "No NC Program Received On COM5 !\n\n4 Characters Above 127 On A 7-Bit Line, 1 Control Character (Code 3): "
              "No Program Was Stored.\n\nThe Data Received Was Kept As " + kept);
    EXPECT_EQ(Log(),
              "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n"
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    // Leader alone before a silence goes without a word; within the time-out the characters
    // belong to the program that follows.
    Feed("\r\n \x12");
    clock.Skip(65s);
    Feed("N2\r\n");
    clock.Skip(30s);
    Feed("%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%\r\n");
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

TEST_F(BackgroundTest, AProgramWithoutItsEndMarkIsToldAndKeptAsideWhenTheTimeOutPasses) {
    UseSettings({{16, "Time Out : 5000"}});
    Open();
    const std::string plate = ReadFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/PLATE.prg").value_or("");
    ASSERT_EQ(plate.size(), 570u);
    Feed(plate.substr(0, 300));
    clock.Skip(4s);
    Turn();
    EXPECT_TRUE(background.PendingMessages.empty());
    // The time-out passes with nothing more on the line: the box comes now, not with the next
    // program.
    clock.Skip(2s);
    Turn();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\nNo End Of Program Came, Then Nothing For 5 Seconds: No Program "
              "Was Stored.\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
    EXPECT_TRUE(Kept() == plate.substr(0, 300));
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
    EXPECT_EQ(Log(), "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n");
    RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    // Nothing of its rest within the time-out after it.
    clock.Skip(5s);
    Turn();

    // With no end mark set, the time-out ends a program normally.
    UseSettings({{12, "End :"}, {16, "Time Out : 5000"}});
    Open();
    background.PendingMessages.clear();
    Feed("N1\r\nN2");
    clock.Skip(6s);
    Turn();
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\nN2");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(background.PendingMessages.empty());
}

TEST_F(BackgroundTest, WhatCannotBeNcTextIsKeptAsideNotStoredAsAProgram) {
    struct Case {
        const char* what;
        std::string sent;
        unsigned parityErrors;
        std::string told;
    };
    const Case cases[] = {
        {"noise holding an end mark", "\x01\xc3\x9f N\x1b\xe4%", 0,
         "No NC Program Received On COM5 !\n\n3 Characters Above 127 On A 7-Bit Line, 2 Control Characters (Codes 1, 27): "
         "No Program Was Stored."},
        {"a program whose characters the port found damaged", "N1\r\nN2\r\n%", 3,
         "No NC Program Received On COM5 !\n\n3 Parity Errors: No Program Was Stored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveFile(suite.JobDirectory + "Received.rcv");
        background.PendingMessages.clear();
        Open();
        Feed(c.sent.substr(0, 1));
        // The port finds damaged characters once the program has begun.
        if (c.parityErrors > 0) sim.SendWithLineErrors("", c.parityErrors, 0);
        Feed(c.sent.substr(1));
        // Noise ends when the line is quiet: one burst, one file.
        clock.Skip(3s);
        Turn();
        EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
        EXPECT_EQ(Log(), "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n");
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        EXPECT_EQ(Kept(), c.sent);
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        EXPECT_EQ(background.PendingMessages[0],
                  c.told + "\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
        background.CloseBackgroundReceive();
    }
}

// Line noise of `size` bytes ending in `end`: characters above 127, letters, digits, blanks and
// a few control codes (none of the header's), from the seed.
std::string Junk(std::size_t size, const std::string& end, unsigned seed, bool high = true) {
    std::mt19937 random(seed);
    const std::string pool = std::string(high ? "\x81\x92\xa7\xc3\xe4\xfe\x9f\x01\x02\x1b" : "\x01\x02\x1b\x7f\x05") +
                             "ABXYZ0123456789 .-";
    std::string bytes;
    while (bytes.size() + end.size() < size) bytes += pool[random() % pool.size()];
    return bytes + end;
}

// A burst of junk on a quiet line, whatever it ends in, is kept aside with a box; the same
// burst again later is kept again.
TEST_F(BackgroundTest, JunkBurstsAreKeptAsideWithABoxWhateverTheyEndIn) {
    struct Case {
        const char* what;
        std::string burst;
        bool eightBits;  // the line's: characters above 127 may be NC text
    };
    const Case cases[] = {
        {"ending in a line end", Junk(91, "\r\n", 1), false},
        {"ending in the end mark", Junk(62, "%", 2), false},
        {"ending in the end mark and a line end", Junk(61, "%\r\n", 3), false},
        {"ending in junk", Junk(62, "\xfe", 2), false},
        {"ending in a line end, 8 bits", Junk(91, "\r\n", 1), true},
        {"ending in the end mark, 8 bits", Junk(62, "%", 2), true},
        {"ending in the end mark and a line end, 8 bits", Junk(61, "%\r\n", 3), true},
        {"control codes ending in a line end", Junk(91, "\r\n", 4, false), false},
        {"control codes ending in the end mark", Junk(62, "%", 5, false), false},
        {"control codes ending in the end mark and a line end", Junk(61, "%\r\n", 6, false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        background.PendingMessages.clear();
        if (c.eightBits) UseSettings({{4, "N"}, {5, "8"}, {6, "1"}});
        else UseSettings({});
        Open();
        for (int burst = 1; burst <= 2; ++burst) {
            Feed(c.burst);
            clock.Skip(3s);
            Turn();
            EXPECT_EQ(Kept(burst), c.burst) << "burst " << burst;
            ASSERT_EQ(background.PendingMessages.size(), static_cast<std::size_t>(burst));
            EXPECT_EQ(background.PendingMessages.back().rfind("No NC Program Received On COM5 !\n\n", 0), 0u)
                << background.PendingMessages.back();
        }
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".prg").empty());
        background.CloseBackgroundReceive();
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv")) RemoveFile(suite.JobDirectory + name);
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

TEST_F(BackgroundTest, NoiseThatRunsIntoAHeaderProgramIsSetAsideAndTheProgramFiledByItsHeader) {
    MakeDirectories(tree.JobRoot() + "PUNCH1/JOBS");
    Open();
    Feed(std::string("\xfe\x81\x02\xa7", 4) + "\x17PUNCH1\r\n\x18JOBS\r\n\x19PART7\r\n%\r\nN1 X1\r\n%\r\n%");
    EXPECT_EQ(Job("PUNCH1", "JOBS", "PART7.prg"), "%\r\nN1 X1\r\n%\r\n");
    EXPECT_EQ(Log(),
              "Received.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n"
              "PART7 in JOBS for Punch One 20 Station\r\n");
    EXPECT_EQ(Kept(), std::string("\xfe\x81\x02\xa7", 4));
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Noise Received On COM5 Before A Program !\n\n4 Characters Came Before The Program Header: 3 Characters "
              "Above 127 On A 7-Bit Line, 1 Control Character (Code 2). The Program Was Taken From Its Header On.\n\n"
              "The Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
}

TEST_F(BackgroundTest, AfterACutTransferItsRestEndsAtItsMarkAndWhatFollowsIsFiledAsItsKind) {
    UseSettings({{16, "Time Out : 3000"}});
    Open();
    // A dialog's transfer had the port and was cut off: the control is still sending. The port's
    // thread knows it before the control's next bytes come.
    background.Engine().Continue();
    background.Engine().Sync();
    Feed(".000 I30.000 J40.000\r\nN90 X5\r\n");
    EXPECT_TRUE(background.PendingMessages.empty());
    // Its end mark ends the rest; the next tape at once, without a header, is a program of its
    // own. The rest goes aside in one message that says how much and why.
    Feed("N100 X6\r\n%\r\n%\r\nN1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%\r\nN1\r\n%\r\n");
    const std::string rest = ".000 I30.000 J40.000\r\nN90 X5\r\nN100 X6\r\n%\r\n";
    EXPECT_EQ(Kept(), rest);
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\n" + std::to_string(rest.size()) +
                  " Characters Came After A Transfer Was Cut Off, Up To Its End Of Program, With No Program Header "
                  "Before Them: They Continue That Transfer.\n\nThe Data Received Was Kept As " + suite.JobDirectory +
                  "Received.rcv");
    // What follows is filed as it comes.
    Feed("\r\n\x17PUNCH1\r\n\x18Tarnivex\r\n\x19NEXT\r\nN1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "NEXT.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(background.PendingMessages.size(), 1u);
}

// A program that did not end: what the control sends after it until the line is quiet again is
// kept aside beside it and told, never filed as a program; a program broken off inside a line
// and followed at once by the next one is kept aside whole and the next filed under its name.
TEST_F(BackgroundTest, WhatFollowsAProgramThatDidNotEndIsKeptBesideItNeverFiled) {
    const auto header = [](const std::string& name) { return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n"; };
    const std::string cut = "%\r\nN1 X1.000\r\nN2 Y212.0";
    const std::string rest = "28 T1\r\nN3 X5.000\r\nN4 M30\r\n%\r\n";
    // The rest ends at the transfer's own end mark: so it says, whatever quiet came after.
    const std::string restWhy = " Characters Came After A Transfer Was Cut Off, Up To Its End Of Program, With No Program "
                                "Header Before Them: They Continue That Transfer.";
    struct Case {
        const char* what;
        std::function<void()> breakIt;             // between the cut program and what follows
        std::string after;                          // what follows
        std::map<std::string, std::string> filed;   // programs in the job directory
        std::map<std::string, std::string> kept;    // ".rcv" files there
        std::vector<std::string> told;              // the messages' second paragraphs
    };
    const Case cases[] = {
        {"a pause past the time-out inside a line: the rest goes beside the program",
         [&] { clock.Skip(5300ms); }, rest, {},
         {{"PAUSEIN.rcv", header("PAUSEIN") + cut}, {"PAUSEIN Rest.rcv", rest}},
         {"No End Of Program Came, Then Nothing For 5 Seconds: No Program Was Stored.",
          std::to_string(rest.size()) + restWhy}},
        {"the receive opened again on its port and machine (settings read again) mid-program: it goes on",
         [&] {
             background.OpenBackgroundReceive();
             CountFromNow();
         },
         rest, {{"PAUSEIN.prg", "%\r\nN1 X1.000\r\nN2 Y212.028 T1\r\nN3 X5.000\r\nN4 M30\r\n%\r\n"}}, {}, {}},
        {"a pause past the time-out inside a line, the rest, then at once a program without a header: filed",
         [&] { clock.Skip(5300ms); }, rest + "%\r\n(PROGRAM X)\r\nN1 X5\r\nM30\r\n%\r\n",
         {{"New Program 1.prg", "%\r\n(PROGRAM X)\r\nN1 X5\r\nM30\r\n%\r\n"}},
         {{"PAUSEIN.rcv", header("PAUSEIN") + cut}, {"PAUSEIN Rest.rcv", rest}},
         {"No End Of Program Came, Then Nothing For 5 Seconds: No Program Was Stored.",
          std::to_string(rest.size()) + restWhy}},
        // The control ended the line, then the program: whole up to its end mark.
        {"a pause within the time-out inside the last line, then its line end and the end mark: whole",
         [&] { clock.Skip(1500ms); }, "\r\n%\r\nN1 X5\r\nN2 M30\r\n%\r\n",
         {{"PAUSEIN.prg", "%\r\nN1 X1.000\r\nN2 Y212.0\r\n%\r\n"}, {"New Program 1.prg", "N1 X5\r\nN2 M30\r\n%\r\n"}}, {}, {}},
        {"a pause within the time-out inside a line, then at once a tape: broken off, the next filed",
         [&] { clock.Skip(3000ms); }, "%\r\nN1 X5\r\nN2 M30\r\n%\r\n",
         {{"New Program 1.prg", "%\r\nN1 X5\r\nN2 M30\r\n%\r\n"}}, {{"PAUSEIN.rcv", header("PAUSEIN") + cut}},
         {"Its Last Line Was Cut Off, Then The Next Program Began: No Program Was Stored."}},
        {"a pause within the time-out inside a line, then at once a header: broken off, the next under its name",
         [&] { clock.Skip(1000ms); }, header("NEXTH4") + "%\r\nN1 X5\r\n%\r\n",
         {{"NEXTH4.prg", "%\r\nN1 X5\r\n%\r\n"}}, {{"PAUSEIN.rcv", header("PAUSEIN") + cut}},
         {"No End Of Program Came Before The Next Program's Header: No Program Was Stored."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Standard();
        Start();
        UseSettings({{16, "Time Out : 5000"}});
        Open();
        background.PendingMessages.clear();
        Feed(header("PAUSEIN") + cut);
        c.breakIt();
        Feed(c.after);
        clock.Skip(6s);
        Turn();
        std::map<std::string, std::string> filed, kept;
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg"))
            filed[name] = ReadFileBytes(suite.JobDirectory + name).value_or("<unreadable>");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv"))
            kept[name] = ReadFileBytes(suite.JobDirectory + name).value_or("<unreadable>");
        EXPECT_EQ(filed, c.filed);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(background.PendingMessages.size(), c.told.size());
        for (std::size_t i = 0; i < c.told.size() && i < background.PendingMessages.size(); ++i) {
            const std::string& text = background.PendingMessages[i];
            EXPECT_EQ(text.substr(0, text.find("\n\n")), "Incomplete Data Received On COM5 !") << text;
            EXPECT_NE(text.find("\n\n" + c.told[i] + "\n\n"), std::string::npos) << text;
        }
        // Once the line has been quiet, what comes is a program of its own.
        Feed("N7\r\n%\r\n");
        const std::string next = c.filed.count("New Program 1.prg") ? "New Program 2.prg" : "New Program 1.prg";
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", next), "N7\r\n%\r\n");
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv")) RemoveFile(suite.JobDirectory + name);
    }
}

// Streams that were misfiled or told wrongly: each ends in the files named, in the order the
// bytes came, with the number of boxes given; nothing else is stored or kept.
TEST_F(BackgroundTest, EachStreamEndsWhereItBelongsWithOneBoxAtMost) {
    struct Case {
        const char* what;
        std::map<int, std::string> settings;
        std::vector<std::string> chunks;  // sent one after the other, no quiet between
        std::vector<std::pair<std::string, std::string>> files;  // in the job directory, in order
        std::size_t boxes;
        std::string firstBox;  // its beginning
    };
    const std::string header = "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19SLOW3\r\n";
    const Case cases[] = {
        {"noise, then a program without a header: stored from its opening end mark", {},
         {"\x81\x92\x03", "%\r\nN1 X5\r\n%\r\n"},
         {{"Received.rcv", "\x81\x92\x03"}, {"New Program 1.prg", "%\r\nN1 X5\r\n%\r\n"}}, 1,
         "Noise Received On COM5 Before A Program !\n\n3 Characters Came Before The Program: 2 Characters Above 127 On A "
         "7-Bit Line, 1 Control Character (Code 3). The Program Was Taken From The End Of Program Mark That Opened It On."},
        {"one burst of junk in pieces: one file, one box", {{16, "Time Out : 5000"}},
         {"\x81" "AB%\x92", "CD%\x93" "E", "F%\xfe"},
         {{"Received.rcv", "\x81" "AB%\x92" "CD%\x93" "EF%\xfe"}}, 1,
         "No NC Program Received On COM5 !\n\n4 Characters Above 127 On A 7-Bit Line: No Program Was Stored."},
        {"lines ended CR CR LF, end of program CR LF \"%\"", {{12, "End : 1,13,1,10,1,37"}},
         {"N1 X5\r\r\nN2\r\r", "\n%"},
         {{"New Program 1.prg", "N1 X5\r\nN2\r\n%\r\n"}}, 0, ""},
        // Last: what comes after a program the close cut is its rest.
        {"a header program cut off: kept under the name its header gave", {},
         {header + "%\r\nN1 X5\r\nN2"},
         {{"SLOW3.rcv", header + "%\r\nN1 X5\r\nN2"}}, 1,
         "Incomplete Data Received On COM5 !\n\nThe Background Receive Was Closed Before The End Of Program Came"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        background.PendingMessages.clear();
        UseSettings(c.settings);
        Open();
        std::string stream;
        for (const std::string& chunk : c.chunks) {
            Feed(chunk);
            stream += chunk;
        }
        // The line falls quiet, then the receive is closed.
        clock.Skip(6s);
        Turn();
        background.CloseBackgroundReceive();
        std::vector<std::string> names, places;
        for (const auto& [name, bytes] : c.files) {
            EXPECT_TRUE(ReadFileBytes(suite.JobDirectory + name).value_or("<missing>") == bytes) << name;
            names.push_back(name);
            places.push_back(suite.JobDirectory + name);
        }
        std::vector<std::string> there = test::FilesWith(suite.JobDirectory, ".prg");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".rcv")) there.push_back(name);
        std::sort(there.begin(), there.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(there, names);
        EXPECT_TRUE(test::EveryByteInOnePlace(stream, places));
        ASSERT_EQ(background.PendingMessages.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(background.PendingMessages[0].rfind(c.firstBox, 0), 0u) << background.PendingMessages[0];
        }
        for (const std::string& name : there) RemoveFile(suite.JobDirectory + name);
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
    }
}

}  // namespace
}  // namespace tarnivex
