/*
 * Fills a progress bar from a running step count and pumps events after each change.
 */
#include "common/flood_progress.h"

#include "platform/ui.h"

namespace tarnivex {

// Four records give a total of 5 and open the bar at 20 %; the total is never below 1.
FloodProgress::FloodProgress(Ui& ui, const std::string& title, long recordCount)
    : ui_(ui), total_(recordCount < 0 ? 1 : recordCount + 1) {
    ui_.ShowProgress(title);
    Show();
}

void FloodProgress::Show() {
    percent_ = static_cast<int>(100.0 * static_cast<double>(done_) / static_cast<double>(total_));
    ui_.SetProgress(percent_);
    ui_.ProcessEvents();
}

void FloodProgress::Step() {
    if (done_ < total_) ++done_;
    Show();
}

void FloodProgress::Finish() {
    percent_ = 100;
    ui_.SetProgress(100);
    ui_.ProcessEvents();
    ui_.HideProgress();
}

}  // namespace tarnivex
