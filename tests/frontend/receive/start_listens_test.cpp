// The front end's start asks nothing before its background receive listens: what dead processes
// left is completed and told in the notice (a receive's store by its program), and a remedy the
// user must choose for a note that stands is asked once the port is open, the receive filing
// while the box is up. Stepped on a simulated line and a clock the test drives; the deaths come
// at seams the test chooses (a forked child that kills itself there).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "background_on_com5.h"
#include "common/suite_config.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_line.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/receive/background_receive.h"
#include "frontend/front_end_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;

// A suite tree with the background on a simulated COM5, and the front end's receive on it.
struct Line {
    Line() : tree(dir) {
        tree.Standard();
        test::StartWithBackgroundOnCom5(tree, suite);
    }
    std::unique_ptr<BackgroundReceive> Receive(Suite& on) {
        auto receive = std::make_unique<BackgroundReceive>(on, line, clock, PortThreading::Stepped);
        receive->OpenBackgroundReceive();
        return receive;
    }
    // The port's turns and the window's for `ms` more, and what they handed over filed.
    void Run(BackgroundReceive& receive, std::int64_t ms) {
        const auto until = clock.Now() + std::chrono::milliseconds(ms);
        while (clock.Now() < until) {
            const auto before = clock.Now();
            receive.Engine().Step(20);
            receive.Service(0);
            if (clock.Now() == before) clock.Advance(20ms);
        }
        receive.WaitUntilFiled();
    }
    std::int64_t Ms() { return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - clock.At(0)).count(); }
    std::string Job() const { return tree.JobRoot() + "PUNCH1/Tarnivex/"; }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    test::SimClock clock;
    test::SimLine line{clock};
};

// The suite's own work files, which nothing the user is shown of a received program names.
bool NamesWorkFiles(const std::string& text) {
    return text.find("Receive.add") != std::string::npos || text.find(".tmp") != std::string::npos ||
           text.find(".jnl") != std::string::npos;
}

// A store of K023 killed at `point`: of its program's rename, or before its note goes.
CommitPoint killAt = CommitPoint::BeforeRename;
void KillStoreOfK023(Line& w, CommitPoint point) {
    killAt = point;
    test::ForkedChild store([&] {
        w.line.SendAt(10, test::SendHeader("K023") + "%\r\nN1 X23\r\n%\r\n");
        auto receive = w.Receive(w.suite);
        // The port's turns alone: what it hands over waits for the filer.
        while (w.clock.Now() < w.clock.At(300)) {
            const auto before = w.clock.Now();
            receive->Engine().Step(20);
            if (w.clock.Now() == before) w.clock.Advance(20ms);
        }
        SetCommitObserver([](CommitPoint at, const std::string& target) {
            if (at == killAt && (at == CommitPoint::BeforeNoteRemoved || BaseName(target) == "K023.prg"))
                ::kill(::getpid(), SIGKILL);
        });
        receive->Filer().Step();
        return 0;
    });
    ASSERT_EQ(store.Wait().Signal, SIGKILL);
}

// What the next start showed, and whether a program the control sent while the box that names
// `asked` was up had been stored by the time it was answered.
struct Started {
    Status status;
    std::vector<std::string> boxes;
    std::vector<std::string> notice;  // the start's
    std::vector<std::string> news;    // the receive's
    bool storedWhileAsked = false;
};
Started StartAnswering(Line& w, const std::string& asked, MessageAnswer answer) {
    Started out;
    Suite next;
    next.StartDirectory = w.tree.ProgramDirectory();
    std::unique_ptr<BackgroundReceive> receive;
    test::ScriptedUi ui;
    ui.onMessage = [&](const Message& box) {
        if (box.text.find(asked) == std::string::npos || !receive) return;
        w.line.SendAt(w.Ms() + 10, test::SendHeader("P100") + "%\r\nN1 X100\r\n%\r\n");
        w.Run(*receive, 500);
        out.storedWhileAsked = FileExists(w.Job() + "P100.prg");
    };
    ui.Answer(answer);
    out.status = LoadSettings(
        next, ui, [&] { receive = w.Receive(next); },
        [&](const std::vector<std::string>& texts) {
            EXPECT_TRUE(receive) << "told before the receive listens";
            out.notice.insert(out.notice.end(), texts.begin(), texts.end());
        });
    out.boxes = ui.Texts();
    if (receive) out.news = receive->PendingMessages;
    return out;
}

// A store cut off by a death at its first rename, and a save of a part cut off between its two
// renames whose drawing the user has changed since (a note that stands, whose remedy only the
// user can choose). At the next start the port listens before the part's remedy is asked: a
// program the control sends while the box is up is stored, and the cut-off store is told in the
// notice by its program, never by the receive's own files.
TEST(StartListensTest, APortListensAndFilesBeforeAPartsRemedyIsAnswered) {
    Line w;
    KillStoreOfK023(w, CommitPoint::BeforeRename);
    ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.drw", "old drawing"));
    ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.prv", "old preview"));
    test::ForkedChild save([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLATE.drw") ::kill(::getpid(), SIGKILL);
        });
        FileStep step("Save PLATE");
        step.Replace(w.Job() + "PLATE.drw", "new drawing");
        step.Replace(w.Job() + "PLATE.prv", "new preview");
        (void)step.Commit();
        return 0;
    });
    ASSERT_EQ(save.Wait().Signal, SIGKILL);
    ASSERT_EQ(ReadFileBytes(w.Job() + "PLATE.drw").value_or(""), "new drawing");
    ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.drw", "the user's drawing"));

    // No: the note stays, and every file as it is.
    const Started next = StartAnswering(w, "PLATE.drw", MessageAnswer::No);
    ASSERT_TRUE(next.status.Ok) << next.status.Text();
    ASSERT_EQ(next.boxes.size(), 1u) << ::testing::PrintToString(next.boxes);
    EXPECT_NE(next.boxes[0].find(w.Job() + "PLATE.drw"), std::string::npos) << next.boxes[0];
    EXPECT_TRUE(next.storedWhileAsked) << "the remedy was asked before the receive listened";
    EXPECT_EQ(ReadFileBytes(w.Job() + "P100.prg").value_or("<missing>"), "%\r\nN1 X100\r\n%\r\n");
    EXPECT_EQ(ReadFileBytes(w.Job() + "K023.prg").value_or("<missing>"), "%\r\nN1 X23\r\n%\r\n");
    EXPECT_EQ(next.notice, (std::vector<std::string>{"Received Programs Stored !\n\nA Program Received Whole, Whose Store "
                                                     "Was Cut Off When The Front End Ended, Was Stored At This Start: "
                                                     "\"K023\" In Tarnivex."}));
    EXPECT_EQ(ReadFileBytes(w.Job() + "PLATE.drw").value_or(""), "the user's drawing");
}

// A store cut off as its note was to go, the program changed since by someone else: the store
// cannot be completed, and its remedy is asked once the port listens, by the program and
// the file that changed, never by the receive's own files; the receive files meanwhile.
TEST(StartListensTest, AStoreThatCannotBeCompletedIsAskedByItsProgramOnceThePortListens) {
    Line w;
    KillStoreOfK023(w, CommitPoint::BeforeNoteRemoved);
    ASSERT_EQ(ReadFileBytes(w.Job() + "K023.prg").value_or("<missing>"), "%\r\nN1 X23\r\n%\r\n");
    ASSERT_TRUE(ReplaceFile(w.Job() + "K023.prg", "someone's K023"));

    // Yes: every file is kept as it is now, the note removed.
    const Started next = StartAnswering(w, "K023", MessageAnswer::Yes);
    ASSERT_TRUE(next.status.Ok) << next.status.Text();
    ASSERT_EQ(next.boxes.size(), 1u) << ::testing::PrintToString(next.boxes);
    EXPECT_EQ(next.boxes[0].rfind("Received Program Not Stored !\n\nThe Store Of \"K023\" In Tarnivex, Cut Off When The "
                                  "Front End Ended, Cannot Be Completed: " + w.Job() + "K023.prg Has Changed Since.", 0),
              0u)
        << next.boxes[0];
    EXPECT_TRUE(next.storedWhileAsked) << "the remedy was asked before the receive listened";
    EXPECT_EQ(ReadFileBytes(w.Job() + "P100.prg").value_or("<missing>"), "%\r\nN1 X100\r\n%\r\n");
    EXPECT_EQ(ReadFileBytes(w.Job() + "K023.prg").value_or("<missing>"), "someone's K023");
    std::vector<std::string> shown = next.boxes;
    shown.insert(shown.end(), next.notice.begin(), next.notice.end());
    shown.insert(shown.end(), next.news.begin(), next.news.end());
    for (const std::string& text : shown) EXPECT_FALSE(NamesWorkFiles(text)) << text;
    for (const DirEntry& e : ListDirectory(w.Job())) EXPECT_FALSE(IsJournalFile(e.name)) << e.name;
}

}  // namespace
}  // namespace tarnivex
