// Where the job road stops or asks before a program that would be wrong is made, and how the
// generator ends then: a material program that the machine names but that is not there, a
// punching-settings export that is missing or a folder, a set that the store lacks, a lock that
// cannot name its holder, and the told stops that made no program.
#include <gtest/gtest.h>

#include "job_road.h"

namespace tarnivex {
namespace {

class JobRoadStops : public JobRoad {
protected:
    void SetUp() override {
        JobRoad::SetUp();
        machineList = program + "Machine.lst";
        soundMachineList = Bytes(machineList);
    }

    // The punching machine's entry in "Machine.lst" with `field` as its material program.
    void NameMaterialProgram(const std::string& field) const {
        std::string text = soundMachineList;
        const std::string entry = "PUNCH1, Kalvonis, Brevlon";
        const auto at = text.find(entry);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, entry.size(), "PUNCH1, " + field + ", Brevlon");
        ASSERT_TRUE(ReplaceFile(machineList, text));
    }

    // The installation's material program as the sample links it in.
    void InstallMaterialProgram() const {
        std::filesystem::remove(program + "Kalvonis");
        std::filesystem::create_symlink(std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis", program + "Kalvonis");
        ASSERT_TRUE(ReplaceFile(machineList, soundMachineList));
    }

    std::string machineList;
    std::string soundMachineList;
    const std::string store = dir / "site/data/Material/PUNCH1/Punch.stg";
};

// The machine's material program gone (removed, a link left dangling in its place, or misnamed
// in "Machine.lst"): the road skipped the export, the post skipped its check, and the program
// went out without a single feed word, the generator ending 0. Now the road stops where the
// material program should run, naming the file it looked for; the old program stays.
TEST_F(JobRoadStops, AMaterialProgramTheMachineNamesButThatIsNotThereStopsTheJob) {
    const struct {
        const char* name;
        std::function<void()> fault;
        std::string looked;  // the file named
    } cases[] = {
        {"removed", [&] { ASSERT_TRUE(RemoveFile(program + "Kalvonis")); }, program + "Kalvonis"},
        {"a dangling link",
         [&] {
             ASSERT_TRUE(RemoveFile(program + "Kalvonis"));
             std::filesystem::create_symlink(dir / "gone/Kalvonis", program + "Kalvonis");
         },
         program + "Kalvonis"},
        {"misnamed in the machine list", [&] { NameMaterialProgram("Kalvonis2"); }, program + "Kalvonis2"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallMaterialProgram();
        c.fault();
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
        EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                                  kOverwrite, "Material Program is Missing :\n" + c.looked + "\n\nProgram Creation Aborted"}));
        if (ui.messages.size() == 2) {
            EXPECT_TRUE(ui.messages[1].beep);
        }
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        ExpectNoWorkFiles();
    }
}

// A machine whose entry names no material program keeps the skip: its program is made without
// exports, so the punches carry no feed of their set. The closing message says so.
TEST_F(JobRoadStops, AMachineThatNamesNoMaterialProgramIsToldThatNoSettingsWereExported) {
    NameMaterialProgram("");
    WriteJobDrawing("PLATE", kPlate);
    ui.Answer(MessageAnswer::Ok);  // the closing warnings
    const Driver driver = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                              machineList + ": \"Punch One 30 Station Turret\" names no material program: no punching "
                              "settings were exported, so the program carries none of the values of the sets its "
                              "tools name (1)"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const std::string nc = Bytes(job + "PLATE.prg");
    EXPECT_NE(nc.find("N100 T03X100.000 Y100.000"), std::string::npos) << nc;
    EXPECT_EQ(nc.find(" F"), std::string::npos) << nc;
    ExpectNoWorkFiles();
}

// What stands where an export should be, each met by the program that reads it: the material
// program uninstalled once it had run (its exports gone with it: the post skipped its check and
// posted without feeds); a folder made in place of an export after it was written, or there
// before the road (the material program took it for its export, and the post then said it was
// missing). Now each stops the job saying what it found; the old program stays.
TEST_F(JobRoadStops, AnExportThatIsMissingOrAFolderStopsTheJobSayingWhatItIs) {
    const std::string bin = std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis";
    const std::string exported = program + "PnchStg.1";
    const std::string postStopped = "Post Processor ended with status 1 :\n" + program + "Brevlon\n\nProgram Creation Aborted";
    const struct {
        const char* name;
        std::function<void()> fault;
        std::string told;  // by the generator
        std::string box;   // by the program that met it
    } cases[] = {
        {"the material program uninstalled after its run",
         [&] { MaterialProgramDoes(program, "'" + bin + "' || exit $?\nrm -f PnchStg.* Kalvonis\nexit 0"); }, postStopped,
         "Brevlon\tPost Processor\tThe Punching Settings Of Set 1 Were Not Exported By Kalvonis : " + exported +
             " is missing\\n\\nProgram Aborted\tOK\tOK"},
        {"a folder in place of the export after it was written",
         [&] { MaterialProgramDoes(program, "'" + bin + "' || exit $?\nrm -f PnchStg.1\nmkdir PnchStg.1\nexit 0"); },
         postStopped,
         "Brevlon\tPost Processor\tThe Punching Settings Of Set 1 Exported By Kalvonis Cannot Be Read : " + exported +
             " is a folder, not a file\\n\\nProgram Aborted\tOK\tOK"},
        {"a folder of the export's name before the road", [&] { ASSERT_TRUE(MakeDirectory(exported)); },
         "Material Program ended with status 1 :\n" + program + "Kalvonis\n\nProgram Creation Aborted",
         "Kalvonis\tTarnivex\tA Folder Stands Where The Punching Settings Export Goes :\\n\\n" + exported +
             "\\n\\nThe Program Cannot Continue !\tOK\tOK"},
    };
    WriteJobDrawing("PLATE", kPlate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallMaterialProgram();
        std::filesystem::remove_all(exported);
        c.fault();
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, {}, 1);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOverwrite, c.told}));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
    }
    // The folder is the user's: the job's clean-up leaves it.
    EXPECT_TRUE(DirectoryExists(exported));
}

// A store of two sets and the round 5 tool on set 3: its hits were posted with set 1's feed, the
// generator ending 0 without a word. Now the road asks before the dialogs, naming the tool, the
// set, the store and what would be used: No, or no one there to answer, stops the job with a
// failing status and keeps the old program; Yes makes it with set 1's values, as the export does.
TEST_F(JobRoadStops, ASetTheStoreLacksIsAskedAboutBeforeTheProgramIsMade) {
    ASSERT_TRUE(ReplaceFile(store, UserSettingsStore().substr(0, 2 * 62)));  // "Default" 80 %, "Slow" 40 %
    WriteJobDrawing("PLATE", PlateWithSetThree());
    const std::string question = "Drawing \"PLATE\" Names Punching Settings That The Store Lacks:\n"
                                 "Set 3 For The Tool \"Diameter 5\"\n\n"
                                 "The Store Holds 2 Sets:\n" + store + "\n\n"
                                 "The Program Would Be Made With The Values Of Set 1 \"Default\" In Their Place.\n\n"
                                 "Go On With Set 1 ?";

    ExpectAskedThenMadeOnYes(question);
    // Yes: the round 5 tool's hits get set 1's feed, the others theirs.
    const std::string nc = Bytes(job + "PLATE.prg");
    EXPECT_NE(nc.find(" F80\r\n"), std::string::npos) << nc;
    EXPECT_EQ(nc.find(" F40\r\n"), std::string::npos) << nc;
    ExpectNoWorkFiles();
}

// The user's store with set 3 ("Fast", 120 %) deleted in the settings manager: its values stay
// on the store, and the round 5 tool on set 3 was posted with them (F120) without a word. Now a
// deleted set is one the store lacks: the road asks, and Yes gives the tool set 1's feed.
TEST_F(JobRoadStops, ASetDeletedInTheSettingsManagerIsAskedAboutAsLacking) {
    ASSERT_TRUE(ReplaceFile(store, UserSettingsStore()));
    Suite machine;
    machine.Variant = ProgramVariant::Kalvonis;
    machine.MaterialDirectory = dir / "site/data/Material/PUNCH1/";
    ASSERT_TRUE(DeleteSettings(machine, {3}));
    ASSERT_EQ(Bytes(store).size(), 186u);
    WriteJobDrawing("PLATE", PlateWithSetThree());
    const std::string question = "Drawing \"PLATE\" Names Punching Settings That The Store Lacks:\n"
                                 "Set 3 For The Tool \"Diameter 5\" (Deleted)\n\n"
                                 "The Store Holds 3 Sets:\n" + store + "\n\n"
                                 "The Program Would Be Made With The Values Of Set 1 \"Default\" In Their Place.\n\n"
                                 "Go On With Set 1 ?";

    ExpectAskedThenMadeOnYes(question);
    const std::string nc = Bytes(job + "PLATE.prg");
    EXPECT_NE(nc.find(" F80\r\n"), std::string::npos) << nc;
    EXPECT_EQ(nc.find(" F120\r\n"), std::string::npos) << nc;
    // The job's own drawing still names set 3: only the road's working copies took set 1.
    Drawing saved;
    ASSERT_TRUE(LoadDrawing(job + "PLATE.drw", saved));
    bool namesThree = false;
    for (const DrawingEntity& e : saved.Entities) namesThree = namesThree || e.Tool.SettingsIndex == 3;
    EXPECT_TRUE(namesThree);
    ExpectNoWorkFiles();
}

// Set 3 lacking where the road could not see it: "Machine.lst" naming the material program by
// another name (a link "Kalv2" to it), so the road asked nothing; the store cut to two sets, or
// set 3 deleted, once the road had looked. The export put set 1's values in set 3's place and
// the program went out with F80 for the round 5 tool, ending 0. Now the export stops naming the
// store and the set, the road stops, and the old program stays.
TEST_F(JobRoadStops, ASetLackingWhenTheExportRunsStopsTheJob) {
    const std::string sound = UserSettingsStore();
    std::string deleted = sound;
    deleted.replace(124, 62, std::string(62, '\0'));  // flag 0, no name: as deleted, values gone too
    const struct {
        const char* name;
        std::string materialProgram;  // as "Machine.lst" names it
        std::string storeBefore;      // as the road finds it
        std::string storeAfter;       // as the export finds it
        std::string cause;            // the export's
    } cases[] = {
        {"a material program named by another name", "Kalv2", sound.substr(0, 124), sound.substr(0, 124),
         store + ": The Store Lacks Punching Settings Set 3: It Holds 2 Sets"},
        {"the store cut to two sets after the question", "Kalvonis", sound, sound.substr(0, 124),
         store + ": The Store Lacks Punching Settings Set 3: It Holds 2 Sets"},
        {"set 3 deleted after the question", "Kalvonis", sound, deleted,
         store + ", record 3: Punching Settings Set 3 Was Deleted: Its Values Are No Set Any More"},
    };
    WriteJobDrawing("PLATE", PlateWithSetThree());
    std::filesystem::create_symlink(std::string(TARNIVEX_BINARY_DIR) + "/bin/Kalvonis", program + "Kalv2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NameMaterialProgram(c.materialProgram);
        ASSERT_TRUE(ReplaceFile(store, c.storeBefore));
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);  // overwrite the old program
        ui.Answer(MessageAnswer::Ok);   // the job is stopped
        Run({"PLATE", {"ORD-1042", "Ann"}, false, false}, [&] { ASSERT_TRUE(ReplaceFile(store, c.storeAfter)); }, 1);
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kOverwrite, "Material Program ended with status 1 :\n" + program +
                                                                         c.materialProgram +
                                                                         "\n\nProgram Creation Aborted"}));
        const auto at = c.cause.find(": ", c.cause.find("Punch.stg"));
        EXPECT_EQ(Boxes(), std::vector<std::string>{"Kalvonis\tTarnivex\t" + c.cause.substr(at + 2) + " :\\n\\n" +
                                                    c.cause.substr(0, at) + "\\n\\nThe Program Cannot Continue !\tOK\tOK"});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        EXPECT_EQ(Bytes(store), c.storeAfter);
        EXPECT_FALSE(FileExists(program + "PnchStg.3"));
    }
}

// The disk full as the road starts: the job lock was held with an empty note, so every later
// program of the same road found a lock that named no holder and asked whether to wait for a
// job that was its own. Now the road stops where the note cannot be written, naming the lock
// file and the cause, before the job dialog; nothing of the job is touched.
TEST_F(JobRoadStops, ALockNoteThatCannotBeWrittenStopsTheRoadAtItsStart) {
    WriteJobDrawing("PLATE", kPlate);
    ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
    {
        // Started once, the installation is settled: the next start writes nothing before the
        // lock, so the full disk meets the lock's note first.
        Suite settled;
        settled.StartDirectory = program;
        ASSERT_TRUE(StartSuite(settled));
    }

    auto full = std::make_shared<test::FileSizeLimit>(0);
    Driver driver({"PLATE", {"ORD-1042", "Ann"}, false, false});
    driver.atJobDialog = [&] { full.reset(); };  // the disk has room again
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(StartGenerator(program, driver, ui), 1);
    full.reset();
    EXPECT_TRUE(driver.shown.empty());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Cannot Lock File (File too large) :\n\n" + program +
                                                   "Job.lck\n\nThe Program Cannot Continue !"});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
    EXPECT_FALSE(PathExists(program + "Job.lck"));

    // With room on the disk the next road runs through.
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    const Driver next = Run({"PLATE", {"ORD-1042", "Ann"}, false, false});
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{kOverwrite});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    ExpectGolden(job + "PLATE.prg", "PLATE.prg");
}

// A job that made no program never ends the generator 0. A stop that was told ends 1: another job
// running and "Wait For It To End ?" answered No, a drawing without tools ("Invalid Tooling !"),
// and, at the job dialog, a job folder that cannot be written (read-only, or a full disk) or
// another program's hold on it whose wait the user cancelled; those three ended 0. The user's own
// Cancel and "Overwrite it ? No" end 3 (they ended 0, as a program made does).
TEST_F(JobRoadStops, AJobThatMadeNoProgramNeverEndsZero) {
    const std::vector<std::string> untooled = {"material Default", "sheet 1000 500", "thickness 1.5", "clamp 1 300",
                                               "clamp 2 700"};
    enum class Fault { None, OtherJob, ReadOnlyFolder, FullDisk, FolderHeld };
    struct Case {
        const char* name;
        std::vector<std::string> listing;
        Fault fault;
        Answers answers;
        std::vector<MessageAnswer> replies;
        std::vector<std::string> told;  // "<holder>": the process holding the job folder
        std::vector<std::string> shown;
        int status;
    };
    Answers cancelled{"PLATE", {"ORD-1042", "Ann"}, false, false};
    cancelled.cancelTurret = true;
    const Answers plate{"PLATE", {"ORD-1042", "Ann"}, false, false};
    const std::string folder = job.substr(0, job.size() - 1);
    const Case cases[] = {
        {"another job runs: No", kPlate, Fault::OtherJob, plate, {MessageAnswer::No},
         {JobRunningText("Combi One Punch And Laser")}, {}, 1},
        {"no tools", untooled, Fault::None, plate, {MessageAnswer::Yes, MessageAnswer::Ok}, {kOverwrite, "Invalid Tooling !"},
         {"job", "header", "turret"}, 1},
        {"a read-only job folder", kPlate, Fault::ReadOnlyFolder, plate, {MessageAnswer::Ok},
         {folder + ": cannot be written (Permission denied)"}, {"job"}, 1},
        {"a full disk at the job dialog", kPlate, Fault::FullDisk, plate, {MessageAnswer::Ok},
         {folder + ": cannot be written (File too large)"}, {"job"}, 1},
        {"the wait for another program's hold cancelled", kPlate, Fault::FolderHeld, plate, {MessageAnswer::Cancel},
         {"Waiting For Tarnivex32: Copy File As PLATE (process <holder>) To Finish In " + folder +
          " ?\n\nRetry When It Has Finished ?"},
         {"job"}, 1},
        {"the turret dialog cancelled", kPlate, Fault::None, cancelled, {MessageAnswer::Yes}, {kOverwrite},
         {"job", "header", "turret"}, 3},
        {"Overwrite it ? No", kPlate, Fault::None, plate, {MessageAnswer::No}, {kOverwrite}, {"job"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteJobDrawing("PLATE", c.listing);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        std::unique_ptr<test::ForkedChild> other;
        if (c.fault == Fault::OtherJob) other = std::make_unique<test::ForkedChild>([&] { return OtherGeneratorsJob(program); });
        if (c.fault == Fault::FolderHeld) {
            other = std::make_unique<test::ForkedChild>([&] {
                FolderLock lock;
                if (lock.TryTake({folder}, "Tarnivex32: Copy File As PLATE") != FolderLock::Outcome::Taken) return 2;
                test::ForkedChild::Pause();
                return 0;
            });
        }
        if (other) {
            ASSERT_TRUE(other->WaitPaused());
        }
        std::unique_ptr<test::ReadPermissionsHold> permissions;
        if (c.fault == Fault::ReadOnlyFolder) {
            ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
            permissions = std::make_unique<test::ReadPermissionsHold>();
            ASSERT_TRUE(permissions->Holds());
        }
        std::unique_ptr<test::FileSizeLimit> full;
        ui.messages.clear();
        ui.longestPause = 0;  // the other program decides, not the clock
        for (const MessageAnswer answer : c.replies) ui.Answer(answer);
        Driver driver(c.answers);
        if (c.fault == Fault::FullDisk) driver.atJobDialog = [&] { full = std::make_unique<test::FileSizeLimit>(0); };
        EXPECT_EQ(StartGenerator(program, driver, ui), c.status);
        full.reset();
        permissions.reset();
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(driver.shown, c.shown);
        std::vector<std::string> told = c.told;
        for (std::string& text : told) {
            if (const auto at = text.find("<holder>"); at != std::string::npos)
                text.replace(at, 8, std::to_string(other ? other->Pid() : 0));
        }
        EXPECT_EQ(ui.Texts(), told);
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        if (other) {
            other->Resume();
            EXPECT_EQ(other->Wait(), ProcessEnd{});
            (void)RemoveFile(program + "Program.pth");  // the other job's
        }
        ExpectNoWorkFiles();
    }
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

}  // namespace
}  // namespace tarnivex
