// Names and texts on the job road: drawings and job directories whose names the road cannot
// carry are refused, naming the rule; names and texts that would break the program's comments
// never reach it, and those that only look like post language reach it as they are.
#include <gtest/gtest.h>

#include "job_road.h"

namespace tarnivex {
namespace {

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

}  // namespace
}  // namespace tarnivex
