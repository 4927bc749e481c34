/*
 * Exercises the decisions behind the import and export dialogs without a window: a choice is
 * filled in as a user would leave it, and the functions that take, check and carry it out are
 * called directly. They work on a Suite, whose job directory, program drive and saved settings are
 * then compared. Questions and notices go to a scripted UI, with the answers set beforehand.
 * Carrying out a choice returns the field to stay on, or nothing when the dialog may close.
 */
#include "frontend/transfer_dialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/suite.h"
#include "fixtures/choice_check.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/front_end_settings.h"
#include "common/files/job_transfer.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// The usual two-machine tree, machine 1 (PUNCH1) current in job directory "Tarnivex"; "Other"
// is a second job directory, "A:" a floppy drive whose folder is there only when a test makes it.
class TransferDialogTest : public ::testing::Test {
protected:
    // The test framework runs this before each test, and the import cases call it again by hand,
    // so it has to work on a tree that already exists.
    void SetUp() override {
        tree.Standard();
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Tarnivex"));
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Other"));
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(LoadSettings(suite, ui, nullptr).Ok);
        // No test here creates that folder, so choosing "A: [Floppy Disk]" meets a drive that is
        // not ready.
        suite.Devices.SetDrive("A:", dir / "floppy");
    }
    // Ends in a slash, so a file name can be appended directly.
    std::string Job(const std::string& directory) const { return tree.JobRoot() + "PUNCH1/" + directory + "/"; }
    std::string ConfigLine5() const {
        const auto lines = ReadTextLines(tree.ProgramDirectory() + "Tarnivex.cfg");
        return lines && lines->size() >= 5 ? (*lines)[4] : "<none>";
    }

    // Must stay above tree, which is built from it.
    test::TempDir dir;
    test::SuiteTree tree{dir};
    Suite suite;
    test::ScriptedUi ui;
};

TEST_F(TransferDialogTest, ImportRefusesInThePartsOrderAndTakesTheDirectoryBeforeTheFiles) {
    struct Case {
        const char* name;
        std::string directory;
        std::vector<std::string> files;
        std::string message;  // "" taken
        ImportField focus;
        std::string current;  // the job directory afterwards
    };
    const Case cases[] = {
        {"a drive that is not ready", "A: [Floppy Disk]", {"P.prg"}, "Target Disk Not Ready !",
         ImportField::DirectoryList, "Tarnivex"},
        {"no directory", "", {"P.prg"}, "No Target Directory Selected !", ImportField::DirectoryList, "Tarnivex"},
        // The directory is taken even when no file is selected.
        {"no file", "Other", {}, "No Files Selected !", ImportField::FileList, "Other"},
        {"taken", "Other", {"P.prg"}, "", ImportField::FileList, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads the settings afresh for each case. Without this the last case would start with
        // "Other" already current from the one before, and would pass even if the call took no
        // directory.
        SetUp();
        ImportChoice choice;
        choice.Directory = c.directory;
        choice.Files = c.files;
        test::ExpectChoice(TakeImportChoice(suite, choice), c.message, c.focus);
        EXPECT_EQ(suite.JobDirectoryName, c.current);
        // The directory must be in the configuration file by the time the call returns.
        EXPECT_EQ(ConfigLine5(), c.current);
    }
}

TEST_F(TransferDialogTest, ImportAsksOnceCountsAndRemembersWhereItCameFrom) {
    dir.Write("source/A.prg", "%\r\n");
    dir.Write("source/B.prg", "%\r\n");
    ImportChoice choice{"Tarnivex", {"A.prg", "B.prg"}, dir / "source/"};

    // No: nothing imported, the dialog closes all the same.
    ui.Answer(MessageAnswer::No);
    EXPECT_FALSE(ImportChosenFiles(suite, ui, choice).has_value());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Import 2 Files\nTo \"Tarnivex\" ?"});
    EXPECT_FALSE(FileExists(Job("Tarnivex") + "A.prg"));
    // The source folder is remembered even though the answer was No.
    EXPECT_EQ(suite.ProgramDrive, dir / "source/");

    ui.messages.clear();
    // Two answers in order: one for the question, one for the notice with the count.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(ImportChosenFiles(suite, ui, choice).has_value());
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Import 2 Files\nTo \"Tarnivex\" ?", "2 Files Imported !"}));
    EXPECT_TRUE(FileExists(Job("Tarnivex") + "A.prg"));
    EXPECT_TRUE(FileExists(Job("Tarnivex") + "B.prg"));

    // A source that went away after the choice: the dialog stays on the drive list.
    ui.messages.clear();
    // Emptied first, so that a failed import which still stored its source would show below.
    suite.ProgramDrive.clear();
    choice = ImportChoice{"Tarnivex", {"A.prg"}, dir / "gone/"};
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(ImportChosenFiles(suite, ui, choice), ImportField::DriveList);
    // The question comes before the notice about the source, and it names a lone file where two
    // were counted.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Import \"A.prg\"\nTo \"Tarnivex\" ?", "Disc Not Ready !"}));
    EXPECT_EQ(suite.ProgramDrive, "");
}

TEST_F(TransferDialogTest, ExportChecksTheChoiceBeforeAnyWork) {
    struct Case {
        const char* name;
        TransferListStyle style;
        std::vector<std::string> names;
        std::string newName;
        ExportFormat format;
        bool extensionEnabled;
        std::string extension;
        std::string message;  // "" passes
        ExportField focus;
    };
    // The longest new name accepted in the normal format; one more "n" is refused.
    const std::string long64(64, 'n');
    const auto one = TransferListStyle::OneUnderNewName, several = TransferListStyle::Several;
    const auto normal = ExportFormat::Normal, eight = ExportFormat::EightCharacter, lookup = ExportFormat::Lookup;
    // Each row breaks one rule or sits just inside it. The new name matters only in the one-file
    // style, so a row for several files passes with an empty one. In 8 Character format eight
    // characters pass and nine fail, and an empty extension is accepted.
    const Case cases[] = {
        {"several, none selected", several, {}, "", normal, true, "prg", "No Files Selected !", ExportField::FileList},
        {"one, none selected", one, {}, "X", normal, true, "prg", "No File Selected !", ExportField::FileList},
        {"no new name", one, {"Part"}, "", normal, true, "prg", "Invalid Filename !", ExportField::NameBox},
        {"nine characters in 8 Character", one, {"Part"}, "ABCDEFGHI", eight, true, "prg", "Invalid Filename !",
         ExportField::NameBox},
        {"eight characters in 8 Character", one, {"Part"}, "ABCDEFGH", eight, true, "prg", "", ExportField::FileList},
        {"64 characters", one, {"Part"}, long64, normal, true, "prg", "", ExportField::FileList},
        {"65 characters", one, {"Part"}, long64 + "n", normal, true, "prg", "Invalid Filename !", ExportField::NameBox},
        {"a path as the new name", one, {"Part"}, "../Part", normal, true, "prg", "Invalid Filename !",
         ExportField::NameBox},
        {"a path as the extension", several, {"Part"}, "", normal, true, "x/y", "Invalid Filename !",
         ExportField::ExtensionBox},
        // Lookup writes no extension: its box is off and not looked at.
        {"an unused extension", several, {"Part"}, "", lookup, false, "x/y", "", ExportField::FileList},
        {"no extension", several, {"Part", "Plate"}, "", normal, true, "", "", ExportField::FileList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportChoice choice;
        choice.ListStyle = c.style;
        choice.Names = c.names;
        choice.NewName = c.newName;
        choice.OutputFormat = c.format;
        choice.ExtensionEnabled = c.extensionEnabled;
        choice.Extension = c.extension;
        test::ExpectChoice(CheckExportChoice(choice), c.message, c.focus);
    }
}

TEST_F(TransferDialogTest, ExportTakesTheListedDirectoryUnlessItsDriveIsNotReady) {
    // Kept in a variable because the call may change it: a refusal empties it.
    std::string selected = "Other";
    EXPECT_TRUE(TakeExportDirectory(suite, ui, selected));
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(ConfigLine5(), "Other");

    // A floppy that is not ready leaves nothing to export from: a beep, no message.
    selected = "A: [Floppy Disk]";
    EXPECT_FALSE(TakeExportDirectory(suite, ui, selected));
    EXPECT_EQ(selected, "");
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(suite.JobDirectoryName, "Other");
}

TEST_F(TransferDialogTest, ExportAsksForTheOldNameWritesUnderTheNewOneAndRemembersTheSettings) {
    // Both files belong to the job "Part", so the export has a drawing to leave out.
    dir.Write("jobs/PUNCH1/Tarnivex/Part.prg", "%\r\nG90\r\n%\r\n");
    dir.Write("jobs/PUNCH1/Tarnivex/Part.drw", "drawing");
    ASSERT_TRUE(MakeDirectories(dir / "out"));
    ExportChoice choice;
    choice.ListStyle = TransferListStyle::OneUnderNewName;
    choice.Names = {"Part"};
    choice.NewName = "Partx";
    choice.OutputFormat = ExportFormat::EightCharacter;
    choice.Extension = "tap";
    choice.ExtensionEnabled = true;
    choice.FileKinds = ProgramFiles;
    choice.TargetFolder = dir / "out/";
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_FALSE(ExportChosenJobs(suite, ui, choice).has_value());
    // The question names the job as listed, "Part", although the file is written as Partx.tap,
    // with both name and extension replaced.
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{"Export \"Part\"\nTo \"" + dir / "out/" + "\" ?", "1 File Exported !"}));
    EXPECT_TRUE(FileExists(dir / "out/Partx.tap"));
    EXPECT_FALSE(FileExists(dir / "out/Partx.drw"));  // programs only
    // The saved values are checked twice, through the reader and below as raw lines, so a mistake
    // made alike in writing and reading would still show.
    const ExportSettings settings = ReadExportSettings(suite);
    EXPECT_EQ(settings.OutputFormat, ExportFormat::EightCharacter);
    EXPECT_EQ(settings.Extension, "tap");
    // A literal rather than ProgramFiles, so a change of the stored value is noticed.
    EXPECT_EQ(settings.FileKinds, 2);
    EXPECT_EQ(settings.TargetFolder, dir / "out/");
    // The list style is written for the next start, not read back (the menu entry decides it).
    EXPECT_EQ(ReadTextLines(ExportSettingsPath(suite)).value_or(std::vector<std::string>{}),
              (std::vector<std::string>{"1", "tap", "2", "1", dir / "out/", "******"}));
    EXPECT_EQ(suite.ProgramDrive, dir / "out/");

    // A target whose drive is gone: the dialog stays on the drive list and remembers nothing.
    ui.messages.clear();
    // Only the target folder and the emptied drive differ from the successful run, so the failure
    // comes from the folder.
    suite.ProgramDrive.clear();
    choice.TargetFolder = dir / "gone/";
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(ExportChosenJobs(suite, ui, choice), ExportField::DriveList);
    EXPECT_EQ(ui.messages.back().text, "Disc Not Ready !");
    EXPECT_EQ(suite.ProgramDrive, "");
    // The earlier target is still the saved one: a failed export does not overwrite the settings.
    EXPECT_EQ(ReadExportSettings(suite).TargetFolder, dir / "out/");
}

}  // namespace
}  // namespace tarnivex
