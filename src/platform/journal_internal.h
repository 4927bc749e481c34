// What the rooms of the step journal share, and nobody else includes: the marks of what a file
// holds, the note as it is written and read, the locks a note's maker and its settlers hold on
// it, and the few disk moves that a step and a settlement both make. Every name here keeps one
// rule: a note names everything its step makes before any of it has a name.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/file_step.h"
#include "platform/note_settlement.h"
#include "platform/status.h"

namespace tarnivex::journal {

inline constexpr const char* kMark = "TARNIVEX STEP 5";
inline constexpr unsigned long long kCopiesAtMost = 64;
inline constexpr std::size_t kBuffer = 1 << 16;

// ---- What a file holds (journal_files.cpp) ----

// Its size and a hash of its bytes. A file is told by its content, not by where it lies on the
// disk: a file made anew may get the number of one deleted since, and a write in place keeps it.
struct ContentMark {
    unsigned long long Size = 0;
    std::uint64_t Hash = 0;
    bool operator==(const ContentMark&) const = default;
};

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
    h ^= word;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

class ContentHasher {
public:
    void Add(const char* data, std::size_t n) {
        size_ += n;
        while (n > 0) {
            if (carried_ == 0 && n >= 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, data, 8);
                h_ = Mix(h_, word);
                data += 8;
                n -= 8;
                continue;
            }
            const std::size_t take = std::min(n, 8 - carried_);
            std::memcpy(carry_ + carried_, data, take);
            carried_ += take;
            data += take;
            n -= take;
            if (carried_ == 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, carry_, 8);
                h_ = Mix(h_, word);
                carried_ = 0;
            }
        }
    }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    ContentMark Finish() const {
        std::uint64_t h = h_;
        if (carried_ > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, carry_, carried_);
            h = Mix(h, word);
        }
        return {size_, Mix(h, size_)};
    }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
    unsigned long long size_ = 0;
    char carry_[8] = {};
    std::size_t carried_ = 0;
};

std::string MarkLine(const std::optional<ContentMark>& mark);
// nullopt inside for "-"; nullopt outside for a line that is no mark.
std::optional<std::optional<ContentMark>> ParseMark(const std::optional<std::string>& line);
// What `path` holds: none where nothing is there; a folder by its names and their contents, the
// journal's own files (IsJournalFile) left out.
Result<std::optional<ContentMark>> MarkOf(const std::string& path, int depth = 0);

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
bool IsRegular(const std::string& path);
std::string FolderOf(const std::string& path);
// A file or folder itself, whatever the spelling that reaches it (a symbolic link, a second
// mount point): none where nothing is there.
std::optional<std::pair<dev_t, ino_t>> Identity(const std::string& path);
bool SameFile(const std::string& a, const std::string& b);
// Each path once, the first spelling of each file kept.
std::vector<std::string> EachFileOnce(const std::vector<std::string>& paths);
// Removes a leftover: a file, or a waiting new folder with what it holds.
bool RemoveLeftover(const std::string& path);
// 0, or the errno value that stopped it.
int WriteAll(int fd, const char* data, std::size_t size);
mode_t ModeFor(const std::string& target);
// Syncs each folder once.
void SyncFolders(const std::vector<std::string>& folders);
// The content of `from` into the new file `to` (made here, never over another), synced where it
// must be, with `mode`; `named` is the file the user is told of when it fails. Its mark.
Result<ContentMark> CopyInto(const std::string& from, const std::string& to, mode_t mode, bool synced,
                             const std::string& named);
// The target's present content under the name `kept` beside it: the same file where the disk
// gives a file a second name (nothing is copied), else a copy, synced, so that it can be put
// back even after the computer went down.
Status KeepAside(const std::string& target, const std::string& kept);

// ---- The note (step_note.cpp) ----

enum class Change : char { Replace = 'R', Delete = 'D', NewFolder = 'F' };

// A file of a note. A note of this form names it by its name in the folder of copy `Folder`, and
// so what the step makes beside it; the forms before named paths.
struct NoteFile {
    Change What = Change::Replace;
    std::size_t Folder = 0;
    std::string Target;
    std::string Staged;  // the new content (a file, or a folder) waiting beside the target
    std::string Kept;    // the old content kept under a second name
    std::optional<ContentMark> Before;  // none: no file
    std::optional<ContentMark> After;   // none: deleted
    bool Adopted = false;  // the new content is a rewrite's own temporary, named as the rewrite named it
    bool Acts = true;      // placed: this settlement may change it (else it only reads it, to decide)
    std::size_t Number = 0;  // placed: its number among the step's files, which what the step makes beside it carries
};

struct Note {
    std::string Step;
    std::string Computer;  // "" in a note of the form before: this computer
    int Process = 0;
    unsigned long long Started = 0;
    bool Taken = true;  // false while the step only makes what it needs: nothing is changed yet
    std::string Token;  // the step's own, in the names of what it makes
    std::vector<std::string> Copies;  // where each copy was written
    std::size_t Self = 0;             // which of them this one is
    std::vector<NoteFile> Files;
    bool Relative = true;    // names its files by their names in their folders (the forms before: paths)
    bool OlderForm = false;  // read from the oldest form still read: its maker holds no lock on it
};

// The name of what a step makes beside `beside`: its kind ("new", "old", "tmp") and its number
// among the step's files.
std::string MadeName(const std::string& beside, const char* kind, const Note& note, std::size_t number);
std::string StepToken();
// Where the taken note of copy `k` is written before it goes in place of the staging one.
std::string CopyTemporary(const Note& note, std::size_t k);
// The name copy `k` of a note takes once its step has ended, every file in place: a finished
// note, which names only what is left to remove.
std::string FinishedName(const Note& note, std::size_t k);

// The mark, the length and checksum of the body, then the body: a note cut, emptied, zeroed or
// with anything else in it does not read.
std::string EncodeNote(const Note& note);

// Reads a note: lines, numbers and texts (a length, a line feed, the bytes and a line feed).
class Reader {
public:
    explicit Reader(const std::string& text, std::size_t at = 0) : text_(text), at_(at) {}
    std::optional<std::string> Line() {
        const auto end = text_.find('\n', at_);
        if (end == std::string::npos) return std::nullopt;
        std::string l = text_.substr(at_, end - at_);
        at_ = end + 1;
        return l;
    }
    std::optional<unsigned long long> Number() {
        const auto l = Line();
        if (!l || l->empty() || l->size() > 19 || l->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoull(*l);
    }
    std::optional<std::string> Text() {
        const auto size = Number();
        if (!size || *size > text_.size() - at_) return std::nullopt;
        std::string t = text_.substr(at_, static_cast<std::size_t>(*size));
        at_ += static_cast<std::size_t>(*size);
        if (Line() != std::optional<std::string>("")) return std::nullopt;
        return t;
    }
    std::size_t At() const { return at_; }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

using Reason = NoteSettlement::Reason;

struct Decoded {
    Reason Why = Reason::None;  // None: read whole
    Note Value;
};

Decoded DecodeNote(const std::string& text);

// The copies a note names as far as it reads from its start (one cut short still names them), and
// where its body starts and that list ends there: copies of one note hold the same bytes between.
struct NotePrefix {
    int Process = 0;    // its maker, and the step's token, which the names of what it made carry
    std::string Token;
    std::vector<std::string> Copies;
    std::size_t Body = 0;
    std::size_t End = 0;
};
std::optional<NotePrefix> CopiesNamedIn(const std::string& bytes);

// What a note that does not read whole still says, read from its start as far as it reads: its
// step (maker, phase, token, copies, which copy it is), how many files the step has, and the
// files that read whole before the damage, in order (file i of Files is the step's file i).
struct NoteRemains {
    bool StepRead = false;
    std::size_t Count = 0;  // 0: not read
    Note Value;
};
NoteRemains ReadRemains(const std::string& bytes);

// The names of notes before the suite marked them: a name with "~" in it that ends in ".jnl". Such
// a file is a note only where it reads as one (its mark and its checksum); else it is the user's.
bool IsOlderNoteName(const std::string& name);
// The note for a path a caller gives, as the versions before named it ("Lib.journal":
// "~Lib.journal.jnl"; a name that is such a note's already stays).
std::string OlderNotePath(const std::string& path);
// Where a note is written before it stands, or a taken note before it goes in place of the
// staging one: the note's name, the mark, "tmp" and the step's own tail (CopyTemporary).
bool IsNoteTemporary(const std::string& name);

// A note as it stands where it was found: the files and copies this settlement may act on, as
// paths, and those of the other folders of the step that it only reads, to decide. A note in a
// folder that has not moved acts on its own folder and on every other folder of the step that is
// where the note names it (its copy standing there as this step's, or gone); one whose folder was
// copied, renamed or moved acts on its own folder only, and reads the others whose copies stand.
struct Placed {
    Note Value;                             // its Copies as paths, where each is found
    bool Home = true;                       // the note lies where it was written
    std::vector<NoteFile> Files;            // as paths: those it acts on, then those it reads only
    std::vector<std::string> Copies;        // the copies it acts on, the one found first
    std::vector<std::string> Others;        // the copies of other folders it reads only
    std::vector<std::string> Temporaries;   // its copies' temporaries and finished names
};
// The note `view` (read from `found`, or from another copy of it) placed where `found` lies.
Placed PlaceNote(const Note& view, const std::string& found, std::size_t self, bool home);
// Whether `found` lies where its note was written.
bool AtHome(const Note& note, const std::string& found);
// Whether two notes are of one step: its name, its maker and its token.
bool SameStep(const Note& a, const Note& b);

// A note's maker holds a lock on its first byte from the moment the note stands until it is
// gone: whoever finds a note asks the system whether that byte is held, whatever computer or
// process table the maker runs in, and ends with the maker however it ends. Settlers take turns
// on the second byte. Locks of an open file, not of a process: two in one process exclude each
// other as two programs do.
inline constexpr off_t kMakerByte = 0;
inline constexpr off_t kTurnByte = 1;

// 0, or the errno value that stopped it.
int LockByte(int fd, off_t at, bool wait, short type = F_WRLCK);
bool ByteHeld(int fd, off_t at);
int OpenNote(const std::string& path);

// Whether the note at `path` is there and its maker still holds it.
struct MakerLook {
    bool There = false;
    bool Held = false;
};
MakerLook LookAtMaker(const std::string& path);

// The copies of a note, each file once however it is spelled, locked for a settler's turn in one
// order for every settler, so that two take turns on one step whichever copy each found.
// Released when it goes.
class NoteTurn {
public:
    NoteTurn() = default;
    NoteTurn(const NoteTurn&) = delete;
    NoteTurn& operator=(const NoteTurn&) = delete;
    ~NoteTurn() { Release(); }
    // False where `found` no longer holds the note it held (settled meanwhile).
    bool Take(const std::vector<std::string>& copies, const std::string& found);
    void Release();

private:
    std::vector<int> fds_;
};

// A note written whole and held (its first byte) before it stands under its name, where no file
// holds that name (never over another step's note); `held` gets the open file. Where the disk
// makes files without a name it has none until then, else it is written under `temporary`.
Status WriteStagingNote(const std::string& path, const std::string& temporary, const std::string& text, bool synced,
                        int& held);
// The note of the step taken, written whole under the name its staging note gave it, then put
// in that note's place: whoever reads the note reads one or the other whole.
Status WriteTakenNote(const std::string& path, const std::string& temporary, const std::string& text, bool synced,
                      int& held);
// The copies of a note (each a copy `note` names where it lies) under their finished names, as
// a step that has ended leaves them: each then names only what is left to remove. The names.
std::vector<std::string> RetireNoteCopies(const std::vector<std::string>& copies, const Note& note);
void RemoveNoteCopies(const std::vector<std::string>& copies);

// ---- The step (file_step.cpp) ----

// Puts a planned file in place: the one change of the step that others see. A delete of the
// form before this one (whose old content was kept as a second name of the file) removes it.
Status PutInPlace(const FileStep::Planned& p, bool olderForm = false);

// ---- A full disk (roomless_delete.cpp) ----

// Whether a step failed for want of room (its note could not be written).
bool NoRoomForNote(const Status& failure);
// Whether every change of the step is a delete.
bool DeletesAlone(const std::vector<FileStep::Planned>& plan);
// A step of deletes alone, where the disk has no room for its note: each file removed in turn.
StepOutcome DeleteWithoutNote(const std::vector<FileStep::Planned>& deletes);

// ---- The settlement (note_settlement.cpp) ----

// The process that makes a step, as the user is told of it: on another computer, that computer.
std::string MakerText(const NoteSettlement& s);
std::string UnderWayText(const NoteSettlement& s);
// Why a note stands, as the user is told after its name.
std::string ReasonText(Reason why);
// How one file of a taken step stands now.
Result<StepFile> Classify(const NoteFile& f, bool olderForm);
// What a note names that the step made beside the files it acts on, and is there now.
std::vector<std::string> LeftoversNamed(const Placed& placed);
// Where a deleted file's old content is copied before it is renamed back in place, on a disk that
// gives a file no second name: a leftover of the step, which its note names.
std::string PutBackTemporary(const Note& note, const NoteFile& f);
// Whether a file's old content is to be had, as the file stands now: in place, or kept aside
// while the file holds the step's new content (none where the step made the file).
bool OldContentToBeHad(const StepFile& f);
// The copies of the note `found` names that are this step's: those that read as its note, and
// those that do not read at all (a copy of it cut or damaged). A whole note of another step
// under the same name is that step's, and stays with all it names.
std::vector<std::string> ThisStepsCopies(const std::vector<std::string>& copies, const std::string& found, const Note& note);

// The note a remedy acts on, as the settlement read it, under its turn and with its maker gone:
// its bytes, or why the remedy cannot act (gone, not lockable, changed, its step still made).
Result<std::string> TakeNoteAsRead(NoteTurn& turn, const std::vector<std::string>& copies, const NoteSettlement& s);

// ---- A note that does not read whole (damaged_note.cpp) ----

// What is left of a damaged note's step, for the user: the files it still names in the note's
// folder, by what is left of the note and by what the step made beside them (which carry its
// maker and token), each with what it holds; how far that tells the step; what the step left.
void NameDamagedStep(NoteSettlement& s, const std::string& found, const std::string& bytes);
// The user's put-back for a damaged note whose step's files are all told, under its turn.
Status PutDamagedBack(const NoteSettlement& s);

}  // namespace tarnivex::journal

namespace tarnivex {

struct FileStep::Planned {
    journal::Change What = journal::Change::Replace;
    std::size_t Folder = 0;  // the copy of the note in the target's folder
    std::string Target;
    std::optional<std::string> Bytes;
    std::string Source;
    AtomicFile* Adopted = nullptr;
    std::vector<std::string> Sources;
    std::vector<FileStep::FolderFile> Contents;  // of a new folder, beside copies of its sources
    bool Synced = true;
    bool Skipped = false;  // a delete of a file that is not there
    bool WholeFolder = false;  // a delete that may take a folder, with what it holds
    // Named before the step makes anything, so that its note names all it will make.
    std::string Staged;  // the new content, waiting beside the target
    std::string Kept;    // the old content, kept aside (a delete puts the target itself there)
    bool StagedMade = false;
    bool KeptMade = false;
    int Unnamed = -1;  // the new content, written whole before the note, where it has no name yet
    std::optional<journal::ContentMark> Before;
    std::optional<journal::ContentMark> After;
    bool Done = false;  // put in place
};

}  // namespace tarnivex
