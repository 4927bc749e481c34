// The background receive's filer stores and keeps aside as steps of the one journal, under the
// locks of the folders it changes, and what a front end that died left is filed at the next start
// as the line would have filed it: every whole program under its name, once; only the tail kept
// aside and told, under the name of the transfer it continues. Stepped on a simulated line and a
// clock the test drives; deaths come at seams the test chooses (a forked child that kills itself
// there, or the engine abandoned between two turns).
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

std::string Header(const std::string& name) { return test::SendHeader(name); }

using World = test::FilerWorld;

// ---- The names of what is kept aside ----

// A rest's name is never a name another program's part could take, whichever comes first; where
// nothing collides the names are "<name>.rcv" and "<name> Rest.rcv".
TEST(KeptNamesTest, ARestsNameIsNeverAnotherProgramsPart) {
    struct Case {
        std::set<std::string> there;  // in capitals, as a folder's names are compared
        std::string base;
        std::string stem;  // KeptStem
        std::string rest;  // RestName of `base`
    };
    const Case cases[] = {
        {{}, "CUT", "CUT", "CUT Rest"},
        {{"CUT.RCV"}, "CUT", "CUT 2", "CUT Rest"},
        {{"CUT.RCV", "CUT REST.RCV"}, "CUT", "CUT 2", "CUT Rest 2"},
        // A program named like CUT's rest is numbered so that it cannot be read as one.
        {{"CUT.RCV"}, "CUT Rest", "CUT Rest (2)", "CUT Rest Rest"},
        {{"CUT.RCV", "CUT REST.RCV"}, "CUT Rest 2", "CUT Rest 2 (2)", "CUT Rest 2 Rest"},
        {{"CUT.RCV", "CUT REST (2).RCV"}, "CUT Rest", "CUT Rest (3)", "CUT Rest Rest"},
        // Kept before CUT: CUT goes where neither name is its rest's.
        {{"CUT REST.RCV"}, "CUT", "CUT 2", "CUT Rest 2"},
        {{"CUT REST 2.RCV"}, "CUT", "CUT 2", "CUT Rest"},
        {{"RECEIVED.RCV", "RECEIVED 2.RCV"}, "Received", "Received 3", "Received Rest"},
        {{"RESTLESS.RCV"}, "Rest", "Rest", "Rest Rest"},
        // A program named like CUT's rest is stored there: the rest goes where it cannot be read
        // as that program's.
        {{"CUT REST.PRG"}, "CUT", "CUT", "CUT Rest 2"},
        {{"CUT REST.PRG", "CUT REST 2.PRG"}, "CUT", "CUT", "CUT Rest 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " beside " + std::to_string(c.there.size()) + " files");
        EXPECT_EQ(KeptStem(c.there, c.base), c.stem);
        EXPECT_EQ(RestName(c.there, c.base), c.rest);
    }
}

// A receive dialog keeps what is no whole program under the filer's names: its part is never
// taken for the rest of a transfer kept there, nor named so that another's rest reads as its own.
TEST(KeptNamesTest, ADialogKeepsItsPartUnderTheFilersNames) {
    struct Case {
        std::vector<std::string> there;
        std::string base;
        std::string kept;
    };
    const Case cases[] = {
        {{}, "MIDY", "MIDY.rcv"},
        {{"MIDY.rcv"}, "MIDY", "MIDY 2.rcv"},
        // "MIDY 2" has a rest kept: its name would read as that rest's transfer.
        {{"MIDY.rcv", "MIDY 2 Rest.rcv"}, "MIDY", "MIDY 3.rcv"},
        {{"CUT.rcv"}, "CUT Rest", "CUT Rest (2).rcv"},
        {{"CUT.rcv", "CUT Rest (2).rcv"}, "CUT Rest", "CUT Rest (3).rcv"},
        {{"cut.RCV"}, "CUT Rest", "CUT Rest (2).rcv"},
        {{}, "no/name", "Received.rcv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " beside " + std::to_string(c.there.size()) + " files");
        test::TempDir dir;
        const std::string folder = dir.Path() + "/job/";
        const std::string program = dir.Path() + "/program/";
        ASSERT_TRUE(MakeDirectories(folder));
        ASSERT_TRUE(MakeDirectories(program));
        for (const std::string& name : c.there) ASSERT_TRUE(ReplaceFile(folder + name, "kept before\r\n").Ok);
        ASSERT_TRUE(ReplaceFile(program + "Commstmp.prg", "N10 X1\r\n").Ok);
        EXPECT_EQ(KeepAsideFile(program + "Commstmp.prg", folder, program, c.base), folder + c.kept);
        EXPECT_EQ(KeepAsideBytes("N10 X2\r\n", folder, program, c.base).empty(), false);
        EXPECT_EQ(ReadFileBytes(folder + c.kept).value_or("<none>"), "N10 X1\r\n");
        for (const std::string& name : c.there) EXPECT_EQ(ReadFileBytes(folder + name).value_or("<none>"), "kept before\r\n");
    }
}

// Through the filer, either order: CUT cut by the time-out and its rest, and a program named
// "CUT Rest" cut and its rest. Each rest lies beside its own transfer, named after it.
TEST(FilerStepsTest, ACutProgramNamedLikeARestIsNeverTakenForOne) {
    const std::string cut = Header("CUT") + "%\r\nN1 X1";
    const std::string cutRest = "0\r\nN2 M30\r\n%\r\n";
    const std::string other = Header("CUT Rest") + "%\r\nN1 Y2";
    const std::string otherRest = "0\r\nN2 M30\r\n%\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> sent;  // each after the line was quiet past the time-out
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"CUT first", {cut, cutRest, other, otherRest},
         {{"CUT.rcv", cut}, {"CUT Rest.rcv", cutRest}, {"CUT Rest (2).rcv", other}, {"CUT Rest (2) Rest.rcv", otherRest}}},
        {"CUT Rest first", {other, otherRest, cut, cutRest},
         {{"CUT Rest.rcv", other}, {"CUT Rest Rest.rcv", otherRest}, {"CUT 2.rcv", cut}, {"CUT 2 Rest.rcv", cutRest}}},
        {"a whole CUT Rest stored first", {Header("CUT Rest") + "%\r\nN1 Y1\r\n%\r\n", cut, cutRest},
         {{"CUT Rest.prg", "%\r\nN1 Y1\r\n%\r\n"}, {"CUT.rcv", cut}, {"CUT Rest 2.rcv", cutRest}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        for (std::size_t i = 0; i < c.sent.size(); ++i) w.line.SendAt(10 + static_cast<std::int64_t>(i) * 1500, c.sent[i]);
        auto receive = w.StartFrontEnd();
        w.RunUntil(*receive, 10 + static_cast<std::int64_t>(c.sent.size()) * 1500 + 2500);
        EXPECT_EQ(World::Files(w.Job()), c.files);
    }
}

// A program cut off goes to the folder its header names, as it would have gone whole, with its
// rest beside it; a header of a mode-3 machine names it too, read by the header form it began
// under when another machine is chosen while it comes. Nothing goes to the selected folder.
TEST(FilerStepsTest, ACutProgramIsKeptWhereItsHeaderPoints) {
    struct Case {
        const char* what;
        bool modeThree;
        std::string header;
        std::string folder;  // under the job root
        std::string stem;
        bool machineChosen = false;  // COMBI1 (not in mode 3) chosen 300 ms into it
    };
    const Case cases[] = {
        {"another machine's header", false, "\x17" "COMBI1\r\n\x18Tarnivex\r\n\x19" "COMBI\r\n", "COMBI1/Tarnivex/", "COMBI"},
        {"another job directory", false, "\x17PUNCH1\r\n\x18OTHER\r\n\x19" "ELSE\r\n", "PUNCH1/OTHER/", "ELSE"},
        {"a mode-3 header", true, "\x01Tarnivex\r\n\x02M3CUT\r\n", "PUNCH1/Tarnivex/", "M3CUT"},
        {"a mode-3 header, another machine chosen while it came", true, "\x01Tarnivex\r\n\x02M3CUT\r\n", "PUNCH1/Tarnivex/",
         "M3CUT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        ASSERT_TRUE(MakeDirectories(w.tree.JobRoot() + "COMBI1"));
        if (c.modeThree) w.suite.IntermotionMode = kIntermotion3;
        const std::string cut = c.header + "%\r\nN1 X1";
        const std::string rest = "0\r\nN2 M30\r\n%\r\n";
        w.line.SendAt(10, cut);
        w.line.SendAt(1500, rest);
        auto receive = w.StartFrontEnd();
        w.RunUntil(*receive, 300);
        if (c.machineChosen) {
            const Status changed = ChangeMachine(w.suite, 2, {[] {}, [&] { receive->OpenBackgroundReceive(); }});
            ASSERT_TRUE(changed.Ok) << changed.Text();
            ASSERT_NE(w.suite.IntermotionMode, kIntermotion3);
        }
        w.RunUntil(*receive, 4000);
        const std::string folder = w.tree.JobRoot() + c.folder;
        EXPECT_EQ(World::Files(folder), (std::map<std::string, std::string>{{c.stem + ".rcv", cut}, {c.stem + " Rest.rcv", rest}}));
        const std::string selected = w.suite.JobDirectory;
        if (folder != selected) {
            EXPECT_TRUE(World::Files(selected).empty()) << ::testing::PrintToString(World::Files(selected));
        }
    }
}

// ---- The store, one step ----

// Told at each seam of every step, on whichever thread makes it.
std::function<void(CommitPoint, const std::string&)> atSeam;
void AtSeam(CommitPoint point, const std::string& target) {
    if (atSeam) atSeam(point, target);
}

int seamsSeen = 0;
int killAtSeam = 0;
void CountSeams(CommitPoint, const std::string&) {
    if (++seamsSeen == killAtSeam) ::kill(::getpid(), SIGKILL);
}

// A store killed at each seam of its step, then the front end started again: the program is in
// place once, under its name (a headerless one as "New Program 1", never a second), its line in
// the log once, nothing of the receive left in the program folder, and no "Was Replaced" told of
// a program that came once. Programs that come in one write are stored as one step: killed
// anywhere in it, each is there once, logged once, in the order they came.
TEST(FilerStepsTest, AStoreKilledAtAnySeamIsStoredOnceAndToldOnce) {
    struct Case {
        const char* what;
        std::string sent;
        std::map<std::string, std::string> files;
        std::string log;
    };
    const std::string line = " in Tarnivex for Punch One 20 Station\r\n";
    const Case cases[] = {
        {"a program its header names", Header("PLATE") + "%\r\nN1 X5\r\n%\r\n", {{"PLATE.prg", "%\r\nN1 X5\r\n%\r\n"}},
         "PLATE" + line},
        {"a program without a header", "%\r\nN1 X7\r\n%\r\n", {{"New Program 1.prg", "%\r\nN1 X7\r\n%\r\n"}},
         "New Program 1" + line},
        {"three programs in one write",
         Header("P1") + "%\r\nN1 X1\r\n%\r\n" + "%\r\nN1 X2\r\n%\r\n" + Header("P3") + "%\r\nN1 X3\r\n%\r\n",
         {{"P1.prg", "%\r\nN1 X1\r\n%\r\n"}, {"New Program 1.prg", "%\r\nN1 X2\r\n%\r\n"}, {"P3.prg", "%\r\nN1 X3\r\n%\r\n"}},
         "P1" + line + "New Program 1" + line + "P3" + line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child receives the programs and files them, killed at seam `kill` (0: never): the
        // seams it passed are its status.
        const auto run = [&c](World& w, int kill) {
            test::ForkedChild child([&] {
                w.line.SendAt(10, c.sent);
                auto receive = w.StartFrontEnd();
                w.RunPortUntil(*receive, 300);
                seamsSeen = 0;
                killAtSeam = kill;
                SetCommitObserver(CountSeams);
                receive->Filer().Step();
                SetCommitObserver(nullptr);
                return seamsSeen;
            });
            return child.Wait();
        };
        int seams = 0;
        {
            World w;
            const ProcessEnd end = run(w, 0);
            ASSERT_EQ(end.Signal, 0);
            seams = end.Status;
            EXPECT_EQ(World::Files(w.Job()), c.files);
            EXPECT_EQ(w.Log(), c.log);
        }
        ASSERT_GE(seams, 3);
        for (int seam = 1; seam <= seams; ++seam) {
            SCOPED_TRACE("killed at seam " + std::to_string(seam) + " of " + std::to_string(seams));
            World w;
            ASSERT_EQ(run(w, seam).Signal, SIGKILL);
            auto again = w.StartFrontEnd();
            w.RunUntil(*again, 500);
            EXPECT_EQ(World::Files(w.Job()), c.files);
            EXPECT_EQ(w.Log(), c.log);
            EXPECT_TRUE(w.LeftInProgramFolder().empty()) << ::testing::PrintToString(w.LeftInProgramFolder());
            for (const std::string& text : again->PendingMessages) EXPECT_EQ(text.find("Was Replaced"), std::string::npos) << text;
        }
    }
}

// The programs that are whole in the spool at once are stored as one step of the journal: a
// burst costs about what one program costs. Counted by the step notes that stand before the
// renames.
TEST(FilerStepsTest, ABurstOfProgramsIsStoredAsOneStep) {
    World w;
    std::string burst;
    std::map<std::string, std::string> files;
    std::string log;
    for (int n = 1; n <= 20; ++n) {
        const std::string body = "%\r\nN1 X" + std::to_string(n) + "\r\n%\r\n";
        burst += Header("B" + std::to_string(n)) + body;
        files["B" + std::to_string(n) + ".prg"] = body;
        log += "B" + std::to_string(n) + " in Tarnivex for Punch One 20 Station\r\n";
    }
    w.line.SendAt(10, burst);
    auto receive = w.StartFrontEnd();
    w.RunPortUntil(*receive, 300);
    std::set<std::string> notes;
    atSeam = [&notes](CommitPoint point, const std::string& target) {
        if (point == CommitPoint::BeforeRename && IsStepNote(BaseName(target))) notes.insert(target);
    };
    SetCommitObserver(AtSeam);
    receive->Filer().Step();
    SetCommitObserver(nullptr);
    atSeam = nullptr;
    EXPECT_EQ(World::Files(w.Job()), files);
    EXPECT_EQ(w.Log(), log);
    // One note in the job folder and its copy in the program folder.
    EXPECT_EQ(notes.size(), 2u) << ::testing::PrintToString(notes);
}

// A program received while another program's step holds its folder (a move of that part under
// way, its list of what it moves made) waits for the step to end and is stored after it: the step
// never drops it. The filer says what it waits for; so does the window's bounded wait.
TEST(FilerStepsTest, AProgramReceivedWhileAStepHoldsItsFolderIsStoredAfterIt) {
    World w;
    const std::string old = "OLD\r\n";
    ASSERT_TRUE(ReplaceFile(w.Job() + "PLATE.prg", old));
    const std::string job = w.Job().substr(0, w.Job().size() - 1);
    test::ForkedChild mover([&] {
        FolderLock lock;
        if (lock.TryTake({job}, "Tarnirvs: Move PLATE") != FolderLock::Outcome::Taken) return 1;
        test::ForkedChild::Pause();  // its list made: PLATE.prg goes to OTHER
        FileStep step("Move PLATE");
        step.Replace(w.tree.JobRoot() + "PUNCH1/OTHER.prg", ReadFileBytes(job + "/PLATE.prg").value_or(""));
        step.Delete(job + "/PLATE.prg");
        return step.Commit() ? 0 : 2;
    });
    ASSERT_TRUE(mover.WaitPaused());
    w.line.SendAt(10, Header("PLATE") + "%\r\nN1 X9\r\n%\r\n");
    auto receive = w.StartFrontEnd();
    w.RunUntil(*receive, 500);
    // Waiting: nothing of it stored, and it says for whom.
    EXPECT_EQ(ReadFileBytes(w.Job() + "PLATE.prg").value_or(""), old);
    EXPECT_FALSE(receive->Filer().WaitUntilFiled(0));
    EXPECT_NE(receive->Filer().WaitingFor().find("Tarnirvs: Move PLATE"), std::string::npos) << receive->Filer().WaitingFor();
    EXPECT_EQ(w.Log(), "");
    mover.Resume();
    EXPECT_EQ(mover.Wait(), (ProcessEnd{0, 0}));
    w.RunUntil(*receive, 1000);
    EXPECT_TRUE(receive->Filer().WaitUntilFiled(0));
    EXPECT_EQ(receive->Filer().WaitingFor(), "");
    EXPECT_EQ(ReadFileBytes(w.Job() + "PLATE.prg").value_or("<missing>"), "%\r\nN1 X9\r\n%\r\n");
    EXPECT_EQ(ReadFileBytes(w.tree.JobRoot() + "PUNCH1/OTHER.prg").value_or("<missing>"), old);
    EXPECT_EQ(w.Log(), "PLATE in Tarnivex for Punch One 20 Station\r\n");
    // Told nothing was replaced: the program it came over was moved away first.
    for (const std::string& text : receive->PendingMessages) EXPECT_EQ(text.find("Was Replaced"), std::string::npos) << text;
}

// On the filer's own thread: the window's wait for it is bounded and says what the filer waits
// for, and the program is filed once the holder is done.
TEST(FilerStepsTest, TheWindowsWaitForTheFilerSaysWhatItWaitsFor) {
    World w;
    const std::string job = w.Job().substr(0, w.Job().size() - 1);
    test::ForkedChild holder([&] {
        FolderLock lock;
        if (lock.TryTake({job}, "Brevlon: Post PLATE") != FolderLock::Outcome::Taken) return 1;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitPaused());
    ReceiveFiler filer;
    filer.SetPlace({std::make_shared<const Suite>(w.suite), 5}, true);
    PortUnit unit;
    unit.file = w.tree.ProgramDirectory() + "Receive 1 Whole.tmp";
    ASSERT_TRUE(ReplaceFile(unit.file, Header("PLATE") + "%\r\nN1\r\n%\r\n"));
    unit.port = 5;
    unit.span.Kind = SpanKind::Program;
    unit.span.End = SpanEnd::Mark;
    unit.framing.EndMark = "%";
    filer.Take(unit);
    EXPECT_FALSE(filer.WaitUntilFiled());
    EXPECT_EQ(filer.WaitingFor(), "Waiting For Brevlon: Post PLATE (process " + std::to_string(holder.Pid()) + ") To Finish In " + job);
    EXPECT_FALSE(FileExists(w.Job() + "PLATE.prg"));
    holder.Resume();
    EXPECT_EQ(holder.Wait(), (ProcessEnd{0, 0}));
    EXPECT_TRUE(filer.WaitUntilFiled());
    EXPECT_EQ(ReadFileBytes(w.Job() + "PLATE.prg").value_or("<missing>"), "%\r\nN1\r\n%\r\n");
    EXPECT_FALSE(FileExists(unit.file));
    filer.Stop();
}

// The same inside the front end: a step of its own windows holds the job folder on their thread.
TEST(FilerStepsTest, AProgramReceivedDuringTheFrontEndsOwnStepWaitsForIt) {
    World w;
    w.line.SendAt(10, Header("PLATE") + "%\r\nN1 X9\r\n%\r\n");
    auto receive = w.StartFrontEnd();
    {
        FolderLock lock;
        ASSERT_EQ(lock.TryTake({w.Job()}, "Tarnivex32: Delete PLATE"), FolderLock::Outcome::Taken);
        w.RunUntil(*receive, 500);
        EXPECT_FALSE(FileExists(w.Job() + "PLATE.prg"));
        EXPECT_NE(receive->Filer().WaitingFor().find(w.Job().substr(0, w.Job().size() - 1)), std::string::npos)
            << receive->Filer().WaitingFor();
    }
    w.RunUntil(*receive, 1000);
    EXPECT_EQ(ReadFileBytes(w.Job() + "PLATE.prg").value_or("<missing>"), "%\r\nN1 X9\r\n%\r\n");
}

// A program filed adds its line at the log's end: the log of months before it is never read or
// written again (the same file, its bytes as they were).
TEST(ReceiveLogTest, ALineIsAddedAtTheLogsEndTheRestNeverWrittenAgain) {
    World w;
    std::string log;
    for (int n = 1; n <= 100000; ++n) log += "OLD" + std::to_string(n) + " in Tarnivex for Punch One 20 Station\r\n";
    const std::string path = w.tree.ProgramDirectory() + "Receive.lst";
    ASSERT_TRUE(ReplaceFile(path, log));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    w.line.SendAt(10, Header("NEW") + "%\r\nN1 X1\r\n%\r\n");
    auto receive = w.StartFrontEnd();
    w.RunUntil(*receive, 500);
    ASSERT_TRUE(FileExists(w.Job() + "NEW.prg"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(w.Log(), log + "NEW in Tarnivex for Punch One 20 Station\r\n");
}

// ---- What a death left ----

// A transfer cut by the time-out and kept aside; its rest is coming in when the front end dies.
// At the next start that part of the rest is kept beside the transfer as its rest, under its name,
// told as cut; what the control goes on sending is more of it, beside them; every byte in one
// place.
TEST(FilerStepsTest, ARestADeathCutIsKeptUnderItsTransfersName) {
    const std::string cut = Header("CUT") + "%\r\nN1 X1";
    const std::string restBefore = "0\r\nN2 X2";
    const std::string restAfter = "0\r\nN3 M30\r\n%\r\n";
    World w;
    w.line.SendAt(10, cut);
    w.line.SendAt(1500, restBefore);
    w.line.SendAt(2200, restAfter);
    w.line.SendAt(5000, "%\r\nN9\r\n%\r\n");
    auto first = w.StartFrontEnd();
    w.RunUntil(*first, 1700);
    ASSERT_EQ(World::Files(w.Job()), (std::map<std::string, std::string>{{"CUT.rcv", cut}}));
    // Dies between two turns of its port.
    first->Engine().Abandon();
    first.reset();
    auto second = w.StartFrontEnd();
    EXPECT_EQ(World::Files(w.Job()), (std::map<std::string, std::string>{{"CUT.rcv", cut}, {"CUT Rest.rcv", restBefore}}));
    ASSERT_EQ(second->PendingMessages.size(), 1u);
    EXPECT_NE(second->PendingMessages[0].find("Cut Off When The Front End Ended"), std::string::npos) << second->PendingMessages[0];
    EXPECT_NE(second->PendingMessages[0].find(w.Job() + "CUT Rest.rcv"), std::string::npos) << second->PendingMessages[0];
    w.RunUntil(*second, 7000);
    EXPECT_EQ(World::Files(w.Job()), (std::map<std::string, std::string>{{"CUT.rcv", cut},
                                                                         {"CUT Rest.rcv", restBefore},
                                                                         {"CUT Rest 2.rcv", restAfter},
                                                                         {"New Program 1.prg", "%\r\nN9\r\n%\r\n"}}));
    EXPECT_TRUE(w.LeftInProgramFolder().empty()) << ::testing::PrintToString(w.LeftInProgramFolder());
}

// A store cut off by a death after its step was taken (at its first rename): the next start
// listens without asking anything first, and tells in the notice, once the receive listens, which
// program was stored, never the receive's own files.
TEST(FilerStepsTest, AStoreCutOffIsToldByItsProgramAtTheNextStartWithoutABox) {
    World w;
    test::ForkedChild frontEnd([&] {
        w.line.SendAt(10, Header("K023") + "%\r\nN1 X23\r\n%\r\n");
        auto receive = w.StartFrontEnd();
        w.RunPortUntil(*receive, 300);
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "K023.prg") ::kill(::getpid(), SIGKILL);
        });
        receive->Filer().Step();
        return 0;
    });
    ASSERT_EQ(frontEnd.Wait().Signal, SIGKILL);
    Suite next;
    next.StartDirectory = w.tree.ProgramDirectory();
    test::ScriptedUi ui;
    bool listening = false;
    std::vector<std::string> notice;
    const Status started = LoadSettings(next, ui, [&] { listening = true; },
                                        [&](const std::vector<std::string>& texts) {
                                            EXPECT_TRUE(listening) << "told before the receive listens";
                                            notice.insert(notice.end(), texts.begin(), texts.end());
                                        });
    ASSERT_TRUE(started.Ok) << started.Text();
    EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.Texts());
    ASSERT_EQ(notice.size(), 1u) << ::testing::PrintToString(notice);
    EXPECT_EQ(notice[0], "Received Programs Stored !\n\nA Program Received Whole, Whose Store Was Cut Off When The Front End "
                         "Ended, Was Stored At This Start: \"K023\" In Tarnivex.");
    EXPECT_EQ(ReadFileBytes(w.Job() + "K023.prg").value_or("<missing>"), "%\r\nN1 X23\r\n%\r\n");
    // The receive, started, logs it once and stores nothing again.
    auto receive = w.StartFrontEnd();
    w.RunUntil(*receive, 500);
    EXPECT_EQ(World::Files(w.Job()), (std::map<std::string, std::string>{{"K023.prg", "%\r\nN1 X23\r\n%\r\n"}}));
    EXPECT_EQ(w.Log(), "K023 in Tarnivex for Punch One 20 Station\r\n");
    EXPECT_TRUE(receive->PendingMessages.empty()) << ::testing::PrintToString(receive->PendingMessages);
}

int takesSeen = 0;
int killAtTake = 0;

// 150 programs, each whole with its header and end mark, come in one write while the filer has
// stored 3 before them; the last is cut by the death. The front end dies with 40 of them taken
// out of the port's file and the rest still in it. At the next start each of the 147 is stored
// once under its name, told in one short message; only the cut one is kept aside and told as
// cut, and what the control sends after is its rest, beside it.
TEST(FilerStepsTest, WholeProgramsADeathLeftInThePortsFileAreEachStoredUnderTheirName) {
    const auto name = [](int n) { return "K" + std::string(n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n); };
    const auto body = [](int n) { return "%\r\nN1 X" + std::to_string(n) + "\r\nN2 M30\r\n%\r\n"; };
    World w;
    std::string first;
    for (int n = 0; n < 3; ++n) first += Header(name(n)) + body(n);
    std::string burst;
    for (int n = 3; n < 150; ++n) burst += Header(name(n)) + body(n);
    const std::string tail = Header(name(150)) + "%\r\nN1 X150";
    const std::string rest = "5\r\nN2 M30\r\n%\r\n";
    test::ForkedChild frontEnd([&] {
        w.line.SendAt(10, first);
        w.line.SendAt(500, burst + tail);
        auto receive = w.StartFrontEnd();
        w.RunUntil(*receive, 300);
        takesSeen = 0;
        killAtTake = 40;
        SetSpoolTakeObserver([](const std::string&) {
            if (++takesSeen == killAtTake) ::kill(::getpid(), SIGKILL);
        });
        w.RunUntil(*receive, 1000);
        return 3;
    });
    ASSERT_EQ(frontEnd.Wait().Signal, SIGKILL);
    ASSERT_EQ(World::Files(w.Job()).size(), 3u);
    w.line.SendAt(1500, rest);
    w.clock.AdvanceTo(w.clock.At(1000));
    auto receive = w.StartFrontEnd();
    std::map<std::string, std::string> stored;
    for (int n = 0; n < 150; ++n) stored[name(n) + ".prg"] = body(n);
    stored["K150.rcv"] = tail;
    EXPECT_EQ(World::Files(w.Job()), stored);
    ASSERT_EQ(receive->PendingMessages.size(), 2u) << ::testing::PrintToString(receive->PendingMessages);
    EXPECT_NE(receive->PendingMessages[0].find("147 Programs Received Whole Before The Front End Ended Were Stored At This Start"),
              std::string::npos)
        << receive->PendingMessages[0];
    EXPECT_EQ(receive->PendingMessages[1],
              "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was "
              "Stored.\n\nThe Data Received Was Kept As " + w.Job() + "K150.rcv");
    w.RunUntil(*receive, 4000);
    stored["K150 Rest.rcv"] = rest;
    EXPECT_EQ(World::Files(w.Job()), stored);
    // Each once in the log, in the order they came.
    std::string log;
    for (int n = 0; n < 150; ++n) log += name(n) + " in Tarnivex for Punch One 20 Station\r\n";
    log += "K150.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\nK150 Rest.rcv in Tarnivex for Punch One 20 Station (Kept Aside)\r\n";
    EXPECT_EQ(w.Log(), log);
    EXPECT_TRUE(w.LeftInProgramFolder().empty()) << ::testing::PrintToString(w.LeftInProgramFolder());
}

}  // namespace
}  // namespace tarnivex
