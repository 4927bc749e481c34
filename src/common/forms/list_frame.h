// The sunken status line at the foot of a window that offers entries to choose.
#pragma once

class QLabel;
class QWidget;

namespace tarnivex {

// The status line at the foot of a window: a sunken panel with its text at the right.
QLabel* NewStatusLine(QWidget* parent);

}  // namespace tarnivex
