// The tool list panel of the tool library window: the frame with its heading, the edit list
// (single selection) and the delete list (toggling multiple selection), each one table view of
// three columns over a ToolListModel, the shared scroll bar and the Ok, Cancel and Print
// buttons. The window owns it and opens a list in it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QWidget>

#include "tooling/tool_list_model.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTableView;

namespace tarnivex {

class Ui;
struct ToolLibraryState;

// Qt's view of a ToolListModel: three columns, one row per tool.
class ToolListTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ToolListTable(ToolListModel& list, QObject* parent = nullptr) : QAbstractTableModel(parent), list_(list) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    void SetRows(std::vector<ToolListRow> rows);
    ToolListModel& List() { return list_; }

private:
    ToolListModel& list_;
};

class ToolListPanel : public QWidget {
    Q_OBJECT
public:
    ToolListPanel(ToolLibraryState& state, Ui& ui, QWidget* parent = nullptr);

    // Fills and shows the special tools to add (kAddList), the edit list (kEditList) or the
    // delete list (kDeleteList) under the caption: the first row made current (selected except
    // in the delete list), the focus on it.
    void OpenList(int mode, const std::string& caption, std::vector<ToolListRow> rows);
    // Hides the frame and both lists.
    void HideLists();
    // Empties both lists.
    void ClearLists();

    // The window's EnableToolLibraryMenus, run when Cancel closes the panel.
    std::function<void()> EnableMenus;
    // The window's ToolOk_Click, which carries the list's action out and closes the panel.
    std::function<void()> OkRequested;
    // The window's print of the current shape's tools; the panel stays as it is.
    std::function<void()> PrintRequested;

    ToolListModel& EditList() { return sngl_; }
    ToolListModel& DeleteList() { return mult_; }
    // The list of the open mode, nullptr while none is open.
    ToolListModel* OpenModel();
    QTableView* OpenView();
    // Element i: record number of row i of the open list; {0} while none is open.
    std::vector<int> ToolListRecords();

    QGroupBox* ToolFrame = nullptr;
    QWidget* ListPanel = nullptr;
    QLabel* ListLabel = nullptr;
    QTableView* ToolListSngl = nullptr;
    QTableView* ToolListMult = nullptr;
    QScrollBar* ListBar = nullptr;
    QPushButton* ToolOk = nullptr;
    QPushButton* ToolCncl = nullptr;
    QPushButton* PrintToolsBttn = nullptr;

public slots:
    void ListBar_Change(int value);
    void ToolOk_Click();
    void ToolCncl_Click();
    void PrintToolsBttn_Click();

private:
    // A list view of the table: rows chosen whole, one or several; the shared bar scrolls it.
    void SetUpView(QTableView* view, ToolListTable* table, bool multiple);
    void ViewScrolled(QTableView* view, int top);
    void SelectionChanged(QTableView* view, ToolListModel& list);
    void Close();

    ToolLibraryState& state_;
    Ui& ui_;
    ToolListModel sngl_{false};
    ToolListModel mult_{true};
    ToolListTable* snglTable_ = nullptr;
    ToolListTable* multTable_ = nullptr;
};

}  // namespace tarnivex
