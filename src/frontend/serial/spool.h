// The port's spool: every byte the line brings is on disk as it comes, in one file, until the
// framer ends the span it belongs to; the span's bytes then become a file of their own (the
// program's, or one beside the spool) and the spool keeps what came after them. A front end
// that dies leaves what came, and a full disk loses nothing the spool held: what the disk does
// not take waits in memory and is tried again with the next bytes.
//
// Beside the spool, a note of the name a dialog typed for what is coming in ("<spool>.nam"), so
// that a front end that dies keeps the name with the data; and while what it holds is the rest
// of a transfer that did not end, a note saying so ("<spool>.rst", holding that transfer's typed
// name, if any), so that the next start frames it as the line did.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnivex {

// The kinds a unit's own file names: a whole program, the rest of a cut transfer.
inline constexpr const char* kWholeUnit = "Whole";
inline constexpr const char* kRestUnit = "Rest";

// A test's seam, set by no program: told of each span taken out of a spool's front, once it is
// in its own file (a test kills the process there, the rest of the spool still unframed).
void SetSpoolTakeObserver(std::function<void(const std::string& file)> observer);

class Spool {
public:
    Spool() = default;
    ~Spool() { CloseFile(); }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Empty, at `path` ("<stem>.tmp"); the file is made with the first byte that comes.
    void Reset(const std::string& path);
    const std::string& Path() const { return path_; }
    // Bytes that came: on disk at once as far as the disk takes them.
    void Append(const std::string& bytes);
    // What waits in memory goes on disk as far as it takes it.
    void Flush();
    // The first `size` bytes into `destination` (made, or replaced), else into a file of their
    // own beside the spool; with no destination at all (leader, go-aheads) they are dropped.
    // The file they are in ("" when none of them could be kept), with `error` set when not all
    // of them could be written; what follows them stays in the spool either way.
    std::string TakeFront(std::uint64_t size, const std::string& destination, std::string& error);
    // Leader and go-aheads: stored nowhere.
    void DropFront(std::uint64_t size);
    // A file of its own beside the spool, not there yet: "<stem> n.tmp", or "<stem> n <kind>.tmp"
    // (kWholeUnit, kRestUnit) so that a start after a death knows what it holds.
    std::string NewUnitFile(const std::string& kind = "");
    // Closes the file; an empty spool and the name note are removed.
    void Close();
    // Bytes since the last span taken, on disk or waiting for it.
    std::uint64_t Size() const { return disk_ + pending_.size(); }
    // Why the disk did not take all of them ("" when it did).
    const std::string& Fault() const { return fault_; }

    // The note of the name typed for what comes in.
    void NoteName(const std::string& name);
    void ClearName();
    // What the spool holds from its front on is the rest of a transfer (`rest`), named `name`
    // where a dialog typed one: noted on disk where it changed.
    void NoteRest(bool rest, const std::string& name = {});

    // A disk with room for this many more bytes of what the spool writes (itself and the files
    // it takes out of it), then full; -1: as the disk has. Any thread.
    void SetDiskRoom(std::int64_t bytes) { room_ = bytes; }

private:
    // Writes as far as the disk takes them; the errno that stopped it in `cause`.
    std::size_t WriteOut(int fd, const char* data, std::size_t size, int& cause);
    void CloseFile();

    std::string path_;
    std::string nameNote_;
    std::string restNote_;
    bool rest_ = false;  // as noted on disk
    std::string restName_;
    int fd_ = -1;
    std::uint64_t disk_ = 0;  // on disk (the first ones)
    std::string pending_;     // the others, which the disk did not take yet
    std::string fault_;
    int units_ = 0;
    std::atomic<std::int64_t> room_{-1};
};

}  // namespace tarnivex
