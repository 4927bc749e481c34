// Rewrites that never leave half a file: the new content goes to a temporary file beside the
// target and replaces it whole, so a reader (or a crash) sees the old file or the new one.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

// Synced: the new content reaches the disk before it replaces the target (files the user keeps).
// WorkFile: replaced just as whole, but left to the system's write-back: the hand-over files of
// one job are made again by the next run, and syncing every pass over them would cost more
// than the pass itself.
enum class Durability { Synced, WorkFile };

class AtomicFile {
public:
    AtomicFile() = default;
    // Without a successful Commit() the temporary is removed and the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the new content of `path`, empty. An existing file is found whatever its letter
    // case; a symbolic link is followed, so the file it points to is replaced and the link stays.
    // The temporary gets a name of its own, never shared with another run: the target's name,
    // the leftovers' mark, "tmp", the process number, "-" and six characters (IsRewriteTemporary).
    // Where the disk allows, it has no name until just before the rename, so that a process that
    // ends while it writes leaves nothing. Only this rewrite removes it (Commit, Discard): one that
    // a killed process left stays, and every listing, copy and export of the suite leaves it out.
    // False, with Error() set, when it cannot be made (for instance a missing folder).
    bool Open(const std::string& path, Durability durability = Durability::Synced);
    // As Open, for a caller that has found the name's letter case itself: `path` is taken as
    // spelled and its folder is never searched (a folder of thousands of files costs the same).
    bool OpenAsSpelled(const std::string& path, Durability durability = Durability::Synced);

    // Appends bytes. False, with Error() set, when they cannot be written; Commit() then fails.
    bool Write(std::string_view bytes);
    // Appends the whole content of an existing file (found whatever its letter case).
    bool CopyFrom(const std::string& source);

    // The temporary as a stream, for callers that position, read back and write in place. It
    // belongs to this object: flush what you wrote but never close it. Null when not open.
    std::FILE* Stream() const { return file_; }

    // Flushes (and, when Synced, syncs) the temporary, gives it the target's permission bits (a new file those
    // the umask allows), and renames it over the target. False, with Error() set, when any step
    // fails or an earlier write failed: the temporary is then removed and the target untouched.
    bool Commit();
    // As Commit, where no file holds the target's name; where one does (made meanwhile by
    // another program), that one stays and this content is dropped: false, Failure() EEXIST.
    bool CommitWithoutReplacing();
    // Drops the new content: the temporary is closed and removed.
    void Discard();

    // How a joint commit ended: every target replaced, or none, or (where one that was replaced
    // could not be put back) those named in LeftReplaced.
    struct Joint {
        Status Failure;                        // success when every target was replaced
        std::vector<std::string> LeftReplaced;  // after a failure: targets that hold their new content
        Status PutBack;                        // why the first of them could not be put back
        explicit operator bool() const { return Failure.Ok; }
    };

    // Commits several rewrites as one step of the step journal (step_journal.h): every new
    // content reaches the disk before any target is replaced, and a rename that fails puts back
    // those replaced before it, so that no target or all of them change. The failure names its
    // file. The note is `journal` (StepNotePath of it), or beside the first target where none is
    // given; only work files go without one. A note of that name already there is settled
    // first; one that cannot be, or whose step a running process is still making, stays, and
    // nothing is replaced (the failure names it).
    static Joint CommitTogether(std::initializer_list<AtomicFile*> files, const std::string& journal = {});

    bool IsOpen() const { return file_ != nullptr; }
    // The file Commit() replaces (the link's file for a symbolic link).
    const std::string& Target() const { return target_; }
    // The name the new content has, or gets just before it replaces the target.
    const std::string& TemporaryPath() const { return temporary_; }
    // What failed, naming the file, with the system's cause.
    const Status& Failure() const { return status_; }
    std::string Error() const { return status_.Text(); }

private:
    // A step of several files (step_journal.h) seals the content and puts it in place itself.
    friend class FileStep;

    bool OpenTarget(const std::string& path, Durability durability, bool asSpelled);
    bool Fail(const std::string& path, const std::string& what, int cause);
    // Commit's steps: the content made whole (and synced) under its own name, then put in the
    // target's place.
    bool Seal();
    // Gives a sealed content without a name yet its temporary's name.
    bool Name();
    bool Replace();

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
    int unnamed_ = -1;  // a sealed content that has no name yet (temporary_ is the one it gets)
    bool named_ = true;
    bool failed_ = false;
    Durability durability_ = Durability::Synced;
    Status status_;
    // The stream's buffer: the C library ignores a size given without one.
    std::unique_ptr<char[]> buffer_;
};

// The syncs this process made for rewrites, the time it waited on them and the processor time
// they took (the system writing the files out, for this process, with the writes it was asked
// to start early): figures for the benchmarks, which set a run's syncs apart from its work.
struct SyncFigures {
    long Count = 0;
    double Seconds = 0;
    double ProcessorSeconds = 0;
};
SyncFigures SyncTotals();

// The mark that the names of what rewrites and steps leave beside a file carry (a rewrite's
// temporary, a step's waiting new content and kept-aside old one): DEL, which no name the suite
// accepts can hold (it refuses control characters), no keyboard types into a name, and every
// disk the suite writes takes (FAT refuses the characters below blank and some punctuation, not
// this one). A name without it is the user's, whatever it looks like.
inline constexpr char kLeftoverMark = '\x7F';
// Whether a name is such a leftover: a file's name, the mark, its kind ("new", "old" or "tmp"),
// the process that made it, "-" and six letters or digits. Kind and process where asked.
bool IsMarkedLeftover(const std::string& name, std::string* kind = nullptr, int* process = nullptr);
// Whether a file name is the temporary of a rewrite (see Open), and of which process.
bool IsRewriteTemporary(const std::string& name, int* process = nullptr);

// What settling the note of a joint commit found, and did (NoteSettlement, in its older words).
struct CommitSettlement {
    enum class Outcome {
        NoJournal,     // nothing to settle
        UnderWay,      // the process that makes the step still runs: it is left to it
        Completed,     // every target has its new content
        LeftAsBefore,  // the step was never taken: nothing was replaced
        Unsettled,     // left as found, the journal kept: Failure says why
    };
    // What a target holds: the step's new content, its content from before the step (no file
    // where there was none), or something else.
    enum class Held { New, Old, Other };
    struct Target {
        std::string Path;
        Held Holds = Held::Other;
        std::string NewContent;  // the file that still holds its new content, "" when none
    };
    Outcome What = Outcome::NoJournal;
    std::string Journal;          // where it was found
    int Process = 0;              // the process that wrote it
    std::vector<Target> Targets;  // in the step's order; none for a journal that does not read
    Status Failure;
    explicit operator bool() const { return What != Outcome::Unsettled; }
};

// Settles the note of a joint commit (SettleNote of StepNotePath(journal)), forward only. A
// file at `journal` itself where that differs (a note of an older form) is named, never read.
CommitSettlement FinishCommitTogether(const std::string& journal);

// Test seam: told of every commit just before its rename and just after it, with the file it
// replaces, so that a test can end the process at a chosen point of a rewrite; and of every
// folder synced and every step note just before it goes. None by default.
enum class CommitPoint { BeforeRename, AfterRename, FolderSynced, BeforeNoteRemoved };
using CommitObserver = void (*)(CommitPoint point, const std::string& target);
void SetCommitObserver(CommitObserver observer);

// An exclusive lock on a file that is read, changed and rewritten (through AtomicFile), held
// while the object lives, so that two programs doing so take turns instead of one undoing the
// other. The rewrite replaces the file, so the lock is taken on the file that holds the name
// once the lock is granted. No lock on a missing file (Lock gives false; the caller goes on).
class RewriteLock {
public:
    RewriteLock() = default;
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;
    bool Lock(const std::string& path);
    // As Lock, without waiting: Held while another program holds it, and nothing is held then.
    enum class Attempt { Taken, Held, Missing };
    Attempt TryLock(const std::string& path);
    void Unlock();

private:
    Attempt Take(const std::string& path, bool wait);

    int fd_ = -1;
};

// New content of one file of a group: the file is stem + Suffix.
struct GroupFile {
    std::string Suffix;
    std::string Bytes;
};

// Replaces the files stem + suffix of a group as one step of the step journal, noted in
// StepNotePath(stem + journalSuffix) (a shape file and the default tools that point into it). On
// a failure nothing has changed. A group of one file is simply rewritten.
Status ReplaceGroup(const std::string& stem, const std::string& journalSuffix, const std::vector<GroupFile>& files);

// Settles the note a group replace left (SettleNote). A step under way is left to its process;
// a note that cannot be settled stays, and the failure names it (SettlementText says more).
Status FinishGroupReplace(const std::string& stem, const std::string& journalSuffix);

// Makes the folder `folder`, which does not exist yet, holding a copy of each source under its
// own name, as one step of the step journal noted in StepNotePath(journal): the folder appears
// whole or not at all. A copy that a dead process noted is settled first, and where it made the
// folder, with the contents it noted, that is the copy asked for.
Status CopyIntoNewFolder(const std::vector<std::string>& sources, const std::string& folder, const std::string& journal);

// Settles the note a folder copy left, as FinishGroupReplace does.
Status FinishFolderCopy(const std::string& folder, const std::string& journal);

}  // namespace tarnivex

