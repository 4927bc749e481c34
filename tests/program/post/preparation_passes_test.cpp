#include "program/post/passes/preparation_passes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "drawing/entity_helpers.h"
#include "drawing/lead_records.h"
#include "drawing/leads.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "golden_case.h"
#include "platform/files.h"
#include "program/job/work_files.h"
#include "program/post/run/post_run.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::DrawingBuilder;
using test::MakeAt;
using test::MakeLine;
using test::MakePunch;
using test::MakeTool;

struct Passes {
    Passes() {
        suite.ProgramDirectory = dir.Path() + "/";
        suite.DirectionOption = 1;
        suite.SpecValue[10] = 100;  // clamp values the generator's passes would set; the post's keep theirs
        suite.SpecValue[11] = 900;
    }
    std::string Path() const { return dir / "Progmain.drw"; }
    Drawing Load() {
        Drawing d;
        EXPECT_TRUE(Succeeded(LoadDrawing(Path(), d)));
        return d;
    }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};
};

DrawingEntity Reposition(float distance, float clamp1, float clamp2) {
    DrawingEntity e = MakeAt(kCodeReposition, 0, 0);
    const PointEntityFields reposition(e);
    reposition.MoveDistance() = distance;
    reposition.Clamp1() = clamp1;
    reposition.Clamp2() = clamp2;
    return e;
}

// A drawing with nothing for either splitting pass: punches, untooled and punched profiles, a cut
// profile without leads, patterns, end records and repositions with their own clamp values.
DrawingBuilder Plain() {
    DrawingBuilder b;
    b.Add(MakePunch(10, 10, MakeTool("A", 10, 0, 10)))
        .Add(MakeLine(kCodeLineProfile, 0, 0, 100, 0))
        .Add(MakeLine(kCodeLineProfile, 0, 0, 100, 0, MakeTool("A", 10, 0, 10)))
        .Add(MakeLine(kCodeLineProfile, 0, 10, 100, 10, MakeTool("P", 0.2f, 0, 1)))
        .Add(test::MakeArc(kCodeArcProfile, 50, 50, 20, 0, 90, MakeTool("M", 20, 5, 10)))
        .Add(test::MakeGrid(0, 0, 3, 2, 10, 20, 0, true, MakeTool("B", 5, 5, 10)))
        .Add(MakeLine(kCodeMove, 0, 0, 40, 0))
        .Add(MakeAt(kCodeDwell, 0, 0))
        .Add(MakeAt(322, 0, 0))
        .Add(Reposition(500, 7, 8))
        .Add(MakeAt(kCodeMultipart, 0, 0));
    return b;
}

TEST(PostPreparationPasses, ADrawingWithoutShapesKeepsItsRecordsInOrderThroughBothSplittingPasses) {
    Passes p;
    Plain().Save(p.Path());
    const auto before = ReadFileBytes(p.Path());
    for (auto pass : {AssociativeToolingPass, ShapesPass}) {
        ASSERT_TRUE(Succeeded(pass(p.run, p.Path())));
        EXPECT_EQ(ReadFileBytes(p.Path()), before);
    }
    EXPECT_TRUE(p.run.Warnings.empty());
}

// Total RecordCount + 4, one step per record read (the header first), then 100; the window is
// hidden at the end. The count is what the pass wrote.
TEST(PostPreparationPasses, ProgressAndRecordCountOfTheSplittingPasses) {
    Passes p;
    DrawingBuilder b;
    for (int i = 0; i < 93; ++i) b.Add(MakePunch(static_cast<float>(i), 0, MakeTool("A", 10, 0, 10)));
    b.Add(MakeAt(kCodeSpecial, 0, 0)).Add(MakeAt(173, 0, 0));  // 96 records, two of them dropped
    const struct {
        Status (*pass)(HitsRun&, const std::string&);
        const char* caption;
        std::int32_t count;
    } cases[] = {{AssociativeToolingPass, "Processing Associative Tooling", 94}, {ShapesPass, "Processing Shapes", 94}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        b.Save(p.Path());
        p.ui.progress.clear();
        p.ui.captions.clear();
        ASSERT_TRUE(Succeeded(c.pass(p.run, p.Path())));
        EXPECT_EQ(p.ui.captions, Lines{c.caption});
        ASSERT_GE(p.ui.progress.size(), 3u);
        EXPECT_EQ(p.ui.progress.front(), 1);  // done = 1 of 100
        EXPECT_EQ(p.ui.progress[p.ui.progress.size() - 2], 97);
        EXPECT_EQ(p.ui.progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(p.ui.progress.begin(), p.ui.progress.end()));
        EXPECT_FALSE(p.ui.progressVisible);
        EXPECT_EQ(p.Load().Header.RecordCount, c.count);
    }
}

// What each pass selects: the associative tooling pass only "U" and the special shapes; the shapes
// pass also the shapes and the "U" or cut-with-leads profiles. Rectangles are settled only by the
// shapes pass.
TEST(PostPreparationPasses, EachPassSelectsItsOwnRecords) {
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 50, 50, MakeTool("D", 20, 5, 10));
    RectangleFields(rectangle).Length() = 40;
    RectangleFields(rectangle).Width() = 30;
    RectangleFields(rectangle).CornerCode() = 2;
    DrawingEntity cut = MakeLine(kCodeLineProfile, 0, 0, 100, 0, MakeTool("P", 0.2f, 0, 1));
    cut.LeadIn = {1, 5, 90, 0};
    DrawingEntity circle = test::MakeArc(kCodeCircle, 50, 50, 20, 0, 360, MakeTool("P", 0.2f, 0, 1));
    DrawingEntity uLine = MakeLine(kCodeLineProfile, 0, 0, 100, 0, MakeTool("U", 10, 0, 10));
    uLine.Tool.Defined = 0;  // a "U" letter without a tool: split as an untooled line, so kept

    const struct {
        const char* name;
        Status (*pass)(HitsRun&, const std::string&);
        std::vector<int> codes;
        std::size_t warnings;
    } cases[] = {
        {"associative tooling", AssociativeToolingPass, {156, 120, 151, 120}, 0},
        {"shapes", ShapesPass, {225, 120, 120, 130, 120}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Passes p;
        DrawingBuilder().Add(rectangle).Add(cut).Add(MakeAt(172, 0, 0)).Add(circle).Add(uLine).Save(p.Path());
        ASSERT_TRUE(Succeeded(c.pass(p.run, p.Path())));
        const Drawing out = p.Load();
        std::vector<int> codes;
        for (const DrawingEntity& e : out.Entities) codes.push_back(e.EntityCode);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(p.run.Warnings.size(), c.warnings);
        if (c.pass == ShapesPass) {
            // Punched out by a grid whose rows run the way the settled corner code turned the width.
            EXPECT_EQ(GridFields(out.Entities[0]).RowPitch(), -5.0f);
        } else {
            EXPECT_EQ(RectangleFields(out.Entities[0]).CornerCode(), 2);
        }
    }
}

// The corner code is settled before the rectangle is split, and in the drawing's own record: a
// record the pass read that stays past the new count shows it too, one past the old count not.
TEST(PostPreparationPasses, TheRectanglesCornerCodeIsSettledBeforeItIsSplit) {
    Passes p;
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 50, 50, MakeTool("D", 20, 5, 10));
    RectangleFields(rectangle).Length() = 40;
    RectangleFields(rectangle).Width() = 30;
    RectangleFields(rectangle).CornerCode() = 2;
    rectangle.Side = 1;  // nibbled outside: four strokes
    const DrawingEntity special = MakeAt(kCodeSpecial, 0, 0), special174 = MakeAt(174, 0, 0);
    Drawing d = DrawingBuilder().Add(special).Add(special174).Add(special).Add(special174).Add(rectangle).Add(rectangle).Build();
    d.Header.RecordCount = 6;  // the last rectangle lies past the count
    {
        DrawingFile file;
        ASSERT_TRUE(file.Open(p.Path(), DrawingFile::Mode::Create));
        ASSERT_TRUE(file.Write(1, d.Header));
        for (std::size_t i = 0; i < d.Entities.size(); ++i) ASSERT_TRUE(file.Write(static_cast<std::int32_t>(i) + 2, d.Entities[i]));
        ASSERT_TRUE(file.Close());
    }
    ASSERT_TRUE(Succeeded(ShapesPass(p.run, p.Path())));
    DrawingFile file;
    DrawingHeader header;
    ASSERT_TRUE(file.Open(p.Path(), DrawingFile::Mode::Read));
    ASSERT_TRUE(file.ReadHeader(header));
    EXPECT_EQ(header.RecordCount, 5);
    ASSERT_EQ(file.RecordsOnFile(), 7);
    DrawingEntity e;
    // Split with the width turned: the second side runs down.
    for (std::int32_t r = 2; r <= 5; ++r) {
        ASSERT_TRUE(file.Read(r, e));
        EXPECT_EQ(e.EntityCode, kCodeLineProfile);
    }
    ASSERT_TRUE(file.Read(3, e));
    EXPECT_EQ(LineFields(e).Length(), 30.0f);
    EXPECT_EQ(LineFields(e).Direction(), 270.0f);
    ASSERT_TRUE(file.Read(6, e));
    EXPECT_EQ(e.EntityCode, kCodeRectangle);
    EXPECT_EQ(RectangleFields(e).Width(), -30.0f);
    EXPECT_EQ(RectangleFields(e).CornerCode(), -1);
    ASSERT_TRUE(file.Read(7, e));
    EXPECT_EQ(RectangleFields(e).Width(), 30.0f);
    EXPECT_EQ(RectangleFields(e).CornerCode(), 2);
    EXPECT_TRUE(p.run.Warnings.empty());
}

TEST(PostPreparationPasses, TransposeGridsTurnsAStoredTurnedGridBack) {
    Passes p;
    DrawingEntity grid = test::MakeGrid(0, 0, 5, 3, 10, 20, 0, true, MakeTool("B", 5, 5, 10));
    DrawingBuilder().Add(grid).Add(MakePunch(1, 1, MakeTool("A", 10, 0, 10))).Save(p.Path());
    ASSERT_TRUE(Succeeded(TransposeGrids(p.run, p.Path())));
    EXPECT_EQ(p.ui.captions, Lines{"Processing Grids"});
    const DrawingEntity out = p.Load().Entities[0];
    const GridFields plain(out);
    EXPECT_EQ(plain.HitsPerRow(), 3);
    EXPECT_EQ(plain.Rows(), 5);
    EXPECT_EQ(plain.Pitch(), -20.0f);
    EXPECT_EQ(plain.RowPitch(), 10.0f);
    EXPECT_EQ(plain.RowDirection(), 270.0f);
    EXPECT_EQ(plain.Turned(), 0);
}

TEST(PostPreparationPasses, ShapesPassOnCopyFindsWhereThePartStarts) {
    Passes p;
    const std::string part = p.dir / "Part.drw";
    DrawingEntity stop = MakeAt(kCodeStop, 5, 5);  // a stop without a position is passed over
    DrawingEntity circle = test::MakeArc(kCodeCircle, 50, 40, 20, 0, 360, MakeTool("P", 0.2f, 0, 1));
    circle.LeadIn = {1, 5, 0, 0};
    DrawingBuilder().Add(MakeAt(kCodeDwell, 0, 0)).Add(stop).Add(circle).Save(part);
    const auto before = ReadFileBytes(part);
    const Result<PartStart> start = ShapesPassOnCopy(p.run, part);
    ASSERT_TRUE(start) << start.Failure().Text();
    // The circle is cut from the start of its lead-in.
    BindEntity(circle, p.run.Bind);
    DrawingEntity lead;
    BuildLeadRecord(kLeadIn, circle, lead, p.run.Bind);
    EXPECT_EQ(start->X, LineFields(lead).WorkStart().X);
    EXPECT_EQ(start->Y, LineFields(lead).WorkStart().Y);
    EXPECT_EQ(p.ui.captions, Lines(3, "Processing Shapes"));
    EXPECT_EQ(ReadFileBytes(part), before);
    EXPECT_FALSE(FileExists(p.dir / "WormTemp.drw"));

    PointEntityFields(stop).WithPosition() = 1;
    DrawingBuilder().Add(stop).Add(circle).Save(part);
    const Result<PartStart> atStop = ShapesPassOnCopy(p.run, part);
    ASSERT_TRUE(atStop);
    EXPECT_EQ(atStop->X, 5.0f);
    EXPECT_EQ(atStop->Y, 5.0f);

    // No part, or a part with nothing positioned: (0, 0).
    for (const std::string& path : {p.dir / "Absent.drw", DrawingBuilder().Add(MakeAt(kCodeDwell, 0, 0)).Save(part)}) {
        const Result<PartStart> none = ShapesPassOnCopy(p.run, path);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->X, 0.0f);
        EXPECT_EQ(none->Y, 0.0f);
        EXPECT_FALSE(FileExists(p.dir / "WormTemp.drw"));
    }
}

// The passes that follow the multipart explosion, on "Progmain.drw": on a punching machine library
// tooling and shapes first, then on every machine the grid example (counts 5 by 3, 10 and 20 at
// angle 0, turned, becomes 3 by 5, -20 and 10 at 270) and the cruciform hits.
TEST(PostPreparationPasses, AfterTheExplosionGridsAndCruciformsOnEveryMachine) {
    for (const std::int16_t type : {20, 1}) {
        SCOPED_TRACE(type);
        Passes p;
        p.suite.MachineTypeCode = type;
        PostRun run;
        run.Files.DrawingFile = p.Path();
        DrawingEntity cross = test::MakeArc(kCodeArcProfile, 50, 50, 20, 0, 90, MakeTool("M", 20, 5, 10));
        cross.Side = 1;
        DrawingBuilder()
            .Add(MakeAt(kCodeSpecial, 0, 0))
            .Add(test::MakeGrid(0, 0, 5, 3, 10, 20, 0, true, MakeTool("B", 5, 5, 10)))
            .Add(cross)
            .Save(p.Path());
        PrepareExplodedDrawing(p.suite, p.ui, run);
        const bool punching = type == 20;
        EXPECT_EQ(p.ui.captions, punching ? (Lines{"Processing Associative Tooling", "Processing Shapes", "Processing Grids",
                                                   "Processing Cruciforms"})
                                          : (Lines{"Processing Grids", "Processing Cruciforms"}));
        const Drawing out = p.Load();
        ASSERT_EQ(out.Entities.size(), punching ? 2u : 3u);  // the special shape leaves on a punching machine
        const DrawingEntity& grid = out.Entities[punching ? 0 : 1];
        const GridFields rows(grid);
        EXPECT_EQ(rows.HitsPerRow(), 3);
        EXPECT_EQ(rows.Rows(), 5);
        EXPECT_EQ(rows.Pitch(), -20.0f);
        EXPECT_EQ(rows.RowPitch(), 10.0f);
        EXPECT_EQ(rows.RowDirection(), 270.0f);
        EXPECT_EQ(rows.Turned(), 0);
        EXPECT_EQ(out.Entities.back().EntityCode, kCodePunch);
    }
}

// The punching road reads the drawing once to see whether its passes have anything to do: a
// drawing without library tooling, special shapes or cruciform arcs is left as it is, not even
// written again (the same file), with both passes' progress shown; one record for either pass
// runs it.
TEST(PostPreparationPasses, APunchingDrawingWithNothingForItsPassesIsOnlyRead) {
    const auto fileId = [](const std::string& path) {
        struct stat s {};
        EXPECT_EQ(::stat(path.c_str(), &s), 0);
        return s.st_ino;
    };
    DrawingEntity cross = test::MakeArc(kCodeArcProfile, 50, 50, 20, 0, 90, MakeTool("M", 20, 5, 10));
    cross.Side = 1;
    const struct {
        const char* what;
        std::vector<DrawingEntity> extra;
        bool rewritten;
        std::size_t entities;
    } cases[] = {
        {"nothing to do", {}, false, 6},
        {"a special shape", {MakeAt(kCodeSpecial, 0, 0)}, true, 6},
        {"a cruciform arc", {cross}, true, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Passes p;
        p.suite.MachineTypeCode = 20;
        PostRun run;
        run.Files.DrawingFile = p.Path();
        DrawingBuilder b;
        b.Add(MakePunch(10, 10, MakeTool("A", 10, 0, 10)))
            .Add(MakeLine(kCodeLineProfile, 0, 0, 100, 0, MakeTool("A", 10, 0, 10)))
            .Add(MakeLine(kCodeLineProfile, 0, 10, 100, 10, MakeTool("P", 0.2f, 0, 1)))
            .Add(test::MakeArc(kCodeArcProfile, 50, 50, 20, 0, 90, MakeTool("A", 10, 0, 10)))
            .Add(test::MakeGrid(0, 0, 5, 3, 10, 20, 0, false, MakeTool("B", 5, 5, 10)))
            .Add(Reposition(500, 7, 8));
        for (const DrawingEntity& e : c.extra) b.Add(e);
        b.Save(p.Path());
        const auto before = ReadFileBytes(p.Path());
        const auto id = fileId(p.Path());
        PreparePunchingDrawing(p.suite, p.ui, run);
        EXPECT_EQ(p.ui.captions, (Lines{"Processing Associative Tooling", "Processing Cruciforms"}));
        EXPECT_FALSE(p.ui.progressVisible);
        EXPECT_TRUE(run.Warnings.empty());
        EXPECT_EQ(fileId(p.Path()) != id, c.rewritten);
        const Drawing out = p.Load();
        EXPECT_EQ(out.Entities.size(), c.entities);
        if (!c.rewritten) {
            EXPECT_EQ(ReadFileBytes(p.Path()), before);
        }
        if (c.extra.size() == 1 && c.extra[0].EntityCode == kCodeArcProfile) {
            EXPECT_EQ(out.Entities.back().EntityCode, kCodePunch);
        }
    }
}

// The run on a case folder of the golden cases, with a failing write in its punching passes.
TEST(PostPreparationPasses, APassThatCannotWriteStopsTheRunAndLeavesTheDrawing) {
    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    PostRun run;
    const test::GoldenSetup setup = test::PrepareCase("preparation-passes", dir, suite, run, ui);
    // A drawing too large for the limit, which the job files and definition copies stay within.
    DrawingBuilder big;
    big.Material("MILD STEEL 2").Sheet(1250, 2500);
    big.Add(MakeAt(kCodeSpecial, 0, 0));
    for (int i = 0; i < 200; ++i) big.Add(MakePunch(static_cast<float>(i), 0, MakeTool("A", 10, 0, 10)));
    const std::string drawing = big.Save(setup.programDirectory + "Progmain.drw");
    const auto before = ReadFileBytes(drawing);
    ui.Answer(MessageAnswer::Ok);
    int status = 0;
    {
        const test::FileSizeLimit limit(64 * 1024);
        status = RunPost(suite, ui, run);
    }
    EXPECT_EQ(status, 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Post Processor");
    const std::string& text = ui.messages[0].text;
    EXPECT_EQ(text.rfind(drawing, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 17), "\n\nProgram Aborted") << text;
    EXPECT_EQ(ReadFileBytes(drawing), before);
    EXPECT_FALSE(FileExists(setup.jobStem + ".prg"));
    EXPECT_FALSE(FileExists(setup.jobStem + ".rpt"));
    EXPECT_FALSE(FileExists(setup.programDirectory + "Progmain.prg"));
}

// The auto-kerf road runs both splitting passes before the kerf. Path errors (an arc whose inside
// offset vanishes) show the kerf message and end the run: the kerf drawing is complete, the
// working drawing keeps what the passes made of it, and nothing reaches the job.
TEST(PostPreparationPasses, TheAutoKerfRoadSplitsBeforeTheKerfAndStopsOnPathErrors) {
    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    PostRun run;
    const test::GoldenSetup setup = test::PrepareCase("preparation-passes", dir, suite, run, ui);
    suite.MachineDescription = "Pacer Laser";
    // The job names the machine it was made for.
    ASSERT_TRUE(WriteProgramPaths(WorkFiles(setup.programDirectory).ProgramPaths(),
                                  {setup.jobStem, "BRACKET", "JOB1", suite.MachineDescription}));
    suite.DirectionOption = 1;
    DrawingEntity cut = MakeLine(kCodeLineProfile, 0, 0, 100, 0, MakeTool("P", 0.2f, 0, 1));
    cut.LeadIn = {1, 5, 90, 0};
    DrawingEntity small = test::MakeArc(kCodeArcProfile, 200, 200, 2, 0, 90, MakeTool("P", 0.2f, 0, 1));
    small.Side = -1;
    const std::string drawing = DrawingBuilder()
                                    .Material("MILD STEEL 2")
                                    .Add(MakeAt(kCodeSpecial, 0, 0))
                                    .Add(cut)
                                    .Add(small)
                                    .Save(setup.programDirectory + "Progmain.drw");
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(RunPost(suite, ui, run), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Contact Tarnivex");
    EXPECT_EQ(ui.messages[0].text, "Kerf Calculation Errors !\n\nUnable to calculate cutter path due to path errors");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(ui.captions, (Lines{"Processing Associative Tooling", "Processing Shapes"}));
    Drawing out;
    ASSERT_TRUE(Succeeded(LoadDrawing(drawing, out)));
    ASSERT_EQ(out.Entities.size(), 3u);  // the special shape dropped, the lead split off the line
    EXPECT_EQ(LineFields(out.Entities[0]).LeadWhich(), 1);
    EXPECT_EQ(out.Entities[1].LeadIn.Kind, 0);
    Drawing kerf;
    ASSERT_TRUE(Succeeded(LoadDrawing(setup.programDirectory + "Progmain.krf", kerf)));
    EXPECT_EQ(kerf.Entities.size(), 3u);
    EXPECT_EQ(ArcFields(kerf.Entities[2]).Radius(), 2.0f);  // the arc keeps its radius
    EXPECT_FALSE(FileExists(setup.jobStem + ".prg"));
    EXPECT_FALSE(FileExists(dir / "job/Auto-Kerf.drw"));
}

}  // namespace
}  // namespace tarnivex
