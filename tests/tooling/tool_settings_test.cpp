#include "tooling/tool_settings.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures/forked_child.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "material/material_request.h"
#include "platform/files.h"
#include "platform/process.h"

namespace tarnivex {
namespace {

// A program folder with the material program's stand-in installed as "Kalvonis".
class ToolSettingsHandOver : public ::testing::Test {
protected:
    void SetUp() override {
        suite.ProgramDirectory = dir.Path();
        suite.MaterialProgram = "Kalvonis ";
        suite.Material.MaterialName = "Mild Steel";
    }
    void Install() { std::filesystem::create_symlink(FAKE_MATERIAL_PATH, dir / "Kalvonis"); }
    void Answer(const std::string& action) { dir.WriteLines("FakeMaterial.cfg", {action}); }
    // What the child logged: the request lines it found.
    std::vector<std::string> Seen() const {
        std::vector<std::string> lines;
        for (const std::string& line : SplitTextLines(dir.Read("FakeMaterial.log")))
            if (line.rfind("request ", 0) == 0) lines.push_back(line.substr(8));
        return lines;
    }
    bool RequestLeft() const { return FileExists(dir / "Settings.cfg"); }
    // The line by which a request names this program as its writer.
    static std::string OwnLine() {
        return std::to_string(CurrentProcess()) + " " + std::to_string(ProcessStartTime(CurrentProcess()));
    }

    test::TempDir dir;
    Suite suite;
    test::ScriptedUi ui;
    std::vector<bool> enabledCalls;
    std::function<void(bool)> window = [this](bool e) { enabledCalls.push_back(e); };
};

TEST_F(ToolSettingsHandOver, TheChildSeesTheRequestAndACancelKeepsTheIndexSent) {
    Install();
    Answer("cancel");
    struct Case {
        std::int32_t given;
        const char* sent;
        std::int32_t kept;
    } cases[] = {{7, "7", 7}, {0, "1", 1}, {-3, "1", 1}, {123456, "123456", 123456}};
    for (const Case& c : cases) {
        std::filesystem::remove(dir / "FakeMaterial.log");
        EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, c.given, window), c.kept) << c.given;
        EXPECT_EQ(Seen(), (std::vector<std::string>{"5", "Mild Steel", c.sent, "******", OwnLine()})) << c.given;
        EXPECT_FALSE(RequestLeft());
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(enabledCalls, (std::vector<bool>{false, true, false, true, false, true, false, true}));
}

TEST_F(ToolSettingsHandOver, AConfirmedSetComesBackAndBelowOneIsOne) {
    Install();
    for (auto [answer, kept] : std::vector<std::pair<const char*, std::int32_t>>{
             {"confirm 4", 4}, {"confirm 1", 1}, {"confirm 0", 1}, {"confirm -2", 1}}) {
        Answer(answer);
        EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 3, window), kept) << answer;
        EXPECT_FALSE(RequestLeft()) << answer;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolSettingsHandOver, ALeftOverRequestIsReplacedAndARequestGoneKeepsTheIndexSent) {
    Install();
    dir.WriteLines("Settings.cfg", {"5", "Old", "99", "******"});
    Answer("delete");
    EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 8, window), 8);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"5", "Mild Steel", "8", "******", OwnLine()}));
    EXPECT_FALSE(RequestLeft());
    EXPECT_TRUE(ui.messages.empty());
}

// The request of another program that still runs (a job road's export) used to be overwritten
// and then deleted. Now the tool keeps its index, the user is told which program's request is
// there, and it stays; once that program has ended its request is a leftover, replaced.
TEST_F(ToolSettingsHandOver, TheRequestOfAnotherProgramThatRunsIsLeftToIt) {
    Install();
    Answer("confirm 4");
    test::ForkedChild road([] {
        test::ForkedChild::Pause();
        return 0;
    });
    ASSERT_TRUE(road.WaitPaused());
    ASSERT_TRUE(WriteRequestValues(suite, {"10", "Default"}, RequestWriter{road.Pid(), ProcessStartTime(road.Pid())}));
    const std::string others = dir.Read("Settings.cfg");
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 3, window), 3);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Material Request In Use By " + ProcessName(road.Pid()) +
                                                   " (Process " + std::to_string(road.Pid()) + ") :\n\n" +
                                                   dir / "Settings.cfg"});
    EXPECT_EQ(dir.Read("Settings.cfg"), others);
    EXPECT_FALSE(FileExists(dir / "FakeMaterial.log")) << "the material program was started";
    EXPECT_TRUE(enabledCalls.empty());

    road.Resume();
    EXPECT_EQ(road.Wait(), ProcessEnd{});
    EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 3, window), 4);
    EXPECT_FALSE(RequestLeft());
}

// A reply is read only when it names this program as the request's writer: one that another
// program wrote in its place does not set the tool's index.
TEST_F(ToolSettingsHandOver, AReplyThatDoesNotNameThisProgramIsNotTaken) {
    Install();
    dir.WriteLines("FakeMaterial.cfg", {"confirm 4"});
    // The stand-in answers, then the request is written over by one that names no writer.
    const std::string script = "#!/bin/sh\n'" + std::string(FAKE_MATERIAL_PATH) +
                               "'\nprintf '5\\r\\nOld\\r\\n9\\r\\n******\\r\\n' > Settings.cfg\n";
    std::filesystem::remove(dir / "Kalvonis");
    dir.Write("Kalvonis", script);
    ASSERT_EQ(::chmod((dir / "Kalvonis").c_str(), 0755), 0);
    EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 3, window), 3);
    EXPECT_EQ(dir.Read("Settings.cfg"), "5\r\nOld\r\n9\r\n******\r\n");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ToolSettingsHandOver, AMissingProgramSaysSoAndKeepsTheIndexGiven) {
    dir.WriteLines("Settings.cfg", {"5", "Old", "99", "******"});  // not ours to remove
    for (std::int32_t given : {6, 0}) {
        ui.Answer(MessageAnswer::Ok);
        EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, given, window), given);
    }
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Tool Settings are Unavailable !", "Tool Settings are Unavailable !"}));
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(ui.messages[0].title, "Tarnivex");
    EXPECT_TRUE(enabledCalls.empty());
    EXPECT_EQ(dir.Read("Settings.cfg"), "5\r\nOld\r\n99\r\n******\r\n");

    // A machine list naming a path is no program of the folder.
    std::filesystem::remove(dir / "Settings.cfg");
    Install();
    suite.MaterialProgram = "../Kalvonis";
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 2, window), 2);
    EXPECT_FALSE(RequestLeft());
    EXPECT_EQ(ui.messages.size(), 3u);
}

TEST_F(ToolSettingsHandOver, AProgramThatCannotStartSaysSoAndLeavesNoRequest) {
    // Executable, but its interpreter does not exist.
    const std::string program = dir.Write("Kalvonis.exe", "#!/nonexistent/interpreter\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ui.Answer(MessageAnswer::Ok);
    EXPECT_EQ(RunToolSettings(suite, ui, kToolSettingsMode, 0, window), 1);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Tool Settings are Unavailable !"});
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_FALSE(RequestLeft());
    EXPECT_EQ(enabledCalls, (std::vector<bool>{false, true}));
}

TEST_F(ToolSettingsHandOver, TheWindowIsDisabledWhileTheProgramRunsAndEventsFlow) {
    Install();
    dir.WriteLines("FakeMaterial.cfg", {"confirm 3", "wait 200"});
    bool enabled = true;
    test::ScriptedUi watch;
    std::vector<bool> seen;  // whether the window was enabled, at every wait for the child
    watch.beforeWait = [&] { seen.push_back(enabled); };
    EXPECT_EQ(RunToolSettings(suite, watch, kToolSettingsMode, 1, [&](bool e) { enabled = e; }), 3);
    EXPECT_TRUE(enabled);
    ASSERT_GE(seen.size(), 2u);
    for (bool e : seen) EXPECT_FALSE(e);
    // The program's own current folder stays where it was.
    EXPECT_NE(std::filesystem::current_path().string() + "/", dir.Path());
}

}  // namespace
}  // namespace tarnivex
