// Whether a lock on a file is seen by every process that can reach that file, on whichever
// computer it runs. Where it is, a note whose maker holds no lock has no maker any more, on any
// computer; where it cannot be known, only the user can say that another computer's step has
// ended there.
#pragma once

#include <string>
#include <vector>

namespace tarnivex {

// Whether the locks taken on the files of `folder` reach every computer that can reach them: a
// disk of this computer's own (every process that reaches it runs under this system, whose
// locks they share), or a network disk that carries locks to its server (NFS, unless mounted
// to keep them local). Not known for any other: a Windows share, a disk in user space (FUSE),
// 9p and the like.
bool LocksReachEveryComputer(const std::string& folder);
// The same rule for a kind of file system (statfs' f_type) and its mount's options ("rw,vers=3,
// local_lock=none,...").
bool LocksReachEveryComputer(unsigned long long fileSystem, const std::string& mountOptions);

// Test seam, set by no program: the folders below these are taken for a disk that cannot be known
// to carry locks between computers (none: every folder as its disk is).
void SetFoldersWithoutSharedLocks(std::vector<std::string> folders);

}  // namespace tarnivex
