// Ui on Qt Widgets: message boxes, the progress window, event processing.
#pragma once

#include <memory>

#include "platform/qt/qt_text.h"
#include "platform/ui.h"
#include "platform/wait_window.h"

class QWidget;
class QProgressBar;
class QLabel;

namespace tarnivex {

class QtUi : public Ui, public WaitWindow {
public:
    explicit QtUi(QWidget* parent = nullptr);
    ~QtUi() override;

    MessageAnswer ShowMessage(const Message& message) override;
    void ShowProgress(const std::string& caption) override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    void ShowWaiting(const std::string& caption) override;
    bool WaitCancelled() override { return waitCancelled_; }
    void HideWaiting() override;
    void ProcessEvents() override;
    void WaitForEvents(int milliseconds) override;
    void Beep() override;
    void SetBusyPointer(bool busy) override;

    void SetParent(QWidget* parent) { parent_ = parent; }
    // The progress window, a FloodForm (created on first use).
    QWidget* ProgressWindow();
    // The waiting window, a WaitForm (created on first use).
    QWidget* WaitingWindow();

private:
    QWidget* parent_;
    std::unique_ptr<QWidget> progressWindow_;
    QProgressBar* bar_ = nullptr;
    QLabel* caption_ = nullptr;
    std::unique_ptr<QWidget> waitingWindow_;
    QLabel* waitingCaption_ = nullptr;
    bool waitCancelled_ = false;
};

}  // namespace tarnivex
