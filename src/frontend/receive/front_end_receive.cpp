/*
 * Keeps the receive log, a text file of CRLF-ended lines, and reads its newest lines back for the
 * panel. Adding a line takes two steps: PlanReceiveLogLine fixes the offset and exact bytes
 * without writing, and AddReceiveLogLine writes them, or finds them already there. Between the
 * two, the plan can be kept as a note through the encode and decode functions, so a step broken
 * off can be repeated without a second copy of the line. The steps share no state but the files
 * themselves, and a log of three bytes or fewer counts as empty.
 */
#include "frontend/receive/front_end_receive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>

#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// How much of the log's end is read for the panel: its newest lines many times over.
constexpr std::int64_t kShownBytes = 512 * 1024;

// The bytes of `fd` from `at`, up to `size` of them (fewer at the end of the file).
bool ReadAt(int fd, std::int64_t at, std::size_t size, std::string& out) {
    // Reaching the end of the file is no failure: the string is cut to what was read, so callers
    // must check its length or content.
    out.assign(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(at) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

// A short write is resumed where it stopped. Success is returned only after fdatasync; a failure
// may leave part of the bytes in the file.
Status WriteAllTo(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Status::SystemFailure(path, "cannot be written", n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fdatasync(fd) != 0) return Status::SystemFailure(path, "cannot be written", errno);
    return Status::Success();
}

// -1 stands for a missing file or one that is not regular, so the callers' test for three bytes or
// fewer covers these too.
std::int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

}  // namespace

ReceivePanel FillReceiveList(const std::string& programDirectory) {
    ReceivePanel panel;
    const std::string log = JoinPath(programDirectory, kReceiveLogFile);
    const std::int64_t size = FileSize(log);
    if (size < 0) return panel;
    if (size < 4) {
        RemoveFile(log);
        return panel;
    }
    const std::string found = ResolvedOrGiven(log);
    const int fd = ::open(found.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return panel;
    struct stat st {};
    // The size is taken again from the open descriptor, since the log may have changed after the
    // first look. A log of 600 KiB is read from 88 KiB on.
    const std::int64_t now = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : size;
    const std::int64_t from = now > kShownBytes ? now - kShownBytes : 0;
    std::string tail;
    const bool read = ReadAt(fd, from, static_cast<std::size_t>(now - from), tail);
    ::close(fd);
    if (!read) return panel;
    // A line the read began inside of is no line of the panel.
    std::size_t begin = 0;
    if (from > 0) {
        const std::size_t end = tail.find('\n');
        begin = end == std::string::npos ? tail.size() : end + 1;
    }
    std::deque<std::string> lines;
    while (begin < tail.size()) {
        std::size_t end = tail.find('\n', begin);
        if (end == std::string::npos) end = tail.size();
        std::string t = TrimBlanks(tail.substr(begin, end - begin));
        // The second trim removes blanks that stood before the carriage return.
        if (!t.empty() && t.back() == '\r') t = TrimBlanks(t.substr(0, t.size() - 1));
        if (!t.empty()) {
            lines.push_back(std::move(t));
            // Dropping from the front keeps the newest lines in their order.
            if (lines.size() > kReceiveListShown) lines.pop_front();
        }
        begin = end + 1;
    }
    panel.Lines.assign(lines.begin(), lines.end());
    panel.FrameVisible = true;
    return panel;
}

ReceivePanel ClearReceiveList(const std::string& programDirectory) {
    const std::string log = JoinPath(programDirectory, kReceiveLogFile);
    if (FileExists(log)) RemoveFile(log);
    return {};
}

// For a log of 120 bytes ending in "x", the line "abc" is planned at 120 as "\r\nabc\r\n"; after a
// line end it is just "abc\r\n".
ReceiveLogLine PlanReceiveLogLine(const std::string& programDirectory, const std::string& line) {
    ReceiveLogLine planned;
    const std::string log = ResolvedOrGiven(JoinPath(programDirectory, kReceiveLogFile));
    const std::int64_t size = SizeOf(log);
    planned.Bytes = line + "\r\n";
    if (size <= 3) return planned;
    planned.At = size;
    // The last line of a log written by hand may have no line end.
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    std::string last;
    if (fd >= 0) {
        if (!ReadAt(fd, size - 1, 1, last)) last.clear();
        ::close(fd);
    }
    // A last byte that cannot be read also gets the extra line end: at worst a blank line, which
    // the panel skips.
    if (last != "\n") planned.Bytes = "\r\n" + planned.Bytes;
    return planned;
}

std::string EncodeReceiveLogLine(const ReceiveLogLine& line) { return std::to_string(line.At) + "\n" + line.Bytes; }

std::optional<ReceiveLogLine> DecodeReceiveLogLine(const std::string& bytes) {
    const std::size_t end = bytes.find('\n');
    // An int64 has at most 19 digits, so a longer offset is refused before conversion.
    if (end == std::string::npos || end == 0 || end > 19) return std::nullopt;
    const std::string at = bytes.substr(0, end);
    if (at.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    ReceiveLogLine line;
    line.At = std::strtoll(at.c_str(), nullptr, 10);
    // Only the first newline separates, so bytes that themselves begin with a line end come back
    // unchanged.
    line.Bytes = bytes.substr(end + 1);
    // Written whole by a step: a line and its line end.
    if (line.Bytes.size() < 2 || line.Bytes.compare(line.Bytes.size() - 2, 2, "\r\n") != 0) return std::nullopt;
    return line;
}

Status AddReceiveLogLine(const std::string& programDirectory, const ReceiveLogLine& line, bool* anew) {
    const std::string log = ResolvedOrGiven(JoinPath(programDirectory, kReceiveLogFile));
    if (anew) *anew = false;
    const std::int64_t size = SizeOf(log);
    // A short read compares unequal, so a partly written line does not count as there.
    const auto holds = [&log](std::int64_t at, const std::string& bytes) {
        const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        std::string there;
        const bool read = fd >= 0 && ReadAt(fd, at, bytes.size(), there);
        if (fd >= 0) ::close(fd);
        return read && there == bytes;
    };
    // Written already where it was planned: nothing to do.
    if (size >= line.At + static_cast<std::int64_t>(line.Bytes.size()) && holds(line.At, line.Bytes)) {
        // A repeated step reports a log begun by this line just as the first writing would.
        if (anew) *anew = line.At == 0;
        return Status::Success();
    }
    // The log changed since the line was planned (emptied, cleared, or another program added
    // to it): the line goes where the log ends now, and the note says so first, so that a death
    // meanwhile never writes it twice.
    ReceiveLogLine now = line;
    // The leading line end suited the planned place only; it is decided afresh for the new one.
    std::string bare = line.Bytes;
    if (bare.rfind("\r\n", 0) == 0 && bare.size() > 2) bare.erase(0, 2);
    if (size <= 3) {
        // Offset 0 makes the open below truncate, which drops the few bytes left.
        now = {0, bare};
    } else if (size != line.At) {
        std::string last;
        const int in = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        if (in >= 0) {
            if (!ReadAt(in, size - 1, 1, last)) last.clear();
            ::close(in);
        }
        now = {size, (last == "\n" ? std::string() : std::string("\r\n")) + bare};
    }
    if (now.At != line.At || now.Bytes != line.Bytes) {
        const std::string note = JoinPath(programDirectory, kReceiveLogNoteFile);
        if (FileExists(note)) {
            // If the note cannot be replaced, the log stays untouched and the old note still
            // holds.
            if (Status noted = ReplaceFile(note, EncodeReceiveLogLine(now)); !noted) return noted;
        }
    }
    // Appending needs no seek, as At equals the size measured above whenever it is not 0.
    const int fd = now.At == 0 ? ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                               : ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Status::SystemFailure(log, "cannot be written", errno);
    const Status written = WriteAllTo(fd, now.Bytes, log);
    ::close(fd);
    if (written && anew) *anew = now.At == 0;
    return written;
}

}  // namespace tarnivex
