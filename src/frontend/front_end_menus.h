// The front end's menu bar as data: every entry in menu order with its caption and whether it
// is shown and enabled. The rules that set them (what is installed, the current machine, a
// dialog or a launched program running) live here; the window copies the state onto its menus.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnivex {

struct Suite;

enum class MenuKind { Menu, Item, Separator };

// One entry of the menu bar. Keys are the control names, an index in brackets for an element
// of a control array ("DirectoryItem(2)").
struct MenuDefinition {
    std::string Key;
    std::string Caption;  // "&" marks the access key, "&&" shows one "&"
    std::string Parent;   // key of the containing menu, "" for the menu bar
    MenuKind Kind = MenuKind::Item;
    bool InitiallyVisible = true;
};

// The whole menu bar, in menu order.
const std::vector<MenuDefinition>& FrontEndMenuDefinitions();

// The nine menus of the menu bar, in order.
const std::vector<std::string>& TopLevelMenus();

struct MenuState {
    bool Visible = true;
    bool Enabled = true;
};

// The launching entries of other programs.
enum class LaunchEntry {
    DrawingPackage,
    NestingPackage,
    CreateProgram,
    ReverseEngineering,
    ShapeManager,
    StockManager,
    ToolLibrary,
    MaterialDatabase,
    ProfileSettings,
};
const char* LaunchEntryKey(LaunchEntry entry);

class FrontEndMenus {
public:
    // Every entry as the window is designed.
    FrontEndMenus();

    // State of an entry; an unknown key throws std::out_of_range.
    const MenuState& Item(const std::string& key) const;
    bool Visible(const std::string& key) const { return Item(key).Visible; }
    bool Enabled(const std::string& key) const { return Item(key).Enabled; }
    void SetVisible(const std::string& key, bool visible);
    void SetEnabled(const std::string& key, bool enabled);

    // A launched program runs from this entry: the entry stays disabled until it ends, also
    // when the whole menu bar is enabled again meanwhile (two runs of one program would share
    // its fixed-name work files).
    void SetRunning(LaunchEntry entry, bool running);
    bool Running(LaunchEntry entry) const;

private:
    void ApplyRunning();
    std::map<std::string, MenuState> items_;
    std::map<LaunchEntry, int> running_;
};

// Visibility and enabling from the configuration and the current machine.
void ShowMenus(FrontEndMenus& menus, const Suite& suite);
// The nine menus of the menu bar disabled, while the front end works in a dialog of its own.
void DisableFrontEndMenus(FrontEndMenus& menus);
// The first eight enabled again (an entry whose program runs stays disabled); "&Help" shown and
// enabled exactly when the manuals are available.
void EnableFrontEndMenus(FrontEndMenus& menus, const Suite& suite);

}  // namespace tarnivex
