// The drawing entity record: 518 bytes on disk, the same layout in every program and work file.
// FORMAT.md beside this file lists the offsets.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include "common/record_io.h"
#include "common/tool_records.h"

namespace tarnivex {

class RecordReader;
class RecordWriter;

// A fixed array indexed from 1, as the record's fields are numbered: Points(1) is the first.
template <typename T, int N>
struct Array1 {
    std::array<T, N> Items{};

    T& operator()(int i) {
        assert(i >= 1 && i <= N);
        return Items[static_cast<std::size_t>(i - 1)];
    }
    const T& operator()(int i) const {
        assert(i >= 1 && i <= N);
        return Items[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int Size() { return N; }
    auto begin() { return Items.begin(); }
    auto end() { return Items.end(); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }
    bool operator==(const Array1&) const = default;
};

struct Point {
    float X = 0;
    float Y = 0;
    bool operator==(const Point&) const = default;
};

// Station type of a tool's station: TypeClass below 10 is a cutting head, 10 and above punches.
// StationPair (station type number and class) is the tool library's, shared by both records.

// One tool slot (99 bytes).
struct StationRecord {
    static constexpr std::size_t kShapeCodeWidth = 1;
    static constexpr std::size_t kDescriptionWidth = 64;
    static constexpr std::size_t kSize = 99;

    std::int16_t Defined = 0;                           // 0: no tool
    std::string ShapeCode = std::string(1, ' ');        // tool shape letter
    std::string Description = std::string(64, ' ');
    Array1<float, 4> Dims;                              // mm
    StationPair Station;
    float AngleOffset = 0;  // degrees added to Angle to give the working angle
    float Angle = 0;
    std::int32_t SettingsIndex = 0;  // record of the punching settings
    bool operator==(const StationRecord&) const = default;
};

// Lead-in or lead-out of a profile (12 bytes).
struct EntityLead {
    static constexpr std::size_t kSize = 12;
    std::int16_t Kind = 0;  // 0 none; a magnitude above 1 carries a sign that turns on reversal
    float Length = 0;
    float Angle = 0;
    std::int16_t Spare = 0;
    bool operator==(const EntityLead&) const = default;
};

// Action after a feature (6 bytes).
struct EndAction {
    static constexpr std::size_t kSize = 6;
    std::int16_t Action = 0;  // 0 none, 1 stop, 2 dwell, 3 part chute
    float Value = 0;
    bool operator==(const EndAction&) const = default;
};

// End-action values.
inline constexpr std::int16_t kActionNone = 0;
inline constexpr std::int16_t kActionStop = 1;       // "CANNED_STOP"
inline constexpr std::int16_t kActionDwell = 2;      // "CANNED_DWELL"
inline constexpr std::int16_t kActionPartChute = 3;  // "CANNED_PARTCHUTE"

struct DrawingEntity {
    static constexpr std::size_t kSize = 518;
    static constexpr std::size_t kNameWidth = 18;
    static constexpr std::size_t kTextWidth = 72;

    std::int16_t EntityCode = 0;
    std::string EntityName = std::string(18, ' ');  // descriptive only: decide by the code
    std::string Text = std::string(72, ' ');        // header: material name
    std::int16_t Spare = 0;         // also the multipart call number / bend group of later passes
    std::int32_t RecordCount = 0;   // header: number of the file's last record
    std::int16_t Tag = 0;           // header: drawing kind; entities: handed on to derived ones
    std::int16_t Tag2 = 0;
    Array1<Point, 6> Points;
    Array1<float, 20> Params;
    Array1<std::int16_t, 8> Counts;
    Array1<std::int32_t, 2> SpareLongs;
    std::int16_t Side = 0;
    std::int16_t EndsInside = 0;
    Array1<Point, 2> Extent1;  // own geometry: lower-left, upper-right
    Array1<Point, 2> Extent2;  // pick box
    StationRecord Tool;
    StationRecord Tool2;
    EntityLead LeadIn;
    EntityLead LeadOut;
    tarnivex::EndAction EndAction;
    bool operator==(const DrawingEntity&) const = default;
};

// Record 1 of a drawing file uses the same layout; see the header helpers in drawing_file.h.
using DrawingHeader = DrawingEntity;

// Header fields by use.
inline constexpr int kHeaderSheetX = 1;           // Params: sheet size X (mm)
inline constexpr int kHeaderSheetY = 2;           // Params: sheet size Y (mm)
inline constexpr int kHeaderThickness = 3;        // Params: material thickness (mm)
inline constexpr int kHeaderFirstClamp = 7;       // Params 7..10: clamp positions (> 0 is a clamp)
inline constexpr int kHeaderLastClamp = 10;
inline constexpr int kHeaderNibbleIncrement = 16;  // Params: default nibble increment (mm)
inline constexpr std::int16_t kHeaderMultipartKind = 500;  // Tag at or above: places multiparts
inline constexpr std::int16_t kHeaderCurrentForm = 1000;   // Tag below: the older form

// Entity codes.
inline constexpr std::int16_t kCodeLineLike = 105;     // bound like a move
inline constexpr std::int16_t kCodeMove = 110;
inline constexpr std::int16_t kCodeLineProfile = 120;  // "Line Profile"
inline constexpr std::int16_t kCodeArcProfile = 130;   // "Arc Profile"
inline constexpr std::int16_t kCodeCircle = 151;
inline constexpr std::int16_t kCodeSingleD = 152;
inline constexpr std::int16_t kCodeDoubleD = 153;
inline constexpr std::int16_t kCodeObround = 154;
inline constexpr std::int16_t kCodeRadRect = 155;
inline constexpr std::int16_t kCodeRectangle = 156;  // may carry a second tool
inline constexpr std::int16_t kCodeSpecial = 171;
inline constexpr std::int16_t kCodeLibraryShape = 175;
inline constexpr std::int16_t kCodePunch = 210;           // "Punch"
inline constexpr std::int16_t kCodeLinearPattern = 220;   // "Linear Pattern"
inline constexpr std::int16_t kCodeGridPattern = 225;     // "Grid Pattern"
inline constexpr std::int16_t kCodeArcPattern = 230;      // "Arc Pattern"
inline constexpr std::int16_t kCodeDwell = 311;
inline constexpr std::int16_t kCodePartChute = 312;
inline constexpr std::int16_t kCodeStop = 321;  // Counts(1) non-zero: optional stop
inline constexpr std::int16_t kCodeReposition = 350;  // "Reposition"
inline constexpr std::int16_t kCodeSheetManipulation = 355;
inline constexpr std::int16_t kCodeChainBreak = 360;
inline constexpr std::int16_t kCodeChainBreak2 = 365;
inline constexpr std::int16_t kCodeMultipart = 500;
inline constexpr std::int16_t kCodeMultipart2 = 510;
inline constexpr std::int16_t kCodeProfile521 = 521;  // line-like profiles, treated like 120
inline constexpr std::int16_t kCodeProfile522 = 522;

// The families of entity codes: the codes of one family give their fields the same meaning
// (entity_fields.h names them) and are bound alike.
enum class EntityFamily : std::uint8_t {
    None,           // no meaning of its own: left as it is
    Line,           // 105, 110, 120, 521, 522
    LinearPattern,  // 220: bound as a line
    Punch,          // 210
    GridPattern,    // 225
    Arc,            // 130, 230
    Shape,          // the six shapes 151 to 156; the circle has the arcs' fields
    Special,        // 171, 175
    PointEntity,    // 311, 312, 321, 350, 355
    Multipart,      // 500, 510
    ChainBreak,     // 360, 365
};

constexpr EntityFamily FamilyOf(std::int16_t code) {
    switch (code) {
        case kCodeLineLike:
        case kCodeMove:
        case kCodeLineProfile:
        case kCodeProfile521:
        case kCodeProfile522: return EntityFamily::Line;
        case kCodeLinearPattern: return EntityFamily::LinearPattern;
        case kCodePunch: return EntityFamily::Punch;
        case kCodeGridPattern: return EntityFamily::GridPattern;
        case kCodeArcProfile:
        case kCodeArcPattern: return EntityFamily::Arc;
        case kCodeCircle:
        case kCodeSingleD:
        case kCodeDoubleD:
        case kCodeObround:
        case kCodeRadRect:
        case kCodeRectangle: return EntityFamily::Shape;
        case kCodeSpecial:
        case kCodeLibraryShape: return EntityFamily::Special;
        case kCodeDwell:
        case kCodePartChute:
        case kCodeStop:
        case kCodeReposition:
        case kCodeSheetManipulation: return EntityFamily::PointEntity;
        case kCodeMultipart:
        case kCodeMultipart2: return EntityFamily::Multipart;
        case kCodeChainBreak:
        case kCodeChainBreak2: return EntityFamily::ChainBreak;
        default: return EntityFamily::None;
    }
}

// One of the six shapes: circle, single-D, double-D, obround, rad-rect, rectangle.
constexpr bool IsShape(std::int16_t code) { return FamilyOf(code) == EntityFamily::Shape; }
// A round entity, whose fields ArcFields names: arc profile, circle, arc pattern.
constexpr bool HasArcFields(std::int16_t code) {
    return FamilyOf(code) == EntityFamily::Arc || code == kCodeCircle;
}
// A profile line (120 and the line-like 521, 522), as against a move.
constexpr bool IsProfileLine(std::int16_t code) {
    return code == kCodeLineProfile || code == kCodeProfile521 || code == kCodeProfile522;
}

// Offsets of the fields in the 518-byte record (FORMAT.md beside this file).
namespace recordat {
inline constexpr std::size_t EntityCode = 0, EntityName = 2, Text = 20, Spare = 92,
                             RecordCount = 94, Tag = 98, Tag2 = 100, Points = 102, Params = 150,
                             Counts = 230, SpareLongs = 246, Side = 254, EndsInside = 256,
                             Extent1 = 258, Extent2 = 274, Tool = 290, Tool2 = 389, LeadIn = 488,
                             LeadOut = 500, EndAction = 512;
// Within a StationRecord.
inline constexpr std::size_t Defined = 0, ShapeCode = 2, Description = 3, Dims = 67,
                             TypeNumber = 83, TypeClass = 85, AngleOffset = 87, Angle = 91,
                             SettingsIndex = 95;
// Within an EntityLead.
inline constexpr std::size_t Kind = 0, Length = 2, LeadAngle = 6, LeadSpare = 10;
}  // namespace recordat

// Field by field at the record's offsets, in place in a record buffer of kSize bytes: nothing
// is allocated, and decoding into an entity that is used again reuses its texts' storage.
void EncodeStationRecord(const StationRecord& tool, char* record);
void DecodeStationRecord(const char* record, StationRecord& tool);
void EncodeEntity(const DrawingEntity& entity, char* record);
void DecodeEntity(const char* record, DrawingEntity& entity);

// The same as the next fields of a record being written or read. A reader without a whole
// record left fails and leaves the entity (or tool) as it was.
void WriteStationRecord(RecordWriter& out, const StationRecord& tool);
void ReadStationRecord(RecordReader& in, StationRecord& tool);
void WriteEntity(RecordWriter& out, const DrawingEntity& entity);
void ReadEntity(RecordReader& in, DrawingEntity& entity);

// The few fields a pass looks at to decide whether it acts on a record, read where they stand
// in the record's bytes: the records a pass leaves alone are copied without being decoded.
class EntityView {
public:
    explicit EntityView(const char* record) : p_(record) {}

    std::int16_t EntityCode() const { return fieldbytes::LoadInteger(p_ + recordat::EntityCode); }
    std::int16_t Counts(int i) const {
        assert(i >= 1 && i <= 8);
        return fieldbytes::LoadInteger(p_ + recordat::Counts + 2 * static_cast<std::size_t>(i - 1));
    }
    std::int16_t ToolDefined() const {
        return fieldbytes::LoadInteger(p_ + recordat::Tool + recordat::Defined);
    }
    // The tool's shape letter as stored (a blank when none).
    char ToolLetter() const { return p_[recordat::Tool + recordat::ShapeCode]; }
    std::int16_t ToolTypeClass() const {
        return fieldbytes::LoadInteger(p_ + recordat::Tool + recordat::TypeClass);
    }
    std::int16_t LeadInKind() const {
        return fieldbytes::LoadInteger(p_ + recordat::LeadIn + recordat::Kind);
    }
    std::int16_t LeadOutKind() const {
        return fieldbytes::LoadInteger(p_ + recordat::LeadOut + recordat::Kind);
    }
    const char* Bytes() const { return p_; }

private:
    const char* p_;
};

// The 518 bytes of one record.
std::string EntityBytes(const DrawingEntity& entity);
// False (and the entity unchanged) unless `bytes` is exactly one record.
bool EntityFromBytes(std::string_view bytes, DrawingEntity& entity);

}  // namespace tarnivex
