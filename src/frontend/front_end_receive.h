// The front end's panel of received programs: the lines of the receive log "Receive.lst".
#pragma once

#include <string>
#include <vector>

namespace tarnivex {

inline constexpr const char* kReceiveLogFile = "Receive.lst";

struct ReceivePanel {
    bool FrameVisible = false;
    std::vector<std::string> Lines;
};

// The panel from the log in the program folder: hidden when there is no log; a log shorter
// than 4 bytes is deleted and the panel hidden; otherwise every non-blank line, trimmed.
ReceivePanel FillReceiveList(const std::string& programDirectory);

// "Clear Receive List": the log is deleted (when it exists) and the panel hidden.
ReceivePanel ClearReceiveList(const std::string& programDirectory);

}  // namespace tarnivex
