/*
 * Moves the header dialog's data between the machine's definition, the form and the values files.
 * The definition yields the fields, and their cleaned keys look up the prefills in the job's
 * ".usr". Typed values are meant to pass RefusedHeaderValue before WriteHeaderValues, which does
 * not check them itself. Fields and values are separate vectors matched by position, so their
 * order must stay the same from loading to writing.
 */
#include "program/generator/header_model.h"

#include <algorithm>

#include "common/machine_list.h"
#include "common/nc_text.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "program/job/job_copy.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"

namespace tarnivex {

std::string HeaderDefinitionPath(const Suite& suite) { return suite.DataPrefix + "usr"; }

Status ReadHeaderDefinition(const std::string& path, std::vector<HeaderField>& fields,
                            std::vector<std::string>* replaced) {
    // Cleared before the read, so a failed read leaves no fields; `replaced` is only appended to,
    // and emptying it is the caller's part.
    fields.clear();
    const auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "Header Definition", lines.Failure());
    std::int64_t lineNumber = 0;
    for (const std::string& line : *lines) {
        ++lineNumber;
        if (fields.size() == kHeaderFieldLimit) break;
        if (line.find("FORMAT") != std::string::npos || line.find("******") != std::string::npos) break;
        HeaderField field;
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            field.Key = TrimBlanks(line);
        } else {
            field.Key = TrimBlanks(line.substr(0, colon));
            const auto comma = line.find(',', colon + 1);
            // For "ORDER:Order Number,20" the colon is at 5 and the comma at 18, so 18 - 5 - 1 =
            // 12 characters, "Order Number"; without a comma, npos takes the rest of the line.
            const auto length = comma == std::string::npos ? std::string::npos : comma - colon - 1;
            field.Prompt = TrimBlanks(line.substr(colon + 1, length));
        }
        // Added to a line without a colon too, whose prompt is then just " :"; RefusedHeaderValue
        // strips this same ending.
        field.Prompt += " :";
        // The key leads its value's line in "Program.usr", whose value the post takes from the
        // first comma on and may write into a comment: a damaged definition must not put its
        // bytes there.
        const std::string key = field.Key;
        const bool unsafe = MakeNcText(field.Key);
        const bool comma = field.Key.find(',') != std::string::npos;
        // Commas are handled apart from MakeNcText, and the key is changed even when the caller
        // passes no `replaced`.
        std::replace(field.Key.begin(), field.Key.end(), ',', kNcTextReplacement);
        if ((unsafe || comma) && replaced) {
            replaced->push_back(Status::Failure(path, "the header key \"" + VisibleText(key) +
                                                          "\" holds \"(\", \")\", \"%\", \",\", control characters "
                                                          "or non-ASCII characters: written as \"" + field.Key + "\"")
                                    .AtLine(lineNumber)
                                    .Text());
        }
        fields.push_back(field);
    }
    return Status::Success();
}

std::optional<std::string> StoredHeaderValue(const std::string& path, const std::string& key) {
    // A missing or unreadable file counts as no stored value, not as a failure.
    if (!FileExists(path)) return std::nullopt;
    const auto lines = ReadTextLines(path);
    if (!lines) return std::nullopt;
    // Free-format items line by line, so that an empty value ("KEY," at a line end, as Ok
    // writes it) is an item of its own and the pairs after it stay paired.
    std::vector<std::string> items;
    for (const std::string& line : *lines) {
        const std::string trimmed = TrimBlanks(line);
        const auto fields = SplitListFields(line);
        items.insert(items.end(), fields.begin(), fields.end());
        if (trimmed.empty() || trimmed.back() == ',') items.emplace_back();
    }
    // Steps by two, so a value that happens to equal the key is never taken for one; of duplicate
    // keys the first wins.
    for (std::size_t i = 0; i < items.size(); i += 2) {
        const std::string stored = TrimBlanks(items[i]);
        // A key that is the file's last item has no value.
        if (stored.empty() || stored.find("******") != std::string::npos || i + 1 >= items.size()) break;
        if (stored == key) return TrimBlanks(items[i + 1]);
    }
    return std::nullopt;
}

Status LoadHeaderFormData(const Suite& suite, const Generator& generator, HeaderFormData& data) {
    data.Replaced.clear();
    if (Status s = ReadHeaderDefinition(HeaderDefinitionPath(suite), data.Fields, &data.Replaced); !s) return s;
    data.Values.clear();
    const std::string stored = generator.JobStem + ".usr";
    for (const HeaderField& field : data.Fields) {
        // The lookup uses the key after replacement, the same form WriteHeaderValues stores; a key
        // not found gives an empty value, which keeps Values as long as Fields.
        data.Values.push_back(StoredHeaderValue(stored, field.Key).value_or(""));
    }
    return Status::Success();
}

std::optional<std::string> RefusedHeaderValue(const std::vector<HeaderField>& fields,
                                              const std::vector<std::string>& values, std::size_t& index) {
    // The caller's `index` is the loop counter itself: it stays at the refused value and equals
    // values.size() when none is refused.
    for (index = 0; index < values.size(); ++index) {
        if (IsNcText(values[index])) continue;
        std::string prompt = index < fields.size() ? fields[index].Prompt : std::string();
        // "Order Number :" becomes "Order Number" for the message; an empty prompt, or a value
        // beyond the last field, is called "Header Value".
        if (prompt.size() >= 2 && prompt.compare(prompt.size() - 2, 2, " :") == 0) prompt.resize(prompt.size() - 2);
        prompt = TrimBlanks(prompt);
        return NcTextRefusal("Invalid " + (prompt.empty() ? std::string("Header Value") : prompt) + " !");
    }
    return std::nullopt;
}

Status WriteHeaderValues(const Suite& suite, const Generator& generator, const std::vector<HeaderField>& fields,
                         const std::vector<std::string>& values, Ui& ui) {
    std::vector<HeaderValue> lines;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // One line per field: a missing value is written empty, and values beyond the fields are
        // dropped.
        lines.push_back({fields[i].Key, i < values.size() ? TrimBlanks(values[i]) : std::string()});
    }
    const WorkFiles work(suite.ProgramDirectory);
    // Written first, so a failure here returns before the job's own file is touched.
    if (Status s = WriteProgramHeaderValues(work.ProgramHeaderValues(), lines); !s) return s;
    // The callback writes the same lines as above and holds them by reference, so they must
    // outlive the call.
    return ChangePartFiles(generator.JobStem, "Tarniprg: Header Values Of " + generator.ProgramName,
                           [&] { return WriteProgramHeaderValues(generator.JobStem + ".usr", lines); }, ui,
                           work.JobDrawingRead());
}

}  // namespace tarnivex
