// What both receive paths (the receive dialog and the background receive) make of what came on
// the line, by one rule: line ends stored as CR LF, characters that cannot be NC text refused,
// the suite's program header read and left out, and data that are no whole program kept aside
// under a name nobody takes for one, told in one message that says where and why.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "frontend/serial/comms_settings.h"
#include "platform/serial_line.h"
#include "platform/status.h"

namespace tarnivex {

// The receive dialog's work file in the program folder; the background receive keeps what a
// killed dialog left in it.
inline constexpr const char* kCommsTempFile = "Commstmp.prg";

inline constexpr const char* kKeptAsideExtension = ".rcv";

// Beside the work file while a dialog's program may lie whole in it, not yet stored: where the
// dialog stores it, so that a start after a death stores it there under the name typed.
struct DialogTarget {
    std::string Name;    // as typed
    std::string Folder;  // the job directory's path, ending in "/"
    bool EndsAtMark = false;  // the settings name an end of program, which closes the program
    std::string Dropped;      // characters dropped on receive
    bool ModeThree = false;   // the machine is in Intermotion mode 3 (HeaderReading)
};
// The note's path for a work file ("Commstmp.nam" beside "Commstmp.prg").
std::string DialogTargetPath(const std::string& workFile);
Status NoteDialogTarget(const std::string& workFile, const DialogTarget& target);
// None where there is no note, or one that does not read.
std::optional<DialogTarget> ReadDialogTarget(const std::string& workFile);

// Line ends as a receive stores them: CR, LF, CR LF, LF CR and CR CR LF each become one CR LF,
// as a send reads them; CR CR without LF and LF LF are two. A character dropped on receive
// still pairs with its partner, but writes nothing.
class LineEndConverter {
public:
    // The next character as received; what it completes is appended to `out`. Returns the
    // pieces written (a line end is one).
    int Put(char c, bool dropped, std::string& out);
    // The end of the data: a CR held back for an LF that did not come is a line end.
    int Flush(std::string& out);
    // The CRs held back, as they came, and forgotten: data cut off here go on elsewhere whole.
    std::string TakePending();

private:
    int Resolve(std::string& out);

    int pending_ = 0;            // CRs held back: 1 after CR, 2 after CR CR
    bool firstDropped_ = false;  // the first CR held back was dropped
    bool secondDropped_ = false;
    bool afterLf_ = false;       // a lone LF ended the last line: a CR now is its partner
};

// The whole text through the converter: what a receive stores of it, the characters of
// `dropped` left out (still pairing with their partners).
std::string ConvertLineEnds(std::string_view text, const std::string& dropped = {});

// The end of program as both receivers find it: on the characters as received (a mismatch is
// not retried as a new start) and, for a mark that holds a line end, also on the line ends as
// the store makes them, so that a control ending its lines CR CR LF has its CR LF "%" seen.
class EndMarkMatcher {
public:
    explicit EndMarkMatcher(std::string mark);
    // The next character as received; true when it completes the mark.
    bool Put(char c);
    // Nothing matched so far.
    void Clear();

private:
    std::string mark_;
    std::string converted_mark_;  // empty when the mark holds no line end
    std::string raw_;
    std::string converted_;
    LineEndConverter ends_;
};

// Characters that cannot be NC text, counted.
struct TextCheck {
    std::int64_t Above127 = 0;  // on a 7-bit line
    std::int64_t Control = 0;   // control characters other than those allowed
    std::string Codes;          // the first few control codes seen, in order ("1, 27")
    std::int64_t FirstAt = -1;  // where the first of either came, from 0
    // The port's own reports while the data came.
    unsigned ParityErrors = 0;
    unsigned FramingErrors = 0;
    unsigned Overruns = 0;

    bool Clean() const { return Above127 == 0 && Control == 0 && ParityErrors == 0 && FramingErrors == 0 && Overruns == 0; }
    // "142 Characters Above 127 On A 7-Bit Line, 3 Control Characters (Codes 1, 27)"
    std::string Describe() const;
};

// The rule for one character: printable text, blanks, tabs, line ends, the tape control bytes
// (NUL, DC1 to DC4, SUB, DEL), the codes of the suite's program header, the codes that the
// communication settings name (`named`: leader, end of block, end of program, the fourth code
// string, the never-send and drop lists, the start character); above 127 only on an 8-bit line.
bool IsNcTextCharacter(char c, const std::string& named, bool sevenBit);
// The codes the settings name: start character, leader, end of block, end of program, fourth
// code string, never-send and drop lists.
std::string NamedCodes(const CommsSettings& settings);
// Counts the characters of the text that break the rule.
void CheckNcText(std::string_view text, const std::string& named, bool sevenBit, TextCheck& check);
// The port's error counts between two readings of its lines.
void AddLineErrors(const ModemLines& before, const ModemLines& after, TextCheck& check);

// Whether the line settings ("9600,E,7,2") carry 7 data bits or fewer.
bool SevenBitLine(const std::string& lineSettings);

// Only leader: blanks, tabs, line ends, tape control bytes, the characters of the end mark and
// those dropped on receive. Such data are nothing received.
bool OnlyLeader(std::string_view text, const std::string& endMark, const std::string& dropped);

// The suite's program header (`TransferHeader`) read from a received program, and the program
// itself as it is stored.
struct TransferValue {
    bool Found = false;
    std::string Value;
};
struct ReceivedProgram {
    bool Header = false;
    TransferValue Machine, Directory, Name;
    std::string Text;  // the program as stored
};
// Line ends as the converter makes them. With a header (HeaderReading): each line trimmed, empty
// lines, the header's lines and the tape control lines before the header's last left out; a
// header code on a later line is a byte of the program. A last line that came without a line end stays without one, unless
// `endsAtMark` (the end of program closed it): the line of the end mark ends with CR LF.
// `modeThree`: it came on a port of a machine in Intermotion mode 3 (HeaderReading).
ReceivedProgram MakeReceivedProgram(std::string_view received, bool endsAtMark, const std::string& dropped = {},
                                    bool modeThree = false);


// The names of what is no whole program, kept aside in a folder whose names (in capitals) are
// `names`: the stem a transfer's first part goes under ("<stem>.rcv"; "" when none is free), and
// the name of the next rest of the transfer kept under `stem` ("<stem> Rest", "<stem> Rest 2",
// ...), never the name of a program stored there ("CUT Rest.prg": the rest is "CUT Rest 2"). A
// stem is never read as another's rest: where `base` would be ("CUT Rest" beside "CUT.rcv"), it
// is numbered "CUT Rest (2)".
std::string KeptStem(const std::set<std::string>& names, const std::string& base);
std::string RestName(const std::set<std::string>& names, const std::string& stem);

// Received data that are no whole program, kept: "<base>.rcv" (then "<base> 2.rcv", ...: KeptStem) in
// `folder` when that folder exists and takes it, else in `programFolder`. The path it went to,
// "" when even that failed. KeepAsideFile moves the file there.
std::string KeepAsideBytes(const std::string& bytes, const std::string& folder, const std::string& programFolder,
                           const std::string& base);
std::string KeepAsideFile(const std::string& source, const std::string& folder, const std::string& programFolder,
                          const std::string& base);

// The message for data kept aside: the headline, the reason, then where the data went.
std::string KeptAsideText(const std::string& headline, const std::string& why, const std::string& kept);
// "Incomplete Data Received On COM3 !"; "No NC Program Received On COM3 !"; "Noise Received On
// COM3 Before A Program !".
std::string IncompleteHeadline(const std::string& port);
std::string NotNcTextHeadline(const std::string& port);
std::string NoiseHeadline(const std::string& port);
// Reasons.
std::string NoEndOfProgramWhy(std::int32_t timeOutMs);
std::string LineLostWhy(const std::string& cause);
std::string AbortedWhy(std::int64_t characters);
std::string ContinuationWhy(std::int64_t characters, std::int32_t quietMs);
// `atHeader`: the program was taken from its header, else from the end mark that opened it.
std::string NoiseWhy(std::int64_t characters, const TextCheck& seen, bool atHeader = true);
// "5", "0.3": seconds to a tenth.
std::string SecondsText(std::int32_t milliseconds);

}  // namespace tarnivex
