#include "common/forms/list_frame.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnivex {

ListFrameBuilder::ListFrameBuilder(const QString& title, QWidget* parent)
    : frame_(new QGroupBox(title, parent)), column_(new QVBoxLayout(frame_)) {}

QListWidget* ListFrameBuilder::AddList(QAbstractItemView::SelectionMode mode) {
    auto* list = new QListWidget(frame_);
    list->setSelectionMode(mode);
    // Above the row of buttons when that is there already.
    column_->insertWidget(lists_++, list);
    return list;
}

void ListFrameBuilder::AddButtons(QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton("Ok", frame_);
    cancel = new QPushButton("Cancel", frame_);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    column_->addLayout(row);
}

QLabel* NewStatusLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace tarnivex
