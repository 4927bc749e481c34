// Bytes arriving from a control at arbitrary times, cut into arbitrary reads, with the
// framer's own events among them (a go-ahead rule set, with or without XON/XOFF, a tag, a cut,
// damaged characters, the port closed) and pauses long enough to break a line off: every byte
// must end in exactly one span, the spans following each other in order, whatever comes.
#include <chrono>
#include <cstdlib>
#include <string>

#include "frontend/serial/framer.h"
#include "fuzz_support.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    FramerSettings settings;
    settings.EndMark = (data[0] & 1) ? "%" : (data[0] & 2) ? "M30\r\n" : "";
    settings.Dropped = std::string(1, '\0') + ((data[0] & 4) ? "\x7f" : "");
    settings.SevenBit = (data[0] & 8) != 0;
    settings.TimeOutMs = (data[0] & 16) ? 500 : 0;
    Framer framer(settings);
    Framer::time_point now{};
    std::uint64_t next = 0;
    const auto check = [&] {
        for (const Span& span : framer.TakeSpans()) {
            if (span.Begin != next || span.Finish < span.Begin || span.Finish > framer.Offset()) std::abort();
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
            default: break;
        }
        framer.Put(std::string(reinterpret_cast<const char*>(data + i), count), now);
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
