// The ports' owner: the background receive holds its port open from start to end, and the
// dialogs' transfers take their line from the owner. Simulated controls on pseudo-terminals:
// COM3, the background's port, and COM4, a port of its own.
#include "frontend/serial/port_owner.h"

#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/event_wait.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/background_receive.h"
#include "frontend/receive/receive_dialog.h"
#include "frontend/received_bytes.h"
#include "frontend/send_program.h"
#include "platform/files.h"
#include "platform/serial_termios.h"
#include "receive_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

// A terminal line that counts how often its device is opened and closed.
class WatchedLine : public SerialLine {
public:
    Status Open(const std::string& device, const SerialOptions& options) override {
        Status opened = inner.Open(device, options);
        if (opened) ++opens;
        return opened;
    }
    Status Configure(const SerialOptions& options) override { return inner.Configure(options); }
    void Close() override {
        if (inner.IsOpen()) ++closes;
        inner.Close();
    }
    void CloseDiscarding() override {
        if (inner.IsOpen()) ++closes;
        inner.CloseDiscarding();
    }
    void DiscardOutput() override { inner.DiscardOutput(); }
    bool IsOpen() const override { return inner.IsOpen(); }
    void SetReceiveThreshold(int count) override { inner.SetReceiveThreshold(count); }
    void ClearBuffers() override { inner.ClearBuffers(); }
    int InBufferCount() override { return inner.InBufferCount(); }
    std::string ReadAll() override {
        std::string bytes = inner.ReadAll();
        read += bytes.size();
        return bytes;
    }
    void Write(const std::string& bytes) override { inner.Write(bytes); }
    int OutBufferCount() override { return inner.OutBufferCount(); }
    ModemLines Lines() override { return inner.Lines(); }
    std::string Failure() const override { return inner.Failure(); }
    void SetEventHandler(EventHandler handler) override { inner.SetEventHandler(std::move(handler)); }
    void SetWakeDescriptor(int descriptor) override { inner.SetWakeDescriptor(descriptor); }
    void Pump(int milliseconds) override { inner.Pump(milliseconds); }

    TermiosSerialLine inner;
    int opens = 0;
    int closes = 0;
    std::atomic<std::size_t> read{0};  // bytes the background's thread has taken from the line
};

// A text control's settings on a port: "%" ends a program; a send starts at once (RTS/CTS with
// FORCE), sends no leader and ends blocks with CR LF.
std::string TextCms(int port) {
    std::string cms;
    for (const std::string& line :
         {std::string("Protocol : Fanuc"), "Port : " + std::to_string(port), std::string("9600"), std::string("E"),
          std::string("7"), std::string("2"), std::string("Handshake : RTS/CTS"), std::string("Start : FORCE"),
          std::string("Start :"), std::string("Leader :"), std::string("End Of Block : 1,13,1,10"),
          std::string("End : 1,37"), std::string("Fourth :"), std::string("Never Send :"), std::string("Drop :"),
          std::string("Time Out : 10000")})
        cms += line + "\r\n";
    return cms;
}

// Machine PUNCH1, job directory JOB1; the background receive on COM3; the dialogs' transfers
// through one owner, as in the front end.
struct OwnerFixture {
    test::TempDir dir;
    test::SimControl sim;    // COM3
    test::SimControl other;  // COM4
    WatchedLine held;        // the background receive's line
    WatchedLine spare;       // the line of a transfer on another port
    Suite suite;
    test::ManualClock clock;
    BackgroundReceive background{suite, held, clock};
    PortOwner port{spare, &background};
    test::ScriptedView view;
    test::ScriptedUi ui;
    ReceiveSession session{port, view, clock};
    SendSession send{port, clock};
    CommsDialogState comms;

    OwnerFixture() {
        held.inner.SetModemSource([this] { return sim.Lines(); }, sim.LinesChangedDescriptor());
        spare.inner.SetModemSource([this] { return other.Lines(); }, other.LinesChangedDescriptor());
        dir.WriteLines("Devices.cfg", {"COM3, " + sim.DevicePath(), "COM4, " + other.DevicePath(), "******"});
        suite.ProgramDirectory = dir.Path();
        suite.DataPrefix = dir.Path() + "Data/PUNCH1.";
        suite.Devices = DeviceMap::Read(dir.Path());
        suite.JobRoot = dir.Path() + "jobs/";
        suite.MachineStem = "PUNCH1";
        suite.JobDirectoryName = "JOB1";
        suite.JobDirectory = suite.JobRoot + "PUNCH1/JOB1/";
        suite.MachineDescription = "Punch One";
        MakeDirectories(suite.JobDirectory);
        comms.CommsMode = CommsDialog::ReceiveProgram;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = "JOB1";
        dir.Write("Tarnivex.cms", TextCms(3));
        background.OpenBackgroundReceive();
    }

    std::string Job(const std::string& name) const { return ReadFileBytes(suite.JobDirectory + name).value_or("<missing>"); }

    // The control sends the bytes, and the test goes on once each of them lies in the line's
    // device or the background's thread has taken it from there.
    void SendNow(const std::string& bytes) {
        const std::size_t readBefore = held.read;
        sim.Send(bytes);
        const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        for (;;) {
            // Taken first, then waiting: a byte read between the two is in neither, never in both.
            const std::size_t taken = held.read - readBefore;
            int waiting = 0;
            if (held.inner.Descriptor() < 0 || ::ioctl(held.inner.Descriptor(), FIONREAD, &waiting) != 0) return;
            if (taken + static_cast<std::size_t>(waiting) >= bytes.size() || std::chrono::steady_clock::now() > guard) return;
            std::this_thread::sleep_for(1ms);
        }
    }

    // The receive dialog on the port of the machine's settings; `control` sends once the
    // transfer has its line. A transfer that never ends is aborted.
    ReceiveStoreResult Receive(int on, const std::string& name, test::SimControl* control = nullptr,
                               const std::string& program = {}) {
        dir.Write("Data/PUNCH1.cms", TextCms(on));
        LoadReceiveSettings(session, suite);
        bool sent = control == nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        ui.onEvents = [&] {
            if (!sent && port.Taken()) {
                sent = true;
                control->Send(program);
            }
            if (std::chrono::steady_clock::now() > deadline) view.abort = true;
        };
        ui.Answer(MessageAnswer::Ok);
        const ReceiveStoreResult result = ReceiveAndStore(session, ui, suite, comms, name);
        ui.onEvents = nullptr;
        view.abort = false;
        session.Aborted = false;
        return result;
    }

    // The send dialog sends the program (a file of the program folder) on the port.
    SendOutcome Send(int on, const std::string& name, const std::string& program) {
        send.Settings = ReadCommsSettings(dir.Write("Data/SEND.cms", TextCms(on)));
        SendJob job;
        job.Directory = "JOB1";
        job.Name = name;
        job.Path = suite.ProgramDirectory + name + ".prg";
        job.Size = static_cast<std::int32_t>(program.size());
        EXPECT_TRUE(ReplaceFile(job.Path, program));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        ui.onEvents = [&] {
            if (std::chrono::steady_clock::now() > deadline) SendAbort(send);
        };
        const SendOutcome outcome = SendProgram(send, ui, suite, job);
        ui.onEvents = nullptr;
        send.Aborted = false;
        send.Started = false;
        return outcome;
    }

    // Lets the background receive take what comes until `done`.
    void ListenUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
        while (!done() && std::chrono::steady_clock::now() < deadline) background.Service(10);
        background.WaitUntilFiled();
    }
};

TEST(PortOwnerTest, WhatTheControlSendsAsTheDialogTakesThePortAndGivesItBackIsAllReceived) {
    OwnerFixture f;
    ASSERT_TRUE(f.held.IsOpen());
    // The control sends a whole program the moment the dialog has the port, and another the
    // moment the dialog has given it back, before the window has looked at the receive again.
    const std::string first = "%\r\nN1 X1\r\nN2 Y2\r\n%\r\n";
    const std::string second = "%\r\nN5 X5\r\n%\r\n";
    bool firstSent = false;
    const auto handOver = [&] {
        if (f.port.Taken() && !firstSent) {
            firstSent = true;
            // Straight onto the line: the dialog reads it as it comes, so it never waits there whole.
            f.sim.Send(first);
        }
    };
    f.dir.Write("Data/PUNCH1.cms", TextCms(3));
    LoadReceiveSettings(f.session, f.suite);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
    f.ui.onEvents = [&] {
        handOver();
        if (std::chrono::steady_clock::now() > deadline) f.view.abort = true;
    };
    f.ui.Answer(MessageAnswer::Ok);
    const ReceiveStoreResult result = ReceiveAndStore(f.session, f.ui, f.suite, f.comms, "PART1");
    f.ui.onEvents = nullptr;
    f.SendNow(second);
    EXPECT_TRUE(firstSent);
    EXPECT_TRUE(result.Stored);
    EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{"\"PART1\" Received !"});
    f.ListenUntil([&] { return FileExists(f.suite.JobDirectory + "New Program 1.prg"); });
    EXPECT_EQ(f.Job("PART1.prg"), first);
    EXPECT_EQ(f.Job("New Program 1.prg"), second);
    EXPECT_TRUE(f.background.PendingMessages.empty());
    EXPECT_TRUE(test::EveryByteInOnePlace(first + second, {f.suite.JobDirectory + "PART1.prg",
                                                           f.suite.JobDirectory + "New Program 1.prg"}));
}

TEST(PortOwnerTest, TheBackgroundPortIsOpenedOnceAndAnotherPortOnlyForItsTransfers) {
    OwnerFixture f;
    ASSERT_TRUE(f.held.IsOpen());
    EXPECT_EQ(f.held.opens, 1);
    // Receives and a send on the background's port: its line goes to each and comes back.
    EXPECT_TRUE(f.Receive(3, "A", &f.sim, "%\r\nN1\r\n%\r\n").Stored);
    EXPECT_EQ(f.Send(3, "A", "N1\r\n"), SendOutcome::Sent);
    EXPECT_TRUE(f.sim.WaitForCount(5, test::kEventWaitMs));
    EXPECT_TRUE(f.Receive(3, "B", &f.sim, "%\r\nN2\r\n%\r\n").Stored);
    EXPECT_EQ(f.Job("A.prg"), "%\r\nN1\r\n%\r\n");
    EXPECT_EQ(f.Job("B.prg"), "%\r\nN2\r\n%\r\n");
    EXPECT_EQ(f.sim.Received(), "N1\r\n%");
    EXPECT_EQ(f.spare.opens, 0);
    // A receive and a send on COM4 open and close that port alone, each for its transfer.
    EXPECT_TRUE(f.Receive(4, "C", &f.other, "%\r\nN3\r\n%\r\n").Stored);
    EXPECT_EQ(f.spare.opens, 1);
    EXPECT_EQ(f.spare.closes, 1);
    EXPECT_EQ(f.Send(4, "C", "N3\r\n"), SendOutcome::Sent);
    EXPECT_EQ(f.spare.opens, 2);
    EXPECT_EQ(f.spare.closes, 2);
    EXPECT_FALSE(f.spare.IsOpen());
    EXPECT_EQ(f.Job("C.prg"), "%\r\nN3\r\n%\r\n");
    EXPECT_EQ(f.other.ReceivedWhenClosed(50), "N3\r\n%");
    // The background's line was never closed, and it listens with its own settings again.
    EXPECT_EQ(f.held.opens, 1);
    EXPECT_EQ(f.held.closes, 0);
    EXPECT_TRUE(f.held.IsOpen());
    EXPECT_EQ(f.background.StatusText(), "Listening On COM3");
    f.sim.Send("%\r\nN9\r\n%\r\n");
    f.ListenUntil([&] { return FileExists(f.suite.JobDirectory + "New Program 1.prg"); });
    EXPECT_EQ(f.Job("New Program 1.prg"), "%\r\nN9\r\n%\r\n");
    EXPECT_TRUE(f.background.PendingMessages.empty());
}

// A receive on COM4 into `name`: once the port is taken the control sends `first`, and the
// operator aborts as soon as all of it has been read.
ReceiveStoreResult AbortOnceRead(OwnerFixture& f, const std::string& first, const std::string& name) {
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
    f.ui.onEvents = [&] {
        if (!sent && f.port.Taken()) {
            sent = true;
            f.other.Send(first);
        }
        if (sent && f.port.Taken() && f.port.Engine()->BytesRead() >= first.size()) f.view.abort = true;
        if (std::chrono::steady_clock::now() > deadline) f.view.abort = true;
    };
    f.ui.AllowUnexpected();
    ReceiveStoreResult result = ReceiveAndStore(f.session, f.ui, f.suite, f.comms, name);
    f.ui.onEvents = nullptr;
    return result;
}

// A receive on a port of its own, aborted while the control pauses between two pieces of a
// program: the control knows nothing of the Abort and sends the rest once the dialog has given
// the port back, well within the time-out. The port waits for that rest until the line is
// quiet; the rest is kept aside beside the part the dialog kept, nothing lost.
TEST(PortOwnerTest, TheRestOfAReceiveAbortedInAPauseOnItsOwnPortIsKept) {
    OwnerFixture f;
    std::string cms = TextCms(4);
    cms.replace(cms.find("Time Out : 10000"), 16, "Time Out : 2000");
    f.dir.Write("Data/PUNCH1.cms", cms);
    LoadReceiveSettings(f.session, f.suite);
    const std::string first = "%\r\nN1 X1\r\nN2 Y2\r\n";
    const std::string rest = "N3 X3\r\nN4 Y4\r\n%\r\n";
    // The operator aborts once the first piece is in, while the control pauses.
    EXPECT_FALSE(AbortOnceRead(f, first, "PAUSED").Stored);
    EXPECT_EQ(f.Job("PAUSED.rcv"), first);
    f.other.Send(rest);
    f.ListenUntil([&] { return FileExists(f.suite.JobDirectory + "PAUSED Rest.rcv"); });
    EXPECT_EQ(f.Job("PAUSED Rest.rcv"), rest);
    ASSERT_EQ(f.background.PendingMessages.size(), 1u);
    EXPECT_EQ(f.background.PendingMessages[0].rfind("Incomplete Data Received On COM4 !\n\n" + std::to_string(rest.size()) +
                                                        " Characters Came After A Transfer Was Cut Off, Up To Its End "
                                                        "Of Program,",
                                                    0),
              0u)
        << f.background.PendingMessages[0];
    // Once the rest has ended the port closes (a look at the port's engine goes after that).
    f.background.Service(0);
    EXPECT_FALSE(f.spare.IsOpen());
}

// A receive on a port of its own aborted once all the control sent had come: nothing of a rest
// comes. The operator receives again at once, and the program the control now sends is the new
// dialog's, not the rest of the one aborted.
TEST(PortOwnerTest, AReceiveStartedRightAfterAnAbortedOneTakesTheNextProgram) {
    OwnerFixture f;
    f.dir.Write("Data/PUNCH1.cms", TextCms(4));
    LoadReceiveSettings(f.session, f.suite);
    const std::string first = "%\r\nN1 X1\r\n";
    EXPECT_FALSE(AbortOnceRead(f, first, "CUT").Stored);
    EXPECT_EQ(f.Job("CUT.rcv"), first);
    f.view.abort = false;
    f.session.Aborted = false;
    const std::string next = "%\r\nN7 X7\r\n%\r\n";
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kEventWaitMs);
    f.ui.onEvents = [&] {
        if (!sent && f.port.Taken()) {
            sent = true;
            f.other.Send(next);
        }
        if (std::chrono::steady_clock::now() > deadline) f.view.abort = true;
    };
    const ReceiveStoreResult result = ReceiveAndStore(f.session, f.ui, f.suite, f.comms, "NEXT");
    f.ui.onEvents = nullptr;
    EXPECT_TRUE(result.Stored) << result.Message;
    EXPECT_EQ(f.Job("NEXT.prg"), next);
    EXPECT_FALSE(FileExists(f.suite.JobDirectory + "CUT Rest.rcv"));
}

}  // namespace
}  // namespace tarnivex
