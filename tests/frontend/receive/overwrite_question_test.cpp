// The receive dialog's overwrite question while the control is sending: the dialog has its port
// before it asks, so what comes while the question is open is filed or kept like any other
// bytes, and the program after the answer is the dialog's.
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

const std::string kQuestion = "\"KEEP\" Already Exists !\n\nOverwrite It ?";

TEST(OverwriteQuestionTest, WhatComesWhileTheQuestionIsOpenIsFiledAndTheNextProgramIsTheDialogs) {
    const std::string first = "%\r\nN1 X1.000\r\nN2 M30\r\n%\r\n";
    const std::string second = "%\r\nN1 X2.000\r\nN2 M30\r\n%\r\n";
    const std::string third = "%\r\nN1 X3.000\r\nN2 M30\r\n%\r\n";
    struct Case {
        const char* what;
        int port;                 // 1: the background's own, 2: one it does not hold
        MessageAnswer answer;
        std::map<std::string, std::string> filed;  // the job directory's programs afterwards
    };
    const Case cases[] = {
        {"a port of its own, Yes", 2, MessageAnswer::Yes,
         {{"New Program 1", first}, {"New Program 2", second}, {"KEEP", third}}},
        {"the background's port, Yes", 1, MessageAnswer::Yes,
         {{"New Program 1", first}, {"New Program 2", second}, {"KEEP", third}}},
        {"a port of its own, No: nothing is lost, the old program stays", 2, MessageAnswer::No,
         {{"New Program 1", first}, {"New Program 2", second}, {"KEEP", "old"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowsFixture f(c.port);
        ASSERT_TRUE(ReplaceFile(f.suite.JobDirectory + "KEEP.prg", "old").Ok);
        ReceiveSession session(*f.port, f.view, f.clock);
        LoadReceiveSettings(session, f.suite);
        test::SimControl& control = c.port == 1 ? f.com1 : f.com2;
        bool asked = false;
        bool filedMeanwhile = false;
        f.ui.onMessage = [&](const Message& m) {
            if (m.text != kQuestion) return;
            asked = true;
            // The control sends two programs while the operator reads the question; the
            // window's receive goes on meanwhile, as a modal box lets it.
            control.Send(first + second);
            f.IdleUntil([&] { return FileExists(f.suite.JobDirectory + "New Program 2.prg"); });
            filedMeanwhile = FileExists(f.suite.JobDirectory + "New Program 2.prg");
        };
        f.ui.Answer(c.answer);
        f.ui.AllowUnexpected();
        bool sent = false;
        const auto deadline = Clock::now() + 20s;
        f.ui.onEvents = [&] {
            // The next program, once the dialog waits for it.
            if (!sent && !f.view.statuses.empty()) {
                sent = true;
                control.Send(third);
            }
            f.WindowPass();
            if (Clock::now() > deadline) f.view.abort = true;
        };
        const ReceiveStoreResult result = ConfirmReceiveAndStore(session, f.ui, f.suite, f.comms, "KEEP");
        f.ui.onEvents = nullptr;
        f.ui.onMessage = nullptr;
        EXPECT_TRUE(asked);
        EXPECT_TRUE(filedMeanwhile);
        EXPECT_EQ(result.Declined, c.answer == MessageAnswer::No);
        EXPECT_EQ(result.Stored, c.answer == MessageAnswer::Yes);
        if (c.answer == MessageAnswer::No) {
            // Declined before the transfer: no transfer layout, no message but the question.
            EXPECT_EQ(f.view.layouts, 0);
            EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{kQuestion});
        }
        f.IdleUntil([] { return false; }, 300ms);
        std::map<std::string, std::string> filed;
        for (const std::string& name : test::FilesWith(f.suite.JobDirectory, ".prg"))
            filed[name.substr(0, name.size() - 4)] = f.Job(name);
        EXPECT_EQ(filed, c.filed);
        EXPECT_TRUE(f.Kept().empty());
    }
}

}  // namespace
}  // namespace tarnivex
