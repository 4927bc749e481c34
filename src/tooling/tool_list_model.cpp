/*
 * Keeps the rows, current row, selection and top row consistent: changes by row number are ignored
 * when out of range, and new rows reset the rest.
 */
#include "tooling/tool_list_model.h"

#include <algorithm>

namespace tarnivex {

// Old row numbers mean nothing in the new list, so every position is dropped. The selection mode
// and visible row count are kept.
void ToolListModel::SetRows(std::vector<ToolListRow> rows) {
    rows_ = std::move(rows);
    current_ = -1;
    selected_.clear();
    top_ = 0;
}

void ToolListModel::Clear() { SetRows({}); }

std::vector<int> ToolListModel::ToolListRecords() const {
    if (rows_.empty()) return {0};
    std::vector<int> records;
    records.reserve(rows_.size());
    for (const auto& row : rows_) records.push_back(row.RecordNumber);
    return records;
}

void ToolListModel::SetCurrentRow(int row) {
    if (!InRange(row)) return;
    current_ = row;
    // In a multiple list, moving the current row leaves the marked rows alone.
    if (!multiple_) selected_ = {row};
}

void ToolListModel::ToggleRow(int row) {
    if (!InRange(row)) return;
    current_ = row;
    if (!multiple_) {
        selected_ = {row};
        return;
    }
    SetSelected(row, !IsSelected(row));
}

void ToolListModel::SetSelected(int row, bool selected) {
    if (!InRange(row)) return;
    if (!multiple_) {
        if (selected) selected_ = {row};
        else selected_.erase(row);
        return;
    }
    if (selected) selected_.insert(row);
    else selected_.erase(row);
}

bool ToolListModel::IsSelected(int row) const { return selected_.count(row) > 0; }

std::vector<int> ToolListModel::SelectedRows() const { return {selected_.begin(), selected_.end()}; }

// The maximum is never below 0, so the clamp bounds stay in order even for an empty list.
void ToolListModel::SetTopRow(int row) { top_ = std::clamp(row, 0, ScrollMaximum()); }

}  // namespace tarnivex
