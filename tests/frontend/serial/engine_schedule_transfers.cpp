// The send dialog's sends and the receive dialog's receives a schedule runs, Westinghouse jobs among them.
#include "engine_schedule_run.h"

namespace tarnivex::engine_schedule {

// Only the go-ahead rule and the schedule's time-out vary here. A rule of kind Character makes the
// start automatic on that one character, and any other kind leaves StartCharacter as it was and
// starts on anything. With XonXoff set the handshake is XON/XOFF, whatever the kind.
CommsSettings ScheduleRun::SendSettings(const GoAheadRule& rule) const {
    CommsSettings c;
    c.Port = 1;
    c.LineSettings = kLine;
    c.Handshake = rule.XonXoff ? kXonXoff : kNoHandshake;
    c.StartMode = rule.Kind == GoAheadKind::Character ? kStartAuto : kStartAny;
    if (rule.Kind == GoAheadKind::Character) c.StartCharacter = std::string(1, rule.Character);
    c.EndOfBlock = "\r\n";
    c.EndOfProgram = "%";
    c.DropOnReceive = "\x7f";
    c.TimeOutMs = s_.timeOutMs;
    return c;
}

// Called by RunSend and RunDialog once the job is over, with conversation_ still set. It saves
// which bytes the control sent in the conversation and which stretch of the line the job itself
// read, since both must outlive the conversation.
void ScheduleRun::EndConversation() {
    for (const std::size_t i : conversation_->Sent()) conversationBytes_.insert(i);
    if (conversation_->Started() && fe_.Running()) {
        // What the port framed after the job began is not the job's, so it is taken off the end.
        // With jobDeviceFrom_ 100, jobDeviceStart_ 104, 6 bytes framed since jobFramedFrom_ and
        // 150 read in all: before is 4, left is 2, and the job's stretch runs from 104 to 148. The
        // counts are unsigned, so the test keeps left at 0 where framed is the smaller.
        const std::size_t end = line_.ReadBytes().size();
        const std::uint64_t framed = fe_.Engine().BytesRead() - jobFramedFrom_;
        const std::uint64_t before = jobDeviceStart_ - jobDeviceFrom_;
        const std::uint64_t left = framed > before ? framed - before : 0;
        jobReads_.emplace_back(jobDeviceStart_, end - left);
    }
    // A set conversation_ is how RunSend and RunDialog know a Westinghouse job ran. Left set, it
    // would be taken for the next text job's.
    conversation_.reset();
    MapHanded();
}

// Runs one send from start to end; the call to the job returns only when the send is over. Ids
// count from 1: the run is at sends_[id], its plan at id - 1, and sendId_ 0 means no send.
void ScheduleRun::RunSend(int id) {
    SendRun& r = sends_[static_cast<std::size_t>(id)];
    const SendPlan& plan = s_.sends[static_cast<std::size_t>(id) - 1];
    const std::string path = dir_ / ("send " + std::to_string(id) + ".prg");
    if (!ReplaceFile(path, plan.program)) {
        Fail("cannot write the program of send " + std::to_string(id));
        return;
    }
    SendSession session(fe_.Owner(), clock_);
    session.Settings = plan.west != West::None ? WestinghouseSettings() : SendSettings(plan.rule);
    SendJob job;
    job.Directory = "Tarnivex";
    job.Name = "SEND" + std::to_string(id);
    job.Path = path;
    job.Size = static_cast<std::int32_t>(plan.program.size());
    r.posted = true;
    r.running = true;
    // outFrom and outTo bracket what the line put out during this send, so earlier output is not
    // counted as its own.
    r.outFrom = line_.Output().size();
    // session_ points at a local, through which SeeSend watches the send while it runs. It must be
    // cleared before this method returns.
    session_ = &session;
    sendId_ = id;
    Log("start send " + std::to_string(id));
    // An abort asked for before the session existed is passed on now, ahead of the job's first
    // step.
    if (r.abort) SendAbort(session);
    if (plan.west != West::None) BeginConversation(plan.control);
    const SendOutcome outcome = plan.west == West::Program     ? SendWestinghouseProgram(session, sendUi_, fe_.suite, job)
                                : plan.west == West::Executive ? SendExecutive(session, sendUi_, fe_.suite, job)
                                                               : SendProgram(session, sendUi_, fe_.suite, job);
    // Finished and Mismatch are read first, because EndConversation destroys the conversation.
    if (conversation_) {
        r.westFinished = conversation_->Finished();
        r.westMismatch = conversation_->Mismatch();
        EndConversation();
    }
    session_ = nullptr;
    sendId_ = 0;
    r.outTo = line_.Output().size();
    sendEndRead_ = line_.ReadBytes().size();
    r.running = false;
    r.ended = true;
    switch (outcome) {
        case SendOutcome::Sent: r.outcome = "sent"; break;
        case SendOutcome::Aborted: r.outcome = "aborted"; break;
        case SendOutcome::Failed:
            r.outcome = "failed: " + (sendUi_.messages.empty() ? std::string() : sendUi_.messages.back().text);
            break;
    }
    (void)RemoveFile(path);
    Log("send " + std::to_string(id) + " " + r.outcome);
}

// Runs one receive dialog to its end or its death, then holds what it left on disk against the
// units handed to this claim. A death and a Westinghouse receive return early, before that
// comparison.
void ScheduleRun::RunDialog(int id) {
    ClaimRun& c = claims_[static_cast<std::size_t>(id)];
    const ClaimPlan& plan = s_.claims[static_cast<std::size_t>(id) - 1];
    const std::string keep = dir_ / ("dialog " + std::to_string(id) + "/");
    MakeDirectories(keep);
    c.dialog = true;
    c.active = true;
    dialogId_ = id;
    // The claim's end is recorded once, and not after dialogId_ has moved on. The run is looked up
    // by id each time, so no reference to this method's locals outlives it.
    fe_.Engine().SetClaimEndObserver([this, id](std::uint64_t tag, const ClaimStatus& st) {
        ClaimRun& run = claims_[static_cast<std::size_t>(id)];
        if (dialogId_ != id || run.recorded) return;
        run.tag = tag;
        Record(id, st);
    });
    c.readAtClaim = line_.ReadBytes().size();
    Log("dialog " + std::to_string(id) + " read " + std::to_string(c.readAtClaim));
    if (plan.west != West::None) BeginConversation(plan.control);
    // The dialog's code, on a thread the front end may die in: what it leaves is copied out
    // as it returns.
    Status received;
    bool aborted = false;
    std::string workFile;
    const bool returned = fe_.RunMortal([&, this] {
        DialogView view;
        ReceiveSession session(fe_.Owner(), view, clock_);
        LoadReceiveSettings(session, fe_.suite);
        CommsSettings settings;
        settings.Port = 1;
        settings.LineSettings = kLine;
        settings.Handshake = kNoHandshake;
        settings.EndOfBlock = "\r\n";
        settings.EndOfProgram = "%";
        settings.DropOnReceive = "\x7f";
        // A negative time-out in the plan means the schedule's own; 0 is used as it stands.
        settings.TimeOutMs = plan.timeOutMs >= 0 ? plan.timeOutMs : s_.timeOutMs;
        session.Settings = plan.west != West::None ? WestinghouseSettings() : settings;
        session.KeepDirectory = keep;
        // Noted before the receive begins, because the copy made at the end is never reached when
        // the front end dies in between.
        c.workFile = session.CommsTempPath;
        dialogView_ = &view;
        if (c.abort) view.abort = true;
        if (plan.west != West::None) {
            WestinghouseReceive receive(session, dialogUi_);
            received = plan.west == West::Program ? receive.ReceiveWestinghouseProgram("Claim " + std::to_string(id), "")
                                                  : receive.ReceiveExecutive("Claim " + std::to_string(id), "");
        } else {
            TextReceive receive(session, dialogUi_);
            received = receive.ReceiveProgram("Claim " + std::to_string(id), "");
        }
        aborted = session.Aborted;
        workFile = session.CommsTempPath;
    });
    // The view belongs to the dialog's thread, so the pointer is dropped as soon as that thread
    // has returned or died.
    dialogView_ = nullptr;
    dialogId_ = 0;
    c.active = false;
    if (conversation_) {
        c.westFinished = conversation_->Finished();
        c.westMismatch = conversation_->Mismatch();
        EndConversation();
    }
    if (!returned) {
        // The front end died while its program came in: what the port had read of it is on
        // disk with the name typed, for the next start.
        c.outcome = "died";
        Log("dialog " + std::to_string(id) + " died");
        // The name must be the one the receive was given above, as the next start files the cut
        // transfer under it.
        Die("Claim " + std::to_string(id));
        std::error_code ec;
        std::filesystem::remove_all(keep, ec);
        return;
    }
    if (fe_.Running()) fe_.Engine().SetClaimEndObserver(nullptr);
    std::string why = received.Text();
    // Both directory roots are cut out wherever they occur, so the outcome's text does not depend
    // on where the run's trees lie.
    for (const std::string& root : {dir_.Path(), fe_.dir.Path()})
        for (std::size_t at; (at = why.find(root)) != std::string::npos;) why.erase(at, root.size());
    // A receive can succeed and still bring no program: when aborted it counts as "nothing".
    c.outcome = received ? (aborted ? "nothing" : "program") : "failed: " + why;
    Log("dialog " + std::to_string(id) + " " + c.outcome);
    if (plan.west != West::None) {
        // (What a Westinghouse receive keeps aside when it does not end is its own tests'.)
        c.held = ReadFileBytes(workFile).value_or("");
        std::error_code ec;
        std::filesystem::remove_all(keep, ec);
        (void)RemoveFile(workFile);
        return;
    }
    // A program waits in the work file for the dialog to store it; what is no program was
    // kept aside in the dialog's job folder, byte for byte, and told.
    std::map<std::string, std::string> kept;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(keep, ec))
        kept[entry.path().filename().string()] = ReadFileBytes(entry.path().string()).value_or("<unreadable>");
    const auto program = ReadFileBytes(workFile);
    // Files are matched by content, and each match is erased, so one file answers for one unit.
    // Two junk units "ABC" with a single file "ABC" kept: the first takes it, the second fails as
    // not kept aside.
    for (const Handed& h : handed_) {
        if (h.claim != id || h.unit.file.empty() || !h.fileThere) continue;
        const auto keptAt = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.second == h.content; });
        if (h.unit.span.Kind == SpanKind::Program && !h.unit.error.empty()) {
            // Not written whole for want of room: kept aside as far as it was, or told only.
            if (keptAt != kept.end()) kept.erase(keptAt);
            continue;
        }
        if (h.unit.span.Kind == SpanKind::Program) {
            if (!received || aborted) Fail("dialog " + std::to_string(id) + " got a program and stored nothing: " + received.Text());
            else if (!program || *program != h.content) Fail("dialog " + std::to_string(id) + ": its work file does not hold the program that came");
            else Count("dialog got its program");
            continue;
        }
        const auto it = keptAt;
        if (it == kept.end()) {
            Fail("dialog " + std::to_string(id) + ": " + KindName(h.unit.span.Kind) + " \"" + Visible(h.content) + "\" not kept aside");
            continue;
        }
        kept.erase(it);
        Count(std::string("dialog kept aside ") + KindName(h.unit.span.Kind));
    }
    // Whatever no unit claimed is left over here, so a file kept twice or made up fails too.
    for (const auto& [name, bytes] : kept) Fail("dialog " + std::to_string(id) + " kept " + name + " \"" + Visible(bytes) + "\", which came to it as no unit");
    std::filesystem::remove_all(keep, ec);
    (void)RemoveFile(workFile);
}

// Looks at the running send and notes two moments, each once: the go-ahead taken and the writing
// begun. The first sight stands, so later looks do not move tookAtUs.
void ScheduleRun::SeeSend() {
    if (!session_) return;
    SendRun& r = sends_[static_cast<std::size_t>(sendId_)];
    if (!r.tookGoAhead && session_->SendState == 1 && fe_.Engine().GoAheadTaken()) {
        r.tookGoAhead = true;
        r.tookAtUs = std::chrono::duration_cast<std::chrono::microseconds>(clock_.Now() - clock_.At(0)).count();
    }
    // At least 2 rather than exactly 2, so a state passed between two looks is still seen. It does
    // not ask for tookGoAhead, so a send that goes without one is logged as well.
    if (session_->SendState >= 2 && !r.writing) {
        r.writing = true;
        Log("send " + std::to_string(sendId_) + " goes");
    }
}

}  // namespace tarnivex::engine_schedule
