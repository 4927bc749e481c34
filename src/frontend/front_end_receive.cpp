/*
 * Turns the receive log into the panel's contents and deletes the log to clear it; nothing is kept
 * between calls.
 */
#include "frontend/front_end_receive.h"

#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

ReceivePanel FillReceiveList(const std::string& programDirectory) {
    ReceivePanel panel;
    const std::string log = JoinPath(programDirectory, kReceiveLogFile);
    const std::int64_t size = FileSize(log);
    if (size < 0) return panel;
    // A log of 0 to 3 bytes is removed, so the next fill finds none.
    if (size < 4) {
        RemoveFile(log);
        return panel;
    }
    const auto lines = ReadTextLines(log);
    if (!lines) return panel;
    for (const auto& line : *lines) {
        const std::string t = TrimBlanks(line);
        if (!t.empty()) panel.Lines.push_back(t);
    }
    // The frame shows even when every line was blank and Lines stays empty.
    panel.FrameVisible = true;
    return panel;
}

ReceivePanel ClearReceiveList(const std::string& programDirectory) {
    const std::string log = JoinPath(programDirectory, kReceiveLogFile);
    if (FileExists(log)) RemoveFile(log);
    return {};
}

}  // namespace tarnivex
