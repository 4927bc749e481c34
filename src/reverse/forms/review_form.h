// "View Program": a modeless window that pages through the copy of the NC program that the
// reverse run made, 21 lines at a time beside a scroll bar. It never changes the copy.
#pragma once

#include <cstdint>

#include <QDialog>

#include "common/suite.h"
#include "reverse/reverse_state.h"

class QFrame;
class QListWidget;
class QPushButton;
class QScrollBar;
class QWidget;

namespace tarnivex::reverse {

class Review : public QDialog {
    Q_OBJECT
public:
    Review(const Suite& suite, const ReverseState& state, QWidget* parent = nullptr);

    void Form_Load();
    // The first showing fills the first page and sets up the bar.
    void Form_GotFocus();
    void LoadBlockPage();
    // True when the key was consumed.
    bool Form_KeyDown(int key);

    std::int32_t FirstLine() const { return firstLine_; }

    QWidget* BlkBck = nullptr;
    QFrame* ListPanel = nullptr;
    QListWidget* BlockList = nullptr;
    QScrollBar* ListBar = nullptr;
    QFrame* BttnPanel = nullptr;
    QPushButton* RvwOk = nullptr;

public slots:
    void ListBar_Change(int value);
    void BlockList_GotFocus();
    void RvwOk_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowLines(std::int32_t first);

    const Suite& suite_;
    const ReverseState& state_;
    std::int32_t firstLine_ = 1;
    bool ignoreBarChange_ = false;
    bool shown_ = false;
};

}  // namespace tarnivex::reverse
