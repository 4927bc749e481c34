/*
 * Decides whether a name or text may stand in an NC program, and words the message when it may
 * not. Typed names run through a chain of rules that ends at the first one broken, and an empty
 * result means the name passed. Texts from files are not refused but altered in place, with a
 * warning that shows both forms. Nothing is stored between calls.
 */
#include "common/nc_text.h"

#include <algorithm>

#include "common/text_format.h"
#include "platform/status.h"

namespace tarnivex {

std::string NcTextRefusal(std::string_view message) {
    std::string text;
    text.reserve(message.size() + 1 + kNcTextRule.size());
    text.append(message).append(1, '\n').append(kNcTextRule);
    return text;
}

// Only InPrograms differs from the defaults, so the path rule and the limit of 32 characters apply
// and an empty name is refused.
std::string TypedNameRefusal(std::string_view message, const std::string& name, bool inPrograms) {
    NameRules rules;
    rules.InPrograms = inPrograms;
    return NameRefusal(message, name, rules);
}

// The order decides which reason the user sees: in a name for programs, "a/(b" breaks two rules
// and is refused for the bracket, not for the slash.
std::string NameRefusal(std::string_view message, const std::string& name, const NameRules& rules) {
    const auto because = [&](std::string_view rule) {
        return std::string(message).append(1, '\n').append(rule);
    };
    if (name.empty() && rules.MayBeEmpty) return "";
    if (rules.InPrograms && !IsNcText(name)) return NcTextRefusal(message);
    if (rules.AsPath && ReadsAsPath(name)) return because(kPathNameRule);
    // The length is counted in bytes. The fixed text serves the usual limit of 32; another limit
    // gets a sentence with its own number.
    if (name.size() > rules.Longest) return because(rules.Longest == kLongestName ? std::string(kLongNameRule) : LongNameRule(rules.Longest));
    // Nothing typed, or a blank first, needs no rule; any other character does.
    if (TrimBlanks(name).empty() || name[0] == ' ') return std::string(message);
    // Without InPrograms, characters such as accented letters have not been refused yet; this test
    // catches what IsNameCharacter does not accept.
    const bool keeps = std::all_of(name.begin(), name.end(), [](char c) { return IsNameCharacter(c); });
    if (!keeps || (rules.AsPath && (name == "." || name == ".."))) return because(TypedNameRule(rules.InPrograms));
    return "";
}

std::string LongNameRule(std::size_t longest) {
    return "A Name Has At Most " + std::to_string(longest) + " Characters.";
}

std::string TypedNameRule(bool inPrograms) {
    return std::string("A Name Holds Only Letters A To Z, Digits, Blanks And ") +
           (inPrograms ? "\"&\", \"+\", \"-\", \".\", \"_\"." : "\"&\", \"(\", \")\", \"+\", \"-\", \".\", \"_\".");
}

bool ReadsAsPath(std::string_view name) {
    return name == "." || name.find("..") != std::string_view::npos ||
           name.find_first_of("/\\:") != std::string_view::npos;
}

bool IsNcText(std::string_view text) { return std::none_of(text.begin(), text.end(), IsNcUnsafe); }

// Works byte by byte, so the length stays the same: "A(1)" becomes "A_1_", and an accented letter
// of two bytes becomes two underscores.
bool MakeNcText(std::string& text) {
    bool replaced = false;
    for (char& c : text) {
        if (IsNcUnsafe(c)) {
            c = kNcTextReplacement;
            replaced = true;
        }
    }
    return replaced;
}

std::string NcTextWarning(const std::string& file, std::int64_t line, const std::string& what,
                          std::string_view original) {
    // The replacement works on a copy, because the message quotes the original next to the written
    // form.
    std::string written(original);
    MakeNcText(written);
    // The Status serves only to put file, line and message into the usual wording; its text is
    // returned and no failure is raised.
    return Status::Failure(file, "the " + what + " \"" + VisibleText(original) +
                                     "\" holds \"(\", \")\", \"%\", control characters or non-ASCII characters: "
                                     "written as \"" + written + "\"")
        .AtLine(line)
        .Text();
}

}  // namespace tarnivex
