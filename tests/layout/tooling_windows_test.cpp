// The windows of the tool library program Tarnitol: its window with the tool lists and the
// standard-turret panels, the editor of every tool shape, and its dialogs.
#include <QWidget>

#include "tooling/forms/default_tools_form.h"
#include "tooling/forms/external_form.h"
#include "tooling/forms/library_form.h"
#include "tooling/forms/standard_turret_panel.h"
#include "tooling/forms/tool_editor.h"
#include "tooling/forms/tool_library.h"
#include "tooling/forms/turret_tool_form.h"
#include "tooling/tool_editor.h"
#include "tooling/tool_library_state.h"
#include "tooling/tooling_start.h"
#include "platform/files.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

// Tarnitol started on the sample, its state kept with the row.
Suite& Tooling(Site& s, ToolLibraryState*& state) {
    // The suite belongs to the site, and `state` is handed back through the pointer so that a
    // builder can fill in its fields after the start and before it makes its window.
    Suite& suite = s.NewSuite(ProgramVariant::Tarnitol);
    state = &s.Keep(ToolLibraryState{});
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_EQ(StartTooling(suite, s.ui).Outcome, ToolingStartOutcome::Started);
    return suite;
}

// Builds the main window on a fresh state of its own. It does not go through Tooling: here the
// window's Form_Load reports the outcome of the start, so starting the suite beforehand would be a
// second start.
ToolLibrary* Library(Site& s) {
    auto& state = s.Keep(ToolLibraryState{});
    auto* w = new ToolLibrary(s.NewSuite(ProgramVariant::Tarnitol), state, s.ui);
    EXPECT_EQ(w->Form_Load().Outcome, ToolingStartOutcome::Started);
    return w;
}

// The window with the tool list of a shape open for editing or deleting.
ToolLibrary* ToolList(Site& s, int shape, bool edit) {
    // The shape is clicked first because the Edit and Delete clicks take no argument; what they
    // act on has to be chosen in the window by then.
    ToolLibrary* w = Library(s);
    w->ToolShape_Click(shape);
    if (edit) w->EditTool_Click();
    else w->DeleteTool_Click();
    return w;
}

// A special tool drawn but not yet in the library, which the add list offers.
void DrawnSpecialTool(Site& s) {
    // Call this before Library, as the table's row for adding a special tool does, so that the
    // file is already there when the window loads.
    EXPECT_TRUE(WriteTextLines(s.Data() + "Tools/PUNCH1/Full Library.lkp", {"FLANGE, 1", "BOSS, 2", "******"}).Ok);
}

// The window with a standard-turret action chosen; Ok in its list where `chosen`.
ToolLibrary* Turrets(Site& s, int item, bool chosen = false) {
    // `item` counts the actions from 1 in the order of the table's rows: 1 create, 2 duplicate, 3
    // edit, 4 delete, 5 print.
    ToolLibrary* w = Library(s);
    w->TurretItem_Click(item);
    // Nothing here picks a list entry, so Ok acts on whatever the panel has selected by itself.
    if (chosen) w->Turrets->ListOk_Click();
    return w;
}

// The editor of a tool shape, adding a tool or editing the first of the shape's file.
ToolEditor* Editor(Site& s, int shape, bool edit = false) {
    // The shape, the record and the adding flag go into the state before the editor is
    // constructed, since the constructor and Form_Load get nothing else that tells them which tool
    // is meant.
    ToolLibraryState* state = nullptr;
    Suite& suite = Tooling(s, state);
    state->ToolShapeNumber = static_cast<std::int16_t>(shape);
    // These two fields change together: editing sets record 1 and clears AddingTools, adding sets
    // record 0 and raises it.
    state->EditRecord = edit ? 1 : 0;
    state->AddingTools = !edit;
    if (shape == kSpecialShape) state->SpecialToolName = "FLANGE";
    // The lookup's result is dereferenced at once, so `shape` must be one that ToolEditorShapeFor
    // knows. The table passes 1 to 13, kSpecialShape and kRouterShape.
    auto* w = new ToolEditor(*ToolEditorShapeFor(shape), suite, *state, s.ui);
    EXPECT_TRUE(w->Form_Load());
    return w;
}

// One form serves three dialogs, told apart by the mode in the state: the table uses 1 to select a
// library, 2 to create one and 3 to delete one.
LibraryForm* LibraryDialog(Site& s, std::int16_t mode) {
    ToolLibraryState* state = nullptr;
    Suite& suite = Tooling(s, state);
    state->LibraryMode = mode;
    auto* w = new LibraryForm(suite, *state, s.ui);
    w->Form_Load();
    return w;
}

// The slot selects whose default tools are shown: 1 X shearing, 2 Y shearing, 3 clearing, 4
// nibbling, as the table names them.
SetDeft* DefaultTools(Site& s, std::int16_t slot) {
    ToolLibraryState* state = nullptr;
    Suite& suite = Tooling(s, state);
    state->DefaultToolSlot = slot;
    auto* w = new SetDeft(suite, *state, s.ui);
    w->Form_Load();
    return w;
}

tarnitol::ExternalForm* Export(Site& s) {
    ToolLibraryState* state = nullptr;
    Suite& suite = Tooling(s, state);
    auto* w = new tarnitol::ExternalForm(suite, *state, s.ui);
    w->Form_Load();
    return w;
}

// The station tool chooser for a station of type 1 ("A Station").
TrtTol* StationTools(Site& s) {
    ToolLibraryState* state = nullptr;
    Suite& suite = Tooling(s, state);
    // Only the station's type number is set; the rest of the chosen tool stays as the fresh state
    // has it.
    state->ChosenToolEntity.Tool.Station.TypeNumber = 1;
    auto* w = new TrtTol(suite, *state, s.ui);
    w->Form_Load();
    return w;
}

// A row pairs a test name with a builder that does nothing until it is called with a site. The
// lambdas spell out QWidget* because the helpers return different window classes. A new window
// needs one more row here.
const WindowRow kToolingWindows[] = {
    {"Tarnitol_ToolLibrary", [](Site& s) -> QWidget* { return Library(s); }},
    {"Tarnitol_ToolLibrary_EditDiameter", [](Site& s) -> QWidget* { return ToolList(s, 1, true); }},
    {"Tarnitol_ToolLibrary_DeleteDiameter", [](Site& s) -> QWidget* { return ToolList(s, 1, false); }},
    {"Tarnitol_ToolLibrary_EditSquare", [](Site& s) -> QWidget* { return ToolList(s, 2, true); }},
    {"Tarnitol_ToolLibrary_AddSpecial", [](Site& s) -> QWidget* { DrawnSpecialTool(s); auto* w = Library(s); w->ToolShape_Click(kSpecialShape); w->AddTool_Click(); return w; }},
    {"Tarnitol_ToolLibrary_CreateTurret", [](Site& s) -> QWidget* { return Turrets(s, 1); }},
    {"Tarnitol_ToolLibrary_DuplicateTurret", [](Site& s) -> QWidget* { return Turrets(s, 2); }},
    {"Tarnitol_ToolLibrary_EditTurret", [](Site& s) -> QWidget* { return Turrets(s, 3); }},
    {"Tarnitol_ToolLibrary_EditTurretStations", [](Site& s) -> QWidget* { return Turrets(s, 3, true); }},
    {"Tarnitol_ToolLibrary_DeleteTurret", [](Site& s) -> QWidget* { return Turrets(s, 4); }},
    {"Tarnitol_ToolLibrary_PrintTurret", [](Site& s) -> QWidget* { return Turrets(s, 5); }},
    {"Tarnitol_AddDiameter", [](Site& s) -> QWidget* { return Editor(s, 1); }},
    {"Tarnitol_EditDiameter", [](Site& s) -> QWidget* { return Editor(s, 1, true); }},
    {"Tarnitol_AddSquare", [](Site& s) -> QWidget* { return Editor(s, 2); }},
    {"Tarnitol_AddRadSquare", [](Site& s) -> QWidget* { return Editor(s, 3); }},
    {"Tarnitol_AddRectangle", [](Site& s) -> QWidget* { return Editor(s, 4); }},
    {"Tarnitol_AddRadRect", [](Site& s) -> QWidget* { return Editor(s, 5); }},
    {"Tarnitol_AddObround", [](Site& s) -> QWidget* { return Editor(s, 6); }},
    {"Tarnitol_AddSingleD", [](Site& s) -> QWidget* { return Editor(s, 7); }},
    {"Tarnitol_AddDoubleD", [](Site& s) -> QWidget* { return Editor(s, 8); }},
    {"Tarnitol_AddCannonD", [](Site& s) -> QWidget* { return Editor(s, 9); }},
    {"Tarnitol_AddHexagon", [](Site& s) -> QWidget* { return Editor(s, 10); }},
    {"Tarnitol_AddKeyway", [](Site& s) -> QWidget* { return Editor(s, 11); }},
    {"Tarnitol_AddLouvre", [](Site& s) -> QWidget* { return Editor(s, 12); }},
    {"Tarnitol_AddCruciform", [](Site& s) -> QWidget* { return Editor(s, 13); }},
    {"Tarnitol_AddSpecial", [](Site& s) -> QWidget* { return Editor(s, kSpecialShape); }},
    {"Tarnitol_AddRouter", [](Site& s) -> QWidget* { return Editor(s, kRouterShape); }},
    {"Tarnitol_SelectToolLibrary", [](Site& s) -> QWidget* { return LibraryDialog(s, 1); }},
    {"Tarnitol_CreateNewToolLibrary", [](Site& s) -> QWidget* { return LibraryDialog(s, 2); }},
    {"Tarnitol_DeleteToolLibrary", [](Site& s) -> QWidget* { return LibraryDialog(s, 3); }},
    {"Tarnitol_DefaultTools_XShearing", [](Site& s) -> QWidget* { return DefaultTools(s, 1); }},
    {"Tarnitol_DefaultTools_YShearing", [](Site& s) -> QWidget* { return DefaultTools(s, 2); }},
    {"Tarnitol_DefaultTools_Clearing", [](Site& s) -> QWidget* { return DefaultTools(s, 3); }},
    {"Tarnitol_DefaultTools_Nibbling", [](Site& s) -> QWidget* { return DefaultTools(s, 4); }},
    {"Tarnitol_ExportSpecialTools", [](Site& s) -> QWidget* { return Export(s); }},
    {"Tarnitol_StationToolChooser", [](Site& s) -> QWidget* { return StationTools(s); }},
};

// RowName supplies the test names, which gtest requires to be unique within the suite. ValuesIn
// copies the rows.
INSTANTIATE_TEST_SUITE_P(Tooling, WindowTable, ::testing::ValuesIn(kToolingWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
