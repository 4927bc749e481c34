// The post's program and report beside the job's drawing: replaced together, waited for while
// another program holds the job folder, completed forward after a kill, and never put where the
// drawing the road read is not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <map>
#include <memory>
#include <functional>

#include "common/part_steps.h"
#include "common/warning_list.h"
#include "drawing/drawing_file.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "program/hits/shape_library.h"
#include "common/nc_text.h"
#include "program/post/run/job_input.h"
#include "program/post/run/post_run.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/forked_child.h"
#include "fixtures/nc_comments.h"
#include "fixtures/read_permissions.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"

#include "golden_case.h"
#include "run_fixture.h"

namespace tarnivex {
namespace {

// The program and its report reach the job folder together or not at all: a report that cannot
// be replaced (a folder in its place) leaves the last program there, and the message says so.
TEST(PostRunJob, TheJobGetsTheProgramAndItsReportTogetherOrNeither) {
    const auto posted = [](JobFolder& job) {
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
    };
    const std::string made = "N10 (PROGRAM BRACKET JOB JOB1)\r\nN20 G90 ACME\r\nN30 M30\r\n";
    const auto job1 = [](const JobFolder& job) {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(job.dir / "jobs/JOB1")) names.push_back(e.name);
        return names;
    };
    {
        SCOPED_TRACE("a folder in the report's place");
        JobFolder job;
        posted(job);
        job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
        ASSERT_TRUE(MakeDirectory(job.dir / "jobs/JOB1/BRACKET.rpt"));
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
        EXPECT_EQ(job1(job), (std::vector<std::string>{"BRACKET.drw", "BRACKET.prg", "BRACKET.rpt", "keep"}));
        ASSERT_EQ(job.ui.messages.size(), 1u);
        EXPECT_EQ(job.ui.messages[0].text,
                  "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") + "\n" +
                      (job.dir / "jobs/JOB1/BRACKET.rpt") +
                      ": cannot be replaced (Is a directory)\nThe program and the report in the job folder were left "
                      "as they were.\n\nProgram Aborted");
    }
    {
        // Should the old program not go back (its kept copy gone meanwhile), the message says
        // which file holds the new program beside the old report.
        SCOPED_TRACE("a folder in the report's place, the old program lost");
        JobFolder job;
        posted(job);
        job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
        ASSERT_TRUE(MakeDirectory(job.dir / "jobs/JOB1/BRACKET.rpt"));
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point != CommitPoint::AfterRename || BaseName(target) != "BRACKET.prg") return;
            for (const DirEntry& e : ListDirectory(ParentPath(target)))
                if (e.name.rfind(std::string("BRACKET.prg") + kLeftoverMark + "old", 0) == 0)
                    ::unlink(JoinPath(ParentPath(target), e.name).c_str());
        });
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        SetCommitObserver(nullptr);
        const std::string prg = job.dir / "jobs/JOB1/BRACKET.prg";
        EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), made);
        ASSERT_EQ(job.ui.messages.size(), 1u);
        EXPECT_EQ(job.ui.messages[0].text,
                  "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") + "\n" +
                      (job.dir / "jobs/JOB1/BRACKET.rpt") + ": cannot be replaced (Is a directory)\nThe new program "
                      "has replaced " + prg + ", but the report beside it is still the old one, as the old program "
                      "could not be put back: " + prg + ": cannot be put back as it was (No such file or directory)"
                      "\n\nProgram Aborted");
    }
}

// A run of the job killed at a seam of the pair's replacement leaves a step that the next run
// in the job folder completes forward, and tells, before it reads anything of it (a run of this
// job then stops, its post definition gone). Where a file of the pair has changed since (also
// once both were renamed), nothing goes over it: the job's runs stop naming the note, each file,
// everything the post left beside them and what to do, while the runs of another job go on and
// leave the note and the files alone.
TEST(PostRunJob, AKilledRunsPairIsCompletedForwardByTheJobsNextRunOnly) {
    const auto posted = [](JobFolder& job) {
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
    };
    std::string program, report;
    {
        JobFolder first;
        posted(first);
        ASSERT_EQ(first.Run(), 0);
        program = first.dir.Read("jobs/JOB1/BRACKET.prg");
        report = first.dir.Read("jobs/JOB1/BRACKET.rpt");
    }
    const auto names = [](const JobFolder& job) {
        std::vector<std::string> n;
        for (const DirEntry& e : ListDirectory(job.dir / "jobs/JOB1")) n.push_back(e.name);
        std::sort(n.begin(), n.end());
        return n;
    };
    const auto otherJob = [](JobFolder& job) {
        job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/QUAD", "QUAD ", " JOB1"});
        job.dir.Write("jobs/JOB1/QUAD.drw", "another job's drawing");
    };
    const auto thisJob = [](JobFolder& job) {
        job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/BRACKET", "BRACKET ", " JOB1"});
    };
    const struct {
        const char* what;
        CommitPoint point;
        const char* file;
    } seams[] = {
        {"before the program's rename", CommitPoint::BeforeRename, "BRACKET.prg"},
        {"between the renames", CommitPoint::BeforeRename, "BRACKET.rpt"},
        {"after the report's rename", CommitPoint::AfterRename, "BRACKET.rpt"},
    };
    static CommitPoint killPoint;
    static std::string killAt;
    for (const auto& seam : seams) {
        // After the kill: nothing, a program received in a new file, the program edited in place.
        for (const int then : {0, 1, 2}) {
            const bool received = then != 0;
            const std::string changed = then == 1 ? "received" : "edited";
            SCOPED_TRACE(std::string(seam.what) + (then == 1 ? ", then a program received" : then == 2 ? ", then edited" : ""));
            JobFolder job;
            posted(job);
            job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
            job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
            killPoint = seam.point;
            killAt = seam.file;
            test::ForkedChild killed([&] {
                SetCommitObserver([](CommitPoint point, const std::string& target) {
                    if (point == killPoint && BaseName(target) == killAt) std::raise(SIGKILL);
                });
                return job.Run();
            });
            ASSERT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
            const std::string journal = StepNotePath(job.dir / "jobs/JOB1/BRACKET~Jobcopy.jnl");
            ASSERT_TRUE(PathExists(journal));
            const std::string listed = job.dir / "jobs/JOB1/BRACKET~Jobcopy.jnl";  // the note as a list shows it
            if (then == 1) {
                AtomicFile file;
                ASSERT_TRUE(file.Open(job.dir / "jobs/JOB1/BRACKET.prg") && file.Write("received") && file.Commit());
            } else if (then == 2) {
                std::FILE* f = std::fopen((job.dir / "jobs/JOB1/BRACKET.prg").c_str(), "wb");
                ASSERT_TRUE(f);
                EXPECT_EQ(std::fwrite("edited", 1, 6, f), 6u);
                ASSERT_EQ(std::fclose(f), 0);
            }
            const std::string prg = job.dir / "jobs/JOB1/BRACKET.prg", rpt = job.dir / "jobs/JOB1/BRACKET.rpt";
            const std::string putInPlace = "The Program And Report That A Road Of Job \"BRACKET\" Made Before It Was Cut "
                                           "Off Were Put In Place :\n" + prg + "\n" + rpt;
            otherJob(job);
            if (!received) {
                // Whoever first changes the folder completes the step, and says so.
                job.ui.Answer(MessageAnswer::Ok);
                EXPECT_EQ(job.Run(), 0);
                EXPECT_EQ(job.ui.Texts(), std::vector<std::string>{putInPlace});
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), program);
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), report);
                EXPECT_FALSE(PathExists(journal));
                EXPECT_EQ(names(job), (std::vector<std::string>{"BRACKET.drw", "BRACKET.prg", "BRACKET.rpt",
                                                                "QUAD.drw", "QUAD.prg", "QUAD.rpt", "keep"}))
                    << "nothing the killed run set aside is left";
                continue;
            }
            // Another job's run goes on and leaves this job's files and note as they are.
            EXPECT_EQ(job.Run(), 0);
            EXPECT_TRUE(job.ui.Texts().empty()) << job.ui.Texts().front();
            EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), changed) << "another job's run leaves it";
            EXPECT_TRUE(PathExists(journal));
            thisJob(job);
            const std::vector<std::string> left = names(job);

            ASSERT_TRUE(RemoveFile(job.dir / "data/Data/TEST.pst"));
            const bool afterReport = seam.point == CommitPoint::AfterRename;
            const std::string pid = std::to_string(killed.Pid());
            // What the killed run left beside the pair, as the platform names it: the target, the
            // leftovers' mark, "tmp" (a new one, as its rewrite wrote it) or "old", the process
            // and six characters of its own.
            const std::string newTag = std::string(1, kLeftoverMark) + "tmp" + pid + "-";
            const std::string oldTag = std::string(1, kLeftoverMark) + "old" + pid + "-";
            std::vector<std::string> setAside;
            for (const std::string& name : left)
                if (name.find(newTag) != std::string::npos || name.find(oldTag) != std::string::npos)
                    setAside.push_back(job.dir / ("jobs/JOB1/" + name));
            ASSERT_FALSE(setAside.empty());
            // Where the new one no longer waits, the program was changed where it stands: it is told
            // as such, and left.
            const auto newOne = [&](const std::string& target) {
                for (const std::string& path : setAside)
                    if (path.rfind(target + newTag, 0) == 0) return std::string("; the new one waits hidden beside it");
                return std::string(", by another program or by hand; left as it is");
            };
            for (int run = 0; run < 3; ++run) {
                job.ui.Answer(MessageAnswer::Ok);
                EXPECT_EQ(job.Run(), 1);
                const std::string told = job.ui.Texts().back();
                EXPECT_EQ(told.rfind("The Program And Report Of Job \"BRACKET\" May Not Belong Together :\nA post "
                                     "processor that ended while replacing them left " + listed +
                                         ", which cannot be settled:\n" + listed +
                                         ": notes a step whose files have changed since\n" + prg +
                                         " : changed since the post" + newOne(prg) + "\n" + rpt +
                                         (afterReport ? " : the new one, which the post made\n"
                                                      : " : the one from before the post" + newOne(rpt) + "\n"),
                                     0),
                          0u)
                    << told;
                // Every old content kept hidden is told as what it is, beside which file, in visible
                // text: the invisible names are never shown, and nothing asks the user to delete them.
                EXPECT_EQ(told.find(kLeftoverMark), std::string::npos) << told;
                for (const std::string& path : setAside) {
                    const std::size_t tag = path.find(oldTag);
                    if (tag == std::string::npos) continue;
                    EXPECT_NE(told.find("\n" + path.substr(0, tag) + " : what it held before the post (process " + pid +
                                        ")\n"),
                              std::string::npos)
                        << told;
                }
                const std::string tail = "Make the job's program again: the program generator then offers to put back "
                                         "what the program and report held before the post where it can, or to keep "
                                         "them as they are now, and removes what the post kept hidden.\n\nProgram "
                                         "Aborted";
                ASSERT_GE(told.size(), tail.size());
                EXPECT_EQ(told.substr(told.size() - tail.size()), tail) << told;
                EXPECT_EQ(told.find("delete"), std::string::npos) << told;
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), changed);
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), afterReport ? report : "old report");
                EXPECT_EQ(names(job), left) << "every file stays";
            }
        }
    }
}

// While another program holds the job folder (a copy or move of the part under way) the post
// does not replace the job's program and report between its files: it waits, and a user who
// gives up keeps the pair as it was.
TEST(PostRunJob, AJobFolderAnotherProgramHoldsKeepsThePairUntilItIsLetGo) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
    const std::string folder = job.dir / "jobs/JOB1";
    test::ForkedChild other([&] {
        FolderLock lock;
        if (lock.TryTake({folder}, "Tarnivex32: Move BRACKET") != FolderLock::Outcome::Taken) return 2;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    job.ui.longestPause = 0;  // the other program decides, not the clock
    job.ui.Answer(MessageAnswer::Cancel);
    job.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(job.Run(), 1);
    ASSERT_EQ(job.ui.Texts().size(), 2u);
    EXPECT_EQ(job.ui.Texts()[0], "Waiting For Tarnivex32: Move BRACKET (process " + std::to_string(other.Pid()) +
                                     ") To Finish In " + folder + " ?\n\nRetry When It Has Finished ?");
    EXPECT_EQ(job.ui.Texts()[1], "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") +
                                     "\nThe program and the report in the job folder were left as they were.\n\nProgram "
                                     "Aborted");
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), "old report");
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});

    // Let go, the next run replaces them.
    job.ui.messages.clear();
    EXPECT_EQ(job.Run(), 0);
    EXPECT_TRUE(job.ui.Texts().empty()) << job.ui.Texts().front();
    EXPECT_NE(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
}

// The front end moves, renames or deletes the part, or copies another drawing over its own,
// while the post works: it holds the job folder as the post comes to its copy, makes its step and
// lets go. The post used to put the new program and report at the old name, beside no drawing (or
// another one), and end 0; a machine operator then took the old program from where the drawing
// went. Now it finds the drawing it was made from gone or changed, writes nothing and says so.
TEST(PostRunJob, APartMovedRenamedDeletedOrReplacedBeforeTheCopyGetsNothingAtItsOldName) {
    const std::string gone = "Was Moved, Renamed Or Deleted While Its Program Was Being Made :\n";
    const struct {
        const char* what;
        std::function<void(FileStep&, const std::string& job, const std::string& other)> step;
        std::map<std::string, std::string> after;  // what the two folders hold then
        std::string told;
    } cases[] = {
        {"moved to another job folder",
         [](FileStep& step, const std::string& job, const std::string& other) {
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.ReplaceFrom(other + "/BRACKET" + ext, job + "/BRACKET" + ext);
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.Delete(job + "/BRACKET" + ext);
         },
         {{"JOB1/keep", ""}, {"JOB2/BRACKET.drw", "the job's drawing"}, {"JOB2/BRACKET.prg", "old program"},
          {"JOB2/BRACKET.rpt", "old report"}},
         gone},
        {"renamed",
         [](FileStep& step, const std::string& job, const std::string&) {
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.ReplaceFrom(job + "/PLATE" + ext, job + "/BRACKET" + ext);
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.Delete(job + "/BRACKET" + ext);
         },
         {{"JOB1/PLATE.drw", "the job's drawing"}, {"JOB1/PLATE.prg", "old program"}, {"JOB1/PLATE.rpt", "old report"},
          {"JOB1/keep", ""}},
         gone},
        {"deleted",
         [](FileStep& step, const std::string& job, const std::string&) {
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.Delete(job + "/BRACKET" + ext);
         },
         {{"JOB1/keep", ""}}, gone},
        {"another drawing copied over it",
         [](FileStep& step, const std::string& job, const std::string&) { step.Replace(job + "/BRACKET.drw", "QUAD's drawing"); },
         {{"JOB1/BRACKET.drw", "QUAD's drawing"}, {"JOB1/BRACKET.prg", "old program"}, {"JOB1/BRACKET.rpt", "old report"},
          {"JOB1/keep", ""}},
         "Was Changed While Its Program Was Being Made :\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JobFolder job;
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
        job.dir.Write("prog/Program.drw", "the job's drawing");  // as the road read it
        job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
        job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
        ASSERT_TRUE(MakeDirectory(job.dir / "jobs/JOB2"));
        const std::string folder = job.dir / "jobs/JOB1", other = job.dir / "jobs/JOB2";
        std::unique_ptr<test::ForkedChild> frontEnd;
        // Once the post works on the drawing, the front end takes the job folder.
        job.ui.onEvents = [&] {
            job.ui.onEvents = nullptr;
            frontEnd = std::make_unique<test::ForkedChild>([&] {
                FolderLock lock;
                if (lock.TryTake({folder, other}, "Tarnivex32: Move BRACKET") != FolderLock::Outcome::Taken) return 2;
                test::ForkedChild::Pause();
                FileStep step("Move BRACKET");
                c.step(step, folder, other);
                return step.Commit() ? 0 : 3;
            });
            ASSERT_TRUE(frontEnd->WaitPaused());
        };
        // The post waits for it at its copy: the front end makes its step and lets go.
        job.ui.onMessage = [&](const Message&) {
            job.ui.onMessage = nullptr;
            ASSERT_TRUE(frontEnd);
            frontEnd->Resume();
            EXPECT_EQ(frontEnd->Wait(), ProcessEnd{});
        };
        job.ui.longestPause = 0;  // the front end decides, not the clock
        job.ui.Answer(MessageAnswer::Retry);
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        ASSERT_EQ(job.ui.Texts().size(), 2u);
        EXPECT_EQ(job.ui.Texts()[0].rfind("Waiting For Tarnivex32: Move BRACKET (process ", 0), 0u) << job.ui.Texts()[0];
        const std::string stem = folder + "/BRACKET";
        const std::string told = job.ui.Texts()[1];
        EXPECT_EQ(told.rfind("Unable to copy the NC program to " + stem + "\nDrawing \"BRACKET\" " + c.told + stem + ".drw ", 0),
                  0u)
            << told;
        EXPECT_EQ(told.substr(told.size() - 17), "\n\nProgram Aborted") << told;
        std::map<std::string, std::string> held;
        for (const std::string sub : {"JOB1", "JOB2"})
            for (const DirEntry& e : ListDirectory(job.dir / ("jobs/" + sub)))
                held[sub + "/" + e.name] = job.dir.Read("jobs/" + sub + "/" + e.name);
        EXPECT_EQ(held, c.after);
    }
}

// On the auto-kerf road the post copies its kerf drawing into the job's folder as "Auto-Kerf.drw".
// A part moved away (or its drawing replaced) before the post came to that copy got it in the
// old folder all the same. Now the copy goes only where the drawing the road read still stands:
// the post stops there, saying so, and the folder gets nothing.
TEST(PostRunJob, AnAutoKerfCopyGoesOnlyBesideTheDrawingTheRoadRead) {
    const struct {
        const char* what;
        bool gone;  // else replaced by another drawing
        std::string told;
    } cases[] = {
        {"moved, renamed or deleted", true,
         " Was Moved, Renamed Or Deleted While Its Program Was Being Made :\n"},
        {"another drawing copied over it", false, " Was Changed While Its Program Was Being Made :\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        Suite suite;
        test::ScriptedUi ui;
        PostRun run;
        const test::GoldenSetup setup = test::PrepareCase("auto-kerf", dir, suite, run, ui);
        const std::string drawing = setup.jobStem + ".drw";
        const auto read = ReadFileBytes(drawing);
        ASSERT_TRUE(read);
        ASSERT_TRUE(ReplaceFile(setup.programDirectory + "Program.drw", *read));  // as the road read it
        if (c.gone) ASSERT_TRUE(RemoveFile(drawing));
        else ASSERT_TRUE(ReplaceFile(drawing, "another part's drawing"));
        const std::string copy = ParentPath(setup.jobStem) + "/Auto-Kerf.drw";
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(RunPost(suite, ui, run), 1);
        EXPECT_FALSE(FileExists(copy)) << "a kerf drawing beside no drawing of its road";
        EXPECT_FALSE(FileExists(setup.jobStem + ".prg"));
        ASSERT_EQ(ui.Texts().size(), 1u);
        const std::string told = ui.Texts()[0];
        const std::string name = BaseName(setup.jobStem);
        EXPECT_EQ(told.rfind("Unable to copy the kerf drawing to " + copy + "\nDrawing \"" + name + "\"" + c.told, 0), 0u)
            << told;
        EXPECT_NE(told.find("/" + name + ".drw "), std::string::npos) << told;
    }
}

// Two installations post the same job into one job folder. While the first replaces the job's
// program and report, the second no longer stops on "Being Replaced By Process n": it waits for
// the folder, naming the program that holds it, and then replaces the whole pair itself.
TEST(PostRunJob, ARunOfAnotherInstallationReplacingThePairIsWaitedForNamingIt) {
    JobFolder first, second;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    first.WriteDrawing(JobFolder::Header(), {chainBreak});
    second.WriteDrawing(JobFolder::Header(), {chainBreak});
    second.dir.WriteLines("prog/Program.pth", {first.dir / "jobs/JOB1/BRACKET", "BRACKET ", " JOB1"});
    first.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    first.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
    const std::string folder = first.dir / "jobs/JOB1";
    test::ForkedChild firstRun([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "BRACKET.prg") test::ForkedChild::Pause();
        });
        return first.Run();
    });
    ASSERT_TRUE(firstRun.WaitPaused());
    second.ui.longestPause = 0;  // the other program decides, not the clock
    second.ui.onMessage = [&](const Message&) {
        if (firstRun.Pid() <= 0) return;
        firstRun.Resume();
        EXPECT_EQ(firstRun.Wait(), ProcessEnd{});
    };
    second.ui.Answer(MessageAnswer::Retry);
    EXPECT_EQ(second.Run(), 0);
    EXPECT_EQ(second.ui.Texts(), (std::vector<std::string>{"Waiting For Brevlon: Program BRACKET (process " +
                                                           std::to_string(firstRun.Pid()) + ") To Finish In " + folder +
                                                           " ?\n\nRetry When It Has Finished ?"}));
    EXPECT_EQ(first.dir.Read("jobs/JOB1/BRACKET.prg"), second.dir.Read("prog/Progmain.prg"));
    EXPECT_EQ(first.dir.Read("jobs/JOB1/BRACKET.rpt"), second.dir.Read("prog/Progmain.rpt"));
    for (const DirEntry& e : ListDirectory(folder)) EXPECT_FALSE(IsJournalFile(e.name)) << e.name;
}

// A post killed between the renames of the job's program and report, whose pair another program
// then completes (the front end before a copy of the part): what it tells names the job and its
// post, not a bare "Replace".
TEST(PostRunJob, AKilledRunsPairCompletedByAnotherProgramIsToldByItsJob) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
    test::ForkedChild killed([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "BRACKET.rpt") std::raise(SIGKILL);
        });
        return job.Run();
    });
    ASSERT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    job.ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(SettleFoldersAndTell(job.ui, {job.dir / "jobs/JOB1"}));
    EXPECT_EQ(job.ui.Texts(), (std::vector<std::string>{
                                  "A step that was cut off (Brevlon: New Program And Report Of Job \"BRACKET\") was "
                                  "completed:\n" + (job.dir / "jobs/JOB1/BRACKET.rpt")}));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), job.dir.Read("prog/Progmain.prg"));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), job.dir.Read("prog/Progmain.rpt"));
}

// A job folder the post may not write: the message names that folder and why, never the file
// of its lock.
TEST(PostRunJob, AJobFolderThatCannotBeWrittenIsNamed) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    const std::string folder = job.dir / "jobs/JOB1";
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    {
        test::ReadPermissionsHold permissions;
        ASSERT_TRUE(permissions.Holds());
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(job.ui.Texts(), (std::vector<std::string>{
                                  "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") + "\n" + folder +
                                  ": cannot be written (Permission denied)\nThe program and the report in the job folder "
                                  "were left as they were.\n\nProgram Aborted"}));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
}

// A note that does not read whole stops only its own job's runs, naming the job and its files.
TEST(PostRunJob, ADamagedNoteStopsOnlyItsJob) {
    for (const char* damaged : {"", "TARNIVEX COMMIT 2\n12"}) {
        JobFolder job;
        job.dir.Write("jobs/JOB1/BRACKET.prg", "a program");
        job.dir.Write("jobs/JOB1/BRACKET.rpt", "a report");
        const std::string journal = StepNotePath(job.dir / "jobs/JOB1/BRACKET~Jobcopy.jnl");
        job.dir.Write(StepNotePath("jobs/JOB1/BRACKET~Jobcopy.jnl"), damaged);
        const std::string listed = job.dir / "jobs/JOB1/BRACKET~Jobcopy.jnl";  // the note as a list shows it
        for (int run = 0; run < 2; ++run) {
            job.ui.Answer(MessageAnswer::Ok);
            EXPECT_EQ(job.Run(), 1);
            const std::string prg = job.dir / "jobs/JOB1/BRACKET.prg", rpt = job.dir / "jobs/JOB1/BRACKET.rpt";
            EXPECT_EQ(job.ui.Texts().back(),
                      "The Program And Report Of Job \"BRACKET\" May Not Belong Together :\nA post processor that ended "
                      "while replacing them left " + listed + ", which cannot be settled:\n" + listed +
                          ": is damaged\n" + prg + " and " + rpt + " are left as they are.\nMake the job's program "
                          "again: the program generator then offers to put back what the program and report held "
                          "before the post where it can, or to keep them as they are now, and removes what the post "
                          "kept hidden.\n\nProgram Aborted");
            EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "a program");
            EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), "a report");
        }
        job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/QUAD", "QUAD ", " JOB1"});
        job.dir.Write("jobs/JOB1/QUAD.drw", "another job's drawing");
        EXPECT_EQ(job.Run(), 0);
        EXPECT_TRUE(PathExists(job.dir / "jobs/JOB1/QUAD.prg"));
        EXPECT_EQ(job.dir.Read(StepNotePath("jobs/JOB1/BRACKET~Jobcopy.jnl")), damaged);
    }
}

}  // namespace
}  // namespace tarnivex
