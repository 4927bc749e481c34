// The background receive stores what comes on its port: programs by their end mark, under their
// header's name and folder or a new one, the receive log, and what its settings leave out.
#include <gtest/gtest.h>

#include "background_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::BackgroundTest;

TEST_F(BackgroundTest, EndMarkWithinOneChunkStoresAndTheRestStartsTheNextProgram) {
    Open();
    ASSERT_TRUE(background.Engine().IsOpen());
    Feed("AB%C");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "AB%\r\n");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(background.Collecting());
    background.CloseBackgroundReceive();  // what it was collecting goes aside
    EXPECT_EQ(Kept(), "C");
}

TEST_F(BackgroundTest, EndMarkAtTheEndOfAChunkAndAcrossChunks) {
    UseSettings({{12, "End : 2,37"}});
    Open();
    Feed("N1\r\n%");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));  // half a mark
    Feed("%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%%\r\n");
    EXPECT_FALSE(background.Collecting());  // the mark ended the chunk
    Feed("N2%x%%");  // a mismatch after "%" empties the match and is not a new start
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2%x%%\r\n");
    Feed("C");
    background.CloseBackgroundReceive();
    EXPECT_EQ(Kept(), "C");
}

TEST_F(BackgroundTest, TwoProgramsInOneChunkAreBothStoredAndLoggedInOrder) {
    Open();
    Feed("N1\r\n%N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%\r\n");
    EXPECT_EQ(Log(),
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n"
              "New Program 2 in Tarnivex for Punch One 20 Station\r\n");
    ASSERT_EQ(panel.Lines.size(), 2u);
    EXPECT_TRUE(panel.FrameVisible);
}

TEST_F(BackgroundTest, WithoutAHeaderTheProgramKeepsItsLinesWithCrLfUnderANewName) {
    MakeDirectories(suite.JobDirectory);
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "New Program 1.prg", "old"));
    UseSettings({{15, "Drop : 127"}});
    Open();
    // Blank lines, tabs, tape bytes and a dropped DEL stay as they came (the DEL gone); every
    // line end, lone CR, lone LF and CR CR LF among them, is one CR LF, the end mark's too.
    const std::string program = "\x12 N1 \t\r\n\r\nN2\rN3\x7f\nN4\r\r\n\x14%";
    Feed(program);
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "old");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"),
              std::string("\x12 N1 \t\r\n\r\nN2\r\nN3\r\nN4\r\n\x14%\r\n"));
    EXPECT_EQ(NewProgramName(suite.JobDirectory), "New Program 3");
}

TEST_F(BackgroundTest, HeaderRoutesToTheMachineAndDirectoryAndLeavesItsLinesOut) {
    struct Case {
        const char* what;
        bool singleMachine;
        std::string machine;  // as sent
        std::string stem;     // where it must go
        std::string log;
    };
    const Case cases[] = {
        {"the other machine, in another letter case", false, "combi1", "COMBI1",
         "PART7 in JOBS for Combi One Punch And Laser\r\n"},
        {"a machine not in the list goes to the current one", false, "NOPE9", "PUNCH1",
         "PART7 in JOBS for Punch One 20 Station\r\n"},
        {"a suite of one machine logs no machine", true, "ONLY1", "ONLY1", "PART7 in JOBS\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Standard();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        if (c.singleMachine) {
            tree.WriteMachineList({"1, \"Only Machine\", ONLY1, Kalvonis, Brevlon", "******"});
            test::MachineFiles m;
            m.stem = "ONLY1";
            tree.WriteMachineFiles(m);
        }
        Start();
        MakeDirectories(tree.JobRoot() + c.stem);  // the machine's group; its job folder is made
        Open();
        // Lone CR line ends; text before a code is ignored; blank and padded lines.
        Feed("\x17" + c.machine + "\r" + "x\x18 JOBS \r\x19PART7\r  N10 X1  \r\r\nN20\r%");
        EXPECT_EQ(Job(c.stem, "JOBS", "PART7.prg"), "N10 X1\r\nN20\r\n%\r\n");
        EXPECT_EQ(Log(), c.log);
        background.CloseBackgroundReceive();
    }
}

TEST_F(BackgroundTest, HeaderWithSomeLinesOnlyFillsTheRestFromTheCurrentJob) {
    Open();
    // Only the name line: the current machine and job directory.
    Feed("\r\n\r\n\x19 PART8\r\nN1\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "PART8.prg"), "N1\r\n%\r\n");
    // A machine code with nothing after it still makes a header: its lines are left out.
    Feed("\x17\r\nN2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2\r\n%\r\n");
    // The send's two-line header: the directory's line and the name's, no machine line.
    Feed("\x18JOBS\r\n\x19PART6\r\nN3\r\n%");
    EXPECT_EQ(Job("PUNCH1", "JOBS", "PART6.prg"), "N3\r\n%\r\n");
    // A code out of order after the name's line, with no pause before it, is no header's: its line
    // is a line of the program named X, kept in it.
    Feed("\x19X\r\n\x17Y\r\nN4\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "X.prg"), "\x17Y\r\nN4\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "X.rcv"), "<missing>");
}

TEST_F(BackgroundTest, RefusedHeaderValuesAreStoredSafelyAndTold) {
    struct Case {
        const char* what;
        std::string header;
        std::string stem, directory, file;  // where the program must be
        std::string told;                   // in the message
    };
    const std::string longName(33, 'L');
    const Case cases[] = {
        {"a slash in the directory", "\x17PUNCH1\r\n\x18../etc\r\n\x19P1\r\n", "PUNCH1", "Tarnivex", "P1.prg",
         "Directory \"../etc\" Refused"},
        {"dot dot as the directory", "\x17PUNCH1\r\n\x18..\r\n\x19P2\r\n", "PUNCH1", "Tarnivex", "P2.prg",
         "Directory \"..\" Refused"},
        {"a backslash in the name", "\x17PUNCH1\r\n\x18JOBS\r\n\x19..\\evil\r\n", "PUNCH1", "JOBS",
         "New Program 1.prg", "Program Name \"..\\evil\" Refused"},
        {"a drive as the directory", "\x17PUNCH1\r\n\x18" "A:\r\n\x19P3\r\n", "PUNCH1", "Tarnivex", "P3.prg",
         "Directory \"A:\" Refused"},
        {"an over-long name", "\x17PUNCH1\r\n\x18JOBS\r\n\x19" + longName + "\r\n", "PUNCH1", "JOBS",
         "New Program 1.prg", "Program Name \"" + longName + "\" Refused"},
        {"a path as the machine", "\x17/tmp\r\n\x18JOBS\r\n\x19P5\r\n", "PUNCH1", "JOBS", "P5.prg",
         "Machine \"/tmp\" Refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveFile(tree.JobRoot() + "PUNCH1/JOBS/New Program 1.prg");
        background.PendingMessages.clear();
        Open();
        Feed(c.header + "N1\r\n%");
        EXPECT_EQ(Job(c.stem, c.directory, c.file), "N1\r\n%\r\n");
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        const std::string& text = background.PendingMessages[0];
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        EXPECT_NE(text.find("Stored As \"" + c.file.substr(0, c.file.size() - 4) + "\" In " + c.directory),
                  std::string::npos)
            << text;
        background.CloseBackgroundReceive();
    }
    // Nothing escaped the job root.
    EXPECT_FALSE(PathExists(dir.Path() + "etc"));
    EXPECT_FALSE(PathExists(tree.JobRoot() + "evil.prg"));
}

TEST_F(BackgroundTest, AFailedStoreKeepsTheOldProgramAndTheDataAndLogsNothing) {
    // The target's name is taken by a folder: the new program cannot replace it.
    MakeDirectories(suite.JobDirectory + "PART9.prg");
    Open();
    Feed("\r\n\r\n\x19PART9\r\nN1\r\n%");
    EXPECT_TRUE(DirectoryExists(suite.JobDirectory + "PART9.prg"));
    // Kept under a program's name of its own: it is a whole program.
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N1\r\n%\r\n");
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst")) << Log();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_NE(background.PendingMessages[0].find("Received Data Kept As " + suite.JobDirectory + "New Program 1.prg"),
              std::string::npos)
        << background.PendingMessages[0];
    // The receive goes on.
    Feed("N2\r\n%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 2.prg"), "N2\r\n%\r\n");
}

TEST_F(BackgroundTest, ShortLogAndShortProgramsAreDiscarded) {
    ASSERT_TRUE(ReplaceFile(tree.ProgramDirectory() + "Receive.lst", "ab\n"));
    Open();
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst"));
    EXPECT_FALSE(panel.FrameVisible);
    Feed("%");  // a mark alone opens a tape: no program, no log line
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 1.prg"));
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.lst"));
    Feed("X%");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "%X%\r\n");
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(panel.FrameVisible);
    // One byte at the end mark (the mark itself dropped): no program, no log line.
    UseSettings({{15, "Drop : 37"}});
    Open();
    Feed("Y%");
    EXPECT_FALSE(FileExists(suite.JobDirectory + "New Program 2.prg"));
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.tmp"));
    EXPECT_EQ(Log(), "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
}

TEST_F(BackgroundTest, PortOffOrEmptyEndMarkStoresNothing) {
    ASSERT_TRUE(ReplaceFile(tree.ProgramDirectory() + "Receive.lst", "P1 in J1\r\n"));
    // Port 0: nothing opened, no message, the panel still filled; a file cut short is read as
    // far as it goes.
    UseSettings({{2, "Port : 0"}}, 2);
    Open();
    EXPECT_FALSE(background.BackgroundActive);
    EXPECT_FALSE(background.Engine().IsOpen());
    EXPECT_TRUE(background.PendingMessages.empty());
    EXPECT_TRUE(panel.FrameVisible);
    EXPECT_EQ(panel.Lines, std::vector<std::string>{"P1 in J1"});
    // The same short file with a port: listening, and without an end mark nothing is stored.
    UseSettings({{2, "Port : 5"}, {3, "9600"}, {4, "N"}, {5, "8"}, {6, "1"}}, 6);
    Open();
    EXPECT_TRUE(background.Engine().IsOpen());
    Feed("N1\r\n%");
    EXPECT_EQ(ListDirectory(suite.JobDirectory).size(), 0u);
    EXPECT_TRUE(background.Collecting());
    EXPECT_TRUE(background.PendingMessages.empty());
    // Closed with it: nothing received is thrown away.
    background.CloseBackgroundReceive();
    EXPECT_FALSE(FileExists(tree.ProgramDirectory() + "Receive.tmp"));
    EXPECT_EQ(Kept(), "N1\r\n%");
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0],
              "Incomplete Data Received On COM5 !\n\nThe Background Receive Was Closed Before The End Of Program Came: "
              "No Program Was Stored.\n\nThe Data Received Was Kept As " + suite.JobDirectory + "Received.rcv");
}

// Programs as the post writes them, each behind the suite's header, sent back to back (in
// chunks, with and without a pause between them): each is filed under its own name, the second
// replacing its old copy, and nothing else is stored or kept aside.
TEST_F(BackgroundTest, ProgramsBackToBackAreEachFiledUnderTheirOwnHeader) {
    UseSettings({{16, "Time Out : 5000"}});
    const auto program = [](const std::string& name, const std::string& blocks) {
        return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n%\r\n" + blocks + "%\r\n";
    };
    const std::string first = program("FIRST", "N1 G90\r\nN2 X100.000 Y50.000\r\n");
    const std::string second = program("SECOND", "N1 G90\r\nN2 X10.000 Y5.000 C0.000\r\nN3 G28\r\n");
    for (const std::chrono::milliseconds pause : {0ms, 1000ms}) {
        SCOPED_TRACE(pause.count());
        tree.Standard();
        Start();
        ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "SECOND.prg", "old"));
        Open();
        const std::string stream = first + second;
        for (std::size_t at = 0; at < stream.size(); at += 20) {
            if (pause > 0ms && at <= first.size() && first.size() < at + 20) {
                Feed(stream.substr(at, first.size() - at));
                clock.Skip(pause);
                Feed(stream.substr(first.size(), at + 20 - first.size()));
            } else {
                Feed(stream.substr(at, 20));
            }
        }
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "FIRST.prg"), "%\r\nN1 G90\r\nN2 X100.000 Y50.000\r\n%\r\n");
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "SECOND.prg"), "%\r\nN1 G90\r\nN2 X10.000 Y5.000 C0.000\r\nN3 G28\r\n%\r\n");
        // Every byte sent is in one of the two (the header's lines left out), none elsewhere.
        EXPECT_TRUE(test::EveryByteInOnePlace(stream, {suite.JobDirectory + "FIRST.prg", suite.JobDirectory + "SECOND.prg"}));
        EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg"), (std::vector<std::string>{"FIRST.prg", "SECOND.prg"}));
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".rcv").empty());
        EXPECT_TRUE(test::FilesWith(tree.ProgramDirectory(), ".rcv").empty());
        EXPECT_EQ(Log(), "FIRST in Tarnivex for Punch One 20 Station\r\nSECOND in Tarnivex for Punch One 20 Station\r\n");
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        EXPECT_EQ(background.PendingMessages[0], "\"SECOND\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
        background.PendingMessages.clear();
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
    }
}

// Programs that do not open with the end mark, back to back in one burst, alone or after
// header programs: each begins with its first block, not with the line end after the end
// mark of the one before.
TEST_F(BackgroundTest, ProgramsBackToBackWithoutAnOpeningMarkBeginWithTheirFirstBlock) {
    UseSettings({{16, "Time Out : 5000"}});
    const auto headerless = [](int n) { return "N1 X" + std::to_string(n) + "\r\nN2 M30\r\n%\r\n"; };
    const auto withHeader = [](int n) {
        return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19H" + std::to_string(n) + "\r\nN1 Y" + std::to_string(n) + "\r\n%\r\n";
    };
    struct Case {
        const char* what;
        int headerPrograms;  // sent first
        int programs;        // without a header, after them
    };
    const Case cases[] = {{"twelve in a burst", 0, 12}, {"six after six header programs", 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Standard();
        Start();
        Open();
        std::string stream;
        std::vector<std::string> places;
        for (int n = 1; n <= c.headerPrograms; ++n) {
            stream += withHeader(n);
            places.push_back(suite.JobDirectory + "H" + std::to_string(n) + ".prg");
        }
        for (int n = 1; n <= c.programs; ++n) {
            stream += headerless(n);
            places.push_back(suite.JobDirectory + "New Program " + std::to_string(n) + ".prg");
        }
        for (std::size_t at = 0; at < stream.size(); at += 64) Feed(stream.substr(at, 64));
        for (int n = 1; n <= c.headerPrograms; ++n)
            EXPECT_EQ(Job("PUNCH1", "Tarnivex", "H" + std::to_string(n) + ".prg"), "N1 Y" + std::to_string(n) + "\r\n%\r\n");
        for (int n = 1; n <= c.programs; ++n)
            EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program " + std::to_string(n) + ".prg"), headerless(n)) << n;
        EXPECT_TRUE(test::EveryByteInOnePlace(stream, places));
        EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg").size(), places.size());
        EXPECT_TRUE(test::FilesWith(suite.JobDirectory, ".rcv").empty());
        EXPECT_TRUE(background.PendingMessages.empty());
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : test::FilesWith(suite.JobDirectory, ".prg")) RemoveFile(suite.JobDirectory + name);
    }
}

}  // namespace
}  // namespace tarnivex
