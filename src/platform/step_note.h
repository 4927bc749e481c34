// The names of what the step journal leaves in a folder besides the user's files: its notes, the
// leftovers of a step or a rewrite, a folder's lock. Every listing, copy and export of parts
// leaves these out, so that nothing of a step is carried along with the user's files.
#pragma once

#include <string>

namespace tarnivex {

// A step's note: a name with a "~" in it that ends in ".jnl" ("~Part.jnl", "PLATE~Jobcopy.jnl").
bool IsStepNote(const std::string& name);
// The note for a path a caller gives: the path itself where its name is a note's, else the same
// folder and "~" + name (+ ".jnl" where it has not that ending): "Lib.journal" is "~Lib.journal.jnl".
std::string StepNotePath(const std::string& path);
// What a process leaves while it makes a step or a rewrite, its name marked (kLeftoverMark, shown
// here as "^?") so that no user's file is ever taken for one: a new content waiting beside its
// target ("PLATE.drw^?new4242-a1B2c3", also a folder), an old content kept aside
// ("PLATE.drw^?old4242-a1B2c3"), a rewrite's temporary ("PLATE.drw^?tmp4242-a1B2c3"). Removed only
// as the note that made it names it, or by the rewrite that made it.
bool IsStepLeftover(const std::string& name, int* process = nullptr);
// A note, a leftover or a folder's lock: what copies, exports and listings of parts leave out.
bool IsJournalFile(const std::string& name);
// A path as the suite's lists show it: its name without the leftovers' mark, which no list shows
// and nobody can type ("/jobs/~KEYPLATE.drw.jnl" for the note of KEYPLATE.drw).
std::string PathAsListed(const std::string& path);
// A text with every mention of `path` as PathAsListed shows it.
std::string WithPathAsListed(std::string text, const std::string& path);

}  // namespace tarnivex
