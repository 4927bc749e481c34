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

TEST(PostRunJob, JobFolderIsReadAndTheNumberedProgramCopiedToTheJob) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;  // posts nothing
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);

    EXPECT_EQ(job.run.ToolCount, 2);
    EXPECT_EQ(job.run.JobStem, job.dir / "jobs/JOB1/BRACKET");
    EXPECT_EQ(job.run.ProgramName, "BRACKET");
    EXPECT_EQ(job.run.DrawingRecordCount, 2);
    EXPECT_EQ(job.run.PerToolTable.size(), 21u);
    EXPECT_EQ(job.loaded, (Lines{"MILD STEEL 2", "MILD STEEL 2"}));
    const RegisterBanks& r = job.run.Banks;
    EXPECT_EQ(r.S[1], "JOB1");
    EXPECT_EQ(r.S[2], "BRACKET");
    EXPECT_EQ(r.S[3], "1250");
    EXPECT_EQ(r.S[4], "2500");
    EXPECT_EQ(r.S[5], "MILD STEEL 2");
    EXPECT_EQ(r.S[6], "300");
    EXPECT_EQ(r.S[7], "900");
    EXPECT_EQ(r.S[13], "Standard Turret");
    EXPECT_EQ(r.S[18], "2");
    EXPECT_EQ(r.S[22], "Test Punch 20 Station");
    EXPECT_EQ(r.S[23], "Steel Tools");
    EXPECT_EQ(r.S[24], "3");
    EXPECT_EQ(r.S[14].size(), 10u);
    EXPECT_EQ(r.S[15].size(), 5u);
    EXPECT_EQ(r.M[12], -999);
    EXPECT_EQ(r.VNumber[7], 2.5f);
    EXPECT_EQ(r.VText[1], "ACME");
    EXPECT_EQ(r.VText[2], "D-42");
    EXPECT_EQ(r.VText[3], "Notes");
    EXPECT_EQ(r.VText[4], "");
    EXPECT_EQ(r.VText[103], "1250");
    EXPECT_EQ(r.M[100], 100);
    EXPECT_EQ(r.MMemory[101], 100);

    const Lines program{"N10 (PROGRAM BRACKET JOB JOB1)", "N20 G90 ACME", "N30 M30"};
    EXPECT_EQ(job.Output("prog/Progmain.prg"), program);
    EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.prg"), program);
    EXPECT_EQ(job.Output("prog/Progmain.rpt"), (Lines{"Program  BRACKET", "Turret  Standard Turret"}));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), job.dir.Read("prog/Progmain.rpt"));
    // The first pass is kept as the formatting pass's definition.
    EXPECT_EQ(job.Output("prog/Progmain.tmp").front(), "PROGRAM_FORMAT=TRUE");
    EXPECT_EQ(job.Output("prog/progsubs.sub"), (Lines{"SUBROUTINES=TRUE", "******"}));
    EXPECT_EQ(job.dir.Read("prog/Program.sb2"), job.dir.Read("data/Data/TEST.pst"));
    EXPECT_TRUE(job.ui.messages.empty());
}

// The nesting copies hold the definition after a run: one that holds it already (from the run
// before) is left as it is, one of another definition or damaged is made again, a missing one made.
TEST(PostRunJob, NestingCopiesAreMadeWhereTheyDoNotHoldTheDefinition) {
    JobFolder job;
    const std::string definition = job.dir.Read("data/Data/TEST.pst");
    job.dir.Write("prog/Program.sb1", definition.substr(0, definition.size() / 2));
    job.dir.Write("prog/Program.sb2", definition);
    const auto inode = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(::stat((job.dir / name).c_str(), &st), 0) << name;
        return st.st_ino;
    };
    const ino_t kept = inode("prog/Program.sb2");
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    for (const char* copy : {"prog/Program.sb1", "prog/Program.sb2", "prog/Program.sb3"})
        EXPECT_EQ(job.dir.Read(copy), definition) << copy;
    EXPECT_EQ(inode("prog/Program.sb2"), kept) << "a copy that holds the definition is not written again";
}

// The last run's files are written over where they stand: what this run leaves is what a run
// in a fresh folder leaves, byte for byte, whether the old files were longer or shorter, and a
// first-pass text that shares its contents with another name (a hard or symbolic link) is
// replaced, never written through.
TEST(PostRunJob, TheLastRunsFilesLeaveNothingInThisRunsOutput) {
    const auto fresh = [] {
        JobFolder job;
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
        EXPECT_EQ(job.Run(), 0);
        return job.dir.Read("prog/Progmain.prg") + "|" + job.dir.Read("prog/Progmain.tmp") + "|" +
               job.dir.Read("prog/Progmain.rpt") + "|" + job.dir.Read("jobs/JOB1/BRACKET.prg");
    };
    const std::string expected = fresh();
    ASSERT_NE(expected.find("N30 M30"), std::string::npos);
    std::string longer;
    for (int i = 0; i < 20000; ++i) longer += "N" + std::to_string(i) + " X1.000 Y2.000 OLD\r\n";
    const struct {
        const char* name;
        std::string old;     // the last run's program, first-pass text and report
        const char* linked;  // how the first-pass text shares its contents ("" none, "hard", "symbolic")
    } cases[] = {
        {"longer", longer, ""},
        {"shorter", "N1\r\n", ""},
        {"empty", "", ""},
        {"hard link", longer, "hard"},
        {"symbolic link", longer, "symbolic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobFolder job;
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
        for (const char* name : {"prog/Progmain.prg", "prog/Progmain.rpt"}) job.dir.Write(name, c.old);
        const std::string other = job.dir / "other.txt";
        if (std::string(c.linked).empty()) {
            job.dir.Write("prog/Progmain.tmp", c.old);
        } else {
            job.dir.Write("other.txt", c.old);
            const std::string tmp = job.dir / "prog/Progmain.tmp";
            ASSERT_EQ(std::string(c.linked) == "hard" ? ::link(other.c_str(), tmp.c_str()) : ::symlink(other.c_str(), tmp.c_str()), 0);
        }
        ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
        const std::string left = job.dir.Read("prog/Progmain.prg") + "|" + job.dir.Read("prog/Progmain.tmp") + "|" +
                                 job.dir.Read("prog/Progmain.rpt") + "|" + job.dir.Read("jobs/JOB1/BRACKET.prg");
        EXPECT_TRUE(left == expected) << left.size() << " bytes left, " << expected.size() << " expected";
        if (!std::string(c.linked).empty()) {
            EXPECT_TRUE(job.dir.Read("other.txt") == c.old) << "written through the link";
        }
    }
}

// The job's copy is written as the program is, in pieces: a program of many pieces reaches the
// job byte for byte, and one the control's rewrite writes anew reaches it as rewritten.
TEST(PostRunJob, TheJobsCopyIsTheProgramAsItEndsUp) {
    for (const char* p9 : {"0", "9"}) {
        SCOPED_TRACE(p9);
        JobFolder job;
        std::vector<std::string> definition{"PROGRAM_START=TRUE"};
        for (int i = 0; i < 12000; ++i) definition.push_back("[BLOCK_NUMBER1] G90 X" + std::to_string(i) + " [CUST]");
        for (const char* line : {"******", "PROGRAM_END=TRUE", "[BLOCK_NUMBER1] M30", "******", "PROGRAM_REPORT=TRUE",
                                 "Program  [NAME]", "******", "MULTIPART_START", "******", "END"})
            definition.push_back(line);
        job.dir.Write("data/Data/TEST.pst", JoinTextLines(definition));
        job.dir.WriteLines("data/Data/TEST.tme", {"P1,First block:10", "P4,Block step:10", std::string("P9,Control:") + p9, "******"});
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
        ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
        const std::string program = job.dir.Read("prog/Progmain.prg");
        EXPECT_GT(program.size(), 200000u);
        EXPECT_EQ(program.substr(0, 27), "N10 G90 X0 ACME\r\nN20 G90 X1");
        EXPECT_EQ(program.back() == '\x1A', std::string(p9) == "9");
        EXPECT_TRUE(job.dir.Read("jobs/JOB1/BRACKET.prg") == program) << job.dir.Read("jobs/JOB1/BRACKET.prg").size();
    }
}

TEST(PostRunJob, SubroutinePlacementFollowsP80) {
    JobFolder once;
    once.dir.WriteLines("data/Data/TEST.tme", {"P80,Subroutines:2", "******"});
    ASSERT_EQ(once.Run(), 0);
    const Lines tmp = once.Output("prog/Progmain.tmp");
    ASSERT_GE(tmp.size(), 2u);
    EXPECT_EQ(tmp[tmp.size() - 2], "[CALL SUBROUTINES]");
    EXPECT_EQ(tmp.back(), "******");

    JobFolder inline_;
    inline_.dir.WriteLines("data/Data/TEST.tme", {"P80,Subroutines:1", "******"});
    ASSERT_EQ(inline_.Run(), 0);
    EXPECT_FALSE(FileExists(inline_.dir / "prog/progsubs.sub"));
}

TEST(PostRunJob, FormatWidthBeyondAnyControlStopsTheRun) {
    JobFolder job;
    const std::string line = "BLOCK_NUMBER1 [P1][CONV=N][FORMAT=P2147483647]";
    job.dir.WriteLines(
        "data/Data/TEST.wrd", {line, "CUST [V1][CONV=*]", "NAME [S2][CONV=*]", "JOB [S1][CONV=*]", "TURRET [S13][CONV=*]"});
    EXPECT_EQ(AbortOf(job), line + " : FORMAT width P2147483647 is beyond 32\n\nProgram Aborted");
}

// The files every run reads, in the order it reads them.
const char* const kJobInputs[] = {"prog/Program.seq", "prog/Program.pth", "data/Data/TEST.pst", "data/Data/TEST.wrd",
                                  "prog/Progmain.drw", "data/Data/TEST.tme", "prog/Program.usr"};

// A file as the run names it: "program.usr" in the run's own spelling, found whatever its case.
std::string NamedAs(const JobFolder& job, const std::string& name) {
    return name == "prog/Program.usr" ? job.dir / "prog/program.usr" : job.dir / name;
}

TEST(PostRunJob, MissingFilesStopInOrderNamingTheFile) {
    for (const char* name : kJobInputs) {
        SCOPED_TRACE(name);
        JobFolder job;
        ASSERT_TRUE(RemoveFile(job.dir / name));
        EXPECT_EQ(AbortOf(job), "File Not Found : " + NamedAs(job, name) + "\n\nProgram Aborted");
    }
}

// A file that is there but cannot be read (a folder in its place) is not called missing: the
// stop names it and gives the system's reason on the line after. A material stage file is
// skipped only when it is missing.
TEST(PostRunJob, UnreadableFilesStopWithTheSystemsReason) {
    std::vector<std::string> files(std::begin(kJobInputs), std::end(kJobInputs));
    files.insert(files.end(), {"prog/MtrlStg.2", "prog/MtrlStg.0"});
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        JobFolder job;
        ASSERT_TRUE(RemoveFile(job.dir / name));
        ASSERT_TRUE(MakeDirectory(job.dir / name));
        EXPECT_EQ(AbortOf(job),
                  "Cannot Read File : " + NamedAs(job, name) + "\ncannot be read (Is a directory)\n\nProgram Aborted");
    }
}

// A job file cut short or overfull, and a damaged drawing, say so with the line or the fault.
TEST(PostRunJob, CutShortOverfullOrDamagedFilesSayWhere) {
    Lines values;
    for (int i = 1; i <= 202; ++i) values.push_back("K" + std::to_string(i) + "," + std::to_string(i));
    Lines tools{"Standard Turret,1"};
    for (int i = 0; i <= INT16_MAX; ++i) tools.push_back("A,ROUND 10,10,0,0,0,0,1,3");
    const struct {
        std::string file;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"prog/Program.pth", JoinTextLines({"x", "BRACKET"}),
         "Input past end of file : %f\nline 3: ends before a line it must have"},
        {"prog/Program.seq", JoinTextLines(tools),
         "A,ROUND 10,10,0,0,0,0,1,3 : too many tools in %f\nline 32769: holds more entries than are taken"},
        {"prog/Program.usr", JoinTextLines(values),
         "K202,202 : too many header values in file %f\nline 202: holds more entries than are taken"},
        {"prog/Progmain.drw", "7 bytes",
         "Cannot Read File : %f\ndamaged drawing: its size of 7 bytes is not a whole number of 518-byte records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        JobFolder job;
        job.dir.Write(c.file, c.bytes);
        std::string expected = c.message;
        expected.replace(expected.find("%f"), 2, NamedAs(job, c.file));
        EXPECT_EQ(AbortOf(job), expected + "\n\nProgram Aborted");
    }

    JobFolder overCounted;
    DrawingFile file;
    ASSERT_TRUE(file.Open(overCounted.dir / "prog/Progmain.drw", DrawingFile::Mode::Create));
    DrawingHeader h = JobFolder::Header();
    h.RecordCount = 3;
    ASSERT_TRUE(file.Write(1, h));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(AbortOf(overCounted), "Cannot Read File : " + (overCounted.dir / "prog/Progmain.drw") +
                                        "\ndamaged drawing: the header counts 3 records, the file holds 1"
                                        "\n\nProgram Aborted");
}

TEST(PostRunJob, TimingAndHeaderFileFaults) {
    const struct {
        Lines tme;
        std::string message;
    } cases[] = {
        {{"P9:10", "******"}, "'ILLEGAL FORMAT IN TIMING FILE'"},
        {{"P9,no colon", "******"}, "'ILLEGAL FORMAT IN TIMING FILE'"},
        {{"P301,Too far:1", "******"}, "P301,Too far:1 in file %tme : register P301 out of range"},
        {{"M-1,Negative:1", "******"}, "M-1,Negative:1 in file %tme : register M-1 out of range"},
        {{"V201,Too far:1", "******"}, "V201,Too far:1 in file %tme : register V201 out of range"},
        {{"P1,No end:1"}, "Input past end of file : %tme\nline 2: ends before a line it must have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        JobFolder job;
        const std::string tme = job.dir / "data/Data/TEST.tme";
        job.dir.Write("data/Data/TEST.tme", JoinTextLines(c.tme));
        std::string expected = c.message;
        if (const auto at = expected.find("%tme"); at != std::string::npos) expected.replace(at, 4, tme);
        EXPECT_EQ(AbortOf(job), expected + "\n\nProgram Aborted");
        // Nothing of the program was written before the stop.
        EXPECT_EQ(job.dir.Read("prog/Progmain.prg"), "");
    }
    JobFolder unended;
    unended.dir.WriteLines("prog/Program.usr", {"A,1"});
    EXPECT_EQ(AbortOf(unended), "Input past end of file : " + (unended.dir / "prog/program.usr") +
                                    "\nline 2: ends before a line it must have\n\nProgram Aborted");
}

// An output that cannot be written (a folder in its place) stops the run naming the file, with
// the system's reason on the line after.
TEST(PostRunJob, UnwritableOutputsStopWithTheSystemsReason) {
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {
        {"prog/Program.sb2", "Unable to write file : %f\ncannot be replaced (Is a directory)"},
        {"prog/Progmain.rpt", "Unable to write file : %f\ncannot be written (Is a directory)"},
        {"prog/progsubs.sub", "Unable to write file : %f\ncannot be written (Is a directory)"},
        {"prog/Progmain.tmp", "Unable to write file : %f\ncannot be replaced (Is a directory)"},
        {"jobs/JOB1/BRACKET.rpt",
         "Unable to copy the NC program to %s\n%f: cannot be replaced (Is a directory)\nThe program and the report in "
         "the job folder were left as they were."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        JobFolder job;
        ASSERT_TRUE(MakeDirectory(job.dir / c.folder));
        std::string expected = c.message;
        expected.replace(expected.find("%f"), 2, job.dir / c.folder);
        if (const auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, job.dir / "jobs/JOB1/BRACKET");
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        ASSERT_EQ(job.ui.messages.size(), 1u);
        EXPECT_EQ(job.ui.messages[0].text, expected + "\n\nProgram Aborted");
    }
}

TEST(PostRunJob, ImperialMachineGivesInchTexts) {
    JobFolder job;
    job.suite.Imperial = true;
    ASSERT_EQ(job.Run(), 0);
    EXPECT_EQ(job.run.Banks.S[3], "49.21");
    EXPECT_EQ(job.run.Banks.VText[103], "49.21");
    EXPECT_EQ(job.run.Banks.S[6], "11.81");
}

// The multipart roads: parts kept as subroutines ("MULTIPART_START" true) are read from the
// machine's drawing root; otherwise the drawing is exploded. Every stop copies nothing.
TEST(PostRunJob, MultipartStopsNameTheirCauseAndCopyNothing) {
    auto multipart = [](JobFolder& job, const std::string& part, bool subroutines) {
        job.suite.JobRoot = job.dir / "jobs/";
        job.suite.MachineStem = "M1";
        job.dir.WriteLines("jobs/M1/keep", {});
        job.dir.WriteLines("data/Data/TEST.pst",
                           {"PROGRAM_START=TRUE", "START", "******", "PROGRAM_END=TRUE", "END", "******", "PROGRAM_REPORT",
                            "******", subroutines ? "MULTIPART_START=TRUE" : "MULTIPART_START", "******",
                            "MULTIPART_ANGLE_SUPPORT=TRUE", "******", "MULTIPART_LAYOUT", "******", "END"});
        DrawingHeader h = JobFolder::Header();
        h.Tag = 500;
        DrawingEntity layout = test::MakeMultipart(part, 0, 0);
        layout.EntityName = "Multipart Layout  ";
        DrawingEntity call;
        call.EntityCode = kCodeMultipart2;
        call.EntityName = "Multipart Call    ";
        MultipartFields(call).CopiesPerRow() = MultipartFields(call).Rows() = 1;
        job.WriteDrawing(h, {layout, call});
    };
    JobFolder outside;
    multipart(outside, "..\\JOB1\\BRACKET", true);
    EXPECT_EQ(AbortOf(outside), "Part name refused : \"..\\JOB1\\BRACKET\" (record 3)\n\nProgram Aborted");

    JobFolder missing;
    multipart(missing, "NOPART", true);
    EXPECT_EQ(AbortOf(missing), "File Not Found : " + (missing.dir / "jobs/M1/NOPART.drw") + "\n\nProgram Aborted");

    // A call without its layout record names no part.
    JobFolder alone;
    multipart(alone, "NOPART", true);
    DrawingHeader h = JobFolder::Header();
    h.Tag = 500;
    DrawingEntity call;
    call.EntityCode = kCodeMultipart2;
    alone.WriteDrawing(h, {call});
    EXPECT_EQ(AbortOf(alone), "Part name refused : \"\" (record 2)\n\nProgram Aborted");

    // On the explosion road the explosion's own message is the only one, and the run stops
    // there: the program would lack the part. (Left alone, the run would go on and copy it.)
    JobFolder exploded;
    multipart(exploded, "NOPART", false);
    exploded.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(exploded.Run(), 1);
    ASSERT_EQ(exploded.ui.messages.size(), 1u);
    EXPECT_EQ(exploded.ui.messages[0].text, "Single Part Missing or Moved!\n\nRedo Multipart");
    EXPECT_FALSE(FileExists(exploded.dir / "jobs/JOB1/BRACKET.prg"));
    EXPECT_FALSE(FileExists(exploded.dir / "jobs/JOB1/BRACKET.rpt"));
    EXPECT_FALSE(exploded.ui.progressVisible);
}

// Library tooling whose drawing holds a library-tooled shape itself would need a second tooling
// stream: the run stops naming the tooling drawing, before anything of the shape is posted.
TEST(PostRunJob, NestedLibraryToolingStopsTheRunNamingTheToolingDrawing) {
    JobFolder job;
    job.suite.MachineTypeCode = 40;  // no preparation pass: the shape reaches the element loop
    job.suite.ShapesDirectory = job.dir / "Shapes/M1/";
    MakeDirectories(job.suite.ShapesDirectory);
    StationRecord library = test::MakeTool("U", 0, 0, 10);
    library.Station.TypeNumber = 3;
    DrawingEntity shape = test::MakeAt(kCodeRectangle, 100, 50, library);
    shape.EntityName = "Rectangle         ";
    RectangleFields(shape).Length() = 40;
    RectangleFields(shape).Width() = 20;
    // The run's material and tool library name the library folder.
    const std::string tooling = FindLibraryShape(job.suite, shape, kRequestOptionDrawing, "MILD STEEL 2", "Steel Tools");
    ASSERT_NE(tooling, "");
    DrawingEntity inner = test::MakeAt(kCodeCircle, 5, 0, library);
    CircleFields(inner).Radius() = 5;
    test::DrawingBuilder().Add(test::MakePunch(0, 0, test::MakeTool("A", 10, 0, 10))).Add(inner).Save(tooling);
    job.WriteDrawing(JobFolder::Header(), {shape});
    EXPECT_EQ(AbortOf(job), "Library tooling within library tooling : " + tooling + "\n\nProgram Aborted");
}

// A definition with the point features, each block a line naming it.
void PointDefinition(JobFolder& job, const std::string& punchLine = "CANNED_PUNCH=TRUE") {
    job.dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "[BLOCK_NUMBER1] START", "******", punchLine, "[BLOCK_NUMBER1] PUNCH",
                        "******", "CANNED_DWELL=TRUE", "[BLOCK_NUMBER1] DWELL", "******", "CANNED_STOP=TRUE",
                        "[BLOCK_NUMBER1] STOP", "******", "CANNED_PARTCHUTE=TRUE", "CHUTE", "******", "PROGRAM_END=TRUE",
                        "[BLOCK_NUMBER1] END", "******", "PROGRAM_REPORT", "******", "MULTIPART_START", "******", "END"});
}

DrawingEntity Hit(float x, float y, const std::string& letter = "A") {
    DrawingEntity e;
    e.EntityCode = kCodePunch;
    e.EntityName = "Punch             ";
    e.Tool.Defined = -1;
    e.Tool.ShapeCode = letter;
    e.Tool.Description = letter == "A" ? "ROUND 10" : "OBROUND 20X5";
    e.Tool.Description.resize(64, ' ');
    e.Tool.Dims(1) = letter == "A" ? 10.0f : 20.0f;
    e.Tool.Dims(2) = letter == "A" ? 0.0f : 5.0f;
    e.Tool.Station = {static_cast<std::int16_t>(letter == "A" ? 1 : 2), 10};
    e.Tool.AngleOffset = letter == "A" ? 0.0f : 90.0f;
    for (int i = 1; i <= 6; ++i) e.Points(i) = {x, y};  // a bound punch holds its hit in every point
    return e;
}

TEST(PostRunJob, TheRunsWarningsAreShownOnceTogetherAtItsEnd) {
    JobFolder job;
    PointDefinition(job);
    DrawingEntity bad1 = Hit(10, 10), bad2 = Hit(20, 20);
    PunchFields(bad1).HitCopy().X = std::numeric_limits<float>::quiet_NaN();
    PunchFields(bad2).HitCopy().Y = std::numeric_limits<float>::infinity();
    job.WriteDrawing(JobFolder::Header(), {Hit(5, 5), bad1, Hit(15, 15), bad2});
    job.ui.Answer(MessageAnswer::Ok);
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    ASSERT_EQ(job.ui.messages.size(), 1u);
    EXPECT_EQ(job.ui.messages[0].title, "Post Processor");
    EXPECT_EQ(job.ui.messages[0].text,
              "Record 3: punch left out: its position is not a number\n"
              "Record 5: punch left out: its position is not a number");
    // Shown after the program was finished and copied.
    EXPECT_FALSE(job.ui.progressVisible);
    EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.prg"), (Lines{"N10 START", "N20 PUNCH", "N30 PUNCH", "N40 END"}));
}

TEST(PostRunJob, PastTheCapTheWarningsMessageShowsTheFirstAndCountsTheRest) {
    JobFolder job;
    PointDefinition(job);
    // Records 2 to 104 (behind the header) cannot be posted; record 105 is.
    std::vector<DrawingEntity> records;
    std::string expected;
    for (std::size_t n = 2; n <= WarningList::kKept + 4; ++n) {
        records.push_back(Hit(static_cast<float>(n), 5));
        PunchFields(records.back()).HitCopy().X = std::numeric_limits<float>::quiet_NaN();
        if (n <= WarningList::kKept + 1) {
            expected += (n == 2 ? "" : "\n") + ("Record " + std::to_string(n) + ": punch left out: its position is not a number");
        }
    }
    records.push_back(Hit(1, 1));
    job.WriteDrawing(JobFolder::Header(), records);
    job.ui.Answer(MessageAnswer::Ok);
    ASSERT_EQ(job.Run(), 0) << (job.ui.messages.empty() ? "" : job.ui.messages[0].text);
    ASSERT_EQ(job.ui.messages.size(), 1u);
    EXPECT_EQ(job.ui.messages[0].title, "Post Processor");
    EXPECT_EQ(job.ui.messages[0].text, expected + "\n... and 3 more warnings");
    EXPECT_EQ(job.Output("jobs/JOB1/BRACKET.prg"), (Lines{"N10 START", "N20 PUNCH", "N30 END"}));
}

TEST(PostRunJob, StopsInTheElementLoopCopyNothing) {
    JobFolder notTrue;
    PointDefinition(notTrue, "CANNED_PUNCH=TRUE IF [P9=3]");
    notTrue.WriteDrawing(JobFolder::Header(), {Hit(5, 5)});
    EXPECT_EQ(AbortOf(notTrue), "'CANNED_PUNCH' not found in Post-Processor\n\nProgram Aborted");

    JobFolder later;
    PointDefinition(later);
    DrawingEntity call;
    call.EntityCode = kCodeMultipart2;
    call.EntityName = "Multipart Call    ";
    later.WriteDrawing(JobFolder::Header(), {Hit(1, 1), call});
    EXPECT_EQ(AbortOf(later), "Part name refused : \"\" (record 3)\n\nProgram Aborted");

    JobFolder outside;
    PointDefinition(outside);
    outside.dir.WriteLines("prog/Program.seq", {"Standard Turret,1", "A,ROUND 10,10,0,0,0,0,1,3",
                                                "D,OBROUND 20X5,20,5,0,0,90,2,27", "******"});
    outside.WriteDrawing(JobFolder::Header(), {Hit(1, 1), Hit(2, 2, "D")});
    EXPECT_EQ(AbortOf(outside), "Station 27 on line 3 of " + (outside.dir / "prog/Program.seq") +
                                    " is not in the machine's turret\n\nProgram Aborted");
    // What was written before the stop stays in the program folder, unnumbered.
    EXPECT_EQ(outside.Output("prog/Progmain.prg"),
              (Lines{"PROGRAM_FORMAT=TRUE", "[BLOCK_NUMBER1] START", "[BLOCK_NUMBER1] PUNCH"}));
}

}  // namespace
}  // namespace tarnivex

namespace tarnivex {
namespace {

// A job on a machine of the given type whose drawing holds a rectangle tooled from the shape
// library (record 2) and a punch of the round 10 (record 3); the library's tooling for the
// rectangle punches a hit with each of `toolingTools`. "Program.seq" lists the round 10 alone,
// on station 3.
struct LibraryJob : JobFolder {
    LibraryJob(std::int16_t machineType, const std::vector<StationRecord>& toolingTools) {
        suite.MachineTypeCode = machineType;
        suite.ShapesDirectory = dir / "Shapes/M1/";
        MakeDirectories(suite.ShapesDirectory);
        run.Services.LoadMaterialAndLibrary = [](Suite& s, Ui&, std::string& name) {
            s.Material.MaterialName = name;
            s.Material.ToolLibraryName = "Steel Tools";
        };
        dir.WriteLines("prog/Program.seq", {"Standard Turret,1", "A,A 10.000000,10,0,0,0,0,1,3", "******"});
        dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "******", "CANNED_PUNCH=TRUE", "[BLOCK_NUMBER1] [TOOL][X][Y]", "******",
                        "PROGRAM_END=TRUE", "[BLOCK_NUMBER1] M30", "******", "PROGRAM_REPORT", "******",
                        "MULTIPART_START", "******", "END"});
        dir.WriteLines("data/Data/TEST.wrd", {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "TOOL [M0][CONV=T][FORMAT=D0]",
                                              "X [M10][CONV=X][FORMAT=D3]", "Y [M11][CONV=Y][FORMAT=D3]"});
        StationRecord library = test::MakeTool("U", 0, 0, 10);
        library.Station.TypeNumber = 3;
        DrawingEntity shape = test::MakeAt(kCodeRectangle, 100, 50, library);
        shape.EntityName = "Rectangle         ";
        RectangleFields(shape).Length() = 40;
        RectangleFields(shape).Width() = 20;
        tooling = FindLibraryShape(suite, shape, kRequestOptionDrawing, "MILD STEEL 2", "Steel Tools");
        test::DrawingBuilder b;
        float x = 0;
        for (const StationRecord& tool : toolingTools) b.Add(test::MakePunch(x += 5, 0, tool));
        b.Save(tooling);
        WriteDrawing(JobFolder::Header(), {shape, Punch(7, 7, Round(10))});
    }

    static StationRecord Round(float size) { return test::MakeTool("A", size, 0, 10); }
    static DrawingEntity Punch(float x, float y, const StationRecord& tool) {
        DrawingEntity e = test::MakePunch(x, y, tool);
        BindEntity(e, BindContext{});
        return e;
    }

    std::string tooling;
};

// A library shape that the generator could not tool (its drawing could not be read then, or the
// library changed since) is tooled by the post with tools the turret dialog never gave a
// station. It is left untooled, as the generator left it, and said so; never posted at station 0.
TEST(PostRunJob, LibraryToolingWithAToolTheSequenceLacksLeavesItsShapeUntooled) {
    for (const std::int16_t machine : {20, 40}) {  // by the preparation pass, by the element loop
        SCOPED_TRACE(machine);
        LibraryJob listed(machine, {LibraryJob::Round(10)});
        ASSERT_EQ(listed.Run(), 0) << (listed.ui.messages.empty() ? "" : listed.ui.messages[0].text);
        EXPECT_TRUE(listed.ui.messages.empty());
        EXPECT_EQ(listed.Output("jobs/JOB1/BRACKET.prg"),
                  (Lines{"N10 T3X105.000Y50.000", "N20 X7.000Y7.000", "N30 M30"}));

        // One tool of the tooling that the sequence lacks: none of the shape's hits is posted.
        LibraryJob unlisted(machine, {LibraryJob::Round(10), LibraryJob::Round(12)});
        unlisted.ui.Answer(MessageAnswer::Ok);
        ASSERT_EQ(unlisted.Run(), 0) << (unlisted.ui.messages.empty() ? "" : unlisted.ui.messages[0].text);
        EXPECT_EQ(unlisted.Output("jobs/JOB1/BRACKET.prg"), (Lines{"N10 T3X7.000Y7.000", "N20 M30"}));
        ASSERT_EQ(unlisted.ui.messages.size(), 1u);
        EXPECT_EQ(unlisted.ui.messages[0].title, "Post Processor");
        EXPECT_EQ(unlisted.ui.messages[0].text,
                  "Record 2: left untooled: its tooling " + unlisted.tooling +
                      " uses the tool \"A 12.000000\" (A, station type 1, angle 0), which " +
                      (unlisted.dir / "prog/Program.seq") + " gives no station");
    }
}

// Any other element whose tool the sequence lacks means the drawing and its sequence disagree:
// the run stops naming the element, the tool and the file, and no program is delivered.
TEST(PostRunJob, AnElementWhoseToolTheSequenceLacksStopsTheRun) {
    LibraryJob job(20, {LibraryJob::Round(10)});
    job.WriteDrawing(JobFolder::Header(), {LibraryJob::Punch(7, 7, LibraryJob::Round(10)),
                                           LibraryJob::Punch(9, 9, LibraryJob::Round(12))});
    EXPECT_EQ(AbortOf(job), "Record 3: the tool \"A 12.000000\" (A, station type 1, angle 0) has no station: it is "
                            "not in " + (job.dir / "prog/Program.seq") + "\n\nProgram Aborted");
    EXPECT_EQ(job.Output("prog/Progmain.prg"), (Lines{"PROGRAM_FORMAT=TRUE", "[BLOCK_NUMBER1] T3X7.000Y7.000"}));
}

}  // namespace
}  // namespace tarnivex
