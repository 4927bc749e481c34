// Texts that reach an NC program from outside its post definition: names of drawings, jobs,
// materials and tools, header values, the files the post reads. Most of them stand inside a
// comment, where "(" or ")" would close it or open another (and what follows would be read as
// code), "%" ends the program on the tape and a control character (a line end among them)
// breaks the block. A byte above 127 is no character to a line of 7 data bits: its top bit is
// dropped or taken for parity, and a copyright sign (C2 A9) arrives as "B)", closing the
// comment. Such characters are refused where a user types or names a text and replaced where a
// text comes from a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/visible_text.h"

namespace tarnivex {

// What stands in the program for a character it cannot carry.
inline constexpr char kNcTextReplacement = '_';

// The second line of a refusal: what a typed name or value may not hold.
inline constexpr std::string_view kNcTextRule =
    "\"(\", \")\", \"%\", Control Characters And Non-ASCII Characters (Such As Accented Letters) Are Not Allowed.";

// The longest name of a drawing (so of its program) or of a job directory: every name the suite
// lets a user type for one has 1 to 32 characters (the file, directory, edit and restore
// dialogs), the floppy exchange's index keeps 32 of a program's name and the search looks for
// at most 32. A longer one, made outside the suite, could not be renamed, copied or found under
// its name, and both names stand in the program's first block, which a control reads whole.
inline constexpr std::size_t kLongestName = 32;

// The reason line for a name longer than kLongestName.
inline constexpr std::string_view kLongNameRule = "A Name Has At Most 32 Characters.";
// The same for a box that takes more ("A Name Has At Most 48 Characters.").
std::string LongNameRule(std::size_t longest);

// The reason line for a name of other characters than a typed name holds (a "*", or a "?" that
// may stand for a letter the box could not keep); `inPrograms` leaves out the brackets, which
// such a name may not hold.
std::string TypedNameRule(bool inPrograms);

// The reason line for a name that would read as a path ("...drw" is listed as "..").
inline constexpr std::string_view kPathNameRule = "\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";

// True when the name would read as more than one name of a folder: ".", "..", a "/", "\" or ":"
// in it, or two dots in a row.
bool ReadsAsPath(std::string_view name);

// A refusal's message: its own first line, then kNcTextRule on the next.
std::string NcTextRefusal(std::string_view message);

// The refusal of a name typed into one of the suite's name boxes (1 to 32 characters: letters,
// digits, blanks inside, "&", "(", ")", "+", "-", ".", "_"), "" when it passes: `message`, then
// on its next line what is not allowed where a rule says it. `inPrograms`: the name stands in
// the comments of NC programs (a drawing's, a job directory's), which refuse kNcTextRule too.
std::string TypedNameRefusal(std::string_view message, const std::string& name, bool inPrograms);

// What a name typed into one of the suite's name boxes must keep, by what the name is for.
struct NameRules {
    bool InPrograms = false;  // it stands in NC programs: kNcTextRule too
    bool AsPath = true;       // it names a file or folder: kPathNameRule
    std::size_t Longest = kLongestName;
    bool MayBeEmpty = false;  // nothing typed is a name of its own (an unnamed set)
};
// The refusal of a typed name, trimmed, under these rules, "" when it passes: `message`, then on
// its next line the rule the name breaks. An empty name (where it must not be) gets the message
// alone. TypedNameRefusal is this with InPrograms as given.
std::string NameRefusal(std::string_view message, const std::string& name, const NameRules& rules);

// "(", ")", "%", the control characters below 32, DEL and every byte above 127.
constexpr bool IsNcUnsafe(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 32 || u >= 127 || c == '(' || c == ')' || c == '%';
}

// True when the text holds none of them.
bool IsNcText(std::string_view text);

// Each of them replaced by kNcTextReplacement, in place (each byte by one). True when one was.
bool MakeNcText(std::string& text);

// The warning for a text from a file that had to be replaced: "<file>, line 3: the <what>
// "<original>" holds ...: written as "<written>"" (line 0: no line).
std::string NcTextWarning(const std::string& file, std::int64_t line, const std::string& what,
                          std::string_view original);

}  // namespace tarnivex
