/*
 * Builds the front end's menu table and keeps the visible and enabled state of each entry under
 * its string key. The table is made once; a FrontEndMenus object starts its state from it, and the
 * free functions at the end change that state from the Suite's settings. Counts of running
 * packages lie beside the enabled flags and override them, so a package in use stays disabled when
 * its menu is enabled again. Keys tie the parts together: one spelled differently in the table and
 * in a lookup makes at() throw.
 */
#include "frontend/front_end_menus.h"

#include <stdexcept>

#include "common/suite.h"

namespace tarnivex {

namespace {

using K = MenuKind;

// Control arrays: key(1) .. key(n) with the given captions.
void AddArray(std::vector<MenuDefinition>& out, const std::string& key, const std::string& parent,
              const std::vector<std::string>& captions) {
    // Keys count from 1 although the captions count from 0: the first DirectoryItem caption,
    // "Change &Directory", gets the key "DirectoryItem(1)". Inserting a caption in the middle
    // renumbers the ones after it, and with them the keys that ShowMenus and the hiding loop below
    // use.
    for (std::size_t i = 0; i < captions.size(); ++i)
        out.push_back({key + "(" + std::to_string(i + 1) + ")", captions[i], parent, K::Item, true});
}

// Parents are added before their children, and siblings stand in the order in which they are
// listed. Each key must be unique, because FrontEndMenus holds one state per key.
std::vector<MenuDefinition> BuildDefinitions() {
    std::vector<MenuDefinition> d;
    auto menu = [&](const std::string& key, const std::string& caption, const std::string& parent,
                    bool visible = true) { d.push_back({key, caption, parent, K::Menu, visible}); };
    auto item = [&](const std::string& key, const std::string& caption, const std::string& parent,
                    bool visible = true) { d.push_back({key, caption, parent, K::Item, visible}); };
    auto sep = [&](const std::string& key, const std::string& parent, bool visible = true) {
        d.push_back({key, "-", parent, K::Separator, visible});
    };

    menu("FileMenu", "&File", "");
    item("MachineItem", "Select &Machine", "FileMenu");
    sep("sep11", "FileMenu");
    AddArray(d, "DirectoryItem", "FileMenu",
             {"Change &Directory", "Create Directory", "Rename Directory", "Delete Directory"});
    sep("sep12", "FileMenu");
    item("SearchItem", "File &Search", "FileMenu");
    sep("sep13", "FileMenu");
    AddArray(d, "FileItem", "FileMenu",
             {"Delete File(s)", "Rename File As ...", "Copy File As ...", "Move File(s) To ...",
              "Copy File(s) To ..."});
    sep("sep14", "FileMenu");
    item("RestoreItem", "Restore Drawing", "FileMenu");
    sep("sep15", "FileMenu");
    AddArray(d, "ExternalItem", "FileMenu",
             {"Import File(s)", "Import File As ...", "Export File(s)", "Export File As ..."});
    // The separator and its submenu start hidden together, and ShowMenus switches both by the
    // Rainer mode. The RainerItem entries keep their own visible flag set, so only the parent has
    // to be switched.
    sep("sep16", "FileMenu", false);
    menu("RainerMenu", "Rainer", "FileMenu", false);
    AddArray(d, "RainerItem", "RainerMenu", {"&Export", "&Import", "Delete", "Format"});
    sep("sep17", "FileMenu");
    item("ExitItem", "E&xit", "FileMenu");

    item("DrawingPackage", "&Draw", "");
    item("NestingPackage", "&Nesting", "");
    item("CreateProgram", "&Program", "");

    menu("EditMenu", "&Edit", "");
    AddArray(d, "EditItem", "EditMenu", {"&Edit Program", "New Program"});
    sep("sep41", "EditMenu");
    AddArray(d, "StripItem", "EditMenu", {"Renumber Program", "Strip Numbers", "Remove Spaces"});
    sep("sep42", "EditMenu");
    AddArray(d, "ViewItem", "EditMenu", {"View Program Report", "View Nest Report"});

    menu("CommsMenu", "&Communications", "");
    AddArray(d, "CommsItem", "CommsMenu", {"&Send Program", "&Receive Program"});
    sep("sep51", "CommsMenu", false);
    AddArray(d, "ExecItem", "CommsMenu", {"Send Executive", "Receive Executive"});

    item("ReverseEngineering", "&Reverse", "");

    menu("SetupMenu", "&Setup", "");
    item("ToolLibrary", "&Tool Library", "SetupMenu");
    item("MaterialDatabase", "&Material Database", "SetupMenu");
    item("ProfileSettings", "&Profile Settings", "SetupMenu");
    item("StockManager", "Stock Manager", "SetupMenu");
    // The doubled ampersand gives a literal "&" in the caption; a single one would mark the next
    // character as the access key.
    item("ShapeManager", "Shapes && Tooling", "SetupMenu");
    sep("sep71", "SetupMenu");
    menu("DataMenuMain", "Edit Data Files", "SetupMenu");
    AddArray(d, "DataFileGeneral", "DataMenuMain", {"Text Editor", "Measurement System", "Backup Software"});
    menu("DataMenuMachine", "Machine Specifications", "DataMenuMain");
    AddArray(d, "DataFileMachine", "DataMenuMachine", {"Machine Specifications", "Clamp Zones", "Turret Layout"});
    menu("DataMenuDrawing", "Drawing Package", "DataMenuMain");
    AddArray(d, "DataFileDrawing", "DataMenuDrawing",
             {"Drawing Defaults", "Multipart Defaults", "Digitiser Settings"});
    menu("DataMenuProgram", "Program Creation", "DataMenuMain");
    AddArray(d, "DataFileProgram", "DataMenuProgram",
             {"Auto-Reposition", "User Variables", "Reserved Words", "Tool Definitions", "Timing Variables",
              "Post Processor", "Reverse Settings"});
    menu("DataMenuComms", "Communications Settings", "DataMenuMain");
    AddArray(d, "DataFileComms", "DataMenuComms", {"CNC Communications", "Background Receive"});
    menu("DataMenuManuals", "Tarnivex Manuals", "DataMenuMain");
    AddArray(d, "DataFileManuals", "DataMenuManuals", {"Acrobat", "Manuals"});
    item("RestoreDefaults", "Restore Defaults", "SetupMenu");
    sep("sep72", "SetupMenu");
    menu("ExportSystemMenu", "Export System Setup", "SetupMenu");
    AddArray(d, "ExportSystem", "ExportSystemMenu", {"Current Machine", "All Machines"});

    item("Manuals", "&Help", "");

    // Hidden as the window is designed.
    for (auto& def : d) {
        // AddArray marks all its entries visible, so single array members are hidden here, after
        // the table is complete. ShowMenus can later show the two ExecItem entries, but it leaves
        // ExternalItem(2) alone and keeps DataFileGeneral(3) hidden.
        if (def.Key == "ExternalItem(2)" || def.Key == "ExecItem(1)" || def.Key == "ExecItem(2)" ||
            def.Key == "DataFileGeneral(3)")
            def.InitiallyVisible = false;
    }
    return d;
}

}  // namespace

const std::vector<MenuDefinition>& FrontEndMenuDefinitions() {
    // Built on the first call and kept from then on, so callers may hold the reference.
    static const std::vector<MenuDefinition> definitions = BuildDefinitions();
    return definitions;
}

// These are the entries that have no parent in the table. "Manuals" must stay last, because
// EnableFrontEndMenus treats the last key separately.
const std::vector<std::string>& TopLevelMenus() {
    static const std::vector<std::string> keys = {"FileMenu", "DrawingPackage", "NestingPackage",
                                                  "CreateProgram", "EditMenu", "CommsMenu",
                                                  "ReverseEngineering", "SetupMenu", "Manuals"};
    return keys;
}

// The names returned must match keys in the table, since SetRunning and ApplyRunning look them up
// with at().
const char* LaunchEntryKey(LaunchEntry entry) {
    switch (entry) {
        case LaunchEntry::DrawingPackage: return "DrawingPackage";
        case LaunchEntry::NestingPackage: return "NestingPackage";
        case LaunchEntry::CreateProgram: return "CreateProgram";
        case LaunchEntry::ReverseEngineering: return "ReverseEngineering";
        case LaunchEntry::ShapeManager: return "ShapeManager";
        case LaunchEntry::StockManager: return "StockManager";
        case LaunchEntry::ToolLibrary: return "ToolLibrary";
        case LaunchEntry::MaterialDatabase: return "MaterialDatabase";
        case LaunchEntry::ProfileSettings: return "ProfileSettings";
    }
    return "";
}

FrontEndMenus::FrontEndMenus() {
    // Visibility comes from the table, while every entry starts enabled.
    for (const auto& def : FrontEndMenuDefinitions()) items_[def.Key] = MenuState{def.InitiallyVisible, true};
}

const MenuState& FrontEndMenus::Item(const std::string& key) const { return items_.at(key); }

void FrontEndMenus::SetVisible(const std::string& key, bool visible) { items_.at(key).Visible = visible; }

// The running packages are applied again after each change: with the drawing package running,
// enabling "DrawingPackage" sets the flag and ApplyRunning clears it at once.
void FrontEndMenus::SetEnabled(const std::string& key, bool enabled) {
    items_.at(key).Enabled = enabled;
    ApplyRunning();
}

// Counts instances instead of keeping a flag. Two starts give 2, the first end gives 1 and the
// entry stays disabled, the second gives 0 and enables it. An end without a start leaves the count
// at 0.
void FrontEndMenus::SetRunning(LaunchEntry entry, bool running) {
    if (running) ++running_[entry];
    else if (running_[entry] > 0) --running_[entry];
    items_.at(LaunchEntryKey(entry)).Enabled = !Running(entry);
}

bool FrontEndMenus::Running(LaunchEntry entry) const {
    // Uses find, since operator[] would insert an entry and cannot be used in a const method. A
    // package never started counts as not running.
    const auto it = running_.find(entry);
    return it != running_.end() && it->second > 0;
}

// Only ever disables; a count that has gone back to 0 is skipped, and enabling is left to
// SetRunning and SetEnabled.
void FrontEndMenus::ApplyRunning() {
    for (const auto& [entry, count] : running_)
        if (count > 0) items_.at(LaunchEntryKey(entry)).Enabled = false;
}

void ShowMenus(FrontEndMenus& menus, const Suite& suite) {
    // With fewer than two machines there is nothing to choose between, so the item is greyed but
    // stays in the menu.
    menus.SetEnabled("MachineItem", suite.MachineCount >= 2);
    const bool draw = suite.DrawInstalled;
    menus.SetVisible("sep14", draw);
    menus.SetVisible("RestoreItem", draw);
    menus.SetVisible("DrawingPackage", draw);
    // The nesting package needs state 2 as well as the drawing package, while its report below
    // needs only state 1 or 2. In state 1 the report can be viewed but the package is not offered.
    menus.SetVisible("NestingPackage", draw && suite.NestingState == 2);
    menus.SetVisible("ViewItem(2)", suite.NestingState == 1 || suite.NestingState == 2);
    menus.SetVisible("CreateProgram", draw);
    menus.SetVisible("ReverseEngineering", draw && suite.ReverseInstalled);
    menus.SetVisible("ToolLibrary", draw && suite.Punching);
    menus.SetVisible("MaterialDatabase", draw);
    menus.SetVisible("ProfileSettings", draw && suite.Profiling);
    menus.SetVisible("StockManager", draw);
    if (draw) menus.SetVisible("ShapeManager", true);  // otherwise left as it is
    menus.SetVisible("sep71", draw);
    menus.SetVisible("DataFileGeneral(1)", true);
    menus.SetVisible("DataFileGeneral(2)", draw);
    menus.SetVisible("DataFileGeneral(3)", false);
    menus.SetVisible("DataMenuMachine", draw);
    menus.SetVisible("DataMenuDrawing", draw);
    // "Reverse Settings" stays hidden even when ReverseInstalled is set, unlike the
    // "ReverseEngineering" entry above.
    menus.SetVisible("DataFileProgram(7)", false);
    menus.SetVisible("DataMenuProgram", draw);
    menus.SetVisible("DataMenuComms", true);
    menus.SetVisible("DataMenuManuals", true);

    const bool rainer = suite.RainerMode == kRainerFirstVersion || suite.RainerMode == kRainerSecondVersion;
    menus.SetVisible("sep16", rainer);
    menus.SetVisible("RainerMenu", rainer);

    // The separator follows the same condition as the two executive items, so it does not show
    // with nothing beneath it.
    menus.SetVisible("sep51", suite.WestinghouseControl);
    menus.SetVisible("ExecItem(1)", suite.WestinghouseControl);
    menus.SetVisible("ExecItem(2)", suite.WestinghouseControl);
}

// Only the top-level entries are disabled; the items below them keep their own enabled state, so
// nothing has to be restored for them afterwards.
void DisableFrontEndMenus(FrontEndMenus& menus) {
    for (const auto& key : TopLevelMenus()) menus.SetEnabled(key, false);
}

void EnableFrontEndMenus(FrontEndMenus& menus, const Suite& suite) {
    const auto& keys = TopLevelMenus();
    // Stops one short of the end: with nine keys, i runs from 0 to 7 and "Manuals" is left to the
    // lines below, where it depends on ManualsAvailable. Packages still running stay disabled,
    // because SetEnabled applies their counts again.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) menus.SetEnabled(keys[i], true);
    menus.SetVisible("Manuals", suite.ManualsAvailable);
    menus.SetEnabled("Manuals", suite.ManualsAvailable);
}

}  // namespace tarnivex
