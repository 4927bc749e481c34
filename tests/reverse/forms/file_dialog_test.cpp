// The suite's file dialog as reverse engineering opens it from its menu: the current job
// directory is always the source, one destination list, and no machine choice with one machine.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "common/forms/file_form.h"
#include "reverse_dialog_fixture.h"

namespace tarnivex::test {
namespace {

using Names = std::vector<std::string>;

// PUNCH1's "Tarnivex" holds the drawing and program "Part" with companions, the drawing "Bolt"
// and the program "Nut"; COMBI1 has a job directory "Tarnivex" too.
class ReverseFileDialogTest : public ReverseDialogTest {
protected:
    // Does not call Start, so a test can still change the machine list that start-up reads. Each
    // file holds its own name as its content.
    void SetUp() override {
        for (const char* name : {"Part.drw", "Part.dxf", "Part.prg", "Part.inf", "Bolt.drw", "Nut.prg"})
            ASSERT_TRUE(ReplaceFile(tree.Job("Tarnivex") + name, name).Ok);
        ASSERT_TRUE(MakeDirectories(Combi("Tarnivex")));
        // Sorts before "Tarnivex", so a dialog that simply took the first directory of this
        // machine would be caught.
        ASSERT_TRUE(MakeDirectories(Combi("Spare")));
    }
    // The path ends in a slash, so file names can be appended to it directly.
    std::string Combi(const std::string& directory) const { return tree.tree.JobRoot() + "COMBI1/" + directory + "/"; }
    // Runs `body` on the dialog that the menu entry opens, and checks the menus around it.
    void Run(int item, std::function<void(FileForm&)> body) {
        // Registered before the trigger below, which does not return while the dialog is open.
        OnModal<FileForm>([this, item, body](FileForm& form) {
            EXPECT_FALSE(MenusEnabled());
            EXPECT_EQ(state.FileMode, item);
            EXPECT_EQ(form.FileMode(), item);
            body(form);
            // A body that ended with an accepted Ok has closed the dialog already; any other is
            // cancelled here, or the trigger would never come back.
            if (form.isVisible()) form.FileCncl->click();
        });
        window->FileItem[item]->trigger();
        EXPECT_TRUE(MenusEnabled());
        // Mode 0 means that no file dialog is open, however it was closed.
        EXPECT_EQ(state.FileMode, 0);
    }
};

// Walks the five modes through one table. Rename and copy of a single file use list 1 and the box
// for the new name; the modes for several files use list 2, and move and copy among them add the
// destination panel.
TEST_F(ReverseFileDialogTest, EveryModeOpensWithItsCaptionListAndPanels) {
    Start();
    // The number in list is an index into FileList; box tells whether the name box shows, and
    // target whether the destination directory and machine panels do.
    struct Case {
        int mode;
        const char* caption;
        int list;
        bool box, target;
    } cases[] = {{1, "Delete Files", 2, false, false},
                 {2, "Rename File", 1, true, false},
                 {3, "Copy File", 1, true, false},
                 {4, "Move Files", 2, false, true},
                 {5, "Copy Files", 2, false, true}};
    for (const Case& c : cases) {
        // Puts the caption into any failure message, since the same checks run for every mode.
        SCOPED_TRACE(c.caption);
        Run(c.mode, [&](FileForm& form) {
            EXPECT_EQ(FromQString(form.windowTitle()), c.caption);
            EXPECT_EQ(FromQString(form.ListLabel->text()), c.caption);
            EXPECT_FALSE(form.HasSourceList());
            EXPECT_FALSE(form.DirectoryFrame[0]->isVisible());
            EXPECT_TRUE(form.FileCheck[1]->isChecked());
            EXPECT_TRUE(form.FileCheck[2]->isChecked());
            EXPECT_TRUE(form.FileList[c.list]->isVisible());
            // The lists are numbered 1 and 2, so 3 minus one gives the other.
            EXPECT_FALSE(form.FileList[3 - c.list]->isVisible());
            EXPECT_EQ(form.focusWidget(), form.FileList[c.list]);
            // Drawings and programs of the current job directory together.
            EXPECT_EQ(Items(form.FileList[c.list]), (Names{"Bolt", "Nut", "Part"}));
            EXPECT_EQ(form.BoxFrame->isVisible(), c.box);
            EXPECT_EQ(form.DirectoryFrame[1]->isVisible(), c.target);
            EXPECT_EQ(form.MachineFrame->isVisible(), c.target);  // two machines
            // The panel below the list moves up into the place of the missing source list.
            const auto gapBelowList = [&](const QWidget* panel) { return panel->y() - form.ListFrame->geometry().bottom(); };
            if (c.box) { EXPECT_LT(gapBelowList(form.BoxFrame), 10); }
            if (c.target) {
                EXPECT_LT(gapBelowList(form.DirectoryFrame[1]), 10);
                EXPECT_EQ(FromQString(form.DirectoryLabel[1]->text()), "To Directory");
                EXPECT_EQ(FromQString(form.MachineLabel->text()), "For Machine");
                // The current directory "Tarnivex" is missing because it is the source; a move or
                // copy onto itself is not offered.
                EXPECT_EQ(Items(form.DirectoryList[1]), (Names{"Other", "A: [Floppy Disk]"}));
                EXPECT_EQ(form.DirectoryList[1]->currentIndex(), 0);
                EXPECT_EQ(FromQString(form.MachineList->currentText()), "Punch One 20 Station");
                // Another machine: its directory of the current name is chosen; back: the first.
                Choose(form.MachineList, "Combi One Punch And Laser");
                // On another machine "Tarnivex" is a different folder and thus a valid
                // destination, and the floppy is not offered.
                EXPECT_EQ(Items(form.DirectoryList[1]), (Names{"Spare", "Tarnivex"}));
                EXPECT_EQ(FromQString(form.DirectoryList[1]->currentText()), "Tarnivex");
                Choose(form.MachineList, "Punch One 20 Station");
                EXPECT_EQ(Items(form.DirectoryList[1]), (Names{"Other", "A: [Floppy Disk]"}));
                EXPECT_EQ(form.DirectoryList[1]->currentIndex(), 0);
            }
        });
    }
    EXPECT_TRUE(ui.Texts().empty());
}

// With a single machine the destination panel stays and the machine panel goes.
TEST_F(ReverseFileDialogTest, OneMachineShowsNoMachineChoice) {
    // Written before Start, which reads the list; the row of asterisks ends it.
    tree.tree.WriteMachineList({"1, \"Punch One 20 Station\", PUNCH1, Kalvonis, Brevlon", "******"});
    Start();
    for (int mode : {4, 5}) {
        Run(mode, [&](FileForm& form) {
            EXPECT_TRUE(form.DirectoryFrame[1]->isVisible());
            EXPECT_FALSE(form.MachineFrame->isVisible());
            EXPECT_EQ(Items(form.DirectoryList[1]), (Names{"Other", "A: [Floppy Disk]"}));
        });
    }
}

// The five operations build on one another. Bolt is deleted, Nut becomes Screw, Part is copied as
// Part2, Part2 moves to "Other" and Screw is copied to the other machine. Changing one step or the
// order changes what the later ones find.
TEST_F(ReverseFileDialogTest, EachModeRunsItsOperationOnTheCurrentJobDirectory) {
    Start();
    // Taken after Start, so that anything start-up writes is not mistaken for a change made by an
    // operation.
    const std::string config = ReadFileBytes(tree.ProgramFile("Tarnivex.cfg")).value_or("");
    Run(1, [&](FileForm& form) {
        Select(form.FileList[2], {"Bolt"});
        Expect("Delete \"Bolt\" ?", MessageAnswer::Yes);
        Expect("1 File Deleted !");
        form.FileList_DblClick(2);  // as Ok
    });
    Run(2, [&](FileForm& form) {
        // Choosing an entry copies its name into the box, ready to be edited.
        Choose(form.FileList[1], "Nut");
        EXPECT_EQ(FromQString(form.FileBox->text()), "Nut");
        // setText passes by the handling of single keys, so the name has to be judged when Ok is
        // pressed. The refusal leaves the dialog open, and the same opening goes on with a valid
        // name.
        form.FileBox->setText("../Nut");  // pasted
        Expect("Invalid File Name !\n\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name.");
        form.FileOk->click();
        EXPECT_TRUE(form.isVisible());
        form.FileBox->setText("Screw");
        Expect("Rename \"Nut\"\nAs \"Screw\" ?", MessageAnswer::Yes);
        Expect("1 File Renamed !");
        form.FileOk->click();
    });
    Run(3, [&](FileForm& form) {
        Choose(form.FileList[1], "Part");
        form.FileBox->setText("Part2");
        Expect("Copy \"Part\"\nAs \"Part2\" ?", MessageAnswer::Yes);
        Expect("1 File Copied !");
        form.FileOk->click();
    });
    Run(4, [&](FileForm& form) {
        // Part2 is listed because the dialog is opened anew for this step and reads the directory
        // again.
        Select(form.FileList[2], {"Part2"});
        Choose(form.DirectoryList[1], "Other");
        Expect("Move \"Part2\"\nTo \"Other\" ?", MessageAnswer::Yes);
        // One name counts as one file, though the drawing, the program and two companions move
        // together, as the listing of "Other" shows below.
        Expect("1 File Moved !");
        form.FileOk->click();
    });
    Run(5, [&](FileForm& form) {
        Select(form.FileList[2], {"Screw"});
        // No directory is chosen after this: the machine change has already selected its
        // "Tarnivex", which the question then names.
        Choose(form.MachineList, "Combi One Punch And Laser");
        Expect("Copy \"Screw\"\nTo \"Tarnivex\" ?", MessageAnswer::Yes);
        Expect("1 File Copied !");
        form.FileOk->click();
    });
    CheckMessages();
    // Part keeps all four of its files after being copied, and Screw stays because it was copied
    // and not moved.
    EXPECT_EQ(FilesIn(tree.Job("Tarnivex")), (Names{"Part.drw", "Part.dxf", "Part.inf", "Part.prg", "Screw.prg"}));
    EXPECT_EQ(FilesIn(tree.Job("Other")), (Names{"Part2.drw", "Part2.dxf", "Part2.inf", "Part2.prg"}));
    EXPECT_EQ(FilesIn(Combi("Tarnivex")), (Names{"Screw.prg"}));
    // The source is the current job directory, which no operation changes.
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(ReadFileBytes(tree.ProgramFile("Tarnivex.cfg")).value_or(""), config);
}

}  // namespace
}  // namespace tarnivex::test
