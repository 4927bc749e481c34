#include "platform/qt/flood_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnivex {

FloodForm::FloodForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("FloodForm");
    auto* layout = new QVBoxLayout(this);
    FloodLabel = new QLabel(this);
    FloodBar = new QProgressBar(this);
    FloodBar->setRange(0, 100);
    FloodBar->setTextVisible(true);
    layout->addWidget(FloodLabel);
    layout->addWidget(FloodBar);
    resize(360, 80);
}

WaitForm::WaitForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName("WaitForm");
    // Nothing else of the program may start meanwhile: the wait is inside one of its steps.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    WaitLabel = new QLabel(this);
    WaitBar = new QProgressBar(this);
    WaitBar->setRange(0, 0);  // busy: no end to show
    WaitBar->setTextVisible(false);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("WaitCancel");
    CancelButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    layout->addWidget(WaitLabel);
    layout->addWidget(WaitBar);
    layout->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        if (OnCancel) OnCancel();
    });
    resize(360, 110);
}

void WaitForm::closeEvent(QCloseEvent* event) {
    // The window stays until the program hides it; closing it is Cancel.
    event->ignore();
    if (OnCancel) OnCancel();
}

}  // namespace tarnivex
