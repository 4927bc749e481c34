// The front end's panel of received programs and the receive log "Receive.lst" behind it. The log
// is only ever appended to, one line per program, and the panel shows its newest lines: neither
// a program filed nor a start costs more the longer the log has grown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

inline constexpr const char* kReceiveLogFile = "Receive.lst";
// The panel lists this many of the log's newest lines; the log itself keeps every line.
inline constexpr std::size_t kReceiveListShown = 1000;

struct ReceivePanel {
    bool FrameVisible = false;
    std::vector<std::string> Lines;
};

// The panel from the log in the program folder: hidden when there is no log; a log shorter
// than 4 bytes is deleted and the panel hidden; otherwise its non-blank lines, trimmed, the
// newest kReceiveListShown of them. Only the log's end is read.
ReceivePanel FillReceiveList(const std::string& programDirectory);

// "Clear Receive List": the log is deleted (when it exists) and the panel hidden.
ReceivePanel ClearReceiveList(const std::string& programDirectory);

// A line to be added to the log, planned before the step that files its program and written
// after it: the log's size when it was planned and the bytes it adds there (a line end first
// where the log's last line has none). A log of 3 bytes or less counts as empty and is started
// anew with the line.
struct ReceiveLogLine {
    std::int64_t At = 0;  // 0: the log is started anew
    std::string Bytes;
};
ReceiveLogLine PlanReceiveLogLine(const std::string& programDirectory, const std::string& line);
// The note a step leaves of its log line ("Receive.add" in the program folder), so that a death
// between the step and the log's write neither loses the line nor writes it twice.
inline constexpr const char* kReceiveLogNoteFile = "Receive.add";
std::string EncodeReceiveLogLine(const ReceiveLogLine& line);
std::optional<ReceiveLogLine> DecodeReceiveLogLine(const std::string& bytes);
// Writes the planned line unless the log holds it already where it was planned; a log emptied
// or cleared meanwhile is started anew with it. Synced before it returns. `anew`: the log holds
// this line alone now.
Status AddReceiveLogLine(const std::string& programDirectory, const ReceiveLogLine& line, bool* anew = nullptr);

}  // namespace tarnivex
