// The only way procedures talk to the user: message boxes, the progress window, pending events
// and timed waits. Programs wire it to Qt (platform/qt/qt_ui.h); tests wire it to a script.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <utility>

namespace tarnivex {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct Message {
    std::string title = "Tarnivex";
    std::string text;
    MessageIcon icon = MessageIcon::Exclamation;
    MessageButtons buttons = MessageButtons::Ok;
    // The button that Enter presses; Ok, Yes, Abort or Retry when not given.
    MessageAnswer defaultButton = MessageAnswer::Ok;
    bool beep = false;  // the system beep before the box
};

class Ui {
public:
    virtual ~Ui() = default;

    // Shows a modal message box and returns the button pressed.
    virtual MessageAnswer ShowMessage(const Message& message) = 0;

    // Progress window: a caption and a percentage bar (0..100).
    virtual void ShowProgress(const std::string& caption) = 0;
    virtual void SetProgress(int percent) = 0;
    virtual void HideProgress() = 0;

    // Handles the window events that are waiting, without blocking.
    virtual void ProcessEvents() = 0;
    // Handles events for up to the given milliseconds, returning early when there is nothing
    // more to do only if the implementation can block on its event source.
    virtual void WaitForEvents(int milliseconds) = 0;

    virtual void Beep() = 0;

    // The busy (hourglass) pointer over every window of the program; calls nest, so the pointer
    // returns only when each "on" has had its "off".
    virtual void SetBusyPointer(bool busy) = 0;
};

// The busy pointer for a scope: on when made, off when left, whatever way it is left.
class BusyPointer {
public:
    explicit BusyPointer(Ui& ui) : ui_(ui) { ui_.SetBusyPointer(true); }
    ~BusyPointer() { ui_.SetBusyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    Ui& ui_;
};

// "Tarnivex" box with the exclamation icon and OK; beep first when asked.
void Tell(Ui& ui, const std::string& text, bool beep = false);
// Yes/No question, No the default, exclamation icon; true when Yes was pressed.
bool AskYesNo(Ui& ui, const std::string& text, const std::string& title = "Tarnivex");

class TransferClock;

// Waits the full number of milliseconds from now while events keep flowing, at least every
// 10 ms. Each call has its own deadline, so a wait started inside another's event handling does
// not cut either short. The clock is the system's unless a test gives its own.
void TimedWait(Ui& ui, int milliseconds);
void TimedWait(Ui& ui, int milliseconds, TransferClock& clock);

// A Ui that shows nothing and answers every box with its default button (programs run
// unattended by tests, benchmarks).
class SilentUi : public Ui {
public:
    MessageAnswer ShowMessage(const Message& message) override;
    void ShowProgress(const std::string&) override {}
    void SetProgress(int) override {}
    void HideProgress() override {}
    void ProcessEvents() override {}
    void WaitForEvents(int milliseconds) override;
    void Beep() override {}
    void SetBusyPointer(bool) override {}
};

// A Ui for a program that runs without anyone to see its windows: each message box is written
// to the stream (standard error in the programs) with its title, its text and the answer
// taken, its default button; progress and beeps are left out.
class ConsoleUi : public Ui {
public:
    explicit ConsoleUi(std::ostream& out) : out_(out) {}
    MessageAnswer ShowMessage(const Message& message) override;
    void ShowProgress(const std::string&) override {}
    void SetProgress(int) override {}
    void HideProgress() override {}
    void ProcessEvents() override {}
    void WaitForEvents(int milliseconds) override;
    void Beep() override {}
    void SetBusyPointer(bool) override {}

private:
    std::ostream& out_;
};

// The test seam for a program started as a child (TARNIVEX_UI_LOG): each message box is appended
// to a file as one line instead of being shown, and answered with its default button, so that
// an unattended child never waits for a user. Progress, events and beeps go to `inner`.
// The line: program, title, text, buttons, answer, separated by tabs; in the text a line feed
// is written as "\n", a carriage return as "\r", a tab as "\t" and a backslash as "\\".
// A log that cannot be opened gets the box on standard error instead, as ConsoleUi writes it.
class LoggedUi : public Ui {
public:
    LoggedUi(Ui& inner, std::string program, std::string logFile)
        : inner_(inner), program_(std::move(program)), logFile_(std::move(logFile)) {}
    MessageAnswer ShowMessage(const Message& message) override;
    void ShowProgress(const std::string& caption) override { inner_.ShowProgress(caption); }
    void SetProgress(int percent) override { inner_.SetProgress(percent); }
    void HideProgress() override { inner_.HideProgress(); }
    void ProcessEvents() override { inner_.ProcessEvents(); }
    void WaitForEvents(int milliseconds) override { inner_.WaitForEvents(milliseconds); }
    void Beep() override {}
    void SetBusyPointer(bool busy) override { inner_.SetBusyPointer(busy); }

private:
    Ui& inner_;
    std::string program_;
    std::string logFile_;
};

// The line LoggedUi appends for a box (without its line feed).
std::string UiLogLine(const std::string& program, const Message& message);

// Captions of a box's buttons joined by "/" ("Yes/No/Cancel").
std::string ButtonsText(MessageButtons buttons);

// Caption of a message box button ("OK", "Cancel", ...).
const char* AnswerText(MessageAnswer answer);

// Shows what stopped a program (`cause`) the way the program reports a failed start, and gives
// the exit status.
using FailureReport = std::function<int(Ui& ui, const std::string& program, const std::string& cause)>;

// A program's work with whatever escapes it caught: std::bad_alloc ("Out Of Memory"), another
// std::exception (its text) or anything else ("Unknown Error") goes to `report`, whose status
// is returned. Should the report fail too, one line goes to standard error and the status is 1.
int RunGuarded(Ui& ui, const std::string& program, const std::function<int()>& body, const FailureReport& report);

}  // namespace tarnivex
