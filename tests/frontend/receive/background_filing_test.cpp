// Filing received programs: the names a folder gives, what filing costs whatever the folder holds, letter
// case as the folder is now, and programs filed while the window does nothing.
#include <gtest/gtest.h>

#include "background_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::BackgroundTest;

// A header program and one without a name come while the window's thread does nothing at
// all (no turn, as under a box or a long job): both are filed and logged all the same. What the
// window shows of them (the replaced program's message, the panel) comes with its next turn.
TEST_F(BackgroundTest, ProgramsAreFiledWhileTheWindowDoesNothing) {
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "PLATE.prg", "old"));
    std::atomic<int> woken{0};
    background.SetHooks({[this](const ReceivePanel& p) { panel = p; }, {}, {}, {}, [&woken] { ++woken; }});
    background.OpenBackgroundReceive();
    ASSERT_TRUE(background.Engine().IsOpen());
    sim.Send("\x17PUNCH1\r\n\x18Tarnivex\r\n\x19PLATE\r\nN1 X1\r\n%\r\nN2 X2\r\n%");
    // The test's thread is the window's: it only looks at the disk.
    test::TurnUntil([&] { return LogLines() >= 2; }, [] { std::this_thread::sleep_for(5ms); });
    EXPECT_EQ(Log(),
              "PLATE in Tarnivex for Punch One 20 Station\r\n"
              "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "PLATE.prg"), "N1 X1\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N2 X2\r\n%\r\n");
    EXPECT_GT(woken.load(), 0);
    background.WaitUntilFiled();
    ASSERT_EQ(background.PendingMessages.size(), 1u);
    EXPECT_EQ(background.PendingMessages[0], "\"PLATE\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
    EXPECT_EQ(panel.Lines.size(), 2u);
}

// Filing a program looks at no more of its folder when the folder holds 5,000 programs than
// when it holds 10: a new name, a name that replaces a program spelled in another letter case,
// and a program without a name. Each is filed as it always was.
TEST_F(BackgroundTest, FilingAProgramCostsTheSameWhateverTheFolderHolds) {
    const auto program = [](const std::string& name, const std::string& block) {
        return (name.empty() ? std::string() : "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\n") + block + "\r\n%\r\n";
    };
    std::map<int, test::FolderReads> reads;
    for (const int files : {10, 5000}) {
        SCOPED_TRACE(files);
        tree.Standard();
        Start();
        for (int n = 1; n <= files; ++n) {
            const int fd = ::open((suite.JobDirectory + "Part " + std::to_string(n) + ".prg").c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "plate.prg", "old"));
        Open();
        // The first program of a receive may look the folder over.
        sim.Send(program("FIRST", "N1"));
        ASSERT_TRUE(TurnUntil([&] { return LogLines() == 1; }));
        test::CountListingsOf(suite.JobDirectory);
        sim.Send(program("NEW1", "N2") + program("PLATE", "N3") + program("", "N4"));
        ASSERT_TRUE(TurnUntil([&] { return LogLines() == 4; }));
        reads[files] = test::ListingsCounted();
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "NEW1.prg"), "N2\r\n%\r\n");
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "plate.prg"), "N3\r\n%\r\n");
        EXPECT_EQ(Job("PUNCH1", "Tarnivex", "New Program 1.prg"), "N4\r\n%\r\n");
        EXPECT_EQ(Log(),
                  "FIRST in Tarnivex for Punch One 20 Station\r\n"
                  "NEW1 in Tarnivex for Punch One 20 Station\r\n"
                  "PLATE in Tarnivex for Punch One 20 Station\r\n"
                  "New Program 1 in Tarnivex for Punch One 20 Station\r\n");
        const std::vector<std::string> there = test::FilesWith(suite.JobDirectory, ".prg");
        EXPECT_EQ(there.size(), static_cast<std::size_t>(files) + 4);
        EXPECT_EQ(std::count(there.begin(), there.end(), "PLATE.prg"), 0);
        Turn();
        ASSERT_EQ(background.PendingMessages.size(), 1u);
        EXPECT_EQ(background.PendingMessages[0], "\"PLATE\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !");
        background.PendingMessages.clear();
        background.CloseBackgroundReceive();
        RemoveFile(tree.ProgramDirectory() + "Receive.lst");
        for (const std::string& name : there) RemoveFile(suite.JobDirectory + name);
    }
    EXPECT_EQ(reads[10].Listings, reads[5000].Listings);
    EXPECT_EQ(reads[10].Names, reads[5000].Names);
}

// Letter case, as the folder is now: a program another program puts in the folder after the
// receive has filed there is replaced by a received program of that name in any letter case,
// never written beside it; the replaced file keeps its spelling, the log and the message the
// header's. Programs that come in one burst are filed and logged in the order they came.
TEST_F(BackgroundTest, AReceivedNameFindsTheProgramWhateverItsLetterCaseAndBurstsKeepTheirOrder) {
    Open();
    const auto program = [](const std::string& name, int n) {
        return "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19" + name + "\r\nN" + std::to_string(n) + "\r\n%\r\n";
    };
    sim.Send(program("FIRST", 1));
    ASSERT_TRUE(TurnUntil([&] { return LogLines() == 1; }));
    // Another program adds one; its folder shows the change.
    ASSERT_TRUE(ReplaceFile(suite.JobDirectory + "Bracket.PRG", "theirs"));
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, suite.JobDirectory.c_str(), past, 0), 0);
    std::string burst = program("BRACKET", 2);
    std::string log = "FIRST in Tarnivex for Punch One 20 Station\r\nBRACKET in Tarnivex for Punch One 20 Station\r\n";
    for (int n = 3; n <= 30; ++n) {
        burst += program("P" + std::to_string(n), n);
        log += "P" + std::to_string(n) + " in Tarnivex for Punch One 20 Station\r\n";
    }
    burst += program("first", 31);
    log += "first in Tarnivex for Punch One 20 Station\r\n";
    sim.Send(burst);
    ASSERT_TRUE(TurnUntil([&] { return LogLines() == 31; }));
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "Bracket.PRG"), "N2\r\n%\r\n");
    EXPECT_EQ(Job("PUNCH1", "Tarnivex", "FIRST.prg"), "N31\r\n%\r\n");
    EXPECT_EQ(test::FilesWith(suite.JobDirectory, ".prg").size(), 29u);
    Turn();
    EXPECT_EQ(background.PendingMessages,
              (std::vector<std::string>{"\"BRACKET\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !",
                                        "\"first\" In Tarnivex For Punch One 20 Station Was Replaced By A Received Program !"}));
}

// Filing looks at the folder once, then at the one name it gives: a burst of programs costs
// the same whatever the folder holds.
TEST(NewProgramNamesTest, TheNextNameCostsTheSameWhateverTheFolderHolds) {
    struct Case {
        const char* what;
        int held;                       // "New Program 1" .. this many in the folder
        std::vector<int> holes;         // numbers among them missing
        std::vector<std::string> more;  // other names in the folder
        std::vector<std::string> first; // the names given first, in order
    };
    const Case cases[] = {
        {"an empty folder", 0, {}, {}, {"New Program 1", "New Program 2"}},
        {"two thousand programs", 2000, {}, {}, {"New Program 2001", "New Program 2002"}},
        {"holes are filled first, lowest first", 5000, {7, 4000}, {}, {"New Program 7", "New Program 4000", "New Program 5001"}},
        {"names the disk matches ignoring case count as taken", 0, {},
         {"new program 1.PRG", "NEW PROGRAM 2.prg", "New Program 03.prg", "New Program 3.drw", "Other.prg"},
         {"New Program 3", "New Program 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> names(c.more.begin(), c.more.end());
        for (int n = 1; n <= c.held; ++n)
            if (std::find(c.holes.begin(), c.holes.end(), n) == c.holes.end())
                names.insert("New Program " + std::to_string(n) + ".prg");
        int lists = 0;
        int looks = 0;
        NewProgramNames given({[&](const std::string& folder) {
                                   EXPECT_EQ(folder, "/job/");
                                   ++lists;
                                   return std::vector<std::string>(names.begin(), names.end());
                               },
                               [&](const std::string& path) {
                                   ++looks;
                                   return names.count(path.substr(std::string("/job/").size())) > 0;
                               }});
        for (const std::string& expected : c.first) {
            const std::string name = given.Next("/job/");
            EXPECT_EQ(name, expected);
            names.insert(name + ".prg");  // filed
        }
        // A burst of fifty more: one look at the disk each, the folder listed once in all.
        looks = 0;
        for (int i = 0; i < 50; ++i) names.insert(given.Next("/job/") + ".prg");
        EXPECT_EQ(lists, 1);
        EXPECT_EQ(looks, 50);
    }
    // A name someone else took since the folder was listed is seen and passed over.
    std::set<std::string> names;
    NewProgramNames given({[&](const std::string&) { return std::vector<std::string>(names.begin(), names.end()); },
                           [&](const std::string& path) { return names.count(path.substr(5)) > 0; }});
    EXPECT_EQ(given.Next("/job/"), "New Program 1");
    names.insert("New Program 2.prg");
    EXPECT_EQ(given.Next("/job/"), "New Program 3");
    // Another folder has its own numbers.
    EXPECT_EQ(given.Next("/other/"), "New Program 1");
}

}  // namespace
}  // namespace tarnivex
