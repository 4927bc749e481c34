// The one wait for a turn: every lock and turn of the suite that another program may hold is
// waited for here, so that every wait tells its holder, can be given up and has its bound.
#include "platform/turn_wait.h"

#include <chrono>
#include <thread>

#include "platform/ui.h"
#include "platform/wait_window.h"

namespace tarnivex {

TurnWaited WaitForTurn(Ui& ui, const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                       const TurnBound& bound) {
    TurnWaited waited;
    const auto end = [&](TurnLook found) {
        waited.How = found == TurnLook::Taken ? TurnWaited::End::Taken : TurnWaited::End::Other;
        return waited;
    };
    TurnLook found = look();
    if (found != TurnLook::Held) return end(found);
    for (int quiet = 0; quiet < bound.QuietLooks; ++quiet) {
        ui.WaitForEvents(bound.LookPause);
        if ((found = look()) != TurnLook::Held) return end(found);
    }
    waited.Waiting = waiting();
    WaitWindow* const window = WaitWindowOf(ui);
    if (!window) {
        // Nobody may be there to watch a window: the question's default gives up.
        for (;;) {
            Message question;
            question.text = waited.Waiting + " ?\n\nRetry When It Has Finished ?";
            question.buttons = MessageButtons::RetryCancel;
            question.defaultButton = MessageAnswer::Cancel;
            if (ui.ShowMessage(question) != MessageAnswer::Retry) {
                waited.How = TurnWaited::End::GaveUp;
                return waited;
            }
            if ((found = look()) != TurnLook::Held) return end(found);
            waited.Waiting = waiting();
        }
    }
    window->ShowWaiting(waited.Waiting);
    for (;;) {
        ui.WaitForEvents(bound.LookPause);
        if (window->WaitCancelled()) {
            window->HideWaiting();
            waited.How = TurnWaited::End::GaveUp;
            return waited;
        }
        if ((found = look()) != TurnLook::Held) {
            window->HideWaiting();
            return end(found);
        }
        // Another program may hold it by now.
        if (std::string now = waiting(); now != waited.Waiting) {
            waited.Waiting = std::move(now);
            window->ShowWaiting(waited.Waiting);
        }
    }
}

TurnWaited WaitForTurn(const std::function<TurnLook()>& look, const std::function<std::string()>& waiting,
                       const TurnBound& bound) {
    TurnWaited waited;
    for (int looked = 0;; ++looked) {
        const TurnLook found = look();
        if (found != TurnLook::Held) {
            waited.How = found == TurnLook::Taken ? TurnWaited::End::Taken : TurnWaited::End::Other;
            return waited;
        }
        // Asked of the holder when the wait starts and when it ends, not at every look.
        if (looked == 0 || looked >= bound.UnwatchedLooks) waited.Waiting = waiting();
        if (looked >= bound.UnwatchedLooks) {
            waited.How = TurnWaited::End::GaveUp;
            return waited;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(bound.LookPause));
    }
}

}  // namespace tarnivex
