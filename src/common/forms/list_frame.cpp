/*
 * Creates the sunken, right-aligned label; the given parent owns it, so callers need not delete
 * it.
 */
#include "common/forms/list_frame.h"

#include <QLabel>

namespace tarnivex {

QLabel* NewStatusLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace tarnivex
