// The multipart job of the sample installation, for its punching-and-profiling machine COMBI1.
// Its drawings are binary files under data/sample; they are described here, and a test checks
// that the files are these drawings byte for byte. Program creation's breakdown passes over the
// installed job must give the record dumps recorded under golden/sample_multipart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "drawing/entity_helpers.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "material/material_load.h"
#include "platform/files.h"
#include "platform/process.h"
#include "program/hits/passes.h"
#include "program/job/work_files.h"
#include "fixtures/golden_file.h"
#include "fixtures/record_listing.h"

namespace tarnivex::test {
namespace {

// COMBI1's station types: 1 "A Station" and 2 "B Station" (class 20, turned to any angle),
// 5 "Laser Head" (class 1, the cutting head). A punching tool is described by its library
// record's shape name, as the turret station tool chooser gives it, so that program creation
// finds it in the sample's "Full Library" of COMBI1.
StationRecord Tool(const char* letter, const char* name, float d1, float d2, std::int16_t type,
                   std::int16_t typeClass) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    t.Description = name;
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    t.Dims(1) = d1;
    t.Dims(2) = d2;
    t.Station = {type, typeClass};
    t.SettingsIndex = 1;
    return t;
}

StationRecord Round10() { return Tool("A", "Diameter", 10, 10, 1, 20); }
StationRecord Square10() { return Tool("B", "Square", 10, 10, 2, 20); }
StationRecord Square20() { return Tool("B", "Square", 20, 20, 2, 20); }
StationRecord Laser() { return Tool("P", "Laser Head", 0, 0, 5, 1); }
StationRecord Template(const char* letter) { return Tool(letter, "", 0, 0, 0, 0); }

DrawingBuilder Combi1Drawing() {
    BindContext context;
    context.DirectionOption = 1;  // COMBI1's
    DrawingBuilder b(context);
    b.Material("Default").Thickness(1.5f);
    return b;
}

DrawingEntity CutLine(float x1, float y1, float x2, float y2) {
    DrawingEntity e = MakeLine(kCodeLineProfile, x1, y1, x2, y2, Laser());
    e.Side = 1;
    return e;
}

// 100 x 120, cut out by the laser from a lead-in below its corner at the origin to a lead-out
// beside it; two round holes and a 40 x 20 hole tooled from the shape library (option 1: two
// 20 mm squares).
Drawing Bracket() {
    DrawingEntity slot = MakeAt(kCodeRectangle, 50, 80, Template("U"));
    RectangleFields(slot).Length() = 40;
    RectangleFields(slot).Width() = 20;
    RectangleFields(slot).CornerCode() = -1;
    slot.Side = -1;
    slot.Tool.Station.TypeNumber = 1;
    DrawingEntity first = CutLine(0, 0, 100, 0);
    first.LeadIn = {1, 5, 270, 0};
    DrawingEntity last = CutLine(0, 120, 0, 0);
    last.LeadOut = {1, 5, 180, 0};
    return Combi1Drawing()
        .Sheet(100, 120)
        .Add(MakePunch(25, 30, Round10()))
        .Add(MakePunch(75, 30, Round10()))
        .Add(slot)
        .Add(first)
        .Add(CutLine(100, 0, 100, 120))
        .Add(CutLine(100, 120, 0, 120))
        .Add(last)
        .Build();
}

// 120 x 60: four square holes, a slot nibbled with the round tool, a round hole cut by the laser.
Drawing Cover() {
    DrawingEntity hole = MakeArc(kCodeCircle, 60, 42, 8, 0, 360, Laser());
    hole.Side = -1;
    hole.LeadIn = {1, 4, 0, 0};
    return Combi1Drawing()
        .Sheet(120, 60)
        .Add(MakePunch(15, 15, Square10()))
        .Add(MakePunch(105, 15, Square10()))
        .Add(MakePunch(105, 45, Square10()))
        .Add(MakePunch(15, 45, Square10()))
        .Add(MakeLine(kCodeLineProfile, 35, 20, 85, 20, Round10()))
        .Add(hole)
        .Build();
}

DrawingEntity Call(const char* part, std::int16_t number, float angle) {
    DrawingEntity e = MakeMultipart(part, 0, 0, angle);
    e.Spare = number;
    return e;
}

DrawingEntity Placement(const StationRecord& tool, std::int16_t number, float x, float y,
                        std::int16_t n1, float p1) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeMultipart2;
    e.Spare = number;
    const MultipartFields placement(e);
    placement.Origin() = {x, y};
    placement.CopiesPerRow() = n1;
    placement.Pitch() = p1;
    placement.Rows() = 1;
    CopyStationRecord(tool, e.Tool);
    return e;
}

// Two brackets placed by one template placement, then two covers turned by 90 degrees, placed
// tool by tool by named placements.
Drawing Nest() {
    return Combi1Drawing()
        .Kind(500)
        .Sheet(2500, 1250)
        .Add(Call("Tarnivex\\Bracket", 1, 0))
        .Add(Placement(Template("Z"), 1, 100, 100, 2, 150))
        .Add(Call("Tarnivex\\Cover", 2, 90))
        .Add(Placement(Square10(), 2, 500, 100, 2, 100))
        .Add(Placement(Round10(), 2, 500, 100, 2, 100))
        .Add(Placement(Laser(), 2, 500, 100, 2, 100))
        .Build();
}

// Option 1 of the 40 x 20 hole, drawn for direction 0 about the hole's centre.
Drawing SlotTooling() {
    return Combi1Drawing()
        .Add(MakePunch(-10, 0, Square20()))
        .Add(MakePunch(10, 0, Square20()))
        .Build();
}

const char* const kJob = "data/sample/jobs/COMBI1/Tarnivex/";
const char* const kSlotLibrary = "data/sample/data/Shapes/COMBI1/Rectangle/Inside/40x20/Default/";

std::string Source(const std::string& relative) { return std::string(TARNIVEX_SOURCE_DIR) + "/" + relative; }

TEST(SampleMultipartJob, TheCheckedInDrawingsAreTheOnesDescribedHere) {
    const std::filesystem::path built = std::filesystem::path(TARNIVEX_BINARY_DIR) / "sample_multipart";
    std::filesystem::create_directories(built);
    struct File {
        std::string path;
        Drawing drawing;
    };
    const File files[] = {
        {std::string(kJob) + "Bracket.drw", Bracket()},
        {std::string(kJob) + "Cover.drw", Cover()},
        {std::string(kJob) + "Nest.drw", Nest()},
        {std::string(kSlotLibrary) + "1.drw", SlotTooling()},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.path);
        // This build's file, beside the build, to replace the checked-in one when the
        // description changes on purpose.
        const std::string mine = (built / std::filesystem::path(f.path).filename()).string();
        ASSERT_TRUE(Succeeded(SaveDrawing(mine, f.drawing)));
        const auto expected = ReadFileBytes(Source(f.path));
        if (!expected) {
            ADD_FAILURE() << "missing " << Source(f.path);
            continue;
        }
        EXPECT_TRUE(*expected == *ReadFileBytes(mine)) << "differs from " << mine;
    }
    EXPECT_EQ(*ReadTextLines(Source(std::string(kSlotLibrary) + "Tooling.lkp")),
              (std::vector<std::string>{"Two Squares,1,0,90,A", "******"}));
}

// The sample installed, COMBI1 started with its default material, the job's drawing copied to
// the working drawings as the program generator copies it.
class SampleMultipartRun : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bin = dir / "bin";
        std::filesystem::create_directories(bin);
        SuiteTree::WriteLines(bin + "/Tarniprg", {"#!/bin/sh", "exit 0"});
        std::filesystem::permissions(bin + "/Tarniprg", std::filesystem::perms::owner_all);
        auto install = StartProcess(Source("scripts/install-sample"), {dir / "site", bin}, dir.Path());
        ASSERT_TRUE(install);
        ASSERT_EQ(install->Wait(), 0);
        suite.StartDirectory = dir / "site/program/";
        suite.Variant = ProgramVariant::Tarniprg;
        ASSERT_TRUE(Succeeded(ReadSystemConfig(suite)));
        ASSERT_TRUE(Succeeded(LoadMachine(suite, 2, suite.JobDirectoryName)));
        ASSERT_EQ(suite.MachineStem, "COMBI1");
        LoadMaterialAndLibrary(suite, ui, "Default");
        ASSERT_TRUE(ui.messages.empty());
    }

    void CopyJob() {
        const WorkFiles work(suite.ProgramDirectory);
        const std::string nest = suite.JobRoot + "COMBI1/Tarnivex/Nest.drw";
        ASSERT_TRUE(Succeeded(CopyFileBytes(nest, work.MainDrawing())));
        ASSERT_TRUE(Succeeded(CopyFileBytes(nest, work.SplitDrawing())));
    }

    TempDir dir;
    Suite suite;
    ScriptedUi ui;
};

TEST_F(SampleMultipartRun, ProgramCreationGivesTheRecordedDrawings) {
    CopyJob();
    HitsRun run(suite, ui);
    ASSERT_TRUE(Succeeded(RunBreakdownPasses(run)));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(run.Warnings, std::vector<std::string>{});

    const std::filesystem::path golden = Source("tests/program/hits/golden/sample_multipart");
    const std::filesystem::path actualDir = std::filesystem::path(TARNIVEX_BINARY_DIR) / "sample_multipart";
    std::filesystem::create_directories(actualDir);
    const WorkFiles work(suite.ProgramDirectory);
    for (const auto& [name, path] : {std::pair<std::string, std::string>{"Progmain.txt", work.MainDrawing()},
                                     {"Progsplt.txt", work.SplitDrawing()}}) {
        SCOPED_TRACE(name);
        const std::string actual = DumpFile(path);
        std::ofstream(actualDir / name, std::ios::binary) << actual;
        const auto expected = ReadFileBytes((golden / name).string());
        if (!expected) {
            ADD_FAILURE() << "no recorded dump " << (golden / name);
            continue;
        }
        EXPECT_TRUE(*expected == actual) << Differences(*expected, actual)
                                         << "\nthis build's dump: " << (actualDir / name);
    }
}

TEST_F(SampleMultipartRun, OnAGe550ControlBothDrawingsComeOutEqual) {
    CopyJob();
    suite.Ge550Control = true;
    HitsRun run(suite, ui);
    ASSERT_TRUE(Succeeded(RunBreakdownPasses(run)));
    const WorkFiles work(suite.ProgramDirectory);
    EXPECT_EQ(ReadFileBytes(work.MainDrawing()), ReadFileBytes(work.SplitDrawing()));
    Drawing main;
    ASSERT_TRUE(Succeeded(LoadDrawing(work.MainDrawing(), main)));
    EXPECT_EQ(main.Header.Tag, 0);
}

}  // namespace
}  // namespace tarnivex::test
