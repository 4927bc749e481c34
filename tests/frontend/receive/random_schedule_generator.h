// The generator of a seeded workshop schedule.
//
// The rules the schedules keep, so that each byte has one place by the framer's rules:
// The rules the schedules keep, so that each byte has one place by the framer's rules:
// 1. Chunks of one item follow each other well within the time-out (time-outs 450 to 800 ms,
//    pauses up to 25 ms); what ends only by a quiet line (noise, junk, a program whose end never
//    comes, the lone "%" after a program, the rest of a cut transfer unless a header program
//    follows it) is followed by a quiet well past the time-out, counted from when the port's
//    reader had read what came before it; after printable text the time-out ended, well past
//    twice the time-out. Programs may follow each other at once.
// 2. A receive dialog asks for a program on a settled line: all sent has been read and nothing
//    is open; or on the background's port while a program whose first line has been read comes
//    in (that one goes to its own name). The first item sent after it asked is its.
// 3. The machine's own port COM2 is open only while a transfer has it, so its control sends only
//    then: a dialog's one item, or a waiting send's items before its go-ahead or Force. The next
//    transfer there begins at an operator's pace, once the control has sent that item whole.
// 4. A go-ahead comes on a settled line. While a send waits, nothing its rule would take comes
//    but the go-ahead: no noise where any control code is one, no DC1 in noise where DC1 is.
// 5. A control is pulled out only with all settled and no transfer on its port, or within a
//    program whose bytes have all been read (the rest never comes: the next item waits until the
//    background, listening again, has heard nothing of it for its time-out); and, like a port
//    opened again, only once it has read all the sends put on its line.
// 6. Each header program has a name of its own (some replace a program that was there).
#pragma once

#include "random_schedule.h"

namespace tarnivex::random_schedule {

class Generator {
public:
    explicit Generator(std::uint64_t seed) : d_(seed) { s_.seed = seed; }

    Schedule Make();

private:
    struct PortState {
        bool quietDue = false;    // the last item ends only with the quiet
        bool restDue = false;     // and what follows it at once would be its rest
        bool noisePlaying = false;  // noise queued since the port last settled
        std::uint64_t queued = 0;   // bytes queued in all
        int newPrograms = 0;
    };

    int Add(Place p) {
        s_.places.push_back(std::move(p));
        return static_cast<int>(s_.places.size()) - 1;
    }
    void Push(Step step) { s_.steps.push_back(step); }
    void Pause(int ms) { Push({Step::Kind::Pause, 0, -1, ms}); }
    void Settle(int port) {
        Push({Step::Kind::Settle, port});
        state_[port].noisePlaying = false;
    }
    void HoldBoxMaybe(int percent) {
        if (d_.Chance(percent)) Push({Step::Kind::HoldBox, 0, -1, d_.Int(200, 2500)});
    }
    int LongGap() { return s_.quiet + d_.Int(300, 600); }
    // Past the time-out and the quiet after it, in which what comes is the rest of what it ended.
    int RestGap() { return 2 * s_.quiet + d_.Int(300, 600); }

    std::string Id() { return "P" + std::to_string(++ids_); }
    std::string HeaderName();

    ProgramText Program(bool header);

    std::string Noise();

    std::string Junk();

    // Chunks at a random pace; a pause of its own after `holdAt` bytes when given.
    void Chunk(Item& item, std::size_t holdAt = 0, int hold = 0);

    int Queue(int port, Item item, int gap = -1);

    // A program the background receive files: under its header's name, else as a new program.
    Item BackgroundProgram(int port, ProgramText p, bool suiteForm);

    Item ProgramItem(const ProgramText& p, int place, bool suiteForm);

    Place KeptPlace(const std::string& name, const std::string& bytes, int port, const std::string& from);

    Item KeptItem(const std::string& what, const std::string& bytes, int port, const std::string& dialogName);

    // Something the background receive gets on the port; `noise`: noise may come.
    void BackgroundItem(int port, bool noise);

    // A program whose end never comes: kept aside as it came once the line is quiet, under its
    // header's name, the dialog's, else "Received".
    Item Endless(int port, const std::string& dialogName);

    // A program the control stalls in, between two lines, for longer than the time-out and the
    // quiet after it: what came is kept aside, and what comes after the stall, a whole line on,
    // is a program of its own without a header. False when the program has no line to go on from.
    bool StalledProgram(int port);

    void BackgroundAct() {
        const int count = d_.Int(1, 3);
        for (int i = 0; i < count; ++i) BackgroundItem(1, true);
    }

    // Meanwhile on COM1, while a transfer has COM2.
    void AlongsideMaybe();

    void DialogAct();

    void SendAct();

    void DropAct() {
        Push({Step::Kind::SettleAll, 0});
        state_[1].noisePlaying = false;
        PullOutCom1();
    }

    void PullOutCom1();

    Dice d_;
    Schedule s_;
    PortState state_[3];
    int ids_ = 0;
    int headers_ = 0;
    std::map<std::string, bool> oldUsed_;
    std::map<std::string, int> oldPlace_;
};

}  // namespace tarnivex::random_schedule
