// Whether a program can show windows, and what it does when it cannot. One switch for every
// program: a program whose job is a window needs a display and stops without one; a program
// that works unattended shows its message boxes when there is a display and otherwise writes
// them to standard error, taking each box's default answer.
#pragma once

#include <string>

namespace tarnivex {

enum class Screen {
    Display,   // windows reach a user
    Headless,  // Qt draws into memory (QT_QPA_PLATFORM offscreen or minimal): nobody sees them
    None,      // no display to connect to
};

struct ScreenCheck {
    Screen screen = Screen::None;
    std::string missing;  // for None: what is missing ("DISPLAY is not set")
};

// From the variables Qt itself reads (null for unset): an explicit platform decides first
// (offscreen and minimal are headless, xcb needs DISPLAY, wayland needs WAYLAND_DISPLAY, any
// other is trusted to show windows); without one, DISPLAY or WAYLAND_DISPLAY must be set.
ScreenCheck FindScreen(const char* qpaPlatform, const char* display, const char* waylandDisplay);
// The same from this process's environment.
ScreenCheck FindScreen();

enum class ProgramKind { Window, Unattended };
enum class UiMode {
    Windows,    // message boxes and windows as usual
    Console,    // message boxes to standard error, default answers taken
    NoDisplay,  // the program cannot run: say so in one line and end with status 1
};

UiMode ChooseUiMode(ProgramKind kind, const ScreenCheck& check);

// The file that takes a child's message boxes (platform/ui.h LoggedUi): the value of
// TARNIVEX_UI_LOG, "" when it is unset or empty. Only tests set it.
std::string UiLogFile(const char* uiLog);
std::string UiLogFile();

// The one line a window program prints without a display:
// "Tarnivex32 needs a graphical display: DISPLAY is not set".
std::string NoDisplayLine(const std::string& program, const ScreenCheck& check);

}  // namespace tarnivex
