/*
 * Drives the directory dialog in its four modes (1 change, 2 create, 3 rename, 4 delete) against a
 * temporary suite tree, with scripted answers in place of real message boxes. A test opens the
 * form, sets its widgets, queues the answers and then clicks Ok, since an answer has to be waiting
 * when the click brings up its box. Expect and CheckMessages compare the texts over a whole test;
 * tests that clear the scripted record between rounds read it directly instead. Outcomes are taken
 * from the folders on disk, the suite's current directory and the configuration text.
 */
#include "common/forms/directory_form.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <unistd.h>

#include "common/nc_text.h"
#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Job directories "Tarnivex" (current), "Alpha" and "Beta" of PUNCH1, drives A and E mapped.
class DirectoryFormTest : public test::DialogTest {
protected:
    // The tree is complete before Start, which loads the suite from it. No folder is made here for
    // either drive, so both are listed but not ready. "Alpha" is empty and "Beta" holds one file,
    // the difference that the delete tests rely on.
    void SetUp() override {
        tree.WriteLines(tree.ProgramDirectory() + "Devices.cfg",
                        {"A:, " + dir / "floppy", "E:, " + dir / "usb", "******"});
        Put("PUNCH1/Alpha", {});
        Put("PUNCH1/Beta", {"Part.drw"});
        Start();
    }
    // Uses show() and not a modal loop, so the call returns and the test can click by itself. The
    // caller owns the form and can still read its result and mode after it has closed.
    std::unique_ptr<DirectoryForm> Open(int mode) {
        auto form = std::make_unique<DirectoryForm>(suite, ui, mode);
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    // An answer for the next box, which must have this text.
    void Expect(const std::string& text, MessageAnswer answer = MessageAnswer::Ok) {
        // Call this before the click that brings up the box, and in the order of the boxes: the
        // answer and the text are queued side by side.
        ui.Answer(answer);
        expected_.push_back(text);
    }
    // Compares the full history, so a missing, extra or reordered box fails. It can be called
    // again later in a test because both lists keep growing; clearing ui.messages alone would put
    // them out of step.
    void CheckMessages() { EXPECT_EQ(ui.Texts(), expected_); }
    bool Exists(const std::string& name) const { return DirectoryExists(Job("PUNCH1/" + name)); }

    // Texts from Expect since the test began, across all the forms it opens.
    std::vector<std::string> expected_;
};

TEST_F(DirectoryFormTest, ChangeOffersTheOtherDirectoriesAndTheDrives) {
    auto form = Open(1);
    EXPECT_EQ(form->windowTitle().toStdString(), "Change Directory");
    EXPECT_FALSE(form->BoxFrame->isVisible());
    // The order counts here: job directories first, then the drives. The current directory
    // "Tarnivex" is left out.
    EXPECT_EQ(test::Items(form->DirectoryList),
              (std::vector<std::string>{"Alpha", "Beta", "A: [Floppy Disk]", "E: [Removable Drive]"}));
    EXPECT_EQ(form->DirectoryList->currentRow(), 0);
    // Clearing the selection leaves Qt's current row at 0, so this also checks that Ok goes by the
    // selection and not by the current row.
    form->DirectoryList->clearSelection();
    Expect("No Directory Selected !");
    form->DirectoryOk->click();
    EXPECT_TRUE(form->isVisible());
    test::Choose(form->DirectoryList, "Beta");
    form->DirectoryOk->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(suite.JobDirectoryName, "Beta");
    EXPECT_EQ(suite.JobDirectory, Job("PUNCH1/Beta"));
    // The change has to reach the configuration text as well as the suite in memory.
    EXPECT_NE(Config().find("Beta"), std::string::npos);
    CheckMessages();
}

TEST_F(DirectoryFormTest, ADriveThatStaysNotReadyIsNeverChosen) {
    auto form = Open(1);
    test::Choose(form->DirectoryList, "E: [Removable Drive]");
    Expect("Disc Not Ready !");
    form->DirectoryOk->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    // The disc goes in while the message is up: the second test finds it.
    ui.onMessage = [&](const Message&) { ASSERT_TRUE(MakeDirectory(dir / "usb")); };
    // One click runs the whole sequence: the drive is tested and found missing, the box appears,
    // the hook makes the folder, and the second test succeeds. The message is therefore still
    // expected although the dialog then closes.
    Expect("Disc Not Ready !");
    form->DirectoryOk->click();
    EXPECT_FALSE(form->isVisible());
    // A drive's job directory is its mapped folder with a closing slash, not a folder below the
    // job root.
    EXPECT_EQ(suite.JobDirectory, dir / "usb/");
    CheckMessages();
    EXPECT_TRUE(ui.messages[0].beep);
}

// After "Disc Not Ready !" the dialog stays on its list, and every way out still leaves it at once
// without acting: Cancel, Escape and the window's close, each after one refused Ok and after two.
TEST_F(DirectoryFormTest, CancelEscapeAndCloseLeaveAfterADiscThatIsNotReady) {
    // Taken before the first round and compared whole after each one, so that any write to the
    // configuration shows.
    const std::string config = Config();
    const struct {
        const char* way;
        std::function<void(DirectoryForm&)> leave;
    } ways[] = {
        {"Cancel", [](DirectoryForm& f) { f.DirectoryCncl->click(); }},
        {"Escape",
         [](DirectoryForm& f) {
             // The key goes to the list, where the focus is after choosing an entry. The list does
             // not use Escape, so Qt passes the event on to its parents until the dialog gets it.
             f.DirectoryList->setFocus();
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(f.DirectoryList, &escape);
         }},
        {"the window's close", [](DirectoryForm& f) { f.close(); }},
    };
    for (const auto& w : ways) {
        for (const int refused : {1, 2}) {
            SCOPED_TRACE(std::string(w.way) + " after " + std::to_string(refused) + " refused Ok");
            // The record is compared with an exact number of refusals below, so the texts of the
            // round before must go.
            ui.messages.clear();
            auto form = Open(1);
            test::Choose(form->DirectoryList, "A: [Floppy Disk]");
            for (int i = 0; i < refused; ++i) {
                ui.Answer(MessageAnswer::Ok);
                form->DirectoryOk->click();
                // Stops the test here, because a dialog that closed on a refused Ok would make the
                // way out meaningless.
                ASSERT_TRUE(form->isVisible());
            }
            w.leave(*form);
            QCoreApplication::processEvents();
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(form->result(), QDialog::Rejected);
            // Leaving has to show in both results a caller can read: Qt's Rejected code and the
            // form's own mode.
            EXPECT_EQ(form->DirectoryMode(), kNoDirectoryAction);
            // One box per refused Ok: with refused = 2 the record is the same text twice, with
            // nothing added by leaving.
            EXPECT_EQ(ui.Texts(), std::vector<std::string>(static_cast<std::size_t>(refused), "Disc Not Ready !"));
            EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
            EXPECT_EQ(Config(), config);
        }
    }
}

TEST_F(DirectoryFormTest, CreateChecksTheNameWhole) {
    auto form = Open(2);
    EXPECT_EQ(form->windowTitle().toStdString(), "Create New Directory");
    EXPECT_FALSE(form->ListFrame->isVisible());
    // Pasted text passes the key filter: the name is checked on Ok, and the rule it breaks said.
    const std::string path = "\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";
    // The reason carries its own leading line break, so an empty one leaves the message at its
    // first line. Blank names give no reason; 33 letters is one past the limit.
    const struct {
        std::string name, why;
    } refused[] = {{"", ""},   {"    ", ""},  {"..", path}, {".", path}, {"a/b", path}, {"Job*", "\n" + TypedNameRule(true)},
                   {std::string(33, 'x'), "\nA Name Has At Most 32 Characters."}};
    for (const auto& bad : refused) {
        form->DirectoryBox->setText(ToQString(bad.name));
        Expect("Invalid Directory Name !" + bad.why);
        form->DirectoryOk->click();
        EXPECT_TRUE(form->isVisible()) << bad.name;
    }
    // The existence test ignores letter case, as the folder lookup does.
    form->DirectoryBox->setText("  tarnivex ");
    // The blanks around the name are dropped before the comparison, and the message quotes the
    // name as typed, "tarnivex", not the folder's own spelling.
    Expect("Directory \"tarnivex\" Already Exists !");
    form->DirectoryOk->click();
    // The key filter lets brackets through; the name would stand in its programs' comments.
    form->DirectoryBox->setText(ToQString("Jobs (old)"));
    Expect("Invalid Directory Name !\n\"(\", \")\", \"%\", Control Characters And Non-ASCII "
           "Characters (Such As Accented Letters) Are Not Allowed.");
    form->DirectoryOk->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(Exists("Jobs (old)"));
    // Outer blanks are trimmed while inner ones and "&" stay, which gives the folder "New Job &
    // 2". Creating it does not make it current, as the check on the suite shows.
    form->DirectoryBox->setText(ToQString(" New Job & 2 "));
    form->DirectoryOk->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Exists("New Job & 2"));
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    CheckMessages();
}

TEST_F(DirectoryFormTest, KeysOutsideTheNameAlphabetNeverReachTheBox) {
    auto form = Open(2);
    form->DirectoryBox->setFocus();
    for (const char* key : {" ", "A", "/", "b", "*", "."}) {
        // The key code is 0, so the filter has just the text to go by. A dot passes here although
        // "." and ".." as whole names are refused on Ok.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(form->DirectoryBox, &press);
    }
    EXPECT_EQ(form->DirectoryBox->text().toStdString(), "Ab.");
    EXPECT_EQ(ui.beeps, 3);  // the leading blank, "/" and "*"
}

// An accented letter vanished as it was typed ("PLÄTE" became "PLTE") and a 33rd character with
// a beep only. Now both reach the box, and Ok refuses the name with the rule it breaks.
TEST_F(DirectoryFormTest, TypedLettersOutsideTheRuleReachTheBoxAndAreRefusedWithIt) {
    const struct {
        QString typed;
        std::string why;
    } cases[] = {
        {QString::fromUtf8("PL\xC3\x84TE"), "\n\"(\", \")\", \"%\", Control Characters And Non-ASCII Characters (Such "
                                               "As Accented Letters) Are Not Allowed."},
        {QString(33, QChar('J')), "\nA Name Has At Most 32 Characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The beep count belongs to the scripted ui and outlives the form, so each case starts it
        // again from zero.
        ui.beeps = 0;
        auto form = Open(2);
        form->DirectoryBox->setFocus();
        // Goes by UTF-16 unit: the two UTF-8 bytes of the accented letter are one QChar, so that
        // name takes five key events.
        for (const QChar key : c.typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
            QCoreApplication::sendEvent(form->DirectoryBox, &press);
        }
        EXPECT_EQ(form->DirectoryBox->text(), c.typed);
        EXPECT_EQ(ui.beeps, 0);
        Expect("Invalid Directory Name !" + c.why);
        form->DirectoryOk->click();
        EXPECT_TRUE(form->isVisible());
        // "Tarnivex", "Alpha" and "Beta" are still the only entries, so the refused name left
        // nothing on disk.
        EXPECT_EQ(ListDirectory(Job("PUNCH1")).size(), 3u);
    }
    CheckMessages();
}

TEST_F(DirectoryFormTest, RenameAsksAndFollowsTheAnswer) {
    auto form = Open(3);
    // Renaming lists job directories without the drives, and starts with none selected, unlike
    // changing.
    EXPECT_EQ(test::Items(form->DirectoryList), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_TRUE(form->DirectoryList->selectedItems().empty());
    Expect("No Directory Selected !");
    form->DirectoryOk->click();
    test::Choose(form->DirectoryList, "Alpha");
    EXPECT_EQ(form->DirectoryBox->text().toStdString(), "Alpha");
    // Clashes with "Beta" when letter case is ignored. The dialog stays open after this refusal,
    // so the same form goes on to "Gamma".
    form->DirectoryBox->setText("beta");
    Expect("Directory \"beta\" Already Exists !");
    form->DirectoryOk->click();
    form->DirectoryBox->setText("Gamma");
    Expect("Rename \"Alpha\"\nAs \"Gamma\" ?", MessageAnswer::No);
    form->DirectoryOk->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Exists("Alpha"));
    CheckMessages();
    // With No as the default, Enter alone does not rename.
    EXPECT_EQ(ui.messages.back().defaultButton, MessageAnswer::No);

    // A second form is needed because answering No closed the first.
    auto again = Open(3);
    test::Choose(again->DirectoryList, "Alpha");
    again->DirectoryBox->setText("Gamma");
    Expect("Rename \"Alpha\"\nAs \"Gamma\" ?", MessageAnswer::Yes);
    again->DirectoryOk->click();
    EXPECT_FALSE(Exists("Alpha"));
    EXPECT_TRUE(Exists("Gamma"));
    CheckMessages();
}

TEST_F(DirectoryFormTest, DeleteAsksASecondTimeForAFolderThatHoldsFiles) {
    struct Case {
        const char* name;
        const char* directory;
        std::vector<MessageAnswer> answers;
        bool deleted;
    };
    // The order of the rows matters: they share one tree, so the declined deletions come before
    // those that remove the same folder.
    const std::vector<Case> cases = {
        {"empty, declined", "Alpha", {MessageAnswer::No}, false},
        {"holds files, second declined", "Beta", {MessageAnswer::Yes, MessageAnswer::No}, false},
        {"holds files, both answered Yes", "Beta", {MessageAnswer::Yes, MessageAnswer::Yes}, true},
        {"empty, one question", "Alpha", {MessageAnswer::Yes}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        auto form = Open(4);
        test::Choose(form->DirectoryList, c.directory);
        // All answers are queued before the click, which asks both questions before it returns.
        for (MessageAnswer a : c.answers) ui.Answer(a);
        form->DirectoryOk->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Exists(c.directory), !c.deleted);
        // Proves how many questions were asked, one for "Alpha" and two for "Beta", and guards the
        // indexing below.
        ASSERT_EQ(ui.messages.size(), c.answers.size());
        EXPECT_EQ(ui.messages[0].text, std::string("Delete \"") + c.directory + "\" !");
        EXPECT_FALSE(ui.messages[0].beep);
        if (c.answers.size() == 2) {
            EXPECT_EQ(ui.messages[1].text, "Directory \"Beta\" Is Not Empty !\n\nDelete it Anyway ?");
            EXPECT_TRUE(ui.messages[1].beep);
            EXPECT_EQ(ui.messages[1].defaultButton, MessageAnswer::No);
        }
    }
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    // The current directory is never offered.
    auto form = Open(4);
    EXPECT_TRUE(test::Items(form->DirectoryList).empty());
}

TEST_F(DirectoryFormTest, AFolderOperationThatFailsSaysWhy) {
    // A sub-folder keeps a job directory from being deleted; its files are gone.
    Put("PUNCH1/Beta/Sub", {"Inner.drw"});
    auto form = Open(4);
    test::Choose(form->DirectoryList, "Beta");
    // Two Yes for the questions, then Ok for the notice of the failure.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->DirectoryOk->click();
    ASSERT_EQ(ui.messages.size(), 3u);
    // rfind with position 0 tests for a prefix; the rest of the text is the system's reason,
    // checked next.
    EXPECT_EQ(ui.messages[2].text.rfind("Unable To Delete Directory \"Beta\" !\n\n", 0), 0u) << ui.messages[2].text;
    EXPECT_NE(ui.messages[2].text.find("(Directory not empty)"), std::string::npos) << ui.messages[2].text;
    EXPECT_TRUE(Exists("Beta/Sub"));
    // A failed delete is not undone: the file directly in "Beta" is already gone when the folder
    // itself cannot be removed.
    EXPECT_FALSE(FileExists(Job("PUNCH1/Beta") + "Part.drw"));

    // A rename whose folder went away meanwhile.
    auto rename = Open(3);
    test::Choose(rename->DirectoryList, "Alpha");
    // Works because "Alpha" is empty. It comes after the choice, so the dialog still holds a name
    // whose folder no longer exists.
    ASSERT_EQ(::rmdir(Job("PUNCH1/Alpha").c_str()), 0);
    rename->DirectoryBox->setText("Gamma");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    rename->DirectoryOk->click();
    EXPECT_EQ(ui.messages.back().text.rfind("Unable To Rename Directory \"Alpha\" !", 0), 0u) << ui.messages.back().text;
    EXPECT_FALSE(Exists("Gamma"));

    // A create where the machine's job folder is gone.
    std::filesystem::remove_all(Job("PUNCH1"));
    auto create = Open(2);
    create->DirectoryBox->setText("New");
    // Creating asks no question, so a single Ok for the failure notice is enough.
    ui.Answer(MessageAnswer::Ok);
    create->DirectoryOk->click();
    EXPECT_EQ(ui.messages.back().text.rfind("Unable To Create Directory \"New\" !", 0), 0u) << ui.messages.back().text;
    EXPECT_NE(ui.messages.back().text.find("(No such file or directory)"), std::string::npos);
    EXPECT_TRUE(ui.messages.back().beep);
}

TEST_F(DirectoryFormTest, TheWindowRedrawsItsStatusLineAfterAChange) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    // The helper is queued after the trigger, so this order relies on the menu action opening its
    // dialog later from the event loop. processEvents below then runs the dialog, and the helper
    // acts inside its modal loop.
    window.MenuAction("DirectoryItem(1)")->trigger();
    test::OnModal<DirectoryForm>([](DirectoryForm& form) {
        EXPECT_EQ(form.DirectoryMode(), 1);
        test::Choose(form.DirectoryList, "Alpha");
        form.DirectoryOk->click();
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(window.StatusBar->Texts().Left, " Alpha");
    EXPECT_TRUE(window.MenuAction("FileMenu")->isEnabled());
}

}  // namespace
}  // namespace tarnivex
