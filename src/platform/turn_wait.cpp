// The one wait for a turn: every lock and turn of the suite that another program may hold is
// waited for here, so that every wait tells its holder, can be given up and has its bound.
#include "platform/turn_wait.h"

#include <chrono>
#include <thread>

#include "platform/ui.h"
#include "platform/wait_window.h"

namespace tarnivex {

TurnWait::TurnWait(Ui* ui, TurnBound bound) : ui_(ui), bound_(bound) {}

TurnWait::~TurnWait() { Stop(); }

void TurnWait::Stop() {
    if (window_) window_->HideWaiting();
    window_ = nullptr;
}

bool TurnWait::Turn(const std::function<std::string()>& waiting) {
    const int look = looks_++;
    if (!ui_) {
        // Asked of the holder when the wait starts and when it ends, not at every look.
        if (look == 0 || look >= bound_.UnwatchedLooks) waiting_ = waiting();
        if (look >= bound_.UnwatchedLooks) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(bound_.LookPause));
        return true;
    }
    if (look < bound_.QuietLooks) {
        ui_->WaitForEvents(bound_.LookPause);
        return true;
    }
    std::string now = waiting();
    if (WaitWindow* const window = WaitWindowOf(*ui_)) {
        // Another program may hold it by now.
        if (!window_ || now != waiting_) window->ShowWaiting(now);
        window_ = window;
        waiting_ = std::move(now);
        ui_->WaitForEvents(bound_.LookPause);
        if (!window->WaitCancelled()) return true;
        Stop();
        return false;
    }
    // Nobody may be there to watch a window: the question's default gives up.
    waiting_ = std::move(now);
    Message question;
    question.text = waiting_ + " ?\n\nRetry When It Has Finished ?";
    question.buttons = MessageButtons::RetryCancel;
    question.defaultButton = MessageAnswer::Cancel;
    return ui_->ShowMessage(question) == MessageAnswer::Retry;
}

namespace {

TurnWaited Wait(Ui* ui, const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                const TurnBound& bound) {
    TurnWait wait(ui, bound);
    TurnWaited waited;
    for (;;) {
        const TurnLook found = look();
        if (found != TurnLook::Held) {
            waited.How = found == TurnLook::Taken ? TurnWaited::End::Taken : TurnWaited::End::Other;
            waited.Waiting = wait.Waiting();
            return waited;
        }
        if (!wait.Turn(waiting)) {
            waited.How = TurnWaited::End::GaveUp;
            waited.Waiting = wait.Waiting();
            return waited;
        }
    }
}

}  // namespace

TurnWaited WaitForTurn(Ui& ui, const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                       const TurnBound& bound) {
    return Wait(&ui, look, waiting, bound);
}

TurnWaited WaitForTurn(const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                       const TurnBound& bound) {
    return Wait(nullptr, look, waiting, bound);
}

}  // namespace tarnivex
