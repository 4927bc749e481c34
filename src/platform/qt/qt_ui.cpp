/*
 * Shows message boxes and two reusable windows, one for progress and one for waiting, each built
 * on first use and afterwards only shown and hidden. Plain pointers to their labels and bar are
 * kept beside the owning pointers and are null until the window's getter has run. Cancel in the
 * waiting window only sets a flag, which ShowWaiting() clears and the caller polls with
 * WaitCancelled(); the click is seen only while events run, as in ProcessEvents() or
 * WaitForEvents().
 */
#include "platform/qt/qt_ui.h"

#include "platform/qt/flood_form.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tarnivex {

QtUi::QtUi(QWidget* parent) : parent_(parent) {}
QtUi::~QtUi() = default;

namespace {
QMessageBox::StandardButton ToStandard(MessageAnswer a) {
    switch (a) {
        case MessageAnswer::Ok: return QMessageBox::Ok;
        case MessageAnswer::Cancel: return QMessageBox::Cancel;
        case MessageAnswer::Abort: return QMessageBox::Abort;
        case MessageAnswer::Retry: return QMessageBox::Retry;
        case MessageAnswer::Ignore: return QMessageBox::Ignore;
        case MessageAnswer::Yes: return QMessageBox::Yes;
        case MessageAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Takes an int because that is what exec() returns; Ok and any button without a case of its own
// come back as Ok.
MessageAnswer FromStandard(int b) {
    switch (b) {
        case QMessageBox::Cancel: return MessageAnswer::Cancel;
        case QMessageBox::Abort: return MessageAnswer::Abort;
        case QMessageBox::Retry: return MessageAnswer::Retry;
        case QMessageBox::Ignore: return MessageAnswer::Ignore;
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        default: return MessageAnswer::Ok;
    }
}
}  // namespace

MessageAnswer QtUi::ShowMessage(const Message& message) {
    if (message.beep) QApplication::beep();
    // A box belongs over the dialog the user is in: kept above it by the window manager, never
    // left behind it while it holds every click the dialog is given.
    QWidget* over = QApplication::activeModalWidget();
    QMessageBox box(over != nullptr ? over : parent_);
    box.setWindowTitle(ToQString(message.title));
    // A "!" or "?" stays with the word before it when the box wraps a long line.
    QString text = ToQString(message.text);
    // U+00A0 is the no-break space; a mark with no space before it is left as it is.
    text.replace(QStringLiteral(" !"), QString(QChar(0x00A0)) + QLatin1Char('!'));
    text.replace(QStringLiteral(" ?"), QString(QChar(0x00A0)) + QLatin1Char('?'));
    box.setText(text);
    switch (message.icon) {
        case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    QMessageBox::StandardButtons buttons;
    switch (message.buttons) {
        case MessageButtons::Ok: buttons = QMessageBox::Ok; break;
        case MessageButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MessageButtons::AbortRetryIgnore:
            buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
        case MessageButtons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
        case MessageButtons::RetryCancel: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(buttons);
    // The default is looked up among the buttons already in the box, so it has to come after
    // setStandardButtons.
    box.setDefaultButton(ToStandard(message.defaultButton));
    // exec() runs its own event loop, so timers and other events are still handled until the user
    // answers.
    return FromStandard(box.exec());
}

QWidget* QtUi::ProgressWindow() {
    if (!progressWindow_) {
        // The parent is the one in force at first use; a later SetParent does not move a window
        // already made.
        auto form = std::make_unique<FloodForm>(parent_);
        // The parts are fetched before the move, since the owning pointer knows the form only as a
        // QWidget.
        caption_ = form->FloodLabel;
        bar_ = form->FloodBar;
        progressWindow_ = std::move(form);
    }
    return progressWindow_.get();
}

void QtUi::ShowProgress(const std::string& caption) {
    QWidget* w = ProgressWindow();
    w->setWindowTitle(ToQString(caption));
    caption_->setText(ToQString(caption));
    // The window is reused, so the bar would otherwise open at the last pass's value.
    bar_->setValue(0);
    w->show();
    // Lets the window appear before the caller's work keeps the event loop from running.
    QCoreApplication::processEvents();
}

void QtUi::SetProgress(int percent) {
    // Called for its side effect: it makes sure bar_ exists, without showing the window.
    ProgressWindow();
    // QProgressBar ignores a value outside its range, so 130 is brought to 100 rather than leaving
    // the bar where it was.
    bar_->setValue(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
}

void QtUi::HideProgress() {
    if (progressWindow_) progressWindow_->hide();
}

QWidget* QtUi::WaitingWindow() {
    if (!waitingWindow_) {
        auto form = std::make_unique<WaitForm>(parent_);
        waitingCaption_ = form->WaitLabel;
        form->OnCancel = [this] { waitCancelled_ = true; };
        waitingWindow_ = std::move(form);
    }
    return waitingWindow_.get();
}

void QtUi::ShowWaiting(const std::string& caption) {
    QWidget* w = WaitingWindow();
    // Cleared before the window shows, so a Cancel from an earlier wait does not end this one.
    waitCancelled_ = false;
    w->setWindowTitle(ToQString(caption));
    waitingCaption_->setText(ToQString(caption));
    w->show();
    QCoreApplication::processEvents();
}

void QtUi::HideWaiting() {
    if (waitingWindow_) waitingWindow_->hide();
}

void QtUi::ProcessEvents() { QCoreApplication::processEvents(); }

// Serves events for the whole time given; an event does not end the wait early. A negative time
// counts as 0.
void QtUi::WaitForEvents(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds < 0 ? 0 : milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtUi::Beep() { QApplication::beep(); }

// Override cursors form a stack: two calls with true need two with false before the normal pointer
// returns. A false with nothing on the stack does nothing.
void QtUi::SetBusyPointer(bool busy) {
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

}  // namespace tarnivex
