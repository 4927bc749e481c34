// The windows of the material programs (Kalvonis, Persolde), of Tarnibnd and of Tarnistk.
#include <QWidget>

#include "material/bend_module.h"
#include "material/forms/bend_form.h"
#include "material/forms/material_database.h"
#include "material/forms/material_settings.h"
#include "material/forms/settings_manager.h"
#include "material/forms/stock_manager.h"
#include "material/forms/tool_settings.h"
#include "material/material_request.h"
#include "platform/files.h"
#include "window_table.h"

namespace tarnivex::test {
namespace {

constexpr ProgramVariant kKalvonis = ProgramVariant::Kalvonis;
constexpr ProgramVariant kPersolde = ProgramVariant::Persolde;

// A material program started on the sample. Persolde keeps its own settings store, which its
// start makes afresh (the sample's store has the other program's records).
Suite& MaterialProgram(Site& s, ProgramVariant variant) {
    // The removal has to come before the program is initialised, or the start would find the
    // existing store and not make a new one. It is also expected to succeed, so the sample must
    // contain that file.
    if (variant == kPersolde) {
        EXPECT_TRUE(RemoveFile(s.Data() + "Material/PUNCH1/Punch.stg"));
    }
    Suite& suite = s.NewSuite(variant);
    // The status is held in a variable so that a failed start can print its own text with the test
    // failure.
    const Status started = InitialiseMaterialProgram(suite, s.ui);
    EXPECT_TRUE(started.Ok) << started.Text();
    return suite;
}

// Returns the concrete type, not QWidget*, so that rows can call its click handlers to reach the
// edit, delete, bend allowance and finishes views. Each call gives the window a fresh default
// state.
MaterialDatabase* Database(Site& s, ProgramVariant variant) {
    auto* w = new MaterialDatabase(MaterialProgram(s, variant), s.Keep(MaterialProgramState{}), s.ui);
    w->Form_Load();
    return w;
}

SettingsManager* Manager(Site& s, ProgramVariant variant) {
    // The program start and the state are arguments of one call, so their order is not fixed; that
    // is harmless because neither uses the other.
    auto* w = new SettingsManager(MaterialProgram(s, variant), s.Keep(MaterialProgramState{}), s.ui);
    w->Form_Load();
    return w;
}

// The material editor as `mode` opens it: 1 add, 2 edit "Default", 4 the request's material.
MaterialSettings* MaterialEditor(Site& s, ProgramVariant variant, std::int16_t mode) {
    Suite& suite = MaterialProgram(s, variant);
    // The request is placed after the program has started and before the form loads. The other
    // modes make no request and rely on the state fields alone.
    if (mode == 4) s.Request({"2", "Default"});
    auto& state = s.Keep(MaterialProgramState{});
    // The mode and the material name go into the shared state before the form is built, as the
    // constructor takes neither. The name is set in every mode, including 1, where a material is
    // being added.
    state.MaterialMode = mode;
    state.CurrentMaterial = "Default";
    auto* w = new MaterialSettings(suite, state, s.ui);
    w->Form_Load();
    return w;
}

// The punching-settings editor as `mode` opens it: 1 add, 2 edit "Default", 4 a tool's request.
ToolSettings* SettingsEditor(Site& s, ProgramVariant variant, std::int16_t mode) {
    Suite& suite = MaterialProgram(s, variant);
    // This request has three fields where the material editor's has two; it too must be in place
    // before Form_Load.
    if (mode == 4) s.Request({"5", "Default", "1"});
    auto& state = s.Keep(MaterialProgramState{});
    state.SettingsMode = mode;
    // Index and name are set together and have to mean the same settings: entry 1, "Default".
    // Changing one without the other would leave the state inconsistent.
    state.CurrentSettingsIndex = 1;
    state.CurrentSettingsName = "Default";
    // One form class serves both programs; the layout derived from the variant is what tells the
    // Kalvonis rows from the Persolde ones.
    auto* w = new ToolSettings(suite, state, s.ui, ToolSettingsLayoutOf(variant));
    w->Form_Load();
    return w;
}

// Tarnibnd started by a material program on the sample's default material.
BendModule& Bends(Site& s, Suite*& suite) {
    // Written before the program's main function runs, since this start is meant to find the
    // machine and the material there: machine 1 with folder PUNCH1, then "Default" with 1.5.
    EXPECT_TRUE(WriteTextLines(s.Program() + "Bends.cfg", {"1,\"Punch One 30 Station Turret\",\"PUNCH1\"",
                                                            "\"Default\",1.5", "1", "******"})
                    .Ok);
    // The module is the return value, so the suite goes back through the reference parameter.
    // Callers pass a null pointer and may dereference it only after this function has returned.
    suite = &s.NewSuite(ProgramVariant::Tarnibnd);
    auto& module = s.Keep(BendModule{});
    // Tarnibnd's main function reports whether a window is wanted. A start that ends without one
    // counts as a failure, as each row built on it needs a window to show.
    EXPECT_TRUE(BendProgramMain(*suite, s.ui, module).ShowWindow);
    return module;
}

BendForm* BendTable(Site& s) {
    Suite* suite = nullptr;
    // Runs as a statement of its own, because in a single argument list *suite might be evaluated
    // before Bends had set the pointer.
    BendModule& module = Bends(s, suite);
    auto* w = new BendForm(*suite, module, s.ui);
    w->Form_Load();
    return w;
}

EquationForm* Equations(Site& s) {
    Suite* suite = nullptr;
    // Called for its effects, writing the configuration and setting `suite`; the module it returns
    // is not needed by the equations window.
    Bends(s, suite);
    auto* w = new EquationForm(*suite, s.ui);
    w->Form_Load();
    return w;
}

InputForm* ValueDialog(Site& s, const std::string& prompt, const std::string& text, std::int16_t mode) {
    Suite* suite = nullptr;
    BendModule& module = Bends(s, suite);
    // Prompt, text and mode reach the dialog through the module, so they are filled in before it
    // is constructed. No Form_Load follows, unlike with the other windows here. The rows use mode
    // -5 for a table cell and -4 for a new die.
    module.InputPrompt = prompt;
    module.InputText = text;
    module.InputMode = mode;
    return new InputForm(module, s.ui);
}

StockManager* Stock(Site& s) {
    auto* w = new StockManager(s.NewSuite(ProgramVariant::Tarnistk), s.ui);
    // Here loading the form is the only start step, so its status is checked in the way
    // MaterialProgram checks the program start.
    const Status loaded = w->Form_Load();
    EXPECT_TRUE(loaded.Ok) << loaded.Text();
    return w;
}

// Rows for a later view call the click handlers directly, in the order a user would press the
// buttons. The stock item row needs EditStock_Click before ListOk_Click, because the second
// confirms the list that the first opened.
const WindowRow kMaterialWindows[] = {
    {"Kalvonis_MaterialDatabase", [](Site& s) -> QWidget* { return Database(s, kKalvonis); }},
    {"Kalvonis_MaterialDatabase_EditMaterial", [](Site& s) -> QWidget* { auto* w = Database(s, kKalvonis); w->EditMaterial_Click(); return w; }},
    {"Kalvonis_MaterialDatabase_DeleteMaterial", [](Site& s) -> QWidget* { auto* w = Database(s, kKalvonis); w->DeleteMaterial_Click(); return w; }},
    {"Kalvonis_MaterialDatabase_BendAllowances", [](Site& s) -> QWidget* { auto* w = Database(s, kKalvonis); w->BendAllowances_Click(); return w; }},
    {"Kalvonis_MaterialDatabase_Finishes", [](Site& s) -> QWidget* { auto* w = Database(s, kKalvonis); w->Finishes_Click(); return w; }},
    {"Kalvonis_MaterialSettings_Add", [](Site& s) -> QWidget* { return MaterialEditor(s, kKalvonis, 1); }},
    {"Kalvonis_MaterialSettings_Edit", [](Site& s) -> QWidget* { return MaterialEditor(s, kKalvonis, 2); }},
    {"Kalvonis_MaterialSettings_Request", [](Site& s) -> QWidget* { return MaterialEditor(s, kKalvonis, 4); }},
    {"Kalvonis_SettingsManager", [](Site& s) -> QWidget* { return Manager(s, kKalvonis); }},
    {"Kalvonis_SettingsManager_EditSettings", [](Site& s) -> QWidget* { auto* w = Manager(s, kKalvonis); w->EditSettings_Click(); return w; }},
    {"Kalvonis_SettingsManager_DeleteSettings", [](Site& s) -> QWidget* { auto* w = Manager(s, kKalvonis); w->DeleteSettings_Click(); return w; }},
    {"Kalvonis_ToolSettings_Add", [](Site& s) -> QWidget* { return SettingsEditor(s, kKalvonis, 1); }},
    {"Kalvonis_ToolSettings_Edit", [](Site& s) -> QWidget* { return SettingsEditor(s, kKalvonis, 2); }},
    {"Kalvonis_ToolSettings_Request", [](Site& s) -> QWidget* { return SettingsEditor(s, kKalvonis, 4); }},
    {"Persolde_MaterialDatabase", [](Site& s) -> QWidget* { return Database(s, kPersolde); }},
    {"Persolde_MaterialDatabase_EditMaterial", [](Site& s) -> QWidget* { auto* w = Database(s, kPersolde); w->EditMaterial_Click(); return w; }},
    {"Persolde_MaterialSettings_Add", [](Site& s) -> QWidget* { return MaterialEditor(s, kPersolde, 1); }},
    {"Persolde_MaterialSettings_Request", [](Site& s) -> QWidget* { return MaterialEditor(s, kPersolde, 4); }},
    {"Persolde_SettingsManager_EditSettings", [](Site& s) -> QWidget* { auto* w = Manager(s, kPersolde); w->EditSettings_Click(); return w; }},
    {"Persolde_ToolSettings_Request", [](Site& s) -> QWidget* { return SettingsEditor(s, kPersolde, 4); }},
    {"Tarnibnd_BendAllowances", [](Site& s) -> QWidget* { return BendTable(s); }},
    {"Tarnibnd_BendAllowanceEquations", [](Site& s) -> QWidget* { return Equations(s); }},
    {"Tarnibnd_InputForm_Cell", [](Site& s) -> QWidget* { return ValueDialog(s, "Bend Position Constant", "0.000", -5); }},
    {"Tarnibnd_InputForm_NewDie", [](Site& s) -> QWidget* { return ValueDialog(s, "New Die - Radius", "0.0", -4); }},
    {"Tarnistk_StockManager", [](Site& s) -> QWidget* { return Stock(s); }},
    {"Tarnistk_StockManager_AddNewStock", [](Site& s) -> QWidget* { auto* w = Stock(s); w->AddStock_Click(); return w; }},
    {"Tarnistk_StockManager_EditStock", [](Site& s) -> QWidget* { auto* w = Stock(s); w->EditStock_Click(); return w; }},
    {"Tarnistk_StockManager_EditStockItem", [](Site& s) -> QWidget* { auto* w = Stock(s); w->EditStock_Click(); w->ListOk_Click(); return w; }},
    {"Tarnistk_StockManager_DeleteStock", [](Site& s) -> QWidget* { auto* w = Stock(s); w->DeleteStock_Click(); return w; }},
};

// The prefix "Material" keeps these tests apart from other instantiations of WindowTable, which
// need different prefixes if they are linked into the same program.
INSTANTIATE_TEST_SUITE_P(Material, WindowTable, ::testing::ValuesIn(kMaterialWindows), RowName);

}  // namespace
}  // namespace tarnivex::test
