#include "program/generator/forms/turret_form.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include "common/forms/qt_text.h"
#include "platform/ui.h"

namespace tarnivex {
namespace {

// Layout sizes are given in twips.
int Px(int twips) { return twips / 15; }

QRect TwipRect(int left, int top, int width, int height) { return {Px(left), Px(top), Px(width), Px(height)}; }

std::string MissingToolsText(const std::vector<std::string>& tools) {
    std::string text = "The current tool library lacks these tools of the drawing; their rows are kept:";
    for (const std::string& t : tools) text += "\n" + t;
    return text;
}

}  // namespace

TurretForm::TurretForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui) {
    setWindowTitle("Turret Setup");
    setGeometry(Px(2000), Px(1200), Px(9600), Px(7200));

    LayFrame = new QGroupBox("SHAPE              SIZE                   ANGLE  STATION", this);
    LayFrame->setGeometry(TwipRect(60, 0, 6900, 6000));
    const std::array<int, 5> left = {0, 90, 2490, 4290, 5190};
    const std::array<int, 5> width = {0, 2400, 1800, 900, 1200};
    for (int c = 1; c <= 4; ++c) {
        QListWidget* list = new QListWidget(LayFrame);
        list->setGeometry(TwipRect(left[static_cast<std::size_t>(c)], 240, width[static_cast<std::size_t>(c)], 5640));
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        LayList[static_cast<std::size_t>(c)] = list;
        connect(list, &QListWidget::currentRowChanged, this, [this, c](int) { LayList_Click(c); });
    }
    LayBar = new QScrollBar(Qt::Vertical, LayFrame);
    LayBar->setGeometry(TwipRect(6450, 240, 300, 5640));
    connect(LayBar, &QScrollBar::valueChanged, this, &TurretForm::LayBar_Change);

    SlctPanel[1] = new QGroupBox(this);
    SlctPanel[1]->setGeometry(TwipRect(7050, 0, 2400, 1500));
    SaveTurret = new QPushButton("Save Turret", SlctPanel[1]);
    SaveTurret->setGeometry(TwipRect(90, 60, 2220, 420));
    ViewTurret = new QPushButton("View Turret", SlctPanel[1]);
    ViewTurret->setGeometry(TwipRect(90, 530, 2220, 420));
    LoadTurret = new QPushButton("Load Turret", SlctPanel[1]);
    LoadTurret->setGeometry(TwipRect(90, 1000, 2220, 420));
    SlctPanel[2] = new QGroupBox(this);
    SlctPanel[2]->setGeometry(TwipRect(7050, 1560, 2400, 1030));
    SelectStation = new QPushButton("Select Station", SlctPanel[2]);
    SelectStation->setGeometry(TwipRect(90, 60, 2220, 420));
    DeselectStation = new QPushButton("Deselect Station", SlctPanel[2]);
    DeselectStation->setGeometry(TwipRect(90, 530, 2220, 420));
    for (QPushButton* b : {SaveTurret, ViewTurret, LoadTurret, SelectStation, DeselectStation})
        connect(b, &QPushButton::clicked, this, &TurretForm::NotAvailable_Click);

    SortFrame = new QGroupBox(this);
    SortFrame->setGeometry(TwipRect(7050, 2650, 2400, 500));
    SortCheck = new QCheckBox("Sort Tools", SortFrame);
    SortCheck->setGeometry(TwipRect(90, 120, 2220, 300));
    connect(SortCheck, &QCheckBox::clicked, this, &TurretForm::SortCheck_Click);

    PriorFrame = new QGroupBox("Priority", this);
    PriorFrame->setGeometry(TwipRect(7050, 3210, 2400, 900));
    PriorSpin = new QSpinBox(PriorFrame);
    PriorSpin->setGeometry(TwipRect(90, 300, 900, 450));
    PriorSpin->setRange(-1, 1);
    PriorSpin->setValue(0);
    connect(PriorSpin, &QSpinBox::valueChanged, this, [this](int) { PriorSpin_Change(); });
    AutoSort = new QPushButton("Auto", PriorFrame);
    AutoSort->setGeometry(TwipRect(1100, 300, 1200, 450));
    connect(AutoSort, &QPushButton::clicked, this, &TurretForm::AutoSort_Click);

    RepoFrame = new QGroupBox(this);
    RepoFrame->setGeometry(TwipRect(7050, 4170, 2400, 500));
    RodexilCheck = new QCheckBox("Auto-Reposition", RepoFrame);
    RodexilCheck->setGeometry(TwipRect(90, 120, 2220, 300));

    BttnPanel = new QGroupBox(this);
    BttnPanel->setGeometry(TwipRect(60, 6060, 9390, 600));
    BackBttn = new QPushButton("<< Back", BttnPanel);
    BackBttn->setGeometry(TwipRect(90, 90, 1400, 420));
    LayoutOk = new QPushButton("Ok", BttnPanel);
    LayoutOk->setGeometry(TwipRect(6400, 90, 1400, 420));
    LayoutCncl = new QPushButton("Cancel", BttnPanel);
    LayoutCncl->setGeometry(TwipRect(7900, 90, 1400, 420));
    LayoutOk->setDefault(true);
    LayoutOk->setAutoDefault(true);
    connect(BackBttn, &QPushButton::clicked, this, &TurretForm::BackBttn_Click);
    connect(LayoutOk, &QPushButton::clicked, this, &TurretForm::LayoutOk_Click);
    connect(LayoutCncl, &QPushButton::clicked, this, &TurretForm::LayoutCncl_Click);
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
    PriorFrame->setEnabled(false);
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

void TurretForm::ShowLayoutView() {
    LayFrame->setEnabled(true);
    LayFrame->show();
    RepoFrame->show();
    BttnPanel->show();
    for (QWidget* w : {static_cast<QWidget*>(SortFrame), static_cast<QWidget*>(PriorFrame),
                       static_cast<QWidget*>(SlctPanel[1]), static_cast<QWidget*>(SlctPanel[2])})
        w->setVisible(suite_.Punching);
    LayoutOk->setDefault(true);
    LayList[2]->setFocus();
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

void TurretForm::NotAvailable_Click() {
    // Station choice and saved turrets come later: the buttons say so.
    Tell(ui_, "\"" + FromQString(static_cast<QPushButton*>(sender())->text()) + "\" Is Not Available Yet !");
    LayList[2]->setFocus();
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
        LayoutCncl_Click();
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
