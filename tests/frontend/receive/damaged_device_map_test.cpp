// A "Devices.cfg" that is there but damaged: every transfer that would open a port from it says
// so, naming the file, and opens nothing; the simulated control on the port the map meant gets
// nothing and is never listened to.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/event_wait.h"
#include "fixtures/suite_tree.h"
#include "frontend/receive/background_receive.h"
#include "frontend/receive/receive_text.h"
#include "frontend/send_program.h"
#include "platform/files.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

// One way a map can be damaged, and what the message must say about it. Each test walks the whole
// list, so a case added to Damages() is run through the receive dialog, the send and the
// background receive alike.
struct Damage {
    const char* what;
    // Writes the map into the program folder; the control's device is COM3's.
    std::function<void(const std::string& folder, const std::string& device)> write;
    // Begins with the file name itself. The tests put only the folder in front and compare from
    // the start of the message, so text after this part is not checked.
    std::string told;  // in the message, after the file's name
};

std::vector<Damage> Damages() {
    // Makes a writer for a map given as lines. The list is captured by value because the writer
    // runs after this call has returned.
    auto lines = [](std::vector<std::string> l) {
        return [l](const std::string& folder, const std::string& device) {
            std::vector<std::string> out;
            // A copy, so the captured list keeps its "<sim>" mark for a later call.
            for (std::string line : l) {
                // 5 is the length of "<sim>": "COM3, <sim>" becomes "COM3, " followed by the
                // simulated control's device path. Lines without the mark go out unchanged.
                if (const auto at = line.find("<sim>"); at != std::string::npos) line.replace(at, 5, device);
                out.push_back(line);
            }
            test::SuiteTree::WriteLines(folder + "Devices.cfg", out);
        };
    };
    return {
        {"a folder in the file's place",
         [](const std::string& folder, const std::string&) {
             // The file has to go first: a directory cannot be created while a file holds its
             // name.
             RemoveFile(folder + "Devices.cfg");
             std::filesystem::create_directory(folder + "Devices.cfg");
         },
         "Devices.cfg: cannot be read (Is a directory)"},
        {"a line cut short", lines({"COM5, /dev/pts/99", "COM3, /dev/"}), "Devices.cfg, line 2: \"COM3, /dev/\""},
        {"a line that is no port and device", lines({"COM3, <sim>", "modem on the second port", "******"}),
         "Devices.cfg, line 2: \"modem on the second port\""},
        {"the end line missing", lines({"COM3, <sim>"}), "Devices.cfg, line 2: the end line"},
    };
}

TEST(DamagedDeviceMapTest, TheReceiveDialogNamesTheMapAndOpensNoPort) {
    for (const Damage& d : Damages()) {
        test::ReceiveFixture f;
        d.write(f.dir.Path(), f.sim.DevicePath());
        // Read again after the damage is written, so that the suite holds the damaged map.
        f.suite.Devices = DeviceMap::Read(f.dir.Path());
        LoadReceiveSettings(f.session, f.suite);
        f.ui.Answer(MessageAnswer::Ok);
        TextReceive receiver(f.session, f.ui);
        const Status status = f.Run([&] { return receiver.ReceiveProgram("PART7", "unused"); });
        EXPECT_FALSE(status.Ok) << d.what;
        // An assert, since messages[0] is read next; a failure here also ends the cases still to
        // come.
        ASSERT_EQ(f.ui.messages.size(), 1u) << d.what;
        const std::string& text = f.ui.messages[0].text;
        // rfind with position 0 matches only at the very start, so this is a prefix test.
        EXPECT_EQ(text.rfind("Cannot Open Port COM3\n\n" + f.dir.Path() + d.told, 0), 0u) << d.what << ": " << text;
        EXPECT_FALSE(f.line.IsOpen()) << d.what;
        EXPECT_FALSE(f.WorkFileExists()) << d.what;
        EXPECT_EQ(f.ui.eventPasses, 0) << d.what;  // no transfer waited for data
    }
}

TEST(DamagedDeviceMapTest, TheSendNamesTheMapAndSendsNothing) {
    for (const Damage& d : Damages()) {
        test::ReceiveFixture f;
        d.write(f.dir.Path(), f.sim.DevicePath());
        f.suite.Devices = DeviceMap::Read(f.dir.Path());
        SendSession send(f.port, f.clock);
        send.Settings = ReadCommsSettings(f.dir / "Data/PUNCH1.cms");
        SendJob job;
        job.Name = "PART7";
        job.Path = f.dir.Write("PART7.prg", "N1\r\n");
        // The four bytes of "N1\r\n" written above.
        job.Size = 4;
        f.ui.Answer(MessageAnswer::Ok);
        // A send that opened some port waits for its start: the watchdog ends it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        f.ui.onEvents = [&] {
            if (std::chrono::steady_clock::now() > deadline) SendAbort(send);
        };
        EXPECT_EQ(SendProgram(send, f.ui, f.suite, job), SendOutcome::Failed) << d.what;
        // The callback refers to locals that are destroyed before the fixture, so it is taken out
        // here.
        f.ui.onEvents = nullptr;
        ASSERT_EQ(f.ui.messages.size(), 1u) << d.what;
        const std::string& text = f.ui.messages[0].text;
        EXPECT_EQ(text.rfind("Cannot Open Port COM3\n\n" + f.dir.Path() + d.told, 0), 0u) << d.what << ": " << text;
        EXPECT_FALSE(f.line.IsOpen()) << d.what;
        // Looks from the control's end as well: a closed line alone would not show that nothing
        // went out before it closed.
        EXPECT_EQ(f.sim.WaitForQuiet(50), 0u) << d.what;
    }
}

TEST(DamagedDeviceMapTest, TheBackgroundReceiveNamesTheMapAndStaysOff) {
    for (const Damage& d : Damages()) {
        test::TempDir dir;
        test::SuiteTree tree(dir);
        tree.Standard();
        test::SimControl sim;
        // Must come before StartSuite, which here has to succeed despite the damage; the map's
        // error is told only when the port is to be opened.
        d.write(tree.ProgramDirectory(), sim.DevicePath());
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Tarnivex.cms",
                                    {"Protocol : Fanuc", "Port : 3", "9600", "E", "7", "2", "Handshake :", "Start :",
                                     "Start :", "Leader :", "End Of Block :", "End : 1,37", "Fourth :", "Never Send :",
                                     "Drop :", "Time Out : 0"});
        Suite suite;
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(StartSuite(suite).Ok) << d.what;
        TermiosSerialLine line;
        BackgroundReceive background(suite, line);
        background.OpenBackgroundReceive();
        EXPECT_FALSE(line.IsOpen()) << d.what;
        EXPECT_FALSE(background.BackgroundActive) << d.what;
        // The background receive leaves its message in this list, so the test needs no answer to a
        // box.
        ASSERT_EQ(background.PendingMessages.size(), 1u) << d.what;
        const std::string& text = background.PendingMessages[0];
        EXPECT_EQ(text.rfind("Cannot Open Port COM3 For The Background Receive !\n\n" + tree.ProgramDirectory() + d.told, 0),
                  0u)
            << d.what << ": " << text;
    }
}

}  // namespace
}  // namespace tarnivex
