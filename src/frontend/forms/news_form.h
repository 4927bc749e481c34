// What the background receive has to tell (a program replaced, data kept aside, a port that
// failed), gathered in one window of the front end that never takes the keys or the clicks meant
// for the window the user works in: it never takes the focus, comes up away from the dialog in
// use, and what comes while it is up is added to its list, so that a control sending a batch
// again makes one window naming every program it replaced. The texts are the messages' own,
// word for word. Closing it forgets what it held.
#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "platform/owner_lock.h"

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

// The lock file of the n-th place (from 0) of the notices up on this computer: a notice holds
// the first place no other holds while it is up, and comes up that many steps from where the
// first would.
std::string NoticePlaceFile(int place);

class NewsForm : public QDialog {
    Q_OBJECT
public:
    explicit NewsForm(QWidget* parent = nullptr);

    // Adds the texts at the end of the list, in order, and shows the window when it is hidden,
    // without taking the focus from the window in use.
    void Add(const std::vector<std::string>& texts);
    // What it holds, oldest first.
    const std::vector<std::string>& Texts() const { return texts_; }
    bool Empty() const { return texts_.empty(); }

    // Hidden, and what it held forgotten: it has been read.
    void NewsClose_Click();

    QLabel* NewsLabel = nullptr;
    QListWidget* NewsList = nullptr;
    QPushButton* NewsClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void reject() override;

private:
    // Away from every other window of the program that is up, the main window's bottom right
    // corner first: nothing the user is about to click comes up under the pointer. Another
    // front end's notice up on this computer comes up at the same spot: this one goes a step
    // aside for each place taken before its own.
    void PlaceAway();
    void ShowCount();
    // The first place of the notices that no other holds (its lock held until it is closed).
    int TakePlace();

    std::vector<std::string> texts_;
    OwnerLock place_;
    int placeNumber_ = 0;
    // The window in use when news last came: a platform that makes this one active anyway gives
    // the activation back to it.
    QPointer<QWidget> inUse_;
};

}  // namespace tarnivex
