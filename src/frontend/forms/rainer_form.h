// The Rainer floppy dialog: exports programs of a job directory to the floppy, imports floppy
// programs into one, or deletes them from the floppy, by the action the menu chose. The work
// itself is in frontend/rainer_exchange.h.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

#include "common/forms/form_rows.h"
#include "common/forms/twip_layout.h"
#include "common/suite.h"
#include "frontend/rainer_exchange.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tarnivex {

class Ui;

class RainerForm : public QDialog {
    Q_OBJECT
public:
    // `rainerAction`: a RainerActionValue. `showStatus` redraws the main window's
    // status line after the job directory changed.
    RainerForm(Suite& suite, Ui& ui, int rainerAction, std::int16_t& dialogBusy, std::function<void()> showStatus,
               QWidget* parent = nullptr);

    const TwipScale& Scale() const { return scale_; }
    void Form_Load();
    void Form_GotFocus();
    void Form_Unload();
    // Clears the list and fills it with the floppy's programs, each with its slot as item data.
    void FillRainerList(QListWidget* list);

    // 0 once the dialog has closed.
    int RainerAction = 0;

    QGroupBox* RainFrame = nullptr;
    QGroupBox* ProgramFrame = nullptr;
    QLabel* ListLabel = nullptr;
    QListWidget* ProgramList = nullptr;
    QGroupBox* DirectoryFrame = nullptr;
    QLabel* DirectoryLabel = nullptr;
    QComboBox* DirectoryList = nullptr;
    QGroupBox* ButtonFrame = nullptr;
    QPushButton* Search = nullptr;
    QPushButton* RainOk = nullptr;
    QPushButton* RainCncl = nullptr;

public slots:
    void RainOk_Click();
    void RainCncl_Click();
    void Search_Click();
    void DirectoryList_Click();
    void ProgramList_DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // The job directory's programs; `current` (when listed) becomes the current entry, and is
    // selected too with `select`.
    void FillPrograms(const std::string& current, bool select);
    void FillDirectories();
    void Close();
    // The action's row; nullptr once the dialog has closed.
    const RainerActionRow* Action() const { return RainerActionOf(RainerAction); }

    Suite& suite_;
    Ui& ui_;
    std::int16_t& DialogBusy;
    std::function<void()> showStatus_;
    TwipScale scale_;
    FormRows<RainerForm> rows_{this};
};

}  // namespace tarnivex
