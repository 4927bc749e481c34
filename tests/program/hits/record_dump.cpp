/*
 * Turns drawing records into one-line texts, and a whole file into such lines plus a closing size
 * and hash, so that two runs can be compared as text. DumpFile reads the records by number from 1
 * and hands them to DumpRecord, which gathers name=value pairs in a Line. The Line leaves out zero
 * and blank values; Station and Lead add the nested parts under a prefix. FirstDifference walks
 * two such dumps in step. The order of the calls is the order of the text, so moving one changes
 * existing golden files.
 */
#include "record_dump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "drawing/drawing_file.h"
#include "platform/files.h"

namespace tarnivex::test {

namespace {

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// Reads the bits through memcpy, because v == 0 holds for both signs of zero.
bool IsZero(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == 0;  // -0 is shown
}

// The text as stored, trailing blanks dropped, other bytes below 32 or above 126 escaped.
std::string Shown(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    std::string out = "'";
    for (std::size_t i = 0; i < end; ++i) {
        // As unsigned char a byte 0xE9 stays 233; a negative char would reach %02x as a negative
        // int and print more than two digits.
        const auto c = static_cast<unsigned char>(text[i]);
        // Quote and backslash are escaped too, so stored text cannot pass for the closing quote or
        // for an escape: a stored quote comes out as \x27.
        if (c < 32 || c > 126 || c == '\'' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

class Line {
public:
    void Int(const char* name, long v) {
        if (v != 0) text_ << ' ' << name << '=' << v;
    }
    void Float(const std::string& name, float v) {
        if (!IsZero(v)) text_ << ' ' << name << '=' << Number(v);
    }
    void At(const std::string& name, const Point& p) {
        // One coordinate other than zero prints both, so (0, 5) gives name=0,5.
        if (!IsZero(p.X) || !IsZero(p.Y))
            text_ << ' ' << name << '=' << Number(p.X) << ',' << Number(p.Y);
    }
    void Text(const char* name, const std::string& v, std::size_t width) {
        // Blank means exactly width spaces. Text of another length, even empty, is printed, so a
        // wrong width shows in the dump.
        if (v != std::string(width, ' ')) text_ << ' ' << name << '=' << Shown(v);
    }
    std::string Take() { return text_.str(); }

private:
    std::ostringstream text_;
};

void Station(Line& line, const std::string& prefix, const StationRecord& t) {
    line.Int((prefix + ".Defined").c_str(), t.Defined);
    line.Text((prefix + ".ShapeCode").c_str(), t.ShapeCode, StationRecord::kShapeCodeWidth);
    line.Text((prefix + ".Description").c_str(), t.Description, StationRecord::kDescriptionWidth);
    for (int i = 1; i <= 4; ++i) line.Float(prefix + ".Dims(" + std::to_string(i) + ")", t.Dims(i));
    line.Int((prefix + ".TypeNumber").c_str(), t.Station.TypeNumber);
    line.Int((prefix + ".TypeClass").c_str(), t.Station.TypeClass);
    line.Float(prefix + ".AngleOffset", t.AngleOffset);
    line.Float(prefix + ".Angle", t.Angle);
    line.Int((prefix + ".SettingsIndex").c_str(), t.SettingsIndex);
}

void Lead(Line& line, const std::string& prefix, const EntityLead& l) {
    line.Int((prefix + ".Kind").c_str(), l.Kind);
    line.Float(prefix + ".Length", l.Length);
    line.Float(prefix + ".Angle", l.Angle);
    line.Int((prefix + ".Spare").c_str(), l.Spare);
}

}  // namespace

std::string DumpRecord(std::int32_t number, const DrawingEntity& e) {
    Line line;
    for (int i = 1; i <= 6; ++i) line.At("Points(" + std::to_string(i) + ")", e.Points(i));
    for (int i = 1; i <= 20; ++i) line.Float("Params(" + std::to_string(i) + ")", e.Params(i));
    for (int i = 1; i <= 8; ++i)
        line.Int(("Counts(" + std::to_string(i) + ")").c_str(), e.Counts(i));
    line.Int("SpareLongs(1)", e.SpareLongs(1));
    line.Int("SpareLongs(2)", e.SpareLongs(2));
    line.Int("Spare", e.Spare);
    line.Int("RecordCount", e.RecordCount);
    line.Int("Tag", e.Tag);
    line.Int("Tag2", e.Tag2);
    line.Int("Side", e.Side);
    line.Int("EndsInside", e.EndsInside);
    line.Text("Text", e.Text, DrawingEntity::kTextWidth);
    line.At("Extent1(1)", e.Extent1(1));
    line.At("Extent1(2)", e.Extent1(2));
    line.At("Extent2(1)", e.Extent2(1));
    line.At("Extent2(2)", e.Extent2(2));
    Station(line, "Tool", e.Tool);
    Station(line, "Tool2", e.Tool2);
    Lead(line, "LeadIn", e.LeadIn);
    Lead(line, "LeadOut", e.LeadOut);
    line.Int("EndAction.Action", e.EndAction.Action);
    line.Float("EndAction.Value", e.EndAction.Value);
    std::ostringstream out;
    out << number << ": " << e.EntityCode << ' ' << Shown(e.EntityName) << line.Take() << '\n';
    return out.str();
}

std::string DumpFile(const std::string& path) {
    std::ostringstream out;
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Read)) return "cannot be read: " + file.Error() + "\n";
    DrawingEntity e;
    for (std::int32_t n = 1; n <= file.RecordsOnFile(); ++n) {
        // A failed read keeps the lines so far and ends the dump with the error, without size and
        // hash.
        if (!file.Read(n, e)) return out.str() + "cannot be read: " + file.Error() + "\n";
        out << DumpRecord(n, e);
    }
    file.Close();
    // FNV-1a over the bytes, so that nothing the fields above leave out can differ unseen.
    const auto bytes = ReadFileBytes(path);
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : bytes.value_or(std::string())) {
        // The cast stops bytes from 128 up being sign-extended, which would flip the upper bits of
        // the hash. The product wraps at 64 bits, as unsigned arithmetic does.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char line[80];
    std::snprintf(line, sizeof line, "bytes %zu fnv1a %016" PRIx64 "\n",
                  bytes ? bytes->size() : std::size_t{0}, hash);
    return out.str() + line;
}


// The first line where two dumps part.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    for (int line = 1;; ++line) {
        // Both streams are read before either result is tested, which keeps them in step. A final
        // line end makes no difference: "a" and "a\n" give the same lines.
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) return "none";
        if (!moreA || !moreB || la != lb)
            return "line " + std::to_string(line) + "\n  expected: " + (moreA ? la : "(end)") +
                   "\n  actual:   " + (moreB ? lb : "(end)");
    }
}

}  // namespace tarnivex::test
