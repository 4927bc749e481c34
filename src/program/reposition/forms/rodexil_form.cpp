#include "program/reposition/forms/rodexil_form.h"

#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/forms/qt_text.h"

namespace tarnivex {

RodexilForm::RodexilForm(QWidget* parent) : QWidget(parent) {
    setObjectName("RodexilForm");
    setWindowTitle("Auto-Reposition");
    RepoBck = new QLabel(this);
    RepoBck->setObjectName("RepoBck");
    RepoBck->setAutoFillBackground(true);
    RepoBck->setFrameShape(QFrame::Panel);
    RepoBck->setFrameShadow(QFrame::Sunken);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(RepoBck);

    auto* layout = new QVBoxLayout(RepoBck);
    // The background is a label, whose own size knows nothing of what it holds.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    NameLabel = new QLabel(RepoBck);
    NameLabel->setObjectName("NameLabel");
    NameLabel->setAlignment(Qt::AlignCenter);
    QFont bold = NameLabel->font();
    bold.setBold(true);
    NameLabel->setFont(bold);
    StatusLabel = new QLabel(RepoBck);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(NameLabel);
    layout->addWidget(StatusLabel);

    auto* frames = new QHBoxLayout();
    const auto makeBox = [](QGroupBox* frame, QLayout* boxes, const QString& name) {
        auto* box = new QLineEdit(frame);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        box->setFocusPolicy(Qt::NoFocus);
        boxes->addWidget(box);
        return box;
    };
    for (int f = 1; f <= 4; ++f) {
        auto* frame = new QGroupBox(RepoBck);
        frame->setObjectName(QString("StatusFrame%1").arg(f));
        auto* boxes = new QHBoxLayout(frame);
        StatusFrame[static_cast<std::size_t>(f)] = frame;
        for (int b = 1; b <= f; ++b) {
            const QString name = f == 1 ? QString("StBox1") : QString("StBox%1_%2").arg(f).arg(b);
            QLineEdit* box = makeBox(frame, boxes, name);
            switch (f) {
                case 1: StBox1 = box; break;
                case 2: StBox2[static_cast<std::size_t>(b)] = box; break;
                case 3: StBox3[static_cast<std::size_t>(b)] = box; break;
                default: StBox4[static_cast<std::size_t>(b)] = box; break;
            }
        }
        frames->addWidget(frame);
        frame->setVisible(false);
    }
    layout->addLayout(frames);
    resize(420, 140);
}

QLineEdit* RodexilForm::Box(int frame, int box) const {
    if (box < 1 || box > frame) return nullptr;
    switch (frame) {
        case 1: return StBox1;
        case 2: return StBox2[static_cast<std::size_t>(box)];
        case 3: return StBox3[static_cast<std::size_t>(box)];
        case 4: return StBox4[static_cast<std::size_t>(box)];
        default: return nullptr;
    }
}

void RodexilForm::SetName(const std::string& text) {
    NameLabel->setText(ToQString(text));
    limiter_.Force();
}

void RodexilForm::SetPhase(const std::string& text) {
    StatusLabel->setText(ToQString(text));
    limiter_.Force();
}

void RodexilForm::SetFrameVisible(int frame, bool visible) {
    if (frame >= 1 && frame <= 4) StatusFrame[static_cast<std::size_t>(frame)]->setVisible(visible);
    limiter_.Force();
}

void RodexilForm::SetBox(int frame, int box, const std::string& text) {
    if (QLineEdit* edit = Box(frame, box)) edit->setText(ToQString(text));
}

void RodexilForm::SetBackgroundVisible(bool visible) {
    RepoBck->setVisible(visible);
    limiter_.Force();
}

void RodexilForm::SetWindowVisible(bool visible) {
    setVisible(visible);
    limiter_.Force();
    // The run keeps the thread: let the window appear before it goes on.
    if (visible) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void RodexilForm::Repaint() {
    // An owed repaint is left to the event loop, which the run lets in once per zone.
    if (limiter_.Due(RepaintLimiter::Clock::now())) repaint();
    else update();
}

}  // namespace tarnivex
