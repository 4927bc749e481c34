// A drop-down list as the tool library's dialog models hold it: entries with their item data,
// the selection (-1: none), and whether it is shown and enabled. The forms mirror it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnivex {

struct ChoiceList {
    std::vector<std::string> Items;
    std::vector<int> ItemData;
    int Selected = -1;
    bool Visible = false;
    bool Enabled = true;

    void Clear() {
        Items.clear();
        ItemData.clear();
        Selected = -1;
    }
    void Add(std::string text, int data = 0) {
        Items.push_back(std::move(text));
        ItemData.push_back(data);
    }
    int Count() const { return static_cast<int>(Items.size()); }
    // Sets the selection (-1: none); false, changing nothing, for an index the list does not hold.
    bool Choose(int index) {
        if (index < -1 || index >= Count()) return false;
        Selected = index;
        return true;
    }
    int SelectedData() const { return Selected >= 0 ? ItemData[static_cast<std::size_t>(Selected)] : 0; }
    const std::string& SelectedText() const { return Items[static_cast<std::size_t>(Selected)]; }
};

// A caption beside a list.
struct ChoicePrompt {
    std::string Caption;
    bool Visible = false;
    bool Enabled = true;
};

}  // namespace tarnivex
