// A schedule run on the front end's own code, stepped on a simulated line: what it saw, and the
// checks of what it saw.
#pragma once

#include "engine_schedule.h"

namespace tarnivex::engine_schedule {

// ---- A run ----------------------------------------------------------------------------------

// The schedules make and remove many small files, and the engine syncs some of them: in a folder
// in memory where the system has one, else in the temporary folder.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        for (const std::string& root : {std::string("/dev/shm"), std::string(base && *base ? base : "/tmp")}) {
            std::string pattern = root + "/tarnivex-sim-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                path_ = pattern + "/";
                return;
            }
        }
        throw std::runtime_error("no folder for the schedule's files");
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

struct Handed {
    PortUnit unit;
    int claim = 0;  // the claim it was handed to (0: the sink)
    std::string content;
    bool fileThere = false;
    bool roomUnlimited = true;
    bool afterFullDisk = false;
    std::int64_t ms = 0;
    std::size_t suite = 0;  // the front end's suite when it came (the machine selected then)
    // The suite it began under: coming in on the background's port at a change of machine or
    // settings, it is filed where it began.
    std::optional<std::size_t> began;
    int epoch = 0;          // the front end's life it came in (a kill ends one)
    bool died = false;      // read by a front end that died in its transfer, handed on to none
    bool spare = false;     // handed on by a dialog's own port, not the background's
    std::size_t leaderBefore = 0;  // its file's first bytes: leader framed before a job on the port
    std::uint64_t base = 0;        // what its port's handle had read when its engine opened
    bool unmapped = false;         // its span still counts in its engine's stream
    // Died: the port was in the rest of a transfer, a dialog's of that name ("" the background's).
    bool continuing = false;
    std::string restOf;
};

struct ClaimRun {
    std::uint64_t tag = 0;
    std::string workFile;
    bool active = false;
    bool waitingAtClose = false;
    bool dropped = false;  // the windows ended it before it was done
    ClaimStatus status;
    bool recorded = false;
    bool dialog = false;   // the receive dialog's own receive, not a claim made here
    bool abort = false;    // Abort pressed in the dialog
    std::string outcome;   // the dialog's
    std::size_t readAtClaim = 0;  // bytes read from the line when it was made
    bool westFinished = false;     // a Westinghouse receive: the control's side played through
    std::string westMismatch;
    std::optional<std::string> held;  // what it left in its work file
};

// The receive dialog's window as the schedule's operator works it: Abort is all it presses.
class DialogView : public TransferView {
public:
    void ShowTransferLayout() override {}
    void SetStatusText(const std::string&) override {}
    void ShowCount(const std::string&) override {}
    bool AbortPressed() override { return abort; }
    bool abort = false;
};

struct SendRun {
    bool posted = false;
    bool running = false;
    bool ended = false;
    bool abort = false;
    bool tookGoAhead = false;
    std::int64_t tookAtUs = -1;  // when the send first saw its go-ahead taken
    bool runningAtClose = false;
    bool writing = false;  // its go-ahead came: it writes its program
    std::string outcome;
    std::size_t outFrom = 0, outTo = 0;
    bool westFinished = false;  // a Westinghouse send: the control's side played through as it expects
    std::string westMismatch;
};

// "Tarnivex.cms" of the background receive on COM1 with the schedule's time-out: "%" ends a
// program, DEL is dropped on receive.
std::vector<std::string> BackgroundCms(int timeOutMs);

class ScheduleRun {
public:
    explicit ScheduleRun(std::uint64_t seed);

    void Go();

    std::uint64_t Digest() const;
    const std::vector<std::string>& Failures() const { return failures_; }
    const std::string& Listing() const { return s_.listing; }
    const std::string& Observed() const { return log_; }
    std::size_t UnitCount() const { return handed_.size(); }

private:
    void Log(const std::string& text) {
        std::ostringstream out;
        out << static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(clock_.Now() - clock_.At(0)).count())
            << "us " << text << "\n";
        log_ += out.str();
    }
    void Fail(const std::string& text) { failures_.push_back(text); }

    std::string Local(const std::string& path) const {
        for (const std::string& root : {dir_.Path(), fe_.dir.Path()})
            if (path.rfind(root, 0) == 0) return path.substr(root.size());
        return path;
    }

    // What the engine hands to the background receive is looked at before its filer has it.
    void Watch();

    // `spare`: handed on by a dialog's own port (the background's line down), not by the
    // background's.
    void Hand(PortUnit unit, int claim, bool remove = true, bool spare = false);

    // An engine's stream is what its handle read from its opening on, but for what a
    // Westinghouse job read: where each unit handed on lies among the line's bytes. They are one
    // run of them, but for leader before such a job that came in between (what the port framed
    // before the job and after it).
    void MapHanded();

    // The front end ends (File > Exit): the background receive closes its port; the run is over.
    void CloseNow(bool /*drain*/);

    void PollClaim(bool final);

    void Record(int id, const ClaimStatus& st, bool spare = false);

    void Hook();

    // A disturbance planned while a dialog's own program comes in: done at the first turn that
    // finds it coming (nothing of the claim's before it), dropped once that dialog is over.
    void InDialog();

    bool SendBusy() const {
        if (pendingSend_ != 0 || pendingDialog_ != 0 || dialogId_ != 0) return true;
        for (std::size_t i = 1; i < sends_.size(); ++i)
            if (sends_[i].running) return true;
        return false;
    }

    // A new transfer on a port that lingers takes it as it is, as the windows do; false when it
    // has closed meanwhile (a transfer would open it afresh: no more of this run).
    bool TakeBack();

    void Do(const Action& a);
    void DoClaim(const Action& a, PortEngine& engine);

    // File > Select Machine, or the background's settings saved in the data files' editor.
    void Change(const Action& a);

    // The process dies between two turns of its port: what the port held unread dies with it;
    // what it read after the last unit it handed on is the transfer it was in.
    void Kill() {
        if (SendBusy() || std::any_of(claims_.begin(), claims_.end(), [](const ClaimRun& c) { return c.active; })) return;
        const bool busy = fe_.Engine().Busy() || fe_.Engine().Collecting();
        Count(busy ? "kill while data came" : "kill");
        Die("");
    }

    // Where the byte at `offset` of an engine's stream lies among the line's bytes: the engine
    // frames what its handle read from its opening on, but for what a Westinghouse job read.
    // The line's indices of an engine's stream, in order (its handle's reads from `base` on).
    std::vector<std::size_t> FramedReads(bool spare, std::uint64_t base) const;
    static std::uint64_t Framed(const std::vector<std::size_t>& framed, std::uint64_t offset, std::size_t next) {
        return offset < framed.size() ? framed[offset] : next + (offset - framed.size());
    }

    // The death itself; `typed`: the name typed in the receive dialog that was receiving the
    // transfer it cut ("" for none).
    void Die(const std::string& typed);

    // The send's settings by the go-ahead rule the schedule gives it: the start character DC1,
    // or any control code; XON/XOFF or no handshake.
    CommsSettings SendSettings(const GoAheadRule& rule) const;

    // A Westinghouse machine's settings: the line's, no pauses.
    CommsSettings WestinghouseSettings() const {
        CommsSettings c;
        c.Port = 1;
        c.LineSettings = kLine;
        return c;
    }

    // The Westinghouse job is over: the control plays no more; what it sent and the job read
    // while it ran is the job's.
    // The job read the line itself from the control's first byte on; what the port framed in
    // the while (before the job had the port, and what the job left unread) is not its.
    void EndConversation();
    // A Westinghouse job begins: where the line and the port's stream stand.
    void BeginConversation(const std::vector<test::SimConversation::Step>& steps) {
        conversation_ = std::make_unique<test::SimConversation>(line_, steps);
        jobDeviceFrom_ = line_.ReadBytes().size();
        jobDeviceStart_ = jobDeviceFrom_;
        jobFramedFrom_ = fe_.Engine().BytesRead();
    }

    // The send dialog's send of the schedule's program: the front end's own, its waits turning
    // the port through the waiter; what it does is seen at every turn of its job (SeeSend).
    void RunSend(int id);

    // The receive dialog's receive of the next program on the background's port: the front
    // end's own; what its claim came to is looked at as the dialog ends it, and what it left on
    // disk once it is done.
    void RunDialog(int id);

    // At each turn of the send's job: when it first saw its go-ahead, and when it writes.
    void SeeSend();

    // ---- The oracle ----
    void Check();
    std::vector<const Handed*> CheckUnits(const std::string& stream);
    void CheckTiling(const std::string& stream, std::vector<const Handed*>& spans);
    void CheckWholePrograms(const std::string& stream, const std::vector<const Handed*>& spans);
    void CheckExpects(const std::string& stream, const std::vector<const Handed*>& spans);
    void CheckTransfers();
    void CheckDisk();
    // The program the control sent whole that a span holds exactly (leader aside), else null.
    const Schedule::Whole* PlannedWhole(const Span& span) const;

    std::uint64_t seed_;
    test::SimFrontEnd fe_;
    SimClock& clock_;
    SimLine& line_;
    Schedule s_;
    std::vector<std::string> cms_;
    std::vector<std::string> startFiles_;        // in the job folders when the front end started
    std::set<std::string> startProgramFiles_;    // in the program folder then
    ScratchDir dir_;  // the dialogs' work files and the programs sent
    FramerSettings framing_;
    SerialOptions options_;
    test::ScriptedUi sendUi_;
    SendSession* session_ = nullptr;  // the send running
    int sendId_ = 0;
    int pendingSend_ = 0;  // a send the windows start once their turn is over
    int pendingDialog_ = 0;  // a receive dialog they open then
    int dialogId_ = 0;       // the dialog running
    DialogView* dialogView_ = nullptr;
    test::ScriptedUi dialogUi_;
    std::vector<Action> pendingChanges_;  // menus' commands and deaths, run once the turn is over
    std::optional<Action> inDialog_;      // done once a dialog's own program comes in
    std::vector<double> backAt_;          // when the background's port came back open
    bool wasOpen_ = false;
    std::unique_ptr<test::SimConversation> conversation_;  // the control's side of a Westinghouse job
    std::set<std::size_t> conversationBytes_;               // script bytes such a control sent
    std::vector<std::pair<std::size_t, std::size_t>> jobReads_;  // the line's bytes such a job read
    std::size_t jobDeviceFrom_ = 0, jobDeviceStart_ = 0;
    std::uint64_t jobFramedFrom_ = 0;
    int machine_ = 1;   // the machine selected
    int epoch_ = 0;     // kills so far
    std::uint64_t sendEndRead_ = 0;  // bytes read when the last send ended
    std::vector<std::size_t> restarts_;  // for each death, the suite of the start after it
    std::set<std::size_t> diedUnread_;  // script bytes the port held unread at a kill
    std::set<std::size_t> lostAtDeath_;  // script bytes read by a front end that died on a full disk
    std::vector<Suite> suites_;  // the front end's suite at its start and after each change
    std::optional<std::size_t> comingFrom_;  // the suite a unit coming in at a change began under
    std::uint64_t base_ = 0;       // bytes the background's handle read before its engine's last opening
    std::uint64_t spareBase_ = 0;  // and a dialog's own port's
    PortEngine* spareEngine_ = nullptr;  // the engine of a dialog's own port, while open
    std::size_t next_ = 0;
    std::vector<ClaimRun> claims_;
    std::vector<SendRun> sends_;
    std::vector<Handed> handed_;
    std::vector<std::string> lineFailed_;
    std::int64_t room_ = -1;
    bool diskWasFull_ = false;
    std::int64_t lingerMs_ = -1;
    std::size_t readSeen_ = 0;
    double lastReadMs_ = 0;
    int lingerLater_ = 0;  // a CloseWhenIdle that waits for the send's end (2: drained)
    bool closed_ = false;
    int turnsAfterClose_ = 0;
    std::string log_;
    std::vector<std::string> failures_;
};

}  // namespace tarnivex::engine_schedule
