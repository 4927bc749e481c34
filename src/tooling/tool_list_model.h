// The open tool list of the tool library window as plain data: its rows, which one is
// current, which are selected (the delete list), the top visible row that the shared scroll bar
// holds, and the record number behind each row (`ToolListRecords`). The window's table view
// shows it; since one view shows all three columns, they always agree on their rows.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tooling/tool_list_rows.h"

namespace tarnivex {

class ToolListModel {
public:
    // An empty list; single selection, or toggling multiple selection.
    explicit ToolListModel(bool multipleSelection = false) : multiple_(multipleSelection) {}

    // New rows: nothing current or selected, the top row 0, the scroll range from the count.
    void SetRows(std::vector<ToolListRow> rows);
    void Clear();

    const std::vector<ToolListRow>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    bool MultipleSelection() const { return multiple_; }

    // Element i is the record number of row i; one element holding 0 while the list is empty.
    std::vector<int> ToolListRecords() const;

    // The current row, -1 for none. Making a row current selects it only in the single list.
    int CurrentRow() const { return current_; }
    void SetCurrentRow(int row);
    // The delete list: a click makes the row current and toggles its selection.
    void ToggleRow(int row);
    void SetSelected(int row, bool selected);
    bool IsSelected(int row) const;
    // Selected rows in row order (the single list: the current row).
    std::vector<int> SelectedRows() const;

    // The shared scroll bar: its value is the top visible row, from 0 to the maximum.
    int TopRow() const { return top_; }
    int ScrollMaximum() const { return ToolListScrollMaximum(RowCount(), visibleRows_); }
    // Rows the scroll range leaves in sight: 18 for the edit and delete lists, 15 for the
    // special tools to add.
    void SetVisibleRows(int rows) { visibleRows_ = rows; }
    void SetTopRow(int row);

private:
    bool InRange(int row) const { return row >= 0 && row < RowCount(); }
    bool multiple_;
    std::vector<ToolListRow> rows_;
    int current_ = -1;
    std::set<int> selected_;
    int top_ = 0;
    int visibleRows_ = kVisibleToolRows;
};

}  // namespace tarnivex
