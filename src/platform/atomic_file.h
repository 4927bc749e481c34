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
    // ".tmp", the process number, "-" and six characters. The first rewrite of a process in a
    // folder removes the temporaries of that naming that processes no longer running left there.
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

    // Commits several rewrites as one step (a program and its report): every Synced content
    // reaches the disk before any target is replaced, and each folder is synced once after all
    // its renames (the program and its report beside the drawing cost one folder sync, not
    // two). The targets are replaced in order, each but the last first kept under a second
    // name; a rename that fails puts back those replaced before it (a target that was not there
    // is removed again), so that no target or all of them change. The failure names its file.
    // With `journal` (a file's path), the step is noted there, on the disk before the first
    // rename, so that FinishCommitTogether can complete what a process that died between them
    // left. A journal already there is settled first; one that cannot be, or whose step a
    // running process is still making, stays, and nothing is replaced (the failure names it).
    static Joint CommitTogether(std::initializer_list<AtomicFile*> files, const std::string& journal = {});

    bool IsOpen() const { return file_ != nullptr; }
    // The file Commit() replaces (the link's file for a symbolic link).
    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }
    // What failed, naming the file, with the system's cause.
    const Status& Failure() const { return status_; }
    std::string Error() const { return status_.Text(); }

private:
    bool OpenTarget(const std::string& path, Durability durability, bool asSpelled);
    bool Fail(const std::string& path, const std::string& what, int cause);
    // Commit's steps: the content made whole (and synced) under its own name, then put in the
    // target's place.
    bool Seal();
    bool Replace();

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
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

// Whether a file name is the temporary of a rewrite (see Open), and of which process.
bool IsRewriteTemporary(const std::string& name, int* process = nullptr);

// What settling the journal of a joint commit found, and did.
struct CommitSettlement {
    enum class Outcome {
        NoJournal,     // nothing to settle
        UnderWay,      // the process that makes the step still runs: it is left to it
        Completed,     // every target has its new content, or had it and was changed since
        LeftAsBefore,  // every target holds what it held before the step: nothing was replaced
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

// Settles the step of a journal that CommitTogether left when its process died, forward only:
// where every target holds either its new content or still exactly what it held before the
// step (and its new content is still there), the rest of the new contents are put in place; a
// step whose last target has its new content went through. Neither a kept-aside old content nor
// anything older is ever put over a target. Where the targets have changed since in any other
// way, or the journal does not read whole, everything stays as it is, the journal too, and the
// settlement is Unsettled, with the state of each target. What the step left aside (its
// temporaries, the old contents kept) goes once the step is settled. Without a journal, or
// while its process runs (one that has ended counts as ended, reaped or not), nothing is done.
CommitSettlement FinishCommitTogether(const std::string& journal);

// Test seam: told of every commit just before its rename and just after it, with the file it
// replaces, so that a test can end the process at a chosen point of a rewrite. None by default.
enum class CommitPoint { BeforeRename, AfterRename };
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
    void Unlock();

private:
    int fd_ = -1;
};

// New content of one file of a group: the file is stem + Suffix.
struct GroupFile {
    std::string Suffix;
    std::string Bytes;
};

// Replaces the files stem + suffix of a group as one step that a crash cannot cut in two (a
// shape file and the default tools that point into it). Every new content is written out, then
// the journal stem + journalSuffix, holding all of them, stands as the mark that the step is
// taken; only then are the files replaced, and the journal removed. A process that dies before
// the journal stands leaves every file as it was; one that dies after it leaves the journal, and
// FinishGroupReplace completes the step. On a failure nothing has changed: a file already
// replaced gets its old content back. A group of one file is simply rewritten.
Status ReplaceGroup(const std::string& stem, const std::string& journalSuffix, const std::vector<GroupFile>& files);

// Completes the step of a journal stem + journalSuffix that a process no longer running left:
// each file still as it was before the step gets its new content. A journal whose files have
// changed since (one neither as before nor as after the step: the library was made anew) is
// stale and only removed. Without a journal, or while its process runs, nothing is done.
Status FinishGroupReplace(const std::string& stem, const std::string& journalSuffix);

// Makes the folder `folder`, which does not exist yet, holding a copy of each source file under
// its own name, as one step that a crash cannot leave half done: every content is first noted,
// whole, in the file `journal` (outside the folder); then the folder is made and filled, and the
// journal removed. A process that dies on the way, or a failure, leaves the journal, and
// FinishFolderCopy completes the step. The caller keeps two steps on one folder apart.
Status CopyIntoNewFolder(const std::vector<std::string>& sources, const std::string& folder, const std::string& journal);

// Completes the step of a journal that CopyIntoNewFolder left: the folder is made when missing,
// each file the journal notes and the folder lacks is written with the content noted (a file
// the folder holds is kept as it is), and the journal removed. Without a journal nothing is done;
// a journal that does not read whole is damaged and fails, naming it.
Status FinishFolderCopy(const std::string& folder, const std::string& journal);

}  // namespace tarnivex

namespace tarnivex {

// Removes from `folder` the temporaries of rewrites (see Open) that processes no longer running
// left there, as the first rewrite of a process in a folder does, but each time it is called: for
// a window that starts without rewriting anything, so that a kill's leftovers do not stay.
void SweepDeadTemporaries(const std::string& folder);

}  // namespace tarnivex
