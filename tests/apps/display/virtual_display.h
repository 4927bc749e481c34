// A virtual X display for the tests that run the built programs' windows.
#pragma once

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <string>
#include <thread>

#include "common/text_format.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex::test {

// A virtual X display of its own, ended with the test.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const TempDir& dir) {
        const std::string number = dir / "display";
        auto server = StartProcess("/bin/sh", {"-c", "exec Xvfb -displayfd 1 -nolisten tcp -noreset -screen 0 1024x768x24 >'" + number + "' 2>/dev/null"},
                                   dir.Path());
        if (!server) return;
        server_ = std::move(*server);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && server_.Running()) {
            // The number is written once the server takes connections.
            const std::string text = ReadFileBytes(number).value_or("");
            if (!text.empty() && text.back() == '\n') {
                name_ = ":" + TrimBlanks(text.substr(0, text.size() - 1));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~VirtualDisplay() {
        if (server_.Valid() && server_.Running()) {
            kill(server_.Pid(), SIGTERM);
            server_.Wait();
        }
    }
    const std::string& Name() const { return name_; }
    // The programs started from now on show their windows here.
    void Use() const {
        setenv("DISPLAY", name_.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
    }

private:
    ChildProcess server_;
    std::string name_;
};

}  // namespace tarnivex::test
