// What the turret chooser's and the name entry's Ok do for duplicating and deleting standard
// turrets: the files, the index and every message. The panel calls these and only shows and
// hides its controls.
#pragma once

#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/ui.h"
#include "tooling/turret_index.h"

namespace tarnivex {

// A turret chosen from a list that a window read before is the one the index `now` (read under
// the index turn) still lists under its number and name: another program may have deleted it
// since, and its number gone to a new turret. Otherwise the failure names it and says that it
// was not `done` ("Deleted").
Status TurretStillListed(const std::string& indexPath, const std::vector<TurretIndexEntry>& now,
                         const TurretIndexEntry& chosen, const std::string& done);

enum class CopyNameOutcome { Done, AskAgain };

// The name entry's Ok while a copy of `source` is named `name` (trimmed). An invalid name, or an
// existing one that the user will not overwrite, asks again. A new name gets the first free
// number and an index entry placed by the source's name; an existing one has its station file
// replaced and the index left alone. The source's own number is never copied onto itself. A
// source the index no longer lists under its number and name (another program deleted it since
// the list was read) is not copied: told, naming it.
// Failures are told; the outcome is then Done.
CopyNameOutcome NameTurretCopy(const Suite& suite, Ui& ui, const TurretIndexEntry& source, const std::string& name);

// The chooser's Ok while deleting: asks, then drops each selected turret's index entries and
// deletes its station file: each one the index still lists under its number and name, checked
// under the index's turn; one it no longer lists so is told by name and nothing of it deleted. An index that cannot be rewritten leaves the turret whole; a station
// file that cannot be deleted stays behind, unlisted. Either is told, naming the file and the
// cause, and is not counted as deleted.
void DeleteTurrets(const Suite& suite, Ui& ui, const std::vector<TurretIndexEntry>& selected);

}  // namespace tarnivex
