/*
 * Starts an Xvfb server through the shell, polls a file in the test's folder for the display
 * number it picks, and stops the server on destruction.
 */
#include "virtual_display.h"

#include <csignal>

#include <chrono>
#include <thread>

#include "common/text_format.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex::test {

XvfbDisplay::XvfbDisplay(const TempDir& dir) {
    const std::string number = dir / "xvfb-display";
    // With exec, Xvfb takes over the shell's process, so the SIGTERM sent to Pid() reaches the
    // server itself.
    auto server = StartProcess("/bin/sh", {"-c", "exec Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 >'" + number + "' 2>/dev/null"},
                               dir.Path());
    if (!server) return;
    server_ = std::move(*server);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && server_.Running()) {
        const std::string text = ReadFileBytes(number).value_or("");
        // The newline shows the number is complete: "99\n" gives ":99", while a bare "9" is read
        // again.
        if (!text.empty() && text.back() == '\n') {
            name_ = ":" + TrimBlanks(text.substr(0, text.size() - 1));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (server_.Valid() && server_.Running()) {
        kill(server_.Pid(), SIGTERM);
        server_.Wait();
    }
}

}  // namespace tarnivex::test
