#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "fixtures/event_wait.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/sim_control.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "frontend/data_files.h"
#include "frontend/forms/background_receiver.h"
#include "common/forms/edit_form.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

std::vector<std::string> TextCms(int port) {
    return {"Protocol : Standard RS232", "Port : " + std::to_string(port), "9600", "N", "8", "1", "Handshake :",
            "Start : AUTO", "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :",
            "Never Send :", "Drop :", "Time Out : 10000"};
}

// The usual suite on PUNCH1; the background receive listens on COM5 (a simulated control),
// drive A is the folder "floppy" of the test. The text editor is a stand-in that records the
// file it is given and runs for as long as "hold" exists in its current folder (ten seconds at
// most, so that a wait that lets no events through fails instead of hanging).
class FrontEndSetupTest : public ::testing::Test {
protected:
    FrontEndSetupTest() : tree(dir) {
        test::FormsApp();
        // Window events flow on every pass of a wait; onWait runs after them.
        test::LetWindowEventsFlow(ui);
        tree.Standard();
        const std::string p = tree.ProgramDirectory();
        test::SuiteTree::WriteLines(p + "Devices.cfg",
                                    {"COM5, " + control.DevicePath(), "A:, " + Floppy(), "******"});
        test::SuiteTree::WriteLines(p + "Tarnivex.cms", TextCms(5));
        const std::string editor = dir.Write("bin/waitedit",
                                             "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                             "echo \"$#|$1|$(wc -c < \"$1\")\" >> \"" + (dir / "edits.txt") + "\"\n"
                                             "n=0; while [ -e hold ] && [ $n -lt 1000 ]; do sleep 0.01; n=$((n+1)); done\n");
        ::chmod(editor.c_str(), 0755);
        test::SuiteTree::WriteLines(p + "Editor.cfg", {editor, "******"});
        suite.StartDirectory = p;
    }
    void Load() {
        window = std::make_unique<FrontEnd>(suite, ui);
        const Status s = window->Form_Load();
        ASSERT_TRUE(s.Ok) << s.Text();
        MakeDirectories(suite.JobDirectory);
        window->show();
        QCoreApplication::processEvents();
    }
    void Click(const std::string& key) {
        QAction* action = window->MenuAction(key);
        ASSERT_NE(action, nullptr) << key;
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << key;
        action->trigger();
        QCoreApplication::processEvents();  // the handler runs queued
    }
    bool MenusEnabled() const { return window->MenuAction("FileMenu")->isEnabled(); }
    std::string Floppy() const { return dir / "floppy/"; }
    std::string Hold() const { return tree.ProgramDirectory() + "hold"; }
    std::vector<std::string> Edits() const {
        return ReadTextLines(dir / "edits.txt").value_or(std::vector<std::string>{});
    }
    // Every file below a folder with its content.
    static std::map<std::string, std::string> Contents(const std::string& root, const std::string& relative = "") {
        std::map<std::string, std::string> out;
        for (const DirEntry& e : ListDirectory(root + relative)) {
            if (e.isDirectory) out.merge(Contents(root, relative + e.name + "/"));
            else out[relative + e.name] = ReadFileBytes(root + relative + e.name).value_or("");
        }
        return out;
    }

    test::TempDir dir;
    test::SuiteTree tree;
    test::SimControl control;
    Suite suite;
    test::ScriptedUi ui;
    std::unique_ptr<FrontEnd> window;
};

TEST_F(FrontEndSetupTest, EveryDataFileEntryOpensItsFileWithTheWindowHiddenUntilTheEditorEnds) {
    Load();
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.pst")));
    std::size_t starts = 0;
    for (const DataFileEntry& entry : DataFileTable()) {
        SCOPED_TRACE(entry.Key);
        const std::string key = entry.Key;
        const std::string file = DataFilePath(suite, key);
        ASSERT_FALSE(file.empty());
        const auto size = FileSize(file);
        test::SuiteTree::WriteLines(Hold(), {});
        bool hidden = true, disabled = true;
        int passes = 0;
        ui.onWait = [&] {
            hidden = hidden && !window->isVisible();
            disabled = disabled && !MenusEnabled() && !window->MenuAction("SetupMenu")->isEnabled();
            if (++passes == 3) RemoveFile(Hold());
        };
        // The two entries that are never shown run through their handlers.
        if (key == "DataFileGeneral(3)") window->DataFileGeneral_Click(3);
        else if (key == "DataFileProgram(7)") window->DataFileProgram_Click(7);
        else Click(key);
        ui.onWait = nullptr;
        EXPECT_GE(passes, 3) << "the window waited for the editor";
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(MenusEnabled());
        const auto edits = Edits();
        ASSERT_EQ(edits.size(), ++starts);
        // A missing file is made empty before the editor starts.
        EXPECT_EQ(edits.back(), "1|" + file + "|" + std::to_string(size < 0 ? 0 : size));
    }
    EXPECT_TRUE(ui.messages.empty());
}

// "Text Editor" with no editor configured: the first usual editor on PATH is written into
// "Editor.cfg", which then opens in it; with none on PATH a box says so and nothing is written.
TEST_F(FrontEndSetupTest, TextEditorEntryWritesOnlyAnEditorThatIsThere) {
    Load();
    const std::string settings = tree.ProgramDirectory() + "Editor.cfg";
    const char* const oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    struct RestorePath {
        std::string path;
        ~RestorePath() { ::setenv("PATH", path.c_str(), 1); }
    } restore{savedPath};

    ASSERT_TRUE(RemoveFile(settings));
    MakeDirectories(dir / "nothing");
    ::setenv("PATH", (dir / "nothing").c_str(), 1);
    ui.Answer(MessageAnswer::Ok);
    Click("DataFileGeneral(1)");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.rfind("No Text Editor Found !", 0), 0u) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("on the first line of \"Editor.cfg\" in the program folder " +
                                       tree.ProgramDirectory() + ";"),
              std::string::npos)
        << ui.messages[0].text;
    EXPECT_FALSE(FileExists(settings));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(MenusEnabled());

    ui.messages.clear();
    MakeDirectories(dir / "desktop");
    std::filesystem::copy_file(dir / "bin/waitedit", dir / "desktop/gedit");
    ::setenv("PATH", (dir / "desktop").c_str(), 1);
    Click("DataFileGeneral(1)");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ReadFileBytes(settings).value_or("<missing>"), "gedit\r\n");
    EXPECT_EQ(Edits(), std::vector<std::string>{"1|" + settings + "|7"});
    EXPECT_TRUE(window->isVisible());
}

TEST_F(FrontEndSetupTest, AProgramSentWhileTheEditorRunsIsStored) {
    Load();
    ASSERT_TRUE(window->Receiver->Receive.Engine().IsOpen());
    test::SuiteTree::WriteLines(Hold(), {});
    bool sent = false;
    int passes = 0;
    ui.onWait = [&] {
        if (!sent) {
            sent = true;
            control.Send("B1\r\n%");
        }
        // The editor ends once the program is stored (or after a few seconds).
        if (FileExists(suite.JobDirectory + "New Program 1.prg") || ++passes > 1000) RemoveFile(Hold());
    };
    Click("DataFileComms(1)");
    ui.onWait = nullptr;
    EXPECT_EQ(ReadFileBytes(suite.JobDirectory + "New Program 1.prg").value_or("<missing>"), "B1\r\n%\r\n");
    EXPECT_LT(passes, 1000);
}

// Background settings changed through the set-up take effect at once: the port named now is the
// one listened on, and a program its control sends is stored. Settings saved unchanged leave the
// receive alone.
TEST_F(FrontEndSetupTest, BackgroundSettingsEditedOrRestoredTakeEffectAtOnce) {
    test::SimControl second;
    const std::string p = tree.ProgramDirectory();
    test::SuiteTree::WriteLines(p + "Devices.cfg", {"COM5, " + control.DevicePath(), "COM6, " + second.DevicePath(),
                                                    "A:, " + Floppy(), "******"});
    const std::string defaults = tree.DataDirectory() + "Data/Default/";
    ASSERT_TRUE(MakeDirectories(defaults));
    ASSERT_TRUE(CopyFileBytes(p + "Tarnivex.cms", defaults + "Tarnivex.cms"));
    Load();
    const auto status = [&] { return window->StatusBar->Texts().Centre; };
    ASSERT_EQ(status(), "Listening On COM5");
    const auto edit = [&](const std::function<void()>& change) {
        test::SuiteTree::WriteLines(Hold(), {});
        ui.onWait = [&] {
            if (!FileExists(Hold())) return;
            change();
            RemoveFile(Hold());
        };
        Click("DataFileComms(2)");
        ui.onWait = nullptr;
    };
    const auto storedAs = [&](const std::string& name) {
        const std::string path = suite.JobDirectory + name + ".prg";
        test::TurnUntil([&] { return FileExists(path); }, [&] { window->Receiver->Receive.Service(10); });
        return ReadFileBytes(path).value_or("<missing>");
    };
    // Saved as it was, under a program coming in: the receive goes on and gets it whole.
    control.Send("C5\r\n");
    test::TurnUntil([&] { return window->Receiver->Receive.Collecting(); }, [&] { window->Receiver->Receive.Service(10); });
    ASSERT_TRUE(window->Receiver->Receive.Collecting());
    edit([&] { test::SuiteTree::WriteLines(p + "Tarnivex.cms", TextCms(5)); });
    control.Send("%");
    EXPECT_EQ(storedAs("New Program 1"), "C5\r\n%\r\n");
    EXPECT_TRUE(ui.messages.empty());

    edit([&] { test::SuiteTree::WriteLines(p + "Tarnivex.cms", TextCms(6)); });
    EXPECT_EQ(status(), "Listening On COM6");
    second.Send("C6\r\n%");
    EXPECT_EQ(storedAs("New Program 2"), "C6\r\n%\r\n");

    // Restore Defaults brings back COM5 (the files of the machine, whose defaults this tree lacks,
    // are named as kept).
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    Click("RestoreDefaults");
    EXPECT_EQ(status(), "Listening On COM5");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text.find("Tarnivex.cms"), std::string::npos) << ui.messages[1].text;
}

TEST_F(FrontEndSetupTest, RestoreDefaultsAsksFirstAndCancelCopiesNothing) {
    Load();
    const std::string defaults = tree.DataDirectory() + "Data/Default/";
    // A default is read as the start-up reads it: the factory's measurement system is another.
    const std::string defaultMsr = "Measurement System (Metric / Imperial) : Imperial\r\n******\r\n";
    ASSERT_TRUE(ReplaceFile(defaults + "PUNCH1.msr", defaultMsr));
    // Every live file has its default: a missing one would be told.
    ASSERT_TRUE(CopyFileBytes(tree.ProgramDirectory() + "Tarnivex.cms", defaults + "Tarnivex.cms"));
    // The tree's machine settings are a few lines; a default is brought in only whole.
    test::SuiteTree::WriteLines(defaults + "PUNCH1.cms", TextCms(1));
    ASSERT_TRUE(ReplaceFile(tree.DataFile("PUNCH1.msr"), "changed"));
    for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Ok}) {
        ui.messages.clear();
        ui.Answer(answer);
        bool disabledWhileAsked = false;
        ui.onMessage = [&](const Message&) { disabledWhileAsked = !MenusEnabled(); };
        Click("RestoreDefaults");
        ui.onMessage = nullptr;
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Any Changes To The Data Files For\nPunch One 20 Station\n"
                                                       "Will be Lost ! "});
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::Cancel);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(disabledWhileAsked);
        EXPECT_EQ(ReadFileBytes(tree.DataFile("PUNCH1.msr")).value_or(""),
                  answer == MessageAnswer::Ok ? defaultMsr : "changed");
        EXPECT_TRUE(MenusEnabled());
    }
    // A copy that fails is told with its file; the defaults are put in place all together or
    // not at all, so the others stay as they were.
    ASSERT_TRUE(ReplaceFile(tree.DataFile("PUNCH1.msr"), "changed"));
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH1.stn")));
    ASSERT_TRUE(MakeDirectories(tree.DataFile("PUNCH1.stn")));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    Click("RestoreDefaults");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[1].text.find(tree.DataFile("PUNCH1.stn")), std::string::npos) << ui.messages[1].text;
    EXPECT_EQ(ReadFileBytes(tree.DataFile("PUNCH1.msr")).value_or(""), "changed");
    EXPECT_TRUE(MenusEnabled());
}

TEST_F(FrontEndSetupTest, ExportAsksWaitsForTheFloppyAndBothEntriesWriteTheSame) {
    Load();
    // No: nothing is written.
    ASSERT_TRUE(MakeDirectories(Floppy()));
    ui.Answer(MessageAnswer::No);
    Click("ExportSystem(1)");
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Export System Setup Files to Floppy Disk ?"});
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(Contents(Floppy()).empty());
    EXPECT_TRUE(MenusEnabled());

    // No floppy, and none put in: told twice, nothing written.
    std::filesystem::remove_all(Floppy());
    ui.messages.clear();
    for (auto a : {MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok}) ui.Answer(a);
    Click("ExportSystem(1)");
    // "Disc Not Ready !" said neither which folder drive A is nor where that is set.
    const std::vector<std::string> told = ui.Texts();
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(told.begin(), told.begin() + 2),
              (std::vector<std::string>{"Export System Setup Files to Floppy Disk ?", "Place Floppy Disk in Drive A"}));
    EXPECT_EQ(told[2], "Disc Not Ready !\n\nDrive A: Is The Folder \"" + Floppy() + "\" (Set In \"" +
                                 tree.ProgramDirectory() + "Devices.cfg\").\nIt cannot be listed (No such file or directory).");
    EXPECT_TRUE(ui.messages[1].beep && ui.messages[2].beep);
    EXPECT_FALSE(DirectoryExists(Floppy()));
    EXPECT_TRUE(MenusEnabled());

    // The floppy put in while the first message is up: "Current Machine" exports.
    std::map<std::string, std::map<std::string, std::string>> written;
    for (const char* key : {"ExportSystem(1)", "ExportSystem(2)"}) {
        SCOPED_TRACE(key);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        ui.onMessage = [&](const Message& m) {
            if (m.text == "Place Floppy Disk in Drive A") MakeDirectories(Floppy());
        };
        Click(key);
        ui.onMessage = nullptr;
        EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Export System Setup Files to Floppy Disk ?",
                                                        "Place Floppy Disk in Drive A"}));
        written[key] = Contents(Floppy());
        EXPECT_EQ(written[key].count("Data/PUNCH1.msr"), 1u);
        EXPECT_EQ(written[key]["Tarnivex.cfg"], ReadFileBytes(tree.ProgramDirectory() + "Tarnivex.cfg").value_or(""));
        std::filesystem::remove_all(Floppy());
    }
    EXPECT_EQ(written["ExportSystem(1)"], written["ExportSystem(2)"]);

    // A floppy that cannot take a file stops the export with a message naming it.
    ASSERT_TRUE(MakeDirectories(Floppy() + "Machine.lst"));
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    Click("ExportSystem(2)");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[1].text.find(Floppy() + "Machine.lst"), std::string::npos) << ui.messages[1].text;
    EXPECT_FALSE(DirectoryExists(Floppy() + "Data"));
    EXPECT_TRUE(MenusEnabled());
}

// A new user mapped A: to a folder in Devices.cfg with the front end running: Export System Setup
// still looked at the old folder until the front end had launched some program. It now reads
// the map at each export.
TEST_F(FrontEndSetupTest, AChangeToDevicesCfgIsSeenByTheNextExport) {
    Load();
    const std::string other = dir / "stick/";
    ASSERT_TRUE(MakeDirectories(other));
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"A:, " + other, "******"});
    ui.Answer(MessageAnswer::Yes);
    Click("ExportSystem(1)");
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Export System Setup Files to Floppy Disk ?"});
    EXPECT_EQ(Contents(other).count("Data/PUNCH1.msr"), 1u);
    EXPECT_FALSE(DirectoryExists(Floppy()));
    EXPECT_TRUE(MenusEnabled());
}

TEST_F(FrontEndSetupTest, EditEntriesOpenTheDialogInTheirModesWithTheMenusDisabled) {
    Load();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"EditItem(1)", "Edit Program"},       {"EditItem(2)", "Edit New Program"},
        {"StripItem(1)", "Renumber Program"},  {"StripItem(2)", "Strip Numbers"},
        {"StripItem(3)", "Remove Spaces"},     {"ViewItem(1)", "View Setup Sheet"},
    };
    for (const auto& [key, caption] : cases) {
        SCOPED_TRACE(key);
        std::string shown;
        bool disabled = false;
        test::OnModal<EditForm>([&](EditForm& form) {
            shown = FromQString(form.windowTitle());
            disabled = !MenusEnabled();
            form.EditCncl->click();
        });
        Click(key);
        EXPECT_EQ(shown, caption);
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(MenusEnabled());
    }
    // The nest reports' entry, shown only with nesting, gives mode 4.
    std::string shown;
    test::OnModal<EditForm>([&](EditForm& form) {
        shown = FromQString(form.windowTitle());
        form.EditCncl->click();
    });
    window->ViewItem_Click(2);
    EXPECT_EQ(shown, "View Nest Report");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(FrontEndSetupTest, HelpWithoutAReaderSaysSo) {
    Load();
    suite.PdfReaderPath.clear();
    ui.Answer(MessageAnswer::Ok);
    window->Manuals_Click();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"PDF Reader Has Not Been Found !"});
}

}  // namespace
}  // namespace tarnivex
