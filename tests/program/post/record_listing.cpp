/*
 * Turns drawing records into text lines that tests can compare or store. The file reader and the
 * vector lister both pass each record to the same formatter, so a record with the same number
 * gives the same line from memory or from disk. Fields at zero are left out, which keeps the lines
 * short.
 */
#include "record_listing.h"

#include <cstdio>
#include <sstream>

#include "drawing/drawing_file.h"

namespace tarnivex::test {

namespace {

// 48 characters hold the largest float at four decimals: sign, 39 digits, point and 4 decimals
// make 45, plus the terminator. Anything longer is cut by snprintf, not overrun.
std::string Fixed(double v, int decimals = 4) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A text of blanks alone has no last non-blank, so it gives an empty string.
std::string Trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string{} : text.substr(0, end + 1);
}

}  // namespace

std::string ListRecord(std::int32_t number, const DrawingEntity& e) {
    std::ostringstream out;
    out << number << ": " << e.EntityCode << " '" << Trimmed(e.EntityName) << "'";
    if (e.Tag != 0 || e.Tag2 != 0) out << " tags=" << e.Tag << ',' << e.Tag2;
    for (int k = 1; k <= 6; ++k) {
        const Point& p = e.Points(k);
        // The test is on the raw value, so 0.00001 is still listed, as 0.0000.
        if (p.X != 0 || p.Y != 0) out << " pt" << k << '=' << Fixed(p.X) << ',' << Fixed(p.Y);
    }
    for (int k = 1; k <= 20; ++k) {
        if (e.Params(k) != 0) out << " par" << k << '=' << Fixed(e.Params(k));
    }
    for (int k = 1; k <= 8; ++k) {
        if (e.Counts(k) != 0) out << " c" << k << '=' << e.Counts(k);
    }
    if (e.Side != 0) out << " side=" << e.Side;
    if (e.EndsInside != 0) out << " inside=" << e.EndsInside;
    auto tool = [&](const char* name, const StationRecord& t) {
        if (t.Defined != 0) out << ' ' << name << '=' << t.ShapeCode << '/' << Fixed(t.Angle, 3) << '/' << Fixed(t.AngleOffset, 3);
    };
    tool("tool", e.Tool);
    tool("tool2", e.Tool2);
    auto lead = [&](const char* name, const EntityLead& l) {
        if (l.Kind != 0) out << ' ' << name << '=' << l.Kind << ',' << Fixed(l.Length) << ',' << Fixed(l.Angle);
    };
    lead("in", e.LeadIn);
    lead("out", e.LeadOut);
    if (e.EndAction.Action != 0 || e.EndAction.Value != 0) out << " end=" << e.EndAction.Action << ':' << Fixed(e.EndAction.Value);
    return out.str();
}

std::vector<std::string> ListRecords(const std::vector<DrawingEntity>& records) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < records.size(); ++i) lines.push_back(ListRecord(static_cast<std::int32_t>(i) + 1, records[i]));
    return lines;
}

std::vector<std::string> ListFile(const std::string& path) {
    DrawingFile file;
    std::vector<std::string> lines;
    if (!file.Open(path, DrawingFile::Mode::Read)) return {"<" + file.Error() + ">"};
    for (std::int32_t k = 1; k <= file.RecordsOnFile(); ++k) {
        DrawingEntity e;
        // A failed read drops the lines gathered so far; the error in angle brackets becomes the
        // whole result, so a comparison shows the reason.
        if (!file.Read(k, e)) return {"<" + file.Error() + ">"};
        lines.push_back(ListRecord(k, e));
    }
    return lines;
}

}  // namespace tarnivex::test
