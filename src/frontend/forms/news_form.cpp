#include "frontend/forms/news_form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/files.h"
#include "platform/qt/qt_text.h"
#include "platform/serial_termios.h"

namespace tarnivex {

namespace {

// Notices of other front ends beyond this many share the last place.
constexpr int kNoticePlaces = 8;
// One place from the next: a title bar and a little, so that each one's title shows.
constexpr int kNoticePlaceStep = 40;

}  // namespace

std::string NoticePlaceFile(int place) {
    return JoinPath(SharedLockFolder(), "Tarnivex Notice " + std::to_string(place + 1) + ".lock");
}

NewsForm::NewsForm(QWidget* parent) : QDialog(parent) {
    setObjectName("NewsForm");
    setWindowTitle("Background Receive");
    setModal(false);
    // Never the focus: what the user types stays with the window in use, and a click on this
    // one (to scroll it, to close it) takes nothing from it either.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    FormRows<NewsForm> rows(this);
    auto* layout = new QVBoxLayout(this);
    rows.Add(NewsLabel, layout, nullptr);
    rows.Add(NewsList, layout, nullptr)->setSelectionMode(QAbstractItemView::NoSelection);
    NewsList->setFocusPolicy(Qt::NoFocus);
    NewsList->setWordWrap(true);
    NewsList->setTextElideMode(Qt::ElideNone);
    NewsList->setAlternatingRowColors(true);
    // A message's top is never scrolled half out of view: the list moves a message at a time.
    NewsList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A gap and a rule between two messages, so that each reads as one.
    NewsList->setStyleSheet("QListWidget::item { padding: 6px 4px; border-bottom: 1px solid palette(mid); }");
    NewsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    NewsList->setResizeMode(QListView::Adjust);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    layout->addLayout(buttons);
    rows.Add(NewsClose, buttons, "Close").On(&QPushButton::clicked, &NewsForm::NewsClose_Click);
    NewsClose->setFocusPolicy(Qt::NoFocus);
    NewsClose->setAutoDefault(false);
    resize(680, 300);
    ShowCount();
}

void NewsForm::Add(const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    if (QWidget* active = QApplication::activeWindow(); active && active != this) inUse_ = active;
    for (const std::string& text : texts) {
        texts_.push_back(text);
        NewsList->addItem(ToQString(text));
    }
    ShowCount();
    NewsList->scrollToBottom();
    if (isVisible()) return;
    placeNumber_ = TakePlace();
    PlaceAway();
    show();
}

int NewsForm::TakePlace() {
    for (int place = 0; place < kNoticePlaces; ++place) {
        // A folder that takes no lock leaves the notice at the first place.
        if (place_.TryLock(NoticePlaceFile(place), "Background Receive") != OwnerLock::Outcome::HeldByAnother)
            return place;
    }
    return kNoticePlaces - 1;
}

void NewsForm::ShowCount() {
    const std::size_t n = texts_.size();
    NewsLabel->setText(ToQString(std::to_string(n) + (n == 1 ? " Message" : " Messages")));
}

void NewsForm::NewsClose_Click() {
    hide();
    place_.Unlock();
    texts_.clear();
    NewsList->clear();
    ShowCount();
}

void NewsForm::closeEvent(QCloseEvent* event) {
    NewsClose_Click();
    event->accept();
}

void NewsForm::reject() { NewsClose_Click(); }

bool NewsForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && inUse_ && inUse_->isVisible()) {
        // Never the focus, even where the platform gives it to every window shown.
        QTimer::singleShot(0, this, [back = inUse_] {
            if (back && back->isVisible()) back->activateWindow();
        });
    }
    return QDialog::event(event);
}

void NewsForm::PlaceAway() {
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame is not known before the first show: a title bar's worth is allowed for.
    const QSize size = this->size() + QSize(8, 32);
    std::vector<QRect> others;
    QRect mainFrame;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || w->isMinimized()) continue;
        if (w == main) mainFrame = w->frameGeometry();
        else others.push_back(w->frameGeometry());
    }
    std::vector<QPoint> tries;
    if (mainFrame.isValid()) {
        tries.push_back({mainFrame.right() + 1, mainFrame.bottom() + 1 - size.height()});
        tries.push_back({mainFrame.right() + 1 - size.width(), mainFrame.bottom() + 1});
        tries.push_back({mainFrame.left(), mainFrame.bottom() + 1});
        tries.push_back({mainFrame.left() - size.width(), mainFrame.bottom() + 1 - size.height()});
    }
    tries.push_back({area.right() + 1 - size.width(), area.bottom() + 1 - size.height()});
    tries.push_back({area.left(), area.bottom() + 1 - size.height()});
    tries.push_back({area.right() + 1 - size.width(), area.top()});
    tries.push_back({area.left(), area.top()});
    const auto clear = [&](const QRect& place, bool overMain) {
        if (!area.contains(place)) return false;
        if (!overMain && mainFrame.isValid() && place.intersects(mainFrame)) return false;
        for (const QRect& other : others)
            if (place.intersects(other)) return false;
        return true;
    };
    // A step for each notice of another front end up before this one, down and right as windows
    // cascade (each title in view), or up and left where the screen's edge leaves more room.
    const auto onScreen = [&](QPoint at) {
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
        return at;
    };
    const auto moveTo = [&](const QPoint& at) {
        const QPoint step = QPoint(kNoticePlaceStep, kNoticePlaceStep) * placeNumber_;
        const QPoint down = onScreen(at + step);
        const QPoint up = onScreen(at - step);
        move((down - at).manhattanLength() >= (up - at).manhattanLength() ? down : up);
    };
    // Beside everything first; else over the main window but beside its dialogs.
    for (const bool overMain : {false, true}) {
        for (const QPoint& at : tries) {
            if (clear(QRect(at, size), overMain)) {
                moveTo(at);
                return;
            }
        }
    }
    moveTo(tries[tries.size() - 4]);
}

}  // namespace tarnivex
