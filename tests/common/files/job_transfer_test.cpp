/*
 * Checks how jobs travel in and out of job directories: ImportFile with its companion files,
 * ExportFile in the Normal, 8 Character and Lookup formats, the numbering and index of Lookup, and
 * the stored export settings. The tests write small files whose contents tell where they came
 * from, run one transfer, and compare the folder's names, the contents and the messages shown. A
 * return of 1 means one job transferred, however many files it has, and 0 means none. A recurring
 * rule is that a transfer that is declined or fails leaves the target as it was. One test kills a
 * child process at successive moments of an export to show this holds across a crash.
 */
#include "common/files/job_transfer.h"

#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/suite.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

using Names = std::set<std::string>;
using Lines = std::vector<std::string>;

// The machine PUNCH1's job directories "Job A" and "Job B", a folder outside its job tree
// ("floppy") and a source folder for imports ("source").
class JobTransferTest : public ::testing::Test {
protected:
    // Returns a set, so expected names can be written in any order; sub-folders would appear in it
    // too, as entries are not filtered.
    Names Files(const std::string& folder) const {
        Names out;
        for (const auto& e : ListDirectory(folder)) out.insert(e.name);
        return out;
    }
    // The job "Part" of Job A: both halves, its side files, a nesting file and a bare file.
    void PutPart(const std::string& name = "Part") const {
        // Nine extensions and the bare file make ten files per job, the number the export test
        // counts afterwards. Each holds "job " and its extension, so a renamed copy still shows
        // its origin.
        for (const char* ext : {"drw", "usr", "seq", "bmp", "prg", "inf", "rpt", "stp", "nst"})
            dir.Write("jobs/PUNCH1/Job A/" + name + "." + ext, "job " + std::string(ext));
        dir.Write("jobs/PUNCH1/Job A/" + name, "bare");
    }
    // Fixes the source to Job A and gives the rarely changed arguments their defaults: Normal
    // format, full names, extension "prg".
    int Export(const std::string& target, const std::string& name, const std::string& newName, int kinds,
               bool lookup = false, bool eight = false, const std::string& ext = "prg") {
        return ExportFile(ui, stem, jobA, name, target, newName, kinds, lookup, eight, ext);
    }

    // Must stay the first member: the paths below are built from it when the fixture is
    // constructed.
    test::TempDir dir;
    test::ScriptedUi ui;
    const std::string stem = "Punch1";  // letter case aside, as the machine list may spell it
    const std::string jobA = dir / "jobs/PUNCH1/Job A/";
    const std::string jobB = dir / "jobs/PUNCH1/Job B/";
    const std::string floppy = dir / "floppy/";
    const std::string source = dir / "source/";
    // Fits exports under the name "Part" only; tests with other names spell out their question.
    const std::string overwrite = "\"Part\" Already Exists !\n\nOverwrite It ?";
};

// ---- Import ---------------------------------------------------------------------------------

TEST_F(JobTransferTest, ImportBringsTheCompanionsOfEachClassOfExtension) {
    // "arrives" is the full content of the target folder, so an extra file fails the case as much
    // as a missing one.
    struct Case {
        const char* file;
        Names arrives;
    };
    const Case cases[] = {
        // A drawing brings everything of its name but the program half and a bare file.
        {"job.drw", {"job.drw", "job.dxf", "job.usr", "job.seq", "job.nst", "job.BMP"}},
        {"job.prg", {"job.prg", "job.inf", "job.rpt", "job.stp"}},
        {"job.dxf", {"job.dxf"}},
        {"job.stp", {"job.stp"}},
        {"Sheet.DXF", {"Sheet.DXF"}},
        // A file from another system is a program, stored under its whole name.
        {"PART.TAP", {"PART.TAP.prg"}},
        {"O1234", {"O1234.prg"}},
        {"job", {"job.prg"}},
    };
    // "jobx.drw" begins with "job" but is another job: it would show up in the first case if
    // companions were matched by prefix. The bare "job" likewise must not come along with
    // "job.drw".
    for (const char* f : {"job.drw", "job.dxf", "job.usr", "job.seq", "job.nst", "job.BMP", "job.prg", "job.inf",
                          "job.rpt", "job.stp", "job", "Sheet.DXF", "PART.TAP", "O1234", "jobx.drw"})
        dir.Write(std::string("source/") + f, std::string("from ") + f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case gets its own empty folder, named after the file, so no case meets files of
        // another and nothing has to be asked.
        const std::string job = dir / ("jobs/PUNCH1/" + std::string(c.file) + "/");
        ASSERT_TRUE(MakeDirectories(job));
        EXPECT_EQ(ImportFile(ui, source, job, c.file), 1);
        EXPECT_EQ(Files(job), c.arrives);
        EXPECT_TRUE(ui.messages.empty());
    }
    // Contents travel unchanged.
    EXPECT_EQ(dir.Read("jobs/PUNCH1/PART.TAP/PART.TAP.prg"), "from PART.TAP");
    // The companion keeps the spelling it has in the source, capitals in the extension included.
    EXPECT_EQ(dir.Read("jobs/PUNCH1/job.drw/job.BMP"), "from job.BMP");
}

TEST_F(JobTransferTest, ImportAsksBeforeReplacingAndReplacesTheOldSetWhole) {
    struct Case {
        const char* file;
        const char* asked;
        Names before;
        Names after;  // after Yes
    };
    // What is asked about depends on the class of file: "job.drw" and "job.prg" stand for a half
    // of the job and ask for "job", while "job.dxf" and "PART.TAP" are asked for by their whole
    // name.
    const Case cases[] = {
        // The old drawing half goes (its old bend file too); the program half and the nesting
        // file stay.
        {"job.drw", "job", {"job.drw", "job.b01", "job.prg", "job.nst"}, {"job.drw", "job.dxf", "job.prg", "job.nst"}},
        {"job.prg", "job", {"job.drw", "job.prg", "job.rpt", "job.stp"}, {"job.drw", "job.prg", "job.inf"}},
        {"job.dxf", "job.dxf", {"JOB.DXF", "job.drw"}, {"JOB.DXF", "job.drw"}},
        {"PART.TAP", "PART.TAP", {"PART.TAP.prg", "PART.TAP.inf"}, {"PART.TAP.prg"}},
    };
    for (const char* f : {"job.drw", "job.dxf", "job.prg", "job.inf", "PART.TAP"})
        dir.Write(std::string("source/") + f, std::string("new ") + f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string folder = "jobs/PUNCH1/" + std::string(c.file) + "/";
        // Old and new files differ in content, so a name present both before and after can still
        // be told apart.
        for (const std::string& f : c.before) dir.Write(folder + f, "old");
        ui.messages.clear();
        // No comes first on purpose: the folder must still equal "before", which is also the
        // starting point the Yes below needs.
        ui.Answer(MessageAnswer::No);
        EXPECT_EQ(ImportFile(ui, source, dir / folder, c.file), 0);
        ASSERT_EQ(ui.Texts(), Lines{"\"" + std::string(c.asked) + "\" Already Exists !\n\nOverwrite It ?"});
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(Files(dir / folder), c.before);

        ui.Answer(MessageAnswer::Yes);
        EXPECT_EQ(ImportFile(ui, source, dir / folder, c.file), 1);
        // In the first case "job.b01" is gone though the source has nothing to replace it, and
        // "job.dxf" is new: the half is exchanged as a set, not file by file.
        EXPECT_EQ(Files(dir / folder), c.after);
    }
    // A replaced file keeps its spelling on disk and takes the new content.
    EXPECT_EQ(dir.Read("jobs/PUNCH1/job.dxf/JOB.DXF"), "new job.dxf");
}

TEST_F(JobTransferTest, ImportOfASourceThatCannotBeReadLeavesTheJobUntouched) {
    dir.Write("source/job.drw", "new");
    // A link to nothing is listed in the folder but cannot be opened, so the import fails on a
    // companion after the chosen drawing itself was readable.
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (source + "job.dxf").c_str()), 0);
    dir.Write("jobs/PUNCH1/Job A/job.drw", "old");
    dir.Write("jobs/PUNCH1/Job A/job.bmp", "old");
    // Yes allows the replacement, Ok closes the failure message; the failure thus comes after the
    // user has agreed.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(ImportFile(ui, source, jobA, "job.drw"), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    // rfind with position 0 compares only the start of the text, so this tests what the message
    // begins with and leaves the system's cause to the next check.
    EXPECT_EQ(ui.Texts()[1].rfind("Unable To Copy \"" + source + "job.dxf\"", 0), 0u) << ui.Texts()[1];
    EXPECT_NE(ui.Texts()[1].find("No such file"), std::string::npos) << ui.Texts()[1];
    EXPECT_TRUE(ui.messages[1].beep);
    // "job.bmp" belongs to the old set and would be missing if the old files were removed before
    // all new ones could be read.
    EXPECT_EQ(Files(jobA), (Names{"job.bmp", "job.drw"}));
    EXPECT_EQ(dir.Read("jobs/PUNCH1/Job A/job.drw"), "old");

    // A chosen file that has gone is reported before anything is asked.
    ui.Answer(MessageAnswer::Ok);
    // Only an Ok is queued: the first message has to be the failure, not a question.
    EXPECT_EQ(ImportFile(ui, source, jobA, "gone.prg"), 0);
    EXPECT_EQ(ui.Texts().back().rfind("Unable To Copy \"" + source + "gone.prg\"", 0), 0u);
}

TEST_F(JobTransferTest, ImportOfACompanionThatCannotBeWrittenLeavesTheJobUntouched) {
    dir.Write("source/job.drw", "new");
    // At 4096 bytes this companion passes the limit of 1024 set below, while the three bytes of
    // the drawing stay under it. So the failure falls on the second file of the set.
    dir.Write("source/job.dxf", std::string(4096, 'x'));
    dir.Write("jobs/PUNCH1/Job A/job.drw", "old");
    dir.Write("jobs/PUNCH1/Job A/job.bmp", "old");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    {
        // Past the limit the copy fails only when its buffer is written out.
        test::FileSizeLimit limit(1024);
        // The block confines the limit to the import, so that the checks after it run under normal
        // conditions.
        EXPECT_EQ(ImportFile(ui, source, jobA, "job.drw"), 0);
    }
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.Texts()[1].rfind("Unable To Copy \"" + source + "job.dxf\"", 0), 0u) << ui.Texts()[1];
    // Neither the new drawing, which could be written, nor a partial "job.dxf" is left behind.
    EXPECT_EQ(Files(jobA), (Names{"job.bmp", "job.drw"}));
    EXPECT_EQ(dir.Read("jobs/PUNCH1/Job A/job.drw"), "old");
}

// The front end could not import from a full stick: its lock file could not be written there,
// and the import stopped naming the stick. A stick too full for a lock file is now read without
// one. Here every disk is full; the job's lock was taken before (taken again by its thread, it
// writes nothing), so that the import goes as far as the job's own files, which are what the
// failure names now.
TEST_F(JobTransferTest, AnImportFromAStickTooFullForALockFileReadsItWithoutOne) {
    dir.Write("source/job.drw", "new");
    dir.Write("jobs/PUNCH1/Job A/job.drw", "old");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    FolderLock jobLock;
    // Held by this same thread, so the import can take the lock again without writing a file,
    // which the limit of 0 would prevent.
    ASSERT_EQ(jobLock.TryTake({jobA}, "the job's own step"), FolderLock::Outcome::Taken);
    {
        test::FileSizeLimit full(0);
        EXPECT_EQ(ImportFile(ui, source, jobA, "job.drw"), 0);
    }
    ASSERT_EQ(ui.messages.size(), 2u);
    const std::string told = ui.Texts()[1];
    EXPECT_EQ(told.rfind("Unable To Copy \"" + source + "job.drw\" To \"" + jobA + "job.drw\" !", 0), 0u) << told;
    // The source folder without its last slash, followed by a colon, would be a complaint about
    // the stick itself; the text must not contain it.
    EXPECT_EQ(told.find(source.substr(0, source.size() - 1) + ":"), std::string::npos) << told;
    // The source holds just the drawing, so no lock file was left there either.
    EXPECT_EQ(Files(source), (Names{"job.drw"}));
    EXPECT_EQ(dir.Read("jobs/PUNCH1/Job A/job.drw"), "old");
}

// ---- Export in the Normal and 8 Character formats -------------------------------------------

TEST_F(JobTransferTest, ExportCopiesTheFilesOfItsKindsAndTheMachineFilesOnlyIntoTheTree) {
    // "intoTree" picks a target below the machine's own job folder or one outside it; the files
    // written differ even with the same kinds.
    struct Case {
        const char* name;
        int kinds;
        bool intoTree;
        const char* ext;
        Names written;
    };
    // The machine files are "usr" and "seq" with the drawing and "stp" when both kinds go, and
    // they are written only inside the tree. Kinds 2 gives the program file alone, without "inf"
    // or "rpt". The extension renames only the program: with "tap", "Part.prg" becomes "New.tap".
    const Case cases[] = {
        {"drawings outside", 1, false, "prg", {"New.drw", "New.bmp", "New.nst"}},
        {"drawings inside", 1, true, "prg", {"New.drw", "New.bmp", "New.nst", "New.usr", "New.seq"}},
        {"programs", 2, false, "prg", {"New.prg"}},
        {"programs tap", 2, true, "tap", {"New.tap"}},
        {"programs no extension", 2, false, "", {"New"}},
        {"both outside", 3, false, "prg", {"New.drw", "New.bmp", "New.nst", "New.prg", "New.inf", "New.rpt"}},
        {"both inside tap",
         3,
         true,
         "tap",
         {"New.drw", "New.bmp", "New.nst", "New.tap", "New.inf", "New.rpt", "New.usr", "New.seq", "New.stp"}},
    };
    PutPart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's stem is "Punch1" while the folder is "PUNCH1", so the "inside" cases also
        // depend on the tree being recognised whatever the letter case.
        const std::string target = c.intoTree ? dir / ("jobs/PUNCH1/" + std::string(c.name) + "/")
                                              : dir / ("floppy/" + std::string(c.name) + "/");
        ASSERT_TRUE(MakeDirectories(target));
        EXPECT_EQ(Export(target, "Part", "New", c.kinds, false, false, c.ext), 1);
        EXPECT_EQ(Files(target), c.written);
        EXPECT_TRUE(ui.messages.empty());
    }
    // With an empty extension the target has no dot at all, and its content is that of "Part.prg",
    // not of the job's bare file.
    EXPECT_EQ(dir.Read("floppy/programs no extension/New"), "job prg");
    EXPECT_EQ(dir.Read("jobs/PUNCH1/both inside tap/New.tap"), "job prg");
    // The job itself is left as it was.
    EXPECT_EQ(Files(jobA).size(), 10u);
    // No kind exports nothing.
    const std::string empty = dir / "empty/";
    ASSERT_TRUE(MakeDirectories(empty));
    EXPECT_EQ(Export(empty, "Part", "New", 0), 0);
    EXPECT_TRUE(Files(empty).empty());
}

TEST_F(JobTransferTest, AProgramsOnlyExportWithAnotherExtensionReplacesTheWholeProgramHalf) {
    PutPart();
    // The target holds both the file to be written, "Part.tap", and an older program half under
    // "prg".
    for (const char* f : {"Part.tap", "Part.prg", "Part.inf", "Part.rpt", "Part.stp", "Part.drw", "Part.nst"})
        dir.Write(std::string("floppy/") + f, "old");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Export(floppy, "Part", "Part", 2, false, false, "tap"), 1);
    EXPECT_EQ(ui.Texts(), Lines{overwrite});
    // "Part.prg", "Part.inf", "Part.rpt" and "Part.stp" go although only "Part.tap" is written;
    // left behind, they would describe a program that is no longer there. The drawing half is not
    // touched.
    EXPECT_EQ(Files(floppy), (Names{"Part.tap", "Part.drw", "Part.nst"}));
    EXPECT_EQ(dir.Read("floppy/Part.tap"), "job prg");
    EXPECT_EQ(dir.Read("floppy/Part.drw"), "old");
}

TEST_F(JobTransferTest, ExportAsksOnlyWhenTheTestedFileExistsAndNoLeavesTheTargetAlone) {
    struct Case {
        int kinds;
        const char* ext;
        const char* present;  // in the target
        bool asks;
    };
    // Drawings test for "drw", programs for the extension being written, and both together also
    // for "prg": a present "Part.prg" asks with kinds 3 and "tap" but not with kinds 2 and "tap".
    // A lone "Part.inf" does not ask.
    const Case cases[] = {
        {1, "prg", "Part.drw", true}, {1, "prg", "Part.prg", false}, {2, "tap", "Part.tap", true},
        {2, "tap", "Part.prg", false}, {2, "", "Part", true},        {3, "prg", "Part.drw", true},
        {3, "tap", "Part.prg", true},  {3, "prg", "Part.inf", false},
    };
    PutPart();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kinds) + " " + c.present);
        // Builds a separate folder per case out of its values: kinds 2, "tap" and "Part.prg" give
        // "floppy/2tapPart.prg/".
        const std::string folder = "floppy/" + std::to_string(c.kinds) + c.ext + c.present + "/";
        dir.Write(folder + c.present, "old");
        ui.messages.clear();
        // An answer is queued only where a question is expected, so that none is left over for the
        // next case.
        if (c.asks) ui.Answer(MessageAnswer::No);
        EXPECT_EQ(Export(dir / folder, "Part", "Part", c.kinds, false, false, c.ext), c.asks ? 0 : 1);
        EXPECT_EQ(ui.Texts(), c.asks ? Lines{overwrite} : Lines{});
        if (c.asks) {
            EXPECT_EQ(Files(dir / folder), Names{c.present});
        }
    }
}

TEST_F(JobTransferTest, EightCharacterNamesLoseTheirBlanksAndCollide) {
    PutPart("MY PART 12");
    PutPart("MYPART12XYZ");
    ASSERT_TRUE(MakeDirectories(floppy));
    // Blanks are dropped before the cut to eight characters: "MY PART 12" gives "MYPART12", where
    // cutting first would give "MYPART1".
    EXPECT_EQ(Export(floppy, "MY PART 12", "MY PART 12", 3, false, true), 1);
    EXPECT_EQ(Files(floppy), (Names{"MYPART12.drw", "MYPART12.bmp", "MYPART12.nst", "MYPART12.prg", "MYPART12.inf",
                                    "MYPART12.rpt"}));
    // Both jobs had the same contents until now; a different program is needed to see which one
    // reached the target.
    dir.Write("jobs/PUNCH1/Job A/MYPART12XYZ.prg", "second");
    ui.Answer(MessageAnswer::No);
    EXPECT_EQ(Export(floppy, "MYPART12XYZ", "MYPART12XYZ", 2, false, true), 0);
    // The question names the shortened name, which is the one that collides, and not the longer
    // name of the job.
    EXPECT_EQ(ui.Texts(), Lines{"\"MYPART12\" Already Exists !\n\nOverwrite It ?"});
    EXPECT_EQ(dir.Read("floppy/MYPART12.prg"), "job prg");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Export(floppy, "MYPART12XYZ", "MYPART12XYZ", 2, false, true), 1);
    EXPECT_EQ(dir.Read("floppy/MYPART12.prg"), "second");
    // "MYPART12.inf" came from the first job. It leaves with the old program half, as the
    // programs-only export brings no "inf" of its own.
    EXPECT_FALSE(FileExists(floppy + "MYPART12.inf"));
}

TEST_F(JobTransferTest, EightCharName) {
    // Covers blanks at the ends and inside, a name short enough to stay, and one of blanks only,
    // which becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"MY PART 12", "MYPART12"}, {"MYPART12XYZ", "MYPART12"}, {" a b ", "ab"}, {"Short", "Short"}, {"   ", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(EightCharName(in), out) << in;
}

TEST_F(JobTransferTest, AnExportThatCannotWriteSaysWhyAndCountsNothing) {
    PutPart();
    ui.Answer(MessageAnswer::Ok);
    // The target folder is missing and is not made by the export; the one message is the failure,
    // and no question comes before it.
    EXPECT_EQ(Export(dir / "missing/", "Part", "Part", 3), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.Texts()[0].rfind("Unable To Copy \"" + jobA + "Part.", 0), 0u) << ui.Texts()[0];
    EXPECT_NE(ui.Texts()[0].find(dir / "missing/"), std::string::npos);
    // Names that are not one plain name export nothing.
    ASSERT_TRUE(MakeDirectories(floppy));
    // A new name or an extension holding a slash could lead out of the target folder. Both calls
    // return 0, and no answer is queued for them.
    EXPECT_EQ(Export(floppy, "Part", "../Part", 3), 0);
    EXPECT_EQ(Export(floppy, "Part", "New", 2, false, false, "x/y"), 0);
    EXPECT_TRUE(Files(floppy).empty());
}

// Kept outside the test because the observer is a plain function and cannot capture anything. The
// forked child starts with copies of both values.
int killAt = 0;
int moments = 0;
// Ends the process at the moment numbered killAt. SIGKILL cannot be caught, so no destructor or
// clean-up code runs, as in a real crash.
void KillAtMoment(CommitPoint, const std::string&) {
    if (++moments == killAt) ::kill(::getpid(), SIGKILL);
}

// Maps each name to its content. Folders and unreadable files get marker texts instead of being
// skipped, so leftovers of either sort make the comparison fail.
std::map<std::string, std::string> ContentsOf(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : ListDirectory(folder))
        out[e.name] = e.isDirectory ? "<folder>" : ReadFileBytes(JoinPath(folder, e.name)).value_or("<unreadable>");
    return out;
}

TEST_F(JobTransferTest, AKillAnywhereInAnExportLeavesTheOldJobOrTheNewOneOnceTheFolderIsSettled) {
    PutPart();
    // Contents differ from those of the job, so a mixture of old and new files matches neither
    // map.
    const std::map<std::string, std::string> before = {
        {"Part.drw", "old drawing"}, {"Part.bmp", "old preview"}, {"Part.dxf", "old dxf"}, {"Part.prg", "old program"}};
    // The drawings only, outside the machine's tree: the old dxf goes, the program stays.
    const std::map<std::string, std::string> after = {
        {"Part.drw", "job drw"}, {"Part.bmp", "job bmp"}, {"Part.nst", "job nst"}, {"Part.prg", "old program"}};
    int killed = 0;
    // The number of moments is not known beforehand: n grows until an export survives, and that
    // run ends the loop.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at rename moment " + std::to_string(n));
        // Stops a test that would otherwise run for ever if the child were killed each time.
        ASSERT_LT(n, 60) << "the export never ran to its end";
        // A fresh folder per round, since the state left by one kill must not influence the next.
        const test::TempDir out;
        const std::string target = out / "floppy/";
        for (const auto& [name, bytes] : before) out.Write("floppy/" + name, bytes);
        // Both must be set before the fork, because changes made in the parent afterwards do not
        // reach the child.
        killAt = n;
        moments = 0;
        test::ForkedChild child([&] {
            // Set in the child only, so the settling done later by the parent is not interrupted.
            SetCommitObserver(KillAtMoment);
            test::ScriptedUi answers;
            answers.AllowUnexpected();
            answers.Answer(MessageAnswer::Yes);
            // The export's count becomes the exit code, 0 for success, as the child can hand
            // nothing else back to the test.
            return ExportFile(answers, stem, jobA, "Part", target, "Part", 1, false, false, "prg") == 1 ? 0 : 1;
        });
        const ProcessEnd end = child.Wait();
        // What the next export into the folder, or the window showing it, settles first.
        test::ScriptedUi next;
        next.AllowUnexpected();
        // Settling comes before the comparison: right after a kill the folder may hold a half-done
        // exchange, and the promise applies only once it has been settled.
        ASSERT_TRUE(SettleFoldersAndTell(next, {target}));
        const auto now = ContentsOf(target);
        // Not killed means the export passed fewer than n moments and ran to its end, so only the
        // new state is accepted here.
        if (end.Signal != SIGKILL) {
            EXPECT_EQ(end, ProcessEnd{});
            EXPECT_EQ(now, after);
            break;
        }
        ++killed;
        // After a kill either state is right, but it must be one of the two completely.
        if (now != after) {
            EXPECT_EQ(now, before);
        }
    }
    // Guards against an empty success: if the observer were never called, the first round would
    // end the loop without a single kill.
    EXPECT_GE(killed, 3);
}

// ---- Lookup format ----------------------------------------------------------------------------

TEST_F(JobTransferTest, LookupTakesTheLowestFreeNumberAndIndexesTheNameInOrder) {
    PutPart("Mid");
    // Numbers 1, 2 and 3 are taken by files with different extensions or none, which leaves 4 as
    // the lowest free one.
    dir.Write("floppy/1", "one");
    dir.Write("floppy/2.xyz", "two");
    dir.Write("floppy/3.inf", "three");  // makes 3 taken
    dir.Write("floppy/05", "not five");  // 05 is not a number the index writes
    dir.WriteLines("floppy/Work.lkp", {"Alpha, 1", "Zed ,2 ", "******"});
    // Kinds is 1, drawings, and still the program is exported: in this format the number files
    // hold the program and its companions.
    EXPECT_EQ(Export(floppy, "Mid", "Mid", 1, true), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Files(floppy), (Names{"05", "1", "2.xyz", "3.inf", "4", "4.inf", "4.rpt", "Work.lkp"}));
    EXPECT_EQ(dir.Read("floppy/4"), "job prg");
    // "Mid" is put between "Alpha" and "Zed" by name. Entries read from the file are written back
    // trimmed, while the line just added ends with a blank; the next export then trims that one
    // too.
    EXPECT_EQ(dir.Read("floppy/Work.lkp"), "Alpha, 1\r\nMid, 4 \r\nZed ,2\r\n******\r\n");

    // Again: asked, the number kept, no second line, the old number files replaced.
    dir.Write("floppy/4.old", "old");
    dir.Write("jobs/PUNCH1/Job A/Mid.prg", "again");
    ui.Answer(MessageAnswer::No);
    // "MID" is recognised as the listed "Mid" whatever the letter case. The question uses the
    // spelling passed in, the index keeps its own.
    EXPECT_EQ(Export(floppy, "Mid", "MID", 1, true), 0);
    EXPECT_EQ(ui.Texts(), Lines{"\"MID\" Already Exists !\n\nOverwrite It ?"});
    EXPECT_EQ(dir.Read("floppy/4"), "job prg");
    ui.Answer(MessageAnswer::Yes);
    EXPECT_EQ(Export(floppy, "Mid", "MID", 1, true), 1);
    EXPECT_EQ(dir.Read("floppy/4"), "again");
    // All old files of number 4 are replaced as a set, even one with an extension the export does
    // not write.
    EXPECT_FALSE(FileExists(floppy + "4.old"));
    EXPECT_EQ(dir.Read("floppy/Work.lkp"), "Alpha, 1\r\nMid, 4\r\nZed ,2\r\n******\r\n");
}

TEST_F(JobTransferTest, LookupMakesItsIndexAndTakesTheMachineFileOnlyIntoTheTree) {
    PutPart();
    ASSERT_TRUE(MakeDirectories(floppy));
    ASSERT_TRUE(MakeDirectories(jobB));
    // Lookup ignores the kinds and the extension.
    EXPECT_EQ(Export(floppy, "Part", "Part", 0, true, false, "tap"), 1);
    // The first export starts at 1 and makes the index along with the files. "1.stp" is absent
    // here and present in Job B, which lies inside the machine's tree.
    EXPECT_EQ(Files(floppy), (Names{"1", "1.inf", "1.rpt", "Work.lkp"}));
    EXPECT_EQ(dir.Read("floppy/Work.lkp"), "Part, 1 \r\n******\r\n");
    EXPECT_EQ(Export(jobB, "Part", "Part", 3, true), 1);
    EXPECT_EQ(Files(jobB), (Names{"1", "1.inf", "1.rpt", "1.stp", "Work.lkp"}));
    // A job without a program is reported, and the index keeps what it had.
    dir.Write("jobs/PUNCH1/Job A/Drawn.drw", "d");
    ui.Answer(MessageAnswer::Ok);
    // The job has a drawing only. The failure must come before the index is changed, or it would
    // list a number without a file.
    EXPECT_EQ(Export(floppy, "Drawn", "Drawn", 3, true), 0);
    EXPECT_EQ(ui.Texts().back().rfind("Unable To Copy \"" + jobA + "Drawn.prg\"", 0), 0u) << ui.Texts().back();
    EXPECT_EQ(dir.Read("floppy/Work.lkp"), "Part, 1 \r\n******\r\n");
    EXPECT_EQ(Files(floppy).size(), 4u);
}

TEST_F(JobTransferTest, LinesAfterALineWithoutACommaAreLostAtTheNextLookupExport) {
    PutPart("Beta");
    dir.Write("floppy/1", "one");
    // Reading stops at "broken line", so "Gamma, 7" is not seen and is missing when the index is
    // written anew. "Beta" gets 2, the first number no file holds.
    dir.WriteLines("floppy/Work.lkp", {"Alpha, 1", "broken line", "Gamma, 7", "******"});
    EXPECT_EQ(Export(floppy, "Beta", "Beta", 3, true), 1);
    EXPECT_EQ(dir.Read("floppy/Work.lkp"), "Alpha, 1\r\nBeta, 2 \r\n******\r\n");
}

TEST_F(JobTransferTest, ReadingTheLookupIndex) {
    struct Case {
        const char* name;
        Lines lines;
        std::vector<std::pair<std::string, int>> entries;
    };
    // Names and numbers are trimmed and the number is read as far as it makes sense: "12abc" gives
    // 12, "2.9" gives 2 and nothing gives 0. The last line is taken for the end mark whatever it
    // says, so "B, 2" is dropped when the stars are missing.
    const Case cases[] = {
        {"ends at the stars", {" A , 3 ", "b,12abc", "******", "C, 4", "x"}, {{"A", 3}, {"b", 12}}},
        {"the last line is never used", {"A, 1", "B, 2"}, {{"A", 1}}},
        {"ends at an empty line", {"A, 1", "", "B, 2", "******"}, {{"A", 1}}},
        {"ends at a line without comma", {"A, 1", "B 2", "C, 3", "******"}, {{"A", 1}}},
        {"whole-number part, text before the first comma", {"A B, 2.9, 5", "C,", "******"}, {{"A B", 2}, {"C", 0}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, int>> got;
        for (const LookupEntry& e : ReadLookupIndex(c.lines)) got.emplace_back(e.Name, e.Number);
        EXPECT_EQ(got, c.entries) << c.name;
    }
    // A number already listed under another name is noted and no entry is added for it.
    const auto entries = ReadLookupIndex({"a, 1", "c, 2", "******"});
    // "B" sorts between "a" and "c", so letter case does not affect the order. In the last of
    // these calls number 2 already belongs to "c", and the list comes back unchanged.
    EXPECT_EQ(RewriteLookupIndex(entries, "B", 3), (Lines{"a, 1", "B, 3 ", "c, 2", "******"}));
    EXPECT_EQ(RewriteLookupIndex(entries, "d", 3), (Lines{"a, 1", "c, 2", "d, 3 ", "******"}));
    EXPECT_EQ(RewriteLookupIndex(entries, "b", 2), (Lines{"a, 1", "c, 2", "******"}));
}

TEST_F(JobTransferTest, UniqueFileNameTakesTheFirstNumberNoFileHolds) {
    ASSERT_TRUE(MakeDirectories(floppy));
    EXPECT_EQ(UniqueFileName(ui, floppy), 1);
    // A number counts as taken with any extension, with several, or with none; a leading zero as
    // in "04" or a letter as in "7x" makes the name no number.
    dir.Write("floppy/1.prg", "");
    dir.Write("floppy/2", "");
    dir.Write("floppy/3.a.b", "");
    dir.Write("floppy/04", "");
    dir.Write("floppy/123456", "");
    dir.Write("floppy/7x.prg", "");
    // A folder takes no number.
    ASSERT_TRUE(MakeDirectories(floppy + "4"));
    EXPECT_EQ(TakenFileNumbers(floppy), (std::set<long>{1, 2, 3}));
    // The first gap above 1, 2 and 3 is handed out, and "04" does not block it.
    EXPECT_EQ(UniqueFileName(ui, floppy), 4);
    EXPECT_TRUE(ui.messages.empty());
}

// The bound itself is FirstFreeFileNumber's; here what the transfer makes of it.
TEST_F(JobTransferTest, UniqueFileNameSaysSoWhenEveryNumberIsTaken) {
    std::set<long> taken;
    // Fills 1 to 32766, so exactly one number is left; the call must still find 32767, the highest
    // allowed.
    for (long n = 1; n < 32767; ++n) taken.insert(n);
    EXPECT_EQ(UniqueFileNumber(ui, floppy, taken), 32767);
    taken.insert(32767);
    taken.insert(32769);  // past the bound, so no number of it
    ui.Answer(MessageAnswer::Ok);
    // 0 is no valid file number and tells the caller that there is none, after the user has been
    // told.
    EXPECT_EQ(UniqueFileNumber(ui, floppy, taken), 0);
    EXPECT_EQ(ui.Texts(), Lines{"No Free Program Number In \"" + floppy + "\" !"});
    EXPECT_TRUE(ui.messages[0].beep);
}

// ---- Export settings ------------------------------------------------------------------------

class ExportSettingsTest : public JobTransferTest {
protected:
    // The folder for the settings file has to exist before a test writes it, and "floppy" has to
    // exist because a target folder that has gone is replaced by the default "/".
    ExportSettingsTest() {
        suite.DataPrefix = dir / "data/Data/PUNCH1.";
        suite.ProgramDrive = "/";
        MakeDirectories(dir / "data/Data");
        MakeDirectories(floppy);
    }
    Suite suite;
};

TEST_F(ExportSettingsTest, ReadingRules) {
    struct Case {
        const char* name;
        Lines lines;  // none: no file
        ExportFormat format;
        std::string ext;
        int kinds;
        std::string folder;
    };
    // The table writes this word where the path of "floppy" belongs; the loop puts the real path
    // in.
    const std::string f = "FOLDER";
    const auto normal = ExportFormat::Normal, eight = ExportFormat::EightCharacter, lookup = ExportFormat::Lookup;
    const Case cases[] = {
        {"no file", {}, normal, "prg", 3, "/"},
        {"all lines", {"2", "tap", "1", "1", f, "******"}, lookup, "tap", 1, f},
        {"line 3 reads 7", {"1", "prg", "7", "2", f, "******"}, eight, "prg", 3, f},
        {"two lines", {"1", " tap "}, eight, "tap", 3, "/"},
        {"other formats are Normal", {"5", "", "2", "2", f}, normal, "", 2, f},
        {"a star ends the reading", {"0", "\"prg\"", "2", "*", f, "******"}, normal, "prg", 2, "/"},
        {"the stars stand on line 3", {"1", "prg", "******", "2", f}, eight, "prg", 3, "/"},
        {"a folder that has gone", {"0", "prg", "2", "2", "/no/such/folder/", "******"}, normal, "prg", 2, "/"},
        {"a free-format number", {" 2 , x", "prg", " 1 "}, lookup, "prg", 1, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case wrote; for "no file" this is all that is done.
        RemoveFile(ExportSettingsPath(suite));
        if (!c.lines.empty()) {
            Lines lines = c.lines;
            for (std::string& l : lines)
                if (l == f) l = floppy.substr(0, floppy.size() - 1);  // read with or without its "/"
            ASSERT_TRUE(WriteTextLines(ExportSettingsPath(suite), lines).Ok);
        }
        const ExportSettings s = ReadExportSettings(suite);
        EXPECT_EQ(s.OutputFormat, c.format);
        EXPECT_EQ(s.Extension, c.ext);
        EXPECT_EQ(s.FileKinds, c.kinds);
        // The folder comes back with its closing slash although the file holds it without one.
        EXPECT_EQ(s.TargetFolder, c.folder == f ? floppy : c.folder);
    }
}

TEST_F(ExportSettingsTest, WritingRewritesAllSixLines) {
    // The old file has a seventh line, to show that it is replaced and not overwritten line by
    // line.
    ASSERT_TRUE(WriteTextLines(ExportSettingsPath(suite), {"0", "prg", "3", "2", "/", "******", "extra"}).Ok);
    ASSERT_TRUE(
        WriteExportSettings(suite, {ExportFormat::Lookup, "", DrawingFiles, TransferListStyle::OneUnderNewName, floppy}).Ok);
    // The empty extension still takes up its line; leaving it out would shift the kinds and all
    // that follows up by one when read again.
    EXPECT_EQ(ReadFileBytes(ExportSettingsPath(suite)).value_or(""),
              "2\r\n\r\n1\r\n1\r\n" + floppy + "\r\n******\r\n");
}

// The file keeps numbers: each names one value and comes back as it was; another is none, and
// the reader then keeps its default.
TEST(ExportSettingsNumbers, EachStoredNumberNamesOneValueAndComesBack) {
    const std::pair<std::int16_t, ExportFormat> formats[] = {
        {0, ExportFormat::Normal}, {1, ExportFormat::EightCharacter}, {2, ExportFormat::Lookup}};
    // Checks both directions, so a number written to the file is read back as the same format.
    for (const auto& [number, format] : formats) {
        SCOPED_TRACE(number);
        EXPECT_EQ(ExportFormatOfNumber(number), format);
        EXPECT_EQ(ExportFormatNumber(format), number);
    }
    const std::pair<std::int16_t, FileKinds> kinds[] = {
        {1, DrawingFiles}, {2, ProgramFiles}, {3, DrawingAndProgramFiles}};
    for (const auto& [number, kind] : kinds) {
        SCOPED_TRACE(number);
        EXPECT_EQ(FileKindsOfNumber(number), kind);
        // Kinds are stored as the value of the enumeration itself, so these values cannot change
        // without changing the meaning of files already written.
        EXPECT_EQ(static_cast<std::int16_t>(kind), number);
    }
    // Only the writing direction is checked for the list style.
    EXPECT_EQ(TransferListStyleNumber(TransferListStyle::OneUnderNewName), 1);
    EXPECT_EQ(TransferListStyleNumber(TransferListStyle::Several), 2);
    // An empty optional rather than a fallback format, so the reader can tell an unknown number
    // from a stored Normal.
    for (const std::int16_t outside : {-1, 3, 32767}) EXPECT_EQ(ExportFormatOfNumber(outside), std::nullopt) << outside;
    // 0, no kind ticked, is written but read as the default.
    for (const std::int16_t outside : {-1, 0, 4, 32767}) EXPECT_EQ(FileKindsOfNumber(outside), std::nullopt) << outside;
}

}  // namespace
}  // namespace tarnivex
