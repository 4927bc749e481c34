#include "drawing/entity.h"

#include "common/record_io.h"

namespace tarnivex {

namespace {

void WritePoint(RecordWriter& out, const Point& p) {
    out.Single(p.X);
    out.Single(p.Y);
}

void ReadPoint(RecordReader& in, Point& p) {
    p.X = in.Single();
    p.Y = in.Single();
}

void WriteLead(RecordWriter& out, const EntityLead& lead) {
    out.Integer(lead.Kind);
    out.Single(lead.Length);
    out.Single(lead.Angle);
    out.Integer(lead.Spare);
}

void ReadLead(RecordReader& in, EntityLead& lead) {
    lead.Kind = in.Integer();
    lead.Length = in.Single();
    lead.Angle = in.Single();
    lead.Spare = in.Integer();
}

}  // namespace

void WriteStationRecord(RecordWriter& out, const StationRecord& tool) {
    out.Integer(tool.Defined);
    out.FixedText(tool.ShapeCode, StationRecord::kShapeCodeWidth);
    out.FixedText(tool.Description, StationRecord::kDescriptionWidth);
    for (float d : tool.Dims) out.Single(d);
    out.Integer(tool.Station.TypeNumber);
    out.Integer(tool.Station.TypeClass);
    out.Single(tool.AngleOffset);
    out.Single(tool.Angle);
    out.Long(tool.SettingsIndex);
}

void ReadStationRecord(RecordReader& in, StationRecord& tool) {
    tool.Defined = in.Integer();
    tool.ShapeCode = in.FixedText(StationRecord::kShapeCodeWidth);
    tool.Description = in.FixedText(StationRecord::kDescriptionWidth);
    for (float& d : tool.Dims) d = in.Single();
    tool.Station.TypeNumber = in.Integer();
    tool.Station.TypeClass = in.Integer();
    tool.AngleOffset = in.Single();
    tool.Angle = in.Single();
    tool.SettingsIndex = in.Long();
}

void WriteEntity(RecordWriter& out, const DrawingEntity& e) {
    out.Integer(e.EntityCode);
    out.FixedText(e.EntityName, DrawingEntity::kNameWidth);
    out.FixedText(e.Text, DrawingEntity::kTextWidth);
    out.Integer(e.Spare);
    out.Long(e.RecordCount);
    out.Integer(e.Tag);
    out.Integer(e.Tag2);
    for (const Point& p : e.Points) WritePoint(out, p);
    for (float v : e.Params) out.Single(v);
    for (std::int16_t c : e.Counts) out.Integer(c);
    for (std::int32_t l : e.SpareLongs) out.Long(l);
    out.Integer(e.Side);
    out.Integer(e.EndsInside);
    for (const Point& p : e.Extent1) WritePoint(out, p);
    for (const Point& p : e.Extent2) WritePoint(out, p);
    WriteStationRecord(out, e.Tool);
    WriteStationRecord(out, e.Tool2);
    WriteLead(out, e.LeadIn);
    WriteLead(out, e.LeadOut);
    out.Integer(e.EndAction.Action);
    out.Single(e.EndAction.Value);
}

void ReadEntity(RecordReader& in, DrawingEntity& e) {
    e.EntityCode = in.Integer();
    e.EntityName = in.FixedText(DrawingEntity::kNameWidth);
    e.Text = in.FixedText(DrawingEntity::kTextWidth);
    e.Spare = in.Integer();
    e.RecordCount = in.Long();
    e.Tag = in.Integer();
    e.Tag2 = in.Integer();
    for (Point& p : e.Points) ReadPoint(in, p);
    for (float& v : e.Params) v = in.Single();
    for (std::int16_t& c : e.Counts) c = in.Integer();
    for (std::int32_t& l : e.SpareLongs) l = in.Long();
    e.Side = in.Integer();
    e.EndsInside = in.Integer();
    for (Point& p : e.Extent1) ReadPoint(in, p);
    for (Point& p : e.Extent2) ReadPoint(in, p);
    ReadStationRecord(in, e.Tool);
    ReadStationRecord(in, e.Tool2);
    ReadLead(in, e.LeadIn);
    ReadLead(in, e.LeadOut);
    e.EndAction.Action = in.Integer();
    e.EndAction.Value = in.Single();
}

std::string EntityBytes(const DrawingEntity& entity) {
    RecordWriter out(DrawingEntity::kSize);
    WriteEntity(out, entity);
    assert(out.Size() == DrawingEntity::kSize);
    return out.Take();
}

bool EntityFromBytes(std::string_view bytes, DrawingEntity& entity) {
    if (bytes.size() != DrawingEntity::kSize) return false;
    RecordReader in(bytes);
    DrawingEntity read;
    ReadEntity(in, read);
    if (!in.AtEnd()) return false;
    entity = std::move(read);
    return true;
}

}  // namespace tarnivex
