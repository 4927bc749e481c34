#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/forms_app.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "common/file_lists.h"
#include "program/generator/forms/name_form.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// A new user: the sample installation with one drawing in its job folder, the program generator
// started in the program folder.
class SampleInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        test::FormsApp();
        auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                    {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
        ASSERT_TRUE(install);
        ASSERT_EQ(install->Wait(), 0);
        ASSERT_TRUE(FileExists(program + "Tarniprg"));
        ASSERT_TRUE(MakeDirectories(dir / "site/jobs/PUNCH1/Tarnivex"));
        test::DrawingBuilder builder;
        builder.Material("Default").Sheet(1200, 600);
        builder.Save(dir / "site/jobs/PUNCH1/Tarnivex/Bracket.drw");
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = program;
    }

    void ExpectNoWorkFile() const {
        for (const auto& e : ListDirectory(program)) {
            for (const auto pattern : kJobWorkFilePatterns) {
                EXPECT_FALSE(MatchesPattern(e.name, std::string(pattern))) << e.name;
            }
        }
    }

    // Shows the job dialog, takes the first drawing and presses Ok or Cancel.
    struct Driver : GeneratorDialogs {
        bool ok = false;
        int shown = 0;
        std::string name, size;
        void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
            ++shown;
            NameForm form(suite, generator, ui);
            form.Form_Load();
            form.show();
            QApplication::processEvents();
            form.NameList->setCurrentRow(0);
            name = FromQString(form.PreviewLabel[1]->text());
            size = FromQString(form.PreviewLabel[2]->text());
            (ok ? form.NameOk : form.NameCncl)->click();
            EXPECT_TRUE(form.Unloaded());
        }
    };

    test::TempDir dir;
    const std::string program = dir / "site/program/";
    Suite suite;
    Generator generator;
    test::ScriptedUi ui;
};

TEST_F(SampleInstallation, GeneratorShowsTheJobDialogAndCancelLeavesNoWorkFile) {
    Driver driver;
    EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, EmptyCreationRun), 3);  // the user left the job
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(driver.name, "Bracket");
    EXPECT_EQ(driver.size, "  1200 x 600 ");
    EXPECT_TRUE(ui.messages.empty());
    ExpectNoWorkFile();
    EXPECT_NE(ReadFileBytes(program + "Lastfile.lst").value_or(""), "Tarnivex\r\nBracket\r\n******\r\n");
}

// Ok on the sample: its drawing defaults let the job go on to the creation run, which finds the
// working copy of the drawing; at the end the work files are gone and the drawing is the last one.
TEST_F(SampleInstallation, OkRunsTheJobOnTheWorkingCopy) {
    Driver driver;
    driver.ok = true;
    int runs = 0;
    const CreationRun run = [&](Suite& s, Generator& g, Ui&) {
        ++runs;
        EXPECT_TRUE(FileExists(WorkFiles(s.ProgramDirectory).MainDrawing()));
        EXPECT_EQ(g.ProgramName, "Bracket");
        g.Made = true;  // as a run whose post put the program and report beside the drawing
        return Status::Success();
    };
    EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, run), 0);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(runs, 1);
    for (const auto& m : ui.messages) ADD_FAILURE() << m.text;
    ExpectNoWorkFile();
    EXPECT_EQ(ReadFileBytes(program + "Lastfile.lst").value_or(""), "Tarnivex\r\nBracket\r\n******\r\n");
}

}  // namespace
}  // namespace tarnivex
