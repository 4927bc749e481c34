// A note belongs to the folder it lies in, is the suite's only where its name says so, stands
// whole or not at all, and outlives what it names.
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/forked_child.h"
#include "older_note.h"
#include "fixtures/step_trials.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;
using test::Tree;

// ---- Steps killed at a seam ----

CommitPoint killPoint = CommitPoint::BeforeRename;
std::string killName;    // only seams whose target has this name, where one is given
bool notesOnly = false;  // only seams whose target is a note
int killAt = 0;          // the how-manieth such seam
int seen = 0;
bool holdThere = false;

void StopThere(CommitPoint point, const std::string& target) {
    if (point != killPoint || (notesOnly && !IsStepNote(BaseName(target))) ||
        (!killName.empty() && BaseName(target) != killName) || ++seen != killAt)
        return;
    if (holdThere) ForkedChild::Pause();
    else std::raise(SIGKILL);
}

void StopAt(CommitPoint point, int nth, bool onNotes, bool hold, const std::string& name = {}) {
    killPoint = point;
    killName = name;
    notesOnly = onNotes;
    killAt = nth;
    seen = 0;
    holdThere = hold;
    SetCommitObserver(StopThere);
}

// Runs `step` in a child killed at the `nth` seam `point` (of a note only, where `onNotes`).
// False where the step never got there (it ended).
bool KilledAt(const std::function<bool()>& step, CommitPoint point, int nth = 1, bool onNotes = false) {
    ForkedChild child([&] {
        StopAt(point, nth, onNotes, false);
        return step() ? 0 : 1;
    });
    return child.Wait() == (ProcessEnd{0, SIGKILL});
}

// As KilledAt, once the file `name` has been put in place: between the step's renames.
bool KilledAfter(const std::function<bool()>& step, const std::string& name) {
    ForkedChild child([&] {
        StopAt(CommitPoint::AfterRename, 1, false, false, name);
        return step() ? 0 : 1;
    });
    return child.Wait() == (ProcessEnd{0, SIGKILL});
}

// Two files of one folder replaced together, each holding something before.
struct PairStep {
    TempDir dir;
    PairStep() {
        dir.Write("Job/PLATE.drw", "drawing, old");
        dir.Write("Job/PLATE.prg", "program, old");
    }
    std::function<bool()> Step(const std::string& folder = "Job") const {
        return [this, folder] {
            FileStep step("Replace PLATE");
            step.Replace(dir / (folder + "/PLATE.drw"), "drawing, new");
            step.Replace(dir / (folder + "/PLATE.prg"), "program, new");
            return static_cast<bool>(step.Commit());
        };
    }
    std::string Pair(const std::string& folder = "Job") const {
        return dir.Read(folder + "/PLATE.drw") + " | " + dir.Read(folder + "/PLATE.prg");
    }
};

// A part moved from one folder to another: a step over two folders.
struct MoveStep {
    TempDir dir;
    MoveStep() {
        dir.Write("A/PLATE.drw", "drawing");
        MakeDirectories(dir / "B");
    }
    std::function<bool()> Step() const {
        return [this] {
            FileStep step("Move PLATE To B");
            step.ReplaceFrom(dir / "B/PLATE.drw", dir / "A/PLATE.drw");
            step.Delete(dir / "A/PLATE.drw");
            return static_cast<bool>(step.Commit());
        };
    }
};

// The user's files below `folder`, and whether anything of a step is left there.
Tree UsersFiles(const std::string& folder) { return test::FilesBelow(folder); }
bool AnythingOfAStep(const std::string& folder) { return test::FilesBelow(folder, true) != test::FilesBelow(folder); }

void CopyLikeABackup(const std::string& from, const std::string& to) {
    // As a user copies a folder: every file, hidden ones too, none of them a second name of the original.
    ASSERT_EQ(std::system(("cp -a '" + from + "' '" + to + "'").c_str()), 0);
}

// ---- A note belongs to its folder ----

// A job folder copied after a kill between the renames settles itself: the copy is completed in
// itself, and the original, untouched by that, settles itself in its turn.
TEST(NotesFolder, ACopiedFolderSettlesItselfAndNeverReachesBackIntoTheOriginal) {
    {
        SCOPED_TRACE("one folder");
        const PairStep pair;
        ASSERT_TRUE(KilledAfter(pair.Step(), "PLATE.drw"));
        ASSERT_EQ(pair.Pair(), "drawing, new | program, old");
        CopyLikeABackup(pair.dir / "Job", pair.dir / "Backup");
        const Tree original = test::FilesBelow(pair.dir / "Job", true);

        const FolderSettlement copy = SettleFolder(pair.dir / "Backup");
        EXPECT_TRUE(copy) << (copy.FirstUnsettled() ? SettlementText(*copy.FirstUnsettled()) : "");
        EXPECT_EQ(copy.PutInPlace(), std::vector<std::string>{pair.dir / "Backup/PLATE.prg"});
        EXPECT_EQ(pair.Pair("Backup"), "drawing, new | program, new");
        EXPECT_FALSE(AnythingOfAStep(pair.dir / "Backup"));
        EXPECT_EQ(test::FilesBelow(pair.dir / "Job", true), original) << "the original is untouched";

        EXPECT_TRUE(SettleFolder(pair.dir / "Job"));
        EXPECT_EQ(pair.Pair(), "drawing, new | program, new");
        EXPECT_FALSE(AnythingOfAStep(pair.dir / "Job"));
    }
    {
        SCOPED_TRACE("a move between two folders, the one it leaves copied");
        const MoveStep move;
        ASSERT_TRUE(KilledAfter(move.Step(), "PLATE.drw"));
        ASSERT_TRUE(PathExists(move.dir / "A/PLATE.drw"));
        CopyLikeABackup(move.dir / "A", move.dir / "Backup");
        const Tree a = test::FilesBelow(move.dir / "A", true), b = test::FilesBelow(move.dir / "B", true);

        EXPECT_TRUE(SettleFolder(move.dir / "Backup"));
        EXPECT_EQ(UsersFiles(move.dir / "Backup"), Tree{}) << "the part has left the copy as it left A";
        EXPECT_FALSE(AnythingOfAStep(move.dir / "Backup"));
        EXPECT_EQ(test::FilesBelow(move.dir / "A", true), a) << "the original is untouched";
        EXPECT_EQ(test::FilesBelow(move.dir / "B", true), b) << "the other folder of the original is untouched";

        EXPECT_TRUE(SettleFolder(move.dir / "A"));
        EXPECT_EQ(UsersFiles(move.dir / "A"), Tree{});
        EXPECT_EQ(UsersFiles(move.dir / "B"), (Tree{{"PLATE.drw", "drawing"}}));
        EXPECT_FALSE(AnythingOfAStep(move.dir / "A"));
        EXPECT_FALSE(AnythingOfAStep(move.dir / "B"));
    }
}

// A folder renamed after a kill settles in its new place, and says so there.
TEST(NotesFolder, ARenamedFolderSettlesInItsNewPlace) {
    {
        SCOPED_TRACE("one folder");
        const PairStep pair;
        ASSERT_TRUE(KilledAfter(pair.Step(), "PLATE.drw"));
        RenameFile(pair.dir / "Job", pair.dir / "Moved");
        const FolderSettlement settled = SettleFolder(pair.dir / "Moved");
        ASSERT_TRUE(settled) << (settled.FirstUnsettled() ? SettlementText(*settled.FirstUnsettled()) : "");
        ASSERT_EQ(settled.Notes.size(), 1u);
        EXPECT_EQ(settled.Notes[0].What, NoteSettlement::Outcome::Completed);
        EXPECT_EQ(settled.PutInPlace(), std::vector<std::string>{pair.dir / "Moved/PLATE.prg"});
        EXPECT_EQ(SettlementText(settled.Notes[0]).find(pair.dir / "Job"), std::string::npos) << "the old place is not named";
        EXPECT_EQ(pair.Pair("Moved"), "drawing, new | program, new");
        EXPECT_FALSE(AnythingOfAStep(pair.dir / "Moved"));
    }
    {
        SCOPED_TRACE("a move between two folders, the one it goes to renamed");
        const MoveStep move;
        ASSERT_TRUE(KilledAfter(move.Step(), "PLATE.drw"));
        RenameFile(move.dir / "B", move.dir / "B2");
        EXPECT_TRUE(SettleFolder(move.dir / "A"));
        EXPECT_TRUE(SettleFolder(move.dir / "B2"));
        EXPECT_EQ(UsersFiles(move.dir / "A"), Tree{});
        EXPECT_EQ(UsersFiles(move.dir / "B2"), (Tree{{"PLATE.drw", "drawing"}}));
        EXPECT_FALSE(AnythingOfAStep(move.dir / "A"));
        EXPECT_FALSE(AnythingOfAStep(move.dir / "B2"));
        EXPECT_FALSE(PathExists(move.dir / "B")) << "nothing is made at the old place";
    }
}

// A note of the forms before, which named paths and had a name without the mark, is settled
// where its folder still is; in a copy of that folder it is named and kept, never acted on.
TEST(NotesFolder, ANoteOfAnOlderFormSettlesWhereItWasWrittenAndIsKeptElsewhere) {
    for (const bool oldest : {false, true}) {
        SCOPED_TRACE(oldest ? "the oldest form read" : "the form before");
        const PairStep pair;
        ASSERT_TRUE(KilledAfter(pair.Step(), "PLATE.drw"));
        const std::string note = StepNotePath(pair.dir / "Job/~PLATE.drw.jnl");
        const std::string older = pair.dir / "Job/~PLATE.drw.jnl";
        ASSERT_TRUE(ReplaceFile(older, test::OlderForm(*ReadFileBytes(note), oldest)));
        ASSERT_TRUE(RemoveFile(note));
        CopyLikeABackup(pair.dir / "Job", pair.dir / "Backup");
        const Tree original = test::FilesBelow(pair.dir / "Job", true);
        const Tree copied = test::FilesBelow(pair.dir / "Backup", true);

        const FolderSettlement copy = SettleFolder(pair.dir / "Backup");
        ASSERT_FALSE(copy);
        ASSERT_EQ(copy.Notes.size(), 1u);
        EXPECT_EQ(copy.Notes[0].Why, NoteSettlement::Reason::Moved);
        EXPECT_EQ(copy.Notes[0].Note, pair.dir / "Backup/~PLATE.drw.jnl");
        EXPECT_FALSE(CanPutOldBack(copy.Notes[0]));
        EXPECT_EQ(test::FilesBelow(pair.dir / "Backup", true), copied) << "kept, and nothing acted on";
        EXPECT_EQ(test::FilesBelow(pair.dir / "Job", true), original) << "the original is untouched";

        const FolderSettlement home = SettleFolder(pair.dir / "Job");
        EXPECT_TRUE(home) << (home.FirstUnsettled() ? SettlementText(*home.FirstUnsettled()) : "");
        EXPECT_EQ(pair.Pair(), "drawing, new | program, new");
        EXPECT_FALSE(AnythingOfAStep(pair.dir / "Job"));
    }
}

// ---- Only the suite's own notes are notes ----

// A user's file whose name looks like a note's is never asked about, refused over or removed,
// however it is reached; a note under the names of the versions before is settled only where it
// reads as one.
TEST(NotesName, AUsersFileNamedLikeANoteIsTheUsers) {
    TempDir dir;
    // The last one as a step of the versions before could leave it, empty: not one of the suite's
    // notes by what it holds, which begins as theirs do.
    const Tree users = {{"Backup~1.jnl", "the user's backup"}, {"Shift~Log.JNL", "the first shift"}, {"~Part.jnl", ""}};
    for (const auto& [name, bytes] : users) dir.Write("Job/" + name, bytes);
    for (const auto& [name, bytes] : users) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsStepNote(name));
        EXPECT_FALSE(IsJournalFile(name)) << "listed, copied and exported as the user's";
        EXPECT_EQ(SettleNote(dir / ("Job/" + name)).What, NoteSettlement::Outcome::NoNote);
        EXPECT_EQ(FinishCommitTogether(dir / ("Job/" + name)).What, CommitSettlement::Outcome::NoJournal);
    }
    const FolderSettlement settled = SettleFolder(dir / "Job");
    EXPECT_TRUE(settled);
    EXPECT_TRUE(settled.Notes.empty());
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), users);

    // The suite's own names carry the mark, which no user's name can hold.
    const std::string note = BaseName(StepNotePath(dir / "Job/Shop.journal"));
    EXPECT_EQ(note, std::string(1, kLeftoverMark) + "~Shop.journal.jnl");
    EXPECT_TRUE(IsStepNote(note));
    EXPECT_TRUE(IsJournalFile(note));
    EXPECT_EQ(StepNotePath(dir / ("Job/" + note)), dir / ("Job/" + note));
    EXPECT_EQ(BaseName(StepNotePath(dir / "Job/PLATE~Jobcopy.jnl")), std::string(1, kLeftoverMark) + "PLATE~Jobcopy.jnl");
}

// ---- A note stands whole ----

// The disks a note is written on: one that makes files without a name and second names, and
// one that makes neither (as FAT).
struct Disk {
    const char* name;
    bool links;
};
const Disk kDisks[] = {{"a disk as it is", true}, {"a disk without links", false}};

// Killed at each seam of a note's writing (its content whole and held, before its name is given
// or it goes in the staging one's place), in every folder of a step over two: no note is left
// empty or cut, none is asked about, and the next settlements leave nothing hidden.
TEST(NoteWriting, AKillWhileANoteIsWrittenLeavesNoNoteToAskAbout) {
    for (const Disk& disk : kDisks) {
        SCOPED_TRACE(disk.name);
        int seams = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE("killed at the note's seam " + std::to_string(nth));
            const MoveStep move;
            if (!disk.links) SetFoldersWithoutLinks({move.dir.Path()});
            if (!KilledAt(move.Step(), CommitPoint::BeforeRename, nth, true)) {
                SetFoldersWithoutLinks({});
                break;
            }
            ++seams;
            for (const char* folder : {"A", "B"}) {
                for (const auto& [name, bytes] : test::FilesBelow(move.dir / folder, true)) {
                    if (!IsStepNote(name)) continue;
                    EXPECT_NE(SettleNote(move.dir / (std::string(folder) + "/" + name)).Why, NoteSettlement::Reason::Damaged);
                }
            }
            for (const char* folder : {"A", "B"}) {
                const FolderSettlement settled = SettleFolder(move.dir / folder);
                EXPECT_TRUE(settled) << (settled.FirstUnsettled() ? SettlementText(*settled.FirstUnsettled()) : "");
            }
            const bool before = PathExists(move.dir / "A/PLATE.drw") && !PathExists(move.dir / "B/PLATE.drw");
            const bool after = !PathExists(move.dir / "A/PLATE.drw") && PathExists(move.dir / "B/PLATE.drw");
            EXPECT_TRUE(before || after);
            EXPECT_FALSE(AnythingOfAStep(move.dir / "A"));
            EXPECT_FALSE(AnythingOfAStep(move.dir / "B"));
            SetFoldersWithoutLinks({});
        }
        // Each copy's note is written whole before it stands, and again when the step is taken.
        EXPECT_EQ(seams, 4);
    }
}

// Held while its note is being written, a step is its own: a settlement finds nothing to ask
// about and touches nothing, and the step then ends whole.
TEST(NoteWriting, AStepHeldWhileItsNoteIsWrittenIsNeverTakenForDamaged) {
    for (const Disk& disk : kDisks) {
        SCOPED_TRACE(disk.name);
        const PairStep pair;
        if (!disk.links) SetFoldersWithoutLinks({pair.dir.Path()});
        ForkedChild child([&] {
            StopAt(CommitPoint::BeforeRename, 1, true, true);
            return pair.Step()() ? 0 : 1;
        });
        ASSERT_TRUE(child.WaitPaused());
        const Tree standing = test::FilesBelow(pair.dir / "Job", true);
        const FolderSettlement settled = SettleFolder(pair.dir / "Job");
        EXPECT_TRUE(settled);
        EXPECT_TRUE(settled.Notes.empty());
        EXPECT_EQ(test::FilesBelow(pair.dir / "Job", true), standing);
        child.Resume();
        EXPECT_EQ(child.Wait(), ProcessEnd{});
        EXPECT_EQ(pair.Pair(), "drawing, new | program, new");
        EXPECT_FALSE(AnythingOfAStep(pair.dir / "Job"));
        SetFoldersWithoutLinks({});
    }
}

// ---- Nothing left behind ----

// As a step ends, every kept copy is named by a note until it is gone: the note leaves its name
// (a finished note then, which names what is left to remove), the kept copies go, then the note.
// Killed before each of these, the step leaves the files as it made them, and the next
// settlement leaves nothing hidden.
TEST(StepEnd, AKillAsAStepEndsLeavesNothingHiddenAfterTheNextSettlement) {
    for (const Disk& disk : kDisks) {
        SCOPED_TRACE(disk.name);
        int kills = 0;
        for (int nth = 1;; ++nth) {
            const PairStep pair;
            if (!disk.links) SetFoldersWithoutLinks({pair.dir.Path()});
            if (!KilledAt(pair.Step(), CommitPoint::BeforeNoteRemoved, nth)) {
                SetFoldersWithoutLinks({});
                break;
            }
            SCOPED_TRACE("killed before its removal " + std::to_string(nth));
            ++kills;
            EXPECT_EQ(pair.Pair(), "drawing, new | program, new");
            const FolderSettlement settled = SettleFolder(pair.dir / "Job");
            EXPECT_TRUE(settled);
            EXPECT_EQ(pair.Pair(), "drawing, new | program, new");
            EXPECT_FALSE(AnythingOfAStep(pair.dir / "Job")) << "left:\n" << [&] {
                std::string names;
                for (const auto& [name, bytes] : test::FilesBelow(pair.dir / "Job", true)) names += name + "\n";
                return names;
            }();
            SetFoldersWithoutLinks({});
        }
        // Before the note leaves its name, before the kept contents go, and before the note goes.
        EXPECT_EQ(kills, 3);
    }
}

// A note cut short names what its step made beside it as far as it still reads (its maker and
// its step's token, which those names carry): the user's remedy that keeps every file as it is
// then leaves nothing hidden, a new folder the step was making among it.
TEST(StepEnd, ADamagedNotesRemedyLeavesNothingHiddenThatItStillNames) {
    const struct {
        const char* what;
        std::function<bool(const TempDir&)> step;
        std::string killedAfter;  // the file put in place when the step is killed
    } cases[] = {
        {"two files replaced",
         [](const TempDir& dir) {
             FileStep step("Replace PLATE");
             step.Replace(dir / "Job/PLATE.drw", "drawing, new");
             step.Replace(dir / "Job/PLATE.prg", "program, new");
             return static_cast<bool>(step.Commit());
         },
         "PLATE.drw"},
        {"a new folder filled",
         [](const TempDir& dir) {
             return static_cast<bool>(CopyIntoNewFolder({dir / "Job/PLATE.drw"}, dir / "Job/Default", dir / "Job/Default.jnl"));
         },
         BaseName(StepNotePath("Default.jnl"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("Job/PLATE.drw", "drawing, old");
        dir.Write("Job/PLATE.prg", "program, old");
        ForkedChild child([&] {
            StopAt(CommitPoint::AfterRename, 1, false, false, c.killedAfter);
            return c.step(dir) ? 0 : 1;
        });
        ASSERT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
        ASSERT_TRUE(AnythingOfAStep(dir / "Job"));
        std::string note;
        for (const auto& [name, bytes] : test::FilesBelow(dir / "Job", true))
            if (IsStepNote(name)) note = dir / ("Job/" + name);
        ASSERT_FALSE(note.empty());
        const std::string whole = *ReadFileBytes(note);
        // Cut inside its files, past its maker, its token and its copies.
        ASSERT_TRUE(ReplaceFile(note, whole.substr(0, whole.size() - 24)));
        const Tree users = UsersFiles(dir / "Job");

        const FolderSettlement settled = SettleFolder(dir / "Job");
        ASSERT_EQ(settled.Notes.size(), 1u);
        const NoteSettlement& n = settled.Notes[0];
        EXPECT_EQ(n.Why, NoteSettlement::Reason::Damaged);
        EXPECT_FALSE(n.Leftovers.empty());
        for (const std::string& leftover : n.Leftovers) {
            EXPECT_TRUE(IsStepLeftover(BaseName(leftover))) << leftover;
            EXPECT_NE(SettlementText(n).find(LeftoverText(leftover)), std::string::npos) << "named to the user: " << leftover;
        }
        ASSERT_TRUE(ClearNote(n));
        EXPECT_EQ(UsersFiles(dir / "Job"), users) << "every file as it was";
        EXPECT_FALSE(AnythingOfAStep(dir / "Job"));
    }
}

}  // namespace
}  // namespace tarnivex
