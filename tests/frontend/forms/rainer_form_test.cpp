/*
 * Runs the Rainer floppy dialog and its menu entries against a folder that Devices.cfg maps to
 * drive A:, and checks the index INDICE--.PRG, the numbered program files and the job directories.
 * The index is handled as records of 64 bytes; a program's place in it gives its slot, and the
 * slot gives its file name. The dialog takes its task from an action number: 1 exports, 2 imports,
 * 3 deletes. A test lays out its files, opens the form, selects programs, queues the answers to
 * the coming messages and clicks Ok. Machine files must be written before the suite starts, floppy
 * files before the form lists them.
 */
#include "frontend/forms/rainer_form.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "dialog_fixture.h"
#include "frontend/forms/front_end.h"
#include "common/forms/search_form.h"
#include "frontend/rainer_index.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

using Texts = std::vector<std::string>;

// 60 dollar signs and four zero bytes make the 64 bytes that WriteIndex and Record count in.
std::string FreeRecord() { return std::string(60, '$') + std::string(4, '\0'); }

// Builds 64 bytes: the name filled with blanks to 50, ten zero bytes, then four bytes that depend
// on the version. "Plate" gets 45 blanks; a name longer than 50 would be cut by resize. A version
// other than 2 gets the bytes of version 1.
std::string UsedRecord(const std::string& name, int version) {
    std::string record = name;
    record.resize(50, ' ');
    record += std::string(10, '\0');
    record += version == 2 ? std::string("\xA1\x68\x7E\x5A", 4) : std::string("\xDF\x01\xD7\x02", 4);
    return record;
}

// Gives a test a floppy folder, a Rainer machine and two job directories, Tarnivex with two
// programs and Other with one. The helpers write the floppy's files directly and read them back as
// raw bytes, so the checks do not depend on the form's own reading of the index.
class RainerTest : public test::DialogTest {
protected:
    // Files are laid out here and not in SetUp, so they exist before a derived SetUp or a test's
    // Start loads them. EXPECT is used because the ASSERT macros return from the function, which a
    // constructor does not allow.
    RainerTest() : floppy(dir / "floppy/") {
        EXPECT_TRUE(MakeDirectories(floppy));
        MapFloppy(floppy);
        Rainer(1);
        Put("PUNCH1/Tarnivex", {"Plate.prg", "Bracket.prg", "Plate.drw"}, "N10 G90\r\n");
        Put("PUNCH1/Other", {"Hinge.prg"}, "N10 HINGE\r\n");
    }
    // Used again by the test of a relative mapping, which then builds a new window so that the
    // changed file is read.
    void MapFloppy(const std::string& folder) const {
        tree.WriteLines(tree.ProgramDirectory() + "Devices.cfg", {"A:, " + folder, "******"});
    }
    // Machine 1 becomes a Rainer machine of that control version.
    void Rainer(int version) const {
        tree.WriteMachineList({"1, \"Rainer Press 1\", PUNCH1, Kalvonis, Brevlon",
                               "2, \"Combi One Punch And Laser\", COMBI1, Kalvonis, Brevlon", "******"});
        // Only the protocol text differs between the versions. It has to be written before Start,
        // so a test that wants version 2 calls Rainer(2) first.
        test::MachineFiles machine;
        machine.protocol = version == 2 ? "Rainer Floppy (V2)" : "Rainer Floppy";
        tree.WriteMachineFiles(machine);
    }
    // An index of these records, then free ones up to `records`.
    void WriteIndex(const std::vector<std::string>& first, int records = 300) const {
        // With the default of 300 records the file has 300 * 64 = 19200 bytes. A smaller count
        // only limits the filling: records passed in are written even beyond it. The ASSERT below
        // leaves this helper, not the calling test.
        std::string bytes;
        for (const auto& r : first) bytes += r;
        while (bytes.size() < static_cast<std::size_t>(records) * 64) bytes += FreeRecord();
        ASSERT_TRUE(ReplaceFile(floppy + "INDICE--.PRG", bytes));
    }
    void PutFloppy(const std::string& name, const std::string& content) const {
        ASSERT_TRUE(ReplaceFile(floppy + name, content));
    }
    // The text "<missing>" stands for a file that could not be read, so a test can check for
    // absence with the same comparison as for content.
    std::string Floppy(const std::string& name) const { return ReadFileBytes(floppy + name).value_or("<missing>"); }
    // Counts from 1: record 3 starts at byte 128. These are places in the file, not slots; on
    // version 2 slot 1 is record 3. Without an index, Record(1) returns "<missing>" and a higher
    // number makes substr throw.
    std::string Record(int number) const { return Floppy("INDICE--.PRG").substr((number - 1) * 64, 64); }
    // Folders are listed along with files, which the format test needs for its OLD.PRG. The
    // expected lists compare the order too.
    std::vector<std::string> FloppyFiles() const {
        std::vector<std::string> out;
        for (const auto& e : ListDirectory(floppy)) out.push_back(e.name);
        return out;
    }
    // The form is shown because isVisible() on its controls is false as long as the window itself
    // is hidden. The caller owns the form, and its callback holds this fixture, so the form must
    // not outlive the test.
    std::unique_ptr<RainerForm> Open(int action) {
        auto form = std::make_unique<RainerForm>(suite, ui, action, busy, [this] { ++statusRedraws; });
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    // Adds to the selection, since the list allows several items. A name that is absent or listed
    // twice stops the helper with a failure, but the calling test runs on.
    static void Select(RainerForm& form, const std::vector<std::string>& names) {
        for (const auto& name : names) {
            const auto found = form.ProgramList->findItems(ToQString(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            found[0]->setSelected(true);
        }
    }
    // The list item carries its slot as user data. The result is -1 when the name is not listed
    // exactly once.
    static int SlotOf(const RainerForm& form, const std::string& name) {
        const auto found = form.ProgramList->findItems(ToQString(name), Qt::MatchExactly);
        return found.size() == 1 ? found[0]->data(Qt::UserRole).toInt() : -1;
    }

    // Ends with a slash, so file names are appended to it directly.
    std::string floppy;
    // Counts the calls of the redraw callback that Open gives the form.
    int statusRedraws = 0;
};

// ---- The dialog by action -----------------------------------------------------------------

TEST_F(RainerTest, CaptionsAndControlsByAction) {
    Start();
    // The floppy holds only Plate while the job directory also has Bracket, so the expected lists
    // show where each action takes its programs from: export from the job directory, import and
    // delete from the floppy.
    WriteIndex({UsedRecord("Plate", 1)});
    PutFloppy("P001---.PRG", "x");
    struct Case {
        int action;
        const char* window;
        const char* list;
        const char* directory;  // "" when the frame is hidden
        bool search;
        Texts programs;
    };
    const std::vector<Case> cases = {
        {1, "Rainer - Export", "Export Programs", "From Directory", true, {"Bracket", "Plate"}},
        {2, "Rainer - Import", "Import Programs", "Into Directory", false, {"Plate"}},
        {3, "Rainer - Delete", "Delete Programs", "", false, {"Plate"}},
    };
    // Each round opens a new form and closes it with Cancel. RainerAction back at 0 and an emptied
    // list are the signs of a closed dialog that other tests rely on as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        auto form = Open(c.action);
        EXPECT_EQ(FromQString(form->windowTitle()), c.window);
        EXPECT_EQ(FromQString(form->ListLabel->text()), c.list);
        EXPECT_EQ(form->DirectoryFrame->isVisible(), std::string(c.directory) != "");
        if (std::string(c.directory) != "") {
            EXPECT_EQ(FromQString(form->DirectoryLabel->text()), c.directory);
            EXPECT_EQ(test::Items(form->DirectoryList), (Texts{"Other", "Tarnivex"}));
            EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Tarnivex");
        }
        EXPECT_EQ(form->Search->isVisible(), c.search);
        EXPECT_EQ(FromQString(form->RainOk->text()), "Ok");
        EXPECT_TRUE(form->RainOk->isDefault());
        EXPECT_EQ(FromQString(form->RainCncl->text()), "Cancel");
        EXPECT_EQ(form->ProgramList->selectionMode(), QAbstractItemView::MultiSelection);
        EXPECT_EQ(test::Items(form->ProgramList), c.programs);
        EXPECT_TRUE(form->ProgramList->selectedItems().isEmpty()) << "nothing is chosen for the user";
        // From the floppy the first program is current at once, still without being selected, and
        // its item knows its slot.
        if (c.action != 1) {
            EXPECT_EQ(form->ProgramList->currentRow(), 0);
            EXPECT_EQ(SlotOf(*form, "Plate"), 1);
        }
        form->RainCncl->click();
        EXPECT_EQ(form->RainerAction, 0);
        EXPECT_EQ(form->ProgramList->count(), 0);
    }
    EXPECT_TRUE(ui.messages.empty());
    RainerForm other(suite, ui, 4, busy, nullptr);
    other.Form_Load();
    EXPECT_EQ(FromQString(other.windowTitle()), "Rainer Floppy Disk") << "another action leaves the dialog empty";
    EXPECT_EQ(other.ProgramList->count(), 0);
}

TEST_F(RainerTest, ExportStartsInTheLastProgramsDirectory) {
    Start();
    // Directory, program and end mark. Loading the form takes the directory over into the suite
    // and the configuration, and puts the current row on the program, all before the user has done
    // anything.
    tree.WriteLines(tree.ProgramDirectory() + "Lastfile.lst", {"Other", "Hinge", "******"});
    auto form = Open(1);
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_NE(Config().find("Other"), std::string::npos);
    EXPECT_GE(statusRedraws, 1);
    EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Other");
    EXPECT_EQ(test::Items(form->ProgramList), (Texts{"Hinge"}));
    EXPECT_EQ(form->ProgramList->currentRow(), 0);
    EXPECT_TRUE(form->ProgramList->selectedItems().isEmpty()) << "current, not selected";

    // A choice of directory is the suite's at once, and its programs are listed.
    const int before = statusRedraws;
    test::Choose(form->DirectoryList, "Tarnivex");
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_NE(Config().find("Tarnivex"), std::string::npos);
    EXPECT_EQ(test::Items(form->ProgramList), (Texts{"Bracket", "Plate"}));
    // Only loading looks for the last program; after a change of directory no row is current.
    EXPECT_EQ(form->ProgramList->currentRow(), -1);
    EXPECT_EQ(statusRedraws, before + 1);

    // A directory that has gone: the configuration falls back and the list shows where.
    ASSERT_TRUE(std::filesystem::remove_all(Job("PUNCH1/Other")) > 0);
    // The combo box was filled before the folder went, so it still offers "Other". The suite must
    // stay in Tarnivex and the box must go back to it, or the two would disagree about where
    // programs come from.
    test::Choose(form->DirectoryList, "Other");
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Tarnivex");
    form->RainCncl->click();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RainerTest, SearchFindsAProgramElsewhereAndSelectsIt) {
    Start();
    auto form = Open(1);
    // Registered before the click, because the search dialog is modal and the click returns only
    // once it has closed. The criterion in small letters finds "Hinge", so letter case does not
    // count.
    test::OnModal<SearchForm>([](SearchForm& search) {
        search.CriteriaBox->setText("hinge");
        search.CriteriaOk->click();
        test::Choose(search.SearchList[1], "Hinge");
        search.SearchOk->click();
    });
    form->Search->click();
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Other");
    ASSERT_EQ(form->ProgramList->selectedItems().size(), 1);
    EXPECT_EQ(FromQString(form->ProgramList->selectedItems()[0]->text()), "Hinge");
    EXPECT_EQ(form->RainerAction, 1) << "the dialog stays open";
}

// ---- Export -------------------------------------------------------------------------------

TEST_F(RainerTest, ExportWithoutIndexMakesOneOnBothVersions) {
    // Each round starts from an empty floppy and calls Start again, so that the suite takes up the
    // protocol just written. Old messages are cleared because the checks compare the whole list.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        std::filesystem::remove_all(floppy);
        ASSERT_TRUE(MakeDirectories(floppy));
        Rainer(version);
        Start();
        ui.messages.clear();
        auto form = Open(1);
        Select(*form, {"Bracket", "Plate"});
        // Answers are queued in the order the messages will come: the question first, then the
        // closing count. They must be there before the click, which runs the whole export.
        ui.Answer(MessageAnswer::Yes);
        ui.Answer(MessageAnswer::Ok);
        form->RainOk->click();
        EXPECT_EQ(ui.Texts(), (Texts{"Export 2 Programs ?", "2 Programs Have Been Exported"}));
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
        EXPECT_EQ(form->RainerAction, 0) << "closed";

        const std::string index = Floppy("INDICE--.PRG");
        ASSERT_EQ(index.size(), 19200u) << "300 records on either version";
        // Version 2 keeps two free records ahead of slot 1. Bracket in slot 1 is therefore record
        // 1 on version 1 and record 3 on version 2, while its file is P001---.PRG on both.
        const int offset = version == 2 ? 2 : 0;
        for (int r = 1; r <= offset; ++r) EXPECT_EQ(Record(r), FreeRecord()) << "record " << r;
        EXPECT_EQ(Record(1 + offset), UsedRecord("Bracket", version));
        EXPECT_EQ(Record(2 + offset), UsedRecord("Plate", version));
        EXPECT_EQ(Record(3 + offset), FreeRecord());
        EXPECT_EQ(Floppy("P001---.PRG"), "N10 G90\r\n");
        EXPECT_EQ(Floppy("P002---.PRG"), "N10 G90\r\n");
        EXPECT_EQ(FloppyFiles(), (Texts{"INDICE--.PRG", "P001---.PRG", "P002---.PRG"}));
    }
}

TEST_F(RainerTest, ExportOfANameInTheIndexReusesItsSlot) {
    Start();
    // "plate" in slot 4 with its file, "BRACKET" in slot 2 without.
    WriteIndex({FreeRecord(), UsedRecord("BRACKET", 1), FreeRecord(), UsedRecord("plate", 1)});
    PutFloppy("p004---.prg", "old plate");
    // Different contents for the two programs show that each lands in the file of its own slot.
    ASSERT_TRUE(ReplaceFile(Job("PUNCH1/Tarnivex") + "Plate.prg", "new plate"));
    ASSERT_TRUE(ReplaceFile(Job("PUNCH1/Tarnivex") + "Bracket.prg", "new bracket"));
    auto form = Open(1);
    Select(*form, {"Bracket", "Plate"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Yes);  // overwrite Plate
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    // Bracket's file was missing: written again without a question.
    EXPECT_EQ(ui.Texts(), (Texts{"Export 2 Programs ?", "Program \"Plate\"\n\nAlready Exists!  Overwrite it ?",
                                 "2 Programs Have Been Exported"}));
    EXPECT_EQ(ui.messages[1].title, "Tarnicom");
    EXPECT_EQ(ui.messages[1].defaultButton, MessageAnswer::No);
    // The name matched without regard to letter case, and the record is written anew with the
    // job's spelling: "BRACKET" becomes "Bracket". The free slot 1 stays free, since a known name
    // keeps its slot.
    EXPECT_EQ(Record(2), UsedRecord("Bracket", 1));
    EXPECT_EQ(Record(4), UsedRecord("Plate", 1));
    EXPECT_EQ(Floppy("P002---.PRG"), "new bracket");
    EXPECT_EQ(Floppy("p004---.prg"), "new plate") << "the file is found whatever its letter case";
    EXPECT_EQ(Record(1), FreeRecord());
}

TEST_F(RainerTest, ADeclinedOverwriteSkipsThatProgramOnly) {
    Start();
    WriteIndex({UsedRecord("Plate", 1)});
    PutFloppy("P001---.PRG", "old plate");
    auto form = Open(1);
    Select(*form, {"Bracket", "Plate"});
    // Yes to the export, No to overwriting Plate, Ok to the count. Bracket is new and takes slot
    // 2, the first free one; declining Plate neither undoes that nor adds to the count.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::No);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts().back(), "1 Program Has Been Exported");
    EXPECT_EQ(Floppy("P001---.PRG"), "old plate");
    EXPECT_EQ(Record(2), UsedRecord("Bracket", 1));
}

TEST_F(RainerTest, AFullIndexSkipsNewNamesAndStillTakesKnownOnes) {
    Start();
    std::vector<std::string> records;
    // Slots 1 to 300 are all taken: slot 10 by Plate, the others by Q1, Q2 and so on. Bracket then
    // finds no slot, while Plate still has its own. Only slot 10 gets a file, which is what brings
    // up the overwrite question.
    for (int slot = 1; slot <= 300; ++slot) records.push_back(UsedRecord(slot == 10 ? "Plate" : "Q" + std::to_string(slot), 1));
    WriteIndex(records);
    PutFloppy("P010---.PRG", "old plate");
    const std::string before = Floppy("INDICE--.PRG");
    auto form = Open(1);
    Select(*form, {"Bracket", "Plate"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);   // full
    ui.Answer(MessageAnswer::Yes);  // overwrite Plate
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"Export 2 Programs ?", "Floppy Disk Index Is Full !",
                                 "Program \"Plate\"\n\nAlready Exists!  Overwrite it ?", "1 Program Has Been Exported"}));
    EXPECT_TRUE(ui.messages[1].beep);
    EXPECT_EQ(Floppy("P010---.PRG"), "N10 G90\r\n");
    // Holds to the byte because the same name and version give the same record, and because the
    // refused Bracket left no trace.
    EXPECT_EQ(Floppy("INDICE--.PRG"), before) << "Plate's entry is written as it was";
}

TEST_F(RainerTest, SecondVersionNeverLengthensTheIndex) {
    Rainer(2);
    Start();
    // Slots 1 to 298 taken: a new index has no records for 299 and 300.
    std::vector<std::string> records = {FreeRecord(), FreeRecord()};
    // Two leading free records and 298 used ones fill the 300. Slot 299 would need record 301,
    // which would make the file longer than 19200 bytes, so the index counts as full although it
    // has two free records at its head.
    for (int slot = 1; slot <= 298; ++slot) records.push_back(UsedRecord("Q" + std::to_string(slot), 2));
    WriteIndex(records);
    auto form = Open(1);
    Select(*form, {"Plate"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    // A count of zero has its own wording, and the closing message comes even when nothing was
    // exported.
    EXPECT_EQ(ui.Texts(), (Texts{"Export \"Plate\" ?", "Floppy Disk Index Is Full !", "No Programs Have Been Exported"}));
    EXPECT_EQ(Floppy("INDICE--.PRG").size(), 19200u);
    EXPECT_EQ(Floppy("P299---.PRG"), "<missing>");
}

TEST_F(RainerTest, ExportSelectionAndDriveMessages) {
    Start();
    auto form = Open(1);
    // Nothing selected: the dialog stays open.
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"No Programs Selected !"}));
    EXPECT_TRUE(ui.messages.back().beep);
    // An empty selection leaves an export open, unlike import and delete, which close.
    EXPECT_EQ(form->RainerAction, 1);

    // No: closed, the floppy untouched.
    Select(*form, {"Plate"});
    ui.Answer(MessageAnswer::No);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts().back(), "Export \"Plate\" ?");
    EXPECT_EQ(form->RainerAction, 0);
    EXPECT_TRUE(FloppyFiles().empty());

    // The floppy taken out before Yes: one message, a second look, no work.
    form = Open(1);
    Select(*form, {"Plate"});
    // The form has read its list by now, so the drive is found missing only after the Yes.
    // Renaming the folder keeps it at hand for the next part.
    std::filesystem::rename(floppy, dir / "away");
    ui.messages.clear();
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"Export \"Plate\" ?", "Floppy Disc Not Ready !"}));
    EXPECT_TRUE(ui.messages.back().beep);
    EXPECT_EQ(form->RainerAction, 0);

    // Put back while the message is up: the export goes on.
    form = Open(1);
    Select(*form, {"Plate"});
    ui.messages.clear();
    // Runs while the message is up, so the folder is back before the export takes its second look.
    // The hook acts on this one text and ignores the other messages.
    ui.onMessage = [&](const Message& m) {
        if (m.text == "Floppy Disc Not Ready !") std::filesystem::rename(dir / "away", floppy);
    };
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"Export \"Plate\" ?", "Floppy Disc Not Ready !", "1 Program Has Been Exported"}));
    EXPECT_EQ(Record(1), UsedRecord("Plate", 1));
}

TEST_F(RainerTest, AProgramThatCannotBeReadIsReportedAndNotCounted) {
    Start();
    auto form = Open(1);
    Select(*form, {"Bracket", "Plate"});
    // Removed after the list was filled, so Bracket can still be selected and the copy itself
    // fails.
    ASSERT_TRUE(RemoveFile(Job("PUNCH1/Tarnivex") + "Bracket.prg"));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    ASSERT_EQ(ui.Texts().size(), 3u);
    // rfind with position 0 tests for a beginning. The rest is the system's own reason, checked
    // separately and only in part.
    EXPECT_EQ(ui.Texts()[1].rfind("Unable To Copy \"" + Job("PUNCH1/Tarnivex") + "Bracket.prg\" To \"" + floppy +
                                      "P001---.PRG\" !\n\n",
                                  0),
              0u)
        << ui.Texts()[1];
    EXPECT_NE(ui.Texts()[1].find("No such file"), std::string::npos) << "the system's cause";
    EXPECT_EQ(ui.Texts()[2], "1 Program Has Been Exported");
    // Plate took the slot that Bracket could not.
    EXPECT_EQ(Record(1), UsedRecord("Plate", 1));
    // The failed copy left neither a file nor a record: slot 1 was still free when Plate's turn
    // came.
    EXPECT_EQ(FloppyFiles(), (Texts{"INDICE--.PRG", "P001---.PRG"}));
}

// ---- Import -------------------------------------------------------------------------------

TEST_F(RainerTest, ImportOverAnExistingProgramReplacesItsProgramFiles) {
    Start();
    // On version 1 record and slot are the same number, so Plate belongs to P002---.PRG and Hook
    // to P005---.PRG.
    WriteIndex({FreeRecord(), UsedRecord("Plate", 1), FreeRecord(), FreeRecord(), UsedRecord("Hook", 1)});
    PutFloppy("P002---.PRG", "floppy plate");
    PutFloppy("P005---.PRG", "floppy hook");
    // These join the Plate.prg and Plate.drw of the fixture. The import must remove the .inf, .rpt
    // and .stp files, which go with the old program, and leave .drw and .nst.
    Put("PUNCH1/Tarnivex", {"Plate.inf", "Plate.rpt", "Plate.stp", "Plate.nst"});
    auto form = Open(2);
    // The floppy's list follows the slots, not the alphabet: Plate in slot 2 comes before Hook in
    // slot 5.
    EXPECT_EQ(test::Items(form->ProgramList), (Texts{"Plate", "Hook"}));
    Select(*form, {"Plate", "Hook"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Yes);  // overwrite
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"Import 2 Programs From Floppy Disk ?", "\"Plate\" Already Exists !\n\nOverwrite It ?",
                                 "2 Programs Have Been Imported"}));
    // The first question defaults to Yes, the one that would replace a program to No.
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::Yes);
    EXPECT_EQ(ui.messages[1].defaultButton, MessageAnswer::No);
    EXPECT_EQ(ui.messages[1].title, "Tarnivex");
    EXPECT_EQ(Files("PUNCH1/Tarnivex"),
              (Texts{"Bracket.prg", "Hook.prg", "Plate.drw", "Plate.nst", "Plate.prg"}));
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.prg").value_or(""), "floppy plate");
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Hook.prg").value_or(""), "floppy hook");
    EXPECT_EQ(form->RainerAction, 0);
}

TEST_F(RainerTest, ImportIntoAnotherDirectoryAndADeclinedOverwrite) {
    Start();
    WriteIndex({UsedRecord("Hinge", 1), UsedRecord("Plate", 1)});
    PutFloppy("P001---.PRG", "floppy hinge");
    PutFloppy("P002---.PRG", "floppy plate");
    auto form = Open(2);
    // Here only Hinge exists already, so there is one overwrite question and Plate goes in without
    // one.
    test::Choose(form->DirectoryList, "Other");
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(test::Items(form->ProgramList), (Texts{"Hinge", "Plate"})) << "the floppy's list stays";
    Select(*form, {"Hinge", "Plate"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::No);  // keep our Hinge
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts().back(), "1 Program Has Been Imported");
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Other") + "Hinge.prg").value_or(""), "N10 HINGE\r\n");
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Other") + "Plate.prg").value_or(""), "floppy plate");
}

TEST_F(RainerTest, ImportAndDeleteSelectionMessages) {
    Start();
    WriteIndex({UsedRecord("Plate", 1)});
    PutFloppy("P001---.PRG", "floppy plate");
    struct Case {
        int action;
        bool select;
        MessageAnswer answer;
        Texts texts;
    };
    const std::vector<Case> cases = {
        {2, false, MessageAnswer::Ok, {"No Programs Selected"}},
        {3, false, MessageAnswer::Ok, {"No Programs Selected"}},
        {2, true, MessageAnswer::No, {"Import Program \"Plate\" From Floppy Disk ?"}},
        {3, true, MessageAnswer::No, {"Delete Program \"Plate\" From Floppy Disk ?"}},
    };
    // One answer is enough for a round: with nothing selected the only message is the notice, and
    // with a selection the No ends it. Both ways the dialog closes, which sets import and delete
    // apart from export.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.front());
        ui.messages.clear();
        auto form = Open(c.action);
        if (c.select) Select(*form, {"Plate"});
        ui.Answer(c.answer);
        form->RainOk->click();
        EXPECT_EQ(ui.Texts(), c.texts);
        EXPECT_EQ(ui.messages.back().beep, !c.select);
        if (c.select) {
            EXPECT_EQ(ui.messages.back().defaultButton, MessageAnswer::Yes);
        }
        EXPECT_EQ(form->RainerAction, 0) << "closed";
    }
    // Neither No has touched anything: the floppy file survived the delete, the job's program the
    // import.
    EXPECT_EQ(Floppy("P001---.PRG"), "floppy plate");
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.prg").value_or(""), "N10 G90\r\n");
}

TEST_F(RainerTest, AnInvalidFloppyNameIsSkippedAndNamed) {
    Start();
    // These names become file names in the job directory. "../Escape" would lead out of it into
    // PUNCH1, and "A:Drive" holds a drive's colon. Both are refused with name and slot, and the
    // import goes on with Plate between them.
    WriteIndex({UsedRecord("../Escape", 1), UsedRecord("Plate", 1), UsedRecord("A:Drive", 1)});
    for (const char* name : {"P001---.PRG", "P002---.PRG", "P003---.PRG"}) PutFloppy(name, "floppy");
    auto form = Open(2);
    Select(*form, {"../Escape", "Plate", "A:Drive"});
    // In order: the import, the notice for slot 1, the overwrite of Plate, the notice for slot 3
    // and the count.
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Yes);  // overwrite Plate
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"Import 3 Programs From Floppy Disk ?", "Invalid Program Name \"../Escape\" In Slot 1 !",
                                 "\"Plate\" Already Exists !\n\nOverwrite It ?",
                                 "Invalid Program Name \"A:Drive\" In Slot 3 !", "1 Program Has Been Imported"}));
    EXPECT_EQ(Files("PUNCH1/Tarnivex"), (Texts{"Bracket.prg", "Plate.drw", "Plate.prg"}));
    EXPECT_EQ(Files("PUNCH1"), (Texts{"Other", "Tarnivex"})) << "nothing written beside the job directory";
}

TEST_F(RainerTest, AFloppyFileGoneBeforeImportLeavesTheProgramAsItWas) {
    Start();
    WriteIndex({UsedRecord("Plate", 1), UsedRecord("Hook", 1)});
    PutFloppy("P001---.PRG", "floppy plate");
    PutFloppy("P002---.PRG", "floppy hook");
    // Plate.inf is a file that a successful import over Plate deletes, so it shows whether the old
    // files are cleared too early.
    Put("PUNCH1/Tarnivex", {"Plate.inf"}, "set-up");
    auto form = Open(2);
    Select(*form, {"Plate", "Hook"});
    // Gone after the listing, so Plate is still selected and the overwrite question is still
    // asked. Only then does reading the floppy file fail.
    ASSERT_TRUE(RemoveFile(floppy + "P001---.PRG"));
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Yes);  // overwrite Plate
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    ASSERT_EQ(ui.Texts().size(), 4u);
    EXPECT_EQ(ui.Texts()[2].rfind("Unable To Import \"" + floppy + "P001---.PRG\" As \"Plate\" !\n\n", 0), 0u)
        << ui.Texts()[2];
    EXPECT_TRUE(ui.messages[2].beep);
    EXPECT_EQ(ui.Texts()[3], "1 Program Has Been Imported");
    // Agreeing to overwrite must cost nothing when the copy fails: the old program and its .inf
    // may go only once the new content is there. Hook is imported all the same.
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.prg").value_or(""), "N10 G90\r\n");
    EXPECT_EQ(ReadFileBytes(Job("PUNCH1/Tarnivex") + "Plate.inf").value_or(""), "set-up");
    EXPECT_EQ(Files("PUNCH1/Tarnivex"), (Texts{"Bracket.prg", "Hook.prg", "Plate.drw", "Plate.inf", "Plate.prg"}))
        << "no temporary left behind";
}

// ---- Delete -------------------------------------------------------------------------------

TEST_F(RainerTest, ADeleteFreesTheSlotForTheNextNewName) {
    Rainer(2);
    Start();
    // On version 2 records 3, 4 and 5 are slots 1, 2 and 3, with the files P001 to P003.
    WriteIndex({FreeRecord(), FreeRecord(), UsedRecord("Hinge", 2), UsedRecord("Hook", 2), UsedRecord("Plate", 2)});
    for (const char* name : {"P001---.PRG", "P002---.PRG", "P003---.PRG"}) PutFloppy(name, "floppy");
    auto form = Open(3);
    EXPECT_EQ(SlotOf(*form, "Hook"), 2);
    Select(*form, {"Hinge", "Hook"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts(), (Texts{"Delete 2 Programs From Floppy Disk ?", "2 Programs Have Been Deleted"}));
    // Deleted records become free ones in place. Plate stays in record 5, since moving it up would
    // part it from its file P003---.PRG.
    EXPECT_EQ(Record(3), FreeRecord());
    EXPECT_EQ(Record(4), FreeRecord());
    EXPECT_EQ(Record(5), UsedRecord("Plate", 2));
    EXPECT_EQ(FloppyFiles(), (Texts{"INDICE--.PRG", "P003---.PRG"}));

    // A new form for the export meets the index the delete has left. Slots 1 and 2 are free again,
    // so Bracket goes into slot 1, which is record 3 and P001---.PRG.
    form = Open(1);
    Select(*form, {"Bracket"});
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    EXPECT_EQ(ui.Texts().back(), "1 Program Has Been Exported");
    EXPECT_EQ(Record(3), UsedRecord("Bracket", 2)) << "the lowest free slot";
    EXPECT_EQ(Floppy("P001---.PRG"), "N10 G90\r\n");
}

TEST_F(RainerTest, AFileThatCannotBeDeletedIsReportedAndKeepsItsEntry) {
    Start();
    WriteIndex({UsedRecord("Plate", 1), UsedRecord("Hook", 1)});
    PutFloppy("P001---.PRG", "floppy plate");
    PutFloppy("P002---.PRG", "floppy hook");
    auto form = Open(3);
    Select(*form, {"Plate", "Hook"});
    // Plate's file turns into a folder with something in it after the listing: it cannot go.
    ASSERT_TRUE(RemoveFile(floppy + "P001---.PRG"));
    // A folder that is not empty stands in for a file that the system refuses to delete.
    ASSERT_TRUE(MakeDirectories(floppy + "P001---.PRG"));
    PutFloppy("P001---.PRG/inside", "x");
    ui.Answer(MessageAnswer::Yes);
    ui.Answer(MessageAnswer::Ok);
    ui.Answer(MessageAnswer::Ok);
    form->RainOk->click();
    ASSERT_EQ(ui.Texts().size(), 3u);
    EXPECT_EQ(ui.Texts()[1].rfind("Unable To Delete \"" + floppy + "P001---.PRG\" !\n\n", 0), 0u) << ui.Texts()[1];
    EXPECT_TRUE(ui.messages[1].beep);
    EXPECT_EQ(ui.Texts()[2], "1 Program Has Been Deleted") << "the Part counts the selection; a failure is not counted";
    // The entry stays with what could not be removed; freeing it would let a later export take
    // slot 1 while the old P001---.PRG is still in the way. Hook after it is deleted normally.
    EXPECT_EQ(Record(1), UsedRecord("Plate", 1));
    EXPECT_EQ(Record(2), FreeRecord());
    EXPECT_EQ(Floppy("P002---.PRG"), "<missing>");
}

// ---- The menu -----------------------------------------------------------------------------

class RainerMenuTest : public RainerTest {
protected:
    // The window loads the suite itself, so Start is not called. The machine files from the base
    // constructor are already there, and they make the Rainer menu visible. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        window = std::make_unique<FrontEnd>(suite, ui);
        ASSERT_TRUE(window->Form_Load().Ok);
        ASSERT_TRUE(window->MenuAction("RainerMenu")->isVisible());
    }
    // The events are processed so that work which the entry leaves to the event loop is done
    // before the checks.
    void Click(const std::string& key) {
        window->MenuAction(key)->trigger();
        QCoreApplication::processEvents();
    }
    // Being a member of the derived class, it is destroyed before the members of the base
    // fixtures.
    std::unique_ptr<FrontEnd> window;
};

TEST_F(RainerMenuTest, FormatOnAnEmptyFloppyAsksNothing) {
    // Entry 4 formats. With no program files there is nothing to lose, so the new index is written
    // without a question.
    Click("RainerItem(4)");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Floppy("INDICE--.PRG"), NewRainerIndex());
    EXPECT_TRUE(window->MenuAction("FileMenu")->isEnabled());
}

TEST_F(RainerMenuTest, FormatDeletesTheProgramsOfTheRootOnly) {
    // A short index of 12 records, 768 bytes, can be told from a new one by its size alone, which
    // the check after No makes use of.
    WriteIndex({UsedRecord("Plate", 1)}, 12);
    PutFloppy("P001---.PRG", "x");
    PutFloppy("p002---.prg", "x");
    PutFloppy("NOTES.TXT", "keep");
    ASSERT_TRUE(MakeDirectories(floppy + "OLD.PRG"));  // a folder named like a program
    PutFloppy("OLD.PRG/P003---.PRG", "keep");
    const std::string question = "Formating Will Delete All Programs On Floppy Disk !\n\nDo You Want to Continue ?";

    ui.Answer(MessageAnswer::No);
    Click("RainerItem(4)");
    EXPECT_EQ(ui.Texts(), (Texts{question}));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(FloppyFiles(), (Texts{"INDICE--.PRG", "NOTES.TXT", "OLD.PRG", "P001---.PRG", "p002---.prg"}));
    EXPECT_EQ(Floppy("INDICE--.PRG").size(), 12u * 64);
    EXPECT_TRUE(window->MenuAction("FileMenu")->isEnabled());

    ui.Answer(MessageAnswer::Yes);
    Click("RainerItem(4)");
    // Both program files went, the one in small letters too. The folder stayed despite its name,
    // and so did the program inside it.
    EXPECT_EQ(FloppyFiles(), (Texts{"INDICE--.PRG", "NOTES.TXT", "OLD.PRG"}));
    EXPECT_EQ(Floppy("INDICE--.PRG"), NewRainerIndex());
    EXPECT_EQ(Floppy("OLD.PRG/P003---.PRG"), "keep");
    EXPECT_TRUE(window->MenuAction("FileMenu")->isEnabled());

    // The index alone is a program file too.
    ui.Answer(MessageAnswer::Yes);
    Click("RainerItem(4)");
    EXPECT_EQ(ui.Texts().back(), question);
    EXPECT_TRUE(FillRainerList(suite).empty());
}

TEST_F(RainerMenuTest, AfterFormatTheDialogListsNothingOnEitherVersion) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        // Set directly in the suite, so one window serves both rounds without loading a machine
        // again.
        suite.RainerMode = static_cast<std::int16_t>(version);
        // Three records, because version 2 passes over the first two: the third is then its slot
        // 1, and the list is not empty on either version.
        WriteIndex({UsedRecord("Plate", version), UsedRecord("Plate", version), UsedRecord("Plate", version)});
        for (const char* name : {"P001---.PRG", "P002---.PRG", "P003---.PRG"}) PutFloppy(name, "x");
        // Makes sure there was something to list, so that the empty list below is the work of the
        // format.
        ASSERT_FALSE(FillRainerList(suite).empty());
        ui.Answer(MessageAnswer::Yes);
        Click("RainerItem(4)");
        EXPECT_TRUE(FillRainerList(suite).empty());
        EXPECT_EQ(FloppyFiles(), (Texts{"INDICE--.PRG"}));
    }
}

TEST_F(RainerMenuTest, AFloppyNotReadyIsAskedForOnce) {
    // With the folder gone the drive is not ready. Formatting must ask once, look again and give
    // up, without creating the folder itself.
    std::filesystem::rename(floppy, dir / "away");
    ui.Answer(MessageAnswer::Ok);
    Click("RainerItem(4)");
    EXPECT_EQ(ui.Texts(), (Texts{"Floppy Disk Not Ready !\n\nInsert Floppy Disk Now !"}));
    EXPECT_EQ(ui.beeps, 2) << "one before the message, one after the second look";
    EXPECT_FALSE(PathExists(floppy));
    EXPECT_TRUE(window->MenuAction("FileMenu")->isEnabled());

    // Put in while the message is up: the entry goes on.
    ui.messages.clear();
    ui.onMessage = [&](const Message& m) {
        if (m.text.rfind("Floppy Disk Not Ready !", 0) == 0) std::filesystem::rename(dir / "away", floppy);
    };
    // One answer is enough: the floppy that comes back is empty, so the question about deleting
    // programs does not follow.
    ui.Answer(MessageAnswer::Ok);
    Click("RainerItem(4)");
    EXPECT_EQ(ui.Texts(), (Texts{"Floppy Disk Not Ready !\n\nInsert Floppy Disk Now !"}));
    EXPECT_EQ(Floppy("INDICE--.PRG"), NewRainerIndex());
}

TEST_F(RainerMenuTest, ARelativeMappingIsNotReadyAndTouchesNothingHere) {
    // "floppy" under the current folder holds programs; the mapping must not reach them.
    MapFloppy("floppy");
    // The window from SetUp was built under the old mapping, so a new one is made to load the
    // changed Devices.cfg.
    window = std::make_unique<FrontEnd>(suite, ui);
    ASSERT_TRUE(window->Form_Load().Ok);
    PutFloppy("P001---.PRG", "x");
    const auto before = std::filesystem::current_path();
    // From here the relative "floppy" would resolve to the very folder that holds P001---.PRG, so
    // the final check would notice if the mapping were followed.
    std::filesystem::current_path(dir.Path());
    for (const char* key : {"RainerItem(4)", "RainerItem(1)"}) {
        ui.Answer(MessageAnswer::Ok);
        Click(key);
    }
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before other tests run.
    std::filesystem::current_path(before);
    EXPECT_EQ(ui.Texts(), (Texts{"Floppy Disk Not Ready !\n\nInsert Floppy Disk Now !",
                                 "Floppy Disk Not Ready !\n\nInsert Floppy Disk Now !"}));
    // The program is still there, and no index was written beside it.
    EXPECT_EQ(FloppyFiles(), (Texts{"P001---.PRG"}));
}

TEST_F(RainerMenuTest, TheEntriesOpenTheDialogWithTheMenusDisabled) {
    struct Case {
        const char* key;
        const char* caption;
    };
    for (const Case& c : {Case{"RainerItem(1)", "Rainer - Export"}, Case{"RainerItem(2)", "Rainer - Import"},
                          Case{"RainerItem(3)", "Rainer - Delete"}}) {
        SCOPED_TRACE(c.key);
        bool seen = false;
        // Handed over before Click, which runs the modal dialog. The captures are references to
        // this round's variables, so the dialog has to be finished before the round ends.
        test::OnModal<RainerForm>([&](RainerForm& form) {
            seen = true;
            EXPECT_EQ(FromQString(form.windowTitle()), c.caption);
            EXPECT_FALSE(window->MenuAction("FileMenu")->isEnabled());
            form.RainCncl->click();
        });
        Click(c.key);
        // Without this a dialog that never opened would pass, since the checks inside the handler
        // would simply not run.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(window->MenuAction("FileMenu")->isEnabled());
    }
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
