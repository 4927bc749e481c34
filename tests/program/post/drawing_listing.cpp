/*
 * Turns a readable listing into a drawing, one line at a time. Each line is split into words, and
 * the first word decides whether it sets a header value, defines a tool or adds an element.
 * Elements take their positional values first and their options after, then go to the builder in
 * listing order. Tools are looked up by name as lines are read, so a tool has to be listed before
 * the elements that use it. Problems are recorded as non-fatal test failures, so reading goes on
 * to the end and a drawing is still built.
 */
#include "drawing_listing.h"

#include <gtest/gtest.h>

#include <map>

#include "common/numbers.h"
#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"

namespace tarnivex::test {

namespace {

// Blank-separated words; a word in double quotes may hold blanks.
std::vector<std::string> Words(const std::string& line) {
    // A quote counts only at the start of a word: "ROUND 10" in quotes gives one word without its
    // quotes, while a quote after text= does not hold blanks together. A quote that is never
    // closed takes the rest of the line.
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const auto end = line.find('"', i + 1);
            out.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            const auto end = line.find(' ', i);
            out.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return out;
}

float Number(const std::string& text) { return static_cast<float>(LeadingNumber(text)); }

// The state of one listing: the builder and the tools named so far.
struct Listing {
    Listing() { builder.Kind(0); }  // a plain part: kinds from 500 on place multiparts

    std::map<std::string, StationRecord> tools;
    DrawingBuilder builder;

    // The options after the positional values: fields of the element.
    void Options(DrawingEntity& e, const std::vector<std::string>& words, std::size_t from, const std::string& line) {
        for (std::size_t i = from; i < words.size(); ++i) {
            const std::string& w = words[i];
            // Splits at the first "=". A word without one can only be the name of a listed tool.
            const auto eq = w.find('=');
            if (eq == std::string::npos) {
                if (tools.count(w)) {
                    CopyStationRecord(tools[w], e.Tool);
                    continue;
                }
                // An unknown word or field fails the test but does not drop the element; the
                // options after it still apply.
                ADD_FAILURE() << "unknown word '" << w << "' in: " << line;
                continue;
            }
            const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
            // The number after the key's first letter: "p11" gives 11. The branches below check it
            // against their range, so "p21" is reported as an unknown field and never used as an
            // index.
            const int n = static_cast<int>(LeadingNumber(key.substr(1)));
            if (key == "name") {
                // Taken from the raw line, since the name may hold blanks that Words has split on.
                // It runs to the end of the line, which is why name= must be the last option and
                // the loop stops here.
                e.EntityName = line.substr(line.find("name=") + 5);
                e.EntityName.resize(DrawingEntity::kNameWidth, ' ');
                return;
            } else if (key == "tool" || key == "tool2") {
                if (!tools.count(value)) ADD_FAILURE() << "unknown tool " << value << " in: " << line;
                CopyStationRecord(tools[value], key == "tool" ? e.Tool : e.Tool2);
            } else if (key == "text") {
                e.Text = value;
                e.Text.resize(DrawingEntity::kTextWidth, ' ');
            } else if (key == "angle") {
                // Set on the element's own tool, not on the listed one, so other elements are
                // unaffected. Options apply from left to right, so the angle goes after the tool's
                // name.
                e.Tool.Angle = Number(value);
            } else if (key == "settings") {
                e.Tool.SettingsIndex = static_cast<std::int32_t>(LeadingNumber(value));
            } else if (key == "side") {
                e.Side = static_cast<std::int16_t>(LeadingNumber(value));
            } else if (key == "end") {
                // "dwell:1.5" gives the action dwell and the value 1.5. Without a colon the value
                // is left as it was, and a kind other than the three words is read as a number.
                const auto colon = value.find(':');
                const std::string kind = value.substr(0, colon);
                e.EndAction.Action = kind == "stop" ? kActionStop : kind == "dwell" ? kActionDwell
                                     : kind == "chute" ? kActionPartChute : static_cast<std::int16_t>(LeadingNumber(kind));
                if (colon != std::string::npos) e.EndAction.Value = Number(value.substr(colon + 1));
            } else if (key == "in" || key == "out") {
                // kind:length:angle
                EntityLead& lead = key == "in" ? e.LeadIn : e.LeadOut;
                // For "1:5:270" the colons are at 1 and 3, giving kind 1, length 5 and angle 270.
                // For "2:5" there is no second colon, so the length runs to the end and the angle
                // is 0.
                const auto first = value.find(':'), second = value.find(':', first + 1);
                lead.Kind = static_cast<std::int16_t>(LeadingNumber(value.substr(0, first)));
                lead.Length = Number(value.substr(first + 1, second - first - 1));
                lead.Angle = second == std::string::npos ? 0.0f : Number(value.substr(second + 1));
            } else if (key[0] == 'x' && n >= 1 && n <= 6) {
                e.Points(n).X = Number(value);
            } else if (key[0] == 'y' && n >= 1 && n <= 6) {
                e.Points(n).Y = Number(value);
            } else if (key[0] == 'p' && n >= 1 && n <= 20) {
                e.Params(n) = Number(value);
            } else if (key[0] == 'c' && n >= 1 && n <= 8) {
                e.Counts(n) = static_cast<std::int16_t>(LeadingNumber(value));
            } else {
                ADD_FAILURE() << "unknown field '" << key << "' in: " << line;
            }
        }
    }

    void Line(const std::string& line) {
        const auto words = Words(line);
        if (words.empty() || words[0][0] == '#') return;
        const std::string& kind = words[0];
        // A missing positional value reads as 0.
        auto at = [&](std::size_t i) { return i < words.size() ? Number(words[i]) : 0.0f; };
        if (kind == "material") {
            // Skips the eight letters and one blank, and keeps the rest of the raw line, blanks
            // included.
            builder.Material(line.substr(line.find("material") + 9));
        } else if (kind == "sheet") {
            builder.Sheet(at(1), at(2));
        } else if (kind == "kind") {
            builder.Kind(static_cast<std::int16_t>(at(1)));
        } else if (kind == "thickness") {
            builder.Thickness(at(1));
        } else if (kind == "clamp") {
            builder.Clamp(static_cast<int>(at(1)), at(2));
        } else if (kind == "tool" && words.size() >= 8) {
            // Reached only with all eight leading words present; a shorter tool line falls through
            // to the last branch and is reported as an unknown line.
            StationRecord t = MakeTool(words[2], at(4), at(5), 10);
            t.Description = words[3];
            t.Description.resize(StationRecord::kDescriptionWidth, ' ');
            t.Dims(3) = at(6);
            t.Dims(4) = at(7);
            for (std::size_t i = 8; i < words.size(); ++i) {
                const auto eq = words[i].find('=');
                const std::string key = words[i].substr(0, eq);
                const float v = Number(words[i].substr(eq + 1));
                if (key == "type") t.Station.TypeNumber = static_cast<std::int16_t>(v);
                else if (key == "class") t.Station.TypeClass = static_cast<std::int16_t>(v);
                else if (key == "offset") t.AngleOffset = v;
                else if (key == "angle") t.Angle = v;
                else if (key == "settings") t.SettingsIndex = static_cast<std::int32_t>(v);
                else ADD_FAILURE() << "unknown tool field '" << key << "' in: " << line;
            }
            tools[words[1]] = t;
        } else {
            DrawingEntity e;
            // Index of the first option word. It is fixed for each kind, so positional values
            // can't be left out before an option: in "chute 10 20 T1" the T1 is taken as the third
            // value, not as a tool.
            std::size_t options = 0;
            if (kind == "punch") {
                e = MakePunch(at(1), at(2));
                options = 3;
            } else if (kind == "move") {
                e = MakeLine(kCodeMove, at(1), at(2), at(3), at(4));
                options = 5;
            } else if (kind == "line") {
                e = MakeLine(kCodeLineProfile, at(1), at(2), at(3), at(4));
                options = 5;
            } else if (kind == "arc") {
                e = MakeArc(kCodeArcProfile, at(1), at(2), at(3), at(4), at(5));
                options = 6;
            } else if (kind == "dwell") {
                e = MakeAt(kCodeDwell, 0, 0);
                e.Params(1) = at(1);
                options = 2;
            } else if (kind == "chute") {
                e = MakeAt(kCodePartChute, at(1), at(2));
                e.Params(1) = at(3);
                options = 4;
            } else if (kind == "stop") {
                e = MakeAt(kCodeStop, at(1), at(2));
                options = 3;
                // "opt" and then "pos=" are read here because Options knows neither, so they must
                // come straight after the position. "stop 10 20 opt pos=1" sets both counts to 1
                // and leaves options at 5.
                for (; options < words.size() && words[options] == "opt"; ++options) e.Counts(1) = 1;
                if (options < words.size() && words[options].rfind("pos=", 0) == 0) {
                    e.Counts(2) = static_cast<std::int16_t>(LeadingNumber(words[options].substr(4)));
                    ++options;
                }
            } else if (kind == "reposition") {
                e = MakeAt(kCodeReposition, at(1), at(2));
                e.Params(1) = at(3);
                e.Params(2) = at(4);
                // The fifth value goes to parameter 5; parameters 3 and 4 can be given as p3= and
                // p4=.
                e.Params(5) = at(5);
                options = 6;
            } else if (kind == "manipulation") {
                e = MakeAt(kCodeSheetManipulation, 0, 0);
                e.Counts(1) = static_cast<std::int16_t>(at(1));
                e.Counts(2) = static_cast<std::int16_t>(at(2));
                e.Params(10) = at(3);
                options = 4;
            } else if (kind == "entity") {
                ClearEntity(e);
                e.EntityCode = static_cast<std::int16_t>(at(1));
                options = 2;
            } else {
                ADD_FAILURE() << "unknown line: " << line;
                // Leaves before Add, so an unknown line puts no element in the drawing.
                return;
            }
            // Runs after the positional values, so an option wins over them: "dwell 1.5 p1=2" ends
            // with 2 in parameter 1.
            Options(e, words, options, line);
            builder.Add(e);
        }
    }
};

}  // namespace

Drawing DrawingFromListing(const std::vector<std::string>& lines) {
    // A new Listing for each call, so tools and header values don't carry over between drawings.
    Listing listing;
    for (const std::string& line : lines) listing.Line(line);
    return listing.builder.Build();
}

}  // namespace tarnivex::test
