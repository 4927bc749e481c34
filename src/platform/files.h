// File access as the suite expects it: names found whatever their letter case, listings in a
// stable order, rewrites that never leave half a file, text lines with CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/status.h"

namespace tarnivex {

// Path of an existing file or folder, found case-insensitively component by component where
// the exact spelling does not exist. Empty when nothing matches.
std::string ResolveExisting(const std::string& path);
// As ResolveExisting, or the path as given where nothing matches.
std::string ResolvedOrGiven(const std::string& path);
// Two paths that name one folder: the same folder on disk, or the same text.
bool SameFolder(const std::string& a, const std::string& b);

// True when the path (resolved as above) exists.
bool FileExists(const std::string& path);       // a plain file
bool DirectoryExists(const std::string& path);  // a folder
bool PathExists(const std::string& path);       // either

// Size in bytes of an existing file, or -1.
std::int64_t FileSize(const std::string& path);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
};
// Entries of a folder ("." and ".." never listed), sorted by name ignoring case.
// Empty when the folder cannot be listed.
std::vector<DirEntry> ListDirectory(const std::string& dir);

// Creates one folder (not its parents); true when it exists afterwards.
bool MakeDirectory(const std::string& dir);
bool MakeDirectories(const std::string& dir);

// Whole-file byte access; a failure names the file and the system's reason.
Result<std::string> ReadFileBytes(const std::string& path);

// Writes the bytes through an AtomicFile (platform/atomic_file.h): on failure the target is
// untouched, no temporary is left and the failure is returned. An existing target keeps its
// permission bits; a symbolic link keeps pointing to the rewritten file.
Status ReplaceFile(const std::string& path, const std::string& bytes);

// Copies a file through an AtomicFile, as above (a work file of a job is not synced). Fails
// when the source cannot be read or the target written.
Status CopyFileBytes(const std::string& from, const std::string& to,
                     Durability durability = Durability::Synced);

// Removes a file (resolved case-insensitively); true when it no longer exists.
bool RemoveFile(const std::string& path);

// Renames (moves) a file; true on success.
bool RenameFile(const std::string& from, const std::string& to);

// Exchanges two existing work files by name, at once: each name then holds the other's
// contents. Only plain files that no other name shares are exchanged (a file written in place
// afterwards must not change another name's contents); false, with nothing changed, where
// either is not such a file or the system cannot exchange names.
bool ExchangeFiles(const std::string& a, const std::string& b);

// ---- Second names, where the disk gives them ----

// Gives the existing file `existing` the second name `name` (a hard link), never over a name that
// is taken: 0, or the errno value: EEXIST, or what a disk that makes no links says (FAT: EPERM).
int LinkFile(const std::string& existing, const std::string& name);
// Renames `from` to `to` where nothing holds the name `to`: 0, or the errno value (EEXIST).
int RenameWithoutReplacing(const std::string& from, const std::string& to);
// A new file in `folder` without a name yet, open for reading and writing: nothing of it is left
// if the process ends before NameOpenFile. -1 (errno set) where the disk makes none (FAT).
int OpenUnnamedFile(const std::string& folder);
// Gives such a file the name `name`, never over a name that is taken: 0, or the errno value.
int NameOpenFile(int fd, const std::string& name);
// Test seam, set by no program: the folders below these make no links and no files without a
// name, as a FAT disk does (none: every folder as its disk is).
void SetFoldersWithoutLinks(std::vector<std::string> folders);

// Cuts a file to its first `size` bytes; false (errno set) when it cannot be cut.
bool TruncateFile(const std::string& path, std::uint64_t size);

// Text files: lines split on LF with a trailing CR removed; a final line without a line end
// counts. A failure is ReadFileBytes's.
Result<std::vector<std::string>> ReadTextLines(const std::string& path);
// Splits text the same way.
std::vector<std::string> SplitTextLines(const std::string& text);
// Joins lines, each ended with CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines);
// Writes the lines with CR LF through ReplaceFile.
Status WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// Path helpers for native paths.
std::string JoinPath(const std::string& dir, const std::string& name);  // one "/" between
std::string ParentPath(const std::string& path);                        // "" when none
std::string BaseName(const std::string& path);                          // last component
// Ensures a trailing "/" (an empty text gives "/").
std::string WithTrailingSlash(const std::string& path);

// The text without leading and trailing blanks and tabs.
std::string TrimSpace(const std::string& text);

// Case-insensitive comparison of single-byte texts.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
bool LessIgnoreCase(const std::string& a, const std::string& b);
std::string ToUpper(std::string text);
// Folds only the ASCII letters: enough for extensions and patterns, the same on every locale.
std::string ToLowerAscii(std::string text);

// A text is a single plain name component: not empty, no "/", "\", ":", wildcards or control
// characters, not "." or "..". Names that reach paths from outside must pass this.
bool IsPlainName(const std::string& name);

}  // namespace tarnivex
