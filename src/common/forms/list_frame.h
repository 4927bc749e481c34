// The list frame of a window that offers entries to choose: a group box with its lists one above
// the other and Ok and Cancel side by side at its foot; and the sunken status line of such a
// window. Widgets take their place in the tab order as they are made.
#pragma once

#include <QAbstractItemView>
#include <QString>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tarnivex {

class ListFrameBuilder {
public:
    ListFrameBuilder(const QString& title, QWidget* parent);
    ListFrameBuilder(const ListFrameBuilder&) = delete;
    ListFrameBuilder& operator=(const ListFrameBuilder&) = delete;

    QGroupBox* Frame() const { return frame_; }
    // A list below the ones added before.
    QListWidget* AddList(QAbstractItemView::SelectionMode mode);
    // Ok and Cancel, made now; they stand at the foot of the frame whenever they are made.
    void AddButtons(QPushButton*& ok, QPushButton*& cancel);

private:
    QGroupBox* frame_;
    QVBoxLayout* column_;
    int lists_ = 0;
};

// The status line at the foot of a window: a sunken panel with its text at the right.
QLabel* NewStatusLine(QWidget* parent);

}  // namespace tarnivex
