#include "frontend/receive/receive_dialog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/last_file.h"
#include "frontend/receive/background_receive.h"
#include "platform/files.h"
#include "frontend/received_bytes.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using test::ControlScript;
using test::ReceiveFixture;
using test::TextSender;

// The receive dialog's procedure on machine PUNCH1, job directory JOB1, in mode 2 (a text
// control on COM3).
struct DialogFixture : ReceiveFixture {
    CommsDialogState comms;

    DialogFixture() {
        suite.JobRoot = dir.Path() + "jobs/";
        suite.MachineStem = "PUNCH1";
        MakeDirectories(suite.JobRoot + "PUNCH1/JOB1");
        comms.CommsMode = CommsDialog::ReceiveProgram;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = "JOB1";
    }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobRoot + "PUNCH1/JOB1/" + name).value_or("<missing>");
    }
    // `beforeStart` runs once the port is taken, before the control begins.
    ReceiveStoreResult Receive(const std::string& name, ControlScript* control, std::function<void()> hook = {},
                               std::function<void()> beforeStart = {}) {
        ReceiveStoreResult result;
        (void)Run([&] {
            result = ReceiveAndStore(session, ui, suite, comms, name);
            return Status::Success();
        }, [control, beforeStart] {
            if (beforeStart) beforeStart();
            if (control) control->Start();
        }, std::move(hook));
        return result;
    }
};

TEST(ReceiveDialogTest, AProgramOpenedByItsEndMarkReplacesTheOldOneWhole) {
    // The control sends KEEP back as a send put it on the wire: the leader of NULs, the
    // program's own "%" lines, the sender's end of program.
    DialogFixture f;
    ASSERT_TRUE(ReplaceFile(f.suite.JobRoot + "PUNCH1/JOB1/KEEP.prg", "old"));
    ControlScript control(f.sim, TextSender("", std::string(50, '\0') + "%\r\nN1 X1\r\nN2\r\n%\r\n%"));
    f.ui.Answer(MessageAnswer::Ok);
    const ReceiveStoreResult result = f.Receive("KEEP", &control);
    EXPECT_TRUE(result.Stored);
    EXPECT_EQ(f.Job("KEEP.prg"), "%\r\nN1 X1\r\nN2\r\n%\r\n");
    EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{"\"KEEP\" Received !"});
    EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Information);
    std::string directory, name;
    EXPECT_TRUE(ReadLastFile(f.suite, directory, name, kLastProgram));
    EXPECT_EQ(name, "KEEP");
    EXPECT_FALSE(f.WorkFileExists());
}

TEST(ReceiveDialogTest, AFailureIsOneMessageNamingWhatBecameOfTheData) {
    struct Case {
        const char* what;
        bool missingDevice;
        std::string told;  // the end of the one message
    };
    const Case cases[] = {
        {"a device that is not there", true, ": cannot be opened (No such file or directory)"},
        {"a line lost after characters came", false,
         "Incomplete Data Received On COM3 !\n\nThe Line Was Lost Before The End (the device hung up): No Program Was "
         "Stored.\n\nThe Data Received Was Kept As "},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        ASSERT_TRUE(ReplaceFile(f.suite.JobRoot + "PUNCH1/JOB1/KEEP.prg", "old"));
        if (c.missingDevice) f.session.Devices.SetPort(3, f.dir / "no-such-tty");
        ControlScript control(f.sim, TextSender("", "N1\r\nN2 X5"));
        f.ui.Answer(MessageAnswer::Ok);
        bool gone = false;
        const ReceiveStoreResult result = f.Receive("KEEP", c.missingDevice ? nullptr : &control, [&] {
            // Once all of it has been written, while the receive waits for the rest.
            if (!gone && f.view.counter == "8") {
                gone = true;
                f.sim.HangUp();
            }
        });
        EXPECT_FALSE(result.Stored) << c.what;
        EXPECT_EQ(f.Job("KEEP.prg"), "old") << c.what;
        ASSERT_EQ(f.ui.messages.size(), 1u) << c.what;
        const std::string& text = f.ui.messages[0].text;
        EXPECT_NE(text.find(c.told), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(text.find("No such file"), text.rfind("No such file")) << c.what << ": " << text;
        EXPECT_EQ(text.find("Nothing Received"), std::string::npos) << c.what << ": " << text;
        if (!c.missingDevice) {
            // Kept in the dialog's job directory under a name that is no program's.
            const std::string kept = f.suite.JobRoot + "PUNCH1/JOB1/KEEP.rcv";
            EXPECT_EQ(text.substr(text.find(c.told) + c.told.size()), kept) << c.what;
            EXPECT_EQ(f.Job("KEEP.rcv"), "N1\r\nN2 X5") << c.what;
            EXPECT_FALSE(FileExists(f.suite.JobRoot + "PUNCH1/JOB1/New Program 1.prg")) << c.what;
        }
        EXPECT_FALSE(f.WorkFileExists()) << c.what;
    }
}

TEST(ReceiveDialogTest, AbortIsNothingReceivedAndSaysWhyAndWhereTheDataWent) {
    DialogFixture f;
    ASSERT_TRUE(ReplaceFile(f.suite.JobRoot + "PUNCH1/JOB1/KEEP.prg", "old"));
    ControlScript control(f.sim, TextSender("", "N1\r\nN2"));
    f.ui.Answer(MessageAnswer::Ok);
    std::string shown;
    const ReceiveStoreResult result = f.Receive("KEEP", &control, [&] {
        if (!f.view.counter.empty() && std::stoi(f.view.counter) >= 4 && !f.view.abort) {
            f.view.abort = true;
            shown = f.view.counter;
        }
    });
    EXPECT_FALSE(result.Stored);
    EXPECT_EQ(f.Job("KEEP.prg"), "old");
    ASSERT_EQ(f.ui.messages.size(), 1u);
    // The count told is what was kept.
    const std::string kept = f.Job("KEEP.rcv");
    EXPECT_EQ(f.ui.messages[0].text, "Incomplete Data Received On COM3 !\n\nThe Receive Was Aborted After " +
                                         std::to_string(kept.size()) + " Characters: No Program Was Stored.\n\nThe "
                                         "Data Received Was Kept As " + f.suite.JobRoot + "PUNCH1/JOB1/KEEP.rcv");
    EXPECT_EQ(kept.rfind("N1\r\nN", 0), 0u);
    EXPECT_GE(kept.size(), static_cast<std::size_t>(std::stoi(shown)));
    EXPECT_FALSE(f.WorkFileExists());
}

// Abort pressed as the program's end comes in, and seen by the window only once the program has
// come whole (the window was busy meanwhile): the Abort cut nothing, and the program is stored
// as received, not thrown away as nothing.
TEST(ReceiveDialogTest, AnAbortSeenOnlyAfterTheProgramCameWholeStoresIt) {
    DialogFixture f;
    const std::string program = "%\r\nN1 X1\r\nN2 Y2\r\n%\r\n";
    f.ui.Answer(MessageAnswer::Ok);
    bool pressed = false;
    const ReceiveStoreResult result = f.Receive("LATE", nullptr, [&] {
        if (pressed || !f.port.Taken()) return;
        // The program comes in whole while the window is busy; then it gets to the Abort click.
        f.sim.Send(program);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        while (!f.WorkFileExists() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        f.view.abort = true;
        pressed = true;
    });
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(result.Stored);
    EXPECT_EQ(f.Job("LATE.prg"), program);
    EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{"\"LATE\" Received !"});
    EXPECT_FALSE(f.WorkFileExists());
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

using test::ControlScript;
using test::TextSender;
using namespace std::chrono_literals;

const std::string kPlate = std::string(TARNIVEX_SOURCE_DIR) + "/tests/e2e/golden/PLATE.prg";

// The time-out ends the dialog's transfer once the control has sent everything and the port has
// read all of it (NULs the port drops aside): the test's clock passes it then.
std::function<void()> TimeOutWhenQuiet(DialogFixture& f, ControlScript& control) {
    auto passed = std::make_shared<bool>(false);
    return [&f, &control, passed] {
        if (*passed || !control.Finished() || !f.port.Taken()) return;
        std::size_t sent = 0;
        for (const char c : f.sim.Sent()) sent += c != '\0';
        if (f.port.Engine()->BytesRead() < sent) return;
        *passed = true;
        f.clock.Skip(11s);
    };
}

TEST(ReceiveDialogTest, AProgramCutOffBeforeItsEndMarkNeverReplacesTheStoredOne) {
    // The control sends 300 bytes of a 570-byte program that ends with "%", then stays quiet.
    DialogFixture f;
    const std::string plate = ReadFileBytes(kPlate).value_or("");
    ASSERT_EQ(plate.size(), 570u);
    ASSERT_TRUE(ReplaceFile(f.suite.JobRoot + "PUNCH1/JOB1/HALFKEEP.prg", plate));
    ControlScript control(f.sim, TextSender("", plate.substr(0, 300)));
    f.ui.Answer(MessageAnswer::Ok);
    const ReceiveStoreResult result = f.Receive("HALFKEEP", &control, TimeOutWhenQuiet(f, control));
    EXPECT_FALSE(result.Stored);
    EXPECT_TRUE(f.Job("HALFKEEP.prg") == plate);
    const std::string kept = f.suite.JobRoot + "PUNCH1/JOB1/HALFKEEP.rcv";
    EXPECT_TRUE(f.Job("HALFKEEP.rcv") == plate.substr(0, 300));
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text,
              "Incomplete Data Received On COM3 !\n\nNo End Of Program Came, Then Nothing For 10 Seconds: No Program "
              "Was Stored.\n\nThe Data Received Was Kept As " + kept);
    EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Exclamation);
    std::string directory, name;
    EXPECT_FALSE(ReadLastFile(f.suite, directory, name, kLastProgram));
    EXPECT_FALSE(f.WorkFileExists());

    // With no end of program set, the time-out is the normal end: the program is stored.
    DialogFixture g;
    g.UseSettings({{12, "End :"}});
    ControlScript whole(g.sim, TextSender("", "N1\r\nN2"));
    g.ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(g.Receive("TIMED", &whole, TimeOutWhenQuiet(g, whole)).Stored);
    EXPECT_EQ(g.Job("TIMED.prg"), "N1\r\nN2");
    EXPECT_EQ(g.ui.Texts(), std::vector<std::string>{"\"TIMED\" Received !"});
}

// 300 bytes of line noise, 142 of them above 127; no "%", no line end, no NUL (the port drops
// those) and no header code, so that it comes and ends as it was sent.
std::string Noise() {
    std::string noise;
    std::uint32_t x = 12345;
    int high = 0;
    while (noise.size() < 300) {
        x = x * 1103515245u + 12345u;
        auto c = static_cast<unsigned char>(x >> 16);
        if (c == '%' || c == '\r' || c == '\n' || c == 0 || c == 23) continue;
        const bool above = c > 127;
        if (above && high == 142) continue;
        if (!above && static_cast<int>(noise.size()) - high == 300 - 142) continue;
        high += above;
        noise += static_cast<char>(c);
    }
    return noise;
}

TEST(ReceiveDialogTest, WhatCannotBeNcTextIsNoProgramAndReplacesNothing) {
    const std::string noise = Noise();
    const std::string header = "\x17PUNCH1\r\n\x18JOB1\r\n\x19PART9\r\n";
    struct Case {
        const char* what;
        std::string sent;
        bool parityErrors;
        std::string told;  // the message up to the kept file's name
        std::string stored;  // the program stored under the name, "" none
        std::string kept;
    };
    const Case cases[] = {
        {"noise ended by the time-out", noise, false,
         "No NC Program Received On COM3 !\n\n142 Characters Above 127 On A 7-Bit Line", "", noise},
        {"noise ended by an end mark in it", noise + "%", false,
         "No NC Program Received On COM3 !\n\n142 Characters Above 127 On A 7-Bit Line", "", noise + "%"},
        {"a program whose characters the port found damaged", "N1\r\nN2\r\n%", true,
         "No NC Program Received On COM3 !\n\n2 Parity Errors, 1 Framing Error: No Program Was Stored.", "",
         "N1\r\nN2\r\n%"},
        {"noise that runs into a header program", "\x81\x92\x03 \xfe" + header + "%\r\nN1\r\n%\r\n%", false,
         "Noise Received On COM3 Before A Program !\n\n5 Characters Came Before The Program Header: 3 Characters Above "
         "127 On A 7-Bit Line, 1 Control Character (Code 3). The Program Was Taken From Its Header On.",
         "%\r\nN1\r\n%\r\n", "\x81\x92\x03 \xfe"},
        {"noise, then a program without a header that its end mark opens", "\x81\x92\x03%\r\nN1\r\n%", false,
         "Noise Received On COM3 Before A Program !\n\n3 Characters Came Before The Program: 2 Characters Above 127 On A "
         "7-Bit Line, 1 Control Character (Code 3). The Program Was Taken From The End Of Program Mark That Opened It On.",
         "%\r\nN1\r\n%\r\n", "\x81\x92\x03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogFixture f;
        ASSERT_TRUE(ReplaceFile(f.suite.JobRoot + "PUNCH1/JOB1/KEEP.prg", "old"));
        ControlScript control(f.sim, TextSender("", c.sent));
        f.ui.Answer(MessageAnswer::Ok);
        f.ui.Answer(MessageAnswer::Ok);
        const auto quiet = TimeOutWhenQuiet(f, control);
        // The port finds the characters damaged as they come in: its count of errors grows
        // before the first of them.
        const ReceiveStoreResult result = f.Receive("KEEP", &control, quiet, [&] {
            if (c.parityErrors) f.sim.SendWithLineErrors("", 2, 1);
        });
        EXPECT_EQ(result.Stored, !c.stored.empty());
        EXPECT_EQ(f.Job("KEEP.prg"), c.stored.empty() ? "old" : c.stored);
        ASSERT_GE(f.ui.messages.size(), 1u);
        const std::string& text = f.ui.messages[0].text;
        EXPECT_EQ(text.rfind(c.told, 0), 0u) << text;
        EXPECT_NE(text.find("The Data Received Was Kept As " + f.suite.JobRoot + "PUNCH1/JOB1/KEEP.rcv"), std::string::npos)
            << text;
        EXPECT_TRUE(f.Job("KEEP.rcv") == c.kept) << f.Job("KEEP.rcv").size();
        EXPECT_EQ(f.ui.messages.size(), c.stored.empty() ? 1u : 2u);
        if (!c.stored.empty()) {
            EXPECT_EQ(f.ui.messages[1].text, "\"KEEP\" Received !");
        }
        EXPECT_FALSE(f.WorkFileExists());
    }
}

// The dialog's port is also the background receive's: the dialog borrows it for the transfer.
struct SharedPortFixture : DialogFixture {
    TermiosSerialLine rcvComms;
    BackgroundReceive background{suite, rcvComms, clock};

    SharedPortFixture() {
        suite.JobDirectoryName = "JOB1";
        suite.JobDirectory = suite.JobRoot + "PUNCH1/JOB1/";
        suite.MachineDescription = "Punch One";
        std::string cms;
        for (const auto& line : TextLines()) cms += line + "\r\n";
        dir.Write("Tarnivex.cms", cms);
        background.OpenBackgroundReceive();
        port.SetHolder(&background);
    }
    // Lets the background receive take what the control sends until it has been quiet a while.
    void Listen() {
        for (int quiet = 0; quiet < 20;) {
            const std::uint64_t before = background.BytesRead();
            background.Service(10);
            quiet = background.BytesRead() == before ? quiet + 1 : 0;
        }
        background.WaitUntilFiled();
    }
};

TEST(ReceiveDialogTest, TheRestOfAnAbortedReceiveIsKeptAsideNotStoredAsAProgram) {
    SharedPortFixture f;
    ASSERT_TRUE(f.background.Engine().IsOpen());
    std::string program;
    for (int i = 1; program.size() < 400; ++i) program += "N" + std::to_string(i * 10) + " X" + std::to_string(i) + ".000 I30.000 J40.000\r\n";
    program += "%";
    ControlScript control(f.sim, TextSender("", program, 16, 15));
    f.ui.Answer(MessageAnswer::Ok);
    (void)f.Receive("PART7", &control, [&] {
        if (!f.view.counter.empty() && std::stoi(f.view.counter) >= 60) f.view.abort = true;
    });
    // The port is the background's again at once; the control goes on sending the rest.
    EXPECT_TRUE(f.background.Engine().IsOpen());
    EXPECT_TRUE(control.WaitFinished(test::kEventWaitMs));
    f.Listen();
    EXPECT_TRUE(f.background.PendingMessages.empty());  // nothing yet: the line has not been quiet
    f.clock.Skip(11s);
    f.background.Service(0);
    f.background.WaitUntilFiled();
    // No program from the middle of a block: the rest is kept aside under the name of the
    // part the dialog kept, told once with its count.
    EXPECT_FALSE(FileExists(f.suite.JobDirectory + "New Program 1.prg"));
    EXPECT_EQ(ReadFileBytes(f.dir / "Receive.lst").value_or(""), "PART7 Rest.rcv in JOB1 (Kept Aside)\r\n");
    const std::string rest = f.Job("PART7 Rest.rcv");
    ASSERT_EQ(f.background.PendingMessages.size(), 1u);
    EXPECT_EQ(f.background.PendingMessages[0],
              "Incomplete Data Received On COM3 !\n\n" + std::to_string(rest.size()) +
                  " Characters Came After A Transfer Was Cut Off, Up To Its End Of Program, With No Program Header "
                  "Before Them: They Continue That Transfer.\n\nThe Data Received Was Kept As " + f.suite.JobDirectory +
                  "PART7 Rest.rcv");
    // Nothing that arrived was lost: what the dialog kept and the rest make the program.
    EXPECT_TRUE(f.Job("PART7.rcv") + rest == program) << f.Job("PART7.rcv").size() << " + " << rest.size();
    // After the quiet line the next program is a program again.
    f.sim.Send("N5\r\n%");
    f.Listen();
    EXPECT_EQ(f.Job("New Program 1.prg"), "N5\r\n%\r\n");
}

TEST(ReceiveDialogTest, WhatCameAfterTheEndMarkGoesOnToTheBackgroundReceive) {
    // Two programs back to back: the dialog takes the first, the background the second.
    SharedPortFixture f;
    ControlScript control(f.sim, TextSender("", "N1\r\n%N2\r\n%"));
    f.ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(f.Receive("FIRST", &control).Stored);
    f.Listen();
    EXPECT_EQ(f.Job("FIRST.prg"), "N1\r\n%\r\n");
    EXPECT_EQ(f.Job("New Program 1.prg"), "N2\r\n%\r\n");
    EXPECT_TRUE(f.background.PendingMessages.empty());
}

// The dialog's receive ends at its time-out with no end of program: the line has been quiet that
// long, so a whole program the control sends just after is a program of its own, stored by the
// background receive, not the rest of the one cut off.
TEST(ReceiveDialogTest, AProgramSentJustAfterATimedOutReceiveIsStored) {
    SharedPortFixture f;
    ControlScript control(f.sim, TextSender("", "N1\r\nN2"));
    f.ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(f.Receive("PART7", &control, TimeOutWhenQuiet(f, control)).Stored);
    EXPECT_EQ(f.Job("PART7.rcv"), "N1\r\nN2");
    ASSERT_TRUE(f.background.Engine().IsOpen());
    // Within the background's quiet time.
    f.sim.Send("%\r\nN5\r\n%\r\n");
    f.Listen();
    f.clock.Skip(11s);
    f.background.Service(0);
    f.background.WaitUntilFiled();
    EXPECT_EQ(f.Job("New Program 1.prg"), "%\r\nN5\r\n%\r\n");
    EXPECT_TRUE(f.background.PendingMessages.empty());
    EXPECT_EQ(test::FilesWith(f.suite.JobDirectory, ".rcv"), std::vector<std::string>{"PART7.rcv"});
    EXPECT_TRUE(test::EveryByteInOnePlace("N1\r\nN2%\r\nN5\r\n%\r\n",
                                          {f.suite.JobDirectory + "PART7.rcv", f.suite.JobDirectory + "New Program 1.prg"}));
}

}  // namespace
}  // namespace tarnivex
