// Export of the data files: the configuration and the current machine's files, a second export over the
// first, a file that cannot be written, an export killed part way or made during a library step.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "data_files_fixture.h"

namespace tarnivex {
namespace {

using test::DataFilesTest;
using test::Paths;
using test::Tree;

class ExportTest : public DataFilesTest {
protected:
    void SetUp() override {
        Start();
        const std::string d = tree.DataDirectory();
        Put(tree.ProgramDirectory() + "Reverse.lst", "reverse list");
        Put(tree.ProgramDirectory() + "Other.cfg", "not exported");
        Put(tree.DataFile("PUNCH1.pst"), "post");
        Put(tree.DataFile("PUNCH10.msr"), "another stem");
        Put(Default("PUNCH1.pst"), "default post");
        Put(d + "Material/PUNCH1/Steel.mtl", "steel");
        Put(d + "Material/PUNCH1/Nested/Deep.mtl", "not a file of the folder");
        Put(d + "Material/COMBI1/Brass.mtl", "brass");
        Put(d + "Tools/PUNCH1/Default.tl", "tools");
        Put(d + "Turrets/PUNCH1/Default.trt", "turret");
        Put(d + "Turrets/COMBI1/Default.trt", "other turret");
    }
    std::string Floppy() const { return dir / "floppy/"; }
};

TEST_F(ExportTest, WritesTheConfigurationAndTheCurrentMachinesFiles) {
    ASSERT_TRUE(MakeDirectories(Floppy()));
    const Status s = ExportSystemFiles(suite, ui, Floppy());
    ASSERT_TRUE(s.Ok) << s.Text();
    // Checked by hand: the four settings files that exist (no "Reverse.cfg"), the machine's data
    // files (start-up made its "xpt") and defaults under its own stem only, and the files of its
    // material (start-up made its "Stock.lst"), tool and turret folders without sub-folders.
    const Paths expected = {
        "Tarnivex.cfg",
        "Machine.lst",
        "Reverse.lst",
        "Data/PUNCH1.cms",
        "Data/PUNCH1.mch",
        "Data/PUNCH1.msr",
        "Data/PUNCH1.prm",
        "Data/PUNCH1.pst",
        "Data/PUNCH1.stn",
        "Data/PUNCH1.trt",
        "Data/PUNCH1.xpt",
        "Data/Default/PUNCH1.cms",
        "Data/Default/PUNCH1.mch",
        "Data/Default/PUNCH1.msr",
        "Data/Default/PUNCH1.prm",
        "Data/Default/PUNCH1.pst",
        "Data/Default/PUNCH1.stn",
        "Data/Default/PUNCH1.trt",
        "Material/PUNCH1/Steel.mtl",
        "Material/PUNCH1/Stock.lst",
        "Tools/PUNCH1/Default.tl",
        "Turrets/PUNCH1/Default.trt",
    };
    EXPECT_EQ(Tree(Floppy()), expected);
    EXPECT_EQ(Read(Floppy() + "Data/PUNCH1.pst"), "post");
    EXPECT_EQ(Read(Floppy() + "Data/Default/PUNCH1.pst"), "default post");
    EXPECT_EQ(Read(Floppy() + "Tarnivex.cfg"), Read(tree.ProgramDirectory() + "Tarnivex.cfg"));
}

TEST_F(ExportTest, ASecondExportOverwritesItsFilesAndKeepsAnotherMachines) {
    ASSERT_TRUE(MakeDirectories(Floppy()));
    ASSERT_TRUE(ExportSystemFiles(suite, ui, Floppy()).Ok);
    // Another machine's export left its files; the data changed since the first export.
    Put(Floppy() + "Data/COMBI1.msr", "other machine");
    Put(Floppy() + "Turrets/COMBI1/Default.trt", "other turret");
    Put(tree.DataFile("PUNCH1.pst"), "post 2");
    Put(tree.DataDirectory() + "Turrets/PUNCH1/Default.trt", "turret 2");
    const Paths before = Tree(Floppy());
    ASSERT_TRUE(ExportSystemFiles(suite, ui, Floppy()).Ok);
    EXPECT_EQ(Tree(Floppy()), before);
    EXPECT_EQ(Read(Floppy() + "Data/PUNCH1.pst"), "post 2");
    EXPECT_EQ(Read(Floppy() + "Turrets/PUNCH1/Default.trt"), "turret 2");
    EXPECT_EQ(Read(Floppy() + "Data/COMBI1.msr"), "other machine");
    EXPECT_EQ(Read(Floppy() + "Turrets/COMBI1/Default.trt"), "other turret");
}

TEST_F(ExportTest, AFileThatCannotBeWrittenStopsTheExportAndSaysWhich) {
    ASSERT_TRUE(MakeDirectories(Floppy()));
    // The place of the tool file is taken by a folder: the export stops, and writes nothing.
    ASSERT_TRUE(MakeDirectories(Floppy() + "Tools/PUNCH1/Default.tl"));
    const Status s = ExportSystemFiles(suite, ui, Floppy());
    ASSERT_FALSE(s.Ok);
    EXPECT_EQ(s.File, Floppy() + "Tools/PUNCH1/Default.tl") << s.Text();
    EXPECT_FALSE(s.SystemCause.empty());
    EXPECT_EQ(Tree(Floppy()), Paths{}) << "an export arrives whole or not at all";
    EXPECT_NE(ExportFailureMessage(s).find(s.Text()), std::string::npos);

    // A file where a folder belongs stops it as well.
    test::TempDir other;
    Put(other / "Data", "a file");
    const Status folder = ExportSystemFiles(suite, ui, other.Path());
    ASSERT_FALSE(folder.Ok);
    EXPECT_EQ(folder.File, other / "Data") << folder.Text();
}

// Observers that end the process before the first note of the export goes in place (nothing of
// the floppy changed yet), or once the post definition is in place (and the turret not yet).
void DieBeforeTheFirstNote(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::BeforeRename && IsStepNote(BaseName(target))) _exit(9);
}
void DieOnceThePostIsInPlace(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && target.find("PUNCH1.pst") != std::string::npos) _exit(9);
}

// Killed part-way, an export left a partial one in a staging folder of the floppy, which only a
// name told apart and the next export swept. It is now one step of the journal: killed before
// its note stood, the floppy keeps the first export; killed among its renames, the floppy's
// settlement (the next export's, or FinishExport) completes it; either way nothing is left.
TEST_F(ExportTest, AnExportKilledPartWayIsSettledWholeAndLeavesNothing) {
    ASSERT_TRUE(MakeDirectories(Floppy()));
    ASSERT_TRUE(ExportSystemFiles(suite, ui, Floppy()).Ok);
    const Paths whole = Tree(Floppy());
    Put(tree.DataFile("PUNCH1.pst"), "post 2");
    Put(tree.DataDirectory() + "Turrets/PUNCH1/Default.trt", "turret 2");
    const auto kill = [&](CommitObserver observer) {
        test::ForkedChild child([&] {
            SetCommitObserver(observer);
            (void)ExportSystemFiles(suite, ui, Floppy());
            return 0;
        });
        return child.Wait();
    };

    ASSERT_EQ(kill(&DieBeforeTheFirstNote).Status, 9);
    ASSERT_TRUE(FinishExport(Floppy()).Ok);
    EXPECT_EQ(Tree(Floppy()), whole);
    EXPECT_EQ(Read(Floppy() + "Data/PUNCH1.pst"), "post");
    EXPECT_EQ(Read(Floppy() + "Turrets/PUNCH1/Default.trt"), "turret");

    ASSERT_EQ(kill(&DieOnceThePostIsInPlace).Status, 9);
    EXPECT_EQ(Read(Floppy() + "Data/PUNCH1.pst"), "post 2");
    EXPECT_EQ(Read(Floppy() + "Turrets/PUNCH1/Default.trt"), "turret");
    ASSERT_TRUE(FinishExport(Floppy()).Ok);
    EXPECT_EQ(Tree(Floppy()), whole);
    EXPECT_EQ(Read(Floppy() + "Data/PUNCH1.pst"), "post 2");
    EXPECT_EQ(Read(Floppy() + "Turrets/PUNCH1/Default.trt"), "turret 2");
}

// The child's library step pauses once its first file is in place.
int renamesSeen = 0;
void PauseAfterTheFirstFile(CommitPoint point, const std::string&) {
    // The step's journal is renamed first, then its files.
    if (point == CommitPoint::AfterRename && ++renamesSeen == 2) test::ForkedChild::Pause();
}
std::atomic<bool> exportWaited{false};
void NoteTheWait(const std::string&) { exportWaited = true; }

// An export during a tool library's group save said Ok and wrote the new ".A" beside the old
// ".dft", with the step's journal and its live temporaries; one during a turret step wrote the
// new turret beside the old index; a dead process's temporary went too. The export now reads a
// library under the turns its steps take, and leaves out what steps leave beside the files.
TEST_F(ExportTest, AnExportDuringALibraryStepTakesItsFilesFromBeforeOrAfterAndNoLeftovers) {
    struct Library {
        const char* name;
        std::string base;                 // the library's files are base + suffix
        std::vector<std::string> files;   // the step's, in the order it replaces them
        std::vector<std::string> turns;   // the files it holds the turns of
    };
    const std::string d = tree.DataDirectory();
    const Library libraries[] = {
        {"tool library", d + "Tools/PUNCH1/Lib.", {"A", "dft"}, {"A", "dft"}},
        {"standard turrets", d + "Turrets/PUNCH1/Lib.", {"3", "lkp"}, {"lkp"}},
    };
    for (const Library& library : libraries) {
        SCOPED_TRACE(library.name);
        std::filesystem::remove_all(Floppy());
        ASSERT_TRUE(MakeDirectories(Floppy()));
        for (const std::string& suffix : library.files) Put(library.base + suffix, "old " + suffix);
        // What a killed rewrite left: no process has that number.
        Put(library.base + "dft.tmp999999-abcdef", "dead temporary");
        Put(tree.DataFile("PUNCH1.msr.tmp999999-abcdef"), "dead temporary");
        {
            test::ForkedChild step([&] {
                std::vector<std::unique_ptr<RewriteLock>> turns;
                for (const std::string& suffix : library.turns) {
                    turns.push_back(std::make_unique<RewriteLock>());
                    if (!TakeRewriteTurn(*turns.back(), library.base + suffix)) return 3;
                }
                renamesSeen = 0;
                SetCommitObserver(&PauseAfterTheFirstFile);
                std::vector<GroupFile> files;
                for (const std::string& suffix : library.files) files.push_back({suffix, "new " + suffix});
                return ReplaceGroup(library.base, "journal", files).Ok ? 0 : 4;
            });
            ASSERT_TRUE(step.WaitPaused());
            // The step goes on, and ends, once the export waits for it.
            bool resumed = false;
            ui.beforeWait = [&] {
                if (resumed) return;
                resumed = true;
                step.Resume();
                (void)step.Wait();
            };
            exportWaited = false;
            SetRewriteWaitObserver(&NoteTheWait);
            const Status result = ExportSystemFiles(suite, ui, Floppy());
            SetRewriteWaitObserver(nullptr);
            ui.beforeWait = nullptr;
            EXPECT_TRUE(exportWaited) << "the export waits for the step's turn";
            if (!resumed) step.Resume();
            EXPECT_EQ(step.Wait().Status, 0);
            ASSERT_TRUE(result.Ok) << result.Text();
        }
        const std::string copied = Floppy() + library.base.substr(d.size());
        for (const std::string& suffix : library.files) EXPECT_EQ(Read(copied + suffix), "new " + suffix) << suffix;
        for (const std::string& path : Tree(Floppy())) {
            EXPECT_FALSE(IsRewriteTemporary(BaseName(path))) << path;
            EXPECT_EQ(path.find("journal"), std::string::npos) << path;
        }
    }
}

}  // namespace
}  // namespace tarnivex
