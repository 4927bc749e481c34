// What the job road reads beside the drawing, damaged, missing or changed by another program on
// the way: the punching-settings store, the material request "Settings.cfg", the exports, the post
// parameters and the preset turret. The job stops where it meets them, or goes on telling them,
// and the old program stays.
#include <gtest/gtest.h>

#include "job_road.h"

namespace tarnivex {
namespace {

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

}  // namespace
}  // namespace tarnivex
