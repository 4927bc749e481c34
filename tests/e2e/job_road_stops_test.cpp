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

const std::string kOverwrite = "Program \"PLATE\"\n\nAlready Exists!  Overwrite it ?";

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

// A job that made no program ends the generator with a failing status when the stop was told:
// another job running and "Wait For It To End ?" answered No, or a drawing without tools
// ("Invalid Tooling !"); both ended 0. The user's own Cancel and "Overwrite it ? No" still end 0.
TEST_F(JobRoadStops, AJobThatMadeNoProgramEndsNonZeroUnlessTheUserLeftIt) {
    const std::vector<std::string> untooled = {"material Default", "sheet 1000 500", "thickness 1.5", "clamp 1 300",
                                               "clamp 2 700"};
    struct Case {
        const char* name;
        std::vector<std::string> listing;
        bool otherJob;  // another road holds the program folder
        Answers answers;
        std::vector<MessageAnswer> replies;
        std::vector<std::string> told;
        std::vector<std::string> shown;
        int status;
    };
    Answers cancelled{"PLATE", {"ORD-1042", "Ann"}, false, false};
    cancelled.cancelTurret = true;
    const Case cases[] = {
        {"another job runs: No", kPlate, true, {"PLATE", {"ORD-1042", "Ann"}, false, false}, {MessageAnswer::No},
         {JobRunningText("Combi One Punch And Laser")}, {}, 1},
        {"no tools", untooled, false, {"PLATE", {"ORD-1042", "Ann"}, false, false},
         {MessageAnswer::Yes, MessageAnswer::Ok}, {kOverwrite, "Invalid Tooling !"}, {"job", "header", "turret"}, 1},
        {"the turret dialog cancelled", kPlate, false, cancelled, {MessageAnswer::Yes}, {kOverwrite},
         {"job", "header", "turret"}, 0},
        {"Overwrite it ? No", kPlate, false, {"PLATE", {"ORD-1042", "Ann"}, false, false}, {MessageAnswer::No},
         {kOverwrite}, {"job"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteJobDrawing("PLATE", c.listing);
        ASSERT_TRUE(ReplaceFile(job + "PLATE.prg", "old program\r\n"));
        std::unique_ptr<test::ForkedChild> other;
        if (c.otherJob) {
            other = std::make_unique<test::ForkedChild>([&] { return OtherGeneratorsJob(program); });
            ASSERT_TRUE(other->WaitPaused());
        }
        ui.messages.clear();
        for (const MessageAnswer answer : c.replies) ui.Answer(answer);
        const Driver driver = Run(c.answers, {}, c.status);
        EXPECT_EQ(driver.shown, c.shown);
        EXPECT_EQ(ui.Texts(), c.told);
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Bytes(job + "PLATE.prg"), "old program\r\n");
        if (other) {
            other->Resume();
            EXPECT_EQ(other->Wait(), ProcessEnd{});
            ASSERT_TRUE(RemoveFile(program + "Program.pth"));  // the other job's
        }
        ExpectNoWorkFiles();
    }
}

}  // namespace
}  // namespace tarnivex
