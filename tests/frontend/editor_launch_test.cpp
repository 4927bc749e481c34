/*
 * Checks how the editor named in Editor.cfg is chosen, started on a file and, if asked, waited for
 * with the window hidden. The launch tests use a shell script as the editor; it records its
 * arguments, folder and the file's size, and the test reads that record back. After a waiting
 * start the record can be read at once, while a start without waiting needs WaitForLines. Tests
 * that depend on which programs are installed narrow PATH for the whole process, so the override
 * has to live until the launch is over.
 */
#include "frontend/editor_launch.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>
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
    // The script sets its own PATH because a test may have narrowed the inherited one to a folder
    // without wc and mv. With one argument the record has four lines: count, argument, folder,
    // then the size in bytes or "missing". The final rename makes it appear complete.
    const std::string path = dir.Write(name,
                                       "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                       "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd;\n"
                                       "  if [ -f \"$1\" ]; then wc -c < \"$1\"; else echo missing; fi; } > \"" +
                                           record + ".part\"\n"
                                           "mv \"" + record + ".part\" \"" + record + "\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// Gives up after 500 waits of 10 ms, about 5 seconds, and then returns an empty list, which the
// caller's size check turns into a failure.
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
    // Runs on early returns too, so a failed ASSERT doesn't leave the narrowed PATH to later
    // tests.
    ~PathOverride() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    // A copy, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    std::string saved_;
};

TEST(EditorLaunchTest, ConfiguredEditorIsTheFirstWord) {
    struct Case {
        const char* content;
        std::string editor;
    };
    // Only the first line counts: "  wordpad.exe /p  " gives "wordpad.exe", while a blank first
    // line gives "" even though "second" follows.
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
    // No Editor.cfg at all gives the same empty answer as an empty one.
    test::TempDir none;
    EXPECT_EQ(ConfiguredEditor(none.Path()), "");
}

TEST(EditorLaunchTest, WaitingStartHidesTheWindowAndPassesTheFileAlone) {
    test::TempDir dir;
    // Only the program name counts: the options after it are dropped.
    dir.Write("Editor.cfg", WriteFakeEditor(dir, "bin/fakeedit", dir / "args.txt") + " /p --x\r\n");

    // Spaces and a semicolon would split this name if it passed through a shell; the record must
    // show it as one argument. Only its folder is made below, so the file is still absent at the
    // call.
    const std::string file = dir / "jobs/My Part; rm -rf x.prg";
    MakeDirectories(dir / "jobs");
    test::ScriptedUi ui;
    std::vector<bool> visibility;
    // The two flags are wait, then hide. The spaces around the path must be trimmed, as the record
    // is compared with the bare name.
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
    // Hidden once and shown again once, in that order.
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
    // "METRIC" and its line end make 6 + 2 = 8 bytes, so the editor saw the content untouched.
    EXPECT_EQ(lines[3], "8");
    EXPECT_EQ(dir.Read("Data.msr"), "METRIC\r\n");
    EXPECT_EQ(calls, 0);
}

// Hiding is asked for here but has no effect without waiting: the callback is never called.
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
    // The last fallback is the one installed, and PATH holds nothing else, so the search has to go
    // past the configured editor and any earlier fallbacks.
    WriteFakeEditor(dir, "bin/" + FallbackTextEditors().back(), dir / "args.txt");
    PathOverride path(dir / "bin");
    dir.Write("Editor.cfg", "Oldeditor.exe \r\n");
    test::ScriptedUi ui;
    // The visibility callback is empty although hiding is asked for, so the launch must cope
    // without one.
    ASSERT_TRUE(OpenInEditor(ui, dir.Path(), dir / "Backup.cfg", true, true, {}));
    const auto lines = ReadTextLines(dir / "args.txt").value_or(std::vector<std::string>{});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], dir / "Backup.cfg");
}

// With no Editor.cfg and an empty folder as PATH, neither the configured editor nor a fallback can
// be found. The call must return false after one message.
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
    // The window is not hidden before an editor has been found, so a failure can't leave it out of
    // sight.
    EXPECT_TRUE(visibility.empty());
}

}  // namespace
}  // namespace tarnivex
