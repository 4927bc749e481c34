// What the header dialog "Program Header" reads and writes: the machine's header definition
// (up to twelve fields, a key and a prompt each), the values stored beside the drawing by the
// last Ok, and the values file written for the post processor and beside the drawing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"
#include "program/generator/generator.h"

namespace tarnivex {

inline constexpr std::size_t kHeaderFieldLimit = 12;

struct HeaderField {
    std::string Key;     // text before the line's first ":", trimmed
    std::string Prompt;  // text between that ":" and the first "," after it, trimmed, then " :"
    bool operator==(const HeaderField&) const = default;
};

// Path of the machine's header definition.
std::string HeaderDefinitionPath(const Suite& suite);

// Field lines up to the first line holding "FORMAT" or "******", at most twelve; the end of
// the file ends them too. A line without ":" is all key with an empty prompt; one without ","
// after its ":" has all the text after the colon as prompt. A missing file fails. What a key
// cannot carry into "Program.usr" and the program ("(", ")", "%", ",", control and non-ASCII characters) is
// replaced, and `replaced` gets a line naming the file, the line and the key as written.
Status ReadHeaderDefinition(const std::string& path, std::vector<HeaderField>& fields,
                            std::vector<std::string>* replaced = nullptr);

// The value stored for a key (compared with case) in a values file read as free-format items,
// key and value in turn; reading stops at a key holding "******", an empty key or the end of
// the file. nullopt when the file or the key is not there.
std::optional<std::string> StoredHeaderValue(const std::string& path, const std::string& key);

// The dialog's fields and their values as it loads: the definition, each field prefilled from
// the job's ".usr" beside the drawing.
struct HeaderFormData {
    std::vector<HeaderField> Fields;
    std::vector<std::string> Values;    // one per field
    std::vector<std::string> Replaced;  // what the damaged definition had replaced, one line each
};
Status LoadHeaderFormData(const Suite& suite, const Generator& generator, HeaderFormData& data);

// Ok's check of the typed values: the message of the first that the NC program could not carry
// ("Invalid Order Number !" and the characters not allowed), its index in `index`; nothing when
// every value may go on.
std::optional<std::string> RefusedHeaderValue(const std::vector<HeaderField>& fields,
                                              const std::vector<std::string>& values, std::size_t& index);

// Ok: "Program.usr" in the program folder and the job's ".usr", each key "," trimmed value a
// line, then "******". The job's file is written under the job folder's lock, waited for while
// another program holds it (ChangePartFiles); a wait the user cancelled changes nothing there and
// fails as WaitGivenUp.
Status WriteHeaderValues(const Suite& suite, const Generator& generator, const std::vector<HeaderField>& fields,
                         const std::vector<std::string>& values, Ui& ui);

}  // namespace tarnivex
