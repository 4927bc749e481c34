// The progress window of a pass that works through the records of a drawing file: a title and a
// bar that fills with the share of records done.
#pragma once

#include <string>

namespace tarnivex {

class Ui;

class FloodProgress {
public:
    // Shows the window with the pass's title; one step of (records + 1) counts as done.
    FloodProgress(Ui& ui, const std::string& title, long recordCount);
    // After each record; never beyond the total.
    void Step();
    // 100 %, then the window is hidden.
    void Finish();
    int Percent() const { return percent_; }

private:
    void Show();
    Ui& ui_;
    long total_;
    long done_ = 1;
    int percent_ = 0;
};

}  // namespace tarnivex
