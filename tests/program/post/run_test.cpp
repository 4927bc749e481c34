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

namespace tarnivex {
namespace {

using Lines = std::vector<std::string>;

// A program folder with the job files the generator leaves and a small post definition.
struct JobFolder {
    JobFolder() {
        suite.ProgramDirectory = dir / "prog/";
        suite.DataDirectory = dir / "data/";
        suite.DataPrefix = dir / "data/Data/TEST.";
        suite.MachineDescription = "Test Punch 20 Station";
        suite.MachineTypeCode = 20;
        suite.TurretStationCount = 20;
        for (int k = 1; k <= 20; ++k) {
            TurretStation s;
            s.StationNumber = static_cast<std::int16_t>(k);
            s.Text2 = std::to_string(k);
            suite.Stations.TurretLayout.push_back(s);
        }
        dir.WriteLines("jobs/JOB1/keep", {});
        dir.Write("jobs/JOB1/BRACKET.drw", "the job's drawing");  // the program goes beside it
        dir.WriteLines("prog/Program.pth", {dir / "jobs/JOB1/BRACKET", "BRACKET ", " JOB1"});
        dir.WriteLines("prog/Program.seq", {"Standard Turret,1", "A,ROUND 10,10,0,0,0,0,1,3",
                                            "D,OBROUND 20X5,20,5,0,0,90,2,7", "******"});
        dir.WriteLines("prog/Program.usr", {"Customer,ACME", "Drawing number,D-42", "Notes", "******", "ignored"});
        dir.WriteLines("data/Data/TEST.pst",
                       {"PROGRAM_START=TRUE", "[BLOCK_NUMBER1] (PROGRAM [NAME] JOB [JOB])", "[BLOCK_NUMBER1] G90 [CUST]",
                        "******", "PROGRAM_END=TRUE", "[BLOCK_NUMBER1] M30", "******", "PROGRAM_REPORT=TRUE",
                        "Program  [NAME]", "Turret  [TURRET]", "******", "MULTIPART_START", "******", "END"});
        dir.WriteLines("data/Data/TEST.wrd",
                       {"BLOCK_NUMBER1 [P1][CONV=N][FORMAT=D0]", "CUST [V1][CONV=*]", "NAME [S2][CONV=*]", "JOB [S1][CONV=*]",
                        "TURRET [S13][CONV=*]"});
        dir.WriteLines("data/Data/TEST.tme", {"P1,First block:10", "P4,Block step:10", "M12,Last angle:-999",
                                              "X5,anything:3", "V7,Speed: 2.5mm", "******"});
        WriteDrawing(header, {});
        run.Services.LoadMaterialAndLibrary = [this](Suite&, Ui&, std::string& name) {
            loaded.push_back(name);
            if (name != "MILD STEEL 2") name = "Default";
        };
        run.Services.ReadMaterial = [](const Suite&, const std::string& material, int field) -> std::string {
            if (field == 11) return material == "MILD STEEL 2" ? "Steel Tools" : "Full Library";
            return field == 1 ? "3" : "";
        };
    }

    void WriteDrawing(DrawingHeader h, const std::vector<DrawingEntity>& entities) {
        DrawingFile file;
        ASSERT_TRUE(file.Open(dir / "prog/Progmain.drw", DrawingFile::Mode::Create));
        h.RecordCount = static_cast<std::int32_t>(entities.size()) + 1;
        ASSERT_TRUE(file.Write(1, h));
        for (std::size_t i = 0; i < entities.size(); ++i) ASSERT_TRUE(file.Write(static_cast<std::int32_t>(i) + 2, entities[i]));
        ASSERT_TRUE(file.Close());
    }

    static DrawingHeader Header() {
        DrawingHeader h;
        h.Text = "  MILD STEEL 2";
        const HeaderFields header(h);
        header.SheetX() = 1250;
        header.SheetY() = 2500;
        header.Thickness() = 2;
        header.Clamp(1) = 300;
        header.Clamp(2) = 900;
        return h;
    }

    int Run() { return RunPost(suite, ui, run); }
    Lines Output(const std::string& name) const { return SplitTextLines(dir.Read(name)); }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    PostRun run;
    DrawingHeader header = Header();
    Lines loaded;
};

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

std::string AbortOf(JobFolder& job) {
    job.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.ui.messages.size(), 1u);
    if (job.ui.messages.empty()) return "";
    EXPECT_EQ(job.ui.messages[0].title, "Post Processor");
    EXPECT_FALSE(FileExists(job.dir / "jobs/JOB1/BRACKET.prg"));
    EXPECT_FALSE(FileExists(job.dir / "jobs/JOB1/BRACKET.rpt"));
    return job.ui.messages[0].text;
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

// The program and its report reach the job folder together or not at all: a report that cannot
// be replaced (a folder in its place) leaves the last program there, and the message says so.
TEST(PostRunJob, TheJobGetsTheProgramAndItsReportTogetherOrNeither) {
    const auto posted = [](JobFolder& job) {
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
    };
    const std::string made = "N10 (PROGRAM BRACKET JOB JOB1)\r\nN20 G90 ACME\r\nN30 M30\r\n";
    const auto job1 = [](const JobFolder& job) {
        std::vector<std::string> names;
        for (const DirEntry& e : ListDirectory(job.dir / "jobs/JOB1")) names.push_back(e.name);
        return names;
    };
    {
        SCOPED_TRACE("a folder in the report's place");
        JobFolder job;
        posted(job);
        job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
        ASSERT_TRUE(MakeDirectory(job.dir / "jobs/JOB1/BRACKET.rpt"));
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
        EXPECT_EQ(job1(job), (std::vector<std::string>{"BRACKET.drw", "BRACKET.prg", "BRACKET.rpt", "keep"}));
        ASSERT_EQ(job.ui.messages.size(), 1u);
        EXPECT_EQ(job.ui.messages[0].text,
                  "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") + "\n" +
                      (job.dir / "jobs/JOB1/BRACKET.rpt") +
                      ": cannot be replaced (Is a directory)\nThe program and the report in the job folder were left "
                      "as they were.\n\nProgram Aborted");
    }
    {
        // Should the old program not go back (its kept copy gone meanwhile), the message says
        // which file holds the new program beside the old report.
        SCOPED_TRACE("a folder in the report's place, the old program lost");
        JobFolder job;
        posted(job);
        job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
        ASSERT_TRUE(MakeDirectory(job.dir / "jobs/JOB1/BRACKET.rpt"));
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point != CommitPoint::AfterRename || BaseName(target) != "BRACKET.prg") return;
            for (const DirEntry& e : ListDirectory(ParentPath(target)))
                if (e.name.rfind(std::string("BRACKET.prg") + kLeftoverMark + "old", 0) == 0)
                    ::unlink(JoinPath(ParentPath(target), e.name).c_str());
        });
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        SetCommitObserver(nullptr);
        const std::string prg = job.dir / "jobs/JOB1/BRACKET.prg";
        EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), made);
        ASSERT_EQ(job.ui.messages.size(), 1u);
        EXPECT_EQ(job.ui.messages[0].text,
                  "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") + "\n" +
                      (job.dir / "jobs/JOB1/BRACKET.rpt") + ": cannot be replaced (Is a directory)\nThe new program "
                      "has replaced " + prg + ", but the report beside it is still the old one, as the old program "
                      "could not be put back: " + prg + ": cannot be put back as it was (No such file or directory)"
                      "\n\nProgram Aborted");
    }
}

// A run of the job killed at a seam of the pair's replacement leaves a step that the next run
// in the job folder completes forward, and tells, before it reads anything of it (a run of this
// job then stops, its post definition gone). Where a file of the pair has changed since (also
// once both were renamed), nothing goes over it: the job's runs stop naming the note, each file,
// everything the post left beside them and what to do, while the runs of another job go on and
// leave the note and the files alone.
TEST(PostRunJob, AKilledRunsPairIsCompletedForwardByTheJobsNextRunOnly) {
    const auto posted = [](JobFolder& job) {
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
    };
    std::string program, report;
    {
        JobFolder first;
        posted(first);
        ASSERT_EQ(first.Run(), 0);
        program = first.dir.Read("jobs/JOB1/BRACKET.prg");
        report = first.dir.Read("jobs/JOB1/BRACKET.rpt");
    }
    const auto names = [](const JobFolder& job) {
        std::vector<std::string> n;
        for (const DirEntry& e : ListDirectory(job.dir / "jobs/JOB1")) n.push_back(e.name);
        std::sort(n.begin(), n.end());
        return n;
    };
    const auto otherJob = [](JobFolder& job) {
        job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/QUAD", "QUAD ", " JOB1"});
        job.dir.Write("jobs/JOB1/QUAD.drw", "another job's drawing");
    };
    const auto thisJob = [](JobFolder& job) {
        job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/BRACKET", "BRACKET ", " JOB1"});
    };
    const struct {
        const char* what;
        CommitPoint point;
        const char* file;
    } seams[] = {
        {"before the program's rename", CommitPoint::BeforeRename, "BRACKET.prg"},
        {"between the renames", CommitPoint::BeforeRename, "BRACKET.rpt"},
        {"after the report's rename", CommitPoint::AfterRename, "BRACKET.rpt"},
    };
    static CommitPoint killPoint;
    static std::string killAt;
    for (const auto& seam : seams) {
        // After the kill: nothing, a program received in a new file, the program edited in place.
        for (const int then : {0, 1, 2}) {
            const bool received = then != 0;
            const std::string changed = then == 1 ? "received" : "edited";
            SCOPED_TRACE(std::string(seam.what) + (then == 1 ? ", then a program received" : then == 2 ? ", then edited" : ""));
            JobFolder job;
            posted(job);
            job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
            job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
            killPoint = seam.point;
            killAt = seam.file;
            test::ForkedChild killed([&] {
                SetCommitObserver([](CommitPoint point, const std::string& target) {
                    if (point == killPoint && BaseName(target) == killAt) std::raise(SIGKILL);
                });
                return job.Run();
            });
            ASSERT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
            const std::string journal = job.dir / "jobs/JOB1/BRACKET~Jobcopy.jnl";
            ASSERT_TRUE(PathExists(journal));
            if (then == 1) {
                AtomicFile file;
                ASSERT_TRUE(file.Open(job.dir / "jobs/JOB1/BRACKET.prg") && file.Write("received") && file.Commit());
            } else if (then == 2) {
                std::FILE* f = std::fopen((job.dir / "jobs/JOB1/BRACKET.prg").c_str(), "wb");
                ASSERT_TRUE(f);
                EXPECT_EQ(std::fwrite("edited", 1, 6, f), 6u);
                ASSERT_EQ(std::fclose(f), 0);
            }
            const std::string prg = job.dir / "jobs/JOB1/BRACKET.prg", rpt = job.dir / "jobs/JOB1/BRACKET.rpt";
            const std::string putInPlace = "The Program And Report That A Road Of Job \"BRACKET\" Made Before It Was Cut "
                                           "Off Were Put In Place :\n" + prg + "\n" + rpt;
            otherJob(job);
            if (!received) {
                // Whoever first changes the folder completes the step, and says so.
                job.ui.Answer(MessageAnswer::Ok);
                EXPECT_EQ(job.Run(), 0);
                EXPECT_EQ(job.ui.Texts(), std::vector<std::string>{putInPlace});
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), program);
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), report);
                EXPECT_FALSE(PathExists(journal));
                EXPECT_EQ(names(job), (std::vector<std::string>{"BRACKET.drw", "BRACKET.prg", "BRACKET.rpt",
                                                                "QUAD.drw", "QUAD.prg", "QUAD.rpt", "keep"}))
                    << "nothing the killed run set aside is left";
                continue;
            }
            // Another job's run goes on and leaves this job's files and note as they are.
            EXPECT_EQ(job.Run(), 0);
            EXPECT_TRUE(job.ui.Texts().empty()) << job.ui.Texts().front();
            EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), changed) << "another job's run leaves it";
            EXPECT_TRUE(PathExists(journal));
            thisJob(job);
            const std::vector<std::string> left = names(job);

            ASSERT_TRUE(RemoveFile(job.dir / "data/Data/TEST.pst"));
            const bool afterReport = seam.point == CommitPoint::AfterRename;
            const std::string pid = std::to_string(killed.Pid());
            // What the killed run left beside the pair, as the platform names it: the target, the
            // leftovers' mark, "tmp" (a new one, as its rewrite wrote it) or "old", the process
            // and six characters of its own.
            const std::string newTag = std::string(1, kLeftoverMark) + "tmp" + pid + "-";
            const std::string oldTag = std::string(1, kLeftoverMark) + "old" + pid + "-";
            std::vector<std::string> setAside;
            for (const std::string& name : left)
                if (name.find(newTag) != std::string::npos || name.find(oldTag) != std::string::npos)
                    setAside.push_back(job.dir / ("jobs/JOB1/" + name));
            ASSERT_FALSE(setAside.empty());
            // Where the new one no longer waits, the program was changed where it stands: it is told
            // as such, and left.
            const auto newOne = [&](const std::string& target) {
                for (const std::string& path : setAside)
                    if (path.rfind(target + newTag, 0) == 0) return std::string("; the new one waits hidden beside it");
                return std::string(", by another program or by hand; left as it is");
            };
            for (int run = 0; run < 3; ++run) {
                job.ui.Answer(MessageAnswer::Ok);
                EXPECT_EQ(job.Run(), 1);
                const std::string told = job.ui.Texts().back();
                EXPECT_EQ(told.rfind("The Program And Report Of Job \"BRACKET\" May Not Belong Together :\nA post "
                                     "processor that ended while replacing them left " + journal +
                                         ", which cannot be settled:\n" + journal +
                                         ": notes a step whose files have changed since\n" + prg +
                                         " : changed since the post" + newOne(prg) + "\n" + rpt +
                                         (afterReport ? " : the new one, which the post made\n"
                                                      : " : the one from before the post" + newOne(rpt) + "\n"),
                                     0),
                          0u)
                    << told;
                // Every old content kept hidden is told as what it is, beside which file, in visible
                // text: the invisible names are never shown, and nothing asks the user to delete them.
                EXPECT_EQ(told.find(kLeftoverMark), std::string::npos) << told;
                for (const std::string& path : setAside) {
                    const std::size_t tag = path.find(oldTag);
                    if (tag == std::string::npos) continue;
                    EXPECT_NE(told.find("\n" + path.substr(0, tag) + " : what it held before the post (process " + pid +
                                        ")\n"),
                              std::string::npos)
                        << told;
                }
                const std::string tail = "Make the job's program again: the program generator then offers to put back "
                                         "what the program and report held before the post where it can, or to keep "
                                         "them as they are now, and removes what the post kept hidden.\n\nProgram "
                                         "Aborted";
                ASSERT_GE(told.size(), tail.size());
                EXPECT_EQ(told.substr(told.size() - tail.size()), tail) << told;
                EXPECT_EQ(told.find("delete"), std::string::npos) << told;
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), changed);
                EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), afterReport ? report : "old report");
                EXPECT_EQ(names(job), left) << "every file stays";
            }
        }
    }
}

// While another program holds the job folder (a copy or move of the part under way) the post
// does not replace the job's program and report between its files: it waits, and a user who
// gives up keeps the pair as it was.
TEST(PostRunJob, AJobFolderAnotherProgramHoldsKeepsThePairUntilItIsLetGo) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
    const std::string folder = job.dir / "jobs/JOB1";
    test::ForkedChild other([&] {
        FolderLock lock;
        if (lock.TryTake({folder}, "Tarnivex32: Move BRACKET") != FolderLock::Outcome::Taken) return 2;
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(other.WaitPaused());
    job.ui.longestPause = 0;  // the other program decides, not the clock
    job.ui.Answer(MessageAnswer::Cancel);
    job.ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(job.Run(), 1);
    ASSERT_EQ(job.ui.Texts().size(), 2u);
    EXPECT_EQ(job.ui.Texts()[0], "Waiting For Tarnivex32: Move BRACKET (process " + std::to_string(other.Pid()) +
                                     ") To Finish In " + folder + " ?\n\nRetry When It Has Finished ?");
    EXPECT_EQ(job.ui.Texts()[1], "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") +
                                     "\nThe program and the report in the job folder were left as they were.\n\nProgram "
                                     "Aborted");
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), "old report");
    other.Resume();
    EXPECT_EQ(other.Wait(), ProcessEnd{});

    // Let go, the next run replaces them.
    job.ui.messages.clear();
    EXPECT_EQ(job.Run(), 0);
    EXPECT_TRUE(job.ui.Texts().empty()) << job.ui.Texts().front();
    EXPECT_NE(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
}

// The front end moves, renames or deletes the part, or copies another drawing over its own,
// while the post works: it holds the job folder as the post comes to its copy, makes its step and
// lets go. The post used to put the new program and report at the old name, beside no drawing (or
// another one), and end 0; a machine operator then took the old program from where the drawing
// went. Now it finds the drawing it was made from gone or changed, writes nothing and says so.
TEST(PostRunJob, APartMovedRenamedDeletedOrReplacedBeforeTheCopyGetsNothingAtItsOldName) {
    const std::string gone = "Was Moved, Renamed Or Deleted While Its Program Was Being Made :\n";
    const struct {
        const char* what;
        std::function<void(FileStep&, const std::string& job, const std::string& other)> step;
        std::map<std::string, std::string> after;  // what the two folders hold then
        std::string told;
    } cases[] = {
        {"moved to another job folder",
         [](FileStep& step, const std::string& job, const std::string& other) {
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.ReplaceFrom(other + "/BRACKET" + ext, job + "/BRACKET" + ext);
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.Delete(job + "/BRACKET" + ext);
         },
         {{"JOB1/keep", ""}, {"JOB2/BRACKET.drw", "the job's drawing"}, {"JOB2/BRACKET.prg", "old program"},
          {"JOB2/BRACKET.rpt", "old report"}},
         gone},
        {"renamed",
         [](FileStep& step, const std::string& job, const std::string&) {
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.ReplaceFrom(job + "/PLATE" + ext, job + "/BRACKET" + ext);
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.Delete(job + "/BRACKET" + ext);
         },
         {{"JOB1/PLATE.drw", "the job's drawing"}, {"JOB1/PLATE.prg", "old program"}, {"JOB1/PLATE.rpt", "old report"},
          {"JOB1/keep", ""}},
         gone},
        {"deleted",
         [](FileStep& step, const std::string& job, const std::string&) {
             for (const char* ext : {".drw", ".prg", ".rpt"}) step.Delete(job + "/BRACKET" + ext);
         },
         {{"JOB1/keep", ""}}, gone},
        {"another drawing copied over it",
         [](FileStep& step, const std::string& job, const std::string&) { step.Replace(job + "/BRACKET.drw", "QUAD's drawing"); },
         {{"JOB1/BRACKET.drw", "QUAD's drawing"}, {"JOB1/BRACKET.prg", "old program"}, {"JOB1/BRACKET.rpt", "old report"},
          {"JOB1/keep", ""}},
         "Was Changed While Its Program Was Being Made :\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JobFolder job;
        DrawingEntity chainBreak;
        chainBreak.EntityCode = kCodeChainBreak;
        job.WriteDrawing(JobFolder::Header(), {chainBreak});
        job.dir.Write("prog/Program.drw", "the job's drawing");  // as the road read it
        job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
        job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
        ASSERT_TRUE(MakeDirectory(job.dir / "jobs/JOB2"));
        const std::string folder = job.dir / "jobs/JOB1", other = job.dir / "jobs/JOB2";
        std::unique_ptr<test::ForkedChild> frontEnd;
        // Once the post works on the drawing, the front end takes the job folder.
        job.ui.onEvents = [&] {
            job.ui.onEvents = nullptr;
            frontEnd = std::make_unique<test::ForkedChild>([&] {
                FolderLock lock;
                if (lock.TryTake({folder, other}, "Tarnivex32: Move BRACKET") != FolderLock::Outcome::Taken) return 2;
                test::ForkedChild::Pause();
                FileStep step("Move BRACKET");
                c.step(step, folder, other);
                return step.Commit() ? 0 : 3;
            });
            ASSERT_TRUE(frontEnd->WaitPaused());
        };
        // The post waits for it at its copy: the front end makes its step and lets go.
        job.ui.onMessage = [&](const Message&) {
            job.ui.onMessage = nullptr;
            ASSERT_TRUE(frontEnd);
            frontEnd->Resume();
            EXPECT_EQ(frontEnd->Wait(), ProcessEnd{});
        };
        job.ui.longestPause = 0;  // the front end decides, not the clock
        job.ui.Answer(MessageAnswer::Retry);
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
        ASSERT_EQ(job.ui.Texts().size(), 2u);
        EXPECT_EQ(job.ui.Texts()[0].rfind("Waiting For Tarnivex32: Move BRACKET (process ", 0), 0u) << job.ui.Texts()[0];
        const std::string stem = folder + "/BRACKET";
        const std::string told = job.ui.Texts()[1];
        EXPECT_EQ(told.rfind("Unable to copy the NC program to " + stem + "\nDrawing \"BRACKET\" " + c.told + stem + ".drw ", 0),
                  0u)
            << told;
        EXPECT_EQ(told.substr(told.size() - 17), "\n\nProgram Aborted") << told;
        std::map<std::string, std::string> held;
        for (const std::string& sub : {"JOB1", "JOB2"})
            for (const DirEntry& e : ListDirectory(job.dir / ("jobs/" + sub)))
                held[sub + "/" + e.name] = job.dir.Read("jobs/" + sub + "/" + e.name);
        EXPECT_EQ(held, c.after);
    }
}

// Two installations post the same job into one job folder. While the first replaces the job's
// program and report, the second no longer stops on "Being Replaced By Process n": it waits for
// the folder, naming the program that holds it, and then replaces the whole pair itself.
TEST(PostRunJob, ARunOfAnotherInstallationReplacingThePairIsWaitedForNamingIt) {
    JobFolder first, second;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    first.WriteDrawing(JobFolder::Header(), {chainBreak});
    second.WriteDrawing(JobFolder::Header(), {chainBreak});
    second.dir.WriteLines("prog/Program.pth", {first.dir / "jobs/JOB1/BRACKET", "BRACKET ", " JOB1"});
    first.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    first.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
    const std::string folder = first.dir / "jobs/JOB1";
    test::ForkedChild firstRun([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "BRACKET.prg") test::ForkedChild::Pause();
        });
        return first.Run();
    });
    ASSERT_TRUE(firstRun.WaitPaused());
    second.ui.longestPause = 0;  // the other program decides, not the clock
    second.ui.onMessage = [&](const Message&) {
        if (firstRun.Pid() <= 0) return;
        firstRun.Resume();
        EXPECT_EQ(firstRun.Wait(), ProcessEnd{});
    };
    second.ui.Answer(MessageAnswer::Retry);
    EXPECT_EQ(second.Run(), 0);
    EXPECT_EQ(second.ui.Texts(), (std::vector<std::string>{"Waiting For Brevlon: Program BRACKET (process " +
                                                           std::to_string(firstRun.Pid()) + ") To Finish In " + folder +
                                                           " ?\n\nRetry When It Has Finished ?"}));
    EXPECT_EQ(first.dir.Read("jobs/JOB1/BRACKET.prg"), second.dir.Read("prog/Progmain.prg"));
    EXPECT_EQ(first.dir.Read("jobs/JOB1/BRACKET.rpt"), second.dir.Read("prog/Progmain.rpt"));
    for (const DirEntry& e : ListDirectory(folder)) EXPECT_FALSE(IsJournalFile(e.name)) << e.name;
}

// A post killed between the renames of the job's program and report, whose pair another program
// then completes (the front end before a copy of the part): what it tells names the job and its
// post, not a bare "Replace".
TEST(PostRunJob, AKilledRunsPairCompletedByAnotherProgramIsToldByItsJob) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    job.dir.Write("jobs/JOB1/BRACKET.rpt", "old report");
    test::ForkedChild killed([&] {
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            if (point == CommitPoint::BeforeRename && BaseName(target) == "BRACKET.rpt") std::raise(SIGKILL);
        });
        return job.Run();
    });
    ASSERT_EQ(killed.Wait(), (ProcessEnd{0, SIGKILL}));
    job.ui.Answer(MessageAnswer::Ok);
    EXPECT_TRUE(SettleFoldersAndTell(job.ui, {job.dir / "jobs/JOB1"}));
    EXPECT_EQ(job.ui.Texts(), (std::vector<std::string>{
                                  "A step that was cut off (Brevlon: New Program And Report Of Job \"BRACKET\") was "
                                  "completed:\n" + (job.dir / "jobs/JOB1/BRACKET.rpt")}));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), job.dir.Read("prog/Progmain.prg"));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), job.dir.Read("prog/Progmain.rpt"));
}

// A job folder the post may not write: the message names that folder and why, never the file
// of its lock.
TEST(PostRunJob, AJobFolderThatCannotBeWrittenIsNamed) {
    JobFolder job;
    DrawingEntity chainBreak;
    chainBreak.EntityCode = kCodeChainBreak;
    job.WriteDrawing(JobFolder::Header(), {chainBreak});
    job.dir.Write("jobs/JOB1/BRACKET.prg", "old program");
    const std::string folder = job.dir / "jobs/JOB1";
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    {
        test::ReadPermissionsHold permissions;
        ASSERT_TRUE(permissions.Holds());
        job.ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(job.Run(), 1);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(job.ui.Texts(), (std::vector<std::string>{
                                  "Unable to copy the NC program to " + (job.dir / "jobs/JOB1/BRACKET") + "\n" + folder +
                                  ": cannot be written (Permission denied)\nThe program and the report in the job folder "
                                  "were left as they were.\n\nProgram Aborted"}));
    EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "old program");
}

// A note that does not read whole stops only its own job's runs, naming the job and its files.
TEST(PostRunJob, ADamagedNoteStopsOnlyItsJob) {
    for (const char* damaged : {"", "TARNIVEX COMMIT 2\n12"}) {
        JobFolder job;
        job.dir.Write("jobs/JOB1/BRACKET.prg", "a program");
        job.dir.Write("jobs/JOB1/BRACKET.rpt", "a report");
        const std::string journal = job.dir / "jobs/JOB1/BRACKET~Jobcopy.jnl";
        job.dir.Write("jobs/JOB1/BRACKET~Jobcopy.jnl", damaged);
        for (int run = 0; run < 2; ++run) {
            job.ui.Answer(MessageAnswer::Ok);
            EXPECT_EQ(job.Run(), 1);
            const std::string prg = job.dir / "jobs/JOB1/BRACKET.prg", rpt = job.dir / "jobs/JOB1/BRACKET.rpt";
            EXPECT_EQ(job.ui.Texts().back(),
                      "The Program And Report Of Job \"BRACKET\" May Not Belong Together :\nA post processor that ended "
                      "while replacing them left " + journal + ", which cannot be settled:\n" + journal +
                          ": is damaged\n" + prg + " and " + rpt + " are left as they are.\nMake the job's program "
                          "again: the program generator then offers to put back what the program and report held "
                          "before the post where it can, or to keep them as they are now, and removes what the post "
                          "kept hidden.\n\nProgram Aborted");
            EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.prg"), "a program");
            EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET.rpt"), "a report");
        }
        job.dir.WriteLines("prog/Program.pth", {job.dir / "jobs/JOB1/QUAD", "QUAD ", " JOB1"});
        job.dir.Write("jobs/JOB1/QUAD.drw", "another job's drawing");
        EXPECT_EQ(job.Run(), 0);
        EXPECT_TRUE(PathExists(job.dir / "jobs/JOB1/QUAD.prg"));
        EXPECT_EQ(job.dir.Read("jobs/JOB1/BRACKET~Jobcopy.jnl"), damaged);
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
