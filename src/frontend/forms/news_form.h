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

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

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
    // corner first: nothing the user is about to click comes up under the pointer.
    void PlaceAway();
    void ShowCount();

    std::vector<std::string> texts_;
    bool placed_ = false;
    // The window in use when news last came: a platform that makes this one active anyway gives
    // the activation back to it.
    QPointer<QWidget> inUse_;
};

}  // namespace tarnivex
