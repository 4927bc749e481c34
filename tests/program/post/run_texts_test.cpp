// Texts from the post's input files in the program: settings and layouts that stop the run, and
// outside texts that never break the program's comments or blocks nor read as post language.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <map>
#include <memory>
#include <functional>

#include "common/part_steps.h"
#include "common/warning_list.h"
#include "drawing/drawing_file.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "program/hits/shape_library.h"
#include "common/nc_text.h"
#include "program/post/run/job_input.h"
#include "program/post/run/post_run.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/forked_child.h"
#include "fixtures/nc_comments.h"
#include "fixtures/read_permissions.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"

#include "run_fixture.h"

namespace tarnivex {
namespace {

TEST(PostRunJob, SettingsAndLayoutStopsNameTheirFileAndCopyNothing) {
    JobFolder comma;
    comma.dir.WriteLines("prog/MtrlStg.1", {"P40,1", "P41 2", "******"});
    EXPECT_EQ(AbortOf(comma), "Line 2 of file " + (comma.dir / "prog/MtrlStg.1") +
                                  " is not a settings line ('P41 2' has no comma)\n\nProgram Aborted");
    EXPECT_EQ(comma.Output("prog/Progmain.prg"), (Lines{"PROGRAM_FORMAT=TRUE"}));

    JobFolder bank;
    bank.dir.WriteLines("prog/MtrlStg.0", {"S41,TEXT", "******"});
    EXPECT_EQ(AbortOf(bank), "S41,TEXT in file " + (bank.dir / "prog/MtrlStg.0") +
                                 " : register S41 out of range\n\nProgram Aborted");

    JobFolder station;
    station.dir.WriteLines("data/Data/TEST.pst", {"PROGRAM_START=TRUE", "[TOOL_LAYOUT]", "******", "PROGRAM_END", "******",
                                                  "PROGRAM_REPORT", "******", "MULTIPART_START", "******", "END"});
    station.dir.WriteLines("data/Data/TEST.lyt", {"TOOL_LAYOUT=TRUE", "A,[NAME]", "D,[NAME]", "******"});
    station.dir.WriteLines("prog/Program.seq", {"Standard Turret,1", "A,ROUND 10,10,0,0,0,0,1,3",
                                                "D,OBROUND 20X5,20,5,0,0,90,2,27", "******"});
    EXPECT_EQ(AbortOf(station), "Station 27 on line 3 of " + (station.dir / "prog/Program.seq") +
                                    " is not in the machine's turret\n\nProgram Aborted");

    JobFolder code;
    code.dir.WriteLines("data/Data/TEST.pst", {"PROGRAM_START=TRUE", "[TOOL_LAYOUT]", "******", "PROGRAM_END", "******",
                                               "PROGRAM_REPORT", "******", "MULTIPART_START", "******", "END"});
    code.dir.WriteLines("data/Data/TEST.lyt", {"TOOL_LAYOUT=TRUE", "A,[NAME]", "TIME_LAYOUT=TRUE", "D,[NAME]", "******"});
    EXPECT_EQ(AbortOf(code), "Shape code D of line 3 of " + (code.dir / "prog/Program.seq") +
                                 " has no line under TOOL_LAYOUT in file " + (code.dir / "data/Data/TEST.lyt") +
                                 "\n\nProgram Aborted");
}

// Names and texts from the job files and the data files the post reads stand in comments:
// each character that would close or open one, end the program or the block is replaced, and
// the run's closing message says where each such text came from.
TEST(PostRunJob, TextsFromFilesCannotBreakTheProgramsCommentsOrBlocks) {
    JobFolder job;
    job.suite.MaterialDirectory = job.dir / "data/Material/";
    job.suite.MachineDescription = "Punch (20 Station)";
    job.suite.Stations.TurretLayout[3].Text2 = "3(A)";
    job.suite.Stations.TurretLayout[7].Text2 = "7\t";
    job.run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string&) {};  // the material exists
    job.run.Services.ReadMaterial = [](const Suite&, const std::string&, int field) -> std::string {
        return field == 11 ? "Lib (2)" : "3";
    };
    job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/BRACKET", "X) M30 (Y", "Jobs (old)"});
    job.dir.WriteLines("prog/Program.seq", {"Turret (A),1", "A,ROUND (10),10,0,0,0,0,1,3",
                                            "D,OBROUND 20X5,20,5,0,0,90,2,7", "******"});
    job.dir.WriteLines("prog/Program.usr", {"Customer,12) M30 (", "Drawing number,D\x01\r42%", "******"});
    job.dir.WriteLines("prog/MtrlStg.0", {"S3,ON (GAS)%", "******"});
    job.dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "%", "[BLOCK_NUMBER1] (PROGRAM [NAME] JOB [JOB])",
                        "[BLOCK_NUMBER1] (CUSTOMER [CUST] [CUST2])", "[BLOCK_NUMBER1] (MATERIAL [MATERIAL] [LIBRARY] ON [MACHINE])",
                        "[BLOCK_NUMBER1] (STAGE [STAGE])", "[TOOL_LAYOUT]", "******", "PROGRAM_END=TRUE",
                        "[BLOCK_NUMBER1] M30", "%", "******", "PROGRAM_REPORT=TRUE", "Turret  [TURRET]", "******",
                        "MULTIPART_START", "******", "END"});
    job.dir.WriteLines("data/Data/TEST.wrd",
                       {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "CUST [V1][CONV=*]", "CUST2 [V2][CONV=*]",
                        "NAME [S2][CONV=*]", "JOB [S1][CONV=*]", "MATERIAL [S5][CONV=*]", "LIBRARY [S23][CONV=*]",
                        "MACHINE [S22][CONV=*]", "STAGE [S3][CONV=*]", "TURRET [S13][CONV=*]", "STATION [S25][CONV=*]",
                        "TOOLNAME [S27][CONV=*]"});
    job.dir.WriteLines("data/Data/TEST.lyt", {"TOOL_LAYOUT=TRUE", "A,[BLOCK_NUMBER1] (T[STATION] [TOOLNAME])",
                                              "D,[BLOCK_NUMBER1] (T[STATION] [TOOLNAME])", "******"});
    DrawingHeader header = JobFolder::Header();
    header.Text = "Mild (S235)";
    job.WriteDrawing(header, {});
    job.ui.Answer(MessageAnswer::Ok);
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);

    const Lines program = job.Output("jobs/JOB1/BRACKET.prg");
    EXPECT_EQ(program, (Lines{"%", "N10 (PROGRAM X_ M30 _Y JOB Jobs _old_)", "N20 (CUSTOMER 12_ M30 _ D__42_)",
                              "N30 (MATERIAL Mild _S235_ Lib _2_ ON Punch _20 Station_)", "N40 (STAGE ON _GAS__)",
                              "N50 (T3_A_ ROUND _10_)", "N60 (T7_ OBROUND 20X5)", "N70 M30", "%"}));
    for (std::size_t i = 1; i + 1 < program.size(); ++i) EXPECT_TRUE(test::KeepsItsComments(program[i])) << program[i];
    EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.rpt"), (Lines{"Turret  Turret _A_"}));

    // Each text as the files hold it, by what the program shows of it.
    const std::map<std::string, std::string> originals = {
        {"ROUND _10_", "ROUND (10)"},  {"Jobs _old_", "Jobs (old)"}, {"X_ M30 _Y", "X) M30 (Y"},
        {"Punch _20 Station_", "Punch (20 Station)"}, {"Mild _S235_", "Mild (S235)"}, {"Lib _2_", "Lib (2)"},
        {"Turret _A_", "Turret (A)"}, {"3_A_", "3(A)"}, {"7_", "7\t"}, {"12_ M30 _", "12) M30 ("},
        {"D__42_", "D\x01\r42%"}, {"ON _GAS__", "ON (GAS)%"}};
    auto warning = [&](const std::string& where, const std::string& what, const std::string& written) {
        return NcTextWarning(where, 0, what, originals.at(written));
    };
    const std::string seq = job.dir / "prog/Program.seq", pth = job.dir / "prog/Program.pth";
    const std::string usr = job.dir / "prog/Program.usr", trt = job.dir / "data/Data/TEST.trt";
    ASSERT_EQ(job.ui.messages.size(), 1u);
    EXPECT_EQ(job.ui.messages[0].title, "Post Processor");
    EXPECT_EQ(job.ui.messages[0].text,
              warning(seq + ", line 2", "tool name", "ROUND _10_") + "\n" +
                  warning(pth + ", line 3", "job directory name", "Jobs _old_") + "\n" +
                  warning(pth + ", line 2", "program name", "X_ M30 _Y") + "\n" +
                  warning(job.dir / "prog/Machine.lst", "machine description", "Punch _20 Station_") + "\n" +
                  warning(job.dir / "jobs/JOB1/BRACKET.drw", "material name", "Mild _S235_") + "\n" +
                  warning(job.dir / "data/Material/Mild (S235).mtl", "tool library name", "Lib _2_") + "\n" +
                  warning(seq + ", line 1", "turret name", "Turret _A_") + "\n" +
                  warning(trt, "station text of station 3", "3_A_") + "\n" +
                  warning(trt, "station text of station 7", "7_") + "\n" +
                  warning(usr + ", line 1", "header value", "12_ M30 _") + "\n" +
                  warning(usr + ", line 2", "header value", "D__42_") + "\n" +
                  warning(job.dir / "prog/MtrlStg.0" + ", line 1", "settings text", "ON _GAS__"));
}

// A drawing or job directory named outside the suite, and a header value, with bytes that a line
// of 7 data bits turns into other characters ("\xC2\xA9" arrives as "B)", closing the comment):
// each such byte is written as "_", and the run's closing message says where it came from.
TEST(PostRunJob, BytesA7BitLineCannotCarryAreReplacedAndTold) {
    JobFolder job;
    job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/BRACKET", "Teil\xC2\xA9\xC2\xA5", "Q\xC4" "BC"});
    job.dir.WriteLines("prog/Program.usr", {"Customer,Gro\xDF", "******"});
    job.ui.Answer(MessageAnswer::Ok);
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    const Lines program = job.Output("jobs/JOB1/BRACKET.prg");
    EXPECT_EQ(program, (Lines{"N10 (PROGRAM Teil____ JOB Q_BC)", "N20 G90 Gro_", "N30 M30"}));
    for (const std::string& line : program) {
        EXPECT_TRUE(test::KeepsItsComments(line)) << line;
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
            << line;
    }
    const std::string pth = job.dir / "prog/Program.pth";
    ASSERT_EQ(job.ui.messages.size(), 1u);
    EXPECT_EQ(job.ui.messages[0].title, "Post Processor");
    EXPECT_EQ(job.ui.messages[0].text,
              NcTextWarning(pth + ", line 3", 0, "job directory name", "Q\xC4" "BC") + "\n" +
                  NcTextWarning(pth + ", line 2", 0, "program name", "Teil\xC2\xA9\xC2\xA5") + "\n" +
                  NcTextWarning(job.dir / "prog/Program.usr" + ", line 1", 0, "header value", "Gro\xDF"));
}

// A part's name from the drawing stands in the program as it can be carried there; two parts
// whose names differ only in such characters are still two parts with subroutines of their own.
TEST(PostRunJob, PartNamesAreWrittenAsAProgramCarriesThemAndStillToldApart) {
    JobFolder job;
    job.suite.JobRoot = job.dir / "jobs/";
    job.suite.MachineStem = "M1";
    const std::vector<std::string> parts = {"P(1)", "P)1("};
    job.dir.WriteLines("jobs/M1/keep", {});
    for (const std::string& part : parts) {
        test::DrawingBuilder b;
        b.Add(test::MakePunch(10, 10)).Save(job.dir / ("jobs/M1/" + part + ".drw"));
    }
    job.dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "START", "******", "PROGRAM_END=TRUE", "END", "******", "PROGRAM_REPORT",
                        "******", "MULTIPART_START=TRUE", "******", "MULTIPART_ANGLE_SUPPORT=TRUE", "******",
                        "MULTIPART_LAYOUT=TRUE", "(LAYOUT [PART] [SUB])", "******", "MULTIPART_CALL", "******",
                        "MULTIPART_END", "******", "CANNED_PUNCH", "******", "END"});
    job.dir.WriteLines("data/Data/TEST.wrd", {"PART [S31][CONV=*]", "SUB [P81][CONV=*][FORMAT=D0]"});
    DrawingHeader h = JobFolder::Header();
    h.Tag = 500;
    std::vector<DrawingEntity> records;
    for (const std::string& part : {parts[0], parts[1], parts[0]}) {
        DrawingEntity layout = test::MakeMultipart(part, 0, 0);
        layout.EntityName = "Multipart Layout  ";
        DrawingEntity call;
        call.EntityCode = kCodeMultipart2;
        call.EntityName = "Multipart Call    ";
        call.Counts(1) = call.Counts(2) = 1;
        records.push_back(layout);
        records.push_back(call);
    }
    job.WriteDrawing(h, records);
    job.ui.Answer(MessageAnswer::Ok);
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    // Each new part is laid out, then numbered for its subroutine (as the golden multipart cases
    // show it); the first part's repeat takes its subroutine again.
    EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.prg"), (Lines{"START", "(LAYOUT P_1_A0 0)", "(LAYOUT P_1_A0 1)", "(LAYOUT P_1_A0 1)",
                                                          "(LAYOUT P_1_A0 2)", "(LAYOUT P_1_A0 0)", "END"}));
    ASSERT_EQ(job.ui.messages.size(), 1u);
    const std::string drawing = job.dir / "jobs/JOB1/BRACKET.drw";
    EXPECT_EQ(job.ui.messages[0].text, drawing + ": the part name \"P(1)\" holds \"(\", \")\", \"%\", control characters "
                                                 "or non-ASCII characters: written as \"P_1_\"\n" +
                                           drawing + ": the part name \"P)1(\" holds \"(\", \")\", \"%\", control "
                                                     "characters or non-ASCII characters: written as \"P_1_\"");
}

TEST(PostRunJob, MaterialStagesAreInForceBeforeTheProgramStartsStageZeroLast) {
    JobFolder job;
    job.dir.WriteLines("data/Data/TEST.wrd", {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "CUST [S3][CONV=*]",
                                              "NAME [P40][CONV=P][FORMAT=D1]", "JOB [P41][CONV=Q][FORMAT=D1]",
                                              "TURRET [S13][CONV=*]"});
    job.dir.WriteLines("prog/MtrlStg.2", {"P40,2", "P41,2", "S3,PATH", "******"});
    job.dir.WriteLines("prog/MtrlStg.1", {"P40,1", "******"});
    job.dir.WriteLines("prog/MtrlStg.0", {"S3,PIERCE", "******"});
    job.dir.WriteLines("prog/MtrlStg.3", {"P41,3", "******"});  // the special stage is not read at the start
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    EXPECT_EQ(job.Output("prog/Progmain.prg"), (Lines{"N10 (PROGRAM P1.0 JOB Q2.0)", "N20 G90 PIERCE", "N30 M30"}));
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// The first pass writes the program as post language, which the formatting pass reads again as
// its definition: a text from outside the definition must come out of it as the text it is,
// whatever it holds that the language would read as a word, a call, a layout, a block's end or
// a column group.
const std::string kLanguageTexts[] = {
    "A[BLOCK_NUMBER1]B",   // a block number put in
    "[CALL PROGRAM_END]",  // another block called, the text's line lost
    "[CALL SUBROUTINES]",  // the subroutine file inserted
    "X [TOOL_LAYOUT] Y",   // the tool layout written, the rest of the line lost
    "A******B",            // the program ended early
    "{X}@L020",            // a column group laid out
    "A@B",                 // the column mark dropped
    "A[B",                 // the rest of the line, the comment's end with it, taken for a name
    "A]B",                 // an empty name's end
    "[M30]",               // a word's command, written back
    "A[SET=P1=5]",
    "[BLOCK_MEMO_SET]",    // a name the numbering keeps
    "-9999",               // alone on its line: the empty-line mark
};

// Texts with bytes that the hand-over uses as its own marks, which a 7-bit line cannot carry
// either: they reach the program with each such byte replaced, as the closing message says.
const struct {
    std::string text, written;
} kMarkTexts[] = {
    {"B\xE2timent", "B_timent"},  // the character that makes its line the substitute character
    {"\xAC", "_"},                // alone on its line: the zero-byte mark
};

// A job whose definition writes the material name in a comment, alone on a line and in the
// report, to the program or (P9 = 100: every line of the first pass, as it stays) to the
// secondary program.
struct MaterialTextJob : JobFolder {
    MaterialTextJob(const std::string& text, bool secondary) {
        run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string&) {};
        dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "[BLOCK_NUMBER1] (MATERIAL [MATERIAL])", "[MATERIAL]",
                        "[BLOCK_NUMBER1] G90", "******", "PROGRAM_END=TRUE", "[BLOCK_NUMBER1] M30", "******",
                        "PROGRAM_REPORT=TRUE", "Material  [MATERIAL]", "******", "MULTIPART_START", "******", "END"});
        dir.WriteLines("data/Data/TEST.wrd", {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "MATERIAL [S5][CONV=*]"});
        dir.WriteLines("data/Data/TEST.lyt", {"TOOL_LAYOUT=TRUE", "A,(TOOL)", "D,(TOOL)", "******"});
        dir.WriteLines("data/Data/TEST.tme", {"P1,First block:10", "P4,Block step:10",
                                              secondary ? "P9,Secondary:100" : "X,none:0", "******"});
        DrawingHeader h = JobFolder::Header();
        h.Text = text;
        WriteDrawing(h, {});
    }
    // The program's lines, or the secondary program's as the first pass leaves them.
    Lines Written(bool secondary) const {
        return secondary ? Output("prog/ProgPlatino.prg") : Output("jobs/JOB1/BRACKET.prg");
    }
    static Lines Expected(const std::string& text, bool secondary) {
        return secondary ? Lines{"[BLOCK_NUMBER1] (MATERIAL " + text + ")", text, "[BLOCK_NUMBER1] G90",
                                 "[BLOCK_NUMBER1] M30"}
                         : Lines{"N10 (MATERIAL " + text + ")", text, "N20 G90", "N30 M30"};
    }
};

TEST(PostRunJob, OutsideTextsWithTheHandOversMarksAreWrittenReplacedAndTold) {
    for (const auto& c : kMarkTexts) {
        for (const bool secondary : {false, true}) {
            SCOPED_TRACE(c.text + (secondary ? " (secondary program)" : ""));
            MaterialTextJob job(c.text, secondary);
            job.ui.Answer(MessageAnswer::Ok);
            ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
            EXPECT_EQ(job.ui.Texts(), std::vector<std::string>{NcTextWarning(job.dir / "jobs/JOB1/BRACKET.drw", 0,
                                                                             "material name", c.text)});
            EXPECT_EQ(job.Written(secondary), MaterialTextJob::Expected(c.written, secondary));
            EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.rpt"), (Lines{"Material  " + c.written}));
        }
    }
}

TEST(PostRunJob, OutsideTextsReachTheProgramAsTheyAreNeverAsPostLanguage) {
    for (const std::string& text : kLanguageTexts) {
        for (const bool secondary : {false, true}) {
            SCOPED_TRACE(text + (secondary ? " (secondary program)" : ""));
            MaterialTextJob job(text, secondary);
            ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
            EXPECT_TRUE(job.ui.messages.empty());
            // The secondary program is written as it stays, with the numbering names that the
            // first pass keeps.
            EXPECT_EQ(job.Written(secondary), MaterialTextJob::Expected(text, secondary));
            EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.rpt"), (Lines{"Material  " + text}));
        }
    }
}

// The same through the other registers that carry outside texts: a header value, a tool name
// in the tool layout and a part name in the subroutine file, which the formatting pass reads in
// its turn. Column groups count such a text's characters as the program holds them, and the
// definition's own characters go through unchanged, the hand-over's escape character among them.
TEST(PostRunJob, OutsideTextsInLayoutsAndSubroutinesReachTheProgramAsTheyAre) {
    JobFolder job;
    job.suite.JobRoot = job.dir / "jobs/";
    job.suite.MachineStem = "M1";
    const std::string part = "P[BLOCK_NUMBER1]{1}@L010";
    job.dir.WriteLines("jobs/M1/keep", {});
    test::DrawingBuilder b;
    b.Add(test::MakePunch(10, 10)).Save(job.dir / ("jobs/M1/" + part + ".drw"));
    job.dir.WriteLines("prog/Program.seq", {"Standard Turret,1", "A,ROUND [CALL PROGRAM_END],10,0,0,0,0,1,3", "******"});
    job.dir.WriteLines("prog/Program.usr", {"Customer,[BLOCK_NUMBER1]-9999[TOOL_LAYOUT]", "******"});
    job.dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "[BLOCK_NUMBER1] (CUSTOMER [CUST]{)}@L070", "[TOOL_LAYOUT]",
                        "[BLOCK_NUMBER1] (OWN \x10" "5B \x10)", "******", "PROGRAM_END=TRUE", "[BLOCK_NUMBER1] M30",
                        "******", "PROGRAM_REPORT", "******", "MULTIPART_START=TRUE", "[BLOCK_NUMBER1] (PART [PART])",
                        "******", "MULTIPART_ANGLE_SUPPORT=TRUE", "******", "MULTIPART_LAYOUT=TRUE", "******",
                        "MULTIPART_CALL=TRUE", "[BLOCK_NUMBER1] (CALL [PART])", "******", "MULTIPART_END=TRUE",
                        "[BLOCK_NUMBER1] (END [PART])", "******", "CANNED_PUNCH", "******", "END"});
    job.dir.WriteLines("data/Data/TEST.wrd", {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "CUST [V1][CONV=*]",
                                              "PART [S31][CONV=*]", "TOOLNAME [S27][CONV=*]"});
    job.dir.WriteLines("data/Data/TEST.lyt", {"TOOL_LAYOUT=TRUE", "A,[BLOCK_NUMBER1] (TOOL{[TOOLNAME]}@R050)", "******"});
    DrawingHeader h = JobFolder::Header();
    h.Tag = 500;
    DrawingEntity layout = test::MakeMultipart(part, 0, 0);
    layout.EntityName = "Multipart Layout  ";
    DrawingEntity call;
    call.EntityCode = kCodeMultipart2;
    call.EntityName = "Multipart Call    ";
    call.Counts(1) = call.Counts(2) = 1;
    job.WriteDrawing(h, {layout, call});
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    EXPECT_TRUE(job.ui.messages.empty());
    // The groups are placed by the first pass, which counts "[BLOCK_NUMBER1]" as it stands there.
    EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.prg"),
              (Lines{"N10 (CUSTOMER [BLOCK_NUMBER1]-9999[TOOL_LAYOUT]" + std::string(9, ' ') + ")",
                     "N20 (TOOL   ROUND [CALL PROGRAM_END])",
                     "N30 (OWN \x10" "5B \x10)", "N40 (PART " + part + "A0)", "N50 (END " + part + "A0)",
                     "N60 (CALL " + part + "A0)", "N70 M30"}));
}

}  // namespace
}  // namespace tarnivex
