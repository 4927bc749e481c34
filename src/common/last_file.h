// "Lastfile.lst" in the program folder: the job directory name and the name (without
// extension) of the last drawing or program worked on, then "******"; or "******" alone.
#pragma once

#include <string>

#include "common/suite.h"

namespace tarnivex {

enum LastFileKind : int { kLastDrawing = 1, kLastProgram = 2, kLastAnyFile = 3 };

// Forgets the remembered file.
void ClearLastFile(const Suite& suite);

// Remembers a file: both names trimmed; nothing happens for an empty name or a directory name
// that is empty or holds a ":" (a drive).
void SaveLastFile(const Suite& suite, const std::string& directoryName, const std::string& fileName);

// True when the remembered file still exists in that job directory of the current machine
// with the kind's extension ("drw", "prg", any for kind 3); the names are then filled in.
// Otherwise the memory is emptied and false returned (the names are filled in only when a
// remembered pair was read).
bool ReadLastFile(const Suite& suite, std::string& directoryName, std::string& fileName, int kind);

}  // namespace tarnivex
