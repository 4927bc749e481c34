// The sub-routine library dialog in its four modes, offscreen, with a stand-in text editor.
#include "reverse/forms/sub_form.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "common/text_format.h"
#include "frontend/forms/browsend_form.h"
#include "reverse_dialog_fixture.h"

namespace tarnivex::test {
namespace {

using reverse::SubForm;
using Names = std::vector<std::string>;

// The library holds "O1000", "O2000" and "sub.nc", each holding its own name.
class SubFormTest : public ReverseDialogTest {
protected:
    // Each file holds its own name, so after a rename or copy the content still tells which file
    // it came from, whatever the file is called by then.
    void SetUp() override {
        Start();
        library = suite.RevSubsDirectory;
        for (const char* name : {"O1000", "O2000", "sub.nc"}) ASSERT_TRUE(ReplaceFile(library + name, name).Ok);
    }
    // The dialog takes its mode from the shared state, so the mode has to be set before the form
    // is opened.
    std::unique_ptr<SubForm> OpenIn(std::int16_t mode) {
        state.SubMode = mode;
        return Open<SubForm>();
    }
    std::string Content(const std::string& name) const { return ReadFileBytes(library + name).value_or("<none>"); }
    // Closing must also put the shared mode back to 0. Both Ok and Cancel are held to this, and
    // the next OpenIn starts from there.
    void Closed(const SubForm& form) const {
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(state.SubMode, 0);
    }

    // File names are appended with no separator in between, so this path has to end in one.
    std::string library;
};

TEST_F(SubFormTest, EachModeShowsItsListAndOnlyRenameAndCopyTheNameBox) {
    struct Case {
        std::int16_t mode;
        const char* caption;
        int list;
        bool box;
    } cases[] = {{1, "Delete Sub-Routine(s)", 2, false},
                 {2, "Rename Sub-Routine", 1, true},
                 {3, "Copy Sub-Routine", 1, true},
                 {4, "Edit Sub-Routine", 1, false}};
    // Delete works on list 2 and the other three modes on list 1. Each pass opens a new form and
    // cancels it, so the mode is back at 0 before the next one is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        auto form = OpenIn(c.mode);
        EXPECT_EQ(FromQString(form->windowTitle()), c.caption);
        EXPECT_EQ(FromQString(form->ListLabel->text()), c.caption);
        EXPECT_TRUE(form->SubFrame->isVisible());
        EXPECT_TRUE(form->SubList[c.list]->isVisible());
        // The two lists have the indexes 1 and 2, so 3 minus the one in use is the other: 3 - 2 =
        // 1 and 3 - 1 = 2.
        EXPECT_FALSE(form->SubList[3 - c.list]->isVisible());
        // The form's own focusWidget is asked, which answers even when the offscreen window is not
        // the active one.
        EXPECT_EQ(form->focusWidget(), form->SubList[c.list]);
        EXPECT_EQ(Items(form->SubList[c.list]), (Names{"O1000", "O2000", "sub.nc"}));
        EXPECT_EQ(form->BoxFrame->isVisible(), c.box);
        if (c.box) { EXPECT_EQ(FromQString(form->BoxLabel->text()), "As"); }
        // A click puts the name into the box, for editing.
        Choose(form->SubList[c.list], "O2000");
        EXPECT_EQ(FromQString(form->SubBox->text()), c.box ? "O2000" : "");
        form->SubCncl->click();
        Closed(*form);
    }
    EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(SubFormTest, DeleteAsksByCountAndSaysHowManyWent) {
    auto none = OpenIn(1);
    Expect("No Sub-Routines Selected !");
    // Ok with nothing selected only tells the user and leaves the dialog open for another try.
    none->SubOk->click();
    EXPECT_TRUE(none->isVisible());
    none->SubCncl->click();

    auto declined = OpenIn(1);
    // A single name is asked for by name, several by their count. Answering No still closes the
    // dialog, and the file keeps its content.
    Select(declined->SubList[2], {"O1000"});
    Expect("Delete \"O1000\" ?", MessageAnswer::No);
    Expect("No Sub-Routines Deleted !");
    declined->SubOk->click();
    Closed(*declined);
    EXPECT_EQ(Content("O1000"), "O1000");

    auto one = OpenIn(1);
    Select(one->SubList[2], {"sub.nc"});
    Expect("Delete \"sub.nc\" ?", MessageAnswer::Yes);
    Expect("1 Sub-Routine Deleted !");
    one->SubList_DblClick(2);  // as Ok
    Closed(*one);

    // "sub.nc" went in the step before, so a new file brings the library back to three names for
    // the question that asks by count.
    ASSERT_TRUE(ReplaceFile(library + "O3000", "O3000").Ok);
    auto several = OpenIn(1);
    Select(several->SubList[2], {"O1000", "O2000", "O3000"});
    // One of them is gone before Ok: named, not counted.
    ASSERT_TRUE(RemoveFile(library + "O2000"));
    // The question counts the selected names, still 3 although one file is already gone. The
    // closing message counts the files really removed, 3 - 1 = 2.
    Expect("Delete 3 Sub-Routines ?", MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);  // the failure
    ui.Answer(MessageAnswer::Ok);  // the count
    several->SubOk->click();
    const Names texts = ui.Texts();
    // The last two messages were answered straight through ui and not announced with Expect, so
    // they come on top of the expected ones.
    ASSERT_EQ(texts.size(), expected.size() + 2);
    // rfind from position 0 tests how the text begins. Whatever follows the quoted path is left
    // unchecked.
    EXPECT_EQ(texts[texts.size() - 2].rfind("Unable To Delete \"" + library + "O2000\" !", 0), 0u) << texts[texts.size() - 2];
    EXPECT_EQ(texts.back(), "2 Sub-Routines Deleted !");
    // The failure on one name did not stop the run: the other two selected files are gone as well.
    EXPECT_TRUE(FilesIn(library).empty());
}

TEST_F(SubFormTest, NewNamesHoldUpTo36CharactersOfTheNameSet) {
    const std::string longest(36, 'N');
    const std::string invalid = "Invalid Sub-Routine Name !";
    const std::string path = invalid + "\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";
    // The cases lie on both sides of the limit, 36 characters copied and 37 refused. A name of
    // blanks alone gets the bare message with no rule under it. Names are held as single bytes
    // here, with the accented e as E9.
    struct Case {
        std::string name;
        std::string told;  // "": copied
    } cases[] = {{longest, ""},
                 {longest + "N", invalid + "\nA Name Has At Most 36 Characters."},
                 {"   ", invalid},
                 {"../O1000", path},
                 {"a\\b", path},
                 {"C:x", path},
                 {"x..y", path},
                 {"Acier Inoxyd\xE9", invalid + "\nA Name Holds Only Letters A To Z, Digits, Blanks And \"&\", \"(\", "
                                                  "\")\", \"+\", \"-\", \".\", \"_\"."},
                 {"Part (2) & co.nc", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = OpenIn(3);
        // The choice comes first because it writes the chosen name into the box, and that would
        // overwrite the name under test.
        Choose(form->SubList[1], "O1000");
        form->SubBox->setText(ToQString(c.name));  // pasted: no key filter on the way
        if (c.told.empty()) {
            Expect("Copy \"O1000\"\nAs \"" + TrimBlanks(c.name) + "\" ?", MessageAnswer::Yes);
            Expect("Sub-Routine Copied !");
        } else {
            Expect(c.told);
        }
        form->SubOk->click();
        CheckMessages();
        // The dialog stays open exactly when the name was refused.
        EXPECT_EQ(form->isVisible(), !c.told.empty());
        if (!c.told.empty()) {
            // After a refusal the user is back in the box with the text as entered, ready to
            // correct it.
            EXPECT_EQ(form->focusWidget(), form->SubBox);
            EXPECT_EQ(FromQString(form->SubBox->text()), c.name);
        }
        // A refused name leaves the dialog open, so it is closed here before the next pass sets
        // the mode again.
        form->SubCncl->click();
    }
    EXPECT_EQ(Content(longest), "O1000");
    EXPECT_EQ(FilesIn(library).size(), 5u);  // three, the longest and "Part (2) & co.nc"
}

// An accented letter typed into the name box vanished as it was typed ("Acier Inoxydé" became
// "Acier Inoxyd"), and so did a 37th character: what is typed stays in the box, and Ok refuses
// the name with the rule it breaks. A key no name holds ("*") is still refused as it is typed.
TEST_F(SubFormTest, WhatIsTypedStaysInTheNameBoxAndOkRefusesItWithTheRule) {
    // Sends each character as a key press of its own, straight to the box. The key code is 0, so
    // the box has just the text of the event to go by.
    const auto type = [](QLineEdit* box, const QString& keys) {
        for (const QChar key : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
            QCoreApplication::sendEvent(box, &press);
        }
    };
    // The same accented letter is written twice, as a Unicode character for the key press and as
    // the single byte E9 for the text read back. The second case is one character over the limit
    // of 36.
    const struct {
        QString typed;
        std::string kept;
        std::string rule;
    } cases[] = {
        {QStringLiteral("Acier Inoxyd\u00e9"), "Acier Inoxyd\xE9",
         "A Name Holds Only Letters A To Z, Digits, Blanks And \"&\", \"(\", \")\", \"+\", \"-\", \".\", \"_\"."},
        {QString(37, QChar('N')), std::string(37, 'N'), "A Name Has At Most 36 Characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        auto form = OpenIn(2);
        Choose(form->SubList[1], "O1000");
        // Choosing the sub-routine has filled the box with "O1000", and the typed text would be
        // joined to it.
        form->SubBox->clear();
        // The count of beeps runs on through the whole test, so it is compared with its value
        // before the typing.
        const int beeps = ui.beeps;
        type(form->SubBox, c.typed);
        EXPECT_EQ(FromQString(form->SubBox->text()), c.kept);
        EXPECT_EQ(ui.beeps, beeps);
        Expect("Invalid Sub-Routine Name !\n" + c.rule);
        form->SubOk->click();
        CheckMessages();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(FromQString(form->SubBox->text()), c.kept);
        form->SubCncl->click();
    }
    // Neither refused rename touched the library: the old name, its content and the three files
    // are still there.
    EXPECT_EQ(Content("O1000"), "O1000");
    EXPECT_EQ(FilesIn(library).size(), 3u);

    auto form = OpenIn(2);
    form->SubBox->setText("O1");
    // Puts the cursor behind "O1" without marking the text, so an accepted key would show as "O1*"
    // and not replace anything.
    form->SubBox->end(false);
    const int beeps = ui.beeps;
    type(form->SubBox, "*");
    EXPECT_EQ(FromQString(form->SubBox->text()), "O1");
    EXPECT_EQ(ui.beeps, beeps + 1);
    form->SubCncl->click();
}

TEST_F(SubFormTest, RenameAndCopyFollowTheAnswer) {
    auto missing = OpenIn(2);
    // The box holds a valid name, so the message can come only from the missing choice in the
    // list.
    missing->SubBox->setText("NEW");
    Expect("No Sub-Routine Selected !");
    missing->SubOk->click();
    EXPECT_TRUE(missing->isVisible());
    missing->SubCncl->click();

    auto declined = OpenIn(2);
    Choose(declined->SubList[1], "O1000");
    declined->SubBox->setText("NEW");
    Expect("Rename \"O1000\"\nAs \"NEW\" ?", MessageAnswer::No);
    Expect("Sub-Routine Not Renamed !");
    declined->SubOk->click();

    auto renamed = OpenIn(2);
    // Choosing "O1000" again relies on the declined rename above having left the file in place.
    Choose(renamed->SubList[1], "O1000");
    renamed->SubBox->setText("NEW");
    Expect("Rename \"O1000\"\nAs \"NEW\" ?", MessageAnswer::Yes);
    Expect("Sub-Routine Renamed !");
    renamed->SubOk->click();
    Closed(*renamed);

    auto copyDeclined = OpenIn(3);
    Choose(copyDeclined->SubList[1], "NEW");
    Expect("Copy \"NEW\"\nAs \"NEW\" ?", MessageAnswer::No);  // the box holds the clicked name
    Expect("Sub-Routine Not Copied !");
    copyDeclined->SubOk->click();

    auto copied = OpenIn(3);
    Choose(copied->SubList[1], "NEW");
    // The blanks around the name are cut off both in the question and in the name of the new file.
    copied->SubBox->setText("  COPY  ");
    Expect("Copy \"NEW\"\nAs \"COPY\" ?", MessageAnswer::Yes);
    Expect("Sub-Routine Copied !");
    copied->SubOk->click();
    CheckMessages();
    // "O1000" became "NEW" and "NEW" was copied to "COPY". Both still hold the text "O1000", so no
    // content was lost on the way.
    EXPECT_EQ(FilesIn(library), (Names{"COPY", "NEW", "O2000", "sub.nc"}));
    EXPECT_EQ(Content("NEW"), "O1000");
    EXPECT_EQ(Content("COPY"), "O1000");
}

TEST_F(SubFormTest, OntoAnotherSubRoutineReplacesItOntoItselfLosesNothing) {
    auto onto = OpenIn(2);
    Choose(onto->SubList[1], "O1000");
    onto->SubBox->setText("O2000");
    Expect("Rename \"O1000\"\nAs \"O2000\" ?", MessageAnswer::Yes);
    Expect("Sub-Routine Renamed !");
    onto->SubOk->click();
    // The old "O2000" is replaced, not kept beside the new one: three files become two, and the
    // content comes from "O1000".
    EXPECT_EQ(FilesIn(library), (Names{"O2000", "sub.nc"}));
    EXPECT_EQ(Content("O2000"), "O1000");

    // The same name, and the same name in another letter case, in both modes.
    struct Case {
        std::int16_t mode;
        const char* from;
        const char* to;
        Names after;
    } cases[] = {{2, "O2000", "O2000", {"O2000", "sub.nc"}},
                 {2, "O2000", "o2000", {"o2000", "sub.nc"}},
                 {3, "o2000", "o2000", {"o2000", "sub.nc"}},
                 {3, "o2000", "O2000", {"O2000", "sub.nc"}}};
    // The cases build on one another: each one starts from the name the case before it left. Even
    // a copy to the other letter case leaves one file, under the new spelling.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        auto form = OpenIn(c.mode);
        Choose(form->SubList[1], c.from);
        form->SubBox->setText(c.to);
        const std::string verb = c.mode == 2 ? "Rename" : "Copy";
        Expect(verb + " \"" + c.from + "\"\nAs \"" + c.to + "\" ?", MessageAnswer::Yes);
        Expect(c.mode == 2 ? "Sub-Routine Renamed !" : "Sub-Routine Copied !");
        form->SubOk->click();
        CheckMessages();
        EXPECT_EQ(FilesIn(library), c.after);
        // The first name in the list is the sub-routine itself, since "O2000" and "o2000" both
        // sort before "sub.nc".
        EXPECT_EQ(Content(c.after[0]), "O1000");
    }
}

// A stand-in editor that writes its arguments, one a line, to "args.txt" beside it.
std::string InstallRecordingEditor(const TempDir& dir) {
    // The lines go to "args.part" first and the file is then moved to its final name, so a test
    // that sees "args.txt" finds it complete. The first line is the number of arguments, which
    // shows whether a path with blanks arrived in one piece.
    const std::string path = dir.Write("bin/recordedit",
                                       "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                       "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" +
                                           (dir / "args.part") + "\"\nmv \"" + (dir / "args.part") + "\" \"" +
                                           (dir / "args.txt") + "\"\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::string> WaitForLines(const std::string& path) {
    // The editor is a process of its own and may still be running when the dialog has closed. The
    // wait ends after 500 times 10 ms, about 5 seconds, and a file that did not come gives an
    // empty list, so the comparison fails instead of hanging.
    for (int i = 0; i < 500 && !FileExists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadTextLines(path).value_or(std::vector<std::string>{});
}

TEST_F(SubFormTest, EditOpensTheEditorOnThePathAsItsOwnArgument) {
    // The options after the editor's name are not passed on.
    tree.tree.WriteLines(tree.ProgramFile("Editor.cfg"), {InstallRecordingEditor(dir) + " /p --x"});
    auto none = OpenIn(4);
    Expect("No Sub-Routine Selected !");
    none->SubOk->click();
    EXPECT_TRUE(none->isVisible());
    none->SubCncl->click();

    auto form = OpenIn(4);
    Choose(form->SubList[1], "O1000");
    form->SubList_DblClick(1);  // as Ok
    Closed(*form);
    EXPECT_EQ(WaitForLines(dir / "args.txt"), (Names{"1", library + "O1000"}));
    // The recording editor does not write to the sub-routine, so the unchanged content shows that
    // the dialog left an existing file alone.
    EXPECT_EQ(Content("O1000"), "O1000");
    CheckMessages();
}

TEST_F(SubFormTest, EditingANameThatNoLongerExistsMakesItEmpty) {
    tree.tree.WriteLines(tree.ProgramFile("Editor.cfg"), {InstallRecordingEditor(dir)});
    // The blank and the semicolon would break the path apart if it went through a shell unquoted.
    // The count of 1 further down shows that it arrives whole.
    ASSERT_TRUE(ReplaceFile(library + "my sub; rm x", "x").Ok);
    auto form = OpenIn(4);
    Choose(form->SubList[1], "my sub; rm x");
    // The file goes after it was chosen, so the list still offers a name that is no longer on
    // disk.
    ASSERT_TRUE(RemoveFile(library + "my sub; rm x"));
    form->SubOk->click();
    Closed(*form);
    EXPECT_EQ(WaitForLines(dir / "args.txt"), (Names{"1", library + "my sub; rm x"}));
    EXPECT_EQ(Content("my sub; rm x"), "");
    EXPECT_TRUE(ui.Texts().empty());
}

TEST_F(SubFormTest, TheMenuEntriesOpenTheDialogInTheirModeWithTheMenusOff) {
    struct Case {
        QAction* item;
        std::int16_t mode;
    } cases[] = {{window->SubItem[1], 1}, {window->SubItem[2], 2}, {window->SubItem[3], 3}, {window->EditItem[2], 4}};
    for (const Case& c : cases) {
        // The handler has to be in place before the entry is triggered, because the trigger comes
        // back only when the modal dialog has closed. The Cancel click inside is what closes it.
        OnModal<SubForm>([&](SubForm& form) {
            EXPECT_FALSE(MenusEnabled());
            EXPECT_EQ(state.SubMode, c.mode);
            EXPECT_TRUE(form.SubFrame->isVisible());
            form.SubCncl->click();
        });
        c.item->trigger();
        EXPECT_TRUE(MenusEnabled());
        EXPECT_EQ(state.SubMode, 0);
    }
}

}  // namespace
}  // namespace tarnivex::test
