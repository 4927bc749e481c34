// The road of one job on the sample installation: the drawing goes through the program
// generator's job loop (in this process, its dialogs driven offscreen) and the built programs
// it starts and waits for (auto-reposition, the material program, the post processor). The NC
// program is compared with a golden file under golden/; `e2e_tests --rewrite-golden` writes
// the outputs there instead (check every changed line by hand before committing them).
#include <gtest/gtest.h>

#include "job_road.h"

namespace tarnivex {
namespace {

TEST_F(JobRoad, PlateOnOneClampSettingThenSortedInTheSameInstallation) {
    // The installed sample holds PLATE for a new user to try: it is the drawing of the listing.
    const std::string installed = Bytes(job + "PLATE.drw");
    WriteJobDrawing("PLATE", kPlate);
    if (test::RewriteGolden()) {
        ASSERT_TRUE(ReplaceFile(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/jobs/PUNCH1/Tarnivex/PLATE.drw",
                                Bytes(job + "PLATE.drw")));
    } else {
        EXPECT_TRUE(installed == Bytes(job + "PLATE.drw")) << "the sample's PLATE.drw is not the listing's drawing";
    }
    const Driver first = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(first.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectGolden(job + "PLATE.rpt", "PLATE.rpt");
    ExpectGolden(job + "PLATE.seq", "PLATE.seq");
    EXPECT_EQ(Bytes(job + "PLATE.usr"), "ORDER,ORD-1042\r\nOPERATOR,Ann\r\n******\r\n");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nPLATE\r\n******\r\n");
    ExpectNoWorkFiles();

    // Again, sorted: the header comes filled from the values beside the drawing, the stations
    // from the saved sequence, and the program is punched tool by tool in sequence order.
    ui.Answer(MessageAnswer::Yes);  // overwrite the program of the first run
    const Driver sorted = Run({"PLATE", {"ORD-1043", "Ann"}, true, false});
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?"});
    EXPECT_EQ(sorted.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(sorted.prefilled, (std::vector<std::string>{"ORD-1042", "Ann"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE-sorted.prg");
    EXPECT_EQ(Bytes(job + "PLATE.seq"), Bytes(GoldenPath("PLATE.seq")));
    EXPECT_EQ(Bytes(job + "PLATE.usr"), "ORDER,ORD-1043\r\nOPERATOR,Ann\r\n******\r\n");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nPLATE\r\n******\r\n");
    ExpectNoWorkFiles();
}

TEST_F(JobRoad, RailIsRepositionedAndItsCopyLeftInTheJobFolder) {
    WriteJobDrawing("RAIL", kRail);
    const Driver driver = Run({"RAIL", {"ORD-77", "Bo"}, false, true});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "RAIL.prg", "RAIL.prg");
    ExpectGolden(job + "RAIL.rpt", "RAIL.rpt");
    ExpectGolden(job + "RAIL.seq", "RAIL.seq");
    EXPECT_EQ(Bytes(job + "RAIL.usr"), "ORDER,ORD-77\r\nOPERATOR,Bo\r\n******\r\n");
    EXPECT_TRUE(FileExists(job + "Repositioned.drw"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nRAIL\r\n******\r\n");
    ExpectNoWorkFiles();
}

// Every repositioned job after a machine's first asked (unattended: answered No, the copy not
// saved) whether "Repositioned.drw" should be replaced, though it was the copy the last job saved.
// The next job replaces it without a word; a copy the user has changed is still asked about.
TEST_F(JobRoad, ARepositionedJobReplacesTheCopyTheLastOneSavedUnasked) {
    WriteJobDrawing("RAIL", kRail);
    Run({"RAIL", {"ORD-77", "Bo"}, false, true});
    const std::string rail = Bytes(job + "Repositioned.drw");
    Run({"KEYPLATE", {"ORD-9", "Di"}, false, true, true});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const std::string keyplate = Bytes(job + "Repositioned.drw");
    EXPECT_TRUE(keyplate != rail) << "the second job saved a copy of its own";

    ASSERT_TRUE(ReplaceFile(job + "Repositioned.drw", keyplate + "changed"));
    ui.Answer(MessageAnswer::Yes);  // overwrite RAIL's program
    Run({"RAIL", {"ORD-77", "Bo"}, false, true});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Program \"RAIL\"\n\nAlready Exists!  Overwrite it ?"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Rodexil\tTarnivex\t" +
                                                LoggedText("Drawing \"Repositioned.drw\" Already Exists In\n" + job +
                                                           "\n\nReplace It With The Repositioned Drawing ?") +
                                                "\tYes/No\tNo"});
    EXPECT_EQ(Bytes(job + "Repositioned.drw"), keyplate + "changed");
    ExpectNoWorkFiles();
}

TEST_F(JobRoad, RailWithAPunchOffTheSheetStopsAtAutoReposition) {
    std::vector<std::string> listing = kRail;
    listing.push_back("punch 3050 200 R10");
    WriteJobDrawing("RAIL", listing);
    // No program: the generator ends with a failing status.
    const Driver driver = Run({"RAIL", {"ORD-78", "Bo"}, false, true}, {}, 1);
    EXPECT_TRUE(ui.messages.empty());  // the generator adds no message of its own
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Rodexil\tTarnivex\tAuto-Reposition Not Possible\\n"
                                                "Due To Punches Off The Sheet\tOK\tOK"});
    EXPECT_FALSE(FileExists(job + "RAIL.prg"));
    EXPECT_FALSE(FileExists(job + "RAIL.rpt"));
    EXPECT_FALSE(FileExists(job + "Repositioned.drw"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nRAIL\r\n******\r\n");
    // Auto-reposition leaves its copy of the drawing when it stops; its next run deletes it.
    ExpectNoWorkFiles({"RepoSrc.drw"});
}

// A bent part: the bend line at x = 200 (record 2) with its bend file; what the file lists on the
// far side moves by the sample material's allowance for 90 degrees at 1.5 mm (2.5 mm) along the
// bend's displacement direction, 180 degrees: towards the line.
const std::vector<std::string> kBracket = {
    "material Default",
    "sheet 400 200",
    "thickness 1.5",
    "clamp 1 300",
    "clamp 2 700",
    "tool R10 A \"Diameter\" 10 0 0 0 type=1 class=20 settings=1",
    "punch 100 100 R10",
    "punch 300 100 R10",
    "entity 220 x5=150 y5=50 x6=230 y6=50 p2=20 c1=5 tool=R10 name=Linear Pattern",
};

TEST_F(JobRoad, BracketIsUnfoldedAtItsBendLine) {
    DrawingEntity bend = test::MakeLine(kCodeLineLike, 200, 0, 200, 200);
    const BendLineFields fields(bend);
    fields.BendNumber() = 1;  // bend 1: its records are in "BRACKET.b01"
    fields.Thickness() = 1.5f;
    fields.BendAngle() = 90;
    fields.ShiftDirection() = 180;
    fields.Active() = 1;
    WriteJobDrawing("BRACKET", kBracket, {bend});
    // Beyond the bend: the second hit and the pattern that crosses the line.
    ASSERT_TRUE(ReplaceFile(job + "BRACKET.b01", BendLineRecordBytes({4, -1}) + BendLineRecordBytes({5, -1})));
    const Driver driver = Run({"BRACKET", {"ORD-5", "Cy"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "BRACKET.prg", "BRACKET.prg");
    EXPECT_TRUE(FileExists(job + "BRACKET.rpt"));
    EXPECT_EQ(Bytes(job + "BRACKET.usr"), "ORDER,ORD-5\r\nOPERATOR,Cy\r\n******\r\n");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nBRACKET\r\n******\r\n");
    ExpectNoWorkFiles();
}

// The sample's multipart job for the punching and laser machine, as a new user runs it: Combi
// One chosen, "Nest" picked; the machine has no header fields and ticks auto-reposition, which
// runs with the machine's reposition settings; the tools come from its library.
TEST_F(JobRoad, CombiOneNestRunsWithAutoRepositionAsTheDialogOffersIt) {
    SelectMachine(2);
    const Driver driver = Run({"Nest", {}, false, true, true});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "turret"}));
    EXPECT_EQ(driver.repositionTicked, std::vector<bool>{true});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(combiJob + "Nest.prg", "Nest.prg");
    ExpectGolden(combiJob + "Nest.seq", "Nest.seq");
    ExpectGolden(combiJob + "Nest.rpt", "Nest.rpt");
    EXPECT_TRUE(FileExists(combiJob + "Repositioned.drw"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nNest\r\n******\r\n");
    ExpectNoWorkFiles();
}

// The sample's plate with the custom shape "Keyhole" twice, tooled from the punching machine's
// shape library, and a round hole; auto-reposition as the dialog offers it (ticked) places the
// clamps.
TEST_F(JobRoad, KeyplateRunsWithItsCustomShapesFromTheShapeLibrary) {
    const Driver driver = Run({"KEYPLATE", {"ORD-9", "Di"}, false, true, true});
    EXPECT_EQ(driver.repositionTicked, std::vector<bool>{true});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "KEYPLATE.prg", "KEYPLATE.prg");
    ExpectGolden(job + "KEYPLATE.seq", "KEYPLATE.seq");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\nKEYPLATE\r\n******\r\n");
    ExpectNoWorkFiles();
}

// KEYPLATE with the custom shape's drawing in the shape library damaged, each way a workshop
// meets it. The keyholes cannot be tooled: the job goes on without them, and the run's closing
// message names each keyhole's record, the file and what is wrong with it.
struct ShapeDamage {
    const char* name;
    void (*damage)(const std::string& base);
    bool inCopy;        // the damage is found in the library folder's copy of the drawing
    const char* cause;  // the warning's text after the file
};

void Unreadable(const std::string& base) { ASSERT_EQ(::chmod(base.c_str(), 0), 0); }
void RandomBytes(const std::string& base) {
    // As many bytes as the drawing had, so three whole records, whose header's count (at offset
    // 94) is below zero: a count above three is found out by the file's size already.
    std::string bytes(1554, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    bytes[97] = static_cast<char>(bytes[97] | 0x80);
    ASSERT_TRUE(ReplaceFile(base, bytes));
}
void Folder(const std::string& base) {
    ASSERT_TRUE(RemoveFile(base));
    ASSERT_TRUE(MakeDirectory(base));
}
void Cut(const std::string& base) {
    const auto bytes = ReadFileBytes(base);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(ReplaceFile(base, bytes->substr(0, 1000)));
}
void Emptied(const std::string& base) { ASSERT_TRUE(ReplaceFile(base, "")); }

class KeyplateShapeDamaged : public JobRoad, public ::testing::WithParamInterface<ShapeDamage> {};

TEST_P(KeyplateShapeDamaged, LeavesBothKeyholesOutAndTheClosingMessageSaysWhy) {
    const ShapeDamage& c = GetParam();
    const std::string keyhole = dir / "site/data/Shapes/PUNCH1/Custom/Keyhole/";
    const std::string base = keyhole + "0.drw";
    c.damage(base);
    test::ReadPermissionsHold permissions;
    ASSERT_TRUE(permissions.Holds());
    if (std::string(c.name) == "Unreadable") {
        std::FILE* opened = std::fopen(base.c_str(), "rb");
        EXPECT_EQ(opened, nullptr) << "the drawing can still be read";
        if (opened != nullptr) std::fclose(opened);
    }

    ui.Answer(MessageAnswer::Ok);
    const Driver driver = Run({"KEYPLATE", {"ORD-9", "Di"}, false, true, true});
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    // Records 2 and 3 are the keyholes; the generator's closing message names them, and the
    // post, which looks the shapes up again in each of its passes, says the same in its own.
    const std::string file = c.inCopy ? keyhole + "Full Library/0.drw" : base;
    const std::string text = "Record 2: left untooled: " + file + c.cause + "\nRecord 3: left untooled: " + file + c.cause;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{text});
    std::string logged;
    for (const char ch : text) logged += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Brevlon\tPost Processor\t" + logged + "\tOK\tOK");
    // The program is the plate without its keyholes: the round hole alone.
    const std::string program = Bytes(job + "KEYPLATE.prg");
    EXPECT_EQ(program.find("G28"), std::string::npos) << program;
    EXPECT_NE(program.find("X150.000 Y150.000"), std::string::npos) << program;
    ExpectNoWorkFiles();
}

INSTANTIATE_TEST_SUITE_P(
    Damage, KeyplateShapeDamaged,
    ::testing::Values(ShapeDamage{"Unreadable", Unreadable, false, ": cannot be read (Permission denied)"},
                      ShapeDamage{"RandomBytes", RandomBytes, true, ", record 1: damaged drawing: the header counts -849894384 records"},
                      ShapeDamage{"Folder", Folder, false, ": is not a file"},
                      ShapeDamage{"Cut", Cut, true,
                                  ": damaged drawing: its size of 1000 bytes is not a whole number of 518-byte records"},
                      ShapeDamage{"Empty", Emptied, true, ", record 1: is not on the file (0 records)"}),
    [](const ::testing::TestParamInfo<ShapeDamage>& info) { return std::string(info.param.name); });

// KEYPLATE whose custom shape's drawing could not be read while the generator tooled the job
// (it left the keyholes untooled, and the turret dialog gave their tools no station) but can be
// again when the post runs. The post's tooling of the keyholes would need a tool the job's
// sequence lacks: it leaves them untooled too and says why, and no tool is posted at station 0.
TEST_F(JobRoad, KeyholesTheGeneratorLeftUntooledStayUntooledWhenThePostCanReadTheirShape) {
    const std::string base = dir / "site/data/Shapes/PUNCH1/Custom/Keyhole/0.drw";
    const auto bytes = ReadFileBytes(base);
    ASSERT_TRUE(bytes);
    Folder(base);

    ui.Answer(MessageAnswer::Ok);
    const Driver driver = Run({"KEYPLATE", {"ORD-9", "Di"}, false, true, true}, [&] {
        ASSERT_EQ(::rmdir(base.c_str()), 0);
        ASSERT_TRUE(ReplaceFile(base, *bytes));
    });
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Record 2: left untooled: " + base + ": is not a file\n"
                                                   "Record 3: left untooled: " + base + ": is not a file"});
    // The round hole's tool alone has a station.
    EXPECT_EQ(Bytes(job + "KEYPLATE.seq"), ", 0 \r\nA,Diameter,10,0,0,0,idx,1, 3 \r\n******\r\n");
    const std::string tooling = dir / "site/data/Shapes/PUNCH1/Custom/Keyhole/Full Library/0.drw";
    const std::string untooled = ": left untooled: its tooling " + tooling +
                                 " uses the tool \"Diameter\" (A, station type 1, angle 0), which " + program +
                                 "Program.seq gives no station";
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Brevlon\tPost Processor\tRecord 2" + untooled + "\\nRecord 3" +
                                                untooled + "\tOK\tOK"});
    const std::string nc = Bytes(job + "KEYPLATE.prg");
    EXPECT_EQ(nc.find("T00"), std::string::npos) << nc;
    EXPECT_EQ(nc.find("G28"), std::string::npos) << nc;
    EXPECT_NE(nc.find("T03X150.000 Y150.000"), std::string::npos) << nc;
    ExpectNoWorkFiles();
}

// The multipart job's parts are drawings of the job folder too, each a job of its own.
class CombiOnePart : public JobRoad, public ::testing::WithParamInterface<std::string> {};

TEST_P(CombiOnePart, RunsAloneAsAJobOfItsOwn) {
    const std::string part = GetParam();
    SelectMachine(2);
    const Driver driver = Run({part, {}, false, false, true});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(combiJob + part + ".prg", "COMBI1-" + part + ".prg");
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "Tarnivex\r\n" + part + "\r\n******\r\n");
    ExpectNoWorkFiles();
}

INSTANTIATE_TEST_SUITE_P(Part, CombiOnePart, ::testing::Values("Bracket", "Cover"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tarnivex
