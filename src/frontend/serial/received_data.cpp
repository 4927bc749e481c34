#include "frontend/serial/received_data.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "common/numbers.h"
#include "common/files/text_tools.h"
#include "frontend/serial/transfer_header.h"
#include "platform/files.h"

namespace tarnivex {

std::string DialogTargetPath(const std::string& workFile) {
    const std::size_t dot = workFile.find_last_of('.');
    const std::size_t slash = workFile.find_last_of('/');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? workFile.substr(0, dot) : workFile;
    return stem + ".nam";
}

Status NoteDialogTarget(const std::string& workFile, const DialogTarget& target) {
    std::string dropped;
    for (const char c : target.Dropped) dropped += (dropped.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
    return ReplaceFile(DialogTargetPath(workFile),
                       target.Name + "\r\n" + target.Folder + "\r\n" + (target.EndsAtMark ? "1" : "0") + "\r\n" + dropped + "\r\n" +
                           (target.ModeThree ? "1" : "0") + "\r\n");
}

std::optional<DialogTarget> ReadDialogTarget(const std::string& workFile) {
    const auto bytes = ReadFileBytes(DialogTargetPath(workFile));
    if (!bytes) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = bytes->find("\r\n", from)) != std::string::npos; from = at + 2) lines.push_back(bytes->substr(from, at - from));
    if (lines.size() != 5 || lines[0].empty() || lines[1].empty() || lines[1].back() != '/' || (lines[2] != "0" && lines[2] != "1") ||
        (lines[4] != "0" && lines[4] != "1"))
        return std::nullopt;
    DialogTarget target;
    target.Name = lines[0];
    target.Folder = lines[1];
    target.EndsAtMark = lines[2] == "1";
    target.ModeThree = lines[4] == "1";
    for (std::size_t at = 0; at < lines[3].size();) {
        const std::size_t comma = std::min(lines[3].find(',', at), lines[3].size());
        const std::string code = lines[3].substr(at, comma - at);
        if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos || std::stoi(code) > 255)
            return std::nullopt;
        target.Dropped += static_cast<char>(std::stoi(code));
        at = comma + 1;
    }
    return target;
}

namespace {

// A line made of tape control bytes and blanks alone: no line of the program or its header.
bool IsTapeOnly(std::string_view line) {
    bool tape = false;
    for (const char c : line) {
        if (IsTapeControl(c)) tape = true;
        else if (c != ' ' && c != '\t') return false;
    }
    return tape;
}

// The converted text split at its CR LF line ends; whether the last line had one.
std::vector<std::string> Lines(const std::string& converted, bool& lastEnded) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = converted.find("\r\n", from);
        if (at == std::string::npos) break;
        lines.push_back(converted.substr(from, at - from));
        from = at + 2;
    }
    lastEnded = from == converted.size();
    if (!lastEnded) lines.push_back(converted.substr(from));
    return lines;
}

}  // namespace

// ---- Line ends --------------------------------------------------------------------------------

int LineEndConverter::Resolve(std::string& out) {
    int pieces = 0;
    if (pending_ >= 1 && !firstDropped_) {
        out += "\r\n";
        ++pieces;
    }
    if (pending_ == 2 && !secondDropped_) {
        out += "\r\n";
        ++pieces;
    }
    pending_ = 0;
    return pieces;
}

int LineEndConverter::Put(char c, bool dropped, std::string& out) {
    if (c == '\r') {
        if (afterLf_) {
            afterLf_ = false;  // LF CR: the partner of the LF before
            return 0;
        }
        int pieces = 0;
        if (pending_ == 2) {
            // CR CR CR: the first was a line end of its own; the other two may still pair.
            if (!firstDropped_) {
                out += "\r\n";
                ++pieces;
            }
            firstDropped_ = secondDropped_;
            secondDropped_ = dropped;
        } else if (pending_ == 1) {
            pending_ = 2;
            secondDropped_ = dropped;
        } else {
            pending_ = 1;
            firstDropped_ = dropped;
        }
        return pieces;
    }
    if (c == '\n') {
        if (pending_ > 0) {
            // CR LF or CR CR LF: one line end, the LF its last character.
            const bool first = firstDropped_;
            pending_ = 0;
            if (first) return 0;
            out += "\r\n";
            return 1;
        }
        afterLf_ = true;
        if (dropped) return 0;
        out += "\r\n";
        return 1;
    }
    afterLf_ = false;
    int pieces = Resolve(out);
    if (!dropped) {
        out += c;
        ++pieces;
    }
    return pieces;
}

int LineEndConverter::Flush(std::string& out) {
    afterLf_ = false;
    return Resolve(out);
}

std::string LineEndConverter::TakePending() {
    const std::string held(static_cast<std::size_t>(pending_), '\r');
    pending_ = 0;
    afterLf_ = false;
    return held;
}

std::string ConvertLineEnds(std::string_view text, const std::string& dropped) {
    LineEndConverter converter;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) converter.Put(c, !dropped.empty() && dropped.find(c) != std::string::npos, out);
    converter.Flush(out);
    return out;
}

EndMarkMatcher::EndMarkMatcher(std::string mark) : mark_(std::move(mark)) {
    if (mark_.find_first_of("\r\n") != std::string::npos) {
        // A mark ending in CR is completed only by what follows it: the mark as received finds it.
        converted_mark_ = ConvertLineEnds(mark_);
        if (!mark_.empty() && mark_.back() == '\r') converted_mark_.clear();
    }
}

void EndMarkMatcher::Clear() {
    raw_.clear();
    converted_.clear();
    ends_ = LineEndConverter();
}

bool EndMarkMatcher::Put(char c) {
    if (mark_.empty()) return false;
    raw_ += c;
    if (raw_.size() > mark_.size() || mark_.compare(0, raw_.size(), raw_) != 0) raw_.clear();
    bool found = raw_ == mark_;
    if (!found && !converted_mark_.empty()) {
        ends_.Put(c, false, converted_);
        if (converted_.size() > converted_mark_.size()) converted_.erase(0, converted_.size() - converted_mark_.size());
        found = converted_ == converted_mark_;
    }
    if (found) Clear();
    return found;
}

// ---- NC text ---------------------------------------------------------------------------------

bool IsNcTextCharacter(char c, const std::string& named, bool sevenBit) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 128) return !sevenBit || named.find(c) != std::string::npos;
    if (code >= 32 && code < 127) return true;
    if (c == '\t' || c == '\r' || c == '\n' || IsTapeControl(c) || IsHeaderCode(c)) return true;
    return named.find(c) != std::string::npos;
}

std::string NamedCodes(const CommsSettings& settings) {
    return settings.StartCharacter + settings.Leader + settings.EndOfBlock + settings.EndOfProgram +
           settings.FourthCodes + settings.NeverSend + settings.DropOnReceive;
}

void CheckNcText(std::string_view text, const std::string& named, bool sevenBit, TextCheck& check) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (IsNcTextCharacter(c, named, sevenBit)) continue;
        if (check.FirstAt < 0) check.FirstAt = static_cast<std::int64_t>(i);
        const auto code = static_cast<unsigned char>(c);
        if (code >= 128) {
            ++check.Above127;
            continue;
        }
        ++check.Control;
        // The first few codes, each once: enough to tell noise from a setting left out.
        const std::string number = std::to_string(code);
        bool seen = false;
        std::size_t count = 0;
        for (std::size_t at = 0; at < check.Codes.size();) {
            const std::size_t end = check.Codes.find(", ", at);
            const std::string item = check.Codes.substr(at, end == std::string::npos ? std::string::npos : end - at);
            seen = seen || item == number;
            ++count;
            if (end == std::string::npos) break;
            at = end + 2;
        }
        if (!seen && count < 5) check.Codes += (check.Codes.empty() ? "" : ", ") + number;
    }
}

void AddLineErrors(const ModemLines& before, const ModemLines& after, TextCheck& check) {
    // Counters only grow while the port is open; a drop means another opening, which counts from 0.
    auto delta = [](unsigned a, unsigned b) { return b >= a ? b - a : b; };
    check.ParityErrors += delta(before.parityErrors, after.parityErrors);
    check.FramingErrors += delta(before.framingErrors, after.framingErrors);
    check.Overruns += delta(before.overruns, after.overruns);
}

std::string TextCheck::Describe() const {
    std::string out;
    auto add = [&out](std::int64_t n, const std::string& one, const std::string& many) {
        if (n <= 0) return;
        out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + (n == 1 ? one : many);
    };
    add(Above127, "Character Above 127 On A 7-Bit Line", "Characters Above 127 On A 7-Bit Line");
    if (Control > 0) {
        add(Control, "Control Character", "Control Characters");
        out += " (Code" + std::string(Codes.find(',') == std::string::npos ? " " : "s ") + Codes + ")";
    }
    add(ParityErrors, "Parity Error", "Parity Errors");
    add(FramingErrors, "Framing Error", "Framing Errors");
    add(Overruns, "Character Lost By The Port", "Characters Lost By The Port");
    return out;
}

bool SevenBitLine(const std::string& lineSettings) {
    const auto parsed = ParseLineSettings(lineSettings);
    return parsed && parsed->dataBits <= 7;
}

bool OnlyLeader(std::string_view text, const std::string& endMark, const std::string& dropped) {
    for (const char c : text) {
        const bool leader = c == ' ' || c == '\t' || c == '\r' || c == '\n' || IsTapeControl(c) ||
                            endMark.find(c) != std::string::npos || dropped.find(c) != std::string::npos;
        if (!leader) return false;
    }
    return true;
}

// ---- The program and its header ----------------------------------------------------------------

namespace {

// The header read from text whose line ends are CR LF, up to where it ended.
HeaderReading ReadHeaderLines(const std::string& converted, bool modeThree) {
    HeaderReading reading(modeThree);
    for (std::size_t i = 0; i < converted.size() && !reading.Ended(); ++i) {
        if (converted[i] == '\r' && i + 1 < converted.size() && converted[i + 1] == '\n') {
            reading.EndLine();
            ++i;
        } else {
            reading.Put(converted[i]);
        }
    }
    return reading;
}

void TakeValues(const HeaderReading& reading, ReceivedProgram& program) {
    program.Header = reading.Found();
    TransferValue* values[] = {&program.Machine, &program.Directory, &program.Name};
    for (const char code : {kHeaderMachineCode, kHeaderDirectoryCode, kHeaderNameCode}) {
        TransferValue& v = *values[code - kHeaderMachineCode];
        v.Found = reading.Has(code);
        v.Value = v.Found ? reading.Value(code) : std::string();
    }
}

}  // namespace

ReceivedProgram MakeReceivedProgram(std::string_view received, bool endsAtMark, const std::string& dropped, bool modeThree) {
    ReceivedProgram program;
    const std::string converted = ConvertLineEnds(received, dropped);
    bool lastEnded = true;
    const std::vector<std::string> lines = Lines(converted, lastEnded);
    const HeaderReading reading = ReadHeaderLines(converted, modeThree);
    TakeValues(reading, program);

    if (!program.Header) {
        program.Text = converted;
        if (endsAtMark && !lastEnded) program.Text += "\r\n";
        return program;
    }
    // Lines before this one are the header's or leader. A code on a later line is the program's.
    const std::size_t headerEnd = static_cast<std::size_t>(reading.LastHeaderLine());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = TrimSpace(lines[i]);
        if (line.empty()) continue;
        const bool coded = std::any_of(line.begin(), line.end(), [&](char c) { return IsHeaderCode(c, modeThree); });
        if (i < headerEnd && (coded || IsTapeOnly(line))) continue;
        program.Text += line;
        if (i + 1 < lines.size() || lastEnded || endsAtMark) program.Text += "\r\n";
    }
    return program;
}

// ---- Kept aside ----------------------------------------------------------------------------------

namespace {

// ---- The names of what is kept aside ----
//
// What a transfer left that is no whole program goes under one stem: "<stem>.rcv" for what began
// it, "<stem> Rest.rcv" (then "<stem> Rest 2.rcv", ...) for what the control sent after it. A
// stem is taken only where nothing of its own family is there and it cannot be read as a rest of
// a stem that is, so that a rest's name is never another program's: after "CUT.rcv", a cut
// program named "CUT Rest" is kept as "CUT Rest (2).rcv", never as "CUT Rest.rcv" or "CUT Rest
// 2.rcv", which are CUT's rests.

// The names of a folder, in capitals.
using FolderNames = std::set<std::string>;

// ".rcv" in capitals, as the names are compared.
constexpr const char* kKeptAsideExtensionUpper = ".RCV";

bool Has(const FolderNames& names, const std::string& name) { return names.count(ToUpper(name)) != 0; }

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "<T> Rest" or "<T> Rest <k>": the stem T whose rest the name would be, else "".
std::string RestOf(const std::string& stem) {
    const std::string upper = ToUpper(stem);
    std::size_t end = upper.size();
    if (const std::size_t space = upper.rfind(' '); space != std::string::npos && AllDigits(upper.substr(space + 1)))
        end = space;
    const std::string mark = " REST";
    if (end <= mark.size() || upper.compare(end - mark.size(), mark.size(), mark) != 0) return {};
    return stem.substr(0, end - mark.size());
}

// A rest of `stem` is there.
bool HasRestOf(const FolderNames& names, const std::string& stem) {
    const std::string prefix = ToUpper(stem) + " REST";
    for (auto it = names.lower_bound(prefix); it != names.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
        const std::string tail = it->substr(prefix.size());
        if (tail == kKeptAsideExtensionUpper) return true;
        if (tail.size() > 5 && tail[0] == ' ' && tail.compare(tail.size() - 4, 4, kKeptAsideExtensionUpper) == 0 &&
            AllDigits(tail.substr(1, tail.size() - 5)))
            return true;
    }
    return false;
}

bool ReadsAsRest(const FolderNames& names, const std::string& stem) {
    const std::string of = RestOf(stem);
    return !of.empty() && Has(names, of + kKeptAsideExtension);
}

}  // namespace

std::string KeptStem(const std::set<std::string>& names, const std::string& base) {
    const bool restLike = ReadsAsRest(names, base);
    for (int n = 1; n <= 99999; ++n) {
        const std::string stem =
            n == 1 ? base : restLike ? base + " (" + std::to_string(n) + ")" : base + " " + std::to_string(n);
        if (!Has(names, stem + kKeptAsideExtension) && !HasRestOf(names, stem) && !ReadsAsRest(names, stem)) return stem;
    }
    return {};
}

std::string RestName(const std::set<std::string>& names, const std::string& stem) {
    for (int k = 1; k <= 99999; ++k) {
        const std::string name = stem + " Rest" + (k == 1 ? std::string() : " " + std::to_string(k));
        // A program stored under that name would read as the one whose part the rest is.
        if (!Has(names, name + kKeptAsideExtension) && !Has(names, name + ".prg")) return name;
    }
    return {};
}

namespace {

FolderNames NamesIn(const std::string& folder) {
    FolderNames names;
    for (const DirEntry& entry : ListDirectory(folder)) names.insert(ToUpper(entry.name));
    return names;
}

template <typename Write>
std::string KeepAside(const std::string& folder, const std::string& programFolder, const std::string& base,
                      Write&& write) {
    const std::string wanted = IsPlainName(base) ? base : std::string("Received");
    for (const std::string& where : {folder, programFolder}) {
        if (where.empty() || !DirectoryExists(where)) continue;
        // Named as the background receive names what it keeps: never read as a rest of a
        // transfer kept there, nor as a transfer whose rest is there.
        const std::string stem = KeptStem(NamesIn(where), wanted);
        if (!stem.empty() && write(JoinPath(where, stem + kKeptAsideExtension))) return JoinPath(where, stem + kKeptAsideExtension);
    }
    return {};
}

}  // namespace

std::string KeepAsideBytes(const std::string& bytes, const std::string& folder, const std::string& programFolder,
                           const std::string& base) {
    return KeepAside(folder, programFolder, base,
                     [&bytes](const std::string& path) { return ReplaceFile(path, bytes).Ok; });
}

std::string KeepAsideFile(const std::string& source, const std::string& folder, const std::string& programFolder,
                          const std::string& base) {
    return KeepAside(folder, programFolder, base, [&source](const std::string& path) {
        if (!CopyFileBytes(source, path).Ok) return false;
        RemoveFile(source);
        return true;
    });
}

// ---- Messages ------------------------------------------------------------------------------------

std::string SecondsText(std::int32_t milliseconds) {
    const std::int32_t tenths = milliseconds / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

std::string KeptAsideText(const std::string& headline, const std::string& why, const std::string& kept) {
    return headline + "\n\n" + why + "\n\n" +
           (kept.empty() ? std::string("The Data Received Could Not Be Kept.") : "The Data Received Was Kept As " + kept);
}

std::string IncompleteHeadline(const std::string& port) { return "Incomplete Data Received On " + port + " !"; }

std::string NotNcTextHeadline(const std::string& port) { return "No NC Program Received On " + port + " !"; }

std::string NoiseHeadline(const std::string& port) { return "Noise Received On " + port + " Before A Program !"; }

std::string NoiseWhy(std::int64_t characters, const TextCheck& seen, bool atHeader) {
    if (!atHeader)
        return std::to_string(characters) + " Characters Came Before The Program: " + seen.Describe() +
               ". The Program Was Taken From The End Of Program Mark That Opened It On.";
    return std::to_string(characters) + " Characters Came Before The Program Header: " + seen.Describe() +
           ". The Program Was Taken From Its Header On.";
}

std::string NoEndOfProgramWhy(std::int32_t timeOutMs) {
    return "No End Of Program Came, Then Nothing For " + SecondsText(timeOutMs) + " Seconds: No Program Was Stored.";
}

std::string LineLostWhy(const std::string& cause) {
    return "The Line Was Lost Before The End (" + cause + "): No Program Was Stored.";
}

std::string AbortedWhy(std::int64_t characters) {
    return "The Receive Was Aborted After " + std::to_string(characters) + " Characters: No Program Was Stored.";
}

std::string ContinuationWhy(std::int64_t characters, std::int32_t quietMs) {
    // Counted from the cut, not from the last bytes before it: a control that paused past the
    // time-out and went on must not read that no pause came.
    return std::to_string(characters) + " Characters Came Before The Line Was Quiet For " + SecondsText(quietMs) +
           " Seconds After A Transfer Was Cut Off, With No Program Header Before Them: They Continue That Transfer.";
}

}  // namespace tarnivex
