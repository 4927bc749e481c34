// A transfer's protocol run as a job on its port's thread (frontend/port_engine.h), and the
// window's side of it: the window's events go on while the job runs, its progress follows on
// the window, and its messages are shown once the job is over and the port given back. A box
// the window shows meanwhile stops nothing on the line.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "frontend/serial/port_engine.h"
#include "platform/serial_line.h"
#include "platform/ui.h"

namespace tarnivex {

// The part of the receive dialog that a transfer drives; the dialog implements it.
class TransferView {
public:
    virtual ~TransferView() = default;
    // The transfer layout: name entry, directory choice, Ok and Cancel hidden; the status text
    // and the Abort button shown (focused, answering Esc); the counter box emptied and hidden.
    virtual void ShowTransferLayout() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The counter box shown, holding this text.
    virtual void ShowCount(const std::string& text) = 0;
    // Abort was pressed.
    virtual bool AbortPressed() = 0;
};

// The Ui of a job: on the port's thread it shows nothing itself. Messages wait for the window
// (the job takes the default answer at once), progress and beeps are handed over as they
// come, and a pass of events serves the window's requests to the port.
class JobUi : public Ui {
public:
    explicit JobUi(PortEngine& engine) : engine_(engine) {}

    MessageAnswer ShowMessage(const Message& message) override;
    void ShowProgress(const std::string& caption) override;
    void SetProgress(int percent) override;
    void HideProgress() override;
    void ProcessEvents() override;
    void WaitForEvents(int milliseconds) override;
    void Beep() override;
    void SetBusyPointer(bool) override {}

    // Called with the job's state after each of the job's progress steps and passes of
    // events, on the port's thread, under the lock the window takes to read what it left.
    std::function<void()> Snapshot;

    // On the window's thread: what the job left since the last call.
    struct Step {
        enum class Kind { Show, Set, Hide, Beep } kind;
        std::string caption;
        int percent = 0;
    };
    struct Handed {
        std::vector<Message> messages;
        std::vector<Step> steps;  // progress and beeps, in order
    };
    Handed Take();
    // The window reads the job's snapshot under this lock.
    std::mutex& Lock() { return mutex_; }

private:
    void Snap();

    PortEngine& engine_;
    std::mutex mutex_;
    Handed handed_;
};

// The part of the receive dialog that a job drives from the port's thread: what it sets is
// handed to the dialog's view by the window, and Abort is the window's.
class JobView : public TransferView {
public:
    void ShowTransferLayout() override {}
    void SetStatusText(const std::string& text) override;
    void ShowCount(const std::string& text) override;
    bool AbortPressed() override { return abort_; }

    // On the window's thread: the dialog's view follows, and its Abort reaches the job.
    void Follow(TransferView& view);

private:
    std::mutex mutex_;
    std::vector<std::pair<bool, std::string>> steps_;  // (a count, its text) in order
    std::atomic<bool> abort_{false};
};

// Runs the job on the engine's thread with `jobUi` and waits for it, the window's events
// flowing; `onPass` runs at every pass (the window's buttons reaching the job, the job's state
// reaching the window). The job's progress follows on `ui` as it goes; its messages are
// returned, for the caller to show once the port is back.
std::vector<Message> RunJob(PortEngine& engine, Ui& ui, JobUi& jobUi, bool raw,
                            const std::function<void(SerialLine&)>& job, const std::function<void()>& onPass = {});

// Shows the messages a job left, in order.
void ShowJobMessages(Ui& ui, const std::vector<Message>& messages);

}  // namespace tarnivex
