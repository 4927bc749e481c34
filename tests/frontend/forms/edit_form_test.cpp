/*
 * Checks the edit dialog in its seven modes: four open one file in an editor, and three rewrite
 * the chosen programs on disk. A shell script stands in for the editor and appends a record per
 * start to a text file, which Edits polls because the script runs beside the test. A test opens
 * the form, chooses entries, queues answers and clicks Ok, then compares messages, file bytes, the
 * remembered last file and the form's mode, which is 0 once it has closed. The last file outlives
 * a form and steers the next one, so tests set or clear it where the starting state matters.
 */
#include "common/forms/edit_form.h"

#include "common/forms/search_form.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/nc_text.h"
#include "fixtures/forms_app.h"
#include "platform/qt/qt_text.h"
#include "common/last_file.h"
#include "dialog_fixture.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// PUNCH1 (current) in "Tarnivex": the programs "Nut" and "Part" with a set-up sheet and a
// report of "Part"; "Other" holds the program "Gear". The editor is a stand-in that records
// each file it is started with, the file's size then (or "missing"), and its current folder.
class EditFormTest : public test::DialogTest {
protected:
    void SetUp() override {
        // "N5 G00" with CR and LF is 8 bytes, and "Gear.prg" gets the default single "x"; the
        // editor records below expect these sizes as "8" and "1". "Bolt.drw" is there to be left
        // out of the lists.
        Put("PUNCH1/Tarnivex", {"Nut.prg", "Part.prg", "Part.inf", "Part.rpt", "Bolt.drw"}, "N5 G00\r\n");
        Put("PUNCH1/Other", {"Gear.prg"});
        // The script appends, so the number of lines is the number of starts. It takes the size at
        // its own start, which shows whether the file was there before the editor ran.
        const std::string editor = dir.Write("bin/recedit",
                                             "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                             "if [ -f \"$1\" ]; then s=$(wc -c < \"$1\"); else s=missing; fi\n"
                                             "echo \"$#|$1|$s|$(pwd)\" >> \"" + (dir / "edits.txt") + "\"\n");
        ::chmod(editor.c_str(), 0755);
        // The "/x" behind the path is not passed on: Edited expects a record with one argument,
        // the file.
        test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Editor.cfg", {editor + " /x", "******"});
        Start();
    }
    std::unique_ptr<EditForm> Open(int mode) {
        // The mode has to be one that EditActionOfMode knows, since its result is dereferenced
        // unchecked; the tests use 1 to 7. The last argument is the form's way to ask for a redraw
        // of the status line, which is just counted here.
        auto form = std::make_unique<EditForm>(suite, ui, *EditActionOfMode(mode), busy, [this] { ++statusRedraws; });
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        // Loading must leave the busy count as it found it, at 0.
        EXPECT_EQ(busy, 0);
        return form;
    }
    // The editor's records: "argument count|file|size|folder", one per start.
    std::vector<std::string> Edits(std::size_t expected = 1) const {
        std::vector<std::string> lines;
        // Waits up to about five seconds (500 times 10 ms) and stops as soon as enough records are
        // there. A file not yet written counts as no lines; after the last try the caller gets
        // what there is and its comparison fails.
        for (int i = 0; i < 500; ++i) {
            lines = ReadTextLines(dir / "edits.txt").value_or(std::vector<std::string>{});
            if (lines.size() >= expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }
    std::string Edited(const std::string& file, const std::string& size) const {
        // The editor is to run in the program directory. The closing slash is cut off because pwd
        // prints none.
        return "1|" + file + "|" + size + "|" + tree.ProgramDirectory().substr(0, tree.ProgramDirectory().size() - 1);
    }
    std::string Program(const std::string& stemAndDirectory, const std::string& name) const {
        // The marker keeps an absent file apart from an empty one, which a newly created program
        // is.
        return ReadFileBytes(Job(stemAndDirectory) + name).value_or("<missing>");
    }

    // Grows over the whole test; compare with an earlier value to see the effect of one step.
    int statusRedraws = 0;
};

TEST_F(EditFormTest, EachModeShowsItsCaptionAndFrames) {
    struct Case {
        int mode;
        const char* caption;
        // Index of the list in use: 1 takes one file to open, 2 takes several programs for the
        // tools. The other list is 3 minus this, so 3 - 1 = 2 must be hidden.
        int list;  // 0 none
        bool box, renum;
        std::vector<std::string> items;
    };
    // The items follow the file type of the mode: both programs for the program modes, but just
    // "Part" in modes 3 and 4, as it alone has a sheet and a report.
    const Case cases[] = {
        {1, "Edit Program", 1, false, false, {"Nut", "Part"}},
        {2, "Edit New Program", 0, true, false, {}},
        {3, "View Setup Sheet", 1, false, false, {"Part"}},
        {4, "View Nest Report", 1, false, false, {"Part"}},
        {5, "Renumber Program", 2, false, true, {"Nut", "Part"}},
        {6, "Strip Numbers", 2, false, false, {"Nut", "Part"}},
        {7, "Remove Spaces", 2, false, false, {"Nut", "Part"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        auto form = Open(c.mode);
        EXPECT_EQ(FromQString(form->windowTitle()), c.caption);
        EXPECT_EQ(form->BoxFrame->isVisible(), c.box);
        EXPECT_EQ(form->RenumFrame->isVisible(), c.renum);
        EXPECT_EQ(form->ListFrame->isVisible(), c.list != 0);
        EXPECT_EQ(form->DirectoryFrame->isVisible(), c.list != 0);
        EXPECT_EQ(form->Search->isVisible(), c.list != 0);
        if (c.list != 0) {
            EXPECT_EQ(FromQString(form->ListLabel->text()), c.caption);
            EXPECT_TRUE(form->EditList[c.list]->isVisible());
            EXPECT_FALSE(form->EditList[3 - c.list]->isVisible());
            EXPECT_EQ(test::Items(form->EditList[c.list]), c.items);
            EXPECT_EQ(form->EditList[c.list]->selectedItems().size(), 0);
            EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Tarnivex");
        }
        if (c.renum) {
            // The boxes come filled in, so that Ok without typing numbers 10, 12, 14 and so on.
            EXPECT_EQ(FromQString(form->RenumBox[1]->text()), "10");
            EXPECT_EQ(FromQString(form->RenumBox[2]->text()), "2");
        }
        form->EditCncl->click();
        EXPECT_EQ(form->EditMode(), 0);
    }
    EXPECT_TRUE(ui.messages.empty());
    // Reverse engineering's dialog views time studies in mode 4.
    suite.Variant = ProgramVariant::Tarnirvs;
    EXPECT_EQ(FromQString(Open(4)->windowTitle()), "View Time Study");
}

TEST_F(EditFormTest, OpeningAFileStartsTheEditorOnItAndRemembersIt) {
    struct Case {
        int mode;
        const char* pick;  // list entry, or the new program's name in mode 2
        const char* file;
        const char* size;  // when the editor started
    };
    const Case cases[] = {
        {1, "Nut", "Nut.prg", "8"},
        {3, "Part", "Part.inf", "8"},
        {4, "Part", "Part.rpt", "8"},
        {2, "Fresh Part", "Fresh Part.prg", "0"},  // a new program is created empty
    };
    // Records of earlier rounds stay in the file, so round n waits for n lines and the last one is
    // then its own.
    std::size_t starts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto form = Open(c.mode);
        if (c.mode == 2) form->EditBox->setText(c.pick);
        else test::Choose(form->EditList[1], c.pick);
        form->EditOk->click();
        EXPECT_EQ(form->EditMode(), 0) << "the dialog closed";
        EXPECT_EQ(form->result(), QDialog::Accepted);
        const auto edits = Edits(++starts);
        ASSERT_EQ(edits.size(), starts);
        EXPECT_EQ(edits.back(), Edited(Job("PUNCH1/Tarnivex") + c.file, c.size));
        // The name is remembered without its extension, and viewing a sheet or report counts as
        // much as editing.
        EXPECT_EQ(LastFile(), (std::vector<std::string>{"Tarnivex", c.pick, "******"}));
    }
    EXPECT_EQ(Program("PUNCH1/Tarnivex", "Fresh Part.prg"), "");
    EXPECT_TRUE(ui.messages.empty());
}

// With no editor named, "Edit Program" hands the program to the desktop's opener. One that
// fails only after the moment the dialog waits for (the dialog has closed meanwhile) is still
// told, and reaped, never left behind as a finished process nobody waited for.
TEST_F(EditFormTest, AnOpenerThatFailsLateIsToldAndReaped) {
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Editor.cfg", {"", "******"});
    // Writes its process id for the check at the end, then fails after four seconds, later than
    // the dialog waits. It sets its own PATH because the test's PATH is about to hold nothing but
    // the opener's folder, where sleep would not be found.
    const std::string opener = dir.Write("opener/xdg-open", "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > \"" +
                                                                (dir / "opener.pid") + "\"\nsleep 4\nexit 4\n");
    ::chmod(opener.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // Copied at once, since a later setenv may invalidate what getenv returned.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (dir / "opener").c_str(), 1);

    auto form = Open(1);
    test::Choose(form->EditList[1], "Nut");
    form->EditOk->click();
    EXPECT_EQ(form->EditMode(), 0) << "the dialog closed";
    EXPECT_TRUE(ui.messages.empty()) << "nothing is known yet";
    // The form is destroyed while the opener still sleeps, so the later message cannot depend on
    // it.
    form.reset();

    ui.Answer(MessageAnswer::Ok);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The late failure is told from the event loop, so the loop has to be pumped. The deadline
    // keeps a message that does not come from hanging the test.
    while (ui.messages.empty() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Prefix test only: the file, the opener's path and the script's exit status 4 are fixed,
    // while the text after the blank line is left open.
    EXPECT_EQ(ui.messages[0].text.rfind("Unable To Start The Text Editor For \"" + Job("PUNCH1/Tarnivex") +
                                            "Nut.prg\" !\n" + opener + ": the action failed (exit status 4)\n\n",
                                        0),
              0u)
        << ui.messages[0].text;
    const auto pid = ReadTextLines(dir / "opener.pid").value_or(std::vector<std::string>{});
    ASSERT_EQ(pid.size(), 1u);
    // Signal 0 sends nothing and just asks whether the process exists. A finished process that
    // nobody waited for would still be found, so a failing call shows that it was reaped.
    EXPECT_NE(::kill(std::stoi(pid[0]), 0), 0) << "reaped";
    EXPECT_EQ(Program("PUNCH1/Tarnivex", "Nut.prg"), "N5 G00\r\n");
    // Nothing is left watching: later events tell nothing more.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(EditFormTest, WithNothingChosenTheLastProgramOpensInItsOwnJobDirectory) {
    // The last file names a job directory other than the current one, which is the case that makes
    // the form switch.
    SaveLastFile(suite, "Other", "Gear");
    {
        // At opening the last program's directory becomes current, with the name chosen.
        auto form = Open(1);
        // The switch comes with opening, before any Ok, and Cancel does not take it back.
        EXPECT_EQ(suite.JobDirectoryName, "Other");
        EXPECT_NE(Config().find("Other"), std::string::npos);
        EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Other");
        EXPECT_EQ(FromQString(form->EditList[1]->currentItem()->text()), "Gear");
        EXPECT_GE(statusRedraws, 1);
        form->EditCncl->click();
    }
    // The user goes back to "Tarnivex" and chooses nothing: Ok opens the last program there.
    {
        // The last file is unchanged, so this form moves to "Other" again and the test has to
        // choose "Tarnivex" by hand.
        auto form = Open(1);
        test::Choose(form->DirectoryList, "Tarnivex");
        EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
        // Choosing a directory refills the list with nothing selected. That is what sends Ok to
        // the last program instead of one from this list.
        EXPECT_EQ(form->EditList[1]->selectedItems().size(), 0);
        form->EditOk->click();
        // Ok itself makes the last program's directory current again before the editor gets the
        // file.
        EXPECT_EQ(suite.JobDirectoryName, "Other");
        EXPECT_EQ(Edits().back(), Edited(Job("PUNCH1/Other") + "Gear.prg", "1"));
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The last program's job has no set-up sheet or report: there is nothing to view, nothing is
// made, no editor starts and the dialog stays for another choice.
TEST_F(EditFormTest, ViewingAJobWithoutItsSheetOrReportSaysThereIsNothingToView) {
    struct Case {
        int mode;
        const char* file;
    };
    for (const Case c : {Case{3, "Gear.inf"}, Case{4, "Gear.rpt"}}) {
        SCOPED_TRACE(c.file);
        // The last program gives Ok a target although the list is empty; without it the answer
        // would be "No Job Selected !" instead.
        SaveLastFile(suite, "Other", "Gear");
        auto form = Open(c.mode);
        EXPECT_TRUE(test::Items(form->EditList[1]).empty());
        // Cleared after opening, so the comparison covers just what the click says.
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        form->EditOk->click();
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Nothing To View !\n\nThere is no \"" + std::string(c.file) +
                                                       "\" in job directory \"Other\"."});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(form->EditMode(), c.mode) << "the dialog stays open";
        EXPECT_TRUE(form->isVisible());
        // Viewing must not create the file, unlike mode 2, which makes a new empty program.
        EXPECT_EQ(Program("PUNCH1/Other", c.file), "<missing>");
        // A view that found nothing leaves the remembered file as it was.
        EXPECT_EQ(LastFile(), (std::vector<std::string>{"Other", "Gear", "******"}));
        form->EditCncl->click();
    }
    EXPECT_FALSE(FileExists(dir / "edits.txt")) << "no editor started";
}

TEST_F(EditFormTest, NothingToOpenOrToTreatIsSaidAndTheDialogStays) {
    struct Case {
        int mode;
        const char* message;
    };
    for (const Case c : {Case{1, "No Program Selected !"}, Case{3, "No Job Selected !"}, Case{4, "No Job Selected !"},
                         Case{5, "No Programs Selected !"}, Case{6, "No Programs Selected !"},
                         Case{7, "No Programs Selected !"}}) {
        SCOPED_TRACE(c.mode);
        // Needed for modes 1, 3 and 4, where Ok would otherwise fall back on the last program and
        // not complain.
        ClearLastFile(suite);
        auto form = Open(c.mode);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        form->EditOk->click();
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(form->EditMode(), c.mode) << "the dialog stays open";
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_FALSE(FileExists(dir / "edits.txt"));
}

// Refused with the rule the name breaks. An accented letter and a 33rd character typed go into the
// box to be refused there: they vanished as they were typed.
TEST_F(EditFormTest, ANewProgramNeedsOnePlainNameOfAtMost32Characters) {
    // Exactly the longest name allowed: one more letter must be refused, and the name itself is
    // accepted at the end.
    const std::string name32(32, 'P');
    const std::string path = "\n" + std::string(kPathNameRule);
    const struct {
        bool typed;  // else pasted
        QString name;
        std::string why;
    } refused[] = {
        {false, "   ", ""},
        {true, ToQString(name32 + "Q"), "\nA Name Has At Most 32 Characters."},
        {false, "../Escape", path},
        {false, "a/b", path},
        {false, "a,b", "\n" + TypedNameRule(false)},
        {true, QString::fromUtf8("Blech f\u00fcr K\u00fcche"), "\n" + TypedNameRule(false)},
    };
    for (const auto& [typed, name, why] : refused) {
        SCOPED_TRACE(name.toStdString());
        auto form = Open(2);
        // Typed keys add to what the box holds, so it has to be empty first.
        form->EditBox->clear();
        // The two ways in differ: typed keys pass the box's key filter, while setText goes around
        // it as pasting does.
        if (typed) test::TypeKeys(form->EditBox, name);
        else form->EditBox->setText(name);
        // For the typed rows this is the point: the accented letters and the 33rd character have
        // arrived in the box and were not dropped.
        EXPECT_EQ(form->EditBox->text(), name);
        ui.Answer(MessageAnswer::Ok);
        form->EditOk->click();
        // The record is not cleared between rounds, so the newest text is the one to compare.
        EXPECT_EQ(ui.Texts().back(), "Invalid File Name !" + why);
        EXPECT_EQ(form->EditMode(), 2);
    }
    EXPECT_FALSE(FileExists(dir / "edits.txt"));
    // "../Escape" taken from the current job directory would land here, one level up.
    EXPECT_FALSE(FileExists(tree.JobRoot() + "PUNCH1/Escape.prg"));
    auto form = Open(2);
    // 36 characters stand in the box, but the limit applies after trimming, which leaves the
    // allowed 32.
    form->EditBox->setText(ToQString("  " + name32 + "  "));
    form->EditOk->click();
    EXPECT_EQ(Edits().back(), Edited(Job("PUNCH1/Tarnivex") + name32 + ".prg", "0"));
}

TEST_F(EditFormTest, RenumberingFromTheBoxes) {
    struct Case {
        const char* start;
        const char* increment;
        bool valid;
        // Width is the number of digits to pad to: "0010" gives 4 and "0" gives 1, while "10",
        // without a leading zero, gives 0 for no padding. The three values are not compared where
        // the input is invalid.
        int startValue, incrementValue, width;
    };
    // Fractions are cut off, so 7.9 by 3.5 reads as 7 by 3. 32767 is the highest value taken for
    // either box; 0 is a valid start but not a valid increment, and an empty increment is refused.
    const Case cases[] = {
        {"10", "2", true, 10, 2, 0},       {"0010", "5", true, 10, 5, 4},    {"0", "1", true, 0, 1, 1},
        {" 7.9 ", "3.5", true, 7, 3, 0},   {"32767", "32767", true, 32767, 32767, 0},
        {"10", "0", false, 0, 0, 0},       {"-1", "2", false, 0, 0, 0},      {"32768", "2", false, 0, 0, 0},
        {"10", "40000", false, 0, 0, 0},   {"10", "", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Renumbering numbering = ReadRenumbering(c.start, c.increment);
        EXPECT_EQ(numbering.Valid, c.valid) << c.start << " by " << c.increment;
        if (!c.valid) continue;
        EXPECT_EQ(numbering.Start, c.startValue) << c.start;
        EXPECT_EQ(numbering.Increment, c.incrementValue) << c.increment;
        EXPECT_EQ(numbering.Width, c.width) << c.start;
    }
}

TEST_F(EditFormTest, RenumberingNumbersEveryChosenProgramFromTheSameStart) {
    // Overwrites the file from SetUp with the cases that matter: a "%" line, which gets no number,
    // and a block whose old N7 has to be replaced and not doubled.
    Put("PUNCH1/Tarnivex", {"Nut.prg"}, "%\r\nG90\r\nN7 X10\r\nM30\r\n");
    Put("PUNCH1/Tarnivex", {"Part.prg"}, "G91\r\nM30\r\n");
    struct Case {
        const char* start;
        const char* increment;
        std::vector<std::string> chosen;
        const char* question;
        const char* nut;
        const char* part;
    };
    // The rows build on each other because the files are not reset. Row two renumbers the result
    // of row one, and row three leaves "Part" as row two made it. Without padding, 998 by 1 runs
    // 998, 999, 1000; with width 4 the numbers are 0010, 0015, 0020, and "Part" starts again at
    // 0010.
    const Case cases[] = {
        {"10", "2", {"Nut"}, "Renumber \"Nut\" ?", "%\r\nN10 G90\r\nN12 X10\r\nN14 M30\r\n", "G91\r\nM30\r\n"},
        {"0010", "5", {"Nut", "Part"}, "Renumber 2 Programs ?", "%\r\nN0010 G90\r\nN0015 X10\r\nN0020 M30\r\n",
         "N0010 G91\r\nN0015 M30\r\n"},
        {"998", "1", {"Nut"}, "Renumber \"Nut\" ?", "%\r\nN998 G90\r\nN999 X10\r\nN1000 M30\r\n",
         "N0010 G91\r\nN0015 M30\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        auto form = Open(5);
        // In list 2 a further choice adds to the selection, so the second row ends with both
        // programs chosen.
        for (const auto& name : c.chosen) test::Choose(form->EditList[2], name);
        form->RenumBox[1]->setText(c.start);
        form->RenumBox[2]->setText(c.increment);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Yes);
        form->EditOk->click();
        // One question covers the whole selection: a single program is named, several are counted.
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{c.question});
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(form->EditMode(), 0);
        EXPECT_EQ(Program("PUNCH1/Tarnivex", "Nut.prg"), c.nut);
        EXPECT_EQ(Program("PUNCH1/Tarnivex", "Part.prg"), c.part);
    }
}

TEST_F(EditFormTest, ARefusedStartIncrementOrNumberingLeavesThePrograms) {
    const std::string nut = "G90\r\nX10\r\nM30\r\n";
    Put("PUNCH1/Tarnivex", {"Nut.prg"}, nut);
    Put("PUNCH1/Tarnivex", {"Part.prg"}, "M30\r\n");
    // In each pair one value is out of range: increment 0, a negative start, or a value one past
    // 32767.
    for (const auto& [start, increment] : std::vector<std::pair<const char*, const char*>>{
             {"10", "0"}, {"-5", "2"}, {"32768", "1"}, {"10", "32768"}}) {
        SCOPED_TRACE(std::string(start) + " by " + increment);
        auto form = Open(5);
        test::Choose(form->EditList[2], "Nut");
        form->RenumBox[1]->setText(start);
        form->RenumBox[2]->setText(increment);
        ui.messages.clear();
        ui.Answer(MessageAnswer::Ok);
        form->EditOk->click();
        // The only message, so the boxes are checked before the renumbering question is asked.
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Specification !"});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(form->EditMode(), 5) << "the dialog stays open";
        EXPECT_EQ(Program("PUNCH1/Tarnivex", "Nut.prg"), nut);
    }
    // Three blocks from 32760 by 5 would pass 32767; the one-block program is still numbered.
    auto form = Open(5);
    test::Choose(form->EditList[2], "Nut");
    test::Choose(form->EditList[2], "Part");
    // The three blocks of "Nut" would need 32760, 32765 and 32770, and the last is too high.
    // "Part" has one block and needs just 32760.
    form->RenumBox[1]->setText("32760");
    form->RenumBox[2]->setText("5");
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    // Queued for the notice about "Nut", which follows the Yes to the question.
    ui.Answer(MessageAnswer::Ok);
    form->EditOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Renumber 2 Programs ?",
                                                    "Block Numbers Of \"Nut.prg\" Would Pass 32767 !"}));
    // The refusal is for the whole program: no block was numbered before the limit was met.
    EXPECT_EQ(Program("PUNCH1/Tarnivex", "Nut.prg"), nut);
    EXPECT_EQ(Program("PUNCH1/Tarnivex", "Part.prg"), "N32760 M30\r\n");
    // Once the question is answered Yes the dialog closes, even if one of the programs was
    // refused.
    EXPECT_EQ(form->EditMode(), 0);
}

TEST_F(EditFormTest, StripAndRemoveSpacesAskOnceAndTreatEveryChosenProgram) {
    // Holds the special cases in one program: a "/" before the number, a blank inside a word, and
    // a line of one blank.
    const std::string nut = "N10 G90\r\n/N12 X 10\r\n \r\nN14 M30\r\n";
    const std::string part = "N1 G91 X5\r\n";
    struct Case {
        int mode;
        std::vector<std::string> chosen;
        MessageAnswer answer;
        const char* question;
        std::string nut, part;
    };
    // Stripping turns "/N12 X 10" into "/X 10", keeping the slash and the inner blank, and leaves
    // the blank line as an empty one. Removing spaces gives "/N12X10" and drops the blank line
    // altogether. The rows answered No expect the original texts.
    const Case cases[] = {
        {6, {"Nut"}, MessageAnswer::No, "Stip Line Numbers From \"Nut\" ?", nut, part},
        {6, {"Nut"}, MessageAnswer::Yes, "Stip Line Numbers From \"Nut\" ?", "G90\r\n/X 10\r\n\r\nM30\r\n", part},
        {6, {"Nut", "Part"}, MessageAnswer::Yes, "Stip Line Numbers From 2 Programs ?", "G90\r\n/X 10\r\n\r\nM30\r\n",
         "G91 X5\r\n"},
        {7, {"Part"}, MessageAnswer::No, "Remove Spaces From \"Part\" ?", nut, part},
        {7, {"Part"}, MessageAnswer::Yes, "Remove Spaces From \"Part\" ?", nut, "N1G91X5\r\n"},
        {7, {"Nut", "Part"}, MessageAnswer::Yes, "Remove Spaces From 2 Programs ?", "N10G90\r\n/N12X10\r\nN14M30\r\n",
         "N1G91X5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Both files are written afresh each round, since the expected texts start from the
        // originals and earlier rows have changed them.
        Put("PUNCH1/Tarnivex", {"Nut.prg"}, nut);
        Put("PUNCH1/Tarnivex", {"Part.prg"}, part);
        auto form = Open(c.mode);
        for (const auto& name : c.chosen) test::Choose(form->EditList[2], name);
        ui.messages.clear();
        ui.Answer(c.answer);
        form->EditOk->click();
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{c.question});
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(form->EditMode(), 0) << "the dialog closes after either answer";
        EXPECT_EQ(Program("PUNCH1/Tarnivex", "Nut.prg"), c.nut);
        EXPECT_EQ(Program("PUNCH1/Tarnivex", "Part.prg"), c.part);
    }
}

TEST_F(EditFormTest, ChoosingAJobDirectoryMakesItCurrentUnlessItsDriveIsNotReady) {
    auto form = Open(6);
    test::Choose(form->DirectoryList, "Other");
    // The choice takes effect at once, without Ok, and the program list follows it.
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_NE(Config().find("Other"), std::string::npos);
    EXPECT_EQ(test::Items(form->EditList[2]), std::vector<std::string>{"Gear"});
    const int redraws = statusRedraws;
    EXPECT_GE(redraws, 1);

    // Drive A is mapped to a folder that does not exist: told once, tested again, left.
    test::SuiteTree::WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"A:, " + (dir / "nofloppy"), "******"});
    // The suite read its drives at start, so the changed file has no effect until it is read
    // again.
    suite.Devices = DeviceMap::Read(suite.ProgramDirectory);
    form->Form_Unload();
    auto again = Open(6);
    const auto drives = test::Items(again->DirectoryList);
    ASSERT_FALSE(drives.empty());
    ui.Answer(MessageAnswer::Ok);
    // The drive is the last entry, as drives come after the job directories. One queued answer is
    // enough because the second test of the drive brings no second box.
    test::Choose(again->DirectoryList, drives.back());
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Disc Not Ready !"});
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    // The box goes back to the directory that is still current, so what it shows and what the list
    // holds agree.
    EXPECT_EQ(FromQString(again->DirectoryList->currentText()), "Other");
    EXPECT_EQ(test::Items(again->EditList[2]), std::vector<std::string>{"Gear"});
}

TEST_F(EditFormTest, AProgramFoundBySearchOpensAtOnceOrIsChosenForTheTools) {
    // Edit Program: the pick in another job directory makes it current and opens at once.
    auto form = Open(1);
    const int redraws = statusRedraws;
    // Scheduled before the click because the click runs the search dialog's modal loop and does
    // not return until it has closed.
    test::OnModal<SearchForm>([](SearchForm& search) {
        EXPECT_EQ(search.SearchMode(), 2);
        // Part of a name in any letter case is enough: "gea" finds "Gear".
        search.CriteriaBox->setText("gea");
        search.CriteriaOk->click();
        test::Choose(search.SearchList[1], "Gear");
        search.SearchOk->click();
    });
    form->Search->click();
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_GT(statusRedraws, redraws);
    // In mode 1 the pick stands for choice and Ok together, so the edit dialog closes without
    // another click.
    EXPECT_EQ(form->EditMode(), 0) << "the dialog closed";
    EXPECT_EQ(Edits().back(), Edited(Job("PUNCH1/Other") + "Gear.prg", "1"));
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Other", "Gear", "******"}));

    // Strip Numbers: the pick is chosen in the list, back in "Tarnivex"; the dialog stays.
    auto strip = Open(6);
    // "Other" is still current from the first half, so finding "Nut" has to lead back to
    // "Tarnivex".
    test::OnModal<SearchForm>([](SearchForm& search) {
        search.CriteriaBox->setText("nut");
        search.CriteriaOk->click();
        test::Choose(search.SearchList[1], "Nut");
        search.SearchOk->click();
    });
    strip->Search->click();
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(FromQString(strip->DirectoryList->currentText()), "Tarnivex");
    EXPECT_EQ(test::Items(strip->EditList[2]), (std::vector<std::string>{"Nut", "Part"}));
    // Exactly the found program is selected, which matters in a list that can hold several
    // choices.
    ASSERT_EQ(strip->EditList[2]->selectedItems().size(), 1);
    EXPECT_EQ(FromQString(strip->EditList[2]->selectedItems()[0]->text()), "Nut");
    // The tools rewrite files, so the pick alone does nothing yet: the dialog stays open for Ok,
    // and no question has been asked.
    EXPECT_EQ(strip->EditMode(), 6);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
