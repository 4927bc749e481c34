// Two roads of different jobs in one job folder at once: a road that meets the other's hold on the
// folder waits for it, naming it, and completes; a wait the user cancels keeps what was typed.
#include <gtest/gtest.h>

#include <memory>

#include "job_road.h"
#include "program/job/job_copy.h"

namespace tarnivex {
namespace {

class JobRoadWaits : public JobRoad {
protected:
    // The other road, of job QUAD in the same folder, saving its header values: held there, under
    // the job folder's lock, until the test lets it go on.
    void HoldTheOtherRoad() {
        other = std::make_unique<test::ForkedChild>([this] {
            test::ScriptedUi quiet;
            const Status saved = ChangePartFiles(
                job + "QUAD", "Tarniprg: Header Values Of QUAD",
                [this] {
                    test::ForkedChild::Pause();
                    return WriteTextLines(job + "QUAD.usr", {"ORDER,Q-7", "******"});
                },
                quiet);
            return saved ? 0 : 1;
        });
        ASSERT_TRUE(other->WaitPaused());
    }
    void ReleaseTheOtherRoad() {
        ASSERT_TRUE(other);
        other->Resume();
        EXPECT_EQ(other->Wait(), ProcessEnd{});
        other.reset();
    }
    // The question of the wait, as the road asks it where it shows no waiting window.
    std::string WaitQuestion(int process) const {
        return "Waiting For Tarniprg: Header Values Of QUAD (process " + std::to_string(process) + ") To Finish In " +
               job.substr(0, job.size() - 1) + " ?\n\nRetry When It Has Finished ?";
    }

    std::unique_ptr<test::ForkedChild> other;
};

// PLATE's road meets QUAD's hold at the seam each case chooses. Its header save used to take no
// turn: the road ended "Waiting For ... Try Again When It Has Finished ... The Program Cannot
// Continue !", the values typed lost. Now it waits, naming the other road; Retry once the other
// is done goes on, and Cancel leaves the dialog open with what was typed, for Ok again.
TEST_F(JobRoadWaits, ARoadMeetingAnotherRoadsHoldOnItsJobFolderWaitsAndCompletes) {
    WriteJobDrawing("PLATE", kPlate);
    enum class Seam { JobDialog, HeaderOk, TurretOk };
    const struct Case {
        const char* what;
        Seam seam;
        bool cancel;
    } cases[] = {
        {"held as the job dialog settles the job, waited for", Seam::JobDialog, false},
        {"held as the header values are saved, waited for", Seam::HeaderOk, false},
        {"held as the header values are saved, the wait cancelled", Seam::HeaderOk, true},
        {"held as the sequence is saved, the wait cancelled", Seam::TurretOk, true},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        if (!first) ui.Answer(MessageAnswer::Yes);  // overwrite the program of the case before
        first = false;
        ui.Answer(c.cancel ? MessageAnswer::Cancel : MessageAnswer::Retry);
        int holder = 0;
        ui.onMessage = [&](const Message& m) {
            if (!c.cancel && m.text.rfind("Waiting For", 0) == 0) ReleaseTheOtherRoad();
        };
        Answers answers{"PLATE", {"ORD-1042", "Ann"}, false, false};
        answers.okAgainAsTyped = c.cancel;
        Driver driver(answers);
        const auto hold = [&] {
            HoldTheOtherRoad();
            holder = other->Pid();
        };
        if (c.seam == Seam::JobDialog) driver.atJobDialog = hold;
        if (c.seam == Seam::HeaderOk) driver.beforeHeaderOk = hold;
        if (c.seam == Seam::TurretOk) driver.beforeTurretOk = hold;
        driver.beforeOkAgain = [&] { ReleaseTheOtherRoad(); };
        Suite suite;
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = program;
        Generator generator;
        const CreationRun run = [&driver](Suite& s, Generator& g, Ui& u) { return RunProgramCreation(s, g, u, driver); };
        EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, run), 0);
        ui.onMessage = nullptr;
        EXPECT_FALSE(other) << "the other road was not let go on";

        std::vector<std::string> expected;
        if (&c != &cases[0]) expected.push_back(kOverwrite);
        expected.push_back(WaitQuestion(holder));
        EXPECT_EQ(ui.Texts(), expected);
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        if (c.cancel && c.seam == Seam::HeaderOk) {
            EXPECT_EQ(driver.keptHeader, answers.header);
        }
        EXPECT_EQ(driver.turretStayedOpen, c.cancel && c.seam == Seam::TurretOk);
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        ExpectGolden(job + "PLATE.prg", "PLATE.prg");
        ExpectGolden(job + "PLATE.seq", "PLATE.seq");
        EXPECT_EQ(Bytes(job + "PLATE.usr"), "ORDER,ORD-1042\r\nOPERATOR,Ann\r\n******\r\n");
        EXPECT_EQ(Bytes(job + "QUAD.usr"), "ORDER,Q-7\r\n******\r\n");
        ExpectNoWorkFiles();
        ASSERT_TRUE(RemoveFile(job + "QUAD.usr"));
    }
}

}  // namespace
}  // namespace tarnivex
