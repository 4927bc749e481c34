/*
 * Reads settings files by line position into a CommsSettings. Both readers open the file through
 * OpenSettings, which checks the line count, then draw values one after another from a LineSource;
 * the first six lines go through ReadPortAndLine. Each Next moves on one line, so the order of the
 * calls is the layout of the file, and a call added or moved shifts every value after it. The
 * first value refused ends the reading with a failure that names the file and the line.
 */
#include "frontend/serial/comms_settings.h"

#include <vector>

#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// Number at the start of a field, to the nearest 16-bit value.
std::optional<int> Number16(const std::string& field) {
    const auto v = ToInteger16(LeadingNumber(field));
    if (!v) return std::nullopt;
    return *v;
}

std::optional<char> CodeCharacter(const std::string& field) {
    const auto code = Number16(field);
    if (!code || *code < 0 || *code > 255) return std::nullopt;
    // Going through unsigned char keeps codes above 127 as the same byte whether or not char is
    // signed: 200 is stored as 0xC8.
    return static_cast<char>(static_cast<unsigned char>(*code));
}

// A cursor over the lines of one file, which also words the failures about it. The position goes
// on counting past the end, so AtEnd stays true there and tells a missing line from an empty one.
class LineSource {
public:
    LineSource(std::string path, std::vector<std::string> lines) : path_(std::move(path)), lines_(std::move(lines)) {}
    bool AtEnd() const { return next_ >= lines_.size(); }
    // A line past the end reads as an empty value.
    std::string Next() {
        const std::size_t n = next_++;
        return n < lines_.size() ? ConfigValue(lines_[n]) : std::string();
    }
    std::size_t Count() const { return lines_.size(); }
    Status Error(const std::string& what) const {
        return Status::Failure(path_, "Communications Settings File " + path_ + "\n\n" + what + " !");
    }
    // `line` counts from 1, as the messages show it.
    Status LineError(std::size_t line, const std::string& what) const {
        return Error("Line " + std::to_string(line) + ": " + what).AtLine(static_cast<std::int64_t>(line));
    }

private:
    std::string path_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// `failure` is written only when nullopt is returned. With `needed` 0 no file is refused for being
// short.
std::optional<LineSource> OpenSettings(const std::string& path, std::size_t needed, Status& failure) {
    const auto lines = ReadTextLines(path);
    if (!lines) {
        // A file that is there but cannot be read is not "Not Found": the reason goes with it.
        const Status& why = lines.Failure();
        failure = Status::Failure(path, "Communications Settings File " + path + "\n\n" +
                                            (why.Absent() ? "Not Found !" : "Cannot Be Read !"))
                      .Because(why);
        return std::nullopt;
    }
    LineSource source(path, *lines);
    if (source.Count() < needed) {
        failure = source.Error("Has " + std::to_string(source.Count()) + " Lines, " + std::to_string(needed) +
                                    " Are Needed");
        return std::nullopt;
    }
    return source;
}

// Lines 2 to 6, shared by both readers.
bool ReadPortAndLine(LineSource& in, CommsSettings& s, Status& failure) {
    in.Next();  // protocol text: the controller flags come from it elsewhere
    const auto port = Number16(in.Next());
    if (!port) {
        failure = in.LineError(2, "Port Number Out Of Range");
        return false;
    }
    s.Port = static_cast<std::int16_t>(*port);
    s.LineSettings = in.Next();
    for (int i = 0; i < 3; ++i) s.LineSettings += "," + in.Next();
    return true;
}

std::optional<std::int32_t> Milliseconds(const std::string& value) { return ToLong32(LeadingNumber(value)); }

// The receive time-out: rounded to a whole number of milliseconds, then held within the
// timer's range; a value far out of range is no reason to refuse the file.
std::int32_t TimeOutMilliseconds(const std::string& value) {
    // The limits are applied while the value is still a double, since converting one too large for
    // 32 bits is undefined. So 1500.4 gives 1500, 70000 gives 65535 and -5 gives 0.
    const double ms = NearestWhole(LeadingNumber(value));
    if (!(ms > 0)) return 0;  // negative, or not a number at all
    return ms > 65535 ? 65535 : static_cast<std::int32_t>(ms);
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

// Cuts one field off the front at each turn: "0, 127" gives field "0", then "127" with its blank
// trimmed. A comma at the very end adds no element, because nothing is left to read after it.
std::optional<std::string> ParseCodeList(const std::string& text) {
    std::string s = text;
    std::string list;
    while (!s.empty()) {
        const auto comma = s.find(',');
        std::string field;
        if (comma != std::string::npos) {
            field = s.substr(0, comma);
            s = TrimBlanks(s.substr(comma + 1));
        } else {
            field = s;
            s.clear();
        }
        const auto c = CodeCharacter(field);
        if (!c) return std::nullopt;
        list += *c;
    }
    // Keeps the rule that a code list is never empty.
    if (list.empty()) list.assign(1, '\0');
    return list;
}

// Takes a count and a code at each turn: "1,13,1,10" appends one CR, then one LF, and "3,0" gives
// three NULs. The loop needs a comma to go on, which is why a lone last number is left unread.
std::optional<std::string> ParseCodeString(const std::string& text) {
    std::string s = text;
    std::string result;
    while (!s.empty() && s.find(',') != std::string::npos) {
        auto comma = s.find(',');
        const auto count = Number16(s.substr(0, comma));
        s = TrimBlanks(s.substr(comma + 1));
        std::string field;
        comma = s.find(',');
        if (comma != std::string::npos) {
            field = s.substr(0, comma);
            s = TrimBlanks(s.substr(comma + 1));
        } else {
            field = s;
            s.clear();
        }
        const auto c = CodeCharacter(field);
        if (!count || !c) return std::nullopt;
        // A count of zero or less adds nothing, though its code has already had to be in range.
        if (*count > 0) result.append(static_cast<std::size_t>(*count), *c);
    }
    return result;
}

Result<CommsSettings> ReadCommsSettings(const std::string& path, CommsLines lines) {
    Status failure;
    // Only 16 lines are asked for even when Required, because the four pauses after them may be
    // missing.
    auto in = OpenSettings(path, lines == CommsLines::Lenient ? 0 : 16, failure);
    if (!in) return failure;
    CommsSettings s;
    if (!ReadPortAndLine(*in, s, failure)) return failure;

    const std::string handshake = ToUpper(in->Next());
    s.Handshake = kNoHandshake;
    if (Contains(handshake, "XON") || Contains(handshake, "XOFF")) s.Handshake += kXonXoff;
    if (Contains(handshake, "CTS") || Contains(handshake, "RTS")) s.Handshake += kRtsCts;

    const std::string mode = ToUpper(in->Next());
    // The first word found wins, so the order of the tests counts: a text with both AUTO and DSR
    // gives kStartAuto. With none of the words the start is manual.
    if (Contains(mode, "AUTO")) s.StartMode = kStartAuto;
    else if (Contains(mode, "FORCE") || Contains(mode, "IMMEDIATE")) s.StartMode = kStartForce;
    else if (Contains(mode, "EVENT")) s.StartMode = kStartEvent;
    else if (Contains(mode, "DSR")) s.StartMode = kStartDsr;
    else if (Contains(mode, "CTS")) s.StartMode = kStartCts;
    else if (Contains(mode, "ANY")) s.StartMode = kStartAny;
    else s.StartMode = kStartManual;

    const std::string start = in->Next();
    if (!start.empty()) {
        // Text that does not begin with a digit stands for its own first character; otherwise it
        // is a decimal code. "5" is therefore code 5, and the character "5" has to be written as
        // 53.
        if (start[0] < '0' || start[0] > '9') {
            s.StartCharacter = start.substr(0, 1);
        } else {
            const auto c = CodeCharacter(start);
            if (!c) {
                failure = in->LineError(9, "Start Character Code Out Of Range");
                return failure;
            }
            s.StartCharacter.assign(1, *c);
        }
    }

    std::string* strings[] = {&s.Leader, &s.EndOfBlock, &s.EndOfProgram, &s.FourthCodes};
    for (int i = 0; i < 4; ++i) {
        const auto value = ParseCodeString(in->Next());
        if (!value) {
            failure = in->LineError(10 + i, "Code Out Of Range");
            return failure;
        }
        *strings[i] = *value;
    }
    std::string* lists[] = {&s.NeverSend, &s.DropOnReceive};
    for (int i = 0; i < 2; ++i) {
        const auto value = ParseCodeList(in->Next());
        if (!value) {
            failure = in->LineError(14 + i, "Code Out Of Range");
            return failure;
        }
        *lists[i] = *value;
    }
    s.TimeOutMs = TimeOutMilliseconds(in->Next());

    std::int32_t* delays[] = {&s.DelayAfterStart, &s.DelayAfterHeader, &s.DelayAfterBlock, &s.DelayAfterEnd};
    for (int i = 0; i < 4; ++i) {
        // Tested before Next, which would give an empty value for a missing line. A file of 18
        // lines sets the first two pauses and leaves the others at 0.
        if (in->AtEnd()) break;
        const auto ms = Milliseconds(in->Next());
        if (!ms) {
            failure = in->LineError(17 + i, "Pause Out Of Range");
            return failure;
        }
        *delays[i] = *ms;
    }
    return s;
}

Result<CommsSettings> ReadPortSettings(const std::string& path) {
    Status failure;
    auto in = OpenSettings(path, 9, failure);
    if (!in) return failure;
    CommsSettings s;
    if (!ReadPortAndLine(*in, s, failure)) return failure;
    std::int32_t* delays[] = {&s.CharacterDelay, &s.BlockPause, &s.SegmentPause};
    for (int i = 0; i < 3; ++i) {
        const auto ms = Milliseconds(in->Next());
        if (!ms) {
            failure = in->LineError(7 + i, "Pause Out Of Range");
            return failure;
        }
        *delays[i] = *ms;
    }
    s.Handshake = kNoHandshake;
    s.StartMode = kStartManual;
    s.StartCharacter.clear();
    return s;
}

}  // namespace tarnivex
