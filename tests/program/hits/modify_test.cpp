#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/text_format.h"
#include "common/warning_list.h"
#include "drawing/entity_helpers.h"
#include "fixtures/file_size_limit.h"
#include "hits_fixture.h"
#include "platform/files.h"
#include "program/hits/multiparts.h"
#include "program/hits/passes.h"
#include "program/hits/shape_library.h"

namespace tarnivex::test {
namespace {

const char* const kPartMissing = "Single Part Missing or Moved!\n\nRedo Multipart";

StationRecord Square() { return MakeTool("B", 10, 10, 15); }
StationRecord Oblong() { return MakeTool("D", 20, 5, 15); }
StationRecord Round() { return MakeTool("A", 6, 6, 15); }
StationRecord Laser() { return MakeTool("P", 0, 0, 1); }
StationRecord Letter(const char* letter) {
    StationRecord t;
    ClearStationRecord(t);
    t.Defined = -1;
    t.ShapeCode = letter;
    return t;
}

DrawingEntity Call(const std::string& name, std::int16_t number = 1, float angle = 0) {
    DrawingEntity e = MakeMultipart(name, 0, 0, angle);
    e.Spare = number;
    return e;
}

// A placement on a grid of two, told apart by its origin's X.
DrawingEntity Placement(const StationRecord& tool, float x, std::int16_t number = 1) {
    DrawingEntity e;
    ClearEntity(e);
    e.EntityCode = kCodeMultipart2;
    const MultipartFields grid(e);
    grid.Origin() = {x, 0};
    grid.CopiesPerRow() = 2;
    grid.Pitch() = 100;
    grid.Rows() = 1;
    e.Spare = number;
    CopyStationRecord(tool, e.Tool);
    return e;
}

// "call1" for a part call, "B@2" for a placement of tool letter B whose grid starts at X 2,
// the code for anything else; with `numbers`, "#" and the call number after each.
std::vector<std::string> Summary(const std::vector<DrawingEntity>& records, bool numbers = false) {
    std::vector<std::string> out;
    for (const DrawingEntity& e : records) {
        std::ostringstream s;
        if (e.EntityCode == kCodeMultipart)
            s << "call" << (numbers ? "" : std::to_string(e.Spare)) << TrimSpace(e.Tool.ShapeCode);
        else if (e.EntityCode == kCodeMultipart2)
            s << e.Tool.ShapeCode << '@' << MultipartFields(e).Origin().X;
        else
            s << e.EntityCode;
        if (numbers) s << '#' << e.Spare;
        out.push_back(s.str());
    }
    return out;
}

class Modify : public HitsTest {
protected:
    void SetUp() override {
        suite.JobRoot = dir.Path() + "jobs/";
        suite.MachineStem = "M1";
        suite.Variant = ProgramVariant::Tarniprg;
        // A machine that profiles: its cutting tool is the laser head, station type 5.
        suite.Profiling = true;
        suite.Stations.CuttingHeadType = 5;
        suite.Stations.CuttingHeadName = "Laser Head";
        suite.Stations.StationTypes[5].TypeClass = 1;
        suite.Material.ToolBase = dir.Path() + "Tools/Lib.";  // holds no tool
        ASSERT_TRUE(MakeDirectories(suite.JobRoot + "M1"));
    }
    std::string Main() const { return dir.Path() + "Progmain.drw"; }
    std::string PartFolder() const { return suite.JobRoot + "M1/"; }
    // Tools first used in the order square, oblong, round; the laser cuts an arc.
    void SaveBracket(const std::string& name = "Bracket") {
        Builder()
            .Add(MakePunch(5, 0, Square()))
            .Add(MakeLine(kCodeLineProfile, 0, 10, 20, 10, Oblong()))
            .Add(MakePunch(5, 20, Square()))
            .Add(MakeArc(kCodeArcProfile, 50, 50, 10, 0, 90, Laser()))
            .Add(MakeLine(kCodeMove, 0, 0, 30, 0))
            .Add(MakePunch(30, 0, Round()))
            .Save(PartFolder() + name + ".drw");
    }
    DrawingBuilder Multipart() {
        DrawingBuilder b = Builder();
        b.Kind(500).Sheet(2500, 1250);
        return b;
    }
    std::vector<DrawingEntity> Modified() {
        EXPECT_TRUE(Succeeded(ModifyMultiparts(run, Main())));
        return Load(Main()).Entities;
    }
    std::vector<std::string> ProgramDirectoryNames() const {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(dir.Path())) names.push_back(e.name);
        return names;
    }
};

TEST_F(Modify, AHeaderBelow500IsLeftUntouchedAndNoWorkFileIsMade) {
    SaveBracket();
    Builder().Kind(499).Add(Call("Bracket")).Add(Placement(Letter("Z"), 1)).Save(Main());
    const std::string before = dir.Read("Progmain.drw");
    EXPECT_TRUE(Succeeded(ModifyMultiparts(run, Main())));
    EXPECT_EQ(dir.Read("Progmain.drw"), before);
    EXPECT_EQ(ProgramDirectoryNames(), (std::vector<std::string>{"jobs", "Progmain.drw"}));
    EXPECT_TRUE(ui.captions.empty());
    EXPECT_TRUE(ui.progress.empty());
}

// Every call's part is the bracket: tools square, oblong and round, then the laser (entry 0).
// None of them is in the tool library, and each still gets its placement.
TEST_F(Modify, TemplatePlacementsBecomeOnePlacementPerUnnamedToolOfThePart) {
    struct Case {
        const char* name;
        std::vector<DrawingEntity> placements;
        std::vector<std::string> expected;
    };
    const DrawingEntity z1 = Placement(Letter("Z"), 1);
    const Case cases[] = {
        {"one template: first-use order, the cutting tool last",
         {z1}, {"call1", "B@1", "D@1", "A@1", "P@1"}},
        {"a library template", {Placement(Letter("U"), 1)}, {"call1", "B@1", "D@1", "A@1", "P@1"}},
        {"a cut placement after the template takes the tools before it",
         {z1, Placement(Laser(), 2)}, {"call1", "B@1", "D@1", "A@1", "P@2"}},
        {"a cut placement before the template", {Placement(Laser(), 2), z1},
         {"call1", "B@1", "D@1", "A@1", "P@2"}},
        {"named placements stay where they stand, the rest after the last",
         {z1, Placement(Square(), 2), Placement(Oblong(), 3)}, {"call1", "B@2", "D@3", "A@1", "P@1"}},
        {"a tool named twice is placed twice, never a third time; the last template is copied",
         {z1, Placement(Oblong(), 2), Placement(Letter("Z"), 3), Placement(Oblong(), 4),
          Placement(Round(), 5)},
         {"call1", "D@2", "D@4", "A@5", "B@3", "P@3"}},
        {"named placements and a cut placement between them",
         {Placement(Square(), 2), z1, Placement(Laser(), 3), Placement(Round(), 4)},
         {"call1", "B@2", "D@1", "P@3", "A@4"}},
        {"a blank letter is dropped; a tool the part lacks is still named",
         {z1, Placement(Letter(" "), 2), Placement(MakeTool("C", 8, 8, 15), 3)},
         {"call1", "C@3", "B@1", "D@1", "A@1", "P@1"}},
        {"templates only: the tools at the first, copies of the last",
         {z1, Placement(Letter("Z"), 2)}, {"call1", "B@2", "D@2", "A@2", "P@2"}},
        {"without a template every placement stays",
         {Placement(Oblong(), 2), Placement(Letter(" "), 3), Placement(Square(), 4)},
         {"call1", "D@2", " @3", "B@4"}},
    };
    SaveBracket();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingBuilder b = Multipart();
        b.Add(Call("Bracket"));
        for (const DrawingEntity& p : c.placements) b.Add(p);
        b.Save(Main());
        const std::vector<DrawingEntity> out = Modified();
        EXPECT_EQ(Summary(out), c.expected);
        EXPECT_EQ(Load(Main()).Header.Tag, 500);
        EXPECT_EQ(Load(Main()).Header.RecordCount, static_cast<std::int32_t>(c.expected.size()) + 1);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(Modify, ATemplateCopyTakesTheToolOfItsEntryAndKeepsEverythingElse) {
    SaveBracket();
    DrawingEntity z = Placement(Letter("Z"), 7, 3);
    MultipartFields(z).Origin().Y = 9;
    MultipartFields(z).Angle() = 30;
    MultipartFields(z).ColumnsFirst() = 1;
    z.Tool.SettingsIndex = 4;
    z.Tool.Angle = 15;
    z.Tool2 = Round();
    Multipart().Add(Call("Bracket", 3)).AddRaw(z).Save(Main());
    const std::vector<DrawingEntity> out = Modified();
    ASSERT_EQ(out.size(), 5u);
    DrawingEntity expected = z;
    const StationRecord oblong = Oblong();
    expected.Tool.ShapeCode = "D";
    expected.Tool.Description = oblong.Description;
    expected.Tool.Dims = oblong.Dims;
    expected.Tool.Station = oblong.Station;
    expected.Tool.Angle = 0;
    EXPECT_EQ(out[2], expected);
    // The cutting tool is the machine's, whatever the part's laser entity says.
    EXPECT_EQ(out[4].Tool.ShapeCode, "P");
    EXPECT_EQ(TrimSpace(out[4].Tool.Description), "Laser Head");
    EXPECT_EQ(out[4].Tool.Station.TypeNumber, 5);
    EXPECT_EQ(out[4].Tool.Station.TypeClass, 1);
    EXPECT_EQ(out[4].Tool.SettingsIndex, 4);
    EXPECT_EQ(out[4].Spare, 3);
}

TEST_F(Modify, APartWithoutToolsGivesNoPlacementOfItsOwn) {
    Builder().Add(MakeLine(kCodeMove, 0, 0, 10, 0)).Add(MakeLine(kCodeLineProfile, 0, 0, 5, 5))
        .Save(PartFolder() + "Blank.drw");
    Multipart().Add(Call("Blank")).Add(Placement(Letter("Z"), 1)).Save(Main());
    EXPECT_EQ(Summary(Modified()), (std::vector<std::string>{"call1"}));
    Multipart().Add(Call("Blank")).Add(Placement(Letter("Z"), 1)).Add(Placement(Square(), 2)).Save(Main());
    EXPECT_EQ(Summary(Modified()), (std::vector<std::string>{"call1", "B@2"}));
}

TEST_F(Modify, ATurnThatAFixedStationToolCannotFollowTakesItOffThePart) {
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 40, 40, Oblong());
    RectangleFields(rectangle).Length() = 40;
    RectangleFields(rectangle).Width() = 20;
    Builder().Add(rectangle).Add(MakePunch(5, 5, Square())).Save(PartFolder() + "Plate.drw");
    struct Case {
        float angle;
        std::vector<std::string> expected;
        Point punch;  // where the part copy has its punch
    };
    for (const Case& c : {Case{180, {"call1", "D@1", "B@1"}, {-5, -5}},
                          Case{90, {"call1", "B@1"}, {-5, 5}}}) {
        SCOPED_TRACE(c.angle);
        Multipart().Add(Call("Plate", 1, c.angle)).Add(Placement(Letter("Z"), 1)).Save(Main());
        EXPECT_EQ(Summary(Modified()), c.expected);
        // The part copy is the turned one; the part itself stays as drawn.
        const Point turned = PunchFields(Load(dir.Path() + "Progpart.drw").Entities[1]).Hit();
        EXPECT_NEAR(turned.X, c.punch.X, 1e-5);
        EXPECT_NEAR(turned.Y, c.punch.Y, 1e-5);
        EXPECT_EQ(PunchFields(Load(PartFolder() + "Plate.drw").Entities[1]).Hit(), (Point{5, 5}));
    }
}

TEST_F(Modify, APlacementBelongsToTheCallOfItsNumberUpToTheNextCallOfThatNumber) {
    SaveBracket();
    Builder().Add(MakePunch(0, 0, MakeTool("C", 8, 8, 15))).Save(PartFolder() + "Plate.drw");
    Multipart()
        .Add(Placement(Square(), 8, 1))  // before any call
        .Add(Call("Bracket", 1))
        .Add(Call("Plate", 2))
        .Add(Placement(Letter("Z"), 1, 1))
        .Add(Placement(Letter("Z"), 2, 2))
        .Add(Placement(Square(), 9, 9))  // of no call
        .Add(Call("Bracket", 1))
        .Add(Placement(Oblong(), 5, 1))  // the second call of number 1, which has no template
        .Save(Main());
    const std::vector<DrawingEntity> out = Modified();
    EXPECT_EQ(Summary(out, true),
              (std::vector<std::string>{"B@8#1", "call#1", "call#2", "B@1#1", "D@1#1", "A@1#1", "P@1#1",
                                        "C@2#2", "B@9#9", "call#1", "D@5#1"}));
}

TEST_F(Modify, LibraryToolingOfThePartIsTooledFirstInTheProgressWindowOfTheModifyPass) {
    suite.ShapesDirectory = dir.Path() + "Shapes/M1/";
    suite.Material.MaterialName = "Steel";
    suite.Material.ToolLibraryName = "Lib";
    ASSERT_TRUE(MakeDirectories(suite.ShapesDirectory));
    DrawingEntity shape = MakeAt(kCodeRectangle, 100, 50, MakeTool("U", 0, 0, 15));
    RectangleFields(shape).Length() = 30;
    RectangleFields(shape).Width() = 10;
    shape.Tool.Station.TypeNumber = 4;
    DrawingEntity bound = shape;
    BindEntity(bound, run.Bind);
    const std::string index = FindLibraryShape(suite, bound, kRequestToolingIndex, "Steel", "Lib");
    ASSERT_NE(index, "");
    ASSERT_TRUE(Succeeded(WriteToolingIndex(index, {{"four", 4, 0, 90, "k"}})));
    Builder()
        .Add(MakePunch(10, 0, MakeTool("D", 5, 2, 15)))
        .Add(MakePunch(-10, 0, Round()))
        .Save(FindLibraryShape(suite, bound, kRequestOptionDrawing, "Steel", "Lib"));
    Builder().Add(shape).Add(MakePunch(0, 0, Square())).Save(PartFolder() + "Tooled.drw");

    Multipart().Add(Call("Tooled")).Add(Placement(Letter("Z"), 1)).Save(Main());
    const std::vector<DrawingEntity> out = Modified();
    ASSERT_EQ(Summary(out), (std::vector<std::string>{"call1", "D@1", "A@1", "B@1"}));
    EXPECT_EQ(out[1].Tool.Dims(1), 5);
    EXPECT_EQ(ui.captions, (std::vector<std::string>{"Processing Multipart(s)",
                                                     "Processing Associative Tooling",
                                                     "Processing Multipart(s)"}));
    // The modify pass at 1 / 5; the nested pass over the part's 3 records (of 7); the modify
    // pass back where it was, then on.
    EXPECT_EQ(ui.progress, (std::vector<int>{20, 14, 28, 42, 57, 100, 20, 40, 60, 80, 100}));
    EXPECT_FALSE(ui.progressVisible);
}

TEST_F(Modify, ProgressRunsOnTheQuotientTakenFirst) {
    struct Case {
        const char* name;
        int entities;
        std::vector<int> bar;
    };
    const Case cases[] = {
        {"header only", 0, {33, 66, 100}},
        {"one entity", 1, {25, 50, 75, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.progress.clear();
        DrawingBuilder b = Multipart();
        for (int i = 0; i < c.entities; ++i) b.Add(MakePunch(0, 0, Square()));
        b.Save(Main());
        ASSERT_TRUE(Succeeded(ModifyMultiparts(run, Main())));
        EXPECT_EQ(ui.progress, c.bar);
        EXPECT_EQ(ui.captions.back(), "Processing Multipart(s)");
        EXPECT_FALSE(ui.progressVisible);
    }
    ui.progress.clear();
    DrawingBuilder b = Multipart();
    for (int i = 0; i < 97; ++i) b.Add(MakePunch(0, 0, Square()));
    b.Save(Main());
    ASSERT_TRUE(Succeeded(ModifyMultiparts(run, Main())));
    ASSERT_EQ(ui.progress.size(), 100u);
    EXPECT_EQ(ui.progress[28], 28);  // after record 29 of 98
}

// On a machine that punches and profiles, every placement gets its own numbered copy of its
// call, and the records cut by the laser end the drawing.
TEST_F(Modify, OnAPunchingAndProfilingMachineCallsAreSplitByToolAndCutRecordsGoLast) {
    suite.Punching = true;
    Builder().Add(MakePunch(5, 0, Square())).Add(MakeArc(kCodeArcProfile, 50, 50, 10, 0, 90, Laser()))
        .Save(PartFolder() + "Cut.drw");
    Multipart()
        .Add(MakeLine(kCodeProfile522, 0, 0, 0, 10))
        .Add(Call("Cut", 7))
        .Add(Placement(Letter("Z"), 1, 7))
        .Add(MakeLine(kCodeProfile521, 0, 0, 10, 0, Laser()))
        .Add(Call("Cut", 3))
        .Add(Placement(Square(), 2, 3))
        .Add(Placement(Laser(), 3, 3))
        .Save(Main());
    ui.progress.clear();
    ASSERT_TRUE(Succeeded(ModifyMultiparts(run, Main())));
    const Drawing out = Load(Main());
    EXPECT_EQ(Summary(out.Entities, true),
              (std::vector<std::string>{"522#0", "callB#1", "B@1#1", "callB#3", "B@2#3",
                                        "callP#2", "P@1#2", "521#2", "callP#4", "P@3#4"}));
    EXPECT_EQ(out.Header.Tag, 500);
    // A call copy carries its placement's tool, at angle 0.
    EXPECT_EQ(out.Entities[1].Tool.Description, Square().Description);
    EXPECT_EQ(out.Entities[1].Tool.Dims, Square().Dims);
    EXPECT_EQ(TrimSpace(out.Entities[8].Tool.Description), "P 0.000000");
    EXPECT_EQ(TrimSpace(out.Entities[5].Tool.Description), "Laser Head");
    EXPECT_EQ(TrimSpace(out.Entities[1].Text), "Cut");
    EXPECT_EQ(std::count(ui.captions.begin(), ui.captions.end(), "Processing Multipart(s)"), 5);
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Modify, MovingCutRecordsLastShowsTheBarTwice) {
    Builder().Kind(500)
        .Add(MakePunch(0, 0, Laser()))
        .Add(MakePunch(0, 0, Square()))
        .Save(Main());
    ASSERT_TRUE(Succeeded(MoveProfilesLast(run, Main())));
    EXPECT_EQ(Codes(Load(Main()).Entities), (std::vector<int>{kCodePunch, kCodePunch}));
    EXPECT_EQ(Load(Main()).Entities[1].Tool.ShapeCode, "P");
    // 1 / 5, records 2 and 3 twice, 4 / 5, then the end.
    EXPECT_EQ(ui.progress, (std::vector<int>{20, 40, 60, 40, 60, 80, 100}));
}

TEST_F(Modify, CallNumbersNeverWrap) {
    suite.Punching = true;
    Builder().Add(MakePunch(5, 0, Square())).Save(PartFolder() + "Cut.drw");
    for (int placements : {32767, 32768}) {
        SCOPED_TRACE(placements);
        Drawing drawing;
        drawing.Header = Multipart().Build().Header;
        drawing.Entities.push_back(Call("Cut"));
        for (int i = 0; i < placements; ++i) drawing.Entities.push_back(Placement(Square(), 1));
        ASSERT_TRUE(Succeeded(SaveDrawing(Main(), drawing)));
        const std::string before = dir.Read("Progmain.drw");
        if (placements == 32767) {
            const Status status = SplitCallsByTool(run, Main());
            EXPECT_TRUE(status.Ok) << status.Text();
            const Drawing out = Load(Main());
            ASSERT_EQ(out.Header.RecordCount, 1 + 2 * 32767);
            EXPECT_EQ(out.Entities.back().Spare, 32767);
            EXPECT_TRUE(ui.messages.empty());
        } else {
            ui.Answer(MessageAnswer::Ok);
            const Status status = SplitCallsByTool(run, Main());
            EXPECT_FALSE(status.Ok);
            EXPECT_TRUE(status.AlreadyShown);
            EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kPartMissing}));
            EXPECT_EQ(dir.Read("Progmain.drw"), before);
        }
    }
}

// A drawing file is never shortened: the records past a pass's new count stay, those the
// pass before left there included, through the modify, split and move passes alike.
TEST_F(Modify, RecordsPastTheCountStayThroughEveryPass) {
    Builder().Add(MakePunch(5, 0, Square())).Add(MakeArc(kCodeArcProfile, 50, 50, 10, 0, 90, Laser()))
        .Save(PartFolder() + "Cut.drw");
    // Three placements of no call (the modify pass copies them, the split pass drops them), the
    // call and its template; four old punches follow the header's count.
    DrawingHeader header = Multipart().Build().Header;
    header.RecordCount = 6;
    std::string bytes = EntityBytes(header);
    for (float x : {9.0f, 8.0f, 7.0f}) bytes += EntityBytes(Placement(Square(), x, 5));
    bytes += EntityBytes(Call("Cut")) + EntityBytes(Placement(Letter("Z"), 1));
    for (int x = 1; x <= 4; ++x) bytes += EntityBytes(MakePunch(static_cast<float>(x), 0, Round()));
    // Every record on the file, past the header's count too.
    const auto onFile = [&] {
        const std::string file = dir.Read("Progmain.drw");
        std::vector<DrawingEntity> records(file.size() / DrawingEntity::kSize);
        for (std::size_t i = 0; i < records.size(); ++i)
            DecodeEntity(file.data() + i * DrawingEntity::kSize, records[i]);
        return records;
    };
    struct Case {
        const char* name;
        bool punching;
        std::int32_t count;
        std::vector<std::string> records;  // after the header, with each punch's X
    };
    const Case cases[] = {
        // The modify pass writes six records: the old punches from the second stay.
        {"profiling", false, 7,
         {"B@9#5", "B@8#5", "B@7#5", "call#1", "B@1#1", "P@1#1", "210#0@2", "210#0@3", "210#0@4"}},
        // The split pass writes four over the modify pass's six, which keeps the last two of
        // those, and the move pass writes its four over them.
        {"punching and profiling", true, 5,
         {"callB#1", "B@1#1", "callP#2", "P@1#2", "B@1#1", "P@1#1", "210#0@2", "210#0@3", "210#0@4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        suite.Punching = c.punching;
        dir.Write("Progmain.drw", bytes);
        ASSERT_TRUE(Succeeded(ModifyMultiparts(run, Main())));
        const std::vector<DrawingEntity> records = onFile();
        ASSERT_EQ(records.size(), 10u);
        EXPECT_EQ(records[0].RecordCount, c.count);
        std::vector<std::string> summary = Summary({records.begin() + 1, records.end()}, true);
        for (std::size_t i = 0; i < summary.size(); ++i)
            if (records[i + 1].EntityCode == kCodePunch) summary[i] += "@" + FormatDecimal(PunchFields(records[i + 1]).Hit().X, 0);
        EXPECT_EQ(summary, c.records);
    }
}

// When the split pass fails after the modify pass, the drawing is what the modify pass made of it.
TEST_F(Modify, ASplitFailingAfterTheModifyPassLeavesTheModifyPassOutput) {
    Builder().Add(MakePunch(5, 0, Square())).Add(MakeArc(kCodeArcProfile, 50, 50, 10, 0, 90, Laser()))
        .Save(PartFolder() + "Cut.drw");
    // 32767 named placements, and the laser's from the template: one more than can be numbered.
    Drawing drawing;
    drawing.Header = Multipart().Build().Header;
    drawing.Entities.push_back(Call("Cut"));
    drawing.Entities.push_back(Placement(Letter("Z"), 0));
    for (int i = 0; i < 32767; ++i) drawing.Entities.push_back(Placement(Square(), 1));
    ASSERT_TRUE(Succeeded(SaveDrawing(Main(), drawing)));
    const std::string original = dir.Read("Progmain.drw");
    ASSERT_TRUE(Succeeded(ModifyMultiparts(run, Main())));  // a machine that only profiles
    const std::string modified = dir.Read("Progmain.drw");
    ASSERT_NE(modified, original);

    suite.Punching = true;
    dir.Write("Progmain.drw", original);
    ui.Answer(MessageAnswer::Ok);
    const Status status = ModifyMultiparts(run, Main());
    EXPECT_FALSE(status.Ok);
    EXPECT_TRUE(status.AlreadyShown);
    EXPECT_NE(status.Text().find("more than 32767 placements"), std::string::npos) << status.Text();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kPartMissing}));
    EXPECT_TRUE(dir.Read("Progmain.drw") == modified) << "the drawing is not the modify pass's output";
}

TEST_F(Modify, ProgramCreationLeavesTheWarningsOfItsPassesToItsCaller) {
    // Library tooling without a shape library: the shape is left untooled, with a warning.
    DrawingEntity shape = MakeAt(kCodeRectangle, 100, 50, MakeTool("U", 0, 0, 15));
    RectangleFields(shape).Length() = 30;
    RectangleFields(shape).Width() = 10;
    for (const char* name : {"Progmain.drw", "Progsplt.drw"}) Builder().Add(shape).Save(dir / name);
    ASSERT_TRUE(Succeeded(RunBreakdownPasses(run)));
    ASSERT_EQ(run.Warnings.size(), 1u);
    EXPECT_NE(run.Warnings[0].find("left untooled"), std::string::npos) << run.Warnings[0];
    EXPECT_TRUE(ui.messages.empty());
}

// A call whose part drawing has the bytes and turn of a part already prepared in the pass takes
// that preparation; the drawing, the warnings and the prepared part left behind are those of a
// pass that prepares every call afresh.
TEST_F(Modify, CallsOfAPartAlreadyPreparedGiveWhatPreparingThemAgainGives) {
    // Library tooling without a shape library leaves the shape untooled, with a warning; the
    // fixed-station oblong does not follow a turn of 90.
    DrawingEntity shape = MakeAt(kCodeRectangle, 100, 50, MakeTool("U", 0, 0, 15));
    RectangleFields(shape).Length() = 30;
    RectangleFields(shape).Width() = 10;
    DrawingEntity rectangle = MakeAt(kCodeRectangle, 40, 40, Oblong());
    RectangleFields(rectangle).Length() = 40;
    RectangleFields(rectangle).Width() = 20;
    Builder().Add(shape).Add(rectangle).Add(MakePunch(5, 5, Square()))
        .Add(MakeArc(kCodeArcProfile, 50, 50, 10, 0, 90, Laser())).Save(PartFolder() + "Plate.drw");
    dir.Write("jobs/M1/Plate.nts", "notes of the plate");
    // The same bytes under another name, with another side file.
    dir.Write("jobs/M1/Twin.drw", dir.Read("jobs/M1/Plate.drw"));
    dir.Write("jobs/M1/Twin.nts", "notes of the twin");
    SaveBracket();

    struct CallOf {
        const char* part;
        float turn;
        bool withTemplate;
    };
    // Turns 0 and 90 of one part, the twin, a call without a template before calls with one.
    const CallOf calls[] = {{"Plate", 0, false}, {"Plate", 0, true},   {"Plate", 0, true},
                            {"Plate", 90, true}, {"Twin", 0, true},    {"Bracket", 0, true},
                            {"Plate", 90, true}, {"Twin", 0, false},   {"Twin", 0, true},
                            {"Bracket", 0, true}, {"Plate", 0, true}};
    DrawingBuilder b = Multipart();
    std::int16_t number = 0;
    for (const CallOf& c : calls) {
        b.Add(Call(c.part, ++number, c.turn));
        if (c.withTemplate) b.Add(Placement(Letter("Z"), number, number));
        b.Add(Placement(Square(), 100 + number, number));
    }
    const Drawing drawing = b.Build();

    struct Outcome {
        std::string main, part, notes;
        std::vector<std::string> names;
        WarningList warnings;
        long preparations = 0;  // the nested library pass runs once for each
    };
    // `earlier` warnings are in the run's list before the pass (a full list only counts more).
    const auto modify = [&](bool reuse, std::size_t earlier) {
        Outcome o;
        for (const DirEntry& e : ListDirectory(dir.Path())) {
            if (e.name.rfind("Progpart.", 0) == 0) {
                EXPECT_TRUE(RemoveFile(dir / e.name));
            }
        }
        EXPECT_TRUE(Succeeded(SaveDrawing(Main(), drawing)));
        run.Warnings.clear();
        for (std::size_t i = 0; i < earlier; ++i) run.Warnings.push_back("earlier");
        ui.captions.clear();
        ModifyOptions options;
        options.ReusePreparedParts = reuse;
        EXPECT_TRUE(Succeeded(ModifyMultiparts(run, Main(), options)));
        o.main = dir.Read("Progmain.drw");
        o.part = dir.Read("Progpart.drw");
        o.notes = dir.Read("Progpart.nts");
        o.names = ProgramDirectoryNames();
        o.warnings = run.Warnings;
        o.preparations = std::count(ui.captions.begin(), ui.captions.end(), "Processing Associative Tooling");
        return o;
    };
    for (const bool punching : {false, true}) {
        SCOPED_TRACE(punching ? "punching and profiling" : "profiling");
        suite.Punching = punching;
        const Outcome outcome[2] = {modify(true, 0), modify(false, 0)};
        // Compared as bytes: a difference is not worth printing whole.
        EXPECT_TRUE(outcome[0].main == outcome[1].main) << "the modified drawings differ";
        EXPECT_TRUE(outcome[0].part == outcome[1].part) << "the prepared parts left behind differ";
        EXPECT_EQ(outcome[0].notes, "notes of the plate");  // the last call's part
        EXPECT_EQ(outcome[0].names, outcome[1].names);
        EXPECT_EQ(outcome[0].warnings, outcome[1].warnings);
        // One warning for each call of the plate or its twin, whether prepared or taken.
        EXPECT_EQ(std::count_if(outcome[0].warnings.begin(), outcome[0].warnings.end(),
                                [](const std::string& w) { return w.find("left untooled") != std::string::npos; }),
                  9);
        EXPECT_EQ(outcome[1].preparations, 11);
        // Prepared: the plate at 0 without and then with its tools, at 90, the twin, the bracket,
        // and the last call, so that the prepared part left behind is its own.
        EXPECT_EQ(outcome[0].preparations, 6);
        // The turn takes the oblong off the plate: its template calls differ by turn.
        const std::vector<DrawingEntity> out = Load(Main()).Entities;
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const DrawingEntity& e) {
                      return e.EntityCode == kCodeMultipart2 && e.Tool.ShapeCode == "D";
                  }),
                  7);
        // With the run's list already full, a part's warnings taken from an earlier call are
        // still counted, as preparing it again counts them.
        const WarningList full[2] = {modify(true, WarningList::kKept).warnings, modify(false, WarningList::kKept).warnings};
        EXPECT_EQ(full[0].Total(), WarningList::kKept + outcome[1].warnings.Total());
        EXPECT_EQ(full[0], full[1]);
    }
}

// Each failure shows the multipart message once, returns a failure marked as shown, and leaves
// the drawing byte for byte as it was.
class ModifyFailure : public Modify {
protected:
    void ExpectFailsCleanly(const std::function<Status()>& pass) {
        const std::string before = dir.Read("Progmain.drw");
        ui.Answer(MessageAnswer::Ok);
        const Status status = pass();
        EXPECT_FALSE(status.Ok);
        EXPECT_TRUE(status.AlreadyShown);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, kPartMissing);
        EXPECT_EQ(ui.messages[0].title, "Tarnivex");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_FALSE(ui.progressVisible);
        EXPECT_EQ(dir.Read("Progmain.drw"), before);
        for (const std::string& name : ProgramDirectoryNames()) {
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
            EXPECT_EQ(name.find('~'), std::string::npos) << name;
        }
    }
};

TEST_F(ModifyFailure, AMissingPartEvenWithoutATemplate) {
    SaveBracket();
    Multipart().Add(Call("Bracket")).Add(Placement(Letter("Z"), 1)).Add(Call("Gone", 2))
        .Add(Placement(Square(), 2, 2)).Save(Main());
    ExpectFailsCleanly([&] { return ModifyMultiparts(run, Main()); });
}

TEST_F(ModifyFailure, ARefusedPartName) {
    SaveBracket();
    dir.Write("Bracket.drw", dir.Read("jobs/M1/Bracket.drw"));
    Multipart().Add(Call("../../Bracket")).Add(Placement(Letter("Z"), 1)).Save(Main());
    ExpectFailsCleanly([&] { return ModifyMultiparts(run, Main()); });
}

TEST_F(ModifyFailure, APartThatTheNestedLibraryPassCannotRead) {
    // Its header counts records the file does not hold: the copy is made, the tooling fails.
    DrawingEntity header;
    ClearEntity(header);
    header.Tag = kHeaderCurrentForm;
    header.RecordCount = 5;
    dir.Write("jobs/M1/Bracket.drw", EntityBytes(header));
    Multipart().Add(Call("Bracket")).Add(Placement(Letter("Z"), 1)).Save(Main());
    ExpectFailsCleanly([&] { return ModifyMultiparts(run, Main()); });
}

TEST_F(ModifyFailure, AWriteFailingMidPass) {
    SaveBracket();
    DrawingBuilder b = Multipart();
    b.Add(Call("Bracket")).Add(Placement(Letter("Z"), 0));
    for (int i = 1; i <= 40; ++i) b.Add(Placement(Square(), static_cast<float>(i)));
    b.Save(Main());
    ExpectFailsCleanly([&] {
        const FileSizeLimit limit(DrawingEntity::kSize * 20);
        return ModifyMultiparts(run, Main());
    });
}

TEST_F(ModifyFailure, ADrawingThatCannotBeRead) {
    dir.Write("Progmain.drw", "not whole records");
    ExpectFailsCleanly([&] { return ModifyMultiparts(run, Main()); });
    EXPECT_TRUE(ui.captions.empty());
}

TEST_F(ModifyFailure, StopsProgramCreationWithoutASecondBox) {
    Multipart().Add(Call("Gone")).Add(Placement(Letter("Z"), 1)).Save(Main());
    Multipart().Add(Call("Gone")).Add(Placement(Letter("Z"), 1)).Save(dir.Path() + "Progsplt.drw");
    const std::string split = dir.Read("Progsplt.drw");
    ExpectFailsCleanly([&] { return RunBreakdownPasses(run); });
    EXPECT_EQ(dir.Read("Progsplt.drw"), split);
    EXPECT_EQ(ui.captions, (std::vector<std::string>{"Processing Multipart(s)"}));
}

}  // namespace
}  // namespace tarnivex::test
