// The background receive of the front end's main window: the port of "Tarnivex.cms", held open
// from the front end's start to its end and read by its engine (frontend/port_engine.h), which
// frames what comes into programs. Each whole program is stored in a job directory (chosen by
// the suite's program header when it has one) and logged in "Receive.lst"; data that are no
// whole program (cut short, noise, the rest of a cut transfer) are kept aside as ".rcv",
// logged and told. It is also the sink of the engines that the dialogs' transfers open on other
// ports, so that every byte any control sends ends in one place.
//
// Its engine and the others hand their spans over on their own threads, to its filer
// (frontend/receive_filer.h), which stores, keeps aside and logs them in the order they came on
// a thread of its own: no box, menu or busy window holds that up. What the window shows of it
// (messages, the panel, a lost port) waits until the window's turn, Service, which the window
// calls when woken (Hooks::Woken); all else here runs on the window's thread. Nothing here
// shows a box: messages wait in PendingMessages until the window shows them.
//
// Stepped (PortThreading::Stepped), neither its engine nor its filer has a thread: the caller
// turns both (a test on a simulated line and a clock it drives).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "frontend/receive/front_end_receive.h"
#include "frontend/receive/receive_filer.h"
#include "frontend/serial/port_engine.h"
#include "frontend/serial/port_owner.h"
#include "frontend/serial/received_data.h"
#include "platform/clock.h"
#include "platform/serial_line.h"

namespace tarnivex {

struct CommsSettings;

class Ui;

inline constexpr const char* kBackgroundSettingsFile = "Tarnivex.cms";
inline constexpr const char* kReceiveTempFile = "Receive.tmp";

class BackgroundReceive : public PortHolder, public ReceiveSink {
public:
    // What the main window does when the background receive changes something it shows.
    struct Hooks {
        std::function<void(const ReceivePanel&)> ListChanged;  // the receive log's lines
        std::function<void()> PortChanged;                     // RcvComms opened, closed, lent or back
        std::function<void()> MessagesPending;                 // PendingMessages has grown
        // A try at a lost port is due: call Service again within this many milliseconds (-1:
        // nothing is due).
        std::function<void(int milliseconds)> WakeAfter;
        // Something was filed or told (called on the filer's thread): call Service.
        std::function<void()> Woken;
    };

    BackgroundReceive(Suite& suite, SerialLine& rcvComms, TransferClock& clock = SteadyTransferClock(),
                      PortThreading threading = PortThreading::Own);
    ~BackgroundReceive() override;
    BackgroundReceive(const BackgroundReceive&) = delete;
    BackgroundReceive& operator=(const BackgroundReceive&) = delete;

    // Set before the receive opens.
    void SetHooks(Hooks hooks);
    // Lines added at the log's end, the panel's lines before them unchanged: the window adds
    // them rather than the whole list again. Without it, ListChanged has the log read whole.
    // Set before the receive opens.
    void SetLinesAdded(std::function<void(const std::vector<std::string>&)> linesAdded) {
        linesAdded_ = std::move(linesAdded);
    }
    // The window's waits for its engine and its filer go through the waiter (a stepped test's).
    void SetWaiter(Waiter* waiter) {
        waiter_ = waiter;
        engine_.SetWaiter(waiter);
    }

    // Closes, reads "Tarnivex.cms", fills the panel and opens the port when the receive is on.
    // A port that does not open is told once and tried again every kRetryMs until it opens. A
    // port lost is told once too, until it has come back (held open for kRetryMs after a try
    // opened it, or brought data): a device that hangs up at every try is not told at each.
    // The first time, what receives killed with the front end left is kept aside and told in
    // one message.
    void OpenBackgroundReceive();
    // Port closed, spool deleted; a program being collected is kept aside and told.
    void CloseBackgroundReceive();
    // The window's turn: waits up to the milliseconds for news of the filer, lets every engine
    // take what its line holds and what its clock has ended (handed to the filer), passes on
    // what the filer has told (messages, the panel, a lost port), and tries a lost port again
    // when that is due. It never waits for filing.
    void Service(int milliseconds = 0);
    // As Service, once everything the engines have handed over by now is filed: for the close
    // and the front end's end (nothing handed over is left unsaid), and for tests. Bounded: false
    // when the filer waits for a folder another program holds, or the bound passed
    // (Filer().WaitingFor() says what it waits for); what is not filed yet is on disk and is
    // filed later, by the next start at the latest.
    bool WaitUntilFiled();
    // The job directory the window shows changed (a program without a header goes there).
    void FollowSuite();
    // "Clear Receive List": the log deleted and the panel hidden, never while a line is added.
    ReceivePanel ClearReceiveList();
    // Milliseconds until a try at the port is due; -1 when none is.
    int MillisecondsToDue();
    // The panel from the receive log (the window's thread).
    void FillReceiveList();

    // A port is the background port when it maps to the same device.
    bool IsBackgroundPort(int port) const;
    bool Lent() const { return lent_; }
    // A program (or the rest of a cut transfer) is coming in on the background's port.
    bool Collecting() const { return engine_.Collecting(); }
    // Bytes the background's line has brought since it was opened.
    std::uint64_t BytesRead() const { return engine_.BytesRead(); }
    PortEngine& Engine() { return engine_; }
    ReceiveFiler& Filer() { return filer_; }
    // A port that does not open, or is lost, is tried again this often, quietly, until it opens.
    static constexpr int kRetryMs = kPortRetryMs;
    // A change of the filer's place that waits for the filer is looked at again this often.
    static constexpr int kPlaceLookMs = 50;
    bool Retrying() const { return retrying_; }
    // For the status line, short enough to stand between the job directory and the machine:
    // "Listening On COM5", "COM5 In Use" (lent to a transfer), "Waiting For COM5" (tried again
    // until it opens), "Not Listening" (off); empty when no background receive is set up.
    std::string StatusText() const;

    // Shows the waiting messages, oldest first, and forgets them.
    void ShowPendingMessages(Ui& ui);

    // PortHolder: the dialogs' transfers take the port.
    bool Holds(int port) const override { return BackgroundActive && IsBackgroundPort(port); }
    PortEngine* HeldEngine(int port) override;
    void Lent(int port, bool lent) override;
    ReceiveSink* Sink() override { return this; }
    std::string SpoolFor(int port) const override;
    void Watch(PortEngine& engine, bool open) override;

    // A test's look at what the engines hand over, before the filer has it (on their threads).
    struct HandOverObserver {
        std::function<void(const PortUnit&)> Taken;
        std::function<void(int port, const std::string& cause, bool transfer)> LineFailed;
    };
    void SetHandOverObserver(HandOverObserver observer) { observer_ = std::move(observer); }

    // ReceiveSink: called on the engines' threads; the units go to the filer in this order.
    void Take(PortUnit unit) override;
    void LineFailed(int port, const std::string& cause, bool transfer) override;

    SerialLine& RcvComms;
    bool BackgroundActive = false;
    std::int16_t BackgroundPort = 0;
    std::string BackgroundSettings;
    std::int16_t BackgroundHandshake = 0;
    std::string BackgroundEndMark;
    std::string BackgroundDropList;
    std::string BackgroundNamedCodes;    // codes the settings name: NC text
    std::int32_t BackgroundTimeOut = 0;  // milliseconds of silence after which what came is stale; 0 never
    std::string ReceiveTempPath;
    std::string ReceiveLogPath;
    std::vector<std::string> PendingMessages;

private:
    // What the engines hand over between a change of place and its taking effect.
    struct HandedOver {
        std::optional<PortUnit> unit;
        int port = 0;
        std::string cause;
        bool transfer = false;
    };
    // The background's own engine hands over through this: its units are ordered against a
    // change of place (MovePlace).
    class OwnSink : public ReceiveSink {
    public:
        explicit OwnSink(BackgroundReceive& receive) : receive_(receive) {}
        void Take(PortUnit unit) override { receive_.Hand({std::move(unit), 0, {}, false}, true); }
        void LineFailed(int port, const std::string& cause, bool transfer) override {
            receive_.Hand({std::nullopt, port, cause, transfer}, true);
        }

    private:
        BackgroundReceive& receive_;
    };
    // To the filer, in order; held while a change of place waits for the filer (engines' threads).
    void Hand(HandedOver handed, bool own);
    void PassOn(HandedOver handed);
    // The filer files with `place` from now on: what was coming in on the background's port and
    // what was handed over before is filed where it began, what comes after waits until the
    // filer has filed all that.
    void MovePlace(ReceiveFiler::Place place, bool reopened);
    // The change of place takes effect once the filer has filed everything before it (gate_ held).
    void TryMovePlace();
    bool PlaceMoving() const;

    bool OpenPort(bool tell);
    SerialOptions PortOptions() const;
    FramerSettings Framing() const;
    void Retry(TransferClock::time_point now);
    // A port opened again by a try has come back: its next failure is told.
    void Proven(TransferClock::time_point now);
    void Deliver();
    void ShowAdded(const std::vector<std::string>& lines);
    void SyncEngines();
    void UseSuite(bool reopened);
    // New settings for the port already open, taken up without closing it; false when the
    // receive must open again (another port or device, settings that cannot be read). Another
    // machine on the same port is taken up so too: what is coming in ends where it began.
    bool ApplyWithoutReopen();
    // The background's line, framing and codes as the settings file gives them (not its port).
    void TakeSettings(const CommsSettings& settings);
    static std::string MachineOf(const Suite& suite);

    void Tell(const std::string& text);
    void Changed();
    void ArmTimer();
    std::string PortName() const;
    std::string WaitingText() const;

    Suite& suite_;
    TransferClock& clock_;
    ReceiveFiler filer_;  // before the engine, which hands it what comes until it is closed
    // A change of place that waits: for the unit coming in on the background's port when it was
    // asked for (unitComing_, until passed_), then for the filer to file what came before.
    mutable std::mutex gate_;
    std::optional<ReceiveFiler::Place> nextPlace_;
    bool nextReopened_ = false;
    std::uint64_t unitComing_ = 0;
    bool passed_ = false;
    std::deque<HandedOver> held_;
    OwnSink ownSink_{*this};
    PortEngine engine_;
    Hooks hooks_;
    std::function<void(const std::vector<std::string>&)> linesAdded_;
    Waiter* waiter_ = nullptr;
    HandOverObserver observer_;
    std::vector<PortEngine*> watched_;
    bool started_ = false;     // the front end's first OpenBackgroundReceive has run
    bool continues_ = false;   // what comes first may continue a receive the front end lost
    bool retrying_ = false;    // the port is tried again at retryAt_
    TransferClock::time_point retryAt_{};
    // A try opened the port again; until it has come back its failures are not told again.
    bool proving_ = false;
    TransferClock::time_point provenAt_{};
    std::uint64_t bytesAtReopen_ = 0;
    bool lent_ = false;        // a dialog's transfer has the port
    bool servicing_ = false;   // inside Service
    // The place last given to the filer (or waiting to take effect).
    std::shared_ptr<const Suite> given_;
    std::int16_t givenPort_ = 0;
    std::string openedUnder_;  // the machine the receive last opened under (MachineOf)
};

}  // namespace tarnivex
