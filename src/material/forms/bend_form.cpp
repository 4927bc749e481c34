/*
 * Builds the bend-allowance window, the dialog that asks for one value and the dialog that deletes
 * equations. The windows share a BendModule: edits change its records, and the grid cells are
 * texts made from those values. AskValue passes the prompt, text and mode to InputForm through the
 * module and reads the answer back from there. The BendForm and EquationForm constructors only
 * create widgets, so Form_Load has to run before either is shown. Failed writes are reported to
 * the user, and the window stays open with the values it has.
 */
#include "material/forms/bend_form.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/forms/list_fill.h"
#include "platform/qt/qt_text.h"
#include "common/forms/form_rows.h"
#include "common/list_selection.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "tooling/bend_equation.h"
#include "material/forms/tool_settings.h"
#include "material/material_lists.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

constexpr int kLastRow = kLastBendRow;

// Selects the box's whole text when it gets the focus and passes typed keys through the filter of
// `mode`. True when the key is swallowed.
bool FilterBox(Ui& ui, QLineEdit* edit, QEvent* event, int mode) {
    if (event->type() == QEvent::FocusIn) {
        // After the line edit's own focus handling, which would undo the selection.
        if (!edit->text().isEmpty()) QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        // The event is let through, because the box still needs it for its own focus handling.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int code = TypedKeyCode(*static_cast<QKeyEvent*>(event));
    // Code 0 goes to the box unfiltered, while a negative code is refused with a beep without
    // asking FilterKeyAscii.
    if (code == 0) return false;
    if (code < 0) {
        ui.Beep();
        return true;
    }
    // The filter sees the text as it is before the key takes effect, and the length of the
    // selection the key would replace. A result of 0 swallows the key; otherwise the original
    // event goes on to the box.
    return FilterKeyAscii(ui, code, mode, TrimBlanks(FromQString(edit->text())),
                          static_cast<int>(edit->selectedText().size())) == 0;
}

}  // namespace

// ---- Value dialog ------------------------------------------------------------------------

InputForm::InputForm(BendModule& module, Ui& ui, QWidget* parent) : QDialog(parent), module_(module), ui_(ui) {
    setWindowTitle("Bend Allowances");
    FormRows<InputForm> rows(this);
    auto* column = new QVBoxLayout(this);
    // Prompt and text are read once, here, so the module must be filled before the dialog is
    // constructed.
    rows.Add(InputLabel, column, nullptr)->setText(ToQString(module_.InputPrompt));
    rows.Add(InptBox, column, nullptr)->setText(ToQString(module_.InputText));
    InptBox->installEventFilter(this);
    rows.Add(ButtonPanel, column, nullptr);
    auto* buttons = new QHBoxLayout(ButtonPanel);
    rows.Add(InptOk, buttons, "Ok").On(&QPushButton::clicked, &InputForm::InptOk_Click);
    rows.Add(InptCncl, buttons, "Cancel").On(&QPushButton::clicked, &InputForm::InptCncl_Click);
    InptOk->setDefault(true);
    InptOk->setAutoDefault(true);
    // Without this, Cancel would become the default button on getting the focus, and Enter would
    // no longer mean Ok.
    InptCncl->setAutoDefault(false);
    InptBox->setFocus();
}

void InputForm::InptOk_Click() {
    module_.InputText = TrimBlanks(FromQString(InptBox->text()));
    if (const std::string refusal = BendInputRefusal(module_, module_.InputText); !refusal.empty()) {
        // A refused text leaves InputMode alone and the dialog open, so the same key filter
        // applies to the next attempt.
        Tell(ui_, refusal, true);
        InptBox->setFocus();
        return;
    }
    // Until this point InputMode holds the key-filter mode that eventFilter uses; only an accepted
    // text replaces it with the result.
    module_.InputMode = kBendInputGiven;
    accept();
}

void InputForm::InptCncl_Click() {
    module_.InputMode = kBendInputCancelled;
    reject();
}

bool InputForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == InptBox) {
        // Escape is the Cancel button's.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // QDialog's own handling of Escape would reject the dialog without setting InputMode
            // to cancelled.
            InptCncl_Click();
            return true;
        }
        if (FilterBox(ui_, InptBox, event, module_.InputMode)) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Uses `mode` in both directions: it goes in as the key filter's mode and comes back as the
// dialog's result. The returned number is worked out after Cancel as well, so a caller has to test
// `mode` before using it.
double AskValue(BendModule& module, Ui& ui, QWidget* parent, const std::string& prompt, std::string& text,
                std::int16_t& mode) {
    module.InputPrompt = prompt;
    module.InputText = text;
    module.InputMode = mode;
    {
        InputForm form(module, ui, parent);
        form.exec();
    }
    text = module.InputText;
    mode = module.InputMode;
    return LeadingNumber(text);
}

// ---- Deleting equations ------------------------------------------------------------------

EquationForm::EquationForm(const Suite& suite, Ui& ui, QWidget* parent) : QDialog(parent), suite_(suite), ui_(ui) {
    setWindowTitle("Bend Allowance Equations");
    FormRows<EquationForm> rows(this);
    auto* column = new QVBoxLayout(this);
    rows.Add(ListLabel, column, "Delete Equations");
    rows.Add(EquationList, column, nullptr)->setSelectionMode(QAbstractItemView::MultiSelection);
    rows.Add(ListPanel, column, nullptr);
    auto* buttons = new QHBoxLayout(ListPanel);
    rows.Add(ListOk, buttons, "Ok").On(&QPushButton::clicked, &EquationForm::ListOk_Click);
    rows.Add(ListCncl, buttons, "Cancel").On(&QPushButton::clicked, &EquationForm::ListCncl_Click);
}

void EquationForm::Form_Load() {
    const ListFill fill = FillFinishList(suite_.BendEquationPath, "", true, kSelectFirst);
    ApplyListFill(EquationList, fill);
    // Filling selects the first entry; clearing that means nothing is deleted unless the user
    // picks it. The current item stays, which is why ListOk_Click also asks whether it is
    // selected.
    EquationList->clearSelection();
}

void EquationForm::ListOk_Click() {
    std::vector<std::string> chosen;
    for (int i = 0; i < EquationList->count(); ++i)
        if (EquationList->item(i)->isSelected()) chosen.push_back(FromQString(EquationList->item(i)->text()));
    // One equation: the question names the entry the cursor rests on when it is chosen.
    const QListWidgetItem* current = EquationList->currentItem();
    // With A and C chosen and the cursor on an unselected B, the name passed on is A, the first
    // one chosen.
    const std::string named = current != nullptr && current->isSelected() ? FromQString(current->text())
                              : chosen.empty()                            ? std::string()
                                                                          : chosen.front();
    // When this returns false the dialog stays open with its selection, so the user can change the
    // choice or cancel.
    if (!ConfirmDeleteEquations(suite_.BendEquationPath, ui_, chosen, named)) {
        EquationList->setFocus();
        return;
    }
    accept();
}

void EquationForm::ListCncl_Click() { reject(); }

// ---- The table window ----------------------------------------------------------------------

BendForm::BendForm(Suite& suite, BendModule& module, Ui& ui, QWidget* parent)
    : QMainWindow(parent), suite_(suite), module_(module), ui_(ui) {
    setWindowTitle("Bend Allowances");
    FileMenu = menuBar()->addMenu("&File");
    ExitItem = FileMenu->addAction("E&xit");
    connect(ExitItem, &QAction::triggered, this, &BendForm::ExitItem_Click);
    EquationItem = menuBar()->addAction("&Equations");
    connect(EquationItem, &QAction::triggered, this, &BendForm::EquationItem_Click);

    FormRows<BendForm> rows(this);
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    rows.Add(BendLabel[0], outer, nullptr);
    auto* middle = new QHBoxLayout;
    outer->addLayout(middle, 1);
    auto* gridColumn = new QVBoxLayout;
    middle->addLayout(gridColumn, 1);
    // " Bend Angle" over the rows' headings, "Die Radius" over the dies: SetBendGrid gives the
    // first the width of the headings' column.
    auto* headings = new QHBoxLayout;
    headings->setSpacing(0);
    gridColumn->addLayout(headings);
    rows.Add(BendLabel[1], headings, " Bend Angle");
    rows.Add(BendLabel[2], headings, "Die Radius");
    headings->addStretch();
    rows.Add(BendGrid, gridColumn, nullptr).On(&QTableWidget::cellDoubleClicked, &BendForm::BendGrid_DblClick);
    // Qt's own headers are hidden because row 0 and column 0 of the grid are ordinary cells that
    // serve as headings.
    BendGrid->horizontalHeader()->hide();
    BendGrid->verticalHeader()->hide();
    BendGrid->setWordWrap(false);
    // Cells cannot be typed into directly; a text changed that way would not reach the record
    // behind it.
    BendGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One unbroken block at a time, which EquationButton_Click can describe by its four edges.
    BendGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    BendGrid->setMinimumSize(480, 360);

    auto* side = new QVBoxLayout;
    middle->addLayout(side);
    rows.Add(CellFrame, side, nullptr);
    auto* cellColumn = new QVBoxLayout(CellFrame);
    rows.Add(CellButton, cellColumn, "Edit Cell").On(&QPushButton::clicked, &BendForm::CellButton_Click);
    rows.Add(DieFrame, side, "Dies");
    // Two buttons of one width side by side; the second's caption takes two lines.
    auto* dieRow = new QHBoxLayout(DieFrame);
    // Entry 0 is a filler, so that the index of a caption, its button and the argument of
    // DieButton_Click are the same number.
    const char* dieCaptions[] = {nullptr, "Add Die", kRemoveDieCaption};
    for (int i = 1; i <= 2; ++i) {
        const auto at = static_cast<std::size_t>(i);
        rows.Add(DieButton[at], dieRow, dieCaptions[at]).On(&QPushButton::clicked, [this, i] { DieButton_Click(i); });
        dieRow->setStretchFactor(DieButton[at], 1);
    }
    // The one-line "Add Die" is raised to the height that the two-line caption needs.
    DieButton[1]->setMinimumHeight(DieButton[2]->sizeHint().height());
    rows.Add(ParameterFrame, side, "Parameters");
    auto* parameterColumn = new QVBoxLayout(ParameterFrame);
    const char* parameters[] = {" P1 = Material Thickness ", " P2 = Die Radius ", " P3 = Bend Angle "};
    for (std::size_t i = 0; i < ParamLabel.size(); ++i) rows.Add(ParamLabel[i], parameterColumn, parameters[i]);
    side->addStretch();

    rows.Add(EquationFrame, outer, "Equation");
    auto* equationGrid = new QGridLayout(EquationFrame);
    rows.Add(EquationLabel[0], equationGrid, "Bend Allowance =", {0, 0});
    rows.Add(EquationCombo, equationGrid, nullptr, {0, 1, 1, 5});
    EquationCombo->setEditable(true);
    EquationCombo->setInsertPolicy(QComboBox::NoInsert);
    // Typed keys reach the combo box, which hands them to its box without the box's filters.
    EquationCombo->installEventFilter(this);
    EquationCombo->lineEdit()->installEventFilter(this);
    rows.Add(EquationLabel[1], equationGrid, "Apply to", {1, 0});
    const char* targets[] = {"Cell", "Selection", "Die", "Angle", "All"};
    // The number i is at once the button's index, its grid column and the target handed to
    // EquationTargets; only the caption array starts at 0.
    for (int i = 1; i <= 5; ++i)
        rows.Add(EquationButton[static_cast<std::size_t>(i)], equationGrid, targets[i - 1], {1, i})
            .On(&QPushButton::clicked, [this, i] { EquationButton_Click(i); });
    setCentralWidget(central);
}

void BendForm::Form_Load() {
    BendLabel[0]->setText(ToQString(module_.MaterialName + "   (" + FormatDecimal(module_.MaterialThickness, 2) + " mm)"));
    SetBendGrid();
    FillEquations("");
    BendGrid->setFocus();
}

// Counts row by row: with 4 columns, row 2 and column 3 give 11. The index of a cell changes when
// a die is added or removed, because the column count does.
int BendForm::CellIndex(int row, int column) const { return row * BendGrid->columnCount() + column; }

// A cell that has no item yet reads as empty text.
std::string BendForm::CellText(int row, int column) const {
    const QTableWidgetItem* item = BendGrid->item(row, column);
    return item == nullptr ? std::string() : FromQString(item->text());
}

// Creates the item on first use and afterwards changes only its text, so flags and background are
// set once. The table owns the item after setItem, and the row and column must exist by then.
void BendForm::SetCell(int row, int column, const std::string& text) {
    QTableWidgetItem* item = BendGrid->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        if (row == 0 || column == 0) {
            // The fixed row and column: headings, never chosen as part of a block.
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(palette().button());
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        BendGrid->setItem(row, column, item);
    }
    item->setText(ToQString(text));
}

int BendForm::ColumnWidth(int least, const std::vector<std::string>& texts) const {
    // The grid's font as it is shown (polishing may give views a font of their own).
    BendGrid->ensurePolished();
    const QFontMetrics fm = BendGrid->fontMetrics();
    // The text's margins in its cell, and the grid line the cell gives up.
    const int margin = 2 * (BendGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, BendGrid) + 1) +
                       (BendGrid->showGrid() ? 1 : 0);
    // With a focus margin of 2 and the grid shown, the margin is 2 * 3 + 1 = 7: a text of 60
    // pixels asks for 67, while one of 40 asks for 47 and gets `least` if that is 60.
    int width = least;
    for (const std::string& text : texts) width = std::max(width, fm.size(0, ToQString(text)).width() + margin);
    return width;
}

void BendForm::SetRowLabels() {
    std::vector<std::string> headings;
    for (int row = 0; row <= kLastRow; ++row) headings.push_back(BendRowHeading(row));
    const int width = ColumnWidth(kRowLabelWidth, headings);
    BendGrid->setColumnWidth(0, width);
    // The frame's width is added because the columns begin inside the grid's frame, while the
    // label begins at its outer edge.
    BendLabel[1]->setFixedWidth(BendGrid->frameWidth() + width);
    for (int row = 0; row <= kLastRow; ++row) SetCell(row, 0, headings[static_cast<std::size_t>(row)]);
}

void BendForm::SetBendGrid() {
    // Read before clear(), which resets the model and with it the current cell.
    const int row = BendGrid->currentRow(), column = BendGrid->currentColumn();
    BendGrid->clear();
    BendGrid->setRowCount(kBendGridRows);
    BendGrid->setColumnCount(module_.DieCount + 1);
    // Needs the row and column counts set just above, since SetCell can only fill cells that
    // exist.
    SetRowLabels();
    for (int c = 1; c <= module_.DieCount; ++c) {
        const BendRecord& die = module_.BendTable[static_cast<std::size_t>(c - 1)];
        std::vector<std::string> texts{BendDieHeading(module_, c), BendCellText(die.PositionConstant)};
        // Row 1 shows the position constant in the place of Allowance[0], so row r shows
        // Allowance[r - 1]: row 2 is element 1, the value for 5 degrees. Element 0 has no row of
        // its own.
        for (int r = 2; r <= kLastRow; ++r) texts.push_back(BendCellText(die.Allowance[static_cast<std::size_t>(r - 1)]));
        for (int r = 0; r <= kLastRow; ++r) SetCell(r, c, texts[static_cast<std::size_t>(r)]);
        BendGrid->setColumnWidth(c, ColumnWidth(kDieColumnWidth, texts));
    }
    // The current cell stays where it was while it still exists; at first it is the first value.
    const int last = BendGrid->columnCount() - 1;
    // If the last of 3 dies was current and is removed, column 3 becomes column 2. With no dies
    // left it becomes column 0, a heading, which CellButton_Click refuses.
    BendGrid->setCurrentCell(row < 0 ? 1 : row, column < 0 ? std::min(1, last) : std::min(column, last));
}

// Speaks up only on failure. The changed value then stays in the module and in the grid.
void BendForm::Save() {
    if (Status saved = SaveBendTable(module_); !saved) Tell(ui_, WriteFailureText(module_.BendFilePath, saved));
}

void BendForm::FillEquations(const std::string& selected) {
    // An empty `selected` leaves no entry chosen; otherwise the refilled list is asked to select
    // that equation again.
    ApplyListFill(EquationCombo, FillFinishList(suite_.BendEquationPath, selected, true, selected.empty() ? kSelectNone : kSelectCurrent));
}

void BendForm::StoreValue(int row, int column, double value) {
    // Column 1 is BendTable[0]. Row and column must both be at least 1, since a heading's 0 would
    // turn into a huge index.
    BendRecord& die = module_.BendTable[static_cast<std::size_t>(column - 1)];
    if (row == 1) die.PositionConstant = static_cast<float>(value);
    else die.Allowance[static_cast<std::size_t>(row - 1)] = static_cast<float>(value);
    ShowValue(row, column, value);
}

void BendForm::ShowValue(int row, int column, double value) {
    const std::string text = BendCellText(value);
    SetCell(row, column, text);
    // A column grows to show a wider value whole.
    BendGrid->setColumnWidth(column, std::max(BendGrid->columnWidth(column), ColumnWidth(kDieColumnWidth, {text})));
}

void BendForm::CellButton_Click() {
    const int row = BendGrid->currentRow(), column = BendGrid->currentColumn();
    // Covers the heading row and column as well as a grid without a current cell, where the index
    // is -1.
    if (row < 1 || column < 1) {
        ui_.Beep();
        return;
    }
    std::string text = TrimBlanks(CellText(row, column));
    std::int16_t mode = kBendValueKeys;
    const double value = AskValue(module_, ui_, this, row == 1 ? "Bend Position Constant" : "Bend Allowance", text, mode);
    // Rounded to float before it is stored and shown, so the cell has the same text now as when
    // SetBendGrid later rebuilds it from the record.
    if (mode == kBendInputGiven) StoreValue(row, column, static_cast<float>(value));
    // Saved after Cancel too: the file always matches the window.
    Save();
    BendGrid->setFocus();
}

void BendForm::BendGrid_DblClick() { CellButton_Click(); }

void BendForm::DieButton_Click(int index) {
    if (index == 1) {
        std::string text = "0.0";
        std::int16_t mode = kNewDieKeys;
        const double radius = AskValue(module_, ui_, this, "New Die - Radius", text, mode);
        if (mode == kBendInputGiven) {
            if (Status added = AddDie(module_, static_cast<float>(radius)); !added) Tell(ui_, WriteFailureText(module_.BendFilePath, added));
            // Rebuilt even when a failure was reported, so the grid follows the dies the module
            // holds. A cancelled dialog leaves the grid alone.
            SetBendGrid();
        }
    } else if (index == 2 && module_.DieCount > 0) {
        const int column = BendGrid->currentColumn();
        // The range test comes first, so no question is asked while the current cell is in the
        // headings' column.
        if (column >= 1 && column <= module_.DieCount &&
            AskYesNo(ui_, "Remove " + CellText(0, column) + " Die ?")) {
            // RemoveDie is given the radius, not the column: grid column 3 passes the radius of
            // BendTable[2].
            if (Status removed = RemoveDie(module_, module_.BendTable[static_cast<std::size_t>(column - 1)].Radius); !removed)
                Tell(ui_, WriteFailureText(module_.BendFilePath, removed));
            SetBendGrid();
        }
    }
    BendGrid->setFocus();
}

void BendForm::EquationButton_Click(int index) {
    const int row = BendGrid->currentRow(), column = BendGrid->currentColumn();
    // Starts as the current cell alone, so the block is valid without a selection. A current cell
    // at row 3, column 2 and a selection of rows 3 to 5, columns 2 to 4 give 3, 5, 2, 4.
    BendBlock block{row, row, column, column};
    // The block reaches from the current cell to the far corner of the selection.
    for (const QTableWidgetSelectionRange& range : BendGrid->selectedRanges()) {
        block.Top = std::min(block.Top, range.topRow());
        block.Bottom = std::max(block.Bottom, range.bottomRow());
        block.Left = std::min(block.Left, range.leftColumn());
        block.Right = std::max(block.Right, range.rightColumn());
    }
    const std::string equation = TrimBlanks(FromQString(EquationCombo->currentText()));
    const BendEquationRun run = ApplyBendEquation(module_, suite_.BendEquationPath, equation,
                                                  EquationTargets(index, {row, column}, block, module_.DieCount));
    // ShowValue rather than StoreValue, and no call to Save: the run was given the module and
    // brings back the outcome of its own save.
    for (const BendCellValue& v : run.Values) ShowValue(v.Cell.Row, v.Cell.Column, v.Value);
    if (!run.TableSaved) Tell(ui_, WriteFailureText(module_.BendFilePath, run.TableSaved));
    if (!run.ListUpdated) Tell(ui_, WriteFailureText(suite_.BendEquationPath, run.ListUpdated));
    // The list may have changed during the run, so it is read again with the applied equation
    // selected.
    FillEquations(equation);
    BendGrid->setFocus();
}

void BendForm::EquationItem_Click() {
    // Taken before the dialog opens, because refilling the combo box afterwards replaces its
    // contents. The refill happens after Cancel too.
    const std::string remembered = TrimBlanks(FromQString(EquationCombo->currentText()));
    {
        EquationForm form(suite_, ui_, this);
        form.Form_Load();
        form.exec();
    }
    FillEquations(remembered);
}

// Goes through closeEvent, so the menu and the window's own close button end in the same Unloaded
// signal.
void BendForm::ExitItem_Click() { close(); }

void BendForm::closeEvent(QCloseEvent* event) {
    event->accept();
    emit Unloaded();
}

bool BendForm::eventFilter(QObject* watched, QEvent* event) {
    // The inner box is watched for focus and keys, the combo box for keys alone; its other events
    // pass untouched. In both cases FilterBox works on the inner box, which holds the text and the
    // selection.
    const bool box = watched == EquationCombo->lineEdit() || (watched == EquationCombo && event->type() == QEvent::KeyPress);
    if (box && FilterBox(ui_, EquationCombo->lineEdit(), event, kEquationKeys)) return true;
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarnivex
