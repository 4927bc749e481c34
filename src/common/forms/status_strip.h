// The status line of a main window: a framed strip with a text at the left, one in the middle
// and one at the right, each centred vertically.
#pragma once

#include <string>

#include <QWidget>

namespace tarnivex {

struct StatusStripTexts {
    std::string Left;
    std::string Centre;
    std::string Right;
};

class StatusStrip : public QWidget {
public:
    explicit StatusStrip(QWidget* parent = nullptr);
    void SetTexts(const StatusStripTexts& texts);
    const StatusStripTexts& Texts() const { return texts_; }
    // How often the texts were set: windows that redraw on every change are seen doing so.
    int Redraws() const { return redraws_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusStripTexts texts_;
    int redraws_ = 0;
};

}  // namespace tarnivex
