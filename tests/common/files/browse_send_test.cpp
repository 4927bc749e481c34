/*
 * Checks what the browse dialog works from: the folder and pattern it starts with, how they are
 * saved, and its lists of drives, folders, files and patterns. The state lives in a file named
 * DataPrefix plus "brs", with the path on the first line and the pattern on the second. The
 * fixture maps two drives into a temporary folder, and a remembered folder whose drive is not
 * ready gives way to the root of the program folder's drive.
 */
#include "common/files/browse_send.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The program folder lies on drive E:, mapped to a folder of its own; drive F: is mapped to a
// folder that is not there (a drive that is not ready).
struct BrowseFixture {
    test::TempDir dir;
    Suite suite;
    std::string eRoot;

    BrowseFixture() {
        eRoot = dir.Path() + "e/";
        MakeDirectories(eRoot + "Tarnivex/Data");
        suite.ProgramDirectory = eRoot + "Tarnivex/";
        suite.DataPrefix = eRoot + "Tarnivex/Data/PUNCH1.";
        suite.Devices.SetDrive("E:", dir.Path() + "e");
        suite.Devices.SetDrive("F:", dir.Path() + "missing");
    }
    // ASSERT_TRUE needs a void function, and on failure it returns from State alone; the calling
    // test goes on.
    void State(const std::string& bytes) const { ASSERT_TRUE(ReplaceFile(suite.DataPrefix + "brs", bytes).Ok); }
};

TEST(BrowseStateTest, WhereTheDialogOpens) {
    struct Case {
        const char* what;
        const char* file;  // nullptr: no state file
        std::string path;  // "" for the root of the program folder's drive
        const char* pattern;
    };
    BrowseFixture probe;
    const std::string jobs = probe.eRoot + "Jobs/";
    // JOBS and MISSING are placeholders, because each case gets a fixture with its own temporary
    // folder, whose path is not known when the table is built.
    const Case cases[] = {
        {"no state file", nullptr, "", "*.prg"},
        {"both lines, trimmed, the pattern in lower case", "  JOBS  \r\n  *.TAP \r\n", "JOBS", "*.tap"},
        {"a short file keeps the start pattern", "JOBS\r\n", "JOBS", "*.prg"},
        {"an empty file", "", "", "*.prg"},
        {"a blank pattern stays blank", "JOBS\r\n   \r\n", "JOBS", ""},
        {"a folder on a drive that is not ready", "MISSING\r\n*.nc\r\n", "", "*.nc"},
    };
    for (const Case& c : cases) {
        BrowseFixture f;
        MakeDirectories(f.eRoot + "Jobs");
        const std::string missing = f.dir.Path() + "missing/x/";
        auto expand = [&](std::string text) {
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"JOBS", f.eRoot + "Jobs/"},
                                           {"MISSING", missing}}) {
                const auto at = text.find(from);
                if (at != std::string::npos) text.replace(at, from.size(), to);
            }
            return text;
        };
        // A null pointer leaves the state file out, while an empty string writes a file of no
        // bytes.
        if (c.file) f.State(expand(c.file));
        const BrowseState state = LoadBrowseState(f.suite);
        EXPECT_EQ(state.BrowsePath, c.path.empty() ? f.eRoot : expand(c.path)) << c.what;
        EXPECT_EQ(state.BrowsePattern, c.pattern) << c.what;
    }
}

TEST(BrowseStateTest, WithoutMappedDrivesTheRootIsHome) {
    test::TempDir dir;
    Suite suite;
    suite.ProgramDirectory = dir.Path();
    suite.DataPrefix = dir.Path() + "PUNCH1.";
    // With no drive mapped, the program folder has no drive root to offer, so home is the file
    // system root.
    EXPECT_EQ(BrowseHome(suite), "/");
    EXPECT_EQ(LoadBrowseState(suite).BrowsePath, "/");
}

TEST(BrowseStateTest, SavedStateIsTwoLinesReadBackAsWritten) {
    BrowseFixture f;
    ASSERT_TRUE(SaveBrowseState(f.suite, {f.eRoot + "Jobs/", "*.nc"}).Ok);
    EXPECT_EQ(f.dir.Read("e/Tarnivex/Data/PUNCH1.brs"), f.eRoot + "Jobs/\r\n*.nc\r\n");
    const BrowseState state = LoadBrowseState(f.suite);
    EXPECT_EQ(state.BrowsePath, f.eRoot + "Jobs/");
    EXPECT_EQ(state.BrowsePattern, "*.nc");
}

TEST(BrowsePatternTest, TheBoxListsARememberedPatternFirst) {
    const std::vector<std::string> standard = {"*.prg", "*.tap", "*.*"};
    EXPECT_EQ(PatternEntries(""), standard);
    // A pattern already in the standard list is neither repeated nor moved up: *.tap stays second.
    for (const char* p : {"*.prg", "*.tap", "*.*"}) EXPECT_EQ(PatternEntries(p), standard) << p;
    EXPECT_EQ(PatternEntries("p*.nc"), (std::vector<std::string>{"p*.nc", "*.prg", "*.tap", "*.*"}));
}

TEST(BrowsePatternTest, PatternsMatchIgnoringCaseAndDotStarTakesEveryFile) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"PART1.TAP", "*.tap", true},   {"part1.tap", "*.TAP", true},  {"PART1.TAP", "*.prg", false},
        {"README", "*.*", true},        {"a.b.c", "*.*", true},        {"README", "*.prg", false},
        {"PART", "PART.*", true},       {"PARTS", "PART.*", false},    {"PART.NC", "PART.*", true},
        {"P12.PRG", "P??.prg", true},   {"P123.PRG", "P??.prg", false}, {".hidden", "*.*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowsePatternMatches(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(BrowsePatternTest, AFolderListsItsMatchingFilesAndNotItsFolders) {
    test::TempDir dir;
    for (const char* f : {"b.PRG", "A.prg", "c.tap", "NOEXT"}) dir.Write(std::string("D/") + f, "x");
    MakeDirectories(dir.Path() + "D/sub.prg");
    MakeDirectories(dir.Path() + "D/Zeta");
    EXPECT_EQ(BrowseFiles(dir.Path() + "D", "*.prg"), (std::vector<std::string>{"A.prg", "b.PRG"}));
    // Names sort ignoring case, since by byte value NOEXT would come before b.PRG. Spaces around
    // the pattern are dropped.
    EXPECT_EQ(BrowseFiles(dir.Path() + "D", " *.* "), (std::vector<std::string>{"A.prg", "b.PRG", "c.tap", "NOEXT"}));
    EXPECT_TRUE(BrowseFiles(dir.Path() + "D", "").empty());
    EXPECT_TRUE(BrowseFiles(dir.Path() + "nowhere", "*.*").empty());
    EXPECT_EQ(SubFolders(dir.Path() + "D"), (std::vector<std::string>{"sub.prg", "Zeta"}));
}

TEST(BrowseDriveTest, TheRootAndTheMappedDrives) {
    BrowseFixture f;
    const auto drives = BrowseDrives(f.suite);
    // Stops here on a wrong count, since the lines below index up to 2. F: is listed although its
    // folder is not there.
    ASSERT_EQ(drives.size(), 3u);  // "/", E:, F:
    EXPECT_EQ(drives[0].Text, "/");
    EXPECT_EQ(drives[0].Root, "/");
    EXPECT_EQ(drives[1].Text, "e: [" + f.eRoot + "]");
    EXPECT_EQ(drives[1].Root, f.eRoot);
    EXPECT_EQ(drives[2].Root, f.dir.Path() + "missing/");
    // This path lies under both "/" and the root of E:, and the mapped drive wins.
    EXPECT_EQ(DriveIndexOf(drives, f.suite, f.eRoot + "Tarnivex/"), 1);
    EXPECT_EQ(DriveIndexOf(drives, f.suite, "/usr/"), 0);
    EXPECT_TRUE(PathDriveReady(f.suite, "/usr/"));
    // The folder "anything" was not created: readiness goes by the drive's root, not by the path
    // itself.
    EXPECT_TRUE(PathDriveReady(f.suite, f.eRoot + "anything/"));
    EXPECT_FALSE(PathDriveReady(f.suite, f.dir.Path() + "missing/"));
}

}  // namespace
}  // namespace tarnivex
