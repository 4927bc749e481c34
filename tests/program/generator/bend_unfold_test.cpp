/*
 * Runs the unfolding pass on small drawings in a temporary folder and compares what it leaves on
 * disk with positions worked out by hand. A typical test writes the bend table, saves a drawing,
 * writes the bend files that list the records each bend moves, calls ProcessBends and reads the
 * target drawing back. Record numbers in those lists count the header as record 1, so the first
 * entity added is record 2. A pass can delete bend files and overwrite its source, so a test that
 * runs it again must write both anew first. One test calls DeleteBendFiles directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bend_fixture.h"
#include "common/angles.h"
#include "fixtures/status_check.h"
#include "program/generator/bend_unfold.h"
#include "program/job/work_files.h"

namespace tarnivex {
namespace {

using test::BendTest;
using test::MakeBendLine;
using test::MakePunch;

std::vector<std::int16_t> Codes(const Drawing& d) {
    std::vector<std::int16_t> codes;
    for (const DrawingEntity& e : d.Entities) codes.push_back(e.EntityCode);
    return codes;
}

// Also holds for a pass that had nothing to do, such as one with a missing source, so it shows
// only that nothing was refused or failed; the caller must check the drawing itself.
void ExpectUnfolded(const BendPassResult& result) {
    EXPECT_FALSE(result.Refused);
    EXPECT_TRUE(Succeeded(result.Outcome));
}

TEST_F(BendTest, PassDropsEveryBendLineAndCountsTheRecordsItWrote) {
    WriteAllowance90(2);
    DrawingEntity inactive = MakeBendLine(2, 0, 300, 1000, 300, 90);
    BendLineFields(inactive).Active() = 0;
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0)).Add(inactive);
    // Bend 3 is active but gets no bend file: its line must still be dropped, and the pass must
    // not fail over it.
    builder.Add(MakePunch(300, 300)).Add(MakePunch(50, 50)).Add(MakeBendLine(3, 0, 400, 1000, 400, 90));
    builder.Save(Stem() + ".drw");
    ListIn(1, {4});
    // If the inactive bend counted, its direction of 90 degrees would take the punches to (302,
    // 302) and (50, 52).
    ListIn(2, {4, 5});

    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
    const Drawing d = Read();
    EXPECT_EQ(Codes(d), (std::vector<std::int16_t>{kCodePunch, kCodePunch}));
    // The count includes the header, 1 + 2 punches = 3. The source held six records, so the file
    // size below also shows that no tail of the longer drawing remains.
    EXPECT_EQ(d.Header.RecordCount, 3);
    EXPECT_EQ(FileSize(Stem() + ".drw"), 3 * static_cast<std::int64_t>(DrawingEntity::kSize));
    EXPECT_EQ(d.Entities[0].Points(4), (Point{302, 300}));  // beyond bend 1
    EXPECT_EQ(d.Entities[1].Points(4), (Point{50, 50}));    // only the inactive bend lists it
    // No work drawing is left, and the bend files are gone with the bend lines.
    EXPECT_FALSE(FileExists(context.ProgramDirectory + "Bendtemp.drw"));
    EXPECT_FALSE(FileExists(Stem() + ".b01"));
    EXPECT_FALSE(FileExists(Stem() + ".b02"));
}

// The four punches cover the combinations: listed by both bends, by the first only, by the second
// only and by neither. Bend 1 adds 2 to X and bend 2 adds 2 to Y, so record 4 goes from (300, 300)
// to (302, 302).
TEST_F(BendTest, HoleListedByTwoBendsMovesByTheSumOfBoth) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0));
    builder.Add(MakeBendLine(2, 0, 200, 1000, 200, 90)).Add(MakePunch(300, 300)).Add(MakePunch(300, 100));
    builder.Add(MakePunch(50, 300)).Add(MakePunch(50, 50));
    builder.Save(Stem() + ".drw");
    ListIn(1, {4, 5});
    ListIn(2, {4, 6});

    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
    const Drawing d = Read();
    ASSERT_EQ(d.Entities.size(), 4u);
    EXPECT_EQ(d.Entities[0].Points(4), (Point{302, 302}));
    EXPECT_EQ(d.Entities[1].Points(4), (Point{302, 100}));
    EXPECT_EQ(d.Entities[2].Points(4), (Point{50, 302}));
    EXPECT_EQ(d.Entities[3].Points(4), (Point{50, 50}));
    EXPECT_EQ(d.Entities[0].Extent1(1), (Point{302, 302}));  // bound again at its new place
}

// The side that moves lies opposite the displacement. With the bend at x = 50, direction 180 takes
// the end from 100 to 98, while direction 0 takes the start from 0 to 2; the length becomes 98
// either way. Direction 90 runs along the bend line, so neither side counts as beyond it and the
// length stays 100.
TEST_F(BendTest, LineProfileAcrossAVerticalBendStretchesOnTheSideBeyondIt) {
    struct Row {
        const char* what;
        float direction;
        Point start, end;
        float length;
    };
    const Row rows[] = {
        {"displacement towards -X: the end moves", 180, {0, 0}, {98, 0}, 98},
        {"displacement towards +X: the start moves", 0, {2, 0}, {100, 0}, 98},
        {"displacement along the line: nothing moves", 90, {0, 0}, {100, 0}, 100},
    };
    WriteAllowance90(2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 50, -100, 50, 100, row.direction));
        builder.Add(test::MakeLine(kCodeLineProfile, 0, 0, 100, 0));
        builder.Save(Stem() + ".drw");
        // Written anew for each row, because the pass of the row before deleted it together with
        // the bend line.
        ListIn(1, {3});
        ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
        const Drawing d = Read();
        ASSERT_EQ(d.Entities.size(), 1u);
        const DrawingEntity& line = d.Entities[0];
        EXPECT_EQ(line.Points(1), row.start);
        EXPECT_EQ(line.Points(3), row.end);
        EXPECT_EQ(line.Params(1), row.length);
        EXPECT_EQ(line.Params(10), 0);
        EXPECT_EQ(line.Extent1(2).X, row.end.X);  // bound again
    }
}

// Lines are split into a fixed and a moving side only at bends along an axis. At other angles both
// ends take the same shift, even though this profile crosses the bend line.
TEST_F(BendTest, ObliqueBendLinesMoveEveryListedLineWhole) {
    WriteAllowance90(2);
    double dx = 0, dy = 0;
    // An allowance of 2 at 315 degrees gives about (1.414, -1.414), so the profile's start goes
    // from (0, 60) to about (1.414, 58.586).
    PolarToCartesian(2, 315, dx, dy);
    struct Row {
        const char* what;
        DrawingEntity bend;
    };
    // The end points still describe a flat line at y = 50; the angle stored below is what sets
    // this row apart from a bend along X.
    DrawingEntity nearlyFlat = MakeBendLine(1, 0, 50, 1000, 50, 315);
    BendLineFields(nearlyFlat).LineAngle() = 359.7f;  // rounds to 360: not along X
    const Row rows[] = {{"a bend line at 45 degrees", MakeBendLine(1, 0, 0, 100, 100, 315)},
                        {"a bend line at 359.7 degrees", nearlyFlat}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(1000, 500).AddRaw(row.bend);
        builder.Add(test::MakeLine(kCodeLineProfile, 0, 60, 100, 40));  // crosses both bend lines
        builder.Save(Stem() + ".drw");
        ListIn(1, {3});
        ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
        const Drawing d = Read();
        ASSERT_EQ(d.Entities.size(), 1u);
        EXPECT_EQ(d.Entities[0].Points(1), (Point{static_cast<float>(dx), static_cast<float>(60 + dy)}));
        EXPECT_EQ(d.Entities[0].Points(3), (Point{static_cast<float>(100 + dx), static_cast<float>(40 + dy)}));
    }
}

TEST_F(BendTest, BendLineAfterAProfileActsOnProfilesButMovesNoPlainRecord) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    // Bend 2 comes first, so that the drawing has a bend to unfold; it lists only itself.
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(2, 0, 900, 1000, 900, 90));
    builder.Add(test::MakeLine(kCodeLineProfile, 0, 0, 100, 0)).Add(MakePunch(300, 300));
    builder.Add(MakeBendLine(1, 50, -100, 50, 100, 180));
    builder.Save(Stem() + ".drw");
    ListIn(2, {2});
    // Bend 1 is record 5, behind both records it lists. The profile's end still moves from 100 to
    // 98, but the punch stays at x = 300 although it is listed too.
    ListIn(1, {3, 4});
    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
    const Drawing d = Read();
    ASSERT_EQ(d.Entities.size(), 2u);
    EXPECT_EQ(d.Entities[0].Points(3), (Point{98, 0}));
    EXPECT_EQ(d.Entities[1].Points(4), (Point{300, 300}));
}

// Spare ties the group together: it holds the record number of the call, here 3, and members with
// that number follow when the call is listed. The call carries the number itself as well, yet must
// move by 2 and not by 4.
TEST_F(BendTest, MultipartGroupMovesWithItsCallOnceEach) {
    WriteAllowance90(2);
    DrawingEntity call = test::MakeMultipart("Part2", 300, 300);
    call.Spare = 3;
    DrawingEntity first = MakePunch(310, 310);
    first.Spare = 3;
    DrawingEntity second = MakePunch(320, 320);
    second.Spare = 3;
    DrawingEntity other = MakePunch(330, 330);
    other.Spare = 4;
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0));
    builder.Add(call).Add(first).Add(second).Add(other);
    builder.Save(Stem() + ".drw");
    ListIn(1, {3});  // only the call is listed

    // The expected place is taken relative to the call as built, so the test does not depend on
    // where the builder puts point 4.
    const float callX = builder.Build().Entities[1].Points(4).X;
    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
    const Drawing d = Read();
    ASSERT_EQ(d.Entities.size(), 4u);
    EXPECT_EQ(d.Entities[0].EntityCode, kCodeMultipart);
    EXPECT_EQ(d.Entities[0].Points(4).X, callX + 2);
    EXPECT_EQ(d.Entities[1].Points(4), (Point{312, 310}));
    EXPECT_EQ(d.Entities[2].Points(4), (Point{322, 320}));
    EXPECT_EQ(d.Entities[3].Points(4), (Point{330, 330}));  // its own code: not listed, stays
    EXPECT_EQ(d.Header.RecordCount, 5);
}

// Growth follows the flag and not the bend files: bend 1 has no list but widens the sheet by its
// allowance, 1000 + 3 = 1003. Bend 2 has no flag, so Y stays 500 although it moves the punch from
// y = 1 to 4.
TEST_F(BendTest, SheetGrowsByTheBendsWithSheetFlags) {
    WriteAllowance90(3);
    DrawingEntity grows = MakeBendLine(1, 100, 0, 100, 500, 0);
    BendLineFields(grows).GrowsX() = 1;
    DrawingEntity flagless = MakeBendLine(2, 0, 200, 1000, 200, 90);
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(grows).Add(flagless).Add(MakePunch(1, 1));
    builder.Save(Stem() + ".drw");
    ListIn(2, {4});
    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
    const Drawing d = Read();
    EXPECT_EQ(d.Header.Params(kHeaderSheetX), 1003);
    EXPECT_EQ(d.Header.Params(kHeaderSheetY), 500);
    EXPECT_EQ(d.Entities[0].Points(4), (Point{1, 4}));
}

TEST_F(BendTest, KeptBendLineMovesByHalfItsAllowanceAndLosesItsFlags) {
    WriteAllowance90(4, 0.25f);
    DrawingEntity bend = MakeBendLine(1, 100, 0, 100, 500, 0);
    BendLineFields(bend).GrowsX() = 1;
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(bend).Add(MakePunch(300, 300));
    builder.Save(Stem() + ".drw");
    ListIn(1, {3});
    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), false));
    const Drawing d = Read();
    ASSERT_EQ(d.Entities.size(), 2u);
    const DrawingEntity& kept = d.Entities[0];
    EXPECT_EQ(kept.EntityCode, kCodeLineLike);
    // Half the allowance plus the table's position constant: 100 + 4 / 2 + 0.25 = 102.25. The
    // punch and the sheet below take the whole allowance of 4 without the constant.
    EXPECT_EQ(kept.Points(1), (Point{102.25f, 0}));
    EXPECT_EQ(kept.Points(3), (Point{102.25f, 500}));
    EXPECT_EQ(BendLineFields(kept).GrowsX(), 0);
    // An inactive bend moves nothing it lists, so the kept line no longer acts as a bend.
    EXPECT_EQ(BendLineFields(kept).Active(), 0);
    EXPECT_EQ(d.Entities[1].Points(4), (Point{304, 300}));
    EXPECT_EQ(d.Header.Params(kHeaderSheetX), 1004);
}

// A bend file has the exact stem, then b in either case and a number of one or two digits that is
// not zero. So b01, b02 and B7 go, while b00 and b123 stay, and Part.b1.b02 belongs to the stem
// Part.b1.
TEST_F(BendTest, BendFilesGoByTheirExtensionOnly) {
    for (const char* name : {"Part.b01", "Part.b02", "Part.B7", "Part.bmp", "Part.BAK", "Part.b00", "Part.b123",
                             "Part.b1.b02", "Other.b01"})
        ASSERT_TRUE(ReplaceFile(context.ProgramDirectory + name, "x"));
    ASSERT_TRUE(Succeeded(DeleteBendFiles(Stem())));
    std::vector<std::string> left;
    for (const auto& e : ListDirectory(context.ProgramDirectory)) left.push_back(e.name);
    // The comparison depends on the order ListDirectory returns, which here ignores case: BAK
    // stands between b123 and bmp.
    EXPECT_EQ(left, (std::vector<std::string>{"Other.b01", "Part.b00", "Part.b1.b02", "Part.b123", "Part.BAK",
                                              "Part.bmp"}));
}

TEST_F(BendTest, ADifferentTargetLosesItsBendFilesAndGetsTheDrawing) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0)).Add(MakePunch(300, 300));
    builder.Save(Stem() + ".drw");
    ListIn(1, {3});
    // A leftover list of the target from before; the pass must take its records from the source's
    // bend files and remove this one.
    ListIn(1, {3}, "Flat");
    ASSERT_TRUE(ReplaceFile(Stem("Flat") + ".drw", "old"));
    ASSERT_TRUE(ReplaceFile(Stem("Flat") + ".bmp", "picture"));

    ExpectUnfolded(ProcessBends(context, Stem(), Stem("Flat"), true));
    const Drawing flat = Read("Flat");
    ASSERT_EQ(flat.Entities.size(), 1u);
    EXPECT_EQ(flat.Entities[0].Points(4), (Point{302, 300}));
    EXPECT_FALSE(FileExists(Stem("Flat") + ".b01"));
    EXPECT_TRUE(FileExists(Stem("Flat") + ".bmp"));
    EXPECT_TRUE(FileExists(Stem() + ".b01"));  // the source keeps its own

    // Without a bend to unfold the source is copied as it is.
    test::DrawingBuilder plain;
    plain.Material("Steel").Sheet(1000, 500).Add(MakePunch(5, 5));
    plain.Save(Stem("Plain") + ".drw");
    ListIn(2, {2}, "Flat");
    ExpectUnfolded(ProcessBends(context, Stem("Plain"), Stem("Flat"), true));
    EXPECT_EQ(ReadFileBytes(Stem("Flat") + ".drw"), ReadFileBytes(Stem("Plain") + ".drw"));
    EXPECT_FALSE(FileExists(Stem("Flat") + ".b02"));
    // Equal stems and nothing to unfold: nothing happens, not even to the bend files.
    const auto before = ReadFileBytes(Stem("Plain") + ".drw");
    // The same kind of leftover that the copy above removed from Flat must survive here, since
    // source and target are one and no bend is unfolded.
    ListIn(2, {2}, "Plain");
    ExpectUnfolded(ProcessBends(context, Stem("Plain"), Stem("Plain"), true));
    EXPECT_EQ(ReadFileBytes(Stem("Plain") + ".drw"), before);
    EXPECT_TRUE(FileExists(Stem("Plain") + ".b02"));
}

// The stems differ only in case. The result is read back as Part, so a pass that left Part.drw as
// it was would show two entities instead of one.
TEST_F(BendTest, ATargetThatIsTheSourceSpelledOtherwiseIsUnfoldedInPlace) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0)).Add(MakePunch(300, 300));
    builder.Save(Stem() + ".drw");
    ListIn(1, {3});
    ExpectUnfolded(ProcessBends(context, Stem(), Stem("PART"), true));
    const Drawing d = Read();
    ASSERT_EQ(d.Entities.size(), 1u);
    EXPECT_EQ(d.Entities[0].Points(4), (Point{302, 300}));
}

// A missing source counts as success with nothing done, so the target must keep both its drawing
// and its bend file.
TEST_F(BendTest, AMissingSourceLeavesTheTargetUntouched) {
    ASSERT_TRUE(ReplaceFile(Stem("Flat") + ".drw", "old"));
    ListIn(1, {3}, "Flat");
    ExpectUnfolded(ProcessBends(context, Stem("Missing"), Stem("Flat"), true));
    EXPECT_EQ(ReadFileBytes(Stem("Flat") + ".drw"), "old");
    EXPECT_TRUE(FileExists(Stem("Flat") + ".b01"));
}

TEST_F(BendTest, AnUntrustedBendFileRefusesBeforeAnyChange) {
    WriteAllowance90(2);
    test::DrawingBuilder builder;
    builder.Material("Steel").Sheet(1000, 500).Add(MakeBendLine(1, 100, 0, 100, 500, 0));
    builder.Add(test::MakeGrid(0, 0, 3, 2, 10, 10)).Add(test::MakeGrid(200, 0, 3, 2, 10, 10));
    builder.Save(Stem() + ".drw");
    ASSERT_TRUE(ReplaceFile(context.ProgramDirectory + "Bendtemp.drw", "stale"));

    // Listed by no bend, a pattern passes as it is.
    ListIn(1, {2});
    ExpectUnfolded(ProcessBends(context, Stem(), Stem(), true));
    const Drawing d = Read();
    ASSERT_EQ(d.Entities.size(), 2u);
    EXPECT_EQ(EntityBytes(d.Entities[1]), EntityBytes(test::DrawingBuilder().Add(test::MakeGrid(200, 0, 3, 2, 10, 10))
                                                          .Build()
                                                          .Entities[0]));
    EXPECT_FALSE(FileExists(context.ProgramDirectory + "Bendtemp.drw"));  // the stale one went

    // The first pass replaced the drawing with its unfolded form and removed the bend file, so
    // both are written again for the refusal.
    builder.Save(Stem() + ".drw");
    // One whole record followed by five stray bytes. The refusal must name this file, leave the
    // source byte for byte as it was and create no target.
    ASSERT_TRUE(ReplaceFile(Stem() + ".b01", BendLineRecordBytes({2, -1}) + "12345"));
    const auto second = ReadFileBytes(Stem() + ".drw");
    const BendPassResult result = ProcessBends(context, Stem(), Stem("Flat"), true);
    EXPECT_TRUE(result.Refused);
    EXPECT_EQ(result.Outcome.File, Stem() + ".b01");
    EXPECT_EQ(ReadFileBytes(Stem() + ".drw"), second);
    EXPECT_FALSE(FileExists(Stem("Flat") + ".drw"));
}

}  // namespace
}  // namespace tarnivex
