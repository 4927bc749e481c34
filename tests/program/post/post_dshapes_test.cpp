/*
 * Checks how the workers for single-D and double-D shapes turn one shape into lines, arcs or a
 * centre punch, as outlines, cut paths and nibbled strokes. Small builders (Shape, WithLeads,
 * Nibbled) make the input, WorkerRun calls a worker on it in memory, and Outline renders a record
 * as text, so an expected list fixes the order of the records as well as their geometry. A shape
 * that cannot be formed must give no records and one warning. The last test runs the whole shapes
 * pass on a saved drawing and compares the result with a stored dump.
 */
#include "program/post/shapes/post_dshapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/golden_file.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/post/passes/preparation_passes.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using Worker = void (*)(PassOutput&, DrawingEntity&);
using test::MakeAt;
using test::MakeTool;

// Fixed decimals hide float noise but not a sign: a tiny negative value prints as -0.0000 and
// fails against 0.0000. snprintf cuts off text longer than the buffer.
std::string Fixed(double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string At(const Point& p) { return "(" + Fixed(p.X, 4) + "," + Fixed(p.Y, 4) + ")"; }

// The fields an outline is checked by, one record a line: a line's ends, length and direction, an
// arc's ends, halfway point, radius, start and sweep, a punch's hit; then the side flag and, where
// set, the hits and their step, the mark that keeps the tool inside, the lead mark, kept leads and
// the end action.
std::string Outline(const DrawingEntity& e) {
    std::string s;
    switch (e.EntityCode) {
        case kCodeLineProfile: {
            const LineFields line(e);
            s = "line " + At(line.Start()) + " " + At(line.End()) + " len " + Fixed(line.Length(), 4) + " dir " +
                Fixed(line.Direction(), 3);
            break;
        }
        case kCodeArcProfile: {
            const ArcFields arc(e);
            s = "arc " + At(arc.Start()) + " " + At(arc.Middle()) + " " + At(arc.End()) + " r " + Fixed(arc.Radius(), 4) +
                " start " + Fixed(arc.StartAngle(), 3) + " sweep " + Fixed(arc.Sweep(), 3);
            break;
        }
        case kCodePunch: s = "punch " + At(PunchFields(e).Hit()); break;
        default: s = "code " + std::to_string(e.EntityCode); break;
    }
    s += " side " + std::to_string(e.Side);
    const bool arc = e.EntityCode == kCodeArcProfile;
    // Whatever is not an arc is read through the line view, punches included; the one-hit punch of
    // a D tool is expected to show no hits there.
    const std::int16_t hits = arc ? ArcFields(e).HitCount() : LineFields(e).HitCount();
    if (hits != 0) {
        // The step is an angle in degrees on an arc and a distance on a line.
        const double step = arc ? ArcFields(e).AngleStep() : LineFields(e).Pitch();
        s += " hits " + std::to_string(hits) + " step " + Fixed(step, 5);
    }
    // From here on a part is added only when it is not 0, so an expected text without it also
    // asserts that it is 0. A lead or an end action on the wrong record therefore shows up as a
    // mismatch.
    if (e.EndsInside != 0) s += " inside " + std::to_string(e.EndsInside);
    if (test::LeadMarkOf(e) != 0) s += " lead " + std::to_string(test::LeadMarkOf(e));
    if (e.LeadIn.Kind != 0) s += " in " + std::to_string(e.LeadIn.Kind);
    if (e.LeadOut.Kind != 0) s += " out " + std::to_string(e.LeadOut.Kind);
    if (e.EndAction.Action != 0) s += " end " + std::to_string(e.EndAction.Action);
    return s;
}

// One worker on one shape, in memory, under the post's binding; the warnings it left.
struct WorkerRun {
    // The direction option decides the side flag of the lines, so the side flag test passes 0 for
    // some cases while the other tests keep 1.
    explicit WorkerRun(std::int16_t directionOption = 1) {
        suite.DirectionOption = directionOption;
        suite.Variant = ProgramVariant::Brevlon;
    }

    // Each call builds a fresh run and record list, so afterwards warnings holds only what the
    // last call left. The number 7 is the one the warnings quote. The shape comes by value because
    // the worker takes a non-const reference and may change it.
    std::vector<DrawingEntity> Records(Worker worker, DrawingEntity shape) {
        HitsRun run(suite, ui);
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        output.SourceRecord = 7;
        worker(output, shape);
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        for (const DrawingEntity& e : records) EXPECT_TRUE(test::FiniteFields(e));
        warnings = run.Warnings;
        return records;
    }

    Lines Outlines(Worker worker, const DrawingEntity& shape) {
        Lines lines;
        for (const DrawingEntity& e : Records(worker, shape)) lines.push_back(Outline(e));
        return lines;
    }

    Suite suite;
    SilentUi ui;
    WarningList warnings;
};

// Its shape code is "P", which the cut path test looks for on each record written, leads included.
const StationRecord kHead = test::LaserHead();

StationRecord Punch(const char* letter, float size) { return MakeTool(letter, size, size, 20); }

// A shape at the origin with its tags and a dwell after it.
DrawingEntity Shape(std::int16_t code, float r, float p2, float turn = 0, const StationRecord& tool = {},
                    std::int16_t side = 1) {
    // p2 is measured at right angles to the flat: the height of a single-D from the far side of
    // its circle up to the flat, or the width between the two flats of a double-D. With r = 10, a
    // single-D of 15 has its flat at Y 15 - 10 = 5, and a double-D of 12 has its flats at Y -6 and
    // 6. The dwell set here shows as "end 2" in the outline text.
    DrawingEntity e = MakeAt(code, 0, 0, tool);
    const DShapeFields shape(e);
    shape.Radius() = r;
    shape.AcrossFlat() = p2;
    shape.Angle() = turn;
    e.Side = side;
    e.Tag = 3;
    e.Tag2 = 4;
    e.EndAction = {kActionDwell, 1.5f};
    return e;
}

// Both leads stand at 90 degrees and the lead-out is 5 long; only the length of the lead-in can
// vary, which one case uses to try a length of 0.
DrawingEntity WithLeads(DrawingEntity e, std::int16_t in, std::int16_t out, float inLength = 5) {
    e.LeadIn = {in, inLength, 90, 0};
    e.LeadOut = {out, 5, 90, 0};
    return e;
}

DrawingEntity Nibbled(DrawingEntity e, float pitch) {
    DShapeFields(e).Pitch() = pitch;
    return e;
}

// ---- outlines --------------------------------------------------------------------------------

// The outline as the profile writes it: the arc from the flat's left end round the far side to
// its right end (the lead-in on it), then the flat back (the lead-out and end action on it).
TEST(PostDShapes, SingleDOutlines) {
    // At heights 15 and 5, half the flat is sqrt(100 - 25) = 8.6603. At 15 the arc starts at 150
    // degrees and sweeps 240 round to 30; at 5 it starts at 210 and sweeps 120. The flat's length
    // of 17.3206 is twice the rounded 8.6603, where unrounded ends would give 17.3205, so the
    // length is expected to come from ends already rounded to four decimals. A flat of length 0
    // has direction 0.
    const struct {
        const char* name;
        float height, turn;
        Lines expected;
    } cases[] = {
        {"the worked shape", 15, 0,
         {"arc (-8.6603,5.0000) (0.0000,-10.0000) (8.6603,5.0000) r 10.0000 start 150.000 sweep 240.000 side 1 in 1",
          "line (8.6603,5.0000) (-8.6603,5.0000) len 17.3206 dir 180.000 side 1 out 1 end 2"}},
        {"turned by 90", 15, 90,
         {"arc (-5.0000,-8.6603) (10.0000,0.0000) (-5.0000,8.6603) r 10.0000 start 240.000 sweep 240.000 side 1 in 1",
          "line (-5.0000,8.6603) (-5.0000,-8.6603) len 17.3206 dir 270.000 side 1 out 1 end 2"}},
        {"flat below the centre: the arc below it, still counter-clockwise", 5, 0,
         {"arc (-8.6603,-5.0000) (0.0000,-10.0000) (8.6603,-5.0000) r 10.0000 start 210.000 sweep 120.000 side 1 in 1",
          "line (8.6603,-5.0000) (-8.6603,-5.0000) len 17.3206 dir 180.000 side 1 out 1 end 2"}},
        {"a half circle", 10, 0,
         {"arc (-10.0000,0.0000) (0.0000,-10.0000) (10.0000,0.0000) r 10.0000 start 180.000 sweep 180.000 side 1 in 1",
          "line (10.0000,0.0000) (-10.0000,0.0000) len 20.0000 dir 180.000 side 1 out 1 end 2"}},
        {"a full circle with a flat of length 0", 20, 0,
         {"arc (0.0000,10.0000) (0.0000,-10.0000) (0.0000,10.0000) r 10.0000 start 90.000 sweep 360.000 side 1 in 1",
          "line (0.0000,10.0000) (0.0000,10.0000) len 0.0000 dir 0.000 side 1 out 1 end 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run;
        // Leads of kind 1 stay inside the first and last record of a profile; in a cut path the
        // same leads become lines of their own.
        EXPECT_EQ(run.Outlines(SingleDProfile, WithLeads(Shape(kCodeSingleD, 10, c.height, c.turn), 1, 1)), c.expected);
        EXPECT_TRUE(run.warnings.empty());
    }
}

// The profile starts at S1, the left end of the lower flat: flat 1 (lead-in), arc 1, flat 2,
// arc 2 (lead-out and end action).
TEST(PostDShapes, DoubleDOutlines) {
    // The flats lie 6 either side of the centre, so half a flat is sqrt(100 - 36) = 8. Arc 1
    // starts at -36.870 degrees, written as 323.130, and sweeps 2 x 36.870 = 73.740 up to the
    // other flat. At width 20 the flats shrink to points but are still written as records, and the
    // arcs become half circles.
    const struct {
        const char* name;
        float width, turn;
        Lines expected;
    } cases[] = {
        {"the worked shape", 12, 0,
         {"line (-8.0000,-6.0000) (8.0000,-6.0000) len 16.0000 dir 0.000 side 1 in 1",
          "arc (8.0000,-6.0000) (10.0000,0.0000) (8.0000,6.0000) r 10.0000 start 323.130 sweep 73.740 side 1",
          "line (8.0000,6.0000) (-8.0000,6.0000) len 16.0000 dir 180.000 side 1",
          "arc (-8.0000,6.0000) (-10.0000,0.0000) (-8.0000,-6.0000) r 10.0000 start 143.130 sweep 73.740 side 1 out 1 end 2"}},
        {"turned by 90", 12, 90,
         {"line (6.0000,-8.0000) (6.0000,8.0000) len 16.0000 dir 90.000 side 1 in 1",
          "arc (6.0000,8.0000) (0.0000,10.0000) (-6.0000,8.0000) r 10.0000 start 53.130 sweep 73.740 side 1",
          "line (-6.0000,8.0000) (-6.0000,-8.0000) len 16.0000 dir 270.000 side 1",
          "arc (-6.0000,-8.0000) (0.0000,-10.0000) (6.0000,-8.0000) r 10.0000 start 233.130 sweep 73.740 side 1 out 1 end 2"}},
        {"width equal to the diameter: flats of length 0", 20, 0,
         {"line (0.0000,-10.0000) (0.0000,-10.0000) len 0.0000 dir 0.000 side 1 in 1",
          "arc (0.0000,-10.0000) (10.0000,0.0000) (0.0000,10.0000) r 10.0000 start 270.000 sweep 180.000 side 1",
          "line (0.0000,10.0000) (0.0000,10.0000) len 0.0000 dir 0.000 side 1",
          "arc (0.0000,10.0000) (-10.0000,0.0000) (0.0000,-10.0000) r 10.0000 start 90.000 sweep 180.000 side 1 out 1 end 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run;
        EXPECT_EQ(run.Outlines(DoubleDProfile, WithLeads(Shape(kCodeDoubleD, 10, c.width, c.turn), 1, 1)), c.expected);
        EXPECT_TRUE(run.warnings.empty());
    }
}

// Arcs keep the shape's side flag; lines take it under direction option 1 and its negation
// otherwise. A flag other than -1, 0 or 1 is negated on the single-D's split profile and gives 0
// on every other outline.
TEST(PostDShapes, SideFlagsOfArcsAndLines) {
    // The flags follow the order in which each worker writes. A single-D profile gives arc then
    // flat and its cut path flat then arc, so flag 2 under option 0 shows as {2, -2} in one and
    // {-2, 2} in the other, while the decomposed cut gives the flat 0. A double-D profile starts
    // with a flat and alternates, which puts the flags of its lines first and third.
    const struct {
        const char* name;
        Worker worker;
        std::int16_t code, side, directionOption;
        std::vector<std::int16_t> sides;  // in the order written
    } cases[] = {
        {"single-D profile, option 1", SingleDProfile, kCodeSingleD, -1, 1, {-1, -1}},
        {"single-D profile, option 0", SingleDProfile, kCodeSingleD, -1, 0, {-1, 1}},
        {"single-D profile, flag 0", SingleDProfile, kCodeSingleD, 0, 0, {0, 0}},
        {"single-D profile, flag 2", SingleDProfile, kCodeSingleD, 2, 0, {2, -2}},
        {"single-D cut path, flag 2", SingleDCutPath, kCodeSingleD, 2, 0, {-2, 2}},
        {"single-D decomposed, flag 2", ShapeSingleDCut, kCodeSingleD, 2, 0, {0, 2}},
        {"single-D decomposed, option 0", ShapeSingleDCut, kCodeSingleD, 1, 0, {-1, 1}},
        {"double-D profile, option 1", DoubleDProfile, kCodeDoubleD, -1, 1, {-1, -1, -1, -1}},
        {"double-D profile, option 0", DoubleDProfile, kCodeDoubleD, -1, 0, {1, -1, 1, -1}},
        {"double-D profile, flag 0", DoubleDProfile, kCodeDoubleD, 0, 1, {0, 0, 0, 0}},
        {"double-D profile, flag 2", DoubleDProfile, kCodeDoubleD, 2, 1, {0, 2, 0, 2}},
        {"double-D decomposed, option 0", ShapeDoubleDCut, kCodeDoubleD, 1, 0, {1, -1, 1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run(c.directionOption);
        const float p2 = c.code == kCodeDoubleD ? 12 : 15;
        std::vector<std::int16_t> sides;
        for (const DrawingEntity& e : run.Records(c.worker, Shape(c.code, 10, p2, 0, {}, c.side))) sides.push_back(e.Side);
        EXPECT_EQ(sides, c.sides);
    }
    // The leads of a cut path are lines: option 0 negates them.
    WorkerRun run(0);
    const auto records = run.Records(DoubleDCutPath, WithLeads(Shape(kCodeDoubleD, 10, 12, 0, kHead, -1), 1, 1));
    // Six records are the lead-in, the four pieces of the outline and the lead-out; with fewer,
    // front and back would not be the leads.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records.front().Side, 1);
    EXPECT_EQ(records.back().Side, 1);
}

// ---- cut paths -----------------------------------------------------------------------------

// Straight leads of kind 1 as lines of their own, meeting the outline where it starts and ends:
// the right end of the single-D's flat, E1 = (8, -6) of the double-D. No record keeps a lead. The
// end action goes on the last record written: a lead-out of another kind than 1 writes no record,
// and the last outline record carries the dwell (where a cut path would otherwise lose it).
TEST(PostDShapes, CutPathOrdersWithAndWithoutLeads) {
    // The cut path starts a single-D with its flat, where the profile starts with the arc. The
    // lead-in runs 5 in direction 270 down to the flat's right end, and the lead-out goes back
    // along the same line in direction 90.
    const std::string sdIn = "line (8.6603,10.0000) (8.6603,5.0000) len 5.0000 dir 270.000 side 1";
    const std::string sdFlat = "line (8.6603,5.0000) (-8.6603,5.0000) len 17.3206 dir 180.000 side 1";
    const std::string sdArc =
        "arc (-8.6603,5.0000) (0.0000,-10.0000) (8.6603,5.0000) r 10.0000 start 150.000 sweep 240.000 side 1";
    const std::string sdOut = "line (8.6603,5.0000) (8.6603,10.0000) len 5.0000 dir 90.000 side 1";
    // The double-D cut path starts at the lower right corner with arc 1 and closes with flat 1,
    // the piece its profile begins with. Its leads run from (8, -1) to (8, -6) and back.
    const std::string ddIn = "line (8.0000,-1.0000) (8.0000,-6.0000) len 5.0000 dir 270.000 side 1";
    const std::string ddArc1 = "arc (8.0000,-6.0000) (10.0000,0.0000) (8.0000,6.0000) r 10.0000 start 323.130 sweep 73.740 side 1";
    const std::string ddFlat2 = "line (8.0000,6.0000) (-8.0000,6.0000) len 16.0000 dir 180.000 side 1";
    const std::string ddArc2 =
        "arc (-8.0000,6.0000) (-10.0000,0.0000) (-8.0000,-6.0000) r 10.0000 start 143.130 sweep 73.740 side 1";
    const std::string ddFlat1 = "line (-8.0000,-6.0000) (8.0000,-6.0000) len 16.0000 dir 0.000 side 1";
    const std::string ddOut = "line (8.0000,-6.0000) (8.0000,-1.0000) len 5.0000 dir 90.000 side 1";
    // Added to whichever record a case expects last: the lead-out if one is written, otherwise the
    // last piece of the outline.
    const std::string end = " end 2";
    // Only kind 1 makes a line; kinds -1, 0 and 2 add no record. The length plays no part in that
    // choice: a lead-in of kind 1 and length 0 still writes a line, and that line keeps direction
    // 270, whereas a flat of length 0 has direction 0. The decomposed workers write the same
    // geometry and add mark 1 on the lead-in and 2 on the lead-out.
    const struct {
        const char* name;
        Worker worker;
        std::int16_t code, in, out;
        float inLength;
        Lines expected;
    } cases[] = {
        {"single-D, both leads", SingleDCutPath, kCodeSingleD, 1, 1, 5, {sdIn, sdFlat, sdArc, sdOut + end}},
        {"single-D, no leads", SingleDCutPath, kCodeSingleD, 0, 0, 5, {sdFlat, sdArc + end}},
        {"single-D, arc leads write nothing", SingleDCutPath, kCodeSingleD, 2, 2, 5, {sdFlat, sdArc + end}},
        {"single-D, straight lead-in and an arc lead-out", SingleDCutPath, kCodeSingleD, 1, 2, 5, {sdIn, sdFlat, sdArc + end}},
        {"single-D, lead-in of kind -1", SingleDCutPath, kCodeSingleD, -1, 0, 5, {sdFlat, sdArc + end}},
        {"double-D, both leads", DoubleDCutPath, kCodeDoubleD, 1, 1, 5, {ddIn, ddArc1, ddFlat2, ddArc2, ddFlat1, ddOut + end}},
        {"double-D, no leads", DoubleDCutPath, kCodeDoubleD, 0, 0, 5, {ddArc1, ddFlat2, ddArc2, ddFlat1 + end}},
        {"double-D, a lead-out of kind 2", DoubleDCutPath, kCodeDoubleD, 0, 2, 5, {ddArc1, ddFlat2, ddArc2, ddFlat1 + end}},
        {"double-D, a lead-in of length 0", DoubleDCutPath, kCodeDoubleD, 1, 0, 0,
         {"line (8.0000,-6.0000) (8.0000,-6.0000) len 0.0000 dir 270.000 side 1", ddArc1, ddFlat2, ddArc2, ddFlat1 + end}},
        {"double-D decomposed, both leads marked", ShapeDoubleDCut, kCodeDoubleD, 1, 1, 5,
         {ddIn + " lead 1", ddArc1, ddFlat2, ddArc2, ddFlat1, ddOut + " lead 2" + end}},
        {"single-D decomposed, both leads marked", ShapeSingleDCut, kCodeSingleD, 1, 1, 5,
         {sdIn + " lead 1", sdFlat, sdArc, sdOut + " lead 2" + end}},
        {"single-D decomposed, a lead-in of kind 2", ShapeSingleDCut, kCodeSingleD, 2, 0, 5, {sdFlat, sdArc + end}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run;
        const float p2 = c.code == kCodeDoubleD ? 12 : 15;
        const DrawingEntity shape = WithLeads(Shape(c.code, 10, p2, 0, kHead), c.in, c.out, c.inLength);
        const auto records = run.Records(c.worker, shape);
        Lines lines;
        for (const DrawingEntity& e : records) lines.push_back(Outline(e));
        EXPECT_EQ(lines, c.expected);
        // The leads are records made by the worker, so they too must carry the shape's tags and
        // tool. The outline text shows neither, which is why the records are kept for this check.
        for (const DrawingEntity& e : records) {
            EXPECT_EQ(e.Tag, 3);
            EXPECT_EQ(e.Tag2, 4);
            EXPECT_EQ(e.Tool.ShapeCode, "P");
        }
    }
}

// The profile keeps the shape's leads in its first and last records, whatever their kind.
TEST(PostDShapes, ProfilesKeepTheLeadsOfAnyKind) {
    WorkerRun run;
    // Different kinds at the two ends tell the leads apart: the arc must take the lead-in, and the
    // flat the lead-out together with the dwell.
    const auto single = run.Records(SingleDProfile, WithLeads(Shape(kCodeSingleD, 10, 15), 2, 3));
    ASSERT_EQ(single.size(), 2u);
    EXPECT_EQ(single[0].LeadIn.Kind, 2);
    EXPECT_EQ(single[0].LeadOut.Kind, 0);
    EXPECT_EQ(single[1].LeadOut.Kind, 3);
    EXPECT_EQ(single[1].EndAction.Action, kActionDwell);
}

// ---- nibbling --------------------------------------------------------------------------------

// Hits and steps of the nibbled outlines, as bound: binding keeps the count and step each worker
// puts into its strokes. The arc comes first on a single-D, flat 1 on a double-D; the mark -1 keeps
// the tool inside; the end action is on the last stroke.
TEST(PostDShapes, NibblingCountsInsideAndOutside) {
    // A stroke has floor(length / pitch) + 1 hits. An arc is measured along the path of the tool's
    // centre, R + tr outside and R - tr inside. With R = 10, a tool of 5 and pitch 2, 240 degrees
    // at 12.5 is 52.36 long and gives 26 + 1 = 27 hits; at 7.5 it is 31.42 long and gives 16. The
    // step divides by one less than the hits: 240 / 26 = 9.231, rounded to three decimals, on the
    // arc and 17.3206 / 8 = 2.16508 on the flat.
    const struct {
        const char* name;
        Worker worker;
        DrawingEntity shape;
        Lines expected;
    } cases[] = {
        {"single-D outside: 27 hits on the arc", SingleDNibble, Nibbled(Shape(kCodeSingleD, 10, 15, 0, Punch("A", 5)), 2),
         {"arc (-8.6603,5.0000) (0.0000,-10.0000) (8.6603,5.0000) r 10.0000 start 150.000 sweep 240.000 side 1 hits 27 step 9.23100",
          "line (8.6603,5.0000) (-8.6603,5.0000) len 17.3206 dir 180.000 side 1 hits 9 step 2.16508 end 2"}},
        {"single-D inside: 16 hits 16 degrees apart", SingleDNibble,
         Nibbled(Shape(kCodeSingleD, 10, 15, 0, Punch("A", 5), 0), 2),
         {"arc (-8.6603,5.0000) (0.0000,-10.0000) (8.6603,5.0000) r 10.0000 start 150.000 sweep 240.000 side -1 hits 16 step 16.00000 inside -1",
          "line (8.6603,5.0000) (-8.6603,5.0000) len 17.3206 dir 180.000 side -1 hits 9 step 2.16508 inside -1 end 2"}},
        {"single-D decomposed inside, pitch 4, tool of 4", ShapeSingleDPunched,
         Nibbled(Shape(kCodeSingleD, 10, 15, 0, Punch("A", 4), -1), 4),
         {"arc (-8.6603,5.0000) (0.0000,-10.0000) (8.6603,5.0000) r 10.0000 start 150.000 sweep 240.000 side -1 hits 9 step 30.00000 inside -1",
          "line (8.6603,5.0000) (-8.6603,5.0000) len 17.3206 dir 180.000 side -1 hits 5 step 4.33015 inside -1 end 2"}},
        {"double-D inside, tool of 5", DoubleDNibble, Nibbled(Shape(kCodeDoubleD, 10, 12, 0, Punch("A", 5), 0), 2),
         {"line (-8.0000,-6.0000) (8.0000,-6.0000) len 16.0000 dir 0.000 side -1 hits 9 step 2.00000 inside -1",
          "arc (8.0000,-6.0000) (10.0000,0.0000) (8.0000,6.0000) r 10.0000 start 323.130 sweep 73.740 side -1 hits 5 step 18.43500 inside -1",
          "line (8.0000,6.0000) (-8.0000,6.0000) len 16.0000 dir 180.000 side -1 hits 9 step 2.00000 inside -1",
          "arc (-8.0000,6.0000) (-10.0000,0.0000) (-8.0000,-6.0000) r 10.0000 start 143.130 sweep 73.740 side -1 hits 5 step 18.43500 inside -1 end 2"}},
        {"double-D decomposed inside, tool of 4", ShapeDoubleDPunched,
         Nibbled(Shape(kCodeDoubleD, 10, 12, 0, Punch("A", 4), 0), 2),
         {"line (-8.0000,-6.0000) (8.0000,-6.0000) len 16.0000 dir 0.000 side -1 hits 9 step 2.00000 inside -1",
          "arc (8.0000,-6.0000) (10.0000,0.0000) (8.0000,6.0000) r 10.0000 start 323.130 sweep 73.740 side -1 hits 6 step 14.74800 inside -1",
          "line (8.0000,6.0000) (-8.0000,6.0000) len 16.0000 dir 180.000 side -1 hits 9 step 2.00000 inside -1",
          "arc (-8.0000,6.0000) (-10.0000,0.0000) (-8.0000,-6.0000) r 10.0000 start 143.130 sweep 73.740 side -1 hits 6 step 14.74800 inside -1 end 2"}},
        {"double-D decomposed outside, tool of 4", ShapeDoubleDPunched,
         Nibbled(Shape(kCodeDoubleD, 10, 12, 0, Punch("A", 4), 1), 2),
         {"line (-8.0000,-6.0000) (8.0000,-6.0000) len 16.0000 dir 0.000 side 1 hits 9 step 2.00000",
          "arc (8.0000,-6.0000) (10.0000,0.0000) (8.0000,6.0000) r 10.0000 start 323.130 sweep 73.740 side 1 hits 8 step 10.53400",
          "line (8.0000,6.0000) (-8.0000,6.0000) len 16.0000 dir 180.000 side 1 hits 9 step 2.00000",
          "arc (-8.0000,6.0000) (-10.0000,0.0000) (-8.0000,-6.0000) r 10.0000 start 143.130 sweep 73.740 side 1 hits 8 step 10.53400 end 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run;
        // A shape with side 0 is nibbled as inside work and its strokes come out with side -1,
        // whereas the plain profile leaves a flag of 0 as it is.
        EXPECT_EQ(run.Outlines(c.worker, c.shape), c.expected);
        EXPECT_TRUE(run.warnings.empty());
    }
}

// A single-D punch ("G") or double-D punch ("H") working inside makes the hole in one hit at the
// centre, with the end action and whatever its size; outside it nibbles like any other tool.
TEST(PostDShapes, ADPunchInsideMakesOneHitAndNibblesOutside) {
    const struct {
        const char* name;
        Worker worker;
        std::int16_t code;
        const char* letter;
    } cases[] = {
        {"single-D split", SingleDNibble, kCodeSingleD, "G"},
        {"single-D decomposed", ShapeSingleDPunched, kCodeSingleD, "G"},
        {"double-D split", DoubleDNibble, kCodeDoubleD, "H"},
        {"double-D decomposed", ShapeDoubleDPunched, kCodeDoubleD, "H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run;
        const float p2 = c.code == kCodeDoubleD ? 12 : 15;
        // The punch of size 3 is far smaller than the hole, yet one hit is still expected. The
        // centre is moved off the origin below, so a hit written at (0, 0) would not pass.
        DrawingEntity inside = Nibbled(Shape(c.code, 10, p2, 30, Punch(c.letter, 3), 0), 2);
        DShapeFields(inside).Centre() = {50, 60};
        EXPECT_EQ(run.Outlines(c.worker, inside), (Lines{"punch (50.0000,60.0000) side 0 end 2"}));
        DrawingEntity outside = inside;
        outside.Side = 1;
        // Outside, the same tool gives one stroke for each piece of the outline, two on a single-D
        // and four on a double-D, and the mark that keeps the tool inside stays 0.
        const auto strokes = run.Records(c.worker, outside);
        EXPECT_EQ(strokes.size(), c.code == kCodeDoubleD ? 4u : 2u);
        EXPECT_EQ(strokes.front().EndsInside, 0);
        EXPECT_EQ(strokes.back().EndAction.Action, kActionDwell);
        // Another letter inside is nibbled too.
        DrawingEntity round = inside;
        // Only the letter changes, not the size or the side, so the mark -1 on the first stroke
        // shows that the letter decides between one hit and nibbling.
        round.Tool = Punch("A", 3);
        EXPECT_EQ(run.Records(c.worker, round).front().EndsInside, -1);
    }
}

// ---- paired workers ------------------------------------------------------------------------

// The splitting and decomposition workers of a tool class write the same records: the shape
// drawing marks its lead records, and only the single-D's split outline negates a side flag
// outside -1 to 1 (the decomposition gives 0).
TEST(PostDShapes, PairedWorkersWriteTheSameRecordsButForWhatTheirRulesSay) {
    // The shapes are turned by 30, so the comparison covers rotated coordinates as well. Only the
    // two cut rows have leads, so lead marks are expected on those alone.
    const struct {
        const char* name;
        Worker split, decomposed;
        DrawingEntity shape;
    } cases[] = {
        {"single-D cut", SingleDCutPath, ShapeSingleDCut, WithLeads(Shape(kCodeSingleD, 10, 15, 30, kHead), 1, 1)},
        {"double-D cut", DoubleDCutPath, ShapeDoubleDCut, WithLeads(Shape(kCodeDoubleD, 10, 12, 30, kHead), 1, 1)},
        {"single-D punched", SingleDNibble, ShapeSingleDPunched, Nibbled(Shape(kCodeSingleD, 10, 15, 30, Punch("A", 5), 0), 2)},
        {"double-D punched", DoubleDNibble, ShapeDoubleDPunched, Nibbled(Shape(kCodeDoubleD, 10, 12, 30, Punch("A", 5), 1), 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerRun run;
        const auto split = run.Records(c.split, c.shape);
        std::vector<DrawingEntity> decomposed = run.Records(c.decomposed, c.shape);
        ASSERT_EQ(split.size(), decomposed.size());
        ASSERT_GE(split.size(), 2u);
        const bool leads = c.shape.LeadIn.Kind != 0;
        EXPECT_EQ(test::LeadMarkOf(decomposed.front()), leads ? 1 : 0);
        EXPECT_EQ(test::LeadMarkOf(decomposed.back()), leads ? 2 : 0);
        for (std::size_t k = 0; k < split.size(); ++k) {
            // The mark is the one difference allowed in these rows, so it is wiped before the
            // records are compared; otherwise the cut rows would fail on their first and last
            // record.
            test::LeadMarkOf(decomposed[k]) = 0;
            EXPECT_TRUE(test::SameRecord(decomposed[k], split[k])) << "record " << k + 1;
        }
    }
    WorkerRun run;
    const DrawingEntity odd = Shape(kCodeSingleD, 10, 15, 0, kHead, 2);
    // The first record is the flat. Under option 1 the split path passes its flag of 2 through
    // unchanged, while the decomposed path turns it into 0.
    EXPECT_EQ(run.Records(SingleDCutPath, odd)[0].Side, 2);
    EXPECT_EQ(run.Records(ShapeSingleDCut, odd)[0].Side, 0);
}

// ---- degenerate shapes -------------------------------------------------------------------------

// A shape the arithmetic cannot form is left out whole: nothing written, one warning naming the
// record and why.
TEST(PostDShapes, DegenerateShapesWriteNothingAndLeaveAWarning) {
    const StationRecord round = Punch("A", 5);
    // Ordered comparisons with a value that is not a number are false, so a check such as height
    // greater than diameter would not catch it; the workers have to report it as a fault of its
    // own.
    DrawingEntity notANumber = Shape(kCodeSingleD, std::nanf(""), 15);
    // A shape can have several faults, and one warning is expected all the same. At pitch 100 both
    // the arc (52.36) and the flat (17.32) are too short, and the arc is the one named. The shape
    // without a valid radius has no pitch either, but the radius is reported. Flats of length 0
    // are accepted by the profiles and refused here, since floor(0 / 2) + 1 = 1 hit leaves no step
    // to divide by. A tool of 30 inside would put the arc at 10 - 15 = -5. Pitch 0.0001 on a flat
    // of 16 means about 160,000 hits.
    const struct {
        const char* name;
        std::vector<Worker> workers;
        DrawingEntity shape;
        const char* warning;
    } cases[] = {
        {"a single-D higher than its diameter",
         {SingleDProfile, SingleDCutPath, SingleDNibble, ShapeSingleDCut, ShapeSingleDPunched},
         Nibbled(Shape(kCodeSingleD, 10, 20.5f, 0, round), 2),
         "single-D left out: its height does not fit its circle"},
        {"a single-D of negative height", {SingleDProfile, ShapeSingleDCut}, Shape(kCodeSingleD, 10, -1),
         "single-D left out: its height does not fit its circle"},
        {"a double-D wider than its diameter",
         {DoubleDProfile, DoubleDCutPath, DoubleDNibble, ShapeDoubleDCut, ShapeDoubleDPunched},
         Nibbled(Shape(kCodeDoubleD, 10, 21, 0, round), 2),
         "double-D left out: wider across its flats than its circle"},
        {"a radius that is not a number", {SingleDProfile, SingleDNibble}, notANumber,
         "single-D left out: its size or place is not a number"},
        {"a full single-D circle: its flat of length 0 has one hit", {SingleDNibble, ShapeSingleDPunched},
         Nibbled(Shape(kCodeSingleD, 10, 20, 0, round), 2), "single-D left out: a flat shorter than the pitch"},
        {"a double-D as wide as its diameter", {DoubleDNibble, ShapeDoubleDPunched},
         Nibbled(Shape(kCodeDoubleD, 10, 20, 0, round), 2), "double-D left out: a flat shorter than the pitch"},
        {"a pitch of 0", {SingleDNibble, ShapeSingleDPunched}, Nibbled(Shape(kCodeSingleD, 10, 15, 0, round), 0),
         "single-D left out: no pitch to nibble it at"},
        {"a negative pitch", {DoubleDNibble, ShapeDoubleDPunched}, Nibbled(Shape(kCodeDoubleD, 10, 12, 0, round), -2),
         "double-D left out: no pitch to nibble it at"},
        {"a tool wider than the shape inside", {SingleDNibble, ShapeSingleDPunched, DoubleDNibble},
         Nibbled(Shape(kCodeSingleD, 10, 15, 0, Punch("A", 30), 0), 2),
         "single-D left out: its tool is too wide to nibble inside it"},
        {"an arc shorter than the pitch", {SingleDNibble, ShapeSingleDPunched},
         Nibbled(Shape(kCodeSingleD, 10, 15, 0, round), 100), "single-D left out: an arc shorter than the pitch"},
        {"more hits than 16 bits hold", {DoubleDNibble, ShapeDoubleDPunched},
         Nibbled(Shape(kCodeDoubleD, 10, 12, 0, round), 0.0001f), "double-D left out: more hits than a record holds"},
    };
    for (const auto& c : cases) {
        for (Worker worker : c.workers) {
            SCOPED_TRACE(c.name);
            WorkerRun run;
            DrawingEntity shape = c.shape;
            // The same fault on the double-D for the rows shared by both shapes.
            if (worker == DoubleDNibble && shape.EntityCode == kCodeSingleD) {
                // Of the rows above, only the one with the tool of 30 gets here. A width of 12
                // fits the circle, so the tool remains the fault that is reported.
                shape.EntityCode = kCodeDoubleD;
                DShapeFields(shape).AcrossFlat() = 12;
            }
            EXPECT_TRUE(run.Records(worker, shape).empty());
            std::string warning = c.warning;
            // This works because "single-D" is exactly the eight characters replaced; the rest of
            // the warning reads the same for both shapes.
            if (shape.EntityCode != c.shape.EntityCode) warning.replace(0, 8, "double-D");
            EXPECT_EQ(run.warnings, Lines{"Record 7: " + warning});
        }
    }
}

// ---- the shapes pass ---------------------------------------------------------------------------

std::string DumpsFolder() { return std::string(TARNIVEX_SOURCE_DIR) + "/tests/program/post/dumps/"; }

// The post's shapes pass over D shapes under each tool class, between a punch it passes through:
// the records it leaves, against a dump checked by hand. A double-D too wide for its circle leaves
// nothing but a warning.
TEST(PostDShapes, TheShapesPassOverEveryToolClass) {
    test::TempDir dir;
    Suite suite;
    suite.DirectionOption = 1;
    suite.Variant = ProgramVariant::Brevlon;
    SilentUi ui;
    HitsRun run(suite, ui);
    // Moves a shape along X. The shapes below stand 100 apart, so a record in the dump can be
    // traced back to the shape it came from.
    auto at = [](DrawingEntity e, float x) {
        DShapeFields(e).Centre() = {x, 100};
        return e;
    };
    test::DrawingBuilder b(BindContext{1, 0, ProgramVariant::Brevlon});
    b.Add(test::MakePunch(10, 10, Punch("A", 5)));
    b.Add(at(WithLeads(Shape(kCodeSingleD, 10, 15), 1, 1), 100));
    b.Add(at(WithLeads(Shape(kCodeSingleD, 10, 15, 90, kHead), 1, 1), 200));
    b.Add(at(Nibbled(Shape(kCodeSingleD, 10, 15, 0, Punch("A", 5), 1), 2), 300));
    b.Add(at(Nibbled(Shape(kCodeSingleD, 10, 15, 0, Punch("G", 20), 0), 2), 400));
    b.Add(at(WithLeads(Shape(kCodeDoubleD, 10, 12), 1, 0), 500));
    b.Add(at(WithLeads(Shape(kCodeDoubleD, 10, 12, 90, kHead, -1), 1, 2), 600));
    b.Add(at(Nibbled(Shape(kCodeDoubleD, 10, 12, 0, Punch("A", 5), 0), 2), 700));
    b.Add(at(Nibbled(Shape(kCodeDoubleD, 10, 12, 0, Punch("H", 20), -1), 2), 800));
    // A width of 30 exceeds the diameter of 20, so this shape may show up only as a warning. The
    // punch added after it shows whether the pass carries on past a shape it leaves out.
    b.Add(at(Shape(kCodeDoubleD, 10, 30, 0, kHead), 900));
    b.Add(test::MakePunch(20, 20, Punch("A", 5)));
    const std::string path = b.Save(dir / "Progmain.drw");
    // The pass writes its result back to the same path, and the drawing loaded below is that
    // result. A failure has to stop the test here, because the file would then say nothing about
    // the records.
    ASSERT_TRUE(Succeeded(ShapesPass(run, path)));
    Drawing out;
    ASSERT_TRUE(Succeeded(LoadDrawing(path, out)));
    std::string actual = test::LinesText(test::ListRecords(out.Entities));
    // The warnings follow the records in the text, so the dump fixes both, including the order of
    // the warnings.
    for (const std::string& warning : run.Warnings) actual += "warning: " + warning + "\n";
    const auto expected = ReadFileBytes(DumpsFolder() + "dshapes-shapes-pass.txt");
    // If the dump cannot be read, the test fails here and prints the text the pass produced.
    ASSERT_TRUE(expected) << actual;
    EXPECT_EQ(*expected, actual) << test::Differences(*expected, actual);
}

}  // namespace
}  // namespace tarnivex
