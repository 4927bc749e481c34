// The framer over seeded streams of every unit kind (whole programs of each header form, with
// header codes among their blocks and pauses inside them, noise, programs broken off by a pause
// and the next one's tape or header, programs the time-out or an Abort cut and their rests, line
// ends of cut lines) on ports with and without the mode 3 header, its bytes cut into random reads:
// - every byte is in exactly one span, in order;
// - each item is the span its kind makes, byte for byte, and a whole program reads back under
//   its own header's name;
// - a program's header codes are all in what is stored of it or in its own header's lines;
// - no span of leader holds a byte of a program, noise or rest.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/text_tools.h"
#include "fixtures/span_names.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"

namespace tarnivex {
namespace {

using Clock = std::chrono::steady_clock;

struct Expected {
    std::uint64_t from, to;
    SpanKind kind;
    std::string name;  // a whole program's header's name ("" none)
    std::string what;
};

struct Read {
    int ms;
    std::string bytes;
    bool cut = false;  // the dialog's Abort at `ms`, before the bytes
};

class Stream {
public:
    explicit Stream(std::uint64_t seed) : rng_(seed) {
        framing_.EndMark = "%";
        framing_.Dropped = std::string(1, '\0') + "\x7f";
        framing_.SevenBit = true;
        framing_.TimeOutMs = Uniform(0, 1) ? 700 : 1000;
        if (Chance(0.3)) UseModeThreeHeader(framing_);
        for (int items = Uniform(3, 9); items > 0; --items) Item();
    }
    const FramerSettings& Framing() const { return framing_; }
    const std::vector<Read>& Reads() const { return reads_; }
    const std::vector<Expected>& Expects() const { return expects_; }
    std::uint64_t Size() const { return size_; }
    int EndMs() const { return t_ + 3 * T(); }

private:
    int T() const { return framing_.TimeOutMs; }
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    // Bytes in random reads a few milliseconds apart, the first at once; where they began.
    std::uint64_t Send(const std::string& bytes) {
        const std::uint64_t first = size_;
        for (std::size_t at = 0; at < bytes.size();) {
            if (at > 0) t_ += Uniform(0, 25);
            const std::size_t n = std::min<std::size_t>(bytes.size() - at, static_cast<std::size_t>(Uniform(1, 12)));
            reads_.push_back({t_, bytes.substr(at, n)});
            size_ += n;
            at += n;
        }
        return first;
    }
    void Expect(std::uint64_t from, std::uint64_t to, SpanKind kind, std::string what, std::string name = {}) {
        expects_.push_back({from, to, kind, std::move(name), std::move(what)});
    }

    // A header of a form the send writes (none, three lines, two lines, mode 3's two lines).
    std::string Header(std::string& name) {
        name = "P" + std::to_string(++names_);
        switch (Uniform(0, 3)) {
            case 0: name.clear(); return {};
            case 1: return HeaderLines("PUNCH1", "JOB", name, "\r\n");
            case 2: return HeaderLines("", "JOB", name, "\r\n");
            default:
                if (framing_.ModeThreeHeader) return ModeThreeHeaderLines("JOB", name, "\r\n");
                return HeaderLines("", "JOB", name, "\r\n");
        }
    }
    // Blocks whose lines after the first may hold a header code, at their start or inside.
    std::string Blocks(int lines) {
        std::string body;
        for (int i = 1; i <= lines; ++i) {
            std::string line = "N" + std::to_string(i * 10) + " X" + std::to_string(Uniform(0, 999)) + "." + std::to_string(Uniform(0, 99));
            if (i > 1 && Chance(0.25)) line[Chance(0.5) ? 0 : line.find(' ')] = static_cast<char>(kHeaderMachineCode + Uniform(0, 2));
            if (Chance(0.2)) line += " (NOTE " + std::string(1, static_cast<char>(kHeaderMachineCode + Uniform(0, 2))) + " A)";
            body += line + (Chance(0.8) ? "\r\n" : "\n");
        }
        return body;
    }
    std::string Program(std::string& name, bool opening) {
        std::string p = Header(name);
        if (opening || Chance(0.5)) p += "%\r\n";
        return p + Blocks(Uniform(1, 5)) + "%";
    }
    // A place inside a line of the blocks (after a letter or digit, before one), from `from` on.
    std::size_t InsideALine(const std::string& p, std::size_t from) {
        std::vector<std::size_t> places;
        for (std::size_t i = from + 1; i + 1 < p.size(); ++i)
            if (std::isalnum(static_cast<unsigned char>(p[i - 1])) && std::isalnum(static_cast<unsigned char>(p[i]))) places.push_back(i);
        return places.empty() ? std::string::npos : places[static_cast<std::size_t>(Uniform(0, static_cast<int>(places.size()) - 1))];
    }
    static std::size_t BodyAt(const std::string& p) {
        const std::size_t opening = p.find("%\r\n");
        std::size_t at = opening != std::string::npos && opening + 3 < p.size() ? opening + 3 : 0;
        while (at < p.size() && !(p[at] == 'N' && (at == 0 || p[at - 1] == '\n'))) ++at;
        return at;
    }

    void Item() {
        switch (Uniform(0, 5)) {
            case 0: Whole(); break;
            case 1: Noise(); break;
            case 2: Broken(); break;
            case 3: Stalled(); break;
            case 4: Aborted(); break;
            default: Whole(); break;
        }
    }

    // A whole program; a pause below the time-out inside it, in its last line too, but never at
    // once before a header code.
    void Whole() {
        std::string name;
        const std::string p = Program(name, false);
        const std::size_t body = BodyAt(p);
        std::size_t pause = std::string::npos;
        if (Chance(0.4)) {
            pause = Chance(0.5) ? p.find_last_of('\n', p.size() - 2) : InsideALine(p, body);
            if (pause != std::string::npos && p.find_last_of('\n', p.size() - 2) == pause) pause = p.find_last_not_of("\r\n", pause) + 1;
            if (pause != std::string::npos && IsHeaderCode(p[p.find_first_not_of("\r\n", pause)], framing_.ModeThreeHeader))
                pause = std::string::npos;
        }
        std::uint64_t first = size_;
        if (pause == std::string::npos) {
            Send(p);
        } else {
            Send(p.substr(0, pause));
            t_ += T() - Uniform(1, 60);
            Send(p.substr(pause));
        }
        Expect(first, first + p.size(), SpanKind::Program, pause == std::string::npos ? "program" : "program with a pause", name);
        Send("\r\n");
        t_ += Chance(0.5) ? 0 : Uniform(0, 300);
    }

    void Noise() {
        static const std::string kNoise = "\x05\x06\x0b\x0e\x10\x1b\x80\x91\xfe";
        std::string bytes(1, kNoise[static_cast<std::size_t>(Uniform(0, static_cast<int>(kNoise.size()) - 1))]);
        for (int n = Uniform(2, 20); n > 0; --n) bytes += "AB7 \r\n\x91"[Uniform(0, 6)];
        const std::uint64_t first = Send(bytes);
        Expect(first, first + bytes.size(), SpanKind::Noise, "noise");
        t_ += 2 * T() + 150;
    }

    // A program cut inside a line by a pause below the time-out; then the next tape's mark or a
    // header at once, the cut line's end and a header, or its line end and its own end mark.
    void Broken() {
        std::string name;
        const std::string a = Program(name, false);
        const std::size_t cut = InsideALine(a, BodyAt(a));
        if (cut == std::string::npos) return Whole();
        std::string nextName;
        std::string b = Program(nextName, true);
        const std::uint64_t first = Send(a.substr(0, cut));
        t_ += Uniform(Framer::kBrokenLinePauseMs, T() - 1);
        const int how = Uniform(0, 2);
        if (how == 2) {
            // The control ends the line and the program: whole up to its mark; the next follows.
            const std::string end = (Chance(0.5) ? "\r\n" : "\n") + std::string("%");
            Send(end);
            Expect(first, first + cut + end.size(), SpanKind::Program, "program with a pause inside its last line", name);
            Send("\r\n");
        } else if (b.find("%\r\n") == 0 || how == 1) {
            // The cut line's end before a header stays with it.
            const std::string lineEnd = how == 1 && b[0] != '%' ? "\r\n" : "";
            Send(lineEnd);
            Expect(first, first + cut + lineEnd.size(), SpanKind::Incomplete, "program broken off");
        } else {
            Expect(first, first + cut, SpanKind::Incomplete, "program broken off");
        }
        const std::uint64_t next = Send(b);
        Expect(next, next + b.size(), SpanKind::Program, "program after the break", nextName);
        Send("\r\n");
    }

    // A program the time-out cut inside a line; its rest (codes in it are its bytes) up to its
    // mark, or only the cut line's end and, after a pause, a header program.
    void Stalled() {
        std::string name;
        const std::string p = Program(name, false);
        const std::size_t cut = InsideALine(p, BodyAt(p));
        if (cut == std::string::npos) return Whole();
        const std::uint64_t first = Send(p.substr(0, cut));
        Expect(first, first + cut, SpanKind::Incomplete, "stalled program");
        t_ += T() + Uniform(1, 150);
        std::string nextName;
        std::string next = Program(nextName, false);
        if (!nextName.empty() && Chance(0.4)) {
            const std::uint64_t rest = Send("\r\n");
            Expect(rest, rest + 2, SpanKind::Rest, "the cut line's end");
            t_ += Uniform(Framer::kBrokenLinePauseMs, T() - 1);
            const std::uint64_t at = Send(next);
            Expect(at, at + next.size(), SpanKind::Program, "program after the cut line's end", nextName);
            Send("\r\n");
            return;
        }
        const std::string tail = p.substr(cut) + "\r\n";
        const std::uint64_t rest = Send(tail);
        Expect(rest, rest + tail.size(), SpanKind::Rest, "its rest after the time-out");
        t_ += 2 * T() + 150;
    }

    // A program the dialog's Abort cut inside a line; its rest up to its mark.
    void Aborted() {
        std::string name;
        const std::string p = Program(name, false);
        const std::size_t cut = InsideALine(p, BodyAt(p));
        if (cut == std::string::npos) return Whole();
        const std::uint64_t first = Send(p.substr(0, cut));
        t_ += Uniform(30, 200);
        reads_.push_back({t_, {}, true});
        Expect(first, first + cut, SpanKind::Incomplete, "aborted program");
        const std::string tail = p.substr(cut) + "\r\n";
        const std::uint64_t rest = Send(tail);
        Expect(rest, rest + tail.size(), SpanKind::Rest, "its rest after the Abort");
        t_ += 2 * T() + 150;
    }

    std::mt19937_64 rng_;
    FramerSettings framing_;
    std::vector<Read> reads_;
    std::vector<Expected> expects_;
    std::uint64_t size_ = 0;
    int t_ = 0;
    int names_ = 0;
};

std::size_t Codes(const std::string& text, bool modeThree) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [&](char c) { return IsHeaderCode(c, modeThree); }));
}

bool LeaderByte(char c, const FramerSettings& f) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '%' || IsTapeControl(c) || f.Dropped.find(c) != std::string::npos;
}

TEST(FramerPropertyTest, EveryByteInOneSpanEveryItemAsItsKind) {
    for (std::uint64_t seed = 1; seed <= 1500; ++seed) {
        const Stream s(seed);
        const FramerSettings& f = s.Framing();
        Framer framer(f);
        std::string stream;
        std::vector<Span> spans;
        const auto take = [&] {
            for (const Span& span : framer.TakeSpans()) spans.push_back(span);
        };
        for (const Read& read : s.Reads()) {
            const auto t = Clock::time_point{} + std::chrono::milliseconds(read.ms);
            framer.Tick(t);
            if (read.cut) framer.Cut(t);
            stream += read.bytes;
            framer.Put(read.bytes, t);
            take();
        }
        framer.Tick(Clock::time_point{} + std::chrono::milliseconds(s.EndMs()));
        framer.Close(SpanEnd::Closed);
        take();

        std::string failures;
        std::uint64_t next = 0;
        for (const Span& span : spans) {
            const std::string bytes = stream.substr(static_cast<std::size_t>(span.Begin), static_cast<std::size_t>(span.Size()));
            const std::string shown = std::string(test::KindName(span.Kind)) + "/" + test::EndName(span.End) + " [" +
                                      std::to_string(span.Begin) + "," + std::to_string(span.Finish) + ") \"" + test::Visible(bytes) + "\"";
            if (span.Begin != next) failures += "a gap or overlap before " + shown + "\n";
            next = span.Finish;
            if (span.Kind == SpanKind::Leader && !std::all_of(bytes.begin(), bytes.end(), [&](char c) { return LeaderByte(c, f); }))
                failures += "leader holds data: " + shown + "\n";
            if (span.Kind != SpanKind::Program) continue;
            const ReceivedProgram p = MakeReceivedProgram(bytes, span.End == SpanEnd::Mark, f.Dropped, f.ModeThreeHeader);
            std::size_t inHeader = 0;
            for (const TransferValue* v : {&p.Machine, &p.Directory, &p.Name})
                if (v->Found) inHeader += 1 + Codes(v->Value, f.ModeThreeHeader);
            if (Codes(bytes, f.ModeThreeHeader) != Codes(p.Text, f.ModeThreeHeader) + inHeader)
                failures += "a header code of " + shown + " is stored nowhere\n";
        }
        if (next != stream.size()) failures += "bytes after the last span\n";
        for (const Expected& e : s.Expects()) {
            const auto it = std::find_if(spans.begin(), spans.end(), [&](const Span& x) {
                return x.Begin <= e.from && x.Finish >= e.to && x.Kind != SpanKind::Leader;
            });
            // A whole program may carry the leader before it; anything else is its bytes exactly.
            const bool exact = it != spans.end() && it->Kind == e.kind && it->Finish == e.to &&
                               (it->Begin == e.from || (e.kind == SpanKind::Program &&
                                                        std::all_of(stream.begin() + static_cast<std::ptrdiff_t>(it->Begin),
                                                                    stream.begin() + static_cast<std::ptrdiff_t>(e.from),
                                                                    [&](char c) { return LeaderByte(c, f); })));
            if (!exact) {
                failures += e.what + " [" + std::to_string(e.from) + "," + std::to_string(e.to) + ") \"" +
                            test::Visible(stream.substr(e.from, e.to - e.from)) + "\" is no span of its own\n";
                continue;
            }
            if (e.kind == SpanKind::Program && !e.name.empty()) {
                const std::string bytes = stream.substr(it->Begin, it->Size());
                const ReceivedProgram p = MakeReceivedProgram(bytes, true, f.Dropped, f.ModeThreeHeader);
                if (p.Name.Value != e.name) failures += e.what + " reads back as \"" + p.Name.Value + "\", not " + e.name + "\n";
            }
        }
        if (!failures.empty()) {
            std::string all;
            for (const Span& span : spans)
                all += std::string(test::KindName(span.Kind)) + "/" + test::EndName(span.End) + " \"" +
                       test::Visible(stream.substr(span.Begin, span.Size())) + "\"\n";
            ADD_FAILURE() << "seed " << seed << " (time-out " << f.TimeOutMs << (f.ModeThreeHeader ? ", mode 3" : "") << "):\n"
                          << failures << "spans:\n" << all;
            return;
        }
    }
}

}  // namespace
}  // namespace tarnivex
