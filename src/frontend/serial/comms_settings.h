// A machine's communications settings (its "cms" file, and "Tarnivex.cms" of the background
// receive): port, line settings, handshake, start mode, framing strings, pauses. Lines are read
// strictly by position; each may carry a label before a colon.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/status.h"

namespace tarnivex {

// The handshake of "Handshake": a sum of its two kinds.
enum HandshakeValue : std::int16_t { kNoHandshake = 0, kXonXoff = 1, kRtsCts = 2, kXonXoffAndRtsCts = 3 };
// How a send waits for the control's go-ahead ("Start Mode"). Force starts any of them. Where no
// start character is set, the byte that starts a send is a control code that is no part of a
// program (DC1, say: not a line end, tab, NUL, header code, end-mark character or character
// dropped on receive), since printable text may be a program the control is sending.
enum StartModeValue : std::int16_t {
    kStartManual = 0,     // Force alone
    kStartAuto = 1,       // the start character; with none set, such a control code
    kStartAny = 2,        // such a control code
    kStartCts = 3,        // a change of the CTS line, either way
    kStartDsr = 4,        // a change of the DSR line, either way
    kStartEvent = 5,      // such a control code, or any event of the line (modem line, break)
    kStartForce = 6,      // at once with RTS/CTS handshake (the control's CTS holds the flow);
                          // otherwise as kStartEvent
};

struct CommsSettings {
    std::int16_t Port = 0;
    std::string LineSettings;        // "9600,E,7,2"
    std::int16_t Handshake = kNoHandshake;
    std::int16_t StartMode = kStartManual;
    std::string StartCharacter;      // 0 or 1 character
    std::string Leader;
    std::string EndOfBlock;
    std::string EndOfProgram;
    std::string FourthCodes;
    // Code lists: one character per element, never empty (an empty line gives NUL alone).
    std::string NeverSend{std::string(1, '\0')};
    std::string DropOnReceive{std::string(1, '\0')};
    // Receive inactivity time-out in milliseconds, 0 (none) to 65535; the send ignores it.
    std::int32_t TimeOutMs = 0;
    std::int32_t DelayAfterStart = 0;
    std::int32_t DelayAfterHeader = 0;
    std::int32_t DelayAfterBlock = 0;
    std::int32_t DelayAfterEnd = 0;
    // Westinghouse form only.
    std::int32_t CharacterDelay = 0;
    std::int32_t BlockPause = 0;
    std::int32_t SegmentPause = 0;
};

// The readers give the settings, or a failure whose Cause is the "Tarnivex" message text that
// names the file and what is wrong with it (and whose Line says where).

// How many lines a settings file must have.
enum class CommsLines {
    // Lines 1 to 16 must be there (a machine's file, read by the dialogs).
    Required,
    // A line missing at the end counts as an empty value ("Tarnivex.cms", read by the
    // background receive).
    Lenient,
};

// Lines 1 to 16 must be there unless `lines` is Lenient; 17 to 20 (the pauses) count as 0 when
// the file ends first. Line 16 never refuses a file: its number is rounded, then held within 0
// to 65535.
Result<CommsSettings> ReadCommsSettings(const std::string& path, CommsLines lines = CommsLines::Required);
// Westinghouse form: lines 1 to 9, lines 7 to 9 being the character, block and segment pauses;
// no handshake, manual start.
Result<CommsSettings> ReadPortSettings(const std::string& path);

// "0,127": one character per decimal code, in order. An empty text gives NUL alone.
// nullopt when a code is outside 0 to 255.
std::optional<std::string> ParseCodeList(const std::string& text);
// "1,13,1,10": pairs of a repeat count and a character code, concatenated. A lone last number is
// ignored. nullopt when a code is outside 0 to 255 or a count outside 16 bits.
std::optional<std::string> ParseCodeString(const std::string& text);

}  // namespace tarnivex
