/*
 * Works the dialog that deletes, renames, copies and moves jobs, where one list entry stands for
 * the files that share a name. Each test lays out job directories for two machines, opens the form
 * in one of five modes, picks entries and a target, queues the answers and clicks Ok, then
 * compares the box texts and the directory contents. Modes 2 and 3 take one job and a new name,
 * mode 1 deletes, and modes 4 and 5 move and copy to another directory or machine. Answers must be
 * queued before the click, since the boxes come up while it runs.
 */
#include "common/forms/file_form.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "common/nc_text.h"
#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "fixtures/file_size_limit.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Names = std::set<std::string>;

// Shown for a name that reads as a path. An empty name gets the first line alone, so the two
// refusals can be told apart in the tests.
const std::string kPathRefused = "Invalid File Name !\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.";

// PUNCH1 (current): "Tarnivex" (current) holds the part "Part" with both halves and every
// companion, the drawing "Bolt" and the program "Nut"; "Source" and "Target" are further job
// directories. COMBI1 has "Source" and "Other".
class FileFormTest : public test::DialogTest {
protected:
    void SetUp() override {
        // Nine files under one name make a single entry. Their extensions matter later: .nst
        // survives a delete, and .usr, .seq and .stp do not go to another machine.
        Put("PUNCH1/Tarnivex", {"Part.drw", "Part.usr", "Part.seq", "Part.bmp", "Part.prg", "Part.inf", "Part.rpt",
                                "Part.stp", "Part.nst", "Bolt.drw", "Nut.prg"});
        Put("PUNCH1/Source", {"Gear.drw"});
        Put("PUNCH1/Target", {});
        Put("COMBI1/Source", {});
        Put("COMBI1/Other", {});
        Start();
    }
    std::unique_ptr<FileForm> Open(int mode) {
        // The result of FileActionOfItem is dereferenced unchecked, so the mode must be one it
        // knows; the tests use 1 to 5.
        auto form = std::make_unique<FileForm>(suite, ui, *FileActionOfItem(mode), busy);
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        // Loading must leave the busy counter balanced; a count left over would still be there for
        // the next form, which shares it.
        EXPECT_EQ(busy, 0);
        return form;
    }
    // Static so that the capture-free handlers of the last test can call it. Names are added to
    // the selection one after the other, and each must match exactly one entry.
    static void Pick(QListWidget* list, const std::vector<std::string>& names) {
        for (const auto& name : names) {
            const auto found = list->findItems(ToQString(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            found[0]->setSelected(true);
        }
    }
    // A set makes the comparison independent of the order of the listing, but it still tells
    // "BOLT.DRW" from "Bolt.drw", which the tests on letter case rely on.
    Names FileSet(const std::string& stemAndDirectory) const {
        const auto files = Files(stemAndDirectory);
        return Names(files.begin(), files.end());
    }
    // Queues answers; the texts shown are compared at the end by the test.
    void Answer(std::initializer_list<MessageAnswer> answers) {
        // Answers are used up in the order the boxes appear, so a list such as Yes, No, Ok reads
        // as question, overwrite question and final count.
        for (MessageAnswer a : answers) ui.Answer(a);
    }
};

TEST_F(FileFormTest, ModesShowTheirFramesAndOneEntryPerName) {
    struct Case {
        int mode;
        const char* caption;
        const char* from;
        bool box, target;
    };
    // The two flags go with the kind of work: a name box for the modes that give a new name, a
    // target directory and machine for those that send files elsewhere. Delete needs neither.
    for (const Case c : {Case{1, "Delete Files", "From Directory", false, false},
                         Case{2, "Rename File", "In Directory", true, false},
                         Case{3, "Copy File", "In Directory", true, false},
                         Case{4, "Move Files", "From Directory", false, true},
                         Case{5, "Copy Files", "From Directory", false, true}}) {
        SCOPED_TRACE(c.caption);
        auto form = Open(c.mode);
        EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(form->ListLabel->text().toStdString(), c.caption);
        EXPECT_EQ(form->DirectoryLabel[0]->text().toStdString(), c.from);
        EXPECT_EQ(form->BoxFrame->isVisible(), c.box);
        EXPECT_EQ(form->DirectoryFrame[1]->isVisible(), c.target);
        EXPECT_EQ(form->MachineFrame->isVisible(), c.target);  // two machines
        // Modes 2 and 3 work on one job and show list 1; the others show list 2, which takes
        // several.
        QListWidget* list = form->FileList[c.mode == 2 || c.mode == 3 ? 1 : 2];
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(test::Items(list), (std::vector<std::string>{"Bolt", "Nut", "Part"}));
        EXPECT_EQ(test::Items(form->DirectoryList[0]),
                  (std::vector<std::string>{"Source", "Target", "Tarnivex", "A: [Floppy Disk]"}));
        EXPECT_EQ(form->DirectoryList[0]->currentText().toStdString(), "Tarnivex");
        if (c.target) {
            // The source is never a target of its own machine.
            EXPECT_EQ(test::Items(form->DirectoryList[1]),
                      (std::vector<std::string>{"Source", "Target", "A: [Floppy Disk]"}));
            EXPECT_EQ(form->MachineList->currentText().toStdString(), "Punch One 20 Station");
        }
    }
    // The boxes choose the kinds; with neither there is nothing to pick.
    auto form = Open(1);
    // Unticking the programs removes Nut, which has no drawing. Part stays because its drawing is
    // enough to list it.
    form->FileCheck[2]->click();
    EXPECT_EQ(test::Items(form->FileList[2]), (std::vector<std::string>{"Bolt", "Part"}));
    form->FileCheck[1]->click();
    EXPECT_TRUE(test::Items(form->FileList[2]).empty());
    ui.Answer(MessageAnswer::Ok);
    form->FileOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No Files Selected !"}));
    EXPECT_TRUE(form->isVisible());
}

// The count is of chosen entries, not of files removed: three entries are reported although
// Nut.prg is gone before Ok is clicked and Part alone has nine files.
TEST_F(FileFormTest, DeleteCountsTheSelectedEntries) {
    auto form = Open(1);
    Pick(form->FileList[2], {"Part", "Bolt", "Nut"});
    RemoveFile(Job("PUNCH1/Tarnivex") + "Nut.prg");  // already gone: still counted
    Answer({MessageAnswer::Yes, MessageAnswer::Ok});
    form->FileOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete 3 Files ?", "3 Files Deleted !"}));
    // Part.nst is the one file left; deleting a job takes its drawing, its program and its other
    // companions but not this one.
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), (Names{"Part.nst"}));
    EXPECT_FALSE(form->isVisible());

    Put("PUNCH1/Tarnivex", {"Bolt.drw", "Bolt.prg"});
    // The message history belongs to the fixture and not to the form, so it is emptied before each
    // new form whose texts are compared from the start.
    ui.messages.clear();
    auto one = Open(1);
    one->FileCheck[2]->click();  // drawings only
    Pick(one->FileList[2], {"Bolt"});
    Answer({MessageAnswer::Yes, MessageAnswer::Ok});
    one->FileOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete \"Bolt\" ?", "1 File Deleted !"}));
    // With the programs unticked, deleting Bolt removes Bolt.drw and leaves Bolt.prg, although
    // both belong to the same entry.
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), (Names{"Bolt.prg", "Part.nst"}));

    ui.messages.clear();
    auto declined = Open(1);
    Pick(declined->FileList[2], {"Bolt"});
    Answer({MessageAnswer::No});
    declined->FileOk->click();
    EXPECT_FALSE(declined->isVisible());
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), (Names{"Bolt.prg", "Part.nst"}));
}

TEST_F(FileFormTest, RenameAndCopyUnderANewName) {
    auto form = Open(2);
    ui.Answer(MessageAnswer::Ok);
    form->FileOk->click();
    test::Choose(form->FileList[1], "Bolt");
    EXPECT_EQ(form->FileBox->text().toStdString(), "Bolt");
    // Each refusal leaves the form open with the job still chosen, so one form can go through the
    // whole list of names.
    for (const char* bad : {"a/b", "..", "", "x:y"}) {
        form->FileBox->setText(bad);
        ui.Answer(MessageAnswer::Ok);
        form->FileOk->click();
    }
    // Blanks around the name are cut before it is used: the question and the file both say
    // "Washer".
    form->FileBox->setText(" Washer ");
    Answer({MessageAnswer::Yes, MessageAnswer::Ok});
    form->FileOk->click();
    // Seven boxes in all: one for the missing selection, four for the refused names, then the
    // question and the count.
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No File Selected !", kPathRefused, kPathRefused,
                                                    "Invalid File Name !", kPathRefused,
                                                    "Rename \"Bolt\"\nAs \"Washer\" ?", "1 File Renamed !"}));
    EXPECT_TRUE(FileExists(Job("PUNCH1/Tarnivex") + "Washer.drw"));
    EXPECT_FALSE(FileExists(Job("PUNCH1/Tarnivex") + "Bolt.drw"));

    // Onto an existing part, the overwrite declined.
    ui.messages.clear();
    auto copy = Open(3);
    // The job renamed above is the source here, so this part depends on the first having
    // succeeded.
    test::Choose(copy->FileList[1], "Washer");
    copy->FileBox->setText("Part");
    Answer({MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Ok});
    copy->FileOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Copy \"Washer\"\nAs \"Part\" ?",
                                                    "\"Part\" Already Exists !\n\nOverwrite It ?", "No Files Copied !"}));
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Part.drw").value_or(""), "x");
}

// "Copy File As" to "../PLATE2": the box drops the "/" as it is typed (a beep), and what is
// left, like the whole path pasted in, is refused with the rule: nothing is asked or copied.
TEST_F(FileFormTest, ACopyToANameThatReadsAsAPathIsRefusedWithTheRule) {
    // The parent directory is recorded as well, because a name starting with "../" would put its
    // files there and not beside the original.
    const Names before = FileSet("PUNCH1/Tarnivex");
    const Names above = FileSet("PUNCH1");
    auto form = Open(3);
    test::Choose(form->FileList[1], "Part");
    form->FileBox->clear();
    form->FileBox->setFocus();
    for (const char key : std::string("../PLATE2")) {
        // The key events carry their text and no key code, which is enough for the box to treat
        // them as typing. Text put in with setText further down does not pass through the typing
        // filter, so Ok must refuse it by itself.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
        QCoreApplication::sendEvent(form->FileBox, &press);
    }
    EXPECT_EQ(FromQString(form->FileBox->text()), "..PLATE2");
    // One beep for the one dropped character: "../PLATE2" has a single slash, and the two dots are
    // let through.
    EXPECT_EQ(ui.beeps, 1);
    ui.Answer(MessageAnswer::Ok);
    form->FileOk->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->FileBox->hasFocus());
    form->FileBox->setText("../PLATE2");
    ui.Answer(MessageAnswer::Ok);
    form->FileOk->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{kPathRefused, kPathRefused}));
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), before);
    EXPECT_EQ(FileSet("PUNCH1"), above);
}

// "Copy File As" dropped an accented letter as it was typed ("PLÄTE" was offered as "PLTE") and
// stopped at 32 characters, each with a beep only, while the refusals speak of accented letters.
// Now both reach the box, and Ok refuses the name with the rule it breaks; nothing is copied.
TEST_F(FileFormTest, TypedLettersOutsideTheRuleReachTheBoxAndAreRefusedWithIt) {
    const Names before = FileSet("PUNCH1/Tarnivex");
    // The three cases break different rules and get different texts: a letter within Latin-1, a
    // letter outside it, and a length of 33 against a limit of 32.
    const struct {
        const char* what;
        QString typed;
        std::string refusal;
    } cases[] = {
        {"an accented letter", QString::fromUtf8("PL\xC3\x84TE"), NcTextRefusal("Invalid File Name !")},
        {"a letter outside Latin-1", QString::fromUtf8("PL\xE2\x84\xA6TE"),
         "Invalid File Name !\n" + TypedNameRule(true)},
        {"a 33rd character", QString(33, QChar('P')), "Invalid File Name !\nA Name Has At Most 32 Characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        // Beeps are counted across forms, so the count starts again for each case; the check below
        // would otherwise include those of the case before.
        ui.beeps = 0;
        auto form = Open(3);
        test::Choose(form->FileList[1], "Part");
        form->FileBox->clear();
        form->FileBox->setFocus();
        // Sending one QChar at a time works because each letter used here fits in a single one.
        for (const QChar key : c.typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
            QCoreApplication::sendEvent(form->FileBox, &press);
        }
        EXPECT_EQ(form->FileBox->text(), c.typed);
        // Unlike the slash in the test before, these characters are neither dropped nor beeped at;
        // the refusal comes with Ok.
        EXPECT_EQ(ui.beeps, 0);
        ui.Answer(MessageAnswer::Ok);
        form->FileOk->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.refusal});
        EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), before);
    }
}

// "PART" and "Part" count as the same name, so the job would be its own target. The question is
// still asked and answered Yes, but the count is zero and the files keep their spelling.
TEST_F(FileFormTest, ANewNameThatDiffersOnlyInLetterCaseTouchesNothing) {
    const Names before = FileSet("PUNCH1/Tarnivex");
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        ui.messages.clear();
        auto form = Open(mode);
        test::Choose(form->FileList[1], "Part");
        form->FileBox->setText("PART");
        Answer({MessageAnswer::Yes, MessageAnswer::Ok});
        form->FileOk->click();
        EXPECT_EQ(ui.Texts().back(), mode == 2 ? "No Files Renamed !" : "No Files Copied !");
        EXPECT_EQ(ui.messages.size(), 2u);  // no overwrite question about its own files
        EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), before);
    }
}

// The target's BOLT.DRW is found as an existing "Bolt" despite the letter case. Declining it skips
// that job alone: Part is still copied, and the count is 1 of 2.
TEST_F(FileFormTest, CopyToADirectoryThatHoldsOneWithTheOverwriteDeclined) {
    Put("PUNCH1/Target", {"BOLT.DRW"}, "old");
    auto form = Open(5);
    Pick(form->FileList[2], {"Bolt", "Part"});
    test::Choose(form->DirectoryList[1], "Target");
    Answer({MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Ok});
    form->FileOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Copy 2 Files\nTo \"Target\" ?",
                                                    "\"Bolt\" Already Exists !\n\nOverwrite It ?", "1 File Copied !"}));
    // Within one machine the nine files of Part go along together, including the three that
    // another machine does not get; with the old BOLT.DRW that makes ten.
    EXPECT_EQ(FileSet("PUNCH1/Target"), (Names{"BOLT.DRW", "Part.bmp", "Part.drw", "Part.inf", "Part.nst",
                                               "Part.prg", "Part.rpt", "Part.seq", "Part.stp", "Part.usr"}));
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Target") + "BOLT.DRW").value_or(""), "old");

    // Replaced with Yes, the file keeps its spelling on disk: no second file in other letter case.
    ui.messages.clear();
    auto again = Open(5);
    Pick(again->FileList[2], {"Bolt"});
    test::Choose(again->DirectoryList[1], "Target");
    Answer({MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Ok});
    again->FileOk->click();
    EXPECT_EQ(ui.Texts().back(), "1 File Copied !");
    // The source holds "x" and the old target "old", so the content proves the replacement while
    // the name stays BOLT.DRW.
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Target") + "BOLT.DRW").value_or(""), "x");
    EXPECT_FALSE(FileSet("PUNCH1/Target").contains("Bolt.drw"));
}

TEST_F(FileFormTest, AnotherMachineGetsNoneOfTheMachinesOwnFiles) {
    // The copy has to come first: the move takes Part's files away, and a copy after it would not
    // find them all.
    for (int mode : {5, 4}) {
        SCOPED_TRACE(mode);
        ui.messages.clear();
        auto form = Open(mode);
        Pick(form->FileList[2], {"Part"});
        test::Choose(form->MachineList, "Combi One Punch And Laser");
        // The other machine's directories, the one named like the source chosen where it exists.
        EXPECT_EQ(test::Items(form->DirectoryList[1]), (std::vector<std::string>{"Other", "Source"}));
        // The source is Tarnivex and the other machine has no directory of that name, so nothing
        // is preselected and the test must choose a target itself.
        EXPECT_EQ(form->DirectoryList[1]->currentIndex(), -1);
        test::Choose(form->DirectoryList[1], "Other");
        // The move finds the copy made first and asks before replacing it.
        if (mode == 5) Answer({MessageAnswer::Yes, MessageAnswer::Ok});
        else Answer({MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Ok});
        form->FileOk->click();
        EXPECT_EQ(ui.Texts().back(), mode == 5 ? "1 File Copied !" : "1 File Moved !");
    }
    // Six of the nine files arrive. The other three, .seq, .stp and .usr, are held back in the
    // copy and in the move alike.
    EXPECT_EQ(FileSet("COMBI1/Other"), (Names{"Part.bmp", "Part.drw", "Part.inf", "Part.nst", "Part.prg", "Part.rpt"}));
    // What may not travel stays where it was.
    EXPECT_EQ(FileSet("PUNCH1/Tarnivex"), (Names{"Bolt.drw", "Nut.prg", "Part.seq", "Part.stp", "Part.usr"}));

    // From "Source", the other machine's "Source" is preselected.
    auto form = Open(4);
    test::Choose(form->DirectoryList[0], "Source");
    EXPECT_EQ(test::Items(form->FileList[2]), (std::vector<std::string>{"Gear"}));
    // Changing the source rebuilds the target list: Source drops out of it, and Tarnivex, which
    // was missing while it was the source, comes back.
    EXPECT_EQ(test::Items(form->DirectoryList[1]), (std::vector<std::string>{"Target", "Tarnivex", "A: [Floppy Disk]"}));
    test::Choose(form->MachineList, "Combi One Punch And Laser");
    EXPECT_EQ(form->DirectoryList[1]->currentText().toStdString(), "Source");
}

TEST_F(FileFormTest, AChosenSourceBecomesCurrentEvenWhenTheQuestionIsDeclined) {
    auto form = Open(1);
    test::Choose(form->DirectoryList[0], "Source");
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");  // nothing changes before Ok
    Pick(form->FileList[2], {"Gear"});
    ui.Answer(MessageAnswer::No);
    // Ok makes the chosen source current and saves it before the question is asked, so No prevents
    // the deletion but not the change of directory.
    form->FileOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"Delete \"Gear\" ?"}));
    EXPECT_EQ(suite.JobDirectoryName, "Source");
    EXPECT_NE(Config().find("Source"), std::string::npos);
    EXPECT_TRUE(FileExists(Job("PUNCH1/Source") + "Gear.drw"));
}

TEST_F(FileFormTest, ACopyThatCannotBeWrittenIsReportedAndNotCounted) {
    // 20000 bytes lie above the limit of 16000 set below, while Part's drawing is a single byte,
    // so one copy fails and the other succeeds in the same run.
    Put("PUNCH1/Tarnivex", {"Bolt.drw"}, std::string(20000, 'b'));
    auto form = Open(5);
    form->FileCheck[2]->click();  // drawings only
    Pick(form->FileList[2], {"Bolt", "Part"});
    test::Choose(form->DirectoryList[1], "Target");
    Answer({MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok});
    {
        // Writes past 16000 bytes fail, for root as for anyone: "Bolt" is too big, "Part" is not
        // (nor the note of its step, which names its small files).
        test::FileSizeLimit limit(16000);
        form->FileOk->click();
    }
    const auto texts = ui.Texts();
    // Stops here if a box is missing, because the lines below index into the list.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].rfind("Unable To Copy \"" + Job("PUNCH1/Tarnivex") + "Bolt.drw\" To \"", 0), 0u) << texts[1];
    // The reason in brackets is the system's own text for a write beyond the size limit, so the
    // real cause reaches the user.
    EXPECT_NE(texts[1].find("(File too large)"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[2], "1 File Copied !");
    // The failed copy must not leave a partly written file behind in the target.
    EXPECT_FALSE(FileExists(Job("PUNCH1/Target") + "Bolt.drw"));
    EXPECT_TRUE(FileExists(Job("PUNCH1/Target") + "Part.drw"));
}

TEST_F(FileFormTest, ReverseEngineeringHasNoSourceList) {
    // The variant is set before the form is opened, since the form decides while loading whether
    // it has a source list. Without one it works on the current directory, whose jobs are listed
    // as usual.
    suite.Variant = ProgramVariant::Tarnirvs;
    auto form = Open(4);
    EXPECT_FALSE(form->HasSourceList());
    EXPECT_FALSE(form->DirectoryFrame[0]->isVisible());
    EXPECT_EQ(test::Items(form->FileList[2]), (std::vector<std::string>{"Bolt", "Nut", "Part"}));
    Pick(form->FileList[2], {"Nut"});
    test::Choose(form->MachineList, "Punch One 20 Station");
    test::Choose(form->DirectoryList[1], "Target");
    Answer({MessageAnswer::Yes, MessageAnswer::Ok});
    form->FileOk->click();
    EXPECT_EQ(ui.Texts().back(), "1 File Moved !");
    EXPECT_TRUE(FileExists(Job("PUNCH1/Target") + "Nut.prg"));
    // The target is not made current by a move, and with no source list there is no other
    // directory to change to.
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
}

TEST_F(FileFormTest, TheWindowShowsTheNewSourceAfterwards) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    // Triggering the menu entry does not open the dialog at once; it appears while the events are
    // processed below. That leaves time to set up the handler after the trigger.
    window.MenuAction("FileItem(4)")->trigger();
    test::OnModal<FileForm>([](FileForm& form) {
        EXPECT_EQ(form.FileMode(), 4);
        test::Choose(form.DirectoryList[0], "Source");
        form.FileCncl->click();
    });
    QCoreApplication::processEvents();
    // Cancel: the source was never made current.
    EXPECT_EQ(window.StatusBar->Texts().Left, " Tarnivex");
    // Queued before the events are processed, because the question comes up inside the dialog
    // while processEvents is still running.
    ui.Answer(MessageAnswer::No);
    window.MenuAction("FileItem(4)")->trigger();
    test::OnModal<FileForm>([](FileForm& form) {
        test::Choose(form.DirectoryList[0], "Source");
        Pick(form.FileList[2], {"Gear"});
        form.FileOk->click();
    });
    QCoreApplication::processEvents();
    // The question was declined, yet the window shows Source: clicking Ok had already changed the
    // directory, and the status bar follows once the dialog is closed.
    EXPECT_EQ(window.StatusBar->Texts().Left, " Source");
}

}  // namespace
}  // namespace tarnivex
