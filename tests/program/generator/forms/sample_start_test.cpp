#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/forms/qt_text.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "platform/process.h"
#include "common/file_lists.h"
#include "program/generator/forms/name_form.h"
#include "program/job/work_files.h"

namespace tarnivex {

QApplication& App();

namespace {

// A new user: the sample installation with one drawing in its job folder, the program generator
// started in the program folder; the job dialog shows the drawing, Cancel ends it all.
TEST(SampleInstallation, GeneratorShowsTheJobDialogAndCancelLeavesNoWorkFile) {
    App();
    test::TempDir dir;
    auto install = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                                {dir / "site", std::string(TARNIVEX_BINARY_DIR) + "/bin"}, dir.Path());
    ASSERT_TRUE(install);
    ASSERT_EQ(install->Wait(), 0);
    const std::string program = dir / "site/program/";
    ASSERT_TRUE(FileExists(program + "Tarniprg"));
    ASSERT_TRUE(MakeDirectories(dir / "site/jobs/PUNCH1/Tarnivex"));
    test::DrawingBuilder builder;
    builder.Material("Default").Sheet(1200, 600);
    builder.Save(dir / "site/jobs/PUNCH1/Tarnivex/Bracket.drw");
    std::vector<std::string> before;
    for (const auto& e : ListDirectory(program)) before.push_back(e.name);

    struct Driver : GeneratorDialogs {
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
            form.NameCncl->click();
            EXPECT_TRUE(form.Unloaded());
        }
    } driver;
    Suite suite;
    suite.Variant = ProgramVariant::Tarniprg;
    suite.StartDirectory = program;
    Generator generator;
    test::ScriptedUi ui;
    EXPECT_EQ(GeneratorMain(suite, generator, ui, driver, EmptyCreationRun), 0);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(driver.name, "Bracket");
    EXPECT_EQ(driver.size, "  1200 x 600 ");
    EXPECT_TRUE(ui.messages.empty());
    for (const auto& e : ListDirectory(program)) {
        for (const auto pattern : kJobWorkFilePatterns) {
            EXPECT_FALSE(MatchesPattern(e.name, std::string(pattern))) << e.name;
        }
    }
    EXPECT_NE(ReadFileBytes(program + "Lastfile.lst").value_or(""), "Tarnivex\r\nBracket\r\n******\r\n");
}

}  // namespace
}  // namespace tarnivex
