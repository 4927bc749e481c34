/*
 * Shows the tool lists in two table views, one for choosing a single tool to add or edit and one
 * for marking several to delete, with one scroll bar between them. Each view reads its rows from a
 * ToolListModel through a ToolListTable, and the views' signals copy the current row and the marks
 * back into that model, where the window reads them. The shared ToolListMode decides which model
 * and view count as open, so it must be set before scrolling or reading the open list. Ok and
 * Print are handed to the window by callbacks, while Cancel is dealt with here.
 */
#include "tooling/forms/tool_list_panel.h"

#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "platform/qt/qt_text.h"
#include "platform/ui.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

// ---- Table -------------------------------------------------------------------------------

int ToolListTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.RowCount(); }
// A valid parent would ask for the children of a cell; a flat table has none, so Qt expects 0
// there.
int ToolListTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

// Only the display text is supplied; for other roles the empty value leaves the view to its
// defaults. The row is compared with the current count before it is used as an index.
QVariant ToolListTable::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= list_.RowCount()) return {};
    const ToolListRow& row = list_.Rows()[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case 0: return ToQString(row.Size);
        case 1: return ToQString(row.Stations);
        case 2: return ToQString(row.Angles);
        default: return {};
    }
}

// The rows must be exchanged between the two reset calls, so that the view drops its old indexes.
// The reset also clears the view's current row and selection without signals, so OpenList sets
// them again in both the view and the model.
void ToolListTable::SetRows(std::vector<ToolListRow> rows) {
    beginResetModel();
    list_.SetRows(std::move(rows));
    endResetModel();
}

// ---- Panel -------------------------------------------------------------------------------

ToolListPanel::ToolListPanel(ToolLibraryState& state, Ui& ui, QWidget* parent)
    : QWidget(parent), state_(state), ui_(ui) {
    FormRows<ToolListPanel> controls(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    controls.Add(ToolFrame, outer, nullptr);
    outer->addStretch(1);

    auto* frameLayout = new QVBoxLayout(ToolFrame);
    controls.Add(ListPanel, frameLayout, nullptr);
    auto* panelLayout = new QVBoxLayout(ListPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);

    // The heading lines up with the columns only in a fixed-pitch font.
    controls.Add(ListLabel, panelLayout, nullptr)->setFont(FixedPitchFont());

    // The tables refer to the panel's two models and do not copy them, so a change of rows has to
    // go through the table's SetRows for the view to notice it.
    snglTable_ = new ToolListTable(sngl_, this);
    multTable_ = new ToolListTable(mult_, this);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    panelLayout->addLayout(columns);
    // A double click has the same effect as the Ok button, in this list and in the delete list.
    controls.Add(ToolListSngl, columns, nullptr, 1).On(&QTableView::doubleClicked, [this] { ToolOk_Click(); });
    SetUpView(ToolListSngl, snglTable_, false);
    controls.Add(ToolListMult, columns, nullptr, 1).On(&QTableView::doubleClicked, [this] { ToolOk_Click(); });
    SetUpView(ToolListMult, multTable_, true);
    controls.Add(ListBar, columns, nullptr).On(&QScrollBar::valueChanged, &ToolListPanel::ListBar_Change)->setRange(0, 0);

    auto* buttons = new QHBoxLayout;
    frameLayout->addLayout(buttons);
    buttons->addStretch(1);
    controls.Add(ToolOk, buttons, "Ok").On(&QPushButton::clicked, &ToolListPanel::ToolOk_Click)->setDefault(true);
    controls.Add(ToolCncl, buttons, "Cancel").On(&QPushButton::clicked, &ToolListPanel::ToolCncl_Click);
    controls.Add(PrintToolsBttn, buttons, "Print").On(&QPushButton::clicked, &ToolListPanel::PrintToolsBttn_Click);
    HideLists();
}

void ToolListPanel::SetUpView(QTableView* view, ToolListTable* table, bool multiple) {
    // This comes first because setModel creates the selection model that is connected below.
    // Setting another model later would replace it and lose those connections.
    view->setModel(table);
    view->setFont(FixedPitchFont());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // MultiSelection lets a plain click toggle a row without a modifier key, so tools can be
    // marked for deletion one after another.
    view->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling by item makes the view's scroll value a row number, the same unit as the model's
    // top row and ListBar. With scrolling by pixel the values passed between them would not match.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The shared ListBar is the one scroll bar the user sees.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setShowGrid(false);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    // Columns start where the heading puts "Station(s)" and "Angle(s)", measured with the
    // font's exact advance: a rounded one drifts from the heading.
    const qreal blank = QFontMetricsF(view->font()).horizontalAdvance(' ');
    // The second width is the difference of two rounded edges, so the third column starts exactly
    // at the rounded position of 88 blanks. With a blank of 7.5 the edges are 278 and 660 and the
    // width is 382; rounding 51 blanks by themselves would give 383 and put the column one pixel
    // off.
    view->setColumnWidth(0, qRound(37 * blank));
    view->setColumnWidth(1, qRound(88 * blank) - qRound(37 * blank));
    const int rowHeight = view->fontMetrics().height() + 4;
    // The minimum is set before the default size, because a header does not make rows smaller than
    // its minimum. The fixed height below counts on exactly this row height to show
    // kVisibleToolRows whole rows.
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->setFixedHeight(rowHeight * kVisibleToolRows + 2 * view->frameWidth());
    view->setMinimumWidth(qRound(121 * blank));
    ToolListModel& list = table->List();
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, view](int top) { ViewScrolled(view, top); });
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [&list](const QModelIndex& current) {
                // An invalid index means that the view has no current row; the model then keeps
                // the one it had.
                if (current.isValid()) list.SetCurrentRow(current.row());
            });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, view, &list] { SelectionChanged(view, list); });
}

// Copies the state of all rows instead of only the changed ones, so the model's marks agree with
// the view whatever the change was.
void ToolListPanel::SelectionChanged(QTableView* view, ToolListModel& list) {
    QItemSelectionModel* selection = view->selectionModel();
    for (int r = 0; r < list.RowCount(); ++r) list.SetSelected(r, selection->isRowSelected(r, QModelIndex()));
}

void ToolListPanel::ViewScrolled(QTableView* view, int top) {
    // The hidden view may scroll as well, for instance when its rows are replaced, and must not
    // move the shared bar. Setting the bar leads to ListBar_Change, which sets this view again;
    // that ends there, since Qt sends no signal for an unchanged value.
    if (view != OpenView()) return;
    // The view scrolled to keep its current row in sight: the shared bar follows.
    ListBar->setValue(top);
}

// The add and edit lists share the single-choice model. Callers must expect nullptr, which is the
// answer while no list is open.
ToolListModel* ToolListPanel::OpenModel() {
    switch (state_.ToolListMode) {
        case kAddList:
        case kEditList: return &sngl_;
        case kDeleteList: return &mult_;
        default: return nullptr;
    }
}

QTableView* ToolListPanel::OpenView() {
    switch (state_.ToolListMode) {
        case kAddList:
        case kEditList: return ToolListSngl;
        case kDeleteList: return ToolListMult;
        default: return nullptr;
    }
}

std::vector<int> ToolListPanel::ToolListRecords() {
    if (ToolListModel* list = OpenModel()) return list->ToolListRecords();
    return {0};
}

// Needs at least one row, since row 0 is made current at the end. The other list is hidden and
// emptied first, so only one list holds rows.
void ToolListPanel::OpenList(int mode, const std::string& caption, std::vector<ToolListRow> rows) {
    const bool edit = mode != kDeleteList;  // the add and edit lists take one row
    QTableView* view = edit ? ToolListSngl : ToolListMult;
    ToolListTable* table = edit ? snglTable_ : multTable_;
    (edit ? ToolListMult : ToolListSngl)->hide();
    (edit ? multTable_ : snglTable_)->SetRows({});
    // The number of visible rows and the rows themselves are set before the bar's range is taken
    // from ScrollMaximum, which depends on them.
    table->List().SetVisibleRows(mode == kAddList ? kVisibleSpecialRows : kVisibleToolRows);
    table->SetRows(std::move(rows));
    ToolFrame->setTitle(ToQString(caption));
    // Set before the bar is moved, because the bar's handler finds its model and view through the
    // mode.
    state_.ToolListMode = static_cast<std::int16_t>(mode);
    ListBar->setRange(0, table->List().ScrollMaximum());
    ListBar->setValue(0);
    view->show();
    ToolFrame->show();
    const QModelIndex first = table->index(0, 0);
    // The delete list's first row is current, not selected: the user picks what goes.
    view->selectionModel()->setCurrentIndex(
        first, edit ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    // Set in the model directly, so that it does not depend on a signal from the view. With the
    // first row also unmarked in the delete list, an Ok pressed straight after opening finds
    // nothing marked and deletes nothing.
    table->List().SetCurrentRow(0);
    if (!edit) table->List().SetSelected(0, false);
    view->setFocus();
}

void ToolListPanel::HideLists() {
    ToolFrame->hide();
    ToolListSngl->hide();
    ToolListMult->hide();
}

// Empties the rows but leaves the mode and the visibility alone; those belong to HideLists,
// OpenList and Close.
void ToolListPanel::ClearLists() {
    snglTable_->SetRows({});
    multTable_->SetRows({});
    ListBar->setRange(0, 0);
}

// The view is given the top row that the model holds after the change, not the bar's raw value, so
// the two agree even if the model adjusts it.
void ToolListPanel::ListBar_Change(int value) {
    ToolListModel* list = OpenModel();
    QTableView* view = OpenView();
    if (!list || !view) return;
    list->SetTopRow(value);
    view->verticalScrollBar()->setValue(list->TopRow());
}

// Ends the list without an action. The mode is reset before the menus come back, so a new menu
// action finds no list open.
void ToolListPanel::Close() {
    HideLists();
    state_.EditRecord = 0;
    state_.ToolListMode = kNoList;
    if (EnableMenus) EnableMenus();
}

// With a callback set, the window does the work and resets the state itself. Without one, Ok only
// closes the panel, as Cancel does.
void ToolListPanel::ToolOk_Click() {
    if (OkRequested) OkRequested();
    else Close();
}

void ToolListPanel::ToolCncl_Click() { Close(); }

// The menu's print entry comes through here too, so it works with no list open; the mode and the
// lists are left as they are.
void ToolListPanel::PrintToolsBttn_Click() {
    if (PrintRequested) PrintRequested();
}

}  // namespace tarnivex
