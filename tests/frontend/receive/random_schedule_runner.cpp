// A workshop schedule's steps run through the windows.
#include "random_schedule_runner.h"

namespace tarnivex::random_schedule {

std::vector<std::string> Runner::Run() {
    SetUp();
    const auto deadline = Clock::now() + 150s;
    f_.ui.AllowUnexpected();
    f_.ui.onMessage = [this](const Message&) {
        // An operator about to abort a transfer whose control pauses for it reads no box at
        // leisure (the pause would outlast the time-out): the hold goes to the next box.
        if (holds_.empty() || AbortDue()) return;
        const int ms = holds_.front();
        holds_.pop_front();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    f_.ui.onEvents = [this, deadline] {
        Poll();
        f_.WindowPass();
        if (Clock::now() > deadline && !stuck_) Stuck("the schedule ran out of time");
    };
    while (next_ < s_.steps.size() && !stuck_) {
        Poll();
        if (next_ < s_.steps.size()) Pass(10);
        if (Clock::now() > deadline && !stuck_) Stuck("the schedule ran out of time");
    }
    if (!stuck_) FinalSettle();
    f_.ui.onEvents = nullptr;
    // Everything ends here: the ports close and the receive hands on what it still had.
    f_.port.reset();
    f_.background->CloseBackgroundReceive();
    if (!stuck_) Check();
    if (!problems_.empty()) {
        std::string boxes = "the boxes shown:";
        for (const std::string& text : f_.ui.Texts()) boxes += "\n      \"" + Visible(text, 400) + "\"";
        problems_.push_back(boxes);
    }
    return problems_;
}

void Runner::SetUp() {
    std::vector<std::string> background = test::Cms(1, s_.backgroundTimeOut);
    background[14] = "Drop : 127";
    test::SuiteTree::WriteLines(f_.tree.ProgramDirectory() + "Tarnivex.cms", background);
    f_.background->OpenBackgroundReceive();
    f_.SetMachine(s_.machinePort, s_.machineTimeOut,
                  {{9, s_.startCharacter ? "Start Character : 17" : "Start Character :"}, {15, "Drop : 127"}});
    for (const auto& [name, text] : s_.before) EXPECT_TRUE(ReplaceFile(f_.suite.JobDirectory + name + ".prg", text).Ok);
    for (int port = 1; port <= 2; ++port) f_.Control(port).SetReadRate(static_cast<std::size_t>(s_.readRate));
    if (!f_.background->Engine().IsOpen()) Problem("the background receive did not open COM1");
}

void Runner::Stuck(const std::string& why) {
    stuck_ = true;
    Problem(why + " at step " + std::to_string(next_) + " (" +
            (next_ < s_.steps.size() ? s_.Describe(s_.steps[next_]) : std::string("the end")) + ")");
    f_.view.abort = true;
    if (send_) SendAbort(*send_);
}

std::uint64_t Runner::Read(int port) {
    if (port == 1) return f_.background->BytesRead();
    PortEngine* engine = EngineOf(2);
    if (!engine) return 0;
    // Another transfer's engine than the one the baseline was taken on: nothing read yet.
    const std::uint64_t read = engine->BytesRead();
    return read >= readBase2_ ? read - readBase2_ + sentBase2_ : sentBase2_;
}

bool Runner::WireDrained(int port) {
    std::size_t want = 0;
    for (const SendPlan& plan : s_.sends)
        if (plan.port == port && plan.outcome == SendOutcome::Sent) want += plan.program.size() + 1;
    std::string wire = f_.ReceivedOn(port);
    if (s_.startCharacter) wire.erase(std::remove(wire.begin(), wire.end(), kDc1), wire.end());
    return wire.size() >= want;
}

bool Runner::Ready(const Step& step) {
    switch (step.kind) {
        case Step::Kind::Settle: return Settled(step.port);
        case Step::Kind::SettleAll: return SettledAll();
        case Step::Kind::Pause: return Clock::now() - since_ >= std::chrono::milliseconds(step.ms);
        // A transfer that ended first (a box held the window meanwhile) waits for nothing.
        case Step::Kind::WaitRead: return Read(step.port) >= step.at || (step.port == 2 && !dialog_ && !send_);
        case Step::Kind::DialogWaiting: return dialog_ && f_.port->Taken();
        case Step::Kind::SendWaiting: return send_ && send_->SendState == 1 && f_.port->Taken();
        case Step::Kind::Dialog:
        case Step::Kind::Send:
            // At an operator's pace: a transfer on COM2 begins once its control has sent
            // the last one's item whole (the line end after a program ends nowhere, not in
            // the next transfer).
            if (step.port == 2 && !(players_[2]->Idle() && f_.clock.Now() - players_[2]->LastEnd() > 100ms))
                return false;
            return WireDrained(step.port);
        case Step::Kind::Drop:
        case Step::Kind::Pull: return WireDrained(step.port);
        default: return true;
    }
}

void Runner::Poll() {
    if (EngineOf(2)) read2_ = Read(2);
    while (next_ < s_.steps.size() && !stuck_) {
        const Step& step = s_.steps[next_];
        if (!started_) {
            started_ = true;
            since_ = Clock::now();
        }
        if (TopLevel(step.kind) && depth_ > 0) return;
        if (!Ready(step)) {
            if (Clock::now() - since_ > 40s) Stuck("waited 40 s");
            return;
        }
        ++next_;
        started_ = false;
        Execute(step);
    }
}

void Runner::Execute(const Step& step) {
    switch (step.kind) {
        case Step::Kind::Play: players_[step.port]->Queue(&s_.items[static_cast<std::size_t>(step.item)]); break;
        case Step::Kind::DialogWaiting:
        case Step::Kind::SendWaiting: Baseline(step.port); break;
        case Step::Kind::Abort:
            if (send_) SendAbort(*send_);
            else f_.view.abort = true;
            break;
        case Step::Kind::Force:
            if (send_) SendForce(*send_);
            break;
        case Step::Kind::HoldBox: holds_.push_back(step.ms); break;
        case Step::Kind::Dialog: RunDialog(s_.dialogs[static_cast<std::size_t>(step.dialog)]); break;
        case Step::Kind::Send: RunSend(s_.sends[static_cast<std::size_t>(step.send)]); break;
        case Step::Kind::Drop: Drop(); break;
        case Step::Kind::Pull: f_.Replug(step.port).SetReadRate(static_cast<std::size_t>(s_.readRate)); break;
        default: break;
    }
}

void Runner::RunDialog(DialogPlan& plan) {
    ReceiveSession session(*f_.port, f_.view, f_.clock);
    LoadReceiveSettings(session, f_.suite);
    f_.view.abort = false;
    dialog_ = true;
    ++depth_;
    plan.result = ReceiveAndStore(session, f_.ui, f_.suite, f_.comms, plan.name);
    --depth_;
    dialog_ = false;
    f_.view.abort = false;
}

void Runner::RunSend(SendPlan& plan) {
    SendJob job;
    job.Directory = f_.suite.JobDirectoryName;
    job.Name = plan.name;
    job.Path = f_.suite.JobDirectory + plan.name + ".prg";
    job.Size = static_cast<std::int32_t>(plan.program.size());
    const auto session = f_.SendDialog();
    send_ = session.get();
    ++depth_;
    plan.outcome = SendProgram(*session, f_.ui, f_.suite, job);
    --depth_;
    send_ = nullptr;
}

void Runner::Drop() {
    f_.Replug(1).SetReadRate(static_cast<std::size_t>(s_.readRate));
    const auto until = [this](const std::function<bool()>& done, const char* what) {
        const auto end = Clock::now() + 15s;
        while (!done()) {
            if (Clock::now() > end) {
                Stuck(what);
                return false;
            }
            Pass(10);
        }
        return true;
    };
    if (!until([this] { return f_.background->StatusText() == "Waiting For COM1"; },
               "the background never noticed the line was gone"))
        return;
    // With no transfer running and COM2 quiet (the rest of a transfer cut there may keep its
    // port open a while), nothing is open anywhere and the next try may come at once;
    // otherwise it comes in its time.
    const bool quiet2 = players_[2]->Idle() &&
                        f_.clock.Now() - players_[2]->LastEnd() > std::chrono::milliseconds(s_.quiet + 300);
    if (depth_ == 0 && quiet2) f_.clock.Skip(std::chrono::milliseconds(BackgroundReceive::kRetryMs));
    if (!until([this] { return f_.background->Engine().IsOpen(); }, "the background never listened again")) return;
    // What comes first after the line is back would be the rest of a program its loss cut.
    if (depth_ == 0 && quiet2) f_.clock.Skip(std::chrono::milliseconds(s_.quiet + 100));
    until([this] { return !f_.background->Collecting(); }, "the rest of the program the loss cut never ended");
}

void Runner::FinalSettle() {
    const auto end = Clock::now() + 30s;
    while (!SettledAll()) {
        if (Clock::now() > end) {
            Stuck("the lines never settled");
            return;
        }
        Pass(10);
    }
    for (int i = 0; i < 20; ++i) Pass(10);
    // What the receive filed by now is told by now.
    f_.background->WaitUntilFiled();
    Pass(0);
}

}  // namespace tarnivex::random_schedule
