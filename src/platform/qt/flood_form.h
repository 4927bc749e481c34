// The progress window of the long passes over a drawing: the pass's title and a bar that fills
// from left to right.
#pragma once

#include <QWidget>

#include <functional>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnivex {

class FloodForm : public QWidget {
public:
    explicit FloodForm(QWidget* parent = nullptr);

    QLabel* FloodLabel = nullptr;
    QProgressBar* FloodBar = nullptr;
};

// The window of a wait of unknown length (another job holding the program folder): its
// caption, a bar that runs to and fro while the program looks, and Cancel. Cancel and the
// window's close button both call OnCancel.
class WaitForm : public QWidget {
public:
    explicit WaitForm(QWidget* parent = nullptr);

    QLabel* WaitLabel = nullptr;
    QProgressBar* WaitBar = nullptr;
    QPushButton* CancelButton = nullptr;
    std::function<void()> OnCancel;

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace tarnivex
