/*
 * Checks that exploding a multipart drawing replaces part calls and their placements with the
 * part's own entities, turned and shifted. A typical test saves a part below the job folder,
 * builds a drawing in which a call is followed by its placements, saves it as Progsplt.drw, runs
 * the pass on that file and reloads it. The order of the added records matters, because a
 * placement takes its part from the call before it. The temporary directory, suite settings,
 * scripted user interface and run come from the base fixture. Failure tests hand the pass to one
 * helper that compares the drawing before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "drawing/entity_helpers.h"
#include "fixtures/file_size_limit.h"
#include "hits_fixture.h"
#include "platform/files.h"
#include "program/hits/multiparts.h"
#include "program/hits/passes.h"

namespace tarnivex::test {
namespace {

const char* const kPartMissing = "Single Part Missing or Moved!\n\nRedo Multipart";

StationRecord T1() { return MakeTool("B", 10, 10, 15); }

// The call sits at (0, 0), so the expected positions follow from the part, the call's angle and
// the placement's origin and grid alone.
DrawingEntity Call(const std::string& name, float angle = 0, bool reverse = false) {
    DrawingEntity e = MakeMultipart(name, 0, 0, angle);
    MultipartFields(e).ReverseOnReturn() = reverse ? 1 : 0;
    return e;
}

// With the defaults this is a single copy at (x, y). n1 and p1 give the copies in a row and their
// spacing, n2 and p2 the rows and theirs, so Place(0, 0, 2, 100) puts copies at X 0 and X 100. The
// tool decides which of the part's entities the placement brings in.
DrawingEntity Place(float x, float y, std::int16_t n1 = 1, float p1 = 0, std::int16_t n2 = 1,
                    float p2 = 0, const StationRecord& tool = T1()) {
    DrawingEntity e;
    // Clearing has to come before the fields are set, or it would wipe them.
    ClearEntity(e);
    e.EntityCode = kCodeMultipart2;
    const MultipartFields placement(e);
    placement.Origin() = {x, y};
    placement.CopiesPerRow() = n1;
    placement.Pitch() = p1;
    placement.Rows() = n2;
    placement.RowPitch() = p2;
    CopyStationRecord(tool, e.Tool);
    return e;
}

class Explode : public HitsTest {
protected:
    void SetUp() override {
        suite.JobRoot = dir.Path() + "jobs/";
        suite.MachineStem = "M1";
        suite.Variant = ProgramVariant::Tarniprg;
        // Parts are looked up below JobRoot plus the machine stem, here jobs/M1/. Sub is made too,
        // so that SavePart can write "Sub/Bracket".
        ASSERT_TRUE(MakeDirectories(suite.JobRoot + "M1/Sub"));
    }
    // This hides the base fixture's Split(splitter, entity); a test of this class that needs that
    // one must write HitsTest::Split.
    std::string Split() const { return dir.Path() + "Progsplt.drw"; }
    std::string PartFolder() const { return suite.JobRoot + "M1/"; }
    // A part of one punch at (5, 0) with tool T1.
    void SavePart(const std::string& relative) {
        Builder().Add(MakePunch(5, 0, T1())).Save(PartFolder() + relative + ".drw");
    }
    DrawingBuilder Multipart() {
        DrawingBuilder b = Builder();
        // 500 is the lower limit for the pass: a drawing of kind 499 is left as it is.
        b.Kind(500).Sheet(1250, 2500);
        return b;
    }
    bool ExistsInProgramDirectory(const std::string& name) const { return FileExists(dir.Path() + name); }
};

// No part is saved here, so a pass that went on to look up "Part" would fail. The empty captions
// and progress show that it returns before the progress window opens.
TEST_F(Explode, AHeaderBelow500IsLeftUntouched) {
    Builder().Kind(499).Add(Call("Part")).Add(Place(0, 0)).Save(Split());
    const std::string before = dir.Read("Progsplt.drw");
    EXPECT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    EXPECT_EQ(dir.Read("Progsplt.drw"), before);
    EXPECT_FALSE(ExistsInProgramDirectory("Explode.tmp"));
    EXPECT_TRUE(ui.captions.empty());
    EXPECT_TRUE(ui.progress.empty());
}

// Six entities go in and four come out: codes 1 and 1001 are dropped, while 521 and 522 both turn
// into plain line profiles. The other records keep their order.
TEST_F(Explode, WithoutPartCallsRecordsAreCopiedAndMultipartLinesBecomeProfiles) {
    DrawingEntity line521 = MakeLine(kCodeProfile521, 0, 0, 10, 0, T1());
    line521.Text = "Bracket";
    line521.Text.resize(72, ' ');
    line521.Spare = 4;
    DrawingEntity odd;
    ClearEntity(odd);
    odd.EntityCode = 1001;
    DrawingEntity one = odd;
    one.EntityCode = 1;
    Multipart()
        .Add(MakePunch(1, 1, T1()))
        .AddRaw(one)
        .Add(line521)
        .AddRaw(odd)
        .Add(MakeLine(kCodeProfile522, 0, 0, 0, 10))
        .Add(MakeAt(kCodeReposition, 0, 0))
        .Save(Split());
    const Drawing before = Load(Split());
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    const Drawing after = Load(Split());
    EXPECT_EQ(after.Header.Tag, 0);
    // The count includes the header: 1 + 4 entities.
    EXPECT_EQ(after.Header.RecordCount, 5);
    EXPECT_EQ(HeaderFields(after.Header).SheetX(), 1250.0f);
    EXPECT_EQ(after.Header.EndsInside, before.Header.EndsInside);
    ASSERT_EQ(Codes(after.Entities),
              (std::vector<int>{kCodePunch, kCodeLineProfile, kCodeLineProfile, kCodeReposition}));
    // The expected record starts from the one loaded before the pass, not from line521, so the
    // comparison covers only what the pass changed and not what saving did.
    DrawingEntity expected = before.Entities[2];
    expected.EntityCode = kCodeLineProfile;
    expected.Text = std::string(72, ' ');
    expected.Spare = 0;
    EXPECT_EQ(after.Entities[1], expected);  // name, points and extents as read
    EXPECT_EQ(after.Entities[3], before.Entities[5]);  // clamps untouched
    EXPECT_FALSE(ExistsInProgramDirectory("Explode.tmp"));
}

// The bar has one step for each record, header included, and two more. A header alone gives 1/3,
// 2/3 and the end, so 33, 66, 100; one entity gives quarters.
TEST_F(Explode, ProgressRunsOnTheQuotientTakenFirst) {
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
        for (int i = 0; i < c.entities; ++i) b.Add(MakePunch(0, 0, T1()));
        // The drawing must be saved anew for every case, because the pass sets its tag to 0 and
        // would then leave it untouched.
        b.Save(Split());
        ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
        EXPECT_EQ(ui.progress, c.bar);
        EXPECT_EQ(ui.captions.back(), "Processing Multipart(s)");
        EXPECT_FALSE(ui.progressVisible);
        const Drawing after = Load(Split());
        EXPECT_EQ(after.Header.Tag, 0);
        EXPECT_EQ(after.Header.RecordCount, c.entities + 1);
    }
    ui.progress.clear();
    DrawingBuilder b = Multipart();
    for (int i = 0; i < 97; ++i) b.Add(MakePunch(0, 0, T1()));
    b.Save(Split());
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    ASSERT_EQ(ui.progress.size(), 100u);
    // 97 entities and the header make 98 records, so 100 steps. Step 29 computes 29 / 100 first,
    // which is slightly below 0.29 in binary; times 100 it truncates to 28. Multiplying first
    // would give 29.
    EXPECT_EQ(ui.progress[28], 28);  // after record 29 of 98
}

// The second call also pads the name with blanks, which must be trimmed before the lookup. The
// dwell between the calls belongs to no part and keeps its place in the output.
TEST_F(Explode, TwoCallsOfOnePartPrepareItAfreshAndTurnIt) {
    SavePart("Bracket");
    Multipart()
        .Add(Place(-1, -1))  // before any call: nothing
        .Add(Call("Bracket"))
        .Add(Place(0, 0, 2, 100))
        .Add(MakeAt(kCodeDwell, 7, 7))
        .Add(Call("  Bracket  ", 90))
        .Add(Place(1000, 0))
        .Save(Split());
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    const Drawing after = Load(Split());
    ASSERT_EQ(Codes(after.Entities), (std::vector<int>{kCodePunch, kCodePunch, kCodeDwell, kCodePunch}));
    EXPECT_EQ(PunchFields(after.Entities[0]).Hit(), (Point{5, 0}));
    EXPECT_EQ(PunchFields(after.Entities[1]).Hit(), (Point{105, 0}));
    // The turn of 90 takes the punch from (5, 0) to (0, 5), and the placement then shifts it by
    // (1000, 0).
    EXPECT_EQ(PunchFields(after.Entities[3]).Hit(), (Point{1000, 5}));
    EXPECT_EQ(after.Header.RecordCount, 5);
    EXPECT_TRUE(ExistsInProgramDirectory("Progpart.drw"));
    // The part itself is never changed.
    EXPECT_EQ(PunchFields(Load(PartFolder() + "Bracket.drw").Entities[0]).Hit(), (Point{5, 0}));
}

// Both the letter case and the backslash differ from the saved path Sub/Bracket, and the part must
// still be found.
TEST_F(Explode, APartIsFoundWhateverTheLetterCaseOfItsPath) {
    SavePart("Sub/Bracket");
    Multipart().Add(Call("SUB\\bracket")).Add(Place(0, 0)).Save(Split());
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    EXPECT_EQ(Load(Split()).Entities.size(), 1u);
}

TEST_F(Explode, SideFilesAreCarriedByTheirExtensionLetterCaseCounting) {
    SavePart("Bracket");
    // Each file holds its own name, so the reads below show which source a copy came from. The
    // lower-case .dxf, the .rpt, the longer stem Bracket2 and the double extension .x.y are not
    // carried.
    for (const char* name : {"Bracket.bmp", "Bracket.b01", "Bracket.dxf", "Bracket.DXF", "Bracket.rpt",
                             "Bracket.nts", "Bracket2.bmp", "Bracket.x.y"})
        dir.Write("jobs/M1/" + std::string(name), name);
    // Left over from an earlier part: both must be gone afterwards, the upper-case one too, so
    // that no side file of another part stays beside the new copy.
    dir.Write("Progpart.old", "stale");
    dir.Write("PROGPART.b01", "stale");
    Multipart().Add(Call("Bracket")).Add(Place(0, 0)).Save(Split());
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    EXPECT_EQ(dir.Read("Progpart.bmp"), "Bracket.bmp");
    EXPECT_EQ(dir.Read("Progpart.b01"), "Bracket.b01");
    EXPECT_EQ(dir.Read("Progpart.DXF"), "Bracket.DXF");
    EXPECT_EQ(dir.Read("Progpart.nts"), "Bracket.nts");
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(dir.Path())) names.push_back(e.name);
    // The expected order ignores letter case, which puts .DXF after .drw.
    EXPECT_EQ(names, (std::vector<std::string>{"jobs", "Progpart.b01", "Progpart.bmp", "Progpart.drw",
                                               "Progpart.DXF", "Progpart.nts", "Progsplt.drw"}));
}

TEST_F(Explode, ThePostProcessorsCopyKeepsItsOwnSideFilesAndProcedures) {
    SavePart("Sub/Bracket");
    dir.Write("jobs/M1/Sub/Bracket.nts", "notes");
    dir.Write("jobs/M1/Sub/Bracket.bmp", "picture");
    suite.Variant = ProgramVariant::Brevlon;
    Multipart().Add(Call("Sub/Bracket")).Add(Place(0, 0)).Save(Split());
    MultipartExplosion explosion;
    std::vector<std::string> split;
    // The hook must run once, on the prepared copy in the program directory and not on the part in
    // the job folder.
    explosion.SplitDoubleRectangles = [&](HitsRun&, const std::string& path) {
        split.push_back(path);
        return Status::Success();
    };
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split(), explosion)));
    EXPECT_EQ(split, (std::vector<std::string>{dir.Path() + "Progpart.drw"}));
    EXPECT_EQ(explosion.PartName, "Sub/Bracket");
    // The path is kept without an extension, and the name as the call spelled it.
    EXPECT_EQ(explosion.PartPath, suite.JobRoot + "M1/Sub/Bracket");
    EXPECT_FALSE(ExistsInProgramDirectory("Progpart.nts"));
    EXPECT_TRUE(ExistsInProgramDirectory("Progpart.bmp"));
}

// The entities that a "Z" placement and the named placements of one part call place: each
// once, however the placements are ordered.
TEST_F(Explode, ATemplateLeavesOutTheToolsThatTheCallsOtherPlacementsPlace) {
    const StationRecord round = MakeTool("A", 8, 8, 15);
    const StationRecord laser = MakeTool("P", 0, 0, 1);
    const StationRecord z = MakeTool("Z", 0, 0, 0);
    DrawingEntity cut = MakeLine(kCodeLineProfile, 0, 10, 20, 10, laser);
    Builder()
        .Add(MakePunch(5, 0, T1()))
        .Add(MakeAt(kCodeDwell, 5, 0))  // goes with the square punch before it
        .Add(MakePunch(15, 0, round))
        .Add(cut)
        .Save(PartFolder() + "Bracket.drw");
    // Each placed record as its code, its tool letter and its X: a punch's hit, a dwell's
    // place, a line's middle.
    auto placed = [](const std::vector<DrawingEntity>& records) {
        std::vector<std::string> out;
        for (const DrawingEntity& e : records) {
            const Point& at = e.EntityCode == kCodePunch   ? PunchFields(e).Hit()
                              : e.EntityCode == kCodeDwell ? PointEntityFields(e).Position()
                                                           : LineFields(e).MiddleCopy();
            out.push_back(std::to_string(e.EntityCode) + " " + e.Tool.ShapeCode + " " +
                          std::to_string(static_cast<int>(at.X)));
        }
        return out;
    };
    using Lines = std::vector<std::string>;
    // A line's X is its middle, so the cut from 0 to 20 reads 10. The dwell has a blank tool
    // letter, hence three spaces in "311   5".
    const Lines square = {"210 B 5", "311   5"}, round0 = {"210 A 15"}, cut0 = {"120 P 10"};
    auto at = [](Lines lines, int dx) {
        for (std::string& l : lines) {
            // The search runs from the end because the dwell's line has several spaces; only the
            // number after the last one is shifted, so "311   5" becomes "311   105".
            const std::size_t space = l.rfind(' ');
            l = l.substr(0, space + 1) + std::to_string(std::stoi(l.substr(space + 1)) + dx);
        }
        return lines;
    };
    auto join = [](std::initializer_list<Lines> parts) {
        Lines out;
        for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        std::vector<StationRecord> placements;  // after the one part call, each 2 copies 100 apart
        Lines expected;
    };
    // A placement writes its share of the part at the first copy, then again 100 further on, and
    // placements follow drawing order. With {z, T1()} the template writes round and cut at both
    // copies, and only then come the square punch and its dwell at 5 and 105.
    const Case cases[] = {
        {"the template alone places every tool", {z},
         join({square, round0, cut0, at(square, 100), at(round0, 100), at(cut0, 100)})},
        {"a tool named after the template", {z, T1()},
         join({round0, cut0, at(round0, 100), at(cut0, 100), square, at(square, 100)})},
        {"a tool named before the template", {T1(), z},
         join({square, at(square, 100), round0, cut0, at(round0, 100), at(cut0, 100)})},
        {"the cutting tool named", {z, laser},
         join({square, round0, at(square, 100), at(round0, 100), cut0, at(cut0, 100)})},
        {"every tool named", {round, z, T1(), laser},
         join({round0, at(round0, 100), square, at(square, 100), cut0, at(cut0, 100)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawingBuilder b = Multipart();
        b.Add(Call("Bracket"));
        for (const StationRecord& tool : c.placements) b.Add(Place(0, 0, 2, 100, 1, 0, tool));
        b.Save(Split());
        ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
        EXPECT_EQ(placed(Load(Split()).Entities), c.expected);
    }

    // A placement belongs to the part call before it: one of a later call leaves the template
    // of an earlier call whole.
    Multipart()
        .Add(Call("Bracket"))
        .Add(Place(0, 0, 1, 0, 1, 0, z))
        .Add(Call("Bracket"))
        .Add(Place(0, 0, 1, 0, 1, 0, T1()))
        .Save(Split());
    ASSERT_TRUE(Succeeded(ExplodeMultiparts(run, Split())));
    // The square punch and its dwell appear twice: once from the first call's template, once from
    // the second call's own placement.
    EXPECT_EQ(placed(Load(Split()).Entities), join({square, round0, cut0, square}));
}

TEST_F(Explode, RefusedPartNames) {
    // An empty result means refusal. The names cover steps to a parent folder, an absolute path, a
    // drive letter, a wildcard, an empty path segment, a control character and no name at all. The
    // escape \x01 ends before "ket" because k is not a hex digit.
    for (const char* name : {"../Bracket", "Sub/../../Bracket", "/etc/Bracket", "C:Bracket", "Br*",
                             "Sub//Bracket", "Bra\x01ket", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PartPathOf(suite, name), "");
    }
    // Blanks are trimmed and the backslash becomes a slash. No such part is saved, so the answer
    // does not depend on the file existing.
    EXPECT_EQ(PartPathOf(suite, "  Sub\\Bracket "), suite.JobRoot + "M1/Sub/Bracket");
}

// Each failure shows the message once, returns a failure marked as shown, and leaves the
// drawing byte for byte as it was.
class ExplodeFailure : public Explode {
protected:
    // The pass comes in as a callable so that the drawing's bytes are read and the answer to the
    // message box is set before it runs.
    void ExpectFailsCleanly(const std::function<Status()>& pass) {
        const std::string before = dir.Read("Progsplt.drw");
        ui.Answer(MessageAnswer::Ok);
        const Status status = pass();
        EXPECT_FALSE(status.Ok);
        EXPECT_TRUE(status.AlreadyShown);
        // This stops the helper before messages[0] is read from an empty list; the calling test
        // itself carries on.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, kPartMissing);
        EXPECT_EQ(ui.messages[0].title, "Tarnivex");
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_FALSE(ui.progressVisible);
        EXPECT_EQ(dir.Read("Progsplt.drw"), before);
        EXPECT_FALSE(ExistsInProgramDirectory("Explode.tmp"));
    }
};

TEST_F(ExplodeFailure, AMissingPart) {
    SavePart("Bracket");
    // The first call can be exploded and only the second fails, so finished work on the first must
    // not reach the drawing.
    Multipart().Add(Call("Bracket")).Add(Place(0, 0)).Add(Call("Gone")).Add(Place(0, 0)).Save(Split());
    ExpectFailsCleanly([&] { return ExplodeMultiparts(run, Split()); });
}

TEST_F(ExplodeFailure, ARefusedPartName) {
    SavePart("Bracket");
    // From jobs/M1/, "../../Bracket" leads to this file. As it exists, the failure comes from the
    // refused name and not from a missing part.
    dir.Write("Bracket.drw", dir.Read("jobs/M1/Bracket.drw"));  // outside the job folder
    Multipart().Add(Call("../../Bracket")).Add(Place(0, 0)).Save(Split());
    ExpectFailsCleanly([&] { return ExplodeMultiparts(run, Split()); });
}

TEST_F(ExplodeFailure, APartThatLeadsOutOfTheJobFolder) {
    Builder().Add(MakePunch(5, 0, T1())).Save(dir.Path() + "Outside.drw");
    // The name itself is acceptable and the path lies in the job folder; only following the link
    // shows that the file is elsewhere.
    std::filesystem::create_symlink(dir.Path() + "Outside.drw", PartFolder() + "Bracket.drw");
    Multipart().Add(Call("Bracket")).Add(Place(0, 0)).Save(Split());
    ExpectFailsCleanly([&] { return ExplodeMultiparts(run, Split()); });
}

TEST_F(ExplodeFailure, ADrawingThatCannotBeRead) {
    dir.Write("Progsplt.drw", "not whole records");
    ExpectFailsCleanly([&] { return ExplodeMultiparts(run, Split()); });
    EXPECT_TRUE(ui.captions.empty());
}

TEST_F(ExplodeFailure, AWriteFailingMidPass) {
    SavePart("Bracket");
    // The grid asks for 50 x 20 = 1000 punches, far beyond the limit of 40 records, so writing
    // fails partway through.
    Multipart().Add(Call("Bracket")).Add(Place(0, 0, 50, 10, 20, 10)).Save(Split());
    ExpectFailsCleanly([&] {
        // The limit lasts only for this lambda, so it is lifted before the helper checks the
        // files.
        const FileSizeLimit limit(DrawingEntity::kSize * 40);
        return ExplodeMultiparts(run, Split());
    });
}

TEST_F(ExplodeFailure, StopsProgramCreationWithoutASecondBox) {
    Multipart().Add(Call("Gone")).Add(Place(0, 0)).Save(Split());
    // The modify pass runs first and needs a drawing it can read, so that the failure comes from
    // the explode pass.
    Builder().Add(MakePunch(0, 0, T1())).Save(dir.Path() + "Progmain.drw");
    ExpectFailsCleanly([&] { return RunBreakdownPasses(run); });
    // The modify pass over "Progmain.drw" (a drawing of the current form, kind 1000), then the
    // explode pass that fails.
    EXPECT_EQ(ui.captions, (std::vector<std::string>{"Processing Multipart(s)", "Processing Multipart(s)"}));
}

}  // namespace
}  // namespace tarnivex::test
