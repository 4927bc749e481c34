/*
 * Checks how a program decides where its message boxes go and what happens when nobody can answer
 * them. FindScreen turns three environment values, passed in as arguments, into a ScreenCheck, and
 * ChooseUiMode combines that with the program kind to pick a UiMode. ConsoleUi and LoggedUi both
 * answer a box with its default button, one writing it to a stream, the other appending it to a
 * file. RunGuarded runs a program body and turns an escaping exception into a report and a
 * non-zero exit status.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/display.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

TEST(Display, ScreenFromTheVariablesQtReads) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        Screen screen;
        // Empty whenever a screen is found, headless included; otherwise the reason that
        // NoDisplayLine puts after the program's name.
        const char* missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, Screen::None, "DISPLAY is not set"},
        {nullptr, "", "", Screen::None, "DISPLAY is not set"},  // set but empty is not a display
        {nullptr, ":0", nullptr, Screen::Display, ""},
        {nullptr, nullptr, "wayland-0", Screen::Display, ""},
        {"", nullptr, nullptr, Screen::None, "DISPLAY is not set"},
        {"offscreen", nullptr, nullptr, Screen::Headless, ""},
        {"offscreen", ":0", nullptr, Screen::Headless, ""},  // nobody sees it, display or not
        {"minimal", nullptr, nullptr, Screen::Headless, ""},
        {"offscreen:fontengine=freetype", nullptr, nullptr, Screen::Headless, ""},
        {"xcb", nullptr, "wayland-0", Screen::None, "DISPLAY is not set"},
        {"xcb", ":1", nullptr, Screen::Display, ""},
        {"wayland", ":0", nullptr, Screen::None, "WAYLAND_DISPLAY is not set"},
        {"wayland-egl", nullptr, "wayland-0", Screen::Display, ""},
        {"vnc:size=640x420", nullptr, nullptr, Screen::Display, ""},
    };
    for (const auto& c : cases) {
        // The platform name decides which variable counts. With "xcb" only DISPLAY does, so
        // "wayland-0" alone gives None; with "wayland" a DISPLAY of ":0" does not help. With no
        // platform named, either variable is enough. Text after a colon is left out of the match,
        // so "offscreen:fontengine=freetype" is still headless, and "vnc:size=640x420" needs
        // neither variable.
        const ScreenCheck check = FindScreen(c.platform, c.display, c.wayland);
        // A std::string must not be built from a null pointer, so unset values are spelled out,
        // which also tells them from empty ones in a failure message.
        const std::string where = std::string(c.platform ? c.platform : "(unset)") + " / " +
                                  (c.display ? c.display : "(unset)") + " / " + (c.wayland ? c.wayland : "(unset)");
        EXPECT_EQ(check.screen, c.screen) << where;
        EXPECT_EQ(check.missing, c.missing) << where;
    }
}

// The two kinds differ wherever no real display exists. A window program keeps its windows on a
// headless platform and gets NoDisplay without a screen, while an unattended one falls back to the
// console in both cases.
TEST(Display, WindowProgramsNeedADisplayUnattendedOnesWriteToTheConsoleWhenNobodySees) {
    const ScreenCheck display{Screen::Display, ""};
    const ScreenCheck headless{Screen::Headless, ""};
    const ScreenCheck none{Screen::None, "DISPLAY is not set"};
    EXPECT_EQ(ChooseUiMode(ProgramKind::Window, display), UiMode::Windows);
    EXPECT_EQ(ChooseUiMode(ProgramKind::Window, headless), UiMode::Windows);
    EXPECT_EQ(ChooseUiMode(ProgramKind::Window, none), UiMode::NoDisplay);
    EXPECT_EQ(ChooseUiMode(ProgramKind::Unattended, display), UiMode::Windows);
    EXPECT_EQ(ChooseUiMode(ProgramKind::Unattended, headless), UiMode::Console);
    EXPECT_EQ(ChooseUiMode(ProgramKind::Unattended, none), UiMode::Console);
    EXPECT_EQ(NoDisplayLine("Tarnivex32", none), "Tarnivex32 needs a graphical display: DISPLAY is not set");
}

TEST(ConsoleUi, WritesTitleTextAndTheDefaultAnswerAndTakesIt) {
    std::ostringstream out;
    ConsoleUi ui(out);
    Message stop;
    stop.title = "Post Processor";
    stop.text = "File Not Found : /x/Progmain.drw\n\nProgram Aborted";
    EXPECT_EQ(ui.ShowMessage(stop), MessageAnswer::Ok);
    Message question;
    // The title is left unset here, and the box is then written under "Tarnivex".
    question.text = "Delete PART1 ?";
    question.buttons = MessageButtons::YesNoCancel;
    question.defaultButton = MessageAnswer::Cancel;
    EXPECT_EQ(ui.ShowMessage(question), MessageAnswer::Cancel);
    EXPECT_FALSE(AskYesNo(ui, "Overwrite ?"));  // No is its default
    // The first line of the text follows the title, later lines are indented by four spaces, and a
    // blank line stays bare without trailing spaces. The answer closes each box on a line of its
    // own.
    EXPECT_EQ(out.str(),
              "Post Processor: File Not Found : /x/Progmain.drw\n"
              "\n"
              "    Program Aborted\n"
              "    [answer: OK]\n"
              "Tarnivex: Delete PART1 ?\n"
              "    [answer: Cancel]\n"
              "Tarnivex: Overwrite ?\n"
              "    [answer: No]\n");
}

// Null and empty both come back as an empty path, so unset and set but empty mean the same: no
// log.
TEST(UiLog, OnlyANamedFileTakesTheBoxes) {
    EXPECT_EQ(UiLogFile(nullptr), "");
    EXPECT_EQ(UiLogFile(""), "");
    EXPECT_EQ(UiLogFile("/tmp/boxes.log"), "/tmp/boxes.log");
}

TEST(UiLog, EachBoxIsAppendedAsOneLineAndAnsweredWithItsDefault) {
    test::TempDir dir;
    // A line already in the file shows that opening the log appends and does not truncate.
    dir.Write("boxes.log", "Kalvonis\tTarnivex\tearlier child\tOK\tOK\n");
    // Progress and events still reach the program's own Ui; no box does.
    struct Inner : test::ScriptedUi {
        std::vector<std::string> calls;
        void ShowProgress(const std::string& caption) override { calls.push_back("show " + caption); }
        void SetProgress(int percent) override { calls.push_back("set " + std::to_string(percent)); }
        void HideProgress() override { calls.push_back("hide"); }
    } inner;
    {
        // This LoggedUi ends with its block, before a second one for another program opens the
        // same file; the lines of both must remain.
        LoggedUi ui(inner, "Rodexil", dir / "boxes.log");
        Message off;
        off.title = "Auto Reposition";
        // Tabs separate the fields and a newline ends the record, so these characters must be
        // escaped inside the text. A tab becomes \t, a newline \n, a carriage return \r, and a
        // backslash is doubled so that the text can be read back without doubt.
        off.text = "Punches Off Sheet\n\nC:\\Jobs\tPart\r";
        off.buttons = MessageButtons::OkCancel;
        off.defaultButton = MessageAnswer::Cancel;
        EXPECT_EQ(ui.ShowMessage(off), MessageAnswer::Cancel);
        ui.ShowProgress("Part");
        ui.SetProgress(40);
        ui.HideProgress();
    }
    LoggedUi again(inner, "Brevlon", dir / "boxes.log");
    EXPECT_FALSE(AskYesNo(again, "Overwrite ?"));
    // The fields are program, title, text, the buttons offered and the answer given.
    EXPECT_EQ(dir.Read("boxes.log"),
              "Kalvonis\tTarnivex\tearlier child\tOK\tOK\n"
              "Rodexil\tAuto Reposition\tPunches Off Sheet\\n\\nC:\\\\Jobs\\tPart\\r\tOK/Cancel\tCancel\n"
              "Brevlon\tTarnivex\tOverwrite ?\tYes/No\tNo\n");
    EXPECT_TRUE(inner.messages.empty());
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"show Part", "set 40", "hide"}));
}

TEST(UiLog, ALogThatCannotBeWrittenStillAnswersTheBox) {
    test::TempDir dir;
    test::ScriptedUi inner;
    // The parent folder does not exist, so the log cannot be created; the box must still get its
    // default answer and must not fall through to the inner Ui.
    LoggedUi ui(inner, "Brevlon", dir / "no such folder/boxes.log");
    Message m;
    m.buttons = MessageButtons::YesNoCancel;
    m.defaultButton = MessageAnswer::Yes;
    EXPECT_EQ(ui.ShowMessage(m), MessageAnswer::Yes);
    EXPECT_TRUE(inner.messages.empty());
}

// A status returned by the body passes through unchanged and the reporter is not called. After an
// exception the reporter's result becomes the status. Running out of memory has a fixed text, a
// std::exception gives its own what(), and a thrown int, which has none, becomes "Unknown Error".
TEST(RunGuarded, WhatEscapesIsReportedWithANonZeroStatus) {
    struct Case {
        const char* what;
        std::function<int()> body;
        std::string cause;  // "" when nothing is reported
        int status;
    } cases[] = {
        {"normal end", [] { return 0; }, "", 0},
        {"own status", [] { return 3; }, "", 3},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, "Out Of Memory", 7},
        {"std::exception", []() -> int { throw std::runtime_error("disk on fire"); }, "disk on fire", 7},
        {"anything else", []() -> int { throw 42; }, "Unknown Error", 7},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        ConsoleUi ui(out);
        std::string reported;
        // The reporter returns 7, which differs from the statuses 0 and 3 of the bodies and from
        // the fallback 1, so a 7 can only have come from it.
        const int status = RunGuarded(ui, "Brevlon", c.body, [&](Ui& u, const std::string& program, const std::string& cause) {
            EXPECT_EQ(&u, &ui) << c.what;
            reported = program + ": " + cause;
            return 7;
        });
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(reported, c.cause.empty() ? "" : "Brevlon: " + c.cause) << c.what;
    }
}

// The fallback status is 1, used when the reporter itself throws and when it returns 0, since 0
// would tell the caller that the program had succeeded.
TEST(RunGuarded, AReportThatFailsOrSaysZeroStillEndsNonZero) {
    std::ostringstream out;
    ConsoleUi ui(out);
    const auto escapes = []() -> int { throw std::bad_alloc(); };
    EXPECT_EQ(RunGuarded(ui, "Brevlon", escapes, [](Ui&, const std::string&, const std::string&) -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(RunGuarded(ui, "Brevlon", escapes, [](Ui&, const std::string&, const std::string&) { return 0; }), 1);
}

}  // namespace
}  // namespace tarnivex
