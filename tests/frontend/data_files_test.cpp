// The front end's data files: every entry names its file, Restore Defaults copies the factory's over
// the live ones, and Help opens the manual. (Restores that fail or die, and the export, are tested
// beside this file.)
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

// Swaps the first occurrence alone and returns the text unchanged when `from` isn't in it, so the
// caller gets no sign that nothing was replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A stand-in reader: records its arguments and current folder.
std::string WriteRecordingProgram(const test::TempDir& dir, const std::string& name, const std::string& record) {
    // The script writes to a ".part" file and renames it when done, so a test that polls for the
    // record never reads half of it. The lines are the argument count, each argument, then the
    // current folder: one argument makes three lines. The chmod below is what lets the script be
    // started.
    const std::string path = dir.Write(name, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > \"" +
                                                 record + ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Checks the table in both directions: each listed key gives its path, and the menu's own keys are
// then counted against the table, so an entry added to the menu without a row here fails.
TEST_F(DataFilesTest, EveryDataFileEntryNamesItsFile) {
    Start();
    const std::string p = tree.ProgramDirectory();
    // The stem keeps its dot, so the rows below add just the extension: d + "msr" ends in
    // "PUNCH1.msr". Rows built on p lie in the program folder instead and don't carry the
    // machine's name.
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
    // A search from the right that may start no later than position 0 can match only at the front,
    // so this is a prefix test. The set counts a key once even if the menu lists it twice.
    for (const MenuDefinition& def : FrontEndMenuDefinitions())
        if (def.Kind == MenuKind::Item && def.Key.rfind("DataFile", 0) == 0) menuKeys.insert(def.Key);
    EXPECT_EQ(menuKeys.size(), cases.size());
    for (const auto& key : menuKeys) EXPECT_FALSE(DataFilePath(suite, key).empty()) << key;
    // A number past the last entry of its group, and a menu key of another kind, both give an
    // empty path rather than a guess.
    EXPECT_EQ(DataFilePath(suite, "DataFileGeneral(4)"), "");
    EXPECT_EQ(DataFilePath(suite, "RestoreDefaults"), "");
}

// Runs the same restore with and without the drawing package. The two ".cms" files come back in
// both rounds; msr, xtr and lsr come back only with the package. Each live file starts as "live",
// so whatever still reads "live" afterwards was left alone.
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
        // A different value from the one above, so a restore that mixed up the two ".cms" defaults
        // would fail the comparisons.
        const std::string defaultReceive = WholeCms("19200");
        // Has to be read before the loop below overwrites this same file with "live".
        const std::string defaultMsr = Replaced(Read(tree.DataFile("PUNCH1.msr")), "Metric", "Imperial");
        for (const char* ext : {"cms", "msr", "xtr", "lsr", "pst"}) Put(tree.DataFile(std::string("PUNCH1.") + ext), "live");
        Put(tree.ProgramDirectory() + "Tarnivex.cms", "live");
        // Another machine's file, with a default of its own put in place below: it must stay as it
        // is, since the restore covers the current machine's stem.
        Put(tree.DataFile("COMBI1.msr"), "other machine");
        Put(Default("PUNCH1.cms"), defaultCms);
        Put(Default("Tarnivex.cms"), defaultReceive);
        Put(Default("PUNCH1.msr"), defaultMsr);
        Put(Default("punch1.XTR"), "default xtr");  // letter case of an old installation
        Put(Default("PUNCH1.lsr"), "default lsr");
        Put(Default("COMBI1.msr"), "default other");
        // Asserted because a default left here would simply be restored, and the missing-default
        // case would go untested.
        ASSERT_TRUE(RemoveFile(Default("PUNCH1.pst")));

        // A missing default doesn't end the restore: it comes back as an entry in the list while
        // the other files are still copied.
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
            // Stops the test here on a wrong count, since the next lines index the first entry.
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
        // The folder listing gives each name as it is spelled on disk. The default was
        // "punch1.XTR", so a restore that took over the default's name would show up here.
        for (const DirEntry& e : ListDirectory(tree.DataDirectory() + "Data")) names.insert(e.name);
        EXPECT_EQ(names.count("PUNCH1.xtr"), 1u);
        EXPECT_EQ(names.count("punch1.XTR"), 0u);
    }
}

// Each case breaks one condition of opening the manual and expects the message for it; the last
// breaks none and checks what the reader was started with.
TEST_F(DataFilesTest, HelpOpensTheManualInTheReaderOrSaysWhyNot) {
    Start();
    const std::string manual = dir / "manuals/Frontend.pdf";
    const std::string reader = WriteRecordingProgram(dir, "bin/reader", dir / "reader.txt");
    // Written without execute permission, which is where the "Permission denied" checked further
    // down comes from.
    const std::string notRunnable = dir.Write("bin/plain", "not a program");
    struct Case {
        const char* name;
        std::string reader;
        bool manual;
        std::string message;  // "" when the reader starts
    };
    // The missing-manual case uses the working reader, so the manual alone can be the cause of its
    // message. The reader gets to run only in the last case, so the record can't be left over from
    // an earlier one.
    const Case cases[] = {
        {"no reader configured", "", true, "PDF Reader Has Not Been Found !"},
        {"reader missing", dir / "bin/none", true, "PDF Reader Has Not Been Found !"},
        {"manual missing", reader, false, "Tarnivex Manual is Unavailable !"},
        {"reader cannot run", notRunnable, true, "The Manual Cannot Be Opened !"},
        {"reader started", reader, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the manual of the round before; otherwise the missing-manual case would still
        // find it.
        RemoveFile(manual);
        if (c.manual) Put(manual, "%PDF");
        suite.PdfReaderPath = c.reader;
        suite.ManualsDirectory = dir / "manuals/";
        // Hides the fixture's ui with a fresh one, so the message count starts at zero in each
        // case.
        test::ScriptedUi ui;
        if (!c.message.empty()) ui.Answer(MessageAnswer::Ok);
        OpenFrontEndManual(suite, ui);
        if (c.message.empty()) {
            EXPECT_TRUE(ui.messages.empty());
            // The call doesn't wait for the reader, so the record is polled for: 500 tries of 10
            // ms, about 5 seconds at most. If it never appears, the empty list read below fails
            // the size check.
            for (int i = 0; i < 500 && !FileExists(dir / "reader.txt"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto lines = ReadTextLines(dir / "reader.txt").value_or(std::vector<std::string>{});
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0], "1");
            EXPECT_EQ(lines[1], manual);
            // pwd prints the folder without a closing slash, while the program directory has one.
            EXPECT_EQ(WithTrailingSlash(lines[2]), tree.ProgramDirectory());
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1u);
        // Compares the beginning only, because the text may go on with details, as it does for the
        // reader that cannot run.
        EXPECT_EQ(ui.messages[0].text.substr(0, c.message.size()), c.message);
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        if (c.reader == notRunnable) {
            EXPECT_NE(ui.messages[0].text.find(notRunnable), std::string::npos) << ui.messages[0].text;
            EXPECT_NE(ui.messages[0].text.find("Permission denied"), std::string::npos) << ui.messages[0].text;
        }
    }
    // Trying a reader that isn't there must not leave a file at its path.
    EXPECT_FALSE(FileExists(dir / "bin/none"));
}

}  // namespace
}  // namespace tarnivex
