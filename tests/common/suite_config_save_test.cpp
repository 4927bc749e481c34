// What a start writes back: the manuals' files, the job directory chosen, and one configuration
// rewritten by two programs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/file_lists.h"
#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/cut_off_restore.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "suite_config_fixture.h"

namespace tarnivex {
namespace {

using test::SuiteTree;
using test::TempDir;

// ---- Manuals ---------------------------------------------------------------------------

class ManualConfigTest : public SuiteConfigTest {
protected:
    // Fresh() sets StartDirectory but not ProgramDirectory, which is set by hand because these
    // tests call ReadManualConfig directly. The reader is a real file, since a path to a missing
    // one is emptied.
    void SetUp() override {
        s = Fresh();
        s.ProgramDirectory = tree.ProgramDirectory();
        reader = dir.Write("viewer/pdfview", "#!/bin/sh\n");
    }
    std::string Cfg(const std::string& name) const { return tree.ProgramDirectory() + name; }
    Suite s;
    std::string reader;
};

TEST_F(ManualConfigTest, ReaderAndManualsWithFrontEndManualMakeThemAvailable) {
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"  " + reader + "  ", "******"});
    dir.Write("manuals/Frontend.pdf", "%PDF");
    // The folder is written without a closing slash and stored with one.
    SuiteTree::WriteLines(Cfg("Manuals.cfg"), {dir / "manuals", "******"});
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, reader);
    EXPECT_EQ(s.ManualsDirectory, dir / "manuals/");
    EXPECT_TRUE(s.ManualsAvailable);

    std::filesystem::remove(dir / "manuals/Frontend.pdf");
    // This is now the only manual in the folder. That the folder is still accepted shows that the
    // extension is matched in capitals too, while ManualsAvailable depends on Frontend.pdf itself.
    dir.Write("manuals/Other.PDF", "%PDF");
    ReadManualConfig(s);
    EXPECT_EQ(s.ManualsDirectory, dir / "manuals/");
    EXPECT_FALSE(s.ManualsAvailable) << "without Frontend.pdf";
}

TEST_F(ManualConfigTest, ShortReaderPathIsIgnoredAndFileKept) {
    // Six characters, one fewer than the shortest path accepted below. The path is dropped from
    // the suite only; the file keeps its bytes.
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"/x/ab6", "******"});
    SuiteTree::WriteLines(Cfg("Manuals.cfg"), {"", "******"});
    const std::string before = *ReadFileBytes(Cfg("Acrobat.cfg"));
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "");
    EXPECT_FALSE(s.ManualsAvailable);
    EXPECT_EQ(*ReadFileBytes(Cfg("Acrobat.cfg")), before);
    // An empty Manuals.cfg line keeps the default folder, which is made, and the file stays.
    EXPECT_EQ(ReadTextLines(Cfg("Manuals.cfg"))->front(), "");
    EXPECT_TRUE(std::filesystem::is_directory(tree.ProgramDirectory() + "Manuals"));
    EXPECT_EQ(s.ManualsDirectory, "") << "no .pdf in the default folder switches the manuals off";

    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"/bin/sh", "******"});  // 7 characters is enough
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "/bin/sh");
}

TEST_F(ManualConfigTest, MissingFilesAreWrittenWithDefaults) {
    ReadManualConfig(s);
    const auto acrobat = *ReadTextLines(Cfg("Acrobat.cfg"));
    ASSERT_EQ(acrobat.size(), 2u);
    // The expected path is asked of FindPdfReader(), because it depends on what the machine
    // running the test has installed.
    EXPECT_EQ(acrobat[0], FindPdfReader());
    EXPECT_EQ(acrobat[1], "******");
    EXPECT_EQ(*ReadTextLines(Cfg("Manuals.cfg")),
              (std::vector<std::string>{tree.ProgramDirectory() + "Manuals/", "******"}));
    // ReadTextLines strips the line ends, so the raw bytes are searched to see that CR LF was
    // written.
    EXPECT_NE(ReadFileBytes(Cfg("Manuals.cfg"))->find("\r\n"), std::string::npos);
}

TEST_F(ManualConfigTest, ReaderThatDoesNotExistIsEmptiedAndEmptyConfigSwitchesAllOff) {
    // Long enough to pass the length check, so it is emptied because no such file exists. Without
    // a reader the manuals stay unavailable, even with Frontend.pdf in its folder.
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {"/no/such/reader/bin", "******"});
    dir.Write("manuals/Frontend.pdf", "%PDF");
    SuiteTree::WriteLines(Cfg("Manuals.cfg"), {dir / "manuals/", "******"});
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "");
    EXPECT_EQ(s.ManualsDirectory, dir / "manuals/");
    EXPECT_FALSE(s.ManualsAvailable);

    // A configuration file without any line is an error inside: everything off.
    SuiteTree::WriteLines(Cfg("Acrobat.cfg"), {reader});
    dir.Write("program/Manuals.cfg", "");
    // The suite still holds the manuals folder from the read before, so this call has to clear it
    // and not merely leave it unset.
    ReadManualConfig(s);
    EXPECT_EQ(s.PdfReaderPath, "");
    EXPECT_EQ(s.ManualsDirectory, "");
    EXPECT_FALSE(s.ManualsAvailable);
}

// ---- Job directory ---------------------------------------------------------------------

class SaveConfigTest : public SuiteConfigTest {
protected:
    // A save looks for the job directory in the folder under the job root that MachineStem names.
    // The stem is set by hand, since no machine is loaded here.
    void SetUp() override {
        tree.Standard();
        s = Fresh();
        ASSERT_TRUE(ReadSystemConfig(s));
        s.MachineStem = "PUNCH1";
    }
    void Folders(const std::vector<std::string>& names) const {
        for (const auto& n : names) std::filesystem::create_directories(tree.JobRoot() + "PUNCH1/" + n);
    }
    Suite s;
};

TEST_F(SaveConfigTest, EmptyDotsOrExsubsPickFirstOtherEntry) {
    // "Job 1" is made last and still chosen: the first entry goes by name, not by age. EXSUBS
    // sorts before it and is passed over, also when it is asked for in small letters.
    Folders({"EXSUBS", "Job 2", "Job 1"});
    for (const char* wanted : {"", "  ", "..", ".", "exsubs", "EXSUBS"}) {
        ASSERT_TRUE(SaveSystemConfig(s, wanted));
        EXPECT_EQ(s.JobDirectoryName, "Job 1") << "wanted: '" << wanted << "'";
    }
    EXPECT_EQ(s.JobDirectory, tree.JobRoot() + "PUNCH1/Job 1/");
}

TEST_F(SaveConfigTest, NoOtherEntryLeavesNameEmpty) {
    Folders({"EXSUBS"});
    ASSERT_TRUE(SaveSystemConfig(s, ""));
    EXPECT_EQ(s.JobDirectoryName, "");
    // Index 4 is the configuration's fifth line, the job directory. It is written empty and not
    // left out, so the closing asterisks stay on line six.
    EXPECT_EQ(ConfigLines()[4], "");
}

TEST_F(SaveConfigTest, WithoutMachineStemNoJobRootFolderIsTaken) {
    Folders({"Alpha"});
    // With an empty stem the search would land in the job root itself, where PUNCH1 is a machine's
    // folder and not a job. Neither the fallback nor the exact name may take it.
    s.MachineStem = "";
    ASSERT_TRUE(SaveSystemConfig(s, ""));
    EXPECT_EQ(s.JobDirectoryName, "");
    ASSERT_TRUE(SaveSystemConfig(s, "PUNCH1"));
    EXPECT_EQ(s.JobDirectoryName, "");
}

TEST_F(SaveConfigTest, NameIsStoredAsTheFolderIsSpelled) {
    Folders({"Alpha", "Job 7", "Zulu"});
    // Outer spaces and letter case are ignored in the search, but the folder's own spelling is
    // what goes to the suite and the file.
    ASSERT_TRUE(SaveSystemConfig(s, "  job 7 "));
    EXPECT_EQ(s.JobDirectoryName, "Job 7");
    EXPECT_EQ(ConfigLines(), (std::vector<std::string>{tree.ProgramDirectory(), tree.DataDirectory(), tree.JobRoot(),
                                                       " 1 ", "Job 7", "******"}));
    EXPECT_EQ(*ReadFileBytes(tree.ProgramDirectory() + "Tarnivex.cfg"),
              tree.ProgramDirectory() + "\r\n" + tree.DataDirectory() + "\r\n" + tree.JobRoot() +
                  "\r\n 1 \r\nJob 7\r\n******\r\n");
}

TEST_F(SaveConfigTest, WildcardsAndPathsNeverSelectAFolder) {
    Folders({"Alpha", "Job 7"});
    // This folder exists, so "../Outside" would reach it if the name were followed as a path, just
    // as "J*" would match "Job 7". Each refused name falls back to Alpha, the first folder by
    // name.
    std::filesystem::create_directories(tree.JobRoot() + "Outside");
    for (const char* wanted : {"J*", "Job ?", "../Outside", "Alpha/..", "Missing"}) {
        ASSERT_TRUE(SaveSystemConfig(s, wanted));
        EXPECT_EQ(s.JobDirectoryName, "Alpha") << "wanted: " << wanted;
    }
}

TEST_F(SaveConfigTest, DriveQualifiedNameStaysOnlyWhenDriveIsReady) {
    Folders({"Alpha"});
    const std::string floppy = dir.Path() + "floppy";
    std::filesystem::create_directories(floppy);
    // Only the drive at the front selects the folder; the text in brackets stays in the stored
    // name but is no part of JobDirectory.
    s.Devices.SetDrive("A:", floppy);
    ASSERT_TRUE(SaveSystemConfig(s, "A: [Floppy Disk]"));
    EXPECT_EQ(s.JobDirectoryName, "A: [Floppy Disk]");
    EXPECT_EQ(ConfigLines()[4], "A: [Floppy Disk]");
    EXPECT_EQ(s.JobDirectory, floppy + "/");

    // Read back on the next start, it is empty.
    Suite next = Fresh();
    ASSERT_TRUE(ReadSystemConfig(next));
    EXPECT_EQ(next.JobDirectoryName, "");

    // The drive is still mapped, but its folder is gone, so it is no longer ready and the save
    // falls back to the first job folder.
    std::filesystem::remove_all(floppy);
    ASSERT_TRUE(SaveSystemConfig(s, "A: [Floppy Disk]"));
    EXPECT_EQ(s.JobDirectoryName, "Alpha");
}

TEST_F(SaveConfigTest, ConfigurationSpelledOtherwiseIsReplacedInPlace) {
    Folders({"Alpha"});
    // Where file names are case-sensitive, a save under the usual spelling would leave two
    // configurations side by side. The two checks after the save show that the existing file was
    // replaced under its own name.
    std::filesystem::rename(tree.ProgramDirectory() + "Tarnivex.cfg", tree.ProgramDirectory() + "TARNIVEX.CFG");
    ASSERT_TRUE(SaveSystemConfig(s, "Alpha"));
    EXPECT_TRUE(Exists(tree.ProgramDirectory() + "TARNIVEX.CFG"));
    EXPECT_FALSE(Exists(tree.ProgramDirectory() + "Tarnivex.cfg"));
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "TARNIVEX.CFG")->at(4), "Alpha");
}

TEST(SuiteConfigPaths, FileListsStayInsideTheJobDirectory) {
    TempDir dir;
    Suite s;
    s.JobRoot = dir / "jobs/";
    // One drawing at each level: in the job, in the machine's folder, in the job root and outside
    // it. A name that climbs out would therefore find something to list, and an empty result
    // proves the refusal.
    dir.Write("jobs/PUNCH1/Job/A.drw", "");
    dir.Write("jobs/PUNCH1/B.drw", "");
    dir.Write("jobs/C.drw", "");
    dir.Write("outside/D.drw", "");
    EXPECT_EQ(FillFileList(s, "PUNCH1", " Job ", "", 0, 1, "").Items, std::vector<std::string>{"A"});
    for (const char* name : {"../../outside", "../../../outside", "", " ", "..", "Job/..", "Job/../.."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(FillFileList(s, "PUNCH1", name, "", 1, 1, "").Items.empty());
        EXPECT_TRUE(FillFileList(s, "PUNCH1", name, "", 1, 4, "*.*").Items.empty());
    }
    // The group is checked like the name: an empty one would lead to B.drw in PUNCH1, and ".."
    // with "outside" would lead to D.drw.
    EXPECT_TRUE(FillFileList(s, "", "PUNCH1", "", 1, 1, "").Items.empty());
    EXPECT_TRUE(FillFileList(s, "..", "outside", "", 1, 1, "").Items.empty());
}

TEST(SuiteConfigPaths, ProgramDirectoryPathAndDriveReady) {
    TempDir dir;
    Suite s;
    s.JobRoot = "/jobs/";
    const std::string floppy = dir / "floppy";
    std::filesystem::create_directories(floppy);
    s.Devices.SetDrive("A:", floppy);
    // The path is only put together, not looked up: /jobs/ need not exist. Outer spaces are cut
    // from both parts.
    EXPECT_EQ(ProgramDirectoryPath(s, " PUNCH1 ", " Job 7 "), "/jobs/PUNCH1/Job 7/");
    EXPECT_EQ(ProgramDirectoryPath(s, "COMBI1", "A: [Floppy Disk]"), floppy + "/");

    // A mapped drive takes the place of the job root and the group, and its letter is found in
    // either case.
    EXPECT_EQ(ProgramDirectoryPath(s, "PUNCH1", "a:"), floppy + "/");

    // Names that would leave the machine's job folder, or name the job folder itself, name no
    // job directory; so do drives this machine has not mapped.
    struct Refused {
        const char* group;
        const char* name;
    };
    const Refused refused[] = {
        {"PUNCH1", "../../../outside"}, {"PUNCH1", ".."},   {"PUNCH1", ""},          {"PUNCH1", "   "},
        {"PUNCH1", "Job 7/Sub"},         {"PUNCH1", "Job\\7"}, {"PUNCH1", "Jo*"},   {"PUNCH1", "Job\t7"},
        {"..", "Job 7"},                 {"", "Job 7"},      {"PUNCH1/x", "Job 7"},  {"PUNCH1", "C:"},
        {"PUNCH1", "..:x"},              {"PUNCH1", "/e:"},
    };
    // A refusal is an empty text and not an error, so a caller has to test for it: a file name
    // added to it would be a relative path.
    for (const auto& r : refused) EXPECT_EQ(ProgramDirectoryPath(s, r.group, r.name), "") << r.group << "|" << r.name;

    EXPECT_FALSE(DriveReady(s, ""));
    EXPECT_TRUE(DriveReady(s, "A:"));
    // A mapping alone does not make a drive ready; the folder it points to has to exist.
    s.Devices.SetDrive("A:", dir / "no-disk");
    EXPECT_FALSE(DriveReady(s, "A:"));
    // The same empty text was not ready above. For this variant ProgramDrive is tested in its
    // place.
    s.Variant = ProgramVariant::Brevlon;
    s.ProgramDrive = "/";
    EXPECT_TRUE(DriveReady(s, "")) << "the post processor tests its own drive for an empty text";
}

// ---- Two programs and one configuration ----

// A program that starts reads the configuration, and its start ends by rewriting it. When the
// user chose another machine in the front end in between, that choice stays.
TEST_F(SuiteConfigTest, AStartedProgramsRewriteKeepsTheMachineChosenMeanwhile) {
    tree.Standard();
    // The child holds machine 1 in memory from its read while the parent changes the file. It
    // reports through its exit code, 2 or 3 for the step that failed, because a failed expectation
    // in a forked process would not reach the parent's test.
    test::ForkedChild starting([&] {
        Suite s = Fresh(ProgramVariant::Kalvonis);
        if (!ReadSystemConfig(s)) return 2;
        test::ForkedChild::Pause();
        return LoadMachine(s, s.MachineNumber, s.JobDirectoryName) && s.MachineNumber == 1 ? 0 : 3;
    });
    ASSERT_TRUE(starting.WaitPaused());

    Suite frontEnd = Fresh();
    ASSERT_TRUE(StartSuite(frontEnd));
    ASSERT_TRUE(LoadMachine(frontEnd, 2, frontEnd.JobDirectoryName));
    ASSERT_EQ(ConfigLines()[3], " 2 ");

    starting.Resume();
    // An exit code of 0 also means that the child still works with machine 1, so the choice of
    // machine 2 is kept in the file without being forced on the running program.
    EXPECT_EQ(starting.Wait(), ProcessEnd{});
    EXPECT_EQ(ConfigLines(), (std::vector<std::string>{tree.ProgramDirectory(), tree.DataDirectory(), tree.JobRoot(),
                                                       " 2 ", "Tarnivex", "******"}));
}

// What another program rewrites in between: the machine stays as chosen, the job directory
// this program chose is written only while the file names its machine.
TEST_F(SuiteConfigTest, ARewriteChangesOnlyWhatThisProgramChanged) {
    tree.Standard();
    for (const char* folder : {"PUNCH1/Tarnivex", "PUNCH1/Job 7", "COMBI1/Tarnivex"})
        std::filesystem::create_directories(tree.JobRoot() + folder);
    Suite s = Fresh();
    ASSERT_TRUE(StartSuite(s));
    const struct {
        const char* what;
        std::string machine, job;  // the file's lines 4 and 5 as another program left them
        std::string wanted;        // this program's job directory
        std::string expectedJob;
    } cases[] = {
        {"same machine, other job: this program's new choice", " 1 ", "Tarnivex", "Job 7", "Job 7"},
        {"same machine: another program's choice of job stays", " 1 ", "Job 7", "Tarnivex", "Job 7"},
        {"another machine: its job directory stays", " 2 ", "Tarnivex", "Job 7", "Tarnivex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the suite first reads machine 1 with job Tarnivex, and only then is
        // the file changed behind it. The save can then tell its own change from the other
        // program's. In the second row the wanted job equals the one read, so nothing of its own
        // is to be written and the file's Job 7 stays.
        tree.WriteConfig(" 1 ", "Tarnivex");
        ASSERT_TRUE(ReadSystemConfig(s));
        s.MachineStem = "PUNCH1";
        tree.WriteConfig(c.machine, c.job);
        ASSERT_TRUE(SaveSystemConfig(s, c.wanted));
        // In the last two rows memory and file differ after the save: the program keeps the job it
        // asked for, while the file keeps the other program's.
        EXPECT_EQ(s.JobDirectoryName, c.wanted) << "this program works on in its own job directory";
        EXPECT_EQ(ConfigLines()[3], c.machine);
        EXPECT_EQ(ConfigLines()[4], c.expectedJob);
    }
    // A program that selects another machine writes it, with its job directory.
    tree.WriteConfig(" 1 ", "Job 7");
    ASSERT_TRUE(ReadSystemConfig(s));
    // Here the machine differs from the one read, so it is this program's own change, and both
    // lines are written together.
    ASSERT_TRUE(LoadMachine(s, 2, "Tarnivex"));
    EXPECT_EQ(ConfigLines()[3], " 2 ");
    EXPECT_EQ(ConfigLines()[4], "Tarnivex");
}

// While one program reads, changes and writes the configuration, another that does the same
// waits: it then reads what the first wrote, so the machine it selects is not undone.
TEST_F(SuiteConfigTest, TwoProgramsRewritingTheConfigurationTakeTurns) {
    tree.Standard();
    for (const char* folder : {"PUNCH1/Tarnivex", "PUNCH1/Job 7"}) std::filesystem::create_directories(tree.JobRoot() + folder);
    Suite frontEnd = Fresh();
    ASSERT_TRUE(StartSuite(frontEnd));

    test::ForkedChild rewriting([&] {
        Suite s = Fresh(ProgramVariant::Tarniprg);
        if (!StartSuite(s)) return 2;
        // Stops inside its rewrite, its new content written, before it replaces the file.
        SetCommitObserver([](CommitPoint point, const std::string& target) {
            // The observer is set after StartSuite, so only the rewrite made by the save stops
            // here and not one made by the start. Other files pass, as the name is compared.
            if (point == CommitPoint::BeforeRename && BaseName(target) == "Tarnivex.cfg") test::ForkedChild::Pause();
        });
        return SaveSystemConfig(s, "Job 7") ? 0 : 3;
    });
    ASSERT_TRUE(rewriting.WaitPaused());
    // A flock belongs to the open file, so this descriptor of its own competes with the child's
    // lock. LOCK_NB makes the call return at once; without it the test would hang, as the child is
    // still paused.
    const int fd = ::open((tree.ProgramDirectory() + "Tarnivex.cfg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the rewrite holds the configuration";
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);

    Status selected;
    // The selection can block until the child lets go of the configuration, so it runs in its own
    // thread and leaves this one free to resume the child. If it gets to the lock only after the
    // child has finished, the result is the same: it reads what the child wrote and writes last.
    std::thread choice([&] { selected = LoadMachine(frontEnd, 2, frontEnd.JobDirectoryName); });
    rewriting.Resume();
    choice.join();
    EXPECT_EQ(rewriting.Wait(), ProcessEnd{});
    EXPECT_TRUE(selected);
    EXPECT_EQ(ConfigLines()[3], " 2 ");
    // The child wrote Job 7 for machine 1. The selection of machine 2 brings the front end's own
    // job directory with it, so both lines come from the later writer.
    EXPECT_EQ(ConfigLines()[4], "Tarnivex");
}

}  // namespace
}  // namespace tarnivex
