#include "platform/qt/serial_event_wait.h"

#include <memory>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace tarnivex {

void WaitInEventLoop(std::vector<pollfd>& descriptors, int milliseconds) {
    // Each ready descriptor posts an event of its notifier, which ends the wait like any other.
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    for (const pollfd& p : descriptors) {
        if (p.fd < 0) continue;
        if (p.events & POLLIN) notifiers.push_back(std::make_unique<QSocketNotifier>(p.fd, QSocketNotifier::Read));
        if (p.events & POLLOUT) notifiers.push_back(std::make_unique<QSocketNotifier>(p.fd, QSocketNotifier::Write));
    }
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    limit.start(milliseconds < 0 ? 0 : milliseconds);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace tarnivex
