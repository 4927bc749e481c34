#include "common/forms/dialog_support.h"

#include <utility>

#include <QApplication>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "platform/qt/qt_text.h"
#include "common/key_filters.h"
#include "common/text_format.h"
#include "common/files/editor_launch.h"
#include "platform/ui.h"

namespace tarnivex {

KeyFilter::KeyFilter(QLineEdit* box, Ui& ui, int mode) : QObject(box), box_(box), ui_(ui), mode_(mode) {
    box->installEventFilter(this);
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys without a character (arrows, Home, Delete) and control keys are the box's own.
    if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127) return false;
    const int code = text[0].unicode() > 255 ? 0 : text[0].unicode();
    const std::string current = TrimBlanks(FromQString(box_->text()));
    const int selected = static_cast<int>(box_->selectedText().size());
    if (mode_ == kCheckedNameKeys) return !NameKeyPasses(ui_, code == 0 ? -1 : code, kNameKeys, current, selected);
    if (code == 0) {  // outside the single-byte texts
        ui_.Beep();
        return true;
    }
    return FilterKeyAscii(ui_, code, mode_, current, selected) == 0;
}

namespace {

// Looks at the opener ten times a second. The timer stands still while it looks, so that a box
// telling its failure does not have it looked at again meanwhile.
class OpenerWatch : public QObject {
public:
    OpenerWatch(Ui& ui, LateOpener opener)
        : QObject(QCoreApplication::instance()), ui_(ui), opener_(std::move(opener)), timer_(new QTimer(this)) {
        timer_->setInterval(100);
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, this, [this] {
            if (opener_.Watch(ui_)) timer_->start();
            else deleteLater();
        });
        timer_->start();
    }

private:
    Ui& ui_;
    LateOpener opener_;
    QTimer* timer_;
};

}  // namespace

void KeepWatching(Ui& ui, LateOpener opener) { new OpenerWatch(ui, std::move(opener)); }

HourglassOn::HourglassOn() { QApplication::setOverrideCursor(Qt::WaitCursor); }
HourglassOn::~HourglassOn() { QApplication::restoreOverrideCursor(); }

}  // namespace tarnivex
