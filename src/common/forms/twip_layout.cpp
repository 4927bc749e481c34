#include "common/forms/twip_layout.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWidget>

namespace tarnivex {

QFont FixedPitchFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch()) return font;
    font.setFamily("monospace");
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

namespace {

class FixedRowHeight : public QStyledItemDelegate {
public:
    FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};

}  // namespace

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

void SetCaption(QWidget* control, const char* caption) {
    if (caption == nullptr) return;
    const QString text = QString::fromLatin1(caption);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(text);
}

void PlaceControl(const TwipScale& scale, QWidget* control, const TwipBox& box) {
    // A frame drawn from above or left of its parent's edge (to hide its own edge there)
    // starts at the edge: nothing of it is cut off.
    QRect rect = scale.Rect(box.Left, box.Top, box.Width, box.Height);
    if (rect.left() < 0) rect.moveLeft(0);
    if (rect.top() < 0) rect.moveTop(0);
    control->setGeometry(rect);
}

void PlaceControls(const TwipScale& scale, std::initializer_list<TwipControl> table) {
    for (const TwipControl& row : table) {
        SetCaption(row.Control, row.Caption);
        PlaceControl(scale, row.Control, {row.Left, row.Top, row.Width, row.Height});
    }
}

void PlaceWindow(QWidget* window, const TwipScale& scale, int left, int top, int width, int height) {
    window->setGeometry(scale.Rect(left, top, width, height));
    // A window enlarged for its font may reach past a small screen from its place.
    KeepOnScreen(window);
}

void SizeWindow(QWidget* window, const TwipScale& scale, int width, int height) {
    window->resize(scale.Px(width), scale.Px(height));
}

void KeepOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint to = frame.topLeft();
    to.setX(std::max(room.left(), std::min(to.x(), room.right() + 1 - frame.width())));
    to.setY(std::max(room.top(), std::min(to.y(), room.bottom() + 1 - frame.height())));
    if (to != frame.topLeft()) window->move(to);
}

namespace {

// Rows of the given height, no horizontal bar to take a row's room.
void ShowRowsOf(QListWidget* list, int height) {
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QAbstractItemDelegate* before = list->itemDelegate();
    list->setItemDelegate(new FixedRowHeight(height, list));
    if (before != nullptr && before->parent() == list) before->deleteLater();
}

}  // namespace

void SetRowsShown(QListWidget* list, int rows) {
    rows = std::max(1, rows);
    const int frame = 2 * list->frameWidth();
    const int height = std::max(1, static_cast<int>(std::lround(double(list->height() - frame) / rows)));
    // The list takes the height of exactly those rows, a few pixels more or less than drawn.
    list->resize(list->width(), height * rows + frame);
    ShowRowsOf(list, height);
}

void FixRowsShown(QListWidget* list, int rows) {
    rows = std::max(1, rows);
    const int height = QFontMetrics(list->font()).lineSpacing() + 4;
    list->setFixedHeight(height * rows + 2 * list->frameWidth());
    ShowRowsOf(list, height);
}

}  // namespace tarnivex
