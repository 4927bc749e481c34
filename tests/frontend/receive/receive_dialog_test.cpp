#include "frontend/receive_dialog.h"

#include <string>

#include <gtest/gtest.h>

#include "common/last_file.h"
#include "platform/files.h"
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
        comms.CommsMode = 2;
        comms.DialogGroup = "PUNCH1";
        comms.DialogDirectory = "JOB1";
    }
    std::string Job(const std::string& name) const {
        return ReadFileBytes(suite.JobRoot + "PUNCH1/JOB1/" + name).value_or("<missing>");
    }
    ReceiveStoreResult Receive(const std::string& name, ControlScript* control, std::function<void()> hook = {}) {
        ReceiveStoreResult result;
        (void)Run([&] {
            result = ReceiveAndStore(session, ui, suite, comms, name);
            return Status::Success();
        }, [control] { if (control) control->Start(); }, std::move(hook));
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
    EXPECT_EQ(f.Job("KEEP.prg"), "%\r\nN1 X1\r\nN2\r\n%");
    EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{"\"KEEP\" Received !"});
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
        {"a line lost after characters came", false, "\n\nThe Data Received Was Kept As "},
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
            // Kept in the dialog's job directory under a name of its own.
            const std::string kept = f.suite.JobRoot + "PUNCH1/JOB1/New Program 1.prg";
            EXPECT_EQ(text.substr(text.find(c.told) + c.told.size()), kept) << c.what;
            EXPECT_EQ(f.Job("New Program 1.prg"), "N1\r\nN2 X5") << c.what;
        }
        EXPECT_FALSE(f.WorkFileExists()) << c.what;
    }
}

TEST(ReceiveDialogTest, AbortIsNothingReceived) {
    DialogFixture f;
    ASSERT_TRUE(ReplaceFile(f.suite.JobRoot + "PUNCH1/JOB1/KEEP.prg", "old"));
    ControlScript control(f.sim, TextSender("", "N1\r\nN2"));
    f.ui.Answer(MessageAnswer::Ok);
    const ReceiveStoreResult result = f.Receive("KEEP", &control, [&] {
        if (!f.view.counter.empty() && std::stoi(f.view.counter) >= 4) f.view.abort = true;
    });
    EXPECT_FALSE(result.Stored);
    EXPECT_EQ(f.Job("KEEP.prg"), "old");
    EXPECT_EQ(f.ui.Texts(), std::vector<std::string>{"Nothing Received !"});
    EXPECT_FALSE(f.WorkFileExists());
}

}  // namespace
}  // namespace tarnivex
