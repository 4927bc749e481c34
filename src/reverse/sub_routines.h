// The sub-routine library of reverse engineering: every file of the library folder is one
// sub-routine, named by its file name. Deleting, renaming and copying them, and the names a
// user may give them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnivex {
class Ui;
}

namespace tarnivex::reverse {

inline constexpr std::size_t kSubRoutineNameLength = 36;

// A new name as typed or pasted, trimmed: 1 to 36 letters, digits, blanks and "&()+-._", with
// no "..": a name that stays inside the library folder.
bool IsSubRoutineName(const std::string& name);

// "Delete "O1000" ?" for one name, "Delete 3 Sub-Routines ?" for more.
std::string DeleteSubRoutinesQuestion(const std::vector<std::string>& names);
// "No Sub-Routines Deleted !", "1 Sub-Routine Deleted !", "3 Sub-Routines Deleted !".
std::string DeletedSubRoutinesNotice(int count);

// Deletes the named files of the library; one that cannot be deleted is named in a message and
// not counted. The number deleted.
int DeleteSubRoutines(Ui& ui, const std::string& libraryFolder, const std::vector<std::string>& names);

// Copies the sub-routine `oldName` to `newName` in the library, replacing a file of that name;
// with `rename` the old file is deleted once the copy is complete. A new name equal to the old
// one, letter case aside, names the same file: it is renamed in place (or left as it is), never
// lost. False, after a message naming the file, when a copy, rename or delete failed.
bool CopySubRoutine(Ui& ui, const std::string& libraryFolder, const std::string& oldName,
                    const std::string& newName, bool rename);

// Opens the file (made empty when missing) in the text editor of "Editor.cfg" in the program
// folder, or the desktop's, without waiting; the path is the editor's own argument, never
// part of a command line.
void OpenSubRoutineInEditor(Ui& ui, const std::string& programDirectory, const std::string& path);

}  // namespace tarnivex::reverse
