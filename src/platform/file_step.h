// A step that changes several files at once (step_journal.h shows a caller's step): its note
// names everything it will make before any of it has a name, and nothing of the user's changes
// before the note that says the step is taken stands in every folder the step changes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/status.h"

namespace tarnivex {

// How a step ended: done, or not done with every file as it was (Failure names the file and
// the cause), or (where a replaced file could not be put back) with those named in LeftReplaced
// changed; then the note stays, naming them.
using StepOutcome = AtomicFile::Joint;

class FileStep {
public:
    // `what` says which step this is to whoever settles it ("Copy File As PLATE"). `note` is the
    // path of its note (StepNotePath is applied); empty: "~" + the first target's name + ".jnl"
    // beside it. Copies of it, under the same name, go into every other folder the step changes.
    explicit FileStep(std::string what, std::string note = {});
    ~FileStep();
    FileStep(const FileStep&) = delete;
    FileStep& operator=(const FileStep&) = delete;

    // The changes, made in this order (put deletes last: a kill between leaves a file twice,
    // never nowhere). A file is named whatever its letter case; a symbolic link is followed.
    // New content of `target`, which is made where there is none.
    void Replace(const std::string& target, std::string bytes);
    // The content of `source` as the new content of `target`.
    void ReplaceFrom(const std::string& target, const std::string& source);
    // As Replace and ReplaceFrom, for a target of exactly that name: a file whose name differs
    // only in letter case is another's and stays as it is.
    void ReplaceAsSpelled(const std::string& target, std::string bytes);
    void ReplaceFromAsSpelled(const std::string& target, const std::string& source);
    // The content written into a rewrite that is not committed: the step commits it (or, when the
    // step fails, discards it). The rewrite's durability holds: a work file is not synced.
    void Adopt(AtomicFile& file);
    // Deletes `target`; one that is not there is left out.
    void Delete(const std::string& target);
    // Deletes the folder `folder` with everything in it as one change: put aside whole under a name
    // of the step, then removed, so that a kill leaves it there whole or gone, never emptied. What
    // it holds is told by its names and contents, the journal's own files left out (a lock a
    // settler took since changes nothing). A link, or a file, of that name goes as Delete.
    void DeleteFolder(const std::string& folder);
    // Makes the folder `folder`, which must not exist, holding a copy of each source under its
    // own name: it appears whole or not at all.
    void NewFolder(const std::string& folder, const std::vector<std::string>& sources);
    // A file of a new folder: at a path inside it ("Inside/8/0.drw": the folders on the way are
    // made with it), with the given content or a copy of the source's.
    struct FolderFile {
        std::string Path;
        std::optional<std::string> Bytes;
        std::string Source;
    };
    // Makes the folder `folder`, which must not exist, holding `contents` and the folders they lie
    // in: it appears whole, every folder below it too, or not at all.
    void NewFolderHolding(const std::string& folder, std::vector<FolderFile> contents);
    // A note of the same name left by an earlier step is settled first; one that cannot be (or
    // whose process still runs) stays, and nothing is done: the failure names it.
    StepOutcome Commit();

    struct Planned;

private:
    static Status Prepare(Planned& p);
    static Status Stage(Planned& p);
    // The writes of the rewrites taken over, started together so that their syncs wait for the
    // disk together.
    static void StartWriteBacks(std::vector<Planned>& plan);

    std::string what_;
    std::string note_;
    std::vector<Planned> plan_;
    Status error_;
};

}  // namespace tarnivex
