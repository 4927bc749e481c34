/*
 * Wraps POSIX file calls for a program whose file names are matched without regard to letter case.
 * Reading, listing, testing, removing and renaming first send their paths through ResolveExisting,
 * which turns a given spelling into the one on disk; the hard-link, unnamed-file and truncate
 * calls pass paths to the system as given. Whole-file writes go through AtomicFile in the order
 * open, write, commit. The state shared between calls is a mutex-guarded list of folders treated
 * as unable to make links, which the link functions consult before asking the system. The
 * remaining functions are pure work on text and path strings.
 */
#include "platform/files.h"

#include "platform/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarnivex {

namespace {

// Upper-cases one byte as one character, so 0xE9 becomes 0xC9. 0xF7 is left out because it is the
// division sign, and subtracting 32 would turn it into the multiplication sign 0xD7. 0xFF stays as
// it is, since its capital has no place in Latin-1.
char UpperByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    // Latin-1 lower-case letters, as the suite's file system folded them.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    return c;
}

bool RawExists(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0;
}

// Empty components vanish, so "/a//b/" gives "a" and "b". Whether the path was absolute is lost
// here; ResolveExisting keeps that itself.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace

// Line ends are not blanks here and stay. For " \tAB " b is 2 and e is 3, so two characters are
// kept.
std::string TrimSpace(const std::string& text) {
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

std::string ToUpper(std::string text) {
    for (char& c : text) c = UpperByte(c);
    return text;
}

std::string ToLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperByte(a[i]) != UpperByte(b[i])) return false;
    return true;
}

// Order for sorting: folded bytes first, then the shorter text, then the raw bytes. Two names
// compare as equal only when they are identical, so a sorted listing comes out the same whatever
// order the disk gave.
bool LessIgnoreCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that accented letters sort after ASCII even where char is
        // signed.
        const auto x = static_cast<unsigned char>(UpperByte(a[i]));
        const auto y = static_cast<unsigned char>(UpperByte(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // stable order for names that differ only in case
}

std::string ResolveExisting(const std::string& path) {
    if (path.empty()) return {};
    struct stat st {};
    // An exact spelling wins over any match by folded case, and it spares the folder scans below.
    if (RawExists(path, &st)) return path;
    const bool absolute = path[0] == '/';
    std::string resolved = absolute ? "/" : "";
    const auto parts = SplitComponents(path);
    // Walks down one component at a time, with `resolved` holding the part already spelled as on
    // disk. If the disk has "/data/PARTS/A.TXT", the path "/data/parts/a.txt" grows through
    // "/data" and "/data/PARTS" to the full name. A folder chosen on the way is not reconsidered
    // when a later component is missing in it.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string candidate = resolved.empty() ? part
                                : (resolved.back() == '/' ? resolved + part : resolved + "/" + part);
        // "." and ".." are taken as they stand, with no search for a name of another case.
        if (part == "." || part == ".." || RawExists(candidate, &st)) {
            resolved = candidate;
            continue;
        }
        // An empty `resolved` means a relative path still at its first component, so the current
        // folder is searched.
        DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
        if (!dir) return {};
        std::vector<std::string> matches;
        while (dirent* e = ::readdir(dir)) {
            if (EqualsIgnoreCase(e->d_name, part)) matches.emplace_back(e->d_name);
        }
        ::closedir(dir);
        if (matches.empty()) return {};
        // readdir gives names in no fixed order. Sorting by bytes makes the choice repeatable: of
        // "Parts" and "PARTS", the latter is taken.
        std::sort(matches.begin(), matches.end());
        resolved = resolved.empty() ? matches.front()
                   : (resolved.back() == '/' ? resolved + matches.front()
                                             : resolved + "/" + matches.front());
    }
    return resolved;
}

std::string ResolvedOrGiven(const std::string& path) {
    const std::string r = ResolveExisting(path);
    return r.empty() ? path : r;
}

// The disk decides when both paths resolve, so links and different spellings of one folder match.
// The text comparison serves folders that do not exist, and there letter case counts.
bool SameFolder(const std::string& a, const std::string& b) {
    const std::string ra = ResolveExisting(a);
    const std::string rb = ResolveExisting(b);
    if (!ra.empty() && !rb.empty()) {
        std::error_code ec;
        if (std::filesystem::equivalent(ra, rb, ec)) return true;
    }
    return WithTrailingSlash(a) == WithTrailingSlash(b);
}

// The second stat does more than fetch the type: a symbolic link whose target is gone is still
// found by name in the folder scan of ResolveExisting, and it fails here. A link to a plain file
// counts as a plain file.
bool FileExists(const std::string& path) {
    const std::string r = ResolveExisting(path);
    struct stat st {};
    return !r.empty() && RawExists(r, &st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    const std::string r = ResolveExisting(path);
    struct stat st {};
    return !r.empty() && RawExists(r, &st) && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) { return !ResolveExisting(path).empty(); }

// An empty file gives 0 and a folder gives -1, so test for a negative value, not for zero.
std::int64_t FileSize(const std::string& path) {
    const std::string r = ResolveExisting(path);
    struct stat st {};
    if (r.empty() || !RawExists(r, &st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::vector<DirEntry> ListDirectory(const std::string& dirPath) {
    std::vector<DirEntry> out;
    // An empty path stands for the current folder; ResolveExisting would answer it with nothing.
    const std::string r = ResolveExisting(dirPath.empty() ? "." : dirPath);
    if (r.empty()) return out;
    DIR* dir = ::opendir(r.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // The listing says what a plain file or folder is; links and file systems that do not
        // say are asked (a link counts as what it points to).
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type != DT_DIR && e->d_type != DT_REG) {
            struct stat st {};
            // A link whose target is gone fails the stat and is listed as something other than a
            // folder.
            isDir = RawExists(JoinPath(r, name), &st) && S_ISDIR(st.st_mode);
        }
        out.push_back({name, isDir});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return LessIgnoreCase(a.name, b.name); });
    return out;
}

bool MakeDirectory(const std::string& dir) {
    if (DirectoryExists(dir)) return true;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    // Create under the parent as it is spelled on disk.
    const std::string parent = ParentPath(d);
    // With "/data/PARTS" on disk, a request for "/data/parts/New" makes "/data/PARTS/New". If the
    // parent does not resolve, the path stays as given and mkdir reports the failure.
    std::string target = d;
    if (!parent.empty()) {
        const std::string rp = ResolveExisting(parent);
        if (!rp.empty()) target = JoinPath(rp, BaseName(d));
    }
    if (::mkdir(target.c_str(), 0777) == 0) return true;
    // Someone else may have made the folder since the first check, which is success too, but a
    // plain file holding the name is not. errno is read before DirectoryExists makes system calls
    // that can change it.
    return errno == EEXIST && DirectoryExists(target);
}

bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    const std::string parent = ParentPath(dir);
    // Recurses up to the nearest folder that exists, then creates on the way back: "x/y/z" makes
    // "x", "x/y" and "x/y/z". The test against `dir` ends the recursion at "/", which is its own
    // parent. Folders already made stay when a later one fails.
    if (!parent.empty() && parent != dir && !DirectoryExists(parent) && !MakeDirectories(parent))
        return false;
    return MakeDirectory(dir);
}

Result<std::string> ReadFileBytes(const std::string& path) {
    const std::string r = ResolveExisting(path);
    if (r.empty()) return Status::SystemFailure(path, "cannot be opened", ENOENT);
    std::FILE* f = std::fopen(r.c_str(), "rb");
    if (!f) return Status::SystemFailure(path, "cannot be opened", errno);
    std::string data;
    // Room for the whole file at once, so that a large file is not copied as the text grows.
    struct stat info {};
    // The size is only a hint for the reservation. The loop below reads until nothing more comes,
    // so a file that reports size 0 or grows meanwhile is still read to its end.
    if (::fstat(::fileno(f), &info) == 0 && info.st_size > 0) data.reserve(static_cast<std::size_t>(info.st_size));
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // Taken before fclose, which may change errno.
    const int readError = std::ferror(f) != 0 ? errno : 0;
    std::fclose(f);
    if (readError != 0) return Status::SystemFailure(path, "cannot be read", readError);
    return data;
}

Status ReplaceFile(const std::string& path, const std::string& bytes) {
    AtomicFile file;
    // The chain stops at the first step that fails, so Commit is reached only after a complete
    // write, and Failure() is asked of the same object.
    if (file.Open(path) && file.Write(bytes) && file.Commit()) return Status::Success();
    return file.Failure();
}

Status CopyFileBytes(const std::string& from, const std::string& to, Durability durability) {
    AtomicFile file;
    if (file.Open(to, durability) && file.CopyFrom(from) && file.Commit()) return Status::Success();
    return file.Failure();
}

// A path that matches nothing counts as removed. For a symbolic link the link goes and its target
// stays.
bool RemoveFile(const std::string& path) {
    const std::string r = ResolveExisting(path);
    if (r.empty()) return true;
    return ::unlink(r.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    const std::string r = ResolveExisting(from);
    if (r.empty()) return false;
    // An existing target is replaced under its spelling on disk, so moving onto "report.txt" where
    // "REPORT.TXT" exists does not leave two names that differ only in case.
    std::string target = ResolveExisting(to);
    if (target.empty()) target = to;
    return ::rename(r.c_str(), target.c_str()) == 0;
}

bool ExchangeFiles(const std::string& a, const std::string& b) {
    const std::string ra = ResolveExisting(a), rb = ResolveExisting(b);
    if (ra.empty() || rb.empty()) return false;
    // lstat does not follow links, so a symbolic link is refused even when it leads to a plain
    // file. A link count of 1 means that no second hard link shares the contents.
    const auto lone = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    };
    if (!lone(ra) || !lone(rb)) return false;
    return ::renameat2(AT_FDCWD, ra.c_str(), AT_FDCWD, rb.c_str(), RENAME_EXCHANGE) == 0;
}

namespace {

std::mutex linklessGuard;
// Hands out a reference to the shared list, so callers hold linklessGuard for as long as they use
// it.
std::vector<std::string>& LinklessFolders() {
    static std::vector<std::string> folders;
    return folders;
}

// The folder that holds `path`, as the disk names it (links followed).
std::string RealFolderOf(const std::string& path) {
    const std::string parent = ParentPath(path);
    char* real = ::realpath(parent.empty() ? "." : parent.c_str(), nullptr);
    if (!real) return parent;
    std::string found = real;
    std::free(real);
    return found;
}

// Whether the folder of `path` lies in or below a listed one. Both sides are real paths ending in
// "/", so "/tmp/fat/" covers "/tmp/fat/sub/" but not "/tmp/fatter/". With an empty list it returns
// before touching the disk.
bool MakesNoLinks(const std::string& path) {
    const std::lock_guard<std::mutex> lock(linklessGuard);
    if (LinklessFolders().empty()) return false;
    const std::string folder = WithTrailingSlash(RealFolderOf(path));
    return std::any_of(LinklessFolders().begin(), LinklessFolders().end(),
                       [&](const std::string& below) { return folder.rfind(below, 0) == 0; });
}

}  // namespace

// The result is the return value: the early EPERM does not set errno. `name` is not resolved by
// case, so only the system's own idea of a taken name gives EEXIST.
int LinkFile(const std::string& existing, const std::string& name) {
    if (MakesNoLinks(name)) return EPERM;
    return ::link(existing.c_str(), name.c_str()) == 0 ? 0 : errno;
}

int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two values mean that the flag or the call is not supported; others, such as EEXIST,
    // are real answers and go back to the caller. In the fallback the link comes before the
    // unlink, so the file has a name at each moment.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A disk that cannot say "only where the name is free": a second name, then the first goes.
    if (const int linked = LinkFile(from, to); linked != 0) return linked;
    ::unlink(from.c_str());
    return 0;
}

int OpenUnnamedFile(const std::string& folder) {
    // MakesNoLinks looks at the parent of its path, so a dummy last component "-" is added to have
    // `folder` itself checked.
    if (MakesNoLinks(JoinPath(folder.empty() ? "." : folder, "-"))) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The caller owns the descriptor and closes it. The file is readable and writable by its owner
    // alone, and the descriptor is not passed on to programs started with exec.
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

int NameOpenFile(int fd, const std::string& name) {
    if (MakesNoLinks(name)) return EPERM;
    // Through the process's own table of open files: the system gives that link to anybody.
    const std::string open = "/proc/self/fd/" + std::to_string(fd);
    // The path under /proc is itself a symbolic link, for descriptor 7 "/proc/self/fd/7". Without
    // AT_SYMLINK_FOLLOW the call would try to link that entry instead of the open file.
    return ::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Replaces the whole list; an empty one ends the restriction. Folders are brought to the form
// MakesNoLinks compares before the lock is taken, so no disk access happens under it here.
void SetFoldersWithoutLinks(std::vector<std::string> folders) {
    for (std::string& folder : folders) {
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            folder = real;
            std::free(real);
        }
        folder = WithTrailingSlash(folder);
    }
    const std::lock_guard<std::mutex> lock(linklessGuard);
    LinklessFolders() = std::move(folders);
}

// truncate also lengthens: a size beyond the end fills the file up with zero bytes.
bool TruncateFile(const std::string& path, std::uint64_t size) {
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

// "a\r\nb" gives "a" and "b", "a\n" gives one line, and an empty text gives none. One CR is
// removed per line end; a CR inside a line stays.
std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(std::move(cur));
            // A moved-from string has unspecified contents, so it is cleared before the next line
            // is gathered.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) {
        if (cur.back() == '\r') cur.pop_back();
        lines.push_back(std::move(cur));
    }
    return lines;
}

Result<std::vector<std::string>> ReadTextLines(const std::string& path) {
    const auto data = ReadFileBytes(path);
    if (!data) return data.Failure();
    return SplitTextLines(*data);
}

// The last line gets a line end too. SplitTextLines gives the same lines back unless one of them
// contains LF.
std::string JoinTextLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

Status WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
    return ReplaceFile(path, JoinTextLines(lines));
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    // Keeps a relative name relative; adding the slash would make it a path from the root.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// "/a/b/" gives "/a", "/a" gives "/", and "a" gives an empty text. "/" gives itself, which
// MakeDirectories relies on to stop.
std::string ParentPath(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto pos = p.find_last_of('/');
    if (pos == std::string::npos) return {};
    if (pos == 0) return "/";
    return p.substr(0, pos);
}

// Trailing slashes do not count, so "/a/b/" gives "b"; "/" gives an empty text.
std::string BaseName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto pos = p.find_last_of('/');
    return pos == std::string::npos ? p : p.substr(pos + 1);
}

std::string WithTrailingSlash(const std::string& path) {
    if (path.empty() || path.back() != '/') return path + "/";
    return path;
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below 32;
        // the cast lets accented letters pass.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return false;
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return false;
    }
    // Two dots in a row are refused anywhere in the name, so "a..b" fails while "a.b" passes.
    return name.find("..") == std::string::npos;
}

}  // namespace tarnivex
