#include "frontend/data_files.h"

#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite_config.h"
#include "fixtures/damaged_file.h"
#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_menus.h"
#include "frontend/front_end_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"

namespace tarnivex {
namespace {

using Paths = std::set<std::string>;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every file below a folder, as paths relative to it.
void Collect(const std::string& root, const std::string& relative, Paths& out) {
    for (const DirEntry& e : ListDirectory(root + relative)) {
        if (e.isDirectory) Collect(root, relative + e.name + "/", out);
        else out.insert(relative + e.name);
    }
}
Paths Tree(const std::string& root) {
    Paths out;
    Collect(WithTrailingSlash(root), "", out);
    return out;
}

class DataFilesTest : public ::testing::Test {
protected:
    DataFilesTest() : tree(dir) {
        tree.Standard();
        suite.StartDirectory = tree.ProgramDirectory();
    }
    void Start() {
        const Status s = StartSuite(suite);
        ASSERT_TRUE(s.Ok) << s.Text();
        // The factory's settings as the send reads them: all twenty lines.
        Put(Default("PUNCH1.cms"), WholeCms("9600"));
    }
    // A machine's communications settings, whole, told apart by the baud rate.
    static std::string WholeCms(const std::string& baud) {
        const char* const lines[] = {"Protocol : Standard RS232 Tape", "Port Number : 1", "Baud Rate : ",
                                     "Parity : E", "Data Bits : 7", "Stop Bits : 2", "Handshake : XON/XOFF",
                                     "Start Mode : AUTO", "Start Character : ", "Leader : 50,0",
                                     "End Of Block : 1,13,1,10", "End Of Program : 1,37", "Fourth Code String : ",
                                     "Never Send Characters : 0", "Drop On Receive : 0,127", "Receive Time Out : 5000",
                                     "Pause After Start (ms) : 500", "Pause After Header (ms) : 100",
                                     "Pause After Block (ms) : 0", "Pause After End (ms) : 500"};
        std::string text;
        for (const char* line : lines) text += std::string(line) + (std::string(line) == "Baud Rate : " ? baud : "") + "\r\n";
        return text;
    }
    std::string Default(const std::string& name) const { return tree.DataDirectory() + "Data/Default/" + name; }
    static std::string Read(const std::string& path) { return ReadFileBytes(path).value_or("<missing>"); }
    static void Put(const std::string& path, const std::string& content) {
        ASSERT_TRUE(MakeDirectories(ParentPath(path)));
        ASSERT_TRUE(ReplaceFile(path, content)) << path;
    }

    test::TempDir dir;
    test::SuiteTree tree;
    Suite suite;
    test::ScriptedUi ui;
};

TEST_F(DataFilesTest, EveryDataFileEntryNamesItsFile) {
    Start();
    const std::string p = tree.ProgramDirectory();
    const std::string d = tree.DataFile("PUNCH1.");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DataFileGeneral(1)", p + "Editor.cfg"},   {"DataFileGeneral(2)", d + "msr"},
        {"DataFileGeneral(3)", p + "Backup.cfg"},   {"DataFileMachine(1)", d + "mch"},
        {"DataFileMachine(2)", d + "stn"},          {"DataFileMachine(3)", d + "trt"},
        {"DataFileDrawing(1)", d + "drp"},          {"DataFileDrawing(2)", d + "mlt"},
        {"DataFileDrawing(3)", d + "dgt"},          {"DataFileProgram(1)", d + "arp"},
        {"DataFileProgram(2)", d + "usr"},          {"DataFileProgram(3)", d + "wrd"},
        {"DataFileProgram(4)", d + "lyt"},          {"DataFileProgram(5)", d + "tme"},
        {"DataFileProgram(6)", d + "pst"},          {"DataFileProgram(7)", d + "rvs"},
        {"DataFileComms(1)", d + "cms"},            {"DataFileComms(2)", p + "Tarnivex.cms"},
        {"DataFileManuals(1)", p + "Acrobat.cfg"},  {"DataFileManuals(2)", p + "Manuals.cfg"},
    };
    for (const auto& [key, path] : cases) EXPECT_EQ(DataFilePath(suite, key), path) << key;
    // Every data-file entry of the menu bar has its file, and nothing else has one.
    std::set<std::string> menuKeys;
    for (const MenuDefinition& def : FrontEndMenuDefinitions())
        if (def.Kind == MenuKind::Item && def.Key.rfind("DataFile", 0) == 0) menuKeys.insert(def.Key);
    EXPECT_EQ(menuKeys.size(), cases.size());
    for (const auto& key : menuKeys) EXPECT_FALSE(DataFilePath(suite, key).empty()) << key;
    EXPECT_EQ(DataFilePath(suite, "DataFileGeneral(4)"), "");
    EXPECT_EQ(DataFilePath(suite, "RestoreDefaults"), "");
}

TEST_F(DataFilesTest, RestoreCopiesTheDefaultsThatExistOverTheLiveFiles) {
    struct Case {
        const char* name;
        bool drawInstalled;
    };
    for (const Case c : {Case{"drawing package installed", true}, Case{"communications only", false}}) {
        SCOPED_TRACE(c.name);
        Start();
        suite.DrawInstalled = c.drawInstalled;
        // The defaults that the start-up reads must read as it reads them: the factory's own
        // settings, told apart from the live ones by one value.
        const std::string defaultCms = WholeCms("4800");
        const std::string defaultReceive = WholeCms("19200");
        const std::string defaultMsr = Replaced(Read(tree.DataFile("PUNCH1.msr")), "Metric", "Imperial");
        for (const char* ext : {"cms", "msr", "xtr", "lsr", "pst"}) Put(tree.DataFile(std::string("PUNCH1.") + ext), "live");
        Put(tree.ProgramDirectory() + "Tarnivex.cms", "live");
        Put(tree.DataFile("COMBI1.msr"), "other machine");
        Put(Default("PUNCH1.cms"), defaultCms);
        Put(Default("Tarnivex.cms"), defaultReceive);
        Put(Default("PUNCH1.msr"), defaultMsr);
        Put(Default("punch1.XTR"), "default xtr");  // letter case of an old installation
        Put(Default("PUNCH1.lsr"), "default lsr");
        Put(Default("COMBI1.msr"), "default other");
        ASSERT_TRUE(RemoveFile(Default("PUNCH1.pst")));

        const auto failures = RestoreDefaultFiles(suite, ui);
        EXPECT_EQ(Read(tree.DataFile("PUNCH1.cms")), defaultCms);
        EXPECT_EQ(Read(tree.ProgramDirectory() + "Tarnivex.cms"), defaultReceive);
        EXPECT_EQ(Read(tree.DataFile("PUNCH1.msr")), c.drawInstalled ? defaultMsr : "live");
        EXPECT_EQ(Read(tree.DataFile("PUNCH1.xtr")), c.drawInstalled ? "default xtr" : "live");
        EXPECT_EQ(Read(tree.DataFile("PUNCH1.lsr")), c.drawInstalled ? "default lsr" : "live");
        EXPECT_EQ(Read(tree.DataFile("PUNCH1.pst")), "live") << "a missing default leaves the file as it was";
        // ... and says so, naming the file kept and the default it lacks; a file that is not
        // restored at all (communications only) is nothing to tell.
        if (c.drawInstalled) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].File, tree.DataFile("PUNCH1.pst"));
            // Every default there was restored: the message says so, then which file was kept.
            EXPECT_EQ(RestoreFailureMessage(failures), "Defaults Restored !\n\n" + tree.DataFile("PUNCH1.pst") +
                                                           ": Kept, Its Default Is Missing : " + Default("PUNCH1.pst"));
        } else {
            EXPECT_TRUE(failures.empty()) << RestoreFailureMessage(failures);
        }
        EXPECT_EQ(Read(tree.DataFile("COMBI1.msr")), "other machine");
        // The live file keeps its spelling.
        std::set<std::string> names;
        for (const DirEntry& e : ListDirectory(tree.DataDirectory() + "Data")) names.insert(e.name);
        EXPECT_EQ(names.count("PUNCH1.xtr"), 1u);
        EXPECT_EQ(names.count("punch1.XTR"), 0u);
    }
}

// One restore puts every default in place or none: a set of files half the user's and half
// the factory's is no machine anybody set up.
TEST_F(DataFilesTest, ARestoreThatCannotPutOneFileInPlaceReplacesNone) {
    Start();
    suite.DrawInstalled = true;
    Put(Default("PUNCH1.wrd"), "default wrd");
    Put(tree.DataFile("PUNCH1.wrd"), "live wrd");
    const std::string liveMsr = Read(tree.DataFile("PUNCH1.msr"));
    const std::string liveTurret = Read(tree.DataFile("PUNCH1.trt"));
    const std::string defaultMch = Read(Default("PUNCH1.mch"));

    // A folder where a default belongs is no default: nothing is restored, and that is told.
    ASSERT_TRUE(RemoveFile(Default("PUNCH1.trt")));
    ASSERT_TRUE(MakeDirectories(Default("PUNCH1.trt")));
    auto failures = RestoreDefaultFiles(suite, ui);
    ASSERT_EQ(failures.size(), 1u) << RestoreFailureMessage(failures);
    EXPECT_EQ(failures[0].Text(), Default("PUNCH1.trt") + ": Is Not A File");
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.wrd")), "live wrd");
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.trt")), liveTurret);
    ASSERT_TRUE(std::filesystem::remove(Default("PUNCH1.trt")));
    Put(Default("PUNCH1.trt"), liveTurret);

    // A folder where the live file belongs cannot be replaced by a file: neither is any other.
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.mch")));
    ASSERT_TRUE(MakeDirectories(tree.DataFile("PUNCH1.mch")));
    failures = RestoreDefaultFiles(suite, ui);
    ASSERT_EQ(failures.size(), 1u) << RestoreFailureMessage(failures);
    EXPECT_EQ(failures[0].File, tree.DataFile("PUNCH1.mch")) << failures[0].Text();
    EXPECT_FALSE(failures[0].SystemCause.empty());
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.wrd")), "live wrd");
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.msr")), liveMsr);
    const std::string message = RestoreFailureMessage(failures);
    EXPECT_NE(message.find(tree.DataFile("PUNCH1.mch")), std::string::npos) << message;
    EXPECT_NE(message.find(failures[0].SystemCause), std::string::npos) << message;

    // Once the folder is gone, the whole set is restored.
    ASSERT_TRUE(std::filesystem::remove(tree.DataFile("PUNCH1.mch")));
    failures = RestoreDefaultFiles(suite, ui);
    EXPECT_TRUE(failures.empty()) << RestoreFailureMessage(failures);
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.wrd")), "default wrd");
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.mch")), defaultMch);

    // A default that is no file beside one that is missing: nothing is restored, and the message
    // says so before it names the file kept.
    Put(tree.DataFile("PUNCH1.wrd"), "live wrd");
    Put(tree.DataFile("PUNCH1.pst"), "live pst");
    ASSERT_TRUE(RemoveFile(Default("PUNCH1.pst")));
    ASSERT_TRUE(RemoveFile(Default("PUNCH1.trt")));
    ASSERT_TRUE(MakeDirectories(Default("PUNCH1.trt")));
    failures = RestoreDefaultFiles(suite, ui);
    EXPECT_EQ(RestoreFailureMessage(failures), "Defaults Not Restored !\n\n" + tree.DataFile("PUNCH1.pst") +
                                                   ": Kept, Its Default Is Missing : " + Default("PUNCH1.pst") + "\n" +
                                                   Default("PUNCH1.trt") + ": Is Not A File");
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.wrd")), "live wrd");
}

// Every file of the live set, with its content, to tell that a refused restore changed nothing.
std::map<std::string, std::string> LiveSet(const Suite& suite, const test::SuiteTree& tree) {
    std::map<std::string, std::string> files;
    for (const DirEntry& e : ListDirectory(tree.DataDirectory() + "Data"))
        if (!e.isDirectory) files[e.name] = ReadFileBytes(tree.DataDirectory() + "Data/" + e.name).value_or("");
    files["Tarnivex.cms"] = ReadFileBytes(suite.ProgramDirectory + "Tarnivex.cms").value_or("<missing>");
    return files;
}

// A damaged factory file was copied over the good one and reported restored; the front end
// then refused to start, and its Restore Defaults is in that same front end. A default is now
// read as the start-up reads it: a damaged one is refused, naming it, and nothing is replaced.
TEST_F(DataFilesTest, ADamagedDefaultIsRefusedAndNothingIsReplaced) {
    const char* const kinds[] = {"mch", "cms", "stn", "wrd"};
    for (const char* ext : kinds) {
        for (const test::DamagedVariant& v : test::AllDamage()) {
            SCOPED_TRACE(std::string(ext) + ", " + v.Name);
            Start();
            suite.DrawInstalled = true;
            const std::string factory = Default(std::string("PUNCH1.") + ext);
            const std::string good = Read(factory);
            // Live files that differ from the factory's, so that a replaced one shows.
            Put(tree.DataFile("PUNCH1.wrd"), "live wrd");
            Put(Default("PUNCH1.wrd"), "default wrd");
            ASSERT_TRUE(test::PutDamaged(factory, v.Kind, ext == std::string("wrd") ? "default wrd" : good));
            const auto before = LiveSet(suite, tree);

            const auto failures = RestoreDefaultFiles(suite, ui);
            const bool mustRefuse = v.Kind == test::Damage::Empty || v.Kind == test::Damage::Zeros ||
                                    v.Kind == test::Damage::JunkInMiddle || v.Kind == test::Damage::Folder;
            if (!failures.empty() || mustRefuse) {
                ASSERT_FALSE(failures.empty()) << "restored";
                EXPECT_EQ(failures.front().File, factory) << RestoreFailureMessage(failures);
                EXPECT_EQ(LiveSet(suite, tree), before) << RestoreFailureMessage(failures);
            } else {
                // What the checks let through is what the start-up takes.
                const bool wrd = ext == std::string("wrd");
                EXPECT_EQ(Read(tree.DataFile("PUNCH1.wrd")), wrd ? test::DamagedBytes(v.Kind, "default wrd") : "default wrd");
                Suite again;
                again.StartDirectory = tree.ProgramDirectory();
                const Status started = StartSuite(again);
                EXPECT_TRUE(started.Ok) << started.Text();
            }
            // The next case starts from the standard set.
            std::filesystem::remove_all(factory);
            Put(factory, good);
            for (const auto& [name, content] : before)
                if (name != "Tarnivex.cms") Put(tree.DataDirectory() + "Data/" + name, content);
        }
    }
}

// Damage that the readers alone let through: a station-type default cut to one byte read as no
// station types at all, settings written twice over read as their first copy, a file cut at a
// line end read as a shorter one. Every damaged default of the station types, the turret layout,
// the communications settings and the tool layouts is now refused, naming it, and nothing is
// replaced; the sample's own files are taken.
TEST_F(DataFilesTest, EveryDamageOfAStationCommsOrLayoutDefaultIsRefused) {
    using Make = std::string (*)(const std::string&);
    struct TextDamage {
        const char* name;
        test::Damage fixture;  // the fixture's variant, where `make` is none
        Make make;
    };
    const TextDamage damages[] = {
        {"sound", test::Damage::Empty, [](const std::string& w) { return w; }},
        {"empty", test::Damage::Empty, nullptr},
        {"cut at half", test::Damage::CutAtHalf, nullptr},
        {"cut to a few bytes", test::Damage::CutToFewBytes, nullptr},
        {"cut to one byte", test::Damage::Empty, [](const std::string& w) { return w.substr(0, 1); }},
        {"zeros", test::Damage::Zeros, nullptr},
        {"junk in the middle", test::Damage::JunkInMiddle, nullptr},
        {"a folder in its place", test::Damage::Folder, nullptr},
        {"repeated", test::Damage::Repeated, nullptr},
        {"written twice", test::Damage::Empty, [](const std::string& w) { return w + w; }},
        {"cut at a line end", test::Damage::Empty,
         [](const std::string& w) {
             const std::size_t at = w.find('\n', w.size() / 2);
             return w.substr(0, at == std::string::npos ? w.size() / 2 : at + 1);
         }},
        {"last line cut in its middle", test::Damage::Empty,
         [](const std::string& w) {
             const std::size_t start = w.rfind('\n', w.size() - 3) + 1;
             return w.substr(0, start + (w.size() - 2 - start) / 2);
         }},
        {"control characters inside", test::Damage::Empty,
         [](const std::string& w) {
             std::string bytes = w;
             for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 6; ++i) bytes[i] = "\x01\x02\x1b"[i % 3];
             return bytes;
         }},
        {"junk after the end", test::Damage::Empty, [](const std::string& w) { return w + "1, 2, 3\r\n"; }},
    };
    const std::string sample = std::string(TARNIVEX_SOURCE_DIR) + "/data/sample/data/Data/PUNCH1.";
    struct Restored {
        std::string name;  // in the defaults folder
        std::string whole;
    };
    const std::vector<Restored> files = {
        {"PUNCH1.stn", Read(sample + "stn")}, {"PUNCH1.trt", Read(sample + "trt")},
        {"PUNCH1.cms", Read(sample + "cms")}, {"Tarnivex.cms", WholeCms("19200")},
        {"PUNCH1.lyt", Read(sample + "lyt")},
    };
    for (const Restored& file : files) {
        for (const TextDamage& damage : damages) {
            SCOPED_TRACE(file.name + ", " + damage.name);
            Start();
            suite.DrawInstalled = true;
            for (const Restored& other : files) Put(Default(other.name), other.whole);
            const std::string factory = Default(file.name);
            if (damage.make) {
                Put(factory, damage.make(file.whole));
            } else {
                ASSERT_TRUE(test::PutDamaged(factory, damage.fixture, file.whole));
            }
            const auto before = LiveSet(suite, tree);

            const auto failures = RestoreDefaultFiles(suite, ui);
            if (damage.make && std::string(damage.name) == "sound") {
                EXPECT_TRUE(failures.empty()) << RestoreFailureMessage(failures);
                EXPECT_EQ(Read(file.name == "Tarnivex.cms" ? tree.ProgramDirectory() + file.name : tree.DataFile(file.name)),
                          file.whole);
            } else {
                ASSERT_FALSE(failures.empty()) << "restored";
                EXPECT_EQ(failures.front().File, factory) << RestoreFailureMessage(failures);
                EXPECT_EQ(LiveSet(suite, tree), before) << RestoreFailureMessage(failures);
                const std::string message = RestoreFailureMessage(failures);
                EXPECT_NE(message.find(factory), std::string::npos) << message;
            }
            std::filesystem::remove_all(factory);
            for (const auto& [name, content] : before)
                if (name != "Tarnivex.cms") Put(tree.DataDirectory() + "Data/" + name, content);
            if (before.at("Tarnivex.cms") != "<missing>") Put(tree.ProgramDirectory() + "Tarnivex.cms", before.at("Tarnivex.cms"));
        }
    }
}

// The observer that ends the process after its third file was put in place.
int renamesBeforeDeath = 0;
void DieAfterThirdRename(CommitPoint point, const std::string&) {
    if (point == CommitPoint::AfterRename && ++renamesBeforeDeath == 3) _exit(9);
}

// Killed while the files are put in place, a restore left some files factory and the rest the
// user's. The front end's next start completes it and says so.
TEST_F(DataFilesTest, ARestoreKilledHalfWayIsCompletedByTheNextStart) {
    Start();
    suite.DrawInstalled = true;
    const char* const touched[] = {"msr", "wrd", "tme", "usr", "arp"};
    for (const char* ext : touched) {
        Put(Default(std::string("PUNCH1.") + ext), std::string("default ") + ext + "\r\n******\r\n");
        Put(tree.DataFile(std::string("PUNCH1.") + ext), std::string("live ") + ext + "\r\n******\r\n");
    }
    Put(Default("PUNCH1.msr"), "Measurement System (Metric / Imperial) : Imperial\r\n******\r\n");
    {
        test::ForkedChild child([&] {
            SetCommitObserver(&DieAfterThirdRename);
            (void)RestoreDefaultFiles(suite, ui);
            return 0;
        });
        const ProcessEnd end = child.Wait();
        ASSERT_EQ(end.Status, 9) << end.Text() << ": the restore ended before the chosen point";
    }
    // The files are put in place in list order: "arp" was, "wrd" was not.
    ASSERT_EQ(Read(tree.DataFile("PUNCH1.arp")), "default arp\r\n******\r\n");
    ASSERT_EQ(Read(tree.DataFile("PUNCH1.wrd")), "live wrd\r\n******\r\n");

    test::ScriptedUi told;
    told.AllowUnexpected();
    Suite next;
    next.StartDirectory = tree.ProgramDirectory();
    ASSERT_TRUE(LoadSettings(next, told, nullptr).Ok);
    for (const char* ext : {"wrd", "tme", "usr", "arp"})
        EXPECT_EQ(Read(tree.DataFile(std::string("PUNCH1.") + ext)), std::string("default ") + ext + "\r\n******\r\n")
            << ext;
    EXPECT_TRUE(next.Imperial);
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_NE(told.messages[0].text.find(tree.DataFile("PUNCH1.wrd")), std::string::npos) << told.messages[0].text;
}

// Killed before its files stood, a restore left its temporaries among the data files, and
// every later start kept them. The front end's start now removes them; the files are the user's.
TEST_F(DataFilesTest, ARestoreKilledBeforeItsFilesStoodLeavesNoTemporariesAfterTheStart) {
    Start();
    suite.DrawInstalled = true;
    Put(Default("PUNCH1.wrd"), "default wrd\r\n");
    Put(tree.DataFile("PUNCH1.wrd"), "live wrd\r\n");
    const Paths before = Tree(tree.DataDirectory() + "Data");
    {
        test::ForkedChild child([&] {
            SetCommitObserver([](CommitPoint point, const std::string&) {
                if (point == CommitPoint::BeforeRename) _exit(9);
            });
            (void)RestoreDefaultFiles(suite, ui);
            return 0;
        });
        ASSERT_EQ(child.Wait().Status, 9);
    }
    ASSERT_NE(Tree(tree.DataDirectory() + "Data"), before) << "the restore left nothing to remove";
    test::ScriptedUi quiet;
    Suite next;
    next.StartDirectory = tree.ProgramDirectory();
    ASSERT_TRUE(LoadSettings(next, quiet, nullptr).Ok);
    EXPECT_EQ(Tree(tree.DataDirectory() + "Data"), before);
    EXPECT_EQ(Read(tree.DataFile("PUNCH1.wrd")), "live wrd\r\n");
}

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

// A stand-in reader: records its arguments and current folder.
std::string WriteRecordingProgram(const test::TempDir& dir, const std::string& name, const std::string& record) {
    const std::string path = dir.Write(name, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > \"" +
                                                 record + ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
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

TEST_F(DataFilesTest, HelpOpensTheManualInTheReaderOrSaysWhyNot) {
    Start();
    const std::string manual = dir / "manuals/Frontend.pdf";
    const std::string reader = WriteRecordingProgram(dir, "bin/reader", dir / "reader.txt");
    const std::string notRunnable = dir.Write("bin/plain", "not a program");
    struct Case {
        const char* name;
        std::string reader;
        bool manual;
        std::string message;  // "" when the reader starts
    };
    const Case cases[] = {
        {"no reader configured", "", true, "PDF Reader Has Not Been Found !"},
        {"reader missing", dir / "bin/none", true, "PDF Reader Has Not Been Found !"},
        {"manual missing", reader, false, "Tarnivex Manual is Unavailable !"},
        {"reader cannot run", notRunnable, true, "The Manual Cannot Be Opened !"},
        {"reader started", reader, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFile(manual);
        if (c.manual) Put(manual, "%PDF");
        suite.PdfReaderPath = c.reader;
        suite.ManualsDirectory = dir / "manuals/";
        test::ScriptedUi ui;
        if (!c.message.empty()) ui.Answer(MessageAnswer::Ok);
        OpenFrontEndManual(suite, ui);
        if (c.message.empty()) {
            EXPECT_TRUE(ui.messages.empty());
            for (int i = 0; i < 500 && !FileExists(dir / "reader.txt"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto lines = ReadTextLines(dir / "reader.txt").value_or(std::vector<std::string>{});
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0], "1");
            EXPECT_EQ(lines[1], manual);
            EXPECT_EQ(WithTrailingSlash(lines[2]), tree.ProgramDirectory());
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text.substr(0, c.message.size()), c.message);
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        if (c.reader == notRunnable) {
            EXPECT_NE(ui.messages[0].text.find(notRunnable), std::string::npos) << ui.messages[0].text;
            EXPECT_NE(ui.messages[0].text.find("Permission denied"), std::string::npos) << ui.messages[0].text;
        }
    }
    EXPECT_FALSE(FileExists(dir / "bin/none"));
}

}  // namespace
}  // namespace tarnivex
