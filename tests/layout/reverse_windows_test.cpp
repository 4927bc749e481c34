// The windows of reverse engineering, Tarnirvs: its main window idle, on the program choice and
// on the tooling page of a run of the fake processor, and every dialog of its menus.
#include <filesystem>
#include <memory>

#include <QWidget>

#include "common/forms/directory_form.h"
#include "common/forms/edit_form.h"
#include "common/forms/file_form.h"
#include "common/forms/machine_form.h"
#include "common/forms/search_form.h"
#include "platform/files.h"
#include "reverse/forms/engine_form.h"
#include "reverse/forms/external_form.h"
#include "reverse/forms/reverse_form.h"
#include "reverse/forms/review_form.h"
#include "reverse/forms/rvs_tol.h"
#include "reverse/forms/sub_form.h"
#include "reverse/reverse_setup.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

using reverse::ReverseForm;

// Tarnirvs started on the sample: its suite and its state kept with the row.
struct Reverse {
    // Neither pointer owns anything. Both are null in a default Reverse and get their values from
    // Started or from MainWindow's `kept` argument.
    Suite* suite = nullptr;
    reverse::ReverseState* state = nullptr;
};
// Start for the dialogs built without the main window. One ReverseState is made per call, and the
// dialogs take their mode, their loading flag or their data from it.
Reverse Started(Site& s) {
    Suite& suite = s.NewSuite(ProgramVariant::Tarnirvs);
    auto& state = s.Keep(reverse::ReverseState{});
    EXPECT_TRUE(LoadReverseSetup(suite, s.ui, state).Ok);
    return {&suite, &state};
}

// The main window; `kept` gets its state where a row needs it.
ReverseForm* MainWindow(Site& s, Reverse* kept = nullptr) {
    Suite& suite = s.NewSuite(ProgramVariant::Tarnirvs);
    auto& state = s.Keep(reverse::ReverseState{});
    auto* w = new ReverseForm(suite, s.ui, state);
    EXPECT_TRUE(w->Form_Load().Ok);
    // Filled in after the load. The pointers stay usable after this function returns because the
    // suite and the state live in the Site, not in the window.
    if (kept != nullptr) *kept = {&suite, &state};
    return w;
}

// A run of the fake processor on the program AAPART: its two tools on the tooling page.
ReverseForm* ToolingPage(Site& s, Reverse* kept = nullptr) {
    const std::string job = s.Jobs() + "PUNCH1/Tarnivex/";
    // Links the fake processor into the program folder under the name Punchrvs. This overload
    // throws if the link already exists, so ToolingPage can run only once on an installation.
    std::filesystem::create_symlink(FAKE_REVERSE_PATH, s.Program() + "Punchrvs");
    // The script is a series of blocks, each opened by "write" and a file name and closed by
    // "end": the sheet, the turret, Finished.flg and the drawing. The two turret lines, ROUND 10
    // and SQUARE 20, are the tools that the page shows.
    EXPECT_TRUE(WriteTextLines(s.Program() + "FakeReverse.cfg",
                               {"write Reverse.sht", "2500,1250,100,1800", "end", "write Reverse.trt",
                                "1,A,ROUND,10,0,0,0,0,0,0", "2,B,SQUARE,20,0,0,0,0,0,0", "end", "write Finished.flg",
                                "0", "end", "write @drawing", "drawing", "end"})
                    .Ok);
    EXPECT_TRUE(WriteTextLines(job + "AAPART.prg", {"%", "G90", "M30"}).Ok);
    // Names the directory and the program AAPART. Nothing is picked from a list between the two
    // clicks below, so the choice has to come from here. Like the other files, it must exist
    // before the window is loaded.
    EXPECT_TRUE(WriteTextLines(s.Program() + "Lastfile.lst", {"Tarnivex", "AAPART", "******"}).Ok);
    ReverseForm* w = MainWindow(s, kept);
    w->ReverseEngineer_Click();
    // Confirms the program choice that the first click opened; the order cannot be swapped.
    w->ProgOk_Click();
    return w;
}

QWidget* Engine(Site& s) {
    // Replaces the list with two processors, so that there is something to choose between. It is
    // written before Started, so the set-up and the dialog both work from the new list.
    EXPECT_TRUE(WriteTextLines(s.Program() + "Reverse.lst",
                               {"1, \"Punch One Reverse\", PUNCH1, Punchrvs", "2, \"Combi One Reverse\", COMBI1, Combirvs",
                                "******"})
                    .Ok);
    Reverse r = Started(s);
    auto* w = new reverse::EngineForm(*r.suite, s.ui, *r.state);
    w->Form_Load();
    return w;
}

QWidget* Machine(Site& s) {
    Reverse r = Started(s);
    auto* w = new MachineForm(*r.suite, s.ui, {});
    w->Form_Load();
    return w;
}

QWidget* Directory(Site& s, int mode) {
    Reverse r = Started(s);
    auto* w = new DirectoryForm(*r.suite, s.ui, mode);
    w->Form_Load();
    return w;
}

QWidget* Search(Site& s) {
    Reverse r = Started(s);
    // The state's FormLoading takes the place of the separate flag that the front end's dialogs
    // are given; the file and edit dialogs below use it in the same way.
    auto* w = new SearchForm(*r.suite, s.ui, 3, std::string(), r.state->FormLoading);
    w->Form_Load();
    return w;
}

QWidget* Files(Site& s, int mode) {
    Reverse r = Started(s);
    auto* w = new FileForm(*r.suite, s.ui, *FileActionOfItem(mode), r.state->FormLoading);
    w->Form_Load();
    return w;
}

QWidget* Import(Site& s, std::int16_t mode) {
    Reverse r = Started(s);
    // The form has no mode parameter and gets its mode through the state, so this must precede its
    // construction. The rows use 1 for programs and 3 for subroutines.
    r.state->ExternalMode = mode;
    auto* w = new reverse::ExternalForm(*r.suite, s.ui, *r.state);
    w->Form_Load();
    return w;
}

QWidget* Subs(Site& s, std::int16_t mode) {
    Reverse r = Started(s);
    // Set before the form exists, as with ExternalMode. The rows use 1 to 4: delete, rename, copy
    // and edit.
    r.state->SubMode = mode;
    auto* w = new reverse::SubForm(*r.suite, s.ui, *r.state);
    w->Form_Load();
    return w;
}

QWidget* Edit(Site& s) {
    Reverse r = Started(s);
    auto* w = new EditForm(*r.suite, s.ui, EditAction::EditProgram, r.state->FormLoading, {});
    w->Form_Load();
    return w;
}

QWidget* ToolChoice(Site& s) {
    Reverse r = Started(s);
    // Built on the state as the set-up leaves it; no run comes first, unlike in Review.
    auto* w = new reverse::RvsTol(*r.suite, s.ui, *r.state);
    w->Form_Load();
    return w;
}

// The review of the program a run has copied for paging.
QWidget* Review(Site& s) {
    Reverse r;
    // Has to come before the review is built, because `r` is empty until ToolingPage fills it.
    // Only the review is returned, so the main window is handed to the Site, which keeps it alive
    // beside the review and frees it later.
    s.Keep(std::unique_ptr<ReverseForm>(ToolingPage(s, &r)));
    auto* w = new reverse::Review(*r.suite, *r.state);
    w->Form_Load();
    return w;
}

const WindowRow kReverseWindows[] = {
    {"Tarnirvs_ReverseEngineering", [](Site& s) -> QWidget* { return MainWindow(s); }},
    {"Tarnirvs_ReverseEngineering_ProgramChoice",
     [](Site& s) -> QWidget* {
         // Stops after the first of ToolingPage's two clicks and needs none of its files, since no
         // processor is run.
         ReverseForm* w = MainWindow(s);
         w->ReverseEngineer_Click();
         return w;
     }},
    {"Tarnirvs_ReverseEngineering_ToolingPage", [](Site& s) -> QWidget* { return ToolingPage(s); }},
    {"Tarnirvs_SelectMachine", Machine, {Twips(4800), Twips(5135)}},
    {"Tarnirvs_SelectReverse", Engine, {Twips(4800), Twips(5135)}},
    {"Tarnirvs_ChangeDirectory", [](Site& s) { return Directory(s, 1); }, {Twips(4800), Twips(5135)}},
    {"Tarnirvs_CreateDirectory", [](Site& s) { return Directory(s, 2); }, {Twips(4800), Twips(2145)}},
    {"Tarnirvs_RenameDirectory", [](Site& s) { return Directory(s, 3); }, {Twips(4800), Twips(5865)}},
    {"Tarnirvs_DeleteDirectory", [](Site& s) { return Directory(s, 4); }, {Twips(4800), Twips(5135)}},
    {"Tarnirvs_FileSearch", Search, {Twips(4800), Twips(2110)}},
    {"Tarnirvs_DeleteFiles", [](Site& s) { return Files(s, 1); }},
    {"Tarnirvs_RenameFile", [](Site& s) { return Files(s, 2); }},
    {"Tarnirvs_CopyFile", [](Site& s) { return Files(s, 3); }},
    {"Tarnirvs_MoveFiles", [](Site& s) { return Files(s, 4); }},
    {"Tarnirvs_CopyFiles", [](Site& s) { return Files(s, 5); }},
    {"Tarnirvs_ImportPrograms", [](Site& s) { return Import(s, 1); }, {Twips(9105), Twips(5115)}},
    {"Tarnirvs_ImportSubRoutines", [](Site& s) { return Import(s, 3); }, {Twips(9105), Twips(5115)}},
    {"Tarnirvs_DeleteSubRoutines", [](Site& s) { return Subs(s, 1); }},
    {"Tarnirvs_RenameSubRoutine", [](Site& s) { return Subs(s, 2); }},
    {"Tarnirvs_CopySubRoutine", [](Site& s) { return Subs(s, 3); }},
    {"Tarnirvs_EditSubRoutine", [](Site& s) { return Subs(s, 4); }},
    {"Tarnirvs_EditProgram", Edit},
    {"Tarnirvs_Tooling", ToolChoice},
    {"Tarnirvs_ViewProgram", Review},
};

INSTANTIATE_TEST_SUITE_P(Reverse, WindowTable, ::testing::ValuesIn(kReverseWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
