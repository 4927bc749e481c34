// What single rewrites and the step journal share: the file a rewrite replaces, the mode of a new
// file, syncs counted for the figures, and the test seam. For the platform layer's own files.
#pragma once

#include <string>
#include <sys/types.h>

#include "platform/atomic_file.h"

namespace tarnivex::disk {

// The file a rewrite of `path` replaces: the existing spelling of the name, and for a symbolic
// link the file it points to, so the link survives the rename.
std::string ReplacedFile(const std::string& path, bool asSpelled);
// Permission bits for a new file: 0666 less the process's umask.
mode_t NewFileMode();
// fsync, counted with its time in SyncTotals.
int TimedSync(int fd);
// Starts writing a file out without waiting, its time counted.
void StartWriteBack(int fd);
// Syncs a folder, so that the renames in it reach the disk; then tells the seam.
void SyncFolder(const std::string& folder);
// Tells the seam (SetCommitObserver).
void Observe(CommitPoint point, const std::string& target);
// A name beside `target` marked as what a rewrite or a step leaves (kLeftoverMark), of its kind
// ("new", "old", "tmp"), with this process and six letters or digits of its own, free now.
std::string LeftoverName(const std::string& target, const char* kind);
// Letters and digits drawn at random.
std::string RandomLetters(std::size_t count);

}  // namespace tarnivex::disk
