// A control playing its items on its own thread.
#include "random_schedule_runner.h"

namespace tarnivex::random_schedule {

// Hands an item to the playing thread, which waits out its gap, sends it chunk by chunk and takes
// it off the queue only once it is done. Only the pointer is kept, so the item must stay where it
// is until then.
void Player::Queue(const Item* item) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(item);
        idle_ = false;
    }
    changed_.notify_all();
}

// Waits in slices of at most 20 ms and reads the clock anew each time, so a clock that is skipped
// ahead ends the wait early. False means the wait was broken off.
bool Player::WaitUntil(TransferClock::time_point at) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(at - clock_.Now());
        if (left.count() <= 0) return true;
        if (!Wait(std::min<std::chrono::milliseconds>(left, 20ms))) return false;
    }
}

void Player::Run() {
    for (;;) {
        const Item* item = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            item = queue_.front();
        }
        // A long gap must also count from when the earlier bytes were read, or a slow reader would
        // use up part of the quiet.
        const auto from = item->gapBefore >= quietMs_ ? std::max(LastEnd(), ReadAll()) : LastEnd();
        if (!WaitUntil(from + std::chrono::milliseconds(item->gapBefore))) return;
        Hold();
        const std::string bytes = item->Bytes();
        std::size_t at = 0;
        for (std::size_t i = 0; i < item->ends.size(); ++i) {
            const std::string chunk = bytes.substr(at, item->ends[i] - at);
            control_().Send(chunk);
            at = item->ends[i];
            sent_ += chunk.size();
            {
                std::lock_guard lock(mutex_);
                log_ += chunk;
                lastEnd_ = clock_.Now();
            }
            if (i + 1 >= item->ends.size() || item->pauses[i] <= 0) continue;
            if (item->pauses[i] >= quietMs_) {
                // Meant to outlast the time-out: on the receive's clock, from what was read.
                const auto read = ReadAll();
                Release();
                if (!WaitUntil(std::max(read, clock_.Now()) + std::chrono::milliseconds(item->pauses[i]))) return;
                Hold();
            } else if (!Wait(std::chrono::milliseconds(item->pauses[i]))) {
                // The hold is still on here, unlike at the return above, which comes after its
                // release.
                Release();
                return;
            }
        }
        if (holding_) (void)ReadAll();
        Release();
        std::lock_guard lock(mutex_);
        lastEnd_ = clock_.Now();
        queue_.pop_front();
        // Set under the same lock as lastEnd_, so whoever sees the player idle finds the final end
        // time.
        idle_ = queue_.empty();
    }
}

}  // namespace tarnivex::random_schedule
