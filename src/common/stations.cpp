/*
 * Loads the station types, then the turret layout, from two field lists into suite.Stations. Each
 * list is walked with a cursor: the entry's first field decides whether the list ends, the number
 * fields are checked as text, and only then are they consumed and converted. The type table must
 * be filled first, because each turret station copies its class from it. Entries are stored as
 * they are read, so a failure leaves the earlier ones in place. DrawInstalled, DataPrefix,
 * Imperial and Punching must be set beforehand.
 */
#include "common/stations.h"

#include <optional>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Integer part of a field as a 16-bit number; nullopt outside 16 bits.
std::optional<std::int16_t> Integer16Field(const std::string& field) {
    const std::int32_t n = IntegerPart(LeadingNumber(field));
    // The range is tested on the 32-bit value, since the cast below would otherwise turn 40000
    // into a different number.
    if (n < kSmallestInteger || n > kLargestInteger) return std::nullopt;
    return static_cast<std::int16_t>(n);
}

float LengthField(const std::string& field, bool imperial) {
    double v = LeadingNumber(field);
    if (imperial) v = RoundHalfEven(v * 25.4, 3);
    return static_cast<float>(v);
}

// The fields of one list and the index of the next unread one. Callers compare next with the field
// count before they read.
struct ListFile {
    std::string path;
    std::vector<std::string> fields;
    std::size_t next = 0;
};

// A number field that does not begin with a number (or holds a control character) is damage,
// not the 0 it would read as; an empty field reads as 0, and text after the number is not read.
bool NumberField(const std::string& field) {
    return !HoldsControlCharacter(field) && (TrimSpace(field).empty() || BeginsWithNumber(field));
}

Status NotANumber(const ListFile& f, const char* what, std::int32_t entry) {
    return Status::Failure(f.path, std::string(what) + " Of Entry " + std::to_string(entry) + " Is Not A Number");
}

Status OpenList(const std::string& path, ListFile& list) {
    list.path = ResolveExisting(path);
    if (list.path.empty()) return Status::Failure(path, "File Not Found");
    auto fields = ReadListFields(list.path);
    if (!fields) return StartupReadFailure(fields.Failure());
    list.fields = std::move(*fields);
    return Status::Success();
}

}  // namespace

Status ReadMachineStations(Suite& suite) {
    if (!suite.DrawInstalled) return Status::Success();
    StationState& st = suite.Stations;
    st.StationTypes.fill(StationType{});
    // Types the file never defines also keep an 18-character name.
    for (auto& t : st.StationTypes) t.Name = std::string(18, ' ');
    st.PunchTypeList.fill(0);

    ListFile stn;
    if (auto s = OpenList(suite.DataPrefix + "stn", stn); !s) return s;
    const auto tooShort = [](const ListFile& f) { return Status::Failure(f.path, "File Is Too Short"); };
    const auto outOfRange = [](const ListFile& f) { return Status::Failure(f.path, "Number Out Of Range"); };

    std::int16_t listCount = 0;
    std::int32_t listTypes = 0;  // entries read, for naming the one at fault
    for (;;) {
        if (stn.next >= stn.fields.size()) return tooShort(stn);
        const std::string first = TrimBlanks(stn.fields[stn.next++]);
        // The list ends at an empty field, at the asterisks, or when this field is the last in the
        // file.
        if (first.empty() || first == "******" || stn.next >= stn.fields.size()) break;
        const std::int32_t entry = listTypes + 1;
        if (HoldsControlCharacter(first) || !BeginsWithNumber(first)) return NotANumber(stn, "Station Type Number", entry);
        const std::int32_t number = IntegerPart(LeadingNumber(first));
        // A number outside the table ends the list without an error, which keeps the index used
        // below within 1 to 64.
        if (number < 1 || number > 64) break;
        if (stn.next + 5 > stn.fields.size()) return tooShort(stn);
        // Looks ahead without moving the cursor; offset 0 is the name, which is free text and not
        // checked.
        for (std::size_t k : {1u, 2u, 3u, 4u}) {
            static constexpr const char* kWhat[] = {"", "Station Class", "Length 1", "Length 2", "Station Count"};
            const std::string& field = stn.fields[stn.next + k];
            if (!NumberField(field)) return NotANumber(stn, kWhat[k], entry);
        }
        ++listTypes;
        const std::string name = TrimBlanks(stn.fields[stn.next++]);
        const auto typeClass = Integer16Field(stn.fields[stn.next++]);
        const float length1 = LengthField(stn.fields[stn.next++], suite.Imperial);
        const float length2 = LengthField(stn.fields[stn.next++], suite.Imperial);
        const auto count = Integer16Field(stn.fields[stn.next++]);
        // Tested before the table is touched, so an entry out of range changes nothing.
        if (!typeClass || !count) return outOfRange(stn);

        StationType& t = st.StationTypes[static_cast<std::size_t>(number)];
        t.Number = static_cast<std::int16_t>(number);
        t.Name = (name + std::string(18, ' ')).substr(0, 18);
        t.TypeClass = *typeClass;
        t.Length1 = length1;
        t.Length2 = length2;
        t.StationCount = *count;
        t.FreeStations = *count;
        // A type without stations stays in the table but is neither listed as a punching type nor
        // taken as the cutting head.
        if (*count < 1) continue;
        if (IsSingleDigitStation(*typeClass)) {
            // If several cutting heads have stations, the last in the file wins. This name is kept
            // without padding.
            st.CuttingHeadName = name;
            st.CuttingHeadType = t.Number;
        } else {
            // Repeated type numbers could list more types than the table holds.
            if (listCount >= 64) {
                // The count is stored before failing so that it matches the 64 types already
                // listed.
                st.PunchTypeList[0] = listCount;
                return Status::Failure(stn.path, "Too Many Station Types");
            }
            // Incremented first, so the first type lands in slot 1 and slot 0 stays free for the
            // count.
            st.PunchTypeList[static_cast<std::size_t>(++listCount)] = t.Number;
        }
    }
    st.PunchTypeList[0] = listCount;

    // Entry 0 is a cleared placeholder, so a machine that does not punch ends with a layout of
    // size one.
    st.TurretLayout.assign(1, TurretStation{});
    if (!suite.Punching) return Status::Success();

    ListFile trt;
    if (auto s = OpenList(suite.DataPrefix + "trt", trt); !s) return s;
    for (;;) {
        if (trt.next >= trt.fields.size()) return tooShort(trt);
        const std::string first = TrimBlanks(trt.fields[trt.next++]);
        if (first.empty() || first == "******" || trt.next >= trt.fields.size()) break;
        if (trt.next + 4 > trt.fields.size()) return tooShort(trt);
        // The placeholder counts in the size, so the first station read is entry 1.
        const auto entry = static_cast<std::int32_t>(st.TurretLayout.size());
        if (HoldsControlCharacter(first) || !BeginsWithNumber(first)) return NotANumber(trt, "Station Number", entry);
        if (!NumberField(trt.fields[trt.next])) return NotANumber(trt, "Station Value", entry);
        if (!NumberField(trt.fields[trt.next + 1]))
            return NotANumber(trt, "Station Type", entry);
        const auto number = Integer16Field(first);
        const auto value = Integer16Field(trt.fields[trt.next++]);
        const auto type = Integer16Field(trt.fields[trt.next++]);
        TurretStation s;
        s.Label = TrimBlanks(trt.fields[trt.next++]);
        s.Text2 = TrimBlanks(trt.fields[trt.next++]);
        if (!number || !value) return outOfRange(trt);
        // Type 0 is accepted: slot 0 of the type table is never filled from the file, so such a
        // station gets class 0.
        if (!type || *type < 0 || *type > 64)
            return Status::Failure(trt.path, "Station Type Out Of Range At Station " + first);
        s.StationNumber = *number;
        s.StationValue = *value;
        s.TypeNumber = *type;
        s.TypeClass = st.StationTypes[static_cast<std::size_t>(*type)].TypeClass;
        s.Free = true;
        st.TurretLayout.push_back(s);
    }
    return Status::Success();
}

}  // namespace tarnivex
