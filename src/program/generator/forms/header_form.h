// The header dialog "Program Header": one labelled box per field of the machine's header
// definition, filled from the values stored beside the drawing. Ok writes the values for the
// post processor and beside the drawing, Back returns to the job dialog, Cancel (or closing the
// window through its frame) ends the job.
// What it reads and writes lives in program/generator/header_model.h.
#pragma once

#include <array>
#include <vector>

#include <QDialog>

#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "platform/status.h"
#include "program/generator/generator.h"
#include "program/generator/header_model.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarnivex {

class Ui;

class HeaderForm : public QDialog {
    Q_OBJECT
public:
    HeaderForm(Suite& suite, Generator& generator, Ui& ui, QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }

    // Fields shown from the definition and the stored values; false when the definition could
    // not be read (Failure() says why).
    bool Form_Load();
    bool Unloaded() const { return unloaded_; }
    const Status& Failure() const { return failure_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }

    std::array<QLabel*, kHeaderFieldLimit + 1> Prompt{};    // 1..12
    std::array<QLineEdit*, kHeaderFieldLimit + 1> Text{};   // 1..12
    QFrame* BttnPanel = nullptr;
    QFrame* BackPanel = nullptr;
    QPushButton* HeaderOk = nullptr;
    QPushButton* HeaderCncl = nullptr;
    QPushButton* BackBttn = nullptr;

public slots:
    void Text_GotFocus(int index);
    void HeaderOk_Click();
    void HeaderCncl_Click();
    void BackBttn_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    Suite& suite_;
    Generator& generator_;
    Ui& ui_;
    std::vector<HeaderField> fields_;
    Status failure_;
    bool unloaded_ = false;
    TwipScale scale_;
};

// Loads the dialog and shows it modally until it unloads.
Status ShowHeaderForm(Suite& suite, Generator& generator, Ui& ui);

}  // namespace tarnivex
