/*
 * Pages through the review copy while keeping three things in step: the rows in BlockList, the
 * position of ListBar and firstLine_, the line at the top, counted from 1. The first showing, the
 * paging keys and the bar all lead to ShowLines, which reads the wanted rows anew from the copy.
 * The code also moves the bar itself, so it sets ignoreBarChange_ around such moves to keep
 * ListBar_Change from loading again. The line count in state_ must be set before the window is
 * first shown.
 */
#include "reverse/forms/review_form.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "reverse/review.h"

namespace tarnivex::reverse {
namespace {

// Reduces a Qt key code to one of six paging keys or Other. Other is still passed to
// AnswerReviewKey, whose answer decides whether the key is consumed.
ReviewKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_PageUp: return ReviewKey::PageUp;
        case Qt::Key_PageDown: return ReviewKey::PageDown;
        case Qt::Key_Home: return ReviewKey::Home;
        case Qt::Key_End: return ReviewKey::End;
        case Qt::Key_Up: return ReviewKey::Up;
        case Qt::Key_Down: return ReviewKey::Down;
        default: return ReviewKey::Other;
    }
}

}  // namespace

Review::Review(const Suite& suite, const ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), state_(state) {
    setObjectName("Review");
    setWindowTitle("View Program");
    setModal(false);
    FormRows<Review> rows(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rows.Add(BlkBck, outer, nullptr);
    auto* layout = new QVBoxLayout(BlkBck);
    rows.Add(ListPanel, layout, nullptr, 1)->setFrameShape(QFrame::Panel);
    auto* listLayout = new QHBoxLayout(ListPanel);
    listLayout->setSpacing(0);
    auto list = rows.Add(BlockList, listLayout, nullptr, 1);
    // Display only: the list never holds a selection.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    // The list is filled a page at a time, so the bar that moves through the whole program is
    // ListBar, not the list's own. The minimum height below leaves room for a full page of rows.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setMinimumHeight(list->fontMetrics().height() * kReviewPageLines + 8);
    list->setMinimumWidth(list->fontMetrics().averageCharWidth() * 82);
    // The bar's range is set before it is connected: no page is shown yet.
    ListBar = new QScrollBar(Qt::Vertical, ListPanel);
    ListBar->setSingleStep(1);
    ListBar->setPageStep(1);
    ListBar->setRange(1, 1);
    listLayout->addWidget(ListBar);
    connect(ListBar, &QScrollBar::valueChanged, this, &Review::ListBar_Change);
    rows.Add(BttnPanel, layout, nullptr)->setFrameShape(QFrame::Panel);
    auto* buttons = new QHBoxLayout(BttnPanel);
    buttons->addStretch(1);
    rows.Add(RvwOk, buttons, "Ok").On(&QPushButton::clicked, &Review::RvwOk_Click);
    buttons->addStretch(1);
    BlkBck->hide();

    // Every key reaches the window before the control that has the focus.
    for (QObject* child : {static_cast<QObject*>(BlockList), static_cast<QObject*>(ListBar),
                           static_cast<QObject*>(RvwOk), static_cast<QObject*>(BlkBck)})
        child->installEventFilter(this);
}

void Review::Form_Load() {
    ignoreBarChange_ = false;
    firstLine_ = 1;
}

void Review::ShowLines(std::int32_t first) {
    BlockList->clear();
    const auto lines =
        ReadReviewPage(ReviewCopyPath(suite_.ProgramDirectory), first, state_.ReverseLineCount);
    for (const std::string& line : lines) BlockList->addItem(ToQString(line));
    BlockList->clearSelection();
}

// Works once, guarded by shown_: hiding the window and showing it again keeps the page the user
// had reached.
void Review::Form_GotFocus() {
    if (shown_) return;
    shown_ = true;
    firstLine_ = 1;
    ShowLines(firstLine_);
    ignoreBarChange_ = true;
    ListBar->setRange(1, LastFirstLine(state_.ReverseLineCount));
    ListBar->setValue(1);
    ignoreBarChange_ = false;
    RvwOk->setDefault(true);
    BlkBck->show();
    ListBar->setFocus();
}

void Review::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

// Clamps before anything is drawn, so the rows and the bar start from the same valid line.
void Review::LoadBlockPage() {
    firstLine_ = ClampFirstLine(firstLine_, state_.ReverseLineCount);
    ignoreBarChange_ = true;
    ShowLines(firstLine_);
    ListBar->setValue(firstLine_);
    ignoreBarChange_ = false;
    ListBar->setFocus();
}

bool Review::Form_KeyDown(int key) {
    const ReviewKeyAnswer answer = AnswerReviewKey(KeyOf(key), firstLine_, state_.ReverseLineCount);
    if (answer.Reload) {
        firstLine_ = answer.FirstLine;
        LoadBlockPage();
    }
    return answer.Consumed;
}

void Review::ListBar_Change(int value) {
    if (ignoreBarChange_) return;
    firstLine_ = value;
    LoadBlockPage();
}

// Passes the focus on to the bar, so the list does not keep it, and puts the bar back on the line
// that is showing.
void Review::BlockList_GotFocus() {
    ignoreBarChange_ = true;
    ListBar->setValue(firstLine_);
    ignoreBarChange_ = false;
    BlockList->clearSelection();
    ListBar->setFocus();
}

void Review::RvwOk_Click() { QDialog::reject(); }

// Closing the window from its frame comes here too and so takes the Ok path. RvwOk_Click names
// QDialog::reject explicitly; a plain virtual call would return here without end.
void Review::reject() { RvwOk_Click(); }

bool Review::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tested ahead of the paging keys, so these three close the window whichever of the
        // filtered controls has the focus.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
            RvwOk_Click();
            return true;
        }
        if (Form_KeyDown(key->key())) return true;
    }
    if (event->type() == QEvent::FocusIn && (watched == BlockList || watched == BlkBck)) BlockList_GotFocus();
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
