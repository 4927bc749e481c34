/*
 * Paints three texts on one framed line; SetTexts only stores them and asks for a repaint, which
 * Qt delivers later through paintEvent.
 */
#include "common/forms/status_strip.h"

#include <QPainter>

#include "platform/qt/qt_text.h"

namespace tarnivex {

StatusStrip::StatusStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(fontMetrics().height() + 8);
    setAutoFillBackground(true);
}

void StatusStrip::SetTexts(const StatusStripTexts& texts) {
    texts_ = texts;
    ++redraws_;
    update();
}

void StatusStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // drawRect's outline reaches one pixel beyond the given width and height, so the right and
    // bottom edges are drawn in by 1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, ToQString(texts_.Left));
    painter.drawText(inner, Qt::AlignHCenter | Qt::AlignVCenter, ToQString(texts_.Centre));
    painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, ToQString(texts_.Right));
}

}  // namespace tarnivex
