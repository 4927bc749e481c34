// A receive dialog whose program the time-out ended: what the control sends after the pause is
// the rest of that program, kept aside beside it under the dialog's name, never a program of
// its own.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::WindowsFixture;
using Clock = std::chrono::steady_clock;

TEST(DialogTimeOutTest, TheRestAfterATimeOutGoesBesideTheDialogsProgram) {
    const std::string cut = "%\r\nN10 X1.000 Y2.000\r\nN20 X4 Y212.0";
    const std::string rest = "28 T1\r\nN30 X5.000\r\nN40 M30\r\n%\r\n";
    for (const int port : {2, 1}) {
        SCOPED_TRACE(port == 2 ? "a port of the dialog's own" : "the background's port");
        WindowsFixture f(port, 3000, 3000);
        ReceiveSession session(*f.port, f.view, f.clock);
        LoadReceiveSettings(session, f.suite);
        test::SimControl& control = port == 1 ? f.com1 : f.com2;
        int step = 0;
        const auto deadline = Clock::now() + 20s;
        f.ui.AllowUnexpected();
        f.ui.onEvents = [&] {
            PortEngine* engine = f.port->Engine();
            if (step == 0 && !f.view.statuses.empty() && engine) {
                control.Send(cut);
                ++step;
            } else if (step == 1 && engine && engine->BytesRead() >= cut.size()) {
                // The control pauses past the time-out inside a line.
                f.clock.Skip(3100ms);
                ++step;
            }
            f.WindowPass();
            if (Clock::now() > deadline) f.view.abort = true;
        };
        const ReceiveStoreResult result = ReceiveAndStore(session, f.ui, f.suite, f.comms, "DLG");
        f.ui.onEvents = nullptr;
        EXPECT_FALSE(result.Stored);
        // Then it goes on, before the line has been quiet once more; the rest ends with the
        // line's next quiet.
        control.Send(rest);
        f.IdleUntil([&] { return FileExists(f.suite.JobDirectory + "DLG Rest.rcv"); });
        std::map<std::string, std::string> kept;
        for (const std::string& name : f.Kept()) kept[name] = f.Job(name);
        EXPECT_EQ(kept, (std::map<std::string, std::string>{{"DLG.rcv", cut}, {"DLG Rest.rcv", rest}}));
        EXPECT_TRUE(test::FilesWith(f.suite.JobDirectory, ".prg").empty());
    }
}

}  // namespace
}  // namespace tarnivex
