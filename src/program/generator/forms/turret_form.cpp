/*
 * Lets the user give the tools of a drawing their turret stations, order them, and load, save or
 * view turrets before confirming the sequence for the job. One dialog holds five views that take
 * turns, and the station, list, name and turret views lead back to the layout view. model_ holds
 * the rows, the selected row and the Busy flag that silences list handlers while code changes the
 * lists; the widgets are refreshed from it. Form_Load must succeed before the dialog is executed,
 * and the first show then queues Form_GotFocus, which may close it at once. Closing goes through
 * done, where closing_ tells a deliberate exit from a close through the frame.
 */
#include "program/generator/forms/turret_form.h"

#include <array>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/key_filters.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/ui.h"
#include "program/generator/turret_choice.h"

namespace tarnivex {
namespace {

std::string MissingToolsText(const std::vector<std::string>& tools) {
    std::string text = "The current tool library lacks these tools of the drawing; their rows are kept:";
    for (const std::string& t : tools) text += "\n" + t;
    return text;
}

// A column of the layout or turret view: its heading and where it stands in the frame, in twips.
struct ViewColumn {
    const char* Head;
    int Left;
    int Width;
};
// Entry 0 is a filler so that the column number is the index. Each column starts where the one
// before it ends: 90 + 2400 = 2490, 2490 + 1800 = 4290, 4290 + 900 = 5190. The last ends at 6390,
// just left of the scroll bar at 6450.
constexpr std::array<ViewColumn, 5> kLayColumns = {{
    {"", 0, 0}, {"SHAPE", 90, 2400}, {"SIZE", 2490, 1800}, {"ANGLE", 4290, 900}, {"STATION", 5190, 1200},
}};
// Built like the layout columns, from 90 up to 7590 + 1000 = 8590, which leaves room for the bar
// at 8990.
constexpr std::array<ViewColumn, 6> kViewColumns = {{
    {"", 0, 0}, {"STN", 90, 1100}, {"TYPE", 1190, 2200}, {"SHAPE", 3390, 2400}, {"SIZE", 5790, 1800}, {"ANGLE", 7590, 1000},
}};

// The columns scroll together under the view's own bar; the form watches their mouse.
void ColumnList(QListWidget* list, QObject* filter) {
    // A bar of its own would let one column scroll away from its neighbours, and the cells of a
    // tool would no longer stand on one line.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Item views receive their mouse events on the viewport, so a filter on the list itself would
    // not see the presses.
    list->viewport()->installEventFilter(filter);
}

}  // namespace

// Builds the widgets of all five views at once. Several share the same area: the station frame
// covers the panels to the right of the layout, and the turret frame lies over the layout frame.
// The views other than the layout are therefore hidden at the end, and from then on the Show and
// Hide methods decide what is seen.
TurretForm::TurretForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui), scale_(TwipScale::Of(this)) {
    setWindowTitle("Turret Setup");
    FormRows<TurretForm> rows(this);

    // The layout view: one heading and one list a column, under one scroll bar.
    rows.Add(LayFrame, this, nullptr, {60, 0, 6900, 6000});
    for (int c = 1; c <= 4; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const ViewColumn& column = kLayColumns[i];
        rows.Add(LayHead[i], LayFrame, column.Head, {column.Left, 15, column.Width, 225});
        rows.Add(LayList[i], LayFrame, nullptr, {column.Left, 240, column.Width, 5640})
            .On(&QListWidget::currentRowChanged, [this, c](int) { LayList_Click(c); });
        LayList[i]->setSelectionMode(QAbstractItemView::SingleSelection);
        ColumnList(LayList[i], this);
    }
    rows.Add(LayBar, LayFrame, nullptr, {6450, 240, 300, 5640}, Qt::Vertical).On(&QScrollBar::valueChanged, &TurretForm::LayBar_Change);
    rows.Add(SlctPanel[1], this, nullptr, {7050, 0, 2400, 1500});
    rows.Add(SaveTurret, SlctPanel[1], "Save Turret", {90, 60, 2220, 420}).On(&QPushButton::clicked, &TurretForm::SaveTurret_Click);
    rows.Add(ViewTurret, SlctPanel[1], "View Turret", {90, 530, 2220, 420}).On(&QPushButton::clicked, &TurretForm::ViewTurret_Click);
    rows.Add(LoadTurret, SlctPanel[1], "Load Turret", {90, 1000, 2220, 420}).On(&QPushButton::clicked, &TurretForm::LoadTurret_Click);
    rows.Add(SlctPanel[2], this, nullptr, {7050, 1560, 2400, 1030});
    rows.Add(SelectStation, SlctPanel[2], "Select Station", {90, 60, 2220, 420}).On(&QPushButton::clicked, &TurretForm::SelectStation_Click);
    rows.Add(DeselectStation, SlctPanel[2], "Deselect Station", {90, 530, 2220, 420}).On(&QPushButton::clicked, &TurretForm::DeselectStation_Click);
    rows.Add(SortFrame, this, nullptr, {7050, 2650, 2400, 500});
    rows.Add(SortCheck, SortFrame, "Sort Tools", {90, 120, 2220, 300}).On(&QCheckBox::clicked, &TurretForm::SortCheck_Click);
    rows.Add(PriorFrame, this, "Priority", {7050, 3210, 2400, 900});
    auto prior = rows.Add(PriorSpin, PriorFrame, nullptr, {90, 300, 900, 450});
    // The spin box serves as a pair of arrows: it rests at 0, and a step to -1 or 1 is one move of
    // the selected tool. PriorSpin_Change puts it back to 0.
    prior->setRange(-1, 1);
    prior->setValue(0);
    prior.On(&QSpinBox::valueChanged, [this](int) { PriorSpin_Change(); });
    rows.Add(AutoSort, PriorFrame, "Auto", {1100, 300, 1200, 450}).On(&QPushButton::clicked, &TurretForm::AutoSort_Click);
    rows.Add(RepoFrame, this, nullptr, {7050, 4170, 2400, 500});
    rows.Add(RodexilCheck, RepoFrame, "Auto-Reposition", {90, 120, 1500, 300});
    rows.Add(RepoSetup, RepoFrame, "Setup", {1620, 60, 700, 400}).On(&QPushButton::clicked, &TurretForm::RepoSetup_Click);
    rows.Add(BttnPanel, this, nullptr, {60, 6060, 9390, 600});
    rows.Add(BackBttn, BttnPanel, "<< Back", {90, 90, 1400, 420}).On(&QPushButton::clicked, &TurretForm::BackBttn_Click);
    rows.Add(LayoutOk, BttnPanel, "Ok", {6400, 90, 1400, 420}).On(&QPushButton::clicked, &TurretForm::LayoutOk_Click);
    rows.Add(LayoutCncl, BttnPanel, "Cancel", {7900, 90, 1400, 420}).On(&QPushButton::clicked, &TurretForm::LayoutCncl_Click);
    LayoutOk->setDefault(true);
    LayoutOk->setAutoDefault(true);
    cancelButton_ = LayoutCncl;

    // The station view.
    rows.Add(StnFrame, this, nullptr, {7050, 0, 2400, 6000});
    rows.Add(StnLab[1], StnFrame, "Select", {90, 120, 2220, 300});
    rows.Add(StnLab[2], StnFrame, nullptr, {90, 420, 2220, 300});
    rows.Add(StnLab[3], StnFrame, "Station", {90, 720, 2220, 300});
    rows.Add(StnList, StnFrame, nullptr, {90, 1080, 2220, 3900})
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { StnList_DblClick(); });
    rows.Add(StnOk, StnFrame, "Ok", {90, 5100, 1050, 420}).On(&QPushButton::clicked, &TurretForm::StnOk_Click);
    rows.Add(StnCncl, StnFrame, "Cancel", {1260, 5100, 1050, 420}).On(&QPushButton::clicked, &TurretForm::StnCncl_Click);

    // The turret list view.
    rows.Add(ListFrame, this, nullptr, {2400, 600, 4800, 5000});
    rows.Add(ListSngl, ListFrame, nullptr, {120, 300, 4560, 3900})
        .On(&QListWidget::itemDoubleClicked, [this](QListWidgetItem*) { ListOk_Click(); });
    rows.Add(ListOk, ListFrame, "Ok", {1200, 4380, 1400, 420}).On(&QPushButton::clicked, &TurretForm::ListOk_Click);
    rows.Add(ListCncl, ListFrame, "Cancel", {2800, 4380, 1400, 420}).On(&QPushButton::clicked, &TurretForm::ListCncl_Click);

    // The name view.
    rows.Add(NameFrame, this, nullptr, {2400, 2000, 4800, 1500});
    rows.Add(NameBox, NameFrame, nullptr, {120, 300, 4560, 400})->installEventFilter(this);
    rows.Add(NameOk, NameFrame, "Ok", {1200, 900, 1400, 420}).On(&QPushButton::clicked, &TurretForm::NameOk_Click);
    rows.Add(NameCncl, NameFrame, "Cancel", {2800, 900, 1400, 420}).On(&QPushButton::clicked, &TurretForm::NameCncl_Click);

    // The turret view: one heading and one list a column, under one scroll bar.
    rows.Add(ViewFrame, this, nullptr, {60, 0, 9390, 5900});
    for (int c = 1; c <= 5; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const ViewColumn& column = kViewColumns[i];
        rows.Add(ViewHead[i], ViewFrame, column.Head, {column.Left, 15, column.Width, 225});
        // These columns take no focus; ViewTurret_Click gives it to the shared bar, so the
        // keyboard scrolls the columns together.
        rows.Add(ViewList[i], ViewFrame, nullptr, {column.Left, 240, column.Width, 5400})->setFocusPolicy(Qt::NoFocus);
        ColumnList(ViewList[i], this);
    }
    rows.Add(ViewBar, ViewFrame, nullptr, {8990, 240, 300, 5400}, Qt::Vertical).On(&QScrollBar::valueChanged, &TurretForm::ViewBar_Change);
    rows.Add(ViewPanel, this, nullptr, {60, 6000, 9390, 660});
    rows.Add(ViewLbl, ViewPanel, nullptr, {120, 150, 6000, 360});
    rows.Add(ViewOk, ViewPanel, "Ok", {7900, 120, 1400, 420}).On(&QPushButton::clicked, &TurretForm::ViewOk_Click);

    PlaceWindow(this, scale_, 2000, 1200, 9600, 7200);
    rows.Place(scale_);
    for (QWidget* view : {static_cast<QWidget*>(StnFrame), static_cast<QWidget*>(ListFrame),
                          static_cast<QWidget*>(NameFrame), static_cast<QWidget*>(ViewFrame),
                          static_cast<QWidget*>(ViewLbl), static_cast<QWidget*>(ViewPanel)})
        view->hide();
    // Each column shows the rows that its shared scroll bar counts on.
    for (int c = 1; c <= 4; ++c) SetRowsShown(LayList[static_cast<std::size_t>(c)], kTurretVisibleRows);
    for (int c = 1; c <= 5; ++c) SetRowsShown(ViewList[static_cast<std::size_t>(c)], kTurretViewRows);
}

// A Status tests true on success, so !failure_ means that the rows could not be loaded; the caller
// must then not execute the dialog. A faulty preset turret or missing tools are only told, after
// the rows are in place, and the load still counts as good.
bool TurretForm::Form_Load() {
    setWindowTitle(ToQString("Turret Setup - " + generator_.ProgramName));
    failure_ = LoadTurretRows(suite_, generator_, model_);
    if (!failure_) return false;
    ShowRows();
    RodexilCheck->setChecked(model_.Reposition.Value != 0);
    RodexilCheck->setEnabled(model_.Reposition.Enabled);
    LoadTurret->setEnabled(model_.LoadTurretEnabled);
    SlctPanel[2]->setEnabled(true);
    ViewTurret->setEnabled(true);
    // Priority stays off until a row is chosen while Sort Tools is ticked.
    PriorFrame->setEnabled(false);
    if (!model_.PresetTurretFault) Tell(ui_, PresetTurretFaultText(model_.PresetTurretFault), true);
    if (!model_.MissingTools.empty()) Tell(ui_, MissingToolsText(model_.MissingTools), true);
    return true;
}

// Rebuilds the four columns from the model. Busy has to be set, because clearing and filling a
// list can change its current row, and LayList_Click would then write that row into
// model_.Selected.
void TurretForm::ShowRows() {
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        list->clear();
        for (const auto& texts : model_.ToolTexts) list->addItem(ToQString(texts[static_cast<std::size_t>(c - 1)]));
    }
    LayBar->setMinimum(0);
    // The highest value is the number of rows that do not fit: with five tools more than the
    // visible rows it is 5, which brings the last tool to the bottom line. With fewer tools than
    // lines it stays 0.
    LayBar->setMaximum(std::max(0, LayList[2]->count() - kTurretVisibleRows));
    ShowSelection();
    model_.Busy = false;
}

// Copies model_.Selected into the four columns; -1 leaves them without a current row. Busy is put
// back to its former value, not to false, because callers such as ShowRows are still inside their
// own busy section.
void TurretForm::ShowSelection() {
    const bool busy = model_.Busy;
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        list->setCurrentRow(model_.Selected);
        if (model_.Selected >= 0) list->scrollToItem(list->item(model_.Selected));
    }
    // The row under the point (1, 1) is the top visible one; an empty list gives -1, which becomes
    // 0. A changed bar value runs LayBar_Change, which brings the other columns to the same top
    // row.
    LayBar->setValue(LayList[2]->indexAt(QPoint(1, 1)).row() < 0 ? 0 : LayList[2]->indexAt(QPoint(1, 1)).row());
    model_.Busy = busy;
}

// Runs once, after the first show. An automatic confirmation goes through the same check as the Ok
// button, so the dialog stays open when stations are still lacking. Invalid tooling ends the job,
// and closing_ is set before done so that the exit is not taken for a close through the frame.
void TurretForm::Form_GotFocus() {
    if (model_.AutoConfirm) {
        LayoutOk_Click();
        return;
    }
    if (model_.InvalidTooling) {
        Tell(ui_, "Invalid Tooling !");
        generator_.Cancel = true;
        generator_.Aborted = true;  // a stop the user was told of, not a Cancel of theirs
        closing_ = true;
        done(QDialog::Rejected);
        return;
    }
    ShowLayoutView();
}

// The views share one dialog, so each names its own pair: ok answers Enter, and cancel is the
// button that keyPressEvent clicks for Esc. The other buttons lose the default first, so that no
// hidden view keeps it.
void TurretForm::SetDefaultAndCancel(QPushButton* ok, QPushButton* cancel) {
    for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(false);
    ok->setDefault(true);
    cancelButton_ = cancel;
}

// The way back from the other views. The layout frame is enabled again because the station view
// leaves it visible but disabled. The station view's buttons pass false, so the focus is not moved
// to the tool list.
void TurretForm::ShowLayoutView(bool focusList) {
    for (QWidget* w : {static_cast<QWidget*>(StnFrame), static_cast<QWidget*>(ListFrame),
                       static_cast<QWidget*>(NameFrame), static_cast<QWidget*>(ViewFrame),
                       static_cast<QWidget*>(ViewPanel)})
        w->hide();
    LayFrame->setEnabled(true);
    LayFrame->show();
    RepoFrame->show();
    BttnPanel->show();
    // A machine that does not punch has no stations to choose and no turrets to keep.
    for (QWidget* w : {static_cast<QWidget*>(SortFrame), static_cast<QWidget*>(PriorFrame),
                       static_cast<QWidget*>(SlctPanel[1]), static_cast<QWidget*>(SlctPanel[2])})
        w->setVisible(suite_.Punching);
    SetDefaultAndCancel(LayoutOk, LayoutCncl);
    if (focusList) LayList[2]->setFocus();
}

// Clears the space for the list, name and turret views. The station view does not use it, since
// the rows stay in sight beside it.
void TurretForm::HideLayoutView() {
    for (QWidget* w : {static_cast<QWidget*>(SlctPanel[1]), static_cast<QWidget*>(SlctPanel[2]),
                       static_cast<QWidget*>(SortFrame), static_cast<QWidget*>(PriorFrame),
                       static_cast<QWidget*>(RepoFrame), static_cast<QWidget*>(BttnPanel),
                       static_cast<QWidget*>(LayFrame)})
        w->hide();
}

// Takes the row of the column that was touched and makes it the selection of the model and of the
// other columns. Busy stops the setCurrentRow calls from coming back here through LayList_Click.
void TurretForm::Align(int index) {
    const int r = LayList[static_cast<std::size_t>(index)]->currentRow();
    model_.Selected = r;
    const bool busy = model_.Busy;
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) LayList[static_cast<std::size_t>(c)]->setCurrentRow(r);
    model_.Busy = busy;
    PriorFrame->setEnabled(SortCheck->isChecked());
    const int top = LayList[2]->indexAt(QPoint(1, 1)).row();
    // The list may have scrolled to show the row, so the bar follows the top visible row and,
    // through LayBar_Change, pulls the other columns along.
    LayBar->setValue(top < 0 ? 0 : top);
    LayList[2]->setFocus();
}

// The lists also report rows set by code, and Busy marks those; only a change that comes from
// outside such a section is aligned.
void TurretForm::LayList_Click(int index) {
    if (model_.Busy) return;
    Align(index);
}

void TurretForm::LayList_DblClick(int index) {
    // Aligned as by a click, but the focus stays for the station view.
    const int r = LayList[static_cast<std::size_t>(index)]->currentRow();
    model_.Selected = r;
    const bool busy = model_.Busy;
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) LayList[static_cast<std::size_t>(c)]->setCurrentRow(r);
    model_.Busy = busy;
    PriorFrame->setEnabled(SortCheck->isChecked());
    const int top = LayList[2]->indexAt(QPoint(1, 1)).row();
    LayBar->setValue(top < 0 ? 0 : top);
    SelectStation_Click();
}

// The row is aligned first, because DeselectStation_Click works on the current row of column 2. A
// right press thus selects a tool and takes its station away in one go.
void TurretForm::LayList_MouseDown(int index, Qt::MouseButtons buttons) {
    Align(index);
    if (buttons & Qt::RightButton) DeselectStation_Click();
}

void TurretForm::LayList_MouseMove(int index, Qt::MouseButtons buttons) {
    if (buttons == Qt::NoButton) return;
    Align(index);
}

void TurretForm::LayBar_Change() {
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        // item returns null for a row that does not exist, as in an empty list, and the column is
        // then left alone.
        if (QListWidgetItem* item = list->item(LayBar->value())) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

// A value of -1 moves the selected tool up and 1 moves it down. Setting the spin box back to 0 at
// the end calls this method again, and the test for 0 ends that second call at once.
void TurretForm::PriorSpin_Change() {
    const int value = PriorSpin->value();
    if (value == 0) return;
    if (value < 0) MoveToolUp(model_);
    else MoveToolDown(model_);
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        // The texts are rewritten in the existing items, which relies on ShowRows having made one
        // item per tool in each column.
        for (int k = 0; k < model_.ToolCount; ++k)
            list->item(k)->setText(ToQString(model_.ToolTexts[static_cast<std::size_t>(k)][static_cast<std::size_t>(c - 1)]));
    }
    ShowSelection();
    model_.Busy = false;
    PriorSpin->setValue(0);
    LayList[2]->setFocus();
}

// Sorts the rows in the model, then rewrites the texts and the selection under Busy as for a
// single move.
void TurretForm::AutoSort_Click() {
    AutoSortRows(model_);
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        for (int k = 0; k < model_.ToolCount; ++k)
            list->item(k)->setText(ToQString(model_.ToolTexts[static_cast<std::size_t>(k)][static_cast<std::size_t>(c - 1)]));
    }
    ShowSelection();
    model_.Busy = false;
}

// Without a current row, which is -1, there is no tool to move, so the tick alone does not open
// the priority buttons.
void TurretForm::SortCheck_Click() { PriorFrame->setEnabled(SortCheck->isChecked() && LayList[2]->currentRow() >= 0); }

// Missing stations are told and leave the dialog open. After that the confirmation does the work,
// and three ends are possible: a cancelled wait keeps the dialog, a failure closes it with Cancel
// set, and success closes it. The result is Accepted even after a failure, so callers must go by
// failure_ and the Generator's flags.
void TurretForm::LayoutOk_Click() {
    if (!LayoutAllocated(model_, generator_.DefaultCuttingTool.Station.TypeNumber)) {
        Tell(ui_, kStationsIncompleteMessage, true);
        return;
    }
    failure_ = ConfirmTurret(suite_, generator_, model_, SortCheck->isChecked(), RodexilCheck->isChecked(), ui_);
    // The wait for the job folder cancelled: the stations chosen stay, for Ok again or Cancel.
    if (SaveWaitCancelled(failure_)) {
        failure_ = Status::Success();
        return;
    }
    // A confirmation that could not write its files ends the job through the failure.
    if (!failure_) generator_.Cancel = true;
    closing_ = true;
    done(QDialog::Accepted);
}

void TurretForm::LayoutCncl_Click() {
    generator_.AutoReposition = false;
    generator_.Cancel = true;
    closing_ = true;
    done(QDialog::Rejected);
}

// closing_ matters here: without it done would set Cancel as well, and going back would look like
// the end of the job.
void TurretForm::BackBttn_Click() {
    generator_.Back = true;
    closing_ = true;
    done(QDialog::Rejected);
}

void TurretForm::RepoSetup_Click() {}

// Rows outside the table are ignored, so callers can pass model_.Selected even when it is -1.
// Texts count from 0 and columns from 1, so text 3 belongs to column 4.
void TurretForm::ShowRowStation(int row) {
    if (row < 0 || row >= model_.ToolCount) return;
    const bool busy = model_.Busy;
    model_.Busy = true;
    LayList[4]->item(row)->setText(ToQString(model_.ToolTexts[static_cast<std::size_t>(row)][3]));
    model_.Busy = busy;
}

void TurretForm::ShowAllStations() {
    for (int k = 0; k < model_.ToolCount; ++k) ShowRowStation(k);
}

// A choice that does not act changes nothing. One that acts but does not open fills the station
// list and leaves the layout view as it is.
void TurretForm::SelectStation_Click() {
    model_.Selected = LayList[2]->currentRow();
    const StationChoice choice = StationChoiceFor(suite_, model_, generator_.DefaultCuttingTool.Station.TypeNumber);
    if (!choice.Acts) return;
    StnList->clear();
    for (const std::int16_t s : choice.Stations) {
        // The list given as parent appends the item and owns it. The station number goes into the
        // user data, because the row shows only its name; StnOk_Click reads the number back.
        auto* item = new QListWidgetItem(ToQString(StationName(suite_, s)), StnList);
        item->setData(Qt::UserRole, static_cast<int>(s));
    }
    if (!choice.Opens) return;
    StnLab[2]->setText(ToQString(choice.TypeName));
    if (StnList->count() > 0) StnList->setCurrentRow(0);
    SlctPanel[1]->hide();
    SlctPanel[2]->hide();
    SortFrame->hide();
    PriorFrame->hide();
    RepoFrame->hide();
    BttnPanel->hide();
    // The tools stay visible but cannot be clicked, so the row being given a station does not
    // change meanwhile.
    LayFrame->setEnabled(false);
    StnFrame->show();
    SetDefaultAndCancel(StnOk, StnCncl);
}

void TurretForm::StnOk_Click() {
    model_.Selected = LayList[2]->currentRow();
    // With no station selected, Ok only returns to the layout view and the row keeps what it had.
    if (QListWidgetItem* item = StnList->currentItem(); item != nullptr && item->isSelected()) {
        GiveSelectedRowStation(suite_, model_, static_cast<std::int16_t>(item->data(Qt::UserRole).toInt()));
        ShowRowStation(model_.Selected);
    }
    ShowLayoutView(false);
}

void TurretForm::StnCncl_Click() { ShowLayoutView(false); }

void TurretForm::StnList_DblClick() { StnOk_Click(); }

// The station cell is redrawn only when the model reports that a station was taken away.
void TurretForm::DeselectStation_Click() {
    model_.Selected = LayList[2]->currentRow();
    if (TakeSelectedRowStationAway(suite_, model_, generator_.DefaultCuttingTool.Station.TypeNumber))
        ShowRowStation(model_.Selected);
}

// Both the read failure and the empty list return before the layout is hidden, so the user stays
// where they were.
void TurretForm::LoadTurret_Click() {
    ListSngl->clear();
    savedTurrets_.clear();
    const auto entries = SavedTurretEntries(suite_);
    if (!entries) {
        Tell(ui_, entries.Failure().Text(), true);
        return;
    }
    // savedTurrets_ and the list are filled in the same order, so ListOk_Click can use the list
    // row as the index.
    savedTurrets_ = *entries;
    for (const ProgramTurret& t : savedTurrets_) ListSngl->addItem(ToQString(t.Name));
    if (savedTurrets_.empty()) {
        Tell(ui_, kNoSavedTurretsMessage, true);
        return;
    }
    HideLayoutView();
    ListFrame->setTitle("Select Turret");
    ListFrame->show();
    SetDefaultAndCancel(ListOk, ListCncl);
    ListSngl->setCurrentRow(0);
    ListSngl->setFocus();
}

void TurretForm::ListOk_Click() {
    const int k = ListSngl->currentRow();
    // A list without a current row gives -1, which loads nothing and just returns to the layout.
    if (k >= 0 && k < static_cast<int>(savedTurrets_.size())) {
        if (Status loaded = LoadSavedTurret(suite_, model_, savedTurrets_[static_cast<std::size_t>(k)]); !loaded) {
            ShowLayoutView();
            Tell(ui_, loaded.Text(), true);
            return;
        }
        // Loading a turret can affect the stations of many rows, so the whole station column is
        // redrawn.
        ShowAllStations();
        ViewTurret->setEnabled(model_.Turret.Number >= 0);
    }
    ShowLayoutView();
}

void TurretForm::ListCncl_Click() { ShowLayoutView(); }

// Asks for a name only when the rows are ready to save. The box starts with the present turret's
// name selected, so Ok keeps it and typing replaces it.
void TurretForm::SaveTurret_Click() {
    if (!RowsReadyToSave(model_)) {
        Tell(ui_, kStationsIncompleteMessage, true);
        return;
    }
    HideLayoutView();
    NameBox->setText(ToQString(TrimBlanks(model_.Turret.Name)));
    NameFrame->setTitle("Save Turret");
    NameFrame->show();
    SetDefaultAndCancel(NameOk, NameCncl);
    NameBox->setFocus();
    NameBox_GotFocus();
}

void TurretForm::NameBox_GotFocus() {
    if (!NameBox->text().isEmpty()) NameBox->selectAll();
}

// The checks run from the name itself, through the turrets folder and the target number, to the
// overwrite question. Each refusal returns with the name view still open and the focus in the box,
// and the model is not given its new turret until they have passed.
void TurretForm::NameOk_Click() {
    const std::string name = TrimBlanks(FromQString(NameBox->text()));
    // The whole name is checked here, with the rule it breaks: the box keeps what is typed, and
    // the name stands in the programs made with it.
    if (const std::string why = TurretNameRefusal(kInvalidTurretNameMessage, name); !why.empty()) {
        Tell(ui_, why, true);
        NameBox->setFocus();
        return;
    }
    // What a program that died in a step on the turrets left is settled and told first; a note
    // the user keeps leaves the turret unsaved.
    if (!TellToolingSettlement(SettleToolingFolderOf(suite_.Material.TurretBase), ui_)) {
        NameBox->setFocus();
        return;
    }
    const auto target = SaveTargetFor(suite_, model_, name);
    if (!target) {
        Tell(ui_, target.Failure().Text(), true);
        NameBox->setFocus();
        return;
    }
    if (target->Number == 0) {
        Tell(ui_, kNoTurretNumberMessage, true);
        NameBox->setFocus();
        return;
    }
    if (target->Ask && !AskYesNo(ui_, OverwriteTurretQuestion(name))) {
        NameBox->setFocus();
        return;
    }
    // Number and name are set before the write, because WriteSavedTurret takes the turret from the
    // model.
    model_.Turret = {target->Number, name};
    ShowLayoutView();
    if (Status s = WriteSavedTurret(suite_, model_); !s) Tell(ui_, s.Text(), true);
    LoadTurret->setEnabled(model_.LoadTurretEnabled);
    ViewTurret->setEnabled(model_.Turret.Number >= 0);
}

void TurretForm::NameCncl_Click() { ShowLayoutView(); }

// Fills the five columns for the model's turret and swaps them in for the layout. The bar's range
// follows the same rule as in ShowRows: rows beyond the visible count, or 0 when they fit.
void TurretForm::ViewTurret_Click() {
    const auto rows = TurretViewRows(suite_, model_.Turret.Number);
    model_.Busy = true;
    for (int c = 1; c <= 5; ++c) {
        QListWidget* list = ViewList[static_cast<std::size_t>(c)];
        list->clear();
        for (const auto& row : rows) list->addItem(ToQString(row[static_cast<std::size_t>(c - 1)]));
        list->clearSelection();
        list->setCurrentRow(-1);
    }
    ViewBar->setMinimum(0);
    ViewBar->setMaximum(std::max(0, static_cast<int>(rows.size()) - kTurretViewRows));
    model_.Busy = false;
    HideLayoutView();
    ViewFrame->show();
    ViewLbl->setText(ToQString(TurretViewTitle(model_.Turret)));
    ViewLbl->show();
    // This view has one button, which therefore answers both Enter and Esc.
    SetDefaultAndCancel(ViewOk, ViewOk);
    ViewPanel->show();
    ViewBar->setFocus();
}

// Brings the columns to the bar's row and drops selection and current row, as this view is for
// reading only.
void TurretForm::AlignViewLists() {
    for (int c = 1; c <= 5; ++c) {
        QListWidget* list = ViewList[static_cast<std::size_t>(c)];
        if (QListWidgetItem* item = list->item(ViewBar->value()))
            list->scrollToItem(item, QAbstractItemView::PositionAtTop);
        list->clearSelection();
        list->setCurrentRow(-1);
    }
}

void TurretForm::ViewBar_Change() {
    const bool busy = model_.Busy;
    model_.Busy = true;
    AlignViewLists();
    model_.Busy = busy;
}

// A press, a double click or a drag puts the columns back in line and returns the focus to the
// bar; plain movement without a button is ignored.
void TurretForm::ViewList_Touched(int, Qt::MouseButtons buttons, bool move) {
    if (model_.Busy || (move && buttons == Qt::NoButton)) return;
    model_.Busy = true;
    AlignViewLists();
    model_.Busy = false;
    ViewBar->setFocus();
}

void TurretForm::ViewOk_Click() {
    ViewOk->setDefault(false);
    ViewLbl->hide();
    ShowLayoutView();
}

// Serves three sources: the name box, the turret view's columns and the layout columns. Returning
// true keeps the event from the widget, and false lets the widget handle it as well.
bool TurretForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == NameBox) {
        if (type == QEvent::FocusIn) {
            // After the line edit's own focus handling, which would undo the selection.
            QTimer::singleShot(0, this, [this] { NameBox_GotFocus(); });
        } else if (type == QEvent::KeyPress) {
            // Only single printable characters are tested. Control characters pass straight to the
            // box, for example Backspace with code 8, so editing keeps working.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Nothing typed vanishes: Ok refuses a name with the rule it breaks.
            if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127 &&
                !NameKeyPasses(ui_, text[0].unicode(), kNameKeys, TrimBlanks(FromQString(NameBox->text())),
                               static_cast<int>(NameBox->selectedText().size())))
                return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    const bool press = type == QEvent::MouseButtonPress;
    const bool dbl = type == QEvent::MouseButtonDblClick;
    const bool move = type == QEvent::MouseMove;
    if (!press && !dbl && !move) return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    for (int c = 1; c <= 5; ++c) {
        QListWidget* list = ViewList[static_cast<std::size_t>(c)];
        if (list == nullptr || watched != list->viewport()) continue;
        ViewList_Touched(c, mouse->buttons(), move);
        return true;  // no row of the turret view is ever selected
    }
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        if (watched != list->viewport()) continue;
        // The position is relative to the viewport, which is what indexAt expects; a point below
        // the last row gives -1.
        const int row = list->indexAt(mouse->position().toPoint()).row();
        // A press below the last row leaves the selection where it was.
        if ((press || dbl) && row >= 0 && row != list->currentRow()) list->setCurrentRow(row);
        if (dbl) {
            LayList_DblClick(c);
            return true;
        }
        if (press) {
            LayList_MouseDown(c, mouse->buttons());
            // A left press goes on to the list for its normal handling, while a right press ends
            // here.
            return mouse->button() == Qt::RightButton;
        }
        // While a button is held, the selection follows the pointer from row to row. The move is
        // then kept from the list, so that its own drag handling does not interfere.
        if (row >= 0 && row != list->currentRow() && mouse->buttons() != Qt::NoButton) list->setCurrentRow(row);
        LayList_MouseMove(c, mouse->buttons());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TurretForm::Form_Unload() { UnloadTurretRows(suite_, model_); }

void TurretForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show must not confirm or cancel a second time, so only the first one queues
    // Form_GotFocus.
    if (focused_) return;
    focused_ = true;
    // After the dialog is up, so that a confirmation or a cancel here ends its modal loop.
    QTimer::singleShot(0, this, [this] {
        if (!unloaded_) Form_GotFocus();
    });
}

// Esc clicks the cancel button of the view in front: in the station view it returns to the layout,
// and in the layout view it cancels the job.
void TurretForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (cancelButton_ != nullptr) cancelButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TurretForm::done(int result) {
    // Closed through the window frame: the sequence is not confirmed, so the job must not go
    // on as if it were.
    if (!closing_) {
        generator_.AutoReposition = false;
        generator_.Cancel = true;
    }
    // The rows are unloaded once, before QDialog::done ends the modal loop.
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}

// A failed load returns its reason without showing the dialog. After exec the Status tells only of
// a failed confirmation; Cancel and Back are read from the Generator.
Status ShowTurretForm(Suite& suite, Generator& generator, Ui& ui) {
    TurretForm form(suite, generator, ui);
    if (!form.Form_Load()) return form.Failure();
    form.exec();
    return form.Failure();
}

}  // namespace tarnivex
