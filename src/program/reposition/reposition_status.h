// What auto-reposition shows while it works: the program's name, the phase, and four frames
// side by side of 1, 2, 3 and 4 text boxes. The status window implements it; without a display
// nothing is shown, and tests record it.
#pragma once

#include <chrono>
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

// A window that shows every record and candidate would spend the run repainting: at most one
// repaint in each 50 ms. A refused repaint is owed (the window paints it at the next chance, so
// the last text is always shown); after a change of phase, frame or visibility the next repaint
// is made at once.
class RepaintLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{50};

    // True when the repaint asked for at `now` is to be made now.
    bool Due(Clock::time_point now) {
        if (forced_ || !painted_ || now - last_ >= kInterval) {
            forced_ = false;
            painted_ = true;
            owed_ = false;
            last_ = now;
            return true;
        }
        owed_ = true;
        return false;
    }
    void Force() { forced_ = true; }
    bool Owed() const { return owed_; }

private:
    Clock::time_point last_{};
    bool painted_ = false;
    bool forced_ = false;
    bool owed_ = false;
};

// Shows frame `frame` (1..4) and hides the others; 0 hides all four.
inline void ShowOnlyStatusFrame(RepositionStatus& status, int frame) {
    for (int f = 1; f <= 4; ++f) status.SetFrameVisible(f, f == frame);
}

}  // namespace tarnivex
