#include "platform/qt/flood_form.h"

#include <QLabel>
#include <QProgressBar>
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

}  // namespace tarnivex
