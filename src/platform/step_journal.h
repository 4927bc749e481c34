// One journal for every step that changes several files at once (a program and its report, a
// part's files, a library, a turret and its index, a new folder, a move between folders), so
// that a crash never leaves half a step without a word, and nothing older ever goes over
// anything newer.
//
// A step, as a caller makes it:
//
//     FolderLock lock;                                  // one step at a time in these folders
//     if (lock.Take({job, other}, "Tarnivex32: Move PLATE", ui) != FolderLock::Outcome::Taken) ...
//     const FolderSettlement found = SettleFolder(job);  // whatever a dead process left there
//     if (!found) { tell the user SettlementText(*found.FirstUnsettled()); stop; }
//     FileStep step("Move PLATE To " + other);
//     step.Replace(other + "/PLATE.drw", drawingBytes);
//     step.Delete(job + "/PLATE.drw");
//     if (const StepOutcome made = step.Commit(); !made) tell made.Failure;
//     lock.Release();                                   // before any message box
//
// Commit first writes the note, in every folder the step changes, naming every file it will make
// (a staging note: a kill now changed nothing, and the settlement removes what it names). Then
// every new content whole beside its target, synced, and the old ones kept aside (a second name
// of the file, or a copy where the disk gives none); then the note of the step taken in place of
// the staging one, each copy naming all of them, synced with its folder; then renames and deletes
// (a delete puts the file aside); then syncs every changed folder; only then removes what it kept
// aside and the note. A failure on the way undoes the step's own renames at once. While it runs,
// the maker holds its note: a settler on any computer sees that. A process that dies leaves the
// note, which whoever next settles any of its folders completes forward where every file is
// still as the step left it, and otherwise keeps and names (SettlementText, ClearNote).
#pragma once

// The journal's rooms: the names it leaves (step_note.h), the step (file_step.h), the settlement
// and its remedies (note_settlement.h) and the folder's lock (folder_lock.h).
#include "platform/file_step.h"
#include "platform/folder_lock.h"
#include "platform/note_settlement.h"
#include "platform/step_note.h"
