// The transfers a schedule starts from the windows, and the windows' disturbances.
#include "engine_schedule_planner.h"

namespace tarnivex::engine_schedule {

void Planner::Westinghouse() {
    const West west = Chance(0.5) ? West::Program : West::Executive;
    const bool send = Chance(0.5);
    const std::int64_t start = std::max(t_, settled_) + Uniform(5, 50);
    std::size_t bytes = 0;
    std::vector<test::SimConversation::Step> control;
    std::string file, stored;
    if (send && west == West::Program) {
        std::size_t bodyAt = 0;
        file = Body(Uniform(1, 40));
        const std::string stream = WestinghouseStream(file);
        test::WestinghouseSendScript w(false, stream);
        w.Dc4().Cr();
        while (w.Left() > 0) w.Request();
        w.Esc();
        control = Conversation(w.Steps());
        bytes = stream.size();
        (void)bodyAt;
    } else if (send) {
        // The header of 256 bytes stays behind; a BEL goes out twice.
        file = std::string(256, 'H');
        for (int n = Uniform(1, 700); n > 0; --n) file += static_cast<char>(Chance(0.05) ? '\a' : Uniform(0, 255));
        std::string stream;
        for (std::size_t i = 256; i < file.size(); ++i) stream += file[i] == '\a' ? std::string("\a\a") : std::string(1, file[i]);
        test::WestinghouseSendScript w(true, stream);
        w.Request();
        while (w.Left() > 0) w.Request();
        w.Sub().Cr().Esc();
        control = Conversation(w.Steps());
        bytes = stream.size();
    } else if (west == West::Program) {
        // Two characters the receive does not store, the text, the end mark; CR is dropped
        // and LF a line end.
        std::string text = Body(Uniform(1, 30));
        std::string data = "AB";
        for (const char c : text)
            if (c != '\r' && c != '\x7f') data += c;
        for (const char c : data.substr(2)) stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
        data += '\xA5';
        test::WestinghouseScript w(false);
        w.Transfer(data, 'P');
        control = Conversation(w.Steps());
        bytes = data.size();
    } else {
        std::string data;
        const int blocks = Uniform(1, 3);
        for (int n = 256 * blocks; n > 0; --n) data += static_cast<char>(Chance(0.02) ? '\x1b' : Uniform(0, 255));
        test::WestinghouseScript w(true);
        w.Dc4('X').Cr();
        for (int b = 0; b < blocks; ++b) w.Etb().Cr().Data(data.substr(static_cast<std::size_t>(b) * 256, 256), 16);
        w.Sub().Cr();
        control = Conversation(w.Steps());
        stored = std::to_string(blocks) + std::string(255, '\0') + data;
        bytes = data.size();
    }
    // Every byte goes both ways, at about 1.15 ms a byte, and the job's turns between.
    const std::int64_t done = start + kMaxStepMs + static_cast<std::int64_t>(bytes) * 4 + 400;
    if (send) {
        SendPlan plan;
        plan.west = west;
        plan.program = file;
        plan.control = control;
        plan.startMs = start;
        plan.doneMs = done;
        plan.expectSent = true;
        const int id = static_cast<int>(s_.sends.size()) + 1;
        s_.actions.push_back({start, Act::StartSend, id, 0, false});
        s_.actions.push_back({done + 60, Act::AbortSend, id, 0, false});
        Note(start, std::string("Westinghouse send of ") + (west == West::Program ? "a program" : "an executive"));
        s_.sends.push_back(plan);
    } else {
        // Its claim is made once the schedule is planned, so that the others keep theirs.
        ClaimPlan plan;
        plan.ms = start;
        plan.dialog = true;
        plan.west = west;
        plan.control = control;
        plan.stored = stored;
        plan.predicted = true;
        plan.doneMs = done;
        westClaims_.push_back(plan);
        Note(start, std::string("Westinghouse receive of ") + (west == West::Program ? "a program" : "an executive"));
    }
    t_ = done + kMargin;
    settled_ = t_;
}

void Planner::Send() {
    SendPlan plan;
    std::size_t bodyAt = 0;
    plan.program = Program(Uniform(1, 6), bodyAt) + "\r\n";
    plan.startMs = std::max(t_, settled_) + Uniform(5, 50);
    const int id = static_cast<int>(s_.sends.size()) + 1;
    s_.actions.push_back({plan.startMs, Act::StartSend, id, 0, false});
    t_ = plan.startMs + kMaxStepMs + Uniform(20, 400);
    const int variant = Uniform(0, 4);
    const auto read = [&](const std::string& bytes) {
        const std::size_t at = line_.Script().size();
        Chunk(t_, bytes);
        return at;
    };
    const auto goAhead = [&](const std::string& bytes) {
        plan.goAheadMs = t_;
        return read(bytes);
    };
    switch (variant) {
        case 0:  // the start character DC1 under XON/XOFF
            plan.rule = {GoAheadKind::Character, '\x11', true};
            plan.goAhead = goAhead("\x11");
            plan.goesMs = t_;
            break;
        case 1:  // DC1 and DC3 in one read: started and held until the next DC1
            plan.rule = {GoAheadKind::Character, '\x11', true};
            plan.goAhead = goAhead("\x11\x13");
            t_ += Uniform(50, 400);
            (void)read("\x11");
            plan.goesMs = t_;
            break;
        case 2:  // DC3 is never the go-ahead under XON/XOFF; DC2 after it is, held
            plan.rule = {GoAheadKind::AnyControl, 0, true};
            (void)read("\x13");
            t_ += Uniform(5, 50);
            plan.goAhead = goAhead("\x12");
            t_ += Uniform(50, 400);
            (void)read("\x11");
            plan.goesMs = t_;
            break;
        case 3:  // without XON/XOFF, DC3 is a control code like any
            plan.rule = {GoAheadKind::AnyControl, 0, false};
            plan.goAhead = goAhead("\x13");
            plan.goesMs = t_;
            break;
        default:  // nothing comes: the window aborts the send
            plan.rule = {GoAheadKind::Character, '\x11', true};
            s_.actions.push_back({t_, Act::AbortSend, id, 0, false});
            break;
    }
    plan.wire = OnTheWire(plan.program);
    std::int64_t done = std::max(t_, plan.goesMs) + static_cast<std::int64_t>(static_cast<double>(plan.wire.size()) * 1.2) + 30;
    if (plan.goAhead && Chance(0.4)) {
        // The control holds our output while it is written.
        const std::int64_t from = plan.goesMs + Uniform(2, 30);
        const std::int64_t to = from + Uniform(20, 300);
        if (plan.rule.XonXoff) {
            Chunk(from, "\x13");
            Chunk(to, "\x11");
        } else {
            line_.HoldAt(from);
            line_.ReleaseAt(to);
            Note(from, "hold");
            Note(to, "release");
        }
        plan.holds.emplace_back(from, to);
        done += to - from;
    }
    plan.doneMs = done;
    // The operator gives up on a send that has not ended by when it would have, before
    // the next may start.
    if (plan.goAhead) s_.actions.push_back({done + 60, Act::AbortSend, id, 0, false});
    plan.expectSent = plan.goAhead.has_value();
    s_.sends.push_back(plan);
    t_ = done + kMargin;
    settled_ = t_;
}

std::int64_t Planner::QuietEnd(std::int64_t from) const {
    const std::int64_t quiet = 2 * s_.timeOutMs + kMargin;
    std::int64_t cur = from;
    for (const std::int64_t t : s_.chunkTimes) {
        if (t < from) continue;
        if (t - cur > quiet) break;
        cur = std::max(cur, t);
    }
    return cur + quiet;
}

void Planner::Disturb() {
    const std::int64_t end = s_.endMs;
    std::vector<std::pair<std::int64_t, std::int64_t>> spoiled;
    std::int64_t lossDialog = -1;
    const auto anyTime = [&] { return static_cast<std::int64_t>(Uniform(10, static_cast<int>(end))); };
    for (int full = Chance(0.35) ? Uniform(1, 3) : 0; full > 0; --full) {
        const std::int64_t from = anyTime();
        s_.actions.push_back({from, Act::DiskRoom, 0, Uniform(0, 300), false});
        s_.actions.push_back({from + Uniform(50, 5000), Act::DiskRoom, 0, -1, false});
    }
    // The port's mode set again between transfers, at another rate now and then: it waits
    // for the end of what is coming in.
    for (int modes = Chance(0.3) ? Uniform(1, 3) : 0; modes > 0; --modes)
        s_.actions.push_back({anyTime(), Act::SetMode, 0, Chance(0.5) ? 4800 : 9600, false});
    // File > Select Machine, and the background's settings saved at another rate or the
    // same, at any moment the windows are free (no dialog open, no send): what comes meanwhile
    // is not predicted, only that each byte lands once, and where.
    for (int changes = Chance(0.25) ? Uniform(1, 2) : 0; changes > 0; --changes) {
        const std::int64_t at = anyTime();
        if (Chance(0.5)) s_.actions.push_back({at, Act::SelectMachine, 0, Uniform(1, 2), false});
        else s_.actions.push_back({at, Act::SaveSettings, 0, Chance(0.5) ? 4800 : 9600, false});
        spoiled.emplace_back(at, QuietEnd(at));
    }
    // The front end dies at any moment its windows are free (between two reads of the
    // port) and is started again later: what it had read is on disk and filed at the start.
    if (Chance(0.15)) {
        const std::int64_t at = anyTime();
        const std::int64_t back = at + Uniform(0, 3000);
        s_.actions.push_back({at, Act::Kill, 0, 0, false});
        s_.actions.push_back({back, Act::Restart, 0, 0, false});
        spoiled.emplace_back(at, QuietEnd(back + kMargin));
    }
    // A dialog asking at any moment (in noise, in a rest, while a send waits): nothing
    // predicted of it, but it keeps out of the claims the schedule predicts.
    const std::size_t planned = s_.claims.size();
    for (int extra = Chance(0.3) ? Uniform(1, 2) : 0; extra > 0; --extra) {
        const std::int64_t at = anyTime();
        bool clear = true;
        for (std::size_t c = 0; c < planned; ++c) {
            const ClaimPlan& plan = s_.claims[c];
            const std::int64_t until = plan.takes >= 0 ? s_.expects[static_cast<std::size_t>(plan.takes)].settleMs : end;
            if (at >= plan.ms - kMargin && at <= until + kMargin) clear = false;
        }
        if (clear) AddClaim(at, false);
    }
    for (std::size_t c = 0; c < s_.claims.size(); ++c) {
        const int id = static_cast<int>(c) + 1;
        const ClaimPlan& plan = s_.claims[c];
        const std::int64_t until = plan.takes >= 0 ? s_.expects[static_cast<std::size_t>(plan.takes)].settleMs : end;
        if (Chance(0.1)) {
            const std::int64_t at = plan.ms + Uniform(1, static_cast<int>(std::max<std::int64_t>(2, until - plan.ms + 200)));
            s_.actions.push_back({at, Act::AbortClaim, id, 0, false});
            spoiled.emplace_back(at, QuietEnd(at));
            if (plan.takes >= 0) s_.expects[static_cast<std::size_t>(plan.takes)].claim = 0;
        } else if (Chance(0.08)) {
            const std::int64_t at = plan.ms + Uniform(1, static_cast<int>(std::max<std::int64_t>(2, until - plan.ms + 200)));
            s_.actions.push_back({at, Act::EndClaimEarly, id, 0, false});
            if (plan.takes >= 0) s_.expects[static_cast<std::size_t>(plan.takes)].claim = 0;
        }
    }
    CutDialogs(spoiled);
    const int ending = Pick({40, 15, 45});
    if (ending == 0) {
        const std::int64_t at = anyTime();
        s_.actions.push_back({at, Act::Close, 0, 0, Chance(0.5)});
        spoiled.emplace_back(at, kNever);
    } else if (ending == 1) {
        const std::int64_t at = anyTime();
        s_.actions.push_back({at, Act::Linger, 0, 0, Chance(0.5)});
        spoiled.emplace_back(at, kNever);
        // The front end may end while the port still lingers.
        if (Chance(0.5)) s_.actions.push_back({at + Uniform(1, 3000), Act::Close, 0, 0, Chance(0.5)});
    }
    if (Chance(0.15)) {
        const std::int64_t at = anyTime();
        line_.LoseAt(at, kLossCause);
        Note(at, "line lost");
        // The background receive tries the port again every 3 s, once it has learnt of
        // the loss on its next turn.
        const std::int64_t back = at + BackgroundReceive::kRetryMs + 2 * kMaxStepMs;
        spoiled.emplace_back(at, QuietEnd(back));
        // A receive dialog opened before it is back: it opens the port itself (planned last).
        const Added added(*this);
        if (Chance(0.5)) {
            lossDialog = at + Uniform(2 * kMaxStepMs, BackgroundReceive::kRetryMs - kMaxStepMs);
            // Its port keeps the background's away for as long as it runs and lingers: what
            // comes after is not predicted.
            spoiled.emplace_back(at, kNever);
        }
    }
    Spoil(spoiled, lossDialog);
}

// A receive dialog's own program cut while it comes in: the front end killed (and started
// again later), the dialog aborted, or the front end closed.
void Planner::CutDialogs(std::vector<std::pair<std::int64_t, std::int64_t>>& spoiled) {
    for (std::size_t c = 0; c < s_.claims.size(); ++c) {
        const Added added(*this);
        const int id = static_cast<int>(c) + 1;
        const ClaimPlan& plan = s_.claims[c];
        if (!plan.dialog || plan.takes < 0) continue;
        Expect& e = s_.expects[static_cast<std::size_t>(plan.takes)];
        if (e.kind != SpanKind::Program || e.claim != id || !Chance(0.3)) continue;
        const std::int64_t at = e.startMs + Uniform(0, static_cast<int>(std::max<std::int64_t>(0, e.settleMs - e.startMs - 2)));
        switch (Pick({40, 30, 30})) {
            case 0: {
                const std::int64_t back = at + Uniform(0, 3000);
                s_.actions.push_back({at, Act::KillInDialog, id, 0, false});
                s_.actions.push_back({back, Act::Restart, 0, 0, false});
                spoiled.emplace_back(at, QuietEnd(back + kMargin));
                break;
            }
            case 1:
                s_.actions.push_back({at, Act::AbortInDialog, id, 0, false});
                spoiled.emplace_back(at, QuietEnd(at));
                break;
            default:
                s_.actions.push_back({at, Act::CloseInDialog, id, 0, false});
                spoiled.emplace_back(at, kNever);
                break;
        }
        e.claim = 0;
    }
}

// What the disturbances reach is not predicted; the claims planned last are made.
void Planner::Spoil(const std::vector<std::pair<std::int64_t, std::int64_t>>& spoiled, std::int64_t lossDialog) {
    for (Expect& e : s_.expects) {
        for (const auto& [from, to] : spoiled)
            if (e.startMs <= to && e.settleMs + kMargin >= from) e.predicted = false;
    }
    for (SendPlan& p : s_.sends) {
        for (const auto& [from, to] : spoiled)
            if (p.startMs <= to && p.doneMs + kMargin >= from) p.expectSent = false;
    }
    for (ClaimPlan& c : s_.claims) {
        for (const auto& [from, to] : spoiled)
            if (c.ms <= to && c.ms >= from && c.takes >= 0) s_.expects[static_cast<std::size_t>(c.takes)].claim = 0;
    }
    if (lossDialog >= 0) AddClaim(lossDialog, false, true);
    for (ClaimPlan plan : westClaims_) {
        for (const auto& [from, to] : spoiled)
            if (plan.ms <= to && plan.doneMs + kMargin >= from) plan.predicted = false;
        s_.claims.push_back(plan);
        const int id = static_cast<int>(s_.claims.size());
        s_.actions.push_back({plan.ms, Act::Claim, id, 0, false});
        // The operator gives up on a receive that has not ended by when it would have.
        s_.actions.push_back({plan.doneMs + 60, Act::AbortClaim, id, 0, false});
    }
}

}  // namespace tarnivex::engine_schedule
