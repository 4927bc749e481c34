/*
 * Turns a line-based description into the encoded bytes of tool library files, keyed by extension.
 * Each line is cut at '|' into fields and the fields into words; tool lines append a record to the
 * list of their shape letter, and default lines copy data from a record already in such a list, so
 * a default must follow its tool. After the last line the default roles are written back into the
 * tool records, and only then are the records encoded. A line of neither form stops the build.
 */
#include "sample_library.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "common/numbers.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// getline reports no empty part after a final separator, so it is added by hand: "a|" gives "a"
// and "", which keeps the field counts checked in BuildToolLibrary right. Empty text gives no
// parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(TrimBlanks(part));
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// stof stops at the first character it cannot use, so the number of characters used must equal the
// word's length: "5x" uses 1 of 2 and is refused. If stof throws on a word such as "x", the count
// is 0 and the same check reports it with its line.
float Number(const std::string& word, const std::string& line) {
    std::size_t used = 0;
    float value = 0.0f;
    try {
        value = std::stof(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size()) throw std::runtime_error("not a number \"" + word + "\" in: " + line);
    return value;
}

// "3/20" gives station 3, class 20. Only the first slash splits, so in "1/2/3" the rest "2/3" is
// refused by Number.
StationPair Station(const std::string& word, const std::string& line) {
    const auto slash = word.find('/');
    if (slash == std::string::npos) throw std::runtime_error("station without class in: " + line);
    return {static_cast<std::int16_t>(Number(word.substr(0, slash), line)),
            static_cast<std::int16_t>(Number(word.substr(slash + 1), line))};
}

}  // namespace

std::map<std::string, std::string> BuildToolLibrary(const std::string& description) {
    // A tool's number is its position in its letter's list, counted from 1.
    std::map<char, std::vector<ToolRecord>> shapes;
    std::array<DefaultToolRecord, 4> defaults{};
    // Shape letter and tool number for each slot; number 0 means that no line has set the slot.
    std::array<std::pair<char, int>, 4> defaultTools{};
    std::istringstream in(description);
    for (std::string line; std::getline(in, line);) {
        const std::string trimmed = TrimBlanks(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const auto fields = Split(trimmed, '|');
        const auto head = Words(fields[0]);
        // "tool A | 5 | 1/20 | | 1" has five fields: size 5, station 1 of class 20, no angles,
        // settings index 1. A blank field still counts.
        if (head.size() >= 2 && head[0] == "tool" && fields.size() == 5) {
            const char letter = head[1].size() == 1 ? head[1][0] : ' ';
            // A special tool carries its own name: "tool S FLANGE".
            const bool special = letter == 'S' && head.size() > 2;
            // An ordinary shape takes its name from its letter, so a further word, as in "tool A
            // ROUND", is refused.
            if ((ShapeNameOf(letter).empty() || head.size() > 2) && !special)
                throw std::runtime_error("no shape letter in: " + line);
            std::string name = ShapeNameOf(letter);
            if (special) {
                name = head[2];
                for (std::size_t i = 3; i < head.size(); ++i) name += " " + head[i];
            }
            ToolRecord tool;
            tool.ShapeCode = std::string(1, letter);
            tool.ShapeName = FixedName(name);
            const auto dims = Words(fields[1]);
            const auto stations = Words(fields[2]);
            const auto angles = Words(fields[3]);
            // The upper limits bound the index loops below. Angles may be left out; sizes and
            // stations may not.
            if (dims.empty() || dims.size() > 4 || stations.empty() || stations.size() > 6 || angles.size() > 6)
                throw std::runtime_error("too few or too many values in: " + line);
            for (std::size_t i = 0; i < dims.size(); ++i) tool.Dims[i] = Number(dims[i], line);
            for (std::size_t i = 0; i < stations.size(); ++i) tool.Stations[i] = Station(stations[i], line);
            for (std::size_t i = 0; i < angles.size(); ++i) tool.Angles[i] = Number(angles[i], line);
            tool.SettingsIndex = static_cast<std::int32_t>(Number(fields[4], line));
            shapes[letter].push_back(tool);
        } else if (head.size() == 2 && head[0] == "default" && fields.size() == 4) {
            const int slot = static_cast<int>(Number(head[1], line));
            const auto tool = Words(fields[1]);
            if (slot < 1 || slot > 4 || tool.size() != 2 || tool[0].size() != 1)
                throw std::runtime_error("bad default tool in: " + line);
            const char letter = tool[0][0];
            const int record = static_cast<int>(Number(tool[1], line));
            // For a letter without tools this adds an empty list, but the check below then throws
            // for any number, so no empty shape file comes of it.
            const auto& file = shapes[letter];
            if (record < 1 || record > static_cast<int>(file.size()))
                throw std::runtime_error("default tool names no tool in: " + line);
            const ToolRecord& t = file[static_cast<std::size_t>(record - 1)];
            DefaultToolRecord& d = defaults[static_cast<std::size_t>(slot - 1)];
            d.ToolNumber = static_cast<std::int16_t>(record);
            d.ShapeCode = std::string(1, letter);
            d.ShapeName = t.ShapeName;
            d.Dims = t.Dims;
            d.Station = Station(fields[2], line);
            d.Angle = Number(fields[3], line);
            defaultTools[static_cast<std::size_t>(slot - 1)] = {letter, record};
        } else {
            throw std::runtime_error("cannot read: " + line);
        }
    }
    // The default-tool marks in the shape files: one role per tool, X and Y shearing together 5.
    for (int slot = 1; slot <= 4; ++slot) {
        const auto [letter, record] = defaultTools[static_cast<std::size_t>(slot - 1)];
        if (record == 0) continue;
        // The index is valid: the number was checked when its line was read, and the lists have
        // only grown since.
        ToolRecord& t = shapes[letter][static_cast<std::size_t>(record - 1)];
        // When one tool serves both shearing slots, the first stores its own number and the second
        // finds it there and stores 5. In other cases the later slot's number replaces the earlier
        // one.
        const bool xAndY = (slot == kXShearing && t.DefaultRole == kYShearing) ||
                           (slot == kYShearing && t.DefaultRole == kXShearing);
        t.DefaultRole = static_cast<std::int16_t>(xAndY ? 5 : slot);
    }
    std::map<std::string, std::string> files;
    for (const auto& [letter, records] : shapes) {
        std::string bytes;
        for (const auto& r : records) bytes += EncodeToolRecord(r);
        files[std::string(1, letter)] = bytes;
    }
    // A library without default tools has no default-tool file (a missing one reads as none).
    if (std::any_of(defaultTools.begin(), defaultTools.end(), [](const auto& t) { return t.second != 0; })) {
        std::string dft;
        // Unset slots are written too, so that slot n stays the nth record.
        for (const auto& d : defaults) dft += EncodeDefaultToolRecord(d);
        files["dft"] = dft;
    }
    return files;
}

std::string SampleFullLibraryDescription(const std::string& machine) {
    const std::string name = machine == "PUNCH1"   ? "sample_full_library.txt"
                             : machine == "COMBI1" ? "sample_combi1_library.txt"
                                                   : throw std::runtime_error("no sample library of " + machine);
    const auto text = ReadFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/tests/tooling/" + name);
    if (!text) throw std::runtime_error(name + " cannot be read");
    return *text;
}

}  // namespace tarnivex::test
