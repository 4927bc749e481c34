/*
 * Runs the load of a material and its tool library on folder trees in temporary directories, then
 * checks suite.Material, the files on disk and the messages shown. Material() writes a material
 * that names a library; LoadMaterialAndLibrary reads it, settles on a library, sets the base
 * paths, makes missing index and blank turret files on a punching machine and reads the default
 * tools. ScriptedUi takes its answers beforehand, so a test that expects a message calls Answer
 * before the load. Further tests cover the small helpers, and the last one loads both machines of
 * an installed sample.
 */
#include "material/material_load.h"

#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/machine_list.h"
#include "common/stations.h"
#include "common/suite_config.h"
#include "common/tool_records.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {
namespace {

class MaterialLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        suite.DrawInstalled = true;
        suite.Punching = true;
        // Three stations give the three numbered lines of kBlankTurret3, so the two have to change
        // together.
        suite.TurretStationCount = 3;
        suite.MachineStem = "M";
        suite.DataDirectory = dir.Path();
        suite.MaterialDirectory = dir / "Material/M/";
        MakeDirectories(dir / "Tools/M");
        MakeDirectories(dir / "Turrets/M");
        MakeDirectories(dir / "Material/M");
    }
    void Material(const std::string& name, const std::string& library) {
        dir.WriteLines("Material/M/" + name + ".mtl",
                       {"Description : " + name, "Type Code : 0", "Thickness (mm) : 1.5", "Weight : 1",
                        "Tensile : 1", "Finish : ", "Tool Library : " + library, "Maximum : 8",
                        "Default Nibble Increment (mm) : 2.5", "******"});
    }
    std::string Tools(const std::string& name) const { return dir.Read("Tools/M/" + name); }
    std::string Turrets(const std::string& name) const { return dir.Read("Turrets/M/" + name); }
    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
};

// The exact bytes of a blank turret for three stations: one numbered line for each, then the end
// mark, with CR LF line ends.
const char* const kBlankTurret3 =
    "1, , , 0, 0, 0, 0, , 0\r\n2, , , 0, 0, 0, 0, , 0\r\n3, , , 0, 0, 0, 0, , 0\r\n******\r\n";

// Steel Tools has both its indexes and Full Library has none, so a single load shows that present
// files are kept and missing ones made, for the chosen library and for the full library alike.
TEST_F(MaterialLoadTest, LoadsTheMaterialItsLibraryAndCreatesMissingFiles) {
    Material("Default", "Full Library");
    Material("Steel", "Steel Tools");
    dir.WriteLines("Tools/M/Steel Tools.lkp", {"Punch Kit, 1", "******"});
    dir.WriteLines("Turrets/M/Steel Tools.lkp", {"Standard, 1", "Wide, 2", "******"});
    // The blanks around the name are cut before the file is looked up, and the state keeps the
    // trimmed name.
    LoadMaterialAndLibrary(suite, ui, " Steel ");

    const MaterialState& m = suite.Material;
    EXPECT_EQ(m.MaterialName, "Steel");
    EXPECT_EQ(m.MaterialThickness, 1.5f);
    EXPECT_EQ(m.DefaultNibbleIncrement, 2.5f);
    EXPECT_EQ(m.ToolLibraryName, "Steel Tools");
    // The bases end in a point, so an extension or a turret number is appended directly: base +
    // "lkp", base + "0".
    EXPECT_EQ(m.ToolBase, dir / "Tools/M/Steel Tools.");
    EXPECT_EQ(m.TurretBase, dir / "Turrets/M/Steel Tools.");
    EXPECT_EQ(m.FullToolBase, dir / "Tools/M/Full Library.");
    EXPECT_EQ(m.FullTurretBase, dir / "Turrets/M/Full Library.");
    // Standard and Wide, the two entries before the end mark of the turret index.
    EXPECT_EQ(m.TurretCount, 2);
    // The library's own index is kept; the missing ones and the blank turrets are written.
    EXPECT_EQ(Tools("Steel Tools.lkp"), "Punch Kit, 1\r\n******\r\n");
    EXPECT_EQ(Tools("Full Library.lkp"), "******\r\n");
    EXPECT_EQ(Turrets("Full Library.lkp"), "******\r\n");
    EXPECT_EQ(Turrets("Steel Tools.0"), kBlankTurret3);
    EXPECT_EQ(Turrets("Full Library.0"), kBlankTurret3);
    // The default-tool file is opened for records, so it exists (empty) afterwards.
    EXPECT_TRUE(FileExists(dir / "Tools/M/Steel Tools.dft"));
    EXPECT_EQ(m.DefaultTools[0], DefaultToolRecord{});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MaterialLoadTest, UnknownMaterialFallsBackToDefault) {
    Material("Default", "Full Library");
    // A name without a file, an empty name and a path that leads out of the material folder all
    // end at Default, and the library is then the one Default names.
    for (const char* name : {"Brass", "", "../../Tools/M/x"}) {
        LoadMaterialAndLibrary(suite, ui, name);
        EXPECT_EQ(suite.Material.MaterialName, "Default") << name;
        EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library") << name;
    }
}

// The order of choice is the library the material names, then Full Library, then the first library
// by name, and at last Full Library made new. Full Library wins over Alpha although Alpha sorts
// before it; with beta and Alpha alone, Alpha is taken although beta was written first.
TEST_F(MaterialLoadTest, LibraryFallbacks) {
    struct Case {
        const char* name;
        std::vector<std::string> libraries;  // ".lkp" files present before loading
        const char* expected;
    } cases[] = {
        {"named library present", {"Steel Tools", "Full Library"}, "Steel Tools"},
        {"deleted library: the full library", {"Full Library", "Alpha"}, "Full Library"},
        {"no full library: the first library", {"beta", "Alpha"}, "Alpha"},
        {"no library at all: the full library, created", {}, "Full Library"},
    };
    for (const auto& c : cases) {
        // Each case needs its own tree because the load writes index files itself, and those left
        // by one case would change the choice in the next. The suite is shared, so its paths are
        // set again each time.
        test::TempDir tree;
        suite.DataDirectory = tree.Path();
        suite.MaterialDirectory = tree / "Material/M/";
        MakeDirectories(tree / "Tools/M");
        MakeDirectories(tree / "Turrets/M");
        tree.WriteLines("Material/M/Steel.mtl", {"D : Steel", "T : 0", "Th : 2", "W : 1", "S : 1", "F : ",
                                                 "L : Steel Tools", "M : 8", "N : 2", "******"});
        for (const auto& lib : c.libraries) tree.WriteLines("Tools/M/" + lib + ".lkp", {"******"});
        LoadMaterialAndLibrary(suite, ui, "Steel");
        EXPECT_EQ(suite.Material.ToolLibraryName, c.expected) << c.name;
        // Matters most in the last case, where no index was there before and the load has to make
        // it.
        EXPECT_TRUE(FileExists(tree / ("Tools/M/" + std::string(c.expected) + ".lkp"))) << c.name;
        EXPECT_EQ(tree.Read("Turrets/M/" + std::string(c.expected) + ".0"), kBlankTurret3) << c.name;
    }
}

TEST_F(MaterialLoadTest, MachineThatDoesNotPunchFallsBackToALibraryAndWritesNothing) {
    // A machine that does not punch reads no library line from the material: its library is
    // found as a punching machine's is when the named one is missing.
    struct Case {
        const char* name;
        std::vector<std::string> libraries;  // ".lkp" files present before loading
        const char* expected;
    } cases[] = {
        {"no library: the full library", {}, "Full Library"},
        {"the full library", {"Full Library", "Alpha"}, "Full Library"},
        {"no full library: the first library", {"routers", "Beta"}, "Beta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tree;
        suite.DataDirectory = tree.Path();
        suite.MaterialDirectory = tree / "Material/M/";
        suite.Punching = false;
        suite.Profiling = true;
        MakeDirectories(tree / "Tools/M");
        MakeDirectories(tree / "Turrets/M");
        tree.WriteLines("Material/M/Default.mtl", {"D : Default", "T : 0", "Th : 3", "W : 1", "S : 1",
                                                   "F : ", "Kerf : 0.2", "Gap : 1", "Side : -1", "******"});
        for (const auto& lib : c.libraries) tree.WriteLines("Tools/M/" + lib + ".lkp", {"******"});
        // The turret index holds one entry, so the count of 0 below comes from the machine not
        // punching and not from an empty index.
        tree.WriteLines("Turrets/M/" + std::string(c.expected) + ".lkp", {"Standard, 1", "******"});
        // Counted after the case's own files are written, so a file added by the load would raise
        // the second count.
        const auto before = ListDirectory(tree / "Tools/M").size();
        LoadMaterialAndLibrary(suite, ui, "Default");
        EXPECT_EQ(suite.Material.ToolLibraryName, c.expected);
        // The -1 is the value of the Side line: the profiling values are read from the material
        // although no library is.
        EXPECT_EQ(suite.Material.ProfileValue[23], -1);
        EXPECT_EQ(suite.Material.ToolBase, tree / ("Tools/M/" + std::string(c.expected) + "."));
        EXPECT_EQ(suite.Material.TurretBase, tree / ("Turrets/M/" + std::string(c.expected) + "."));
        // No turret on such a machine, and none of a punching machine's files made.
        EXPECT_EQ(suite.Material.TurretCount, 0);
        EXPECT_EQ(ListDirectory(tree / "Tools/M").size(), before);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(MaterialLoadTest, DefaultTools) {
    Material("Default", "Full Library");
    DefaultToolRecord x;
    x.ToolNumber = 2;
    x.ShapeCode = "B";
    x.Dims = {10, 10, 0, 0};
    const std::string dft = dir / "Tools/M/Full Library.dft";
    // Record numbers start at 1 and DefaultTools at 0, so record 1 comes back as DefaultTools[0].
    ASSERT_TRUE(WriteDefaultToolRecord(dft, 1, x));
    // A file with fewer than four records: the missing records read cleared.
    suite.Material.DefaultTools[3].ToolNumber = 9;
    LoadMaterialAndLibrary(suite, ui, "Default");
    EXPECT_EQ(suite.Material.DefaultTools[0], x);
    // The 9 set before the load has to be gone. Leaving a record alone because the file lacks it
    // would keep a tool number that belongs to an earlier state.
    EXPECT_EQ(suite.Material.DefaultTools[3], DefaultToolRecord{});
    EXPECT_TRUE(ui.messages.empty());
}

// Ends the process as soon as the shape file D has been renamed into place, while the default-tool
// file of the same group still has its old content. SIGKILL cannot be caught, so no destructor or
// exit handler gets to tidy up.
void KillAfterTheShapeFile(CommitPoint point, const std::string& target) {
    if (point == CommitPoint::AfterRename && BaseName(target) == "Full Library.D") std::raise(SIGKILL);
}

// A program died between replacing a shape file and its default tools: the next start
// completes the change before it reads the default tools.
TEST_F(MaterialLoadTest, TheNextStartCompletesALibraryChangeCutShort) {
    Material("Default", "Full Library");
    const std::string base = dir / "Tools/M/Full Library.";
    ToolRecord tool;
    tool.ShapeCode = "D";
    tool.Dims = {20, 10, 0, 0};
    // The state before the change: one tool in the shape file, and a default tool that refers to
    // it as record 1.
    ASSERT_TRUE(WriteToolFile(base + "D", {tool}));
    DefaultToolRecord x;
    x.ToolNumber = 1;
    x.ShapeCode = "D";
    ASSERT_TRUE(WriteDefaultToolRecord(base + "dft", 1, x));
    // The change: a smaller tool before it, the default following it to record 2.
    ToolRecord smaller = tool;
    smaller.Dims[0] = 5;
    DefaultToolRecord moved = x;
    moved.ToolNumber = 2;
    // The smaller tool goes first, so the old tool moves from record 1 to record 2. The default
    // has to follow from 1 to 2 in the same change, or it would name the smaller tool.
    const std::string shape = EncodeToolRecord(smaller) + EncodeToolRecord(tool);
    std::string defaults = *ReadFileBytes(base + "dft");
    // Exchanges the first record alone; what follows it in the file stays.
    defaults.replace(0, kDefaultToolRecordLength, EncodeDefaultToolRecord(moved));
    // The change runs in a child because the kill ends the process it happens in, and the observer
    // is set there so that the test's own writes never meet it. A normal return of 0 or 1 would
    // mean the kill did not happen, and the check of Wait catches that.
    test::ForkedChild child([&] {
        SetCommitObserver(KillAfterTheShapeFile);
        return ReplaceGroup(base, std::string(kLibraryJournalExtension), {{"D", shape}, {"dft", defaults}}) ? 0 : 1;
    });
    ASSERT_EQ(child.Wait(), (ProcessEnd{0, SIGKILL}));
    // The two files now disagree: D already holds both tools, while the default still says 1,
    // which has become the smaller one. Without this check the test could pass with nothing left
    // to complete.
    ASSERT_EQ(ReadDefaultTools(base + "dft")->at(0).ToolNumber, 1) << "the kill left the default behind";

    // What the start put in place is told.
    ui.Answer(MessageAnswer::Ok);
    // The load has to finish the pending change first and read the default tools after it; in the
    // other order the state would hold 1 although the file says 2.
    LoadMaterialAndLibrary(suite, ui, "Default");
    EXPECT_EQ(suite.Material.DefaultTools[0].ToolNumber, 2);
    EXPECT_EQ(*ReadFileBytes(base + "D"), shape);
    // The note of the unfinished step must be gone once the change is complete.
    EXPECT_FALSE(FileExists(StepNotePath(base + "journal")));
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with these words.
    EXPECT_EQ(ui.messages[0].text.rfind("A step that was cut off", 0), 0u) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find(base + "dft"), std::string::npos) << ui.messages[0].text;
}

// Files in the library folders whose names look like what a killed rewrite left are the user's:
// the start leaves them, and what a rewrite still under way writes.
TEST_F(MaterialLoadTest, TheStartLeavesEveryFileInTheLibraryFolders) {
    Material("Default", "Full Library");
    // A whole library: the start has nothing to write there.
    dir.WriteLines("Tools/M/Full Library.lkp", {"******"});
    dir.Write("Tools/M/Full Library.dft", "");
    dir.WriteLines("Turrets/M/Full Library.lkp", {"******"});
    dir.Write("Turrets/M/Full Library.0", kBlankTurret3);
    // This child ends at once and is waited for, which gives the number of a process that existed
    // but has ended.
    test::ForkedChild gone([] { return 0; });
    const int dead = gone.Pid();
    ASSERT_EQ(gone.Wait(), ProcessEnd{});
    // Three endings: .tmp with the number of the ended process, .old with a text of the user's
    // own, and .tmp with the number of this test's parent process. Neither the form of the name
    // nor the state of the process it seems to belong to may lead to a removal.
    const std::vector<std::string> users = {".tmp" + std::to_string(dead) + "-AbC123", ".old2019-backup",
                                            ".tmp" + std::to_string(::getppid()) + "-XyZ789"};
    // Full Library.A itself does not exist while the turret index does, so the endings are tried
    // beside an absent file and beside a present one, and in both folders.
    for (const char* file : {"Tools/M/Full Library.A", "Turrets/M/Full Library.lkp"})
        for (const std::string& user : users) dir.Write(file + user, "the user's");
    const auto before = ReadFileBytes(dir / "Turrets/M/Full Library.lkp");
    LoadMaterialAndLibrary(suite, ui, "Default");
    EXPECT_EQ(ReadFileBytes(dir / "Turrets/M/Full Library.lkp"), before);
    for (const char* file : {"Tools/M/Full Library.A", "Turrets/M/Full Library.lkp"})
        for (const std::string& user : users) EXPECT_EQ(dir.Read(file + user), "the user's") << file << user;
}

// An index made empty beside the saved turrets' files hid every one of them without a word.
// Only an index that never was is made; a lost one is named and nothing is written for it.
TEST_F(MaterialLoadTest, ALostTurretIndexIsNamedAndNeverMadeEmptyOverItsTurrets) {
    Material("Default", "Shop");
    dir.WriteLines("Tools/M/Shop.lkp", {"******"});
    // Number 0 is the blank turret and does not count as a saved one; 2 and 12 below do.
    dir.WriteLines("Turrets/M/Shop.0", {"1, , , 0, 0, 0, 0, , 0", "******"});
    dir.WriteLines("Turrets/M/Shop.2", {"1,A,Round,10,10,0,0,0,1", "******"});
    dir.WriteLines("Turrets/M/Shop.12", {"1,A,Round,10,10,0,0,0,1", "******"});
    ui.Answer(MessageAnswer::Ok);
    LoadMaterialAndLibrary(suite, ui, "Default");
    EXPECT_EQ(suite.Material.ToolLibraryName, "Shop");
    EXPECT_FALSE(PathExists(dir / "Turrets/M/Shop.lkp"));
    // Without an index no turret is counted, although the files of two are there.
    EXPECT_EQ(suite.Material.TurretCount, 0);
    ASSERT_EQ(ui.Texts().size(), 1u);
    // The files are named in character order, which puts Shop.12 before Shop.2, and the blank
    // Shop.0 is not among them.
    EXPECT_EQ(ui.Texts()[0], dir / "Turrets/M/Shop.lkp: Turret Index Not Found, Though Saved Turrets Are There "
                                   "(Shop.12, Shop.2): An Empty Index Would Hide Them, So None Is Made. Put The "
                                   "Index Back To Use Them, Or Delete Their Files To Start Without Them.");
    EXPECT_EQ(ui.beeps, 1);
    // With the blank turret alone there never were saved turrets: the index is made.
    ASSERT_TRUE(RemoveFile(dir / "Turrets/M/Shop.2"));
    ASSERT_TRUE(RemoveFile(dir / "Turrets/M/Shop.12"));
    LoadMaterialAndLibrary(suite, ui, "Default");
    EXPECT_EQ(Turrets("Shop.lkp"), "******\r\n");
    // Still the one message of the first load: making the index the second time is not reported.
    EXPECT_EQ(ui.Texts().size(), 1u);
}

TEST_F(MaterialLoadTest, UnreadableDefaultToolsAreKeptClearedAndReported) {
    Material("Default", "Full Library");
    // A folder where the file belongs cannot be read as records.
    MakeDirectories(dir / "Tools/M/Full Library.dft");
    // A number left from before, which must not live on when the file cannot be read.
    suite.Material.DefaultTools[0].ToolNumber = 4;
    ui.Answer(MessageAnswer::Ok);
    LoadMaterialAndLibrary(suite, ui, "Default");
    for (const auto& t : suite.Material.DefaultTools) EXPECT_EQ(t, DefaultToolRecord{});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Full Library.dft"), std::string::npos);
    // The folder stays where it is; no new file is put in its place.
    EXPECT_TRUE(DirectoryExists(dir / "Tools/M/Full Library.dft"));
}

// "Default.mtl" unreadable or of junk started every program without a word, its junk read as
// numbers. It is now skipped, named with the cause, and never written over.
TEST_F(MaterialLoadTest, ADefaultMaterialThatCannotBeUsedIsSkippedAndNamed) {
    const std::string file = dir / "Material/M/Default.mtl";
    struct Case {
        const char* name;
        // Creates the unusable Default.mtl. It runs after the one of the case before has been
        // removed and before the load.
        std::function<void()> make;
        // The cause expected in the message: the system's reason when the file cannot be read at
        // all, otherwise the number of the first bad line and what is wrong with it.
        std::string fault;
    };
    const Case cases[] = {
        {"a folder", [&] { ASSERT_TRUE(MakeDirectory(file)); }, file + ": Material Cannot Be Read (Is a directory)"},
        {"random bytes", [&] { dir.Write("Material/M/Default.mtl", "\xe2\x80\x01Q\r\n\x7f\xff\r\n"); },
         file + ", line 1: Not A Material Line: It Holds A Control Character"},
        {"a thickness of text", [&] {
             dir.WriteLines("Material/M/Default.mtl", {"Description : Default", "Type Code : 0", "Thickness (mm) : thin",
                                                        "Weight : 1", "Tensile : 1", "Finish : ", "Tool Library : Lib",
                                                        "Maximum : 8", "Default : 2.5", "******"});
         },
         file + ", line 3: Value Is Not A Number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a folder under this name, which would block the file the next case
        // writes. remove_all takes files and folders alike and accepts a path that does not exist.
        std::filesystem::remove_all(file);
        c.make();
        // No bytes can be read from a folder, so it is noted as <folder>; the same value after the
        // load shows that no readable file has taken its place.
        const std::string before = ReadFileBytes(file).value_or("<folder>");
        // The suite is shared by the cases, so the state is cleared; the values checked below can
        // then come from this load alone.
        suite.Material = MaterialState{};
        // The messages of the case before would otherwise be compared along with this one's.
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        LoadMaterialAndLibrary(suite, ui, "Default");
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"File Skipped :\n\n" + c.fault + "\n\nNothing is read from it, and it is left as it is."});
        EXPECT_TRUE(ui.messages[0].beep);
        // Nothing of it is taken: the library falls back as for a material without one.
        EXPECT_EQ(suite.Material.MaterialThickness, 0.0f);
        // This holds for the third case too, where the lines before the bad one are good and a
        // library Lib is named further down: one bad line drops the whole material, its library
        // included.
        EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library");
        EXPECT_EQ(ReadFileBytes(file).value_or("<folder>"), before);
    }
}

// With DrawInstalled false the load leaves the state as it was and makes no index. Default has no
// file here either, yet nothing is said about it.
TEST_F(MaterialLoadTest, NothingWithoutTheDrawingPrograms) {
    suite.DrawInstalled = false;
    suite.Material.MaterialName = "Kept";
    LoadMaterialAndLibrary(suite, ui, "Default");
    EXPECT_EQ(suite.Material.MaterialName, "Kept");
    EXPECT_FALSE(FileExists(dir / "Tools/M/Full Library.lkp"));
}

// Blanks around the name and letter case do not matter. An empty name is no material here,
// although the load turns it into Default.
TEST_F(MaterialLoadTest, MaterialExists) {
    Material("Steel", "x");
    EXPECT_TRUE(MaterialExists(suite, " Steel "));
    EXPECT_TRUE(MaterialExists(suite, "steel"));
    EXPECT_FALSE(MaterialExists(suite, "Brass"));
    EXPECT_FALSE(MaterialExists(suite, ""));
}

// Counting ends at the first blank line or end mark, whichever comes first, and blanks around the
// mark are ignored. So A, a line of blanks and B give 1, and B after a mark is not counted. Lines
// may end in LF alone.
TEST_F(MaterialLoadTest, CountIndexEntries) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"******\r\n", 0},
        {"A, 1\r\nB, 2\r\n******\r\n", 2},
        {"A, 1\r\n   \r\nB, 2\r\n******\r\n", 1},
        {"A, 1\r\n  ******  \r\nB, 2\r\n", 1},
        {"A, 1\r\nB, 2\r\n", 1},  // no end line: the last line is not counted
        {"A, 1\nB, 2\n******\n", 2},
        {"", 0},
    };
    for (const auto& c : cases) {
        dir.Write("Turrets/M/L.lkp", c.text);
        EXPECT_EQ(CountIndexEntries(suite, dir / "Turrets/M/L."), c.expected) << c.text;
    }
    // A missing index counts as an empty one.
    EXPECT_EQ(CountIndexEntries(suite, dir / "Turrets/M/Missing."), 0);
    // The same text gives 2 in the second case above, so the 0 comes from Punching being false.
    dir.Write("Turrets/M/L.lkp", "A, 1\r\nB, 2\r\n******\r\n");
    suite.Punching = false;
    EXPECT_EQ(CountIndexEntries(suite, dir / "Turrets/M/L."), 0);
}

// The search starts at 1, as 0 is the blank turret. With 0, 1, 2 and 4 present the gap 3 comes
// first; once 3 is there too, 4 is passed over and the answer is 5.
TEST_F(MaterialLoadTest, FirstUnusedNumber) {
    const std::string base = dir / "Turrets/M/L.";
    EXPECT_EQ(FirstUnusedNumber(base), 1);
    for (const char* n : {"0", "1", "2", "4"}) dir.Write(std::string("Turrets/M/L.") + n, "******\r\n");
    EXPECT_EQ(FirstUnusedNumber(base), 3);
    dir.Write("Turrets/M/L.3", "******\r\n");
    EXPECT_EQ(FirstUnusedNumber(base), 5);
}

TEST(BlankTurret, ExactLines) {
    // No stations still give the end mark, so the list is empty but complete.
    EXPECT_EQ(BlankTurretLines(0), (std::vector<std::string>{"******"}));
    EXPECT_EQ(BlankTurretLines(2), (std::vector<std::string>{"1, , , 0, 0, 0, 0, , 0", "2, , , 0, 0, 0, 0, , 0", "******"}));
}

// The sample installation starts with its Default material, the full library and its turrets.
TEST(SampleMaterial, BothMachinesLoadDefaultWithTheFullLibrary) {
    test::TempDir dir;
    const std::string bin = dir / "bin";
    MakeDirectories(bin);
    // A program generator in the build folder makes the sample a drawing installation.
    ASSERT_TRUE(WriteTextLines(bin + "/Tarniprg", {"#!/bin/sh", "exit 0"}));
    std::filesystem::permissions(bin + "/Tarniprg", std::filesystem::perms::owner_all);
    // The sample is installed into the temporary directory, so files that the loads below make do
    // not land in the source tree.
    auto child = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample", {dir / "site", bin},
                              dir.Path());
    ASSERT_TRUE(child);
    // The script has to be finished before the site is read, and a failed installation ends the
    // test here.
    ASSERT_EQ(child->Wait(), 0);
    struct Case {
        std::int16_t machine;
        const char* stem;
        std::size_t turretStations;
        std::int16_t cuttingHead;
        // Number of entries expected in the turret index of the full library: two for PUNCH1, none
        // for COMBI1.
        std::int16_t standardTurrets;
    } cases[] = {{1, "PUNCH1", 30, 0, 2}, {2, "COMBI1", 20, 5, 0}};
    for (const auto& c : cases) {
        // A new Suite for each machine, so nothing of PUNCH1 is left when COMBI1 is loaded.
        Suite suite;
        suite.StartDirectory = dir / "site/program/";
        // The order counts, as each call works on what the ones before put into the suite: the
        // configuration found from StartDirectory, then the machine, then its stations, and the
        // material last.
        ASSERT_TRUE(ReadSystemConfig(suite));
        ASSERT_TRUE(LoadMachine(suite, c.machine, suite.JobDirectoryName));
        ASSERT_TRUE(suite.DrawInstalled);
        ASSERT_TRUE(ReadMachineStations(suite)) << c.stem;
        // The layout has one element more than the machine has stations: 31 for PUNCH1 and 21 for
        // COMBI1.
        EXPECT_EQ(suite.Stations.TurretLayout.size(), c.turretStations + 1) << c.stem;
        EXPECT_EQ(suite.Stations.CuttingHeadType, c.cuttingHead) << c.stem;
        test::ScriptedUi ui;
        LoadMaterialAndLibrary(suite, ui, "Default");
        const MaterialState& m = suite.Material;
        EXPECT_EQ(m.MaterialName, "Default") << c.stem;
        EXPECT_EQ(m.MaterialThickness, 1.5f) << c.stem;
        EXPECT_EQ(m.DefaultNibbleIncrement, 2.0f) << c.stem;
        EXPECT_EQ(m.ToolLibraryName, "Full Library") << c.stem;
        EXPECT_EQ(m.ProfileValue[23], 0) << c.stem;  // the material program's file holds no profiling values
        EXPECT_EQ(m.TurretCount, c.standardTurrets) << c.stem;
        EXPECT_EQ(m.TurretBase, dir / ("site/data/Turrets/" + std::string(c.stem) + "/Full Library.")) << c.stem;
        const auto blank = ReadTextLines(m.TurretBase + "0");
        ASSERT_TRUE(blank) << c.stem;
        // The blank turret has to fit the machine's own station count: 30 numbered lines for
        // PUNCH1, 20 for COMBI1, and the end mark.
        EXPECT_EQ(*blank, BlankTurretLines(static_cast<int>(c.turretStations))) << c.stem;
        EXPECT_TRUE(ui.messages.empty()) << c.stem;
    }
}

}  // namespace
}  // namespace tarnivex
