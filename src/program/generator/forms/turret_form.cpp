#include "program/generator/forms/turret_form.h"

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
#include "common/forms/twip_layout.h"
#include "common/nc_text.h"
#include "common/text_format.h"
#include "platform/ui.h"
#include "program/generator/turret_choice.h"

namespace tarnivex {
namespace {

std::string MissingToolsText(const std::vector<std::string>& tools) {
    std::string text = "The current tool library lacks these tools of the drawing; their rows are kept:";
    for (const std::string& t : tools) text += "\n" + t;
    return text;
}

}  // namespace

TurretForm::TurretForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui), scale_(TwipScale::Of(this)) {
    setWindowTitle("Turret Setup");

    // The layout view.
    LayFrame = new QGroupBox(this);
    for (int c = 1; c <= 4; ++c) {
        LayHead[static_cast<std::size_t>(c)] = new QLabel(LayFrame);
        QListWidget* list = new QListWidget(LayFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        LayList[static_cast<std::size_t>(c)] = list;
        connect(list, &QListWidget::currentRowChanged, this, [this, c](int) { LayList_Click(c); });
        list->viewport()->installEventFilter(this);
    }
    LayBar = new QScrollBar(Qt::Vertical, LayFrame);
    connect(LayBar, &QScrollBar::valueChanged, this, &TurretForm::LayBar_Change);
    SlctPanel[1] = new QGroupBox(this);
    SaveTurret = new QPushButton(SlctPanel[1]);
    ViewTurret = new QPushButton(SlctPanel[1]);
    LoadTurret = new QPushButton(SlctPanel[1]);
    SlctPanel[2] = new QGroupBox(this);
    SelectStation = new QPushButton(SlctPanel[2]);
    DeselectStation = new QPushButton(SlctPanel[2]);
    connect(SaveTurret, &QPushButton::clicked, this, &TurretForm::SaveTurret_Click);
    connect(ViewTurret, &QPushButton::clicked, this, &TurretForm::ViewTurret_Click);
    connect(LoadTurret, &QPushButton::clicked, this, &TurretForm::LoadTurret_Click);
    connect(SelectStation, &QPushButton::clicked, this, &TurretForm::SelectStation_Click);
    connect(DeselectStation, &QPushButton::clicked, this, &TurretForm::DeselectStation_Click);
    SortFrame = new QGroupBox(this);
    SortCheck = new QCheckBox(SortFrame);
    connect(SortCheck, &QCheckBox::clicked, this, &TurretForm::SortCheck_Click);
    PriorFrame = new QGroupBox(this);
    PriorSpin = new QSpinBox(PriorFrame);
    PriorSpin->setRange(-1, 1);
    PriorSpin->setValue(0);
    connect(PriorSpin, &QSpinBox::valueChanged, this, [this](int) { PriorSpin_Change(); });
    AutoSort = new QPushButton(PriorFrame);
    connect(AutoSort, &QPushButton::clicked, this, &TurretForm::AutoSort_Click);
    RepoFrame = new QGroupBox(this);
    RodexilCheck = new QCheckBox(RepoFrame);
    RepoSetup = new QPushButton(RepoFrame);
    connect(RepoSetup, &QPushButton::clicked, this, &TurretForm::RepoSetup_Click);
    BttnPanel = new QGroupBox(this);
    BackBttn = new QPushButton(BttnPanel);
    LayoutOk = new QPushButton(BttnPanel);
    LayoutCncl = new QPushButton(BttnPanel);
    LayoutOk->setDefault(true);
    LayoutOk->setAutoDefault(true);
    connect(BackBttn, &QPushButton::clicked, this, &TurretForm::BackBttn_Click);
    connect(LayoutOk, &QPushButton::clicked, this, &TurretForm::LayoutOk_Click);
    connect(LayoutCncl, &QPushButton::clicked, this, &TurretForm::LayoutCncl_Click);
    cancelButton_ = LayoutCncl;

    // The station view.
    StnFrame = new QGroupBox(this);
    for (int i : {1, 2, 3}) StnLab[static_cast<std::size_t>(i)] = new QLabel(StnFrame);
    StnList = new QListWidget(StnFrame);
    connect(StnList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { StnList_DblClick(); });
    StnOk = new QPushButton(StnFrame);
    StnCncl = new QPushButton(StnFrame);
    connect(StnOk, &QPushButton::clicked, this, &TurretForm::StnOk_Click);
    connect(StnCncl, &QPushButton::clicked, this, &TurretForm::StnCncl_Click);
    StnFrame->hide();

    // The turret list view.
    ListFrame = new QGroupBox(this);
    ListSngl = new QListWidget(ListFrame);
    connect(ListSngl, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { ListOk_Click(); });
    ListOk = new QPushButton(ListFrame);
    ListCncl = new QPushButton(ListFrame);
    connect(ListOk, &QPushButton::clicked, this, &TurretForm::ListOk_Click);
    connect(ListCncl, &QPushButton::clicked, this, &TurretForm::ListCncl_Click);
    ListFrame->hide();

    // The name view.
    NameFrame = new QGroupBox(this);
    NameBox = new QLineEdit(NameFrame);
    NameBox->installEventFilter(this);
    NameOk = new QPushButton(NameFrame);
    NameCncl = new QPushButton(NameFrame);
    connect(NameOk, &QPushButton::clicked, this, &TurretForm::NameOk_Click);
    connect(NameCncl, &QPushButton::clicked, this, &TurretForm::NameCncl_Click);
    NameFrame->hide();

    // The turret view.
    ViewFrame = new QGroupBox(this);
    for (int c = 1; c <= 5; ++c) {
        ViewHead[static_cast<std::size_t>(c)] = new QLabel(ViewFrame);
        QListWidget* list = new QListWidget(ViewFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setFocusPolicy(Qt::NoFocus);
        list->viewport()->installEventFilter(this);
        ViewList[static_cast<std::size_t>(c)] = list;
    }
    ViewBar = new QScrollBar(Qt::Vertical, ViewFrame);
    connect(ViewBar, &QScrollBar::valueChanged, this, &TurretForm::ViewBar_Change);
    ViewFrame->hide();
    ViewPanel = new QGroupBox(this);
    ViewLbl = new QLabel(ViewPanel);
    ViewOk = new QPushButton(ViewPanel);
    connect(ViewOk, &QPushButton::clicked, this, &TurretForm::ViewOk_Click);
    ViewLbl->hide();
    ViewPanel->hide();

    PlaceWindow(this, scale_, 2000, 1200, 9600, 7200);
    PlaceControls(scale_, {
                              {LayFrame, nullptr, 60, 0, 6900, 6000},
                              {LayHead[1], "SHAPE", 90, 15, 2400, 225},
                              {LayHead[2], "SIZE", 2490, 15, 1800, 225},
                              {LayHead[3], "ANGLE", 4290, 15, 900, 225},
                              {LayHead[4], "STATION", 5190, 15, 1200, 225},
                              {LayList[1], nullptr, 90, 240, 2400, 5640},
                              {LayList[2], nullptr, 2490, 240, 1800, 5640},
                              {LayList[3], nullptr, 4290, 240, 900, 5640},
                              {LayList[4], nullptr, 5190, 240, 1200, 5640},
                              {LayBar, nullptr, 6450, 240, 300, 5640},
                              {SlctPanel[1], nullptr, 7050, 0, 2400, 1500},
                              {SaveTurret, "Save Turret", 90, 60, 2220, 420},
                              {ViewTurret, "View Turret", 90, 530, 2220, 420},
                              {LoadTurret, "Load Turret", 90, 1000, 2220, 420},
                              {SlctPanel[2], nullptr, 7050, 1560, 2400, 1030},
                              {SelectStation, "Select Station", 90, 60, 2220, 420},
                              {DeselectStation, "Deselect Station", 90, 530, 2220, 420},
                              {SortFrame, nullptr, 7050, 2650, 2400, 500},
                              {SortCheck, "Sort Tools", 90, 120, 2220, 300},
                              {PriorFrame, "Priority", 7050, 3210, 2400, 900},
                              {PriorSpin, nullptr, 90, 300, 900, 450},
                              {AutoSort, "Auto", 1100, 300, 1200, 450},
                              {RepoFrame, nullptr, 7050, 4170, 2400, 500},
                              {RodexilCheck, "Auto-Reposition", 90, 120, 1500, 300},
                              {RepoSetup, "Setup", 1620, 60, 700, 400},
                              {BttnPanel, nullptr, 60, 6060, 9390, 600},
                              {BackBttn, "<< Back", 90, 90, 1400, 420},
                              {LayoutOk, "Ok", 6400, 90, 1400, 420},
                              {LayoutCncl, "Cancel", 7900, 90, 1400, 420},
                              {StnFrame, nullptr, 7050, 0, 2400, 6000},
                              {StnLab[1], "Select", 90, 120, 2220, 300},
                              {StnLab[2], nullptr, 90, 420, 2220, 300},
                              {StnLab[3], "Station", 90, 720, 2220, 300},
                              {StnList, nullptr, 90, 1080, 2220, 3900},
                              {StnOk, "Ok", 90, 5100, 1050, 420},
                              {StnCncl, "Cancel", 1260, 5100, 1050, 420},
                              {ListFrame, nullptr, 2400, 600, 4800, 5000},
                              {ListSngl, nullptr, 120, 300, 4560, 3900},
                              {ListOk, "Ok", 1200, 4380, 1400, 420},
                              {ListCncl, "Cancel", 2800, 4380, 1400, 420},
                              {NameFrame, nullptr, 2400, 2000, 4800, 1500},
                              {NameBox, nullptr, 120, 300, 4560, 400},
                              {NameOk, "Ok", 1200, 900, 1400, 420},
                              {NameCncl, "Cancel", 2800, 900, 1400, 420},
                              {ViewFrame, nullptr, 60, 0, 9390, 5900},
                              {ViewHead[1], "STN", 90, 15, 1100, 225},
                              {ViewHead[2], "TYPE", 1190, 15, 2200, 225},
                              {ViewHead[3], "SHAPE", 3390, 15, 2400, 225},
                              {ViewHead[4], "SIZE", 5790, 15, 1800, 225},
                              {ViewHead[5], "ANGLE", 7590, 15, 1000, 225},
                              {ViewList[1], nullptr, 90, 240, 1100, 5400},
                              {ViewList[2], nullptr, 1190, 240, 2200, 5400},
                              {ViewList[3], nullptr, 3390, 240, 2400, 5400},
                              {ViewList[4], nullptr, 5790, 240, 1800, 5400},
                              {ViewList[5], nullptr, 7590, 240, 1000, 5400},
                              {ViewBar, nullptr, 8990, 240, 300, 5400},
                              {ViewPanel, nullptr, 60, 6000, 9390, 660},
                              {ViewLbl, nullptr, 120, 150, 6000, 360},
                              {ViewOk, "Ok", 7900, 120, 1400, 420},
                          });
    // Each column shows the rows that its shared scroll bar counts on.
    for (int c = 1; c <= 4; ++c) SetRowsShown(LayList[static_cast<std::size_t>(c)], kTurretVisibleRows);
    for (int c = 1; c <= 5; ++c) SetRowsShown(ViewList[static_cast<std::size_t>(c)], kTurretViewRows);
}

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
    PriorFrame->setEnabled(false);
    if (!model_.PresetTurretFault) Tell(ui_, PresetTurretFaultText(model_.PresetTurretFault), true);
    if (!model_.MissingTools.empty()) Tell(ui_, MissingToolsText(model_.MissingTools), true);
    return true;
}

void TurretForm::ShowRows() {
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        list->clear();
        for (const auto& texts : model_.ToolTexts) list->addItem(ToQString(texts[static_cast<std::size_t>(c - 1)]));
    }
    LayBar->setMinimum(0);
    LayBar->setMaximum(std::max(0, LayList[2]->count() - kTurretVisibleRows));
    ShowSelection();
    model_.Busy = false;
}

void TurretForm::ShowSelection() {
    const bool busy = model_.Busy;
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        list->setCurrentRow(model_.Selected);
        if (model_.Selected >= 0) list->scrollToItem(list->item(model_.Selected));
    }
    LayBar->setValue(LayList[2]->indexAt(QPoint(1, 1)).row() < 0 ? 0 : LayList[2]->indexAt(QPoint(1, 1)).row());
    model_.Busy = busy;
}

void TurretForm::Form_GotFocus() {
    if (model_.AutoConfirm) {
        LayoutOk_Click();
        return;
    }
    if (model_.InvalidTooling) {
        Tell(ui_, "Invalid Tooling !");
        generator_.Cancel = true;
        closing_ = true;
        done(QDialog::Rejected);
        return;
    }
    ShowLayoutView();
}

void TurretForm::SetDefaultAndCancel(QPushButton* ok, QPushButton* cancel) {
    for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(false);
    ok->setDefault(true);
    cancelButton_ = cancel;
}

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

void TurretForm::HideLayoutView() {
    for (QWidget* w : {static_cast<QWidget*>(SlctPanel[1]), static_cast<QWidget*>(SlctPanel[2]),
                       static_cast<QWidget*>(SortFrame), static_cast<QWidget*>(PriorFrame),
                       static_cast<QWidget*>(RepoFrame), static_cast<QWidget*>(BttnPanel),
                       static_cast<QWidget*>(LayFrame)})
        w->hide();
}

void TurretForm::Align(int index) {
    const int r = LayList[static_cast<std::size_t>(index)]->currentRow();
    model_.Selected = r;
    const bool busy = model_.Busy;
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) LayList[static_cast<std::size_t>(c)]->setCurrentRow(r);
    model_.Busy = busy;
    PriorFrame->setEnabled(SortCheck->isChecked());
    const int top = LayList[2]->indexAt(QPoint(1, 1)).row();
    LayBar->setValue(top < 0 ? 0 : top);
    LayList[2]->setFocus();
}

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
        if (QListWidgetItem* item = list->item(LayBar->value())) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

void TurretForm::PriorSpin_Change() {
    const int value = PriorSpin->value();
    if (value == 0) return;
    if (value < 0) MoveToolUp(model_);
    else MoveToolDown(model_);
    model_.Busy = true;
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = LayList[static_cast<std::size_t>(c)];
        for (int k = 0; k < model_.ToolCount; ++k)
            list->item(k)->setText(ToQString(model_.ToolTexts[static_cast<std::size_t>(k)][static_cast<std::size_t>(c - 1)]));
    }
    ShowSelection();
    model_.Busy = false;
    PriorSpin->setValue(0);
    LayList[2]->setFocus();
}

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

void TurretForm::SortCheck_Click() { PriorFrame->setEnabled(SortCheck->isChecked() && LayList[2]->currentRow() >= 0); }

void TurretForm::LayoutOk_Click() {
    if (!LayoutAllocated(model_, generator_.DefaultCuttingTool.Station.TypeNumber)) {
        Tell(ui_, kStationsIncompleteMessage, true);
        return;
    }
    failure_ = ConfirmTurret(suite_, generator_, model_, SortCheck->isChecked(), RodexilCheck->isChecked());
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

void TurretForm::BackBttn_Click() {
    generator_.Back = true;
    closing_ = true;
    done(QDialog::Rejected);
}

void TurretForm::RepoSetup_Click() {}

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

void TurretForm::SelectStation_Click() {
    model_.Selected = LayList[2]->currentRow();
    const StationChoice choice = StationChoiceFor(suite_, model_, generator_.DefaultCuttingTool.Station.TypeNumber);
    if (!choice.Acts) return;
    StnList->clear();
    for (const std::int16_t s : choice.Stations) {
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
    LayFrame->setEnabled(false);
    StnFrame->show();
    SetDefaultAndCancel(StnOk, StnCncl);
}

void TurretForm::StnOk_Click() {
    model_.Selected = LayList[2]->currentRow();
    if (QListWidgetItem* item = StnList->currentItem(); item != nullptr && item->isSelected()) {
        GiveSelectedRowStation(suite_, model_, static_cast<std::int16_t>(item->data(Qt::UserRole).toInt()));
        ShowRowStation(model_.Selected);
    }
    ShowLayoutView(false);
}

void TurretForm::StnCncl_Click() { ShowLayoutView(false); }

void TurretForm::StnList_DblClick() { StnOk_Click(); }

void TurretForm::DeselectStation_Click() {
    model_.Selected = LayList[2]->currentRow();
    if (TakeSelectedRowStationAway(suite_, model_, generator_.DefaultCuttingTool.Station.TypeNumber))
        ShowRowStation(model_.Selected);
}

void TurretForm::LoadTurret_Click() {
    ListSngl->clear();
    savedTurrets_.clear();
    const auto entries = SavedTurretEntries(suite_);
    if (!entries) {
        Tell(ui_, entries.Failure().Text(), true);
        return;
    }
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
    if (k >= 0 && k < static_cast<int>(savedTurrets_.size())) {
        LoadSavedTurret(suite_, model_, savedTurrets_[static_cast<std::size_t>(k)]);
        ShowAllStations();
        ViewTurret->setEnabled(model_.Turret.Number >= 0);
    }
    ShowLayoutView();
}

void TurretForm::ListCncl_Click() { ShowLayoutView(); }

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

void TurretForm::NameOk_Click() {
    const std::string name = TrimBlanks(FromQString(NameBox->text()));
    // Pasted text passes no key filter: the whole name is checked here.
    if (!IsTurretName(name)) {
        Tell(ui_, kInvalidTurretNameMessage, true);
        NameBox->setFocus();
        return;
    }
    // The turret's name stands in the programs made with it.
    if (!IsNcText(name)) {
        Tell(ui_, NcTextRefusal(kInvalidTurretNameMessage), true);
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
    model_.Turret = {target->Number, name};
    ShowLayoutView();
    if (Status s = WriteSavedTurret(suite_, model_); !s) Tell(ui_, s.Text(), true);
    LoadTurret->setEnabled(model_.LoadTurretEnabled);
    ViewTurret->setEnabled(model_.Turret.Number >= 0);
}

void TurretForm::NameCncl_Click() { ShowLayoutView(); }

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
    SetDefaultAndCancel(ViewOk, ViewOk);
    ViewPanel->show();
    ViewBar->setFocus();
}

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

bool TurretForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == NameBox) {
        if (type == QEvent::FocusIn) {
            // After the line edit's own focus handling, which would undo the selection.
            QTimer::singleShot(0, this, [this] { NameBox_GotFocus(); });
        } else if (type == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() != 127) {
                const int code = text[0].unicode() < 256 ? text[0].unicode() : 0;
                const int kept = code == 0 ? 0
                                           : FilterKeyAscii(ui_, code, -32, TrimBlanks(FromQString(NameBox->text())),
                                                            static_cast<int>(NameBox->selectedText().size()));
                if (kept == 0) {
                    if (code == 0) ui_.Beep();
                    return true;
                }
            }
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
        const int row = list->indexAt(mouse->position().toPoint()).row();
        // A press below the last row leaves the selection where it was.
        if ((press || dbl) && row >= 0 && row != list->currentRow()) list->setCurrentRow(row);
        if (dbl) {
            LayList_DblClick(c);
            return true;
        }
        if (press) {
            LayList_MouseDown(c, mouse->buttons());
            return mouse->button() == Qt::RightButton;
        }
        if (row >= 0 && row != list->currentRow() && mouse->buttons() != Qt::NoButton) list->setCurrentRow(row);
        LayList_MouseMove(c, mouse->buttons());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TurretForm::Form_Unload() { UnloadTurretRows(suite_, model_); }

void TurretForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (focused_) return;
    focused_ = true;
    // After the dialog is up, so that a confirmation or a cancel here ends its modal loop.
    QTimer::singleShot(0, this, [this] {
        if (!unloaded_) Form_GotFocus();
    });
}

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
    if (!unloaded_) {
        unloaded_ = true;
        Form_Unload();
    }
    QDialog::done(result);
}

Status ShowTurretForm(Suite& suite, Generator& generator, Ui& ui) {
    TurretForm form(suite, generator, ui);
    if (!form.Form_Load()) return form.Failure();
    form.exec();
    return form.Failure();
}

}  // namespace tarnivex
