// The windows of the program generator Tarniprg: the job dialog, the header dialog and the
// turret dialog in each of its views, on the sample's drawing PLATE.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include "platform/files.h"
#include "program/generator/forms/header_form.h"
#include "program/generator/forms/name_form.h"
#include "program/generator/forms/turret_form.h"
#include "program/generator/generator.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

// The generator started on the sample with the job PLATE of "Tarnivex" accepted.
struct Job {
    Suite* suite = nullptr;
    Generator* generator = nullptr;
};
Job Started(Site& s) {
    Suite& suite = s.NewSuite(ProgramVariant::Tarniprg);
    Generator& generator = s.Keep(Generator{});
    EXPECT_TRUE(InitProgramGenerator(suite, generator, s.ui).Ok);
    generator.ProgramName = "PLATE";
    generator.JobStem = suite.JobDirectory + "PLATE";
    return {&suite, &generator};
}

QWidget* JobDialog(Site& s) {
    Job job = Started(s);
    auto* w = new NameForm(*job.suite, *job.generator, s.ui);
    w->Form_Load();
    return w;
}

QWidget* Header(Site& s) {
    Job job = Started(s);
    auto* w = new HeaderForm(*job.suite, *job.generator, s.ui);
    EXPECT_TRUE(w->Form_Load());
    return w;
}

// The turret dialog on the working drawing of PLATE, shown in its layout view; `view` switches
// to another view as its button does.
TurretForm* Turret(Site& s, void (TurretForm::*view)() = nullptr) {
    Job job = Started(s);
    EXPECT_TRUE(CopyFileBytes(job.generator->JobStem + ".drw", s.Program() + "Progsplt.drw").Ok);
    auto* w = new TurretForm(*job.suite, *job.generator, s.ui);
    EXPECT_TRUE(w->Form_Load()) << w->Failure().Text();
    if (view != nullptr) {
        // The layout view is shown once the dialog first has the focus; the view comes after.
        w->show();
        QApplication::processEvents();
        (w->*view)();
    }
    return w;
}

const WindowRow kGeneratorWindows[] = {
    {"Tarniprg_CreateCNCProgram", JobDialog, {Twips(11175), Twips(5865)}},
    {"Tarniprg_ProgramHeader", Header},
    {"Tarniprg_TurretSetup", [](Site& s) -> QWidget* { return Turret(s); }},
    {"Tarniprg_TurretSetup_SelectStation", [](Site& s) -> QWidget* { return Turret(s, &TurretForm::SelectStation_Click); }},
    {"Tarniprg_TurretSetup_LoadTurret", [](Site& s) -> QWidget* { return Turret(s, &TurretForm::LoadTurret_Click); }},
    {"Tarniprg_TurretSetup_SaveTurret", [](Site& s) -> QWidget* { return Turret(s, &TurretForm::SaveTurret_Click); }},
    {"Tarniprg_TurretSetup_ViewTurret", [](Site& s) -> QWidget* { return Turret(s, &TurretForm::ViewTurret_Click); }},
};

INSTANTIATE_TEST_SUITE_P(Generator, WindowTable, ::testing::ValuesIn(kGeneratorWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
