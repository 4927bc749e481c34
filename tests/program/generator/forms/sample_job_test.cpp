// A whole job on the sample installation, driven offscreen through the real dialogs, with the
// stand-in under the names of auto-reposition, the material program and the post processor.
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "material/material_request.h"
#include "platform/qt/qt_text.h"
#include "common/forms/search_form.h"
#include "common/tool_records.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "program/generator/creation_run.h"
#include "program/generator/forms/header_form.h"
#include "program/generator/forms/name_form.h"
#include "program/generator/forms/turret_form.h"

namespace tarnivex {

namespace {

// Installs the sample into a temporary directory, puts links to one test executable in the place
// of three helper programs, and runs the generator through its entry point with drivers that open
// the real forms and press their buttons. GeneratorMain gets the driver for its dialogs and a
// callback that hands the same driver to RunProgramCreation, so the list of shown dialogs covers
// the job from start to end. SetUp has to come first, since the tests build on the drawing and
// folders it leaves. One test follows Ok through to the log and job files, the other a search pick
// that is abandoned at the header dialog.
class SampleJob : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        // The script gets the target directory and the build's bin directory. Its end is awaited
        // because the next steps change files inside the site it creates.
        auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                    {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
        ASSERT_TRUE(install);
        ASSERT_EQ(install->Wait(), 0);
        for (const char* name : {"Rodexil", "Kalvonis", "Brevlon"}) {
            (void)RemoveFile(program + name);
            // create_symlink throws when the name exists, so the name is removed first; the
            // removal's result is dropped because the name may be absent.
            std::filesystem::create_symlink(STANDIN_CHILD_PATH, program + name);
        }
        ASSERT_TRUE(MakeDirectories(dir / "site/jobs/PUNCH1/Tarnivex"));
        // One hit of the first round tool of the sample's library.
        const auto rounds = ReadToolFile(dir / "site/data/Tools/PUNCH1/Full Library.A");
        // The result is tested before the list is looked into, so a library that cannot be read
        // fails here instead of at front().
        ASSERT_TRUE(rounds && !rounds->empty());
        const ToolRecord& round = rounds->front();
        // The tool is built from the library's own record, so the drawing asks for a tool that the
        // sample really has.
        StationRecord tool = test::MakeTool("A", round.Dims[0], round.Dims[1], round.Stations[0].TypeClass);
        tool.Description = round.ShapeName;
        // resize pads a short name with blanks and cuts a long one, which gives the description
        // its fixed width either way.
        tool.Description.resize(StationRecord::kDescriptionWidth, ' ');
        // MakeTool was given the type class alone; this copies the whole station entry of the
        // library record.
        tool.Station = round.Stations[0];
        test::DrawingBuilder builder;
        builder.Material("Default").Sheet(1200, 600).Add(test::MakePunch(100, 100, tool));
        builder.Save(dir / "site/jobs/PUNCH1/Tarnivex/Bracket.drw");
        ASSERT_TRUE(ReplaceFile(program + "Standin.flg", "-1,-999,-999\r\n"));
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = program;
    }

    // Ok in the job dialog on the first drawing, the header values typed, the turret
    // confirmed with auto-reposition ticked.
    struct Driver : QtGeneratorDialogs {
        std::vector<std::string> shown;
        // Nothing is returned: the choice travels on in suite and generator, which are passed by
        // reference. click() runs the connected slots before it returns, so the form has acted by
        // the time it is destroyed.
        void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
            shown.push_back("job");
            NameForm form(suite, generator, ui);
            form.Form_Load();
            form.show();
            QApplication::processEvents();
            form.NameList->setCurrentRow(0);
            form.NameOk->click();
        }
        Status ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui) override {
            shown.push_back("header");
            HeaderForm form(suite, generator, ui);
            // A form that fails to load is not shown; its failure goes back to the caller as the
            // dialog's result.
            if (!form.Form_Load()) return form.Failure();
            form.show();
            // These two values come out again as the ORDER and OPERATOR lines of Bracket.usr.
            form.Text[1]->setText("A1");
            form.Text[2]->setText("B2");
            form.HeaderOk->click();
            return form.Failure();
        }
        Status ShowTurretDialog(Suite& suite, Generator& generator, Ui& ui) override {
            shown.push_back("turret");
            TurretForm form(suite, generator, ui);
            if (!form.Form_Load()) return form.Failure();
            form.show();
            QApplication::processEvents();
            // The form can already be unloaded after the events are processed, so its controls are
            // used only while it is still open.
            if (!form.Unloaded()) {
                form.RodexilCheck->setChecked(true);
                form.LayoutOk->click();
            }
            return form.Failure();
        }
    };

    // Has to stay above program, whose initialiser uses it: members are initialised in the order
    // of their declaration.
    test::TempDir dir;
    const std::string program = dir / "site/program/";
    Suite suite;
    Generator generator;
    test::ScriptedUi ui;
};

TEST_F(SampleJob, RunsFromTheJobDialogToThePostProcessor) {
    Driver driver;
    const CreationRun run = [&driver](Suite& s, Generator& g, Ui& u) { return RunProgramCreation(s, g, u, driver); };
    // 0 stands for a job carried through; the search test gets 3 for one the user leaves.
    EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, run), 0);
    // An unexpected message is reported with its text, so a failed run tells what stopped it.
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header", "turret"}));
    // Each section lists the files found when that program ran, so the log checks the order of the
    // programs and the work files at each step: Settings.cfg appears for the second alone,
    // Finished.flg for the second and third. An absent log compares as empty text and fails.
    EXPECT_EQ(ReadFileBytes(program + "Standin.log").value_or(""),
              "Rodexil start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n  file Program.seq\n"
              "Rodexil end\n"
              "Kalvonis start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n  file Program.seq\n"
              "  file Settings.cfg\n  file Finished.flg\n"
              "  request 10\n  request Default\n  request ******\n  request " + RequestWriterLine(ThisRequestWriter()) + "\n"
              "Kalvonis end\n"
              "Brevlon start\n"
              "  file Progmain.drw\n  file Progsplt.drw\n  file Program.pth\n  file Program.usr\n  file Program.seq\n"
              "  file Finished.flg\n"
              "Brevlon end\n");
    const std::string job = dir / "site/jobs/PUNCH1/Tarnivex/";
    EXPECT_EQ(ReadFileBytes(job + "Bracket.usr").value_or(""), "ORDER,A1\r\nOPERATOR,B2\r\n******\r\n");
    EXPECT_TRUE(FileExists(job + "Bracket.seq"));
    EXPECT_EQ(ReadFileBytes(program + "Lastfile.lst").value_or(""), "Tarnivex\r\nBracket\r\n******\r\n");
    EXPECT_FALSE(FileExists(program + "Program.usr"));  // work files gone at the end
}

// The job dialog's Search on the sample: a drawing of another job directory, picked in the
// search dialog, is the job whose header dialog comes next.
TEST_F(SampleJob, ASearchPickInAnotherJobDirectoryGoesOnToItsHeaderDialog) {
    const std::string other = dir / "site/jobs/PUNCH1/Other/";
    ASSERT_TRUE(MakeDirectories(other));
    // Hinge has the same content as Bracket, so name and directory alone can tell which drawing
    // was taken.
    ASSERT_TRUE(CopyFileBytes(dir / "site/jobs/PUNCH1/Tarnivex/Bracket.drw", other + "Hinge.drw").Ok);

    struct SearchDriver : QtGeneratorDialogs {
        std::vector<std::string> shown;
        std::string headerTitle;
        std::string headerJob;
        void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
            shown.push_back("job");
            NameForm form(suite, generator, ui);
            form.Form_Load();
            form.show();
            QApplication::processEvents();
            bool picked = false;
            // Queued before the click on Search, because that click does not return until the
            // modal dialog closes. The timer fires inside the dialog's own event loop.
            QTimer::singleShot(50, [&picked] {
                auto* search = qobject_cast<SearchForm*>(QApplication::activeModalWidget());
                if (search == nullptr) return;
                search->CriteriaBox->setText("hin");
                search->CriteriaOk->click();
                // Exactly one match is required; with none or several the pick is given up and
                // picked stays false.
                const auto rows = search->SearchList[1]->findItems("Hinge", Qt::MatchExactly);
                if (rows.size() != 1) return;
                search->SearchList[1]->setCurrentItem(rows[0]);
                // setCurrentItem does not emit itemClicked, so the signal a user's click would
                // cause is sent by hand.
                emit search->SearchList[1]->itemClicked(rows[0]);
                picked = true;
                search->SearchOk->click();
            });
            form.Search->click();
            EXPECT_TRUE(picked);
            // The pick alone has to close the job dialog; its Ok button is not pressed.
            EXPECT_TRUE(form.Unloaded());
        }
        Status ShowHeaderDialog(Suite& suite, Generator& generator, Ui& ui) override {
            shown.push_back("header");
            HeaderForm form(suite, generator, ui);
            if (!form.Form_Load()) return form.Failure();
            form.show();
            // Kept as plain values because the form is gone when the test compares them.
            headerTitle = FromQString(form.windowTitle());
            headerJob = generator.JobStem;
            form.HeaderCncl->click();
            return form.Failure();
        }
        Status ShowTurretDialog(Suite&, Generator&, Ui&) override {
            // Recorded so that reaching this dialog shows up as a third entry in the comparison of
            // shown.
            shown.push_back("turret");
            return Status::Success();
        }
    };
    SearchDriver driver;
    const CreationRun run = [&driver](Suite& s, Generator& g, Ui& u) { return RunProgramCreation(s, g, u, driver); };
    EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, run), 3);  // the user left the job at its header dialog
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(driver.shown, (std::vector<std::string>{"job", "header"}));
    EXPECT_EQ(driver.headerTitle, "Program Header - Hinge");
    // The stem is the full path without the extension.
    EXPECT_EQ(driver.headerJob, other + "Hinge");
    const auto config = ReadTextLines(program + "Tarnivex.cfg");
    // The fifth line is read next, so at least five must exist. It holds the bare directory name,
    // not the path.
    ASSERT_TRUE(config && config->size() >= 5);
    EXPECT_EQ((*config)[4], "Other");
}

}  // namespace
}  // namespace tarnivex
