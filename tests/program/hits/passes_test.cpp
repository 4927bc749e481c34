/*
 * Checks the passes that read a working drawing record by record and either write a new drawing in
 * its place or change single records in it. RunRewritingPass is first driven with a small test
 * splitter that repeats or removes dwells, which shows record counts, progress, clamp positions
 * and failures apart from any real shape. The shapes, associative tooling, grid, cruciform and
 * rebind passes are then run on drawings built for each case, and finally RunBreakdownPasses over
 * both working drawings. Many tests compare file bytes before and after, since records a pass does
 * not act on must stay exactly as they were.
 */
#include "program/hits/passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "drawing/entity_helpers.h"
#include "fixtures/file_size_limit.h"
#include "platform/files.h"
#include "program/hits/arc_hits.h"
#include "program/hits/split.h"
#include "hits_fixture.h"
#include "fixtures/status_check.h"

namespace tarnivex::test {
namespace {

using Pass = Status (*)(HitsRun&, const std::string&);

// The test splitter's own numbers, kept in two counts a dwell gives no meaning.
std::int16_t& Copies(DrawingEntity& dwell) { return dwell.Counts(1); }
// Both helpers return references into the record, so the splitter can read its instruction from
// the dwell and stamp a number on it without extra state.
std::int16_t& CopyNumber(DrawingEntity& dwell) { return dwell.Counts(2); }

// A dwell written Copies times (0: not at all); every other record unchanged.
void RepeatDwells(PassOutput& output, DrawingEntity& e) {
    // Records other than dwells must be appended here too, because a record the splitter does not
    // append is missing from the new drawing.
    if (e.EntityCode != kCodeDwell) {
        AppendOutputRecord(output, e);
        return;
    }
    // A count of 0 never enters the loop, so the dwell disappears from the output. A count of 3
    // appends it three times, numbered 1, 2 and 3.
    for (int i = 1; i <= Copies(e); ++i) {
        CopyNumber(e) = static_cast<std::int16_t>(i);
        AppendOutputRecord(output, e);
    }
}

DrawingEntity Dwell(std::int16_t copies) {
    DrawingEntity e = MakeAt(kCodeDwell, 5, 5);
    Copies(e) = copies;
    return e;
}

bool NoTemporaryFilesLeft(const std::string& dir) {
    for (const DirEntry& entry : ListDirectory(dir)) {
        std::string name = entry.name;
        // Names are lowered first so that .TMP is found as well. The character is taken as
        // unsigned because tolower is undefined for negative values, which plain char can hold for
        // bytes above 127.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name.find(".tmp") != std::string::npos || name.find('~') != std::string::npos)
            return false;
    }
    return true;
}

using PassFrame = HitsTest;

TEST_F(PassFrame, SplitRecordsMoveTheLaterEntitiesAndSetRecordCount) {
    struct Case {
        std::int16_t copies;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {1, {kCodePunch, kCodeDwell, kCodeMove}},
        {3, {kCodePunch, kCodeDwell, kCodeDwell, kCodeDwell, kCodeMove}},
        {0, {kCodePunch, kCodeMove}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies);
        const std::string path = Builder()
                                     .Add(MakePunch(1, 2))
                                     .Add(Dwell(c.copies))
                                     .Add(MakeLine(kCodeMove, 0, 0, 40, 0))
                                     .Save(dir / "Progsplt.drw");
        ASSERT_TRUE(RunRewritingPass(run, path, "Testing", RepeatDwells));
        const Drawing out = Load(path);
        // The header counts itself, so the expected number is the entities plus one: three dwells
        // between a punch and a move make 5 entities and a RecordCount of 6.
        EXPECT_EQ(out.Header.RecordCount, static_cast<std::int32_t>(c.codes.size()) + 1);
        EXPECT_EQ(Codes(out.Entities), c.codes);
        EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));
    }
}

TEST_F(PassFrame, ShorterOutputLeavesTheOldLastRecordBeyondRecordCount) {
    const std::string path = Builder()
                                 .Add(MakePunch(1, 2))
                                 .Add(Dwell(0))
                                 .Add(MakeLine(kCodeMove, 0, 0, 40, 0))
                                 .Save(dir / "Progsplt.drw");
    // This reads the records physically in the file, beyond RecordCount too, where Load would show
    // only the drawing's valid part.
    const std::vector<DrawingEntity> before = RecordsOnFile(path);
    ASSERT_TRUE(RunRewritingPass(run, path, "Testing", RepeatDwells));
    const std::vector<DrawingEntity> after = RecordsOnFile(path);
    // The file began as header, punch, dwell and move. Removing the dwell lowers RecordCount to 3,
    // but the file keeps its four records, so its size does not tell how many are valid.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0].RecordCount, 3);
    EXPECT_EQ(after[2], before[3]);  // the move, one place nearer the start
    EXPECT_EQ(after[3], before[3]);  // and still at its old place, ignored
}

TEST_F(PassFrame, HeaderOnlyAndNothingSelectedLeaveTheFileAsItWas) {
    const std::string empty = Builder().Material("Steel").Save(dir / "Empty.drw");
    // None of these records gives the shapes pass anything to split: a punch, a line without leads
    // and a grid. A rewritten file would therefore have to match the old one byte for byte.
    const std::string plain = Builder()
                                  .Add(MakePunch(1, 2, MakeTool("B", 5, 5, 10)))
                                  .Add(MakeLine(kCodeLineProfile, 0, 0, 40, 0))
                                  .Add(MakeGrid(0, 0, 3, 2, 10, 20))
                                  .Save(dir / "Plain.drw");
    for (const std::string& path : {empty, plain}) {
        SCOPED_TRACE(path);
        const auto before = ReadFileBytes(path);
        ASSERT_TRUE(ProcessShapes(run, path));
        EXPECT_EQ(ReadFileBytes(path), before);
    }
    EXPECT_EQ(Load(empty).Header.RecordCount, 1);
    EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));
}

TEST_F(PassFrame, ProgressRunsFromOneToTheRecordsReadThenToAHundred) {
    DrawingBuilder builder = Builder();
    // 95 punches and the header make 96 records. After the last one the progress stands at 97: out
    // of 96 + 4 that is 97 percent, and out of 96 + 1 it is 100, as the grid pass expects.
    for (int i = 0; i < 95; ++i) builder.Add(MakePunch(static_cast<float>(i), 0));
    const std::string path = builder.Save(dir / "Progsplt.drw");  // 96 records

    struct Case {
        Pass pass;
        const char* caption;
        int afterLastRecord;  // 97 of RecordCount + 4, 100 of RecordCount + 1
    };
    const Case cases[] = {
        {ProcessShapes, "Processing Shapes", 97},
        {ProcessAssociativeTooling, "Processing Associative Tooling", 97},
        {ProcessCruciforms, "Processing Cruciforms", 97},
        {ProcessGrids, "Processing Grids", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The test window collects over all passes, so its lists and counter are emptied before
        // each one.
        ui.progress.clear();
        ui.captions.clear();
        ui.eventPasses = 0;
        ASSERT_TRUE(c.pass(run, path));
        EXPECT_EQ(ui.captions, std::vector<std::string>{c.caption});
        ASSERT_GE(ui.progress.size(), 2u);
        EXPECT_EQ(ui.progress.front(), 1);
        EXPECT_EQ(ui.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end()));
        EXPECT_NE(std::find(ui.progress.begin(), ui.progress.end(), c.afterLastRecord),
                  ui.progress.end());
        // 97 is the last value before the end only where the bar does not reach 100 itself.
        if (c.afterLastRecord < 100) {
            // The step back by two from the end relies on the check above that at least two values
            // were reported.
            EXPECT_EQ(ui.progress[ui.progress.size() - 2], 97);
        }
        // Events must be handled at least once per record, so the window stays responsive during a
        // long drawing.
        EXPECT_GE(ui.eventPasses, 96);
        EXPECT_FALSE(ui.progressVisible);
    }
}

TEST_F(PassFrame, CopyBackSetsTheClampsOfRepositionsAfreshInEveryPass) {
    auto reposition = [](float distance) {
        DrawingEntity e = MakeAt(kCodeReposition, 0, 0);
        PointEntityFields(e).MoveDistance() = distance;
        return e;
    };
    const std::string path = Builder()
                                 .Add(MakePunch(1, 1))
                                 .Add(reposition(500))
                                 .Add(reposition(300))
                                 .Add(MakeAt(kCodeSheetManipulation, 0, 0))
                                 .Add(reposition(300))
                                 .Save(dir / "Progsplt.drw");
    // The clamps start at 100 and 900, and each reposition subtracts its distance: 500 gives -400
    // and 400, then 300 gives -700 and 100. The sheet manipulation puts them back to 100 and 900,
    // so the last 300 gives -200 and 600.
    const std::vector<std::pair<float, float>> expected = {
        {-400, 400}, {-700, 100}, {100, 900}, {-200, 600}};
    // The second pass reads a drawing that already holds clamp values. Equal results show that the
    // positions are worked out from the start again and not added to the stored ones.
    for (Pass pass : {ProcessShapes, ProcessAssociativeTooling}) {
        ASSERT_TRUE(pass(run, path));
        const Drawing out = Load(path);
        ASSERT_EQ(out.Entities.size(), 5u);
        EXPECT_EQ(PointEntityFields(out.Entities[0]).Clamp1(), 0);  // not a reposition: no clamps
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(PointEntityFields(out.Entities[i + 1]).Clamp1(), expected[i].first) << i;
            EXPECT_EQ(PointEntityFields(out.Entities[i + 1]).Clamp2(), expected[i].second) << i;
        }
    }
}

TEST_F(PassFrame, AFailingPassLeavesTheDrawingAsItWasAndSaysWhy) {
    const std::string path = Builder()
                                 .Add(MakePunch(1, 2))
                                 .Add(Dwell(3))
                                 .Save(dir / "Progsplt.drw");
    const auto before = ReadFileBytes(path);

    // The new drawing cannot be written out: the old one stays whole, nothing is left behind.
    {
        // The finished output would hold five records, the header, the punch and three dwells, so
        // a limit of two makes writing fail partway. The surrounding block ends the limit before
        // the later cases write files of their own.
        const FileSizeLimit limit(2 * DrawingEntity::kSize);
        const Status status = RunRewritingPass(run, path, "Testing", RepeatDwells);
        EXPECT_FALSE(status);
        // The status must name the user's drawing, since that is the file the message is about,
        // whatever name the output was being written under.
        EXPECT_NE(status.File.find("Progsplt.drw"), std::string::npos) << status.Text();
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));

    Status status = Status::Success();
    // The drawing is missing or damaged.
    status = ProcessShapes(run, dir / "Absent.drw");
    EXPECT_FALSE(status);
    EXPECT_NE(status.File.find("Absent.drw"), std::string::npos) << status.Text();
    const std::string damaged = dir.Write("Damaged.drw", std::string(518 + 100, '\0'));
    // A damaged drawing is refused without being trimmed or completed, so its 618 bytes must still
    // be there afterwards.
    EXPECT_FALSE(ProcessGrids(run, damaged));
    EXPECT_EQ(ReadFileBytes(damaged)->size(), 618u);
    EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));
}

TEST_F(PassFrame, TheFinishedOutputTakesTheDrawingsPlaceWhole) {
    const std::string path = Builder()
                                 .Add(MakePunch(1, 2))
                                 .Add(Dwell(3))
                                 .Add(MakeLine(kCodeMove, 0, 0, 40, 0))
                                 .Save(dir / "Progsplt.drw");
    const auto before = ReadFileBytes(path);
    // A second name for the file as it was: a rewrite in place would change what it shows.
    const std::string held = dir / "Held.drw";
    // A hard link shares the file's contents, not just its name. Replacing the drawing gives the
    // old name a new file and leaves the link with the old bytes, while writing into the file
    // would show through both names.
    std::filesystem::create_hard_link(path, held);
    ASSERT_TRUE(RunRewritingPass(run, path, "Testing", RepeatDwells));
    EXPECT_EQ(ReadFileBytes(held), before);
    EXPECT_NE(ReadFileBytes(path), before);
    EXPECT_EQ(Codes(Load(path).Entities),
              (std::vector<int>{kCodePunch, kCodeDwell, kCodeDwell, kCodeDwell, kCodeMove}));
    std::filesystem::remove(held);
    EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));
}

TEST(RectangleNormalisation, MirrorCodesBecomeSignsOfLengthAndWidth) {
    struct Case {
        std::int16_t mirror;
        float length, width;
        std::int16_t after;
        bool rebound;
    };
    // Code 1 changes no sign, 2 negates the width, 3 the length and 4 both. Each of the four then
    // becomes -1, so normalising again would not mirror twice. Codes -1, 0 and 7 leave the record
    // alone, and it is not bound again.
    const Case cases[] = {
        {-1, 40, 20, -1, false}, {0, 40, 20, 0, false},   {1, 40, 20, -1, true},
        {2, 40, -20, -1, true},  {3, -40, 20, -1, true},  {4, -40, -20, -1, true},
        {7, 40, 20, 7, false},
    };
    const BindContext context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mirror);
        DrawingEntity r = MakeAt(kCodeRectangle, 50, 50);
        const RectangleFields rect(r);
        rect.Length() = 40;
        rect.Width() = 20;
        rect.CornerCode() = c.mirror;
        NormaliseRectangle(r, context);
        EXPECT_EQ(rect.Length(), c.length);
        EXPECT_EQ(rect.Width(), c.width);
        EXPECT_EQ(rect.CornerCode(), c.after);
        // Binding fills the extents, which an untouched record leaves empty.
        EXPECT_EQ(r.Extent1(2) != Point{}, c.rebound);
    }
}

using ShapesPass = HitsTest;

TEST_F(ShapesPass, HandsOnShapesAndLeadedCutProfilesOnly) {
    const StationRecord cut = MakeTool("P", 0, 0, 1);
    const StationRecord square = MakeTool("B", 10, 10, 10);
    // The two numbers are lead kinds, 1 for a lead that is written as a line and 0 for none. The
    // other values are the same in each case, so only the kinds decide how many records come out.
    auto withLeads = [](DrawingEntity e, std::int16_t in, std::int16_t out) {
        e.LeadIn = {in, 5, 90, 0};
        e.LeadOut = {out, 5, 270, 0};
        e.EndAction = {kActionStop, 0};
        return e;
    };
    struct Case {
        const char* what;
        DrawingEntity entity;
        std::vector<int> codes;
    };
    // A lead becomes its own line only with the cutting tool: before the profile for a lead-in,
    // after it for a lead-out. The punched line has both leads and remains one record. The
    // undefined shape is removed, so its drawing ends up with no entities.
    const Case cases[] = {
        {"cut line without leads", MakeLine(kCodeLineProfile, 0, 0, 50, 0, cut),
         {kCodeLineProfile}},
        {"cut line with a lead-in",
         withLeads(MakeLine(kCodeLineProfile, 0, 0, 50, 0, cut), 1, 0),
         {kCodeLineProfile, kCodeLineProfile}},
        {"cut arc with a lead-out", withLeads(MakeArc(kCodeArcProfile, 0, 0, 20, 0, 90, cut), 0, 1),
         {kCodeArcProfile, kCodeLineProfile}},
        {"punched line with a lead is no cut profile",
         withLeads(MakeLine(kCodeLineProfile, 0, 0, 50, 0, square), 1, 1), {kCodeLineProfile}},
        {"undefined shape", MakeAt(kCodeSpecial, 10, 10), {}},
        {"grid", MakeGrid(0, 0, 3, 2, 10, 20, 0, true, square), {kCodeGridPattern}},
        {"multipart call", MakeMultipart("Part1", 0, 0), {kCodeMultipart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Builder().Add(c.entity).Save(dir / "Progsplt.drw");
        ASSERT_TRUE(ProcessShapes(run, path));
        EXPECT_EQ(Codes(Load(path).Entities), c.codes);
    }
}

TEST_F(ShapesPass, AssociativeToolingCopiesEverythingButUToolingNormalisingRectangles) {
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 50, 50, MakeTool("B", 10, 10, 10));
    RectangleFields(rectangle).Length() = 40;
    RectangleFields(rectangle).Width() = 20;
    // Code 3 stands for a negated length, so the pass should write -40 with code -1 and leave the
    // rectangle whole instead of splitting it.
    RectangleFields(rectangle).CornerCode() = 3;
    DrawingEntity call = MakeMultipart("Part1", 0, 0);
    call.Tool = MakeTool("U", 0, 0, 10);
    const std::string path = Builder()
                                 .Add(rectangle)
                                 .Add(call)
                                 .Add(MakeAt(kCodeSpecial, 10, 10))
                                 .Save(dir / "Progsplt.drw");
    ASSERT_TRUE(ProcessAssociativeTooling(run, path));
    const Drawing out = Load(path);
    // The undefined shape survives this pass, although the shapes pass removes it, and the call
    // with the U tool is copied like the rest.
    ASSERT_EQ(Codes(out.Entities), (std::vector<int>{kCodeRectangle, kCodeMultipart, kCodeSpecial}));
    EXPECT_EQ(RectangleFields(out.Entities[0]).Length(), -40);
    EXPECT_EQ(RectangleFields(out.Entities[0]).CornerCode(), -1);
    EXPECT_EQ(out.Entities[1].Tool.ShapeCode, "U");
}

using InPlacePasses = HitsTest;

TEST_F(InPlacePasses, TurnedGridsWithAToolTakeTheirPlainForm) {
    const StationRecord square = MakeTool("B", 5, 5, 10);
    DrawingEntity turned = MakeGrid(0, 0, 4, 2, 10, 20, 30, true, square);
    // Defined is set to -1 by hand and the record is added raw, so no binding changes it before
    // the grid pass reads it.
    turned.Tool.Defined = -1;
    DrawingEntity untooled = MakeGrid(0, 0, 4, 2, 10, 20, 30, true);
    DrawingEntity plain = MakeGrid(0, 0, 4, 2, 10, 20, 30, false, square);
    const std::string path = Builder()
                                 .AddRaw(turned)
                                 .AddRaw(untooled)
                                 .AddRaw(plain)
                                 .Save(dir / "Progsplt.drw");
    ASSERT_TRUE(ProcessGrids(run, path));
    const Drawing out = Load(path);
    ASSERT_EQ(out.Entities.size(), 3u);
    const DrawingEntity& g = out.Entities[0];
    const GridFields grid(g);
    // The plain form describes the same holes with rows and columns exchanged. Four hits of 10 in
    // two rows of 20 become two hits in four rows. The row direction is 30 - 90 = -60, stored as
    // 300, and a pitch of -20 at 300 degrees is 20 at 120 degrees, the old way from row to row.
    EXPECT_EQ(grid.Pitch(), -20);
    EXPECT_EQ(grid.RowPitch(), 10);
    EXPECT_EQ(grid.RowDirection(), 300);
    EXPECT_EQ(grid.HitsPerRow(), 2);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Turned(), 0);
    EXPECT_EQ(g.Extent1, turned.Extent1);  // written back without binding
    // Each of the other two lacks one condition, a tool or the turned flag, so both must come back
    // equal in every field.
    EXPECT_EQ(out.Entities[1], untooled);
    EXPECT_EQ(out.Entities[2], plain);
    EXPECT_EQ(out.Header.RecordCount, 4);
}

TEST_F(InPlacePasses, ADrawingWithNothingToChangeIsOnlyRead) {
    const std::string path = Builder()
                                 .Add(MakeGrid(0, 0, 4, 2, 10, 20, 30, false))
                                 .Add(MakeArc(kCodeArcProfile, 0, 0, 10, 0, 45,
                                              MakeTool("M", 10, 10, 10)))
                                 .Save(dir / "Progsplt.drw");
    // Equal bytes alone would also pass if the same contents were written again; an unchanged
    // write time shows that the file was not written at all.
    const auto before = std::filesystem::last_write_time(path);
    const auto bytes = ReadFileBytes(path);
    ASSERT_TRUE(ProcessGrids(run, path));
    ASSERT_TRUE(ProcessCruciforms(run, path));
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));
}

TEST_F(InPlacePasses, RecordsAroundAChangeKeepEveryByte) {
    // Records a pass does not act on are carried as read, before the first change and after.
    const StationRecord square = MakeTool("B", 5, 5, 10);
    DrawingEntity turned = MakeGrid(0, 0, 4, 2, 10, 20, 30, true, square);
    turned.Tool.Defined = -1;
    DrawingEntity named = MakePunch(7, 8, square);
    // The text fills its whole width with a byte above 127, so padding, trimming or a character
    // conversion on the way through would alter the record.
    named.Text = std::string(DrawingEntity::kTextWidth, '\xE9');  // not a blank text
    const DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, square);
    const std::string path = Builder()
                                 .Add(named)
                                 .Add(line)
                                 .AddRaw(turned)
                                 .Add(MakeArc(kCodeArcProfile, 0, 0, 10, 0, 45, square))
                                 .Add(named)
                                 .Save(dir / "Progsplt.drw");
    auto bytesOf = [](const std::string& file) {
        // A failed read is recorded with EXPECT because ASSERT cannot be used in a function that
        // returns a value. The lambda then returns an empty string, which the size checks after it
        // catch.
        const Result<std::string> read = ReadFileBytes(file);
        EXPECT_TRUE(read.Ok());
        return read.Ok() ? *read : std::string();
    };
    // Records are numbered from 1, the header being record 1, so record n starts at (n - 1) times
    // the record size.
    auto record = [](const std::string& bytes, std::size_t n) {
        return bytes.substr((n - 1) * DrawingEntity::kSize, DrawingEntity::kSize);
    };
    const std::string before = bytesOf(path);
    ASSERT_TRUE(ProcessGrids(run, path));
    std::string after = bytesOf(path);
    ASSERT_EQ(after.size(), before.size());
    // The turned grid is the third entity and so record 4, the only one allowed to differ. The
    // header is compared as well, since an in-place change leaves the count alone.
    for (std::size_t n : {1u, 2u, 3u, 5u, 6u}) EXPECT_EQ(record(after, n), record(before, n)) << n;
    EXPECT_NE(record(after, 4), record(before, 4));

    // A rewriting pass writes them through at their new numbers, after what it split.
    DrawingEntity circle = MakeArc(kCodeCircle, 100, 100, 30, 0, 360, MakeTool("A", 10, 10, 10));
    circle.Side = -1;
    const std::string split = Builder().Add(named).Add(circle).Add(line).Add(named).Save(dir / "Progsplt.drw");
    const std::string source = bytesOf(split);
    ASSERT_TRUE(ProcessShapes(run, split));
    after = bytesOf(split);
    const std::size_t records = after.size() / DrawingEntity::kSize;
    ASSERT_GE(records, 5u);
    // The circle at record 3 becomes one or more records, so what followed it is found from the
    // end: the line is next to last and the named punch last. The header is left out because its
    // RecordCount may change.
    EXPECT_EQ(record(after, 2), record(source, 2));
    EXPECT_EQ(record(after, records - 1), record(source, 4));
    EXPECT_EQ(record(after, records), record(source, 5));
}

using Rebind = HitsTest;

TEST_F(Rebind, LinesOfADrawingForTheOtherDirectionOptionAreTurnedOnce) {
    const StationRecord square = MakeTool("B", 5, 5, 10);
    DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, square);
    line.Side = 1;
    DrawingEntity multipartLine = MakeLine(kCodeProfile521, 0, 0, 0, 50, square);
    multipartLine.Side = -1;
    DrawingEntity arc = MakeArc(kCodeArcProfile, 0, 0, 10, 0, 90, square);
    arc.Side = 1;
    const std::string path =
        Builder().Add(line).Add(multipartLine).Add(arc).Save(dir / "Progmain.drw");  // option 1
    const Drawing before = Load(path);

    suite.DirectionOption = 0;
    // The run is built after the option has been changed, so it works for option 0 from the start,
    // while the drawing was saved under option 1.
    HitsRun other(suite, ui);
    // The first round turns the sides of both lines, 1 to -1 and -1 to 1. The second must
    // recognise the drawing as already converted, or it would turn them back. The arc keeps its
    // side in both rounds.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(RebindFile(other, path));
        const Drawing out = Load(path);
        EXPECT_EQ(out.Header.EndsInside, 0);
        EXPECT_EQ(out.Entities[0].Side, -1);
        EXPECT_EQ(out.Entities[1].Side, 1);
        EXPECT_EQ(out.Entities[2], before.Entities[2]);
    }
}

TEST_F(Rebind, ADrawingForTheMachinesOptionIsNotWritten) {
    DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, MakeTool("B", 5, 5, 10));
    line.Side = 1;
    const std::string current = Builder().Add(line).Save(dir / "Current.drw");
    // An older file with no marker and a side flag of 1 was made for option 1.
    Drawing older = Builder().Kind(500).Add(line).Build();
    // The header is altered after Build and the drawing saved directly, so the builder cannot put
    // its own values back.
    older.Header.EndsInside = 0;
    older.Header.Side = 1;
    ASSERT_TRUE(Succeeded(SaveDrawing(dir / "Older.drw", older)));

    for (const std::string& path : {current, dir / "Older.drw"}) {
        SCOPED_TRACE(path);
        const auto bytes = ReadFileBytes(path);
        ASSERT_TRUE(RebindFile(run, path));
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
}

using ProgramCreation = HitsTest;

TEST_F(ProgramCreation, RunsThePassesOverBothWorkingDrawings) {
    const StationRecord square = MakeTool("B", 5, 5, 10);
    DrawingEntity grid = MakeGrid(0, 0, 4, 2, 10, 20, 30, true, square);
    grid.Tool.Defined = -1;
    DrawingEntity line = MakeLine(kCodeLineProfile, 0, 0, 50, 0, MakeTool("P", 0, 0, 1));
    line.LeadIn = {1, 5, 90, 0};
    // The passes change the split drawing and may replace the main one, so both files are built
    // anew for each setting.
    for (bool ge550 : {false, true}) {
        SCOPED_TRACE(ge550);
        const std::string main = Builder().Add(MakePunch(1, 1)).Save(dir / "Progmain.drw");
        const std::string split =
            Builder().AddRaw(grid).Add(line).Add(MakePunch(2, 2)).Save(dir / "Progsplt.drw");
        const auto mainBefore = ReadFileBytes(main);
        suite.Ge550Control = ge550;

        ASSERT_TRUE(RunBreakdownPasses(run));
        const Drawing out = Load(split);
        // The grid stays one record in its plain form, and the lead-in is written as a line before
        // the line it belongs to. That makes four entities out of three.
        EXPECT_EQ(Codes(out.Entities), (std::vector<int>{kCodeGridPattern, kCodeLineProfile,
                                                         kCodeLineProfile, kCodePunch}));
        EXPECT_EQ(GridFields(out.Entities[0]).Turned(), 0);
        EXPECT_EQ(LineFields(out.Entities[1]).LeadWhich(), 1);  // the lead-in record
        // With this control setting the main drawing ends up as an exact copy of the finished
        // split drawing; without it the passes must not touch the main drawing.
        if (ge550) {
            EXPECT_EQ(ReadFileBytes(main), ReadFileBytes(split));
        } else {
            EXPECT_EQ(ReadFileBytes(main), mainBefore);
        }
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_TRUE(NoTemporaryFilesLeft(dir.Path()));
    }
}

TEST_F(ProgramCreation, AFailingPassEndsTheRunWithItsCause) {
    Builder().Add(MakePunch(1, 1)).Save(dir / "Progmain.drw");
    dir.Write("Progsplt.drw", std::string(100, 'x'));  // not whole records
    // The answer is queued before the run because the failure message asks for one while the
    // passes are still being carried out.
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(RunBreakdownPasses(run));
    // One message means that the run stopped at the first failure; going on to further passes over
    // the same broken file would report it again.
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& text = ui.messages[0].text;
    const std::string tail = "\n\nProgram Creation Aborted";
    // The longer text is required first because the sizes are unsigned: for a shorter text the
    // subtraction below would wrap round to a huge position.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("Progsplt.drw"), std::string::npos) << text;
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
}

}  // namespace
}  // namespace tarnivex::test
