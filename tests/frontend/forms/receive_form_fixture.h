// The receive dialog of the front end, offscreen, on a machine whose control is simulated on COM3: the
// fixture of the receive dialog's tests.
#pragma once

#include "frontend/forms/receive_form.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/suite.h"
#include "dialog_fixture.h"
#include "fixtures/event_wait.h"
#include "fixtures/forms_app.h"
#include "common/last_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/background_receive.h"
#include "frontend/forms/background_receiver.h"
#include "frontend/forms/front_end.h"
#include "frontend/forms/news_form.h"
#include "frontend/received_bytes.h"
#include "platform/files.h"

namespace tarnivex::test {

using namespace std::chrono_literals;

inline std::vector<std::string> TextCms(int port) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : 10000"};
}

// The usual suite on machine 1 (PUNCH1): its control on COM3, a second control on COM5; the
// background receive on COM5 unless a test moves it.
class ReceiveFormTest : public ::testing::Test {
protected:
    ReceiveFormTest() : tree(dir) {
        test::FormsApp();
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                                    {"COM3, " + control.DevicePath(), "COM5, " + other.DevicePath(), "******"});
        test::SuiteTree::WriteLines(tree.DataFile("PUNCH1.cms"), TextCms(3));
        Background(5);
        suite.StartDirectory = tree.ProgramDirectory();
    }
    void Background(int port) const {
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms", TextCms(port));
    }
    void Load() {
        window = std::make_unique<FrontEnd>(suite, ui);
        const Status s = window->Form_Load();
        ASSERT_TRUE(s.Ok) << s.Text();
        MakeDirectories(suite.JobDirectory);
    }
    ReceiveForm* Open(const std::string& key = "CommsItem(2)") {
        QAction* action = window->MenuAction(key);
        EXPECT_TRUE(action && action->isVisible() && action->isEnabled()) << key;
        if (!action) return nullptr;
        action->trigger();
        QCoreApplication::processEvents();
        return window->ReceiveDialog();
    }
    // Types the name and presses Ok; the control starts once the dialog's port is open, and
    // `during` runs on every pass of events while the port is open.
    void Receive(ReceiveForm* form, const std::string& name, ControlScript* script,
                 std::function<void()> during = {}) {
        form->ReceiveCombo->setEditText(QString::fromStdString(name));
        bool started = false;
        bool overdue = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        ui.onEvents = [&, during, script, form, name] {
            if (!window->Receiver->Port.Taken()) return;
            if (!started && script) {
                started = true;
                script->Start();
            }
            if (during) during();
            // A safety net only: a transfer that never ends by itself is a fault of the test's case.
            if (!overdue && std::chrono::steady_clock::now() > deadline) {
                overdue = true;
                ADD_FAILURE() << "the receive of " << name << " did not end by itself; aborted";
                form->ReceiveAbrt_Click();
            }
        };
        ui.onWait = ui.onEvents;  // a wait is a pass of events too
        form->ReceiveOk_Click();
        ui.onEvents = ui.onWait = nullptr;
    }
    // Lets the main window's events run (the background receive) until `done`.
    bool EventsUntil(const std::function<bool()>& done) {
        return test::TurnUntil(done, [this] { Idle(10ms); });
    }
    // Lets the main window's events run (the background receive) for a while.
    void Idle(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobDirectory + name).value_or("<missing>");
    }
    // What the background receive told: its notice, never a box.
    std::vector<std::string> Told() const { return window->News->Texts(); }
    // The background receive listens: its port open and not lent to a dialog's transfer.
    bool BackgroundOpen() const { return window->Receiver->Receive.Engine().IsOpen() && !window->Receiver->Receive.Lent(); }

    test::TempDir dir;
    test::SuiteTree tree;
    SimControl control;  // COM3, the machine's control
    SimControl other;    // COM5
    Suite suite;
    test::ScriptedUi ui;
    std::unique_ptr<FrontEnd> window;
};

}  // namespace tarnivex::test
