// The front end's windows and the background's filer take turns on a job folder: a window's step
// on a part being stored waits for the store and acts on what it stored; a program coming during
// a window's step is stored after it. Stepped on a simulated line and a clock the test drives.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/job_directories.h"
#include "common/files/program_files.h"
#include "common/suite_config.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_line.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "filer_world.h"
#include "frontend/receive/background_receive.h"
#include "frontend/front_end_settings.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/spool.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "platform/wait_window.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using World = test::FilerWorld;

std::string Header(const std::string& name) { return test::SendHeader(name); }

// What the test does at a seam of the filer's step.
std::function<void(CommitPoint, const std::string&)> atSeam;
void AtSeam(CommitPoint point, const std::string& target) {
    if (atSeam) atSeam(point, target);
}

// ---- The front end's windows and its filer take turns ----

// What comes for PLATE in the job folder, as the port hands it over.
const std::string kReceivedPlate = "%\r\nN1 X9\r\n%\r\n";
PortUnit ReceivedPlate(const World& w) {
    PortUnit unit;
    unit.file = w.tree.ProgramDirectory() + "Receive 1 Whole.tmp";
    EXPECT_TRUE(ReplaceFile(unit.file, Header("PLATE") + kReceivedPlate));
    unit.port = 5;
    unit.span.Kind = SpanKind::Program;
    unit.span.End = SpanEnd::Mark;
    unit.framing.EndMark = "%";
    return unit;
}


// The waiting window of the front end: what it says.
class WaitingUi : public test::ScriptedUi, public WaitWindow {
public:
    void ShowWaiting(const std::string& caption) override {
        captions.push_back(caption);
        waiting = true;
    }
    bool WaitCancelled() override { return false; }
    void HideWaiting() override { waiting = false; }
    bool waiting = false;
};

// A window's step on PLATE, made on the test's thread as the front end's window makes it.
struct WindowStep {
    const char* what;
    std::function<bool(World&, Ui&)> make;
    std::map<std::string, std::string> jobAfter;    // when it acts on the program received
    std::map<std::string, std::string> otherAfter;  // "OTHER" beside the job folder
};
std::string Other(const World& w) { return w.tree.JobRoot() + "PUNCH1/OTHER/"; }
bool DeletePlate(World& w, Ui& ui) { return DeleteProgramFiles(ui, w.Job(), "PLATE", DrawingAndProgramFiles); }
bool MovePlate(World& w, Ui& ui) {
    return MoveProgramFiles(ui, "PUNCH1", w.Job(), "PLATE", Other(w), "PLATE", DrawingAndProgramFiles) == 1;
}

// The filer holds the job folder mid-store (its program's name chosen, writing first the log line
// its last store noted, the log cleared since) when the window deletes or moves PLATE: the
// window's step waits for the store, then acts on the program stored (Delete drops it, Move
// carries it), which is logged once.
TEST(FilerStepsTest, AWindowsStepOnAPartBeingStoredWaitsForTheStoreAndActsOnIt) {
    const WindowStep steps[] = {
        {"Delete", DeletePlate, {}, {}},
        {"Move", MovePlate, {}, {{"PLATE.drw", "drawing"}, {"PLATE.prg", kReceivedPlate}}},
    };
    const std::string earlier = "EARLIER in Tarnivex for Punch One 20 Station\r\n";
    for (const WindowStep& step : steps) {
        SCOPED_TRACE(step.what);
        World w;
        ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.drw", "drawing"));
        ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.prg", "OLD\r\n"));
        ASSERT_TRUE(MakeDirectories(Other(w)));
        ASSERT_TRUE(ReplaceFile(w.tree.ProgramDirectory() + kReceiveLogNoteFile, EncodeReceiveLogLine({4000, earlier})));

        // The filer's thread stops at the seam until the test lets it on.
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false, goOn = false;
        atSeam = [&](CommitPoint point, const std::string& target) {
            if (point != CommitPoint::BeforeRename || BaseName(target) != kReceiveLogNoteFile) return;
            std::unique_lock lock(mutex);
            if (held) return;
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return goOn; });
        };
        const auto letGo = [&] {
            {
                const std::lock_guard lock(mutex);
                goOn = true;
            }
            changed.notify_all();
        };
        SetCommitObserver(AtSeam);
        ReceiveFiler filer;
        filer.SetPlace({std::make_shared<const Suite>(w.suite), 5}, true);
        filer.Take(ReceivedPlate(w));
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return held; });
        }

        // Once its window says what it waits for, the filer is let on and waited for.
        WaitingUi ui;
        ui.longestPause = 0;
        bool waited = false;
        ui.beforeWait = [&] {
            if (waited || !ui.waiting) return;
            waited = true;
            letGo();
            EXPECT_TRUE(filer.WaitUntilFiled()) << filer.WaitingFor();
        };
        const bool made = step.make(w, ui);
        letGo();
        EXPECT_TRUE(filer.WaitUntilFiled()) << filer.WaitingFor();
        filer.Stop();
        SetCommitObserver(nullptr);
        atSeam = nullptr;

        EXPECT_TRUE(made);
        EXPECT_TRUE(waited) << "the window's step never waited for the store";
        ASSERT_EQ(ui.captions.size(), 1u);
        EXPECT_EQ(ui.captions[0], "Waiting For " + ProcessName(CurrentProcess()) +
                                      " Background Receive: Store Received Program PLATE (process " +
                                      std::to_string(CurrentProcess()) + ") To Finish In " +
                                      w.Job().substr(0, w.Job().size() - 1));
        EXPECT_FALSE(ui.waiting);
        EXPECT_EQ(World::Files(w.Job()), step.jobAfter);
        EXPECT_EQ(World::Files(Other(w)), step.otherAfter);
        EXPECT_EQ(w.Log(), earlier + "PLATE in Tarnivex for Punch One 20 Station\r\n");
    }
}

// The other way round: the window's step on PLATE holds the job folder (at its first rename) when
// a program for PLATE comes: the filer waits, saying for which step, and stores it after the
// step, never dropped, logged once, and not told as replacing a program (the step took that one).
TEST(FilerStepsTest, AProgramComingDuringAWindowsStepIsStoredAfterIt) {
    const WindowStep steps[] = {
        {"Delete", DeletePlate, {{"PLATE.prg", kReceivedPlate}}, {}},
        {"Move", MovePlate, {{"PLATE.prg", kReceivedPlate}}, {{"PLATE.drw", "drawing"}, {"PLATE.prg", "OLD\r\n"}}},
    };
    for (const WindowStep& step : steps) {
        SCOPED_TRACE(step.what);
        World w;
        ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.drw", "drawing"));
        ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.prg", "OLD\r\n"));
        ASSERT_TRUE(MakeDirectories(Other(w)));
        ReceiveFiler filer;
        filer.SetPlace({std::make_shared<const Suite>(w.suite), 5}, true);
        bool came = false;
        std::string waitingFor;
        atSeam = [&](CommitPoint point, const std::string&) {
            if (point != CommitPoint::BeforeRename || came) return;
            came = true;
            filer.Take(ReceivedPlate(w));
            EXPECT_FALSE(filer.WaitUntilFiled());
            waitingFor = filer.WaitingFor();
        };
        SetCommitObserver(AtSeam);
        test::ScriptedUi ui;
        ui.longestPause = 0;
        const bool made = step.make(w, ui);
        SetCommitObserver(nullptr);
        atSeam = nullptr;
        EXPECT_TRUE(filer.WaitUntilFiled()) << filer.WaitingFor();
        const ReceiveFiler::News news = filer.TakeNews();
        filer.Stop();

        EXPECT_TRUE(made);
        ASSERT_TRUE(came);
        EXPECT_EQ(waitingFor.rfind("Waiting For ", 0), 0u) << waitingFor;
        EXPECT_NE(waitingFor.find(std::string(step.what) + " "), std::string::npos) << waitingFor;
        EXPECT_NE(waitingFor.find(w.Job().substr(0, w.Job().size() - 1)), std::string::npos) << waitingFor;
        EXPECT_EQ(World::Files(w.Job()), step.jobAfter);
        EXPECT_EQ(World::Files(Other(w)), step.otherAfter);
        EXPECT_EQ(w.Log(), "PLATE in Tarnivex for Punch One 20 Station\r\n");
        for (const std::string& text : news.messages) EXPECT_EQ(text.find("Was Replaced"), std::string::npos) << text;
    }
}

// ---- The log ----

}  // namespace
}  // namespace tarnivex
