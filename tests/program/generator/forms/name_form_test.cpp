/*
 * Drives the dialog that lists the drawings of a job directory, previews the selected one and on
 * Ok hands its name and path stem to the generator. The tests lay drawings and small text files
 * out in a test tree, open the form offscreen, act on its widgets and then check the form, the
 * suite and generator fields, the files written and the messages recorded. An answer to a message,
 * or an action on the search dialog, is set up before the click that leads to it, because the
 * click returns only when that exchange is over. The closing test puts the same form into the job
 * loop, with a driver that plays one scripted step per showing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QPushButton>

#include "../generator_fixture.h"
#include "fixtures/forms_app.h"
#include "platform/qt/qt_text.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "common/forms/search_form.h"
#include "program/generator/forms/name_form.h"

namespace tarnivex {
namespace {

// Holds the form under test together with helpers that build its files and read its widgets. The
// form is a member, so Select, Names, Label and Pick work on whichever form Open made last and
// must not run before it.
class NameFormTest : public test::GeneratorTest {
protected:
    // The application object has to exist before any widget is built, so it is requested first.
    // The second job directory, "Other", is made after the base fixture has set up the tree it
    // lies in.
    void SetUp() override {
        test::FormsApp();
        test::GeneratorTest::SetUp();
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/Other/"));
    }
    std::string Other(const std::string& name) const { return tree.JobRoot() + "PUNCH1/Other/" + name; }
    void SaveBitmap(const std::string& path) const {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::green);
        ASSERT_TRUE(image.save(ToQString(path), "BMP"));
    }
    // x and y are the sheet dimensions that the size label is expected to show, so tests choose
    // them for the text they produce: 2500 and 1250 give "  2500 x 1250 ".
    void SaveSheet(const std::string& path, float x, float y) const {
        test::DrawingBuilder builder;
        builder.Material("Steel").Sheet(x, y);
        builder.Save(path);
    }
    // The form loaded and shown offscreen, as the job loop shows it.
    NameForm& Open() {
        // The generator is initialised once per test, however often the form is opened. A test
        // that must write settings after initialisation but before the load calls
        // InitProgramGenerator itself and sets started_, so that this block is skipped. EXPECT is
        // used because ASSERT cannot return from a function with a non-void result.
        if (!started_) {
            EXPECT_TRUE(InitProgramGenerator(suite, generator, ui));
            started_ = true;
        }
        // Assigning the new form destroys the one before it, so a reference returned by an earlier
        // Open is dangling from here on.
        form = std::make_unique<NameForm>(suite, generator, ui);
        form->Form_Load();
        form->show();
        // Delivers the events that showing the form has queued, so that a test looks at a settled
        // dialog.
        QApplication::processEvents();
        return *form;
    }
    void Select(const std::string& name) {
        const auto items = form->NameList->findItems(ToQString(name), Qt::MatchExactly);
        // Demands that the name is listed exactly once. A failure leaves only this helper, not the
        // calling test, which runs on without the new selection.
        ASSERT_EQ(items.size(), 1) << name;
        form->NameList->setCurrentItem(items[0]);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < form->NameList->count(); ++i) names.push_back(FromQString(form->NameList->item(i)->text()));
        return names;
    }
    // Index 1 is the drawing's name and index 2 its size; both are empty or filled according to
    // the selection.
    std::string Label(int i) const { return FromQString(form->PreviewLabel[static_cast<std::size_t>(i)]->text()); }
    std::string ConfigLine5() const {
        const auto lines = ReadTextLines(Program("Tarnivex.cfg"));
        return lines && lines->size() >= 5 ? (*lines)[4] : "<none>";
    }

    // Runs `body` on the search dialog once the job dialog's Search shows it.
    void OnSearch(std::function<void(SearchForm&)> body, int tries = 200) {
        // The search dialog runs inside the click that opens it, so the action has to be scheduled
        // beforehand and is fired by a timer from within that dialog's event loop. While no search
        // dialog is active it schedules itself again, 5 ms later each time, counting tries down
        // from 200; that is at least about a second of waiting before the test is failed.
        QTimer::singleShot(5, [this, body, tries] {
            auto* search = qobject_cast<SearchForm*>(QApplication::activeModalWidget());
            if (search == nullptr && tries > 0) {
                OnSearch(body, tries - 1);
                return;
            }
            if (search == nullptr) {
                ADD_FAILURE() << "no search dialog";
                return;
            }
            body(*search);
        });
    }
    // Searches drawings for the text and picks the row of that name and job directory.
    void Pick(const std::string& text, const std::string& name, const std::string& directory) {
        // The strings are captured by value because the action runs later, from the timer.
        OnSearch([text, name, directory](SearchForm& search) {
            // The job dialog searches drawings only.
            EXPECT_EQ(search.SearchMode(), 1);
            EXPECT_TRUE(search.FileCheck[1]->isChecked());
            EXPECT_FALSE(search.FileCheck[2]->isChecked());
            EXPECT_EQ(FromQString(search.CriteriaLabel[1]->text()), "Drawings");
            search.CriteriaBox->setText(ToQString(text));
            search.CriteriaOk->click();
            // Lists 1 and 2 run in parallel: the same row holds a drawing's name and its job
            // directory. Both are compared, since two directories can hold drawings of the same
            // name.
            for (int row = 0; row < search.SearchList[1]->count(); ++row) {
                if (FromQString(search.SearchList[1]->item(row)->text()) == name &&
                    FromQString(search.SearchList[2]->item(row)->text()) == directory) {
                    search.SearchList[1]->setCurrentRow(row);
                    // Setting the current row from code does not emit itemClicked, so the signal
                    // is emitted by hand to act as a user's mouse click would.
                    emit search.SearchList[1]->itemClicked(search.SearchList[1]->item(row));
                }
            }
            search.SearchOk->click();
        });
        form->Search->click();
    }

    std::unique_ptr<NameForm> form;
    // True once InitProgramGenerator has run in this test, whether through Open or directly.
    bool started_ = false;
};

TEST_F(NameFormTest, LastDrawingIsPreselectedInItsDirectoryAndPreviewed) {
    SaveSheet(Job("Here.drw"), 100, 100);
    SaveSheet(Other("Bracket.drw"), 2500, 1250);
    SaveSheet(Other("Plate.drw"), 10, 10);
    SaveBitmap(Other("Bracket.BMP"));
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    started_ = true;
    // The name is saved in lower case while the file is "Bracket.drw". The expectations below want
    // the drawing found all the same and shown with the file's own spelling.
    SaveLastFile(suite, "Other", "bracket");
    Open();
    EXPECT_EQ(form->windowTitle(), "Create CNC Program");
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(ConfigLine5(), "Other");
    EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Other");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bracket", "Plate"}));
    ASSERT_NE(form->NameList->currentItem(), nullptr);
    EXPECT_EQ(FromQString(form->NameList->currentItem()->text()), "Bracket");
    EXPECT_EQ(Label(1), "Bracket");
    EXPECT_EQ(Label(2), "  2500 x 1250 ");
    EXPECT_FALSE(form->PreviewBox->pixmap().isNull());
    // Offscreen, the window may not become the active one, and then no widget has the focus; the
    // check therefore accepts an inactive window.
    EXPECT_TRUE(form->NameList->hasFocus() || QApplication::focusWidget() == form->NameList || !form->isActiveWindow());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(NameFormTest, SizeLabelAndADrawingWithoutBitmap) {
    // Both values are exact in binary, so the label's rounding is tested on a true tie: 1000.125
    // becomes 1000.12, the even digit, and 0.5 stays 0.5 with no trailing zero.
    SaveSheet(Job("Odd.drw"), 1000.125f, 0.5f);
    generator.PreviewColour = 0x0000FF;  // red as a colour value
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    started_ = true;
    // The colour number carries red in its lowest byte: 255 is 0x0000FF and must come out as
    // QColor(255, 0, 0), not as the blue that the same digits mean in RRGGBB order.
    test::SuiteTree::WriteLines(Program("Tarnivex.col"), {"Preview, 255"});
    ReadColours(suite, generator);
    Open();
    EXPECT_EQ(form->NameList->selectedItems().size(), 0);  // no last drawing
    EXPECT_EQ(Label(1), "");
    Select("Odd");
    EXPECT_EQ(Label(1), "Odd");
    EXPECT_EQ(Label(2), "  1000.12 x 0.5 ");
    EXPECT_TRUE(form->PreviewBox->pixmap().isNull());
    EXPECT_EQ(form->PreviewBox->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(PreviewSizeText(2500, 1250), "  2500 x 1250 ");
    EXPECT_EQ(PreviewSizeText(0.125f, -3.5f), "  0.12 x -3.5 ");
}

TEST_F(NameFormTest, ChangingTheDirectoryRewritesTheConfigurationAndRefillsTheList) {
    SaveSheet(Job("Here.drw"), 100, 100);
    SaveSheet(Other("There.drw"), 200, 100);
    Open();
    EXPECT_EQ(ConfigLine5(), "Tarnivex");
    Select("Here");
    EXPECT_EQ(Label(1), "Here");
    // Changing the index from code triggers the same handling as a user's choice: the directory
    // becomes current, the configuration is rewritten, and the list is refilled with nothing
    // selected, which also clears the name label.
    form->DirectoryList->setCurrentIndex(form->DirectoryList->findText("Other"));
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(ConfigLine5(), "Other");
    EXPECT_EQ(Names(), std::vector<std::string>{"There"});
    EXPECT_EQ(form->NameList->selectedItems().size(), 0);
    EXPECT_EQ(Label(1), "");
}

TEST_F(NameFormTest, OkWithoutSelectionTakesAValidLastDrawingElseSaysNoJob) {
    SaveSheet(Other("Bracket.drw"), 100, 100);
    SaveSheet(Job("Here.drw"), 100, 100);
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    started_ = true;
    SaveLastFile(suite, "Other", "Bracket");
    Open();
    // The user changes the directory and selects nothing: Ok takes the last drawing.
    form->DirectoryList->setCurrentIndex(form->DirectoryList->findText("Tarnivex"));
    // Guards the premise of the step: with "Bracket" still selected, Ok would not reach its
    // fallback to the last drawing. That fallback also switches the current directory back from
    // "Tarnivex" to "Other", as checked below.
    ASSERT_EQ(form->NameList->selectedItems().size(), 0);
    form->NameOk->click();
    EXPECT_TRUE(form->Unloaded());
    EXPECT_EQ(generator.ProgramName, "Bracket");
    EXPECT_EQ(generator.JobStem, Other("Bracket"));
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_TRUE(ui.messages.empty());

    // A stale last drawing: emptied by the load, and Ok says so.
    SaveLastFile(suite, "Other", "Gone");
    Open();
    // Only the end marker is left, because "Gone" has no drawing in "Other". With nothing selected
    // and nothing remembered, Ok has no job to take.
    EXPECT_EQ(Bytes(Program("Lastfile.lst")), "******\r\n");
    ui.Answer(MessageAnswer::Ok);
    form->NameOk->click();
    EXPECT_FALSE(form->Unloaded());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "No Job Selected !");
    EXPECT_TRUE(ui.messages[0].beep);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Exclamation);
}

TEST_F(NameFormTest, MissingDrawingAndTheOverwriteQuestion) {
    SaveSheet(Job("Gone.drw"), 100, 100);
    SaveSheet(Job("Made.drw"), 100, 100);
    dir.Write("jobs/PUNCH1/Tarnivex/Made.prg", "%\r\n");
    Open();
    Select("Gone");
    // The file is removed after the list was filled, so the name can still be selected and it is
    // Ok's own check that must notice the missing drawing.
    ASSERT_TRUE(RemoveFile(Job("Gone.drw")));
    ui.Answer(MessageAnswer::Ok);
    form->NameOk->click();
    EXPECT_FALSE(form->Unloaded());
    ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Drawing Not Found !"});

    // The same form is used on, since the refusal left it open. Messages pile up in ui.messages,
    // so the overwrite question is the second one, index 1.
    Select("Made");
    ui.Answer(MessageAnswer::No);
    form->NameOk->click();
    EXPECT_FALSE(form->Unloaded());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "Program \"Made\"\n\nAlready Exists!  Overwrite it ?");
    EXPECT_EQ(ui.messages[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(ui.messages[1].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(ui.messages[1].beep);

    // The question is asked anew on each Ok; the earlier No is not remembered.
    ui.Answer(MessageAnswer::Yes);
    form->NameOk->click();
    EXPECT_TRUE(form->Unloaded());
    EXPECT_EQ(generator.ProgramName, "Made");
    EXPECT_FALSE(generator.Cancel);
}

// A name the later programs would read wrongly from "Program.pth", or that would break the NC
// program's comments it stands in (bytes a 7-bit line turns into other characters among them),
// or is longer than any name the suite lets a user type, is refused with what is not allowed;
// the dialog stays open and holds no program name.
TEST_F(NameFormTest, ANameThatWouldBreakTheJobPathsOrTheProgramIsRefused) {
    const std::string rule = "\"(\", \")\", \"%\", Commas, Double Quotes, Control Characters And Non-ASCII "
                             "Characters (Such As Accented Letters) Are Not Allowed.";
    const std::string longest = "A Name Has At Most 32 Characters.";
    // `file` is the name on disk without its extension, `listed` the text to select in the list,
    // and `reason` the end of the expected message. The first two differ for "Blank ", which is
    // listed without its blank yet refused because of it. Clearing the top bit shows why bytes
    // above 127 are refused: 0xC2 becomes 0x42, "B", and 0xA9 becomes 0x29, ")". Literals such as
    // "Q\xC4" "BC" are split because B and C would otherwise be read as further hex digits.
    struct Case {
        std::string file, listed, reason;
    } cases[] = {
        {"Teil\xC2\xA9\xC2\xA5", "Teil\xC2\xA9\xC2\xA5", rule},  // UTF-8: arrives as "TeilB)B%"
        {"Q\xC4" "BC", "Q\xC4" "BC", rule},                    // one Latin-1 byte
        {std::string(33, 'P'), std::string(33, 'P'), longest},
        {"Left,Right", "Left,Right", rule},
        {"Say \"Hi\"", "Say \"Hi\"", rule},
        {"X) M30 (Y", "X) M30 (Y", rule},
        {"50%", "50%", rule},
        {"Tab\tName", "Tab\tName", rule},
        {"Blank ", "Blank", "Blanks At Either End Of The Name Are Not Allowed."},
        {"..", "..", "\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name."},  // "...drw"
        {"A:B", "A:B", "\"..\", \"/\", \"\\\" And \":\" Are Not Allowed In A Name."},
    };
    // All the files are saved before the form opens, so one load lists them all and the same form
    // serves every case, each refusal leaving it open.
    for (const Case& c : cases) SaveSheet(Job(c.file + ".drw"), 100, 100);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each case, so that the comparison below sees this case's message alone.
        ui.messages.clear();
        Select(c.listed);
        ui.Answer(MessageAnswer::Ok);
        form->NameOk->click();
        EXPECT_FALSE(form->Unloaded());
        ASSERT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Job Name !\n" + c.reason});
        EXPECT_TRUE(ui.messages[0].beep);
        EXPECT_EQ(generator.ProgramName, "");
        EXPECT_EQ(generator.JobStem, "");
    }
    // The job directory's name stands in the program too.
    for (const std::string& directory : std::vector<std::string>{"Jobs (old)", "J\xF6" "bs", std::string(33, 'J')}) {
        SCOPED_TRACE(directory);
        ASSERT_TRUE(MakeDirectories(tree.JobRoot() + "PUNCH1/" + directory + "/"));
        SaveSheet(tree.JobRoot() + "PUNCH1/" + directory + "/Part.drw", 100, 100);
        // Makes the directory current in the configuration before the form is opened on it. The
        // drawing's name, "Part", is valid, so the refusal can come only from the directory.
        ASSERT_TRUE(SaveSystemConfig(suite, directory));
        Open();
        ui.messages.clear();
        Select("Part");
        ui.Answer(MessageAnswer::Ok);
        form->NameOk->click();
        EXPECT_FALSE(form->Unloaded());
        // The third directory has 33 characters and gets the length message; the other two, 10 and
        // 4 bytes long, get the character rule.
        EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Invalid Job Name !\nJob Directory \"" + directory +
                                                       "\": " + (directory.size() > 32 ? longest : rule)});
    }
    // The longest name a user can type is taken.
    ASSERT_TRUE(SaveSystemConfig(suite, "Tarnivex"));
    SaveSheet(Job(std::string(32, 'P') + ".drw"), 100, 100);
    Open();
    ui.messages.clear();
    // 32 characters is the accepted side of the limit; the case with 33 was refused above.
    Select(std::string(32, 'P'));
    form->NameOk->click();
    EXPECT_TRUE(form->Unloaded());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(generator.ProgramName, std::string(32, 'P'));
}

TEST_F(NameFormTest, EscapeCancelsTheFrameClosesWithoutAFlagAndACancelledSearchChangesNothing) {
    SaveSheet(Job("Part.drw"), 100, 100);
    Open();
    // The whole file is kept as bytes, so that any rewrite with different content after the
    // cancelled search would show.
    const std::string config = Bytes(Program("Tarnivex.cfg"));
    bool searched = false;
    // Capturing by reference is sound here because the click below returns only after the search
    // dialog has closed, while `searched` still exists.
    OnSearch([&](SearchForm& search) {
        searched = true;
        search.CriteriaCncl->click();
    });
    form->Search->click();
    EXPECT_TRUE(searched);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(form->Unloaded());
    EXPECT_EQ(suite.JobDirectoryName, "Tarnivex");
    EXPECT_EQ(Bytes(Program("Tarnivex.cfg")), config);
    EXPECT_EQ(generator.ProgramName, "");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the form, so the result does not depend on which widget or window has the
    // focus.
    QApplication::sendEvent(form.get(), &escape);
    EXPECT_TRUE(form->Unloaded());
    EXPECT_TRUE(generator.Cancel);
    EXPECT_EQ(form->NameList->count(), 0);

    // Reset so that the check after the frame is closed sees what closing does: unlike Escape, it
    // leaves Cancel false.
    generator.Cancel = false;
    dir.Write("jobs/PUNCH1/Tarnivex/Part.prg", "%\r\n");
    Open();
    Select("Part");
    ui.Answer(MessageAnswer::No);
    form->NameOk->click();  // the overwrite refused: the dialog stays open
    ASSERT_FALSE(form->Unloaded());
    form->close();
    EXPECT_TRUE(form->Unloaded());
    EXPECT_FALSE(generator.Cancel);
    EXPECT_EQ(generator.ProgramName, "");
}

TEST_F(NameFormTest, ASearchPickInAnotherJobDirectoryMakesItCurrentAndAcceptsTheDrawing) {
    SaveSheet(Job("Part.drw"), 100, 100);
    SaveSheet(Other("Bracket.drw"), 2500, 1250);
    SaveSheet(Other("Plate.drw"), 10, 10);
    Open();
    // The search text is in capitals and still has to find "Bracket". Accepting the pick goes on
    // to the job dialog's own Ok, which is why the form is unloaded without a click on NameOk.
    Pick("BRACK", "Bracket", "Other");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(form->Unloaded());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(ConfigLine5(), "Other");
    EXPECT_EQ(generator.ProgramName, "Bracket");
    EXPECT_EQ(generator.JobStem, Other("Bracket"));
    EXPECT_FALSE(generator.Cancel);
}

TEST_F(NameFormTest, APickWhoseOkIsRefusedLeavesTheDialogOnThePicksDirectory) {
    SaveSheet(Job("Part.drw"), 100, 100);
    SaveSheet(Other("Bracket.drw"), 2500, 1250);
    dir.Write("jobs/PUNCH1/Other/Bracket.prg", "%\r\n");
    Open();
    // The program exists and its overwrite is refused: Ok's own checks ran on the pick.
    ui.Answer(MessageAnswer::No);
    // An empty search text still has to bring up the drawing; the row is then chosen by name and
    // directory.
    Pick("", "Bracket", "Other");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("Already Exists!  Overwrite it ?"), std::string::npos);
    EXPECT_FALSE(form->Unloaded());
    EXPECT_EQ(suite.JobDirectoryName, "Other");
    EXPECT_EQ(FromQString(form->DirectoryList->currentText()), "Other");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bracket"}));
    ASSERT_NE(form->NameList->currentItem(), nullptr);
    EXPECT_TRUE(form->NameList->currentItem()->isSelected());
    EXPECT_EQ(Label(1), "Bracket");
}

// The job loop with the real form: a driver acts on it offscreen and returns when it unloads.
class FormDriver : public GeneratorDialogs {
public:
    // One step per showing of the dialog, in order. Each step must end with the form unloaded.
    std::vector<std::function<void(NameForm&)>> steps;
    std::size_t shown = 0;
    void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
        // Keeps the index below in range. If the loop shows the dialog more often than there are
        // steps, the test fails here instead of reading past the vector.
        ASSERT_LT(shown, steps.size());
        NameForm form(suite, generator, ui);
        form.Form_Load();
        form.show();
        QApplication::processEvents();
        // show() does not wait for the user, so the step does the user's part at once. `shown` is
        // raised before the step runs and afterwards tells how many showings took place.
        steps[shown++](form);
        EXPECT_TRUE(form.Unloaded()) << "the driver left the job dialog open";
    }
};

TEST_F(NameFormTest, JobRoadThroughTheRealDialog) {
    SaveSheet(Job("Part.drw"), 300, 200);
    dir.Write("jobs/PUNCH1/Tarnivex/Part.B01", "bend");
    ASSERT_TRUE(InitProgramGenerator(suite, generator, ui));
    FormDriver driver;
    driver.steps = {[](NameForm& f) {
                        f.NameList->setCurrentRow(0);
                        QApplication::processEvents();
                        f.NameOk->click();
                    },
                    [](NameForm& f) {
                        // Back brought it again, the last drawing not yet remembered.
                        EXPECT_EQ(f.NameList->selectedItems().size(), 0);
                        f.NameCncl->click();
                    }};
    std::string paths, bend;
    int runs = 0;
    // The callback stands in for the program run. It reads the files while the loop is still at
    // work and sets Back, which brings the dialog up a second time; the second step then cancels
    // and ends the loop. Hence one run and two showings.
    ASSERT_TRUE(RunJobLoop(suite, generator, ui, driver, [&](Suite&, Generator& g, Ui&) {
        ++runs;
        paths = Bytes(Program("Program.pth"));
        bend = Bytes(Program("Progsplt.b01"));
        g.Back = true;
        return Status::Success();
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(driver.shown, 2u);
    // The path file holds the job stem, the program name, the job directory and the machine's text
    // line, one per line, then the end marker.
    EXPECT_EQ(paths, Job("Part") + "\r\nPart\r\nTarnivex\r\nPunch One 20 Station\r\n******\r\n");
    EXPECT_EQ(bend, "bend");
    EXPECT_EQ(Bytes(Program("Lastfile.lst")), "******\r\n");  // emptied by the load, never written
    EXPECT_FALSE(FileExists(Program("Progmain.drw")));
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
