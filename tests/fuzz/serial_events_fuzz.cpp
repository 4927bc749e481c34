// Bytes arriving from a control at arbitrary times, cut into arbitrary reads, with the
// framer's own events among them (a go-ahead rule set, with or without XON/XOFF, a tag, a cut,
// damaged characters, the line lost and back, the port closed) and pauses long enough to break a
// line off or to pass the time-out, on ports with and without the mode 3 header. Whatever comes:
// - every byte ends in exactly one span, the spans following each other in order;
// - a program is broken off at a header only after a pause: the code at a line's start, a pause
//   before it and nothing but line ends, blanks and tape control bytes between;
// - a program's header codes are all in what is stored of it or in its own header's lines: a
//   code anywhere else in a program is one of its bytes, never dropped;
// - the line ends of a line the control gave up stay with it: what begins after a header or a
//   broken line ended a span never begins with a line end.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/files/text_tools.h"

#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"
#include "fuzz_support.h"

using namespace tarnivex;

namespace {

std::size_t Codes(const std::string& text, bool modeThree) {
    std::size_t n = 0;
    for (const char c : text) n += IsHeaderCode(c, modeThree) ? 1 : 0;
    return n;
}

// The header codes of a program are in its stored text, or on its header's lines: one a line,
// the others in that line's value.
void CheckCodesKept(const std::string& bytes, bool endsAtMark, const FramerSettings& settings) {
    const ReceivedProgram p = MakeReceivedProgram(bytes, endsAtMark, settings.Dropped, settings.ModeThreeHeader);
    std::size_t inHeader = 0;
    for (const TransferValue* v : {&p.Machine, &p.Directory, &p.Name})
        if (v->Found) inHeader += 1 + Codes(v->Value, settings.ModeThreeHeader);
    std::string kept;
    for (const char c : bytes)
        if (settings.Dropped.find(c) == std::string::npos) kept += c;
    if (Codes(kept, settings.ModeThreeHeader) != Codes(p.Text, settings.ModeThreeHeader) + inHeader) std::abort();
}

bool Leader(char c, const FramerSettings& settings) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t' || IsTapeControl(c) || settings.Dropped.find(c) != std::string::npos;
}

// A program broken off where the next one's header begins: a pause came at most line ends and
// leader before the code.
void CheckBrokenAfterPause(const std::string& stream, std::uint64_t finish, const std::vector<std::uint64_t>& pauses,
                           const FramerSettings& settings) {
    std::size_t code = static_cast<std::size_t>(finish);
    while (code < stream.size() && !IsHeaderCode(stream[code], settings.ModeThreeHeader)) {
        if (!Leader(stream[code], settings)) std::abort();
        ++code;
    }
    if (code == stream.size()) std::abort();
    std::size_t from = code;
    while (from > 0 && Leader(stream[from - 1], settings)) --from;
    if (std::none_of(pauses.begin(), pauses.end(), [&](std::uint64_t p) { return p >= from && p <= code; })) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    FramerSettings settings;
    settings.EndMark = (data[0] & 1) ? "%" : (data[0] & 2) ? "M30\r\n" : "";
    settings.Dropped = std::string(1, '\0') + ((data[0] & 4) ? "\x7f" : "");
    settings.SevenBit = (data[0] & 8) != 0;
    settings.TimeOutMs = (data[0] & 16) ? ((data[0] & 64) ? 2000 : 500) : 0;
    if (data[0] & 32) UseModeThreeHeader(settings);
    Framer framer(settings);
    Framer::time_point now{};
    std::optional<Framer::time_point> lastPut;
    std::vector<std::uint64_t> pauses;  // where bytes put after a pause of a broken line began
    std::string stream;
    std::uint64_t next = 0;
    bool afterCut = false;  // the last span ended at a header or a broken line
    bool lost = false;
    const auto check = [&] {
        for (const Span& span : framer.TakeSpans()) {
            if (span.Begin != next || span.Finish < span.Begin || span.Finish > framer.Offset()) std::abort();
            const std::string bytes = stream.substr(static_cast<std::size_t>(span.Begin), static_cast<std::size_t>(span.Size()));
            if (afterCut && !bytes.empty() && (bytes[0] == '\r' || bytes[0] == '\n')) std::abort();
            if (span.Kind == SpanKind::Program) CheckCodesKept(bytes, span.End == SpanEnd::Mark, settings);
            if (span.Kind == SpanKind::Incomplete && span.End == SpanEnd::Header) CheckBrokenAfterPause(stream, span.Finish, pauses, settings);
            afterCut = span.Size() > 0 ? span.End == SpanEnd::Header || span.End == SpanEnd::Broken : afterCut;
            next = span.Finish;
        }
    };
    std::size_t i = 1;
    while (i + 1 < size) {
        const std::uint8_t step = data[i];
        std::size_t count = data[i + 1] % 32;
        i += 2;
        count = std::min(count, size - i);
        now += std::chrono::milliseconds((step & 7) * 100);
        switch (step >> 5) {
            case 0: framer.SetGoAhead({GoAheadKind::Character, static_cast<char>(count), (step & 8) != 0}); break;
            case 1: framer.SetGoAhead({GoAheadKind::AnyControl, 0, (step & 8) != 0}); break;
            case 2: framer.Tag(count); break;
            case 3: framer.Cut(now); break;
            case 4: framer.LineErrors(); break;
            case 5:
                if (lost) framer.LineBack(now);
                else framer.Close(SpanEnd::Lost);
                lost = !lost;
                break;
            default: break;
        }
        const std::string bytes(reinterpret_cast<const char*>(data + i), count);
        if (lastPut && now - *lastPut >= std::chrono::milliseconds(Framer::kBrokenLinePauseMs)) pauses.push_back(stream.size());
        lastPut = now;
        stream += bytes;
        framer.Put(bytes, now);
        lost = lost && bytes.empty();
        i += count;
        check();
        framer.Tick(now);
        check();
    }
    framer.Close(SpanEnd::Closed);
    check();
    if (next != framer.Offset()) std::abort();
    return 0;
}
