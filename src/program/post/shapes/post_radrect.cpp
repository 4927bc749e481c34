#include "program/post/shapes/post_radrect.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/angles.h"
#include "common/limits.h"
#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/leads.h"
#include "program/post/shapes/canned_shapes.h"
#include "program/post/shapes/radrect_outline.h"
#include "program/post/shapes/split_conventions.h"
#include "program/post/shapes/split_output.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

std::int16_t DirectionOptionOf(const PassOutput& output) { return output.Run.Bind.DirectionOption; }

// Writes the records in order: the first takes what the output gives a first record (a kept
// lead-in), the last the end action (and a kept lead-out).
void WriteInOrder(SplitOutput& out, std::vector<DrawingEntity>& records) {
    for (std::size_t i = 0; i < records.size() && out.Writing(); ++i) {
        unsigned place = 0;
        if (i == 0) place |= static_cast<unsigned>(SplitPlace::First);
        if (i + 1 == records.size()) place |= static_cast<unsigned>(SplitPlace::Last);
        out.Write(records[i], static_cast<SplitPlace>(place));
    }
}

// A straight lead of the cut path as ShapeLeadPoints gives it: its length and angle are the
// lead's own, not those of its rounded ends. The shape drawing marks it (1 in, 2 out).
DrawingEntity LeadLine(const SplitOutput& out, const DrawingEntity& shape, int which, std::int16_t side,
                       bool marked) {
    const StraightLead lead = ShapeLeadPoints(which, shape, out.Output.Run.Bind);
    DrawingEntity r = ShapeOutputRecord(out, kCodeLineProfile);
    SetLine(r, {lead.X1, lead.Y1}, {lead.X2, lead.Y2});
    const LineFields line(r);
    line.Length() = static_cast<float>(lead.Length);
    line.Direction() = static_cast<float>(lead.Angle);
    r.Side = side;
    if (marked) line.LeadWhich() = static_cast<std::int16_t>(which);
    return r;
}

// The cut path between its straight leads. Only a straight lead-out is written; without one the
// last flat carries the end action, which a lead-out of another kind would otherwise lose.
void CutPath(PassOutput& output, const DrawingEntity& shape, bool markLeads) {
    SplitOutput out(output, shape, SourceLeads::AsElements);
    const RadRectOutline o = RadRectOutlineOf(shape, RadRectChain::CutPath);
    const std::int16_t side = RadRectLineSide(shape, DirectionOptionOf(output));
    std::vector<DrawingEntity> records;
    if (shape.LeadIn.Kind == 1) records.push_back(LeadLine(out, shape, kLeadIn, side, markLeads));
    for (DrawingEntity& r : RadRectOutlineRecords(out, o, side)) records.push_back(r);
    if (shape.LeadOut.Kind == 1) records.push_back(LeadLine(out, shape, kLeadOut, side, markLeads));
    WriteInOrder(out, records);
}

// Hits over a straight part: the quotient rounded up.
double RoundedUp(double q) {
    double n = std::floor(q) + 1;
    if (q == std::floor(q)) n -= 1;
    return n;
}

// The tool's extents along the sides as the tool has them, without the sides' signs.
struct OwnExtents {
    double W0 = 0, H0 = 0;
    bool Lies = false;
};

OwnExtents OwnExtentsOf(const DrawingEntity& shape) {
    const SideExtents x = ToolExtentsAlongSides(shape, shape.Tool, ToolAngleFrom::BothAnglesRounded);
    const RadRectFields radrect(shape);
    return {radrect.Length() < 0 ? -x.W : x.W, radrect.Width() < 0 ? -x.H : x.H, x.Lies};
}

// The four side strokes of the nibbling workers. The inset takes the sign of the first side
// once, from the tool's own extent: the extent rule already signs its W, and signing that again
// would turn a mirrored shape's inset outwards (the decomposition does the same).
void SideStrokes(PassOutput& output, const DrawingEntity& shape, bool indexed) {
    SplitOutput out(output, shape, SourceLeads::Drop);
    const RadRectFields radrect(shape);
    const SplitPoint c = PointOf(radrect.Centre());
    const double L1 = radrect.Length(), L2 = radrect.Width(), a = radrect.Angle();
    const double r = shape.Tool.Dims(4);
    const double extent = indexed ? static_cast<double>(shape.Tool.Dims(2)) : OwnExtentsOf(shape).W0;
    const double e = (L1 < 0 ? -1 : 1) * (extent - 2 * r);
    const SplitPoint ends[4][2] = {
        {{c.X - L1 / 2 + e, c.Y - L2 / 2}, {c.X + L1 / 2 - e, c.Y - L2 / 2}},
        {{c.X + L1 / 2, c.Y - L2 / 2}, {c.X + L1 / 2, c.Y + L2 / 2}},
        {{c.X + L1 / 2 - e, c.Y + L2 / 2}, {c.X - L1 / 2 + e, c.Y + L2 / 2}},
        {{c.X - L1 / 2, c.Y + L2 / 2}, {c.X - L1 / 2, c.Y - L2 / 2}},
    };
    const std::int16_t side = DirectionRule(shape, DirectionForm::Inside, DirectionOptionOf(output));
    std::vector<DrawingEntity> records;
    for (const auto& stroke : ends) {
        // The turned ends are kept as they come; only the length and direction are rounded.
        SplitPoint from = stroke[0], to = stroke[1];
        RotatePoint(c.X, c.Y, from.X, from.Y, a, PolarForm::Raw);
        RotatePoint(c.X, c.Y, to.X, to.Y, a, PolarForm::Raw);
        DrawingEntity s = ShapeOutputRecord(out, kCodeLineProfile, MakingTool::First, CopiedTags::FirstOnly);
        SetLine(s, from, to);
        s.Side = side;
        s.EndsInside = -1;
        if (indexed) {
            // The tool's two angles add up to the stroke's direction.
            s.Tool.Angle = static_cast<float>(NormaliseAngle(static_cast<double>(LineFields(s).Direction()) - s.Tool.AngleOffset));
        }
        records.push_back(s);
    }
    for (std::size_t k = 0; k < records.size() && out.Writing(); ++k) {
        out.Write(records[k], k + 1 == records.size() ? SplitPlace::Last : SplitPlace::Middle);
    }
}

}  // namespace

void SplitRadRect(PassOutput& output, DrawingEntity& shape) {
    // A damaged record: every worker would make an outline of no length or count no hits.
    const RadRectFields radrect(shape);
    for (const float v : {radrect.Centre().X, radrect.Centre().Y, radrect.Length(), radrect.Width(), radrect.Angle()}) {
        if (!std::isfinite(v)) return output.Warn("rounded rectangle left out: its size or place is not a number");
    }
    const StationRecord& tool = shape.Tool;
    if (tool.Defined == 0) return RadRectProfile(output, shape);
    if (tool.Station.TypeClass < 10) return RadRectCutPath(output, shape);
    const std::string& letter = tool.ShapeCode;
    if (letter == "A") return RadRectRoundToolNibble(output, shape);
    if (shape.Side <= 0) {
        if (letter == "C") return radrect.AreaPunched() == 0 ? RadRectSideNibble(output, shape) : RadRectGridHits(output, shape);
        if (letter == "E") {
            if (radrect.AreaPunched() != 0) return RadRectGridHits(output, shape);
            return IsTwentyOrMore(tool.Station.TypeClass) ? RadRectIndexedNibble(output, shape)
                                                          : RadRectSideNibble(output, shape);
        }
    }
    // Outside with anything but a round tool, or inside with a tool that has no worker: the
    // outline goes on without a tool, and an outline without a tool is never posted.
    std::string what = "rounded rectangle";
    if (shape.EndAction.Action == kActionStop) what += " and its stop";
    if (shape.EndAction.Action == kActionDwell) what += " and its dwell";
    if (shape.EndAction.Action == kActionPartChute) what += " and its part chute";
    output.Warn(what + " not posted: no way to work it from " + (shape.Side > 0 ? "outside" : "inside") +
                " with a tool of letter \"" + TrimBlanks(letter) + "\"");
    ClearStationRecord(shape.Tool);
    RadRectProfile(output, shape);
}

void RadRectProfile(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Keep);
    const RadRectOutline o = RadRectOutlineOf(shape, RadRectChain::Profile);
    std::vector<DrawingEntity> records = RadRectOutlineRecords(out, o, RadRectLineSide(shape, DirectionOptionOf(output)));
    // Binding keeps Tool2 only under a "U" or "P" tool.
    CopyStationRecord(shape.Tool2, records.front().Tool2);
    WriteInOrder(out, records);
}

void RadRectCutPath(PassOutput& output, DrawingEntity& shape) { CutPath(output, shape, false); }

void RadRectRoundToolNibble(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Drop);
    const RadRectOutline o = RadRectOutlineOf(shape, RadRectChain::Profile);
    std::vector<DrawingEntity> records = RadRectOutlineRecords(out, o, RadRectLineSide(shape, DirectionOptionOf(output)));
    WriteInOrder(out, records);
}

void RadRectGridHits(PassOutput& output, DrawingEntity& shape) {
    SplitOutput out(output, shape, SourceLeads::Drop);
    const RadRectFields radrect(shape);
    const SplitPoint c = PointOf(radrect.Centre());
    const double L1 = radrect.Length(), L2 = radrect.Width(), a = radrect.Angle();
    const double r = shape.Tool.Dims(4);
    const OwnExtents t = OwnExtentsOf(shape);
    const double W = L1 < 0 ? -t.W0 : t.W0, H = L2 < 0 ? -t.H0 : t.H0;

    DrawingEntity rec;
    if (t.W0 >= std::fabs(L1) && t.H0 >= std::fabs(L2)) {
        rec = ShapeOutputRecord(out, kCodePunch, MakingTool::First, CopiedTags::Neither);
        PunchFields(rec).Hit() = Stored(c);
    } else if (t.W0 >= std::fabs(L1) || t.H0 >= std::fabs(L2)) {
        // The tool spans one side: one stroke through the centre along the other.
        const bool alongSecond = t.W0 >= std::fabs(L1);
        double L = alongSecond ? L2 : L1;
        double b = a;
        if (L < 0) {
            L = -L;
            b = NormaliseAngle(a + 180);
        }
        const double direction = alongSecond ? NormaliseAngle(b + 90) : b;
        rec = ShapeOutputRecord(out, kCodeLineProfile, MakingTool::First, CopiedTags::Neither);
        SetStrokeThrough(rec, c, L, direction, PolarForm::Raw);
        rec.EndsInside = -1;
    } else {
        // Counted over the straight parts of tool and sides, and decided before anything is
        // written: the shape is whole or absent.
        const double qx = t.W0 - 2 * r, qy = t.H0 - 2 * r;
        if (!t.Lies || !(qx > 0) || !(qy > 0)) {
            output.Warn("rounded rectangle left out: its tool has no straight width or height along its sides");
            return;
        }
        const double k1 = RoundedUp((std::fabs(L1) - 2 * r) / qx), k2 = RoundedUp((std::fabs(L2) - 2 * r) / qy);
        if (!(k1 <= kMostHits && k2 <= kMostHits)) {
            output.Warn("rounded rectangle left out: more hits than a record holds");
            return;
        }
        rec = ShapeOutputRecord(out, kCodeGridPattern, MakingTool::First, CopiedTags::Neither);
        SetAreaGrid(rec, c, L1, L2, W, H, radrect.Angle(), k1, k2);
    }
    out.Write(rec, SplitPlace::Only);
}

void RadRectSideNibble(PassOutput& output, DrawingEntity& shape) { SideStrokes(output, shape, false); }

void RadRectIndexedNibble(PassOutput& output, DrawingEntity& shape) { SideStrokes(output, shape, true); }

// ---- the decomposition into the shape drawing ------------------------------------------------

void ShapeRadRect(PassOutput& output, const DrawingEntity& shape) {
    DrawingEntity copy;
    CopyEntity(shape, copy);
    const StationRecord& tool = copy.Tool;
    if (tool.Defined == 0 || tool.Station.TypeClass < 10) return ShapeRadRectProfile(output, copy);
    // Outside, any letter nibbles the outline; the splitting instead clears a tool other than "A".
    if (copy.Side > 0) return ShapeRadRectNibbleOutline(output, copy);
    const std::string& letter = tool.ShapeCode;
    if (letter == "A") return ShapeRadRectNibbleOutline(output, copy);
    if (letter == "C") {
        return RadRectFields(copy).AreaPunched() != 0 ? ShapeRadRectGridHits(output, copy)
                                                       : ShapeRadRectSideNibble(output, copy);
    }
    if (letter == "E") {
        if (RadRectFields(copy).AreaPunched() != 0) return ShapeRadRectGridHits(output, copy);
        return IsTwentyOrMore(tool.Station.TypeClass) ? ShapeRadRectIndexedNibble(output, copy)
                                                      : ShapeRadRectSideNibble(output, copy);
    }
    // Nothing is written: the drawing stays empty, so no other shape's pieces are posted here.
    output.Warn("rounded rectangle left out: no way to work inside it with a tool of letter \"" +
                TrimBlanks(letter) + "\"");
}

void ShapeRadRectProfile(PassOutput& output, DrawingEntity& shape) { CutPath(output, shape, true); }

void ShapeRadRectNibbleOutline(PassOutput& output, DrawingEntity& shape) { RadRectRoundToolNibble(output, shape); }

void ShapeRadRectGridHits(PassOutput& output, DrawingEntity& shape) { RadRectGridHits(output, shape); }

void ShapeRadRectSideNibble(PassOutput& output, DrawingEntity& shape) { RadRectSideNibble(output, shape); }

void ShapeRadRectIndexedNibble(PassOutput& output, DrawingEntity& shape) { RadRectIndexedNibble(output, shape); }

}  // namespace tarnivex
