/*
 * Decides from environment values whether windows can be shown and what a program does if not. The
 * overloads with parameters hold the rules and those without pass in getenv results, so the rules
 * can be run on any values. The ScreenCheck from FindScreen feeds ChooseUiMode, and its missing
 * text ends NoDisplayLine.
 */
#include "platform/display.h"

#include <cstdlib>

namespace tarnivex {

namespace {
// A variable set to an empty text counts as unset.
bool Set(const char* value) { return value != nullptr && *value != '\0'; }

ScreenCheck Found(Screen screen) { return {screen, {}}; }
ScreenCheck Missing(const std::string& what) { return {Screen::None, what + " is not set"}; }
}  // namespace

ScreenCheck FindScreen(const char* qpaPlatform, const char* display, const char* waylandDisplay) {
    if (Set(qpaPlatform)) {
        // "offscreen:option=value;..." names the platform before its options.
        std::string platform(qpaPlatform);
        // Without a colon find gives npos and the whole text is kept.
        platform = platform.substr(0, platform.find(':'));
        if (platform == "offscreen" || platform == "minimal") return Found(Screen::Headless);
        if (platform == "xcb") return Set(display) ? Found(Screen::Display) : Missing("DISPLAY");
        // A prefix match, so "wayland-egl" counts as well.
        if (platform.rfind("wayland", 0) == 0) {
            return Set(waylandDisplay) ? Found(Screen::Display) : Missing("WAYLAND_DISPLAY");
        }
        return Found(Screen::Display);
    }
    if (Set(display) || Set(waylandDisplay)) return Found(Screen::Display);
    return Missing("DISPLAY");
}

ScreenCheck FindScreen() {
    return FindScreen(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

UiMode ChooseUiMode(ProgramKind kind, const ScreenCheck& check) {
    // A window program also runs headless and stops only at None; an unattended one needs a real
    // display, so headless sends its boxes to the console.
    if (kind == ProgramKind::Window) return check.screen == Screen::None ? UiMode::NoDisplay : UiMode::Windows;
    return check.screen == Screen::Display ? UiMode::Windows : UiMode::Console;
}

std::string UiLogFile(const char* uiLog) { return Set(uiLog) ? std::string(uiLog) : std::string(); }

std::string UiLogFile() { return UiLogFile(std::getenv("TARNIVEX_UI_LOG")); }

std::string NoDisplayLine(const std::string& program, const ScreenCheck& check) {
    return program + " needs a graphical display: " + check.missing;
}

}  // namespace tarnivex
