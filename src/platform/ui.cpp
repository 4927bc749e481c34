#include "platform/ui.h"

#include <chrono>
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
    m.defaultButton = MessageAnswer::No;
    return ui.ShowMessage(m) == MessageAnswer::Yes;
}

void TimedWait(Ui& ui, int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        ui.WaitForEvents(static_cast<int>(left < 10 ? left : 10));
    }
    ui.ProcessEvents();
}

MessageAnswer SilentUi::ShowMessage(const Message& message) { return message.defaultButton; }

void SilentUi::WaitForEvents(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tarnivex
