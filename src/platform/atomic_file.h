// Rewrites that never leave half a file: the new content goes to a temporary file beside the
// target and replaces it whole, so a reader (or a crash) sees the old file or the new one.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tarnivex {

// Synced: the new content reaches the disk before it replaces the target (files the user keeps).
// WorkFile: replaced just as whole, but left to the system's write-back: the hand-over files of
// one job are made again by the next run, and syncing every pass over them would cost more
// than the pass itself.
enum class Durability { Synced, WorkFile };

class AtomicFile {
public:
    AtomicFile() = default;
    // Without a successful Commit() the temporary is removed and the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the new content of `path`, empty. An existing file is found whatever its letter
    // case; a symbolic link is followed, so the file it points to is replaced and the link stays.
    // The temporary gets a name of its own, never shared with another run. False, with Error()
    // set, when it cannot be made (for instance a missing folder).
    bool Open(const std::string& path, Durability durability = Durability::Synced);

    // Appends bytes. False, with Error() set, when they cannot be written; Commit() then fails.
    bool Write(std::string_view bytes);
    // Appends the whole content of an existing file (found whatever its letter case).
    bool CopyFrom(const std::string& source);

    // The temporary as a stream, for callers that position, read back and write in place. It
    // belongs to this object: flush what you wrote but never close it. Null when not open.
    std::FILE* Stream() const { return file_; }

    // Flushes (and, when Synced, syncs) the temporary, gives it the target's permission bits (a new file those
    // the umask allows), and renames it over the target. False, with Error() set, when any step
    // fails or an earlier write failed: the temporary is then removed and the target untouched.
    bool Commit();
    // Drops the new content: the temporary is closed and removed.
    void Discard();

    bool IsOpen() const { return file_ != nullptr; }
    // The file Commit() replaces (the link's file for a symbolic link).
    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return temporary_; }
    // What failed, naming the file, with the system's cause.
    const Status& Failure() const { return status_; }
    std::string Error() const { return status_.Text(); }

private:
    bool Fail(const std::string& path, const std::string& what, int cause);

    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
    bool failed_ = false;
    Durability durability_ = Durability::Synced;
    Status status_;
    // The stream's buffer: the C library ignores a size given without one.
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tarnivex
