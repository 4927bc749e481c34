// The schedule's listing, and the helpers the files of the schedules share.
#include "random_schedule.h"

namespace tarnivex::random_schedule {

// Turns a schedule into text. Listing writes one line of settings and then one line for each step,
// worded by Describe from the step's kind and from the item, dialog or send that the step points
// to by index. Visible makes raw bytes printable, for the items listed here and for the messages
// of the check at the end. TopLevel stands apart and only sorts step kinds.
std::string Visible(const std::string& bytes, std::size_t most) {
    std::string out;
    // `most` counts input bytes, not characters written: one byte can become four, as in \x7f.
    for (std::size_t i = 0; i < bytes.size() && i < most; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift below would
        // index before the hex digits.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else if (c >= 32 && c < 127) out += static_cast<char>(c);
        else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // The count is the whole length, not what was cut: 200 bytes shown with a limit of 160 end in
    // "...(200 bytes)".
    if (bytes.size() > most) out += "...(" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

// The waits, Abort and Force are not among these: they happen while a Dialog or Send step has yet
// to return.
bool TopLevel(Step::Kind kind) {
    return kind == Step::Kind::Dialog || kind == Step::Kind::DialogDone || kind == Step::Kind::Send ||
           kind == Step::Kind::SendDone || kind == Step::Kind::SettleAll;
}

std::string Schedule::Describe(const Step& s) const {
    const std::string port = "COM" + std::to_string(s.port);
    switch (s.kind) {
        case Step::Kind::Play: {
            // An unset index is -1, which the cast turns into a huge one, so a Play step must
            // carry a real item.
            const Item& item = items[static_cast<std::size_t>(s.item)];
            return port + " sends " + item.what + " after " + std::to_string(item.gapBefore) + " ms, " +
                   std::to_string(item.ends.size()) + " chunks: \"" + Visible(item.Bytes(), 120) + "\"";
        }
        case Step::Kind::Settle: return port + " settles";
        case Step::Kind::SettleAll: return "all settles";
        case Step::Kind::Pause: return "the window idles " + std::to_string(s.ms) + " ms";
        case Step::Kind::WaitRead: return port + " has read " + std::to_string(s.at) + " bytes";
        case Step::Kind::Dialog:
            // The port comes from the dialog's plan, not from the step.
            return "Receive Program " + dialogs[static_cast<std::size_t>(s.dialog)].name + " on COM" +
                   std::to_string(dialogs[static_cast<std::size_t>(s.dialog)].port);
        case Step::Kind::DialogWaiting: return "the dialog waits";
        case Step::Kind::Abort: return "Abort";
        case Step::Kind::DialogDone: return "the dialog is done";
        case Step::Kind::Send: {
            const SendPlan& plan = sends[static_cast<std::size_t>(s.send)];
            return "Send Program " + plan.name + " on COM" + std::to_string(plan.port) + (plan.force ? " (Force)" : "");
        }
        case Step::Kind::SendWaiting: return "the send waits";
        case Step::Kind::Force: return "Force";
        case Step::Kind::SendDone: return "the send is done";
        case Step::Kind::HoldBox: return "the next box stays up " + std::to_string(s.ms) + " ms";
        case Step::Kind::Drop: return "COM1's control is pulled out and plugged in again";
        case Step::Kind::Pull: return "COM2's control is pulled out and another plugged in";
    }
    // Each kind returns above, and without a default case a compiler that checks enum switches can
    // point out a new kind left unworded.
    return "?";
}

std::string Schedule::Listing() const {
    std::ostringstream out;
    out << "machine on COM" << machinePort << ", time-outs " << backgroundTimeOut << " ms (background) and "
        << machineTimeOut << " ms (machine), start character " << (startCharacter ? "DC1" : "none (AUTO)")
        << ", the controls read " << (readRate > 0 ? std::to_string(readRate) + " bytes a second" : "at once") << "\n";
    // Numbered from 0, so a number in the listing is the step's index in `steps`.
    for (std::size_t i = 0; i < steps.size(); ++i) out << "  " << i << ". " << Describe(steps[i]) << "\n";
    return out.str();
}

}  // namespace tarnivex::random_schedule
