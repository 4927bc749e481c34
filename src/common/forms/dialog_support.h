// What the suite's dialogs share: the key filter of their name boxes, the list guard they hold
// while their lists fill, the hourglass while they work, the watch of an editor's opener.
#pragma once

#include <cstdint>

#include <QObject>

class QLineEdit;

namespace tarnivex {

class LateOpener;
class Ui;

// Watches a desktop opener that was still at work when the editor's start was judged, from the
// event loop, until it has ended (told when it failed, reaped). The watch belongs to the
// application, so that it outlives the dialog that started the opener.
void KeepWatching(Ui& ui, LateOpener opener);

// Each key typed into the box goes through FilterKeyAscii with the mode, the box's trimmed text
// and its selection length; a key the filter swallows never reaches the box.
class KeyFilter : public QObject {
public:
    KeyFilter(QLineEdit* box, Ui& ui, int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
    Ui& ui_;
    int mode_;
};

// The hourglass cursor for as long as it lives.
class HourglassOn {
public:
    HourglassOn();
    ~HourglassOn();
    HourglassOn(const HourglassOn&) = delete;
    HourglassOn& operator=(const HourglassOn&) = delete;
};

// Sets the flag for as long as it lives (the list fillers raise click events).
class BusyGuard {
public:
    explicit BusyGuard(std::int16_t& flag) : flag_(flag), before_(flag) { flag_ = -1; }
    ~BusyGuard() { flag_ = before_; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::int16_t& flag_;
    std::int16_t before_;
};

}  // namespace tarnivex
