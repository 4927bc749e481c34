// A virtual X display of its own for a test that must see a child program's window, ended with
// the test (Xvfb, installed by scripts/setup).
#pragma once

#include <string>

#include "platform/process.h"

namespace tarnivex::test {

class TempDir;

class XvfbDisplay {
public:
    // The server writes its display number into a file of `dir` once it takes connections.
    explicit XvfbDisplay(const TempDir& dir);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":n"; empty when the server did not start.
    const std::string& Name() const { return name_; }

private:
    ChildProcess server_;
    std::string name_;
};

}  // namespace tarnivex::test
