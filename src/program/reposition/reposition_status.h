// What auto-reposition shows while it works: the program's name, the phase, and four frames
// side by side of 1, 2, 3 and 4 text boxes. The status window implements it; without a display
// nothing is shown, and tests record it.
#pragma once

#include <string>

namespace tarnivex {

class RepositionStatus {
public:
    virtual ~RepositionStatus() = default;

    virtual void SetName(const std::string& text) = 0;             // NameLabel
    virtual void SetPhase(const std::string& text) = 0;            // StatusLabel
    virtual void SetFrameVisible(int frame, bool visible) = 0;     // StatusFrame(1..4)
    // Box `box` of frame `frame`: StBox1, StBox2(1..2), StBox3(1..3), StBox4(1..4).
    virtual void SetBox(int frame, int box, const std::string& text) = 0;
    virtual void SetBackgroundVisible(bool visible) = 0;           // RepoBck
    virtual void SetWindowVisible(bool visible) = 0;
    virtual void Repaint() = 0;
};

// No window: a run without a display.
class NoRepositionStatus : public RepositionStatus {
public:
    void SetName(const std::string&) override {}
    void SetPhase(const std::string&) override {}
    void SetFrameVisible(int, bool) override {}
    void SetBox(int, int, const std::string&) override {}
    void SetBackgroundVisible(bool) override {}
    void SetWindowVisible(bool) override {}
    void Repaint() override {}
};

// Shows frame `frame` (1..4) and hides the others; 0 hides all four.
inline void ShowOnlyStatusFrame(RepositionStatus& status, int frame) {
    for (int f = 1; f <= 4; ++f) status.SetFrameVisible(f, f == frame);
}

}  // namespace tarnivex
