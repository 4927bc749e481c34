// The items a workshop schedule is made of: programs, noise, junk, programs whose end never comes or that stall.
#include "random_schedule_generator.h"

namespace tarnivex::random_schedule {

// Draws the line settings and the programs already there, then strings four to seven acts together
// by weighted rolls. Below the acts, Program, Noise and Junk make bytes, a Place records where
// those bytes are expected to end up, and Queue turns an item into a Play step with its timing.
// PortState carries what one item demands of the next, so the items of a port must be queued in
// the order they will play. The schedule is moved out at the end, so one Generator makes one
// schedule.
Schedule Generator::Make() {
    s_.machinePort = d_.Chance(50) ? 1 : 2;
    s_.backgroundTimeOut = 50 * d_.Int(9, 16);
    s_.machineTimeOut = 50 * d_.Int(9, 16);
    s_.startCharacter = d_.Chance(50);
    s_.readRate = d_.Chance(50) ? 0 : 1000 * d_.Int(10, 60);
    // Gaps are sized by the longer time-out, so the same gap serves either port: 500 and 800 ms
    // give 800.
    s_.quiet = std::max(s_.backgroundTimeOut, s_.machineTimeOut);
    for (const char* old : {"OLD1", "OLD2"}) {
        s_.before[old] = std::string("N1 (") + old + ")\r\n%\r\n";
        Place p;
        p.kind = Place::Kind::Named;
        p.name = old;
        p.text = s_.before[old];
        p.from = "there before";
        oldPlace_[old] = Add(p);
    }
    const int acts = d_.Int(4, 7);
    for (int a = 0; a < acts; ++a) {
        const int roll = d_.Int(1, 100);
        if (roll <= 28) BackgroundAct();
        else if (roll <= 55) DialogAct();
        else if (roll <= 82) SendAct();
        else if (roll <= 92) DropAct();
        else Pause(d_.Int(100, 1500));
    }
    return std::move(s_);
}

std::string Generator::HeaderName() {
    // Now and then a program that is there already, replaced (once each).
    for (const char* old : {"OLD1", "OLD2"})
        if (!oldUsed_[old] && d_.Chance(20)) {
            // The name is spent here even if the program never gets filed. Endless and
            // StalledProgram expect their bytes under the name with ".rcv" and leave the old
            // program's place as it was.
            oldUsed_[old] = true;
            return old;
        }
    return "HDR" + std::to_string(++headers_);
}

ProgramText Generator::Program(bool header) {
    ProgramText p;
    const std::string id = Id();
    if (header) p.name = HeaderName();
    p.opening = d_.Chance(60);
    p.eol = d_.Pick(std::vector<std::string>{"\r\n", "\r\n", "\n", "\r", "\n\r", "\r\r\n"});
    const int count = d_.Int(2, 14);
    for (int n = 1; n <= count; ++n) {
        std::string line = "N" + std::to_string(10 * n);
        // The id in the first line keeps the texts of two programs apart even when all else in
        // them is drawn alike.
        if (n == 1) line += " (" + id + ")";
        line += " X" + std::to_string(d_.Int(0, 999)) + "." + std::to_string(d_.Int(0, 999));
        if (d_.Chance(50)) line += " Y" + std::to_string(d_.Int(0, 999));
        // The DEL goes in before the blanks are added and never first or last, so it always sits
        // inside the line's own text.
        if (d_.Chance(15))
            line.insert(static_cast<std::size_t>(d_.Int(1, static_cast<int>(line.size()) - 1)), 1, kDel);
        if (d_.Chance(20)) line += d_.Pick(std::vector<std::string>{" ", "  ", "\t", " \t "});
        if (header && n > 1 && d_.Chance(15)) line = d_.Pick(std::vector<std::string>{" ", "\t", "  "}) + line;
        p.lines.push_back(line);
        // A blank line comes only between two numbered ones, so the last line is always a numbered
        // one: with a count of 3 it is N30.
        if (n < count && d_.Chance(8)) p.lines.push_back(header && d_.Chance(50) ? "  " : "");
    }
    return p;
}

std::string Generator::Noise() {
    // DC1 (0x11) is not among these codes, nor are tab and the line ends, so a DC1 on the line
    // never comes from noise.
    static const std::string codes = {'\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07', '\x08', '\x0b',
                                      '\x0c', '\x0e', '\x0f', '\x10', '\x15', '\x16', '\x1b', '\x1c', '\x1f'};
    std::string out;
    const int size = d_.Int(1, 40);
    for (int i = 0; i < size; ++i) {
        const int kind = d_.Int(1, 10);
        if (kind <= 4) out += codes[static_cast<std::size_t>(d_.Int(0, static_cast<int>(codes.size()) - 1))];
        else if (kind <= 6) out += static_cast<char>(d_.Int(0x80, 0xfe));
        else out += static_cast<char>(d_.Pick(std::vector<int>{'A', 'z', '7', ' ', '#', '(', '=', 'N'}));
    }
    // The loop may have drawn printable characters only. Overwriting one byte with one of the
    // first six codes makes sure that the noise holds a control code.
    out[static_cast<std::size_t>(d_.Int(0, size - 1))] = codes[static_cast<std::size_t>(d_.Int(0, 5))];
    return out + d_.Pick(std::vector<std::string>{"", "", "\r\n", "%", "%\r\n"});
}

std::string Generator::Junk() {
    std::string out(1, static_cast<char>('a' + d_.Int(0, 25)));
    const int size = d_.Int(1, 30);
    for (int i = 0; i < size; ++i)
        out += static_cast<char>(d_.Pick(std::vector<int>{'a', 'Q', '3', ' ', '.', '-', 'k', 'Z'}));
    return out + (d_.Chance(40) ? "\r\n" : "");
}

// Fills ends and pauses side by side: ends[i] is the offset just past chunk i, pauses[i] the wait
// after it. The last end equals the size of the item.
void Generator::Chunk(Item& item, std::size_t holdAt, int hold) {
    const std::size_t size = item.Bytes().size();
    const bool whole = d_.Chance(15);
    std::size_t at = 0;
    while (at < size) {
        std::size_t next = whole ? size : at + static_cast<std::size_t>(d_.Int(1, 64));
        // A chunk never runs across holdAt, not even when the item goes out whole: from 40 to a
        // drawn 90 with holdAt 60, it stops at 60 and gets the hold as its pause. A holdAt of 0
        // cuts nothing.
        if (holdAt > at && holdAt < next) next = holdAt;
        next = std::min(next, size);
        item.ends.push_back(next);
        item.pauses.push_back(next == holdAt ? hold : d_.Chance(30) ? 0 : d_.Int(1, 25));
        at = next;
    }
}

int Generator::Queue(int port, Item item, int gap) {
    PortState& st = state_[port];
    const int quiet = st.restDue ? RestGap() : LongGap();
    // A gap given by the caller wins, then the quiet the previous item needs, then chance. With a
    // quiet of 800 ms, LongGap gives 1100 to 1400 ms and RestGap 1900 to 2200. The flags still
    // speak of the previous item here, so they may be set for this one only afterwards.
    item.gapBefore = gap >= 0 ? gap : st.quietDue ? quiet : d_.Chance(70) ? d_.Int(0, 30) : LongGap();
    if (item.ends.empty()) Chunk(item);
    st.queued += item.Bytes().size();
    st.quietDue = item.quietAfter > 0;
    st.restDue = item.quietAfter > 1;
    s_.items.push_back(std::move(item));
    const int index = static_cast<int>(s_.items.size()) - 1;
    Push({Step::Kind::Play, port, index});
    return index;
}

Item Generator::BackgroundProgram(int port, ProgramText p, bool suiteForm) {
    Place place;
    place.text = p.Stored();
    place.port = port;
    if (p.name.empty()) {
        place.kind = Place::Kind::NewProgram;
        place.order = state_[port].newPrograms++;
    } else {
        place.kind = Place::Kind::Named;
        place.name = p.name;
    }
    place.from = "COM" + std::to_string(port) + " program " + (p.name.empty() ? "without a header" : p.name);
    int at = -1;
    // A program that replaces an old one takes over its place under the same index, since the old
    // text is no longer expected anywhere. A second place would ask for both texts under one name.
    if (oldPlace_.count(p.name)) {
        at = oldPlace_[p.name];
        s_.places[static_cast<std::size_t>(at)] = place;
    } else {
        at = Add(place);
    }
    return ProgramItem(p, at, suiteForm);
}

Item Generator::ProgramItem(const ProgramText& p, int place, bool suiteForm) {
    Item item;
    item.what = std::string(p.name.empty() ? "a program without a header" : "header program " + p.name) +
                (p.opening ? ", opening %" : "") + (suiteForm ? ", as this suite's send puts it" : "") +
                ", line end \"" + Visible(p.eol) + "\"";
    item.segments.push_back({p.Wire(), Where::Program, place});
    item.segments.push_back({p.eol, Where::Leader});
    // The lone "%" after the program ends only with a quiet line, so the next item must keep its
    // distance. Without it the next program may follow at once.
    if (suiteForm) {
        item.segments.push_back({"%", Where::Leader});
        item.quietAfter = 1;
    }
    return item;
}

Place Generator::KeptPlace(const std::string& name, const std::string& bytes, int port, const std::string& from) {
    Place place;
    place.kind = Place::Kind::KeptNamed;
    place.name = name;
    place.text = bytes;
    place.port = port;
    place.from = from;
    return place;
}

Item Generator::KeptItem(const std::string& what, const std::string& bytes, int port, const std::string& dialogName) {
    Place place;
    place.kind = dialogName.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
    place.name = dialogName.empty() ? std::string() : dialogName + ".rcv";
    place.text = bytes;
    place.port = port;
    place.from = "COM" + std::to_string(port) + " " + what;
    Item item;
    item.what = what;
    item.segments.push_back({bytes, Where::Kept, Add(place)});
    // Printable junk is text the time-out ends, like a program: a quiet after it too.
    item.quietAfter = what == "junk" ? 2 : 1;
    return item;
}

// One roll picks the item: up to 10 a stalled program, to 18 an endless one, to 60 a whole one, to
// 80 noise, above that junk. Without noise its band goes to whole programs. A stall that finds no
// line to go on from falls through to Endless. Holds are pushed before the Play step, so they are
// waiting when the box comes.
void Generator::BackgroundItem(int port, bool noise) {
    const int roll = d_.Int(1, 100);
    if (roll <= 10 && StalledProgram(port)) return;
    if (roll <= 18) {
        HoldBoxMaybe(30);
        Queue(port, Endless(port, ""));
        return;
    }
    if (roll <= 60 || (!noise && roll <= 80)) {
        const bool header = d_.Chance(45);
        ProgramText p = Program(header);
        const bool suiteForm = header && d_.Chance(30);
        if (!p.name.empty() && oldPlace_.count(p.name)) HoldBoxMaybe(40);  // "... Was Replaced ..."
        Queue(port, BackgroundProgram(port, p, suiteForm));
        return;
    }
    HoldBoxMaybe(30);  // the box that tells of what was kept aside
    if (noise && roll <= 80) {
        Queue(port, KeptItem("noise", Noise(), port, ""));
        state_[port].noisePlaying = true;
    } else {
        Queue(port, KeptItem("junk", Junk(), port, ""));
    }
}

Item Generator::Endless(int port, const std::string& dialogName) {
    ProgramText p = Program(d_.Chance(45));
    const std::string wire = p.Wire();
    // Leaving off the last byte is what keeps the program from ending; the kept text is the rest
    // of it, byte for byte.
    const std::string bytes = wire.substr(0, wire.size() - 1);
    const std::string name = !dialogName.empty() ? dialogName : p.name;
    Place place;
    place.kind = name.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
    place.name = name.empty() ? std::string() : name + ".rcv";
    place.text = bytes;
    place.port = port;
    place.from = "COM" + std::to_string(port) + " program whose end never came";
    Item item;
    item.what = "a program (" + std::string(p.name.empty() ? "no header" : "header " + p.name) +
                ") whose end never comes";
    item.segments.push_back({bytes, Where::Kept, Add(place)});
    item.quietAfter = 2;
    return item;
}

bool Generator::StalledProgram(int port) {
    ProgramText p = Program(d_.Chance(45));
    std::vector<std::size_t> from;
    // Starting at the second line leaves at least one line before the stall, and the part after it
    // begins with text, not with a blank or an empty line.
    for (std::size_t j = 1; j < p.lines.size(); ++j)
        if (!p.lines[j].empty() && p.lines[j][0] != ' ' && p.lines[j][0] != '\t') from.push_back(j);
    // Nothing has been queued or recorded as a place yet, so the caller can go on to another item.
    if (from.empty()) return false;
    const std::size_t j = from[static_cast<std::size_t>(d_.Int(0, static_cast<int>(from.size()) - 1))];
    std::string before = p.HeadBytes() + p.OpeningBytes();
    for (std::size_t i = 0; i < j; ++i) before += p.lines[i] + p.eol;
    ProgramText after;
    after.eol = p.eol;
    after.lines.assign(p.lines.begin() + static_cast<std::ptrdiff_t>(j), p.lines.end());
    Place kept;
    kept.kind = p.name.empty() ? Place::Kind::KeptReceived : Place::Kind::KeptNamed;
    kept.name = p.name.empty() ? std::string() : p.name + ".rcv";
    kept.text = before;
    kept.port = port;
    kept.from = "COM" + std::to_string(port) + " program stalled before its line " + std::to_string(j + 1);
    Place rest;
    rest.kind = Place::Kind::NewProgram;
    // Shares its counter with BackgroundProgram, so programs without a header are numbered per
    // port in the order they come.
    rest.order = state_[port].newPrograms++;
    rest.text = after.Stored();
    rest.port = port;
    rest.from = "COM" + std::to_string(port) + " program after its stall";
    Item item;
    item.what = "a program (" + std::string(p.name.empty() ? "no header" : "header " + p.name) +
                ") stalled before its line " + std::to_string(j + 1) + ", line end \"" + Visible(p.eol) + "\"";
    item.segments.push_back({before, Where::Kept, Add(kept)});
    item.segments.push_back({after.Wire(), Where::Program, Add(rest)});
    item.segments.push_back({p.eol, Where::Leader});
    // Chunked here because Queue would do it without the hold; Queue leaves an item alone that
    // already has its chunks.
    Chunk(item, before.size(), RestGap());
    HoldBoxMaybe(30);
    Queue(port, item);
    return true;
}

}  // namespace tarnivex::random_schedule
