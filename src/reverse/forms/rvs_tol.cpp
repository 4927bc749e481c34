/*
 * Leads the user through a chain of dependent lists: the shape decides the sizes, the size decides
 * the stations, and the station decides whether an angle is typed or picked. A change in one list
 * empties those after it and refills the next. filling_ and the three remembered indexes keep the
 * handlers still while the code itself changes a list. Form_Load must run before the first
 * showing, which fills the lists once; InptOk_Click then checks the choices in the same order and
 * builds the tool.
 */
#include "reverse/forms/rvs_tol.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "common/angles.h"
#include "common/forms/dialog_support.h"
#include "common/forms/form_rows.h"
#include "platform/qt/qt_text.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/entity_helpers.h"
#include "platform/ui.h"
#include "reverse/tool_choice.h"

namespace tarnivex::reverse {
namespace {

// Fills a drop-down list with nothing selected. Qt would select the first entry added and
// report each change; here only a selection made afterwards counts as a choice.
void FillList(QComboBox* box, const std::vector<std::string>& items, const std::vector<std::int32_t>& data = {}) {
    // The blocker lasts until the function returns, so neither the additions nor the reset to -1
    // reaches a handler.
    const QSignalBlocker block(box);
    box->clear();
    // data may be shorter than items: an entry without a number gets an invalid QVariant, which
    // toInt() reads as 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        box->addItem(ToQString(items[i]), i < data.size() ? QVariant(data[i]) : QVariant());
    box->setCurrentIndex(-1);
}

}  // namespace

RvsTol::RvsTol(Suite& suite, Ui& ui, ReverseState& state, QWidget* parent)
    : QDialog(parent), suite_(suite), ui_(ui), state_(state) {
    setObjectName("RvsTol");
    setWindowTitle("Tooling");
    FormRows<RvsTol> rows(this);
    auto* layout = new QVBoxLayout(this);
    // One line a prompt and its list, each hidden until the choice comes to it.
    const auto line = [&](int i, const char* caption) {
        auto* box = new QHBoxLayout();
        layout->addLayout(box);
        rows.Add(Prompt[i], box, caption)->setMinimumWidth(90);
        Prompt[i]->hide();
        return box;
    };
    rows.Add(ShapeList, line(1, "Tool Shape :"), nullptr, 1)
        .On(&QComboBox::currentIndexChanged, [this](int) { ShapeList_Click(); })
        ->hide();
    rows.Add(SizeList, line(2, "Tool Size :"), nullptr, 1)
        .On(&QComboBox::currentIndexChanged, [this](int) { SizeList_Click(); })
        ->hide();
    rows.Add(StnList, line(3, "Station :"), nullptr, 1)
        .On(&QComboBox::currentIndexChanged, [this](int) { StnList_Click(); })
        ->hide();
    QHBoxLayout* angle = line(4, "Angle :");
    rows.Add(AngList, angle, nullptr, 1)->hide();
    // The angle box shares the angle list's place; at most one of them shows.
    rows.Add(AngBox, angle, nullptr, 1)->hide();
    new KeyFilter(AngBox, ui_, 6);
    AngBox->installEventFilter(this);
    // The lines open downward; the room they leave stays above the buttons.
    layout->addStretch(1);
    auto panel = rows.Add(ButtonPanel, layout, nullptr);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* buttons = new QHBoxLayout(ButtonPanel);
    rows.Add(InptOk, buttons, "Ok").On(&QPushButton::clicked, &RvsTol::InptOk_Click);
    rows.Add(InptCncl, buttons, "Cancel").On(&QPushButton::clicked, &RvsTol::InptCncl_Click);
    ButtonPanel->hide();
    resize(360, 220);
}

// Clears ToolChoice up front, so that Cancel leaves it cleared. AngBox starts at 0, the text
// InptOk_Click reads if the user types no angle.
void RvsTol::Form_Load() {
    ClearEntity(state_.ToolChoice);
    FillList(ShapeList, {});
    FillList(SizeList, {});
    FillList(StnList, {});
    FillList(AngList, {});
    Prompt[4]->setText(ToQString(std::string("Angle") + static_cast<char>(176) + " :"));
    AngBox->setText("0");
}

void RvsTol::Form_GotFocus() {
    if (filled_) return;
    filled_ = true;
    filling_ = true;
    std::vector<std::string> shapes;
    shapeLetters_.clear();
    // Row i of ShapeList belongs to shapeLetters_[i]. Both must be complete before FillSizeList is
    // called, because CurrentLetter finds the letter through the selected row.
    for (const ToolShape& shape : kToolShapes) {
        shapes.emplace_back(shape.Text);
        shapeLetters_.push_back(shape.Letter);
    }
    FillList(ShapeList, shapes);
    ShapeList->setCurrentIndex(0);  // its handler stays still: the lists are filling
    const SizeListFill sizes = FillSizeList(suite_.Material.ToolBase, CurrentLetter(), SizeRounding::Opening,
                                            suite_.InchDisplay);
    FillList(SizeList, sizes.Items, sizes.RecordNumbers);
    if (!sizes.Failure) Tell(ui_, sizes.Failure.Text());
    Prompt[1]->show();
    ShapeList->show();
    Prompt[2]->show();
    SizeList->show();
    SizeList->setEnabled(true);
    Prompt[3]->show();
    StnList->show();
    StnList->setEnabled(false);
    filling_ = false;
    // The handlers compare against these values. Here they become 0, -1 and -1: first shape
    // chosen, no size, no station. Picking size row 0 afterwards therefore counts as a change.
    shapeIndex_ = ShapeList->currentIndex();
    sizeIndex_ = SizeList->currentIndex();
    stationIndex_ = StnList->currentIndex();
    InptOk->setDefault(true);
    ButtonPanel->show();
}

void RvsTol::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_GotFocus();
}

char RvsTol::CurrentLetter() const {
    const int i = ShapeList->currentIndex();
    return i >= 0 && static_cast<std::size_t>(i) < shapeLetters_.size() ? shapeLetters_[static_cast<std::size_t>(i)]
                                                                        : ' ';
}

std::int32_t RvsTol::SelectedRecord() const {
    return SizeList->currentIndex() < 0 ? 0 : SizeList->currentData().toInt();
}

void RvsTol::SetAngleRow(bool box, bool list) {
    Prompt[4]->setVisible(box || list);
    AngBox->setVisible(box);
    AngList->setVisible(list);
}

// Starts the chain again for a new shape. stationPairs_ is emptied together with StnList, since a
// station row is also an index into it. The station list stays disabled until a size is chosen.
void RvsTol::ShapeList_Click() {
    if (filling_ || ShapeList->currentIndex() == shapeIndex_) return;
    FillList(SizeList, {});
    FillList(StnList, {});
    FillList(AngList, {});
    stationPairs_.clear();
    filling_ = true;
    const SizeListFill sizes = FillSizeList(suite_.Material.ToolBase, CurrentLetter(), SizeRounding::ShapeChoice,
                                            suite_.InchDisplay);
    FillList(SizeList, sizes.Items, sizes.RecordNumbers);
    if (!sizes.Failure) Tell(ui_, sizes.Failure.Text());
    Prompt[2]->show();
    SizeList->show();
    SizeList->setEnabled(true);
    Prompt[3]->show();
    StnList->show();
    StnList->setEnabled(false);
    SetAngleRow(false, false);
    filling_ = false;
    shapeIndex_ = ShapeList->currentIndex();
    sizeIndex_ = SizeList->currentIndex();
    stationIndex_ = StnList->currentIndex();
    // A single size is chosen for the user. This must follow the reset of filling_ and the
    // indexes: with sizeIndex_ at -1, the move to row 0 runs SizeList_Click, which fills the
    // stations and may in turn choose a single station.
    if (SizeList->count() == 1) SizeList->setCurrentIndex(0);
}

void RvsTol::SizeList_Click() {
    if (filling_ || SizeList->currentIndex() == sizeIndex_) return;
    FillList(StnList, {});
    FillList(AngList, {});
    filling_ = true;
    const ToolRecord record = ReadShapeRecord(suite_.Material.ToolBase, CurrentLetter(), SelectedRecord());
    const StationListFill stations = FillStationList(suite_, record);
    // Must be replaced together with the StnList rows: station row 2 is later looked up as
    // stationPairs_[2].
    stationPairs_ = stations.Pairs;
    FillList(StnList, stations.Items);
    Prompt[3]->show();
    StnList->show();
    StnList->setEnabled(true);
    SetAngleRow(false, false);
    filling_ = false;
    sizeIndex_ = SizeList->currentIndex();
    stationIndex_ = StnList->currentIndex();
    if (StnList->count() == 1) StnList->setCurrentIndex(0);
}

void RvsTol::StnList_Click() {
    if (filling_ || StnList->currentIndex() == stationIndex_) return;
    FillList(AngList, {});
    filling_ = true;
    const int station = StnList->currentIndex();
    // Shape row 0 is the round tool, which needs no angle, so the angle row stays hidden as
    // SizeList_Click left it. For other shapes the station's TypeClass selects either the box for
    // a typed angle or the list made from the tool record.
    if (ShapeList->currentIndex() > 0 && station >= 0 && static_cast<std::size_t>(station) < stationPairs_.size()) {
        if (IsStation20To99(stationPairs_[static_cast<std::size_t>(station)].TypeClass)) {
            SetAngleRow(true, false);
        } else {
            const ToolRecord record = ReadShapeRecord(suite_.Material.ToolBase, CurrentLetter(), SelectedRecord());
            FillList(AngList, AngleEntries(record));
            SetAngleRow(false, true);
        }
    }
    filling_ = false;
    stationIndex_ = StnList->currentIndex();
    if (AngList->count() == 1) AngList->setCurrentIndex(0);
}

void RvsTol::Refused(const char* text) { Tell(ui_, text, true); }

// Checks from shape to angle and stops at the first missing choice with the dialog still open.
// ToolChoice is written only after the checks have passed.
void RvsTol::InptOk_Click() {
    if (ShapeList->currentIndex() < 0) {
        Refused("Tool Type Must Be Selected !");
        return;
    }
    // Selecting a lone size here can run SizeList_Click, which refills the stations, so the record
    // and the station must be read afterwards.
    if (SizeList->count() == 1) SizeList->setCurrentIndex(0);
    if (SizeList->currentIndex() < 0) {
        Refused("Tool Size Must Be Selected !");
        return;
    }
    const std::int32_t r = SelectedRecord();
    if (StnList->count() == 1) StnList->setCurrentIndex(0);
    const int station = StnList->currentIndex();
    if (station < 0 || static_cast<std::size_t>(station) >= stationPairs_.size()) {
        Refused("Station Type Must Be Selected !");
        return;
    }
    const StationPair pair = stationPairs_[static_cast<std::size_t>(station)];
    // At most one of these is set: index from the typed box or fixed from the list. A round tool
    // leaves both at 0.
    double fixed = 0, index = 0;
    if (ShapeList->currentIndex() == 0) {
        // A round tool has no angle, whatever the station.
    } else if (IsStation20To99(pair.TypeClass)) {
        index = IndexAngleValue(FromQString(AngBox->text()));
    } else {
        if (AngList->count() == 1) AngList->setCurrentIndex(0);
        if (AngList->currentIndex() < 0) {
            Refused("Tool Angle Must Be Selected !");
            return;
        }
        fixed = LeadingNumber(FromQString(AngList->currentText()));
    }
    const ToolRecord record = ReadShapeRecord(suite_.Material.ToolBase, CurrentLetter(), r);
    ClearEntity(state_.ToolChoice);
    state_.ToolChoice.Tool = ChosenTool(record, pair, fixed, index);
    accept();
}

void RvsTol::InptCncl_Click() { QDialog::reject(); }

void RvsTol::reject() { InptCncl_Click(); }

bool RvsTol::eventFilter(QObject* watched, QEvent* event) {
    // The zero timer selects the text after the current event has been handled; a mouse press that
    // gave the focus would otherwise place the cursor and drop the selection.
    if (watched == AngBox && event->type() == QEvent::FocusIn && !AngBox->text().isEmpty())
        QTimer::singleShot(0, AngBox, [box = AngBox] { box->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnivex::reverse
