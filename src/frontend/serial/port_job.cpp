/*
 * Carries what a job reports on the port's thread over to the window's thread. Progress steps,
 * texts and messages queue up under a mutex; RunJob starts the job, then loops, swapping the queue
 * out and replaying the steps on the real Ui. Messages are gathered instead and returned for
 * ShowJobMessages.
 */
#include "frontend/serial/port_job.h"


namespace tarnivex {

MessageAnswer JobUi::ShowMessage(const Message& message) {
    std::lock_guard lock(mutex_);
    handed_.messages.push_back(message);
    return message.defaultButton;
}

// Callers already hold mutex_, which is not recursive: a Snapshot that takes Lock() itself would
// deadlock.
void JobUi::Snap() {
    if (Snapshot) Snapshot();
}

void JobUi::ShowProgress(const std::string& caption) {
    std::lock_guard lock(mutex_);
    handed_.steps.push_back({Step::Kind::Show, caption, 0});
    Snap();
}

void JobUi::SetProgress(int percent) {
    std::lock_guard lock(mutex_);
    handed_.steps.push_back({Step::Kind::Set, {}, percent});
    Snap();
}

void JobUi::HideProgress() {
    std::lock_guard lock(mutex_);
    handed_.steps.push_back({Step::Kind::Hide, {}, 0});
    Snap();
}

void JobUi::ProcessEvents() {
    engine_.Serve();
    std::lock_guard lock(mutex_);
    Snap();
}

// JobWait caps the wait at 10, so a caller asking for 500 gets one short turn and must loop. The
// lock is not held meanwhile, so the window can still Take.
void JobUi::WaitForEvents(int milliseconds) {
    ProcessEvents();
    // On the line (ended by the window's requests), stepped on the test's clock.
    engine_.JobWait(milliseconds);
    std::lock_guard lock(mutex_);
    Snap();
}

void JobUi::Beep() {
    std::lock_guard lock(mutex_);
    handed_.steps.push_back({Step::Kind::Beep, {}, 0});
}

JobUi::Handed JobUi::Take() {
    std::lock_guard lock(mutex_);
    Handed out;
    std::swap(out, handed_);
    return out;
}

void JobView::SetStatusText(const std::string& text) {
    std::lock_guard lock(mutex_);
    steps_.emplace_back(false, text);
}

void JobView::ShowCount(const std::string& text) {
    std::lock_guard lock(mutex_);
    steps_.emplace_back(true, text);
}

// An abort, once seen, stays set. The steps are swapped out first so the view is called without
// the lock.
void JobView::Follow(TransferView& view) {
    if (view.AbortPressed()) abort_ = true;
    std::vector<std::pair<bool, std::string>> steps;
    {
        std::lock_guard lock(mutex_);
        steps.swap(steps_);
    }
    for (const auto& [count, text] : steps) {
        if (count) view.ShowCount(text);
        else view.SetStatusText(text);
    }
}

namespace {

void Apply(JobUi::Handed handed, Ui& ui, std::vector<Message>& messages) {
    for (const JobUi::Step& step : handed.steps) {
        switch (step.kind) {
            case JobUi::Step::Kind::Show: ui.ShowProgress(step.caption); break;
            case JobUi::Step::Kind::Set: ui.SetProgress(step.percent); break;
            case JobUi::Step::Kind::Hide: ui.HideProgress(); break;
            case JobUi::Step::Kind::Beep: ui.Beep(); break;
        }
    }
    for (Message& m : handed.messages) messages.push_back(std::move(m));
}

}  // namespace

std::vector<Message> RunJob(PortEngine& engine, Ui& ui, JobUi& jobUi, bool raw,
                            const std::function<void(SerialLine&)>& job, const std::function<void()>& onPass) {
    std::vector<Message> messages;
    engine.Run(job, raw);
    for (;;) {
        // Read before the queue is emptied: a job ending just after this look gets one more pass,
        // so its last steps and state still reach the window.
        const bool done = engine.JobDone();
        ui.ProcessEvents();
        Apply(jobUi.Take(), ui, messages);
        if (onPass) onPass();
        if (done) break;
        // The job looks at what the window's buttons set.
        engine.Poke();
        engine.WaitForNews(10);
    }
    Apply(jobUi.Take(), ui, messages);
    return messages;
}

// The answers are dropped, as the job already went on with each default button.
void ShowJobMessages(Ui& ui, const std::vector<Message>& messages) {
    for (const Message& m : messages) ui.ShowMessage(m);
}

}  // namespace tarnivex
