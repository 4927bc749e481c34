#include "common/files/program_files.h"
#include "common/files/job_transfer.h"

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/suite.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/read_permissions.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using Names = std::set<std::string>;

// Two job folders of the current machine PUNCH1 and one of another machine, COMBI1. The part
// "Part" in Job A has both halves, its side files, an "nst" file and a file without extension;
// "Partx" and "Other" are other parts.
class ProgramFilesTest : public ::testing::Test {
protected:
    ProgramFilesTest() {
        for (const char* ext : {"drw", "usr", "seq", "bmp", "prg", "inf", "rpt", "stp", "nst"})
            dir.Write(std::string("PUNCH1/Job A/Part.") + ext, std::string("source ") + ext);
        dir.Write("PUNCH1/Job A/Part", "bare");
        dir.Write("PUNCH1/Job A/Partx.drw", "x");
        dir.Write("PUNCH1/Job A/Other.prg", "o");
        MakeDirectories(jobB);
        MakeDirectories(otherMachine);
    }

    Names Files(const std::string& folder) const {
        Names out;
        for (const auto& e : ListDirectory(folder)) out.insert(e.name);
        return out;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
    const std::string stem = "Punch1";  // letter case aside, as the machine list may spell it
    const std::string jobA = dir / "PUNCH1/Job A/";
    const std::string jobB = dir / "PUNCH1/Job B/";
    const std::string otherMachine = dir / "COMBI1/Job C/";
    const Names allOfPart = {"Part", "Part.bmp", "Part.drw", "Part.inf", "Part.nst", "Part.prg",
                             "Part.rpt", "Part.seq", "Part.stp", "Part.usr"};
    const Names others = {"Other.prg", "Partx.drw"};
};

Names With(Names a, const Names& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(ProgramFilesTest, CopyAndMoveTakeTheFilesOfTheirKind) {
    struct Case {
        const char* name;
        int kind;
        bool sameMachine;
        Names copied;  // extensions (with the dot) arriving as "New"
    };
    const std::vector<Case> cases = {
        {"drawing, same machine", DrawingFiles, true, {".bmp", ".drw", ".nst", ".seq", ".usr"}},
        {"drawing, other machine", DrawingFiles, false, {".bmp", ".drw", ".nst"}},
        {"program, same machine", ProgramFiles, true, {".inf", ".prg", ".rpt", ".stp"}},
        {"program, other machine", ProgramFiles, false, {".inf", ".prg", ".rpt"}},
        {"both, same machine", DrawingAndProgramFiles, true,
         {"", ".bmp", ".drw", ".inf", ".nst", ".prg", ".rpt", ".seq", ".stp", ".usr"}},
        {"both, other machine", DrawingAndProgramFiles, false, {"", ".bmp", ".drw", ".inf", ".nst", ".prg", ".rpt"}},
    };
    for (const auto& c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (move ? ", move" : ", copy"));
            test::TempDir fresh;
            // Each run starts from the fixture's source folder.
            const std::string src = fresh / "PUNCH1/Job A/";
            for (const auto& f : allOfPart) fresh.Write("PUNCH1/Job A/" + f, "content of " + f);
            for (const auto& f : others) fresh.Write("PUNCH1/Job A/" + f, "other");
            const std::string dst = fresh / (c.sameMachine ? "PUNCH1/Job B/" : "COMBI1/Job C/");
            MakeDirectories(dst);

            const int result = move ? MoveProgramFiles(ui, stem, src, "Part", dst, "New", c.kind)
                                    : CopyProgramFiles(ui, stem, src, "Part", dst, "New", c.kind);
            EXPECT_EQ(result, 1);
            Names expected, left = With(allOfPart, others);
            for (const auto& ext : c.copied) {
                expected.insert("New" + ext);
                if (move) left.erase("Part" + ext);
            }
            EXPECT_EQ(Files(dst), expected);
            EXPECT_EQ(Files(src), left);
            for (const auto& ext : c.copied) EXPECT_EQ(ReadFileBytes(dst + "New" + ext), "content of Part" + ext);
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProgramFilesTest, DeleteKeepsNstAndTheOtherHalf) {
    struct Case {
        int kind;
        Names left;
    };
    const std::vector<Case> cases = {
        {DrawingFiles, {"Part", "Part.inf", "Part.nst", "Part.prg", "Part.rpt", "Part.stp"}},
        {ProgramFiles, {"Part", "Part.bmp", "Part.drw", "Part.nst", "Part.seq", "Part.usr"}},
        {DrawingAndProgramFiles, {"Part.nst"}},
        {0, allOfPart},
        {4, allOfPart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        test::TempDir fresh;
        for (const auto& f : allOfPart) fresh.Write("Job/" + f, "x");
        for (const auto& f : others) fresh.Write("Job/" + f, "x");
        EXPECT_TRUE(DeleteProgramFiles(ui, fresh / "Job/", "Part", c.kind));
        EXPECT_EQ(Files(fresh / "Job/"), With(c.left, others));
    }
}

TEST_F(ProgramFilesTest, ExtensionsAndNamesMatchWhateverTheirLetterCase) {
    test::TempDir fresh;
    for (const char* f : {"PART.DRW", "part.Prg", "Part.NST", "Part.Usr"}) fresh.Write(std::string("Job/") + f, "x");
    EXPECT_TRUE(DeleteProgramFiles(ui, fresh / "JOB/", "Part", DrawingFiles));
    EXPECT_EQ(Files(fresh / "Job/"), (Names{"Part.NST", "part.Prg"}));

    // The program half is found and copied in any spelling; the drawing half leaves it behind.
    fresh.Write("Job/PART.DRW", "d");
    EXPECT_EQ(CopyProgramFiles(ui, stem, fresh / "job/", "PART", jobB, "New", DrawingFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"New.DRW", "New.NST"}));
    EXPECT_EQ(CopyProgramFiles(ui, stem, fresh / "job/", "part", jobB, "New", ProgramFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"New.DRW", "New.NST", "New.Prg"}));
}

TEST_F(ProgramFilesTest, OverwriteQuestionAnsweredNoChangesNothing) {
    dir.Write("PUNCH1/Job B/Part.drw", "old");
    dir.Write("PUNCH1/Job B/Part.usr", "old");
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", jobB, "Part", DrawingFiles), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    const Message& m = ui.messages[0];
    EXPECT_EQ(m.text, "\"Part\" Already Exists !\n\nOverwrite It ?");
    EXPECT_EQ(m.title, "Tarnivex");
    EXPECT_EQ(m.buttons, MessageButtons::YesNo);
    EXPECT_EQ(m.defaultButton, MessageAnswer::No);
    EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    EXPECT_EQ(Files(jobB), (Names{"Part.drw", "Part.usr"}));
    EXPECT_EQ(dir.Read("PUNCH1/Job B/Part.drw"), "old");
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
}

TEST_F(ProgramFilesTest, OverwriteAnsweredYesReplacesOnlyThatKind) {
    // The old destination has both halves and side files the new drawing does not bring.
    for (const char* f : {"Part.drw", "Part.usr", "Part.seq", "Part.dxf", "Part.prg", "Part.nst"})
        dir.Write(std::string("COMBI1/Job C/") + f, "old");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", otherMachine, "Part", DrawingFiles), 1);
    EXPECT_EQ(ui.messages.size(), 1u);
    // Old usr, seq and dxf are gone; the program half is not touched.
    EXPECT_EQ(Files(otherMachine), (Names{"Part.bmp", "Part.drw", "Part.nst", "Part.prg"}));
    EXPECT_EQ(dir.Read("COMBI1/Job C/Part.drw"), "source drw");
    EXPECT_EQ(dir.Read("COMBI1/Job C/Part.prg"), "old");
}

TEST_F(ProgramFilesTest, ConflictTestLooksAtTheHalvesOfTheKind) {
    struct Case {
        const char* existing;
        int kind;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"New.drw", DrawingFiles, true},         {"New.prg", DrawingFiles, false},
        {"New.prg", ProgramFiles, true},         {"New.drw", ProgramFiles, false},
        {"New.drw", DrawingAndProgramFiles, true}, {"NEW.PRG", DrawingAndProgramFiles, true},
        {"New.inf", DrawingAndProgramFiles, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " kind " + std::to_string(c.kind));
        test::TempDir fresh;
        fresh.Write(std::string("PUNCH1/B/") + c.existing, "old");
        test::ScriptedUi answers;
        if (c.asks) answers.Answer(MessageAnswer::No);
        const int result = CopyProgramFiles(answers, stem, jobA, "Part", fresh / "PUNCH1/B/", "New", c.kind);
        EXPECT_EQ(answers.messages.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(result, c.asks ? 0 : 1);
    }
}

TEST_F(ProgramFilesTest, SamePartIsLeftAlone) {
    // Same folder and name, letter case aside: no question, nothing lost, nothing counted.
    for (const int kind : {DrawingFiles, ProgramFiles, DrawingAndProgramFiles}) {
        EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", jobA, "Part", kind), 0);
        EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", dir / "punch1/JOB A", "PART", kind), 0);
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
    EXPECT_EQ(dir.Read("PUNCH1/Job A/Part.drw"), "source drw");
}

TEST_F(ProgramFilesTest, MoveInOneFolderRenamesThePart) {
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", jobA, "Renamed", DrawingAndProgramFiles), 1);
    Names expected = others;
    for (const auto& f : allOfPart) expected.insert("Renamed" + f.substr(4));
    EXPECT_EQ(Files(jobA), expected);
    EXPECT_EQ(dir.Read("PUNCH1/Job A/Renamed.prg"), "source prg");
}

TEST_F(ProgramFilesTest, FailedCopyIsReportedAndKeepsTheSource) {
    const std::string missing = dir / "PUNCH1/No Such Job/";
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", missing, "Part", DrawingFiles), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The folder that is not there is named as the cause, not a file of the part.
    EXPECT_EQ(ui.messages[0].text, "Unable To Copy \"Part\" To \"" + missing + "Part\" !\n\n" +
                                       missing.substr(0, missing.size() - 1) +
                                       ": cannot be written (No such file or directory)\n\nNothing Has Been Moved !");
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
}

TEST_F(ProgramFilesTest, EmptySourceClearsTheAgreedDestination) {
    dir.Write("PUNCH1/Job B/Ghost.drw", "old");
    dir.Write("PUNCH1/Job B/Ghost.bmp", "old");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Ghost", jobB, "Ghost", DrawingFiles), 1);
    EXPECT_TRUE(Files(jobB).empty());
}

TEST_F(ProgramFilesTest, NamesAreTrimmedOfBlanks) {
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, " Part ", jobB, "  New  ", ProgramFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"New.inf", "New.prg", "New.rpt", "New.stp"}));
    // The conflict question names the trimmed name too.
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Other ", jobB, " New", ProgramFiles), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "\"New\" Already Exists !\n\nOverwrite It ?");
    EXPECT_EQ(Files(jobB), (Names{"New.prg"}));
    EXPECT_EQ(dir.Read("PUNCH1/Job B/New.prg"), "o");
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", jobB, "   ", DrawingFiles), 0);
    EXPECT_EQ(ui.messages.back().text, "Invalid File Name !\n\n\"Part\" Is Kept As It Was !");
}

// A name that is not one plain file name changes nothing and says why: the rule it breaks and
// that the part stays as it was, never a silence the dialog's count takes for done.
TEST_F(ProgramFilesTest, NamesThatAreNotPlainAreRefusedWithTheirRule) {
    dir.Write("PUNCH1/Part.drw", "outside");
    const std::string path = "\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";
    const std::string wild = "\"*\", \"?\", \"\"\", \"<\", \">\" And \"|\" Are Not Allowed In A Name.";
    struct Case {
        const char* bad;
        std::string rule;  // "" for none
    };
    const Case cases[] = {{"../Part", path}, {"PLATE..2", path}, {"*", wild}, {"Pa?t", wild}, {"Pa\x01t", "Control Characters Are Not Allowed In A Name."}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::string refused = "Invalid File Name !" + (c.rule.empty() ? "" : "\n" + c.rule);
        const auto kept = [&](const std::string& name) { return name.empty() ? refused : refused + "\n\n\"" + name + "\" Is Kept As It Was !"; };
        ui.messages.clear();
        for (int i = 0; i < 4; ++i) ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", jobB, c.bad, DrawingFiles), 0);
        EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, c.bad, jobB, "Part", DrawingFiles), 0);
        EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, c.bad, jobA, "Renamed", DrawingAndProgramFiles), 0);
        EXPECT_FALSE(DeleteProgramFiles(ui, jobA, c.bad, DrawingAndProgramFiles));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kept("Part"), kept(c.bad), kept(c.bad), kept(c.bad)}));
    }
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
    EXPECT_TRUE(Files(jobB).empty());
    EXPECT_TRUE(FileExists(dir / "PUNCH1/Part.drw"));
}

// A folder the step cannot write (read-only, or too full for its lock): the message names that
// folder and why, never a file of the part that was not the cause, nor the folder's lock. Too full
// for the step's note: the step's first file there, never the note.
TEST_F(ProgramFilesTest, AFolderThatCannotBeWrittenIsNamedWithItsCause) {
    const std::string folder = jobA.substr(0, jobA.size() - 1);
    struct Case {
        const char* name;
        bool readOnly;  // else full past `room` bytes a file
        rlim_t room;
        std::string cause;
    };
    // The part's files are a few bytes each, the lock's holder some tens, the note some hundreds.
    const Case cases[] = {{"read-only", true, 0, "Permission denied"},
                          {"too full for the lock", false, 0, "File too large"},
                          {"too full for the note", false, 200, "File too large"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        for (int i = 0; i < 2; ++i) ui.Answer(MessageAnswer::Ok);
        int copied = 0;
        bool deleted = true;
        {
            std::optional<test::ReadPermissionsHold> permissions;
            std::optional<test::FileSizeLimit> full;
            if (c.readOnly) {
                ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
                permissions.emplace();
                ASSERT_TRUE(permissions->Holds());
            } else {
                full.emplace(c.room);
            }
            copied = CopyProgramFiles(ui, stem, jobA, "Part", jobA, "New", DrawingFiles);
            deleted = DeleteProgramFiles(ui, jobA, "Part", DrawingAndProgramFiles);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(copied, 0);
        EXPECT_FALSE(deleted);
        if (c.room == 0) {
            const std::string why = folder + ": cannot be written (" + c.cause + ")";
            EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                                      "Unable To Copy \"Part\" To \"" + folder + "/New\" !\n\n" + why + "\n\nNothing Has Been Copied !",
                                      "Unable To Delete \"Part\" !\n\n" + why + "\n\n\"Part\" Is Kept As It Was !"}));
        } else {
            // The note that the disk refused is told as the first file of the step in its folder.
            const std::string why = "cannot be written (" + c.cause + ")";
            EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Unable To Copy \"" + folder + "/Part.bmp\" To \"" + folder +
                                                                "/New.bmp\" !\n\n" + why + "\n\nNothing Has Been Copied !",
                                                            "Unable To Delete \"" + folder + "/Part\" !\n\n" + why +
                                                                "\n\n\"Part\" Is Kept As It Was !"}));
        }
        EXPECT_EQ(Files(jobA), With(allOfPart, others));
    }
}

// ---- A part replaced as one step -------------------------------------------------------------

using Contents = std::map<std::string, std::string>;

// Every entry of a folder with what it holds (a folder as "<folder>"), but the folder's lock,
// which a holder that was killed leaves for the next to take over.
Contents ContentsOf(const std::string& folder) {
    Contents out;
    for (const auto& e : ListDirectory(folder))
        if (e.name != kFolderLockName) out[e.name] = e.isDirectory ? "<folder>" : ReadFileBytes(JoinPath(folder, e.name)).value_or("<unreadable>");
    return out;
}

// The rename moment (before or after one) at which a child is killed, counted from 1.
int killAt = 0;
int moments = 0;
void KillAtMoment(CommitPoint, const std::string&) {
    if (++moments == killAt) ::kill(::getpid(), SIGKILL);
}

// Runs `step` in a child killed at its nth rename moment: false when the step ends first.
bool KilledAt(int n, const std::function<int()>& step) {
    killAt = n;
    moments = 0;
    test::ForkedChild child([&] {
        SetCommitObserver(KillAtMoment);
        return step();
    });
    const ProcessEnd end = child.Wait();
    EXPECT_TRUE(end.Signal == SIGKILL || end == ProcessEnd{}) << end.Text();
    return end.Signal == SIGKILL;
}

// "PLATE" copied, moved or renamed over "KEYPLATE" of the same job: the new drawing brings no
// "dxf", so the old one goes with the step.
struct KeyPlate {
    test::TempDir dir;
    std::string job = dir / "PUNCH1/Job A/";
    Contents before;
    KeyPlate(const std::string& preview = "new preview") {
        dir.Write("PUNCH1/Job A/PLATE.drw", "new drawing");
        dir.Write("PUNCH1/Job A/PLATE.bmp", preview);
        dir.Write("PUNCH1/Job A/PLATE.prg", "program");
        dir.Write("PUNCH1/Job A/KEYPLATE.drw", "old drawing");
        dir.Write("PUNCH1/Job A/KEYPLATE.bmp", "old preview");
        dir.Write("PUNCH1/Job A/KEYPLATE.dxf", "old dxf");
        before = ContentsOf(job);
    }
    int Run(Ui& ui, bool move) const {
        return move ? MoveProgramFiles(ui, "PUNCH1", job, "PLATE", job, "KEYPLATE", DrawingFiles)
                    : CopyProgramFiles(ui, "PUNCH1", job, "PLATE", job, "KEYPLATE", DrawingFiles);
    }
    Contents After(bool move) const {
        Contents after = before;
        after["KEYPLATE.drw"] = before.at("PLATE.drw");
        after["KEYPLATE.bmp"] = before.at("PLATE.bmp");
        after.erase("KEYPLATE.dxf");
        if (move) {
            after.erase("PLATE.drw");
            after.erase("PLATE.bmp");
        }
        return after;
    }
};

TEST(PartStepTest, ADiskTooFullForTheNewPartKeepsTheOldOneAndSaysSo) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        // The new preview is larger than what the disk still takes.
        const KeyPlate part(std::string(300 * 1024, 'p'));
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        int result = -1;
        {
            const test::FileSizeLimit full(128 * 1024);
            result = part.Run(ui, move);
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ContentsOf(part.job), part.before);
        ASSERT_EQ(ui.messages.size(), 2u);
        const Message& box = ui.messages[1];
        EXPECT_EQ(box.text.rfind("Unable To Copy \"" + part.dir.Path(), 0), 0u) << box.text;
        EXPECT_NE(box.text.find("PLATE.bmp\" To \""), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("KEYPLATE.bmp\" !\n\n"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("\n\n\"KEYPLATE\" Is Kept As It Was !"), std::string::npos) << box.text;
        EXPECT_TRUE(box.beep);
    }
}

TEST(PartStepTest, AKillAnywhereLeavesTheOldPartOrTheNewOneOnceTheFolderIsSettled) {
    for (const bool move : {false, true}) {
        int killed = 0, settledForward = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(move ? "move" : "copy") + ", killed at rename moment " + std::to_string(n));
            ASSERT_LT(n, 60) << "the step never ran to its end";
            const KeyPlate part;
            const bool wasKilled = KilledAt(n, [&] {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                ui.Answer(MessageAnswer::Yes);
                return part.Run(ui, move) == 1 ? 0 : 1;
            });
            // The window's next start.
            test::ScriptedUi next;
            next.AllowUnexpected();
            ASSERT_TRUE(SettleFoldersAndTell(next, {part.job}));
            const Contents now = ContentsOf(part.job);
            if (!wasKilled) {
                EXPECT_EQ(now, part.After(move));
                break;
            }
            ++killed;
            if (now == part.After(move)) {
                ++settledForward;
            } else {
                EXPECT_EQ(now, part.before);
            }
        }
        // The step has several renames, and a kill after its note stands is completed.
        EXPECT_GE(killed, 4);
        EXPECT_GE(settledForward, 1);
    }
}

void PauseOnceTheFirstFileStands(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target).rfind("KEYPLATE.", 0) == 0) {
        SetCommitObserver(nullptr);
        test::ForkedChild::Pause();
    }
}

// A second program's step in the folder neither settles nor overwrites the step under way: it
// waits for its turn, and goes on once the first is done.
TEST(PartStepTest, AStepWaitsForAnotherProgramsStepInTheSameFolder) {
    const KeyPlate part;
    part.dir.Write("PUNCH1/Job A/OTHER.drw", "other drawing");
    test::ForkedChild first([&] {
        SetCommitObserver(PauseOnceTheFirstFileStands);
        test::ScriptedUi ui;
        ui.AllowUnexpected();
        ui.Answer(MessageAnswer::Yes);
        return part.Run(ui, false) == 1 ? 0 : 1;
    });
    ASSERT_TRUE(first.WaitPaused());
    test::ScriptedUi ui;
    bool waited = false;
    ProcessEnd firstEnd;
    ui.onWait = [&] {
        if (waited) return;
        waited = true;
        EXPECT_FALSE(FileExists(part.job + "COPY.drw")) << "the second step went on while the first was under way";
        first.Resume();
        firstEnd = first.Wait();
    };
    EXPECT_EQ(CopyProgramFiles(ui, "PUNCH1", part.job, "OTHER", part.job, "COPY", DrawingFiles), 1);
    EXPECT_TRUE(waited);
    if (!waited) {
        first.Resume();
        firstEnd = first.Wait();
    }
    EXPECT_EQ(firstEnd, ProcessEnd{});
    Contents expected = part.After(false);
    expected["OTHER.drw"] = "other drawing";
    expected["COPY.drw"] = "other drawing";
    EXPECT_EQ(ContentsOf(part.job), expected);
}

// A part that another program makes where a copy, an export or an import goes, while the step
// waits for the folder: the step looks at the destination only once it holds it, and asks before
// it replaces what it did not see when it began.
TEST(PartStepTest, ADestinationMadeWhileTheStepWaitedForTheFolderIsAskedAboutFirst) {
    struct Case {
        const char* name;
        const char* made;  // what the other program makes, in the destination folder
        std::function<int(Ui&, const std::string& job, const std::string& other)> step;
    };
    const Case cases[] = {
        {"Copy File As", "NEWP.drw",
         [](Ui& ui, const std::string& job, const std::string&) {
             return CopyProgramFiles(ui, "PUNCH1", job, "PLATE", job, "NEWP", DrawingFiles);
         }},
        {"Export File", "NEWP.drw",
         [](Ui& ui, const std::string& job, const std::string& other) {
             return ExportFile(ui, "PUNCH1", job, "PLATE", other, "NEWP", DrawingFiles, false, false, "prg");
         }},
        {"Import", "PLATE.drw",
         [](Ui& ui, const std::string& job, const std::string& other) { return ImportFile(ui, job, other, "PLATE.drw"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyPlate part;
        const std::string other = part.dir / "OTHER/";
        ASSERT_TRUE(MakeDirectories(other));
        const bool sameFolder = std::string(c.name) == "Copy File As";
        const std::string destination = sameFolder ? part.job : other;
        // Another program holds the destination folder until the test lets it go.
        test::ForkedChild holder([&] {
            test::ScriptedUi quiet;
            FolderLock lock;
            if (lock.Take({destination}, "Tarnirvs: Import", quiet) != FolderLock::Outcome::Taken) return 1;
            test::ForkedChild::Pause();
            return 0;
        });
        ASSERT_TRUE(holder.WaitPaused());
        test::ScriptedUi ui;
        ui.longestPause = 0;
        bool made = false;
        ui.beforeWait = [&] {
            if (made) return;
            made = true;
            ASSERT_TRUE(ReplaceFile(destination + c.made, "made meanwhile"));
            holder.Resume();
            EXPECT_EQ(holder.Wait(), ProcessEnd{});
        };
        ui.Answer(MessageAnswer::No);
        EXPECT_EQ(c.step(ui, part.job, other), 0);
        EXPECT_TRUE(made) << "the step waited for the folder";
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].text.find("Already Exists !"), std::string::npos) << ui.messages[0].text;
        EXPECT_EQ(ReadFileBytes(destination + c.made).value_or(""), "made meanwhile");
        if (sameFolder) {
            EXPECT_FALSE(FileExists(part.job + "NEWP.bmp"));
        }
    }
}

TEST_F(ProgramFilesTest, APartThatCannotAllMoveStaysWholeAndIsNotCounted) {
    const Names part1 = {"Part1.b01", "Part1.drw", "Part1.inf", "Part1.nst",
                         "Part1.prg", "Part1.seq", "Part1.stp", "Part1.usr"};
    for (const auto& f : part1) dir.Write("PUNCH1/Job A/" + f, "part 1 " + f);
    dir.Write("PUNCH1/Job A/Part2.drw", "part 2");
    // What stands in the way of the program: a folder of its name.
    ASSERT_TRUE(MakeDirectories(jobB + "Part1.prg"));
    const Contents sourceBefore = ContentsOf(jobA);

    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part1", jobB, "Part1", DrawingAndProgramFiles), 0);
    EXPECT_EQ(ContentsOf(jobA), sourceBefore);
    EXPECT_EQ(Files(jobB), (Names{"Part1.prg"}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("Unable To Copy \"", 0), 0u) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("Nothing Has Been Moved !"), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(ui.messages[0].beep);

    // The next part goes on its own.
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part2", jobB, "Part2", DrawingAndProgramFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"Part1.prg", "Part2.drw"}));
    EXPECT_FALSE(FileExists(jobA + "Part2.drw"));
}

// A step killed once its new files stood, whose source was drawn anew since: the settlement
// dropped the new drawing had it held what the step began with, and removed the note where it
// did not, without a word. A file changed since is now never acted on: the note stays, named
// with each file's state, and goes only when the user says so, every file kept as it is.
TEST(PartStepTest, AStepWhoseFileChangedSinceIsNamedNeverActedOnAndClearedOnlyWhenAsked) {
    int killedAfter = 0;
    for (int n = 1; n < 60 && killedAfter == 0; ++n) {
        const KeyPlate attempt;
        if (!KilledAt(n, [&] {
                test::ScriptedUi ui;
                ui.AllowUnexpected();
                ui.Answer(MessageAnswer::Yes);
                return attempt.Run(ui, true) == 1 ? 0 : 1;
            }))
            break;
        // Only a kill that left every new file in place but the sources still there.
        const Contents now = ContentsOf(attempt.job);
        if (!now.count("PLATE.drw") || !now.count("KEYPLATE.drw") || now.at("KEYPLATE.bmp") != "new preview") continue;
        killedAfter = n;
        attempt.dir.Write("PUNCH1/Job A/PLATE.drw", "drawn again");
        const Contents changed = ContentsOf(attempt.job);
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::No);
        EXPECT_FALSE(SettleFoldersAndTell(ui, {attempt.job}));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].text.find(attempt.job + "PLATE.drw"), std::string::npos) << ui.messages[0].text;
        EXPECT_EQ(ContentsOf(attempt.job), changed);
        ui.Answer(MessageAnswer::Yes);
        EXPECT_FALSE(SettleFoldersAndTell(ui, {attempt.job}));
        // The note and what the step left aside are gone; the files are as the user has them.
        Contents expected;
        for (const auto& [name, bytes] : changed)
            if (!IsJournalFile(name)) expected[name] = bytes;
        EXPECT_EQ(ContentsOf(attempt.job), expected);
        EXPECT_EQ(expected.at("PLATE.drw"), "drawn again");
        test::ScriptedUi quiet;
        EXPECT_TRUE(SettleFoldersAndTell(quiet, {attempt.job}));
    }
    EXPECT_GT(killedAfter, 0) << "no kill left the source's files there";
}

TEST(DirectoryGroupNameTest, FieldsOfTheLastMatchingEntry) {
    Suite suite;
    suite.MachineTable = {{}, {1, " Punch One ", " PUNCH1 ", "Kalvonis", " Brevlon "},
                          {2, "Old Combi", "OLD", "Kalvonis", "Brevlon"},
                          {2, "Combi", "COMBI1", "Persolde", "Brevlon2"},
                          {5, "Beyond the count", "LATE", "", ""}};
    suite.MachineCount = 3;
    struct Case {
        int number, field;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1, 1, "Punch One"}, {1, 2, "PUNCH1"}, {1, 3, "Brevlon"}, {2, 2, "COMBI1"}, {2, 1, "Combi"},
        {2, 3, "Brevlon2"},  {1, 0, ""},       {1, 4, ""},        {3, 2, ""},       {5, 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectoryGroupName(suite, c.number, c.field), c.text) << c.number << "/" << c.field;
}

TEST(DirectoryGroupExistsTest, FolderOrFileInTheMachinesJobFolder) {
    test::TempDir dir;
    MakeDirectories(dir / "jobs/PUNCH1/Job 7");
    dir.Write("jobs/PUNCH1/Notes", "a file");
    Suite suite;
    suite.JobRoot = dir / "jobs/";
    struct Case {
        const char* group;
        const char* name;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"PUNCH1", "Job 7", true},  {" PUNCH1 ", "  Job 7 ", true}, {"punch1", "JOB 7", true},
        {"PUNCH1", "Notes", true},  {"PUNCH1", "Job 8", false},     {"COMBI1", "Job 7", false},
        // Existing folders, but none of them a job directory of the group.
        {"PUNCH1", "", false},      {"PUNCH1", "  ", false},        {"PUNCH1", "../../outside", false},
        {"PUNCH1", "..", false},    {"PUNCH1", "Job 7/..", false},  {"", "PUNCH1", false},
        {"..", "jobs", false},
    };
    MakeDirectories(dir / "outside");
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryGroupExists(suite, c.group, c.name), c.exists) << c.group << "/" << c.name;
}

}  // namespace
}  // namespace tarnivex
