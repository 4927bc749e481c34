// The user's remedies for a note that cannot be settled: what the boxes name, and putting the
// old contents back on a disk that gives a file no second name.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/resource.h>

#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/step_trials.h"
#include "fixtures/step_trials_support.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using test::ForkedChild;
using test::TempDir;
using test::Tree;

// A folder on a disk that gives no file a second name (a FAT stick), for the life of a test.
struct DiskWithoutLinks {
    explicit DiskWithoutLinks(const std::string& folder) { SetFoldersWithoutLinks({folder}); }
    ~DiskWithoutLinks() { SetFoldersWithoutLinks({}); }
    DiskWithoutLinks(const DiskWithoutLinks&) = delete;
    DiskWithoutLinks& operator=(const DiskWithoutLinks&) = delete;
};

// Every file the step left is named in the box by what it holds, never by its marked name: the
// removal of the note removes nothing it has not named.
void ExpectEveryLeftoverNamed(const NoteSettlement& n) {
    // The note itself is named as a list shows it, as every box names it.
    const std::string text = SettlementText(n);
    EXPECT_NE(text.find(PathAsListed(n.Note)), std::string::npos) << text;
    EXPECT_EQ(text.find(kLeftoverMark), std::string::npos) << text;
    for (const std::string& leftover : n.Leftovers) {
        EXPECT_NE(text.find(LeftoverText(leftover)), std::string::npos) << LeftoverText(leftover) << " in:\n" << text;
    }
}

// A part's drawing deleted and its program replaced on a disk without links, cut off after the
// delete; the program's waiting new content then lost, so that the note cannot be completed.
// The user puts the old contents back, and that is killed while the drawing is copied back (the
// file-size limit stops the copy at a chosen size): the drawing is never left cut; the note is
// named again, with the cut copy, and putting back again leaves the old part whole.
TEST(NoteRemedy, APutBackKilledMidCopyOnADiskWithoutLinksLeavesTheOldContentWhole) {
    TempDir dir;
    const DiskWithoutLinks fat(dir.Path());
    std::string drawing;
    for (int i = 0; drawing.size() < 300000; ++i) drawing += "old drawing line " + std::to_string(i) + "\n";
    dir.Write("Job/A.drw", drawing);
    dir.Write("Job/A.prg", "old program");
    const Tree old = test::FilesBelow(dir / "Job");
    ForkedChild step([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "A.drw") std::raise(SIGKILL);
        });
        FileStep made("Delete A.drw", dir / "Job/~A.jnl");
        made.Delete(dir / "Job/A.drw");
        made.Replace(dir / "Job/A.prg", "new program");
        return made.Commit() ? 0 : 1;
    });
    ASSERT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));
    ASSERT_FALSE(PathExists(dir / "Job/A.drw"));
    std::string waiting;
    for (const DirEntry& e : ListDirectory(dir / "Job"))
        if (e.name.rfind(std::string("A.prg") + kLeftoverMark + "new", 0) == 0) waiting = dir / ("Job/" + e.name);
    ASSERT_TRUE(RemoveFile(waiting)) << "the program's new content waits";
    const NoteSettlement n = SettleNote(StepNotePath(dir / "Job/~A.jnl"));
    ASSERT_EQ(n.What, NoteSettlement::Outcome::Unsettled);
    ASSERT_TRUE(CanPutOldBack(n)) << SettlementText(n);
    ExpectEveryLeftoverNamed(n);

    ForkedChild putBack([&] {
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return PutOldBack(n) ? 0 : 1;
    });
    ASSERT_EQ(putBack.Wait(), (ProcessEnd{0, SIGXFSZ})) << "stopped while it copied the drawing back";
    const std::string now = dir.Read("Job/A.drw");
    EXPECT_TRUE(!PathExists(dir / "Job/A.drw") || now == drawing) << "the drawing is cut: " << now.size() << " bytes";

    const NoteSettlement again = SettleNote(StepNotePath(dir / "Job/~A.jnl"));
    ASSERT_EQ(again.What, NoteSettlement::Outcome::Unsettled) << SettlementText(again);
    ASSERT_TRUE(CanPutOldBack(again)) << SettlementText(again);
    ExpectEveryLeftoverNamed(again);
    ASSERT_TRUE(PutOldBack(again));
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), old) << "the old part whole, nothing of the step left";
}

// The user's put-back, killed as it ends (at each seam where the note is retired or removed):
// every kept copy is named by a note until it is gone, so the next settlement either leaves the
// old part with nothing of the step, or names the note again with all the step left.
int putBackSeam = 0;
int putBackSeen = 0;
void StopPutBack(CommitPoint point, const std::string&) {
    if (point == CommitPoint::BeforeNoteRemoved && ++putBackSeen == putBackSeam) std::raise(SIGKILL);
}

TEST(NoteRemedy, APutBackKilledAsItEndsLeavesNothingHiddenAfterTheNextSettlement) {
    int kills = 0;
    for (int nth = 1; nth < 10; ++nth) {
        SCOPED_TRACE("killed at the put-back's seam " + std::to_string(nth) + " before a note goes");
        TempDir dir;
        dir.Write("Job/A.drw", "old drawing");
        dir.Write("Job/A.prg", "old program");
        const Tree old = test::FilesBelow(dir / "Job");
        ForkedChild step([&] {
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::AfterRename && BaseName(target) == "A.drw") std::raise(SIGKILL);
            });
            FileStep made("Delete A.drw", dir / "Job/~A.jnl");
            made.Delete(dir / "Job/A.drw");
            made.Replace(dir / "Job/A.prg", "new program");
            return made.Commit() ? 0 : 1;
        });
        ASSERT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));
        for (const DirEntry& e : ListDirectory(dir / "Job")) {
            if (e.name.rfind(std::string("A.prg") + kLeftoverMark + "new", 0) == 0) {
                ASSERT_TRUE(RemoveFile(dir / ("Job/" + e.name)));
            }
        }
        const NoteSettlement n = SettleNote(StepNotePath(dir / "Job/~A.jnl"));
        ASSERT_TRUE(CanPutOldBack(n)) << SettlementText(n);

        ForkedChild putBack([&] {
            putBackSeam = nth;
            putBackSeen = 0;
            SetCommitObserver(StopPutBack);
            return PutOldBack(n) ? 0 : 1;
        });
        const ProcessEnd end = putBack.Wait();
        const FolderSettlement next = SettleFolder(dir / "Job");
        if (next) {
            EXPECT_EQ(test::FilesBelow(dir / "Job", true), old) << "the old part whole, nothing of the step left";
        } else {
            const NoteSettlement& again = *next.FirstUnsettled();
            ExpectEveryLeftoverNamed(again);
            for (const auto& [name, bytes] : test::FilesBelow(dir / "Job", true)) {
                const std::string path = dir / ("Job/" + name);
                const bool named = std::find(again.Leftovers.begin(), again.Leftovers.end(), path) != again.Leftovers.end() ||
                                   std::find(again.Notes.begin(), again.Notes.end(), path) != again.Notes.end();
                EXPECT_TRUE(!IsJournalFile(name) || named) << "hidden and named by no note: " << path;
            }
        }
        if (end == (ProcessEnd{0, 0})) break;
        ASSERT_EQ(end, (ProcessEnd{0, SIGKILL}));
        ++kills;
    }
    // Before the note leaves its name, and once it is finished, before it goes.
    EXPECT_EQ(kills, 2);
}

// ---- A note that does not read whole ----

// A part's drawing and program replaced and its report deleted, killed after the rename of the
// file `killedAfter`: the note says the step is taken.
struct CutOffPart {
    TempDir dir;
    std::string note = StepNotePath(dir / "Job/~A.jnl");
    Tree old;
    CutOffPart(const std::string& killedAfter, bool withoutLinks) {
        if (withoutLinks) SetFoldersWithoutLinks({dir.Path()});
        dir.Write("Job/A.drw", "old drawing");
        dir.Write("Job/A.prg", "old program");
        dir.Write("Job/A.rpt", "old report");
        old = test::FilesBelow(dir / "Job", true);
        ForkedChild step([&] {
            static std::string last;
            last = killedAfter;
            SetCommitObserver([](CommitPoint point, const std::string& target) {
                if (point == CommitPoint::AfterRename && BaseName(target) == last) std::raise(SIGKILL);
            });
            FileStep made("Copy B To A", dir / "Job/~A.jnl");
            made.Replace(dir / "Job/A.drw", "new drawing");
            made.Replace(dir / "Job/A.prg", "new program");
            made.Delete(dir / "Job/A.rpt");
            return made.Commit() ? 0 : 1;
        });
        EXPECT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));
    }
    ~CutOffPart() { SetFoldersWithoutLinks({}); }
    CutOffPart(const CutOffPart&) = delete;
    CutOffPart& operator=(const CutOffPart&) = delete;
};

// Where a note is cut: just after the `lines`-th line that follows `after`.
std::size_t CutAfter(const std::string& note, const std::string& after, int lines) {
    std::size_t at = note.find(after);
    if (at == std::string::npos) return 0;
    at += after.size();
    for (int i = 0; i < lines; ++i) at = note.find('\n', at) + 1;
    return at;
}

struct Damage {
    const char* What;
    std::string (*Apply)(const std::string&);
};
const Damage kEmptied{"emptied", [](const std::string&) { return std::string(); }};
const Damage kCutInHeader{"cut inside its first line", [](const std::string& n) { return n.substr(0, 9); }};
const Damage kCutInCopies{"cut inside its copies' list", [](const std::string& n) {
                              // The token, then how many copies.
                              return n.substr(0, CutAfter(n, "\ntaken\n", 2));
                          }};
const Damage kCutAfterCount{"cut after its files' count", [](const std::string& n) {
                                // The copy's name, which copy it is, then the count.
                                return n.substr(0, CutAfter(n, "~A.jnl\n", 2));
                            }};
const Damage kCutAtHalf{"cut at half", [](const std::string& n) { return n.substr(0, n.size() / 2); }};
const Damage kCutShort{"cut before its last line", [](const std::string& n) { return n.substr(0, n.size() - 4); }};
const Damage kJunk{"junk inside", [](const std::string& n) {
                       return n.substr(0, n.size() / 2) + "JUNK" + n.substr(n.size() / 2 + 4);
                   }};

// A damaged note's box names each file of the step that what is left of the note and what the
// step made beside its files still tell, with what it holds. Where every file is told, Yes puts
// every old content back; where not, Yes keeps every file as it is and removes only what the box
// named; where nothing is told, every file and everything beside them stays.
TEST(DamagedNote, TheBoxNamesWhatItCanTellAndPutsTheOldSetBackWhereEveryFileIsTold) {
    const struct {
        Damage damage;
        const char* killedAfter;
        std::vector<std::string> named;  // each file named, with the start of what it holds
        bool offered;
    } rows[] = {
        {kEmptied, "A.rpt", {}, false},
        {kCutInHeader, "A.rpt", {}, false},
        // The files' count is not read: others may be the step's.
        {kCutInCopies, "A.rpt", {"A.drw : holds the step's new content or a change made since",
                                   "A.prg : holds the step's new content or a change made since", "A.rpt : not there now"},
         false},
        {kCutAfterCount, "A.rpt", {"A.drw : holds the step's new content or a change", "A.prg : holds the step's new",
                                   "A.rpt : not there now"},
         true},
        // The report is still as before, and nothing beside it tells that it is the step's.
        {kCutAfterCount, "A.prg", {"A.drw : holds the step's new content or a change", "A.prg : holds the step's new"},
         false},
        {kCutAtHalf, "A.rpt", {"A.drw : holds the step's new content", "A.prg : holds the step's new", "A.rpt : "}, true},
        {kJunk, "A.rpt", {"A.drw : holds the step's new content", "A.prg : holds the step's new", "A.rpt : "}, true},
        {kCutShort, "A.drw", {"A.drw : holds the step's new content", "A.prg : holds what it held before",
                               "A.rpt : holds what it held before"},
         true},
    };
    for (const bool withoutLinks : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.damage.What) + ", killed after " + row.killedAfter +
                         (withoutLinks ? ", on a disk without links" : ""));
            const CutOffPart part(row.killedAfter, withoutLinks);
            const std::string whole = *ReadFileBytes(part.note);
            ASSERT_TRUE(ReplaceFile(part.note, row.damage.Apply(whole)));
            const Tree standing = test::FilesBelow(part.dir / "Job", true);

            const NoteSettlement n = SettleNote(part.note);
            ASSERT_EQ(n.What, NoteSettlement::Outcome::Unsettled);
            ASSERT_EQ(n.Why, NoteSettlement::Reason::Damaged);
            const std::string text = SettlementText(n);
            ExpectEveryLeftoverNamed(n);
            EXPECT_EQ(n.Files.size(), row.named.size()) << text;
            for (const std::string& file : row.named) {
                EXPECT_NE(text.find(part.dir / ("Job/" + file)), std::string::npos) << file << " in:\n" << text;
            }
            EXPECT_EQ(CanPutOldBack(n), row.offered) << text;
            EXPECT_EQ(test::FilesBelow(part.dir / "Job", true), standing) << "settling acts on nothing";

            test::ScriptedUi ui;
            ui.Answer(MessageAnswer::Yes);
            const RemedyOutcome remedy = OfferRemedy(ui, text, n);
            ASSERT_TRUE(remedy.Done) << remedy.Done.Text();
            const Tree now = test::FilesBelow(part.dir / "Job", true);
            if (row.offered) {
                EXPECT_EQ(remedy.Chosen, RemedyChoice::PutOldBack);
                EXPECT_EQ(now, part.old) << "the old set whole, and nothing of the step left";
                continue;
            }
            EXPECT_EQ(remedy.Chosen, RemedyChoice::KeepAsNow);
            EXPECT_EQ(test::FilesBelow(part.dir / "Job"), test::trials::UserPart(standing)) << "every file as it is";
            for (const auto& [name, bytes] : standing) {
                if (!IsJournalFile(name) || IsStepNote(name)) {
                    EXPECT_EQ(test::trials::In(now, name).value_or("gone"), IsStepNote(name) ? "gone" : bytes) << name;
                    continue;
                }
                // Only what the box named is removed.
                const bool named = std::find(n.Leftovers.begin(), n.Leftovers.end(), part.dir / ("Job/" + name)) !=
                                   n.Leftovers.end();
                EXPECT_EQ(test::trials::In(now, name).has_value(), !named) << name;
            }
        }
    }
}

// A damaged note's put-back, killed while it copies the drawing's old content back on a disk
// without links (the file-size limit stops the copy): the drawing is old or new, never cut; the
// next settlement offers the put-back again, and that leaves the old part whole.
TEST(DamagedNote, APutBackKilledMidCopyOnADiskWithoutLinksLeavesTheDrawingWhole) {
    std::string drawing;
    for (int i = 0; drawing.size() < 300000; ++i) drawing += "old drawing line " + std::to_string(i) + "\n";
    TempDir root;
    const DiskWithoutLinks fat(root.Path());
    TempDir& dir = root;
    dir.Write("Job/A.drw", drawing);
    dir.Write("Job/A.prg", "old program");
    const Tree old = test::FilesBelow(dir / "Job", true);
    ForkedChild step([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::AfterRename && BaseName(target) == "A.prg") std::raise(SIGKILL);
        });
        FileStep made("Copy B To A", dir / "Job/~A.jnl");
        made.Replace(dir / "Job/A.drw", "new drawing");
        made.Replace(dir / "Job/A.prg", "new program");
        return made.Commit() ? 0 : 1;
    });
    ASSERT_EQ(step.Wait(), (ProcessEnd{0, SIGKILL}));
    const std::string note = StepNotePath(dir / "Job/~A.jnl");
    const std::string whole = *ReadFileBytes(note);
    ASSERT_TRUE(ReplaceFile(note, whole.substr(0, whole.size() / 2)));
    const NoteSettlement n = SettleNote(note);
    ASSERT_TRUE(CanPutOldBack(n)) << SettlementText(n);

    ForkedChild putBack([&] {
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return PutOldBack(n) ? 0 : 1;
    });
    ASSERT_EQ(putBack.Wait(), (ProcessEnd{0, SIGXFSZ})) << "stopped while it copied the drawing back";
    const std::string now = dir.Read("Job/A.drw");
    EXPECT_TRUE(now == drawing || now == "new drawing") << "the drawing is cut: " << now.size() << " bytes";

    const NoteSettlement again = SettleNote(note);
    ASSERT_EQ(again.Why, NoteSettlement::Reason::Damaged) << SettlementText(again);
    ASSERT_TRUE(CanPutOldBack(again)) << SettlementText(again);
    ExpectEveryLeftoverNamed(again);
    ASSERT_TRUE(PutOldBack(again));
    EXPECT_EQ(test::FilesBelow(dir / "Job", true), old) << "the old part whole, nothing of the step left";
}

}  // namespace
}  // namespace tarnivex
