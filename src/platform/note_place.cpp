// Where a note acts: its files placed in the folders where its copies lie now. A copy acts on its
// own folder, wherever that folder went, and on another folder of its step only while it lies
// where it was written and that folder is still where the note names it (its copy of the note
// standing there, or gone from it): a folder copied, renamed or moved settles itself, and never
// reaches back into the place it came from.
#include <algorithm>

#include "platform/files.h"
#include "platform/journal_internal.h"

namespace tarnivex::journal {

bool SameStep(const Note& a, const Note& b) {
    return a.Step == b.Step && a.Computer == b.Computer && a.Process == b.Process && a.Started == b.Started &&
           a.Token == b.Token;
}

bool AtHome(const Note& note, const std::string& found) {
    if (note.Relative) return SameFile(note.Copies[note.Self], found);
    return std::any_of(note.Copies.begin(), note.Copies.end(), [&](const std::string& c) { return SameFile(c, found); });
}

namespace {

// Whether the file at `copy` is a copy of the step `note` notes: one that reads as its note, or
// one that does not read at all (a copy of it cut or damaged). A whole note of another step
// under the same name is that step's.
bool IsCopyOf(const std::string& copy, const Note& note) {
    const auto bytes = ReadFileBytes(copy);
    if (!bytes) return false;
    const Decoded read = DecodeNote(*bytes);
    if (read.Why == Reason::OlderForm || read.Why == Reason::UnknownStep) return false;
    return read.Why != Reason::None || SameStep(read.Value, note);
}

// The forms before name paths: the note acts on all it names, from where it was written.
Placed PlaceByPaths(const Note& note, const std::string& found) {
    Placed placed;
    placed.Value = note;
    placed.Files = note.Files;
    for (std::size_t i = 0; i < placed.Files.size(); ++i) placed.Files[i].Number = i;
    placed.Copies = EachFileOnce(note.Copies);
    if (std::none_of(placed.Copies.begin(), placed.Copies.end(), [&](const std::string& c) { return SameFile(c, found); }))
        placed.Copies.insert(placed.Copies.begin(), found);
    for (std::size_t k = 0; !note.OlderForm && k < note.Copies.size(); ++k) {
        placed.Temporaries.push_back(CopyTemporary(note, k));
        placed.Temporaries.push_back(FinishedName(note, k));
    }
    return placed;
}

}  // namespace

Placed PlaceNote(const Note& view, const std::string& found, std::size_t self, bool home) {
    if (!view.Relative) return PlaceByPaths(view, found);
    Placed placed;
    placed.Home = home;
    placed.Value = view;
    Note& note = placed.Value;
    // Each copy's folder: this one's where it lies; another's where the note names it, while
    // that copy stands there.
    enum class Reach { Away, Read, Acts };
    std::vector<Reach> reach(view.Copies.size(), Reach::Away);
    for (std::size_t k = 0; k < view.Copies.size(); ++k) {
        if (k == self) {
            // Where it lies, under the name the note gives it (a retired one has another).
            note.Copies[k] = JoinPath(FolderOf(found), BaseName(view.Copies[k]));
            reach[k] = Reach::Acts;
            placed.Copies.insert(placed.Copies.begin(), found);
        } else if (const std::string& copy = view.Copies[k]; !SameFile(copy, found)) {
            // Its copy stands there, or is gone from a folder that is still there. One whose own
            // folder moved reads another folder only while that one's copy stands: where it is
            // gone, that folder has settled its part of the step.
            const bool stands = Exists(copy);
            if (stands ? !IsCopyOf(copy, view) : !home || !IsFolder(FolderOf(copy))) continue;
            reach[k] = home ? Reach::Acts : Reach::Read;
            if (stands) (home ? placed.Copies : placed.Others).push_back(copy);
        }
        if (reach[k] != Reach::Acts) continue;
        placed.Temporaries.push_back(CopyTemporary(note, k));
        placed.Temporaries.push_back(FinishedName(note, k));
    }
    std::vector<NoteFile> reads;
    for (std::size_t i = 0; i < view.Files.size(); ++i) {
        const NoteFile& named = view.Files[i];
        if (reach[named.Folder] == Reach::Away) continue;
        const std::string folder = FolderOf(note.Copies[named.Folder]);
        NoteFile f = named;
        f.Number = i;
        f.Target = JoinPath(folder, named.Target);
        if (!named.Staged.empty()) f.Staged = JoinPath(folder, named.Staged);
        if (!named.Kept.empty()) f.Kept = JoinPath(folder, named.Kept);
        f.Acts = reach[named.Folder] == Reach::Acts;
        (f.Acts ? placed.Files : reads).push_back(std::move(f));
    }
    placed.Files.insert(placed.Files.end(), reads.begin(), reads.end());
    return placed;
}

std::string PutBackTemporary(const Note& note, const NoteFile& f) { return MadeName(f.Target, "tmp", note, f.Number); }

std::vector<std::string> LeftoversNamed(const Placed& placed) {
    std::vector<std::string> named;
    for (const NoteFile& f : placed.Files) {
        if (!f.Acts) continue;
        for (const std::string* leftover : {&f.Staged, &f.Kept})
            if (!leftover->empty() && Exists(*leftover)) named.push_back(*leftover);
        // A put-back's copy that a kill cut short.
        if (f.What == Change::Delete && placed.Value.Taken)
            if (const std::string temporary = PutBackTemporary(placed.Value, f); Exists(temporary)) named.push_back(temporary);
    }
    for (const std::string& temporary : placed.Temporaries)
        if (Exists(temporary)) named.push_back(temporary);
    return named;
}

std::vector<std::string> ThisStepsCopies(const std::vector<std::string>& copies, const std::string& found, const Note& note) {
    std::vector<std::string> mine;
    for (const std::string& copy : copies) {
        if (!Exists(copy)) continue;
        if (!SameFile(copy, found) && !IsCopyOf(copy, note)) continue;
        mine.push_back(copy);
    }
    return mine;
}

}  // namespace tarnivex::journal
