/*
 * Checks how a drawing of placed parts is posted: a new part becomes a numbered subroutine, and a
 * later placement of the same part only calls it. The Multiparts fixture saves part drawings under
 * a temporary job root; its Run method saves a main drawing of placements, reads it back, posts it
 * with PostElements and keeps the lines of the program and subroutine channels apart. The
 * definition blocks print the registers they depend on, so the expected lines show register values
 * as well as order. The last tests call MultipartPartPass directly and look at the registers, the
 * layout record and the returned file name.
 */
#include "program/post/loop/multipart_subroutines.h"

#include <gtest/gtest.h>

#include "common/text_format.h"
#include "common/tool_records.h"
#include "drawing/entity_helpers.h"
#include "emitter_fixture.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "program/post/shapes/shape_drawing.h"

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;
using test::MakePunch;
using test::MakeTool;

// Each multipart word shows the registers it is written for.
Lines Definition(const char* angleSupport = "MULTIPART_ANGLE_SUPPORT=TRUE") {
    // Each block before the angle word takes three lines. AMissingAngleWordStopsTheRun removes
    // that word by its index, so a new block belongs after it, or the index there must change.
    return {"MULTIPART_LAYOUT=TRUE", "LAYOUT [S31] P81=[P81] P82=[P82] M85=[VM85] M86=[VM86] M87=[VM87] M88=[VM88]", "******",
            "MULTIPART_START=TRUE", "START P81=[P81] M91=[VM91] M93=[VM93] M96=[VM96]", "******",
            "MULTIPART_CALL=TRUE", "CALL P81=[P81] M91=[VM91] M93=[VM93] M96=[VM96]", "******",
            "MULTIPART_END=TRUE", "END P81=[P81]", "******",
            "MULTIPART_CALL_X=TRUE", "CALL_X", "******",
            "MULTIPART_CALL_Y=TRUE", "CALL_Y", "******",
            angleSupport, "******",
            "CANNED_PUNCH=TRUE", "PUNCH P10=[P10]", "******",
            "END"};
}

Lines Words() {
    Lines w = {"S31 [S31][CONV=*]", "P10 [P10][CONV=*][FORMAT=D3]", "P81 [P81][CONV=*][FORMAT=D0]",
               "P82 [P82][CONV=*][FORMAT=D0]"};
    // CALC=M85 makes the word VM85 print M(85), and likewise for the others. A register added to a
    // block of Definition needs its number in this list.
    for (int m : {85, 86, 87, 88, 91, 93, 96})
        w.push_back("VM" + std::to_string(m) + " [P0][CALC=M" + std::to_string(m) + "][CONV=*][FORMAT=D0]");
    return w;
}

// The description is padded with blanks to the fixed width of the record; SequenceLine trims it
// again for the tool sequence.
StationRecord Round() {
    StationRecord t = MakeTool("A", 10, 0, 10);
    t.Description = "ROUND 10";
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    return t;
}
StationRecord Square() {
    StationRecord t = MakeTool("C", 5, 0, 10);
    t.Description = "SQUARE 5";
    t.Description.resize(StationRecord::kDescriptionWidth, ' ');
    return t;
}

// Builds the sequence entry for the same tool as the station record, so that shape code,
// description and first dimension agree between the drawing and the sequence.
SequenceTool SequenceLine(const StationRecord& tool, std::int16_t station) {
    SequenceTool t;
    t.ShapeCode = tool.ShapeCode;
    t.Description = TrimBlanks(tool.Description);
    t.Dims = {tool.Dims(1), 0, 0, 0};
    t.AngleText = "0";
    t.TypeNumber = 1;
    t.Station = station;
    return t;
}

// A layout record of `part` with its copies, and the call record that places it with a tool.
std::vector<DrawingEntity> Placement(const std::string& part, float x, std::int16_t nx, std::int16_t ny,
                                     const StationRecord& tool = Round(), float angle = 0) {
    DrawingEntity layout = test::MakeMultipart(part, x, 0, angle);
    // MultipartFields is a view: assigning through it changes the layout record itself, although
    // the view is const.
    const MultipartFields copies(layout);
    copies.CopiesPerRow() = nx;
    copies.Rows() = ny;
    // The pitches stay 100 and 50 even when there is one copy in that direction, which lets the
    // tests see that M(85) and M(86) become 0 in that case.
    copies.Pitch() = 100;
    copies.RowPitch() = 50;
    DrawingEntity call;
    ClearEntity(call);
    call.EntityCode = kCodeMultipart2;
    CopyStationRecord(tool, call.Tool);
    MultipartFields(call).Origin() = {x, 0};
    // The count is 2 for every placement, yet a part with a single copy is still expected to show
    // M(91) = 1.
    MultipartFields(call).CallCount() = 2;
    return {layout, call};
}

// A punching machine with the parts in its drawing root "jobs/M1/".
struct Multiparts {
    Multiparts() : post(Definition(), Words()) {
        Suite& s = post.suite;
        s.Variant = ProgramVariant::Brevlon;
        s.ProgramDirectory = dir.Path();
        s.JobRoot = dir / "jobs/";
        s.MachineStem = "M1";
        s.DirectionOption = 1;
        // Creates the parent folders of both parts, including Sub, before SavePart writes into
        // them.
        MakeDirectories(dir / "jobs/M1/Sub");
        // Two tools, so the part's square hit belongs to a different tool from the round one its
        // placement uses. ToolCount must match the number of entries.
        post.run.Sequence.Tools = {SequenceLine(Round(), 3), SequenceLine(Square(), 4)};
        post.run.ToolCount = 2;
        // The part: round, square, round hits.
        SavePart("PARTA", {MakePunch(1, 0, Round()), MakePunch(2, 0, Square()), MakePunch(3, 0, Round())});
        SavePart("Sub/PARTB", {MakePunch(4, 0, Round())});
    }
    // The name is relative to jobs/M1/ and has no extension; a folder in it must already exist.
    void SavePart(const std::string& name, const std::vector<DrawingEntity>& entities) {
        test::DrawingBuilder b(PostBinding(post.suite));
        for (const DrawingEntity& e : entities) b.Add(e);
        b.Save(dir / ("jobs/M1/" + name + ".drw"));
    }
    // Posts the multipart drawing; the NC program's lines, the subroutine file's after them.
    void Run(const std::vector<std::vector<DrawingEntity>>& placements) {
        // The placements are saved in the given order, each layout record directly before its call
        // record, and that order decides the numbering of new parts.
        test::DrawingBuilder b(PostBinding(post.suite));
        b.Kind(500);
        for (const auto& placement : placements)
            for (const DrawingEntity& e : placement) b.Add(e);
        const std::string main = dir / "Progmain.drw";
        b.Save(main);
        DrawingFile drawing;
        ASSERT_TRUE(drawing.Open(main, DrawingFile::Mode::Read));
        DrawingHeader header;
        ASSERT_TRUE(drawing.ReadHeader(header));
        // PostElements gets the open drawing but not the header, so the record count is put into
        // the run beforehand.
        post.run.DrawingRecordCount = header.RecordCount;
        test::ScriptedUi ui;
        PostElements(post.c, ui, drawing);
        // Both channels are copied before the output is cleared. If PostElements throws, these
        // lines are skipped and program and subroutines keep their previous contents.
        program = post.output.On(OutputChannel::Program);
        subroutines = post.output.On(OutputChannel::Subroutines);
        post.output.Clear();
    }

    // Declared first and so destroyed last: the folder outlives the posting objects that use its
    // files.
    test::TempDir dir;
    test::Emitting post;
    Lines program, subroutines;
};

TEST(MultipartSubroutines, NewPartsAreNumberedInTurnAndARepeatedPartIsOnlyCalled) {
    Multiparts m;
    m.SavePart("PARTC", {MakePunch(5, 0, Round())});
    // The first LAYOUT line shows P81=0, so the old 7 must not leak into the numbering.
    m.post.run.Banks.P[81] = 7;  // whatever came before
    m.Run({Placement("PARTA", 10, 2, 1), Placement("Sub\\PARTB", 20, 1, 1), Placement("PARTA", 30, 2, 1),
           Placement("PARTC", 40, 1, 1)});
    // In the first LAYOUT line of a placement, P82 is the part's own number and P81 is one less.
    // PARTB is new: 1 and 2, then its body is written and P81 becomes 2 for the second LAYOUT and
    // the CALL. The second PARTA finds number 1 again, so it shows 0 and 1, calls 1 and writes no
    // body. PARTC then takes 3, not 4. M96 is the x of each placement, and the backslash in
    // "Sub\PARTB" is accepted as a folder separator.
    EXPECT_EQ(m.program, (Lines{
        "LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1",
        "[CALL SUBROUTINES]",
        "LAYOUT PARTAA0 P81=1 P82=1 M85=100 M86=0 M87=2 M88=1",
        "CALL P81=1 M91=2 M93=0 M96=10",
        "LAYOUT PARTBA0 P81=1 P82=2 M85=0 M86=0 M87=1 M88=1",
        "LAYOUT PARTBA0 P81=2 P82=2 M85=0 M86=0 M87=1 M88=1",
        "CALL P81=2 M91=1 M93=0 M96=20",
        "LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1",
        "CALL P81=1 M91=2 M93=0 M96=30",
        "LAYOUT PARTCA0 P81=2 P82=3 M85=0 M86=0 M87=1 M88=1",
        "LAYOUT PARTCA0 P81=3 P82=3 M85=0 M86=0 M87=1 M88=1",
        "CALL P81=3 M91=1 M93=0 M96=40",
    }));
    // The bodies hold the part's round hits: the square one is another tool's.
    EXPECT_EQ(m.subroutines, (Lines{
        "START P81=1 M91=2 M93=0 M96=10", "PUNCH P10=1.000", "PUNCH P10=3.000", "END P81=1",
        "START P81=2 M91=1 M93=0 M96=20", "PUNCH P10=4.000", "END P81=2",
        "START P81=3 M91=1 M93=0 M96=40", "PUNCH P10=5.000", "END P81=3",
    }));
}

TEST(MultipartSubroutines, BodyMembershipAndTheCallWordsFollowTheControlSelector) {
    const struct {
        // P(9) selects which records belong to the body and which call words follow; P(80) selects
        // where the body goes and whether the program gets the "[CALL SUBROUTINES]" line. With
        // P(9) at 0 a second LAYOUT line comes before CALL; with 10 or 11 there is none.
        float p9, p80;
        Lines program, subroutines;
    } cases[] = {
        // Every record of the part belongs; no call words after the body.
        {10, 0, {"LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1", "[CALL SUBROUTINES]"},
         {"START P81=1 M91=2 M93=0 M96=10", "PUNCH P10=1.000", "PUNCH P10=2.000", "PUNCH P10=3.000", "END P81=1"}},
        // Calls by axis; P(80) = 1 keeps the body in the program, without a call line.
        {11, 1, {"LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1", "START P81=1 M91=2 M93=0 M96=10",
                 "PUNCH P10=1.000", "PUNCH P10=3.000", "END P81=1", "CALL_X"},
         {}},
        // The subroutine file is called at the program end: no call line here.
        {0, 2, {"LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1", "LAYOUT PARTAA0 P81=1 P82=1 M85=100 M86=0 M87=2 M88=1",
                "CALL P81=1 M91=2 M93=0 M96=10"},
         {"START P81=1 M91=2 M93=0 M96=10", "PUNCH P10=1.000", "PUNCH P10=3.000", "END P81=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("P(9) = " + std::to_string(c.p9) + ", P(80) = " + std::to_string(c.p80));
        Multiparts m;
        // Both registers must be set before Run, since posting reads them while the placements are
        // worked through.
        m.post.run.Banks.P[9] = c.p9;
        m.post.run.Banks.P[80] = c.p80;
        m.Run({Placement("PARTA", 10, 2, 1)});
        EXPECT_EQ(m.program, c.program);
        EXPECT_EQ(m.subroutines, c.subroutines);
    }
}

TEST(MultipartSubroutines, APartPlacedOnceEachWayIsCalledOnce) {
    Multiparts m;
    std::vector<DrawingEntity> once = Placement("PARTA", 10, 1, 1);
    // Index 1 is the call record of the placement. The 5 is there to be ignored, because a single
    // copy is called once.
    MultipartFields(once[1]).CallCount() = 5;
    // The value reaches M(93), and with P(9) = 11 it makes the call CALL_Y where the default
    // placement gives CALL_X.
    MultipartFields(once[1]).ColumnsFirst() = 1;
    m.post.run.Banks.P[9] = 11;
    m.Run({once});
    // M(85) = M(86) = 0 and M(91) = 1 whatever the call record says; M(93) from the call record.
    EXPECT_EQ(m.program, (Lines{"LAYOUT PARTAA0 P81=0 P82=1 M85=0 M86=0 M87=1 M88=1", "[CALL SUBROUTINES]", "CALL_Y"}));
    EXPECT_EQ(m.subroutines.front(), "START P81=1 M91=1 M93=1 M96=10");
}

TEST(MultipartSubroutines, OnAProfilingMachineANewPartIsOnlyLaidOut) {
    Multiparts m;
    // With this machine type the first PARTA writes its LAYOUT line and neither body nor call. It
    // still takes number 1, because the second placement is treated as a repeat and calls P81=1.
    m.post.suite.MachineTypeCode = 40;
    m.Run({Placement("PARTA", 10, 2, 1), Placement("PARTA", 30, 2, 1)});
    EXPECT_EQ(m.program, (Lines{"LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1",
                                "LAYOUT PARTAA0 P81=0 P82=1 M85=100 M86=0 M87=2 M88=1",
                                "CALL P81=1 M91=2 M93=0 M96=30"}));
    EXPECT_TRUE(m.subroutines.empty());
}

TEST(MultipartSubroutines, APartNameOutsideTheDrawingRootOrAMissingOrUnreadablePartStopsTheRun) {
    // The first three names would leave the drawing root by a parent folder, an absolute path or a
    // drive letter. They are refused by name, before a file is looked for, and the message repeats
    // the name as written. The last two stay inside the root and fail on the file itself.
    const struct {
        const char* name;
        const char* stop;
    } cases[] = {
        {"..\\M2\\PARTA", "Part name refused : \"..\\M2\\PARTA\" (record 3)"},
        {"/etc/PARTA", "Part name refused : \"/etc/PARTA\" (record 3)"},
        {"C:\\PARTA", "Part name refused : \"C:\\PARTA\" (record 3)"},
        {"NOPART", "File Not Found : <root>jobs/M1/NOPART.drw"},
        // A folder in the drawing's place: there, but no drawing to read.
        {"FOLDER", "Cannot Read File : <root>jobs/M1/FOLDER.drw\ncannot be read (Is a directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Multiparts m;
        // The folder is made for every case, but only the name FOLDER leads to it.
        ASSERT_TRUE(MakeDirectories(m.dir / "jobs/M1/FOLDER.drw"));
        std::string expected = c.stop;
        // The temporary path is known only at run time, so it replaces the six characters of
        // "<root>". No separator follows the mark, so Path() has to end in one. The refused names
        // contain no mark and stay unchanged.
        if (const auto at = expected.find("<root>"); at != std::string::npos) expected.replace(at, 6, m.dir.Path());
        EXPECT_EQ(m.post.StopOf([&] { m.Run({Placement(c.name, 10, 1, 1)}); }), expected);
        EXPECT_TRUE(m.subroutines.empty());
    }
}

// ---- the part pass -----------------------------------------------------------------------------

TEST(MultipartPartPass, SetsTheLayoutValuesAndTurnsThePartUnlessTheControlDoes) {
    for (const bool controlTurns : {false, true}) {
        SCOPED_TRACE(controlTurns ? "the control turns the part" : "the part is turned");
        Multiparts m;
        // The fixture's own definition says TRUE, so only the other case needs a new one, and it
        // must be in place before the pass looks the word up.
        if (!controlTurns) {
            m.post.interpreter.SetDefinition(std::make_unique<MemoryDefinition>(
                DefinitionText::FromLines("/data/PROBE.pst", Definition("MULTIPART_ANGLE_SUPPORT=FALSE")), "/data/PROBE.pst"));
        }
        m.SavePart("FIRST", {MakePunch(10, 0, Round())});
        // The blanks around the name check that the pass trims it, both for finding the file and
        // in the layout record, which it changes in place.
        DrawingEntity layout = test::MakeMultipart("  FIRST  ", 5, 6, 90);
        const MultipartFields copies(layout);
        // One copy per row and four rows: M(85) becomes 0 despite the pitch of 100, while M(86)
        // takes the row pitch of 50.
        copies.CopiesPerRow() = 1;
        copies.Rows() = 4;
        copies.ReverseOnReturn() = 3;
        copies.Pitch() = 100;
        copies.RowPitch() = 50;
        RegisterBanks& r = m.post.run.Banks;
        // A value other than the reset value, so that the later check for -9999 proves the pass
        // overwrote it.
        r.MMemory[85] = 1;
        std::string file;
        MultipartPartPass(m.post.c, layout, file);
        // The caller gets the name of a working drawing in the program directory, not that of the
        // saved part.
        EXPECT_EQ(file, m.dir / "Progpart.drw");
        EXPECT_EQ(layout.Text, "FIRST");
        EXPECT_EQ(r.M[85], 0);
        EXPECT_EQ(r.M[86], 50);
        EXPECT_EQ(r.M[87], 1);
        EXPECT_EQ(r.M[88], 4);
        EXPECT_EQ(r.M[89], 5);
        EXPECT_EQ(r.M[90], 6);
        EXPECT_EQ(r.M[93], 3);
        EXPECT_EQ(r.MMemory[85], -9999);
        EXPECT_EQ(r.MMemory[91], -1);
        // The first feature: where the copy puts it, and that turned by the placement angle.
        const float x = controlTurns ? 10.0f : 0.0f, y = controlTurns ? 0.0f : 10.0f;
        // The hit is at (10, 0). When the control does not turn the part, the pass turns it by 90
        // degrees to (0, 10); otherwise it stays. The placement's origin (5, 6) is not added.
        EXPECT_NEAR(r.P[89], x, 1e-4);
        EXPECT_NEAR(r.P[90], y, 1e-4);
        // P(87) and P(88) are P(89) and P(90) turned by the placement's 90 degrees in both cases:
        // (10, 0) gives (0, 10), and the already turned (0, 10) gives (-10, 0).
        EXPECT_NEAR(r.P[87], controlTurns ? 0.0f : -10.0f, 1e-3);
        EXPECT_NEAR(r.P[88], controlTurns ? 10.0f : 0.0f, 1e-3);
    }
}

TEST(MultipartPartPass, AMissingAngleWordStopsTheRun) {
    Multiparts m;
    Lines definition = Definition();
    // Six blocks of three lines come first, so 18 is the angle word and 19 its "******". Both go,
    // which leaves the punch block and END intact.
    definition.erase(definition.begin() + 18, definition.begin() + 20);
    m.post.interpreter.SetDefinition(std::make_unique<MemoryDefinition>(
        DefinitionText::FromLines("/data/PROBE.pst", definition), "/data/PROBE.pst"));
    // PARTA exists and its angle is 0, so the word is required even for a part that needs no
    // turning.
    DrawingEntity layout = test::MakeMultipart("PARTA", 0, 0, 0);
    std::string file;
    EXPECT_EQ(m.post.StopOf([&] { MultipartPartPass(m.post.c, layout, file); }),
              "Reserved Word - MULTIPART_ANGLE_SUPPORT not found in file /data/PROBE.pst");
}

}  // namespace
}  // namespace tarnivex
