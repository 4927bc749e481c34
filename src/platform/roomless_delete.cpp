// Deletes on a disk that has no room left: freeing room must never need any. A step's note takes
// a page of the disk; a step that only deletes, where even that page cannot be had, is made
// without one.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/disk_sync.h"
#include "platform/files.h"
#include "platform/journal_internal.h"

namespace tarnivex::journal {

bool NoRoomForNote(const Status& failure) {
    return !failure.Ok && (failure.SystemError == ENOSPC || failure.SystemError == EDQUOT);
}

bool DeletesAlone(const std::vector<FileStep::Planned>& plan) {
    return !plan.empty() &&
           std::all_of(plan.begin(), plan.end(), [](const FileStep::Planned& p) { return p.What == Change::Delete; });
}

// Each file removed in the step's order, which needs no room: a kill between two leaves those
// not yet removed as they were, and nothing hidden beside them (no kept copy, no note), so that
// the user sees what is left and can delete it again. A file that cannot be removed stops it,
// those removed before named.
StepOutcome DeleteWithoutNote(const std::vector<FileStep::Planned>& deletes) {
    StepOutcome out;
    std::vector<std::string> folders;
    for (const FileStep::Planned& p : deletes) {
        disk::Observe(CommitPoint::BeforeRename, p.Target);
        // A folder goes with what it holds; cut off, what is left of it stays in sight.
        if (p.WholeFolder && IsFolder(p.Target)) {
            std::error_code error;
            std::filesystem::remove_all(p.Target, error);
            if (error) {
                out.Failure = Status::SystemFailure(p.Target, "cannot be deleted", error.value());
                break;
            }
        } else if (::unlink(p.Target.c_str()) != 0 && errno != ENOENT) {
            out.Failure = Status::SystemFailure(p.Target, "cannot be deleted", errno);
            break;
        }
        disk::Observe(CommitPoint::AfterRename, p.Target);
        out.LeftReplaced.push_back(p.Target);
        folders.push_back(FolderOf(p.Target));
    }
    SyncFolders(folders);
    if (out.Failure.Ok) out.LeftReplaced.clear();
    return out;
}

}  // namespace tarnivex::journal
