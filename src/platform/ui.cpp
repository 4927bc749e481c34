/*
 * Turns short requests into message boxes for whichever Ui the caller holds, and supplies Ui
 * variants that answer a box with its default button instead of waiting for a person. In such runs
 * the default a helper sets therefore decides how the program goes on. LoggedUi falls back on a
 * temporary ConsoleUi when its file cannot be written. RunGuarded stands around a program's whole
 * body and turns an escaping exception into an exit status.
 */
#include "platform/ui.h"

#include "platform/clock.h"
#include "platform/wait_window.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <thread>

namespace tarnivex {

void Tell(Ui& ui, const std::string& text, bool beep) {
    Message m;
    m.text = text;
    m.beep = beep;
    ui.ShowMessage(m);
}

bool AskYesNo(Ui& ui, const std::string& text, const std::string& title) {
    Message m;
    m.title = title;
    m.text = text;
    m.buttons = MessageButtons::YesNo;
    // Set here because a Message starts with Ok, which this box does not have; the Uis that answer
    // by default thus make the function return false.
    m.defaultButton = MessageAnswer::No;
    return ui.ShowMessage(m) == MessageAnswer::Yes;
}

void TimedWait(Ui& ui, int milliseconds) { TimedWait(ui, milliseconds, SteadyTransferClock()); }

void TimedWait(Ui& ui, int milliseconds, TransferClock& clock) {
    // Slices of at most 10 ms: with 37 ms left it waits 10, with 4 left it waits 4, so the last
    // slice asks for no more than remains.
    clock.Pause(milliseconds, [&ui](int left) { ui.WaitForEvents(left < 10 ? left : 10); });
    ui.ProcessEvents();
}

MessageAnswer SilentUi::ShowMessage(const Message& message) { return message.defaultButton; }

void SilentUi::WaitForEvents(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

const char* AnswerText(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Ok: return "OK";
        case MessageAnswer::Cancel: return "Cancel";
        case MessageAnswer::Abort: return "Abort";
        case MessageAnswer::Retry: return "Retry";
        case MessageAnswer::Ignore: return "Ignore";
        case MessageAnswer::Yes: return "Yes";
        case MessageAnswer::No: return "No";
    }
    return "OK";
}

// "Title: first line", the text's further lines indented under it, then the answer taken.
MessageAnswer ConsoleUi::ShowMessage(const Message& message) {
    std::string text = message.title + ": ";
    bool lineStart = false;
    for (const char c : message.text) {
        // The indent waits for a line's first character, so an empty line gets no trailing blanks.
        if (lineStart && c != '\n') text += "    ";
        text += c;
        lineStart = c == '\n';
    }
    out_ << text << "\n    [answer: " << AnswerText(message.defaultButton) << "]" << std::endl;
    return message.defaultButton;
}

std::string ButtonsText(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok: return "OK";
        case MessageButtons::OkCancel: return "OK/Cancel";
        case MessageButtons::AbortRetryIgnore: return "Abort/Retry/Ignore";
        case MessageButtons::YesNoCancel: return "Yes/No/Cancel";
        case MessageButtons::YesNo: return "Yes/No";
        case MessageButtons::RetryCancel: return "Retry/Cancel";
    }
    return "OK";
}

std::string UiLogLine(const std::string& program, const Message& message) {
    std::string text;
    for (const char c : message.text) {
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\\') {
            text += "\\\\";
        } else if (c == '\r') {
            text += "\\r";
        } else {
            text += c;
        }
    }
    return program + '\t' + message.title + '\t' + text + '\t' + ButtonsText(message.buttons) + '\t' +
           AnswerText(message.defaultButton);
}

MessageAnswer LoggedUi::ShowMessage(const Message& message) {
    // Opened for each box: children started one after another share the file.
    std::ofstream log(logFile_, std::ios::binary | std::ios::app);
    log << UiLogLine(program_, message) << '\n';
    // Flushed before the test, since a failed write may show only then; a failed open leaves the
    // stream failed too, so one test covers both.
    log.flush();
    if (!log) {
        ConsoleUi console(std::cerr);
        std::cerr << program_ << ": cannot append to " << logFile_ << std::endl;
        return console.ShowMessage(message);
    }
    return message.defaultButton;
}

int RunGuarded(Ui& ui, const std::string& program, const std::function<int()>& body, const FailureReport& report) {
    std::string cause;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        cause = "Out Of Memory";
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "Unknown Error";
    }
    try {
        const int status = report(ui, program, cause);
        // A report that returns 0 still ends in 1, so a stopped program does not exit as a
        // success.
        return status != 0 ? status : 1;
    } catch (...) {
        std::cerr << program << ": " << cause << std::endl;
        return 1;
    }
}

void ConsoleUi::WaitForEvents(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Ui and WaitWindow are unrelated classes, so the cast looks at the object's real class. The
// result is the same object, not a new one to delete.
WaitWindow* WaitWindowOf(Ui& ui) { return dynamic_cast<WaitWindow*>(&ui); }

}  // namespace tarnivex
