// The up-down control beside a number box: two small buttons that only report their clicks.
// It is not tied to its box; the window's step procedure reads the box and writes it back.
#pragma once

#include <QWidget>

class QToolButton;

namespace tarnivex {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;

signals:
    void UpClick();
    void DownClick();
};

}  // namespace tarnivex
