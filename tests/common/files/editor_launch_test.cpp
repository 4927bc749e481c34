#include "common/files/editor_launch.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// A stand-in editor: records its argument count, arguments, current folder and whether the
// file existed (and its size) when it started.
std::string WriteFakeEditor(const test::TempDir& dir, const std::string& name, const std::string& record) {
    const std::string path = dir.Write(name,
                                       "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                       "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd;\n"
                                       "  if [ -f \"$1\" ]; then wc -c < \"$1\"; else echo missing; fi; } > \"" +
                                           record + ".part\"\n"
                                           "mv \"" + record + ".part\" \"" + record + "\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::string> WaitForLines(const std::string& path) {
    for (int i = 0; i < 500 && !FileExists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadTextLines(path).value_or(std::vector<std::string>{});
}

// Puts PATH on one folder for the test's length.
class PathOverride {
public:
    explicit PathOverride(const std::string& path) {
        const char* old = std::getenv("PATH");
        saved_ = old ? old : "";
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(EditorLaunchTest, ConfiguredEditorIsTheFirstWord) {
    struct Case {
        const char* content;
        std::string editor;
    };
    const std::vector<Case> cases = {
        {"  wordpad.exe /p  \r\nignored\r\n", "wordpad.exe"},
        {"myedit\r\n", "myedit"},
        {"   \r\nsecond\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        dir.Write("Editor.cfg", c.content);
        EXPECT_EQ(ConfiguredEditor(dir.Path()), c.editor) << c.content;
    }
    test::TempDir none;
    EXPECT_EQ(ConfiguredEditor(none.Path()), "");
}

TEST(EditorLaunchTest, WaitingStartHidesTheWindowAndPassesTheFileAlone) {
    test::TempDir dir;
    // Only the program name counts: the options after it are dropped.
    dir.Write("Editor.cfg", WriteFakeEditor(dir, "bin/fakeedit", dir / "args.txt") + " /p --x\r\n");

    const std::string file = dir / "jobs/My Part; rm -rf x.prg";
    MakeDirectories(dir / "jobs");
    test::ScriptedUi ui;
    std::vector<bool> visibility;
    ASSERT_TRUE(OpenInEditor(ui, dir.Path(), "  " + file + "  ", true, true,
                             [&](bool visible) { visibility.push_back(visible); }));
    // Waited: the record is complete as soon as the call returns.
    ASSERT_TRUE(FileExists(dir / "args.txt"));
    const auto lines = ReadTextLines(dir / "args.txt").value();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], file);
    EXPECT_EQ(WithTrailingSlash(lines[2]), dir.Path());
    EXPECT_EQ(lines[3], "0");  // created empty before the editor started
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));
    EXPECT_GE(ui.eventPasses, 2);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(EditorLaunchTest, ExistingFileKeptAndWindowLeftAloneWithoutHide) {
    test::TempDir dir;
    dir.Write("Editor.cfg", WriteFakeEditor(dir, "fakeedit", dir / "args.txt") + "\r\n");
    const std::string file = dir.Write("Data.msr", "METRIC\r\n");
    test::ScriptedUi ui;
    int calls = 0;
    ASSERT_TRUE(OpenInEditor(ui, dir.Path(), file, true, false, [&](bool) { ++calls; }));
    const auto lines = ReadTextLines(dir / "args.txt").value();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "8");
    EXPECT_EQ(dir.Read("Data.msr"), "METRIC\r\n");
    EXPECT_EQ(calls, 0);
}

TEST(EditorLaunchTest, StartWithoutWaitReturnsAtOnce) {
    test::TempDir dir;
    dir.Write("Editor.cfg", WriteFakeEditor(dir, "fakeedit", dir / "args.txt") + " -n\r\n");
    test::ScriptedUi ui;
    int calls = 0;
    ASSERT_TRUE(OpenInEditor(ui, dir.Path(), dir / "New File.txt", false, true, [&](bool) { ++calls; }));
    EXPECT_EQ(calls, 0);
    const auto lines = WaitForLines(dir / "args.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], dir / "New File.txt");
}

TEST(EditorLaunchTest, UninstalledEditorGivesWayToAnInstalledOne) {
    test::TempDir dir;
    WriteFakeEditor(dir, "bin/" + FallbackTextEditors().back(), dir / "args.txt");
    PathOverride path(dir / "bin");
    dir.Write("Editor.cfg", "Oldeditor.exe \r\n");
    test::ScriptedUi ui;
    ASSERT_TRUE(OpenInEditor(ui, dir.Path(), dir / "Backup.cfg", true, true, {}));
    const auto lines = ReadTextLines(dir / "args.txt").value_or(std::vector<std::string>{});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], dir / "Backup.cfg");
}

TEST(EditorLaunchTest, NoEditorAnywhereIsReported) {
    test::TempDir dir;
    MakeDirectories(dir / "empty");
    PathOverride path(dir / "empty");
    test::ScriptedUi ui;
    ui.Answer(MessageAnswer::Ok);
    std::vector<bool> visibility;
    EXPECT_FALSE(OpenInEditor(ui, dir.Path(), dir / "Editor.cfg", true, true,
                              [&](bool visible) { visibility.push_back(visible); }));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Editor.cfg"), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find("gedit"), std::string::npos) << "names the editors looked for";
    EXPECT_TRUE(visibility.empty());
    EXPECT_FALSE(FileExists(dir / "Editor.cfg")) << "nothing is written when no editor starts";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// An editor that is there but cannot be started: the box names the command and the system's
// reason under its first line, then where the editor is named and what that line holds; the
// file made for it is taken away again; waiting or not.
TEST(EditorLaunchTest, AnEditorThatCannotStartIsNamedWithItsReasonAndNothingIsWritten) {
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        test::TempDir dir;
        const std::string broken = dir.Write("bin/brokenedit", "#!/no/such/shell\n");
        ::chmod(broken.c_str(), 0755);
        dir.Write("Editor.cfg", broken + " -x\r\n");
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        EXPECT_FALSE(OpenInEditor(ui, dir.Path(), dir / "New.msr", wait, false, {}));
        ASSERT_EQ(ui.messages.size(), 1u);
        const auto lines = Lines(ui.messages[0].text);
        ASSERT_EQ(lines.size(), 5u) << ui.messages[0].text;
        EXPECT_EQ(lines[0], "Unable To Start The Text Editor For \"" + (dir / "New.msr") + "\" !");
        EXPECT_NE(lines[1].find(broken), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("No such file or directory"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], "\"Editor.cfg\" in " + dir.Path() +
                                " names the text editor on its first line (a program, then options that are not "
                                "used); its first line is \"" + broken + " -x\".");
        EXPECT_EQ(lines[4], "Name an installed editor there: Setup > Edit Data Files > Text Editor in the front end.");
        EXPECT_FALSE(FileExists(dir / "New.msr"));
    }
}

// No editor at all: the box says what was looked for and what "Editor.cfg" holds as it stands.
TEST(EditorLaunchTest, NoEditorFoundSaysWhatEditorCfgHolds) {
    struct Case {
        const char* what;
        std::string settings;  // "<none>": no file
        std::string reason;    // the second line
        std::string holds;     // the end of the settings line
    } cases[] = {
        {"no settings file", "<none>", "None of these is on the PATH: ", "it is not there"},
        {"an empty first line", "   \r\nsecond\r\n", "None of these is on the PATH: ", "its first line is empty"},
        {"an editor that is not installed", "  Oldeditor.exe /p \r\n",
         "\"Oldeditor.exe\" is not installed, and none of these is on the PATH: ",
         "its first line is \"Oldeditor.exe /p\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        MakeDirectories(dir / "empty");
        if (c.settings != "<none>") dir.Write("Editor.cfg", c.settings);
        PathOverride path(dir / "empty");
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        EXPECT_FALSE(OpenInEditor(ui, dir.Path(), dir / "Part.inf", true, true, {}));
        ASSERT_EQ(ui.messages.size(), 1u);
        const auto lines = Lines(ui.messages[0].text);
        ASSERT_EQ(lines.size(), 5u) << ui.messages[0].text;
        EXPECT_EQ(lines[0], "No Text Editor Found To Open \"" + (dir / "Part.inf") + "\" !");
        EXPECT_EQ(lines[1].rfind(c.reason, 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("gnome-text-editor, gedit"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[3], "\"Editor.cfg\" in " + dir.Path() +
                                " names the text editor on its first line (a program, then options that are not "
                                "used); " + c.holds + ".");
        EXPECT_EQ(lines[4], "Name an installed editor there: Setup > Edit Data Files > Text Editor in the front end.");
        EXPECT_FALSE(FileExists(dir / "Part.inf"));
    }
}

// The file for the editor cannot be made: that is the reason given, and no editor is blamed.
TEST(EditorLaunchTest, AFileThatCannotBeMadeIsNotBlamedOnTheEditor) {
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        test::TempDir dir;
        dir.Write("Editor.cfg", WriteFakeEditor(dir, "fakeedit", dir / "args.txt") + "\r\n");
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        const std::string file = dir / "no such folder/Part.prg";
        EXPECT_FALSE(OpenInEditor(ui, dir.Path(), file, wait, false, {}));
        ASSERT_EQ(ui.messages.size(), 1u);
        const auto lines = Lines(ui.messages[0].text);
        ASSERT_EQ(lines.size(), 2u) << ui.messages[0].text;
        EXPECT_EQ(lines[0], "Unable To Start The Text Editor For \"" + file + "\" !");
        EXPECT_NE(lines[1].find(file), std::string::npos) << lines[1];
        EXPECT_FALSE(FileExists(dir / "args.txt")) << "no editor started";
    }
}

// Without a configured editor a start that does not wait goes to the desktop's opener, whose
// start says nothing: its exit status is awaited. A failed open falls back to a usual editor on
// PATH, or says why with the opener's name; a file made for it is taken away again.
TEST(EditorLaunchTest, TheDesktopOpenersOutcomeIsCheckedAndAFailureIsToldOrMended) {
    struct Case {
        const char* what;
        const char* opener;     // the body of the stand-in "xdg-open"
        bool usualEditor;       // a usual editor is on PATH too
        bool opened;
        std::string message;    // a part of the box's text; "" no box
    } cases[] = {
        {"opener hands the file on", "exit 0", false, true, ""},
        {"opener runs the editor itself", "sleep 4", false, true, ""},
        {"opener finds no program for the file", "echo 'xdg-open: x-terminal-emulator: not found' >&2; exit 3",
         false, false, "xdg-open: a program it needs is not installed (exit status 3)"},
        {"opener fails, a usual editor takes over", "exit 4", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string opener = dir.Write("bin/xdg-open", std::string("#!/bin/sh\nPATH=/usr/bin:/bin\n") +
                                                                 "echo \"$1\" > \"" + (dir / "opened.txt") + "\"\n" +
                                                                 c.opener + "\n");
        ::chmod(opener.c_str(), 0755);
        if (c.usualEditor) WriteFakeEditor(dir, "bin/" + FallbackTextEditors().back(), dir / "args.txt");
        PathOverride path(dir / "bin");
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        const std::string file = dir / "jobs/PART.prg";
        MakeDirectories(dir / "jobs");
        EXPECT_EQ(OpenInEditor(ui, dir.Path(), file, false, false, {}), c.opened);
        EXPECT_EQ(WaitForLines(dir / "opened.txt"), std::vector<std::string>{file}) << "the opener got the file";
        if (c.message.empty()) {
            EXPECT_TRUE(ui.messages.empty()) << ui.Texts()[0];
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].text.find(c.message), std::string::npos) << ui.messages[0].text;
            EXPECT_NE(ui.messages[0].text.find(file), std::string::npos) << ui.messages[0].text;
        }
        EXPECT_EQ(FileExists(file), c.opened);
        if (c.usualEditor) {
            EXPECT_EQ(WaitForLines(dir / "args.txt").at(1), file);
        }
    }
}

// An opener still at work after the moment the start waits for goes to the caller's keeper:
// watched until it ends, it is reaped whenever that is, and a failure then is told as one within
// the moment is (an empty file made for the editor taken away again).
TEST(EditorLaunchTest, AnOpenerThatEndsLateIsReapedAndItsFailureTold) {
    struct Case {
        const char* what;
        const char* end;      // how the stand-in "xdg-open" ends, 4 s after its start
        bool fileThere;       // the file exists before
        std::string message;  // a part of the box's text; "" no box
    } cases[] = {
        {"it fails late", "exit 4", true, "xdg-open: the action failed (exit status 4)"},
        {"it fails late on a file made for it", "exit 2", false, "xdg-open: the file does not exist (exit status 2)"},
        {"it ends late with the editor", "exit 0", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string opener = dir.Write("bin/xdg-open", std::string("#!/bin/sh\nPATH=/usr/bin:/bin\n") +
                                                                 "echo $$ > \"" + (dir / "pid.txt") + "\"\nsleep 4\n" +
                                                                 c.end + "\n");
        ::chmod(opener.c_str(), 0755);
        PathOverride path(dir / "bin");
        test::ScriptedUi ui;
        const std::string file = dir / "jobs/PART.prg";
        MakeDirectories(dir / "jobs");
        if (c.fileThere) dir.Write("jobs/PART.prg", "N10\r\n");
        std::vector<LateOpener> kept;
        EXPECT_TRUE(OpenInEditor(ui, dir.Path(), file, false, false, {},
                                 [&](LateOpener late) { kept.push_back(std::move(late)); }));
        EXPECT_TRUE(ui.messages.empty()) << "nothing is known yet";
        ASSERT_EQ(kept.size(), 1u);
        const std::vector<std::string> pid = WaitForLines(dir / "pid.txt");
        ASSERT_EQ(pid.size(), 1u);
        EXPECT_EQ(kept[0].Pid(), std::stoi(pid[0]));

        if (!c.message.empty()) ui.Answer(MessageAnswer::Ok);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool running = true;
        while ((running = kept[0].Watch(ui)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(running);
        EXPECT_NE(::kill(kept[0].Pid(), 0), 0) << "the opener is reaped, not left a zombie";
        EXPECT_FALSE(kept[0].Watch(ui)) << "told once";
        if (c.message.empty()) {
            EXPECT_TRUE(ui.messages.empty()) << ui.Texts()[0];
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            const std::string& text = ui.messages[0].text;
            EXPECT_EQ(text.rfind("Unable To Start The Text Editor For \"" + file + "\" !\n" + (dir / "bin/") +
                                     c.message + "\n\n",
                                 0),
                      0u)
                << text;
        }
        EXPECT_EQ(FileExists(file), c.fileThere || c.message.empty());
    }
}

// The set-up entry "Text Editor": "Editor.cfg" names only an editor that is there; it is then
// opened in that editor. Without any usual editor on PATH nothing is written.
TEST(EditorLaunchTest, ChoosingTheTextEditorWritesOnlyAnEditorThatIsThere) {
    struct Case {
        const char* what;
        std::string before;              // "Editor.cfg" before; "<none>" missing
        bool editorOnPath;
        std::string after;               // "<none>" missing
        bool opened;
    } cases[] = {
        {"no settings file", "<none>", true, "gedit\r\n", true},
        {"an empty first line", "  \r\n", true, "gedit\r\n", true},
        {"an editor that is not installed", "Notepad.exe /p\r\n******\r\n", true, "gedit\r\n******\r\n", true},
        {"no editor anywhere, no file", "<none>", false, "<none>", false},
        {"no editor anywhere, a file naming none", "Notepad.exe\r\n", false, "Notepad.exe\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        MakeDirectories(dir / "bin");
        if (c.editorOnPath) WriteFakeEditor(dir, "bin/gedit", dir / "args.txt");
        if (c.before != "<none>") dir.Write("Editor.cfg", c.before);
        PathOverride path(dir / "bin");
        test::ScriptedUi ui;
        ui.Answer(MessageAnswer::Ok);
        std::vector<bool> visibility;
        EXPECT_EQ(EditEditorSettings(ui, dir.Path(), true, [&](bool visible) { visibility.push_back(visible); }),
                  c.opened);
        EXPECT_EQ(ReadFileBytes(dir / "Editor.cfg").value_or("<none>"), c.after);
        if (c.opened) {
            EXPECT_TRUE(ui.messages.empty());
            const auto lines = ReadTextLines(dir / "args.txt").value_or(std::vector<std::string>{});
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[1], dir / "Editor.cfg");
            EXPECT_EQ(visibility, (std::vector<bool>{false, true}));
        } else {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text.rfind("No Text Editor Found !", 0), 0u) << ui.messages[0].text;
            EXPECT_NE(ui.messages[0].text.find("gnome-text-editor, gedit"), std::string::npos);
            // The box says how to name one, since the entry that names one cannot open.
            const std::string how = "\n\nInstall one of them, or name an installed editor (a name on the PATH or a "
                                    "whole path) on the first line of \"Editor.cfg\" in the program folder " +
                                    dir.Path() + "; then choose Text Editor again.";
            const std::string& text = ui.messages[0].text;
            EXPECT_TRUE(text.size() > how.size() && text.compare(text.size() - how.size(), how.size(), how) == 0) << text;
            EXPECT_TRUE(visibility.empty());
        }
    }
    // An installed editor named there is kept as it is.
    test::TempDir dir;
    const std::string mine = WriteFakeEditor(dir, "own/myedit", dir / "args.txt");
    WriteFakeEditor(dir, "bin/gedit", dir / "other.txt");
    dir.Write("Editor.cfg", mine + " --big\r\n");
    PathOverride path(dir / "bin");
    test::ScriptedUi ui;
    EXPECT_TRUE(EditEditorSettings(ui, dir.Path(), false, {}));
    EXPECT_EQ(dir.Read("Editor.cfg"), mine + " --big\r\n");
    EXPECT_EQ(ReadTextLines(dir / "args.txt").value_or(std::vector<std::string>{}).size(), 4u);
    EXPECT_FALSE(FileExists(dir / "other.txt"));
}

}  // namespace
}  // namespace tarnivex
