/*
 * Runs the turret window: a menu item opens a name box or a list of saved turrets, and the choice
 * there leads to deleting, copying, printing or the station table. TurretItem_Click stores the
 * action's mode in the shared turret state, and the Ok handlers branch on it. LoadTurret fills
 * rows_, which the table model and the panel both use, and TurretOk_Click saves those rows. The
 * menus go off when an action starts, so each path that ends one has to call Enable.
 */
#include "tooling/forms/standard_turret_panel.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/ui.h"
#include "tooling/forms/turret_tool_form.h"
#include "tooling/printouts.h"
#include "tooling/tool_library_menus.h"
#include "tooling/turret_actions.h"
#include "tooling/turret_index.h"

namespace tarnivex {

// ---- Table -------------------------------------------------------------------------------

int TurretTable::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.RowCount(); }
// A valid parent is a cell, and cells have no children. Answering 0 for them keeps the model a
// flat table.
int TurretTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

// Gives the display text of the five columns, and the row's Position under UserRole in column 0.
// An empty value for other roles leaves the view its defaults.
QVariant TurretTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.RowCount()) return {};
    const TurretRow& row = list_.Rows()[static_cast<std::size_t>(index.row())];
    if (role == Qt::UserRole && index.column() == 0) return row.Position;
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0: return ToQString(row.Station);
        case 1: return ToQString(row.Type);
        case 2: return ToQString(row.Shape);
        case 3: return ToQString(row.Size);
        case 4: return ToQString(row.Angle);
        default: return {};
    }
}

void TurretTable::SetRows(std::vector<TurretRow> rows) {
    // The reset pair tells the view that its old indexes are void. The current row is lost with
    // them, which is why LoadTurret sets it again after this call.
    beginResetModel();
    list_.SetRows(std::move(rows));
    endResetModel();
}

void TurretTable::SetToolTexts(int row, const TurretToolTexts& texts) {
    list_.SetToolTexts(row, texts.Shape, texts.Size, texts.Angle);
    // Only shape, size and angle (columns 2 to 4) are announced, since station and type do not
    // depend on the mounted tool.
    emit dataChanged(index(row, 2), index(row, 4));
}

// ---- Panel -------------------------------------------------------------------------------

namespace {

// The name box's filter: names of at most 32 characters.
constexpr int kNameKeys = -32;

// The key code a key press stands for in the filter; -1 for keys that carry no character.
constexpr int kNoCharacter = -2;
// The code of the character a key types; above 255 one outside the single-byte texts;
// kNoCharacter for a key that types none.
int NameKeyOf(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Backspace) return 8;
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return 13;
    const QString text = key.text();
    // Arrow keys carry no text and give -2, so they skip the filter. Control keys often do carry
    // text: Ctrl+V usually gives 22 and is put to the filter.
    if (text.isEmpty()) return kNoCharacter;
    return text[0].unicode();
}

// The panel's buttons: Enter presses only the one the panel makes its default.
void Button(const FormRows<StandardTurretPanel>::Row<QPushButton>& row) { row->setAutoDefault(false); }

}  // namespace

// The five headings start at characters 1, 11, 30, 48 and 71, above their columns.
const char* const StandardTurretPanel::kTurretHeading =
    "STN       TYPE               SHAPE             SIZE                   ANGLE";

// Builds the name entry, the chooser and the turret table one below the other and hides them all
// at the end. The handlers later show the stage that is in use.
StandardTurretPanel::StandardTurretPanel(Suite& suite, ToolLibraryState& state, Ui& ui, QWidget* parent)
    : QWidget(parent), suite_(suite), state_(state), ui_(ui) {
    setObjectName("StandardTurrets");
    const QFont fixed = FixedPitchFont();
    FormRows<StandardTurretPanel> controls(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);

    // Name entry.
    auto* nameRow = new QHBoxLayout;
    outer->addLayout(nameRow);
    controls.Add(Prompt, nameRow, nullptr).Named("Prompt");
    controls.Add(NameFrame, nameRow, nullptr, 1).Named("NameFrame");
    auto* nameLayout = new QHBoxLayout(NameFrame);
    controls.Add(NameBox, nameLayout, nullptr, 1).Named("NameBox")->installEventFilter(this);
    Button(controls.Add(NameOk, nameLayout, "Ok").Named("NameOk").On(&QPushButton::clicked, &StandardTurretPanel::NameOk_Click));
    Button(controls.Add(NameCncl, nameLayout, "Cancel").Named("NameCncl").On(&QPushButton::clicked, &StandardTurretPanel::NameCncl_Click));

    // Turret chooser.
    controls.Add(ListFrame, outer, nullptr).Named("ListFrame");
    auto* listLayout = new QVBoxLayout(ListFrame);
    controls.Add(ListSngl, listLayout, nullptr).Named("ListSngl").On(&QListWidget::itemDoubleClicked, [this] { ListOk_Click(); })
        ->setSelectionMode(QAbstractItemView::SingleSelection);
    controls.Add(ListMult, listLayout, nullptr).Named("ListMult").On(&QListWidget::itemDoubleClicked, [this] { ListOk_Click(); })
        ->setSelectionMode(QAbstractItemView::MultiSelection);  // a click toggles a row
    auto* listButtons = new QHBoxLayout;
    listLayout->addLayout(listButtons);
    listButtons->addStretch(1);
    Button(controls.Add(ListOk, listButtons, "Ok").Named("ListOk").On(&QPushButton::clicked, &StandardTurretPanel::ListOk_Click));
    Button(controls.Add(ListCncl, listButtons, "Cancel").Named("ListCncl").On(&QPushButton::clicked, &StandardTurretPanel::ListCncl_Click));

    // Turret panel.
    controls.Add(TrtDsc, outer, "Turret Discription").Named("TrtDsc");
    controls.Add(TurretFrame, outer, kTurretHeading).Named("TurretFrame")->setFont(fixed);
    auto* columns = new QHBoxLayout(TurretFrame);
    columns->setSpacing(0);
    // The model works on the panel's own rows_, so texts changed through table_ are the ones
    // TurretOk_Click hands to SaveTurret.
    table_ = new TurretTable(rows_, this);
    controls.Add(TurretList, columns, nullptr, 1).Named("TurretList").On(&QTableView::doubleClicked, [this](const QModelIndex& index) {
        // Selectool_Click takes its row from rows_, so the clicked row is recorded first.
        if (index.isValid()) rows_.SetCurrentRow(index.row());
        TurretList_DblClick();
    });
    // This has to come before the connection below: setModel gives the view a new selection model,
    // and a connection made to an earlier one would be lost.
    TurretList->setModel(table_);
    connect(TurretList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) TurretList_Click(current.row());
            });
    TurretList->setFont(fixed);
    TurretList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TurretList->setSelectionMode(QAbstractItemView::SingleSelection);
    TurretList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling per item makes the view's scroll values count rows, so they can be passed to
    // TurretBar and back unchanged.
    TurretList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // TurretBar is the one scroll bar the user sees.
    TurretList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TurretList->setShowGrid(false);
    TurretList->horizontalHeader()->hide();
    TurretList->verticalHeader()->hide();
    TurretList->horizontalHeader()->setStretchLastSection(true);
    // Column edges from the font's exact advance: a rounded one drifts from the heading.
    const qreal blank = QFontMetricsF(TurretList->font()).horizontalAdvance(' ');
    // The heading's character positions 1, 11, 30, 48 and 71, counted from 0.
    const int starts[] = {0, 10, 29, 47, 70};
    // The edges are rounded, not the widths, so rounding errors do not add up. With a blank of 7.2
    // pixels the edges are 0, 72, 209, 338 and 504, which gives widths of 72, 137, 129 and 166.
    // The fifth column takes the rest.
    for (int c = 0; c < 4; ++c)
        TurretList->setColumnWidth(c, qRound(starts[c + 1] * blank) - qRound(starts[c] * blank));
    const int rowHeight = TurretList->fontMetrics().height() + 4;
    TurretList->verticalHeader()->setMinimumSectionSize(rowHeight);
    TurretList->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Room for kVisibleTurretRows whole rows plus the frame above and below, so no row is cut off
    // at the bottom.
    TurretList->setFixedHeight(rowHeight * kVisibleTurretRows + 2 * TurretList->frameWidth());
    // The last column starts at character 70, so 85 characters leave at least 15 for the angle.
    TurretList->setMinimumWidth(qRound(85 * blank));
    // The range stays at 0 to 0 until LoadTurret knows how many rows there are to scroll.
    controls.Add(TurretBar, columns, nullptr).Named("TurretBar").On(&QScrollBar::valueChanged, &StandardTurretPanel::TurretBar_Change)
        ->setRange(0, 0);
    // The view scrolls to keep its current row in sight: the bar follows.
    connect(TurretList->verticalScrollBar(), &QScrollBar::valueChanged, TurretBar, &QScrollBar::setValue);
    // The title is the columns' heading: the columns start where its text starts.
    QStyleOptionGroupBox title;
    title.initFrom(TurretFrame);
    title.text = TurretFrame->title();
    title.lineWidth = 1;
    title.textAlignment = TurretFrame->alignment();
    title.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The style is asked where it draws the title text, because that place differs between styles.
    const QRect text = TurretFrame->style()->subControlRect(QStyle::CC_GroupBox, &title, QStyle::SC_GroupBoxLabel, TurretFrame);
    const QMargins margins = columns->contentsMargins();
    // The table's own frame lies left of its first column and is taken off: a title text at 9 with
    // a frame of 1 gives a margin of 8. The margin is kept from going below 0.
    columns->setContentsMargins(std::max(0, text.left() - TurretList->frameWidth()), margins.top(), margins.right(),
                                margins.bottom());

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    controls.Add(SlctPanel, buttons, nullptr).Named("SlctPanel");
    auto* slct = new QHBoxLayout(SlctPanel);
    Button(controls.Add(Selectool, slct, "Select Tool").Named("Selectool").On(&QPushButton::clicked, &StandardTurretPanel::Selectool_Click));
    Button(controls.Add(Removetool, slct, "Remove Tool").Named("Removetool").On(&QPushButton::clicked, &StandardTurretPanel::Removetool_Click));
    buttons->addStretch(1);
    controls.Add(TurretPanel, buttons, nullptr).Named("TurretPanel");
    auto* okCancel = new QHBoxLayout(TurretPanel);
    Button(controls.Add(TurretOk, okCancel, "Ok").Named("TurretOk").On(&QPushButton::clicked, &StandardTurretPanel::TurretOk_Click));
    Button(controls.Add(TurretCncl, okCancel, "Cancel").Named("TurretCncl").On(&QPushButton::clicked, &StandardTurretPanel::TurretCncl_Click));
    outer->addStretch(1);

    for (QWidget* w : std::initializer_list<QWidget*>{Prompt, NameFrame, ListFrame, ListSngl, ListMult, TrtDsc,
                                                      TurretFrame, SlctPanel, TurretPanel})
        w->hide();
}

// Ends an action by giving the menus back. Without a callback set, it does nothing.
void StandardTurretPanel::Enable() {
    if (EnableMenus) EnableMenus();
}

// Makes one pair of buttons answer Enter and Esc. The old default is cleared first, so two stages
// do not both hold it; two nulls leave both keys without a button.
void StandardTurretPanel::SetButtons(QPushButton* defaultButton, QPushButton* cancelButton) {
    if (default_) default_->setDefault(false);
    default_ = defaultButton;
    cancel_ = cancelButton;
    if (default_) default_->setDefault(true);
}

void StandardTurretPanel::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QPushButton* button = enter ? default_ : event->key() == Qt::Key_Escape ? cancel_ : nullptr;
    // A button in a hidden stage is not pressed. The key then goes on to the base class, as does
    // any key other than Enter and Esc.
    if (button && button->isVisible()) {
        button->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool StandardTurretPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != NameBox) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn && !NameBox->text().isEmpty()) {
        // After the focus change itself, which would otherwise place the cursor.
        QTimer::singleShot(0, NameBox, [box = NameBox] { box->selectAll(); });
    }
    if (event->type() == QEvent::KeyPress) {
        // Nothing typed vanishes: Ok refuses a name with the rule it breaks.
        const int key = NameKeyOf(*static_cast<QKeyEvent*>(event));
        // Returning true keeps a refused key from the box. The length of the selection goes along
        // because a typed character replaces the selected ones.
        if (key != kNoCharacter && !NameKeyPasses(ui_, key, kNameKeys, TrimBlanks(FromQString(NameBox->text())),
                                                  static_cast<int>(NameBox->selectedText().size())))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The menu and the chooser --------------------------------------------------------------

void StandardTurretPanel::TurretItem_Click(int index) {
    const TurretMenuAction* action = TurretMenuActionOf(index);
    // An unknown index leaves before the menus are turned off, so no Enable is needed here.
    if (action == nullptr) return;
    TurretWindowState& t = state_.Turrets;
    StartWorkingTurret(suite_, t);
    // From here on the menus stay off, also after this method returns with a stage open. The Ok
    // and Cancel handlers of that stage, or the failure paths below, turn them on again.
    if (DisableMenus) DisableMenus();
    t.TurretMode = action->Mode;
    if (action->NewName) {
        NameBox->clear();
        SetButtons(NameOk, NameCncl);
        NameFrame->setTitle(action->Caption);
        NameFrame->show();
        Prompt->setText("Enter New\nTurret Name");
        Prompt->show();
        NameBox->setFocus();
        return;
    }
    QListWidget* list = action->SeveralTurrets ? ListMult : ListSngl;
    list->clear();
    // Filled in step with the list widget, so that row n of the list is entry n here. ListOk_Click
    // relies on this to turn a row into a turret.
    t.TurretEntries.clear();
    const auto saved = ReadSavedTurrets(suite_.Material.TurretBase + "lkp");
    if (!saved) {
        Tell(ui_, saved.Failure().Text());
        Enable();
        return;
    }
    for (const TurretIndexEntry& e : *saved) {
        list->addItem(ToQString(e.Name));
        t.TurretEntries.push_back(e);
    }
    // The chooser is not shown yet at this point, so an empty index needs only the message and the
    // menus back.
    if (t.TurretEntries.empty()) {
        Tell(ui_, "No Saved Turrets !", true);
        Enable();
        return;
    }
    if (!action->SeveralTurrets) list->setCurrentRow(0);
    list->show();
    SetButtons(ListOk, ListCncl);
    ListFrame->setTitle(action->Caption);
    ListFrame->show();
    Prompt->setText("");
    Prompt->hide();
    list->setFocus();
    if (action->SeveralTurrets) {
        // After the focus, which would make the first row current: the user picks what goes.
        list->selectionModel()->clearCurrentIndex();
        list->clearSelection();
    }
}

void StandardTurretPanel::HideChooser() {
    Prompt->hide();
    ListFrame->hide();
    ListSngl->hide();
    ListMult->hide();
    SetButtons(nullptr, nullptr);
}

void StandardTurretPanel::ListOk_Click() {
    // Hiding the lists does not change their rows or selection, so both can still be read below.
    HideChooser();
    TurretWindowState& t = state_.Turrets;
    if (t.TurretMode == kDeleteTurret) {
        BusyPointer busy(ui_);
        std::vector<TurretIndexEntry> selected;
        // The row is checked against both the list and the entries, so a difference in length
        // cannot index past either.
        for (int row = 0; row < ListMult->count() && row < static_cast<int>(t.TurretEntries.size()); ++row)
            if (ListMult->item(row)->isSelected()) selected.push_back(t.TurretEntries[static_cast<std::size_t>(row)]);
        DeleteTurrets(suite_, ui_, selected);
        Enable();
        return;
    }
    const int row = ListSngl->currentRow();
    // No current row gives -1. The action then ends with a beep, and the chooser stays closed.
    if (row < 0 || row >= static_cast<int>(t.TurretEntries.size())) {
        ui_.Beep();
        Enable();
        return;
    }
    t.CurrentTurret = t.TurretEntries[static_cast<std::size_t>(row)];
    switch (t.TurretMode) {
        case kDuplicateTurret:
            // The new mode tells NameOk_Click that the name is for a copy. CurrentTurret stays the
            // source, and its name is offered as the text to change.
            t.TurretMode = kNameTurretCopy;
            NameBox->setText(ToQString(TrimBlanks(t.CurrentTurret.Name)));
            SetButtons(NameOk, NameCncl);
            NameFrame->setTitle("Duplicate Turret");
            NameFrame->show();
            Prompt->setText("");
            Prompt->hide();
            NameBox->setFocus();
            NameBox->selectAll();
            return;
        // There is no Enable here: LoadTurret calls it on failure, and otherwise the turret
        // panel's Ok or Cancel does. A saved turret is loaded with 4 inch decimals, a new one with
        // 3.
        case kEditTurret: LoadTurret(4); return;
        case kPrintTurret:
            if (Print) {
                // Captured by value, so the print job keeps its turret even when CurrentTurret is
                // changed later.
                const TurretIndexEntry turret = t.CurrentTurret;
                Print([this, turret](Printer& printer) { return PrintTurret(printer, ui_, suite_, turret); });
            }
            Enable();
            return;
        default: Enable(); return;
    }
}

void StandardTurretPanel::ListCncl_Click() {
    HideChooser();
    Enable();
}

// ---- The name entry ----------------------------------------------------------------------

void StandardTurretPanel::HideNameEntry() {
    Prompt->hide();
    NameFrame->hide();
    SetButtons(nullptr, nullptr);
}

// Brings the entry back with the text as it was typed and selected, so the user can correct it or
// type over it.
void StandardTurretPanel::ShowNameEntryAgain() {
    SetButtons(NameOk, NameCncl);
    NameFrame->show();
    Prompt->show();
    NameBox->setFocus();
    NameBox->selectAll();
}

void StandardTurretPanel::NameOk_Click() {
    // The entry is hidden before the name is checked. Paths that ask again show it anew, and the
    // others need no more tidying up.
    HideNameEntry();
    TurretWindowState& t = state_.Turrets;
    const std::string name = TrimBlanks(FromQString(NameBox->text()));
    if (t.TurretMode == kNameTurretCopy) {
        // Only AskAgain keeps the action open; any other outcome ends it.
        if (NameTurretCopy(suite_, ui_, t.CurrentTurret, name) == CopyNameOutcome::AskAgain) ShowNameEntryAgain();
        else Enable();
        return;
    }
    if (t.TurretMode != kCreateTurret) {
        Enable();
        return;
    }
    // Checked whole, with the rule it breaks: a pasted comma or line end would break the index,
    // and the name stands in the programs made with it.
    if (const std::string why = TurretNameRefusal("Invalid Turret Description !", name); !why.empty()) {
        Tell(ui_, why, true);
        ShowNameEntryAgain();
        return;
    }
    // Read here because TurretItem_Click returns for a new name before it fills TurretEntries.
    const auto entries = ReadTurretEntries(suite_.Material.TurretBase + "lkp");
    if (!entries) {
        Tell(ui_, entries.Failure().Text());
        Enable();
        return;
    }
    // The turret gets its name and number before LoadTurret, which reads the shared state and
    // shows this name above the table.
    t.CurrentTurret = {name, FindTurretNumber(*entries, name, false)};
    LoadTurret(3);
}

void StandardTurretPanel::NameCncl_Click() {
    HideNameEntry();
    Enable();
}

// ---- The turret panel --------------------------------------------------------------------

bool StandardTurretPanel::LoadTurret(int inchDecimals) {
    auto rows = LoadTurretRows(suite_, state_.Turrets, inchDecimals);
    if (!rows) {
        Tell(ui_, rows.Failure().Text());
        Enable();
        return false;
    }
    table_->SetRows(std::move(*rows));
    // The range depends on the rows just set. It comes before the value, since a scroll bar clamps
    // its value to its range.
    TurretBar->setRange(0, rows_.ScrollMaximum());
    TurretBar->setValue(0);
    // Setting the current index calls TurretList_Click through the selection model. The flag lets
    // it record the row but stops it from moving the bar and the focus.
    state_.Turrets.ListUpdateFlag = true;
    TurretList->selectionModel()->setCurrentIndex(table_->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Set directly as well, because an empty table has no valid first index and gives no click;
    // the current row is then -1.
    rows_.SetCurrentRow(rows_.RowCount() > 0 ? 0 : -1);
    state_.Turrets.ListUpdateFlag = false;
    TurretFrame->show();
    TrtDsc->setText(ToQString(TrimBlanks(state_.Turrets.CurrentTurret.Name)));
    TrtDsc->show();
    SlctPanel->show();
    SetButtons(TurretOk, TurretCncl);
    TurretPanel->show();
    TurretList->setFocus();
    return true;
}

void StandardTurretPanel::FocusList() {
    TurretList->setFocus();
    SetButtons(TurretOk, TurretCncl);
}

void StandardTurretPanel::TurretList_Click(int row) {
    rows_.SetCurrentRow(row);
    // The row is recorded before this test, so rows_ also follows selections made by the program.
    if (state_.Turrets.ListUpdateFlag) return;
    TurretBar->setValue(TurretList->verticalScrollBar()->value());
    TurretList->setFocus();
}

void StandardTurretPanel::TurretList_DblClick() {
    TurretBar->setValue(TurretList->verticalScrollBar()->value());
    Selectool_Click();
}

void StandardTurretPanel::TurretBar_Change(int value) {
    rows_.SetTopRow(value);
    // The view gets the top row that rows_ holds after the change, not the raw value. The view's
    // scroll bar in turn sets TurretBar, and the exchange ends there because a scroll bar emits
    // nothing when its value stays the same.
    TurretList->verticalScrollBar()->setValue(rows_.TopRow());
}

void StandardTurretPanel::Selectool_Click() {
    const int row = rows_.CurrentRow();
    const auto& types = state_.Turrets.Turret.TurretStationTypes;
    if (row >= 0 && row < static_cast<int>(types.size())) {
        // The station type goes to the chooser through the shared state, and the chosen tool comes
        // back in the same place.
        state_.ChosenToolEntity.Tool.Station.TypeNumber = types[static_cast<std::size_t>(row)];
        {
            // The inner block destroys the chooser before its choice is read below.
            TrtTol chooser(suite_, state_, ui_, this);
            chooser.Form_Load();
            chooser.exec();
        }
        // A cancelled choice, or a tool for another station type, changes nothing.
        if (const auto texts = AcceptChosenTool(suite_, state_.Turrets, row, state_.ChosenToolEntity.Tool))
            table_->SetToolTexts(row, *texts);
    }
    FocusList();
}

void StandardTurretPanel::Removetool_Click() {
    const int row = rows_.CurrentRow();
    // RemoveStationTool works on the shared turret and returns the texts for the row, so the table
    // and the turret change together. With no current row, nothing happens.
    if (row >= 0 && row < rows_.RowCount()) table_->SetToolTexts(row, RemoveStationTool(state_.Turrets, row));
    FocusList();
}

// Hides the widgets and drops the Enter and Esc buttons, but leaves the rows and the shared turret
// as they are.
void StandardTurretPanel::HideTurretPanel() {
    TrtDsc->hide();
    TurretFrame->hide();
    Prompt->setText("");
    Prompt->hide();
    SlctPanel->hide();
    TurretPanel->hide();
    SetButtons(nullptr, nullptr);
}

void StandardTurretPanel::TurretOk_Click() {
    // Another program's step on the turrets is waited for, and what a dead one left settled and
    // told, before the index's turn is held; given up, or a note kept, the turret stays open.
    const Status saved = SaveTurret(suite_, ui_, state_.Turrets, rows_.Rows());
    // AlreadyShown marks a failure the user has been told of, so the message does not appear
    // twice.
    if (!saved) {
        // Not saved: the turret stays open to be saved again or left.
        if (!saved.AlreadyShown) Tell(ui_, saved.Text());
        FocusList();
        return;
    }
    HideTurretPanel();
    Enable();
}

// Leaves without calling SaveTurret, so changes made in the table are not written from here.
void StandardTurretPanel::TurretCncl_Click() {
    HideTurretPanel();
    Enable();
}

}  // namespace tarnivex
