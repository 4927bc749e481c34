#include <gtest/gtest.h>

#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

using test::Emitting;
using Lines = std::vector<std::string>;

DrawingEntity Bound(DrawingEntity e) {
    BindEntity(e, BindContext{});
    return e;
}

SequenceTool Line(const std::string& letter, const std::string& description, float d1, std::int16_t station) {
    SequenceTool t;
    t.ShapeCode = letter;
    t.Description = description;
    t.Dims = {d1, 0, 0, 0};
    t.AngleText = "0";
    t.TypeNumber = 1;
    t.Station = station;
    return t;
}

StationRecord Tool(const std::string& letter, const std::string& description, float d1) {
    StationRecord t = test::MakeTool(letter, d1, 0, 10);
    t.Description = description;
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    return t;
}

// An arc with the cruciform's marks: tool letter "M", side 1, sweep -90.
DrawingEntity CruciformArc(std::int16_t code) {
    DrawingEntity e = Bound(test::MakeArc(code, 50, 50, 10, 0, -90, Tool("M", "CROSS 20", 20)));
    e.Side = 1;
    ArcFields(e).WorkStart() = {60, 50};
    return e;
}

TEST(ElementDispatch, ACruciformArcProfileIsPunchedAndTheArcPatternIsNot) {
    Emitting t;
    t.suite.MachineTypeCode = 1;  // a punching machine's cruciform pass has done this before
    t.run.Sequence.Tools = {Line("M", "CROSS 20", 20, 5), Line("B", "CROSS 20", 20, 6)};
    t.run.ToolCount = 2;
    DrawingEntity arc = CruciformArc(kCodeArcProfile);
    t.Post(arc, 2);
    const Lines lines = t.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("CANNED_PUNCH: [BLOCK_NUMBER1] TOOL M14=5 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("CANNED_PUNCH: [BLOCK_NUMBER1] CANNED_PUNCH X60.000 Y50.000 ", 0), 0u) << lines[1];
    EXPECT_EQ(arc.EntityCode, kCodePunch);

    // Anything else goes to the nibbled arc and keeps its code.
    DrawingEntity pattern = CruciformArc(kCodeArcPattern);
    pattern.EntityName = "Arc Pattern";
    EXPECT_EQ(t.StopOf([&] { t.Post(pattern, 3); }), "<no stop>");
    EXPECT_EQ(pattern.EntityCode, kCodeArcPattern);
    // The sweep must be a quarter turn, the side 1, the letter "M".
    for (auto change : {+[](DrawingEntity& e) { ArcFields(e).Sweep() = 90.5f; }, +[](DrawingEntity& e) { e.Side = 0; },
                        +[](DrawingEntity& e) { e.Tool.ShapeCode = "B"; }}) {
        DrawingEntity other = CruciformArc(kCodeArcProfile);
        other.EntityName = "Arc Profile";
        change(other);
        EXPECT_EQ(t.StopOf([&] { t.Post(other, 4); }), "<no stop>");
        EXPECT_EQ(other.EntityCode, kCodeArcProfile);
    }
}

TEST(ElementDispatch, LibraryToolingIsInsertedOnEveryMachineAndNothingElseIs) {
    // Without a shape library nothing is found: the element posts nothing and opens no stream,
    // where a shape with a turret tool posts its shape word.
    const struct {
        std::int16_t code;
        const char* letter;
        bool inserted;
    } cases[] = {
        {kCodeLibraryShape, "U", true}, {kCodeLibraryShape, "D", true}, {kCodeRectangle, "U", true},
        {kCodeCircle, "U", true},       {kCodeLibraryShape, " ", false},
    };
    for (const std::int16_t machine : {20, 40}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.code) + " " + c.letter + " on machine type " + std::to_string(machine));
            test::TempDir dir;
            Emitting t;
            t.suite.MachineTypeCode = machine;
            t.suite.ProgramDirectory = dir.Path();
            dir.Write("AssTool.drw", std::string(518, 'x'));  // an earlier insertion's
            DrawingEntity e;
            e.EntityCode = c.code;
            e.EntityName = "Shown Name";
            if (std::string(c.letter) != " ") e.Tool = Tool(c.letter, "T", 10);
            EXPECT_EQ(t.StopOf([&] { t.Post(e, 5); }), "<no stop>");
            EXPECT_TRUE(t.Lines().empty());
            EXPECT_FALSE(t.run.ToolingStreamOpen);
            EXPECT_EQ(FileExists(dir / "AssTool.drw"), !c.inserted);
        }
    }
}

TEST(ElementDispatch, AToolsSettingsNumberLoadsItsPunchingSettingsBeforeItsEmitter) {
    test::TempDir dir;
    dir.WriteLines("PnchStg.4", {"P40,2.5", "******"});
    Emitting t;
    t.suite.ProgramDirectory = dir.Path();
    t.run.Sequence.Tools = {Line("A", "ROUND", 10, 3)};
    t.run.ToolCount = 1;
    DrawingEntity hit = Bound(test::MakePunch(1, 1, Tool("A", "ROUND", 10)));
    hit.Tool.SettingsIndex = 4;
    t.Post(hit, 2);
    EXPECT_EQ(t.run.Banks.P[40], 2.5f);
    EXPECT_EQ(t.run.Banks.P[6], 1.0f);
    EXPECT_EQ(t.run.Banks.P[8], 4.0f);
    EXPECT_EQ(hit.Tool.SettingsIndex, 4);
    t.run.Banks.P[40] = 0;
    t.Post(hit, 3);  // the same settings: not read again
    EXPECT_EQ(t.run.Banks.P[40], 0.0f);
    EXPECT_EQ(t.run.Banks.P[6], 0.0f);
    EXPECT_FALSE(t.Lines().empty());

    // Elements from 500 on, and tools without a number, load nothing.
    t.run.Banks.P[8] = -999;
    DrawingEntity unknown = hit;
    unknown.EntityCode = 600;
    t.Post(unknown, 4);
    EXPECT_EQ(t.run.Banks.P[8], -999.0f);
    hit.Tool.SettingsIndex = 0;
    t.Post(hit, 5);
    EXPECT_EQ(t.run.Banks.P[8], -999.0f);
}

TEST(ElementDispatch, AnUntooledElementStillTakesPartInTheToolChangeTest) {
    Emitting t;
    t.run.Sequence.Tools = {Line("A", "ROUND 10", 10, 3)};
    t.run.ToolCount = 1;
    RegisterBanks& r = t.run.Banks;
    DrawingEntity hit = Bound(test::MakePunch(10, 10, Tool("A", "ROUND 10", 10)));
    t.Post(hit, 2);
    EXPECT_EQ(r.M[0], 3);
    EXPECT_EQ(r.MMemory[0], 3);  // the probe writes the station
    // Station written: an untooled element changes nothing.
    DrawingEntity line = Bound(test::MakeLine(kCodeLineProfile, 0, 0, 10, 0));
    t.Post(line, 3);
    EXPECT_EQ(r.M[0], 3);
    // The station not written yet (M differs from its memory): the untooled element's empty
    // tool is looked up, found nowhere, and becomes the current tool.
    r.MMemory[0] = 0;
    t.Post(line, 4);
    EXPECT_EQ(r.M[0], 0);
    EXPECT_EQ(t.run.CurrentTool.Defined, 0);
    EXPECT_TRUE(t.Lines().size() == 2u);  // the punch's two lines only
    // The punch's tool is then a change again.
    t.Post(hit, 5);
    EXPECT_EQ(r.M[0], 3);
}

TEST(ElementDispatch, ToolChangedComparesTheToolNotItsPlaceOrAngle) {
    const StationRecord base = Tool("D", "RECT 20X5", 20);
    const struct {
        void (*change)(StationRecord&);
        bool changed;
        const char* what;
    } cases[] = {
        {[](StationRecord&) {}, false, "the same tool"},
        {[](StationRecord& t) { t.Angle = 90; }, false, "its angle"},
        {[](StationRecord& t) { t.Station.TypeClass = 30; }, false, "its station class"},
        {[](StationRecord& t) { t.SettingsIndex = 3; }, false, "its settings"},
        {[](StationRecord& t) { t.Description = "RECT 20X5"; }, false, "blanks after the description"},
        {[](StationRecord& t) { t.ShapeCode = "F"; }, true, "the letter"},
        {[](StationRecord& t) { t.Description = "RECT 20X6"; }, true, "the description"},
        {[](StationRecord& t) { t.Dims(4) = 0.5f; }, true, "a dimension"},
        {[](StationRecord& t) { t.Station.TypeNumber = 2; }, true, "the station type"},
        {[](StationRecord& t) { t.AngleOffset = 90; }, true, "the orientation"},
        {[](StationRecord& t) { t.Defined = 0; }, false, "no tool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PostRun run;
        run.CurrentTool = base;
        run.Banks.M[12] = run.Banks.MMemory[12] = run.Banks.M[17] = run.Banks.MMemory[17] = 45;
        StationRecord tool = base;
        c.change(tool);
        EXPECT_EQ(ToolChanged(run, tool), c.changed);
        EXPECT_EQ(run.Banks.M[12], c.changed ? -999 : 45);
        EXPECT_EQ(run.Banks.MMemory[17], c.changed ? -999 : 45);
        EXPECT_EQ(run.CurrentTool, base);
    }
    // A station that turns the tool keeps the angle last written.
    PostRun run;
    run.Banks.MMemory[12] = run.Banks.MMemory[17] = run.Banks.M[17] = 45;
    StationRecord turning = base;
    turning.Station.TypeClass = 20;
    EXPECT_TRUE(ToolChanged(run, turning));
    EXPECT_TRUE(run.ToolAngleSupport);
    EXPECT_EQ(run.Banks.M[12], -999);
    EXPECT_EQ(run.Banks.MMemory[12], 45);
    EXPECT_EQ(run.Banks.M[17], 45);
    turning.Station.TypeClass = 19;
    turning.ShapeCode = "F";
    EXPECT_TRUE(ToolChanged(run, turning));
    EXPECT_FALSE(run.ToolAngleSupport);
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// Work drawings that an emitter has filled are read before the next element of the drawing (the
// shape drawing from memory, the tooling drawing from its file); a read past the last record of
// any of them is an empty record that posts nothing.
TEST(ElementLoop, StreamsComeFirstAndEndAtCodeZeroOrTheirLastRecord) {
    test::TempDir dir;
    Emitting t({"CANNED_PUNCH=TRUE", "PUNCH[X]", "******", "CANNED_DWELL=TRUE", "DWELL", "******", "END"});
    t.suite.ProgramDirectory = dir.Path();
    t.run.Sequence.Tools = {Line("A", "ROUND 10", 10, 3)};
    t.run.ToolCount = 1;
    const StationRecord round = Tool("A", "ROUND 10", 10);
    auto save = [&](const std::string& name, const std::vector<DrawingEntity>& records) {
        DrawingFile file;
        ASSERT_TRUE(file.Open(dir / name, DrawingFile::Mode::Create));
        for (std::size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(file.Write(static_cast<std::int32_t>(i) + 1, records[i]));
        ASSERT_TRUE(file.Close());
    };
    DrawingEntity dwell = Bound(test::MakeAt(kCodeDwell, 0, 0));
    PointEntityFields(dwell).Value() = 1;
    DrawingEntity end;  // code 0
    t.run.ShapeRecords = {Bound(test::MakePunch(1, 0, round)), Bound(test::MakePunch(2, 0, round))};
    save("AssTool.drw", {dwell, end, Bound(test::MakePunch(99, 0, round))});
    DrawingHeader header;
    header.RecordCount = 3;
    save("Progmain.drw", {header, Bound(test::MakePunch(3, 0, round)), Bound(test::MakePunch(4, 0, round))});

    t.run.DrawingRecordCount = 3;
    t.run.ShapeStreamOpen = t.run.ToolingStreamOpen = true;
    DrawingFile drawing;
    ASSERT_TRUE(drawing.Open(dir / "Progmain.drw", DrawingFile::Mode::Read));
    test::ScriptedUi ui;
    PostElements(t.c, ui, drawing);
    EXPECT_EQ(t.Lines(), (Lines{"CANNED_PUNCH: PUNCH X1.000", "CANNED_PUNCH: PUNCH X2.000", "CANNED_DWELL: DWELL",
                                "CANNED_PUNCH: PUNCH X3.000", "CANNED_PUNCH: PUNCH X4.000"}));
    EXPECT_FALSE(t.run.ShapeStreamOpen);
    EXPECT_FALSE(t.run.ToolingStreamOpen);
    // Progress after each element of the drawing and events after every element.
    EXPECT_EQ(ui.progress, (std::vector<int>{33, 33, 33, 66, 100}));
    EXPECT_EQ(ui.eventPasses, 5);

    // A stream opened with nothing after it in the drawing: the read past the drawing's last
    // record posts nothing, and the loop ends.
    Emitting last({"CANNED_PUNCH=TRUE", "PUNCH[X]", "******", "END"});
    last.suite.ProgramDirectory = dir.Path();
    last.run.Sequence = t.run.Sequence;
    last.run.ToolCount = 1;
    last.run.DrawingRecordCount = 1;
    last.run.ShapeStreamOpen = true;
    last.run.ShapeRecords = t.run.ShapeRecords;
    test::ScriptedUi quiet;
    PostElements(last.c, quiet, drawing);
    EXPECT_EQ(last.Lines(), (Lines{"CANNED_PUNCH: PUNCH X1.000", "CANNED_PUNCH: PUNCH X2.000"}));
    EXPECT_EQ(quiet.eventPasses, 3);
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// A work drawing the loop cannot read stops the run naming it, with the cause: the tooling
// stream with a folder in its place or damaged, the drawing cut short under the loop.
TEST(ElementLoop, DrawingsThatCannotBeReadStopTheRunWithTheirCause) {
    const StationRecord round = Tool("A", "ROUND 10", 10);
    auto save = [](const std::string& path, const std::vector<DrawingEntity>& records) {
        DrawingFile file;
        ASSERT_TRUE(file.Open(path, DrawingFile::Mode::Create));
        for (std::size_t i = 0; i < records.size(); ++i) {
            ASSERT_TRUE(file.Write(static_cast<std::int32_t>(i) + 1, records[i]));
        }
        ASSERT_TRUE(file.Close());
    };
    enum class Fault { ToolingFolder, ToolingDamaged, DrawingCutShort };
    const struct {
        Fault fault;
        std::string stop;
    } cases[] = {
        {Fault::ToolingFolder, "Cannot Read File : %d/AssTool.drw\ncannot be read (Is a directory)"},
        {Fault::ToolingDamaged, "Cannot Read File : %d/AssTool.drw\n"
                                "damaged drawing: its size of 5 bytes is not a whole number of 518-byte records"},
        {Fault::DrawingCutShort, "Cannot Read File : %d/Progmain.drw\nrecord 4: is not on the file (3 records)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        test::TempDir dir;
        Emitting t({"CANNED_PUNCH=TRUE", "PUNCH[X]", "******", "END"});
        t.suite.ProgramDirectory = dir.Path();
        t.run.Sequence.Tools = {Line("A", "ROUND 10", 10, 3)};
        t.run.ToolCount = 1;
        DrawingHeader header;
        header.RecordCount = 3;
        save(dir / "Progmain.drw", {header, Bound(test::MakePunch(3, 0, round)), Bound(test::MakePunch(4, 0, round))});
        t.run.DrawingRecordCount = 3;
        switch (c.fault) {
            case Fault::ToolingFolder: ASSERT_TRUE(MakeDirectory(dir / "AssTool.drw")); break;
            case Fault::ToolingDamaged: dir.Write("AssTool.drw", "short"); break;
            case Fault::DrawingCutShort: t.run.DrawingRecordCount = 4; break;  // as the header said
        }
        t.run.ToolingStreamOpen = c.fault != Fault::DrawingCutShort;
        DrawingFile drawing;
        ASSERT_TRUE(drawing.Open(dir / "Progmain.drw", DrawingFile::Mode::Read));
        test::ScriptedUi ui;
        std::string expected = c.stop;
        expected.replace(expected.find("%d/"), 3, dir.Path());
        EXPECT_EQ(t.StopOf([&] { PostElements(t.c, ui, drawing); }), expected);
    }
}

}  // namespace
}  // namespace tarnivex
