// The road of one job on the sample installation: the drawing goes through the program
// generator's job loop (in this process, its dialogs driven offscreen) and the built programs
// it starts and waits for (auto-reposition, the material program, the post processor). The NC
// program is compared with a golden file under golden/; `e2e_tests --rewrite-golden` writes
// the outputs there instead (check every changed line by hand before committing them).
#include <gtest/gtest.h>

#include "job_road.h"
#include "platform/step_journal.h"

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

// A store that cannot be read, is empty, is cut short or holds random bytes in a set used to be
// taken for empty and written over with one default record, or posted set 3's tool with set 1's
// feed or a feed made of the bytes. Now the job stops where the material program meets it: the
// old program stays and the message names the store and the record.
TEST_F(JobRoad, ADamagedPunchingSettingsStoreStopsTheJobAndKeepsTheOldProgram) {
    const std::string store = dir / "site/data/Material/PUNCH1/Punch.stg";
    const std::string sound = UserSettingsStore();
    ASSERT_EQ(sound.size(), 186u);
    std::string randomSet = sound;
    std::mt19937 bytes(108);
    for (std::size_t i = 124; i < 186; ++i) randomSet[i] = static_cast<char>(bytes() & 0xFF);
    const auto flag = static_cast<std::int16_t>(static_cast<std::uint8_t>(randomSet[124]) |
                                                static_cast<std::uint8_t>(randomSet[125]) << 8);
    ASSERT_NE(flag, -1);
    ASSERT_NE(flag, 0);
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string message;  // the material program's, as its log line has it
    };
    const Case cases[] = {
        {"a folder", [&] { ASSERT_TRUE(RemoveFile(store) && MakeDirectory(store)); },
         "Punching Settings Cannot Be Read (Is a directory) :\\n\\n" + store},
        {"empty", [&] { ASSERT_TRUE(ReplaceFile(store, "")); }, "Punching Settings Store Is Empty :\\n\\n" + store},
        {"cut at 100 of 186 bytes", [&] { ASSERT_TRUE(ReplaceFile(store, sound.substr(0, 100))); },
         "Punching Settings Store Is Cut Short: 100 Bytes Are Not Whole Records Of 62 :\\n\\n" + store + ", record 2"},
        {"random bytes in set 3", [&] { ASSERT_TRUE(ReplaceFile(store, randomSet)); },
         "Damaged Punching Settings: Flag Is " + std::to_string(flag) + ", Not -1 Or 0 :\\n\\n" + store + ", record 3"},
    };
    WriteJobDrawing("PLATE", PlateWithSetThree());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        std::filesystem::remove_all(store);
        ASSERT_TRUE(ReplaceFile(store, sound));
        c.damage();
        const std::string damaged = Bytes(store);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_NE(ui.messages[1].text.find("Material Program ended with status 1"), std::string::npos) << ui.messages[1].text;
        EXPECT_NE(ui.messages[1].text.find("Program Creation Aborted"), std::string::npos) << ui.messages[1].text;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Kalvonis\tTarnivex\t" + c.message +
                                                    "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(store), damaged);
    }
    // Sound again, the job runs through and set 3's feed reaches its tool.
    std::filesystem::remove_all(store);
    ASSERT_TRUE(ReplaceFile(store, sound));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const std::string program = Bytes(job + "PLATE.prg");
    EXPECT_NE(program.find(" F80\r\n"), std::string::npos) << program;
    EXPECT_NE(program.find(" F120\r\n"), std::string::npos) << program;
    EXPECT_EQ(Bytes(store), sound);
}

// ---- The material request "Settings.cfg" ----

// The road's request removed, or replaced by one of another mode that names no writer, before
// its material program read it: the material program ended 0 without exporting and the program
// was posted without the set's feed (F80), without a word. Now the material program fails naming
// the request, the road stops naming the material program, and the old program stays; a request
// the road did not write stays as it is.
TEST_F(JobRoad, ARequestRemovedOrReplacedBeforeTheMaterialProgramReadsItStopsTheJob) {
    const std::string request = program + "Settings.cfg";
    const struct {
        const char* name;
        const char* fault;
        std::string cause;
        std::string left;  // the request as it stays
    } cases[] = {
        {"removed", "rm -f Settings.cfg", "The Job's Material Request Is Missing", "<missing>"},
        {"mode 7 in its place", "printf '7\\r\\n******\\r\\n' > Settings.cfg",
         "The Material Request Is Not The Job's: It Names No Writer", "7\r\n******\r\n"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialProgramDoes(program, c.fault);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?",
                                                        "Material Program ended with status 1 :\n" + program +
                                                            "Kalvonis\n\nProgram Creation Aborted"}));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Kalvonis\tTarnivex\t" + c.cause + " :\\n\\n" + request +
                                                    "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(request), c.left);
        for (const auto& e : ListDirectory(program))
            EXPECT_NE(e.name.rfind("PnchStg.", 0), 0u) << e.name << " exported";
        (void)RemoveFile(request);
    }
}

// The request of another program that still runs (here: the front end's, for the material
// database it opened before this job) used to be overwritten by the road's and then deleted,
// under the database's feet. Now the road stops, naming the program, and leaves it as it is.
TEST_F(JobRoad, TheRequestOfAnotherProgramThatStillRunsIsLeftToItAndTheJobStops) {
    const std::string request = program + "Settings.cfg";
    test::ForkedChild frontEnd([&] {
        Suite suite;
        suite.ProgramDirectory = program;
        if (!WriteRequestValues(suite, {"1"})) return 2;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(frontEnd.WaitPaused());
    const std::string others = Bytes(request);
    ASSERT_EQ(others, "1\r\n******\r\n" + std::to_string(frontEnd.Pid()) + " " +
                          std::to_string(ProcessStartTime(frontEnd.Pid())) + "\r\n");
    WriteJobDrawing("PLATE", kPlate);
    ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
    ui.Answer(MessageAnswer::Yes);  // overwrite the old program
    ui.Answer(MessageAnswer::Ok);   // the job is stopped
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?",
                                                    "Material Request In Use By " + ProcessName(frontEnd.Pid()) +
                                                        " (Process " + std::to_string(frontEnd.Pid()) + ") :\n" +
                                                        request + "\n\nProgram Creation Aborted"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(Bytes(request), others);
    EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
    frontEnd.Resume();
    EXPECT_EQ(frontEnd.Wait(), ProcessEnd{});

    // Once it has ended, its request is a leftover: the next road replaces it and runs through.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectNoWorkFiles();
}

// A material program that ends with status 0 without exporting (an older one, or one that lost
// its request) let the post write the punches without their set's feed. Now the post stops,
// naming the set and the export it misses, and the old program stays.
TEST_F(JobRoad, APunchingSettingsExportMissingStopsThePost) {
    WriteJobDrawing("PLATE", PlateWithSetThree());
    const std::string store = dir / "site/data/Material/PUNCH1/Punch.stg";
    ASSERT_TRUE(ReplaceFile(store, UserSettingsStore()));
    // Set 3 of the round 5 tool is exported, then lost; set 1 stays.
    MaterialProgramDoes(program, "'" + std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis' || exit $?\nrm -f PnchStg.3\nexit 0");
    ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
    ui.Answer(MessageAnswer::Yes);  // overwrite the old program
    ui.Answer(MessageAnswer::Ok);   // the job is stopped
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?",
                                                    "Post Processor ended with status 1 :\n" + program +
                                                        "Brevlon\n\nProgram Creation Aborted"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Brevlon\tPost Processor\tThe Punching Settings Of Set 3 Were Not "
                                                "Exported By Kalvonis : " + program + "PnchStg.3 is missing"
                                                "\\n\\nProgram Aborted\tOK\tOK"});
    EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
}

// A post-parameter file of random bytes, or a huge one, named no parameter the post processor
// knows: every punch lost its feed without a word. Now the export stops the job naming the file
// and the line, and the old program stays.
TEST_F(JobRoad, ADamagedPostParameterFileStopsTheJobAndKeepsTheOldProgram) {
    const std::string prm = dir / "site/data/Data/PUNCH1.prm";
    const std::string sound = Bytes(prm);
    const std::string head = "Post Parameters Available (Yes / No)         : Yes\r\nPost Parameter Names\r\n";
    std::string random;
    std::mt19937 bytes(5);
    for (int i = 0; i < 4096; ++i) random += static_cast<char>(bytes() & 0xFF);
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"random bytes after the switch", head + random,
         "Not A Post Parameter Line: It Holds A Control Character :\\n\\n" + prm + ", line 3"},
        {"huge", head + std::string(8 << 20, 'M'),
         "Post Parameter File Is Cut Short: It Has No End Line \"******\" :\\n\\n" + prm + ", line 4"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ASSERT_TRUE(ReplaceFile(prm, c.text));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_NE(ui.messages[1].text.find("Material Program ended with status 1"), std::string::npos) << ui.messages[1].text;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Kalvonis\tTarnivex\t" + c.message +
                                                    "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(prm), c.text);
    }
    ASSERT_TRUE(ReplaceFile(prm, sound));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
}

// A turret index that cannot be read, or a default-turret line of a huge drawing-defaults file,
// dropped the preset turret without a word: the job went on with T1/T15/T2 where the preset
// gives T3/T16/T1. Now the turret dialog says why before the stations are confirmed; the user
// here cancels, and the old program stays.
TEST_F(JobRoad, APresetTurretThatCannotBeReadIsToldBeforeTheStationsAreConfirmed) {
    const std::string index = dir / "site/data/Turrets/PUNCH1/Full Library.lkp";
    const std::string drp = dir / "site/data/Data/PUNCH1.drp";
    const std::string soundIndex = Bytes(index);
    const std::string soundDrp = Bytes(drp);
    std::string random;
    std::mt19937 bytes(6);
    for (int i = 0; i < 2048; ++i) random += static_cast<char>(bytes() & 0xFF);
    random += "\r\n******\r\n";
    std::string huge;
    for (int n = 1; n <= 40000; ++n) huge += "Turret " + std::to_string(n) + ", 1 \r\n";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string fault;
    };
    const Case cases[] = {
        {"empty index", [&] { ASSERT_TRUE(ReplaceFile(index, "")); }, index + ": Turret Index Is Empty"},
        {"random index", [&] { ASSERT_TRUE(ReplaceFile(index, random)); },
         index + ", line 1: Not A Turret Index Line: It Holds A Control Character"},
        {"huge index", [&] { ASSERT_TRUE(ReplaceFile(index, huge + "******\r\n")); },
         index + ", line 32768: Turret Index Holds More Entries Than There Are Turret Numbers"},
        {"index a folder", [&] { ASSERT_TRUE(RemoveFile(index) && MakeDirectory(index)); },
         index + ": Turret Index Cannot Be Read (Is a directory)"},
        {"huge drawing defaults", [&] {
             std::string text = soundDrp;
             text.replace(text.find("Standard Turret"), 15, std::string(1 << 20, 'S'));
             ASSERT_TRUE(ReplaceFile(drp, text));
         },
         drp + ", line 9: The Default Turret Name Is Longer Than 32 Characters"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        std::filesystem::remove_all(index);
        ASSERT_TRUE(ReplaceFile(index, soundIndex));
        ASSERT_TRUE(ReplaceFile(drp, soundDrp));
        c.damage();
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);    // the preset turret could not be read
        Answers answers{"PLATE", {"ORD-1042", "Ann"}, false, false};
        answers.cancelTurret = true;
        const Driver driver = Run(answers, {}, 3);
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(driver.messagesBeforeConfirming, 2u) << "told before the stations were confirmed";
        EXPECT_EQ(ui.messages[1].text, "The Preset Turret Could Not Be Read.\n\n" + c.fault +
                                           "\n\nThe stations are given without it: check them before you confirm them.");
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
    }
}

// Longer than the X travel, with hits in the clamp band and a pattern over the whole length.
const std::vector<std::string> kRail = {
    "material Default",
    "sheet 3000 400",
    "thickness 1.5",
    "clamp 1 300",
    "clamp 2 1200",
    "tool R10 A \"Diameter\" 10 0 0 0 type=1 class=20 settings=1",
    "tool S20 B \"Square\" 20 0 0 0 type=2 class=20 settings=1",
    "punch 100 200 R10",
    "punch 320 12 R10",
    "punch 1210 15 R10",
    "entity 220 x5=200 y5=300 x6=2800 y6=300 p2=200 c1=14 tool=R10 name=Linear Pattern",
    "punch 2900 200 S20",
};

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

// Drawings whose names the job road cannot carry: the later programs read "Program.pth" item by
// item, and the name stands in the program's comments. Ok refuses them, naming what is not
// allowed, and the job dialog stays open; when it is left so (the program told to end while it
// is up), no job starts with the refused name.
struct RefusedName {
    const char* test;
    std::string file;    // the drawing's file name in the job folder, without ".drw"
    std::string listed;  // as the job dialog lists it
    std::string reason;  // the line under "Invalid Job Name !"
};

const std::string kJobNameRule = "\"(\", \")\", \"%\", Commas, Double Quotes, Control Characters And Non-ASCII "
                                 "Characters (Such As Accented Letters) Are Not Allowed.";

class JobDialogRefuses : public JobRoad, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(JobDialogRefuses, TheNameAndStaysOpenAndNoJobStarts) {
    const RefusedName& c = GetParam();
    ASSERT_TRUE(CopyFileBytes(job + "PLATE.drw", job + c.file + ".drw"));
    ui.Answer(MessageAnswer::Ok);
    // The dialog left open, then closed: the user left the job, which made nothing (3).
    const Driver driver = Run({c.listed, {}, false, false}, {}, 3);
    EXPECT_EQ(driver.shown, std::vector<std::string>{"job"});
    EXPECT_EQ(driver.jobDialogOpen, std::vector<bool>{true});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Invalid Job Name !\n" + c.reason);
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_FALSE(FileExists(job + c.file + ".prg"));
    EXPECT_EQ(Bytes(program + "Lastfile.lst"), "******\r\n");  // no job passed the job dialog
    ExpectNoWorkFiles();
}

INSTANTIATE_TEST_SUITE_P(
    Name, JobDialogRefuses,
    ::testing::Values(RefusedName{"Quote", "Say \"Hi\"", "Say \"Hi\"", kJobNameRule},
                      RefusedName{"Comma", "Left,Right", "Left,Right", kJobNameRule},
                      RefusedName{"BlankAtTheEnd", "Bracket ", "Bracket", "Blanks At Either End Of The Name Are Not Allowed."},
                      RefusedName{"BlankAtTheStart", " Bracket", "Bracket", "Blanks At Either End Of The Name Are Not Allowed."},
                      RefusedName{"ProgramEndInComment", "X) M30 (Y", "X) M30 (Y", kJobNameRule},
                      RefusedName{"Brackets", "BRACKET (LEFT)", "BRACKET (LEFT)", kJobNameRule},
                      RefusedName{"OneBracket", "BRACKET (LEFT", "BRACKET (LEFT", kJobNameRule},
                      RefusedName{"Tab", "BRACKET\tLEFT", "BRACKET\tLEFT", kJobNameRule},
                      RefusedName{"Dots", "..", "..", std::string(kPathNameRule)},
                      RefusedName{"DotsInside", "PLATE..2", "PLATE..2", std::string(kPathNameRule)},
                      RefusedName{"Backslash", "PLATE\\2", "PLATE\\2", std::string(kPathNameRule)},
                      RefusedName{"Percent", "50%", "50%", kJobNameRule}),
    [](const ::testing::TestParamInfo<RefusedName>& info) { return std::string(info.param.test); });

// The program's lines as the control reads them: every CR, LF or CR LF ends one.
std::vector<std::string> ControlLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Names and texts that would break the program's comments, each where a workshop meets it: an
// order number typed into the header dialog (refused, typed again), a material whose name has
// brackets (its file made before such names were refused: the program carries the name with
// the brackets replaced, and the post says so), and a damaged header definition, whose bytes
// (a comma, CRs, control characters) would reach the customer comment through "Program.usr".
TEST_F(JobRoad, NamesAndTextsThatWouldBreakTheProgramsCommentsNeverReachIt) {
    const std::string material = dir / "site/data/Material/PUNCH1/";
    ASSERT_TRUE(CopyFileBytes(material + "Default.mtl", material + "Mild (S235).mtl"));
    std::vector<std::string> listing = kPlate;
    listing[0] = "material Mild (S235)";
    WriteJobDrawing("PLATE", listing);
    const std::string definition = dir / "site/data/Data/PUNCH1.usr";
    ASSERT_TRUE(ReplaceFile(definition, std::string("\x01\x02,\r\x7f\x1b : Order Number, 10\r\n") +
                                            "OPERATOR : Operator, 20\r\nFORMAT\r\n******\r\n"));

    ui.Answer(MessageAnswer::Ok);  // the damaged definition
    ui.Answer(MessageAnswer::Ok);  // the refused order number
    const Driver driver = Run({"PLATE", {"12) M30 (", "Ann"}, false, false, false, {"12-M30", "Ann"}});
    EXPECT_TRUE(driver.headerRefused);
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    const std::string rule = "\"(\", \")\", \"%\", Control Characters And Non-ASCII "
                             "Characters (Such As Accented Letters) Are Not Allowed.";
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                              "The Header Definition Is Damaged.\n\n" + definition +
                                  ", line 1: the header key \"<01><02>,<0D><7F><1B>\" holds \"(\", \")\", \"%\", \",\", "
                                  "control characters or non-ASCII characters: written as \"______\"",
                              "Invalid Order Number !\n" + rule}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Brevlon\tPost Processor\t" + job + "PLATE.drw: the material name \"Mild (S235)\" holds \"(\", "
                           "\")\", \"%\", control characters or non-ASCII characters: written as \"Mild _S235_\"\tOK\tOK"});
    EXPECT_EQ(Bytes(job + "PLATE.usr"), "______,12-M30\r\nOPERATOR,Ann\r\n******\r\n");

    // The program read back as a control reads it: the comments of its head as the definition
    // gave them, and as many blocks as the plate has.
    const std::vector<std::string> lines = ControlLines(Bytes(job + "PLATE.prg"));
    const std::vector<std::string> plate = ControlLines(Bytes(GoldenPath("PLATE.prg")));
    ASSERT_EQ(lines.size(), plate.size());
    EXPECT_EQ(lines.front(), "%");
    EXPECT_EQ(lines.back(), "%");
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) EXPECT_TRUE(test::KeepsItsComments(lines[i])) << lines[i];
    EXPECT_EQ(lines[1], "N10 (PROGRAM PLATE JOB Tarnivex)");
    EXPECT_EQ(lines[2], "N20 (CUSTOMER 12-M30)");
    EXPECT_EQ(lines[3], "N30 (MATERIAL Mild _S235_ THICKNESS 1.5)");
    // Below its head the program is the plate's.
    for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_EQ(lines[i], plate[i]);
    const std::string report = Bytes(job + "PLATE.rpt");
    EXPECT_NE(report.find("MATERIAL     Mild _S235_  (Full Library)"), std::string::npos) << report;
    ExpectNoWorkFiles();
}

// A drawing and an order number holding what the post's language reads as a call and a block
// number: the program's first pass hands its text to the formatting pass as post language, and
// they reach the program as the texts they are, not as an M30 block and a number.
TEST_F(JobRoad, NamesThatLookLikePostLanguageReachTheProgramAsTheyAre) {
    const std::string name = "PLATE [CALL PROGRAM_END]";
    WriteJobDrawing(name, kPlate);
    const Driver driver = Run({name, {"[BLOCK_NUMBER1]", "Ann"}, false, false});
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const std::vector<std::string> lines = ControlLines(Bytes(job + name + ".prg"));
    const std::vector<std::string> plate = ControlLines(Bytes(GoldenPath("PLATE.prg")));
    ASSERT_EQ(lines.size(), plate.size());
    EXPECT_EQ(lines[1], "N10 (PROGRAM PLATE [CALL PROGRAM_END] JOB Tarnivex)");
    EXPECT_EQ(lines[2], "N20 (CUSTOMER [BLOCK_NUMBER1])");
    for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i], plate[i]);
    ExpectNoWorkFiles();
}

// ---- A job that makes no program says so, and ends so ----

// A drawing of "Copper", which the database lacks, was posted as "Default" with Default's
// punching settings and tools, and the generator ended 0 without a word. Now the road asks
// before the program is made: No, or no one there to answer (the default), stops the job with a
// failing status and keeps the old program; Yes makes it for "Default", as before.
TEST_F(JobRoad, AMaterialTheDatabaseLacksIsAskedAboutBeforeTheProgramIsMade) {
    std::vector<std::string> listing = kPlate;
    listing[0] = "material Copper";
    WriteJobDrawing("PLATE", listing);
    const std::string question =
        "Drawing \"PLATE\" Names The Material \"Copper\"\n\nIt Is Not In The Material Database.\n\n"
        "The Program Would Be Made For The Material \"Default\", With Its Punching Settings And Tools.\n\n"
        "Go On With \"Default\" ?";

    ExpectAskedThenMadeOnYes(question);
    // Yes: the program is made for "Default", with its preset turret: the plate's own program.
    const std::vector<std::string> lines = ControlLines(Bytes(job + "PLATE.prg"));
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[3], "N30 (MATERIAL Default THICKNESS 1.5)");
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectNoWorkFiles();
}

// The disk fills while the generator works the drawing's copies: the breakdown pass says why and
// "Program Creation Aborted", and the generator ended with status 0 as if it had made the
// program. Now it ends with a failing status; the old program stays.
TEST_F(JobRoad, AFullDiskWhileTheDrawingIsWorkedEndsTheGeneratorWithAFailingStatus) {
    WriteJobDrawing("PLATE", kPlate);
    ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
    ui.Answer(MessageAnswer::Yes);  // overwrite the old program
    ui.Answer(MessageAnswer::Ok);   // the pass's message
    Driver driver({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(StartGenerator(program, driver, ui, [] {
                  auto full = std::make_shared<test::FileSizeLimit>(100);
                  return [full]() mutable { full.reset(); };
              }),
              1);
    EXPECT_EQ(driver.shown, std::vector<std::string>{"job"});
    ASSERT_EQ(ui.messages.size(), 2u);
    const std::string& told = ui.messages[1].text;
    EXPECT_NE(told.find("File too large"), std::string::npos) << told;
    EXPECT_EQ(told.substr(told.size() - std::string("\n\nProgram Creation Aborted").size()), "\n\nProgram Creation Aborted");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
}

// A job directory made before such names were refused: its name would stand in the program's
// comment, so the job dialog refuses its drawings, naming the directory.
TEST_F(JobRoad, AJobDirectoryWithBracketsIsNamedWhenItsDrawingIsRefused) {
    const std::string old = dir / "site/jobs/PUNCH1/Jobs (old)/";
    ASSERT_TRUE(MakeDirectories(old));
    ASSERT_TRUE(CopyFileBytes(job + "PLATE.drw", old + "PLATE.drw"));
    auto config = ReadTextLines(program + "Tarnivex.cfg");
    ASSERT_TRUE(config && config->size() >= 5);
    (*config)[4] = "Jobs (old)";
    ASSERT_TRUE(WriteTextLines(program + "Tarnivex.cfg", *config));
    ui.Answer(MessageAnswer::Ok);
    const Driver driver = Run({"PLATE", {}, false, false}, {}, 3);  // then left by the user
    EXPECT_EQ(driver.jobDialogOpen, std::vector<bool>{true});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Job Name !\nJob Directory \"Jobs (old)\": " + kJobNameRule});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_FALSE(FileExists(old + "PLATE.prg"));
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

// ---- One job road at a time in the program folder ----

TEST_F(JobRoad, ASecondGeneratorSaysAJobIsRunningAndStopsOrWaitsAsTheUserChooses) {
    test::ForkedChild other([&] { return OtherGeneratorsJob(program); });
    ASSERT_TRUE(other.WaitPaused());
    const std::string othersJob = Bytes(program + "Program.pth");
    const std::string running = JobRunningText("Combi One Punch And Laser");

    // No: the generator ends before its job dialog, with a failing status (it made no
    // program); the other job's files are as it left them.
    ui.Answer(MessageAnswer::No);
    const Driver stopped = Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
    EXPECT_TRUE(stopped.shown.empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{running});
    EXPECT_EQ(Bytes(program + "Program.pth"), othersJob);
    EXPECT_FALSE(FileExists(job + "PLATE.prg"));
    EXPECT_FALSE(FileExists(program + "Lastfile.lst"));

    // Yes: it waits; the other job ends meanwhile, and this one runs its whole road.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.beforeWait = [&] {
        ui.beforeWait = nullptr;
        other.Resume();
        EXPECT_EQ(other.Wait(), ProcessEnd{});
    };
    const Driver waited = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{running});
    EXPECT_EQ(waited.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectNoWorkFiles();
}

// A generator killed in the middle of its job leaves no lock behind: the next start runs.
TEST_F(JobRoad, TheLockOfAKilledGeneratorIsTakenOverByTheNextStart) {
    test::ForkedChild killed([&] { return OtherGeneratorsJob(program); });
    ASSERT_TRUE(killed.WaitPaused());
    ASSERT_EQ(::kill(killed.Pid(), SIGKILL), 0);
    EXPECT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    ExpectNoWorkFiles();
}

// Every process that `root` started, directly or through others.
std::vector<int> DescendantsOf(int root) {
    std::vector<int> found = {root};
    for (std::size_t at = 0; at < found.size(); ++at) {
        for (const auto& e : ListDirectory("/proc")) {
            const int process = std::atoi(e.name.c_str());
            if (process > 0 && ParentProcess(process) == found[at]) found.push_back(process);
        }
    }
    found.erase(found.begin());
    return found;
}

// A generator killed while its child runs: the child used to run on without the road's lock,
// take it for itself, and make the next road say that a job is running when none ran, leaving
// its exports behind; a material program that the machine names through a script that starts it
// (not replaced by it) ran on even once the script ended with its road. Here the material program
// waits where it reads the job file (a pipe that the test holds) when its road is killed: it
// ends with its road, whatever started it, and the next road runs alone.
TEST_F(JobRoad, AChildOfAKilledGeneratorEndsWithItAndTheNextRoadRunsAlone) {
    const std::string bin = std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis";
    const std::string paths = program + "Program.pth";
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "started by a script" : "the material program itself");
        if (script) MaterialProgramDoes(program, "'" + bin + "'\nexit $?");
        ASSERT_EQ(::mkfifo(paths.c_str(), 0666), 0);
        test::ForkedChild road([&] {
            SilentUi silent;
            JobLock lock;
            const auto entry = lock.Enter(program, "Punch One", silent);
            if (!entry || *entry != JobEntry::Own) return 2;
            if (!WriteTextLines(program + "Settings.cfg", {"10", "Default", "******"})) return 3;
            // Started as the road starts its children.
            return DefaultCreationSeams().Shell(silent, program + "Kalvonis", program) ? 0 : 4;
        });
        // Open once the material program opens the job file to read it; it then waits for its
        // lines. (The alarm ends the tests should it never come to that.)
        ::alarm(120);
        const int writer = ::open(paths.c_str(), O_WRONLY | O_CLOEXEC);
        ::alarm(0);
        ASSERT_GE(writer, 0);
        std::vector<int> watched;
        for (const int process : DescendantsOf(road.Pid())) {
            watched.push_back(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
            ASSERT_GE(watched.back(), 0);
        }
        ASSERT_GE(watched.size(), script ? 2u : 1u);
        ASSERT_EQ(::kill(road.Pid(), SIGKILL), 0);
        EXPECT_EQ(road.Wait(), (ProcessEnd{0, SIGKILL}));
        for (const int ended : watched) {
            pollfd watch{ended, POLLIN, 0};
            // A watchdog for the fault only: every process of the road ends with it at once.
            const int polled = ::poll(&watch, 1, 20000);
            EXPECT_EQ(polled, 1) << "a process the road started runs on after the road was killed";
            if (polled != 1) (void)::syscall(SYS_pidfd_send_signal, ended, SIGKILL, nullptr, 0);
            ::close(ended);
        }
        ::close(writer);
        ASSERT_TRUE(RemoveFile(paths));
        EXPECT_EQ(Boxes(), std::vector<std::string>{});

        // The next road: no job is said to run, and the killed road's files go with its clean-up.
        ui.messages.clear();
        if (script) ui.Answer(MessageAnswer::Yes);  // overwrite the program of the case before
        const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
        EXPECT_EQ(ui.Texts(), script ? std::vector<std::string>{kOverwrite} : std::vector<std::string>{});
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        ExpectGolden(job + "PLATE.prg", "PLATE.prg");
        ExpectNoWorkFiles();
    }
}

// The programs that rewrite the job's work files, started by hand while a job runs: each says so
// (unattended, it takes the default answer) and stops without touching the job's files.
TEST_F(JobRoad, AJobsProgramStartedOutsideItsRoadWhileAJobRunsStopsAndTouchesNothing) {
    test::ForkedChild other([&] { return OtherGeneratorsJob(program); });
    ASSERT_TRUE(other.WaitPaused());
    ASSERT_TRUE(CopyFileBytes(job + "PLATE.drw", program + "Progmain.drw"));
    ASSERT_TRUE(CopyFileBytes(job + "PLATE.drw", program + "Progsplt.drw"));
    const std::string runningLine = "\tTarnivex\tA Job Is Already Running On\\nCombi One Punch And Laser\\n\\n"
                                    "Wait For It To End ?\tYes/No\tNo";
    // The job's files in the program folder, with their contents.
    const auto jobFiles = [&] {
        std::vector<std::string> files;
        for (const auto& e : ListDirectory(program)) {
            const std::string stem = ToUpper(e.name.substr(0, e.name.find('.')));
            bool work = stem == "REPOSRC" || stem == "REPOTEMP";
            for (const auto pattern : kJobWorkFilePatterns)
                work = work || stem == ToUpper(std::string(pattern.substr(0, pattern.find('.'))));
            if (work) files.push_back(e.name + "=" + Bytes(program + e.name));
        }
        return files;
    };
    const std::vector<std::string> before = jobFiles();
    ASSERT_EQ(before.size(), 3u);
    for (const char* name : {"Brevlon", "Rodexil", "Kalvonis"}) {
        SCOPED_TRACE(name);
        // The material program serves a job's export only.
        ASSERT_TRUE(WriteTextLines(program + "Settings.cfg", {"10", "Default", "******"}));
        auto child = StartProcess(program + name, {}, program);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_EQ(Boxes(), std::vector<std::string>{name + runningLine});
        ASSERT_TRUE(RemoveFile(program + "Settings.cfg"));
        EXPECT_EQ(jobFiles(), before);
    }
}

// ---- A job's folder deleted while its job runs ----

// The machine's only job directory goes once the turret dialog is done. The next program of the
// road finds the job's folder gone before its start-up could make "Tarnivex" again, and the job
// stops: no program lands in an empty folder of the drawing's name.
TEST_F(JobRoad, TheOnlyJobDirectoryDeletedWhileItsJobRunsStopsTheJob) {
    const struct {
        const char* what;
        bool reposition;
        const char* stage;
        const char* program;
    } cases[] = {
        {"the material program first", false, "Material Program", "Kalvonis"},
        {"auto-reposition first", true, "Auto-Reposition", "Rodexil"},
    };
    const std::string folder = job.substr(0, job.size() - 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeDirectories(job));
        ASSERT_TRUE(CopyFileBytes(std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/jobs/PUNCH1/Tarnivex/PLATE.drw",
                                  job + "PLATE.drw"));
        ASSERT_EQ(ListDirectory(dir / "site/jobs/PUNCH1").size(), 1u) << "the machine's only job directory";
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, c.reposition},
                                  [&] { std::filesystem::remove_all(folder); }, 1);
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{std::string(c.stage) + " ended with status 1 :\n" + program +
                                                       c.program + "\n\nProgram Creation Aborted"});
        EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(c.program) + "\tTarnivex\tJob Directory Not Found :\\n\\n" +
                                                    folder + "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_FALSE(PathExists(folder)) << "the job's folder was made again";
        EXPECT_TRUE(ListDirectory(dir / "site/jobs/PUNCH1").empty());
    }
}

// ---- The factory copy of the data files ----

// The copy is made whole beside "Data/Default" and then put in its place: the kill comes after
// every file was copied and noted, before the folder has its name.
void KillBeforeTheDefaultCopyIsInPlace(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && BaseName(target) == "Default") std::raise(SIGKILL);
}

// The first start of a new installation is killed while it copies the data files into
// "Data/Default". The job road's start completes the copy; "Restore Defaults" then brings the
// installation's own post definition back over a changed one.
TEST_F(JobRoad, AFirstStartKilledWhileCopyingTheDefaultsIsCompletedByTheNextStart) {
    const std::string data = dir / "site/data/Data/";
    const std::string sample = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/";
    test::ForkedChild first([&] {
        SetCommitObserver(KillBeforeTheDefaultCopyIsInPlace);
        Suite s;
        s.StartDirectory = program;
        return StartSuite(s) ? 0 : 1;
    });
    EXPECT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
    const auto defaults = [&] {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(data + "Default")) names.push_back(e.name);
        return names;
    };
    ASSERT_FALSE(PathExists(data + "Default")) << "killed before the copy was put in place";
    std::size_t staged = 0;
    for (const auto& e : ListDirectory(data)) staged += e.isDirectory && IsStepLeftover(e.name) ? 1 : 0;
    ASSERT_EQ(staged, 1u) << "the whole copy waits beside its place";

    Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_TRUE(ui.messages.empty());
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
    std::vector<std::string> factory;
    for (const auto& e : ListDirectory(sample)) factory.push_back(e.name);
    ASSERT_EQ(factory.size(), 29u);
    EXPECT_EQ(defaults(), factory);
    for (const std::string& name : factory) EXPECT_EQ(Bytes(data + "Default/" + name), Bytes(sample + name)) << name;

    Suite frontEnd;
    frontEnd.StartDirectory = program;
    ASSERT_TRUE(StartSuite(frontEnd));
    ASSERT_TRUE(ReplaceFile(data + "PUNCH1.pst", "changed by the user"));
    test::ScriptedUi restoreUi;  // nothing to settle, nothing to ask
    const auto failures = RestoreDefaultFiles(frontEnd, restoreUi);
    EXPECT_TRUE(failures.empty()) << RestoreFailureMessage(failures);
    EXPECT_EQ(Bytes(data + "PUNCH1.pst"), Bytes(sample + "PUNCH1.pst"));
}

void KillOnceTheDefaultCopyIsInPlace(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target) == "Default") std::raise(SIGKILL);
}

// Killed once "Data/Default" stood whole but before its note went: the next start found the
// folder there and took the copy for done, leaving the note in "Data" for good. It settles it.
TEST_F(JobRoad, AFirstStartKilledOnceTheDefaultsStoodLeavesNoNoteAfterTheNextStart) {
    const std::string data = dir / "site/data/Data/";
    test::ForkedChild first([&] {
        SetCommitObserver(KillOnceTheDefaultCopyIsInPlace);
        Suite s;
        s.StartDirectory = program;
        return StartSuite(s) ? 0 : 1;
    });
    EXPECT_EQ(first.Wait(), (ProcessEnd{0, SIGKILL}));
    const auto journalFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(data))
            if (IsJournalFile(e.name)) names.push_back(e.name);
        return names;
    };
    ASSERT_TRUE(PathExists(data + "Default"));
    ASSERT_FALSE(journalFiles().empty()) << "the note still stands";

    Suite next;
    next.StartDirectory = program;
    ASSERT_TRUE(StartSuite(next));
    EXPECT_EQ(journalFiles(), std::vector<std::string>{});
    const std::string sample = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/";
    for (const auto& e : ListDirectory(sample)) EXPECT_EQ(Bytes(data + "Default/" + e.name), Bytes(sample + e.name)) << e.name;
}

}  // namespace
}  // namespace tarnivex
