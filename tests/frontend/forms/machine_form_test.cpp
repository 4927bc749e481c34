/*
 * Exercises the machine selection dialog both on its own and through the front end's menu, against
 * machine files written to disk. The fixture writes the list and the third machine's files before
 * a test calls Start or builds a FrontEnd, so the suite loads them from there. Choosing in the
 * list and confirming is then checked in the suite's state, the configuration, the last file and
 * the window. The last test lets the program end itself and reads its exit code.
 */
#include "common/forms/machine_form.h"

#include <string>
#include <vector>

#include <QGroupBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "common/last_file.h"
#include "dialog_fixture.h"
#include "frontend/forms/front_end.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

// Three machines, the first current.
class MachineFormTest : public test::DialogTest {
protected:
    void SetUp() override {
        tree.WriteMachineList({"1, \"Punch One 20 Station\", PUNCH1, Kalvonis, Brevlon",
                               "2, \"Combi One Punch And Laser\", COMBI1, Kalvonis, Brevlon",
                               "3, \"Punch Three\", PUNCH3, Kalvonis, Brevlon", "******"});
        // The third machine gets data files of its own, among them the PUNCH3.mch that the last
        // test removes.
        test::MachineFiles third;
        third.stem = "PUNCH3";
        tree.WriteMachineFiles(third);
    }
    // Relies on trigger() returning before the dialog is up: inDialog is handed over only
    // afterwards, and a modal dialog run inside trigger() would block before that.
    void SelectFromMenu(FrontEnd& window, std::function<void(MachineForm&)> inDialog) {
        window.MenuAction("MachineItem")->trigger();
        test::OnModal<MachineForm>(std::move(inDialog));
        QCoreApplication::processEvents();
    }
};

TEST_F(MachineFormTest, TheOtherMachinesAreOfferedTheFirstSelected) {
    Start();
    MachineForm form(suite, ui, {});
    form.Form_Load();
    EXPECT_EQ(form.windowTitle().toStdString(), "Select Machine");
    EXPECT_EQ(test::Items(form.MachineList),
              (std::vector<std::string>{"Combi One Punch And Laser", "Punch Three"}));
    EXPECT_EQ(form.MachineList->currentRow(), 0);
    // A double click is Ok.
    test::Choose(form.MachineList, "Punch Three");
    // Choose has made the item current, so the signal carries "Punch Three". The emptied list
    // afterwards shows that the form has closed.
    emit form.MachineList->itemDoubleClicked(form.MachineList->currentItem());
    EXPECT_EQ(suite.MachineNumber, 3);
    EXPECT_EQ(form.MachineList->count(), 0);
}

TEST_F(MachineFormTest, OkMakesTheMachineCurrentEverywhere) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    SaveLastFile(suite, "Tarnivex", "Plate");
    // A program received meanwhile shows once the background receive is reopened.
    tree.WriteLines(tree.ProgramDirectory() + "Receive.lst", {"PUNCH3  Tarnivex  P100"});
    SelectFromMenu(window, [](MachineForm& form) {
        test::Choose(form.MachineList, "Punch Three");
        form.MachineOk->click();
    });
    EXPECT_EQ(suite.MachineNumber, 3);
    EXPECT_EQ(suite.MachineStem, "PUNCH3");
    // The fourth line holds the number between blanks. If the file cannot be read, at(3) on the
    // empty vector throws, so the test fails.
    EXPECT_EQ(ReadTextLines(tree.ProgramDirectory() + "Tarnivex.cfg").value_or(std::vector<std::string>{}).at(3), " 3 ");
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"******"}));
    EXPECT_EQ(window.ReceiveList->count(), 1);
    EXPECT_EQ(window.StatusBar->Texts().Right, "Punch Three ");
    EXPECT_NE(suite.Material.ToolBase.find("PUNCH3"), std::string::npos);
    EXPECT_TRUE(window.MenuAction("FileMenu")->isEnabled());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MachineFormTest, CancelChangesNothing) {
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    SaveLastFile(suite, "Tarnivex", "Plate");
    // Taken after Form_Load and SaveLastFile, so that whatever they write is already in it and
    // only Cancel is measured.
    const std::string config = Config();
    SelectFromMenu(window, [](MachineForm& form) {
        test::Choose(form.MachineList, "Punch Three");
        form.MachineCncl->click();
    });
    EXPECT_EQ(suite.MachineNumber, 1);
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(Config(), config);
    EXPECT_EQ(LastFile(), (std::vector<std::string>{"Tarnivex", "Plate", "******"}));
}

TEST_F(MachineFormTest, WithOneMachineOkFindsNothingSelected) {
    // Replaces the list from SetUp before Start. The one machine is the current one, which the
    // dialog does not offer, so its list stays empty.
    tree.WriteMachineList({"1, \"Punch One 20 Station\", PUNCH1, Kalvonis, Brevlon", "******"});
    Start();
    MachineForm form(suite, ui, {});
    form.Form_Load();
    form.show();
    ui.Answer(MessageAnswer::Ok);
    form.MachineOk->click();
    EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"No Machine Selected !"}));
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(suite.MachineNumber, 1);
}

TEST_F(MachineFormTest, AMachineWithAMissingDataFileEndsTheProgramWithItsName) {
    ASSERT_TRUE(RemoveFile(tree.DataFile("PUNCH3.mch")));
    FrontEnd window(suite, ui);
    ASSERT_TRUE(window.Form_Load().Ok);
    ui.Answer(MessageAnswer::Ok);
    // Queued so that the selection runs inside exec(): an exit requested before the event loop is
    // running would have no effect.
    QTimer::singleShot(0, [&] {
        SelectFromMenu(window, [](MachineForm& form) {
            test::Choose(form.MachineList, "Punch Three");
            form.MachineOk->click();
        });
    });
    // Never hang; the guard ends with the test, so it cannot end another test's loop later.
    QTimer guard;
    guard.setSingleShot(true);
    // 99 marks the timeout after 20 seconds, so the checks below can tell it from the program's
    // own nonzero exit code.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    const int code = QCoreApplication::exec();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 99);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("PUNCH3.mch"), std::string::npos) << ui.messages[0].text;
}

}  // namespace
}  // namespace tarnivex
