// A receive dialog on the background receive's own port, its Ok pressed at each moment of a
// program the control is sending: the program is whole wherever it goes, and the dialog says
// where the program coming in now goes.
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Header;
using test::WindowsFixture;
using Clock = std::chrono::steady_clock;

const std::string kBehindNote = "Waiting To Receive\n\nOPEN1\nA Program Coming In Now Goes To Its Own Name First";

TEST(DialogMomentTest, AProgramIsWholeWhateverMomentTheDialogTakesThePort) {
    struct Case {
        const char* what;
        std::string before;  // sent, then 0.7 s, then Ok
        std::string after;   // sent once the dialog waits
        std::string elsewhere;  // where the first program goes when it is not the dialog's
        std::string next;       // sent once it is there
        std::map<std::string, std::string> filed;  // the job directory's programs
    };
    const std::string rest = "N10 X1\r\nN20 M30\r\n%\r\n";
    const std::string other = "%\r\nN5 X5\r\n%\r\n";
    const Case cases[] = {
        {"Ok before anything came", "", "%\r\n" + rest, "", "", {{"OPEN1", "%\r\n" + rest}}},
        {"Ok just after the opening \"%\" line: the program keeps it", "%\r\n", rest, "", "",
         {{"OPEN1", "%\r\n" + rest}}},
        {"Ok inside the first block: the program is the dialog's", "%\r\nN10 X", rest.substr(5), "", "",
         {{"OPEN1", "%\r\n" + rest}}},
        {"Ok after a whole block: that program goes to its own name, the next is the dialog's", "%\r\nN10 X1\r\n",
         rest.substr(8), "New Program 1", other, {{"New Program 1", "%\r\n" + rest}, {"OPEN1", other}}},
        {"Ok inside a header program: it goes to its header's name, the next is the dialog's",
         Header("MIDY3") + "%\r\n", rest, "MIDY3", other, {{"MIDY3", "%\r\n" + rest}, {"OPEN1", other}}},
    };
    for (const Case& c : cases) {
        WindowsFixture f(1);
        ReceiveSession session(*f.port, f.view, f.clock);
        LoadReceiveSettings(session, f.suite);
        if (!c.before.empty()) {
            f.com1.Send(c.before);
            f.IdleUntil([] { return false; }, 700ms);
        }
        int step = 0;
        Clock::time_point taken{};
        const auto deadline = Clock::now() + 20s;
        f.ui.AllowUnexpected();
        f.ui.onEvents = [&] {
            if (taken == Clock::time_point{} && f.port->Taken()) taken = Clock::now();
            // The rest comes while the operator reads the dialog's status.
            if (step == 0 && taken != Clock::time_point{} && Clock::now() - taken > 300ms) {
                f.com1.Send(c.after);
                ++step;
            } else if (step == 1 && !c.elsewhere.empty() && FileExists(f.suite.JobDirectory + c.elsewhere + ".prg")) {
                f.com1.Send(c.next);
                ++step;
            }
            f.WindowPass();
            if (Clock::now() > deadline) f.view.abort = true;
        };
        const ReceiveStoreResult result = ReceiveAndStore(session, f.ui, f.suite, f.comms, "OPEN1");
        f.IdleUntil([] { return false; }, 300ms);
        f.ui.onEvents = nullptr;
        EXPECT_TRUE(result.Stored) << c.what;
        ASSERT_FALSE(f.ui.messages.empty()) << c.what;
        EXPECT_EQ(f.ui.Texts().back(), "\"OPEN1\" Received !") << c.what;
        for (const auto& [name, text] : c.filed) EXPECT_EQ(f.Job(name + ".prg"), text) << c.what << ": " << name;
        EXPECT_EQ(test::FilesWith(f.suite.JobDirectory, ".prg").size(), c.filed.size()) << c.what;
        EXPECT_TRUE(f.Kept().empty()) << c.what;
        const bool said = std::find(f.view.statuses.begin(), f.view.statuses.end(), kBehindNote) != f.view.statuses.end();
        EXPECT_EQ(said, !c.elsewhere.empty()) << c.what;
    }
}

// Twelve programs without an opening mark back to back: the dialog takes the first, the port
// goes back to the background with the rest coming, and each of the eleven begins with its
// first block.
TEST(DialogMomentTest, ProgramsAfterTheDialogsAreFiledByTheBackgroundFromTheirFirstBlock) {
    WindowsFixture f(1);
    ReceiveSession session(*f.port, f.view, f.clock);
    LoadReceiveSettings(session, f.suite);
    const auto program = [](int n) { return "N1 X" + std::to_string(n) + "\r\nN2 M30\r\n%\r\n"; };
    std::string stream;
    for (int n = 1; n <= 12; ++n) stream += program(n);
    bool sent = false;
    const auto deadline = Clock::now() + 20s;
    f.ui.AllowUnexpected();
    f.ui.onEvents = [&] {
        if (!sent && f.port->Taken()) {
            sent = true;
            f.com1.Send(stream);
        }
        f.WindowPass();
        if (Clock::now() > deadline) f.view.abort = true;
    };
    const ReceiveStoreResult result = ReceiveAndStore(session, f.ui, f.suite, f.comms, "FIRST");
    f.IdleUntil([&] { return FileExists(f.suite.JobDirectory + "New Program 11.prg"); });
    f.ui.onEvents = nullptr;
    EXPECT_TRUE(result.Stored);
    EXPECT_EQ(f.Job("FIRST.prg"), program(1));
    std::vector<std::string> places = {f.suite.JobDirectory + "FIRST.prg"};
    for (int n = 2; n <= 12; ++n) {
        const std::string name = "New Program " + std::to_string(n - 1) + ".prg";
        EXPECT_EQ(f.Job(name), program(n)) << name;
        places.push_back(f.suite.JobDirectory + name);
    }
    EXPECT_TRUE(test::EveryByteInOnePlace(stream, places));
    EXPECT_TRUE(f.Kept().empty());
}

}  // namespace
}  // namespace tarnivex
