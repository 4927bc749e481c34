#include "program/post/shapes/post_split.h"

#include <gtest/gtest.h>

#include <limits>

#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::MakeArc;
using test::MakeAt;
using test::MakeLine;
using test::MakeTool;

StationRecord Punching(const char* letter = "A") { return MakeTool(letter, 10, 0, 10); }

// What the dispatch writes for one element, collected in memory, and the warnings it left.
struct Dispatch {
    Dispatch() { suite.DirectionOption = 1; }

    std::vector<DrawingEntity> Split(DrawingEntity& element) {
        records.clear();
        run.Warnings.clear();
        PassOutput output(run, records);
        output.SourceRecord = 9;
        PostSplitEntity(output, element);
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        return records;
    }

    Suite suite;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};
    std::vector<DrawingEntity> records;
};

DrawingEntity Bound(DrawingEntity e) {
    BindEntity(e, BindContext{});
    return e;
}

// Tags, both leads and a dwell: what the rows keep, move or drop shows in every listing.
DrawingEntity Dressed(DrawingEntity e) {
    e.Tag = 3;
    e.Tag2 = 4;
    e.LeadIn = {1, 5, 90, 0};
    e.LeadOut = {1, 5, 90, 0};
    e.EndAction = {kActionDwell, 1.5f};
    return Bound(e);
}

std::vector<int> Codes(const std::vector<DrawingEntity>& records) {
    std::vector<int> codes;
    for (const DrawingEntity& e : records) codes.push_back(e.EntityCode);
    return codes;
}

// The same three numbers in the first three places of any shape family's record, whatever each
// family calls them (a circle's radius and pitch, a rectangle's sizes and end adjustment, ...).
DrawingEntity Shape(std::int16_t code, const StationRecord& tool) {
    DrawingEntity e = MakeAt(code, 50, 50, tool);
    e.Params(1) = 40;
    e.Params(2) = 20;
    e.Params(3) = 2;
    return Dressed(e);
}

DrawingEntity CruciformArc(std::int16_t side) {
    DrawingEntity arc = MakeArc(kCodeArcProfile, 100, 100, 30, 0, -90, Punching("M"));
    arc.Side = side;
    const ArcFields hits(arc);
    hits.WorkStart() = {130, 100};
    hits.WorkRadius() = 30;
    hits.AngleStep() = 30;
    hits.HitCount() = 4;
    return Dressed(arc);
}

// Each entity code against each tool class: which codes come out, in which order, and which
// worker is still to come.
TEST(PostSplitEntity, EachCodeAndToolClassGoesToItsRow) {
    DrawingEntity uDefined = Shape(kCodeSingleD, Punching("U"));
    DrawingEntity uUndefined = uDefined;
    uUndefined.Tool.Defined = 0;
    DrawingEntity uMove = Dressed(MakeLine(kCodeMove, 0, 0, 10, 0, Punching("U")));
    DrawingEntity uMoveUndefined = uMove;
    uMoveUndefined.Tool.Defined = 0;
    DrawingEntity pattern = Dressed(MakeLine(kCodeLinearPattern, 0, 0, 20, 0, Punching()));
    LinearPatternFields(pattern).FirstHit() = {0, 0};
    LinearPatternFields(pattern).Pitch() = 10;
    LinearPatternFields(pattern).HitCount() = 3;
    DrawingEntity grid = Dressed(test::MakeGrid(0, 0, 3, 2, 10, 20, 0, false, Punching("B")));
    DrawingEntity arcPattern = Dressed(MakeArc(kCodeArcPattern, 0, 0, 50, 0, 270, Punching("B")));
    ArcFields(arcPattern).WorkRadius() = 50;
    ArcFields(arcPattern).AngleStep() = 90;
    ArcFields(arcPattern).HitCount() = 4;
    DrawingEntity punchedArc = CruciformArc(0);
    DrawingEntity punchedCircle = Shape(kCodeCircle, Punching());

    const struct {
        const char* name;
        DrawingEntity element;
        std::vector<int> codes;
        const char* warning;  // the worker that is still to come, or ""
    } rows[] = {
        {"line, no tool", Dressed(MakeLine(kCodeLineProfile, 0, 0, 100, 0)), {120}, ""},
        {"line, punching station", Dressed(MakeLine(kCodeLineProfile, 0, 0, 100, 0, Punching())), {220}, ""},
        {"line, cutting head", Dressed(MakeLine(kCodeLineProfile, 0, 0, 100, 0, test::LaserHead())), {120, 120, 120}, ""},
        {"arc, no tool", Dressed(MakeArc(kCodeArcProfile, 0, 0, 20, 0, 90)), {130}, ""},
        {"arc, punching, cruciform", CruciformArc(1), {210}, ""},
        {"arc, punching, side 0", punchedArc, {210, 210, 210, 210}, ""},
        {"arc, cutting head", Dressed(MakeArc(kCodeArcProfile, 0, 0, 20, 0, 90, test::LaserHead())), {120, 130, 120}, ""},
        {"circle, no tool", Shape(kCodeCircle, {}), {130}, ""},
        {"circle, punching", punchedCircle, {130}, ""},
        {"circle, cutting head", Shape(kCodeCircle, test::LaserHead()), {120, 130, 120}, ""},
        {"single-D, no tool", Shape(kCodeSingleD, {}), {130, 120}, ""},
        {"single-D, cutting head", Shape(kCodeSingleD, test::LaserHead()), {120, 120, 130, 120}, ""},
        {"single-D, punching", Shape(kCodeSingleD, Punching()), {130, 120}, ""},
        {"double-D, no tool", Shape(kCodeDoubleD, {}), {120, 130, 120, 130}, ""},
        {"double-D, cutting head", Shape(kCodeDoubleD, test::LaserHead()), {120, 130, 120, 130, 120, 120}, ""},
        {"double-D, punching", Shape(kCodeDoubleD, Punching()), {120, 130, 120, 130}, ""},
        {"obround, no tool", Shape(kCodeObround, {}), {120, 130, 120, 130}, ""},
        {"obround, cutting head", Shape(kCodeObround, test::LaserHead()), {120, 130, 120, 130, 120, 130, 120}, ""},
        {"obround, punching", Shape(kCodeObround, Punching()), {120, 130, 120, 130}, ""},
        {"rad-rect, round tool", Shape(kCodeRadRect, Punching()), {120, 130, 120, 130, 120, 130, 120, 130}, ""},
        {"rectangle, no tool", Shape(kCodeRectangle, {}), {120, 120, 120, 120}, ""},
        {"rectangle, cutting head", Shape(kCodeRectangle, test::LaserHead()), {120, 120, 120, 120, 120, 120, 120}, ""},
        {"rectangle, punching", Shape(kCodeRectangle, Punching("B")), {120, 120, 120, 120}, ""},
        {"rectangle, round punching tool", Shape(kCodeRectangle, Punching()), {120, 120, 120, 120}, ""},
        {"\"U\" without a defined tool", uUndefined, {130, 120}, ""},
        {"\"U\" move without a defined tool", uMoveUndefined, {}, ""},
        {"special 171", Shape(kCodeSpecial, Punching()), {}, ""},
        {"special 174", Shape(174, Punching()), {}, ""},
        {"stop 322", MakeAt(322, 5, 5), {}, ""},
        {"move", Dressed(MakeLine(kCodeMove, 0, 0, 10, 0)), {}, ""},
        {"multipart", MakeAt(kCodeMultipart, 0, 0), {}, ""},
        {"chain break", MakeAt(kCodeChainBreak, 0, 0), {}, ""},
        {"punch", Dressed(test::MakePunch(1, 2, Punching())), {210}, ""},
        {"dwell", MakeAt(kCodeDwell, 0, 0), {311}, ""},
        {"part chute", MakeAt(kCodePartChute, 1, 1), {312}, ""},
        {"stop", MakeAt(kCodeStop, 1, 1), {321}, ""},
        {"reposition", MakeAt(kCodeReposition, 1, 1), {350}, ""},
        {"sheet manipulation", MakeAt(kCodeSheetManipulation, 0, 0), {355}, ""},
        {"linear pattern", pattern, {210, 210, 210}, ""},
        {"grid pattern", grid, {220, 220}, ""},
        {"arc pattern", arcPattern, {210, 210, 210, 210}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Dispatch d;
        DrawingEntity element = row.element;
        const std::vector<DrawingEntity> out = d.Split(element);
        EXPECT_EQ(Codes(out), row.codes);
        if (*row.warning) {
            ASSERT_EQ(d.run.Warnings.size(), 1u);
            const std::string& w = d.run.Warnings[0];
            const std::string head =
                "Record 9: " + std::string(row.warning) + " is not available in this post processor yet, so the ";
            EXPECT_EQ(w.substr(0, head.size()), head);
            EXPECT_EQ(w.substr(w.size() - 17), " is left as it is");
            // Nothing is lost: the element goes on as it was, for its emitter or a clear stop.
            ASSERT_EQ(out.size(), 1u);
            EXPECT_TRUE(out[0] == row.element);
        } else {
            EXPECT_TRUE(d.run.Warnings.empty()) << d.run.Warnings[0];
        }
    }
    // Library tooling goes to InsertPITooling: without a shape library the element comes out
    // once, both tools cleared.
    for (DrawingEntity element : {uDefined, uMove, Shape(kCodeLibraryShape, Punching())}) {
        SCOPED_TRACE("library tooling, code " + std::to_string(element.EntityCode));
        Dispatch d;
        const std::int16_t code = element.EntityCode;
        const std::vector<DrawingEntity> out = d.Split(element);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].EntityCode, code);
        EXPECT_EQ(out[0].Tool.Defined, 0);
        EXPECT_EQ(out[0].Tool2.Defined, 0);
    }
}

// Rows that write the copy as it is, and the line on a punching station that only changes code.
TEST(PostSplitEntity, PassedOnAndRecodedElementsKeepTheirLeadsAndEndAction) {
    for (DrawingEntity e : {Dressed(MakeLine(kCodeLineProfile, 0, 0, 100, 0)), Dressed(MakeArc(kCodeArcProfile, 0, 0, 20, 0, 90)),
                            Dressed(test::MakePunch(1, 2, Punching())), MakeAt(kCodeStop, 1, 1)}) {
        Dispatch d;
        const DrawingEntity source = e;
        const auto out = d.Split(e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0] == source) << test::ListRecord(1, out[0]);
        EXPECT_TRUE(e == source);
    }

    Dispatch d;
    DrawingEntity line = Dressed(MakeLine(kCodeLineProfile, 0, 0, 100, 0, Punching()));
    EXPECT_EQ(test::ListRecords(d.Split(line)),
              (Lines{"1: 220 'Linear Pattern' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 "
                     "pt6=100.0000,0.0000 par1=100.0000 par2=2.5000 par5=100.0000 c1=41 tool=A/0.000/0.000 "
                     "in=1,5.0000,90.0000 out=1,5.0000,90.0000 end=2:1.5000"}));

    // A circle without a tool becomes an arc profile as it stands: leads in it, not bound again.
    DrawingEntity circle = Shape(kCodeCircle, {});
    const auto arc = d.Split(circle);
    ASSERT_EQ(arc.size(), 1u);
    DrawingEntity expected = circle;
    expected.EntityCode = kCodeArcProfile;
    expected.EntityName = "Arc Profile       ";
    EXPECT_TRUE(arc[0] == expected) << test::ListRecord(1, arc[0]);
}

// A cut profile: lead-in, the profile without leads, lead-out; the end action on the last element
// written. The leads are built from the caller's record once its end adjustments are applied (the
// lead-in meets the line 2 in from its drawn start); the profile written is the copy taken before,
// its adjustment and working ends as they were, bound again only when it is posted.
TEST(PostSplitEntity, CutPathWritesTheLeadsAsElementsOfTheirOwn) {
    struct Case {
        const char* name;
        std::int16_t in, out;
        Lines expected;
    };
    const std::string line =
        "120 'Line Profile' tags=3,4 pt2=50.0000,0.0000 pt3=100.0000,0.0000 pt4=50.0000,0.0000 pt5=%5 pt6=%6 "
        "par1=100.0000 par3=2.0000 par5=98.0000 side=1 tool=P/0.000/0.000";
    auto body = [&](const char* start, const char* end) {
        std::string s = line;
        s.replace(s.find("%5"), 2, start);
        s.replace(s.find("%6"), 2, end);
        return s;
    };
    const std::string leadIn =
        "120 'Line Profile' pt1=2.0000,5.0000 pt2=2.0000,2.5000 pt3=2.0000,0.0000 pt4=2.0000,2.5000 pt5=2.0000,5.0000 "
        "pt6=2.0000,0.0000 par1=5.0000 par5=5.0000 par10=270.0000 c8=1 side=1 tool=P/0.000/0.000";
    const std::string leadOut =
        "120 'Line Profile' pt1=100.0000,0.0000 pt2=100.0000,2.5000 pt3=100.0000,5.0000 pt4=100.0000,2.5000 "
        "pt5=100.0000,0.0000 pt6=100.0000,5.0000 par1=5.0000 par5=5.0000 par10=90.0000 c8=2 side=1 "
        "tool=P/0.000/0.000 end=2:1.5000";
    const std::string dwell = " end=2:1.5000";
    const Case cases[] = {
        {"both leads", 1, 1, {"1: " + leadIn, "2: " + body("2.0000,5.0000", "100.0000,5.0000"), "3: " + leadOut}},
        {"lead-in only", 1, 0, {"1: " + leadIn, "2: " + body("2.0000,5.0000", "100.0000,0.0000") + dwell}},
        {"lead-out only", 0, 1, {"1: " + body("2.0000,0.0000", "100.0000,5.0000"), "2: " + leadOut}},
        {"no leads", 0, 0, {"1: " + body("2.0000,0.0000", "100.0000,0.0000") + dwell}},
        // A kind that names no lead would build a record of code 0: no lead-out, the dwell stays.
        {"lead-out of a kind that names no lead", 1, 7,
         {"1: " + leadIn, "2: " + body("2.0000,5.0000", "100.0000,0.0000") + dwell}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dispatch d;
        DrawingEntity e = MakeLine(kCodeLineProfile, 0, 0, 100, 0, test::LaserHead());
        e.Tag = 3;
        e.Tag2 = 4;
        e.Side = 1;
        LineFields(e).StartAdjust() = 2;  // the start moved in by 2 before cutting
        e.LeadIn = {c.in, 5, 90, 0};
        e.LeadOut = {c.out, 5, 90, 0};
        e.EndAction = {kActionDwell, 1.5f};
        e = Bound(e);
        EXPECT_EQ(test::ListRecords(d.Split(e)), c.expected);
        // The caller's line now starts where it is cut from.
        EXPECT_EQ(LineFields(e).Start().X, 2.0f);
        EXPECT_EQ(LineFields(e).StartAdjust(), 0.0f);
    }
}

TEST(PostSplitEntity, ACircleOnACuttingHeadIsCutBetweenItsLeads) {
    Dispatch d;
    DrawingEntity circle = Shape(kCodeCircle, test::LaserHead());
    CircleFields(circle).Radius() = 20;
    CircleFields(circle).Sweep() = 360;
    circle = Bound(circle);
    const auto out = d.Split(circle);
    ASSERT_EQ(Codes(out), (std::vector<int>{120, 130, 120}));
    EXPECT_EQ(LineFields(out[0]).LeadWhich(), 1);
    EXPECT_EQ(out[1].LeadIn.Kind, 0);
    EXPECT_EQ(out[1].LeadOut.Kind, 0);
    EXPECT_EQ(out[1].EndAction.Action, kActionNone);
    EXPECT_EQ(out[1].Tag2, 4);
    EXPECT_EQ(out[2].EndAction.Action, kActionDwell);
}

// The arc cut from a circle keeps its start and sweep through the end adjustment that its
// emitter makes: a circle turned with its part (start 90) is cut from where its lead-in ends,
// and a whole circle keeps its 360 degrees.
TEST(PostSplitEntity, ACutCircleKeepsItsStartAndSweepThroughItsEndAdjustment) {
    for (const float start : {0.0f, 90.0f, 225.0f}) {
        SCOPED_TRACE(start);
        Dispatch d;
        DrawingEntity circle = Shape(kCodeCircle, test::LaserHead());
        const CircleFields hole(circle);
        hole.Radius() = 8;
        hole.StartAngle() = start;
        hole.Sweep() = 360;
        circle = Bound(circle);
        const auto out = d.Split(circle);
        ASSERT_EQ(Codes(out), (std::vector<int>{120, 130, 120}));
        DrawingEntity arc = out[1];
        const ArcFields cut(arc);
        const Point from = cut.Start();
        ApplyEndAdjustments(arc, BindContext{});
        EXPECT_EQ(cut.StartAngle(), start);
        EXPECT_EQ(cut.Sweep(), 360.0f);
        EXPECT_EQ(cut.Start(), from);
        EXPECT_EQ(LineFields(out[0]).End(), from) << "the lead-in ends where the cut starts";
    }
}

// The cruciform test: "M", a sweep of exactly 90 either way, side 1. Any other arc on a punching
// station is punched hit by hit after its end adjustments.
TEST(PostSplitEntity, OnlyACruciformArcBecomesOnePunch) {
    Dispatch d;
    DrawingEntity cross = CruciformArc(1);
    // One hit where the arc's binding put its working start, without the arc's tags, leads or end action.
    EXPECT_EQ(test::ListRecords(d.Split(cross)),
              (Lines{"1: 210 'Punch' pt1=130.0000,70.0000 pt2=130.0000,70.0000 pt3=130.0000,70.0000 "
                     "pt4=130.0000,70.0000 pt5=130.0000,70.0000 pt6=130.0000,70.0000 tool=M/0.000/0.000"}));
    EXPECT_EQ(ArcFields(cross).WorkStart(), (Point{130, 70}));
    DrawingEntity plus = CruciformArc(1);
    ArcFields(plus).Sweep() = 90;
    EXPECT_EQ(Codes(d.Split(plus)), (std::vector<int>{210}));
    DrawingEntity wide = CruciformArc(1);
    ArcFields(wide).Sweep() = 90.001f;
    EXPECT_EQ(Codes(d.Split(wide)), (std::vector<int>(4, 210)));
    DrawingEntity inside = CruciformArc(0);
    EXPECT_EQ(Codes(d.Split(inside)), (std::vector<int>(4, 210)));
}

TEST(SplitOutput, TheContractGivesEveryElementItsTagsToolLeadsAndEndAction) {
    Dispatch d;
    DrawingEntity source = Dressed(MakeLine(kCodeLineProfile, 0, 0, 100, 0, Punching("B")));
    source.Tool2 = Punching("C");
    std::vector<DrawingEntity> records;
    PassOutput output(d.run, records);
    output.OutputRecordNumber = 7;  // the counter goes on from where the pass stands
    for (SourceLeads leads : {SourceLeads::Keep, SourceLeads::Drop}) {
        records.clear();
        output.OutputRecordNumber = 7;
        SplitOutput out(output, source, leads);
        for (int k = 0; k < 3; ++k) {
            DrawingEntity e = out.Element(kCodePunch);
            EXPECT_EQ(e.EntityName, "Punch             ");
            PunchFields(e).Hit() = {static_cast<float>(k), 0};
            out.Write(e, k == 0 ? SplitPlace::First : k == 2 ? SplitPlace::Last : SplitPlace::Middle);
        }
        EXPECT_EQ(output.OutputRecordNumber, 10);
        ASSERT_EQ(records.size(), 3u);
        for (const DrawingEntity& e : records) {
            EXPECT_EQ(e.Tag, 3);
            EXPECT_EQ(e.Tag2, 4);
            EXPECT_EQ(e.Tool.ShapeCode, "B");
            EXPECT_EQ(e.Tool2.Defined, 0);  // the second tool is never carried
        }
        const bool keep = leads == SourceLeads::Keep;
        EXPECT_EQ(records[0].LeadIn.Kind, keep ? 1 : 0);
        EXPECT_EQ(records[0].LeadOut.Kind, 0);
        EXPECT_EQ(records[1].LeadIn.Kind + records[1].LeadOut.Kind, 0);
        EXPECT_EQ(records[2].LeadOut.Kind, keep ? 1 : 0);
        EXPECT_EQ(records[0].EndAction.Action + records[1].EndAction.Action, kActionNone);
        EXPECT_EQ(records[2].EndAction.Action, kActionDwell);
        // Bound: a punch has its hit in every point.
        EXPECT_EQ(PunchFields(records[2]).Start().X, 2.0f);
    }
    for (std::int16_t code : {120, 130, 210, 220, 225, 230}) {
        SplitOutput out(output, source, SourceLeads::Drop);
        EXPECT_FALSE(SplitElementName(code).empty()) << code;
        EXPECT_EQ(TrimSpace(out.Element(code).EntityName), SplitElementName(code));
    }
}

// The counter is a 32-bit record number: a pass that would go past the last one fails instead of
// wrapping round over its first records.
TEST(SplitOutput, TheCounterNeverPassesTheLastRecordNumber) {
    Dispatch d;
    std::vector<DrawingEntity> records;
    PassOutput output(d.run, records);
    output.OutputRecordNumber = std::numeric_limits<std::int32_t>::max() - 1;
    DrawingEntity pattern = Dressed(MakeLine(kCodeLinearPattern, 0, 0, 20, 0, Punching()));
    LinearPatternFields(pattern).HitCount() = 3;
    PostSplitEntity(output, pattern);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(output.OutputRecordNumber, std::numeric_limits<std::int32_t>::max());
    ASSERT_TRUE(output.Failed());
    EXPECT_NE(output.Failure().Text().find("more records than a drawing can number"), std::string::npos);
}

}  // namespace
}  // namespace tarnivex
