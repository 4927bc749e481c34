#include "common/files/program_files.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Names = std::set<std::string>;

// Two job folders of the current machine PUNCH1 and one of another machine, COMBI1. The part
// "Part" in Job A has both halves, its side files, an "nst" file and a file without extension;
// "Partx" and "Other" are other parts.
class ProgramFilesTest : public ::testing::Test {
protected:
    ProgramFilesTest() {
        for (const char* ext : {"drw", "usr", "seq", "bmp", "prg", "inf", "rpt", "stp", "nst"})
            dir.Write(std::string("PUNCH1/Job A/Part.") + ext, std::string("source ") + ext);
        dir.Write("PUNCH1/Job A/Part", "bare");
        dir.Write("PUNCH1/Job A/Partx.drw", "x");
        dir.Write("PUNCH1/Job A/Other.prg", "o");
        MakeDirectories(jobB);
        MakeDirectories(otherMachine);
    }

    Names Files(const std::string& folder) const {
        Names out;
        for (const auto& e : ListDirectory(folder)) out.insert(e.name);
        return out;
    }

    test::TempDir dir;
    test::ScriptedUi ui;
    const std::string stem = "Punch1";  // letter case aside, as the machine list may spell it
    const std::string jobA = dir / "PUNCH1/Job A/";
    const std::string jobB = dir / "PUNCH1/Job B/";
    const std::string otherMachine = dir / "COMBI1/Job C/";
    const Names allOfPart = {"Part", "Part.bmp", "Part.drw", "Part.inf", "Part.nst", "Part.prg",
                             "Part.rpt", "Part.seq", "Part.stp", "Part.usr"};
    const Names others = {"Other.prg", "Partx.drw"};
};

Names With(Names a, const Names& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(ProgramFilesTest, CopyAndMoveTakeTheFilesOfTheirKind) {
    struct Case {
        const char* name;
        int kind;
        bool sameMachine;
        Names copied;  // extensions (with the dot) arriving as "New"
    };
    const std::vector<Case> cases = {
        {"drawing, same machine", DrawingFiles, true, {".bmp", ".drw", ".nst", ".seq", ".usr"}},
        {"drawing, other machine", DrawingFiles, false, {".bmp", ".drw", ".nst"}},
        {"program, same machine", ProgramFiles, true, {".inf", ".prg", ".rpt", ".stp"}},
        {"program, other machine", ProgramFiles, false, {".inf", ".prg", ".rpt"}},
        {"both, same machine", DrawingAndProgramFiles, true,
         {"", ".bmp", ".drw", ".inf", ".nst", ".prg", ".rpt", ".seq", ".stp", ".usr"}},
        {"both, other machine", DrawingAndProgramFiles, false, {"", ".bmp", ".drw", ".inf", ".nst", ".prg", ".rpt"}},
    };
    for (const auto& c : cases) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (move ? ", move" : ", copy"));
            test::TempDir fresh;
            // Each run starts from the fixture's source folder.
            const std::string src = fresh / "PUNCH1/Job A/";
            for (const auto& f : allOfPart) fresh.Write("PUNCH1/Job A/" + f, "content of " + f);
            for (const auto& f : others) fresh.Write("PUNCH1/Job A/" + f, "other");
            const std::string dst = fresh / (c.sameMachine ? "PUNCH1/Job B/" : "COMBI1/Job C/");
            MakeDirectories(dst);

            const int result = move ? MoveProgramFiles(ui, stem, src, "Part", dst, "New", c.kind)
                                    : CopyProgramFiles(ui, stem, src, "Part", dst, "New", c.kind);
            EXPECT_EQ(result, 1);
            Names expected, left = With(allOfPart, others);
            for (const auto& ext : c.copied) {
                expected.insert("New" + ext);
                if (move) left.erase("Part" + ext);
            }
            EXPECT_EQ(Files(dst), expected);
            EXPECT_EQ(Files(src), left);
            for (const auto& ext : c.copied) EXPECT_EQ(ReadFileBytes(dst + "New" + ext), "content of Part" + ext);
        }
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProgramFilesTest, DeleteKeepsNstAndTheOtherHalf) {
    struct Case {
        int kind;
        Names left;
    };
    const std::vector<Case> cases = {
        {DrawingFiles, {"Part", "Part.inf", "Part.nst", "Part.prg", "Part.rpt", "Part.stp"}},
        {ProgramFiles, {"Part", "Part.bmp", "Part.drw", "Part.nst", "Part.seq", "Part.usr"}},
        {DrawingAndProgramFiles, {"Part.nst"}},
        {0, allOfPart},
        {4, allOfPart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        test::TempDir fresh;
        for (const auto& f : allOfPart) fresh.Write("Job/" + f, "x");
        for (const auto& f : others) fresh.Write("Job/" + f, "x");
        EXPECT_TRUE(DeleteProgramFiles(fresh / "Job/", "Part", c.kind));
        EXPECT_EQ(Files(fresh / "Job/"), With(c.left, others));
    }
}

TEST_F(ProgramFilesTest, ExtensionsAndNamesMatchWhateverTheirLetterCase) {
    test::TempDir fresh;
    for (const char* f : {"PART.DRW", "part.Prg", "Part.NST", "Part.Usr"}) fresh.Write(std::string("Job/") + f, "x");
    EXPECT_TRUE(DeleteProgramFiles(fresh / "JOB/", "Part", DrawingFiles));
    EXPECT_EQ(Files(fresh / "Job/"), (Names{"Part.NST", "part.Prg"}));

    // The program half is found and copied in any spelling; the drawing half leaves it behind.
    fresh.Write("Job/PART.DRW", "d");
    EXPECT_EQ(CopyProgramFiles(ui, stem, fresh / "job/", "PART", jobB, "New", DrawingFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"New.DRW", "New.NST"}));
    EXPECT_EQ(CopyProgramFiles(ui, stem, fresh / "job/", "part", jobB, "New", ProgramFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"New.DRW", "New.NST", "New.Prg"}));
}

TEST_F(ProgramFilesTest, OverwriteQuestionAnsweredNoChangesNothing) {
    dir.Write("PUNCH1/Job B/Part.drw", "old");
    dir.Write("PUNCH1/Job B/Part.usr", "old");
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", jobB, "Part", DrawingFiles), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    const Message& m = ui.messages[0];
    EXPECT_EQ(m.text, "\"Part\" Already Exists !\n\nOverwrite It ?");
    EXPECT_EQ(m.title, "Tarnivex");
    EXPECT_EQ(m.buttons, MessageButtons::YesNo);
    EXPECT_EQ(m.defaultButton, MessageAnswer::No);
    EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    EXPECT_EQ(Files(jobB), (Names{"Part.drw", "Part.usr"}));
    EXPECT_EQ(dir.Read("PUNCH1/Job B/Part.drw"), "old");
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
}

TEST_F(ProgramFilesTest, OverwriteAnsweredYesReplacesOnlyThatKind) {
    // The old destination has both halves and side files the new drawing does not bring.
    for (const char* f : {"Part.drw", "Part.usr", "Part.seq", "Part.dxf", "Part.prg", "Part.nst"})
        dir.Write(std::string("COMBI1/Job C/") + f, "old");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", otherMachine, "Part", DrawingFiles), 1);
    EXPECT_EQ(ui.messages.size(), 1u);
    // Old usr, seq and dxf are gone; the program half is not touched.
    EXPECT_EQ(Files(otherMachine), (Names{"Part.bmp", "Part.drw", "Part.nst", "Part.prg"}));
    EXPECT_EQ(dir.Read("COMBI1/Job C/Part.drw"), "source drw");
    EXPECT_EQ(dir.Read("COMBI1/Job C/Part.prg"), "old");
}

TEST_F(ProgramFilesTest, ConflictTestLooksAtTheHalvesOfTheKind) {
    struct Case {
        const char* existing;
        int kind;
        bool asks;
    };
    const std::vector<Case> cases = {
        {"New.drw", DrawingFiles, true},         {"New.prg", DrawingFiles, false},
        {"New.prg", ProgramFiles, true},         {"New.drw", ProgramFiles, false},
        {"New.drw", DrawingAndProgramFiles, true}, {"NEW.PRG", DrawingAndProgramFiles, true},
        {"New.inf", DrawingAndProgramFiles, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.existing) + " kind " + std::to_string(c.kind));
        test::TempDir fresh;
        fresh.Write(std::string("PUNCH1/B/") + c.existing, "old");
        test::ScriptedUi answers;
        if (c.asks) answers.Answer(MessageAnswer::No);
        const int result = CopyProgramFiles(answers, stem, jobA, "Part", fresh / "PUNCH1/B/", "New", c.kind);
        EXPECT_EQ(answers.messages.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(result, c.asks ? 0 : 1);
    }
}

TEST_F(ProgramFilesTest, SamePartIsLeftAlone) {
    // Same folder and name, letter case aside: no question, nothing lost, nothing counted.
    for (const int kind : {DrawingFiles, ProgramFiles, DrawingAndProgramFiles}) {
        EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", jobA, "Part", kind), 0);
        EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", dir / "punch1/JOB A", "PART", kind), 0);
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
    EXPECT_EQ(dir.Read("PUNCH1/Job A/Part.drw"), "source drw");
}

TEST_F(ProgramFilesTest, MoveInOneFolderRenamesThePart) {
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", jobA, "Renamed", DrawingAndProgramFiles), 1);
    Names expected = others;
    for (const auto& f : allOfPart) expected.insert("Renamed" + f.substr(4));
    EXPECT_EQ(Files(jobA), expected);
    EXPECT_EQ(dir.Read("PUNCH1/Job A/Renamed.prg"), "source prg");
}

TEST_F(ProgramFilesTest, FailedCopyIsReportedAndKeepsTheSource) {
    const std::string missing = dir / "PUNCH1/No Such Job/";
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Part", missing, "Part", DrawingFiles), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Unable To Copy"), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find("Part.bmp"), std::string::npos);
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
}

TEST_F(ProgramFilesTest, EmptySourceClearsTheAgreedDestination) {
    dir.Write("PUNCH1/Job B/Ghost.drw", "old");
    dir.Write("PUNCH1/Job B/Ghost.bmp", "old");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Ghost", jobB, "Ghost", DrawingFiles), 1);
    EXPECT_TRUE(Files(jobB).empty());
}

TEST_F(ProgramFilesTest, NamesAreTrimmedOfBlanks) {
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, " Part ", jobB, "  New  ", ProgramFiles), 1);
    EXPECT_EQ(Files(jobB), (Names{"New.inf", "New.prg", "New.rpt", "New.stp"}));
    // The conflict question names the trimmed name too.
    EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, "Other ", jobB, " New", ProgramFiles), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "\"New\" Already Exists !\n\nOverwrite It ?");
    EXPECT_EQ(Files(jobB), (Names{"New.prg"}));
    EXPECT_EQ(dir.Read("PUNCH1/Job B/New.prg"), "o");
    EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", jobB, "   ", DrawingFiles), 0);
}

TEST_F(ProgramFilesTest, NamesThatAreNotPlainAreRefused) {
    dir.Write("PUNCH1/Part.drw", "outside");
    for (const char* bad : {"../Part", "*", "Pa?t", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(CopyProgramFiles(ui, stem, jobA, "Part", jobB, bad, DrawingFiles), 0);
        EXPECT_EQ(MoveProgramFiles(ui, stem, jobA, bad, jobB, "Part", DrawingFiles), 0);
        EXPECT_TRUE(DeleteProgramFiles(jobA, bad, DrawingAndProgramFiles));
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Files(jobA), With(allOfPart, others));
    EXPECT_TRUE(Files(jobB).empty());
    EXPECT_TRUE(FileExists(dir / "PUNCH1/Part.drw"));
}

TEST(DirectoryGroupNameTest, FieldsOfTheLastMatchingEntry) {
    Suite suite;
    suite.MachineTable = {{}, {1, " Punch One ", " PUNCH1 ", "Kalvonis", " Brevlon "},
                          {2, "Old Combi", "OLD", "Kalvonis", "Brevlon"},
                          {2, "Combi", "COMBI1", "Persolde", "Brevlon2"},
                          {5, "Beyond the count", "LATE", "", ""}};
    suite.MachineCount = 3;
    struct Case {
        int number, field;
        std::string text;
    };
    const std::vector<Case> cases = {
        {1, 1, "Punch One"}, {1, 2, "PUNCH1"}, {1, 3, "Brevlon"}, {2, 2, "COMBI1"}, {2, 1, "Combi"},
        {2, 3, "Brevlon2"},  {1, 0, ""},       {1, 4, ""},        {3, 2, ""},       {5, 2, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectoryGroupName(suite, c.number, c.field), c.text) << c.number << "/" << c.field;
}

TEST(DirectoryGroupExistsTest, FolderOrFileInTheMachinesJobFolder) {
    test::TempDir dir;
    MakeDirectories(dir / "jobs/PUNCH1/Job 7");
    dir.Write("jobs/PUNCH1/Notes", "a file");
    Suite suite;
    suite.JobRoot = dir / "jobs/";
    struct Case {
        const char* group;
        const char* name;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"PUNCH1", "Job 7", true},  {" PUNCH1 ", "  Job 7 ", true}, {"punch1", "JOB 7", true},
        {"PUNCH1", "Notes", true},  {"PUNCH1", "Job 8", false},     {"COMBI1", "Job 7", false},
        // Existing folders, but none of them a job directory of the group.
        {"PUNCH1", "", false},      {"PUNCH1", "  ", false},        {"PUNCH1", "../../outside", false},
        {"PUNCH1", "..", false},    {"PUNCH1", "Job 7/..", false},  {"", "PUNCH1", false},
        {"..", "jobs", false},
    };
    MakeDirectories(dir / "outside");
    for (const auto& c : cases)
        EXPECT_EQ(DirectoryGroupExists(suite, c.group, c.name), c.exists) << c.group << "/" << c.name;
}

}  // namespace
}  // namespace tarnivex
