#include "common/forms/twip_layout.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace tarnivex {

TwipScale::TwipScale(double factor) : factor_(std::max(1.0, factor)) {}

TwipScale TwipScale::Of(const QWidget* window) {
    const QFontMetricsF metrics(window->font());
    static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double letter = metrics.horizontalAdvance(kAlphabet) / kAlphabet.size();
    return TwipScale(std::max(metrics.height() / kLayoutLineHeight, letter / kLayoutLetterWidth));
}

int TwipScale::Px(int twips) const {
    // At factor 1 this is the plain division, so an unscaled window keeps its old pixels.
    return static_cast<int>(twips * factor_ / kTwipsPerPixel);
}

QRect TwipScale::Rect(int left, int top, int width, int height) const {
    return {Px(left), Px(top), Px(width), Px(height)};
}

void PlaceControls(const TwipScale& scale, std::initializer_list<TwipControl> table) {
    for (const TwipControl& row : table) {
        if (row.Caption != nullptr) {
            const QString caption = QString::fromLatin1(row.Caption);
            if (auto* button = qobject_cast<QAbstractButton*>(row.Control)) button->setText(caption);
            else if (auto* label = qobject_cast<QLabel*>(row.Control)) label->setText(caption);
            else if (auto* frame = qobject_cast<QGroupBox*>(row.Control)) frame->setTitle(caption);
        }
        row.Control->setGeometry(scale.Rect(row.Left, row.Top, row.Width, row.Height));
    }
}

void PlaceWindow(QWidget* window, const TwipScale& scale, int left, int top, int width, int height) {
    window->setGeometry(scale.Rect(left, top, width, height));
}

void SizeWindow(QWidget* window, const TwipScale& scale, int width, int height) {
    window->resize(scale.Px(width), scale.Px(height));
}

}  // namespace tarnivex
