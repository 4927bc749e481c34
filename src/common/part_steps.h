// Steps that change several files of parts at once (a part's drawing, preview and programs; a
// shape's drawing and preview; the defaults of a machine), made one at a time in a folder and
// never left half made: what a dead process left is settled first, and the user told.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/status.h"
#include "platform/step_journal.h"

namespace tarnivex {

class Ui;
class WaitWindow;

// What a dead process left in the folders, settled: every note there, of every kind, completed
// forward where it can be, and the user told what was put in place. A note that cannot be
// settled is named with each file's state and what to do, and the user is offered to do it
// (the note removed, every file kept as it is now). True when nothing stands in the way of a
// step there. Shows boxes: called while no folder's lock is held. A step that another program
// is still making there is its maker's: a step here waits for the folder's lock.
bool SettleFoldersAndTell(Ui& ui, const std::vector<std::string>& folders);

// The wait for a step that another program is making in a folder without the folder's lock (its
// note held), a turn at a time, the folders let go meanwhile: a few quiet looks, then the user is
// told which program makes it and may give up (Cancel in the waiting window; without one, a
// question whose default gives up).
class StepUnderWayWait {
public:
    StepUnderWayWait() = default;
    StepUnderWayWait(const StepUnderWayWait&) = delete;
    StepUnderWayWait& operator=(const StepUnderWayWait&) = delete;
    ~StepUnderWayWait();
    // One turn of the wait for the step `underWay` names; false where the user gave up.
    bool Turn(Ui& ui, const NoteSettlement& underWay);
    // The waiting window, where shown, goes.
    void Stop();

private:
    int quietLooks_ = 0;
    WaitWindow* waiting_ = nullptr;
};

// What one step does to parts: files that get new content and files that go, in any folders.
struct PartStep {
    struct NewFile {
        std::string Path;  // an existing file of any letter case keeps its spelling
        std::string Bytes;
    };
    std::vector<NewFile> Files;
    std::vector<std::string> Drops;
    // Folders that are not there, made holding a copy of each source under its own name.
    struct NewFolder {
        std::string Folder;
        std::vector<std::string> Sources;
    };
    std::vector<NewFolder> Folders;
    bool Empty() const { return Files.empty() && Drops.empty() && Folders.empty(); }
};

struct PartStepEnd {
    Status Failure;           // success when the whole step was made
    bool Told = false;        // stopped before anything changed, the user told why (a note that
                              // stands, a wait given up)
    std::vector<std::string> LeftReplaced;  // a failure that could not be undone: those changed
    explicit operator bool() const { return Failure.Ok && !Told; }
};

// The locks of every folder a step looks at, held with the folders settled: taken in one order
// for every program, all or none (waiting, told, while another program holds one), then what a
// dead process left in them is settled. What the settlement finds is told with the locks let go,
// and they are taken and the folders settled again, so that nothing is looked at beside a step
// that another program left half made. A folder this process cannot write is read without its
// lock: no step can change it. A file's turn (platform/rewrite_turn.h) that steps on files of
// these folders take is taken too, after the locks and before the settlement, never waited for
// while anything is held; a step that another program makes there under its files' turns alone
// is waited for, its maker named, with nothing held. No box is shown while they are held.
class HeldFolders {
public:
    HeldFolders() = default;
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;
    ~HeldFolders() { Release(); }

    // `what` says to whoever waits which step holds them ("Copy File As KEYPLATE"). Stops (Told,
    // or Failure naming a lock that cannot be made) where the user gives up or a note stands.
    PartStepEnd Take(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                     const std::vector<std::string>& turns = {});
    void Release();

private:
    FolderLock lock_;
    std::vector<std::unique_ptr<RewriteLock>> turns_;
};

// What a step changes, made from what it finds: called once the folders are held and settled,
// it lists and reads there and gives the step (none: nothing to change), or why it is not made
// (a file that cannot be read), which its caller tells. It shows no box. A change that is one
// rewrite or one rename alone (an index written back as it reads, a folder made whole under a
// name of its own and renamed into place) it may make itself, under the locks, giving no step.
using PartStepBuilder = std::function<Result<PartStep>()>;

// Makes a step under the locks of `folders` (HeldFolders: every folder it lists, reads or
// changes, its sources too): the step is built under them by `build` and committed before they
// go, so that it never acts on what it saw before it held them. Every new content is whole on
// disk before the first file is replaced, and a failure or a kill never leaves half of it. A
// file the step changes outside those folders fails it, changing nothing. The failure is the
// caller's to tell.
PartStepEnd MakePartStep(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                         const PartStepBuilder& build);

}  // namespace tarnivex
