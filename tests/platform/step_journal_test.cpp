#include "platform/step_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/forked_child.h"
#include "older_note.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "journal_test_support.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex {
namespace {

using test::DiskWithoutLinks;
using test::EndedProcess;
using test::ForkedChild;
using test::Killed;
using test::Put;
using test::StepRow;
using test::TempDir;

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

// ---- Any disk ----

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

}  // namespace
}  // namespace tarnivex
