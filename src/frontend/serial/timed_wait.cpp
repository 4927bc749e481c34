/*
 * Bounds a requested pause and runs it through TimedWait, on the steady clock unless the caller
 * brings one.
 */
#include "frontend/serial/timed_wait.h"

#include "platform/clock.h"
#include "platform/ui.h"

namespace tarnivex {

int WaitInterval(std::int32_t milliseconds) {
    if (milliseconds < 1) return 0;
    // The excess is dropped, not waited in a second round: 70000 gives 65535.
    return milliseconds > 65535 ? 65535 : static_cast<int>(milliseconds);
}

void WaitWithTimer(Ui& ui, std::int32_t milliseconds) { WaitWithTimer(ui, SteadyTransferClock(), milliseconds); }

void WaitWithTimer(Ui& ui, TransferClock& clock, std::int32_t milliseconds) {
    const int interval = WaitInterval(milliseconds);
    // A request of 0 or -5 returns here without entering TimedWait.
    if (interval == 0) return;
    TimedWait(ui, interval, clock);
}

}  // namespace tarnivex
