// What the background receive tells of its port: a port that hangs up again as soon as it is
// opened is told once, not at every try; once it has come back (it held for a try's time, or
// brought a program), the next failure is told again. Stepped on a simulated line and a clock
// the test drives.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/sim_line.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "background_on_com5.h"
#include "frontend/receive/background_receive.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCause = "the device hung up";

class HungUpPort {
public:
    HungUpPort() : tree(dir) {
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"COM5, /dev/tarnivex-sim5", "******"});
        test::StartWithBackgroundOnCom5(tree, suite);
        receive = std::make_unique<BackgroundReceive>(suite, line, clock, PortThreading::Stepped);
        receive->OpenBackgroundReceive();
    }

    // The port's turns and the window's until `done`, at most `mostMs` of the clock.
    bool RunUntil(const std::function<bool()>& done, std::int64_t mostMs = 20000) {
        const auto end = clock.Now() + std::chrono::milliseconds(mostMs);
        while (!done()) {
            if (clock.Now() >= end) return false;
            const auto before = clock.Now();
            receive->Engine().Step(20);
            receive->Service(0);
            if (clock.Now() == before) clock.Advance(20ms);
        }
        receive->WaitUntilFiled();
        return true;
    }
    void Run(std::int64_t ms) { (void)RunUntil([] { return false; }, ms); }
    bool Open() const { return receive->Engine().IsOpen(); }
    // The device hangs up 100 ms from now; the receive sees it and waits for the port.
    void HangUp() {
        line.LoseAt(static_cast<std::int64_t>(clock.Ms()) + 100, kCause);
        ASSERT_TRUE(RunUntil([&] { return !Open(); }));
        EXPECT_EQ(receive->StatusText(), "Waiting For COM5");
    }
    // The next try opens the port again.
    void BackAtTheNextTry() {
        const int opens = line.Opens();
        ASSERT_TRUE(RunUntil([&] { return line.Opens() > opens && Open(); }));
    }
    std::vector<std::string> Failures() const {
        std::vector<std::string> told;
        for (const std::string& m : receive->PendingMessages)
            if (m.rfind("Port COM5 (/dev/tarnivex-sim5) Failed !\n\n" + std::string(kCause) + "\n\n", 0) == 0)
                told.push_back(m);
        return told;
    }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    test::SimClock clock;
    test::SimLine line{clock};
    std::unique_ptr<BackgroundReceive> receive;
};

TEST(PortNewsTest, APortThatHangsUpAtEveryTryIsToldOnceUntilItComesBack) {
    struct Case {
        const char* what;
        std::function<void(HungUpPort&)> comeBack;  // the port, open again, works
    };
    const Case cases[] = {
        {"it stays up for a try's time",
         [](HungUpPort& p) { p.Run(BackgroundReceive::kRetryMs + 200); }},
        {"it brings a program",
         [](HungUpPort& p) {
             p.line.SendAt(static_cast<std::int64_t>(p.clock.Ms()) + 50, "%\r\nN1 X5\r\n%\r\n");
             ASSERT_TRUE(p.RunUntil([&] { return FileExists(p.suite.JobDirectory + "New Program 1.prg"); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HungUpPort p;
        ASSERT_TRUE(p.Open());
        p.HangUp();
        ASSERT_EQ(p.Failures().size(), 1u);
        EXPECT_EQ(p.receive->PendingMessages.size(), 1u);
        // Opened again at each try, hung up again at once: nothing more is said.
        for (int i = 0; i < 4; ++i) {
            p.BackAtTheNextTry();
            p.HangUp();
        }
        EXPECT_EQ(p.Failures().size(), 1u);
        EXPECT_EQ(p.receive->PendingMessages.size(), 1u);
        // Back for good: the next failure is news again, told once.
        p.BackAtTheNextTry();
        c.comeBack(p);
        ASSERT_TRUE(p.Open());
        p.HangUp();
        EXPECT_EQ(p.Failures().size(), 2u);
        p.BackAtTheNextTry();
        p.HangUp();
        EXPECT_EQ(p.Failures().size(), 2u);
    }
}

}  // namespace
}  // namespace tarnivex
