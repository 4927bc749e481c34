/*
 * These tests drive SplitEntity over single drawing entities and check the records it writes for
 * each. Most tests build an entity, give it a tool, pass it through the fixture's Split helper and
 * compare codes, points, leads and end actions in the vector that comes back. Tool and entity code
 * together choose the outcome: hits for punching stations, a profile between its leads for cutting
 * heads, library tooling for U shapes. The fixture's run supplies the binding and collects
 * warnings, so a test that loops over cases must clear them itself.
 */
#include "program/hits/split.h"

#include <gtest/gtest.h>

#include "drawing/bind.h"
#include "drawing/entity_helpers.h"
#include "common/tool_records.h"
#include "hits_fixture.h"

namespace tarnivex::test {
namespace {

using SplitDispatch = HitsTest;

// A hit count of 1 gives a punch at the work start; 0 and 7 both give a line pattern that carries
// the count on as it is. So a count of 0 still writes a record and is not taken as nothing to do.
TEST_F(SplitDispatch, LineOnAPunchingStationBecomesOnePunchOrALinePattern) {
    DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, MakeTool("B", 5, 5, 10));
    line.Tag = 12;
    BindEntity(line, run.Bind);
    // The work points are set after binding and differ from the drawn ends (0,0) and (50,0). An
    // output built from the drawn ends would therefore fail the checks below.
    LineFields(line).WorkStart() = {3, 4};
    LineFields(line).WorkEnd() = {47, 4};

    struct Case {
        std::int16_t hits;
        int code;
        const char* name;
    };
    const Case cases[] = {{1, kCodePunch, "Punch"},
                          {0, kCodeLinearPattern, "Line Pattern"},
                          {7, kCodeLinearPattern, "Line Pattern"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hits);
        DrawingEntity e = line;
        LineFields(e).HitCount() = c.hits;
        const auto out = Split(SplitEntity, e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].EntityCode, c.code);
        EXPECT_EQ(out[0].EntityName, FixedName(c.name));
        EXPECT_EQ(out[0].Tag, 12);
        EXPECT_EQ(out[0].Tool, e.Tool);
        if (c.code == kCodePunch) {
            EXPECT_EQ(PunchFields(out[0]).Hit(), (Point{3, 4}));
        } else {
            const LinearPatternFields pattern(out[0]);
            EXPECT_EQ(pattern.FirstHit(), LineFields(line).WorkStart());
            EXPECT_EQ(pattern.LastHit(), LineFields(line).WorkEnd());
            EXPECT_EQ(pattern.Direction(), LineFields(line).Direction());
            EXPECT_EQ(pattern.HitCount(), c.hits);
        }
    }
}

// Without a tool there is nothing to split, so the whole record is compared, not just its code or
// geometry.
TEST_F(SplitDispatch, UntooledProfilesPassUnchanged) {
    for (DrawingEntity e : {MakeLine(kCodeLineProfile, 0, 0, 50, 0),
                            MakeArc(kCodeArcProfile, 0, 0, 10, 0, 90)}) {
        BindEntity(e, run.Bind);
        const auto out = Split(SplitEntity, e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], e);
    }
}

TEST(CruciformTest, ToolMSideOneAndAQuarterTurnExactly) {
    struct Case {
        const char* letter;
        std::int16_t side;
        float sweep;
        bool cruciform;
    };
    // The sweep may run either way but must be exactly a quarter turn, so 90.5 fails. Side must be
    // 1: both 0 and -1 fail with an otherwise matching tool and sweep.
    const Case cases[] = {
        {"M", 1, 90, true},   {"M", 1, -90, true},  {"M", 1, 90.5f, false},
        {"M", -1, 90, false}, {"M", 0, -90, false}, {"A", 1, 90, false},
    };
    for (const Case& c : cases) {
        DrawingEntity arc = MakeArc(kCodeArcProfile, 0, 0, 10, 0, c.sweep,
                                    MakeTool(c.letter, 10, 10, 10));
        arc.Side = c.side;
        EXPECT_EQ(IsCruciformArc(arc), c.cruciform)
            << c.letter << " side " << c.side << " sweep " << c.sweep;
    }
    // Tool, side and sweep all match here, so only the entity code can turn the circle down.
    DrawingEntity circle = MakeArc(kCodeCircle, 0, 0, 10, 0, 90, MakeTool("M", 10, 10, 10));
    circle.Side = 1;
    EXPECT_FALSE(IsCruciformArc(circle));
}

TEST_F(SplitDispatch, PunchedArcsThatAreNoCruciformAreSplitIntoHits) {
    DrawingEntity arc = MakeArc(kCodeArcProfile, 100, 100, 50, 0, 90, MakeTool("M", 10, 10, 10));
    // Side -1 is the one condition that keeps this M-tooled quarter arc from being a cruciform,
    // which sends it down the path of separate hits.
    arc.Side = -1;
    // The fields object is a view on arc: what is written through it lands in the record, also
    // after the first split further down.
    const ArcFields hits(arc);
    hits.WorkRadius() = 50;
    hits.AngleStep() = 30;
    hits.WorkStartAngle() = 0;
    hits.HitCount() = 4;
    const auto out = Split(SplitEntity, arc);
    // A 90 degree sweep in steps of 30 takes hits at 0, 30, 60 and 90 degrees, which is the count
    // of 4 set above.
    EXPECT_EQ(Codes(out), (std::vector<int>(4, kCodePunch)));

    // A cruciform is one punch at its hit point.
    arc.Side = 1;
    hits.WorkStart() = {110, 120};
    const auto cruciform = Split(SplitEntity, arc);
    ASSERT_EQ(Codes(cruciform), std::vector<int>{kCodePunch});
    EXPECT_EQ(PunchFields(cruciform[0]).Hit(), (Point{110, 120}));
}

// Each case sets leads and an end action on a cut profile and checks the order lead-in, profile,
// lead-out. Either lead may be absent, and then no record stands in its place.
TEST_F(SplitDispatch, CutProfilesAreWrittenBetweenTheirLeadsWithTheEndActionLast) {
    const StationRecord head = MakeTool("P", 0, 0, 1);
    struct Case {
        const char* what;
        DrawingEntity profile;
        std::int16_t in, out;
        std::vector<int> codes;
        // Index of the profile among the records written: 1 behind a lead-in, 0 without one.
        std::size_t profileAt;
    };
    // The arc with the M tool has the side and sweep of a cruciform, yet on a cutting head it must
    // stay an arc between its leads and not shrink to one punch.
    const Case cases[] = {
        {"line, lead-in", MakeLine(kCodeLineProfile, 0, 0, 50, 0, head), 1, 0,
         {kCodeLineProfile, kCodeLineProfile}, 1},
        {"line, lead-out", MakeLine(kCodeLineProfile, 0, 0, 50, 0, head), 0, 1,
         {kCodeLineProfile, kCodeLineProfile}, 0},
        {"line, both", MakeLine(kCodeLineProfile, 0, 0, 50, 0, head), 1, 1,
         {kCodeLineProfile, kCodeLineProfile, kCodeLineProfile}, 1},
        {"cruciform tool on a cutting head, both",
         MakeArc(kCodeArcProfile, 0, 0, 20, 0, 90, MakeTool("M", 10, 10, 1)), 1, 1,
         {kCodeLineProfile, kCodeArcProfile, kCodeLineProfile}, 1},
        {"arc, no leads", MakeArc(kCodeArcProfile, 0, 0, 20, 0, 90, head), 0, 0,
         {kCodeArcProfile}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingEntity e = c.profile;
        e.Side = 1;
        e.LeadIn = {c.in, 5, 90, 0};
        e.LeadOut = {c.out, 5, 270, 0};
        e.EndAction = {kActionDwell, 2};
        e.Tag = 7;
        BindEntity(e, run.Bind);
        // Copied after binding and before the split, because SplitEntity may change the record it
        // is given. The checks compare against this copy.
        const DrawingEntity drawn = e;

        const auto out = Split(SplitEntity, e);
        ASSERT_EQ(Codes(out), c.codes);
        const DrawingEntity& profile = out[c.profileAt];
        // Arcs and lines keep their start in different field views, so the entity code has to pick
        // the view before the point is read.
        const auto start = [](const DrawingEntity& e) {
            return HasArcFields(e.EntityCode) ? ArcFields(e).Start() : LineFields(e).Start();
        };
        EXPECT_EQ(start(profile), start(drawn));
        // The leads are now records of their own, so the written profile must not carry them a
        // second time.
        EXPECT_EQ(profile.LeadIn, EntityLead{});
        EXPECT_EQ(profile.LeadOut, EntityLead{});
        // LeadWhich tells the two apart: 1 marks the lead-in and 2 the lead-out.
        if (c.in != 0) {
            EXPECT_EQ(LineFields(out.front()).LeadWhich(), 1);
        }
        if (c.out != 0) {
            EXPECT_EQ(LineFields(out.back()).LeadWhich(), 2);
        }
        // Only the last record carries the end action.
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            EXPECT_EQ(out[i].EndAction, EndAction{}) << i;
        // With a lead-out the dwell moves to that record; without one it stays on the profile,
        // which is then last.
        EXPECT_EQ(out.back().EndAction, drawn.EndAction);
        // Lead records are derived from the profile and keep its kind code.
        for (const DrawingEntity& r : out) EXPECT_EQ(r.Tag, 7);
    }
}

TEST_F(SplitDispatch, EndAdjustmentsMoveTheLeadsButNotTheProfileWritten) {
    DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, MakeTool("P", 0, 0, 1));
    LineFields(line).StartAdjust() = 10;  // the cut starts 10 further on
    line.LeadIn = {1, 5, 90, 0};
    BindEntity(line, run.Bind);
    const DrawingEntity drawn = line;

    // SplitEntity is called directly here, so that the test can look at the caller's own record
    // after the call as well as at the output.
    std::vector<DrawingEntity> out;
    PassOutput output(run, out);
    SplitEntity(output, line);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(LineFields(out[1]).StartAdjust(), 10);
    EXPECT_EQ(LineFields(out[1]).Start(), LineFields(drawn).Start());
    // The caller's record and the lead-in were taken at the adjusted start.
    EXPECT_EQ(LineFields(line).StartAdjust(), 0);
    // The adjustment of 10 has been worked into the geometry: the start moves from (0,0) to (10,0)
    // and the adjustment drops to 0, so it cannot be applied twice. The lead-in ends at that same
    // point, while the written profile keeps its drawn start and its adjustment.
    EXPECT_EQ(LineFields(line).Start(), (Point{10, 0}));
    EXPECT_EQ(LineFields(out[0]).End(), (Point{10, 0}));
}

TEST_F(SplitDispatch, ShapesGoToTheirFamiliesAndUToolingToTheLibrary) {
    StationRecord library = MakeTool("U", 0, 0, 10);
    library.Defined = -1;
    StationRecord unset = library;
    unset.Defined = 0;
    const StationRecord square = MakeTool("B", 10, 10, 10);
    struct Case {
        std::int16_t code;
        StationRecord tool;
        const char* family;  // nullptr: nothing is written
    };
    // A library shape goes to library tooling even with a square tool, whereas a circle or special
    // does so here because of its U tool. The remaining cases write nothing and, just as
    // important, warn of nothing.
    const Case cases[] = {
        {kCodeLibraryShape, square, "library tooling"},
        {kCodeCircle, library, "library tooling"},
        {kCodeSpecial, library, "library tooling"},
        {kCodeSpecial, square, nullptr},
        {kCodeMultipart, library, nullptr},
        {kCodePunch, square, nullptr},
        {kCodeReposition, StationRecord{}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.code << " " << c.tool.ShapeCode << c.tool.Defined);
        // The run is shared by the cases, so warnings of an earlier one would spoil the counts
        // below.
        run.Warnings.clear();
        DrawingEntity e = MakeAt(c.code, 30, 40, c.tool);
        const auto out = Split(SplitEntity, e);
        if (!c.family) {
            EXPECT_TRUE(out.empty());
            EXPECT_TRUE(run.Warnings.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        // No shape library in this suite: the shape stays, untooled, and the run says why.
        DrawingEntity untooled = e;
        // Both tools are cleared in the expected record, since the shape is left untooled as a
        // whole, while its position and code stay as drawn.
        ClearStationRecord(untooled.Tool);
        ClearStationRecord(untooled.Tool2);
        EXPECT_EQ(out[0], untooled);
        ASSERT_EQ(run.Warnings.size(), 1u);
        EXPECT_EQ(run.Warnings[0], "Record 0: left untooled: no shape library for this machine");
    }
}

}  // namespace
}  // namespace tarnivex::test
