#include "platform/step_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/forked_child.h"
#include "older_note.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/rewrite_turn.h"
#include "platform/wait_window.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::StepRow;
using test::TempDir;

void Put(const std::string& root, const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(MakeDirectories(ParentPath(root + name)));
    ASSERT_TRUE(ReplaceFile(root + name, bytes));
}

// A process number that runs nowhere here: a child that has ended and been reaped.
int EndedProcess() {
    ForkedChild ended([] { return 0; });
    EXPECT_EQ(ended.Wait(), ProcessEnd{});
    return ended.Pid();
}

// ---- Every step kind through every fault at every seam ----

StepRow GroupRow() {
    return {"a tool library's files replaced as a group",
            [](const std::string& root) {
                Put(root, "Tools/Shop.D", "shapes, old");
                Put(root, "Tools/Shop.dft", "defaults, old");
            },
            [](const std::string& root) {
                // One file of the group is new.
                return static_cast<bool>(ReplaceGroup(root + "Tools/Shop.", "journal",
                                                      {{"D", "shapes, new"}, {"dft", "defaults, new"}, {"E", "new shape"}}));
            },
            {"Tools"},
            {}};
}

StepRow ProgramAndReportRow() {
    return {"a program and its report",
            [](const std::string& root) {
                Put(root, "Job/PLATE.prg", "old program");
                Put(root, "Job/PLATE.rpt", "old report");
            },
            [](const std::string& root) {
                AtomicFile program, report;
                return program.Open(root + "Job/PLATE.prg") && program.Write("new program") &&
                       report.Open(root + "Job/PLATE.rpt") && report.Write("new report") &&
                       static_cast<bool>(AtomicFile::CommitTogether({&program, &report}, root + "Job/PLATE~Jobcopy.jnl"));
            },
            {"Job"},
            {}};
}

StepRow DeleteRow() {
    return {"a part's files deleted",
            [](const std::string& root) {
                Put(root, "Job/PLATE.drw", "drawing");
                Put(root, "Job/PLATE.bmp", "preview");
                Put(root, "Job/PLATE.prg", "program");
            },
            [](const std::string& root) {
                FileStep step("Delete PLATE", root + "Job/~Part.jnl");
                step.Delete(root + "Job/PLATE.drw");
                step.Delete(root + "Job/plate.BMP");  // found whatever its letter case
                step.Delete(root + "Job/PLATE.usr");  // not there: left out
                return static_cast<bool>(step.Commit());
            },
            {"Job"},
            {}};
}

StepRow NewFolderRow() {
    return {"a new folder holding copies",
            [](const std::string& root) {
                Put(root, "Data/PUNCH1.mch", "machine");
                Put(root, "Data/PUNCH1.stn", "stations");
            },
            [](const std::string& root) {
                return static_cast<bool>(CopyIntoNewFolder({root + "Data/PUNCH1.mch", root + "Data/PUNCH1.stn"},
                                                           root + "Data/Default", root + "Data/Default.jnl"));
            },
            {"Data"},
            {}};
}

StepRow MoveRow() {
    return {"a part moved into another folder over one there",
            [](const std::string& root) {
                Put(root, "A/PLATE.drw", "drawing");
                Put(root, "A/PLATE.bmp", "preview");
                Put(root, "B/PLATE.drw", "another drawing");
            },
            [](const std::string& root) {
                FileStep step("Move PLATE To B", root + "A/~Part.jnl");
                step.ReplaceFrom(root + "B/PLATE.drw", root + "A/PLATE.drw");
                step.ReplaceFrom(root + "B/PLATE.bmp", root + "A/PLATE.bmp");
                step.Delete(root + "A/PLATE.drw");
                step.Delete(root + "A/PLATE.bmp");
                return static_cast<bool>(step.Commit());
            },
            {"A", "B"},
            {}};
}

StepRow CopyRow() {
    return {"a part copied into another folder under another name",
            [](const std::string& root) {
                Put(root, "A/PLATE.drw", "drawing");
                Put(root, "A/PLATE.prg", "program");
                Put(root, "B/COPY.prg", "an older program");
            },
            [](const std::string& root) {
                FileStep step("Copy PLATE To COPY", root + "B/~Part.jnl");
                step.ReplaceFrom(root + "B/COPY.drw", root + "A/PLATE.drw");
                step.ReplaceFrom(root + "B/COPY.prg", root + "A/PLATE.prg");
                return static_cast<bool>(step.Commit());
            },
            {"B"},
            {}};
}

// Each slice of a kind's table is a case, and so a process, of its own.
test::StepTrialCases StepSlices() {
    test::StepTrialCases cases = test::SlicesOf("Group", GroupRow);
    cases += test::SlicesOf("ProgramAndReport", ProgramAndReportRow);
    cases += test::SlicesOf("Delete", DeleteRow);
    cases += test::SlicesOf("NewFolder", NewFolderRow);
    cases += test::SlicesOf("Move", MoveRow, {{test::TrialFault::ChangedSince, 2}});
    cases += test::SlicesOf("Copy", CopyRow);
    return cases;
}

class StepTrials : public testing::TestWithParam<test::StepTrialCase> {};

TEST_P(StepTrials, EveryStepKindAtEverySeamUnderEveryFault) { test::RunStepTrials(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kinds, StepTrials, testing::ValuesIn(StepSlices()),
                         [](const testing::TestParamInfo<test::StepTrialCase>& info) { return test::TrialCaseName(info.param); });

TEST(StepTrialSlices, TakeEverySeamOfEveryKindUnderEveryFaultOnce) { test::ExpectEverySeamUnderEveryFaultOnce(StepSlices()); }

// ---- The note ----

// A note's layout: its mark, the length of its body, a checksum of the body, the body. A test
// that changes the body makes the note whole again with this.
std::string Resealed(const std::string& note, const std::function<void(std::string&)>& change) {
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) at = note.find('\n', at) + 1;
    std::string body = note.substr(at);
    change(body);
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016" PRIx64, h);
    return note.substr(0, note.find('\n') + 1) + std::to_string(body.size()) + "\n" + sum + "\n" + body;
}

// A group in "Lib/" killed after its first file, its note left.
struct Killed {
    TempDir dir;
    std::string note = StepNotePath(dir / "Lib/Shop.journal");
    Killed() {
        Put(dir.Path(), "Lib/Shop.D", "shapes, old");
        Put(dir.Path(), "Lib/Shop.dft", "defaults, old");
        ForkedChild child([&] {
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::AfterRename && BaseName(target) == "Shop.D") std::raise(SIGKILL);
            });
            return ReplaceGroup(dir / "Lib/Shop.", "journal", {{"D", "shapes, new"}, {"dft", "defaults, new"}}) ? 0 : 1;
        });
        EXPECT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
        EXPECT_TRUE(PathExists(note));
    }
    std::string Pair() const { return dir.Read("Lib/Shop.D") + " | " + dir.Read("Lib/Shop.dft"); }
};

// Whatever byte of a note changes, and wherever it is cut, the note does not read: nothing is
// acted on, and it stays.
TEST(StepNote, AnyCutOrChangedByteIsFound) {
    const Killed killed;
    const std::string whole = *ReadFileBytes(killed.note);
    const std::string pair = killed.Pair();
    for (std::size_t at = 0; at < whole.size(); ++at) {
        for (const bool cut : {true, false}) {
            SCOPED_TRACE((cut ? "cut at " : "changed at ") + std::to_string(at));
            std::string damaged = whole;
            if (cut) damaged.resize(at);
            else damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
            ASSERT_TRUE(ReplaceFile(killed.note, damaged));
            const NoteSettlement settled = SettleNote(killed.note);
            ASSERT_EQ(settled.What, NoteSettlement::Outcome::Unsettled);
            EXPECT_EQ(settled.Why, NoteSettlement::Reason::Damaged);
            EXPECT_EQ(settled.Failure.Text(), killed.note + ": is damaged");
            // Named once, as a list shows it, with its step where that still reads, and no new
            // content spoken of where the note names none.
            const std::string text = SettlementText(settled);
            const std::string shown = PathAsListed(killed.note);
            EXPECT_EQ(shown, ParentPath(killed.note) + "/~Shop.journal.jnl");
            const std::string step = settled.Step.empty() ? std::string() : " (" + settled.Step + ")";
            const std::string head = "A step that was cut off" + step + " left a note that cannot be settled:\n" + shown + ": is damaged\n";
            EXPECT_EQ(text.substr(0, head.size()), head);
            EXPECT_EQ(text.find(shown, head.size()), std::string::npos);
            EXPECT_EQ(text.find(kLeftoverMark), std::string::npos) << text;
            EXPECT_EQ(text.find("named above"), std::string::npos);
            ASSERT_EQ(ReadFileBytes(killed.note).value_or("?"), damaged);
            ASSERT_EQ(killed.Pair(), pair);
        }
    }
    ASSERT_TRUE(ReplaceFile(killed.note, whole));
    EXPECT_EQ(SettleNote(killed.note).What, NoteSettlement::Outcome::Completed);
    EXPECT_EQ(killed.Pair(), "shapes, new | defaults, new");
}

// A note whole in a form this version does not read, or of a change it does not know, is named
// and kept as a damaged one is.
TEST(StepNote, AnOlderFormOrAnUnknownStepIsNamedAndKept) {
    const struct {
        const char* what;
        std::function<std::string(const std::string&)> make;
        NoteSettlement::Reason why;
        const char* cause;
    } cases[] = {
        {"an older form", [](const std::string&) { return std::string("TARNIVEX GROUP 1\n12\n0\n0\nEND\n"); },
         NoteSettlement::Reason::OlderForm, "was written by an older version of the suite and is no longer read"},
        {"an unknown change",
         [](const std::string& note) {
             return Resealed(note, [](std::string& body) { body.replace(body.find("\nR\n"), 3, "\nX\n"); });
         },
         NoteSettlement::Reason::UnknownStep, "notes a step this version does not know"},
        {"a later form",
         [](const std::string& note) {
             std::string later = note;
             later.replace(0, 15, "TARNIVEX STEP 9");
             return later;
         },
         NoteSettlement::Reason::UnknownStep, "notes a step this version does not know"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Killed killed;
        const std::string note = c.make(*ReadFileBytes(killed.note));
        ASSERT_TRUE(ReplaceFile(killed.note, note));
        const FolderSettlement settled = SettleFolder(killed.dir / "Lib");
        EXPECT_FALSE(settled);
        ASSERT_EQ(settled.Notes.size(), 1u);
        EXPECT_EQ(settled.Notes[0].Why, c.why);
        EXPECT_EQ(settled.Notes[0].Failure.Text(), killed.note + ": " + c.cause);
        EXPECT_EQ(*ReadFileBytes(killed.note), note);
        EXPECT_EQ(killed.Pair(), "shapes, new | defaults, old");
        EXPECT_EQ(settled.Notes[0].Leftovers, std::vector<std::string>{}) << "a note that is not read names nothing";
    }
}

// The note names its process by number and start: once the number belongs to another process,
// the step is completed all the same.
TEST(StepNote, AProcessNumberGivenToAnotherProcessHoldsNothingBack) {
    const Killed killed;
    const std::string note = Resealed(*ReadFileBytes(killed.note), [](std::string& body) {
        // The step's name and the computer, each a length and a line, then the process: the
        // test's parent runs, but started at another time.
        auto at = body.find('\n') + 1;
        for (int line = 0; line < 3; ++line) at = body.find('\n', at) + 1;
        body.replace(at, body.find('\n', at) - at, std::to_string(::getppid()));
    });
    ASSERT_TRUE(ReplaceFile(killed.note, note));
    const NoteSettlement settled = SettleNote(killed.note);
    EXPECT_EQ(settled.What, NoteSettlement::Outcome::Completed) << SettlementText(settled);
    EXPECT_EQ(killed.Pair(), "shapes, new | defaults, new");
}

// ---- Settling a folder ----

// What a settlement that cannot act says: the note, the step, each file's state, what the step
// left beside them (by what it holds, never by its marked name, which no list shows) and what
// the user can do; its remedy keeps every file and removes only the
// note and what the step left, and never a note that changed since it was read.
TEST(SettleFolder, ANoteThatCannotBeSettledIsToldAndItsRemedyKeepsEveryFile) {
    const Killed killed;
    ASSERT_TRUE(ReplaceFile(killed.dir / "Lib/Shop.D", "shapes, old"));  // put back after the rename
    const FolderSettlement settled = SettleFolder(killed.dir / "Lib");
    ASSERT_FALSE(settled);
    const NoteSettlement& n = *settled.FirstUnsettled();
    EXPECT_EQ(n.Step, "Replace Shop.D Shop.dft");
    const std::string text = SettlementText(n);
    std::string waiting;
    for (const std::string& leftover : n.Leftovers)
        if (leftover.find(std::string("Shop.dft") + kLeftoverMark + "new") != std::string::npos) waiting = leftover;
    ASSERT_FALSE(waiting.empty());
    EXPECT_EQ(text,
              "A step that was cut off (Replace Shop.D Shop.dft) left a note that cannot be settled:\n" +
                  PathAsListed(killed.note) + ": notes a step whose files have changed since\n" + killed.dir / "Lib/Shop.D" +
                  " : holds what it held before; the step's new content is gone\n" + killed.dir / "Lib/Shop.dft" +
                  " : holds what it held before; the step's new content waits beside it\nLeft beside them by the step:\n"
                  "the old content kept aside beside " + killed.dir / "Lib/Shop.D" + "\nthe new content that waits beside " +
                  killed.dir / "Lib/Shop.dft" + "\na second name of " + killed.dir / "Lib/Shop.dft" +
                  ", kept while the step runs\nKeep the files you want, then let the note "
                  "be removed with what the step left beside them, as told above: every file stays as it is then.");

    ASSERT_TRUE(ReplaceFile(killed.note, *ReadFileBytes(killed.note) + " "));
    const Status refused = ClearNote(n);
    EXPECT_FALSE(refused) << "a note changed since it was read is not removed";
    EXPECT_EQ(refused.Text(), PathAsListed(killed.note) + ": has changed since it was read: settle it again");
    EXPECT_TRUE(PathExists(killed.note));
    ASSERT_TRUE(ReplaceFile(killed.note, n.NoteBytes));
    ASSERT_TRUE(ClearNote(n));
    EXPECT_EQ(killed.Pair(), "shapes, old | defaults, old");
    EXPECT_EQ(test::FilesBelow(killed.dir.Path(), true),
              (test::Tree{{"Lib/", ""}, {"Lib/Shop.D", "shapes, old"}, {"Lib/Shop.dft", "defaults, old"}}));
}

// Only what a note names is ever removed. Files and a folder of the user's whose names look like
// what a step leaves (as the suite named its leftovers before they carried a mark), and marked
// leftovers that no note names, stay through every settlement, beside a note that is damaged and
// its remedy, and beside an unrelated step; they are the user's in every listing and copy.
TEST(SettleFolder, OnlyWhatANoteNamesIsEverRemoved) {
    TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    const std::string mark(1, kLeftoverMark);
    const std::vector<std::string> users = {"PLATE.prg.old2019-backup", "ORDERS.new2020-sheet1",
                                            "Archive.old3071-2024Q1/PLAN.drw", "Archive.old3071-2024Q1/Notes.txt",
                                            "PLATE.prg.new" + dead + "-abcdef", "PLATE.prg.tmp" + dead + "-abcdef"};
    const std::vector<std::string> unnamed = {"PLATE.prg" + mark + "new" + dead + "-abcdef",
                                              "PLATE.prg" + mark + "tmp" + dead + "-abcdef"};
    for (const std::string& name : users) dir.Write("Job/" + name, "the user's");
    for (const std::string& name : unnamed) dir.Write("Job/" + name, "no note names it");
    Put(dir.Path(), "Job/PLATE.drw", "drawing");
    for (const std::string& name : users) {
        EXPECT_FALSE(IsJournalFile(BaseName(name))) << name << " is listed, copied and exported as the user's";
    }
    const test::Tree before = test::FilesBelow(dir / "Job", true);

    FolderSettlement settled = SettleFolder(dir / "Job");
    EXPECT_TRUE(settled);
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), before);

    // Beside a damaged note, whose remedy removes the note alone.
    dir.Write(StepNotePath("Job/~Part.jnl"), "damaged");
    settled = SettleFolder(dir / "Job");
    ASSERT_EQ(settled.Notes.size(), 1u);
    EXPECT_TRUE(settled.Notes[0].Leftovers.empty());
    ASSERT_TRUE(ClearNote(settled.Notes[0]));
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), before);

    // During an unrelated step, and after it.
    FileStep copy("Copy File As PLATE", dir / "Job/~Part.jnl");
    copy.ReplaceFrom(dir / "Job/COPY.drw", dir / "Job/PLATE.drw");
    ASSERT_TRUE(copy.Commit());
    test::Tree after = before;
    after.emplace("COPY.drw", "drawing");
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), after);
}

// Beside a note that reads and is kept, a damaged one's remedy leaves what the other still
// names: that note's waiting new content stays for its own settlement.
TEST(SettleFolder, ADamagedNotesRemedyLeavesWhatAnotherNoteNames) {
    const Killed killed;
    ASSERT_TRUE(ReplaceFile(killed.dir / "Lib/Shop.D", "made anew"));
    ASSERT_TRUE(ReplaceFile(StepNotePath(killed.dir / "Lib/~Other.jnl"), "damaged"));
    const FolderSettlement settled = SettleFolder(killed.dir / "Lib");
    ASSERT_EQ(settled.Notes.size(), 2u);
    const NoteSettlement& group = settled.Notes[1];
    const NoteSettlement& damaged = settled.Notes[0];
    ASSERT_EQ(damaged.Why, NoteSettlement::Reason::Damaged);
    ASSERT_EQ(group.Why, NoteSettlement::Reason::ChangedSince);
    ASSERT_EQ(group.Files.size(), 2u);
    const std::string waiting = group.Files[1].Staged;
    ASSERT_FALSE(waiting.empty());
    EXPECT_TRUE(damaged.Leftovers.empty());
    ASSERT_TRUE(ClearNote(damaged));
    EXPECT_TRUE(PathExists(waiting));
    EXPECT_EQ(SettleNote(killed.note).Files[1].Staged, waiting);
}

TEST(StepNames, NotesLeftoversAndLocksAreTheJournalsOwn) {
    const std::string mark(1, kLeftoverMark);
    const struct {
        std::string name;
        bool note, leftover, journal;
        int process;
    } cases[] = {
        {mark + "~Part.jnl", true, false, true, 0},
        {mark + "PLATE~Jobcopy.JNL", true, false, true, 0},
        // Named as notes were before they carried a mark: a note only where it reads as one.
        {"~Part.jnl", false, false, false, 0},
        {"PLATE~Jobcopy.JNL", false, false, false, 0},
        {"Part.jnl", false, false, false, 0},
        {mark + "Part.jnl", false, false, true, 0},
        {"PLATE.drw", false, false, false, 0},
        {"PLATE.drw" + mark + "new4242-a1B2c3", false, true, true, 4242},
        {"PLATE.drw" + mark + "old7-a1B2c3", false, true, true, 7},
        {"PLATE.drw" + mark + "tmp7-a1B2c3", false, true, true, 7},
        {"~Part.jnl" + mark + "tmp7-a1B2c3", false, true, true, 7},
        {mark + "~Part.jnl" + mark + "tmp7-a1B2cf00", false, true, true, 7},
        // Marked, but not as a step leaves it: never settled, and never listed, copied or exported.
        {"PLATE.drw" + mark + "new4242-a1B2c", false, false, true, 0},
        {"PLATE.drw" + mark + "new-a1B2c3", false, false, true, 0},
        {"PLATE.drw" + mark + "bak4242-a1B2c3", false, false, true, 0},
        // Named as leftovers were before they carried a mark: the user's.
        {"PLATE.drw.new4242-a1B2c3", false, false, false, 0},
        {"PLATE.prg.old2019-backup", false, false, false, 0},
        {"~Folder.lck", false, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int process = 0;
        EXPECT_EQ(IsStepNote(c.name), c.note);
        EXPECT_EQ(IsStepLeftover(c.name, &process), c.leftover);
        EXPECT_EQ(process, c.process);
        EXPECT_EQ(IsJournalFile(c.name), c.journal);
    }
    // No name the suite accepts carries the mark.
    EXPECT_FALSE(IsPlainName("PLATE" + mark + "new4242-a1B2c3"));
    EXPECT_EQ(StepNotePath("/job/PLATE~Jobcopy.jnl"), "/job/" + mark + "PLATE~Jobcopy.jnl");
    EXPECT_EQ(StepNotePath("/lib/Shop.journal"), "/lib/" + mark + "~Shop.journal.jnl");
    EXPECT_EQ(StepNotePath("/data/Default.jnl"), "/data/" + mark + "~Default.jnl");
    EXPECT_EQ(StepNotePath("/job/" + mark + "PLATE~Jobcopy.jnl"), "/job/" + mark + "PLATE~Jobcopy.jnl");
}

// ---- The order of a step that changes two folders ----

struct Seen {
    CommitPoint Point;
    std::string Target;
    int Notes;  // copies of the note standing then
};
std::vector<Seen> seen;
std::vector<std::string> watched;

void Record(CommitPoint point, const std::string& target) {
    int notes = 0;
    for (const std::string& note : watched) notes += PathExists(note) ? 1 : 0;
    seen.push_back({point, target, notes});
}

// Both copies of the note stand before the first file changes; each folder is synced after the
// last change and before either copy goes.
TEST(StepOrder, AMoveNotesBothFoldersFirstAndSyncsBothBeforeTheNotesGo) {
    TempDir dir;
    Put(dir.Path(), "A/PLATE.drw", "drawing");
    ASSERT_TRUE(MakeDirectory(dir / "B"));
    FileStep step("Move PLATE", dir / "A/~Part.jnl");
    step.ReplaceFrom(dir / "B/PLATE.drw", dir / "A/PLATE.drw");
    step.Delete(dir / "A/PLATE.drw");
    watched = {StepNotePath(dir / "A/~Part.jnl"), StepNotePath(dir / "B/~Part.jnl")};
    seen.clear();
    SetCommitObserver(Record);
    const StepOutcome made = step.Commit();
    SetCommitObserver(nullptr);
    ASSERT_TRUE(made) << made.Failure.Text();
    int firstChange = -1, lastChange = -1;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (IsStepNote(BaseName(seen[i].Target)) || seen[i].Point == CommitPoint::FolderSynced) continue;
        if (seen[i].Point == CommitPoint::BeforeRename && firstChange < 0) firstChange = static_cast<int>(i);
        if (seen[i].Point == CommitPoint::AfterRename) lastChange = static_cast<int>(i);
    }
    ASSERT_GE(firstChange, 0);
    EXPECT_EQ(seen[static_cast<std::size_t>(firstChange)].Notes, 2) << "both copies stand before the first change";
    for (const std::string folder : {"A", "B"}) {
        bool synced = false;
        for (std::size_t i = static_cast<std::size_t>(lastChange) + 1; i < seen.size(); ++i) {
            if (seen[i].Point == CommitPoint::FolderSynced && seen[i].Target == dir / folder) {
                synced = true;
                EXPECT_EQ(seen[i].Notes, 2) << folder << " is synced before the notes go";
            }
        }
        EXPECT_TRUE(synced) << folder;
    }
    EXPECT_EQ(test::FilesBelow(dir.Path(), true), (test::Tree{{"A/", ""}, {"B/", ""}, {"B/PLATE.drw", "drawing"}}));
}

// ---- One step at a time in a folder ----

// The waiting window of a user's program: its captions, and Cancel pressed by the test.
class WaitingUi : public test::ScriptedUi, public WaitWindow {
public:
    void ShowWaiting(const std::string& caption) override {
        captions.push_back(caption);
        waiting = true;
    }
    bool WaitCancelled() override { return cancel; }
    void HideWaiting() override { waiting = false; }
    bool waiting = false;
    bool cancel = false;
};

// Another program holds the folder: the lock is not taken, and who holds it is said.
int HoldFolder(const std::string& folder, const std::string& holder) {
    FolderLock lock;
    if (lock.TryTake({folder}, holder) != FolderLock::Outcome::Taken) return 2;
    ForkedChild::Pause();
    return 0;
}

TEST(FolderLock, AHeldFolderNamesItsHolderAndTheWaitCanBeGivenUp) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Job"));
    ForkedChild other([&] { return HoldFolder(dir / "Job", "Tarnirvs: Import KEYPLATE"); });
    ASSERT_TRUE(other.WaitPaused());
    {
        FolderLock lock;
        EXPECT_EQ(lock.TryTake({dir / "Job", dir / "Other"}, "Tarnivex32: Copy"), FolderLock::Outcome::HeldByAnother);
        ASSERT_TRUE(lock.Holder());
        EXPECT_EQ(lock.Holder()->Process, other.Pid());
        EXPECT_EQ(lock.Holder()->Note, "Tarnirvs: Import KEYPLATE");
        EXPECT_EQ(lock.HeldFolder(), dir / "Job");
        EXPECT_FALSE(HoldsFolderLock(dir / "Other")) << "all or none";
    }
    const std::string caption =
        "Waiting For Tarnirvs: Import KEYPLATE (process " + std::to_string(other.Pid()) + ") To Finish In " + dir / "Job";
    {
        // A user's program waits in its window, and gives up with Cancel.
        WaitingUi user;
        user.longestPause = 0;
        int waits = 0;
        user.beforeWait = [&] {
            if (++waits == 8) user.cancel = true;
        };
        FolderLock lock;
        EXPECT_EQ(lock.Take({dir / "Job"}, "Tarnivex32: Copy", user), FolderLock::Outcome::GaveUp);
        EXPECT_EQ(user.captions, std::vector<std::string>{caption});
        EXPECT_FALSE(user.waiting);
        EXPECT_FALSE(lock.Held());
    }
    {
        // Without a window, a question whose default gives up; Retry looks again.
        test::ScriptedUi unattended;
        unattended.longestPause = 0;
        unattended.Answer(MessageAnswer::Retry);
        unattended.Answer(MessageAnswer::Cancel);
        FolderLock lock;
        EXPECT_EQ(lock.Take({dir / "Job"}, "Kalvonis", unattended), FolderLock::Outcome::GaveUp);
        ASSERT_EQ(unattended.messages.size(), 2u);
        EXPECT_EQ(unattended.messages[0].text, caption + " ?\n\nRetry When It Has Finished ?");
        EXPECT_EQ(unattended.messages[0].defaultButton, MessageAnswer::Cancel);
    }
    {
        // The holder finishes while this one waits: the lock is taken.
        WaitingUi user;
        user.longestPause = 0;
        int waits = 0;
        user.beforeWait = [&] {
            if (++waits == 7) {
                other.Resume();
                EXPECT_EQ(other.Wait(), ProcessEnd{});
            }
        };
        FolderLock lock;
        EXPECT_EQ(lock.Take({dir / "Job"}, "Tarnivex32: Copy", user), FolderLock::Outcome::Taken);
        EXPECT_TRUE(HoldsFolderLock(dir / "Job"));
        const auto owner = ReadLockOwner(dir / ("Job/" + std::string(kFolderLockName)));
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->Note, "Tarnivex32: Copy");
        EXPECT_FALSE(user.waiting);
        // Taken again in this process, it is held once and let go with the last, in whatever
        // order they let go.
        auto again = std::make_unique<FolderLock>();
        EXPECT_EQ(again->TryTake({dir / "Job"}, "nested"), FolderLock::Outcome::Taken);
        again->Release();
        EXPECT_TRUE(HoldsFolderLock(dir / "Job"));
        again = std::make_unique<FolderLock>();
        EXPECT_EQ(again->TryTake({dir / "Job"}, "nested"), FolderLock::Outcome::Taken);
        lock.Release();
        EXPECT_TRUE(HoldsFolderLock(dir / "Job"));
        const auto still = ReadLockOwner(dir / ("Job/" + std::string(kFolderLockName)));
        ASSERT_TRUE(still) << "the lock stays while one holder is left";
        EXPECT_EQ(still->Process, static_cast<int>(::getpid()));
    }
    EXPECT_FALSE(HoldsFolderLock(dir / "Job"));
    EXPECT_FALSE(PathExists(dir / ("Job/" + std::string(kFolderLockName))));
}

// A holder that is killed leaves no lock, even before it is reaped.
TEST(FolderLock, AKilledHolderLeavesNone) {
    TempDir dir;
    ForkedChild other([&] { return HoldFolder(dir.Path(), "Tarnitol"); });
    ASSERT_TRUE(other.WaitPaused());
    ASSERT_EQ(::kill(other.Pid(), SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(other.Pid()), &info, WEXITED | WNOWAIT), 0);
    FolderLock lock;
    EXPECT_EQ(lock.TryTake({dir.Path()}, "Tarnivex32"), FolderLock::Outcome::Taken);
    EXPECT_EQ(other.Wait(), (ProcessEnd{0, SIGKILL}));
}


// ---- One step at a time between the threads of one program ----

// A point where one thread waits until another lets it on.
class Gate {
public:
    void Open() {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The front end files what the line brings on a thread of its own while its windows make their
// steps: a window's step meets the folder the filer holds, through whatever spelling, as held by
// another, named, and waits for it in its window; the filer's own thread takes it again at
// once, held once. The lock's file stays while a holder is left and names the one that holds.
TEST(FolderLock, AnotherThreadOfTheProgramWaitsAsAnotherProgramWould) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "Jobs"));
    ASSERT_TRUE(MakeDirectory(dir / "Second"));
    ASSERT_EQ(::symlink(dir.Path().c_str(), (dir / "Second/Root").c_str()), 0);
    const std::string second = dir / "Second/Root/Jobs";
    const std::string lockFile = dir / ("Jobs/" + std::string(kFolderLockName));
    const std::string filing = "Tarnivex32 Background Receive: Store Received Program PLATE";

    auto filer = std::make_unique<FolderLock>();
    ASSERT_EQ(filer->TryTake({dir / "Jobs"}, filing), FolderLock::Outcome::Taken);
    {
        FolderLock again;  // the filer's own thread, through the other spelling
        EXPECT_EQ(again.TryTake({second}, "Tarnivex32: Add To The Receive Log"), FolderLock::Outcome::Taken);
    }
    EXPECT_TRUE(HoldsFolderLock(second)) << "held while one holder is left";

    Gate shown, letGo, taken, done;
    std::vector<std::string> captions;
    FolderLock::Outcome first = FolderLock::Outcome::Failed, waited = FolderLock::Outcome::Failed;
    std::optional<LockOwner> named;
    bool heldBefore = true, heldAfter = false;
    std::thread window([&] {
        {
            FolderLock lock;
            first = lock.TryTake({second, dir / "Other"}, "Tarnivex32: Delete PLATE");
            named = lock.Holder();
            heldBefore = HoldsFolderLock(dir / "Jobs");
        }
        WaitingUi user;
        user.longestPause = 0;
        bool told = false;
        user.beforeWait = [&] {
            // The filer lets go once the window says what it waits for.
            if (!user.waiting || told) return;
            told = true;
            shown.Open();
            letGo.Wait();
        };
        FolderLock lock;
        waited = lock.Take({second}, "Tarnivex32: Delete PLATE", user);
        heldAfter = HoldsFolderLock(dir / "Jobs");
        captions = user.captions;
        if (!told) shown.Open();
        taken.Open();
        done.Wait();
    });
    shown.Wait();
    const auto whileWaiting = ReadLockOwner(lockFile);
    filer.reset();
    letGo.Open();
    taken.Wait();
    // Now the window's step holds it: the filer's thread finds it held by another.
    FolderLock refused;
    EXPECT_EQ(refused.TryTake({dir / "Jobs"}, filing), FolderLock::Outcome::HeldByAnother);
    EXPECT_FALSE(HoldsFolderLock(dir / "Jobs"));
    const auto afterwards = ReadLockOwner(lockFile);
    done.Open();
    window.join();

    EXPECT_EQ(first, FolderLock::Outcome::HeldByAnother) << "another thread never takes it at once";
    ASSERT_TRUE(named);
    EXPECT_EQ(named->Process, static_cast<int>(::getpid()));
    EXPECT_EQ(named->Note, filing);
    EXPECT_FALSE(heldBefore);
    EXPECT_EQ(waited, FolderLock::Outcome::Taken);
    EXPECT_TRUE(heldAfter);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front().rfind("Waiting For " + filing + " (process " + std::to_string(::getpid()) + ") To Finish In ", 0), 0u)
        << captions.front();
    ASSERT_TRUE(whileWaiting);
    EXPECT_EQ(whileWaiting->Note, filing);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(afterwards->Note, "Tarnivex32: Delete PLATE") << "the file names the thread that holds it";
    EXPECT_EQ(refused.Holder() ? refused.Holder()->Note : std::string("<none>"), "Tarnivex32: Delete PLATE");
    EXPECT_FALSE(PathExists(lockFile));
}

// Two threads taking the same folders in either order take turns and never wait on each other
// for ever: each takes all or none, and waits with nothing held.
TEST(FolderLock, TwoThreadsTakingFoldersInEitherOrderTakeTurns) {
    TempDir dir;
    ASSERT_TRUE(MakeDirectory(dir / "A"));
    ASSERT_TRUE(MakeDirectory(dir / "B"));
    std::atomic<int> inside{0};
    std::atomic<int> together{0};
    std::atomic<int> notTaken{0};
    Gate firstHeld, firstChecked;
    const auto steps = [&](const std::vector<std::string>& folders, const std::string& who, bool first) {
        WaitingUi user;
        user.pause = [](int) { std::this_thread::yield(); };
        for (int round = 0; round < 300; ++round) {
            FolderLock lock;
            if (lock.Take(folders, who, user) != FolderLock::Outcome::Taken) {
                ++notTaken;
                continue;
            }
            if (inside.fetch_add(1) != 0) ++together;
            if (round == 0 && first) {
                firstHeld.Open();
                firstChecked.Wait();
            }
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
    };
    std::thread one([&] { steps({dir / "A", dir / "B"}, "Tarnivex32: Move PLATE", true); });
    firstHeld.Wait();
    {
        // Held by the other thread: neither of the two is taken, in this order either.
        FolderLock lock;
        EXPECT_EQ(lock.TryTake({dir / "B", dir / "A"}, "Tarnivex32 Background Receive: Store"), FolderLock::Outcome::HeldByAnother);
        EXPECT_FALSE(HoldsFolderLock(dir / "A"));
        EXPECT_FALSE(HoldsFolderLock(dir / "B"));
    }
    firstChecked.Open();
    std::thread two([&] { steps({dir / "B/", dir / "A"}, "Tarnivex32 Background Receive: Store", false); });
    one.join();
    two.join();
    EXPECT_EQ(together.load(), 0) << "two threads held the folders at once";
    EXPECT_EQ(notTaken.load(), 0);
    EXPECT_FALSE(PathExists(dir / ("A/" + std::string(kFolderLockName))));
    EXPECT_FALSE(PathExists(dir / ("B/" + std::string(kFolderLockName))));
}


// ---- Any disk ----

// A folder on a disk that gives no file a second name (a FAT stick), for the life of a test.
struct DiskWithoutLinks {
    explicit DiskWithoutLinks(const std::string& folder) { SetFoldersWithoutLinks({folder}); }
    ~DiskWithoutLinks() { SetFoldersWithoutLinks({}); }
    DiskWithoutLinks(const DiskWithoutLinks&) = delete;
    DiskWithoutLinks& operator=(const DiskWithoutLinks&) = delete;
};
// A step over two folders whose note's copy in one folder is cut or missing: whoever settles
// either folder settles it from the copy that is whole, completing it; nothing the whole copy
// names is removed before, and the cut copy goes with it.
TEST(SettleFolder, AStepOverTwoFoldersSettlesFromTheCopyOfItsNoteThatIsWhole) {
    const StepRow move = MoveRow();
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "its first folder's copy cut" : "its first folder's copy missing");
        TempDir dir;
        move.Setup(dir.Path());
        ForkedChild child([&] {
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::AfterRename && target.find("/B/PLATE.drw") != std::string::npos) std::raise(SIGKILL);
            });
            return move.Step(dir.Path()) ? 0 : 1;
        });
        ASSERT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
        const std::string note = StepNotePath(dir / "A/~Part.jnl");
        const std::string bytes = *ReadFileBytes(note);
        ASSERT_TRUE(PathExists(StepNotePath(dir / "B/~Part.jnl")));
        if (cut) ASSERT_TRUE(ReplaceFile(note, bytes.substr(0, bytes.size() / 2)));
        else ASSERT_TRUE(RemoveFile(note));

        const FolderSettlement first = SettleFolder(dir / "A");
        ASSERT_TRUE(first) << SettlementText(*first.FirstUnsettled());
        const FolderSettlement second = SettleFolder(dir / "B");
        ASSERT_TRUE(second) << SettlementText(*second.FirstUnsettled());
        const bool told = std::any_of(first.Notes.begin(), first.Notes.end(), [](const NoteSettlement& n) {
            return n.What == NoteSettlement::Outcome::Completed;
        }) || std::any_of(second.Notes.begin(), second.Notes.end(), [](const NoteSettlement& n) {
            return n.What == NoteSettlement::Outcome::Completed;
        });
        EXPECT_TRUE(told);
        EXPECT_EQ(test::FilesBelow(dir.Path(), true),
                  (test::Tree{{"A/", ""}, {"B/", ""}, {"B/PLATE.drw", "drawing"}, {"B/PLATE.bmp", "preview"}}));
    }
}

// Two notes of one name in two folders, each another step's (the first step's copy in A was
// removed as damaged, then a step of A wrote its own note there): the remedy of the step that
// stands in B never removes A's note nor what it names.
TEST(SettleFolder, ARemedyNeverRemovesAnotherStepsNoteOfTheSameName) {
    const StepRow move = MoveRow();
    TempDir dir;
    move.Setup(dir.Path());
    ForkedChild child([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && target.find("/B/PLATE.drw") != std::string::npos) std::raise(SIGKILL);
        });
        return move.Step(dir.Path()) ? 0 : 1;
    });
    ASSERT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_TRUE(ReplaceFile(dir / "B/PLATE.drw", "drawn again in B"));  // B's copy cannot be settled
    ASSERT_TRUE(RemoveFile(StepNotePath(dir / "A/~Part.jnl")));
    // Another step of A, killed with its note standing there under the same name.
    ForkedChild other([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLAN.drw") std::raise(SIGKILL);
        });
        FileStep step("Copy PLATE To PLAN", dir / "A/~Part.jnl");
        step.Replace(dir / "A/PLAN.drw", "plan");
        step.Replace(dir / "A/PLAN.bmp", "plan preview");
        return step.Commit() ? 0 : 1;
    });
    ASSERT_EQ(other.Wait(), (ProcessEnd{0, SIGKILL}));
    const std::string others = *ReadFileBytes(StepNotePath(dir / "A/~Part.jnl"));

    const NoteSettlement inB = SettleNote(StepNotePath(dir / "B/~Part.jnl"));
    ASSERT_EQ(inB.What, NoteSettlement::Outcome::Unsettled) << SettlementText(inB);
    ASSERT_TRUE(ClearNote(inB));
    EXPECT_FALSE(PathExists(StepNotePath(dir / "B/~Part.jnl")));
    EXPECT_EQ(*ReadFileBytes(StepNotePath(dir / "A/~Part.jnl")), others) << "the other step's note stays";
    const FolderSettlement inA = SettleFolder(dir / "A");
    ASSERT_TRUE(inA) << SettlementText(*inA.FirstUnsettled());
    EXPECT_EQ(dir.Read("A/PLAN.drw"), "plan");
    EXPECT_EQ(dir.Read("A/PLAN.bmp"), "plan preview");
}


// Where a disk refuses links, the journal keeps its copies by copying: a replaced file's old
// content is a copy of its own beside it while the step runs, a delete puts the file aside, a
// note goes in place without a link, and a kill is completed as anywhere else. A first save's
// file is made there too.
TEST(AnyDisk, WhereADiskMakesNoLinksTheJournalKeepsCopies) {
    TempDir dir;
    Put(dir.Path(), "Fat/PLATE.drw", "old drawing");
    Put(dir.Path(), "Fat/PLATE.prg", "old program");
    Put(dir.Path(), "Fat/PLATE.bmp", "preview");
    Put(dir.Path(), "Disk/a", "a");
    const DiskWithoutLinks fat(dir / "Fat");
    EXPECT_EQ(LinkFile(dir / "Fat/PLATE.drw", dir / "Fat/second"), EPERM);
    EXPECT_EQ(LinkFile(dir / "Disk/a", dir / "Disk/b"), 0) << "other folders as their disk is";

    // Paused at its first rename: the old drawing is kept as a copy, the drawing a file of its own.
    ForkedChild step([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "PLATE.drw") ForkedChild::Pause();
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLATE.drw") std::raise(SIGKILL);
        });
        FileStep made("Copy File As PLATE", dir / "Fat/~Part.jnl");
        made.Replace(dir / "Fat/PLATE.drw", "new drawing");
        made.Replace(dir / "Fat/PLATE.prg", "new program");
        made.Delete(dir / "Fat/PLATE.bmp");
        return made.Commit() ? 0 : 1;
    });
    ASSERT_TRUE(step.WaitPaused());
    std::string kept;
    for (const DirEntry& e : ListDirectory(dir / "Fat"))
        if (e.name.rfind(std::string("PLATE.drw") + kLeftoverMark + "old", 0) == 0) kept = dir / ("Fat/" + e.name);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadFileBytes(kept).value_or(""), "old drawing");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "Fat/PLATE.drw").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u) << "a copy, not a second name";
    step.Resume();
    EXPECT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));

    const FolderSettlement settled = SettleFolder(dir / "Fat");
    ASSERT_TRUE(settled) << SettlementText(*settled.FirstUnsettled());
    EXPECT_EQ(test::FilesBelow(dir / "Fat", true),
              (test::Tree{{"PLATE.drw", "new drawing"}, {"PLATE.prg", "new program"}}));

    RewriteLock turn;
    EXPECT_TRUE(TakeRewriteTurn(turn, dir / "Fat/Stock.lst", std::string_view("first list")));
    EXPECT_EQ(dir.Read("Fat/Stock.lst"), "first list");
}

// ---- One folder, however it is spelled ----

// A job root that a second installation names through a symbolic link: one folder, one lock,
// one note. A settler that comes through the other spelling settles the note a killed step left,
// and a process that holds the folder through one spelling holds it through the other.
TEST(OneFolder, ASecondSpellingMeetsTheSameLockAndSettlesTheSameNote) {
    TempDir dir;
    Put(dir.Path(), "Jobs/PLATE.prg", "old program");
    Put(dir.Path(), "Jobs/PLATE.rpt", "old report");
    // The second installation names the job root through a link; the folder itself is "Jobs".
    ASSERT_TRUE(MakeDirectory(dir / "Second"));
    ASSERT_EQ(::symlink(dir.Path().c_str(), (dir / "Second/Root").c_str()), 0);
    const std::string second = dir / "Second/Root/Jobs";
    ForkedChild killed([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "PLATE.prg") std::raise(SIGKILL);
        });
        return ReplaceGroup(dir / "Jobs/PLATE.", "~Jobcopy.jnl", {{"prg", "new program"}, {"rpt", "new report"}}) ? 0 : 1;
    });
    ASSERT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_EQ(dir.Read("Jobs/PLATE.prg"), "new program");

    // In a child that an alarm ends: a settler that waited on itself would hang the test.
    ForkedChild settler([&] {
        ::alarm(60);
        FolderLock lock;
        if (lock.TryTake({second}, "Tarnivex32: Start") != FolderLock::Outcome::Taken) return 2;
        const FolderSettlement settled = SettleFolder(second);
        if (!settled || settled.PutInPlace().size() != 1 || BaseName(settled.PutInPlace()[0]) != "PLATE.rpt") return 3;
        return 0;
    });
    EXPECT_EQ(settler.Wait(), ProcessEnd{}) << "the settler through the link settles, never waits on itself";
    EXPECT_EQ(dir.Read("Jobs/PLATE.prg") + " | " + dir.Read("Jobs/PLATE.rpt"), "new program | new report");
    EXPECT_EQ(test::FilesBelow(dir / "Jobs", true),
              (test::Tree{{"PLATE.prg", "new program"}, {"PLATE.rpt", "new report"}}));

    // Held through one spelling, the folder is held through the other: once, by this process.
    {
        FolderLock first, again;
        ASSERT_EQ(first.TryTake({dir / "Jobs"}, "Tarnivex32: Copy"), FolderLock::Outcome::Taken);
        EXPECT_TRUE(HoldsFolderLock(second + "/"));
        EXPECT_EQ(again.TryTake({second, dir / "Jobs/"}, "Tarnivex32: Settle"), FolderLock::Outcome::Taken);
        first.Release();
        EXPECT_TRUE(HoldsFolderLock(dir / "Jobs")) << "held while one holder is left";
        ForkedChild other([&] {
            FolderLock lock;
            return lock.TryTake({second}, "Tarnirvs") == FolderLock::Outcome::HeldByAnother ? 0 : 1;
        });
        EXPECT_EQ(other.Wait(), ProcessEnd{}) << "another program meets the lock through either spelling";
    }
    EXPECT_FALSE(HoldsFolderLock(second));
    EXPECT_FALSE(PathExists(dir / ("Jobs/" + std::string(kFolderLockName))));
}


// ---- A second computer on the same files ----

// A program that names itself as `computer` names (a process number that means nothing here, as
// another computer's does) and posts PLATE holding the job folder, pausing after the program's
// rename; `die` kills it there instead.
int PostElsewhere(const std::string& job, const std::string& computer, int process, bool die) {
    SetOwnIdentity(ProcessIdentity{computer, process, 0, {}});
    FolderLock lock;
    if (lock.TryTake({job}, "Tarnivex32: Post PLATE") != FolderLock::Outcome::Taken) return 2;
    static bool kill;
    kill = die;
    SetCommitObserver([](CommitPoint point, const std::string& target) {
        if (point != CommitPoint::AfterRename || BaseName(target) != "PLATE.prg") return;
        if (kill) std::raise(SIGKILL);
        ForkedChild::Pause();
    });
    return ReplaceGroup(job + "/PLATE.", "~Jobcopy.jnl", {{"prg", "new program"}, {"rpt", "new report"}}) ? 0 : 1;
}

// A step that a process of another computer makes, or one of this computer whose number means
// nothing here (another process table): never taken for dead while it runs, its note told as
// under way there and its lock waited for, named with its computer. Once it has ended, its note
// is settled at once, where the disk carries locks between computers as this one does.
TEST(SecondComputer, AStepOfAnotherComputerIsNeverTakenForDead) {
    const std::string here = OwnIdentity().Computer;
    for (const std::string& computer : {std::string("WS2"), here}) {
        SCOPED_TRACE(computer);
        const bool elsewhere = computer != here;
        TempDir dir;
        Put(dir.Path(), "Job/PLATE.prg", "old program");
        Put(dir.Path(), "Job/PLATE.rpt", "old report");
        const std::string job = dir / "Job";
        const int process = EndedProcess();
        {
            ForkedChild post([&] { return PostElsewhere(job, computer, process, false); });
            ASSERT_TRUE(post.WaitPaused());
            const test::Tree during = test::FilesBelow(dir.Path(), true);
            const FolderSettlement settled = SettleFolder(job);
            ASSERT_EQ(settled.Notes.size(), 1u);
            const NoteSettlement& n = settled.Notes[0];
            EXPECT_EQ(n.What, NoteSettlement::Outcome::UnderWay) << SettlementText(n);
            EXPECT_EQ(n.Process, process);
            EXPECT_EQ(n.Computer, computer);
            if (elsewhere) {
                EXPECT_NE(SettlementText(n).find("process " + std::to_string(process) + " on WS2 is still making"), std::string::npos)
                    << SettlementText(n);
            }
            EXPECT_EQ(test::FilesBelow(dir.Path(), true), during) << "nothing of a step under way is touched";

            // Its lock is waited for; another computer's holder is named as its lock says (a
            // process number of this computer that runs nowhere here is one a killed holder
            // may have left: it is not named).
            FolderLock lock;
            EXPECT_EQ(lock.TryTake({job}, "Tarnivex32: Copy"), FolderLock::Outcome::HeldByAnother);
            if (elsewhere) {
                ASSERT_TRUE(lock.Holder()) << "the holder is named";
                EXPECT_EQ(lock.Holder()->Process, process);
                EXPECT_EQ(lock.Holder()->Computer, computer);
                EXPECT_EQ(FolderWaitText(lock.Holder(), lock.HeldFolder()),
                          "Waiting For Tarnivex32: Post PLATE (process " + std::to_string(process) +
                              " on WS2) To Finish In " + job);
            }

            post.Resume();
            EXPECT_EQ(post.Wait(), ProcessEnd{});
            EXPECT_EQ(dir.Read("Job/PLATE.prg") + " | " + dir.Read("Job/PLATE.rpt"), "new program | new report");
        }
        {
            Put(dir.Path(), "Job/PLATE.prg", "old program");
            Put(dir.Path(), "Job/PLATE.rpt", "old report");
            ForkedChild post([&] { return PostElsewhere(job, computer, process, true); });
            ASSERT_EQ(post.Wait(), (ProcessEnd{0, SIGKILL}));
            const FolderSettlement settled = SettleFolder(job);
            ASSERT_EQ(settled.Notes.size(), 1u);
            // Its maker holds nothing on a disk whose locks reach every computer: gone.
            EXPECT_EQ(settled.Notes[0].What, NoteSettlement::Outcome::Completed) << SettlementText(settled.Notes[0]);
            EXPECT_EQ(test::FilesBelow(job, true), (test::Tree{{"PLATE.prg", "new program"}, {"PLATE.rpt", "new report"}}));
        }
    }
}

// Locks and notes that the version before wrote, naming no computer, are this computer's: a lock
// names its holder while it runs, and a note is settled as that version settled it.
TEST(SecondComputer, LocksAndNotesOfTheVersionBeforeStillRead) {
    TempDir dir;
    ForkedChild holder([] {
        ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(holder.WaitPaused());
    dir.Write("~Folder.lck", std::to_string(holder.Pid()) + "\n" + std::to_string(ProcessStartTime(holder.Pid())) +
                                 "\nTarnitol: Delete Tool\n");
    const auto owner = ReadLockOwner(dir / "~Folder.lck");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->Process, holder.Pid());
    EXPECT_TRUE(owner->OnThisComputer());
    EXPECT_EQ(owner->Note, "Tarnitol: Delete Tool");
    holder.Resume();
    EXPECT_EQ(holder.Wait(), ProcessEnd{});
    EXPECT_FALSE(ReadLockOwner(dir / "~Folder.lck")) << "one that has ended holds nothing";

    // The note of the version before that: the step's files named by their paths, without the
    // computer, the phase and the token, under the name without the mark.
    const Killed killed;
    const std::string older = killed.dir / "Lib/~Shop.journal.jnl";
    ASSERT_TRUE(ReplaceFile(older, test::OlderForm(*ReadFileBytes(killed.note), true)));
    ASSERT_TRUE(RemoveFile(killed.note));
    const NoteSettlement settled = SettleNote(older);
    EXPECT_EQ(settled.What, NoteSettlement::Outcome::Completed) << SettlementText(settled);
    EXPECT_EQ(killed.Pair(), "shapes, new | defaults, new");
    EXPECT_EQ(test::FilesBelow(killed.dir / "Lib", true),
              (test::Tree{{"Shop.D", "shapes, new"}, {"Shop.dft", "defaults, new"}}));
}

}  // namespace
}  // namespace tarnivex
