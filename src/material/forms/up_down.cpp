#include "material/forms/up_down.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace tarnivex {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Up = new QToolButton(this);
    Down = new QToolButton(this);
    Up->setArrowType(Qt::UpArrow);
    Down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {Up, Down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 11);
        column->addWidget(button);
    }
    connect(Up, &QToolButton::clicked, this, &UpDown::UpClick);
    connect(Down, &QToolButton::clicked, this, &UpDown::DownClick);
}

}  // namespace tarnivex
