// The front end's window closed, or File > Exit, while a control sends a program to the
// background receive: the part that came is kept aside and told before the program ends (the
// notice stays up after the window, and the program ends once it is closed), the same whichever
// way it was closed.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/news_form.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> TextCms(int port) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : 10000"};
}

struct CloseWay {
    const char* what;
    std::function<void(FrontEnd&)> close;
};

TEST(FrontEndCloseTest, AProgramComingInWhenTheFrontEndEndsIsKeptAsideAndToldBeforeTheEnd) {
    const CloseWay ways[] = {
        {"the window's close", [](FrontEnd& w) { w.close(); }},
        {"File > Exit", [](FrontEnd& w) { w.ExitItem_Click(); }},
    };
    for (const CloseWay& way : ways) {
        SCOPED_TRACE(way.what);
        test::FormsApp();
        test::TempDir dir;
        test::SuiteTree tree(dir);
        test::SimControl control;
        test::ScriptedUi ui;
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"COM5, " + control.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", TextCms(5));
        Suite suite;
        suite.StartDirectory = tree.ProgramDirectory();
        FrontEnd window(suite, ui);
        ASSERT_TRUE(window.Form_Load().Ok);
        MakeDirectories(suite.JobDirectory);
        int endedWith = -1;
        window.EndProgram = [&](int code) { endedWith = code; };
        const std::string part = "\x17PUNCH1\r\n\x18Tarnivex\r\n\x19PLATE\r\n%\r\nN10 G90\r\nN20 X1";
        control.Send(part);
        // Read, and framed as a program under way: the reader counts the bytes before it frames them.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while ((window.Receiver->Receive.BytesRead() < part.size() || !window.Receiver->Receive.Collecting()) &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(window.Receiver->Receive.Collecting());
        way.close(window);
        // Told in the notice; the program ends once it has been closed, not before.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(endedWith, -1);
        ASSERT_TRUE(window.News->isVisible());
        ASSERT_EQ(window.News->Texts().size(), 1u);
        EXPECT_NE(window.News->Texts()[0].find("PLATE.rcv"), std::string::npos) << window.News->Texts()[0];
        EXPECT_TRUE(ui.messages.empty());
        window.News->NewsClose->click();
        while (endedWith == -1 && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(endedWith, 0);
        EXPECT_EQ(ReadFileBytes(suite.JobDirectory + "PLATE.rcv").value_or("<missing>"), part);
    }
}

}  // namespace
}  // namespace tarnivex
