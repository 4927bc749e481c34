// What the tests of rewrites and of files committed together share: a folder's names, and a
// commit observer that kills or pauses a forked child at a chosen seam.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "fixtures/forked_child.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace tarnivex::test {

inline std::size_t EntriesIn(const std::string& dir) { return ListDirectory(dir).size(); }

inline std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(dir)) names.push_back(e.name);
    return names;
}

// Where the forked child ends or stops: at this point of the commit of the file of this name.
inline CommitPoint stopPoint = CommitPoint::BeforeRename;
inline std::string stopAt;
inline int stopPassed = 0;  // such seams passed before the one stopped at

inline void KillThere(CommitPoint point, const std::string& target) {
    if (point == stopPoint && BaseName(target) == stopAt && stopPassed-- == 0) std::raise(SIGKILL);
}

inline void PauseThere(CommitPoint point, const std::string& target) {
    if (point == stopPoint && BaseName(target) == stopAt) test::ForkedChild::Pause();
}

}  // namespace tarnivex::test
