/*
 * Converts drawing entities and their tool slots between structs and the 518-byte record, each
 * field at a fixed offset. Every encoder has a decoder that mirrors it field by field, so a change
 * to one needs the same change in the other. The entity routines call the smaller ones for texts,
 * points, tools and leads, and the stream and string functions at the end only supply a buffer of
 * the right size. The Encode and Decode functions check neither buffer length nor field values.
 */
#include "drawing/entity.h"

#include <cstring>

#include "common/record_io.h"

namespace tarnivex {

namespace {

using namespace fieldbytes;

namespace at = recordat;

// These tie the offsets to the field sizes, so a wrong offset stops the build instead of shifting
// fields on disk. For example, Text at 20 plus 72 gives Spare at 92, and EndAction at 512 plus 6
// gives the full 518.
static_assert(at::Text + DrawingEntity::kTextWidth == at::Spare);
static_assert(at::Params + 20 * 4 == at::Counts && at::Counts + 8 * 2 == at::SpareLongs);
static_assert(at::Tool2 - at::Tool == StationRecord::kSize);
static_assert(at::LeadIn - at::Tool2 == StationRecord::kSize);
static_assert(at::SettingsIndex + 4 == StationRecord::kSize);
static_assert(at::EndAction + EndAction::kSize == DrawingEntity::kSize);

// A text field. Texts read from a record or cleared are already their field's width: those are
// copied in one fixed-size move.
template <std::size_t Width>
void EncodeText(char* p, const std::string& text) {
    // The fixed-size copy is right only for an exact fit: a shorter string would be read past its
    // end. Any other length goes through StoreFixedText.
    if (text.size() == Width)
        std::memcpy(p, text.data(), Width);
    else
        StoreFixedText(p, text, Width);
}

// Each point takes 8 bytes, X then Y. The six Points starting at 102 therefore end at 150, where
// Params begins.
void EncodePoints(char* p, const Point* points, int count) {
    for (int i = 0; i < count; ++i, p += 8) {
        StoreSingle(p, points[i].X);
        StoreSingle(p + 4, points[i].Y);
    }
}

// A text field read back. A text already its field's width (the same record object read again)
// takes the bytes in one fixed-size move, without the string's general assignment.
template <std::size_t Width>
void DecodeText(const char* p, std::string& text) {
    if (text.size() == Width)
        std::memcpy(text.data(), p, Width);
    else
        text.assign(p, Width);
}

void DecodePoints(const char* p, Point* points, int count) {
    for (int i = 0; i < count; ++i, p += 8) {
        points[i].X = LoadSingle(p);
        points[i].Y = LoadSingle(p + 4);
    }
}

// The angle uses at::LeadAngle (6), not at::Angle, which is the offset 91 within a tool slot.
void EncodeLead(char* p, const EntityLead& lead) {
    StoreInteger(p + at::Kind, lead.Kind);
    StoreSingle(p + at::Length, lead.Length);
    StoreSingle(p + at::LeadAngle, lead.Angle);
    StoreInteger(p + at::LeadSpare, lead.Spare);
}

void DecodeLead(const char* p, EntityLead& lead) {
    lead.Kind = LoadInteger(p + at::Kind);
    lead.Length = LoadSingle(p + at::Length);
    lead.Angle = LoadSingle(p + at::LeadAngle);
    lead.Spare = LoadInteger(p + at::LeadSpare);
}

}  // namespace

// Offsets count from the start of the slot, so one routine serves both tools: Angle lies at 290 +
// 91 = 381 for Tool and at 389 + 91 = 480 for Tool2.
void EncodeStationRecord(const StationRecord& tool, char* p) {
    StoreInteger(p + at::Defined, tool.Defined);
    EncodeText<StationRecord::kShapeCodeWidth>(p + at::ShapeCode, tool.ShapeCode);
    EncodeText<StationRecord::kDescriptionWidth>(p + at::Description, tool.Description);
    for (std::size_t i = 0; i < 4; ++i) StoreSingle(p + at::Dims + 4 * i, tool.Dims.Items[i]);
    StoreInteger(p + at::TypeNumber, tool.Station.TypeNumber);
    StoreInteger(p + at::TypeClass, tool.Station.TypeClass);
    StoreSingle(p + at::AngleOffset, tool.AngleOffset);
    StoreSingle(p + at::Angle, tool.Angle);
    StoreLong(p + at::SettingsIndex, tool.SettingsIndex);
}

// Assigns every member, so a slot used again keeps nothing of the tool it held before.
void DecodeStationRecord(const char* p, StationRecord& tool) {
    tool.Defined = LoadInteger(p + at::Defined);
    DecodeText<StationRecord::kShapeCodeWidth>(p + at::ShapeCode, tool.ShapeCode);
    DecodeText<StationRecord::kDescriptionWidth>(p + at::Description, tool.Description);
    for (std::size_t i = 0; i < 4; ++i) tool.Dims.Items[i] = LoadSingle(p + at::Dims + 4 * i);
    tool.Station.TypeNumber = LoadInteger(p + at::TypeNumber);
    tool.Station.TypeClass = LoadInteger(p + at::TypeClass);
    tool.AngleOffset = LoadSingle(p + at::AngleOffset);
    tool.Angle = LoadSingle(p + at::Angle);
    tool.SettingsIndex = LoadLong(p + at::SettingsIndex);
}

// The fields adjoin from 0 to 518 without a gap, so the buffer needs no clearing beforehand.
// Headers and entities go the same way, and RecordCount is stored as it stands: the caller sets
// it.
void EncodeEntity(const DrawingEntity& e, char* p) {
    StoreInteger(p + at::EntityCode, e.EntityCode);
    EncodeText<DrawingEntity::kNameWidth>(p + at::EntityName, e.EntityName);
    EncodeText<DrawingEntity::kTextWidth>(p + at::Text, e.Text);
    StoreInteger(p + at::Spare, e.Spare);
    StoreLong(p + at::RecordCount, e.RecordCount);
    StoreInteger(p + at::Tag, e.Tag);
    StoreInteger(p + at::Tag2, e.Tag2);
    EncodePoints(p + at::Points, e.Points.Items.data(), 6);
    // Items counts from 0 while the fields are numbered from 1: Params(16) is Items[15], at 150 +
    // 60 = 210.
    for (std::size_t i = 0; i < 20; ++i) StoreSingle(p + at::Params + 4 * i, e.Params.Items[i]);
    for (std::size_t i = 0; i < 8; ++i) StoreInteger(p + at::Counts + 2 * i, e.Counts.Items[i]);
    // The spare fields are carried as well, so a record that is decoded and written again does not
    // lose what they hold.
    StoreLong(p + at::SpareLongs, e.SpareLongs.Items[0]);
    StoreLong(p + at::SpareLongs + 4, e.SpareLongs.Items[1]);
    StoreInteger(p + at::Side, e.Side);
    StoreInteger(p + at::EndsInside, e.EndsInside);
    EncodePoints(p + at::Extent1, e.Extent1.Items.data(), 2);
    EncodePoints(p + at::Extent2, e.Extent2.Items.data(), 2);
    EncodeStationRecord(e.Tool, p + at::Tool);
    EncodeStationRecord(e.Tool2, p + at::Tool2);
    EncodeLead(p + at::LeadIn, e.LeadIn);
    EncodeLead(p + at::LeadOut, e.LeadOut);
    // The action takes 2 bytes at 512 and its value the last 4, from 514.
    StoreInteger(p + at::EndAction, e.EndAction.Action);
    StoreSingle(p + at::EndAction + 2, e.EndAction.Value);
}

// Every member is overwritten, which lets a pass decode record after record into one entity.
// Values are taken as they are: an unknown entity code or an odd number is no failure here.
void DecodeEntity(const char* p, DrawingEntity& e) {
    e.EntityCode = LoadInteger(p + at::EntityCode);
    DecodeText<DrawingEntity::kNameWidth>(p + at::EntityName, e.EntityName);
    DecodeText<DrawingEntity::kTextWidth>(p + at::Text, e.Text);
    e.Spare = LoadInteger(p + at::Spare);
    e.RecordCount = LoadLong(p + at::RecordCount);
    e.Tag = LoadInteger(p + at::Tag);
    e.Tag2 = LoadInteger(p + at::Tag2);
    DecodePoints(p + at::Points, e.Points.Items.data(), 6);
    for (std::size_t i = 0; i < 20; ++i) e.Params.Items[i] = LoadSingle(p + at::Params + 4 * i);
    for (std::size_t i = 0; i < 8; ++i) e.Counts.Items[i] = LoadInteger(p + at::Counts + 2 * i);
    e.SpareLongs.Items[0] = LoadLong(p + at::SpareLongs);
    e.SpareLongs.Items[1] = LoadLong(p + at::SpareLongs + 4);
    e.Side = LoadInteger(p + at::Side);
    e.EndsInside = LoadInteger(p + at::EndsInside);
    DecodePoints(p + at::Extent1, e.Extent1.Items.data(), 2);
    DecodePoints(p + at::Extent2, e.Extent2.Items.data(), 2);
    DecodeStationRecord(p + at::Tool, e.Tool);
    DecodeStationRecord(p + at::Tool2, e.Tool2);
    DecodeLead(p + at::LeadIn, e.LeadIn);
    DecodeLead(p + at::LeadOut, e.LeadOut);
    e.EndAction.Action = LoadInteger(p + at::EndAction);
    e.EndAction.Value = LoadSingle(p + at::EndAction + 2);
}

void WriteStationRecord(RecordWriter& out, const StationRecord& tool) {
    // Place gives the room for the whole slot at once, or null, in which case nothing is written.
    // The failure is left for the writer to report.
    if (char* p = out.Place(StationRecord::kSize)) EncodeStationRecord(tool, p);
}

void ReadStationRecord(RecordReader& in, StationRecord& tool) {
    if (const char* p = in.Take(StationRecord::kSize)) DecodeStationRecord(p, tool);
}

void WriteEntity(RecordWriter& out, const DrawingEntity& entity) {
    if (char* p = out.Place(DrawingEntity::kSize)) EncodeEntity(entity, p);
}

void ReadEntity(RecordReader& in, DrawingEntity& entity) {
    // The whole record is taken before any field is decoded, so an entity is never left half
    // filled.
    if (const char* p = in.Take(DrawingEntity::kSize)) DecodeEntity(p, entity);
}

std::string EntityBytes(const DrawingEntity& entity) {
    std::string bytes(DrawingEntity::kSize, '\0');
    EncodeEntity(entity, bytes.data());
    return bytes;
}

bool EntityFromBytes(std::string_view bytes, DrawingEntity& entity) {
    // DecodeEntity reads 518 bytes without knowing the length, so the size has to be checked
    // before it.
    if (bytes.size() != DrawingEntity::kSize) return false;
    DecodeEntity(bytes.data(), entity);
    return true;
}

}  // namespace tarnivex
