// The send dialog of the front end, offscreen, on a machine whose control is simulated on COM3: the
// fixture of the send dialog's tests.
#pragma once

#include "frontend/forms/send_form.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include "../send/westinghouse_fixture.h"
#include "platform/qt/qt_text.h"
#include "common/last_file.h"
#include "common/suite.h"
#include "dialog_fixture.h"
#include "fixtures/event_wait.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "frontend/received_bytes.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/receive_form.h"
#include "common/forms/search_form.h"
#include "platform/files.h"

namespace tarnivex::test {

using namespace std::chrono_literals;

// The suite's own terminal: the program header names machine, directory and program; the send
// starts at once; CR LF ends a block and "%" the program.
inline std::vector<std::string> TerminalCms(int port) {
    return {"Protocol : Tarnivex Terminal", "Port : " + std::to_string(port), "9600", "N", "8", "1",
            "Handshake : RTS/CTS", "Start : FORCE", "Start Character :", "Leader : 2,46",
            "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :", "Never Send :", "Drop :", "Time Out : 0"};
}

inline std::vector<std::string> WestinghouseCms() {
    return {"Protocol : Producer Westinghouse", "Port : 3", "9600", "E", "7", "2",
            "Character Delay : 0", "Block Pause : 0", "Segment Pause : 0"};
}

// What the control gets for one program of the terminal.
inline std::string Framed(const std::string& directory, const std::string& name, const std::string& body) {
    return "\x17PUNCH1\r\n\x18" + directory + "\r\n\x19" + name + "\r\n" + body + "%";
}

// Machine 1 (PUNCH1) with its control on COM3 and another device on COM5, where the background
// receive listens unless a test moves it. Programs P1 and P2 in "Tarnivex", P3 in "Other".
class SendFormTest : public ::testing::Test {
protected:
    SendFormTest() : tree(dir) {
        test::FormsApp();
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), TerminalCms(3));
        Background(5);
        suite.StartDirectory = tree.ProgramDirectory();
        Put("Tarnivex", "P1", "N1\r\n");
        Put("Tarnivex", "P2", "N2 X10\r\nN3\r\n");
        Put("Other", "P3", "N30\r\n");
    }
    void Background(int port) const {
        std::vector<std::string> lines = TerminalCms(port);
        lines[0] = "Protocol : Standard RS232";
        lines[6] = "Handshake :";
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", lines);
    }
    void Put(const std::string& directory, const std::string& name, const std::string& text) const {
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/" + directory));
        ASSERT_TRUE(ReplaceFile(tree.JobRoot() + "PUNCH1/" + directory + "/" + name + ".prg", text).Ok);
    }
    void Load() {
        window = std::make_unique<FrontEnd>(suite, ui);
        const Status s = window->Form_Load();
        ASSERT_TRUE(s.Ok) << s.Text();
    }
    SendForm* Open(const std::string& key = "CommsItem(1)") {
        QAction* action = window->MenuAction(key);
        EXPECT_TRUE(action && action->isVisible() && action->isEnabled()) << key;
        if (!action) return nullptr;
        action->trigger();
        QCoreApplication::processEvents();
        SendForm* form = window->SendDialog();
        if (form) window->Receiver->TransferComms.SetModemSource([this] { return control.Lines(); });
        return form;
    }
    void Pick(SendForm* form, const std::string& directory, const std::string& name) {
        test::Choose(form->ProgDirList, directory);
        test::Choose(form->ProgramList, name);
        form->SelectAdd->click();
    }
    // Presses Ok; `during` runs on every pass of events; a send that never ends is aborted
    // (timedOut) so that the test cannot hang.
    void Send(SendForm* form, std::function<void()> during = {}, QPushButton* ok = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        ui.onEvents = [&, during, form] {
            if (during) during();
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut = true;
                form->SendAbrt_Click();
            }
        };
        ui.onWait = ui.onEvents;  // a wait is a pass of events too
        (ok ? ok : form->ProgramOk)->click();
        ui.onEvents = ui.onWait = nullptr;
    }
    // The background receive listens: its port open and not lent to a dialog's transfer.
    bool BackgroundOpen() const { return window->Receiver->Receive.Engine().IsOpen() && !window->Receiver->Receive.Lent(); }
    // What the control has received from `from` on, once as much as `expected` has come: a
    // send over has put its bytes on the line, and the control reads them in its own time.
    std::string Wire(const std::string& expected, std::size_t from = 0) {
        EXPECT_TRUE(control.WaitForCount(from + expected.size(), test::kEventWaitMs)) << control.ReceivedCount();
        return control.Received().substr(std::min(from, control.ReceivedCount()));
    }
    // The window's events pass until `done`.
    bool EventsUntil(const std::function<bool()>& done) {
        return test::TurnUntil(done, [] {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(10ms);
        });
    }

    test::TempDir dir;
    test::SuiteTree tree;
    SimControl control;  // COM3, the machine's control
    SimControl other;    // COM5
    Suite suite;
    test::ScriptedUi ui;
    std::unique_ptr<FrontEnd> window;
    bool timedOut = false;
};

}  // namespace tarnivex::test
