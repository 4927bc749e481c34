#include "program/reposition/forms/rodexil_form.h"

#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"

namespace tarnivex {
namespace {

// The member that holds box `box` (from 1) of frame `frame` (1 to 4).
template <class Form>
auto& BoxOf(Form& form, int frame, int box) {
    const auto b = static_cast<std::size_t>(box);
    switch (frame) {
        case 1: return form.StBox1;
        case 2: return form.StBox2[b];
        case 3: return form.StBox3[b];
        default: return form.StBox4[b];
    }
}

}  // namespace

RodexilForm::RodexilForm(QWidget* parent) : QWidget(parent) {
    setObjectName("RodexilForm");
    setWindowTitle("Auto-Reposition");
    FormRows<RodexilForm> rows(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rows.Add(RepoBck, outer, nullptr).Named("RepoBck")->setAutoFillBackground(true);
    RepoBck->setFrameShape(QFrame::Panel);
    RepoBck->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(RepoBck);
    // The background is a label, whose own size knows nothing of what it holds.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    rows.Add(NameLabel, layout, nullptr).Named("NameLabel")->setAlignment(Qt::AlignCenter);
    QFont bold = NameLabel->font();
    bold.setBold(true);
    NameLabel->setFont(bold);
    rows.Add(StatusLabel, layout, nullptr).Named("StatusLabel")->setAlignment(Qt::AlignCenter);

    // Frame f holds f boxes, which show the zones' values.
    auto* frames = new QHBoxLayout();
    layout->addLayout(frames);
    for (int f = 1; f <= 4; ++f) {
        QGroupBox*& frame = StatusFrame[static_cast<std::size_t>(f)];
        rows.Add(frame, frames, nullptr)->setObjectName(QString("StatusFrame%1").arg(f));
        auto* boxes = new QHBoxLayout(frame);
        for (int b = 1; b <= f; ++b) {
            QLineEdit*& box = BoxOf(*this, f, b);
            rows.Add(box, boxes, nullptr)->setObjectName(f == 1 ? QString("StBox1") : QString("StBox%1_%2").arg(f).arg(b));
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignCenter);
            box->setFocusPolicy(Qt::NoFocus);
        }
        frame->setVisible(false);
    }
    resize(420, 140);
}

QLineEdit* RodexilForm::Box(int frame, int box) const {
    if (frame < 1 || frame > 4 || box < 1 || box > frame) return nullptr;
    return BoxOf(*this, frame, box);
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
