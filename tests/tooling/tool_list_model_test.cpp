/*
 * Drives the list model through its public calls: rows go in with SetRows, then the record
 * numbers, selection, current row and top row are read back. Rows come first in the tests that
 * select or scroll, because the row count bounds both. The constructor flag chooses single (false)
 * or multiple (true) selection.
 */
#include "tooling/tool_list_model.h"

#include <gtest/gtest.h>

namespace tarnivex {
namespace {

// Record numbers are odd, 2 * i + 1, so row 2 holds record 5 and an index returned in place of a
// record number shows up.
std::vector<ToolListRow> Rows(int count) {
    std::vector<ToolListRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back({std::to_string(i), "", "", 2 * i + 1, {}});
    return rows;
}

TEST(ToolListModel, RecordsFollowTheRowsAndAnEmptyListHoldsZero) {
    ToolListModel list;
    // Without rows the result is one 0, not an empty vector.
    EXPECT_EQ(list.ToolListRecords(), std::vector<int>{0});
    list.SetRows(Rows(3));
    EXPECT_EQ(list.ToolListRecords(), (std::vector<int>{1, 3, 5}));
    list.Clear();
    EXPECT_EQ(list.ToolListRecords(), std::vector<int>{0});
    EXPECT_EQ(list.CurrentRow(), -1);
}

TEST(ToolListModel, SingleSelectionFollowsTheCurrentRow) {
    ToolListModel list(false);
    list.SetRows(Rows(10));
    list.SetCurrentRow(0);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{0});
    list.SetCurrentRow(7);
    EXPECT_EQ(list.CurrentRow(), 7);
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{7});
    list.ToggleRow(7);  // a click on the current row keeps it chosen
    EXPECT_EQ(list.SelectedRows(), std::vector<int>{7});
    list.SetCurrentRow(10);  // outside the list: nothing changes
    EXPECT_EQ(list.CurrentRow(), 7);
}

TEST(ToolListModel, MultipleSelectionTogglesAndTheCurrentRowIsNotSelectedByItself) {
    ToolListModel list(true);
    list.SetRows(Rows(10));
    list.SetCurrentRow(0);
    EXPECT_EQ(list.CurrentRow(), 0);
    EXPECT_TRUE(list.SelectedRows().empty());
    list.ToggleRow(2);
    list.ToggleRow(5);
    list.ToggleRow(8);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{2, 5, 8}));
    list.ToggleRow(5);  // a selected row clicked again is deselected; the others stay
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{2, 8}));
    // Toggling also moves the current row, even when the click deselects it.
    EXPECT_EQ(list.CurrentRow(), 5);
    list.SetRows(Rows(2));  // a new list starts with nothing chosen
    EXPECT_TRUE(list.SelectedRows().empty());
}

TEST(ToolListModel, TheTopRowStaysInsideTheScrollRange) {
    ToolListModel list;
    list.SetRows(Rows(25));
    // 25 rows less the 18 visible ones leave 7.
    EXPECT_EQ(list.ScrollMaximum(), 7);
    list.SetTopRow(5);
    EXPECT_EQ(list.TopRow(), 5);
    list.SetTopRow(40);
    EXPECT_EQ(list.TopRow(), 7);
    list.SetTopRow(-1);
    EXPECT_EQ(list.TopRow(), 0);
    // Exactly 18 rows fit, so the range shrinks to 0 and the request for 3 is clamped.
    list.SetRows(Rows(18));
    list.SetTopRow(3);
    EXPECT_EQ(list.TopRow(), 0);
}

}  // namespace
}  // namespace tarnivex
