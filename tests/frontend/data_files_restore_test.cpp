// Restore Defaults that cannot finish: a file that cannot be put in place, damaged defaults, and a
// restore killed half way, which the next start completes.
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

}  // namespace
}  // namespace tarnivex
