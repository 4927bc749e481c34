// Steps that change several files of parts at once (a part's drawing, preview and programs; a
// shape's drawing and preview; the defaults of a machine), made one at a time in a folder and
// never left half made: what a dead process left is settled first, and the user told.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

class Ui;

// What a dead process left in the folders, settled: every note there, of every kind, completed
// forward where it can be, and the user told what was put in place. A note that cannot be
// settled is named with each file's state and what to do, and the user is offered to do it
// (the note removed, every file kept as it is now). True when nothing stands in the way of a
// step there. Shows boxes: called while no folder's lock is held. A step that another program
// is still making there is its maker's: a step here waits for the folder's lock.
bool SettleFoldersAndTell(Ui& ui, const std::vector<std::string>& folders);

// What one step does to parts: files that get new content and files that go, in any folders.
struct PartStep {
    std::string What;  // for whoever settles it and whoever waits for it: "Copy File As KEYPLATE"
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
};

struct PartStepEnd {
    Status Failure;           // success when the whole step was made
    bool Told = false;        // stopped before anything changed, the user told why (a note that
                              // stands, a wait given up)
    std::vector<std::string> LeftReplaced;  // a failure that could not be undone: those changed
    explicit operator bool() const { return Failure.Ok && !Told; }
};

// Makes the step under the lock of every folder it changes (waiting, told, while another program
// makes a step there) once those folders are settled: every new content is whole on disk before
// the first file is replaced, and a failure or a kill never leaves half of it. No box is shown
// while the lock is held; the failure is the caller's to tell.
PartStepEnd MakePartStep(Ui& ui, const PartStep& step);

}  // namespace tarnivex
