// What a road cut off, or a post killed on the way, leaves of the job's program and report, and
// how the next road settles it, says it and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "material/material_request.h"
#include "drawing/drawing_file.h"
#include "generator_fixture.h"
#include "program/generator/creation_run.h"
#include "program/hits/hits_run.h"
#include "common/text_format.h"
#include "common/warning_list.h"
#include "platform/process.h"
#include "platform/shared_locks.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "fixtures/forked_child.h"
#include "platform/step_journal.h"
#include "program/job/job_copy.h"

#include "creation_run_fixture.h"

namespace tarnivex {
namespace {

// What posts set aside and roads cut off leave of the job's program and report.
CommitPoint killPoint;
std::string killAtFile;
int killPassed = 0;  // such seams passed before the one killed at
void KillAtSeam(CommitPoint point, const std::string& target) {
    if (point == killPoint && BaseName(target) == killAtFile && killPassed-- == 0) std::raise(SIGKILL);
}
// The note of Part's pair, as the suite names it (marked), and the seam before it is taken: its
// first seam is before it stands at all.
const std::string kPairNote = "\x7fPart~Jobcopy.jnl";
constexpr int kBeforeTaken = 1;

class CutOffRoadTest : public CreationRunTest {
protected:
    // A post of Part's road writes its program and report in the program folder, as the post
    // does, and replaces Part's pair with copies of them; it dies at the seam `file` names ("":
    // before anything, "*": once the step is done).
    int PostOfARoad(CommitPoint point, const std::string& file, int passed = 0) const {
        killPoint = point;
        killAtFile = file;
        killPassed = passed;
        if (file.empty()) std::raise(SIGKILL);
        if (!ReplaceFile(Program("Progmain.prg"), "new program") || !ReplaceFile(Program("Progmain.rpt"), "new report"))
            return 1;
        SetCommitObserver(KillAtSeam);
        AtomicFile prg, rpt;
        if (!prg.Open(Job("Part.prg")) || !prg.CopyFrom(Program("Progmain.prg"))) return 1;
        if (!rpt.Open(Job("Part.rpt")) || !rpt.CopyFrom(Program("Progmain.rpt"))) return 1;
        if (!AtomicFile::CommitTogether({&prg, &rpt}, Job("Part~Jobcopy.jnl"))) return 1;
        if (file == "*") std::raise(SIGKILL);
        return 0;
    }
    // A road of Part cut off at that seam, in another start of the generator; its pid.
    int CutOffRoad(CommitPoint point, const std::string& file, int passed = 0) {
        test::ForkedChild road([&] { return PostOfARoad(point, file, passed); });
        EXPECT_EQ(road.Wait(), (ProcessEnd{0, SIGKILL}));
        for (const char* work : {"Progmain.prg", "Progmain.rpt"}) (void)RemoveFile(Program(work));
        return road.Pid();
    }
    // One start of the generator, its job dialog taking these steps; its exit status.
    int Main(std::vector<StandInDialogs::Step> steps) {
        generator = Generator{};
        log.clear();
        dialogs.shown = 0;
        dialogs.steps = std::move(steps);
        return GeneratorMain(suite, generator, ui, dialogs, [this](Suite& s, Generator& g, Ui& u) {
            return RunProgramCreation(s, g, u, dialogs, seams);
        });
    }
    std::vector<std::string> JobFiles() const {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(Job(""))) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Pair() const { return Bytes(Job("Part.prg")) + " | " + Bytes(Job("Part.rpt")); }
    // The one file of the job folder whose name starts so ("Part.rpt.new4242"): what a post set
    // aside, whatever the platform adds to the name after the process.
    std::string SetAside(const std::string& start) const {
        std::string found;
        for (const std::string& name : JobFiles()) {
            if (name.rfind(start, 0) != 0) continue;
            EXPECT_TRUE(found.empty()) << "two files start with " << start;
            found = name;
        }
        EXPECT_FALSE(found.empty()) << "no file starts with " << start;
        return found;
    }
    const std::string cutOffTold = "The Program And Report That A Road Of Job \"Part\" Made Before It Was Cut Off Were "
                                   "Put In Place :\n" + Job("Part.prg") + "\n" + Job("Part.rpt");
};

// The post of this road is killed at a seam of replacing the job's program and report, or once
// they stood whole. The road settles what it left and says what the job folder holds, and its
// status says the same: a killed post whose pair is in place has made the job's program (it
// used to end 1, as if nothing had been made, whenever the kill came before the post's end).
TEST_F(CutOffRoadTest, APostKilledOnTheWayEndsTheRoadByWhatTheJobFolderHolds) {
    const std::string made = "\n\nThe New Program And Its Report Are In The Job Folder :\n" + Job("Part.prg") + "\n" +
                             Job("Part.rpt");
    const struct {
        const char* what;
        CommitPoint point;
        std::string file;
        std::string pair;
        int status;
        std::string tail;
        int passed;
    } cases[] = {
        {"before the step", CommitPoint::BeforeRename, "", "old program | old report", 1, "\n\nProgram Creation Aborted", 0},
        // Its note then only names what it was making: the road removes that, and says so.
        {"before its note", CommitPoint::BeforeRename, kPairNote, "old program | old report", 1,
         "\n\nThe Program And Report In The Job Folder Were Left As They Were :\n" + Job("Part.prg") + "\n" +
             Job("Part.rpt"), kBeforeTaken},
        {"before the program's rename", CommitPoint::BeforeRename, "Part.prg", "new program | new report", 0, made, 0},
        {"between the renames", CommitPoint::BeforeRename, "Part.rpt", "new program | new report", 0, made, 0},
        {"after the report's rename", CommitPoint::AfterRename, "Part.rpt", "new program | new report", 0, made, 0},
        {"once the pair was whole", CommitPoint::AfterRename, "*", "new program | new report", 0, made, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        (void)RemoveFile(Program("Lastfile.lst"));
        const auto shell = seams.Shell;
        seams.Shell = [&](Ui& u, const std::string& program, const std::string& directory) -> std::optional<ProcessEnd> {
            if (StripExtension(BaseName(program)) != "Brevlon") return shell(u, program, directory);
            test::ForkedChild post([&] { return PostOfARoad(c.point, c.file, c.passed); });
            return post.Wait();
        };
        ui.Answer(MessageAnswer::Yes);  // the program already there is overwritten
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), c.status);
        seams.Shell = shell;
        ASSERT_EQ(ui.messages.size(), 2u);
        const std::string& told = ui.messages[1].text;
        EXPECT_EQ(told.rfind("Post Processor was stopped by signal 9 (", 0), 0u) << told;
        ASSERT_GE(told.size(), c.tail.size());
        EXPECT_EQ(told.substr(told.size() - c.tail.size()), c.tail) << told;
        EXPECT_EQ(Pair(), c.pair);
        EXPECT_EQ(JobFiles(), (std::vector<std::string>{"Part.drw", "Part.prg", "Part.rpt"})) << "nothing set aside is left";
        // A program made ends the road as made: the last file names it and no work file stays.
        EXPECT_EQ(LastFile(), c.status == 0 ? kLastPart : "<missing>");
        if (c.status == 0) {
            EXPECT_FALSE(FileExists(Program("Progmain.prg")));
        }
    }
}

// The next road of a job whose last road was cut off while replacing its program and report
// put that road's pair in place before its dialogs without a word, and a road then cancelled
// ended 0, as if the job folder held what it held before. Now the road says what it put in
// place, and ends 2 unless it made the program itself.
TEST_F(CutOffRoadTest, ACutOffRoadsPairIsPutInPlaceToldAndTheStatusSaysSo) {
    const struct {
        const char* what;
        bool firstRoad;  // the job had no program before
        std::vector<RunDialogs::Stage> header, turret;
        bool passFails;
        int status;
    } cases[] = {
        {"cancelled at the header", false, {RunDialogs::Cancel}, {}, false, 2},
        {"cancelled at the turret", false, {RunDialogs::Ok}, {RunDialogs::Cancel}, false, 2},
        {"a job's first road, cancelled at the header", true, {RunDialogs::Cancel}, {}, false, 2},
        {"stopped by a pass", false, {}, {}, true, 2},
        {"through to its post", false, {RunDialogs::Ok}, {RunDialogs::Ok}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"Part.prg", "Part.rpt"}) (void)RemoveFile(Job(name));
        if (!c.firstRoad) {
            ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
            ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        }
        CutOffRoad(CommitPoint::BeforeRename, c.firstRoad ? "Part.prg" : "Part.rpt");
        ui.messages.clear();
        dialogs.header = c.header;
        dialogs.turret = c.turret;
        passOutcome = c.passFails ? Status::Failure("Progsplt.drw", "Cannot Read Record").MarkShown() : Status::Success();
        ui.Answer(MessageAnswer::Ok);   // what was put in place
        ui.Answer(MessageAnswer::Yes);  // the program now there is overwritten
        EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), c.status);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{cutOffTold, kOverwrite}));
        EXPECT_EQ(Pair(), "new program | new report");
        EXPECT_EQ(JobFiles(), (std::vector<std::string>{"Part.drw", "Part.prg", "Part.rpt"}));
    }
    passOutcome = Status::Success();
}

// A road cut off between the renames left the new program beside the old report; "Overwrite it
// ?" answered No kept them so without a word. Now the pair is completed first and told, so what
// No keeps is whole; the roads of other jobs then leave it as it is.
TEST_F(CutOffRoadTest, OverwriteNoKeepsAWholePairThatWasToldAndOtherJobsLeaveIt) {
    SaveDrawing("Quad");
    ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
    ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
    CutOffRoad(CommitPoint::BeforeRename, "Part.rpt");
    ASSERT_EQ(Pair(), "new program | old report");

    ui.Answer(MessageAnswer::Ok);  // what was put in place
    ui.Answer(MessageAnswer::No);  // "Overwrite it ?": the program is kept
    EXPECT_EQ(Main({[](Suite& s, Generator& g, Ui& u) {
                  EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
                  g.ProgramName.clear();
                  g.Cancel = true;
              }}),
              2);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{cutOffTold, kOverwrite}));
    EXPECT_EQ(log, std::vector<std::string>{});
    EXPECT_EQ(Pair(), "new program | new report");

    ui.messages.clear();
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    EXPECT_EQ(Main({StandInDialogs::Accept("Quad")}), 0);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    EXPECT_EQ(Pair(), "new program | new report") << "the kept pair stays";
    EXPECT_EQ(JobFiles(), (std::vector<std::string>{"Part.drw", "Part.prg", "Part.rpt", "Quad.drw"}));
}

// A post killed before its note said it had taken the step leaves what it was making, named by
// that note: the next road of the job removes exactly that. Files beside the pair whose names
// look like what a post leaves are the user's, and the road leaves them, as it leaves what a
// post that still runs has made.
TEST_F(CutOffRoadTest, APostKilledBeforeItTookItsStepLeavesOnlyWhatItsNoteNames) {
    ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
    ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
    const int dead = CutOffRoad(CommitPoint::BeforeRename, kPairNote, kBeforeTaken);
    ASSERT_TRUE(PathExists(Job(kPairNote))) << "the note names what the post was making";
    // Named as the platform named what a step set aside before those names carried a mark.
    const std::vector<std::string> users = {"Quad.prg.new" + std::to_string(dead) + "-q7Rt2x", "Part.prg.old2019-backup"};
    for (const std::string& user : users) ASSERT_TRUE(ReplaceFile(Job(user), "the user's"));
    test::ForkedChild running([] {
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(running.WaitPaused());
    const std::string live = "Part.rpt" + std::string(1, kLeftoverMark) + "new" + std::to_string(running.Pid()) + "-b4Kd9w";
    ASSERT_TRUE(ReplaceFile(Job(live), "a running post's"));

    dialogs.header = {RunDialogs::Cancel};
    ui.Answer(MessageAnswer::Yes);  // overwrite the program
    EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), 3);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{kOverwrite});
    std::vector<std::string> expected = {"Part.drw", "Part.prg", "Part.rpt", live};
    expected.insert(expected.end(), users.begin(), users.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(JobFiles(), expected);
    for (const std::string& user : users) EXPECT_EQ(Bytes(Job(user)), "the user's");
    EXPECT_EQ(Pair(), "old program | old report");
    running.Resume();
    EXPECT_EQ(running.Wait(), ProcessEnd{});
}

// A note that cannot be settled (damaged, or its files changed since) was met with a message
// that named the files the post had set aside by names holding an invisible byte, and told the
// user to delete them. Now every file is named with what it holds in visible text, what the post
// kept hidden is told as what it is beside which file, nothing asks the user to touch it, and the
// road offers the remedy: No keeps everything and the dialog stays open, Yes removes exactly what
// the step left and the program is made again.
TEST_F(CutOffRoadTest, ANoteThatCannotBeSettledNamesAllItLeftAndTheRoadRemovesItWhenAsked) {
    const std::string note = Job(kPairNote);
    const std::string listed = Job("Part~Jobcopy.jnl");  // the note as a list shows it
    const std::string remedy =
        "Make the job's program again: the program generator then offers to put back what the program and report held "
        "before the post where it can, or to keep them as they are now, and removes what the post kept hidden.\n\n"
        "Keep The Program And Report As They Are Now, Remove What The Post Kept Hidden, And Make The Job's Program "
        "Again ?";
    const struct {
        const char* what;
        std::function<void()> after;  // what happened to the job's files after the cut
        std::function<std::string(const std::string& pid)> told;
    } cases[] = {
        {"the program changed since", [&] { ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "edited")); },
         [&](const std::string& pid) {
             const std::string kept = " : what it held before the post (process " + pid + ")\n";
             return listed + ": notes a step whose files have changed since\n" + Job("Part.prg") +
                    " : changed since the post, by another program or by hand; left as it is\n" + Job("Part.rpt") +
                    " : the one from before the post; the new one waits hidden beside it\nKept hidden beside them:\n" +
                    Job("Part.prg") + kept + Job("Part.rpt") + kept;
         }},
        // A note that does not read tells nothing of its files, nor of what its post made: those
        // stay, named by no note, and are never taken for the user's files nor removed.
        {"the note damaged", [&] { ASSERT_TRUE(ReplaceFile(note, "TARNIVEX COMMIT 2\n")); },
         [&](const std::string&) {
             return listed + ": is damaged\n" + Job("Part") + ".prg and " + Job("Part") + ".rpt are left as they are.\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        const std::string pid = std::to_string(CutOffRoad(CommitPoint::BeforeRename, "Part.rpt"));
        c.after();
        const std::string mark(1, kLeftoverMark);
        const std::vector<std::string> hidden = {SetAside("Part.prg" + mark + "old" + pid),
                                                 SetAside("Part.rpt" + mark + "tmp" + pid),
                                                 SetAside("Part.rpt" + mark + "old" + pid)};
        const bool damaged = std::string(c.what) == "the note damaged";
        const std::string told =
            "The Program And Report Of Job \"Part\" May Not Belong Together :\nA post processor that ended while "
            "replacing them left " + listed + ", which cannot be settled:\n" + c.told(pid) + remedy;
        EXPECT_EQ(told.find(kLeftoverMark), std::string::npos);
        const std::vector<std::string> left = JobFiles();
        const std::string pair = Pair();

        ui.messages.clear();
        ui.Answer(MessageAnswer::No);
        EXPECT_EQ(Main({[](Suite& s, Generator& g, Ui& u) {
                      EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
                      g.ProgramName.clear();
                      g.Cancel = true;
                  }}),
                  1);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, told);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(JobFiles(), left) << "No keeps every file";
        EXPECT_EQ(Pair(), pair);

        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        EXPECT_EQ(Main({StandInDialogs::Accept("Part")}), 0);
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{told}) << "no question of overwriting once the user chose";
        EXPECT_EQ(log.back(), "Brevlon.exe");
        std::vector<std::string> files = {"Part.drw", "Part.prg", "Part.rpt"};
        if (damaged) files.insert(files.end(), hidden.begin(), hidden.end());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(JobFiles(), files);
    }
}

// A post on another computer ("seat A") replacing the job's pair right now, its note held while it
// runs: the road used to stop at once, "Are Being Replaced By ..., Which Still Runs. Try Again When
// It Has Finished !", ending 1 however soon the other finished. Now it waits, naming the step, its
// process and its computer; once the other is done, Retry goes on and the job is made. Cancel
// stops the job (1), nothing touched.
TEST_F(CutOffRoadTest, APairBeingReplacedOnAnotherComputerIsWaitedForNamingIt) {
    static const std::string step = "Brevlon: New Program And Report Of Job \"Part\"";
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "the wait cancelled" : "waited for");
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        const std::string stem = Job("Part");
        auto seatA = std::make_unique<test::ForkedChild>([stem] {
            const int self = CurrentProcess();
            SetOwnIdentity(ProcessIdentity{"seatA", self, ProcessStartTime(self), {}});
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::BeforeRename && BaseName(target) == "Part.prg") test::ForkedChild::Pause();
            });
            FileStep pair(step, JobCopyJournal(stem));
            pair.Replace(stem + ".prg", "seat A's program");
            pair.Replace(stem + ".rpt", "seat A's report");
            return pair.Commit() ? 0 : 1;
        });
        ASSERT_TRUE(seatA->WaitPaused());
        const int holder = seatA->Pid();
        const auto finish = [&] {
            seatA->Resume();
            EXPECT_EQ(seatA->Wait(), ProcessEnd{});
            seatA.reset();
        };
        ui.messages.clear();
        ui.longestPause = 0;  // the other program decides, not the clock
        ui.onMessage = [&](const Message& m) {
            if (!cancel && seatA && m.text.rfind("Waiting For", 0) == 0) finish();
        };
        ui.Answer(cancel ? MessageAnswer::Cancel : MessageAnswer::Retry);
        if (!cancel) ui.Answer(MessageAnswer::Yes);  // the program now there is overwritten
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        const StandInDialogs::Step accept = StandInDialogs::Accept("Part");
        const StandInDialogs::Step stays = [](Suite& s, Generator& g, Ui& u) {
            EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
            g.ProgramName.clear();
            g.Cancel = true;
        };
        EXPECT_EQ(Main({cancel ? stays : accept}), cancel ? 1 : 0);
        ui.onMessage = nullptr;
        const std::string wait = "Waiting For " + step + " (process " + std::to_string(holder) + " on seatA) To Finish In " +
                                 ParentPath(stem) + " ?\n\nRetry When It Has Finished ?";
        const std::vector<std::string> told = cancel ? std::vector<std::string>{wait} : std::vector<std::string>{wait, kOverwrite};
        EXPECT_EQ(ui.Texts(), told);
        if (cancel) {
            EXPECT_EQ(log, std::vector<std::string>{}) << "no pass, no child";
            EXPECT_EQ(Pair(), "old program | old report");
            finish();
            EXPECT_EQ(Pair(), "seat A's program | seat A's report");
        } else {
            EXPECT_EQ(log.back(), "Brevlon.exe");
        }
    }
}

// A post on another computer ("seat A") killed while it replaced the job's pair: the road on seat B
// said "Are Being Replaced By Another Program, Which Still Runs. Try Again When It Has Finished !"
// and ended 1, for ever. Where the disk carries locks between computers, seat A's note is settled
// as any other: the road says what it put in place and makes the job's program. Where it does not,
// the road names seat A and asks: Yes (seat A no longer makes it) settles it here and the road goes
// on; No stops the road (1), touching nothing. The road never waits for the dead post.
TEST_F(CutOffRoadTest, APostKilledOnAnotherComputerIsSettledAndNeverStopsTheRoadForEver) {
    static const std::string step = "Brevlon: New Program And Report Of Job \"Part\"";
    const struct {
        const char* what;
        bool sharedLocks;
        MessageAnswer answer;  // to the first box: what was put in place, or the question about seat A
        int status;
        std::string pair;
    } cases[] = {
        {"on a disk whose locks reach every computer", true, MessageAnswer::Ok, 0, "new program | new report"},
        {"settled here on the user's word", false, MessageAnswer::Yes, 0, "new program | new report"},
        {"left to seat A", false, MessageAnswer::No, 1, "old program | old report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "old program"));
        ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "old report"));
        const std::string stem = Job("Part");
        test::ForkedChild seatA([stem] {
            const int self = CurrentProcess();
            SetOwnIdentity(ProcessIdentity{"seatA", self, ProcessStartTime(self), {}});
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::BeforeRename && BaseName(target) == "Part.prg") test::ForkedChild::Pause();
            });
            FileStep pair(step, JobCopyJournal(stem));
            pair.Replace(stem + ".prg", "new program");
            pair.Replace(stem + ".rpt", "new report");
            return pair.Commit() ? 0 : 1;
        });
        ASSERT_TRUE(seatA.WaitPaused());
        ASSERT_EQ(::kill(seatA.Pid(), SIGKILL), 0);
        EXPECT_EQ(seatA.Wait(), (ProcessEnd{0, SIGKILL}));
        SetFoldersWithoutSharedLocks(c.sharedLocks ? std::vector<std::string>{} : std::vector<std::string>{Job("")});
        ui.messages.clear();
        ui.longestPause = 0;  // a wait would show at once
        ui.Answer(c.answer);
        if (c.sharedLocks) ui.Answer(MessageAnswer::Yes);  // the program now there is overwritten
        else if (c.answer == MessageAnswer::Yes) ui.Answer(MessageAnswer::Ok);  // what was completed here
        dialogs.header = {RunDialogs::Ok};
        dialogs.turret = {RunDialogs::Ok};
        const StandInDialogs::Step stays = [](Suite& s, Generator& g, Ui& u) {
            EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
            g.ProgramName.clear();
            g.Cancel = true;
        };
        const int status = Main({c.status == 0 ? StandInDialogs::Accept("Part") : stays});
        SetFoldersWithoutSharedLocks({});
        EXPECT_EQ(status, c.status);
        const std::vector<std::string> texts = ui.Texts();
        ASSERT_FALSE(texts.empty());
        for (const std::string& text : texts) {
            EXPECT_EQ(text.find("Waiting For"), std::string::npos) << text;
            EXPECT_EQ(text.find("Still Runs"), std::string::npos) << text;
        }
        if (c.sharedLocks) {
            EXPECT_EQ(texts, (std::vector<std::string>{cutOffTold, kOverwrite}));
        } else {
            EXPECT_EQ(texts[0].rfind("The Program And Report Of Job \"Part\" May Not Belong Together :\n" +
                                         Job("Part~Jobcopy.jnl") + " notes a step (" + step + ") that ",
                                     0),
                      0u)
                << texts[0];
            EXPECT_NE(texts[0].find("This computer cannot tell whether seatA still makes it"), std::string::npos) << texts[0];
            EXPECT_NE(texts[0].find("\n\nSettle The Step Here, Now ?"), std::string::npos) << texts[0];
            if (c.status == 0) {
                ASSERT_EQ(texts.size(), 2u);
                EXPECT_EQ(texts[1], "A step that was cut off (" + step + ") was completed:\n" + Job("Part.prg") + "\n" +
                                        Job("Part.rpt"));
            } else {
                EXPECT_EQ(texts.size(), 1u);
            }
        }
        if (c.status == 0) {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "Brevlon.exe");
        } else {
            EXPECT_EQ(log, std::vector<std::string>{}) << "no pass, no child";
            EXPECT_EQ(Pair(), c.pair);
        }
    }
}

// A note of the job that cannot be settled stops that job's road before it reads the job folder
// or starts any child, naming the files; the road of another job goes on and leaves it.
TEST_F(CutOffRoadTest, ANoteThatCannotBeSettledStopsOnlyItsJobsRoad) {
    SaveDrawing("Quad");
    ASSERT_TRUE(ReplaceFile(Job("Part.prg"), "a program"));
    ASSERT_TRUE(ReplaceFile(Job("Part.rpt"), "a report"));
    ASSERT_TRUE(ReplaceFile(Job(kPairNote), "TARNIVEX COMMIT 2\n"));
    ui.Answer(MessageAnswer::No);  // the remedy is not wanted
    EXPECT_EQ(Main({[](Suite& s, Generator& g, Ui& u) {
                  EXPECT_FALSE(AcceptJob(s, g, u, "Part"));
                  g.ProgramName.clear();
                  g.Cancel = true;
              }}),
              1);
    EXPECT_EQ(log, std::vector<std::string>{}) << "no pass, no child";
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string journal = Job("Part~Jobcopy.jnl");  // the note as a list shows it
    EXPECT_EQ(ui.messages[0].text,
              "The Program And Report Of Job \"Part\" May Not Belong Together :\nA post processor that ended while "
              "replacing them left " + journal + ", which cannot be settled:\n" + journal + ": is damaged\n" +
                  Job("Part") + ".prg and " + Job("Part") + ".rpt are left as they are.\nMake the job's program "
                  "again: the program generator then offers to put back what the program and report held before the "
                  "post where it can, or to keep them as they are now, and removes what the post kept hidden.\n\nKeep "
                  "The Program And Report As They Are Now, Remove What The Post Kept Hidden, And Make The Job's "
                  "Program Again ?");
    EXPECT_EQ(Bytes(Job("Part.prg")), "a program");
    EXPECT_EQ(Bytes(Job("Part.rpt")), "a report");

    ui.messages.clear();
    dialogs.header = {RunDialogs::Ok};
    dialogs.turret = {RunDialogs::Ok};
    EXPECT_EQ(Main({StandInDialogs::Accept("Quad")}), 0);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Brevlon.exe");
    EXPECT_EQ(Bytes(Job(kPairNote)), "TARNIVEX COMMIT 2\n");
}

}  // namespace
}  // namespace tarnivex
