// The shape library's window (Tarnishp) and the windows of the programs that work unseen:
// auto-reposition's status window (Rodexil), the post processor's progress window (Brevlon) and
// the common progress window of the long passes and the waiting window of the job lock.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QWidget>

#include "platform/qt/flood_form.h"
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

// The tooling page on the sample's 60 mm round outline, its options for "Full Library" listed
// and the first previewed.
ShapeForm* ToolingOptions(Site& s) {
    ShapeForm* w = Shapes(s, 1);
    const auto choose = [](QComboBox* box, const char* text) { box->setCurrentIndex(box->findText(text)); };
    choose(w->TypeList[1], "Circle");
    choose(w->CompList[1], "Outside");
    choose(w->SizeList, "60");
    choose(w->MaterialList, "Full Library");
    EXPECT_GT(w->ToolingList->count(), 0);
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

// The waiting window of the job lock, as the Qt Ui shows it for the sample's longer machine.
WaitForm* Waiting(const char* caption) {
    auto* w = new WaitForm;
    w->setWindowTitle(caption);
    w->WaitLabel->setText(caption);
    return w;
}

const WindowRow kShapeAndProgressWindows[] = {
    {"Tarnishp_CustomShapes", [](Site& s) -> QWidget* { return Shapes(s, 0); }},
    {"Tarnishp_AssociativeTooling", [](Site& s) -> QWidget* { return Shapes(s, 1); }},
    {"Tarnishp_AssociativeTooling_Options", [](Site& s) -> QWidget* { return ToolingOptions(s); }},
    {"Rodexil_AnalysingSheet", [](Site&) -> QWidget* { return Reposition("Analysing Sheet", 0); }},
    {"Rodexil_TwoClamps", [](Site&) -> QWidget* { return Reposition("", 2); }},
    {"Rodexil_ThreeClamps", [](Site&) -> QWidget* { return Reposition("", 3); }},
    {"Rodexil_FourClamps", [](Site&) -> QWidget* { return Reposition("", 4); }},
    {"Rodexil_ProccessingEntities", [](Site&) -> QWidget* { return Reposition("Proccessing Entities", 1); }},
    {"Brevlon_Program", [](Site&) -> QWidget* { return Progress("KEYPLATE", 40); }},
    {"Common_ProcessingAssociativeTooling", [](Site&) -> QWidget* { return Progress("Processing Associative Tooling", 70); }},
    {"Common_WaitingForTheJob",
     [](Site&) -> QWidget* { return Waiting("Waiting For The Job On Punch One 30 Station Turret To End"); }},
};

INSTANTIATE_TEST_SUITE_P(ShapesAndProgress, WindowTable, ::testing::ValuesIn(kShapeAndProgressWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
