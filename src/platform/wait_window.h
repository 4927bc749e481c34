// The window of a wait whose end nobody knows (another job holding the program folder): a
// caption, a busy indicator and Cancel. A Ui that can show one also is a WaitWindow; where none
// can be shown (a program running unattended), the progress window stands in and nothing cancels.
#pragma once

#include <string>

namespace tarnivex {

class Ui;

class WaitWindow {
public:
    virtual ~WaitWindow() = default;
    virtual void ShowWaiting(const std::string& caption) = 0;
    // True once the user has pressed Cancel (or closed the window) since ShowWaiting.
    virtual bool WaitCancelled() = 0;
    virtual void HideWaiting() = 0;
};

// The Ui's waiting window, or null when it has none.
WaitWindow* WaitWindowOf(Ui& ui);

}  // namespace tarnivex
