/*
 * Posts line and arc elements by loading the M and P registers and then writing the matching
 * reserved words. The nibbled emitters are also the way in for cutting: a "P" tool, or a router
 * machine, sends the element on to the profiled emitters. Those settle the ends, hand an element
 * with a lead to a shape drawing, and otherwise finish in ProfiledPathBlocks. Punched elements try
 * their canned cycles first and fall back to single punches. Profiled paths share LastPathX and
 * LastPathY, which must be read for the gap before ProfiledPathBlocks replaces them.
 */
#include "program/post/paths/path_emitters.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/angles.h"
#include "common/numbers.h"
#include "common/tool_records.h"
#include "drawing/bind.h"
#include "drawing/entity_fields.h"
#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"
#include "drawing/plane.h"
#include "program/post/emitters/cutting_stage.h"
#include "program/post/shapes/shape_drawing.h"
#include "program/post/state/post_numbers.h"

namespace tarnivex {

namespace {

constexpr double kPostPi = 3.14159265;

BindContext Binding(const PostContext& c) { return PostBinding(c.suite); }

bool HasLead(const DrawingEntity& e) { return e.LeadIn.Kind != 0 || e.LeadOut.Kind != 0; }

// The tool angle of an arc and whether the tool turns with it (P50).
float ArcToolAngle(const PostContext& c, const DrawingEntity& e, RegisterBanks& r) {
    // Without tool angle support P50 is still written, as 0, so no value from an earlier element
    // remains and the P163 product of the arc emitters becomes 0.
    if (!c.run.ToolAngleSupport) {
        r.P[50] = 0;
        return kNoAngle;
    }
    const ArcFields arc(e);
    r.P[50] = arc.ToolTurns() != 0 ? 1.0f : 0.0f;
    // The test is bitwise: values 1 and 1 select the hit's tool angle, while 1 and 2 share no bit
    // and leave the tool's own angle, although P50 is then 1.
    return NormaliseAngle((e.EndsInside & arc.ToolTurns()) != 0 ? arc.HitToolAngle() : e.Tool.Angle);
}

// The blocks of a profiled path, in the mode that the control selector P(9) chooses; `leadWhich`
// marks a lead record of the shape drawing (1 lead-in, 2 lead-out).
void ProfiledPathBlocks(PostContext& c, DrawingEntity& e, ReservedWord word, double endX, double endY,
                        std::int16_t leadWhich) {
    RegisterBanks& r = c.run.Banks;
    // In mode 10 each block depends on its word being enabled, and the move on a real gap too:
    // P111 of 0.03 counts as touching the last path and gets no move. The callers must have set
    // P111 by now.
    if (r.P[9] == 10.0f) {
        if (r.P[111] > 0.05f) c.post.OutputIfEnabled(ReservedWord::CannedProfiledMove);
        // A lead-in record with M197 at -1 gets its own settings in place of the cutting stage;
        // any other record gets the stage settings when P8 is -999.
        if (leadWhich == 1 && r.M[197] == -1.0f) {
            c.post.OutputIfEnabled(ReservedWord::LeadinSettings);
        } else if (r.P[8] == -999.0f) {
            CuttingStageSettings(c, e.Tool.SettingsIndex, e.Tool.ShapeCode);
        }
        LeadInDirection(c);
        // The end action once, after the settings call or the path, whichever is written last:
        // a stop or part chute after both would be carried out twice.
        const bool called = c.post.OutputIfEnabled(ReservedWord::CannedCutsubCall);
        // The path word has to stand first in this test. With the operands exchanged, a written
        // settings call would end the evaluation and the path itself would not be output.
        if (c.post.OutputIfEnabled(word) || called) OutputEndAction(c, e);
        if (r.M[170] > 0 && r.M[22] == 0) c.post.OutputIfEnabled(ReservedWord::CannedRampCall);
    } else {
        c.post.OutputIfEnabled(ReservedWord::CannedProfiledMove);
        LeadInDirection(c);
        // In this mode the path word goes through the mandatory output, and the end action follows
        // without asking whether anything was written.
        c.post.OutputMandatory(word);
        OutputEndAction(c, e);
    }
    // In both modes: a path that kept the last end of the one before would see a gap before
    // every path after the first, and no tangent continuation would ever be found.
    c.run.LastPathX = endX;
    c.run.LastPathY = endY;
}

}  // namespace

bool RouterMachine(const Suite& suite) { return suite.MachineTypeCode >= 40 && suite.MachineTypeCode <= 49; }

void CannedProfiledLine(PostContext& c, DrawingEntity& e) {
    // Comes before the lead test and before the points are read, because it may change the record
    // that both depend on.
    ApplyEndAdjustments(e, Binding(c));
    if (HasLead(e)) {
        WriteShapeDrawing(c, [&](PassOutput& out) { LineToShape(out, e); });
        return;
    }
    RegisterBanks& r = c.run.Banks;
    const LineFields line(e);
    const double sx = PostLength(c, line.Start().X), sy = PostLength(c, line.Start().Y);
    const double ex = PostLength(c, line.End().X), ey = PostLength(c, line.End().Y);
    const auto length = static_cast<float>(PostLength(c, line.WorkLength()));
    const auto pitch = static_cast<float>(PostLength(c, line.Pitch()));
    const float angle = PointToolAngle(c, e);
    r.M[1] = 1;
    r.M[10] = r.P[10] = static_cast<float>(sx);
    r.M[11] = r.P[11] = static_cast<float>(sy);
    r.M[12] = r.M[17] = angle;
    r.M[15] = r.P[15] = static_cast<float>(ex);
    r.M[16] = r.P[16] = static_cast<float>(ey);
    r.M[65] = e.Side;
    r.P[30] = r.P[31] = length;
    r.P[32] = line.Direction();
    r.P[33] = pitch;
    r.P[34] = line.HitCount();
    r.P[35] = pitch > 0 ? 1.0f : 0.0f;
    r.P[174] = length;
    r.P[180] = pitch;
    r.P[164] = ToolTurn(r);
    // The gap from the last path's end, both in posted lengths. From (10, 0) to a start at (13, 4)
    // it is 5; a path starting at (10, 0) gives 0 and so counts as a continuation.
    r.P[173] = r.P[111] =
        static_cast<float>(Distance({c.run.LastPathX, c.run.LastPathY}, {sx, sy}, PolarForm::Rounded));
    ProfiledPathBlocks(c, e, ReservedWord::CannedProfiledLine, ex, ey, line.LeadWhich());
}

void CannedProfiledArc(PostContext& c, DrawingEntity& e) {
    ApplyEndAdjustments(e, Binding(c));
    if (HasLead(e)) {
        WriteShapeDrawing(c, [&](PassOutput& out) { ArcToShape(out, e); });
        return;
    }
    RegisterBanks& r = c.run.Banks;
    const ArcFields arc(e);
    const double sx = PostLength(c, arc.Start().X), sy = PostLength(c, arc.Start().Y);
    const double ex = PostLength(c, arc.End().X), ey = PostLength(c, arc.End().Y);
    const double cx = PostLength(c, arc.Centre().X), cy = PostLength(c, arc.Centre().Y);
    const double radius = PostLength(c, arc.WorkRadius());
    const double pitch = PostLength(c, std::fabs(arc.Pitch()));
    const double sweep = arc.WorkSweep();
    const float angle = ArcToolAngle(c, e, r);
    r.M[65] = LeadArcDirection(e.Side, sweep, c.suite.DirectionOption);
    // Lines post 1 here; arcs post 3 for a negative sweep and 2 otherwise.
    r.M[1] = sweep < 0 ? 3.0f : 2.0f;
    r.M[10] = r.P[10] = static_cast<float>(sx);
    r.M[11] = r.P[11] = static_cast<float>(sy);
    r.M[12] = angle;
    r.M[15] = static_cast<float>(ex);
    r.M[16] = static_cast<float>(ey);
    // For an arc P15 and P16 hold the centre, so unlike on a line they differ from M15 and M16,
    // which hold the end point.
    r.P[15] = static_cast<float>(cx);
    r.P[16] = static_cast<float>(cy);
    // The tool angle at the arc's end: 300 at the start and a sweep of 90 give 390, which is
    // normalised to 30.
    r.M[17] = NormaliseAngle(static_cast<float>(sweep + angle));
    r.P[30] = static_cast<float>(radius);
    // The sign tells the long arc from the short one with the same ends and radius. Radius 25
    // becomes -25 for a sweep of 270 or -270; at exactly 180 it stays 25.
    r.P[36] = static_cast<float>(std::fabs(sweep) > 180 ? -radius : radius);
    r.P[31] = arc.WorkStartAngle();
    r.P[32] = arc.HitCount();
    r.P[33] = static_cast<float>(sweep);
    r.P[35] = arc.AngleStep();
    r.M[35] = e.EndsInside;
    r.M[13] = static_cast<float>(pitch);
    // The straight distance between the arc's ends; the gap to the last path goes into P111 alone,
    // whereas a line puts it into both.
    r.P[173] = static_cast<float>(Distance({sx, sy}, {ex, ey}, PolarForm::Rounded));
    r.P[164] = ToolTurn(r);
    // The guard avoids dividing by zero for a single hit. Radius 50 with 11 hits gives 5 for a
    // turning tool, and 0 when P50 is 0.
    if (arc.HitCount() > 1) r.P[163] = static_cast<float>(r.P[50] * radius / (arc.HitCount() - 1));
    r.P[180] = static_cast<float>(pitch);
    // The arc length keeps the sign of the sweep: -90 degrees at radius 100 gives about -157.08.
    r.P[174] = static_cast<float>(sweep * (2 * radius * kPostPi) / 360);
    r.P[111] = static_cast<float>(Distance({c.run.LastPathX, c.run.LastPathY}, {sx, sy}, PolarForm::Rounded));
    ProfiledPathBlocks(c, e, ReservedWord::CannedProfiledArc, ex, ey, arc.LeadWhich());
}

void CannedNibbledLine(PostContext& c, DrawingEntity& e) {
    // Written into the record itself, so the code called from here on sees a cutting tool as well.
    if (RouterMachine(c.suite)) e.Tool.ShapeCode = "P";
    if (e.Tool.ShapeCode == "P") {
        CannedProfiledLine(c, e);
        return;
    }
    const LineFields line(e);
    // Tested on the record's own pitch, before PostLength. A pitch of 0.05 with 40 hits thus
    // becomes a single punch.
    if (std::fabs(line.Pitch()) < 0.1f || line.HitCount() <= 1) {
        // One punch, at the first hit (a linear pattern's binding puts it back on its last): the
        // line's end is where a bound punch keeps its hit.
        line.End() = line.WorkStart();
        BindEntity(e, Binding(c));
        CannedPunch(c, e);
        return;
    }
    RegisterBanks& r = c.run.Banks;
    // The work points are read here, while the profiled line reads its start and end after
    // ApplyEndAdjustments.
    const double fx = PostLength(c, line.WorkStart().X), fy = PostLength(c, line.WorkStart().Y);
    const double lx = PostLength(c, line.WorkEnd().X), ly = PostLength(c, line.WorkEnd().Y);
    const auto length = static_cast<float>(PostLength(c, line.WorkLength()));
    const auto pitch = static_cast<float>(PostLength(c, line.Pitch()));
    r.M[1] = 1;
    r.M[10] = r.P[10] = static_cast<float>(fx);
    r.M[11] = r.P[11] = static_cast<float>(fy);
    r.M[12] = r.M[17] = PointToolAngle(c, e);
    r.M[15] = r.P[15] = static_cast<float>(lx);
    r.M[16] = r.P[16] = static_cast<float>(ly);
    r.M[65] = e.Side;
    r.P[30] = r.P[31] = length;
    r.P[32] = line.Direction();
    r.P[33] = pitch;
    r.P[34] = line.HitCount();
    r.P[35] = pitch > 0 ? 1.0f : 0.0f;
    // The size alone; the sign stays in P33 and P35. A pitch of -8 gives M13 = 8, P33 = -8 and P35
    // = 0.
    r.M[13] = std::fabs(pitch);
    r.P[173] = Travel(r);
    r.P[174] = length;
    r.P[180] = pitch;
    r.P[164] = ToolTurn(r);
    // The second cycle is tried if the first wrote nothing, and single hits if neither did, so the
    // line is posted one way only.
    if (!c.post.OutputIfEnabled(ReservedWord::CannedNibbledLine) && !c.post.OutputIfEnabled(ReservedWord::CannedPunchedLine)) {
        PunchHitOnLine(c, e);
    }
    OutputEndAction(c, e);
}

void CannedNibbledArc(PostContext& c, DrawingEntity& e) {
    if (RouterMachine(c.suite)) e.Tool.ShapeCode = "P";
    if (e.Tool.ShapeCode == "P") {
        CannedProfiledArc(c, e);
        return;
    }
    const ArcFields arc(e);
    if (arc.HitCount() == 1) {
        PunchHitOnArc(c, e);
        return;
    }
    RegisterBanks& r = c.run.Banks;
    const double sweep = arc.WorkSweep();
    const bool fullCircle = std::fabs(sweep) == 360;
    if (fullCircle && arc.HitCount() == 0) {
        // The pitch of a full circle divides by its hits: without hits the circle has no pitch.
        c.run.Warnings.push_back(c.Where() + ": arc left out: a full circle without hits");
        return;
    }
    const double fx = PostLength(c, arc.WorkStart().X), fy = PostLength(c, arc.WorkStart().Y);
    const double lx = PostLength(c, arc.WorkEnd().X), ly = PostLength(c, arc.WorkEnd().Y);
    const double cx = PostLength(c, arc.Centre().X), cy = PostLength(c, arc.Centre().Y);
    const double radius = PostLength(c, arc.WorkRadius());
    double pitch = PostLength(c, std::fabs(arc.Pitch()));
    const float angle = ArcToolAngle(c, e, r);
    r.M[10] = r.P[10] = static_cast<float>(fx);
    r.M[11] = r.P[11] = static_cast<float>(fy);
    r.M[12] = angle;
    r.M[15] = static_cast<float>(lx);
    r.M[16] = static_cast<float>(ly);
    r.P[15] = static_cast<float>(cx);
    r.P[16] = static_cast<float>(cy);
    r.M[17] = static_cast<float>(sweep + angle);  // not normalised, unlike a profiled arc
    r.P[30] = static_cast<float>(radius);
    r.P[31] = arc.WorkStartAngle();
    r.P[32] = arc.HitCount();
    r.P[33] = static_cast<float>(sweep);
    r.P[35] = arc.AngleStep();
    r.M[65] = e.Side;
    r.M[35] = e.EndsInside;
    r.M[1] = sweep < 0 ? 3.0f : 2.0f;
    const double circumference = 2 * radius * kPostPi;
    // A closed circle has as many gaps as hits: radius 50 with 12 hits gives 314.16 / 12, about
    // 26.18.
    if (fullCircle) pitch = circumference / arc.HitCount();
    // Must be saved before the next line overwrites it. It is put back after the fallbacks below;
    // when the nibbled cycle is written, M13 keeps the new pitch.
    const float kept = r.M[13];
    r.M[13] = static_cast<float>(pitch);
    r.P[173] = Travel(r);
    r.P[174] = 0;
    // The signed arc length from hit to hit. On a full circle the last hit lies one step short of
    // the first, so 12 hits at 30 degrees span 330 degrees and 11 gaps, again about 26.18 at
    // radius 50.
    double spacing = (fullCircle ? sweep - arc.AngleStep() : sweep) * circumference / 360;
    if (arc.HitCount() > 1) spacing /= arc.HitCount() - 1;
    r.P[180] = static_cast<float>(spacing);
    r.P[164] = ToolTurn(r);
    if (arc.HitCount() > 1) r.P[163] = static_cast<float>(r.P[50] * radius / (arc.HitCount() - 1));
    if (!c.post.OutputIfEnabled(ReservedWord::CannedNibbledArc)) {
        // The punched cycle gets the distance between hits, without its sign, in place of the
        // nibbling pitch.
        r.M[13] = static_cast<float>(std::fabs(spacing));
        if (!c.post.OutputIfEnabled(ReservedWord::CannedPunchedArc)) PunchHitOnArc(c, e);
        r.M[13] = kept;
    }
    OutputEndAction(c, e);
}

namespace {

// A cleared "Punch" of the element's tool and tags, at the element's first hit.
DrawingEntity HitOf(const DrawingEntity& e, const Point& firstHit) {
    DrawingEntity hit;
    ClearEntity(hit);
    hit.EntityCode = kCodePunch;
    hit.EntityName = FixedName("Punch");
    hit.Tag = e.Tag;
    hit.Tag2 = e.Tag2;
    CopyStationRecord(e.Tool, hit.Tool);
    PunchFields(hit).Hit() = firstHit;
    return hit;
}

}  // namespace

void PunchHitOnLine(PostContext& c, const DrawingEntity& e) {
    const LineFields line(e);
    double dx = 0, dy = 0;
    PolarToCartesian(line.Pitch(), line.Direction(), dx, dy, PolarForm::Raw);
    DrawingEntity hit = HitOf(e, line.WorkStart());
    // A reference into the record, so moving it moves the punch that is bound and posted in the
    // loop.
    Point& at = PunchFields(hit).Hit();
    const BindContext bind = Binding(c);
    for (int k = 1; k <= line.HitCount(); ++k) {
        // The first punch stays on the work start and later ones add one step to the last
        // position. Pitch 25 at 90 degrees from (10, 0) gives (10, 0), (10, 25), (10, 50).
        if (k > 1) {
            at.X = static_cast<float>(at.X + dx);
            at.Y = static_cast<float>(at.Y + dy);
        }
        BindEntity(hit, bind);
        CannedPunch(c, hit);
    }
}

void PunchHitOnArc(PostContext& c, const DrawingEntity& e) {
    const ArcFields arc(e);
    DrawingEntity hit = HitOf(e, arc.WorkStart());
    Point& at = PunchFields(hit).Hit();
    const BindContext bind = Binding(c);
    for (int k = 0; k < arc.HitCount(); ++k) {
        // Every hit is worked out from the centre and the start angle, so rounding does not build
        // up along the arc. With 12 steps of 30 degrees from 0 the last hit is at 330, and the
        // first is not punched twice.
        const double a = static_cast<double>(arc.WorkStartAngle()) + k * static_cast<double>(arc.AngleStep());
        double dx = 0, dy = 0;
        PolarToCartesian(arc.WorkRadius(), a, dx, dy, PolarForm::Raw);
        at.X = static_cast<float>(arc.Centre().X + dx);
        at.Y = static_cast<float>(arc.Centre().Y + dy);
        // Added to the element's angle and not to the previous hit's: a tool at 10 degrees with
        // steps of 30 goes 10, 40, 70.
        hit.Tool.Angle = arc.ToolTurns() != 0 ? static_cast<float>(e.Tool.Angle + k * static_cast<double>(arc.AngleStep()))
                                              : e.Tool.Angle;
        BindEntity(hit, bind);
        CannedPunch(c, hit);
    }
}

}  // namespace tarnivex
