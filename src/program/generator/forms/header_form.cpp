#include "program/generator/forms/header_form.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/qt_text.h"
#include "common/forms/twip_layout.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr int kRowTop = 120;
constexpr int kRowHeight = 400;

}  // namespace

HeaderForm::HeaderForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent)
    : QDialog(parent), suite_(suite), generator_(generator), ui_(ui), scale_(TwipScale::Of(this)) {
    for (std::size_t i = 1; i <= kHeaderFieldLimit; ++i) {
        const int top = kRowTop + static_cast<int>(i - 1) * kRowHeight;
        Prompt[i] = new QLabel(this);
        Prompt[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Prompt[i]->hide();
        Text[i] = new QLineEdit(this);
        Text[i]->hide();
        PlaceControls(scale_, {
                                  {Prompt[i], "Header :", 120, top + 40, 2400, 300},
                                  {Text[i], nullptr, 2640, top, 3600, 340},
                              });
        Text[i]->installEventFilter(this);
    }
    BackPanel = new QFrame(this);
    BackPanel->setFrameShape(QFrame::StyledPanel);
    BackBttn = new QPushButton(BackPanel);
    BttnPanel = new QFrame(this);
    BttnPanel->setFrameShape(QFrame::StyledPanel);
    HeaderOk = new QPushButton(BttnPanel);
    HeaderCncl = new QPushButton(BttnPanel);
    HeaderOk->setDefault(true);
    HeaderOk->setAutoDefault(true);
    BackBttn->setAutoDefault(false);
    HeaderCncl->setAutoDefault(false);

    connect(HeaderOk, &QPushButton::clicked, this, &HeaderForm::HeaderOk_Click);
    connect(HeaderCncl, &QPushButton::clicked, this, &HeaderForm::HeaderCncl_Click);
    connect(BackBttn, &QPushButton::clicked, this, &HeaderForm::BackBttn_Click);
}

bool HeaderForm::Form_Load() {
    setWindowTitle(ToQString("Program Header - " + generator_.ProgramName));
    generator_.Back = false;
    HeaderFormData data;
    failure_ = LoadHeaderFormData(suite_, generator_, data);
    if (!failure_) return false;
    fields_ = data.Fields;
    if (!data.Replaced.empty()) {
        std::string text = "The Header Definition Is Damaged.\n";
        for (const std::string& line : data.Replaced) text += "\n" + line;
        Tell(ui_, text);
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Prompt[i + 1]->setText(ToQString(fields_[i].Prompt));
        Prompt[i + 1]->show();
        Text[i + 1]->setText(ToQString(data.Values[i]));
        Text[i + 1]->show();
    }
    // The buttons sit under the fields in use.
    const int top = kRowTop + static_cast<int>(std::max<std::size_t>(fields_.size(), 1)) * kRowHeight + 120;
    PlaceControls(scale_, {
                              {BackPanel, nullptr, 120, top, 1500, 600},
                              {BackBttn, "<< Back", 90, 90, 1320, 420},
                              {BttnPanel, nullptr, 3300, top, 2940, 600},
                              {HeaderOk, "Ok", 90, 90, 1320, 420},
                              {HeaderCncl, "Cancel", 1530, 90, 1320, 420},
                          });
    setFixedSize(scale_.Px(6400), scale_.Px(top + 720));
    return true;
}

void HeaderForm::Text_GotFocus(int index) {
    QLineEdit* box = Text[static_cast<std::size_t>(index)];
    if (!box->text().isEmpty()) box->setSelection(0, static_cast<int>(box->text().size()));
}

void HeaderForm::HeaderOk_Click() {
    std::vector<std::string> values;
    for (std::size_t i = 1; i <= fields_.size(); ++i) values.push_back(FromQString(Text[i]->text()));
    std::size_t refused = 0;
    if (const auto message = RefusedHeaderValue(fields_, values, refused)) {
        Tell(ui_, *message, true);
        Text[refused + 1]->setFocus();
        return;
    }
    failure_ = WriteHeaderValues(suite_, generator_, fields_, values);
    accept();
}

void HeaderForm::HeaderCncl_Click() {
    generator_.Cancel = true;
    reject();
}

void HeaderForm::BackBttn_Click() {
    generator_.Back = true;
    reject();
}

bool HeaderForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (std::size_t i = 1; i <= kHeaderFieldLimit; ++i) {
            if (watched == Text[i]) Text_GotFocus(static_cast<int>(i));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HeaderForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        HeaderCncl_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HeaderForm::done(int result) {
    // Closed through the window frame: no flag, nothing written; the run goes on.
    unloaded_ = true;
    QDialog::done(result);
}

Status ShowHeaderForm(Suite& suite, Generator& generator, Ui& ui) {
    HeaderForm form(suite, generator, ui);
    if (!form.Form_Load()) return form.Failure();
    form.exec();
    return form.Failure();
}

}  // namespace tarnivex
