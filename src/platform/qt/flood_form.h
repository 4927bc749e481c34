// The progress window of the long passes over a drawing: the pass's title and a bar that fills
// from left to right.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tarnivex {

class FloodForm : public QWidget {
public:
    explicit FloodForm(QWidget* parent = nullptr);

    QLabel* FloodLabel = nullptr;
    QProgressBar* FloodBar = nullptr;
};

}  // namespace tarnivex
