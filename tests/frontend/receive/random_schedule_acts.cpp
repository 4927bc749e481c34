// What a workshop schedule does at its two controls: the background's items, dialogs, sends and lines pulled out.
#include "random_schedule_generator.h"

namespace tarnivex::random_schedule {

void Generator::AlongsideMaybe() {
    if (s_.machinePort != 2 || !d_.Chance(50)) return;
    if (d_.Chance(15)) {
        Settle(1);
        PullOutCom1();
        return;
    }
    const int count = d_.Int(1, 2);
    for (int i = 0; i < count; ++i) BackgroundItem(1, true);
}

void Generator::DialogAct() {
    const int port = s_.machinePort;
    DialogPlan plan;
    plan.name = "DLG" + std::to_string(s_.dialogs.size() + 1);
    plan.port = port;
    const int dialog = static_cast<int>(s_.dialogs.size());
    if (port == 1) {
        Settle(1);
        if (d_.Chance(25)) {
            // Ok while a program comes in whose first line has come: it goes to its own name.
            ProgramText p = Program(d_.Chance(40));
            const std::uint64_t before = state_[1].queued;
            Queue(1, BackgroundProgram(1, p, false));
            Push({Step::Kind::WaitRead, 1, -1, 0, before + p.Begun()});
        }
    }
    Push({Step::Kind::Dialog, port, -1, 0, 0, dialog});
    Push({Step::Kind::DialogWaiting, port});
    AlongsideMaybe();
    const int variant = d_.Int(1, 100);
    if (port == 2 && variant <= 8) {
        // COM2 pulled out while the dialog waits, or while its program comes in.
        plan.stored = false;
        if (d_.Chance(50)) {
            Pause(d_.Int(0, 300));
        } else {
            ProgramText p = Program(d_.Chance(40));
            const std::string wire = p.Wire();
            const std::size_t cut = static_cast<std::size_t>(
                d_.Int(static_cast<int>(p.FirstContent()) + 2, static_cast<int>(wire.size()) - 1));
            Item item;
            item.what = "the dialog's program, its line pulled out after " + std::to_string(cut) + " bytes";
            const int kept = Add(KeptPlace(plan.name + ".rcv", wire.substr(0, cut), port,
                                           "the dialog's program, cut off by the line's loss"));
            item.segments.push_back({wire.substr(0, cut), Where::Kept, kept});
            const std::uint64_t before = state_[port].queued;
            Queue(port, item);
            Push({Step::Kind::WaitRead, port, -1, 0, before + cut});
        }
        Push({Step::Kind::Pull, 2});
        state_[2].quietDue = false;
        state_[2].restDue = false;
    } else if (variant <= 65) {
        HoldBoxMaybe(30);
        const int kind = d_.Int(1, 100);
        if (kind <= 65) {
            ProgramText p = Program(d_.Chance(40));
            Place place;
            place.kind = Place::Kind::Named;
            place.name = plan.name;
            place.text = p.Stored();
            place.port = port;
            place.from = "the dialog's program";
            Queue(port, ProgramItem(p, Add(place), d_.Chance(15) && !p.name.empty()));
            plan.stored = true;
        } else if (kind <= 75) {
            Queue(port, Endless(port, plan.name));
            plan.stored = false;
        } else {
            const bool noise = kind <= 88;
            Queue(port, KeptItem(noise ? "noise" : "junk", noise ? Noise() : Junk(), port, plan.name));
            plan.stored = false;
        }
    } else if (variant <= 75) {
        Pause(d_.Int(0, 400));
        Push({Step::Kind::Abort, port});
        plan.stored = false;
    } else {
        // Abort while the program comes in, the control pausing there a moment.
        ProgramText p = Program(d_.Chance(40));
        const std::string wire = p.Wire();
        const std::size_t cut = static_cast<std::size_t>(
            d_.Int(static_cast<int>(p.FirstContent()) + 2, static_cast<int>(wire.size()) - 1));
        Place place;
        place.kind = Place::Kind::CutByAbort;
        place.name = plan.name;
        place.text = p.Stored();
        place.raw = wire + p.eol;
        place.port = port;
        place.from = "the dialog's program, aborted";
        Item item;
        item.what = "the dialog's program (" + std::string(p.name.empty() ? "no header" : "header") +
                    "), aborted near byte " + std::to_string(cut);
        const int at = Add(place);
        item.segments.push_back({wire + p.eol, Where::Program, at});
        item.quietAfter = 1;
        Chunk(item, cut, d_.Int(20, s_.quiet / 4));
        const std::uint64_t before = state_[port].queued;
        Queue(port, item);
        Push({Step::Kind::WaitRead, port, -1, 0, before + cut});
        Push({Step::Kind::Abort, port});
        plan.place = at;
        // A header program right after it ends the rest at once (on COM2 the port may be
        // closed by then: the dialog got the whole program).
        if (port == 1 && d_.Chance(40)) {
            ProgramText next = Program(true);
            Queue(1, BackgroundProgram(1, next, false), d_.Int(0, 30));
        }
    }
    AlongsideMaybe();
    Push({Step::Kind::DialogDone, port});
    // The rest of a program cut on COM2 keeps its port open until it has ended.
    if (port == 2 && plan.place >= 0) Pause(LongGap());
    s_.dialogs.push_back(plan);
}

void Generator::SendAct() {
    const int port = s_.machinePort;
    SendPlan plan;
    plan.name = "OUT" + std::to_string(s_.sends.size() + 1);
    plan.port = port;
    plan.force = d_.Chance(30);
    plan.program = "N10 G00 X" + std::to_string(s_.sends.size() + 1) + " (" + plan.name + ")\r\n";
    const int blocks = d_.Chance(50) ? d_.Int(1, 20) : d_.Int(100, 600);
    for (int n = 2; n <= blocks; ++n)
        plan.program += "N" + std::to_string(10 * n) + " G01 X" + std::to_string(d_.Int(0, 2500)) + " Y" +
                        std::to_string(d_.Int(0, 1250)) + "\r\n";
    plan.program += "N" + std::to_string(10 * blocks + 10) + " M30\r\n";
    s_.before[plan.name] = plan.program;
    Place kept;  // the program sent stays as it was
    kept.kind = Place::Kind::Named;
    kept.name = plan.name;
    kept.text = plan.program;
    kept.from = "the program sent";
    Add(kept);
    const int send = static_cast<int>(s_.sends.size());
    s_.sends.push_back(plan);
    // Where any control code starts the send, no noise may still be coming.
    if (port == 1 && !s_.startCharacter && state_[port].noisePlaying) Settle(port);
    if (port == 1 && d_.Chance(30)) BackgroundItem(1, s_.startCharacter);  // coming in as the send begins
    Push({Step::Kind::Send, port, -1, 0, 0, -1, send});
    Push({Step::Kind::SendWaiting, port});
    AlongsideMaybe();
    const int count = d_.Int(0, 2);
    for (int i = 0; i < count; ++i) BackgroundItem(port, s_.startCharacter);
    const int end = d_.Int(1, 100);
    if (port == 2 && end <= 8) {
        // COM2 pulled out while the send waits: it fails, nothing goes out.
        s_.sends.back().expected = SendOutcome::Failed;
        Settle(2);
        Push({Step::Kind::Pull, 2});
        state_[2].quietDue = false;
        state_[2].restDue = false;
    } else if (end >= 95) {
        // The operator gives up waiting.
        s_.sends.back().expected = SendOutcome::Aborted;
        Pause(d_.Int(0, 400));
        if (port == 2) Settle(2);
        Push({Step::Kind::Abort, port});
    } else if (plan.force) {
        Pause(d_.Int(0, 600));
        if (port == 2) Settle(2);  // the port closes after the send
        Push({Step::Kind::Force, port});
    } else {
        Settle(port);
        Item item;
        const char goAhead = s_.startCharacter
                                 ? kDc1
                                 : d_.Pick(std::vector<char>{'\x05', '\x06', '\x07', '\x11', '\x12', '\x13', '\x14', '\x0e'});
        item.what = "the go-ahead";
        item.segments.push_back({std::string(1, goAhead), Where::GoAhead, send});
        Queue(port, item);
    }
    // The background's port goes on receiving while the program goes out. Right after a
    // Force the rule may not be down yet: no noise where any control code is a go-ahead.
    if (port == 1 && end < 95 && d_.Chance(40)) BackgroundItem(1, s_.startCharacter || !plan.force);
    Push({Step::Kind::SendDone, port});
}

void Generator::PullOutCom1() {
    if (d_.Chance(50)) {
        // Pulled out while a program comes in: what came is kept aside, the rest never comes.
        ProgramText p = Program(d_.Chance(45));
        const std::string wire = p.Wire();
        const std::size_t head = p.name.empty() ? p.FirstContent() + 2 : Header(p.name).size() + 2;
        const std::size_t cut =
            static_cast<std::size_t>(d_.Int(static_cast<int>(head), static_cast<int>(wire.size()) - 1));
        Place place;
        place.kind = p.name.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
        place.name = p.name.empty() ? std::string() : p.name + ".rcv";
        place.text = wire.substr(0, cut);
        place.port = 1;
        place.from = "COM1 program cut off by the line's loss";
        Item item;
        item.what = "a program (" + std::string(p.name.empty() ? "no header" : "header " + p.name) +
                    ") cut off after " + std::to_string(cut) + " bytes";
        item.segments.push_back({wire.substr(0, cut), Where::Kept, Add(place)});
        const std::uint64_t before = state_[1].queued;
        Queue(1, item);
        Push({Step::Kind::WaitRead, 1, -1, 0, before + cut});
    }
    HoldBoxMaybe(30);
    Push({Step::Kind::Drop, 1});
    state_[1].quietDue = false;
    state_[1].restDue = false;
}

}  // namespace tarnivex::random_schedule
