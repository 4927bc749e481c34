/*
 * Stacks two small arrow buttons without gaps and forwards their clicks as the widget's own
 * UpClick and DownClick signals.
 */
#include "material/forms/up_down.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"

namespace tarnivex {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    FormRows<UpDown> rows(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rows.Add(Up, column, nullptr).On(&QToolButton::clicked, &UpDown::UpClick)->setArrowType(Qt::UpArrow);
    rows.Add(Down, column, nullptr).On(&QToolButton::clicked, &UpDown::DownClick)->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {Up, Down}) {
        // Holding a button down repeats its signal, and without a focus policy a click leaves the
        // focus where it was.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(18, 11);
    }
}

}  // namespace tarnivex
