// The status window of auto-reposition: the program's name, the phase, and four frames side by
// side of 1, 2, 3 and 4 text boxes for the counts and clamp positions of the run. It asks
// nothing; the run shows, fills and hides it through RepositionStatus.
#pragma once

#include <array>

#include <QWidget>

#include "program/reposition/reposition_status.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tarnivex {

class RodexilForm : public QWidget, public RepositionStatus {
    Q_OBJECT
public:
    explicit RodexilForm(QWidget* parent = nullptr);

    void SetName(const std::string& text) override;
    void SetPhase(const std::string& text) override;
    void SetFrameVisible(int frame, bool visible) override;
    void SetBox(int frame, int box, const std::string& text) override;
    void SetBackgroundVisible(bool visible) override;
    void SetWindowVisible(bool visible) override;
    void Repaint() override;

    QLabel* RepoBck = nullptr;  // the window's background
    QLabel* NameLabel = nullptr;
    QLabel* StatusLabel = nullptr;
    std::array<QGroupBox*, 5> StatusFrame{};  // 1..4
    QLineEdit* StBox1 = nullptr;
    std::array<QLineEdit*, 3> StBox2{};       // 1..2
    std::array<QLineEdit*, 4> StBox3{};       // 1..3
    std::array<QLineEdit*, 5> StBox4{};       // 1..4

    // The box `box` of frame `frame`; null outside the frames' boxes.
    QLineEdit* Box(int frame, int box) const;

private:
    RepaintLimiter limiter_;
};

}  // namespace tarnivex
