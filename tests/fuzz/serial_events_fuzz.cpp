// Bytes and line events arriving from a control while a program waits to be sent, is sent, or
// has been sent: each input byte pair is an event and a count of bytes to arrive with it.
#include <string>
#include <utility>

#include "frontend/comms_settings.h"
#include "frontend/send_program.h"
#include "fuzz_support.h"
#include "platform/serial_line.h"

using namespace tarnivex;

namespace {

// A line whose far end delivers the fuzz input.
class ScriptedLine : public SerialLine {
public:
    Status Open(const std::string&, const SerialOptions&) override {
        open = true;
        return Status::Success();
    }
    void Close() override { open = false; }
    void CloseDiscarding() override { open = false; }
    Status Configure(const SerialOptions&) override { return Status::Success(); }
    void DiscardOutput() override {}
    bool IsOpen() const override { return open; }
    void SetReceiveThreshold(int) override {}
    void ClearBuffers() override { pending.clear(); }
    int InBufferCount() override { return static_cast<int>(pending.size()); }
    std::string ReadAll() override { return std::exchange(pending, {}); }
    void Write(const std::string&) override {}
    int OutBufferCount() override { return 0; }
    ModemLines Lines() override { return lines; }
    void SetEventHandler(EventHandler) override {}
    void Pump(int) override {}

    bool open = true;
    std::string pending;
    ModemLines lines;
};

constexpr SerialEvent kEvents[] = {SerialEvent::Receive, SerialEvent::Cts, SerialEvent::Dsr,
                                   SerialEvent::Cd, SerialEvent::Ring, SerialEvent::Break};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    ScriptedLine line;
    PortOwner port(line);
    SendSession session(port);
    CommsSettings settings;
    settings.StartMode = static_cast<std::int16_t>(data[0] % 7);
    settings.StartCharacter = (data[1] & 1) ? std::string(1, static_cast<char>(data[1] >> 1)) : "";
    session.Settings = settings;
    std::size_t i = 2;
    while (i + 1 < size) {
        const std::uint8_t event = data[i];
        std::size_t count = data[i + 1] % 16;
        i += 2;
        count = std::min(count, size - i);
        line.pending.append(reinterpret_cast<const char*>(data + i), count);
        i += count;
        session.SendState = static_cast<std::int16_t>(event % 4);
        line.lines.cts = (event & 16) != 0;
        line.lines.dsr = (event & 32) != 0;
        CommsEvent(session, kEvents[(event >> 2) % 6]);
    }
    return 0;
}
