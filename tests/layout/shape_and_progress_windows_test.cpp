// The shape library's window (Tarnishp) and the windows of the programs that work unseen:
// auto-reposition's status window (Rodexil), the post processor's progress window (Brevlon) and
// the common progress window of the long passes.
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QWidget>

#include "common/forms/flood_form.h"
#include "program/reposition/forms/rodexil_form.h"
#include "shapes/forms/shape_form.h"
#include "shapes/shape_store.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

ShapeForm* Shapes(Site& s, int page) {
    auto* w = new ShapeForm(s.NewSuite(ProgramVariant::Tarnishp), s.Keep(ShapeLibraryState{}), s.ui);
    const Status loaded = w->Form_Load();
    EXPECT_TRUE(loaded.Ok) << loaded.Text();
    w->FormTab->setCurrentIndex(page);
    return w;
}

// Auto-reposition's window as its run shows it: the program, the phase and the frame of
// `frame` boxes, each holding a clamp position or a record count.
RodexilForm* Reposition(const std::string& phase, int frame) {
    auto* w = new RodexilForm;
    w->SetName("Rodexil");
    w->SetPhase(phase);
    if (frame > 0) {
        w->SetFrameVisible(frame, true);
        for (int box = 1; box <= frame; ++box) w->SetBox(frame, box, "-1234.5");
    }
    return w;
}

// The progress window as the Qt Ui shows it for a pass.
FloodForm* Progress(const char* caption, int percent) {
    auto* w = new FloodForm;
    w->setWindowTitle(caption);
    w->FloodLabel->setText(caption);
    w->FloodBar->setValue(percent);
    return w;
}

const WindowRow kShapeAndProgressWindows[] = {
    {"Tarnishp_CustomShapes", [](Site& s) -> QWidget* { return Shapes(s, 0); }},
    {"Tarnishp_AssociativeTooling", [](Site& s) -> QWidget* { return Shapes(s, 1); }},
    {"Rodexil_AnalysingSheet", [](Site&) -> QWidget* { return Reposition("Analysing Sheet", 0); }},
    {"Rodexil_TwoClamps", [](Site&) -> QWidget* { return Reposition("", 2); }},
    {"Rodexil_ThreeClamps", [](Site&) -> QWidget* { return Reposition("", 3); }},
    {"Rodexil_FourClamps", [](Site&) -> QWidget* { return Reposition("", 4); }},
    {"Rodexil_ProccessingEntities", [](Site&) -> QWidget* { return Reposition("Proccessing Entities", 1); }},
    {"Brevlon_Program", [](Site&) -> QWidget* { return Progress("KEYPLATE", 40); }},
    {"Common_ProcessingAssociativeTooling", [](Site&) -> QWidget* { return Progress("Processing Associative Tooling", 70); }},
};

INSTANTIATE_TEST_SUITE_P(ShapesAndProgress, WindowTable, ::testing::ValuesIn(kShapeAndProgressWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
